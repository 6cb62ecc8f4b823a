#include "game/script/program.h"

#include "game/world/game.h"
#include "game/world/mission.h"

// Least form until the script language is built: the run state and the
// variable access work, compiling and executing do nothing.

C_program::C_program() = default;

C_program::~C_program() = default;

void C_program::WriteDefinition(C_chunk_file*) {}

int32_t C_program::GetStateSize() { return 0; }

void C_program::SaveState(ByteWriter&) {}

bool C_program::LoadState(ByteReader&) { return true; }

bool C_program::ParseArguments(const char*, S_command*) { return false; }

int32_t C_program::FindKeyword(const char*, int32_t* taken) {
  if (taken) *taken = 0;
  return -1;
}

void C_program::Execute(uint32_t) {}

void C_program::FormatCommand(const S_command*, std::string&) {}

void C_program::OnEventState(int32_t) {}

void C_program::SetText(const char* new_text) { text = new_text ? new_text : ""; }

void C_program::CopyText(const C_program* other) { text = other ? other->text : std::string(); }

bool C_program::ReadDefinition(C_chunk_file*) { return false; }

void C_program::Compile() {
  pc = 0;
  command_ms = 0;
  return_stack.clear();
}

int32_t C_program::CompileText(const char*) { return 0; }

void C_program::Clear() {
  return_stack.clear();
  commands.clear();
  while (saved_lists) {
    S_saved_commands* next = saved_lists->next;
    delete saved_lists;
    saved_lists = next;
  }
  flt.clear();
  frm.clear();
  act.clear();
}

void C_program::Run(uint32_t) {}

void C_program::Restart() {
  pc = 0;
  return_stack.clear();
  owner = nullptr;
  command_block = 1;
  Run(1);
}

bool C_program::GotoLabel(const char*) { return false; }

void C_program::SkipBlock() {}

bool C_program::SendEvent(int32_t) { return true; }

int32_t C_program::FindEvent(int32_t) { return -1; }

bool C_program::PopCommandList() { return false; }

float C_program::GetFlt(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < flt.size() ? flt[index] : 0.0f;
}

Y3D_frame* C_program::GetFrm(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < frm.size() ? frm[index] : nullptr;
}

C_actor* C_program::GetAct(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < act.size() ? act[index] : nullptr;
}

void C_program::SetFlt(int32_t index, float value) {
  if (index >= 0 && static_cast<size_t>(index) < flt.size()) flt[index] = value;
}

void C_program::SetFrm(int32_t index, Y3D_frame* value) {
  if (index >= 0 && static_cast<size_t>(index) < frm.size()) frm[index] = value;
}

void C_program::SetAct(int32_t index, C_actor* value) {
  if (index >= 0 && static_cast<size_t>(index) < act.size()) act[index] = value;
}

void C_program::SetActById(int32_t index, int32_t id) {
  if (index < 0 || static_cast<size_t>(index) >= act.size()) return;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  act[index] = mission ? mission->FindActorById(id) : nullptr;
}

void C_program::ForgetActor(const C_actor* actor) {
  for (size_t i = act.size(); i-- > 0;)
    if (act[i] == actor) act[i] = nullptr;
}
