// The police check: an officer walks up to a suspect, whistles and calls for
// support while the suspect walks away, warns one who stays in a car, and
// face to face holds the suspect for the paired fine or arrest animation; a
// lost suspect is searched at the last known place, by sounds, and watched
// for. A check of the player locks the player, the camera and the city while
// the scene plays; whatever the scene changed is undone at its end, and also
// when the check is freed before it (the officer shot, the queue cleared).
#include <cmath>

#include "game/ai/enemy_actions.h"
#include "game/framework/vector_helpers.h"
#include "game/human/player.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/combat_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Runs a police check as a state machine, one step per call, with its phase, timers and last known
// place kept in the action's parameters. PoliceCheck first works out what the officer senses, then
// acts on the phase. A capture goes from approach through placing and animation to the end; a lost
// suspect leads to the last known place, to sounds or to watching, and from there back to the
// approach. Scene flags record what was changed, so that EndPoliceScene can undo it from the last
// phase, from ForgetActor or from the destructor.
enum : uint32_t { kCheckArrest = 0, kCheckFine = 1 };
enum : uint32_t {
  kCheckPlan = 0,
  kCheckApproach = 1,
  kCheckToLastKnown = 2,
  kCheckPlanLastKnown = 3,
  kCheckSounds = 4,
  kCheckTurnToContact = 6,
  kCheckLook = 7,
  kCheckWatch = 9,
  kCheckPlace = 10,
  kCheckAnimate = 11,
  kCheckEnd = 12,
};
// What a check of the player changed (S_hunt_down_params::scene).
constexpr uint32_t kScenePair = 0x1;    // the pair's scene: the police itch set
constexpr uint32_t kScenePlayer = 0x2;  // locks, collision, others, city life
constexpr uint32_t kSceneCamera = 0x4;

constexpr int32_t kPoliceSymbolKind = 2;
constexpr int32_t kWhistleSound = 163;
constexpr uint32_t kWhistleMs = 4000, kWhistleSpreadMs = 3000, kWhistleDelayMs = 2000;
constexpr uint32_t kWalkAwayLimitMs = 15000;
constexpr uint32_t kWarningGapMs = 5000;
constexpr uint32_t kWarningsBeforePursuit = 3;
// Limits ending in 2 are compared with squared distances: 12.25 means 3.5 units, and 1, 9 and 16
// below mean 1, 3 and 4 units.
constexpr float kWarnNear2 = 12.25f;
constexpr float kConfrontNear2 = 1.0f, kTurnNear2 = 9.0f, kFlagNear2 = 16.0f;
constexpr uint32_t kShootingSeenMs = 2000;
constexpr uint32_t kLostSightMs = 2000;
constexpr uint32_t kPlaceDelayMs = 800;
constexpr uint16_t kHandcuffs = 8;
constexpr uint32_t kPlaceLineMask = 0x54002;
constexpr int kPlaceTries = 32;
// Radians per try; 32 directions 0.196 apart cover 6.27, almost a full circle.
constexpr float kPlaceTurn = 0.196f;
constexpr float kArrestSpacing = 1.16636f, kFineSpacing = 1.569289f;
constexpr float kArrestFacing = 0.3213f, kFineFacing = 0.09948f;
constexpr int32_t kFineScore = 1000;
constexpr float kCheckKickFar = 10.0f;
const float kCheckKickDoor = std::sqrt(0.3f);
constexpr uint32_t kCheckKickPlanner = 3;

C_mission* CheckMission() { return g_game ? g_game->GetMission() : nullptr; }

// The type test is what makes the cast valid; null and other kinds of actor give null.
C_human* CheckPerson(C_actor* a) {
  return a && (a->type == kActorPlayer || a->type == kActorEnemy) ? static_cast<C_human*>(a)
                                                                  : nullptr;
}

bool CheckPathValid(const S_ai_path_ptr& path) {
  return path && path->state != kPathBlocked && path->state != kPathStuck;
}

