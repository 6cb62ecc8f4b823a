// The actions in which an enemy shoots: firing at a target (also out of a car
// window), holding an area while shooting and side-stepping, sniping at a
// target inside a zone, and taking a position and aiming. Each shot pulls and
// releases the trigger in the same frame; the trigger fires in bursts.
#include <bit>
#include <cmath>

#include "game/ai/enemy_actions.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/ai_path.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Runs the enemy's fire, hold, snipe and take-position actions one frame at a time, each returning
// a code that tells whether the action goes on or is done. The three that shoot check perception,
// range and line of fire, and let a shot go when the weapon points near enough to the aim point.
// Phases, clocks and last known positions live in the action's parameters, so they survive from
// frame to frame. The helpers at the top choose the aim point and measure the weapon's direction,
// while strafes, jumps and look-arounds are pushed as side actions next to the running one.
constexpr float kAimedReadiness = 0.9999f;
// Cosine of about 45 degrees between the weapon and the line to the aim point.
constexpr float kAlignedDot = 0.707f;
constexpr float kCrouchedAimHeight = 0.7f;
constexpr float kStandingAimHeight = 1.2f;
// Stands in for the time since the last sighting when the memory has no entry; it lies above each
// time limit in Fire, the longest being 10000.
constexpr uint32_t kNeverSeenMs = 30000;
constexpr uint32_t kSeenInCarMs = 3000, kSeenOnFootMs = 1000;
constexpr float kFireSlowCar = 0.5f;
// A squared distance, so 2 metres.
constexpr float kPlayerNearSeat2 = 4.0f;
constexpr float kWindowSideDot = 0.25f;
// Hold and shoot.
constexpr uint32_t kMoveDecisionMs = 1000;
constexpr uint32_t kContactFreshMs = 5000;
constexpr uint32_t kWatchAfterMs = 10000;
constexpr uint32_t kSectorWatchMs = 4000;
// Cosine of about 16 degrees; a larger error makes hold-and-shoot turn before anything else.
constexpr float kFacingCos = 0.96f;
// Take position.
constexpr uint32_t kPositionReplanMs = 1500;
// Also squared: the position counts as reached within 5 metres.
constexpr float kPositionReached2 = 25.0f;
constexpr uint32_t kZoneSettledMs = 10000;
// Control flag: aim at the car a target sits in rather than at the person.
constexpr uint32_t kEnemyAimAtCar = 0x200000;

// The static casts to C_human in this file rely on this test; other actor types must not get that
// far.
bool FireIsPerson(const C_actor* a) { return a->type == kActorPlayer || a->type == kActorEnemy; }

// A null path counts as invalid, so TakePosition goes back to planning for a lost path just as for
// a blocked or stuck one.
bool FirePathValid(const S_ai_path_ptr& path) {
  return path && path->state != kPathBlocked && path->state != kPathStuck;
}

// Null when there is no model or neither spelling is found; callers then keep a point computed
// from the actor's position.
Y3D_frame* FireNeckOf(Y3D_frame* model) {
  if (!model) return nullptr;
  if (Y3D_frame* f = model->FindChildFrame("Neck")) return f;
  return model->FindChildFrame("neck");
}

}  // namespace

// ---- the shared aim rules ----

S_vector C_action_frame::AimPointOn(const C_actor* target) const {
  const S_vector at = ActionActorPosition(target);
  if (!FireIsPerson(target)) return at;
  const C_human* h = static_cast<const C_human*>(target);
  if (h->car.vehicle) {
    // For a person in a vehicle the car's body comes first if the flag asks for it, then the neck.
    // Without a neck the code falls through to the height above the position, 0.7 crouched or 1.2
    // standing.
    if ((enemy_.state.behaviour_flags & kEnemyAimAtCar) && h->car.vehicle->type == kActorCar)
      return CarAimPoint(*h->car.vehicle);
    if (Y3D_frame* neck = FireNeckOf(h->GetFrame())) return neck->GetWorldPos();
  }
  return at + S_vector(0.0f, h->move.crouched ? kCrouchedAimHeight : kStandingAimHeight, 0.0f);
}

// The middle of the car's body, a little above its frame.
S_vector C_action_frame::CarAimPoint(const C_actor& car) {
  return ActionActorPosition(&car) + S_vector(0.0f, 0.8f, 0.0f);
}

