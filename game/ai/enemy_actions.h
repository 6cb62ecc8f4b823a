// The action executor's frame: result codes, the action step's driver flags
// and the shared steps of the behaviours (path step, looks, waits pushed over
// an action). C_enemy::RunAction builds one C_action_frame per call; nothing
// here outlives the call.
#pragma once

#include <cstdint>

#include "game/ai/enemy.h"
#include "game/ai/enemy_path_follower.h"

// Answers of C_enemy::RunAction.
enum : int32_t {
  kActionResultIdle = 0,      // nothing this frame; the action stays
  kActionResultDone = 1,      // removed with the side actions attached to it
  kActionResultRunAll = 2,    // running: side list B, then side list A run
  kActionResultRunSideB = 3,  // running: only side list B runs
};

// The action step's driver flags.
enum : uint32_t {
  kActionDriverStop = 0x1,       // still set after the step: the person stops
  kActionDriverStepBit = 0x2,    // cleared before each run
  kActionDriverForce = 0x4,      // run even when the person is not ready
  kActionDriverForceSeen = 0x8,  // the forced run happened; both go next frame
};

// Request bits of the header's flags word.
enum : uint32_t {
  kActionRequestFinish = 0x1,      // looks and strolls
  kActionRequestFinishCar = 0x80,  // types 37 to 39
};

// Right and left of a facing (up = +y).
inline S_vector CrossUp(const S_vector& v) { return S_vector(v.z, 0.0f, -v.x); }
inline S_vector CrossWithUp(const S_vector& v) { return S_vector(-v.z, 0.0f, v.x); }
// Squared horizontal distance.
inline float FlatDistance2(const S_vector& a, const S_vector& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}
// Where an actor stands: its frame, else its position.
S_vector ActionActorPosition(const C_actor* actor);

// Planner arguments are walk-graph masks.
inline uint16_t PlannerMask(uint32_t argument) { return static_cast<uint16_t>(argument); }

// Eight unit vectors, index = compass sector: +Z, then clockwise seen from
// above (+X+Z, +X, +X-Z, ...).
extern const S_vector g_compass_dirs[8];

struct S_hunt;

// What an assault perceives of its target in one run.
struct S_assault_senses {
  bool seen = false;
  bool heard = false;
  bool contact = false;
  bool allowed = true;  // false while a hunt wants the target in another car
};

class C_action_frame {
public:
  C_action_frame(C_enemy& enemy, S_ai_action& action, uint32_t dt, int32_t list_kind,
                 uint32_t& flags);

  int32_t Run();

  // ---- shared steps ----
  uint32_t Now() const;
  S_vector Position() const;
  S_vector Facing() const;  // unit, flat
  S_vector NeckPosition() const;
  bool InVehicle() const;
  void KeepMoving() { flags_ &= ~kActionDriverStop; }
  // Looks at a point, aiming when the weapon is up; false when the look
  // cannot reach it.
  bool LookAtPoint(const S_vector& point);
  bool LookAlong(const S_vector& direction);
  // Drops the path; a blocked one with a record of the blocked link leaves
  // the record in the enemy's avoid list. True when that happened.
  bool DiscardPath(S_ai_path_ptr& path);
  // The planner's last route into the slot and the first point chosen;
  // false when the route is empty.
  bool TakePlannedPath(S_ai_path_ptr& path);
  // FindPath with the avoid list for this request only.
  bool PlanTo(S_ai_path_ptr& path, const S_vector& target, uint32_t argument, bool honour_blocked);
  // One walking step along the path and the steering check; false when the
  // path failed on the way (state 4).
  bool FollowPath(C_ai_path& path, bool run, bool step_flag);
  // A wait-until action over this one; the answer 3.
  int32_t WaitOver(uint32_t ms);
  // The car-follow rule; true when it pushed the follow and answers 3.
  bool CarFollowRule();
  // Whether the enemy sees or hears the actor (the senses' least forms).
  bool Sees(const C_actor* actor) const;
  bool Hears(const C_actor* actor) const;
  // The position and time of the last contact with the actor; false when none.
  bool Contact(const C_actor* actor, S_vector* where, uint32_t* when) const;
  // A sphere test of the free room from p along motion, the enemy's own
  // volumes left out.
  bool Blocked(const S_vector& from, const S_vector& motion, float radius, uint32_t mask) const;
  // The movement command of a direction code (0 forward, clockwise by 45°).
  static void StepInDirection(C_human& human, uint32_t code);

