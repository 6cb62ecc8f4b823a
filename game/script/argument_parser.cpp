/*
 * Turns the text after a script keyword into a typed argument record, changing that text in place.
 * The opcode's shape picks the route: shapes without arguments and rejected ones are settled at
 * once, an assignment has its own parser, and the others go through a table of rules that fill the
 * record's slots. Each rule names a kind of argument, and one switch converts that kind or fails
 * the whole line. The split at commas comes before any conversion, so a comma inside quotes still
 * ends the argument. A record is handed out only after its whole line has parsed.
 */
#include "game/script/argument_parser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "game/framework/kstring.h"
#include "game/presentation/action_names.h"
#include "game/script/opcodes.h"
#include "game/world/game.h"
#include "platform/debug_print.h"

namespace {

// The cast to unsigned char keeps bytes above 127 from reaching ToUpperAscii as negative numbers
// where char is signed.
inline char Upper(char c) { return static_cast<char>(ToUpperAscii(static_cast<unsigned char>(c))); }

// Text after the prefix is not looked at. A text shorter than the prefix fails at its own zero
// byte, so nothing beyond its end is read.
bool StartsNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (Upper(*text) != Upper(*prefix)) return false;
  return true;
}

// Moves over spaces only, not tabs, and returns a pointer into the same buffer.
char* SkipBlanks(char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Removes blanks at both ends, in place.
char* StripBlanks(char* p) {
  p = SkipBlanks(p);
  size_t n = std::strlen(p);
  while (n > 0 && p[n - 1] == ' ') p[--n] = 0;
  // The result can start later than the pointer passed in, so callers must go on with the returned
  // one.
  return p;
}

// Copies a text into a field of a fixed width, cutting what does not fit.
void AssignCut(std::string& field, const char* text, size_t width, const char* what) {
  size_t n = std::strlen(text);
  // The width does not count a zero byte: a text of exactly that length is kept whole, so 31
  // characters fit a kill-event name and the 32nd is cut.
  if (n > width) {
    dbgPrintf("C_program::ParseArguments: %s cut to %zu characters: %.64s", what, width, text);
    n = width;
  }
  field.assign(text, n);
}

// Looks a word up in a list of {word, number}; -1 when absent.
struct S_word {
  const char* word;
  int32_t value;
};

// The table's size is deduced, so entries can be added without a count to keep up. Their numbers
// must not be negative, because callers read -1 as not found.
template <size_t N>
int32_t FindWord(const S_word (&words)[N], const char* text) {
  for (const S_word& w : words)
    if (EqualNoCase(w.word, text)) return w.value;
  return -1;
}

// The script events that other subsystems send, by the words EVENT lines use.
const S_word kEventWords[] = {
    {"use_AB", 60000},          {"death", 60001},           {"enemy_to_AI", 60002},
    {"enemy_to_Script", 60003}, {"hit_from_player", 60004}, {"detector_hit", 60005},
};

// Words are compared whole, without regard to case, so a line must use exactly the spelling given
// here; a word that is not in the table fails the line.
const S_word kPropertyWords[] = {
    {"Strenght", 0},    {"Energy", 1},       {"EnergyHandL", 2}, {"EnergyHandR", 3},
    {"EnergyLegL", 4},  {"EnergyLegR", 5},   {"Reactions", 6},   {"Speed", 7},
    {"Aggresivity", 8}, {"Intelligence", 9}, {"Shooting", 10},   {"Sight", 11},
    {"Hearing", 12},    {"Driving", 13},     {"Mass", 14},
};

// These numbers end up in slot 0 and decide how the value in slot 1 is read, so a renumbering must
// be repeated in WeatherArgTakesInteger.
const S_word kWeatherWords[] = {
    {"ON", 0},       {"SECTORS", 1}, {"DUMMIES", 2}, {"COLORH", 3},   {"COLORL", 4},
    {"SPEED", 5},    {"LEN", 6},     {"WIDTH", 7},   {"MAX_DIST", 8}, {"MAX_HEIGHT", 9},
    {"MAX_CNT", 10}, {"DIR_X", 11},  {"DIR_Y", 12},  {"DIR_Z", 13},   {"MODE", 14},
};

// True for ON, SECTORS, DUMMIES, COLORH and COLORL (0 to 4), MAX_CNT (10) and MODE (14). The
// others, such as SPEED (5), take a float operand.
bool WeatherArgTakesInteger(int32_t parameter) {
  return (parameter >= 0 && parameter <= 4) || parameter == 10 || parameter == 14;
}

// Kinds of arguments.
enum E_arg_kind : uint8_t {
  kInt,             // i
  kReal,            // f
  kOperand,         // var, f
  kWholeReal,       // f from the integer value
  kWholeRealRecip,  // the same, a value above 1 replaced by its reciprocal
  kRealRecip,       // f, a value above 1 replaced by its reciprocal
  kText,            // quoted text of up to 63 characters; unquoted fails
  kTextLoose,       // the same, an unquoted argument is ignored
  kShortText,       // quoted text of up to 47 characters, else "unknown"
  kKillName,        // quoted text cut to the 31 characters of a kill-event name
  kLabel,           // up to 15 characters; longer fails
  kLabelName,       // LABEL's name, up to 31 characters
  kJump,            // label or flt[N]
  kCondition,       // IF's comparison: fills the slot and the two after it
  kLetter,          // first character in upper case
  kEventWord,       // event word or integer
  kBraceDir,        // UP 1, DOWN 2, else 0
  kStateWord,       // ACTIVE 1, INACTIVE 2, else 0
  kActorKind,       // actor type by script name, -1
  kAction,          // input action by name, -1
  kProperty,        // human property word; unknown fails
  kPoliceBit,       // 1 when negative, else 1 << min(n, 12)
  kLeftWord,        // 1 for LEFT
  kDontMoveWord,    // 1 for DONT_MOVE
  kSimpleWord,      // 1 for SIMPLE
  kNonZero,         // 1 when the integer is not 0
  kWeatherParam,    // weather parameter word; unknown fails
  kWeatherValue,    // integer or float operand by the parameter in slot 0
};

// One step of a shape: the argument at the rule's place in the list is read as this kind into
// a[slot]. Place and slot are kept apart because a condition fills three slots from one argument.
struct S_rule {
  E_arg_kind kind;
  uint8_t slot;
  int32_t def_i;  // default of a left-out argument (integer slots)
};

// The two counts bound the arguments a line may give, while rule_count says how many rules run.
// With rule_count above max_count, the last rules can only write their defaults.
struct S_shape_rule {
  uint8_t min_count;
  uint8_t max_count;
  uint8_t rule_count;
  S_rule rules[kMaxArgSlots];
};

constexpr S_rule I(uint8_t slot, int32_t def = 0) { return {kInt, slot, def}; }
// Takes no default, since defaults are written to i only: a left-out real keeps the 0.0 of a fresh
// record.
constexpr S_rule R(uint8_t slot) { return {kReal, slot, 0}; }
constexpr S_rule K(E_arg_kind kind, uint8_t slot, int32_t def = 0) { return {kind, slot, def}; }

// Shapes that the generic rule loop handles, by E_arg_shape. Shapes that are
// not listed here (none, rejected, LET) are handled before the loop.
const S_shape_rule* ShapeRule(E_arg_shape shape) {
  // The tables are static, so the returned pointer stays valid after the call.
  static const S_shape_rule sLabelName = {1, 1, 1, {K(kLabelName, 0)}};
  static const S_shape_rule sJump = {1, 1, 1, {K(kJump, 0)}};
  static const S_shape_rule sInt1 = {1, 1, 1, {I(0)}};
  static const S_shape_rule sInt2 = {2, 2, 2, {I(0), I(1)}};
  static const S_shape_rule sInt3 = {3, 3, 3, {I(0), I(1), I(2)}};
  static const S_shape_rule sInt4 = {4, 4, 4, {I(0), I(1), I(2), I(3)}};
  static const S_shape_rule sInt5 = {5, 5, 5, {I(0), I(1), I(2), I(3), I(4)}};
  static const S_shape_rule sOperand = {1, 1, 1, {K(kOperand, 0)}};
  static const S_shape_rule sIntOperand = {2, 2, 2, {I(0), K(kOperand, 1)}};
  // The comparison takes slots 0 to 2, which moves the labels to 3 and 4. "flt[1] > 5, yes, no"
  // gives a[0].var 1, a[1].f 5, a[2].i 2, a[3].text "yes" and a[4].text "no".
  static const S_shape_rule sCondition = {3, 3, 3, {K(kCondition, 0), K(kLabel, 3), K(kLabel, 4)}};
  static const S_shape_rule sRangeTest = {4, 4, 4, {I(0), R(1), R(2), K(kLabel, 3)}};
  static const S_shape_rule sEvent = {1, 2, 2, {K(kEventWord, 0), I(1)}};
  static const S_shape_rule sBrace = {0, 1, 1, {K(kBraceDir, 0)}};
  static const S_shape_rule sEventSend = {3, 3, 3, {I(0), I(1), K(kLabel, 2)}};
  static const S_shape_rule sKillEvent = {3, 3, 3, {I(0), I(1), K(kKillName, 2)}};
  static const S_shape_rule sPriority = {1, 1, 1, {R(0)}};
  // A left-out text leaves a[1].text empty, but one that is given without quotes fails the line.
  static const S_shape_rule sIntOptText = {1, 2, 2, {I(0), K(kText, 1)}};
  static const S_shape_rule sIntText = {2, 2, 2, {I(0), K(kText, 1)}};
  static const S_shape_rule sShortText = {1, 1, 1, {K(kShortText, 0)}};
  static const S_shape_rule sMissionEnd = {2, 3, 3, {I(0), I(1), K(kText, 2)}};
  static const S_shape_rule sMissionChange = {3, 3, 3, {K(kText, 0), K(kText, 1), R(2)}};
  // The parameter's rule must stay first, because the value's rule reads the number it has stored
  // in slot 0.
  static const S_shape_rule sWeather = {2, 2, 2, {K(kWeatherParam, 0), K(kWeatherValue, 1)}};
  static const S_shape_rule sInt2Optional = {0, 2, 2, {I(0), I(1)}};
  // A line without arguments gives 980000 and 0. An explicit "0" is an argument like any other and
  // gives 0, not the default.
  static const S_shape_rule sPoliceOn = {0, 2, 2, {I(0, 980000), I(1)}};
  static const S_shape_rule sVector = {4, 4, 4, {I(0), R(1), R(2), R(3)}};
  static const S_shape_rule sReal2 = {2, 2, 2, {R(0), R(1)}};
  static const S_shape_rule sIntWholeReal = {2, 2, 2, {I(0), K(kWholeReal, 1)}};
  static const S_shape_rule sInt2Real2 = {4, 4, 4, {I(0), I(1), R(2), R(3)}};
  static const S_shape_rule sIntRealInt = {3, 3, 3, {I(0), R(1), I(2)}};
  static const S_shape_rule sInt2Real = {3, 3, 3, {I(0), I(1), R(2)}};
  static const S_shape_rule sIntReal2 = {3, 3, 3, {I(0), R(1), R(2)}};
  // The last two arguments may be left out and then read as 0 and 0.0. A sixth argument of 4 is
  // stored as 0.25.
  static const S_shape_rule sSound = {
      4, 6, 6, {K(kText, 0), I(1), R(2), R(3), I(4), K(kRealRecip, 5)}};
  static const S_shape_rule sSoundStop = {1, 2, 2, {I(0), K(kWholeRealRecip, 1)}};
  static const S_shape_rule sStateWord = {2, 2, 2, {I(0), K(kStateWord, 1)}};
  static const S_shape_rule sSignalTest = {3, 3, 3, {I(0), K(kLabel, 1), K(kLabel, 2)}};
  static const S_shape_rule sOwnerTest = {4, 4, 4, {I(0), I(1), K(kLabel, 2), K(kLabel, 3)}};
  static const S_shape_rule sKindSearch = {3, 3, 3, {I(0), I(1), K(kActorKind, 2)}};
  static const S_shape_rule sControlRead = {2, 2, 2, {I(0), K(kAction, 1)}};
  static const S_shape_rule sPropertySet = {3, 3, 3, {I(0), K(kOperand, 1), K(kProperty, 2)}};
  static const S_shape_rule sPropertyGet = {3, 3, 3, {I(0), I(1), K(kProperty, 2)}};
  static const S_shape_rule sLetter = {1, 1, 1, {K(kLetter, 0)}};
  static const S_shape_rule sIntOpt500 = {1, 2, 2, {I(0), I(1, 500)}};
  static const S_shape_rule sIntOptMinus1 = {1, 2, 2, {I(0), I(1, -1)}};
  // "7" alone gives 7, -1 and 0.
  static const S_shape_rule sLook = {1, 3, 3, {I(0), I(1, -1), I(2)}};
  static const S_shape_rule sParticle = {2, 3, 3, {I(0), I(1), I(2, -1)}};
  static const S_shape_rule sPoliceFlag = {3, 3, 3, {I(0), I(1), K(kPoliceBit, 2)}};
  // More than one argument is refused, so slots 1 and 2 always start at 0.
  static const S_shape_rule sGroup = {1, 1, 3, {I(0), I(1), I(2)}};
  static const S_shape_rule sCarIndex = {1, 3, 3, {I(0), I(1), I(2)}};
  static const S_shape_rule sArrest = {2, 3, 3, {I(0), I(1), I(2)}};
  // Three arguments are the limit, so the fourth rule always puts -1 in slot 3.
  static const S_shape_rule sTalk = {2, 3, 4, {I(0), I(1), I(2), I(3, -1)}};
  static const S_shape_rule sDistance = {3, 4, 4, {I(0), I(1), I(2), I(3)}};
  static const S_shape_rule sWeaponFrame = {2, 4, 4, {I(0), I(1), I(2), I(3)}};
  static const S_shape_rule sHandUnlink = {2, 5, 5, {I(0), I(1), I(2), I(3), I(4)}};
  // Each word counts only at its own place. To give DONT_MOVE without LEFT, the third argument is
  // left empty, as in "1,2,,DONT_MOVE", which sets a[2].i to 0 and a[3].i to 1.
  static const S_shape_rule sHandLink = {
      2, 4, 4, {I(0), I(1), K(kLeftWord, 2), K(kDontMoveWord, 3)}};
  static const S_shape_rule sEnemyAnim = {1, 2, 2, {K(kText, 0), K(kTextLoose, 1)}};
  static const S_shape_rule sHumanAnim = {2, 3, 3, {I(0), K(kText, 1), K(kTextLoose, 2)}};
  // For 1,"walk" the slots are 1, the text walk, -1, 0 and 1: the last flag is on unless the line
  // gives a fifth argument that reads as 0.
  static const S_shape_rule sPersonAnim = {
      2, 5, 5, {I(0), K(kText, 1), I(2, -1), K(kSimpleWord, 3), K(kNonZero, 4, 1)}};

  switch (shape) {
    case kShapeLabelName: return &sLabelName;
    case kShapeJumpTarget: return &sJump;
    case kShapeInt1: return &sInt1;
    case kShapeInt2: return &sInt2;
    case kShapeInt3: return &sInt3;
    case kShapeInt4: return &sInt4;
    case kShapeInt5: return &sInt5;
    case kShapeOperand: return &sOperand;
    case kShapeIntOperand: return &sIntOperand;
    case kShapeCondition: return &sCondition;
    case kShapeRangeTest: return &sRangeTest;
    case kShapeEvent: return &sEvent;
    case kShapeBrace: return &sBrace;
    case kShapeEventSend: return &sEventSend;
    case kShapeKillEvent: return &sKillEvent;
    case kShapePriority: return &sPriority;
    case kShapeIntOptText: return &sIntOptText;
    case kShapeIntText: return &sIntText;
    case kShapeShortText: return &sShortText;
    case kShapeMissionEnd: return &sMissionEnd;
    case kShapeMissionChange: return &sMissionChange;
    case kShapeWeather: return &sWeather;
    case kShapeInt2Optional: return &sInt2Optional;
    case kShapePoliceOn: return &sPoliceOn;
    case kShapeVector: return &sVector;
    case kShapeReal2: return &sReal2;
    case kShapeIntWholeReal: return &sIntWholeReal;
    case kShapeInt2Real2: return &sInt2Real2;
    case kShapeIntRealInt: return &sIntRealInt;
    case kShapeInt2Real: return &sInt2Real;
    case kShapeIntReal2: return &sIntReal2;
    case kShapeSound: return &sSound;
    case kShapeSoundStop: return &sSoundStop;
    case kShapeStateWord: return &sStateWord;
    case kShapeSignalTest: return &sSignalTest;
    case kShapeOwnerTest: return &sOwnerTest;
    case kShapeKindSearch: return &sKindSearch;
    case kShapeControlRead: return &sControlRead;
    case kShapePropertySet: return &sPropertySet;
    case kShapePropertyGet: return &sPropertyGet;
    case kShapeLetter: return &sLetter;
    case kShapeIntOpt500: return &sIntOpt500;
    case kShapeIntOptMinus1: return &sIntOptMinus1;
    case kShapeLook: return &sLook;
    case kShapeParticle: return &sParticle;
    // The box test shares the particle table, so a change to sParticle changes both shapes.
    case kShapeBoxTest: return &sParticle;
    case kShapePoliceFlag: return &sPoliceFlag;
    case kShapeGroup: return &sGroup;
    case kShapeCarIndex: return &sCarIndex;
    case kShapeArrest: return &sArrest;
    case kShapeTalk: return &sTalk;
    case kShapeDistance: return &sDistance;
    case kShapeWeaponFrame: return &sWeaponFrame;
    case kShapeHandUnlink: return &sHandUnlink;
    case kShapeHandLink: return &sHandLink;
    case kShapeEnemyAnim: return &sEnemyAnim;
    case kShapeHumanAnim: return &sHumanAnim;
    case kShapePersonAnim: return &sPersonAnim;
    // Null makes ParseArgumentRecord fail the line, so a new shape needs a case here as well as a
    // table.
    default: return nullptr;
  }
}

// 4 becomes 0.25, while 1, 0.5, 0 and negative values pass unchanged.
float ReciprocalAboveOne(float v) { return v > 1.0f ? 1.0f / v : v; }

// Parses one given argument by its rule; false fails the line.
bool ParseOne(const S_rule& rule, char* part, S_script_args* rec) {
  // Values go straight into the record, so a failure can leave it partly filled;
  // ParseArgumentRecord then drops it.
  S_arg& slot = rec->a[rule.slot];
  switch (rule.kind) {
    case kInt: slot.i = ScriptAtoi(part); return true;
    case kReal: slot.f = ScriptAtof(part); return true;
    case kOperand: return ParseFloatArg(part, &slot.var, &slot.f);
    case kWholeReal: slot.f = static_cast<float>(ScriptAtoi(part)); return true;
    case kWholeRealRecip:
      slot.f = ReciprocalAboveOne(static_cast<float>(ScriptAtoi(part)));
      return true;
    case kRealRecip: slot.f = ReciprocalAboveOne(ScriptAtof(part)); return true;
    case kText:
    case kTextLoose:
    case kKillName: {
      char* s = ParseStringArg(part);
      // An unquoted text is an error except for the loose kind, which leaves the slot's text empty
      // and lets the line go on.
      if (!s) return rule.kind == kTextLoose;
      AssignCut(slot.text, s, rule.kind == kKillName ? kKillNameChars : kQuotedTextChars, "text");
      return true;
    }
    case kShortText: {
      char* s = ParseStringArg(part);
      AssignCut(slot.text, s ? s : "unknown", kShortTextChars, "text");
      return true;
    }
    case kLabel:
      // A label is not shortened to fit, because the cut name could match a different LABEL.
      if (std::strlen(part) > kLabelChars) {
        dbgPrintf("C_program::ParseArguments: label longer than %zu characters: %.64s", kLabelChars,
                  part);
        return false;
      }
      slot.text = part;
      return true;
    case kLabelName: AssignCut(slot.text, part, kLabelNameChars, "label name"); return true;
    case kJump:
      // "flt[3]" gives var 3 and an empty text. The literal is there only to satisfy ParseIntArg,
      // which does not write it once the prefix has matched.
      if (StartsNoCase(part, "flt[")) {
        int32_t literal = 0;
        slot.text.clear();
        return ParseIntArg(part, &slot.var, &literal);
      }
      // -1 tells the reader of the record that the target is the label in text.
      slot.var = -1;
      if (std::strlen(part) > kLabelChars) {
        dbgPrintf("C_program::ParseArguments: label longer than %zu characters: %.64s", kLabelChars,
                  part);
        return false;
      }
      slot.text = part;
      return true;
    case kCondition: return ParseCondition(part, rec);
    // An empty argument gives 0, the text's zero byte.
    case kLetter: slot.i = static_cast<unsigned char>(Upper(part[0])); return true;
    case kEventWord: {
      int32_t word = FindWord(kEventWords, part);
      // "death" gives 60001 and "12" gives 12; an unlisted word with no leading digits gives 0 and
      // does not fail the line.
      slot.i = word >= 0 ? word : ScriptAtoi(part);
      return true;
    }
    case kBraceDir:
      // Only the beginning is compared, so "UPPER" also counts as UP; the other keyword kinds
      // compare the whole word.
      slot.i = StartsNoCase(part, "UP") ? 1 : StartsNoCase(part, "DOWN") ? 2 : 0;
      return true;
    case kStateWord:
      slot.i = EqualNoCase(part, "ACTIVE") ? 1 : EqualNoCase(part, "INACTIVE") ? 2 : 0;
      return true;
    // The result of the search is stored as it comes. An unknown name here or in kAction does not
    // fail the line, unlike an unknown property or weather word.
    case kActorKind: slot.i = FindActorTypeByName(part); return true;
    case kAction: slot.i = FindActionByName(part); return true;
    case kProperty: slot.i = FindWord(kPropertyWords, part); return slot.i >= 0;
    case kPoliceBit: {
      int32_t n = ScriptAtoi(part);
      // -2 and 0 give 1, 3 gives 8, and 12 or more gives 4096. The upper bound also keeps the
      // shift within the width of an int.
      slot.i = n < 0 ? 1 : 1 << (n < 12 ? n : 12);
      return true;
    }
    case kLeftWord: slot.i = EqualNoCase(part, "LEFT") ? 1 : 0; return true;
    case kDontMoveWord: slot.i = EqualNoCase(part, "DONT_MOVE") ? 1 : 0; return true;
    case kSimpleWord: slot.i = EqualNoCase(part, "SIMPLE") ? 1 : 0; return true;
    case kNonZero: slot.i = ScriptAtoi(part) != 0 ? 1 : 0; return true;
    case kWeatherParam: slot.i = FindWord(kWeatherWords, part); return slot.i >= 0;
    case kWeatherValue:
      // The value lands in i or in f depending on the parameter, and a flt[N] reference lands in
      // var either way.
      if (WeatherArgTakesInteger(rec->a[0].i)) return ParseIntArg(part, &slot.var, &slot.i);
      return ParseFloatArg(part, &slot.var, &slot.f);
  }
  return false;
}

}  // namespace

