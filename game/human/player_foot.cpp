// The player on foot: the input actions become movement, turning, aiming,
// weapon and inventory commands; the aim point is where the scene camera's
// line of sight meets the world; shots widen the spread; the horn whistles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/ui/menu_screen.h"
#include "game/ui/screens/inventory_screen.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

// An input must exceed this to count as on, which keeps small stick values from triggering
// commands.
constexpr float kFootOn = 0.25f;
constexpr float kFootPi = 3.14159265f;
// Item flag: the weapon has a zoom view.
constexpr uint32_t kFootZoomItem = 0x4000;
// Weapon action kind that ends a list: the weapon is ready.
constexpr int32_t kFootActionReady = 3;
constexpr uint32_t kFootHudProgress = 0x1000;

// Input actions of the on-foot control (each with its second binding at +1).
enum : int32_t {
  kFootForward = 0,
  kFootBack = 2,
  kFootLeft = 4,
  kFootRight = 6,
  kFootRun = 8,
  kFootFire = 12,
  kFootCrouch = 14,
  kFootJump = 16,
  kFootTurn = 18,
  kFootPitch = 19,
  kFootNextWeapon = 20,
  kFootPrevWeapon = 22,
  kFootInventory = 24,
  kFootHolster = 25,
  kFootDrop = 26,
  kFootRunSwitch = 27,
  kFootReload = 28,
  kFootSniper = 29,
  kFootMap = 31,
  kFootHorn = 49,
};

bool FootPair(const float* values, int32_t action) {
  // Meant for actions whose next index is their second binding. Turn and pitch, and the commands
  // from 24 to 28, sit directly side by side: asking for kFootInventory here would also react to
  // kFootHolster.
  return values[action] > kFootOn || values[action + 1] > kFootOn;
}

C_game_camera* FootCamera() {
  C_mission* m = HumanMission();
  return m ? m->GetCamera() : nullptr;
}

bool FootSniper() {
  const C_game_camera* camera = FootCamera();
  // The camera's mode is the measure of sniper view here, not the player's own sniper_view flag.
  return camera && camera->GetMode() == kCamSniper;
}

Y3D_frame* FootSceneCamera() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  return scene ? scene->GetCamera() : nullptr;
}

bool FootCarrying(const C_human& h) { return h.carry.carried_box || h.carry.carried_body; }

bool FootWeaponReady(const C_human& h) {
  // A weapon without an action list has no raising sequence to wait for and counts as ready.
  return !h.weapon.weapon_actions ||
         h.weapon.weapon_actions[h.weapon.weapon_action_index].kind == kFootActionReady;
}

// An empty clip: the firing code starts a reload when spare rounds remain.
void FootFireEmpty(C_human& h) {
  int32_t spare = 0;
  h.inventory.GetHandAmmo(&spare);
  if (spare > 0) h.RestartWeaponSequence();
}

}  // namespace