// Can still be null when there is neither a weapon model nor a joint; WeaponDot reads that as
// aligned.
Y3D_frame* C_action_frame::WeaponFrame() const {
  if (enemy_.weapon.weapon_model) return enemy_.weapon.weapon_model;
  return enemy_.weapon.gun_joint_r;
}

// Cosine of the angle between the weapon's direction and the line to the point: 1 is straight on,
// 0 a right angle. No frame, or a point practically at the weapon, gives 1, while a weapon without
// a direction gives 0 and so fails the callers' limits. The length tests keep Normalize away from
// zero vectors.
float C_action_frame::WeaponDot(const S_vector& aim) const {
  Y3D_frame* f = WeaponFrame();
  if (!f) return 1.0f;
  S_vector to = aim - f->GetWorldPos();
  if (to.LengthSquared() < 1e-12f) return 1.0f;
  to.Normalize();
  S_vector dir = f->GetWorldDir();
  if (dir.LengthSquared() < 1e-12f) return 0.0f;
  dir.Normalize();
  return dir.Dot(to);
}

// Releasing at once means that a later frame which returns early cannot leave the trigger held.
void C_action_frame::Shoot(const S_vector& aim, const C_actor* target) {
  enemy_.PullTrigger(true, &aim, target);
  enemy_.PullTrigger(false);
}

// True when the vehicle the target uses now differs from the one the hunt knows. With car A known,
// a target in car B gives true; a target on foot gives true only while the hunt has not yet noted
// it as on foot. Only enemies of kind 2 with a hunt are concerned.
bool C_action_frame::HuntWantsOtherCar(const C_actor* target) const {
  if (enemy_.state.kind != 2) return false;
  S_hunt* hunt = g_game && g_game->GetMission()
                     ? g_game->GetMission()->hunts.FindHuntById(enemy_.state.hunt_id)
                     : nullptr;
  if (!hunt) return false;
  const C_human* h = FireIsPerson(target) ? static_cast<const C_human*>(target) : nullptr;
  C_actor* their_car = h ? h->car.vehicle : nullptr;
  return (their_car || !hunt->known_on_foot) && their_car != hunt->KnownVehicle();
}

// ---- firing at a target ----