// The signed difference keeps the test right when the clock wraps: now 5 and when 0xFFFFFFFB
// differ by 10, so the time has passed. The two times must lie less than 2^31 ms apart.
bool CheckAfter(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

S_vector CheckFlatUnit(S_vector v) {
  v.y = 0.0f;
  // A vector with almost no horizontal length is left as it is, since normalizing it would divide
  // by about zero; callers can therefore get a near-zero result.
  if (v.LengthSquared() > 1e-12f) v.Normalize();
  return v;
}

// Places the actor at the point facing along dir (frame and stored values).
void CheckPlaceActor(C_actor* a, const S_vector& at, const S_vector& dir) {
  a->pos = at;
  a->dir = dir;
  if (Y3D_frame* f = a->GetFrame()) {
    SetFramePos(f, at);
    f->SetDir(dir, 0.0f);
    f->Update();
  }
}

// Undoes what the scene changed; finished: the scene ran to its end.
void EndPoliceScene(S_hunt_down_params& p, bool finished) {
  const uint32_t scene = p.scene;
  // Cleared before anything else, so a second call finds no flags and returns. The destructor
  // makes such a call after a scene that ran to its end.
  p.scene = 0;
  C_mission* m = CheckMission();
  if (!scene || !m) return;
  C_human* s = CheckPerson(p.target);
  C_enemy* officer = p.officer;
  m->hunts.SetPoliceItch(0);
  if (p.word_a == kCheckFine && s && s->type == kActorPlayer)
    static_cast<C_player*>(s)->LockControls(false);
  if (scene & kScenePlayer) {
    // Puts back the volumes StartPoliceScene removed. Either person may already have been
    // forgotten, hence the null tests.
    if (s) s->InsertCollisionVolumes(false);
    if (officer) officer->InsertCollisionVolumes(false);
    m->hunts.ResumeOthers(officer, s);
    m->hunts.ClearObjectList();
    m->ShowCityLife(true);
    m->GetPoliceManager()->SetCheckInProgress(false);
  }
  // A player's scene releases the camera even if it ends before the animation phase has locked it.
  if ((scene & kSceneCamera) || (scene & kScenePlayer)) m->GetCamera()->Unlock(false);
  // An interrupted scene skips the deduction; after a finished one a score of 2500 is shown as
  // 1500.
  if (finished && (scene & kScenePlayer)) m->SetPlayerHudValue(m->GetFreerideScore() - kFineScore);
}

}  // namespace

S_hunt_down_params::~S_hunt_down_params() { EndPoliceScene(*this, false); }

void S_hunt_down_params::ForgetActor(const C_actor* a) {
  // Must come before the pointers are cleared: ending the scene needs both people to restore their
  // volumes and resume the others.
  if (a == target || a == officer) EndPoliceScene(*this, false);
  if (target == a) target = nullptr;
  if (officer == a) officer = nullptr;
}