  // ---- movement actions (enemy_move_actions.cpp) ----
  int32_t Move();
  int32_t Follow();
  int32_t WaitUntil();
  int32_t RunAway();
  int32_t RunCloser();
  int32_t StepAway();
  int32_t Strafe();
  int32_t Jump();
  int32_t Stroll();
  int32_t StepAside();
  int32_t Dodge();
  // ---- looking, waiting, doors and phone calls (enemy_quiet_actions.cpp) ----
  int32_t WatchActor();
  int32_t TurnToActor();
  int32_t OpenDoor();
  int32_t CloseDoor();
  int32_t SideLook();
  int32_t GlanceBack();
  int32_t HoldWhileSet();
  int32_t IdleGlances();
  int32_t Wait();
  int32_t WatchSectors();
  int32_t PhonePolice();

  // ---- shooting (enemy_fire_actions.cpp) ----
  int32_t Fire();
  int32_t HoldAndShoot();
  int32_t ZoneSniper();
  int32_t TakePosition();
  // Where a shot at the target goes: a person's chest (lower when
  // crouched), a seated person's neck, or the thing's position.
  S_vector AimPointOn(const C_actor* target) const;
  static S_vector CarAimPoint(const C_actor& car);
  // The weapon's frame (the model in hand, else the right hand's joint).
  Y3D_frame* WeaponFrame() const;
  // The weapon frame's direction against the way to the aim point (1
  // without a frame).
  float WeaponDot(const S_vector& aim) const;
  // One pull and release of the trigger.
  void Shoot(const S_vector& aim, const C_actor* target);
  // A behaviour-class-2 enemy's hunt wants the target only in another car.
  bool HuntWantsOtherCar(const C_actor* target) const;

  // ---- vehicles (enemy_vehicle_actions.cpp) ----
  int32_t BoardVehicle();
  int32_t LeaveCar();
  int32_t MoveToCar();
  int32_t LeaveTrain();
  int32_t KickOutDriver();
  int32_t JumpFromCar();
  int32_t BangOnCar();
  C_actor* DangerousCar() const;
  // ---- cover (enemy_cover_actions.cpp) ----
  int32_t TakeCover();
  int32_t CornerPeek();
  int32_t CornerFire(bool second_set);
  int32_t CoverFight();
  // Renews the enemy's claim of the corner; false while another enemy's
  // claim of the last 5 s holds it (or without a corner).
  bool ClaimCorner(S_ai_sub_object* corner);
  // The next frame runs the action even while the person is busy.
  void ForceNextRun();
  // ---- the assault (enemy_assault_actions.cpp) ----
  int32_t Assault();
  // The hunt of the enemy's hunt id, or null.
  S_hunt* OwnHunt() const;
  // ---- the police check (enemy_police_check.cpp) ----
  int32_t PoliceCheck();
  // The hunt wants the target only in another car (or on foot no longer).
  bool HuntWantsOtherCarOf(const S_hunt& hunt, const C_actor* target) const;

private:
  void ChooseHoldMove(S_range_fight_params& h);
  int32_t DecideAtCover(S_cover_fight_params& f);
  int32_t AssaultPlan(S_close_fight_params& a);
  int32_t AssaultArmed(S_close_fight_params& a, const S_assault_senses& s);
  int32_t AssaultUnarmed(S_close_fight_params& a, const S_assault_senses& s);
  int32_t AssaultAway(S_close_fight_params& a);
  bool BackInSight(S_close_fight_params& a, const S_assault_senses& s);
  int32_t AssaultToLastKnown(S_close_fight_params& a, const S_assault_senses& s);
  int32_t AssaultSounds(S_close_fight_params& a, const S_assault_senses& s);
  int32_t AssaultWatching(S_close_fight_params& a, const S_assault_senses& s);
  int32_t AssaultWatch(S_close_fight_params& a);
  void AssaultResetLook(S_close_fight_params& a, uint32_t every_ms);
  bool AssaultLostSight(S_close_fight_params& a, const S_assault_senses& s, uint32_t grace_ms,
                        uint32_t look_ms, int32_t* answer);
  bool AssaultKickOut(C_actor* target);
  int32_t PoliceSeenAgain(S_hunt_down_params& c);
  int32_t PoliceApproach(S_hunt_down_params& c, const S_assault_senses& k);
  void StartPoliceScene(S_hunt_down_params& c, C_human& suspect);
  int32_t PolicePlacePair(S_hunt_down_params& c);
  int32_t PoliceToLastKnown(S_hunt_down_params& c, const S_assault_senses& k);
  // The run-away, run-closer and hold endings: side looks end with the look.
  int32_t EndLooking();

  C_enemy& enemy_;
  S_ai_action& action_;
  uint32_t dt_;
  int32_t list_kind_;
  uint32_t& flags_;
  C_enemy_path_follower follower_;
};
