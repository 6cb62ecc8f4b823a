// The attack control: firearms (raise, then fire), throwing (charge and
// release), punches and hand weapons strung into combos with a heavy last
// blow and the bare-handed finishers; the throw command and the shot itself.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "platform/debug_print.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

// A charge of exactly this length still counts as cancelled, since the release compares with
// less-or-equal. The throw needs at least 401 ms.
constexpr int32_t kAttackThrowCancelMs = 400;
constexpr int32_t kAttackThrowCapMs = 2000;
// Both ways of ending a charge, the release in Attack and a direct ThrowAt, clear this bit, and
// only for the mission's player.
constexpr uint32_t kAttackThrowHudBit = 0x1000;
constexpr int32_t kAttackThrowState = 163;
// The gap is counted from the last stamp in melee_press_ms, which a release also rewrites, so a
// long hold does not eat into the time left for the next blow.
constexpr int32_t kAttackComboMs = 1200;
constexpr int32_t kAttackHeavyMs = 500;
constexpr int32_t kAttackWindupMs = 200;
constexpr uint32_t kAttackItem7Launches = 1u << 2;
constexpr uint32_t kAttackTenPellets = 0x2;
constexpr float kAttackHalfPi = 1.5707964f;
constexpr float kAttackTwoPi = 6.2831855f;
// The tag that marks a blow's overlay busy.
constexpr uint8_t kAttackBlowTag = 1;

// Plays the file as an overlay; its length in ms (0 when it did not load).
int32_t AttackPlayOverlay(C_human& h, const char* file, float weight, float rate, uint32_t once) {
  Y3D_anim_set* set = nullptr;
  g_anim_cache.Get(file, &set, nullptr, nullptr);
  // Callers read 0 as a length, so a missing file simply plays nothing. The length is taken before
  // the reference obtained from the cache is given back.
  if (!set) return 0;
  h.anim.anim_player.PlayOverlay(set, weight, rate, once);
  const int32_t length = static_cast<int32_t>(set->GetLength());
  set->Release();
  return length;
}

// The animation of a table id as a blow's overlay, marked busy.
void AttackPlayBlow(C_human& h, int32_t id) {
  const int32_t row = FindAnimRow(static_cast<uint32_t>(id));
  if (row < 0 || !g_anim_table[row].file) return;
  // Any value of zero or more here makes Attack ignore further melee presses, so this field is the
  // lock that keeps one moving blow from running into the next. The tag is set after the overlay
  // starts and makes AttackOverlayFree answer false while the overlay is on.
  h.weapon.melee_overlay_ms = AttackPlayOverlay(h, g_anim_table[row].file, 1.0f, 4.0f, 1);
  h.anim.anim_player.overlay_tag = kAttackBlowTag;
}

void AttackStopMoving(C_human& h) {
  h.move.velocity = S_vector(0.0f, 0.0f, 0.0f);
  h.move.speed_blend = 0.0f;
}

// Takes the state; when its animation is longer than 250 ms the person waits
// in movement state 5 for the rest.
void AttackTakeState(C_human& h, int32_t state, bool restart) {
  // Heavy blows pass restart and forget the current state first; the chain blows leave it in
  // place.
  if (restart) h.anim.anim_state = 0;
  h.anim.req_anim_state = state;
  const int32_t length = h.SetAnimState(0.0f, 1, 0);
  // A 900 ms animation gives a wait of 650 ms. One of 250 ms or less leaves the movement state as
  // it was, so the person is free at once.
  if (length > 250) {
    h.move.timed_move_ms = length - 250;
    h.move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
    h.move.speed_blend = 0.0f;
    h.move.move_state = kMoveTimed;
  }
}

bool AttackOverlayFree(const C_human& h) {
  // An overlay with tag 0, such as a fire animation, does not count as busy. Only a tagged one
  // holds back the next blow or a finisher.
  return !h.anim.anim_player.overlay_on || h.anim.anim_player.overlay_tag == 0;
}

bool AttackCanBeFinished(const C_human& h) {
  const int32_t ms = h.move.move_state;
  // Asked twice for a finisher: while searching for a victim and again in AttackFinisher, which
  // can also be reached with a target that never went through the search.
  return h.alive && (ms == kMoveStanding || ms == kMoveWalking || ms == kMoveSeated) &&
         AttackOverlayFree(h);
}

