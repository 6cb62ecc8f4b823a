// The enemy's per-frame tick: the head pose, the frozen states, the human's
// own step and the work of the main state (perception, the script program,
// the action step), then the bookkeeping after the human's late update.
#include "game/ai/enemy.h"
#include "game/framework/vector_helpers.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Runs one enemy through one frame. Update refreshes the head pose, stops early for the dead and
// the frozen, lets C_human step and then hands over to the work of main_state. The script, alert,
// fight and panic ticks as a rule perceive first, then run the program or the actions, and end in
// ChooseState, so a reaction is chosen on fresh senses. Hunting differs: its sub states follow the
// hunt's record and raise events, and only the default one calls ChooseState here. UpdateLate then
// lets an unrefreshed crew membership lapse and makes the other enemies forget one that is gone.
C_mission* TickMission() { return g_game ? g_game->GetMission() : nullptr; }

constexpr float kStrollRange = 100.0f;
constexpr uint32_t kLookAroundMs = 4000;
constexpr float kFireNoRange = -1.0f;
constexpr uint32_t kHuntSeenAgainMs = 3000;

// The current action is of the type.
bool IsCurrent(const S_ai_action* current, int32_t type) {
  return current && current->type == type;
}

}  // namespace

void C_enemy::Update(int32_t dt_ms) {
  if (!alive) return;
  // A negative step counts as zero here, since a plain cast would turn -1 into more than four
  // billion ms. C_human still receives the raw value.
  const uint32_t dt = dt_ms > 0 ? static_cast<uint32_t>(dt_ms) : 0;
  // Done before the frozen test, so the eye position stays current for a blocked enemy too.
  UpdateHeadPose();
  // Frozen: kept standing still (10000 and up), or not ticked at all.
  if (state.main_state >= kEnemyExtraState) Stop();
  // Returning here also holds back the human's step, the voice and the three perception gains.
  if (state.main_state >= kEnemyBlockedState) return;
  C_human::Update(dt_ms);
  voice.BeginFrame();
  if (C_mission* mission = TickMission()) obstacles.bumps.Update(mission->GetTime(), this);
  perception.hostility_gain.Step(dt);
  perception.fear_gain.Step(dt);
  perception.interest_gain.Step(dt);
  TickState(dt);
}

void C_enemy::UpdateHeadPose() {
  // Without a neck the eye falls back to the frame's origin, or to pos if there is no frame
  // either, and the view to the world's +Z.
  if (body_pose.neck) {
    state.view_direction = EnemyUnitAxis(body_pose.neck->GetWorldDir());
    state.eye_position = body_pose.neck->GetWorldPos();
  } else {
    state.view_direction = S_vector(0.0f, 0.0f, 1.0f);
    state.eye_position = frame ? frame->GetWorldPos() : pos;
  }
}

void C_enemy::RunScriptAndActions(uint32_t dt, bool with_voice, bool with_move) {
  const int32_t ms = static_cast<int32_t>(dt);
  // With no handler running the program stands still and only the actions advance. With one, the
  // program runs, and the actions join in only if kEnemyHandler800 is set. with_voice is false for
  // a caller that ticks the voice itself, as TickPanic does.
  if (!(state.behaviour_flags & kEnemyHandlerRunning)) {
    RunActions(ms);
    if (with_voice) voice.Update();
    return;
  }
  Run(dt);
  if (with_move) UpdateScriptedMove(ms);
  // Tested after Run, so a change the program makes to the flag counts in the same frame.
  if (state.behaviour_flags & kEnemyHandler800) {
    RunActions(ms);
    if (with_voice) voice.Update();
  }
}

void C_enemy::TickState(uint32_t dt) {
  // The state is read once; a switch made during the tick gets its own work from the next frame
  // on.
  switch (state.main_state) {
    case kEnemyScript: TickScript(dt); return;
    case kEnemyHostile: TickAlert(dt); return;
    case kEnemyFight: TickFight(dt); return;
    case kEnemyPanic: TickPanic(dt); return;
    case kEnemyHunt: TickHunt(dt); return;
    default: ChooseState(); return;  // states 1, 5 and 7 to 665 only choose their reaction
  }
}