int32_t C_action_frame::Fire() {
  auto* f = action_.Params<S_fire_params>();
  if (!f) return kActionResultIdle;
  C_actor* t = f->actor;
  if (!t) return kActionResultDone;  // the target left the mission
  C_car* car = enemy_.car.vehicle ? AsCar(enemy_.car.vehicle) : nullptr;
  if (!car) enemy_.executor.move_style = 0;
  if (CarFollowRule()) return kActionResultRunSideB;
  // With the player on foot less than 2 metres away, an enemy in seat 0 spends the frame on
  // changing seats and does not get to the shooting below.
  if (car && enemy_.car.seat == 0) {
    C_mission* m = g_game ? g_game->GetMission() : nullptr;
    C_human* player = m ? AsHuman(m->GetPlayer()) : nullptr;
    if (player && !player->car.vehicle &&
        (ActionActorPosition(player) - Position()).LengthSquared() < kPlayerNearSeat2) {
      enemy_.ChangeSeat();
      return kActionResultRunSideB;
    }
  }
  enemy_.FightStance();
  const bool ready = enemy_.GetAimReadiness() > kAimedReadiness;
  const int32_t seat = enemy_.car.seat;
  if (enemy_.IsArmed()) {
    // A seat outside the car's range drops the car pointer, so no window or door below is asked
    // for with a bad index and the enemy is handled as if on foot.
    if (car && (seat < 0 || seat >= car->GetSeatCount())) car = nullptr;
  } else if (car) {
    enemy_.SetAiming(false);
    return kActionResultRunSideB;
  }
  bool may_shoot = !HuntWantsOtherCar(t);
  C_vehicle* vehicle = car ? &car->GetVehicle() : nullptr;
  // Ends the action, so the look, aim and window are put back here; no later frame of this action
  // would do it.
  if (!t->alive) {
    if (car) enemy_.ResetLook();
    enemy_.SetAiming(false);
    if (vehicle) vehicle->SetWindowDown(seat, false);
    return kActionResultDone;
  }
  const S_ai_memory_entry* e = enemy_.perception.memory.Find(t);
  const uint32_t now = Now();
  const uint32_t last_seen = e ? e->last_seen : 0;
  // Sight is judged by age: last seen at 8000, at 9500 the age is 1500, which still counts in a
  // car (limit 3000) but not on foot (limit 1000).
  const uint32_t elapsed = e ? now - last_seen : kNeverSeenMs;
  const uint32_t limit = car ? kSeenInCarMs : kSeenOnFootMs;
  if (may_shoot && last_seen == 0) may_shoot = enemy_.perception.senses.IsSeen(t);
  const bool seen = elapsed < limit && may_shoot;
  if (car && !ready) {
    enemy_.SetAiming(false);
    enemy_.RestartWeaponSequence();
    return kActionResultRunSideB;
  }
  if (!seen) {
    // The aim is kept for 2 seconds in a car and 4 on foot after the last sighting, and the window
    // stays down for 10, so a short loss of sight does not undo the stance.
    if ((car && elapsed > 2000) || elapsed > 4000) enemy_.SetAiming(false);
    if (vehicle && elapsed > 10000) vehicle->SetWindowDown(seat, false);
    return kActionResultRunSideB;
  }
  const S_vector p = Position();
  const S_vector d = ActionActorPosition(t) - p;
  if (vehicle) vehicle->SetWindowDown(seat, true);
  // Flag 1 replaces the weapon's range by the action's own value. The margin compares squares and
  // is positive in range: range 20 and distance 15 give 400 - 225 = 175.
  const float r = (f->flags & 1u) ? f->value : enemy_.GetWeaponRange();
  const float margin = r * r - d.LengthSquared();
  const S_vector aim = AimPointOn(t);
  // The window was only asked to go down above; shots wait until it reports open.
  const bool can_shoot = !vehicle || vehicle->IsWindowOpen(seat);
  S_vector window_aim = aim;
  bool use_window = false;
  if (car) {
    S_vector dir = aim - p;
    if (dir.LengthSquared() > 1e-12f) dir.Normalize();
    // Builds the level direction pointing out of the enemy's own side of the car: the car's right,
    // turned round when the door is not on the right.
    S_vector side = CrossUp(car->GetFrame() ? car->GetFrame()->GetWorldDir() : car->dir);
    side.y = 0.0f;
    if (side.LengthSquared() > 1e-12f) side.Normalize();
    uint8_t right = 1, usable = 0, large = 0, open = 0;
    if (car->QueryDoor(seat, &right, &usable, &large, &open) && !right) side = side * -1.0f;
    const float c = dir.Dot(side);
    // The target lies on the other side of the car. The enemy changes seats or waits instead of
    // shooting across, unless flag 2 forbids it or it sits in seat 0 of a car moving faster than
    // the limit.
    if (c < -kWindowSideDot && !(f->flags & 2u) &&
        !(seat == 0 && std::fabs(car->GetVehicle().GetSpeed()) > kFireSlowCar)) {
      // Flipping the lowest bit gives the neighbouring seat: 0 and 1 pair up, as do 2 and 3. The
      // change is tried only when that seat is empty.
      if (!car->GetSeatOccupant(seat ^ 1)) enemy_.ChangeSeat();
      return kActionResultRunSideB;
    }
    // When the target is not clearly out on the window side, the pose gets a substitute point 5
    // metres along the facing, turned backwards for a target behind, and 1 metre outwards. The
    // shot itself still goes to aim.
    if (c < kWindowSideDot) {
      S_vector facing = Facing();
      if (facing.Dot(dir) < 0.0f) facing = facing * -1.0f;
      window_aim = (facing + side * 0.2f) * 5.0f + p;
      use_window = true;
    }
  }
  if (!can_shoot) return kActionResultRunSideB;
  if (margin > 0.0f && enemy_.HasLineOfFire(t, 1, 0)) {
    enemy_.SetAiming(true);
    if (car) enemy_.weapon.aim_point = use_window ? window_aim : aim;
    // Seat 0 gets a wider limit: 0.707 - 0.25 = 0.457, about 63 degrees instead of 45.
    const float slack = car && seat == 0 ? 0.25f : 0.0f;
    if (WeaponDot(aim) + slack > kAlignedDot || (car && !WeaponFrame())) Shoot(aim, t);
    KeepMoving();
    return kActionResultRunSideB;
  }
  // Without range or a clear line the weapon keeps following the target in a car; on foot it is
  // merely raised, if not ready yet and the way ahead is free.
  if (car) {
    enemy_.SetAiming(true);
    enemy_.weapon.aim_point = use_window ? window_aim : aim;
    KeepMoving();
  } else if (!enemy_.weapon.weapon_ready && enemy_.IsFreeAhead()) {
    enemy_.SetAiming(true);
  }
  return kActionResultRunSideB;
}