// Steps 1 and 2 run before the state test, so the hint and the throw bar are updated even when the
// body cannot take commands. pressed is writable because FootDoubleTap may add a jump to it, which
// means that call must stay ahead of the jump test.
void C_player::HandleInputOnFoot(int32_t dt_ms, const float* held, float* pressed) {
  C_mission* mission = HumanMission();
  const uint32_t now = HumanMissionTime();
  // 1. The use hint: an area within reach ahead.
  use.use_probe_ms += dt_ms;
  if (use.use_probe_ms > use.use_probe_period_ms) {
    // One period is subtracted instead of resetting to 0, so the remainder counts: with a period
    // of 200, 190 + 30 = 220 leaves 20. Between probes the hint bit keeps its last state.
    use.use_probe_ms -= use.use_probe_period_ms;
    if (frame && mission) {
      S_vector forward = frame->GetWorldDir();
      forward.Normalize();
      // UseNearby builds the same point, 0.8 ahead and 0.9 up. Change both together, or the hint
      // will no longer agree with what the use key finds.
      const S_vector at = frame->GetWorldPos() + forward * 0.8f + S_vector(0.0f, 0.9f, 0.0f);
      if (mission->use_areas.FindNearest(at, &forward, 0))
        g_input_mode |= 0x200u;
      else
        g_input_mode &= ~0x200u;
    }
  }
  // 2. A throw being charged.
  if (weapon.throw_charging) {
    // Subtracting as unsigned keeps the elapsed time right even if the clock wraps.
    const int32_t elapsed =
        static_cast<int32_t>(now - static_cast<uint32_t>(weapon.throw_start_ms));
    if (elapsed > 400) {
      g_input_mode |= kFootHudProgress;
      // The bar waits 400 ms and then fills over 1600 ms: at 1200 ms it shows 800 * 0.000625 =
      // 0.5, and from 2000 ms on it stays at 1.
      g_hud.SetActionProgress(static_cast<float>(std::min(elapsed - 400, 1600)) * 0.000625f);
    }
  }
  // 3.
  const int32_t ms = move.move_state;
  if (!alive || (ms != kMoveStanding && ms != kMoveWalking && ms != kMoveSeated)) return;
  // 4. The movement keys.
  bool forward = FootPair(held, kFootForward);
  bool back = FootPair(held, kFootBack);
  bool left = FootPair(held, kFootLeft);
  bool right = FootPair(held, kFootRight);
  // 5. The gait: the run key inverts the default; a slowed body walks.
  bool run = (always_run != 0) != FootPair(held, kFootRun);
  if (run && move.move_ratio < 0.5f) run = false;
  // 6.
  FootDoubleTap(left, right, forward, back, pressed);
  // 7. Opposite keys cancel each other.
  if (left && right) left = right = false;
  if (forward && back) forward = back = false;
  // 8.
  Stop();
  // 9. The aim pitch.
  const S_profile_options& options = g_profile.Options();
  // The pitch input is scaled by its sensitivity option, optionally inverted, and cut to a
  // twentieth in the sniper view. FootTurn receives the same value to compare the two axes.
  float p = options.control_values[1] * held[kFootPitch];
  if (options.switches[2]) p = -p;
  if (FootSniper()) p *= 0.05f;
  // The clamp keeps the look between 0.1 and 0.85. Input beyond an end is lost, so moving back
  // takes effect at once.
  aim.look_height = std::clamp(aim.look_height + p, 0.1f, 0.85f);
  // 10. and 11.
  FootTurn(dt_ms, held, p);
  FootMove(left, right, forward, back, run);
  // 12.
  if (FootPair(pressed, kFootJump)) Jump();
  // 13. The map.
  if (held[kFootMap] != 0.0f)
    g_input_mode |= 0x2000u;
  else
    g_input_mode &= ~0x2000u;
  // 14. and 15.
  FootCommands(held, pressed);
}