void C_enemy::TickScript(uint32_t dt) {
  switch (state.sub_state) {
    case 0:
      // The script leads.
      Perceive();
      Run(dt);
      UpdateScriptedMove(static_cast<int32_t>(dt));
      // Comes after the program, so a priority the script has just set decides who leads in the
      // next frame.
      UpdateScriptPriority();
      break;
    case 1:
      // The actions lead; the script waits unless a handler runs.
      Perceive();
      RunScriptAndActions(dt, true, true);
      UpdateScriptPriority();
      break;
    case 2:
      // Only the program runs: the enemy neither sees nor hears.
      Run(dt);
      return;
    default: break;
  }
  ChooseState();
}

void C_enemy::TickAlert(uint32_t dt) {
  Perceive();
  RunScriptAndActions(dt, true, true);
  const S_ai_action* current = actions.CurrentBase();
  // The type test keeps a hold already under way. Without it the action would be replaced each
  // frame and never get beyond its start.
  if (state.sub_state == 0 && !IsCurrent(current, kActionHold)) {
    const float range = state.argument.value > 0.0f ? state.argument.value : kStrollRange;
    actions.ReplaceAll(actions.NewHoldAction(this, range, 3, 0));
  } else if (state.sub_state == 2 && !IsCurrent(current, kActionLookAround)) {
    actions.ReplaceAll(actions.NewLookAroundAction(this, kLookAroundMs, {}, 0));
  }
  ChooseState();
}

void C_enemy::TickFight(uint32_t dt) {
  // Target and sub state are taken at the start, so the whole frame deals with one pair even if
  // perception or the program changes the fields meanwhile.
  C_actor* target = state.fight_target;
  const int32_t sub = state.sub_state;
  if (IsReady()) FightTactics(TickMission() ? TickMission()->GetTime() : 0);
  if (!target) {
    Perceive();
    RunScriptAndActions(dt, true, true);
    if (!IsCurrent(actions.CurrentBase(), kActionLookAround))
      actions.ReplaceAll(actions.NewLookAroundAction(this, kLookAroundMs, {}, 0));
    ChooseState();
    return;
  }
  if (sub == 0 || (sub >= 5 && sub <= 8)) {
    Perceive();
    RunScriptAndActions(dt, true, true);
    // Crew orders skip JoinCrewOf, because RunCrewOrder has a stricter rule for changing crews.
    if (sub == 8) {
      RunCrewOrder(target);
      ChooseState();
      return;
    }
    JoinCrewOf(target);
    if (car.vehicle) {
      PushFireAt(target, kFireNoRange);
    } else if (sub == 0) {
      FeedTactics(target);
    } else if (sub >= 5) {
      tactics.Force(kTacticRange, target);
      const S_ai_action* current = actions.CurrentBase();
      const auto* p = current && current->type == kActionRangeFight
                          ? current->Params<S_range_fight_params>()
                          : nullptr;
      // Only the target is compared: a range fight against the same one goes on even if the sub
      // state or the argument has changed since.
      if (!p || p->target != target) {
        const float range =
            state.argument.value > 0.0f ? state.argument.value : (sub == 6 ? 6.0f : 5.0f);
        // Without a positive argument, sub state 5 fights at 5.0 with mode 20, 6 at 6.0 with mode
        // 4, and 7 at 5.0 with mode 12. An argument of 9 changes the range in each case but not
        // the mode.
        const uint32_t mode = sub == 5 ? 20u : sub == 6 ? 4u : 12u;
        actions.ReplaceAll(actions.NewRangeFightAction(target, this, range, mode, 0));
      }
    }
    // Least form until the stance step is built: the enemy keeps its stance.
  }
  ChooseState();
}

void C_enemy::TickPanic(uint32_t dt) {
  Perceive();
  // The voice ticks once, after this state's own requests.
  RunScriptAndActions(dt, false, true);
  C_actor* threat = state.panic_source;
  const S_ai_action* current = actions.CurrentBase();
  if (state.sub_state == 0) {
    voice.Say(10, 10000, 5000, 4000, 0, 75, 0);
    const auto* p = current && current->type == kActionRunAway
                        ? current->Params<S_run_away_params>()
                        : nullptr;
    // The flight is renewed only when none is running or when it flees from somebody else, so a
    // run already under way keeps its path.
    if (threat && (!p || p->actor != threat))
      actions.ReplaceAll(
          actions.NewRunAwayAction(threat, state.argument.value, 0, 3000, 3, nullptr, 0));
  } else if (state.sub_state == 1) {
    voice.Say(11, 5000, 5000, 1000, 0, 60, 0);
    if (threat && !IsCurrent(current, kActionDelay))
      actions.ReplaceAll(actions.NewDelayAction(20000u + static_cast<uint32_t>(RandomInt(15000)),
                                                static_cast<uint32_t>(RandomInt(3)), 0));
  }
  voice.Update();
  ChooseState();
}