// Gathers what the officer senses into k, then runs one step of the current phase. A phase changed
// here takes effect on the next call. Without a target the action is done.
int32_t C_action_frame::PoliceCheck() {
  auto* c = action_.Params<S_hunt_down_params>();
  if (!c) return kActionResultIdle;
  C_actor* s = c->target;
  if (!s) return kActionResultDone;
  C_ai_senses& senses = enemy_.perception.senses;
  S_assault_senses k;
  k.seen = senses.IsSeen(s);
  if (enemy_.state.kind != 2 && c->word_a == kCheckArrest) {
    // Drawn before the hunt can override the senses below, so the symbol's brightness follows
    // actual sight: 1.0 when seen, otherwise 0.4.
    g_hud.ShowElements(kHudPoliceSymbol);
    g_hud.SetPoliceSymbol(kPoliceSymbolKind, k.seen ? 1.0f : 0.4f);
  }
  // The last known place and its time are refreshed just while the suspect is out of sight; a seen
  // suspect is followed by actual position.
  if (!k.seen) {
    k.heard = senses.IsHeard(s, 0, true);
    S_vector where, dir;
    uint32_t when = 0;
    if (senses.GetContact(s, &where, &dir, &when, nullptr)) {
      k.contact = true;
      c->executor[0] = where;
      c->executor[1] = dir;
      c->clocks[1] = when;
    }
  }
  if (S_hunt* hunt = OwnHunt(); hunt && HuntWantsOtherCarOf(*hunt, s)) {
    // When the hunt's description does not fit the suspect's present car, the officer must not
    // recognize the suspect: all senses are cleared and the hunt's own last known place replaces
    // the personal contact. A known_pos_time of 0 means there is no such place.
    k.allowed = k.seen = k.heard = k.contact = false;
    c->clocks[1] = hunt->known_pos_time;
    if (hunt->known_pos_time != 0) {
      k.contact = true;
      c->executor[0] = hunt->last_known_pos;
      c->executor[1] = hunt->last_known_dir;
    }
  }
  const uint32_t now = Now();
  const S_vector p = Position();
  uint32_t& phase = c->one;
  uint32_t& next_whistle = c->zeros[0];
  uint32_t& walk_away = c->zeros[1];
  C_action_queue& q = enemy_.actions;
  switch (phase) {
    case kCheckPlan: {
      // DiscardPath's result has to be taken before PlanTo, which needs it to know that this is a
      // repeated plan.
      const bool replan = DiscardPath(c->path);
      const S_vector sp = ActionActorPosition(s);
      if (PlanTo(c->path, sp, c->word_c, replan)) {
        c->target_position = sp;
        // For one second the approach will not replan because the suspect has moved.
        c->clocks[0] = now + 1000;
        phase = kCheckApproach;
      } else {
        c->clocks[2] = now + 3000;
        // Watching returns to the approach once the suspect is sensed, and the approach plans
        // again if it has no valid path.
        phase = kCheckWatch;
      }
      return kActionResultRunSideB;
    }
    case kCheckApproach: return PoliceApproach(*c, k);
    case kCheckPlace: return PolicePlacePair(*c);
    case kCheckAnimate: {
      C_human* sh = CheckPerson(s);
      // PolicePlacePair sets this clock to 0, so the animation normally starts on the first call
      // here; until the time comes both people are kept still.
      if (!CheckAfter(now, c->clocks[2])) {
        enemy_.Stop();
        if (sh) sh->Stop();
        return kActionResultRunSideB;
      }
      KeepMoving();
      if (C_mission* m = CheckMission()) {
        m->GetCamera()->LockBetween(&enemy_, s);
        c->scene |= kSceneCamera;
      }
      const bool fine = c->word_a == kCheckFine;
      if (fine && sh) sh->Holster();
      const int32_t l1 =
          enemy_.PlayAnim(fine ? "PolicajtPokutujici.Y3D" : "PolicajtZatykajici.Y3D", 1, 1);
      const int32_t l2 =
          sh ? sh->PlayAnim(fine ? "PolicajtPokutovany.Y3D" : "PolicajtZatykany.Y3D", 1, 1) : 0;
      // The scene lasts as long as the longer animation: lengths of 4000 and 3500 end it 4000 ms
      // from now.
      c->clocks[2] = now + static_cast<uint32_t>(l1 > l2 ? l1 : l2);
      if (!fine)
        if (C_mission* m = CheckMission()) m->hunts.CapBusyTime();
      phase = kCheckEnd;
      return kActionResultRunSideB;
    }
    case kCheckEnd:
      if (!CheckAfter(now, c->clocks[2])) {
        KeepMoving();
        return kActionResultRunSideB;
      }
      // Restore the world before the officer hears there is nothing to do, so that the event finds
      // the scene closed. The flags are then zero and the destructor has nothing left to undo.
      EndPoliceScene(*c, true);
      enemy_.OnEvent(&enemy_, kAiEventNothingToDo);
      return kActionResultDone;
    case kCheckToLastKnown: return PoliceToLastKnown(*c, k);
    case kCheckPlanLastKnown: {
      const bool replan = DiscardPath(c->path);
      if (PlanTo(c->path, c->executor[0], c->word_c, replan)) {
        phase = kCheckToLastKnown;
      } else {
        // No path leads there, so the contact is dropped and the officer watches from where he
        // stands.
        senses.RemoveContact(s);
        phase = kCheckWatch;
      }
      return kActionResultRunSideB;
    }
    case kCheckSounds: {
      enemy_.SetCrouch(false);
      if (k.seen) return PoliceSeenAgain(*c);
      S_vector where;
      // Kind 2 is asked for before kind 1 because it ends the check with a hit report, while kind
      // 1 just makes the officer turn towards the sound.
      if (senses.GetHeard(s, 2, &where, nullptr)) {
        c->executor[0] = where;
        if (C_mission* m = CheckMission()) m->hunts.ReportTargetHit(s);
        return kActionResultDone;
      }
      if (senses.GetHeard(s, 1, &where, nullptr)) {
        c->executor[0] = where;
        c->clocks[2] = now;
        c->executor[1] = CheckFlatUnit(where - p);
        phase = kCheckTurnToContact;
      } else {
        next_whistle += kWhistleDelayMs;
        phase = kCheckApproach;
      }
      return kActionResultRunSideB;
    }
    case kCheckTurnToContact:
      // A dot product below 0.05 puts the direction more than about 87 degrees off the facing,
      // which takes a turn of the body; a smaller angle is covered by a strafe and a side look.
      if (Facing().Dot(c->executor[1]) < 0.05f) {
        enemy_.StartTurn();
        KeepMoving();
        c->clocks[2] = now;
      } else {
        const uint32_t strafe = (static_cast<uint32_t>(RandomInt(256)) & 0x104u) | 0x22u;
        q.PushSide(q.NewStrafeAction(&enemy_, 1000, strafe, 1.0f, action_.id));
        q.PushSide(q.NewSideLookAction(c->executor[1], 1, 500, action_.id));
      }
      phase = kCheckLook;
      return kActionResultRunSideB;
    case kCheckLook:
      if (k.seen || k.heard) {
        next_whistle += kWhistleDelayMs;
        // A glimpse or a sound resumes the approach and puts the next whistle off by two seconds;
        // three seconds without either lead to watching.
        phase = kCheckApproach;
      } else if (CheckAfter(now, c->clocks[2] + 3000)) {
        phase = kCheckWatch;
        // A fruitless look counts as 5000 ms of walking away, a third of what a fined suspect is
        // allowed before PoliceApproach reports him.
        walk_away += 5000;
      }
      return kActionResultRunSideB;
    case kCheckWatch: {
      if ((k.seen || k.heard || k.contact) && k.allowed) {
        next_whistle += kWhistleDelayMs;
        phase = kCheckApproach;
        // Glances still queued by this action are asked to finish, so they do not run on into the
        // approach.
        q.SetSideFlags(action_.id, kActionRequestFinish);
        return kActionResultRunSideB;
      }
      walk_away += dt_;
      c->zero += dt_;
      if (c->zero > c->random) {
        const S_vector facing = Facing();
        // Two chances in five for a glance to either side and one in five for a look over the
        // shoulder; the wait before the next is drawn anew, below ten seconds.
        const int r = RandomInt(5);
        S_ai_action_ptr glance =
            r <= 1   ? q.NewSideLookAction(CrossWithUp(facing), 1, 1000, action_.id)
            : r <= 3 ? q.NewSideLookAction(CrossUp(facing), 1, 1000, action_.id)
                     : q.NewShoulderLookAction(facing, 2000, true, action_.id);
        q.ReplaceSide(std::move(glance));
        c->zero = 0;
        c->random = static_cast<uint32_t>(RandomInt(10000));
      }
      return kActionResultRunSideB;
    }
    default: return kActionResultIdle;
  }
}

