// The player as an actor: construction, mission start and end, the save blob,
// the hits it takes and the per-frame road from the input actions into the
// on-foot, driving and passenger controls.
#include "game/human/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/presentation/controls.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/ygraph.h"

namespace {

// An action counts as on above this value.
constexpr float kPlayerUpdateOn = 0.25f;
// Actions the update reads itself.
constexpr int32_t kPlayerUpdateUse = 10;
constexpr int32_t kPlayerUpdateObjectives = 30;
constexpr int32_t kPlayerUpdateView = 58;

C_game_camera* PlayerUpdateCamera() {
  C_mission* m = HumanMission();
  return m ? m->GetCamera() : nullptr;
}

bool PlayerUpdateSniper() {
  const C_game_camera* camera = PlayerUpdateCamera();
  return camera && camera->GetMode() == kCamSniper;
}

bool PlayerUpdateOnRail(const C_actor* vehicle) {
  return vehicle && (vehicle->type == kActorRailway || vehicle->type == kActorElevatedTrain);
}

}  // namespace

C_player::C_player() {
  type = kActorPlayer;
  // live holds the current values and params the full ones; ShowHealth divides slot 1 of the first
  // by slot 1 of the second.
  live[1] = params[1] = 200.0f;
  for (int i = 2; i <= 5; ++i) live[i] = params[i] = 40.0f;
  live[10] = params[10] = 1.0f;
  speech.voice = 3;
  use.use_probe_period_ms = 200;
  use.use_probe_ms = 0;
}

C_player::~C_player() {
  fade.fade_visuals.clear();
  // The whistle is made on first use, so it may be null here. It is unlinked from its parent
  // before the player's one reference is given up.
  if (whistle.whistle_sound) {
    whistle.whistle_sound->LinkTo(nullptr, 0);
    whistle.whistle_sound->Release();
    whistle.whistle_sound = nullptr;
  }
}

bool C_player::SetFrame(Y3D_frame* new_frame) {
  if (!C_human::SetFrame(new_frame)) return false;
  human_class = 1;
  return true;
}

// ---- the save blob ----

int32_t C_player::GetSaveSize() { return C_human::GetSaveSize() + kPlayerBlobSize; }

// The order and widths must match LoadFromBuffer and add up to kPlayerBlobSize: 1 + 2 + 5 * 4 + 4
// + 4 + 3 = 34. A new field needs a change in all three places, and a new version number.
bool C_player::SaveToBuffer(ByteWriter& out) {
  if (!C_human::SaveToBuffer(out)) return false;
  out.U8(kPlayerBlobVersion);
  out.U16(drive.drive_input_latch);
  out.F32(turn.last_turn_input);
  out.F32(turn.turn_idle_s);
  out.F32(turn.turn_backlog);
  out.F32(fade.body_fade);
  out.F32(fade.body_fade_target);
  out.F32(aim.spread);
  out.S32(aim.aim_timer_ms);
  out.U8(drive.horn_on);
  out.U8(always_run);
  out.U8(controls_locked);
  return true;
}

// The human's part is read first, so a failure in the player's part returns false with the human
// already loaded.
bool C_player::LoadFromBuffer(ByteReader& in) {
  if (!C_human::LoadFromBuffer(in)) return false;
  if (!in.Has(kPlayerBlobSize)) {
    in.Fail();
    return false;
  }
  ByteReader blob = in.Sub(kPlayerBlobSize);
  if (blob.U8() != kPlayerBlobVersion) return false;
  drive.drive_input_latch = blob.U16();
  turn.last_turn_input = blob.F32();
  turn.turn_idle_s = blob.F32();
  turn.turn_backlog = blob.F32();
  // Both values are still read, to keep the spread and the fields after it at their right offsets.
  blob.F32();  // the opacities start over: the body fades in
  blob.F32();
  aim.spread = blob.F32();
  aim.aim_timer_ms = blob.S32();
  drive.horn_on = blob.U8();
  always_run = blob.U8();
  controls_locked = blob.U8();
  fade.body_fade = 0.0f;
  fade.body_fade_target = 1.0f;
  // The HUD belongs to the mission's player, so another C_player loads without touching it. Health
  // is held to its maximum before it is shown.
  if (IsMissionPlayer(this)) {
    if (PlayerUpdateSniper()) SetSniperMode(false);
    live[1] = std::min(live[1], params[1]);
    ShowHealth();
    UpdateHudFlags();
  }
  return true;
}