void C_enemy::FightTactics(uint32_t now) {
  ChooseWeapon();
  CheckLineOfFire(now);
}

void C_enemy::FeedTactics(C_actor* target) {
  // A target missing from memory leaves the tactics as they were: nothing is evaluated or applied.
  const S_ai_memory_entry* e = perception.memory.Find(target);
  if (!e) return;
  const float inputs[4] = {e->hostility, e->fear, e->interest, perception.traits.GetIntelligence()};
  tactics.SetTarget(target);
  tactics.Evaluate(inputs);
  tactics.Apply();
}

void C_enemy::PushFireAt(C_actor* target, float range) {
  const S_ai_action* current = actions.CurrentBase();
  const auto* p = current && current->type == kActionFire ? current->Params<S_fire_params>() : nullptr;
  // A fire action on the same target is kept, whatever range or flags it was started with.
  if (p && p->actor == target) return;
  const uint32_t flags = (state.behaviour_flags & kEnemyCarFire) ? 2u : 0u;
  actions.ReplaceAll(actions.NewFireAction(target, range, flags, 0));
}

void C_enemy::JoinCrewOf(C_actor* target) {
  C_mission* mission = TickMission();
  if (!mission) return;
  // crew_key holds the target the crew was formed against, not the crew. The old crew is left
  // before the new one is joined, while the key still names it.
  if (target != state.crew_key) {
    if (state.crew_key) mission->car_crews.LeaveCrew(this, state.crew_key);
    mission->car_crews.JoinCrew(this, target);
    state.crew_key = target;
  }
  // Stamped on each call, even with no change of crew; UpdateLate treats an older stamp as a
  // lapsed membership.
  state.crew_refresh_ms = mission->GetTime();
}

void C_enemy::RunCrewOrder(C_actor* target) {
  C_mission* mission = TickMission();
  if (!mission) return;
  C_ai_car_crews& crews = mission->car_crews;
  if (!state.crew_key) {
    crews.JoinCrew(this, target);
    state.crew_key = target;
  } else if (state.crew_key != target) {
    // Only a gathering crew is left for the new target; a missing one keeps the key.
    const S_ai_car_crew* old = crews.FindCrewMember(this, state.crew_key, nullptr);
    if (old && old->state != kCrewInCar) {
      crews.LeaveCrew(this, state.crew_key);
      crews.JoinCrew(this, target);
      state.crew_key = target;
    }
  }
  state.crew_refresh_ms = mission->GetTime();
  int32_t seat = -1;
  const S_ai_car_crew* crew = crews.FindCrewMember(this, target, &seat);
  C_car* crew_car = crew ? crew->car : nullptr;
  if (!crew_car) return;
  const S_ai_action* current = actions.CurrentBase();
  // The order number travels in the float argument and is cut to a whole number. By the cases
  // below, 1 and 4 walk to the crew's car, 3 fights at range, 5 gets in, 6 gets out, 7 stands
  // still and 8 fires.
  switch (static_cast<int32_t>(state.argument.value)) {
    case 1:
    case 4: {
      const auto* p = current && current->type == kActionMoveToCar
                          ? current->Params<S_move_to_car_params>()
                          : nullptr;
      // A new walk starts when the crew's car or this member's seat changes, since the old one
      // would end at the wrong door.
      if (!p || p->car != crew_car || p->seat != seat)
        actions.ReplaceAll(
            actions.NewMoveToCarAction(crew_car, 100.0f, 0.3f, seat, 1, 3, nullptr, 0));
      return;
    }
    case 3: {
      const auto* p = current && current->type == kActionRangeFight
                          ? current->Params<S_range_fight_params>()
                          : nullptr;
      if (!p || p->target != target)
        actions.ReplaceAll(actions.NewRangeFightAction(target, this, 5.0f, 20, 0));
      return;
    }
    case 5:
      // The pending vehicle is tested as well, so a boarding already begun is not started a second
      // time.
      if (IsReady() && car.vehicle != crew_car && car.pending_vehicle != crew_car)
        UseActor(crew_car, 1, seat, false);
      return;
    case 6: {
      C_car* seated = AsCar(car.vehicle);
      // Getting out waits until the car is slower than 0.5; until then this order does nothing.
      if (!IsReady() || !seated || seated->vehicle.GetSpeed() >= 0.5f) return;
      if (S_ai_memory_entry* e = perception.memory.Find(state.crew_key)) e->alarm += 20.0f;
      UseActor(seated, 2, 0, false);
      return;
    }
    case 7: Stop(); return;
    case 8: PushFireAt(target, kFireNoRange); return;
    default: return;  // 2 waits for the tactics; 0, 9 and 11 hold
  }
}

