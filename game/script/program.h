// C_program: one compiled mission script with its run state and variables.
//
// Mission programs are kept by C_game and started by name; Detector and Enemy
// actors embed one and run it from their update; the mission difference file
// brings programs of its own. The Detector and the Enemy override the virtual
// operations below; everything else is written against this class.
//
// Where the parts live: compiling in compiler.cpp, running and the flow
// commands in executor.cpp, definitions and the run state in
// script_definition.cpp, the bodies of the other commands in commands_*.cpp
// (one file per family, see commands.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/script/argument_parser.h"
#include "game/script/command_index.h"
#include "platform/y3d_frame_handle.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_chunk_file;
class Y3D_frame;

// One compiled line: the keyword's opcode and the argument record that the
// argument parser built for it (null for commands without arguments). The
// record is shared: a command array copied by CALL keeps the records alive
// even when the program that compiled them is cleared.
struct S_command {
  int32_t opcode = 0;
  S_args_ptr args;
};

// A command list saved by CALL: the caller's commands and where to resume.
struct S_saved_commands {
  std::vector<S_command> commands;
  uint32_t resume_pc = 0;
  C_command_index index;  // of commands
};

// Return-stack entry bits: a command index in bits 0..13; bit 14 makes the
// return restore the interrupted command's time (or re-enter its block); bit
// 15 marks an entry pushed by an event.
inline constexpr uint16_t kReturnIndexMask = 0x3FFF;
inline constexpr uint16_t kReturnRestoreTimer = 0x4000;
inline constexpr uint16_t kReturnFromEvent = 0x8000;
// Return addresses have 14 bits, so a program holds at most this many commands.
inline constexpr uint32_t kMaxProgramCommands = 16383;
// Steps one call of Run may take inside a command block before it gives up
// for this call (a program that never reaches END would hang the game).
inline constexpr uint32_t kMaxRunSteps = 4000000;
// Largest variable array a script may ask for.
inline constexpr int32_t kMaxScriptVariables = 1000000;

// How a command ends: advance to the next command, jump to a label (the next
// command when there is no such label), or stay and run again next step.
struct S_command_end {
  enum E_kind : uint8_t { kAdvance, kJump, kStay };
  E_kind kind = kAdvance;
  const char* label = nullptr;

  static S_command_end Advance() { return {kAdvance, nullptr}; }
  static S_command_end Jump(const char* label) { return {kJump, label}; }
  static S_command_end Stay() { return {kStay, nullptr}; }
};

class C_program {
public:
  C_program();
  C_program(const C_program&) = delete;
  C_program& operator=(const C_program&) = delete;

  // ---- virtual operations, in slot order ----
  virtual ~C_program();
  // Writes name and text into a chunk file open for writing.
  virtual bool WriteDefinition(C_chunk_file& file);
  virtual int32_t GetStateSize();
  virtual void SaveState(ByteWriter& out);
  // False for a state of another version (nothing read) or one cut short.
  virtual bool LoadState(ByteReader& in);
  // Builds the argument record of the command's opcode from the text.
  virtual bool ParseArguments(char* text, S_command* command);
  // Keyword lookup: opcode or -1, with the characters the keyword took.
  virtual int32_t FindKeyword(const char* line, int32_t* taken);
  // One execution step of the command at pc.
  virtual void Execute(uint32_t elapsed_ms);
  virtual void FormatCommand(const S_command& command, std::string& out);
  // 0 when an event handler starts, 1 when its RETURN runs.
  virtual void OnEventState(int32_t state);

  // ---- text and compilation ----
  // The name, "" for none.
  const char* GetName() const { return name.c_str(); }
  bool HasName() const { return !name.empty(); }
  // Names a program made in code (tools and tests); scene programs get theirs from their
  // definition.
  void SetName(const char* new_name) { name = new_name ? new_name : ""; }
  const char* GetText() const { return text.c_str(); }
  void SetText(const char* new_text);
  void CopyText(const C_program* other);
  // Reads name and text from the current chunk, then applies script patches.
  bool ReadDefinition(C_chunk_file& file);
  void ApplyScriptPatch();
  // Resets the run state and variables and compiles the stored text.
  void Compile();
  // Compiles a text into the command array; returns the number of failed
  // lines, with the offset and length of the last failed line when asked.
  int32_t CompileText(const char* source, int32_t* fail_offset = nullptr,
                      int32_t* fail_length = nullptr);
  // Empties the return stack, commands, saved lists and variables.
  void Clear();
  // Builds the label and event index again after the command array was edited
  // in place (compiling, CALL and END keep it themselves).
  void ReindexCommands() { command_index.Build(commands); }

