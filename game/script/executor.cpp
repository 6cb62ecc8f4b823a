// Running a compiled program: the execution step, the run loop, labels,
// blocks, events and the flow commands. The bodies of all other commands are
// in commands_*.cpp, reached through RunCommandFamily.
#include <cstdio>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/framework/kstring.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/script/program.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

namespace {

// The run state keeps the stack depth in 16 bits.
constexpr size_t kMaxReturnStack = 0xFFFF;
// Nested CALLs each keep a copy of a command array.
constexpr size_t kMaxCallDepth = 256;
// CALLSUBROUTINE runs the named program inside this step; a program that
// starts itself, directly or through others, would never return.
constexpr int kMaxSubroutineDepth = 32;
int g_subroutine_depth = 0;
// Steps of the outermost Run and every program it starts by name share one
// budget, so subroutines that keep starting each other still end.
uint32_t g_shared_steps = 0;

}  // namespace

// Time adds up in command_ms for as long as pc stays on the same command, which is what WAIT
// compares against. A pc beyond the last command makes the step do nothing.
void C_program::Execute(uint32_t elapsed_ms) {
  if (pc >= commands.size()) return;
  command_ms += elapsed_ms;
  step_ms = elapsed_ms;
  const S_command& command = commands[pc];
  const int32_t opcode = command.opcode;
  // No reference is taken on the record: an array the body replaces (CALL
  // keeps it in the saved lists, END, Clear and Compile retire it) lives until
  // this command has ended.
  S_script_args* const args = command.args.get();
  // The commands of tight loops run here, as ExecuteCommand would run them;
  // they replace no command array, so nothing is retired after them.
  switch (opcode) {
    case OP_LABEL:
      command_ms = 0;
      ++pc;
      return;
    case OP_LET:
      // Without a record the command goes to ExecuteCommand, which merely advances past it.
      if (!args) break;
      LetCommand(*this, *args);
      command_ms = 0;
      ++pc;
      return;
    case OP_IF:
      if (!args) break;
      if (const S_command_end end = IfCommand(*args); end.kind == S_command_end::kJump) {
        JumpToArgumentLabel(end.label);
      } else {
        command_ms = 0;
        ++pc;
      }
      return;
    default: break;
  }
  ExecuteCommand(opcode, args);
}

// An unknown opcode, a LABEL or a command that lacks the record its shape calls for has no body to
// run and ends as a plain advance.
void C_program::ExecuteCommand(int32_t opcode, S_script_args* args) {
  const S_opcode_info* info = GetOpcodeInfo(opcode);
  S_command_end end = S_command_end::Advance();
  if (info && opcode != OP_LABEL && opcode != OP_RYL_INTERNAL_2 &&
      (args || info->shape == kShapeNone)) {
    // While this count is above zero, ReplaceCommands and DropSavedLists move old arrays to
    // retired_ instead of freeing them.
    ++executing_;
    if (info->family == kFamilyFlow)
      end = ExecuteFlow(opcode, args);
    else
      end = RunCommandFamily(info->family, *this, opcode, args);
    // The ending is applied before retired_ is emptied, because end.label may point into the text
    // of a record held only there. Nested steps on the same program leave the arrays alone; the
    // outermost one frees them.
    EndCommand(end);
    if (--executing_ == 0 && !retired_.empty()) retired_.clear();
    return;
  }
  EndCommand(end);
}

void C_program::EndCommand(const S_command_end& end) {
  switch (end.kind) {
    case S_command_end::kAdvance:  // GotoLabel(nullptr)
      command_ms = 0;
      ++pc;
      break;
    case S_command_end::kJump: JumpToArgumentLabel(end.label); break;
    // Either the command waits, with command_ms still growing, or its body has already set pc
    // itself, as RETURN, CALL and END do.
    case S_command_end::kStay: break;
  }
}

// Outside a command block this runs a single step. Inside one it goes on until the block is
// closed, the commands run out or the budget is spent. A waiting command is repeated within the
// same call, and each repeat adds elapsed_ms: with 20 ms, a WAIT whose target is 100 passes on its
// fifth step.
void C_program::Run(uint32_t elapsed_ms) {
  uint32_t steps = 0;
  if (g_subroutine_depth == 0) g_shared_steps = 0;
  while (pc < commands.size()) {
    // Cleared before the step, so the loop stops after END even when END has just returned to the
    // caller of a CALL.
    if (commands[pc].opcode == OP_END) command_block = 0;
    Execute(elapsed_ms);
    // Tested after the step, so a COMMANDBLOCK that opens a block takes effect in this same call.
    if (!command_block) break;
    // The shared count never falls behind this Run's own.
    ++steps;
    if (++g_shared_steps >= kMaxRunSteps) {
      dbgPrintf("C_program::Run(%s): %u steps without reaching END, left at command %u", GetName(),
                steps, pc);
      // The block stays open and pc is kept, so the next Run goes on from here.
      break;
    }
  }
}

