// The enemy's reactions to AI events.
#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// Turns one AI event code and its data into changes of the enemy's state, its hunt and its action
// queue. The memory receives the event first, then a single switch picks the reaction, taking the
// clock, hunts and groups from the mission when there is one. Hunt reactions write the sub-state
// or the finished flag, which outlast the call, while step-aways and phone calls become queued
// actions.
C_mission* EventsMission() { return g_game ? g_game->GetMission() : nullptr; }

constexpr float kHitAlarm = 50.0f;
constexpr uint32_t kPhoneCallMs = 20000;
constexpr uint32_t kPhoneCallMode = 3;
constexpr uint32_t kSeenByOtherDelayMs = 1000;

// Hunt sub-states this file sets.
constexpr int32_t kHuntSub4 = 4;
constexpr int32_t kHuntSub5 = 5;
constexpr int32_t kHuntByCar = 8;
constexpr int32_t kHuntPhoning = 9;

}  // namespace

void C_enemy::OnEvent(C_actor* source, int32_t code, S_ai_event_data data) {
  // Has to run before the switch, because the contact case moves the contact out of data. Codes
  // outside the valid range still reach the memory.
  MemoryOnEvent(source, code, data);
  if (code < 0 || code >= kAiEventCount) return;
  C_mission* mission = EventsMission();
  const bool hunting = state.main_state == kEnemyHunt;
  // Null without a mission or a hunt, so the cases test it before use. A hunt that is not null
  // also proves the mission exists, which is why they then use mission untested.
  S_hunt* hunt = mission ? mission->hunts.FindHuntOfMember(this) : nullptr;
  switch (code) {
    case kAiEventHit: {
      // Without a group a hit raises neither the alarm nor a voice line.
      if (state.group_id == 0) return;
      S_ai_group* group = mission ? mission->ai_groups.FindGroup(state.group_id) : nullptr;
      if (group) group->Alarm(this, source, kHitAlarm);
      if (state.kind == 1)
        voice.Say(11, 0, 0, 500, 500, 50, 70);
      else if (state.kind >= 3 && state.kind <= 6 && group && state.main_state != kEnemyPanic)
        voice.Say(5, 0, 0, 1000, 2000, 75, 70);
      return;
    }
    case kAiEventBlocked:
    case kAiEventInTheWay: {
      // One step-away at a time, in whichever list it stands.
      if (actions.FindByType(kActionStepAway, nullptr, false)) return;
      S_ai_action* base = actions.CurrentBase();
      // Being blocked counts under any base action, standing in the way only while following.
      if (!base || (code == kAiEventInTheWay && base->type != kActionFollow)) return;
      actions.PushSide(actions.NewStepAwayAction(source, base->id));
      return;
    }
    case kAiEventContact: {
      auto* contact = std::get_if<std::unique_ptr<S_ai_contact>>(&data);
      if (contact && *contact) AddContact(std::move(*contact), mission ? mission->GetTime() : 0);
      return;
    }
    case kAiEventTargetLost: {
      if (!hunting) return;
      if (hunt) {
        // The first member, or whoever gets the event when the list is empty, releases the shared
        // car; the other members leave it alone.
        if (hunt->car && (hunt->members.empty() || hunt->members.front() == this)) {
          RemoveFrameTag(hunt->car->GetFrame());
          mission->chase.SetChaseCarMaxLevel(true);
        }
        if (hunt->flags & kHuntGiveUpStanding) {
          const int32_t m = move.move_state;
          // Under this flag an enemy in a car, dead, in another move state or in a ramping overlay
          // keeps its actions and sub-state.
          const bool standing = !car.vehicle && alive &&
                                (m == kMoveStanding || m == kMoveWalking || m == kMoveSeated) &&
                                !(anim.anim_player.overlay_on && anim.anim_player.overlay_ramping);
          if (!standing) return;
        }
      }
      actions.Clear(false);
      state.sub_state = 0;
      state.state_flags |= kEnemyStateFinished;
      return;
    }
    case kAiEventTargetSeen:
    case kAiEventTargetClose: {
      if (!hunt) return;
      if (hunt->state == kHuntEnded) mission->hunts.ReopenHunt(*hunt);
      const bool in_car = car.vehicle != nullptr;
      // The car tested is this enemy's own, not the target's: seeing the target from a car gives
      // mode 3.
      const int32_t mode = code == kAiEventTargetSeen ? (in_car ? 3 : 2) : (in_car ? 6 : 7);
      StartHunting(hunt->target, mode, 0, 0, state.hunt_parameter);
      return;
    }
    case kAiEventHunt15:
      if (hunting) state.sub_state = kHuntSub5;
      return;
    case kAiEventHunt16:
      if (hunting) state.sub_state = kHuntSub4;
      return;
    case kAiEventNothingToDo:
      if (!hunting) return;
      if (hunt && hunt->car)
        state.sub_state = kHuntByCar;
      else
        OnEvent(this, kAiEventTargetLost);
      return;
    case kAiEventCallForHelp: {
      if (!hunting || !hunt || hunt->car) return;
      const int32_t* phone = std::get_if<int32_t>(&data);
      // A repeated event while already phoning must not replace the running call.
      if (state.sub_state != kHuntPhoning && phone)
        actions.ReplaceAll(actions.NewPhoneCallAction(*phone, kPhoneCallMs, kPhoneCallMode, 0));
      state.sub_state = kHuntPhoning;
      return;
    }
    case kAiEventReleased: state.state_flags |= kEnemyStateFinished; return;
    case kAiEventPulledOut:
      if (!hunting || !hunt) return;
      if (hunt->state == kHuntEnded && hunt->target != source)
        state.state_flags &= ~kEnemyStateFinished;
      else
        hunt->flags |= kHuntPulledOut;
      return;
    case kAiEventSeenByOther: {
      S_ai_action* base = actions.CurrentBase();
      C_actor* const* seen = std::get_if<C_actor*>(&data);
      if (!base || base->type != kActionHuntDown || !seen || source == this) return;
      auto* p = base->Params<S_hunt_down_params>();
      // Another's sighting of the same target sets the next check to one second ahead: at 5000 it
      // becomes 6000.
      if (p && p->target == *seen)
        p->next_check = (mission ? mission->GetTime() : 0) + kSeenByOtherDelayMs;
      return;
    }
    case kAiEventInFireLine: state.state_flags |= kEnemyStateInFireLine; return;
    default: return;
  }
}
