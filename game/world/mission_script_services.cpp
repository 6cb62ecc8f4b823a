// The services of the mission runtime that the script commands call. The
// created-model list, the auto-hidden actors and the race result target are
// whole. Sounds, streams, the light cache, the float stack, shadows, marks and
// shell cases live with their services.
#include <algorithm>

#include "game/framework/actor.h"
#include "game/framework/growable_list.h"
#include "game/script/program.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

int32_t FailedScreenEndState(int32_t result, int32_t current) {
  switch (result) {
    case 1275: return 1;
    case 1276: return 2;
    case 1277:
    case 19: return 3;
    default: return current;
  }
}

bool C_mission::AddCreatedModel(Y3D_frame* frame) {
  if (!frame) return false;
  for (size_t i = released_frames.size(); i-- > 0;)
    if (released_frames[i] == frame) return false;
  released_frames.push_back(frame);
  return true;
}

bool C_mission::RemoveCreatedModel(Y3D_frame* frame) {
  if (!frame) return false;
  return ListRemove(released_frames, frame);
}

void C_mission::AddAutoInvisible(C_actor* actor) {
  if (!actor) return;
  for (size_t i = auto_hide_actors.size(); i-- > 0;)
    if (auto_hide_actors[i].actor == actor) return;
  auto_hide_actors.push_back({actor, 0});
}

void C_mission::WriteRaceResult(float value) {
  S_race_result_target target = race6_result;
  race6_result = {};
  // SetFlt tests the index against the array as it is now.
  if (target.program) target.program->SetFlt(target.index, value);
}