int32_t ScriptAtoi(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  // One sign at most is taken, so "--5" stops at the second sign and gives 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    // Clamping after every digit keeps the 64-bit value from overflowing on long digit runs. The
    // limit is one above INT32_MAX so that "-2147483648" still comes out exactly.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  // Catches the positive side: "3000000000" gives 2147483647, while "-3000000000" was already held
  // at -2147483648.
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

float ScriptAtof(const char* text) {
  if (!text) return 0.0f;
  double d = std::strtod(text, nullptr);
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  // The range is checked before the cast because converting a double that float cannot hold is
  // undefined behaviour.
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

int32_t ScriptFloatToInt(float value) {
  // Both bounds are exact in float; the interval holds every truncatable value.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t SplitArguments(char* text, char* parts[kMaxSplitArguments]) {
  int32_t count = 0;
  if (!text) return 0;
  char* start = text;
  char* p = text;
  for (;;) {
    if (*p == ',' || *p == 0) {
      // Noted before the zero byte is written, since afterwards a comma and the end of the text
      // look the same.
      bool last = *p == 0;
      *p = 0;
      parts[count++] = start;
      // Stopping at the sixteenth part keeps the writes inside the array.
      if (last || count == kMaxSplitArguments) break;
      start = p + 1;
    }
    ++p;
  }
  // An empty last part is not counted (so an empty text has none).
  if (count > 0 && parts[count - 1][0] == 0) --count;
  // Blanks go only after the count is settled: "5," is one argument, but "5, " is two, the second
  // one empty.
  for (int32_t i = 0; i < count; ++i) {
    char* s = SkipBlanks(parts[i]);
    if (*s) s = StripBlanks(s);
    parts[i] = s;
  }
  return count;
}

namespace {
// "flt[n]" gives the variable index n; anything else is a literal read by convert.
template <class T, class Convert>
bool ParseNumberArg(char* text, int32_t* index, T* literal, Convert convert) {
  // Stripping first lets the prefix test work on " flt[7]" too.
  char* s = StripBlanks(text);
  if (!StartsNoCase(s, "flt[")) {
    *index = -1;
    *literal = convert(s);
    return true;
  }
  // The search starts behind the four characters of "flt[". For "flt[7]" the bracket becomes a
  // zero byte and the "7" before it is read as the index; text after the bracket is ignored.
  char* close = std::strchr(s + 4, ']');
  if (!close) return false;
  *close = 0;
  *index = ScriptAtoi(s + 4);
  return true;
}
}  // namespace

bool ParseFloatArg(char* text, int32_t* index, float* literal) {
  return ParseNumberArg(text, index, literal, [](const char* t) { return ScriptAtof(t); });
}

bool ParseIntArg(char* text, int32_t* index, int32_t* literal) {
  return ParseNumberArg(text, index, literal, [](const char* t) { return ScriptAtoi(t); });
}

char* ParseStringArg(char* text) {
  if (!text) return nullptr;
  char* p = SkipBlanks(text);
  if (*p != '"') return nullptr;
  char* close = std::strchr(p + 1, '"');
  if (!close) return nullptr;
  *close = 0;
  // An empty pair of quotes gives an empty text, not null, and whatever follows the closing quote
  // is ignored.
  return p + 1;
}

namespace {

// The code is stored beside the character, so the order of a table sets only which operator is
// tried first.
struct S_operator {
  char c;
  int32_t op;
};

// Cuts the text at the first character of the table found, trying the
// table's characters in its order; gives the text after it and the
// operator's code, or null with op untouched.
template <size_t N>
char* SplitAtOperator(char* text, const S_operator (&table)[N], int32_t& op) {
  for (const S_operator& o : table) {
    char* at = std::strchr(text, o.c);
    if (!at) continue;
    *at = 0;
    op = o.op;
    return at + 1;
  }
  return nullptr;
}

}  // namespace

bool ParseAssignment(char* text, S_script_args* record) {
  char* s = SkipBlanks(text);
  if (!StartsNoCase(s, "flt[")) return false;
  char* close = std::strchr(s + 4, ']');
  if (!close) return false;
  // Looked for behind the bracket, so the index part cannot supply the equals sign.
  char* eq = std::strchr(close + 1, '=');
  if (!eq) return false;
  *close = 0;
  record->a[0].i = ScriptAtoi(s + 4);
  char* rest = eq + 1;
  // Minus is tried last so that a sign is not taken for the operator when another one is present:
  // "-5 + 3" splits at the plus. A lone "-5" does split at the minus, and its empty left side
  // reads as 0, giving 0, 5 and operator 2.
  static const S_operator kOperators[] = {{'+', 1}, {'/', 4}, {'*', 3}, {'-', 2}};
  // "flt[2] = flt[1] * 3" arrives here with a[0].i 2 and leaves with a[3].i 3, a[1].var 1 and
  // a[2].f 3.
  if (char* right = SplitAtOperator(rest, kOperators, record->a[3].i))
    return ParseFloatArg(rest, &record->a[1].var, &record->a[1].f) &&
           ParseFloatArg(right, &record->a[2].var, &record->a[2].f);
  // A plain assignment sets operand b to a literal 0, so no slot of the record is left open.
  record->a[3].i = 0;
  record->a[2].var = -1;
  record->a[2].f = 0.0f;
  return ParseFloatArg(rest, &record->a[1].var, &record->a[1].f);
}

bool ParseCondition(char* text, S_script_args* record) {
  static const S_operator kOperators[] = {{'<', 1}, {'>', 2}, {'=', 3}, {'!', 4}};
  char* right = SplitAtOperator(text, kOperators, record->a[2].i);
  // Without an operator right is null and the line fails before either operand is parsed.
  return right && ParseFloatArg(text, &record->a[0].var, &record->a[0].f) &&
         ParseFloatArg(right, &record->a[1].var, &record->a[1].f);
}

bool ParseArgumentRecord(int32_t opcode, char* text, S_args_ptr* out) {
  // Emptied before the first return, so that a failure cannot leave the caller with an earlier
  // record.
  out->reset();
  const S_opcode_info* info = GetOpcodeInfo(opcode);
  // A null text fails even for shapes that take no arguments.
  if (!info || !text) return false;
  switch (info->shape) {
    // Success without a record: out stays null and the text is neither read nor changed.
    case kShapeNone: return true;
    case kShapeRejected: return false;
    default: break;
  }
  char* parts[kMaxSplitArguments] = {};
  int32_t count = SplitArguments(text, parts);
  auto record = std::make_shared<S_script_args>();
  record->count = count;
  if (info->shape == kShapeAssignment) {
    // A comma inside the expression makes a second part and fails the line.
    if (count != 1 || !ParseAssignment(parts[0], record.get())) return false;
    *out = std::move(record);
    return true;
  }
  const S_shape_rule* rule = ShapeRule(info->shape);
  // Checking the counts first means that only optional arguments can be missing in the loop below.
  if (!rule || count < rule->min_count || count > rule->max_count) return false;
  for (uint8_t k = 0; k < rule->rule_count; ++k) {
    const S_rule& r = rule->rules[k];
    // An empty argument between commas counts as given: for kShapeLook "7,,3" stores 0 in slot 1,
    // not the default -1.
    if (k < count) {
      if (!ParseOne(r, parts[k], record.get())) return false;
    } else {
      // Only i is set; f, var and text keep the values of a fresh record.
      record->a[r.slot].i = r.def_i;
    }
  }
  *out = std::move(record);
  return true;
}
