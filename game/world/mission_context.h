// Small lookups shared by the mission's service files: the scene and options
// of the mission's game (defaults without one), new engine frames through the
// game's driver, unit vectors and material rows.
#pragma once

#include <cstdint>

#include "game/framework/def_table.h"
#include "game/world/game_options.h"
#include "platform/math3d.h"

class C_mission;
class Y3D_frame;
class Y3D_scene;
class Y3D_visual;

// The game's scene, or none.
Y3D_scene* MissionScene(const C_mission* mission);
// The game's options, or the defaults without a game.
const S_game_options& MissionOptions(const C_mission* mission);
// A new engine frame or visual (the caller holds the one reference), or none.
Y3D_frame* NewMissionFrame(uint32_t kind);
Y3D_visual* NewMissionVisual(uint32_t visual_type);
// v normalised by the one rule of the math layer (a very short vector turns
// into an axis).
S_vector Unit(const S_vector& v);
// The row of a material number; an empty view for a number the table does
// not have, so a field reads 0 and a caller that needs a value checks Valid.
C_def_record MaterialRow(int32_t material);
// Whether the frame or one of its parents is `ancestor`.
bool IsFrameBelow(const Y3D_frame* frame, const Y3D_frame* ancestor);
