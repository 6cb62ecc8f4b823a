// The enemy's save blob as a save game's enemy loads it: the person's blob,
// the program's run state, then the AI's sections (sight, senses, memory,
// skills, state block, action queue). A blob that loads is saved again and
// must come out as long as GetSaveSize says. The enemy stands on a small
// model (a person refuses any other frame).
#include "fuzz/support/fuzz_person_model.h"
#include "fuzz/support/fuzz_support.h"
#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  C_enemy* enemy = AsEnemy(g_game->CreateActor(kActorEnemy));
  if (!enemy) return 0;
  Y3D_frame* frame = fuzz::MakePersonModel();
  if (enemy->SetFrame(frame)) {
    ByteReader in(data, size);
    if (enemy->LoadFromBuffer(in)) {
      ByteWriter out;
      enemy->SaveToBuffer(out);
      if (static_cast<int32_t>(out.Data().size()) != enemy->GetSaveSize()) __builtin_trap();
    }
  }
  enemy->Release();
  frame->Release();
  return 0;
}