// Detects a sideways key tapped twice and turns it into a dodge. tap_state goes from 0 to 1 on the
// first tap, 2 on its release and 3 on the second tap. tap_ms restarts at each step, so the first
// press and the pause each have to fit within kDodgeTapMs on their own.
void C_player::FootDoubleTap(bool left, bool right, bool forward, bool back, float* pressed) {
  if (!g_profile.Options().switches[1]) {
    dodge.tap_state = 0;
    return;
  }
  const int32_t now = static_cast<int32_t>(HumanMissionTime());
  // A tap is exactly one sideways key with neither forward nor back; other mixtures are neither
  // tap nor release and drop the sequence.
  const bool tap = left != right && !forward && !back;
  const bool released = !left && !right && !forward && !back;
  const int32_t since = now - dodge.tap_ms;
  // Changing sides restarts the sequence. If the key stays down, the next call records it as a
  // first tap on the new side.
  if (dodge.tap_state > 0 && tap && (left != (dodge.tap_left != 0))) {
    dodge.tap_state = 0;
    return;
  }
  switch (dodge.tap_state) {
    case 0:
      if (tap) {
        dodge.tap_state = 1;
        dodge.tap_ms = now;
        dodge.tap_left = left ? 1 : 0;
      }
      break;
    case 1:
      if (released) {
        dodge.tap_state = since <= kDodgeTapMs ? 2 : 0;
        dodge.tap_ms = now;
      } else if (!tap) {
        dodge.tap_state = 0;
      }
      break;
    case 2:
      if (tap) {
        if (since <= kDodgeTapMs) {
          dodge.tap_state = 3;
          // If the player really pressed jump in this frame, the jump stays an ordinary one.
          // Otherwise 11 (left) or 12 (right) is put in anim_state first, and the value 1 passes
          // the jump test later in the same HandleInputOnFoot call.
          if (!FootPair(pressed, kFootJump)) {
            anim.anim_state = dodge.tap_left ? 11 : 12;
            pressed[kFootJump] = 1.0f;  // the jump becomes a sideways dodge
          }
        } else {
          dodge.tap_state = 0;
        }
        dodge.tap_ms = now;
      } else if (!released) {
        dodge.tap_state = 0;
      }
      break;
    default:
      // State 3 lasts while the key is down, so holding the second tap does not dodge again.
      if (!tap) dodge.tap_state = 0;
      break;
  }
}

// Turn input is gathered in turn_backlog and paid out at a limited rate, so a fast flick becomes a
// quick turn over several frames instead of a jump.
void C_player::FootTurn(int32_t dt_ms, const float* held, float pitch) {
  const S_profile_options& options = g_profile.Options();
  float t = options.control_values[0] * held[kFootTurn] * 5.0f;
  if (FootSniper()) t *= 0.05f;
  const int32_t playing = anim.anim_state & 0x1FF;
  // Sideways drift during a mostly vertical movement should not start the turning animation. With
  // t at 0.03 and no pitch the limit is 0.02 and the turn counts as big; with pitch 0.01, 0.05
  // exceeds 0.03, the limit becomes 0.04 and it does not.
  const float limit = 5.0f * std::fabs(pitch) > std::fabs(t) ? 0.04f : 0.02f;
  const bool big = playing == 8 || playing == 9 || std::fabs(t) > limit;
  // On a change of direction the unpaid rest is thrown away; otherwise the body would keep turning
  // the old way first. With t at 0 the product is 0, so a pause keeps the backlog.
  if (t * turn.last_turn_input < 0.0f)
    turn.turn_backlog = t;
  else
    turn.turn_backlog += t;
  if (t == 0.0f) {
    turn.turn_idle_s += static_cast<float>(dt_ms) * 0.001f;
  } else {
    turn.turn_idle_s = 0.0f;
    turn.last_turn_input = t;
  }
  // With the option at 1 and a 20 ms frame, at most 0.02 * 40 = 0.8 can be turned in this call.
  // What exceeds it stays in the backlog.
  const float most = options.control_values[2] * static_cast<float>(dt_ms) * 0.001f * 40.0f;
  const float step = std::clamp(turn.turn_backlog, -most, most);
  turn.turn_backlog -= step;
  // Gaps shorter than 0.12 s count as the same turn, which keeps the animation from flickering
  // between input samples. After that the leftover backlog is dropped so that the body does not
  // turn on by itself.
  if (turn.turn_idle_s < 0.12f) {
    if (big) anim.req_anim_state = turn.last_turn_input < 0.0f ? 8 : 9;
  } else {
    turn.turn_backlog = 0.0f;
  }
  if (step != 0.0f) RotateYFlat(dir, -step);
}

void C_player::FootMove(bool left, bool right, bool forward, bool back, bool run) {
  // Relies on the caller having cancelled opposite keys, since left is tested before right and
  // forward before back. Moving back takes no gait, so run has no effect there.
  if (forward) {
    if (left)
      MoveForwardLeft(run);
    else if (right)
      MoveForwardRight(run);
    else
      MoveForward(run);
  } else if (back) {
    if (left)
      MoveBackLeft();
    else if (right)
      MoveBackRight();
    else
      MoveBack();
  } else if (left) {
    StrafeLeft(run);
  } else if (right) {
    StrafeRight(run);
  }
}