// ---- mission start and end ----

void C_player::GameInit() {
  // Every latch bit starts set.
  drive.drive_input_latch = 0xFFFF;
  turn = S_player_turn_state{};
  aim.spread = 0.0f;
  aim.aim_timer_ms = 0;
  drive.horn_on = 0;
  controls_locked = 0;
  drive.manual_gearbox = 0;
  use.look_around = 0;
  dodge = S_player_dodge_state{};
  hud.shown_car = nullptr;
  always_run = 1;
  move.voice_sound = -1;
  hud.shown_car_ms = -1;
  hud.shown_item = -1;
  use.use_probe_ms = 0;
  use.use_probe_period_ms = 536;
  fade.body_fade = 1.0f;
  fade.fade_visuals.clear();
  FindBodyVisual();
  C_human::GameInit();
  SetIdleEnabled(true);
  // A second GameInit without a GameDone between them would otherwise leak the earlier whistle's
  // reference.
  if (whistle.whistle_sound) {
    whistle.whistle_sound->LinkTo(nullptr, 0);
    whistle.whistle_sound->Release();
  }
  whistle.whistle_sound = nullptr;
  whistle.last_whistle_ms = 0;
}

void C_player::GameDone() {
  // Where the user's steering left the player.
  if (frame) {
    const S_vector at = frame->GetWorldPos();
    const S_vector facing = frame->GetWorldDir();
    dbgPrintf("C_player::GameDone(%s): at (%.2f, %.2f, %.2f), facing (%.2f, %.2f, %.2f)%s",
              frame->GetName(), at.x, at.y, at.z, facing.x, facing.y, facing.z,
              always_run ? ", running by default" : "");
  }
  // The sound is silenced and released before the human's own shutdown runs, and the null pointer
  // keeps the destructor from releasing it again.
  if (whistle.whistle_sound) {
    whistle.whistle_sound->SetOn(false);
    whistle.whistle_sound->LinkTo(nullptr, 0);
    whistle.whistle_sound->Release();
    whistle.whistle_sound = nullptr;
  }
  C_human::GameDone();
}

// ---- hits ----

namespace {

// A locked player (a cut-scene, a script) is out of reach unless hunted.
bool PlayerUntouchable(const C_player& p) {
  // With the controls locked and no mission running, the player counts as untouchable too, since
  // no hunt can include it.
  if (!p.controls_locked) return false;
  const C_mission* m = HumanMission();
  return !(m && m->hunts.IsInHunt(&p));
}

}  // namespace

bool C_player::OnContact(C_actor* other, const S_vector& point, const S_vector& v,
                         const S_vector& extra, float mass, int32_t word) {
  if (PlayerUntouchable(*this)) return false;
  return C_human::OnContact(other, point, v, extra, mass, word);
}

bool C_player::Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                   float damage, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) {
  if (PlayerUntouchable(*this)) return false;
  const bool result = C_human::Hit(kind, dir, point, normal, damage, attacker, part, hit_frame);
  // This runs after the human has taken the hit, so the HUD shows the reduced health. A hit that
  // gets this far also ends the sniper view, whatever the human's code returned.
  if (IsMissionPlayer(this)) {
    if (PlayerUpdateSniper()) SetSniperMode(false);
    ShowHealth();
  }
  return result;
}

void C_player::ShowHealth() {
  const float maximum = params[1];
  float share = maximum > 0.0f ? live[1] / maximum * 100.0f : 0.0f;
  // A damaged save's health: none when it is no number, held when huge.
  if (std::isnan(share)) share = 0.0f;
  // The clamp comes before the cast because converting a float outside the range of int32_t is
  // undefined. The cast truncates: 1 health of 200 is 0.5 percent and becomes 0, which the next
  // line raises to 1 while the player is alive.
  int32_t percent = static_cast<int32_t>(std::clamp(share, -1.0e6f, 1.0e6f));
  if (percent < 1 && alive) percent = 1;
  g_hud.SetHealth(percent);
}