// ---- holding an area while shooting ----

int32_t C_action_frame::HoldAndShoot() {
  auto* h = action_.Params<S_range_fight_params>();
  if (!h) return kActionResultIdle;
  C_actor* t = h->target;
  if (!t) return kActionResultDone;
  // The last known position and the decision and contact clocks.
  S_vector& last_known = h->target_position;
  // References into the parameters: writing them is what carries the values to the next frame, and
  // ChooseHoldMove stamps the same decision clock.
  uint32_t& decision_time = h->clocks[1];
  uint32_t& contact_time = h->clocks[2];
  C_ai_tactics& tactics = enemy_.tactics;
  C_action_queue& q = enemy_.actions;
  const uint32_t now = Now();
  // Exits through here let the enemy stand up again when flag 2 asks for it.
  const auto end = [&]() {
    if (h->flags & 2u) enemy_.SetCrouch(false);
    return kActionResultDone;
  };
  enemy_.executor.move_style = 0;
  if (CarFollowRule()) return kActionResultRunSideB;
  if (HuntWantsOtherCar(t)) {
    // Shifts the weights from the ranged fight to closing in before the restart. Flag 4 keeps this
    // action running all the same.
    tactics.Boost(kTacticRange, -5.0f);
    tactics.Boost(kTacticClose, 5.0f);
    tactics.Restart();
    if (h->flags & 4u) return kActionResultRunSideB;
    return end();
  }
  const S_vector p = Position();
  const S_vector tp = ActionActorPosition(t);
  const float d2 = (tp - p).LengthSquared();
  bool shooting_on = true;
  // Within 1 metre the enemy makes room instead of testing the range: a step away about one time
  // in four, otherwise a strafe. Nothing is added while either is already queued.
  if (d2 < 1.0f) {
    S_ai_action* found = nullptr;
    if (!q.FindByType(kActionStepAway, &found, false) &&
        !q.FindByType(kActionStrafe, &found, false)) {
      if (RandomInt(4) == 3)
        q.PushSide(q.NewStepAwayAction(t, action_.id));
      else
        q.PushSide(q.NewStrafeAction(&enemy_, 1000, 64, 0.5f, action_.id));
    }
  } else {
    const float range = enemy_.GetWeaponRange();
    // The factor scales the squared range, so 0.25 halves the reach: range 40 gives 1600 * 0.25 =
    // 400, a limit of 20 metres.
    if (range * range * enemy_.combat.range_factor < d2) {
      enemy_.SetAiming(false);
      tactics.Boost(kTacticRange, -5.0f);
      tactics.Boost(kTacticCover, -5.0f);
      tactics.Boost(kTacticClose, 5.0f);
      tactics.Restart();
      if (!(h->flags & 4u)) return end();
      // With flag 4 the enemy holds its place though the target is too far; it still turns and
      // moves, but does not shoot this frame.
      shooting_on = false;
    }
  }
  C_ai_senses& senses = enemy_.perception.senses;
  const bool seen = senses.IsSeen(t);
  if (seen) enemy_.voice.Say(2, 20000, 10000, 5000, 0, 25, 0);
  if (enemy_.GetAimReadiness() > 0.98f) enemy_.voice.Say(4, 0, 0, 400, 0, 5, 2);
  bool heard = false, contact = false;
  if (!seen) {
    heard = senses.IsHeard(t, 0, true);
    uint32_t when = 0;
    S_vector where;
    // A contact up to 5 seconds old is accepted. Its own time goes into the contact clock, not the
    // present one, so the wait before looking around counts from the perception itself.
    if (senses.GetContact(t, &where, nullptr, &when, nullptr) && now - when <= kContactFreshMs) {
      last_known = where;
      contact_time = when;
      contact = true;
    }
    // Flag 4 resists distance but not silence: with the target unseen, unheard and without a fresh
    // contact, the action ends.
    if (!contact && !heard && (h->flags & 4u)) {
      enemy_.SetAiming(false);
      tactics.Boost(kTacticRange, -5.0f);
      tactics.Boost(kTacticClose, 5.0f);
      tactics.Restart();
      return end();
    }
  }
  if (h->flags & 8u) enemy_.SetCrouch(true);

  // The callee stamps the clock on each of its exits, which keeps decisions at least a second
  // apart.
  if (now - decision_time >= kMoveDecisionMs) ChooseHoldMove(*h);

  // Turning toward what was perceived.
  S_vector turn_point = last_known;
  bool turn = seen || contact;
  if (seen) last_known = turn_point = tp;
  if (heard) {
    // A located noise replaces the contact's position as the point to turn to and renews the
    // contact clock with the present time.
    S_vector where;
    uint32_t when = 0;
    if (senses.GetHeard(t, 1, &where, &when) || senses.GetHeard(t, 2, &where, &when)) {
      turn_point = where;
      if (!seen) {
        last_known = where;
        contact_time = now;
      }
      turn = true;
    }
  }
  // With nothing fresh, flag 16 accepts a contact of any age, for turning only; the last known
  // position stays as it was.
  if (!turn && (h->flags & 16u)) {
    S_vector where;
    if (senses.GetContact(t, &where, nullptr, nullptr, nullptr)) {
      turn_point = where;
      turn = true;
    }
  }
  if (turn) {
    // The side actions belonging to this one are asked to finish first, so that a strafe or
    // look-around does not work against the turn.
    q.SetSideFlags(action_.id, kActionRequestFinish);
    S_vector to = turn_point - p;
    to.y = 0.0f;
    if (to.LengthSquared() > 1e-12f) {
      to.Normalize();
      // Height was removed above, so only the horizontal angle counts. While it is too large the
      // frame goes to turning and no shot is tried.
      if (Facing().Dot(to) < kFacingCos) {
        if (enemy_.TurnTo(turn_point, static_cast<int32_t>(dt_), true, false)) KeepMoving();
        return kActionResultRunSideB;
      }
    }
  }
  S_ai_action* watch = nullptr;
  // One look-around at a time, once the contact clock is more than 10 seconds old.
  if (now - contact_time > kWatchAfterMs && !q.FindByType(kActionLookAround, &watch, false))
    q.PushSide(q.NewLookAroundAction(&enemy_, kSectorWatchMs, {t}, action_.id));
  if (enemy_.IsFreeAhead()) enemy_.SetAiming(true);
  if (seen && shooting_on) {
    if (!enemy_.HasLineOfFire(t, 1, 0)) return kActionResultRunSideB;
    // A frame given with the action overrides the usual choice of aim point.
    const S_vector aim = h->aim_frame ? h->aim_frame->GetWorldPos() : AimPointOn(t);
    if (std::fabs(WeaponDot(aim)) > kAlignedDot) Shoot(aim, t);
  }
  return kActionResultRunSideB;
}