// The horizontal forward axis of the person's model (its facing without one).
S_vector AttackForward(C_human& h) {
  S_vector f = h.frame ? h.frame->GetWorldDir() : h.dir;
  // The result is not normalized after flattening, so use it for angles and not as a unit step.
  f.y = 0.0f;
  return f;
}

}  // namespace

// Called with pressed true while the control is down and with false on release. Guns act on the
// press; throws and blows only prepare there and act on the release, which relies on fire_held or
// throw_charging having been set. The meaning of aim_point depends on the weapon: a world point
// for guns, a direction for throws.
bool C_human::Attack(bool pressed, const S_vector* aim) {
  const int32_t now = static_cast<int32_t>(HumanMissionTime());
  const int32_t kind = weapon.weapon_kind;
  if (pressed) {
    // With a load in the arms the press is swallowed before fire_held or throw_charging is set, so
    // it starts nothing that a later release could finish.
    if (carry.carried_box || carry.carried_body) return true;
    if (weapon.putting_away) UpdateWeaponModel();
    // A press interrupts the automatic reload that Fire requests after the last round of item 11.
    if (weapon.auto_reload) {
      anim.anim_player.StopOverlay(4.0f);
      weapon.auto_reload = 0;
    }
    switch (kind) {
      case 1:
      case 2:
      case 3:
        if (aim) weapon.aim_point = *aim;
        weapon.fire_held = 1;
        if (weapon.weapon_ready) {
          Fire();
        } else {
          // The first press only raises the weapon.
          weapon.weapon_ready = 1;
          weapon.weapon_actions = kWeaponRaiseActions;
          // Fire refuses until the index stands on an entry of kind 3, so the raise list has to
          // run through before the next press can shoot.
          weapon.weapon_action_index = weapon.weapon_action_ms = 0;
          OnWeaponRaised();
        }
        break;
      case 4:
        if (car.seat != -1) break;
        if (aim) weapon.aim_point = *aim;
        // Only the first press of a charge stamps the time and starts the overlay. Further pressed
        // calls just refresh the aim, so the charge keeps growing.
        if (!weapon.throw_charging) {
          weapon.throw_start_ms = now;
          AttackPlayOverlay(*this, "hod vrchem mix75.y3d", 0.75f, 4.0f, 0);
        }
        weapon.throw_charging = 1;
        break;
      case 0:
      case 5:
      case 6:
      case 7: {
        // A press refused here leaves fire_held unset, and the release then does nothing either.
        if (car.seat != -1 || weapon.melee_overlay_ms >= 0) break;
        weapon.weapon_ready = 1;
        OnWeaponRaised();
        // Counted once per hold. Presses in quick succession give 0, 1, 2, 3 and then wrap to 0; a
        // pause of 1200 ms or more starts at 0 again. A heavy blow leaves -1 behind, so a quick
        // press after it also begins at 0.
        if (!weapon.fire_held) {
          weapon.melee_combo =
              now - weapon.melee_press_ms < kAttackComboMs ? weapon.melee_combo + 1 : 0;
          if (weapon.melee_combo > 3) weapon.melee_combo = 0;
          weapon.melee_press_ms = now;
        }
        weapon.fire_held = 1;
        // During the first 200 ms the flag is cleared; the first pressed call after that plays the
        // wind-up for kind 7 and sets the flag, so it plays once per hold.
        if (now - weapon.melee_press_ms <= kAttackWindupMs) {
          weapon.bat_windup = 0;
        } else if (kind == 7 && !weapon.bat_windup) {
          weapon.bat_windup = 1;
          AttackPlayOverlay(*this, "boj basb naprah HPT.y3d", 0.75f, 4.0f, 0);
        }
        break;
      }
      default: break;
    }
    return true;
  }

  switch (kind) {
    case 0:
    case 5: {
      if (!weapon.fire_held) break;
      const int32_t elapsed = now - weapon.melee_press_ms;
      // Stamping the release makes the combo gap run from here. The hold time must be taken first,
      // because it uses the old stamp.
      weapon.melee_press_ms = now;
      // Held for 501 ms or more, or the fourth blow of a chain while standing, gives the heavy
      // blow. A fourth blow on the move falls through to the overlay branch below.
      if (elapsed > kAttackHeavyMs ||
          (weapon.melee_combo == 3 && move.move_state == kMoveStanding)) {
        AttackStopMoving(*this);
        weapon.melee_combo = -1;
        anim.anim_player.StopOverlay(4.0f);
        // A finisher is tried only on some heavy blows and needs a victim in place. If none is
        // found or the finisher is refused, the ordinary heavy state 188 follows.
        if (RandomInt(2) == 0) {
          if (C_human* victim = FindMeleeVictim()) {
            const bool done = RandomInt(2) ? FinisherB(victim) : FinisherA(victim);
            SetAnimState(0.0f, 1, 0);
            if (done) {
              // This return skips the common reset at the end of the function, so the hold has to
              // be ended here.
              weapon.fire_held = 0;
              return true;
            }
          }
        }
        AttackTakeState(*this, 188, true);
      } else if (move.move_state == kMoveStanding) {
        AttackStopMoving(*this);
        // Combo 0 to 2 gives states 185 to 187; combo 3 cannot arrive here because it was taken as
        // a heavy blow above.
        AttackTakeState(*this, weapon.melee_combo + 185, false);
      } else if (AttackOverlayFree(*this)) {
        // On the move the legs keep their own animation and the blow is laid over it, ids 191 to
        // 194 for combo 0 to 3. A busy overlay drops the blow.
        AttackPlayBlow(*this, weapon.melee_combo + 191);
      }
      break;
    }
    case 6:
    case 7: {
      if (!weapon.fire_held) break;
      const bool blade = kind == 6;
      const int32_t elapsed = now - weapon.melee_press_ms;
      weapon.melee_press_ms = now;
      // Unlike bare hands, the fourth blow is heavy even on the move, so the tables below are only
      // indexed with 0 to 2: 178 to 180 or 169 to 171 standing, 182 to 184 or 174 to 176 moving.
      // There are no finishers here.
      if (elapsed > kAttackHeavyMs || weapon.melee_combo == 3) {
        AttackStopMoving(*this);
        anim.anim_player.StopOverlay(4.0f);
        weapon.melee_combo = -1;
        AttackTakeState(*this, blade ? 181 : 172, true);
      } else if (move.move_state == kMoveStanding) {
        AttackStopMoving(*this);
        anim.anim_player.StopOverlay(4.0f);
        AttackTakeState(*this, weapon.melee_combo + (blade ? 178 : 169), false);
      } else if (AttackOverlayFree(*this)) {
        AttackPlayBlow(*this, weapon.melee_combo + (blade ? 182 : 174));
      }
      break;
    }
    case 4: {
      if (!weapon.throw_charging) break;
      weapon.throw_charging = 0;
      if (IsMissionPlayer(this)) g_input_mode &= ~kAttackThrowHudBit;
      int32_t held = now - weapon.throw_start_ms;
      anim.anim_player.StopOverlay(4.0f);
      if (held <= kAttackThrowCancelMs) break;
      if (held > kAttackThrowCapMs) held = kAttackThrowCapMs;
      // The aim is reduced to a direction and given a length from the charge: 1000 ms gives 15
      // times live[0], and 2000 ms or longer gives 30 times live[0]. aim_point holds this throw
      // vector from here on.
      S_vector d = weapon.aim_point;
      d.Normalize();
      weapon.aim_point = d * (static_cast<float>(held) * 0.015f * live[0]);
      anim.req_anim_state = kAttackThrowState;
      SetAnimState(0.0f, 1, 0);
      weapon.last_shot_ms = now;
      break;
    }
    default: break;
  }
  weapon.fire_held = 0;
  return true;
}