  // ---- running ----
  void Run(uint32_t elapsed_ms);
  // From the first command, inside a command block, as a mission program.
  void Restart();
  // Whether one of its commands is being carried out now.
  bool IsExecuting() const { return executing_ != 0; }
  // command ms = 0; pc to the last LABEL of that name, else the next command.
  void GotoLabel(const char* label);
  bool SkipBlock(bool forward);
  // False when refused because an event handler runs; true otherwise.
  bool SendEvent(int32_t event);
  // Whether a handler exists, with its EVENT line's second argument.
  bool FindEvent(int32_t event, int32_t* value = nullptr) const;
  // The body of END.
  void PopCommandList();
  // Moves pc as the command's ending says.
  void EndCommand(const S_command_end& end);
  void JumpToArgumentLabel(const char* label);

  // ---- variables (every index is range-tested) ----
  float GetFlt(int32_t index) const;
  Y3D_frame* GetFrm(int32_t index) const;
  C_actor* GetAct(int32_t index) const;
  void SetFlt(int32_t index, float value);
  void SetFrm(int32_t index, Y3D_frame* value);
  void SetAct(int32_t index, C_actor* value);
  void SetActById(int32_t index, int32_t id);
  bool IsFltIndex(int32_t index) const {
    return static_cast<uint32_t>(index) < flt.size();  // a negative index wraps beyond
  }
  bool IsFrmIndex(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < frm.size();
  }
  bool IsActIndex(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < act.size();
  }
  // A float operand: its literal, or flt[var]; false for an invalid index.
  bool ReadOperand(const S_arg& operand, float* out) const {
    if (operand.var == -1) {
      *out = operand.f;
      return true;
    }
    if (!IsFltIndex(operand.var)) return false;
    *out = flt[operand.var];
    return true;
  }
  // Array sizing of DIM_FLT, DIM_FRM and DIM_ACT: 0 frees the array; a count
  // above the current one gives a fresh array of zeros (values are lost);
  // anything else, and counts beyond kMaxScriptVariables, change nothing.
  void DimFlt(int32_t count);
  void DimFrm(int32_t count);
  void DimAct(int32_t count);
  // Sets to null every act entry equal to the actor.
  void ForgetActor(const C_actor* actor);
  void SetAIPriority(float priority) { ai_priority = priority; }
  float GetAIPriority() const { return ai_priority; }

  std::vector<S_command>& GetCommands() { return commands; }
  const std::vector<S_command>& GetCommands() const { return commands; }
  C_actor* GetOwner() const { return owner; }
  void SetOwner(C_actor* actor) { owner = actor; }
  bool IsInEvent() const;
  bool IsInCall() const { return !saved_lists.empty(); }

  // ---- fields, in order ----
  std::string name;  // empty: none
  std::string text;  // source text; empty: none
  std::vector<S_command> commands;
  uint32_t pc = 0;
  uint32_t command_ms = 0;
  uint32_t saved_command_ms = 0;
  uint32_t event_start_ms = 0;
  uint32_t step_ms = 0;                       // ms of the running execution step
  std::vector<uint16_t> return_stack;         // most recent last
  std::vector<S_saved_commands> saved_lists;  // most recent last
  C_actor* owner = nullptr;                   // the embedding Detector or Enemy
  std::vector<float> flt;
  // Weak: an entry whose frame was destroyed reads as null.
  std::vector<Y3D_frame_handle> frm;
  std::vector<C_actor*> act;  // not owned
  float ai_priority = 0.5f;
  uint8_t command_block = 0;
  uint8_t stop_after_return = 0;
  uint8_t brace_skip = 0;
  uint8_t brace_direction = 0;
  C_command_index command_index;  // of commands

protected:
  // The flow commands of the base executor (executor.cpp).
  S_command_end ExecuteFlow(int32_t opcode, S_script_args* args);
  // IF's test: where it goes.
  S_command_end IfCommand(const S_script_args& args) const {
    float a = 0.0f, b = 0.0f;
    if (!ReadOperand(args.a[0], &a) || !ReadOperand(args.a[1], &b)) return S_command_end::Advance();
    bool holds = false;
    switch (args.a[2].i) {
      case 1: holds = a < b; break;
      case 2: holds = a > b; break;
      case 3: holds = a == b; break;
      case 4: holds = a != b; break;
      default: break;
    }
    const std::string& label = holds ? args.a[3].text : args.a[4].text;
    return label.empty() ? S_command_end::Advance() : S_command_end::Jump(label.c_str());
  }
  // Execute's general path: the command's family runs its body.
  void ExecuteCommand(int32_t opcode, S_script_args* args);

private:
  // Puts a new command array and its index in place. While a command runs the
  // old array is kept until that command has ended, since its body and its
  // jump label may still read the record.
  void ReplaceCommands(std::vector<S_command>&& fresh, C_command_index&& index);
  // Empties the saved lists the same way.
  void DropSavedLists();
  // The last EVENT of the number, or -1.
  int32_t EventHandler(int32_t event) const;

  uint32_t executing_ = 0;  // depth of Execute calls on this program
  std::vector<std::vector<S_command>> retired_;
};

// The program embedded in a Detector (type 5) or an Enemy (type 27), or null
// for any other actor.
C_program* GetActorProgram(C_actor* actor);

// The mission clock (0 without a mission); event handlers measure their time on it.
uint32_t ScriptMissionClock();
