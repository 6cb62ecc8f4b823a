/*
 * Keeps a program's text, variables and command arrays, and ties them to the mission and its
 * actors. Script indexes are tested on access: getters give 0 or null for a bad one, and setters
 * ignore it. Command arrays are swapped through ReplaceCommands, which sets old ones aside while a
 * command runs; the executor frees them once the outermost command has ended.
 */
#include "game/script/program.h"

#include "game/ai/enemy.h"
#include "game/objects/detector.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

namespace {

template <typename T>
void Dim(std::vector<T>& array, int32_t count, const char* what) {
  if (count == 0) {
    array.clear();
    array.shrink_to_fit();
    return;
  }
  // A repeated request for the same size keeps the values.
  if (count < 0 || static_cast<size_t>(count) <= array.size()) return;
  if (count > kMaxScriptVariables) {
    dbgError("C_program: %s %d refused (at most %d)", what, count, kMaxScriptVariables);
    return;
  }
  std::vector<T> fresh(static_cast<size_t>(count), T{});
  array.swap(fresh);
}

}  // namespace

C_program::C_program() = default;

C_program::~C_program() {
  // Stored events of the mission never lead to a program that has gone.
  if (g_game && g_game->GetMission()) g_game->GetMission()->ForgetProgram(this);
}

// The commands stay as they are until Compile is called.
void C_program::SetText(const char* new_text) { text = new_text ? new_text : ""; }

void C_program::CopyText(const C_program* other) { text = other ? other->text : std::string(); }

void C_program::Clear() {
  return_stack.clear();
  ReplaceCommands({}, {});
  DropSavedLists();
  flt.clear();
  frm.clear();
  act.clear();
}

void C_program::ReplaceCommands(std::vector<S_command>&& fresh, C_command_index&& index) {
  if (executing_ && !commands.empty()) retired_.push_back(std::move(commands));
  commands = std::move(fresh);
  command_index = std::move(index);
  // An index built for another count is rebuilt, so callers may pass an empty one.
  if (command_index.BuiltFor() != commands.size()) command_index.Build(commands);
}

void C_program::DropSavedLists() {
  // CALL may have moved the array of a command that is still running into one of these lists.
  if (executing_)
    for (S_saved_commands& saved : saved_lists)
      if (!saved.commands.empty()) retired_.push_back(std::move(saved.commands));
  saved_lists.clear();
}

bool C_program::IsInEvent() const {
  // The whole stack is searched, since a GOSUB inside a handler puts its own entry on top.
  for (uint16_t e : return_stack)
    if (e & kReturnFromEvent) return true;
  return false;
}

float C_program::GetFlt(int32_t index) const { return IsFltIndex(index) ? flt[index] : 0.0f; }

Y3D_frame* C_program::GetFrm(int32_t index) const {
  return IsFrmIndex(index) ? frm[index] : nullptr;
}

C_actor* C_program::GetAct(int32_t index) const { return IsActIndex(index) ? act[index] : nullptr; }

void C_program::SetFlt(int32_t index, float value) {
  if (IsFltIndex(index)) flt[index] = value;
}

void C_program::SetFrm(int32_t index, Y3D_frame* value) {
  if (IsFrmIndex(index)) frm[index] = value;
}

void C_program::SetAct(int32_t index, C_actor* value) {
  if (IsActIndex(index)) act[index] = value;
}

void C_program::SetActById(int32_t index, int32_t id) {
  if (!IsActIndex(index)) return;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  // Without a mission the entry becomes null instead of keeping its old actor.
  act[index] = mission ? mission->FindActorById(id) : nullptr;
}

void C_program::DimFlt(int32_t count) { Dim(flt, count, "DIM_FLT"); }
void C_program::DimFrm(int32_t count) { Dim(frm, count, "DIM_FRM"); }
void C_program::DimAct(int32_t count) { Dim(act, count, "DIM_ACT"); }

void C_program::ForgetActor(const C_actor* actor) {
  // Only pointers are compared; the actor itself is not read.
  for (size_t i = act.size(); i-- > 0;)
    if (act[i] == actor) act[i] = nullptr;
}

void C_program::FormatCommand(const S_command&, std::string&) {}

void C_program::OnEventState(int32_t) {}

C_program* GetActorProgram(C_actor* actor) {
  // A detector holds its program as a member, while an enemy is itself a C_program.
  if (C_detector* detector = AsDetector(actor)) return &detector->program;
  return AsEnemy(actor);
}

uint32_t ScriptMissionClock() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetTime() : 0;
}