// main_state stays at hunting. Sub state 0 merely stops an enemy on foot and never calls
// ChooseState, so the finished flag is what tells others that this hunt is over for him.
void C_enemy::GiveUpHunt() {
  actions.Clear(false);
  state.sub_state = 0;
  state.state_flags |= kEnemyStateFinished;
}

void C_enemy::TickHunt(uint32_t dt) {
  const bool on_foot = car.vehicle == nullptr;
  const int32_t ms = static_cast<int32_t>(dt);
  switch (state.sub_state) {
    case 0:
      if (on_foot) Stop();
      return;
    case 1:
      RunActions(ms);
      voice.Update();
      return;
    case 2: {
      Perceive();
      RunActions(ms);
      voice.Update();
      C_mission* mission = TickMission();
      // Sub states 2 and 9 find the hunt by the id in hunt_parameter, 3 and 5 by membership;
      // whoever sets 2 or 9 must therefore store the id too.
      S_hunt* hunt = mission ? mission->hunts.FindHuntById(static_cast<uint32_t>(state.hunt_parameter))
                             : nullptr;
      if (!hunt || !hunt->target) {
        GiveUpHunt();
        return;
      }
      C_actor* target = hunt->target;
      if (!perception.memory.Find(target)) {
        if (on_foot) Stop();
        return;
      }
      const C_human* quarry = AsHuman(target);
      C_actor* ride = quarry ? quarry->car.vehicle : nullptr;
      // While the target travels in a way the hunt knows, on foot or in the known vehicle, the
      // tactics decide. Otherwise, as with a target in a car the hunt does not know, the enemy
      // goes over to a close fight.
      if ((!ride && hunt->known_on_foot) || (ride && ride == hunt->known_vehicle)) {
        FeedTactics(target);
        return;
      }
      const S_ai_action* current = actions.CurrentBase();
      if (IsCurrent(current, kActionCloseFight)) return;
      S_ai_action_ptr fight =
          actions.NewCloseFightAction(target, this, IsArmed() ? 4.0f : 1.5f, 3, 0);
      // The id must be read before the move, which leaves the pointer empty. It ties the dodging
      // side action to this fight.
      const uint32_t id = fight->id;
      actions.ReplaceAll(std::move(fight));
      actions.PushSide(actions.NewDodgeCarsAction(1, id));
      return;
    }
    case 3: {
      Perceive();
      RunActions(ms);
      voice.Update();
      if (IsCurrent(actions.CurrentBase(), kActionFire)) return;
      C_mission* mission = TickMission();
      S_hunt* hunt = mission ? mission->hunts.FindHuntOfMember(this) : nullptr;
      if (!hunt || !hunt->target) {
        GiveUpHunt();
        return;
      }
      PushFireAt(hunt->target, kFireNoRange);
      return;
    }
    case 4:
    case 8: TickHuntBoarding(dt); return;
    case 5:
      Perceive();
      if (!IsReady()) return;
      if (on_foot) {
        // Out of the car: on with the hunt on foot, by its state.
        C_mission* mission = TickMission();
        S_hunt* hunt = mission ? mission->hunts.FindHuntOfMember(this) : nullptr;
        if (!hunt || !hunt->target) {
          GiveUpHunt();
          return;
        }
        const int32_t id = static_cast<int32_t>(hunt->id);
        // The hunt's own state picks the next step: 0 and 1 return to sub state 2 with the id
        // stored, 2 to 5 start over through StartHunting, and an ended hunt goes to the boarding
        // tick.
        switch (hunt->state) {
          case 0:
          case 1:
            state.sub_state = 2;
            state.hunt_parameter = id;
            return;
          case 2:
          case 3: StartHunting(hunt->target, 7, 1, 0, id); return;
          case 4:
          case 5: StartHunting(hunt->target, 7, 0, 0, id); return;
          case kHuntEnded: state.sub_state = 8; return;
          default: return;
        }
      }
      RunActions(ms);
      voice.Update();
      if (!IsCurrent(actions.CurrentBase(), kActionUseCar))
        actions.ReplaceAll(actions.NewUseCarAction(nullptr, 0));
      return;
    case 6: Perceive(); return;
    case 7:
      Perceive();
      RunActions(ms);
      voice.Update();
      if (actions.main.empty()) OnEvent(this, kAiEventNothingToDo);
      return;
    case 9: {
      // The call for help: the target seen again by it and by the hunt
      // takes it back into the hunt; the call runs on, or the target is lost.
      Perceive();
      if (!IsReady()) return;
      SetCrouch(false);
      C_mission* mission = TickMission();
      S_hunt* hunt = mission ? mission->hunts.FindHuntById(static_cast<uint32_t>(state.hunt_parameter))
                             : nullptr;
      const uint32_t now = mission ? mission->GetTime() : 0;
      const S_ai_memory_entry* seen = hunt ? perception.memory.Find(hunt->target) : nullptr;
      // Both sightings must be fresh. At time 50000, an enemy who saw the target at 48000 still
      // does not rejoin if the hunt last saw it at 46000, since 4000 is past the limit of 3000.
      if (seen && now - seen->last_seen < kHuntSeenAgainMs && now - hunt->last_seen < kHuntSeenAgainMs) {
        if (hunt->state == 0 || hunt->state == 1) OnEvent(this, kAiEventTargetSeen);
        if (hunt->state == 4 || hunt->state == 5) OnEvent(this, kAiEventTargetClose);
        return;
      }
      // The call lasts as long as the queue has a current action; an empty queue or a vanished
      // hunt means the target is lost.
      if (hunt && actions.CurrentBase()) {
        RunActions(ms);
        voice.Update();
        return;
      }
      actions.Clear(false);
      OnEvent(this, kAiEventTargetLost);
      return;
    }
    default:
      Perceive();
      // The last argument is false, so a running handler executes commands here without the
      // scripted move being advanced.
      RunScriptAndActions(dt, true, false);
      if (actions.main.empty()) OnEvent(this, kAiEventNothingToDo);
      ChooseState();
      return;
  }
}