// ---- the frame ----

void C_player::ShowFrameByCamera() {
  const C_game_camera* camera = PlayerUpdateCamera();
  if (frame && camera) frame->SetOn(camera->state.hide_body == 0);
}

void C_player::NextCameraView() {
  C_game_camera* camera = PlayerUpdateCamera();
  if (!camera) return;
  // The mode must change first: the body's visibility and the view stored in the car are both read
  // from the camera's hide_body afterwards.
  camera->SetMode(-1, true);
  ShowFrameByCamera();
  // The car keeps the view the player chose in it.
  if (C_car* seated = AsCar(car.vehicle)) seated->SetCameraView(camera->state.hide_body);
}

// The human's update runs near the start, and a dead player stops right after it, so no input is
// handled. The input is then copied once into held and pressed, and the later steps share those
// copies.
void C_player::Update(int32_t dt_ms) {
  // 1. The damage of a car touched lately.
  if (car.vehicle) {
    // Taking a seat drops the remembered car but leaves HUD bit 0x10000 alone.
    hud.shown_car_ms = -1;
    hud.shown_car = nullptr;
  } else if (hud.shown_car && hud.shown_car_ms > 0) {
    // The display gets the complement of the car's value: a GetDamage of 0.3 is shown as 0.7.
    g_hud.car_display.damage = 1.0f - hud.shown_car->GetDamage();
    hud.shown_car_ms -= dt_ms;
    if (hud.shown_car_ms < 1) {
      hud.shown_car_ms = -1;
      hud.shown_car = nullptr;
      g_input_mode &= ~0x10000u;
    }
  }
  // 2.
  C_human::Update(dt_ms);
  if (dead) return;
  // 3. The body fades out while the camera is at the head.
  const C_game_camera* camera = PlayerUpdateCamera();
  fade.body_fade_target = camera && camera->IsNearHead() ? 0.0f : 1.0f;
  // Once the fade has settled, SetFade is no longer called every frame.
  if (std::fabs(fade.body_fade - fade.body_fade_target) > 1e-8f) {
    // A full fade takes about 333 ms: a 20 ms frame moves the opacity by 0.06. The min and max
    // below stop it at the target, so a long frame cannot overshoot.
    const float step = 0.003f * static_cast<float>(dt_ms);
    float next =
        fade.body_fade < fade.body_fade_target ? fade.body_fade + step : fade.body_fade - step;
    if (fade.body_fade < fade.body_fade_target)
      next = std::min(next, fade.body_fade_target);
    else
      next = std::max(next, fade.body_fade_target);
    fade.body_fade = std::clamp(next, 0.0f, 1.0f);
    SetFade(fade.body_fade);
  }
  // 4. The actions' values; pressed ones may be written by the double tap.
  float held[kActionCount] = {};
  float pressed[kActionCount] = {};
  const float* values = nullptr;
  // The arrays start at zero, so without values every action reads as released. The copy is cut to
  // kActionCount, which keeps a longer set from writing past the array.
  if (int32_t n = g_controls.GetValues(&values, 0); n > 0 && values)
    std::copy(values, values + std::min(n, kActionCount), held);
  if (int32_t n = g_controls.GetValues(&values, 1); n > 0 && values)
    std::copy(values, values + std::min(n, kActionCount), pressed);
  C_game_camera* cam = PlayerUpdateCamera();
  // 5. The view key cycles the camera.
  if (!controls_locked && pressed[kPlayerUpdateView] != 0.0f && cam &&
      !PlayerUpdateOnRail(car.vehicle) && !PlayerUpdateOnRail(car.pending_vehicle)) {
    NextCameraView();
  }
  // 6.
  if (held[kPlayerUpdateObjectives] > kPlayerUpdateOn) g_profile.ShowObjectives();
  // 7. The control of where the player is.
  const bool on_foot = !car.vehicle || (AsTruck(car.vehicle) && car.seat == -1);
  // Standing on a truck without a seat (seat -1) counts as on foot, so in_car is null there. It is
  // also null for a vehicle that AsCar refuses, and then neither the driving nor the passenger
  // control runs.
  C_car* in_car = on_foot ? nullptr : AsCar(car.vehicle);
  if (!controls_locked) {
    if (on_foot) {
      HandleInputOnFoot(dt_ms, held, pressed);
    } else if (in_car) {
      // Outside a race, HUD bit 0x200 is on while the car is slower than 0.5 and off otherwise.
      // During a race this code leaves the bit as it is.
      if (!(g_game && g_game->race_manager)) {
        if (in_car->vehicle.GetSpeed() < 0.5f)
          g_input_mode |= 0x200u;
        else
          g_input_mode &= ~0x200u;
      }
      if (car.seat == 0)
        HandleInputDriving(dt_ms, held, pressed);
      else
        HandleInputPassenger(dt_ms, held, pressed);
    }
  } else if (in_car && car.seat == 0) {
    // A locked driver still sees the gauges.
    ShowDrivingInstruments();
  }
  // 8. On foot the head and the weapon follow the view.
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* view = scene ? scene->GetCamera() : nullptr;
  if (!car.vehicle && !car.pending_vehicle && !controls_locked && !look.look_target_frame.Get() &&
      view) {
    // The target lies 10 units along the camera's direction. A ready weapon is aimed at it, one
    // not ready only turns the look there, and weapon kind 0 resets the look. A look target
    // already set keeps this whole step from running.
    S_vector look_dir = view->GetWorldDir();
    look_dir.Normalize();
    const S_vector point = view->GetWorldPos() + look_dir * 10.0f;
    if (weapon.weapon_kind == 0)
      ResetLook();
    else if (weapon.weapon_ready)
      AimAt(point);
    else
      LookAt(point);
  }
  // 9. A raised weapon goes down after a while, and at once before a wall.
  const bool weapon_busy =
      weapon.weapon_actions && weapon.weapon_actions[weapon.weapon_action_index].kind != 3;
  // These conditions pause the timer rather than restart it: it goes on from where it stood once
  // they have passed.
  if (weapon.weapon_ready && !weapon_busy && !weapon.fire_held && !move.crouched &&
      !use.look_around && !PlayerUpdateSniper()) {
    // From 3000 ms at 20 ms a frame, the timer reaches 0 after 150 frames and the weapon goes down
    // on the next, because the test is for below zero.
    aim.aim_timer_ms -= dt_ms;
    if (aim.aim_timer_ms < 0) {
      aim.aim_timer_ms = 0;
      SetAiming(false);
    }
  }
  // A blocked way lowers the weapon even while crouched or firing, which would only have paused
  // the timer above.
  if (on_foot && weapon.weapon_ready && !IsFreeAhead()) {
    aim.aim_timer_ms = 0;
    SetAiming(false);
  }
  // 10. The spread of recent shots settles.
  if (aim.spread > 0.0f) {
    // A spread of 1 settles in one second, or in twenty seconds in the sniper view.
    const float rate = PlayerUpdateSniper() ? 0.05f : 1.0f;
    aim.spread = std::max(0.0f, aim.spread - static_cast<float>(dt_ms) * 0.001f * rate);
  }
  // A spread of 0 to 1 becomes a crosshair scale of 1 to 4, while the camera gets the spread
  // unscaled.
  g_hud.SetCrosshairSpread(aim.spread * 3.0f + 1.0f);
  if (cam) cam->SetAimUnsteadiness(aim.spread);
  // 11. Use.
  const C_anim_player& ap = anim.anim_player;
  // Only an overlay with a non-zero tag blocks the use keys; an untagged one does not.
  const bool tagged_overlay = ap.overlay_on && ap.overlay_tag != 0;
  const int32_t ms = move.move_state;
  if (alive && (ms == kMoveStanding || ms == kMoveWalking || ms == kMoveSeated) &&
      !tagged_overlay && !controls_locked &&
      (pressed[kPlayerUpdateUse] > kPlayerUpdateOn ||
       pressed[kPlayerUpdateUse + 1] > kPlayerUpdateOn)) {
    // Rail passengers share the on-foot use, since UseInCar is kept for vehicles that AsCar
    // accepts.
    if (on_foot || PlayerUpdateOnRail(car.vehicle))
      UseNearby();
    else if (in_car)
      UseInCar();
  }
  // 12.
  CheckBreakInRelease(held);
}