bool C_action_frame::HuntWantsOtherCarOf(const S_hunt& hunt, const C_actor* target) const {
  const C_human* h = CheckPerson(const_cast<C_actor*>(target));
  C_actor* their_car = h ? h->car.vehicle : nullptr;
  // On foot the suspect fits a hunt known to be on foot, or one with no known vehicle. In a car he
  // fits only if it is the known vehicle; on foot while the hunt knows a car, he does not fit.
  return (their_car || !hunt.known_on_foot) && their_car != hunt.KnownVehicle();
}

int32_t C_action_frame::PoliceSeenAgain(S_hunt_down_params& c) {
  KeepMoving();
  // With the path gone, the approach goes on to plan a new one to where the suspect is now.
  DiscardPath(c.path);
  c.zeros[0] += kWhistleDelayMs;
  c.one = kCheckApproach;
  return kActionResultRunSideB;
}

// The tests run in order of priority, and most return at once: the flagged suspect, then cars,
// lost sight, the confrontation, shooting, and last the walking. Moving a test changes which
// reaction wins.
int32_t C_action_frame::PoliceApproach(S_hunt_down_params& c, const S_assault_senses& k) {
  C_actor* s = c.target;
  C_human* sh = CheckPerson(s);
  C_mission* m = CheckMission();
  const uint32_t now = Now();
  const int32_t dt = static_cast<int32_t>(dt_);
  const S_vector p = Position();
  const S_vector sp = ActionActorPosition(s);
  const S_vector d = sp - p;
  const float d2 = d.LengthSquared();
  uint32_t& phase = c.one;
  const bool fine = c.word_a == kCheckFine;
  const auto turn = [&]() {
    if (enemy_.TurnTo(sp, dt, true, false)) KeepMoving();
    return kActionResultRunSideB;
  };
  if (d2 < kFlagNear2 && m && m->hunts.HasTargetFlag(s)) return turn();
  // Walking (or driving) away: whistle, call for support.
  S_vector v(0.0f, 0.0f, 0.0f);
  // Inside a car the vehicle's velocity is what counts for the person.
  if (sh && sh->car.vehicle)
    sh->car.vehicle->GetVelocity(&v);
  else
    s->GetVelocity(&v);
  // The dot product is the speed along the line from officer to suspect. With the suspect straight
  // ahead on z, velocity (0, 0, 1.5) gives 1.5 and counts as leaving; (1.5, 0, 0) gives 0 and does
  // not.
  if (v.Length() + 0.0001f > 0.5f && v.Dot(CheckFlatUnit(d)) > 0.1f) {
    c.zeros[1] += dt_;
    if (fine && c.zeros[1] > kWalkAwayLimitMs && m) m->hunts.ReportTargetRammed(s);
    if (CheckAfter(now, c.zeros[0])) {
      if (RandomInt(2) == 0)
        enemy_.voice.Say(15, 0, 0, 0, 0, 100, 66);
      else if (m)
        m->PlaySoundId(p, kWhistleSound, -1.0f, enemy_.GetFrame());
      if (m) m->GetPoliceManager()->DispatchUnits(s, true, true);
      // The next call comes 4 to 7 seconds later. Support is requested whether the voice or the
      // whistle was chosen.
      c.zeros[0] = now + kWhistleMs + static_cast<uint32_t>(RandomInt(kWhistleSpreadMs));
    }
  }
  C_car* their_car = sh ? AsCar(sh->car.vehicle) : nullptr;
  if (fine && their_car && std::fabs(their_car->GetVehicle().GetSpeed()) < 1.0f &&
      d2 < kWarnNear2) {
    // next_check holds the time of the last warning, so warnings are at least five seconds apart.
    if (CheckAfter(now, c.next_check + kWarningGapMs)) {
      ++c.zero_b;
      enemy_.voice.Say(14, 0, 0, 0, 0, 100, 66);
      c.next_check = now;
      if (m) m->hunts.ReportWarning(s, &enemy_);
      // The count is raised first: warnings one to three only warn, and the fourth also reports
      // the suspect.
      if (c.zero_b > kWarningsBeforePursuit) {
        if (m) m->hunts.ReportTargetRammed(s);
        return kActionResultRunSideB;
      }
    }
    return turn();
  }
  if (!fine && their_car) {
    const bool drivable = their_car->IsUsable(kUsableStanding);
    // The driver is pulled out just when the officer is on foot and the car is usable and nearly
    // still; the interrupt runs first and this check goes on afterwards.
    if (!InVehicle() && std::fabs(their_car->GetVehicle().GetSpeed()) < 0.5f &&
        !(m && m->hunts.HasTargetFlag(s)) && drivable) {
      C_action_queue& q = enemy_.actions;
      q.PushInterrupt(q.NewKickDriverAction(s, kCheckKickFar, kCheckKickDoor, kCheckKickPlanner, nullptr, 0));
      return kActionResultRunSideB;
    }
    if (d2 < kFlagNear2 && !drivable) return turn();
  }
  const S_ai_memory_entry* e = enemy_.perception.memory.Find(s);
  if (!e) {
    phase = kCheckWatch;
    DiscardPath(c.path);
    enemy_.ResetLook();
    return kActionResultRunSideB;
  }
  if (!k.allowed) {
    DiscardPath(c.path);
    phase = kCheckToLastKnown;
    // Starts the clock from which PoliceToLastKnown measures its 5, 8 and 30 second limits.
    c.clocks[2] = now;
    enemy_.ResetLook();
    return kActionResultRunSideB;
  }
  // Losing sight for under two seconds changes nothing, so a suspect passing behind a pillar does
  // not end the approach. After that a known place is preferred to a sound, and a sound to
  // watching.
  if (!k.seen && CheckAfter(now, e->last_seen + kLostSightMs)) {
    enemy_.SetAiming(false);
    enemy_.ResetLook();
    DiscardPath(c.path);
    if (k.contact) {
      c.clocks[2] = now;
      phase = kCheckToLastKnown;
    } else if (k.heard) {
      c.clocks[2] = now;
      phase = kCheckSounds;
    } else {
      phase = kCheckWatch;
    }
    return kActionResultRunSideB;
  }
  const bool both_on_foot = sh && !sh->car.vehicle && !InVehicle();
  if (d2 < kConfrontNear2 && sh && sh->IsReady() && both_on_foot) {
    StartPoliceScene(c, *sh);
    return kActionResultRunSideB;
  }
  // Close to a suspect who is in a car or not ready, the officer stands and faces him until the
  // scene can start.
  if ((d2 < kTurnNear2 && sh && !sh->IsReady()) || (sh && sh->car.vehicle && d2 < kTurnNear2))
    return turn();
  // Zero means no shooting was seen, so it must be excluded before the subtraction.
  if (e->seen_shooting != 0 && now - e->seen_shooting < kShootingSeenMs) {
    if (m) m->hunts.ReportTargetHit(s);
    return kActionResultRunSideB;
  }
  // Squared drift allowed before replanning: 1 unit when the suspect is within 10 units, otherwise
  // 3. A move of 2 units gives 4, which replans at 8 units' distance but not at 20.
  const float limit = d2 <= 100.0f ? 1.0f : 9.0f;
  if (!CheckPathValid(c.path)) {
    phase = kCheckPlan;
    return kActionResultRunSideB;
  }
  enemy_.SetCrouch(false);
  if (CheckAfter(now, c.clocks[0]) && (sp - c.target_position).LengthSquared() > limit) {
    DiscardPath(c.path);
    phase = kCheckPlan;
    return kActionResultRunSideB;
  }
  if (FollowPath(*c.path, d2 > 4.0f, !k.seen) && c.path && c.path->state != kPathIdle) KeepMoving();
  return kActionResultRunSideB;
}