// Throws without a charge: the vector is used with its given length, not scaled by hold time or
// live[0]. It returns false and changes nothing when the person is not ready or holds neither item
// 5 nor item 15.
bool C_human::ThrowAt(const S_vector& throw_vector) {
  if (!IsReady()) return false;
  const uint16_t item = inventory.GetRightHandItem();
  if (item != 5 && item != 15) return false;
  weapon.aim_point = throw_vector;
  weapon.throw_charging = 0;
  if (IsMissionPlayer(this)) g_input_mode &= ~kAttackThrowHudBit;
  anim.anim_player.StopOverlay(4.0f);
  anim.req_anim_state = kAttackThrowState;
  SetAnimState(0.0f, 1, 0);
  weapon.last_shot_ms = static_cast<int32_t>(HumanMissionTime());
  return true;
}

void C_human::Fire() {
  // 1. Only with the list at its end.
  const S_weapon_action* list = weapon.weapon_actions;
  // Kind 3 is the end entry that RestartItemActions appends. This is what limits the rate of fire,
  // since each shot restarts the list. A null list does not hold the shot back.
  if (list && list[weapon.weapon_action_index].kind != 3) return;
  if (weapon.putting_away) UpdateWeaponModel();
  // 2. An empty clip: the player reloads.
  int32_t spare = 0;
  if (inventory.GetHandAmmo(&spare) == 0) {
    // An empty clip ends the call for everybody; only the player with spare rounds starts
    // reloading from here.
    if (IsMissionPlayer(this) && spare > 0) RestartWeaponSequence();
    return;
  }
  // 3.
  Y3D_frame* muzzle = weapon.muzzle_frame;
  if (!muzzle) return;
  C_mission* mission = HumanMission();
  const uint16_t item = inventory.hand.item;
  const C_def_record row = GetItemRecord(item);
  const S_vector muzzle_pos = muzzle->GetWorldPos();
  const bool is_player = IsMissionPlayer(this);
  const bool in_car_seat = IsSeated() && car.vehicle && car.vehicle->GetType() == kActorCar;
  const int32_t now = static_cast<int32_t>(HumanMissionTime());
  if (in_car_seat) {
    // 4. From a car seat: one side only.
    if (car.seat_timer_ms >= 0 || car.seat_state != 2) return;
    if (Y3D_frame* target = weapon.fire_target) weapon.aim_point = target->GetWorldPos();
    const S_vector forward = AttackForward(*this);
    const S_vector to_aim = weapon.aim_point - muzzle_pos;
    // The sign of the angle tells on which side of the car the aim lies. It is flipped for seats
    // whose flag is set, so a negative result means across the car and the shot is refused before
    // a round is spent.
    float side = AngleBetween2D(S_vector2(forward.x, forward.z), S_vector2(to_aim.x, to_aim.z));
    const C_car* seated_in = AsCar(car.vehicle);
    if (seated_in && !seated_in->IsSeatFlagClear(car.seat)) side = -side;
    if (side < 0.0f) return;
  } else {
    // 5. On foot.
    if (weapon.weapon_detached) ReattachWeapon();
    anim.idle_timer_ms = 5000 + RandomInt(5000);
    anim.anim_remaining_ms = -1;
    // The low nine bits hold the state number. In states 2 to 4 the weapon is raised again instead
    // of fired, and no round is used.
    const int32_t playing = anim.anim_state & 0x1FF;
    if (playing >= 2 && playing <= 4) {
      weapon.weapon_actions = kWeaponRaiseActions;
      weapon.weapon_action_index = weapon.weapon_action_ms = 0;
      return;
    }
    // In missions with this flag, item 7 throws a contact grenade from one unit ahead of the
    // muzzle. Returning here leaves out the spread, the police report and the use of a round.
    if (item == 7 && mission && (mission->flags & kAttackItem7Launches)) {
      S_vector d = weapon.aim_point - muzzle_pos;
      d.Normalize();
      const S_vector from = muzzle_pos + d;
      const S_vector velocity = d * 50.0f;
      mission->ThrowGrenade(kGrenadeContact, &from, &velocity, true, nullptr);
      RestartItemActions();
      return;
    }
    if (Y3D_frame* target = weapon.fire_target) weapon.aim_point = target->GetWorldPos();
    const S_vector d = weapon.aim_point - muzzle_pos;
    // More than a quarter turn away from the body's facing is refused unless fire_behind allows
    // it.
    if (!weapon.fire_behind && AttackForward(*this).AngleTo(d) > kAttackHalfPi) return;
  }

  // 6. The shot, spread inside the weapon's cone.
  if (mission && mission->GetPoliceManager()->IsActive())
    mission->GetPoliceManager()->ReportShooting(this);
  weapon.last_shot_ms = now;
  S_vector n = weapon.aim_point - muzzle_pos;
  n.Normalize();
  S_vector u = n.Cross(S_vector(n.z, n.y, -n.x));
  u.Normalize();
  const S_vector v = u.Cross(n);
  // Theta picks the direction around the line of fire and r how far the shot strays from it, with
  // r of 0 flying straight at the aim.
  const float theta = kAttackTwoPi * RandomFloat();
  const float accuracy = row.F32(item_field::kAccuracy);
  float r;
  if (in_car_seat) {
    const float c = accuracy * live[10] * (is_player ? 1.0f : 0.95f);
    r = RandomFloat() * (1.0f - c);
  } else {
    // For the player AimSkill scales the weapon's error, so a smaller value is steadier. With
    // accuracy 0.9, AimSkill 0.5 and live[10] at 1, a is 0.95 and r stays within 0.05.
    const float a = is_player ? 1.0f - AimSkill() * (1.0f - accuracy) : accuracy;
    r = RandomFloat() * (1.0f - a * live[10]);
  }
  S_vector shot = n + (u * std::cos(theta) + v * std::sin(theta)) * r;
  shot.Normalize();
  // The vector's length now carries the muzzle speed, and it goes into the request as the shot's
  // segment.
  shot = shot * row.F32(item_field::kMuzzleSpeed);
  const int32_t pellets = in_car_seat                                         ? 1
                          : (row.U32(item_field::kFlags) & kAttackTenPellets) ? 10
                                                                              : 1;
  S_vector origin = muzzle_pos;
  const bool on_rail = car.vehicle && car.vehicle->GetType() == kActorRailway;
  // In sniper view or on a rail vehicle the player's shot starts at the camera. Only the start
  // point moves; the direction worked out above is kept.
  if (!in_car_seat && is_player && (weapon.sniper_view || on_rail)) {
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    if (scene && scene->GetCamera()) origin = scene->GetCamera()->GetWorldPos();
  }
  bool taken = false;
  // The wagon the person rides in gets the shot first. If it takes the hit, no request goes to the
  // mission.
  if (!in_car_seat && on_rail) {
    C_railway* train = AsRailway(car.vehicle);
    if (Y3D_frame* wagon = train ? train->GetWagonFrame(car.rail_place) : nullptr) {
      const S_vector back = -shot;
      taken = train->Hit(0, &shot, &origin, &back, row.F32(item_field::kDamage), this, 0, wagon);
    }
  }
  if (!taken && mission) {
    S_shot_request request;
    request.shooter = this;
    request.origin = origin;
    request.segment = shot;
    request.damage = row.F32(item_field::kDamage);
    request.muzzle_effect = weapon.muzzle_flash;
    request.muzzle_frame = muzzle;
    request.pellets = pellets;
    mission->FireShot(request);
    if (!in_car_seat && !car.vehicle && g_game && g_game->GetOptions().detail_level1 >= 2)
      mission->AddLightFlash(origin, 7.0f, 50, 0);
  }

  // 7. After the shot.
  weapon.shots_fired += static_cast<float>(pellets);
  move.speed_blend *= 0.3f;
  OnShotFired();
  RestartItemActions();
  inventory.UseRound();
  weapon.reloading = 0;
  // Read after UseRound, so left is what remains after this shot; the pump, the reload and the
  // sound part below depend on that.
  const int32_t left = inventory.GetHandAmmo(&spare);
  if (item == 11) {
    if (left > 0 && !in_car_seat)
      weapon.pump_ms = 500;
    else if (left == 0 && inventory.CanReload())
      weapon.auto_reload = 1;
  }
  if (item == 9 && !in_car_seat) StartWeaponPart(left > 0 ? 80 : 81);
  PlayFireFeedback();
  if (is_player && frame)
    dbgPrintf(
        "C_human::Fire(%s): item %u fired from (%.2f, %.2f, %.2f)%s, %d pellet%s, %d rounds "
        "left",
        frame->GetName(), static_cast<unsigned>(item), origin.x, origin.y, origin.z,
        taken ? " into the rail vehicle" : "", pellets, pellets == 1 ? "" : "s", left);
  else if (in_car_seat && frame)
    dbgPrintf(
        "C_human::Fire(%s): item %u fired out of seat %d of %s from (%.2f, %.2f, %.2f), %d "
        "rounds left",
        frame->GetName(), static_cast<unsigned>(item), car.seat,
        car.vehicle->GetFrame() ? car.vehicle->GetFrame()->GetName() : "", origin.x, origin.y,
        origin.z, left);

  Y3D_frame* sound = sounds.fire_sound;
  if (in_car_seat) {
    if (sound && sound->GetType() == Y3DFRAME_SOUND) {
      SetFramePos(sound, S_vector(0.0f, 1.0f, 0.0f));
      sound->Update();
      // A report still sounding starts again from its beginning.
      Y3D_sound* report = static_cast<Y3D_sound*>(sound);
      if (report->IsPlaying(0))
        report->SetPosition(0);
      else
        report->Play(1, 1);
    }
    // Shots from a seat end here, without the reload wish and the fire overlay.
    return;
  }
  // 8. The report and the reload wish.
  if (sound && sound->GetType() == Y3DFRAME_SOUND) {
    const bool on_car = car.vehicle && car.vehicle->GetType() == kActorCar;
    SetFramePos(sound, on_car          ? S_vector(0.0f, 1.2f, 2.0f)
                       : move.crouched ? S_vector(0.0f, 0.6f, 1.0f)
                                       : S_vector(0.0f, 1.3f, 1.0f));
    sound->Update();
    static_cast<Y3D_sound*>(sound)->Play(0, 1);
    static_cast<Y3D_sound*>(sound)->Play(1, 1);
  }
  if (left == 0 && spare > 0) weapon.reload_wanted = 1;
  // 9. The fire animation over the upper body.
  if (move.crouched && item == 10) return;
  const int32_t group = row.S32(item_field::kFireAnimGroup);
  const int32_t playing = anim.anim_state & 0x1FF;
  const bool strafing = playing == 11 || playing == 12;
  // Group 3 while strafing upright gives "gun03 stoj Fire Straf.y3d". Group 8 has a strafing file
  // only upright; crouched it uses the plain one.
  char file[64];
  if (move.crouched)
    std::snprintf(file, sizeof(file),
                  strafing && (group == 3 || group == 4 || group == 7)
                      ? "gun0%i drep Fire Straf.y3d"
                      : "gun0%i drep Fire.y3d",
                  group);
  else
    std::snprintf(file, sizeof(file),
                  strafing && (group == 3 || group == 4 || group == 7 || group == 8)
                      ? "gun0%i stoj Fire Straf.y3d"
                      : "gun0%i stoj Fire.y3d",
                  group);
  AttackPlayOverlay(*this, file, 0.25f, 4.0f, 1);
}