void C_player::CheckBreakInRelease(const float* held) {
  // The use action also serves other objects, so AsCar picks out a break-in. The time spent is the
  // total less what remains: with 5000 in all and 4200 left, 800 ms have passed and letting go
  // abandons it. While use_key_wait is set, a set low bit in the watched keys counts as still
  // holding on.
  if (move.move_state == kMoveUseAction && AsCar(move.use_object) &&
      move.use_total - move.timed_move_ms > 750 && held[kPlayerUpdateUse] < kPlayerUpdateOn &&
      held[kPlayerUpdateUse + 1] < kPlayerUpdateOn &&
      !(use.use_key_wait && g_ygraph && (g_ygraph->GetWatchedKeys() & 1u)))
    AbandonBreakIn();
}

// Ends the timed action without its result: the state, HUD bit 0x1000, the object and the timer
// are reset together, so no later frame goes on with a half-finished break-in. The weapon models
// are switched on, the held sound is let go and the police manager's armed flags for the player
// are cleared.
void C_player::AbandonBreakIn() {
  move.move_state = kMoveStanding;
  g_input_mode &= ~0x1000u;
  move.use_object = nullptr;
  move.timed_move_ms = -1;
  if (weapon.weapon_model) weapon.weapon_model->SetOn(true);
  if (weapon.weapon_model2) weapon.weapon_model2->SetOn(true);
  if (C_mission* m = HumanMission()) {
    m->HoldSound(move.voice_sound, false, 0.001f);
    m->GetPoliceManager()->SetSuspectArmed(this, false, false);
  }
  if (C_game_camera* cam = PlayerUpdateCamera()) cam->SetLookFlag(false, false);
}

