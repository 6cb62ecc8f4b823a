// C_program: one compiled mission script with its run state and variables.
//
// Mission programs are kept by C_game and started by name; Detector and Enemy
// actors embed one and run it from their update; the mission difference file
// brings programs of its own. The Detector and the Enemy override the virtual
// operations below; everything else is written against this class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;
class C_actor;
class C_chunk_file;
class Y3D_frame;

// One compiled line: the keyword's opcode and the argument record that the
// argument parser built for it (null for commands without arguments).
struct S_command {
  int32_t opcode = 0;
  void* args = nullptr;
};

// A saved command list of CALL: a copy of a command array, the index to
// resume at, and the next (older) element.
struct S_saved_commands {
  std::vector<S_command> commands;
  uint32_t resume_pc = 0;
  S_saved_commands* next = nullptr;
};

// Return-stack entry bits: a command index in bits 0..13.
inline constexpr uint16_t kReturnIndexMask = 0x3FFF;
inline constexpr uint16_t kReturnRestoreTimer = 0x4000;
inline constexpr uint16_t kReturnFromEvent = 0x8000;

class C_program {
public:
  C_program();
  C_program(const C_program&) = delete;
  C_program& operator=(const C_program&) = delete;

  // ---- virtual operations, in slot order ----
  virtual ~C_program();
  virtual void WriteDefinition(C_chunk_file* file);
  virtual int32_t GetStateSize();
  virtual void SaveState(ByteWriter& out);
  virtual bool LoadState(ByteReader& in);
  virtual bool ParseArguments(const char* text, S_command* command);
  // Keyword lookup: opcode or -1, with the characters the keyword took.
  virtual int32_t FindKeyword(const char* line, int32_t* taken);
  virtual void Execute(uint32_t elapsed_ms);
  virtual void FormatCommand(const S_command* command, std::string& out);
  virtual void OnEventState(int32_t state);

  // ---- text and compilation ----
  const char* GetName() const { return name.c_str(); }
  void SetName(const char* new_name) { name = new_name ? new_name : ""; }
  void SetText(const char* new_text);
  void CopyText(const C_program* other);
  bool ReadDefinition(C_chunk_file* file);
  void Compile();
  int32_t CompileText(const char* source);
  void Clear();

  // ---- running ----
  void Run(uint32_t elapsed_ms);
  void Restart();
  bool GotoLabel(const char* label);
  void SkipBlock();
  bool SendEvent(int32_t event);
  int32_t FindEvent(int32_t event);
  bool PopCommandList();

  // ---- variables (every index is range-tested) ----
  float GetFlt(int32_t index) const;
  Y3D_frame* GetFrm(int32_t index) const;
  C_actor* GetAct(int32_t index) const;
  void SetFlt(int32_t index, float value);
  void SetFrm(int32_t index, Y3D_frame* value);
  void SetAct(int32_t index, C_actor* value);
  void SetActById(int32_t index, int32_t id);
  void ForgetActor(const C_actor* actor);
  void SetAIPriority(float priority) { ai_priority = priority; }
  float GetAIPriority() const { return ai_priority; }

  std::vector<S_command>& GetCommands() { return commands; }

  // ---- fields, in order ----
  std::string name;                      // empty: none
  std::string text;                      // source text; empty: none
  std::vector<S_command> commands;
  uint32_t pc = 0;
  uint32_t command_ms = 0;
  uint32_t saved_command_ms = 0;
  uint32_t event_start_ms = 0;
  std::vector<uint16_t> return_stack;
  S_saved_commands* saved_lists = nullptr;
  C_actor* owner = nullptr;              // the embedding Detector or Enemy
  std::vector<float> flt;
  std::vector<Y3D_frame*> frm;           // not referenced, not owned
  std::vector<C_actor*> act;             // not owned
  float ai_priority = 0.5f;
  uint8_t command_block = 0;
  uint8_t stop_after_return = 0;
  uint8_t brace_skip = 0;
  uint8_t brace_direction = 0;
};