// One move decision of hold-and-shoot: stay, or strafe or jump one metre.
void C_action_frame::ChooseHoldMove(S_range_fight_params& h) {
  S_vector& centre = h.shooter_position;
  uint32_t& last_move = h.word_4;
  // The pressure word holds a float that others raise.
  const float pressure = std::bit_cast<float>(h.zero);
  C_action_queue& q = enemy_.actions;
  const uint32_t now = Now();
  const S_vector p = Position();
  const S_vector facing = Facing();
  h.bias = enemy_.tactics.GetBias(kTacticRange);
  h.clocks[0] = now;
  // Without flag 4 about one decision in eight moves the centre to where the enemy stands, so the
  // held area can drift.
  if (!(h.flags & 4u) && RandomInt(8) == 0) centre = p;
  const S_vector right = CrossUp(facing);
  const S_vector offsets[4] = {right, right * -1.0f, facing, facing * -1.0f};
  float score[4];
  for (int i = 0; i < 4; ++i) {
    const float r2 = h.dist2 > 0.0f ? h.dist2 : 1.0f;
    // The score is 1 at the centre and falls to 0 at the area's edge: with dist2 100, a step
    // ending 5 metres from the centre scores 1 - 25 / 100 = 0.75. A dist2 of zero or less is taken
    // as 1 to keep the division valid.
    const float s = 1.0f - ((p + offsets[i]) - centre).LengthSquared() / r2;
    score[i] = s > 0.0f ? s : 0.0f;
  }
  enum { kRight = 0, kLeft = 1, kForward = 2, kBack = 3, kStay = 4 };
  float threshold = 0.7f;
  int jump_chance = 16;
  // Under pressure the threshold drops from 0.7 to 0.035 and a jump becomes one chance in two
  // instead of one in sixteen, so almost any step inside the area beats staying.
  if (pressure > 0.1f) {
    threshold = 0.035f;
    jump_chance = 2;
    score[kForward] *= 0.25f;
    const float penalty[4] = {0.2f, 0.2f, 0.35f, 0.1f};
    // Repeating the last move costs points: right at 0.8 after a move to the right falls to 0.6,
    // and left at 0.7 wins. The test keeps kStay from indexing past the array.
    if (last_move < 4) score[last_move] = std::fmax(0.0f, score[last_move] - penalty[last_move]);
    if (last_move == kStay) {
      score[kBack] += 0.1f;
      threshold = 0.0f;
    }
  } else {
    // Two out of three calm decisions change nothing. The clock is stamped all the same, otherwise
    // the next frame would roll again.
    if (RandomInt(3) != 0) {
      h.clocks[1] = now;
      return;
    }
    // Runs from 0 to 0.9 in tenths, so after a forward step forward gains at most 0.45 * 0.9 =
    // 0.405.
    const float r = static_cast<float>(RandomInt(10)) * 0.1f;
    switch (last_move) {
      case kRight:
        score[kForward] += 0.4f * r, score[kLeft] += 0.05f, score[kRight] += 0.1f;
        break;
      case kLeft:
        score[kForward] += 0.4f * r, score[kLeft] += 0.1f, score[kRight] += 0.05f;
        break;
      case kForward:
        score[kForward] += 0.45f * r, score[kLeft] += 0.15f, score[kRight] += 0.15f;
        score[kBack] -= 0.25f;
        break;
      case kBack:
        score[kForward] += 0.25f * r, score[kLeft] += 0.15f, score[kRight] += 0.15f;
        score[kBack] -= 0.2f;
        break;
      default:
        score[kForward] += 0.25f * r, score[kLeft] += 0.15f, score[kRight] += 0.15f;
        break;
    }
    if (last_move == kRight || last_move == kLeft || last_move >= kStay) score[kBack] -= 0.15f;
  }
  uint32_t choice = kStay;
  // A move has to beat the threshold strictly, otherwise kStay remains; on equal scores the lower
  // index wins.
  float best = threshold;
  for (uint32_t i = 0; i < 4; ++i)
    if (score[i] > best) best = score[i], choice = i;
  const bool crouched = enemy_.move.crouched != 0;
  // In the order of offsets; each crouched value is the standing one plus 4.
  const uint32_t strafe_flags[4] = {crouched ? 23u : 19u, crouched ? 15u : 11u,
                                    crouched ? 39u : 35u, crouched ? 71u : 67u};
  // Zero means that no jump exists for forward and back, which therefore become strafes.
  const uint32_t jump_flags[4] = {10u, 9u, 0u, 0u};
  h.clocks[1] = now;
  last_move = choice;
  // Clears the pressure, so one raise sways one decision unless it is raised again. The choice is
  // stored even when it is kStay, since the next scoring depends on it.
  h.zero = 0;
  if (choice == kStay) return;
  if (jump_flags[choice] && RandomInt(jump_chance) == 0)
    q.PushSide(q.NewJumpAction(jump_flags[choice], action_.id));
  else
    q.PushSide(q.NewStrafeAction(&enemy_, 2000, strafe_flags[choice] | 128u, 1.0f, action_.id));
}