void C_player::LockControls(bool lock) {
  controls_locked = lock ? 1 : 0;
  // Unlocking only clears the byte; what the lock stopped is not resumed.
  if (!lock) return;
  g_input_mode &= ~0x2000u;
  if (move.move_state == kMoveUseAction) AbandonBreakIn();
  // The state is read after AbandonBreakIn, which may just have set it to standing.
  const int32_t ms = move.move_state;
  if ((ms >= kMoveStanding && ms <= kMoveReaction) || ms == kMoveUseAction) {
    // A car or rail transition under way is completed at once. A player it
    // seated stays seated: standing in a seat would fall out of the car.
    if (car.transfer >= 1 && car.transfer <= 5) FinishTransfer();
    car.transfer = 0;
    car.pending_vehicle = nullptr;
    // IsSeated is asked only after FinishTransfer, so a player whose entry was just completed gets
    // the seated state.
    move.move_state = IsSeated() ? kMoveSeated : kMoveStanding;
    anim.anim_player.StopAll();
    anim.anim_player.Reset();
    // Movement, crouch, aim and attack are cleared along with the animations, because no input is
    // handled while locked to end them.
    move.velocity = S_vector(0.0f, 0.0f, 0.0f);
    move.speed_blend = 0.0f;
    SetCrouch(false);
    weapon.weapon_ready = 0;
    Attack(false, nullptr);
    anim.anim_state = 0;
    anim.req_anim_state = 1;
    SetAnimState(0.0f, 1, 0);
    ResetLook();
  }
}

// Both car pointers are plain and own nothing, so they must be dropped before the actor goes, or
// Update would read a dead car. The HUD bit is cleared only when the player sits in no vehicle.
void C_player::ForgetActor(C_actor* actor) {
  if (!actor) return;
  if (hud.shown_car == actor) {
    hud.shown_car = nullptr;
    hud.shown_car_ms = -1;
    if (!car.vehicle) g_input_mode &= ~0x10000u;
  }
  if (stealing_car == actor) stealing_car = nullptr;
}
