// The save blobs of every actor kind: the first byte picks the kind the
// factory makes, the rest is the blob that C_actor::LoadFromBuffer and the
// kind's own loader read; the actor then takes its saved id and saves again.
// Persons stand on a small model (a person refuses any other frame).
#include "fuzz/support/fuzz_person_model.h"
#include "fuzz/support/fuzz_support.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/objects/grenade.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  if (size < 1) return 0;
  const size_t actors = g_actor_list.size();
  C_actor* actor = g_game->CreateActor(data[0] % 40);
  // Grenades come from the thrower, not the factory; their blob is read alike.
  if (!actor && data[0] % 40 == kActorGrenade) actor = new C_grenade;
  if (!actor) return 0;
  // A person takes only a model, a train any model; every other kind a
  // plain frame.
  Y3D_frame* frame = AsHuman(actor)     ? fuzz::MakePersonModel()
                     : AsRailway(actor) ? Y3DNewFrame(Y3DFRAME_MODEL)
                                        : Y3DNewFrame(Y3DFRAME_DUMMY);
  if (!AsHuman(actor)) frame->SetName("fuzz");
  if (actor->SetFrame(frame)) {
    std::span<const uint8_t> blob(data + 1, size - 1);
    ByteReader in(blob.data(), blob.size());
    if (actor->LoadFromBuffer(in)) {
      actor->TakeSavedId(blob);
      ByteWriter out;
      actor->SaveToBuffer(out);
    }
  }
  actor->Release();
  frame->Release();
  // The actor goes with its last reference. (Car parts a blob restores
  // under a frame of the scene stay there, as in play, until the mission ends.)
  if (g_actor_list.size() != actors) __builtin_trap();
  return 0;
}