// ---- sniping inside a zone ----

int32_t C_action_frame::ZoneSniper() {
  auto* z = action_.Params<S_hunt_approach_params>();
  if (!z) return kActionResultIdle;
  C_actor* t = z->target;
  if (!t) return kActionResultDone;
  uint32_t& phase = z->zero;
  const uint32_t now = Now();
  // The start time is set anew on each entry into the zone, so the flag comes after 10 seconds
  // from the start or the latest entry. The action itself runs on.
  if (static_cast<int32_t>(now - action_.start_time) > static_cast<int32_t>(kZoneSettledMs))
    enemy_.state.state_flags |= kEnemyStateFinished;
  const S_vector tp = ActionActorPosition(t);
  const bool inside = (tp - z->position).LengthSquared() < z->value * z->value;
  const auto turn = [&]() {
    if (enemy_.TurnTo(tp, static_cast<int32_t>(dt_), true, false)) KeepMoving();
  };
  // Phase 0 turns toward the target and waits for it to enter the zone; phase 1 shoots and falls
  // back to 0 when it leaves.
  if (phase == 0) {
    turn();
    if (inside) {
      action_.start_time = now;
      phase = 1;
      // Rolled once per entry, about one in three, rather than anew each frame.
      if (RandomInt(3) >= 2) enemy_.SetCrouch(true);
    }
    return kActionResultRunSideB;
  }
  if (!inside) {
    phase = 0;
    return kActionResultRunSideB;
  }
  turn();
  // Memory and sight are brought up to date before IsSeen is asked.
  enemy_.perception.memory.Update();
  enemy_.SightPass();
  enemy_.FightStance();
  if (!enemy_.perception.senses.IsSeen(t)) {
    enemy_.SetAiming(false);
    return kActionResultRunSideB;
  }
  const float range = enemy_.GetWeaponRange();
  if (range * range < (tp - Position()).LengthSquared()) {
    enemy_.SetAiming(false);
    return kActionResultRunSideB;
  }
  if (enemy_.IsFreeAhead()) enemy_.SetAiming(true);
  if (enemy_.HasLineOfFire(t, 1, 1)) {
    // This action has its own aim rule: 1 metre above the position, or the neck in a vehicle.
    // Crouching and the aim-at-car flag play no part.
    S_vector aim = tp + S_vector(0.0f, 1.0f, 0.0f);
    if (const C_human* h = FireIsPerson(t) ? static_cast<const C_human*>(t) : nullptr;
        h && h->car.vehicle)
      if (Y3D_frame* neck = FireNeckOf(h->GetFrame())) aim = neck->GetWorldPos();
    if (WeaponDot(aim) > kAlignedDot) Shoot(aim, t);
  }
  return kActionResultRunSideB;
}