// Face to face: the suspect is held; a player suspect is locked with the
// camera, the city and the other enemies while the scene plays.
void C_action_frame::StartPoliceScene(S_hunt_down_params& c, C_human& s) {
  C_mission* m = CheckMission();
  c.clocks[2] = Now() + kPlaceDelayMs;
  c.one = kCheckPlace;
  // The line depends on whether the suspect holds an item, so it is chosen before PolicePlacePair
  // makes him drop it.
  if (c.word_a == kCheckArrest) enemy_.voice.Say(s.inventory.hand.item ? 17 : 16, 0, 0, 1000, 0, 100, 70);
  c.officer = &enemy_;
  // Without a mission the phases still advance, but no scene flag is set and nothing needs
  // undoing.
  if (!m) return;
  m->hunts.ClearObjectList();
  m->hunts.AssignOfficer(&s, &enemy_);
  m->hunts.SetPoliceItch(1);
  c.scene |= kScenePair;
  if (s.type != kActorPlayer) return;
  m->hunts.SuspendOthers(&enemy_, &s);
  static_cast<C_player&>(s).LockControls(true);
  s.RemoveCollisionVolumes(false);
  enemy_.RemoveCollisionVolumes(false);
  m->GetPoliceManager()->SetCheckInProgress(true);
  m->GetPoliceManager()->StopPursuit(&s, true);
  m->ShowCityLife(false);
  // This one flag stands for all the player changes above; whatever is added here must also be
  // undone under it in EndPoliceScene.
  c.scene |= kScenePlayer;
}

