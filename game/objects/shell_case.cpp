/*
 * Runs a small flying object on top of the bottle's motion, adding a contact sound and its own end
 * of life. Each Update lets C_bottle move the case, then reads the resulting speeds, hit count and
 * hit material to decide on a clink and on removal through the mission. The sound frames are
 * global, so the cases compete for a free one.
 */
#include "game/objects/shell_case.h"

#include "game/framework/actor_world.h"
#include "game/framework/item_tables.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

Y3D_frame* g_shell_case_sounds[kShellCaseSoundFrames] = {};

C_shell_case::C_shell_case() {
  type = kActorShellCase;
  has_volume = 0;
}
C_shell_case::~C_shell_case() = default;

void C_shell_case::SetVariant(bool second) {
  second_kind = second ? 1 : 0;
  if (second) bounce_factor = kShellCaseSecondBounce;
}

void C_shell_case::GameInit() {
  C_bottle::GameInit();
  // Set after the base's GameInit, so these values are the ones that stand.
  up_axis = S_vector(0.0f, 1.0f, 0.0f);
  uses_modes = 0;
  radius = 0.1f;
  ignore_moving = 1;
  SetTransient(1);
}

void C_shell_case::GameDone() {
  // It stays where it lies: that is the pose the base puts back.
  if (frame) {
    SyncFrameMatrix(frame);
    init_pos = frame->pos;
    init_rot = frame->rot;
    init_parent = frame->GetParent();
  }
  C_bottle::GameDone();
}

void C_shell_case::Clink() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission) return;
  Y3D_scene* scene = MissionScene(mission);
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (!camera || (camera->GetWorldPos() - pos).LengthSquared() >= kShellCaseSoundRange2) return;
  for (Y3D_frame* frame_sound : g_shell_case_sounds) {
    auto* sound = dynamic_cast<Y3D_sound*>(frame_sound);
    // Takes the first frame that exists and is not playing; with all of them busy the clink is
    // dropped, so a running sound is not cut off.
    if (!frame_sound || (sound && sound->IsPlaying())) continue;
    const C_def_record row = MaterialRow(static_cast<int32_t>(hit_material));
    const uint32_t column =
        second_kind ? material_field::kShellSoundSecond : material_field::kShellSound;
    if (!row.Valid() || !mission->combat->ConstructSound(frame_sound, row.S32(column))) return;
    SetFramePos(frame_sound, pos);
    if (scene) scene->SetFrameSector(frame_sound, pos);
    frame_sound->Update();
    frame_sound->SetOn(true);
    return;
  }
}

void C_shell_case::Update(int32_t dt_ms) {
  C_bottle::Update(dt_ms);
  // At rest needs both speeds below 0.01. The hit limit is exceeded, not reached: 15 hits go on,
  // the 16th ends the flight.
  const bool done = (flight_speed < 0.01f && fall_speed < 0.01f) ||
                    fall_speed > kBottleLostFallSpeed || hit_count > kShellCaseMaxHits;
  // Comes before the removal below, because Clink still needs the case's position and hit
  // material.
  if (hit_this_step || done) Clink();
  if (!done) return;
  if (flight_speed < 0.01f && fall_speed < 0.01f)
    dbgPrintf("C_shell_case::Update: a case of the %s pool came to rest at (%.2f, %.2f, %.2f) "
              "after %d hits",
              second_kind ? "second" : "first", pos.x, pos.y, pos.z, hit_count);
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr) {
    mission->ForgetActor(this, false);
    mission->RemoveActorLater(this);
  }
}

void C_shell_case::UpdateAlt(int32_t) {}

// The size of 0 agrees with the two calls below, which move no bytes and report success.
int32_t C_shell_case::GetSaveSize() { return 0; }
bool C_shell_case::SaveToBuffer(ByteWriter&) { return true; }
bool C_shell_case::LoadFromBuffer(ByteReader&) { return true; }

bool C_shell_case::OnContact(C_actor*, const S_vector&, const S_vector&, const S_vector&, float,
                             int32_t) {
  return false;
}

bool C_shell_case::Hit(int32_t, const S_vector*, const S_vector*, const S_vector*, float,
                       C_actor*, int32_t, Y3D_frame*) {
  return false;
}