// ---- taking a position and aiming ----

int32_t C_action_frame::TakePosition() {
  auto* b = action_.Params<S_back_off_params>();
  if (!b) return kActionResultIdle;
  // With valid parameters this request is the way out; the last phase goes on aiming until it
  // comes.
  if (action_.flags & kActionRequestFinishCar) return kActionResultDone;
  uint32_t& phase = b->zeros[0];
  uint32_t& next_plan = b->zeros[1];
  const uint32_t now = Now();
  if (phase == 0) {
    DiscardPath(b->path);
    // The signed difference keeps the comparison right when the clock wraps. The retry time is set
    // after success too, so a path that fails soon afterwards also waits out the 1500 ms.
    if (static_cast<int32_t>(now - next_plan) >= 0) {
      if (PlanTo(b->path, b->position, b->word, true)) phase = 1;
      next_plan = now + kPositionReplanMs;
    }
    return kActionResultRunSideB;
  }
  if (phase == 1) {
    // Tested before the path's state, so a path blocked within 5 metres of the goal still counts
    // as arrival.
    if ((Position() - b->position).LengthSquared() < kPositionReached2) {
      DiscardPath(b->path);
      phase = 2;
      return kActionResultRunSideB;
    }
    if (!FirePathValid(b->path)) {
      phase = 0;
      return kActionResultRunSideB;
    }
    // The path is looked at again after the call, since following it may have changed its state.
    if (FollowPath(*b->path, true, false) && b->path && b->path->state != kPathIdle) KeepMoving();
    return kActionResultRunSideB;
  }
  enemy_.SetAiming(true);
  // Without an actor the enemy aims along its present facing.
  if (b->actor) {
    if (enemy_.TurnTo(ActionActorPosition(b->actor), static_cast<int32_t>(dt_), true, false))
      KeepMoving();
    else
      enemy_.SetAiming(true);
  }
  return kActionResultRunSideB;
}