int32_t C_action_frame::PolicePlacePair(S_hunt_down_params& c) {
  C_human* s = CheckPerson(c.target);
  if (!s) return kActionResultDone;
  const uint32_t now = Now();
  // Repeated through the delay, so an item drawn meanwhile is dropped as well.
  s->DropHandItem();
  if (!CheckAfter(now, c.clocks[2])) return kActionResultRunSideB;
  enemy_.DrawItem(kHandcuffs);
  if (s->car.transfer != 0) return kActionResultRunAll;
  enemy_.actions.SetSideFlags(action_.id, kActionRequestFinishCar);
  S_vector S = ActionActorPosition(s), O = Position();
  // Both stand at the greater height: 2.0 and 2.3 become 2.3, which keeps the paired animations
  // level.
  S.y = O.y = S.y > O.y ? S.y : O.y;
  const S_vector D = CheckFlatUnit(O - S);
  const bool fine = c.word_a == kCheckFine;
  if (c.word_a == kCheckArrest || fine) {
    if (fine) enemy_.Holster();
    S_vector offset = D * (fine ? kFineSpacing : kArrestSpacing);
    S_vector placed = S + offset;
    C_mission* m = CheckMission();
    C_combat_world* world = m ? m->combat : nullptr;
    const S_vector from = S + S_vector(0.0f, 0.75f, 0.0f);
    // Starts on the officer's own side and swings the spot around the suspect until the line to it
    // is free. If all tries are blocked, the last spot tested is used, because the offset is not
    // turned after it.
    for (int i = 0; i < kPlaceTries; ++i) {
      placed = S + offset;
      S_vector hit, normal;
      const S_vector segment = placed - S;
      if (!world || !world->TestLineObjects(&from, &segment, &hit, &normal, kPlaceLineMask)) break;
      if (i + 1 < kPlaceTries) RotateY(offset, kPlaceTurn);
    }
    // Taken from the final spot, as the search may have turned it. The suspect is rotated off the
    // line by about 18 degrees for an arrest or 6 for a fine, and the officer faces exactly the
    // opposite way.
    S_vector F = CheckFlatUnit(placed - S);
    RotateY(F, fine ? kFineFacing : kArrestFacing);
    CheckPlaceActor(s, S, F);
    CheckPlaceActor(&enemy_, placed, F * -1.0f);
  }
  s->ResetLook();
  c.one = kCheckAnimate;
  // Zero lets the animation phase start without a further wait.
  c.clocks[2] = 0;
  return kActionResultRunSideB;
}

