// Compiling script text into command records, once per program.
#include <cstring>
#include <vector>

#include "game/script/keyword_table.h"
#include "game/script/program.h"
#include "platform/debug_print.h"

int32_t C_program::FindKeyword(const char* line, int32_t* taken) {
  return FindTableKeyword(line, taken);
}

// The opcode must be in the command before this call, since it tells ParseArgumentRecord which
// record to build from the text.
bool C_program::ParseArguments(char* text, S_command* command) {
  if (!command) return false;
  return ParseArgumentRecord(command->opcode, text, &command->args);
}

int32_t C_program::CompileText(const char* source, int32_t* fail_offset, int32_t* fail_length) {
  // The old commands go first, so a null or empty source leaves an empty program and counts no
  // failures.
  ReplaceCommands({}, {});
  if (!source || !source[0]) return 0;
  std::vector<S_command> compiled;
  // A private copy, because the loop writes zeros over the line ends and ParseArguments takes
  // writable text.
  std::vector<char> buf(source, source + std::strlen(source) + 1);
  char* const base = buf.data();
  char* p = base;
  int32_t failures = 0;
  int32_t line_number = 1;
  for (;;) {
    char* line = p;
    char* end = line;
    while (*end && *end != '\r' && *end != '\n') ++end;
    char terminator = *end;
    *end = 0;
    char* s = line;
    while (*s == ' ') ++s;
    if (!(s[0] == '/' && s[1] == '/')) {
      bool ok = false;
      int32_t taken = 0;
      int32_t opcode = FindKeyword(s, &taken);
      if (opcode >= 0) {
        char* args = s + taken;
        while (*args == ' ') ++args;
        S_command command;
        command.opcode = opcode;
        if (ParseArguments(args, &command)) {
          compiled.push_back(std::move(command));
          ok = true;
        }
      }
      // A failed line adds no command, but the lines after it are still compiled.
      if (!ok) {
        ++failures;
        if (fail_offset) *fail_offset = static_cast<int32_t>(line - base);
        if (fail_length) *fail_length = static_cast<int32_t>(end - line);
        dbgError("C_program::Compile(%s): line %d failed: %.80s", GetName(), line_number, line);
      }
    }
    if (terminator == 0) break;
    p = end + 1;
    if (terminator == '\n') ++line_number;
    while (*p && static_cast<unsigned char>(*p) < 0x20) {
      if (*p == '\n') ++line_number;
      ++p;
    }
    if (!*p) break;
  }
  // Return addresses hold 14 bits: a longer program could not jump back.
  if (compiled.size() > kMaxProgramCommands) {
    dbgError("C_program::Compile(%s): %zu commands, at most %u: program refused", GetName(),
             compiled.size(), kMaxProgramCommands);
    // At the limit of 16383 commands the last index is 16382, and the return address behind it,
    // 16383, still fits the mask 0x3FFF.
    failures += static_cast<int32_t>(compiled.size());
    compiled.clear();
  }
  C_command_index index;
  index.Build(compiled);
  ReplaceCommands(std::move(compiled), std::move(index));
  return failures;
}

void C_program::Compile() {
  pc = 0;
  command_ms = 0;
  return_stack.clear();
  DropSavedLists();
  command_block = 0;
  stop_after_return = 0;
  brace_skip = 0;
  brace_direction = 0;
  ai_priority = 0.5f;
  flt.clear();
  frm.clear();
  act.clear();
  ReplaceCommands({}, {});
  if (!text.empty()) CompileText(text.c_str());
  // A program without commands gets priority 0 instead of the 0.5 set above.
  if (commands.empty()) ai_priority = 0.0f;
}