// The order matters: the run switch, holster and drop also work with a box or body in the arms,
// while the commands after the carrying test need free hands.
void C_player::FootCommands(const float* held, const float* pressed) {
  // The run switch works while carrying too.
  if (pressed[kFootRunSwitch] > kFootOn) always_run = always_run ? 0 : 1;
  if (pressed[kFootHolster] > kFootOn) {
    if (carry.carried_box) {
      PutDownBox();
    } else if (carry.carried_body) {
      PutDownBody();
    } else {
      Holster();
      ShowHandItemName();
    }
  }
  if (pressed[kFootDrop] > kFootOn) {
    // Read before DropHandItem, because the drop may end the carrying that the name display
    // depends on.
    const bool carrying = FootCarrying(*this);
    DropHandItem();
    if (!carrying) ShowHandItemName();
  }
  if (FootCarrying(*this)) return;

  S_drop_list dropped;
  // Kept for comparison, so opening the inventory and closing it with the same item leaves the
  // weapon out.
  const uint16_t hand_before = inventory.hand.item;
  bool changed_hand = false;
  if (pressed[kFootInventory] > kFootOn) {
    RunMenu(new C_inventory_screen(&inventory, &dropped), false);
    changed_hand = true;
  } else if (FootPair(pressed, kFootNextWeapon)) {
    inventory.NextWeapon(&dropped);
    changed_hand = true;
  } else if (FootPair(pressed, kFootPrevWeapon)) {
    inventory.PrevWeapon(&dropped);
    changed_hand = true;
  }
  if (changed_hand) {
    if (inventory.hand.item != hand_before) PutAwayWeapon();
    ShowHandItemName();
    if (!dropped.empty()) DropItems(dropped);
  }
  if (pressed[kFootHorn] != 0.0f || pressed[kFootHorn + 1] != 0.0f) Whistle();
  FootAttack(held);
  // Only items with the zoom flag react. The key toggles according to the camera's current mode.
  if (pressed[kFootSniper] > kFootOn &&
      (inventory.GetItemDefinition().U32(item_field::kFlags) & kFootZoomItem))
    SetSniperMode(!FootSniper());
  if (pressed[kFootReload] > kFootOn) RestartWeaponSequence();
  // Crouching; forced on while standing on a truck's loading area.
  bool crouch = FootPair(held, kFootCrouch);
  if (AsTruck(car.vehicle) && car.seat == -1) crouch = true;
  SetCrouch(crouch);
  // Crouching also raises the weapon, including when the crouch was forced by the truck.
  if (crouch && !weapon.weapon_ready) SetAiming(true);
}