int32_t C_action_frame::PoliceToLastKnown(S_hunt_down_params& c, const S_assault_senses& k) {
  C_actor* s = c.target;
  const uint32_t now = Now();
  const S_vector p = Position();
  uint32_t& phase = c.one;
  enemy_.SetCrouch(false);
  if (k.seen) return PoliceSeenAgain(c);
  if (!k.allowed) {
    // While the hunt's description does not fit, the officer stops searching 8 seconds after
    // setting out if within 5 units of the place, or after 30 seconds wherever he is.
    const bool settled = (c.executor[0] - p).LengthSquared() < 25.0f && CheckAfter(now, c.clocks[2] + 8000);
    const bool given_up = CheckAfter(now, c.clocks[2] + 30000);
    if (settled || given_up) {
      phase = kCheckWatch;
      if (given_up) c.clocks[0] = now;
      return kActionResultRunSideB;
    }
  }
  if (CheckPathValid(c.path)) {
    FollowPath(*c.path, true, false);
    if (c.path && c.path->state != kPathIdle) {
      KeepMoving();
    } else {
      // Arrived: the officer turns to the direction stored with the contact, which is then dropped
      // as used up.
      phase = kCheckTurnToContact;
      c.clocks[2] = now;
      enemy_.perception.senses.RemoveContact(s);
    }
    return kActionResultRunSideB;
  }
  if (k.allowed && CheckPerson(s)) {
    std::unique_ptr<S_ai_contact> trail = enemy_.FindVisibleTrailContact(s);
    // Only a trail newer than the known contact is worth following; an older one would lead back.
    if (trail && trail->time > c.clocks[1]) {
      enemy_.OnEvent(s, kAiEventContact, std::move(trail));
      DiscardPath(c.path);
      phase = kCheckPlanLastKnown;
      return kActionResultRunSideB;
    }
  }
  // With no path at all for five seconds the search is given up and charged as walking away; a
  // blocked or stuck path is planned again while a contact remains.
  if (!c.path && CheckAfter(now, c.clocks[2] + 5000)) {
    phase = kCheckWatch;
    c.zeros[1] += 5000;
  } else {
    phase = k.contact ? kCheckPlanLastKnown : kCheckWatch;
  }
  return kActionResultRunSideB;
}
