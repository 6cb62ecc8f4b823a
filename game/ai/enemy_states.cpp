// The enemy's state switches: SetState and the return to the script, the
// hand-over of the lead between the script and the state layer, and the
// suspension while the mission hides its actors.
#include <cctype>
#include <string>

#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/script/opcodes.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_sound.h"

namespace {

// Passes the enemy between its script and the state layer's reactions. SetState takes it into a
// reaction, but only while the AI priority is below kEnemyScriptLeads; ForceScript brings it back
// and clears what the reaction left behind. Inside the script state, UpdateScriptPriority moves
// the lead by comparing two priorities and notes the holder in sub_state, 0 for the script and 1
// for the actions. Block and Unblock lay an offset over main_state instead of replacing it, so the
// state beneath survives the suspension.
C_mission* StatesMission() { return g_game ? g_game->GetMission() : nullptr; }

constexpr float kSightSkillReach = 200.0f;

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

void C_enemy::Block(bool hide) {
  // Added, not assigned, so blocks stack: after two calls the AI runs again only after two
  // Unblocks.
  state.main_state += kEnemyBlockedState;
  Stop();
  Y3D_frame* model = GetFrame();
  // A model already off is not marked as hidden by the block, so Unblock will not show something
  // that was off for another reason.
  const bool hides = hide && model && model->IsOn() && alive && !(rec_flags & 0x5u);
  if (hides) {
    state.behaviour_flags |= kEnemyHiddenByBlock;
    model->SetOn(false);
    if (C_mission* mission = StatesMission()) mission->DetachFrameEffect(model, 0);
    frame_effect = 0;
    if (sounds.speech_sound) static_cast<Y3D_sound*>(sounds.speech_sound)->Play(0, 1);
  }
  dbgPrintf("C_enemy::Block(%s): state %u, the AI stops%s", model ? model->GetName() : "",
            state.main_state, hides ? ", hidden" : "");
}

void C_enemy::Unblock() {
  // The test keeps the unsigned state from wrapping round when no block is in place.
  if (state.main_state >= kEnemyBlockedState) state.main_state -= kEnemyBlockedState;
  if (state.behaviour_flags & kEnemyHiddenByBlock) {
    Y3D_frame* model = GetFrame();
    if (model) model->SetOn(true);
    C_mission* mission = StatesMission();
    if (model && mission && !car.vehicle)
      frame_effect = mission->AttachFrameEffect(model, 0, 0, nullptr, nullptr) ? 1 : 0;
    state.behaviour_flags &= ~kEnemyHiddenByBlock;
  }
  const bool runs = state.main_state < kEnemyBlockedState;
  // Only when the last block is gone do stance, look and trail start afresh.
  if (runs) {
    SetCrouch(false);
    ResetLook();
    trail.Clear();
  }
  voice.BeginFrame();
  dbgPrintf("C_enemy::Unblock(%s): state %u, %s", GetFrame() ? GetFrame()->GetName() : "",
            state.main_state, runs ? "the AI runs again" : "still blocked");
}

void C_enemy::Enable(bool on) {
  uint32_t& flags = state.enemy_flags;
  // Bit 0 means disabled, so enabling clears it; ForceScript reads the same bit for a panicking
  // enemy of kind 1.
  flags = on ? flags & ~1u : flags | 1u;
}

// Returns true when the script state holds at the end. With keep, an enemy already in that state
// is left untouched; without it the whole reset runs again. The trip hears of the departure even
// if the idle test then refuses.
bool C_enemy::ForceScript(bool keep) {
  if (state.main_state == kEnemyScript && keep) return true;
  if (state.kind == 1 && state.main_state == kEnemyPanic && (state.enemy_flags & 1u)) return false;
  if (C_mission* mission = StatesMission())
    mission->car_trips.OnMemberEvent(kTripMemberLeaves, this);
  if (IsScriptIdle()) return false;
  if (anim.pose_mode == kPosePanic) StopPanicPose();
  anim.pose_mode = kPoseNormal;
  SendEvent(kEventEnemyToScript);
  state.main_state = kEnemyScript;
  state.sub_state = 0;
  state.state_flags = 0;
  state.state_priority = 0.0f;
  SetAiming(false);
  actions.Clear(false);
  Stop();
  ResetLook();
  SetAiming(false);
  // A command under way starts afresh; a door passage or train ride keeps its flag.
  body_pose.move_words[0] = 0;
  // A held follow turns into a skipped one: the first flag is exchanged for the second.
  if (!keep && (state.behaviour_flags & kEnemyFollowHolds)) {
    state.behaviour_flags &= ~kEnemyFollowHolds;
    state.behaviour_flags |= kEnemyFollowSkip;
  }
  return true;
}

// Idle means the program has run out or circles in label, wait, goto back to that label. The loop
// is recognised from whichever of the three pc stands on: with pc 7 on the goto, start is 5 and
// commands 5 to 7 are checked. Running out also drops the AI priority to zero.
bool C_enemy::IsScriptIdle() {
  const std::vector<S_command>& list = commands;
  if (pc >= list.size()) {
    SetAIPriority(0.0f);
    return true;
  }
  size_t start = 0;
  switch (list[pc].opcode) {
    case OP_LABEL: start = pc; break;
    case OP_GOTO:
      // Without this test pc - 2 would wrap, as pc is unsigned.
      if (pc <= 1) return false;
      start = pc - 2;
      break;
    case OP_WAIT:
      if (pc == 0) return false;
      start = pc - 1;
      break;
    default: return false;
  }
  if (start + 2 >= list.size()) return false;
  const S_command& label = list[start];
  const S_command& wait = list[start + 1];
  const S_command& go = list[start + 2];
  if (label.opcode != OP_LABEL || wait.opcode != OP_WAIT || go.opcode != OP_GOTO) return false;
  if (!label.args || !go.args || go.args->a[0].text.empty()) return false;
  return SameNameNoCase(go.args->a[0].text, label.args->a[0].text);
}

void C_enemy::ResetState() {
  state.main_state = kEnemyScript;
  state.sub_state = 0;
  state.state_flags = 0;
  // Leaves bit 0 set, as Enable(false) does, and the leaving bit clear.
  state.enemy_flags = 1;
  state.argument = {};
  state.state_priority = 0.0f;
  ClearPerceptionMemory();
  ResetPerceptionBanks();
  ResetSightList();
  actions.Clear(false);
}

void C_enemy::SetLeaving(bool on) {
  uint32_t& flags = state.enemy_flags;
  flags = on ? flags | 2u : flags & ~2u;
}

// A refused switch returns silently, so a caller must read main_state to learn the outcome. No
// refusal leaves a half-made switch: step 2 acts only from the script, and the lock returns only
// from panic.
void C_enemy::SetState(uint32_t new_state, int32_t sub_state, uint32_t flags,
                       S_enemy_state_argument argument) {
  // 1. The script leads (an unordered priority counts as leading).
  if (!(GetAIPriority() < kEnemyScriptLeads)) return;
  const uint32_t old_state = state.main_state;
  // 2. Leaving the script drops the box the hands hold and ends the speech.
  if (old_state == kEnemyScript && new_state != kEnemyScript) {
    if (carry.carried_box) PutDownBox();
    if (!(state.behaviour_flags & kEnemyHandlerRunning))
      if (C_mission* mission = StatesMission()) mission->StopSpeechOf(this);
  }
  // 3. The panic lock.
  if ((state.behaviour_flags & kEnemyPanicLock) && old_state == kEnemyPanic &&
      new_state != kEnemyPanic)
    return;
  // 4. Out of the script (or state 1).
  if ((old_state == kEnemyScript && state.sub_state == 0) || old_state == 1) {
    if (state.kind == 1 && new_state == kEnemyPanic) DropHeldProps();
    if (old_state != 1) SendEvent(kEventEnemyToAI);
  }
  if (new_state != old_state) {
    // 5. The group hears of a fight, or of a panic from a known hostile.
    C_mission* mission = StatesMission();
    // The alarm takes its hostile from fight_target or panic_source, so the caller must set these
    // before the call.
    S_ai_group* group =
        mission && state.group_id != 0 ? mission->ai_groups.FindGroup(state.group_id) : nullptr;
    if (group && new_state == kEnemyFight) group->Alarm(this, state.fight_target, 1.0f);
    if (group && new_state == kEnemyPanic && MemoryRelation(state.panic_source) == 1)
      group->Alarm(this, state.panic_source, 1.0f);
    // 6.
    state.state_flags = flags;
    if (anim.pose_mode == kPosePanic) StopPanicPose();
    anim.pose_mode = kPoseNormal;
    ResetLook();
  }
  // 7.
  state.main_state = new_state;
  // Also written when the state stays the same, whereas state_flags take the new flags only on a
  // real change.
  state.sub_state = sub_state;
  state.state_priority = 1.0f;
  state.argument = argument;
}

uint32_t C_enemy::GetScriptState() const {
  uint32_t s = state.main_state;
  // Takes off the extra offset first; the remainder then removes stacked blocks.
  if (s > kEnemyExtraState - 1) s -= kEnemyExtraState;
  return s % kEnemyBlockedState;
}

void C_enemy::UpdateScriptPriority() {
  if (state.main_state != kEnemyScript) return;
  const float script = GetAIPriority();
  if (state.sub_state == 0) {
    // Both comparisons are strict, so a tie changes nothing. With state_priority 0.5, a script at
    // 0.4 yields the lead and regains it only above 0.5.
    if (script < state.state_priority) {
      // This is a mask: behaviour flags outside kEnemyKeptOnHold are lost here.
      state.behaviour_flags &= kEnemyKeptOnHold;
      SkipBlock(false);
      state.sub_state = 1;
    }
  } else if (state.sub_state == 1) {
    if (script > state.state_priority) {
      state.sub_state = 0;
      if (state.behaviour_flags & kEnemyHandlerRunning)
        state.behaviour_flags |= kEnemyHandlerGotPriority;
    }
  }
}

void C_enemy::OnEventState(int32_t phase) {
  if (phase == 0) state.behaviour_flags |= kEnemyHandlerRunning;
  if (phase == 1)
    state.behaviour_flags &= ~(kEnemyHandlerRunning | kEnemyHandlerGotPriority | kEnemyHandler800);
}

// Skill scales the reach in a straight line: 0.5 gives 100.
float C_enemy::GetSightDistance() const { return SightSkill() * kSightSkillReach; }

void C_enemy::ForgetStateActor(const C_actor* actor) {
  if (!actor) return;
  if (state.fight_target == actor) state.fight_target = nullptr;
  if (state.panic_source == actor) state.panic_source = nullptr;
  if (state.argument.actor == actor) state.argument.actor = nullptr;
  if (state.scripted_path) state.scripted_path->ForgetActor(actor);
  actions.ForgetActor(actor);
  obstacles.bumps.ForgetActor(actor);
}