// The weapon kind decides what Attack is given: an aim point for the guns (1 to 3), a direction
// for the throw (4), and nothing for the remaining kinds, which use the melee timing.
void C_player::FootAttack(const float* held) {
  // Releasing fire is reported on each call and also takes the progress bar away, whether a throw
  // or a blow was being charged.
  if (!FootPair(held, kFootFire)) {
    Attack(false, nullptr);
    g_input_mode &= ~kFootHudProgress;
    return;
  }
  const int32_t kind = weapon.weapon_kind;
  if (kind >= 1 && kind <= 3) {
    if (!weapon.muzzle_frame) return;
    int32_t spare = 0;
    const int32_t loaded = inventory.GetHandAmmo(&spare);
    if (loaded <= 0) {
      FootFireEmpty(*this);
      return;
    }
    if (!(g_input_mode & 0x20u)) UpdateHudFlags();
    // While the weapon is still being raised, holding fire just waits; the shot follows in the
    // first call that finds the sequence at its ready entry.
    if (!FootWeaponReady(*this)) return;
    anim.anim_player.StopOverlay(4.0f);
    const S_vector target = FindAimPoint(true);
    Attack(true, &target);
    g_hud.SetAmmo(loaded, spare);
  } else if (kind == 4) {
    Y3D_frame* view = FootSceneCamera();
    // A throw follows the camera's view direction rather than a point in the world; without a
    // camera the body's direction takes its place.
    S_vector throw_dir = view ? view->GetWorldDir() : dir;
    throw_dir.Normalize();
    Attack(true, &throw_dir);
  } else if (kind == 0 || (kind >= 5 && kind <= 7)) {
    // A negative melee_overlay_ms means no blow is playing, so holding the key does not start
    // another on top of it.
    if (weapon.melee_overlay_ms < 0) Attack(true, nullptr);
    const int32_t elapsed = static_cast<int32_t>(HumanMissionTime()) - weapon.melee_press_ms;
    if (elapsed > 200) {
      g_input_mode |= kFootHudProgress;
      // The bar starts after 200 ms and fills over 300 ms: at 350 ms it shows 150 * 0.0033333,
      // about 0.5, and it is full from 500 ms.
      g_hud.SetActionProgress(static_cast<float>(std::min(elapsed - 200, 300)) * 0.0033333f);
    }
  }
}

// Follows the camera's line for up to 100 units. Collision volumes are only a first test: where
// one is hit, the visible model is tested too, and a miss lets the line continue behind the
// volume's surface.
S_vector C_player::FindAimPoint(bool skip_own_body) {
  Y3D_frame* view = FootSceneCamera();
  if (!view) return pos + dir * 100.0f;
  S_vector d = view->GetWorldDir();
  d.Normalize();
  // The sniper view and a rail vehicle aim from the muzzle.
  if (FootSniper() || (car.vehicle && (car.vehicle->type == kActorRailway ||
                                       car.vehicle->type == kActorElevatedTrain))) {
    Y3D_frame* muzzle = weapon.muzzle_frame;
    // No collision test is made in this case. The point lies 100 units out from the muzzle,
    // parallel to the view.
    return (muzzle ? muzzle->GetWorldPos() : view->GetWorldPos()) + d * 100.0f;
  }
  C_collision_world* world = HumanCollisionWorld();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  S_vector from = view->GetWorldPos();
  float length = 100.0f;
  S_vector point = from + d * length;
  // The segment count bounds the work when many volumes stand in line.
  for (int32_t segment = 0; segment < kAimSegments && world && length > 0.0f; ++segment) {
    const S_vector motion = d * length;
    S_vector normal;
    // The ignores are set and cleared around each single test, so they do not leak into other
    // users of the shared collision world.
    if (skip_own_body) ApplyCollisionIgnores();
    void* hit = CollTestLineGrid(world, &from, &motion, &point, &normal, 1, 0x600000);
    if (skip_own_body) world->SetIgnoredFrame(nullptr, nullptr);
    if (!hit) return from + motion;
    // World geometry is final. Only volumes with both an owner and a frame get the finer test
    // below.
    if (!CollHitIsVolume(hit)) return point;
    const S_coll_volume* volume = static_cast<const S_coll_volume*>(hit);
    if (!volume->owner || !volume->frame) return point;
    // The rendered model decides whether the shot meets the body.
    S_y3d_ray_hit ray;
    if (scene && scene->RayTest(from, motion, volume->frame, 0, &ray))
      return from + d * ray.distance;
    // The next segment starts 0.5 past the hit so that it does not find the same surface again. A
    // volume missed at 10 units moves the start to 10.5 and leaves 89.5, so the total reach stays
    // 100.
    const float travelled = (point - from).Length();
    from = point + d * 0.5f;
    length = length - travelled - 0.5f;
  }
  // Reached when the segments or the length run out; the result is the entry point of the last
  // volume tested.
  return point;
}