void C_enemy::UpdateLate(int32_t dt_ms) {
  C_mission* mission = TickMission();
  // A crew stamp equal to this time is still fresh. A stamp of 5000 read at 5020 has lapsed,
  // unless the crew is already in its car, in which case the membership itself is kept.
  const uint32_t now = mission ? mission->GetTime() : 0;
  // Crew membership lapses unless the enemy fights.
  if (state.crew_refresh_ms < now && state.crew_key) {
    const S_ai_car_crew* crew =
        mission ? mission->car_crews.FindCrewMember(this, state.crew_key, nullptr) : nullptr;
    if (mission && (!crew || crew->state != kCrewInCar))
      mission->car_crews.LeaveCrew(this, nullptr);
    if (state.main_state != kEnemyFight) state.crew_key = nullptr;
  }
  C_human::UpdateLate(dt_ms);
  // An enemy without a frame, or hidden while not frozen, is forgotten by the others.
  const bool gone = !frame || (state.main_state < kEnemyBlockedState && !frame->IsOn());
  // An enemy hidden by Block counts as present, so the others keep their memory of him through the
  // suspension.
  if (!gone || !g_game) return;
  for (C_actor* a : g_game->GetActors())
    if (C_enemy* other = AsEnemy(a); other && other != this) other->ForgetActor(this);
  // Losing the frame also ends group, trip and crew membership; an enemy who is merely hidden
  // keeps them.
  if (!frame && mission) {
    mission->ai_groups.ForgetActor(this);
    mission->car_trips.ForgetActor(this);
    mission->car_crews.ForgetActor(this);
  }
}
