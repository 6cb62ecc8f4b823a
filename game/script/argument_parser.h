// The argument parser: turns the text after a keyword into the fixed argument
// record of the opcode once, at compile time. The executor reads nothing but
// these records; variable references are kept as indices and read when the
// command runs.
//
// A record has one slot per argument, in script order (argument 1 in a[0]);
// an optional argument that is left out takes its default. What a slot holds
// depends on the argument's kind:
//   integer          i (like atoi: leading digits, none gives 0)
//   real             f (like atof)
//   float operand    var = flt index, or -1 with the literal in f
//   text             text (labels, names, quoted texts)
//   keyword word     i (the word's number)
// Shapes whose slots differ from that plain rule:
//   LET              a[0].i target index, a[1] operand a, a[2] operand b,
//                    a[3].i operator (0 none, 1 +, 2 -, 3 *, 4 /)
//   IF               a[0] operand a, a[1] operand b, a[2].i operator
//                    (1 <, 2 >, 3 =, 4 !), a[3].text true label, a[4].text false label
//   GOTO, GOSUB      a[0].var flt index (-1 for a label), a[0].text label
//   WEATHER_SETPARAM a[0].i parameter, a[1] value operand: the literal in a[1].i
//                    for the integer parameters (0-4, 10, 14), else in a[1].f
//   HUMAN_TALK       a[3].i is -1, GROUP_DISBAND a[1].i and a[2].i are 0: room the
//                    command bodies keep their own state in
// Text fields have fixed widths (labels 15 characters, LABEL names 31, quoted
// texts 63, short texts 47, kill-event names 31). A jump label that is too
// long fails the line; a longer name or text is cut with a debug line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/script/opcode_info.h"

class C_actor;

inline constexpr int kMaxArgSlots = 6;
inline constexpr int kMaxSplitArguments = 16;

inline constexpr size_t kLabelChars = 15;
inline constexpr size_t kLabelNameChars = 31;
inline constexpr size_t kQuotedTextChars = 63;
inline constexpr size_t kShortTextChars = 47;
inline constexpr size_t kKillNameChars = 31;

struct S_arg {
  int32_t i = 0;
  float f = 0.0f;
  int32_t var = -1;  // float operand: flt index, -1 for the literal
  std::string text;
};

// The argument record of one command. Commands share records (CALL copies a
// command array), so a record lives as long as any command array holds it.
// The enemy's dialect may derive its own records from this one.
struct S_script_args {
  virtual ~S_script_args() = default;
  int32_t count = 0;  // arguments given on the line
  S_arg a[kMaxArgSlots];
  // An actor a command keeps between its steps (GROUP_DISBAND's car); it
  // may be gone by the next step, so it is checked with IsLiveActor.
  C_actor* held_actor = nullptr;
};

using S_args_ptr = std::shared_ptr<S_script_args>;

// Builds the record of an opcode from its argument text, which is changed in
// place (commas and quotes become zero bytes). True on success with the record
// in out (null for shapes without a record); false for an opcode outside
// 0..397 or arguments that do not fit the shape, with out emptied.
bool ParseArgumentRecord(int32_t opcode, char* text, S_args_ptr* out);

// Splits at commas into at most 16 parts, each without leading blanks and,
// when not empty, without trailing blanks. Text after the 16th comma is
// ignored. Returns the count: commas + 1, less an empty last part.
int32_t SplitArguments(char* text, char* parts[kMaxSplitArguments]);

// A literal (index -1, the value) or flt[N] (index N, literal untouched);
// false for "flt[" without "]".
bool ParseFloatArg(char* text, int32_t* index, float* literal);
// The same with an integer literal.
bool ParseIntArg(char* text, int32_t* index, int32_t* literal);
// Leading blanks, a double quote, the text up to the next double quote (which
// becomes a zero byte). The start of the text, or null when not quoted or not
// closed.
char* ParseStringArg(char* text);
// "flt[N] = a [op b]" into the LET slots.
bool ParseAssignment(char* text, S_script_args* record);
// "a op b" into the IF slots a[0..2].
bool ParseCondition(char* text, S_script_args* record);

// Conversions of the script language: atoi (saturating instead of wrapping)
// and atof (values beyond the float range become infinite).
int32_t ScriptAtoi(const char* text);
float ScriptAtof(const char* text);
// Float to integer truncating towards zero; NaN and values outside the s32
// range give INT32_MIN, the value the original x86 conversion yields.
int32_t ScriptFloatToInt(float value);