void C_player::OnShotFired() { AddRecoil(GetItemRecord(inventory.hand.item)); }

// Each shot restarts the aim timer and adds the item's recoil to the spread, a tenth of it in the
// sniper view. The same spread then drives both crosshair and camera.
void C_player::AddRecoil(const C_def_record& item) {
  aim.aim_timer_ms = kPlayerAimMs;
  float recoil = item.F32(item_field::kRecoil);
  if (FootSniper()) recoil *= 0.1f;
  aim.spread += recoil;
  // Past 1 the spread is drawn again from 0.8 upwards, so the crosshair keeps shaking during long
  // fire instead of standing still at its maximum.
  if (aim.spread > 1.0f) aim.spread = 0.8f + RandomFloat() * 0.2f;
  // Maps the spread to the crosshair's scale: 0 gives 1, 0.5 gives 2.5.
  g_hud.SetCrosshairSpread(aim.spread * 3.0f + 1.0f);
  if (C_game_camera* camera = FootCamera()) camera->SetAimUnsteadiness(aim.spread);
  if (C_mission* m = HumanMission()) m->SendStoredEventA();
}

// Asking for the mode already in force changes nothing. Entering requires being out of vehicles
// and holding an item with the zoom flag, while leaving has no such conditions, so the view can be
// ended after the item has changed.
void C_player::SetSniperMode(bool on) {
  C_game_camera* camera = FootCamera();
  if (!camera) return;
  if (on) {
    if (camera->GetMode() == kCamSniper || car.vehicle ||
        !(inventory.GetItemDefinition().U32(item_field::kFlags) & kFootZoomItem))
      return;
    if (g_y3d_driver) g_y3d_driver->SetState(4, 1);
    weapon.sniper_view = 1;
    camera->SetSniper(true);
    camera->SetSniperZoom(0.12f);
    // Called after the camera has switched, since whether the player's own model is shown depends
    // on the view.
    ShowFrameByCamera();
    if (!weapon.weapon_ready) {
      SetAiming(true);
      // Starts the action list from its first entry, so FootAttack holds fire until the ready
      // entry is reached.
      weapon.weapon_action_index = 0;
    }
  } else {
    if (camera->GetMode() != kCamSniper) return;
    if (g_game) g_game->SetWBuffer(true);
    weapon.sniper_view = 0;
    camera->SetSniper(false);
    ShowFrameByCamera();
  }
}

void C_player::Whistle() {
  const int32_t now = static_cast<int32_t>(HumanMissionTime());
  // At least two seconds lie between whistles. 0 stands for never whistled, so the first one is
  // not held up early in a mission.
  if (whistle.last_whistle_ms != 0 && now - whistle.last_whistle_ms < 2000) return;
  // The sound is built at the first whistle and reused afterwards. It hangs on the player's frame
  // at a height of 1.5, so it moves along.
  if (!whistle.whistle_sound) {
    if (!frame) return;
    Y3D_sound* sound = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
    if (!sound) return;
    // Kept off during the setup so that it does not sound before the whistle itself switches it
    // on.
    sound->SetOn(false);
    SetFramePos(sound, S_vector(0.0f, 1.5f, 0.0f));
    sound->SetVolume(1.0f);
    sound->SetLooping(0);
    sound->SetSoundType(1);
    sound->SetCone(2.0f * kFootPi, 2.0f * kFootPi);
    sound->SetRange(5.0f, 15.0f, 1.0f, 0.0f);
    sound->LinkTo(frame, 0);
    sound->Update();
    if (g_sound_cache.Load(sound, "7b_zip.wav", 0, nullptr, nullptr) != 0) {
      // The next whistle tries again.
      sound->LinkTo(nullptr, 0);
      sound->Release();
      return;
    }
    // Stored only after loading has succeeded, so a non-null whistle_sound is ready to play.
    whistle.whistle_sound = sound;
  }
  whistle.last_whistle_ms = now;
  whistle.whistle_sound->SetOn(true);
}
