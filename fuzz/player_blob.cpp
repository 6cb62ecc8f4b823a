// The player's save blob as the mission's player loads it: the person's
// blob, then the 34 bytes of the player (C_player::LoadFromBuffer); a blob
// that loads is saved again and must come out as long as it says. The player
// stands on a small model (a person refuses any other frame).
#include "fuzz/support/fuzz_person_model.h"
#include "fuzz/support/fuzz_support.h"
#include "game/framework/actor.h"
#include "game/human/player.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  C_mission* mission = g_game->GetMission();
  C_player* player = AsPlayer(g_game->CreateActor(kActorPlayer));
  if (!player || !mission) return 0;
  Y3D_frame* frame = fuzz::MakePersonModel();
  if (player->SetFrame(frame)) {
    mission->player = player;
    ByteReader in(data, size);
    if (player->LoadFromBuffer(in)) {
      ByteWriter out;
      player->SaveToBuffer(out);
      if (static_cast<int32_t>(out.Data().size()) != player->GetSaveSize()) __builtin_trap();
    }
    mission->player = nullptr;
  }
  player->Release();
  frame->Release();
  return 0;
}