void C_program::Restart() {
  pc = 0;
  return_stack.clear();
  owner = nullptr;
  command_block = 1;
  // Each step counts as 1 ms, so a WAIT with a target of 100 takes 100 steps of the block instead
  // of holding it up for real time.
  Run(1);
}

void C_program::GotoLabel(const char* label) {
  command_ms = 0;
  if (label && label[0]) {
    // Only a changed command count shows that the index is stale. An edit that keeps the count
    // needs ReindexCommands.
    if (command_index.BuiltFor() != commands.size()) command_index.Build(commands);
    const int32_t at = command_index.FindLabel(commands, label);
    if (at >= 0) {
      pc = static_cast<uint32_t>(at);
      return;
    }
  }
  ++pc;
}

// GotoLabel for a label named by the running command's argument record.
void C_program::JumpToArgumentLabel(const char* label) {
  command_ms = 0;
  // The label is not tested for null, so a Jump ending must carry a string. An empty one, which
  // SETEVENT can pass on, leads to the next command.
  if (label[0]) {
    if (command_index.BuiltFor() != commands.size()) command_index.Build(commands);
    const int32_t at = command_index.FindArgumentLabel(commands, label);
    if (at >= 0) {
      pc = static_cast<uint32_t>(at);
      return;
    }
  }
  ++pc;
}

// Moves pc to the edge of the block when a brace is active. Direction 1 goes back to an opening
// brace, 2 goes on to a closing one, and any other value follows the argument. pc lands on the
// brace command itself, which then runs and sets or clears the brace state again.
bool C_program::SkipBlock(bool forward) {
  if (!brace_skip) return false;
  int step = brace_direction == 1 ? -1 : brace_direction == 2 ? 1 : (forward ? 1 : -1);
  if (commands.empty()) {
    pc = 0;
    return true;
  }
  const int64_t last = static_cast<int64_t>(commands.size()) - 1;
  // Signed and 64 bits wide, so a backward search can step to -1 and be clamped to 0. A pc beyond
  // the end starts at the last command.
  int64_t i = pc > last ? last : pc;
  const int32_t stop = step < 0 ? OP_BRACE_OPEN : OP_BRACE_CLOSE;
  while (i >= 0 && i <= last && commands[i].opcode != stop) i += step;
  pc = static_cast<uint32_t>(i < 0 ? 0 : i > last ? last : i);
  return true;
}

int32_t C_program::EventHandler(int32_t event) const {
  // This method is const and cannot rebuild a stale index, so it searches the array instead.
  if (command_index.BuiltFor() == commands.size()) return command_index.FindEvent(commands, event);
  // An array edited in place without a new index: the slow way.
  for (size_t i = commands.size(); i-- > 0;) {
    const S_command& c = commands[i];
    if (c.opcode == OP_EVENT && c.args && c.args->a[0].i == event) return static_cast<int32_t>(i);
  }
  return -1;
}

bool C_program::FindEvent(int32_t event, int32_t* value) const {
  const int32_t at = EventHandler(event);
  if (at < 0) return false;
  if (value) *value = commands[at].args->a[1].i;
  return true;
}

bool C_program::SendEvent(int32_t event) {
  const int32_t handler = EventHandler(event);
  // A missing handler counts as accepted, so SETEVENT takes its label only on a refusal.
  if (handler < 0) return true;
  // Events do not nest and are not queued.
  if (IsInEvent()) return false;
  if (return_stack.size() >= kMaxReturnStack) {
    dbgError("C_program::SendEvent(%s): return stack full, event %d refused", GetName(), event);
    return false;
  }
  OnEventState(0);
  // The entry holds pc and not pc + 1, so the interrupted command is resumed. For pc 5 it is
  // 0x0005 | 0x4000 | 0x8000 = 0xC005.
  return_stack.push_back(
      static_cast<uint16_t>((pc & kReturnIndexMask) | kReturnRestoreTimer | kReturnFromEvent));
  pc = static_cast<uint32_t>(handler);
  saved_command_ms = command_ms;
  command_ms = 0;
  event_start_ms = ScriptMissionClock();
  if (owner) owner->SetMode(kModeActive);
  return true;
}