void C_human::RestartItemActions() {
  weapon.item_actions.clear();
  for (const S_item_action& a : GetItemActions(GetItemRecord(inventory.hand.item)))
    weapon.item_actions.push_back(
        S_weapon_action{static_cast<int32_t>(a.kind), static_cast<int32_t>(a.count & 0xFFFFu)});
  // The end entry lets Fire recognise a finished list. The pointer is taken only after the last
  // push_back, because growing the vector can move its storage; anyone who changes item_actions
  // must set weapon_actions again.
  weapon.item_actions.push_back(S_weapon_action{3, 0});
  weapon.weapon_actions = weapon.item_actions.data();
  weapon.weapon_action_index = weapon.weapon_action_ms = 0;
}

C_human* C_human::FindMeleeVictim() {
  if (!frame) return nullptr;
  const std::vector<C_actor*>& actors = g_actor_list;
  const S_vector here = frame->GetWorldPos();
  const S_vector forward = frame->GetWorldDir();
  // Goes from the back of the list and returns the first match, which need not be the nearest.
  for (size_t i = actors.size(); i-- > 0;) {
    C_actor* a = actors[i];
    if (a == this || a->mode != kModeActive) continue;
    C_human* h = AsPlayerOrEnemy(a);
    if (!h) continue;
    if (h->move.crouched || !AttackCanBeFinished(*h) || !h->frame) continue;
    // A finisher takes 10 times live[0] from the victim's live[1], so this keeps the value above
    // zero afterwards.
    if (h->live[1] <= 10.0f * live[0]) continue;
    const S_vector d = h->frame->GetWorldPos() - here;
    if (d.Dot(d) >= 1.0f) continue;
    // The victim must be within 0.3 rad, about 17 degrees, of straight ahead, and must face back
    // toward the attacker to within about 17 degrees as well, so the paired animations meet front
    // to front.
    if (d.AngleTo(forward) >= 0.3f) continue;
    if (d.AngleTo(h->frame->GetWorldDir()) <= 2.85f) continue;
    return h;
  }
  return nullptr;
}

namespace {

bool AttackFinisher(C_human& attacker, C_human* target, int32_t own_state, int32_t target_state) {
  // Both refusals come before anything is changed, so Attack can go on to the plain heavy blow.
  // After them attacker and target take their paired states in the same call, which starts the two
  // animations together.
  if (!target || !AttackCanBeFinished(*target)) return false;
  const C_mission* mission = HumanMission();
  if (mission && (mission->flags & 1u) && (IsMissionPlayer(target) || target->human_class == 2))
    return false;
  attacker.anim.req_anim_state = own_state;
  attacker.SetAnimState(0.0f, 1, 0);
  target->anim.req_anim_state = target_state;
  target->SetAnimState(0.0f, 1, 0);
  target->live[1] -= 10.0f * attacker.live[0];
  return true;
}

}  // namespace

bool C_human::FinisherA(C_human* target) { return AttackFinisher(*this, target, 241, 242); }
bool C_human::FinisherB(C_human* target) { return AttackFinisher(*this, target, 243, 244); }
