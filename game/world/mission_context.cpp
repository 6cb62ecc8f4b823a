/*
 * The helpers check for a missing mission, game or driver before using it and fall back to null,
 * default options or a direct engine call.
 */
#include "game/world/mission_context.h"

#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

namespace {
// MissionOptions hands out a reference to this object, so it has to outlive every caller; a local
// default would dangle.
const S_game_options kDefaultOptions;
}  // namespace

Y3D_scene* MissionScene(const C_mission* mission) {
  return mission && mission->game ? mission->game->GetScene() : nullptr;
}

const S_game_options& MissionOptions(const C_mission* mission) {
  return mission && mission->game ? mission->game->GetOptions() : kDefaultOptions;
}

Y3D_frame* NewMissionFrame(uint32_t kind) {
  return g_y3d_driver ? g_y3d_driver->CreateFrame(kind) : Y3DNewFrame(kind);
}

Y3D_visual* NewMissionVisual(uint32_t visual_type) {
  return g_y3d_driver ? g_y3d_driver->CreateVisual(visual_type) : Y3DNewVisual(visual_type);
}

S_vector Unit(const S_vector& v) {
  S_vector u = v;
  u.Normalize();
  return u;
}

C_def_record MaterialRow(int32_t material) { return GetMaterialRecord(material); }

bool IsFrameBelow(const Y3D_frame* frame, const Y3D_frame* ancestor) {
  if (!ancestor) return false;
  // The walk starts at the frame itself, so a frame counts as below itself; a null frame gives
  // false.
  for (const Y3D_frame* f = frame; f; f = f->GetParent())
    if (f == ancestor) return true;
  return false;
}