// Without a saved list pc stays on END, so later steps run END again.
void C_program::PopCommandList() {
  if (!saved_lists.empty()) {
    S_saved_commands& saved = saved_lists.back();
    // Read before the pop, which destroys the saved entry.
    pc = saved.resume_pc;
    ReplaceCommands(std::move(saved.commands), std::move(saved.index));
    saved_lists.pop_back();
  }
  if (owner) owner->SetMode(kModeHeld);
}

S_command_end C_program::ExecuteFlow(int32_t opcode, S_script_args* args) {
  switch (opcode) {
    case OP_GOSUB:
      if (return_stack.size() < kMaxReturnStack)
        return_stack.push_back(static_cast<uint16_t>((pc + 1) & kReturnIndexMask));
      else
        dbgPrintf("C_program::GOSUB(%s): return stack full", GetName());
      [[fallthrough]];
    case OP_GOTO: {
      // The target is either a label text or the index of a flt variable whose number names the
      // label.
      const S_arg& target = args->a[0];
      if (!target.text.empty()) return S_command_end::Jump(target.text.c_str());
      if (!IsFltIndex(target.var)) return S_command_end::Advance();
      char label[16];
      std::snprintf(label, sizeof(label), "%i", ScriptFloatToInt(flt[target.var] + 0.5f));
      // The label is in a local buffer that a Jump ending would outlive, so the jump is made here
      // and the command ends with Stay. Sixteen characters hold the longest value, -2147483648.
      GotoLabel(label);
      return S_command_end::Stay();
    }
    case OP_RETURN: {
      if (return_stack.empty()) return S_command_end::Advance();
      uint16_t entry = return_stack.back();
      if (entry & kReturnFromEvent) OnEventState(1);
      return_stack.pop_back();
      command_ms = 0;
      pc = entry & kReturnIndexMask;
      if (entry & kReturnRestoreTimer) {
        // Inside a brace block the handler returns to the block's edge, by default its start, with
        // the time at 0. Otherwise the time spent in the handler counts for the interrupted
        // command: stopped at 400 ms by a handler that took 250 ms, it resumes at 650.
        if (!SkipBlock(false))
          command_ms = saved_command_ms + (ScriptMissionClock() - event_start_ms);
      }
      // A one-time request: it closes the command block, so Run stops after this RETURN.
      if (stop_after_return) {
        stop_after_return = 0;
        command_block = 0;
      }
      return S_command_end::Stay();
    }
    case OP_WAIT: {
      float value = 0.0f;
      // An invalid variable index reads as 0.
      if (!ReadOperand(args->a[0], &value)) value = 0.0f;
      // Unsigned on purpose: -1.5 and below never elapse.
      uint32_t target = static_cast<uint32_t>(ScriptFloatToInt(value + 0.5f));
      return command_ms >= target ? S_command_end::Advance() : S_command_end::Stay();
    }
    case OP_END: PopCommandList(); return S_command_end::Stay();
    case OP_IF: return IfCommand(*args);
    case OP_IFFLTINRANGE: {
      int32_t index = args->a[0].i;
      const std::string& label = args->a[3].text;
      // Both bounds belong to the range: with 2 and 5, a value of exactly 5 jumps.
      if (IsFltIndex(index) && !label.empty() && args->a[1].f <= flt[index] &&
          flt[index] <= args->a[2].f)
        return S_command_end::Jump(label.c_str());
      return S_command_end::Advance();
    }
    case OP_CALL: {
      C_actor* actor = GetAct(args->a[0].i);
      std::vector<S_command>* callee = actor ? actor->GetProgram() : nullptr;
      if (!callee) return S_command_end::Advance();
      if (saved_lists.size() >= kMaxCallDepth) {
        dbgPrintf("C_program::CALL(%s): more than %zu nested calls", GetName(), kMaxCallDepth);
        return S_command_end::Advance();
      }
      // Only the command list is borrowed: the copied commands work on this program's own
      // variables and return stack. The copy also keeps the list independent of later changes to
      // the actor's array, though the records are shared.
      std::vector<S_command> copy = *callee;
      C_command_index index;
      index.Build(copy);
      // The running CALL's record stays alive in the saved list, so nothing has to be retired. END
      // resumes at pc + 1, the command after the CALL.
      saved_lists.push_back({std::move(commands), pc + 1, std::move(command_index)});
      commands = std::move(copy);
      command_index = std::move(index);
      pc = 0;
      return S_command_end::Stay();
    }
    case OP_COMMANDBLOCK: command_block = args->a[0].i != 0; return S_command_end::Advance();
    case OP_CALLSUBROUTINE:
      if (!g_game) return S_command_end::Advance();
      if (g_subroutine_depth >= kMaxSubroutineDepth) {
        dbgPrintf("C_program::CALLSUBROUTINE(%s): \"%s\" nested more than %d deep, not started",
                  GetName(), args->a[0].text.c_str(), kMaxSubroutineDepth);
        return S_command_end::Advance();
      }
      // Raised around the call so that a Run started inside it sees a depth above zero and keeps
      // the shared step count.
      ++g_subroutine_depth;
      g_game->FireNamedEvent(args->a[0].text.c_str());
      --g_subroutine_depth;
      return S_command_end::Advance();
    case OP_BRACE_OPEN:
      // Nothing is skipped yet; the direction is kept for SkipBlock when a handler returns.
      brace_skip = 1;
      brace_direction = static_cast<uint8_t>(args->a[0].i);
      return S_command_end::Advance();
    case OP_BRACE_CLOSE:
      brace_skip = 0;
      brace_direction = 0;
      return S_command_end::Advance();
    case OP_SETAIPRIORITY: {
      float p = args->a[0].f;
      if (p < 0.0f) p = 0.0f;
      if (p > 100.0f) p = 100.0f;
      // The clamped value is written back to the record, which copies made by CALL share. The
      // scale is reversed: 30 gives 0.7, 0 gives 1 and 100 gives 0.
      args->a[0].f = p;
      ai_priority = (100.0f - p) * 0.01f;
      return S_command_end::Advance();
    }
    case OP_SETEVENT: {
      C_program* target = GetActorProgram(GetAct(args->a[0].i));
      if (target && !target->SendEvent(args->a[1].i))
        return S_command_end::Jump(args->a[2].text.c_str());
      return S_command_end::Advance();
    }
    case OP_EVENT_USE_CB:
      // This changes the most recent entry, which within a GOSUB is that GOSUB's own. With the bit
      // cleared, RETURN leaves the interrupted command's time at 0.
      if (!return_stack.empty()) {
        if (args->a[0].i)
          return_stack.back() |= kReturnRestoreTimer;
        else
          return_stack.back() &= static_cast<uint16_t>(~kReturnRestoreTimer);
      }
      return S_command_end::Advance();
    case OP_SETTIMEOUTEVENT:
    case OP_SETPLAYERFIREEVENT:
    case OP_SETPLAYERHORNEVENT:
    case OP_SETPLAYERWFALLEVENT: {
      C_mission* mission = CommandMission();
      if (!mission) return S_command_end::Advance();
      C_actor* actor = GetAct(args->a[0].i);
      C_program* target = nullptr;
      int32_t event = 0;
      // An index without an actor hands the mission a null target and event 0, while an actor
      // without a program leaves the mission's setting as it was.
      if (actor) {
        target = GetActorProgram(actor);
        if (!target) return S_command_end::Advance();
        event = args->a[1].i;
      }
      if (opcode == OP_SETTIMEOUTEVENT)
        mission->SetTimeoutEvent(target, event);
      else if (opcode == OP_SETPLAYERFIREEVENT)
        mission->SetPlayerFireEvent(target, event);
      else if (opcode == OP_SETPLAYERHORNEVENT)
        mission->SetPlayerHornEvent(target, event);
      else
        mission->SetPlayerFallEvent(target, event);
      return S_command_end::Advance();
    }
    case OP_SETNPCKILLEVENT: {
      C_mission* mission = CommandMission();
      C_program* target = GetActorProgram(GetAct(args->a[0].i));
      // Unlike the events above, a null target is not passed on here.
      if (mission && target) mission->AddKillEvent(target, args->a[1].i, args->a[2].text.c_str());
      return S_command_end::Advance();
    }
    case OP_ENEMY_FORCESCRIPT: {
      if (C_enemy* enemy = AsEnemy(GetAct(args->a[0].i))) enemy->ForceScript(false);
      return S_command_end::Advance();
    }
    // Reached in the normal flow or as the start of a handler, an EVENT line is just stepped over
    // to the command behind it.
    case OP_EVENT:
    case OP_GRABER_SETFOCUS:
    default: return S_command_end::Advance();
  }
}
