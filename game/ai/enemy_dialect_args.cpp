// The enemy dialect's keywords, argument blocks and printout. Everything
// outside the dialect goes to the program's own operations.
//
// The fields of each block, w[] the integers and f[] the floats in order:
//   MOVE               var/f[0] node id (float argument), flag run
//   PLAYANIM           text name, w[0] flt index for the length (-1), flag once
//   LOOKTO             point, flag: the node was found
//   LOOK, FINDCORNER, ACTION_STEPAWAY, USE_DETECTOR, TURNBACK, KICKDRIVER
//                      w[0] actor index
//   TALK               w[0] actor (-1 the enemy), w[1] voice, w[2] sound type
//   USECAR             w[0] car (-1 gets out), w[1] seat
//   COMPAREOWNERWITH   w[0] actor, w[1] label A, w[2] label B
//   MOVE_TO_CAR        w[0] car, w[1] seat, w[2] run
//   CAR_HUNT           w[0] car, w[1] target, w[2] mode, w[3] time limit,
//                      w[4] percentage, w[5] result flt index
//   CAR_ESCAPE         w[0] car, w[1] target, w[2] frame, w[3] stop, f[0..2] a, b, c
//   CAR_MOVETO         w[0] car, w[1] frame, w[2] reverse, w[3] stop, w[4] hard
//   TEXT               text
//   ACTION_MOVE        w[0] node id, w[1] plan mode
//   ACTION_FOLLOW      w[0] actor, w[1] flags, w[2] target frame, f[0] distance
//   ENTER_DOOR         w[0] door, w[1] close
//   ACTION_FIRE        w[0] target, f[0] range
//   USE_RAILWAY        f[0] squared reach
//   ACTION_RUNAWAY     w[0] threat, w[1] flags, f[0] distance
//   ACTION_SIDELOOK    w[0] actor, w[1] ms
//   ACTION_BACKLOOK    w[0] (not used)
//   ACTION_RUNCLOSERTO w[0] actor, f[0] a, f[1] b
//   VIDIM              w[0] blind
//   MOVE_TO_FRAME      w[0] frame, w[1] flags, f[0] distance
//   GETSTATE, GROUP_NEW w[0] flt index
//   BOX_GOTO           w[0] box id, f[0] distance
//   BOX_TAKE           w[0] box id
//   ACTION_STRAFE      w[0] flags, f[0] distance
//   ACTION_JUMP        w[0] flags
//   SETSTATE           w[0] main state, w[1] sub-state, w[2] third word, f[0] parameter
//   LOCKSTATE          w[0] main state, w[1] sub-state, w[2] mode, f[0] parameter
//   GROUP_ADD          w[0] flt index, w[1] actor, w[2] mode
//   GROUP_DEL, GROUP_CHCIPNI_HAJZLE  w[0] flt index, w[1] actor
//   NASERSE            w[0] actor, f[0] amount
//   BLOCK_CHECKPOINT   w[0] node id
//   SHUT_UP, PODVADIM_JAK, NAPRDELIVAUTE, FOLLOWPLAYER, ACTION_CARJUMP,
//   ACTION_PHONECALL   w[0] value
//   DEBUG_GRAPHS       w[0] graph, w[1] on
//   WATCH              w[0] watcher, w[1] watched, w[2] flt index, f[0] threshold,
//                      f[1] maximum distance
//   GROUP_ADDCAR       w[0] flt index, w[1] car, w[2] share in percent
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_dialect_steps.h"
#include "game/ai/enemy_keywords.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "platform/debug_print.h"

namespace {

// Case is ignored, so "RUN", "run" and "Run" are the same option word. The piece must not be null,
// so the argument count has to be known before p[k] is passed in.
bool Is(const char* piece, const char* word) { return strcasecmp(piece, word) == 0; }

// A word from a list, or -1.
struct S_word_value {
  const char* word;
  // Zero or more in each list here, which leaves -1 free to mean that no word matched.
  int32_t value;
};
// Walks the list in order and returns the value of the first match. The array reference carries
// its own length N, so a list can grow without a count to keep in step.
template <size_t N>
int32_t WordValue(const char* piece, const S_word_value (&list)[N]) {
  for (const S_word_value& e : list)
    if (Is(piece, e.word)) return e.value;
  return -1;
}

// The value is a row of kSetStateValues, not a state. "HOSTILE" gives 3, and row 3 holds main
// state 2 and sub-state 2. Words and rows must be changed together.
constexpr S_word_value kSetStates[] = {
    {"SLEEP", 0}, {"FREEZE", 1}, {"RUNAWAY", 2}, {"HOSTILE", 3}, {"SEARCH", 4}};
// Each row is a main state and a sub-state, which SETSTATE copies to w[0] and w[1].
constexpr int32_t kSetStateValues[][2] = {{0, 2}, {4, 1}, {4, 0}, {2, 2}, {2, 0}};
// Also row numbers, here into kLockStateValues. "PANIC_RUNAWAY" gives 5, and row 5 is {4, 0}, the
// same pair that "RUNAWAY" selects for SETSTATE.
constexpr S_word_value kLockStates[] = {{"FIGHT_DOGFIGHT", 0},    {"FIGHT_GUARD", 1},
                                        {"FIGHT_GUARD_STAND", 2}, {"FIGHT_GUARD_NOHOSTILE", 3},
                                        {"PANIC_FREEZE", 4},      {"PANIC_RUNAWAY", 5},
                                        {"HOSTILE_HOSTILE", 6},   {"HOSTILE_SEARCH", 7}};
// The row order must follow kLockStates; a row put in the middle would shift the meaning of the
// words after it.
constexpr int32_t kLockStateValues[][2] = {{3, 0}, {3, 6}, {3, 7}, {3, 5},
                                           {4, 1}, {4, 0}, {2, 2}, {2, 0}};
// None of these is zero, so CAR_HUNT can take any result above zero as a match.
constexpr S_word_value kHuntModes[] = {
    {"turvelek", 0x200}, {"sledovani", 0x100}, {"bokovka", 0x400}, {"zpet ni krok", 0x800}};
// Bit 2 is missing on purpose of the parse: ACTION_FOLLOW starts with it set and the word NOLINK
// clears it.
constexpr S_word_value kFollowWords[] = {{"CROUCH", 1}, {"RETURN", 4}};
// Separate bits, because the words of one line are joined with OR: RUN and LEFT together give 2 |
// 8 = 10.
constexpr S_word_value kStrafeWords[] = {{"DISTANCE", 1},   {"RUN", 2},      {"CROUCH", 4},
                                         {"LEFT", 8},       {"RIGHT", 0x10}, {"TESTCOL", 0x80},
                                         {"STANDUP", 0x100}};
constexpr S_word_value kJumpWords[] = {
    {"LEFT", 1}, {"RIGHT", 2}, {"FRONT", 4}, {"TESTCOL", 8}, {"STANDUP", 0x10}};
// The values start at 1, so 0 can stand for a word that is not in the list.
constexpr S_word_value kGraphWords[] = {
    {"preffers", 1}, {"corners", 2}, {"crouch", 3}, {"hitstat", 4}};

// The parse of one line; false rejects it.
bool ParseBlock(int32_t code, char** p, int32_t n, S_enemy_args& b) {
  // k is not compared with n here or in F; the case that calls them has to know that the argument
  // is there.
  auto I = [&](int32_t k) { return ScriptAtoi(p[k]); };
  auto F = [&](int32_t k) { return ScriptAtof(p[k]); };
  // Both ends are included: in(1, 2) accepts one or two arguments.
  auto in = [&](int32_t lo, int32_t hi) { return n >= lo && n <= hi; };
  int32_t* w = b.w;
  float* f = b.f;
  switch (code) {
    case EOP_MOVE:
      if (!in(1, 2)) return false;
      // The node is either a number in f[0] or a float variable whose index is in var.
      // FormatCommand takes a var of -1 to mean that f[0] holds the id itself.
      if (!ParseFloatArg(p[0], &b.var, &f[0])) return false;
      b.flag = n == 2 && Is(p[1], "RUN");
      return true;
    case EOP_PLAYANIM: {
      if (!in(1, 3)) return false;
      char* name = ParseStringArg(p[0]);
      b.text = name ? name : "unknown";
      // A name of exactly the limit stays whole; a longer one is cut and the line is still
      // accepted. The log message is written before the cut, while the long name is still there.
      if (b.text.size() > kEnemyAnimNameChars) {
        dbgPrintf("C_enemy::ParseArguments: animation name cut to %zu characters: %.64s",
                  kEnemyAnimNameChars, b.text.c_str());
        b.text.resize(kEnemyAnimNameChars);
      }
      w[0] = n >= 2 ? I(1) : -1;
      // The word is looked for in third place only, so a line that uses it must also fill the
      // second place; -1 there says that no length is wanted.
      b.flag = n >= 3 && Is(p[2], "SIMPLE");
      return true;
    }
    case EOP_LOOKTO: {
      if (n != 1) return false;
      // The node id is turned into a position now, not when the command runs, so the walk graph
      // has to exist while the line is parsed. Without a graph or a matching node the line is
      // still accepted, but point and flag keep their defaults.
      const C_walk_graph* graph = DialectWalkGraph();
      // Ids are cut to 16 bits before the search, so 65537 looks for node 1.
      const int32_t node = graph ? graph->GetNodeById(static_cast<uint16_t>(I(0))) : -1;
      if (node >= 0) {
        b.point = graph->GetNodes()[node].Position();
        b.flag = 1;
      }
      return true;
    }
    case EOP_LOOK:
    case EOP_TURNBACK:
    case EOP_KICKDRIVER:
    case EOP_GETSTATE:
    case EOP_GROUP_NEW:
    case EOP_BOX_TAKE:
    case EOP_BLOCK_CHECKPOINT:
    case EOP_ACTION_BACKLOOK:
    case EOP_ACTION_PHONECALL:
      // These codes share one layout: exactly one integer, with its meaning left to the code that
      // runs the command.
      if (n != 1) return false;
      w[0] = I(0);
      return true;
    case EOP_TALK:
      if (!in(1, 3)) return false;
      // The count decides what the first argument means. A single 7 is the voice, spoken by the
      // enemy itself (w[0] = -1); the pair 2 and 7 is actor 2 with voice 7.
      if (n == 1) {
        w[0] = -1;
        w[1] = I(0);
      } else {
        w[0] = I(0);
        w[1] = I(1);
        if (n == 3) w[2] = I(2);
      }
      return true;
    case EOP_USECAR:
      // Car and seat come together or not at all. With no arguments the car becomes -1, which is
      // no actor index and sends UseCar down its getting-out branch.
      if (n != 0 && n != 2) return false;
      w[0] = n == 2 ? I(0) : -1;
      w[1] = n == 2 ? I(1) : 0;
      return true;
    case EOP_COMPAREOWNERWITH:
      if (n != 3) return false;
      for (int k = 0; k < 3; ++k) w[k] = I(k);
      return true;
    // No count is refused here: anything other than exactly one argument stores -1.
    case EOP_FINDCORNER: w[0] = n == 1 ? I(0) : -1; return true;
    case EOP_MOVE_TO_CAR:
      if (!in(2, 3)) return false;
      w[0] = I(0);
      w[1] = I(1);
      w[2] = n == 3 && Is(p[2], "run");
      return true;
    case EOP_CAR_HUNT:
      if (n < 2) return false;
      w[0] = I(0);
      w[1] = I(1);
      // The defaults go in first, so a line with only car and target is complete. The 100 is a
      // percentage, which Chase multiplies by 0.01 to get 1.0.
      w[2] = 0x100;
      w[3] = 15000;
      w[4] = 100;
      w[5] = kEnemyHuntNoResult;
      if (n >= 3) {
        const int32_t mode = WordValue(p[2], kHuntModes);
        // An unknown word gives -1 and leaves the default 0x100, which is also the value of
        // "sledovani".
        if (mode > 0) w[2] = mode;
      }
      // A sixth argument names the float variable that receives the verdict.
      if (n >= 6) {
        int32_t var = -1, literal = 0;
        if (!ParseIntArg(p[5], &var, &literal)) return false;
        // A variable reference and a plain number both end up as the index of the variable: var is
        // used when it is zero or more, the literal otherwise. A sixth argument that cannot be
        // parsed rejects the whole line.
        w[5] = var >= 0 ? var : literal;
      }
      return true;
    case EOP_CAR_ESCAPE:
      // Three indices are required; "stop" and the group of three floats are each optional. That
      // makes 3, 3+1, 3+3 or 3+1+3 arguments. Five would leave the floats incomplete, so it is
      // refused.
      if (n != 3 && n != 4 && n != 6 && n != 7) return false;
      for (int k = 0; k < 3; ++k) w[k] = I(k);
      f[0] = 30.0f;
      f[1] = 1000.0f;
      f[2] = 1.0f;
      if (n == 4 || n == 7) w[3] = Is(p[3], "stop");
      if (n >= 6) {
        // The floats follow the optional word: with seven arguments they are p[4] to p[6], with
        // six they are p[3] to p[5].
        const int32_t first = n == 7 ? 4 : 3;
        for (int k = 0; k < 3; ++k) f[k] = F(first + k);
      }
      return true;
    case EOP_CAR_MOVETO: {
      if (!in(2, 4)) return false;
      w[0] = I(0);
      w[1] = I(1);
      if (n >= 3) {
        // Only the last argument is examined, so with four arguments the third has no effect.
        // "stopvzad" exists as one word to set both reverse and stop.
        const char* last = p[n - 1];
        if (Is(last, "vzad")) w[2] = 1;
        if (Is(last, "stop")) w[3] = 1;
        if (Is(last, "stopvzad")) w[2] = w[3] = 1;
        // Stored as the flag value itself, because Chase hands w[4] to the chase manager
        // unchanged.
        if (Is(last, "natvrdo")) w[4] = 0x200000;
      }
      return true;
    }
    case EOP_TEXT:
      if (n != 1) return false;
      b.text = p[0];
      // As with animation names, a text over the limit is shortened and logged, not refused.
      if (b.text.size() > kEnemyTextChars) {
        dbgPrintf("C_enemy::ParseArguments: text cut to %zu characters: %.64s", kEnemyTextChars,
                  p[0]);
        b.text.resize(kEnemyTextChars);
      }
      return true;
    case EOP_ACTION_MOVE:
      if (!in(1, 2)) return false;
      w[0] = I(0);
      w[1] = n == 2 && Is(p[1], "AI_FINDFX_CORNERNEAR") ? 1 : 0;
      return true;
    case EOP_ACTION_FOLLOW:
      if (n < 2) return false;
      w[0] = I(0);
      // Bit 2 is set by default, so CROUCH and RETURN give 2 | 1 | 4 = 7, and the same line with
      // NOLINK gives 5.
      w[1] = 2;
      f[0] = F(1);
      for (int32_t k = 2; k < n; ++k) {
        const int32_t bit = WordValue(p[k], kFollowWords);
        // NOLINK, NONEXT and TARGET are not in the list and give -1 here. Without the test, OR
        // with -1 would set every bit.
        if (bit > 0) w[1] |= bit;
        if (Is(p[k], "NOLINK")) w[1] &= ~2;
        // The top bit does not fit a positive int32_t, hence the unsigned literal and the cast. It
        // makes w[1] negative, so test it as a bit and not by size.
        if (Is(p[k], "NONEXT")) w[1] |= static_cast<int32_t>(0x80000000u);
        // TARGET consumes the argument after it: ++k steps over the frame index so that it is not
        // read as a word. A TARGET in last place is ignored.
        if (Is(p[k], "TARGET") && k + 1 < n) {
          w[1] |= 0x40000000;
          w[2] = I(++k);
        }
      }
      return true;
    case EOP_ENTER_DOOR:
      if (!in(1, 2)) return false;
      w[0] = I(0);
      w[1] = n == 2 && Is(p[1], "CLOSE");
      return true;
    case EOP_ACTION_FIRE:
      if (!in(1, 2)) return false;
      w[0] = I(0);
      // -1 stands for a range that was left out.
      f[0] = n == 2 ? F(1) : -1.0f;
      return true;
    case EOP_USE_RAILWAY:
      if (n != 1) return false;
      // Squared once here because TrainInReach compares squared distances: a reach of 5 is stored,
      // and printed, as 25.
      f[0] = F(0) * F(0);
      return true;
    case EOP_ACTION_RUNAWAY:
      if (!in(2, 3)) return false;
      w[0] = I(0);
      f[0] = F(1);
      w[1] = n == 3 && Is(p[2], "return") ? 8 : 0;
      return true;
    case EOP_ACTION_SIDELOOK:
    case EOP_GROUP_DEL:
    case EOP_GROUP_CHCIPNI_HAJZLE:
      if (n != 2) return false;
      w[0] = I(0);
      w[1] = I(1);
      return true;
    case EOP_ACTION_RUNCLOSERTO:
      if (n != 3) return false;
      w[0] = I(0);
      f[0] = F(1);
      f[1] = F(2);
      return true;
    case EOP_VIDIM:
      if (n > 1) return false;
      // The sense is reversed: an argument of "0" stores 1, blind, while a line without arguments
      // stores 0.
      w[0] = n == 1 && (Is(p[0], "0") || Is(p[0], "<|>"));
      return true;
    case EOP_MOVE_TO_FRAME:
      if (!in(2, 3)) return false;
      w[0] = I(0);
      f[0] = F(1);
      w[1] = n == 3 && Is(p[2], "run");
      return true;
    case EOP_BOX_GOTO:
      if (!in(1, 2)) return false;
      w[0] = I(0);
      f[0] = n == 2 ? F(1) : 2.0f;
      return true;
    case EOP_ACTION_STEPAWAY:
    case EOP_USE_DETECTOR: w[0] = I(0); return true;
    case EOP_ACTION_STRAFE:
      if (n < 2) return false;
      f[0] = F(0);
      // The max turns the -1 of an unknown word into 0, so the word is ignored instead of setting
      // every bit. The OR relies on w[0] starting at zero.
      for (int32_t k = 1; k < n; ++k) w[0] |= std::max(WordValue(p[k], kStrafeWords), 0);
      return true;
    case EOP_ACTION_JUMP:
      // A jump without words is accepted and simply has no flags.
      for (int32_t k = 0; k < n; ++k) w[0] |= std::max(WordValue(p[k], kJumpWords), 0);
      return true;
    case EOP_SETSTATE: {
      if (!in(1, 3)) return false;
      const int32_t s = WordValue(p[0], kSetStates);
      // An unknown state rejects the line, because s would otherwise be -1 and index before the
      // table.
      if (s < 0) return false;
      w[0] = kSetStateValues[s][0];
      w[1] = kSetStateValues[s][1];
      w[2] = 2;
      if (n == 2) f[0] = F(1);
      return true;
    }
    case EOP_LOCKSTATE: {
      if (!in(1, 3)) return false;
      const int32_t s = WordValue(p[0], kLockStates);
      if (s < 0) return false;
      w[0] = kLockStateValues[s][0];
      w[1] = kLockStateValues[s][1];
      if (n >= 2) f[0] = F(1);
      // The mode is read in third place only, so the parameter has to be written before it. A
      // third word other than these two gives mode 0.
      if (n == 3) w[2] = Is(p[2], "NOW") ? 1 : Is(p[2], "UNLOCK") ? 2 : 0;
      return true;
    }
    case EOP_GROUP_ADD:
      if (!in(2, 3)) return false;
      w[0] = I(0);
      w[1] = I(1);
      // Any third word other than RECEIVE or CAST counts as if it had been left out.
      w[2] = n == 3 ? (Is(p[2], "RECEIVE") ? 1 : Is(p[2], "CAST") ? 2 : 0) : 0;
      return true;
    case EOP_NASERSE:
      if (!in(1, 2)) return false;
      w[0] = I(0);
      f[0] = n == 2 ? F(1) : 50.0f;
      return true;
    case EOP_SHUT_UP:
    case EOP_PODVADIM_JAK: {
      if (n != 1) return false;
      // Two codes share this parse and differ only in their pair of words. The first word of the
      // pair stores 1, the second 0, and anything else rejects the line.
      const char* yes = code == EOP_SHUT_UP ? "yes" : "vombera";
      const char* no = code == EOP_SHUT_UP ? "no" : "slusny_clovek";
      if (!Is(p[0], yes) && !Is(p[0], no)) return false;
      w[0] = Is(p[0], yes);
      return true;
    }
    case EOP_DEBUG_GRAPHS:
      if (n != 2) return false;
      w[0] = std::max(WordValue(p[0], kGraphWords), 0);
      // Only the single letter "n" gives 0; every other word gives 1.
      w[1] = Is(p[1], "n") ? 0 : 1;
      return true;
    case EOP_ACTION_CARJUMP:
      if (n > 1) return false;
      w[0] = n == 1 && Is(p[0], "repeat");
      return true;
    case EOP_WATCH:
      if (n != 5) return false;
      for (int k = 0; k < 3; ++k) w[k] = I(k);
      f[0] = F(3);
      f[1] = F(4);
      return true;
    case EOP_GROUP_ADDCAR:
      if (!in(2, 3)) return false;
      w[0] = I(0);
      w[1] = I(1);
      // The script gives a fraction and the block keeps percent: 0.5 becomes 50. A share left out
      // counts as the whole, 100.
      w[2] = n == 3 ? ScriptFloatToInt(F(2) * 100.0f) : 100;
      return true;
    case EOP_NAPRDELIVAUTE:
    case EOP_FOLLOWPLAYER:
      if (n != 1) return false;
      // Only "no" gives 0; any other word counts as yes.
      w[0] = Is(p[0], "no") ? 0 : 1;
      return true;
    // A code without a case of its own is accepted, and its block holds nothing but the count and
    // the defaults.
    default: return true;
  }
}

// Codes that read no argument and have no block.
bool TakesNoArguments(int32_t code) {
  // ParseArguments asks this before it splits anything. Commands with these codes end up with null
  // args, so code that reads args must expect that, as FormatCommand does.
  switch (code) {
    case EOP_STOPANIM:
    case EOP_WAIT:
    case EOP_STOP:
    case EOP_BLUESCREEN:
    case EOP_EXIT_RAILWAY:
    case EOP_BOX_PUT:
    case EOP_BRAINWASH:
    case EOP_ARREST_PLAYER:
    case EOP_ACTIONSCLEAR:
    case EOP_NAROHYSEVYSER:
    case EOP_AZ_PO_PANICE_HOVNO:
    case EOP_NEVYHAZUJ:
    case EOP_IGNORE_CORPSE:
    case EOP_BLASTFIRE: return true;
    default: return false;
  }
}

// Replaces out instead of adding to it. The buffer holds 255 characters and the terminator;
// snprintf cuts a longer line. The values pass through C varargs, so each must match its format
// exactly.
template <class... A>
void Print(std::string& out, const char* format, A... values) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, values...);
  out = buf;
}

}  // namespace

// The dialect's own keywords are searched first, so they win over a keyword of the same spelling
// in the base program.
int32_t C_enemy::FindKeyword(const char* line, int32_t* taken) {
  const int32_t code = FindEnemyKeyword(line, taken);
  return code >= 0 ? code : C_program::FindKeyword(line, taken);
}

// Codes outside the dialect go to the base class. For the others the old block is dropped, the
// text is split and ParseBlock fills a new one. False means that the line is rejected and the
// command has no block.
bool C_enemy::ParseArguments(char* text, S_command* command) {
  if (!command) return false;
  if (!IsEnemyCode(command->opcode)) return C_program::ParseArguments(text, command);
  // Cleared before anything can fail, so a rejected line cannot leave the arguments of an earlier
  // parse behind.
  command->args.reset();
  if (TakesNoArguments(command->opcode)) return true;
  // Splitting works on a private, writable copy with its terminator, and the caller's text stays
  // as it was. The block keeps its strings by value, so it can outlive this copy.
  std::vector<char> copy(text, text + (text ? std::strlen(text) : 0) + 1);
  char* parts[kMaxSplitArguments] = {};
  const int32_t n = SplitArguments(copy.data(), parts);
  auto block = std::make_shared<S_enemy_args>();
  block->count = n;
  if (!ParseBlock(command->opcode, parts, n, *block)) return false;
  // The block is attached only once it is complete; on rejection the half-filled one is freed with
  // the local pointer.
  command->args = std::move(block);
  return true;
}

void C_enemy::FormatCommandAt(int32_t index, std::string& out) {
  // An index out of range leaves out untouched, so the caller may still find its earlier contents
  // there.
  if (index < 0 || static_cast<size_t>(index) >= commands.size()) return;
  FormatCommand(commands[static_cast<size_t>(index)], out);
}

void C_enemy::FormatCommand(const S_command& command, std::string& out) {
  const int32_t code = command.opcode;
  // These dialect codes are printed by the base class. They have no case in the switch below, so
  // without this early return its default would leave out unchanged.
  switch (code) {
    case EOP_ACTION_STEPAWAY:
    case EOP_ACTION_STRAFE:
    case EOP_ACTION_JUMP:
    case EOP_KICKDRIVER:
    case EOP_DEBUG_GRAPHS:
    case EOP_ACTION_CARJUMP:
    case EOP_ACTION_PHONECALL: C_program::FormatCommand(command, out); return;
    default: break;
  }
  if (!IsEnemyCode(code)) {
    C_program::FormatCommand(command, out);
    return;
  }
  static const S_enemy_args kEmpty;
  const auto* given = dynamic_cast<const S_enemy_args*>(command.args.get());
  // A command without a block, or with a block of another type, is printed from default values
  // instead of through a null pointer. This is the normal way for codes that take no arguments.
  const S_enemy_args& b = given ? *given : kEmpty;
  const int32_t* w = b.w;
  const double f0 = b.f[0], f1 = b.f[1], f2 = b.f[2];
  // For integers shown with %f: an int passed where printf expects a double is undefined
  // behaviour.
  const auto d = [](int32_t v) { return static_cast<double>(v); };
  // Only exactly 1 prints "yes", which fits the 0 or 1 that the parser stores.
  const auto yes_no = [](int32_t v) { return v == 1 ? "yes" : "no"; };
  switch (code) {
    case EOP_MOVE:
      if (b.var == -1)
        Print(out, "Entity_Move %.0f, %s", f0, b.flag ? "run" : "walk");
      else
        Print(out, "Entity_Move flt[%i], %s", b.var, b.flag ? "run" : "walk");
      return;
    case EOP_PLAYANIM:
      Print(out, "Entity_Playanim %s,%d,%s", b.text.c_str(), w[0], b.flag ? "single" : "loop");
      return;
    case EOP_STOPANIM: out = "Entity_Stopanim ()"; return;
    case EOP_LOOKTO:
      Print(out, "Entity_LookTo(%.2f,%.2f,%.2f)", static_cast<double>(b.point.x),
            static_cast<double>(b.point.y), static_cast<double>(b.point.z));
      return;
    case EOP_WAIT: out = "Entity_Wait()"; return;
    case EOP_LOOK: Print(out, "Entity_Look(%d)", w[0]); return;
    // The sound type in w[2] is not part of the printout.
    case EOP_TALK: Print(out, "Entity_Talk(%d,%d)", w[0], w[1]); return;
    case EOP_STOP: out = "Entity_Stop()"; return;
    case EOP_USECAR: Print(out, "Enemy_UseCar act[%i], %i", w[0], w[1]); return;
    case EOP_COMPAREOWNERWITH:
      Print(out, "CompareOwnerWith act[%i], %i, %i", w[0], w[1], w[2]);
      return;
    case EOP_FINDCORNER: Print(out, "Entity_FindCorner(%d)", w[0]); return;
    case EOP_MOVE_TO_CAR: Print(out, "Entity_MoveToCar(%d,%d,%d)", w[0], w[1], w[2]); return;
    case EOP_CAR_HUNT:
      // The percentage is printed as stored, 100 and not 1.0, and the result index in w[5] is not
      // shown.
      Print(out, "Entity_CarHunt(%d,%d,%d,%d,%f)", w[0], w[1], w[2], w[3], d(w[4]));
      return;
    case EOP_CAR_ESCAPE:
      Print(out, "Entity_CarEscape(%d,%d,%d,%d,%f,%f,%f)", w[0], w[1], w[2], w[3], f0, f1, f2);
      return;
    case EOP_CAR_MOVETO:
      Print(out, "Entity_CarMoveTo(%d,%d,%d,%d,%d)", w[0], w[1], w[2], w[3], w[4]);
      return;
    case EOP_BLUESCREEN: out = "Entity_BlueScreen()"; return;
    case EOP_TEXT: Print(out, "Entity_Text(%s)", b.text.c_str()); return;
    case EOP_ACTION_MOVE: Print(out, "Entity_ActionMove(%d,%d)", w[0], w[1]); return;
    case EOP_ACTION_FOLLOW:
      // Of the flags only the crouch bit is shown; two lines that differ in the other flags print
      // alike.
      Print(out, "Entity_ActionFollow(%d,%f,%s,%d)", w[0], f0, (w[1] & 1) ? "CROUCH" : "", w[2]);
      return;
    case EOP_ENTER_DOOR: Print(out, "Entity_EnterDoor(%d,%d)", w[0], w[1]); return;
    case EOP_ACTION_FIRE: Print(out, "Entity_ActionFire(%d,%f)", w[0], f0); return;
    case EOP_USE_RAILWAY: Print(out, "Entity_UseRailway(%f)", f0); return;
    case EOP_ACTION_RUNAWAY: Print(out, "Entity_ActionRunaway(%d,%f,%d)", w[0], f0, w[1]); return;
    case EOP_ACTION_SIDELOOK: Print(out, "Entity_ActionSidelook(%d,%f)", w[0], d(w[1])); return;
    case EOP_ACTION_BACKLOOK: Print(out, "Entity_ActionBacklook(%f)", d(w[0])); return;
    case EOP_ACTION_RUNCLOSERTO:
      Print(out, "Entity_ActionRunCloserTo(%d,%f,%f)", w[0], f0, f1);
      return;
    case EOP_VIDIM: Print(out, "Entity_Blind(%d)", w[0]); return;
    case EOP_EXIT_RAILWAY: out = "Entity_ExitRailway()"; return;
    case EOP_MOVE_TO_FRAME: Print(out, "EntityMoveToFrame(%d,%f)", w[0], f0); return;
    case EOP_GETSTATE: Print(out, "Entity_GetState(%d)", w[0]); return;
    case EOP_BOX_GOTO: Print(out, "Entity_BoxGoto(%d,%f)", w[0], f0); return;
    case EOP_BOX_TAKE: Print(out, "Entity_BoxTake(%d)", w[0]); return;
    case EOP_BOX_PUT: out = "Entity_BoxPut()"; return;
    case EOP_USE_DETECTOR: Print(out, "Entity_UseDetector(%d)", w[0]); return;
    case EOP_SETSTATE: Print(out, "Entity_SetState(%d,%d,%d,%f)", w[0], w[1], w[2], f0); return;
    case EOP_LOCKSTATE: Print(out, "Entity_LockState(%d,%d,%d,%f)", w[0], w[1], w[2], f0); return;
    case EOP_TURNBACK: Print(out, "Entity_TurnBack(%d)", w[0]); return;
    case EOP_BRAINWASH: out = "Entity_BrainWash()"; return;
    case EOP_GROUP_NEW: Print(out, "Entity_GroupNew(%d)", w[0]); return;
    case EOP_GROUP_ADD: Print(out, "Entity_GroupAdd(%d,%d,%d)", w[0], w[1], w[2]); return;
    case EOP_GROUP_DEL: Print(out, "Entity_GroupDel(%d,%d)", w[0], w[1]); return;
    case EOP_ARREST_PLAYER: out = "Entity_ArrestPlayer()"; return;
    case EOP_NASERSE: Print(out, "Entity_NaserSe(%d,%f)", w[0], f0); return;
    case EOP_ACTIONSCLEAR: out = "Entity_ActionsClear()"; return;
    case EOP_BLOCK_CHECKPOINT: Print(out, "Entity_BlockCheckpoint(%d)", w[0]); return;
    case EOP_SHUT_UP: Print(out, "Entity_ShutUp(%d)", w[0]); return;
    case EOP_PODVADIM_JAK:
      out = w[0] ? "Entity_Podvadim_jak_Ivrel_Vombera" : "Entity_Nepodvadim";
      return;
    case EOP_WATCH: Print(out, "Entity_Watch(%d,%d,%d,%f,%f)", w[0], w[1], w[2], f0, f1); return;
    case EOP_GROUP_ADDCAR: Print(out, "Entity_GroupAddCar(%d,%d,%f)", w[0], w[1], d(w[2])); return;
    case EOP_GROUP_CHCIPNI_HAJZLE:
      Print(out, "Entity_GroupCHcipniHajzle(%d,%d)", w[0], w[1]);
      return;
    case EOP_NAROHYSEVYSER: out = "Entity_NaRohySeVyser"; return;
    case EOP_NAPRDELIVAUTE: Print(out, "Entity_NaPrdeliVaute %s", yes_no(w[0])); return;
    case EOP_FOLLOWPLAYER: Print(out, "Entity_FollowPlayer %s", yes_no(w[0])); return;
    case EOP_AZ_PO_PANICE_HOVNO: out = "Entity_PoPaniceHovno"; return;
    case EOP_NEVYHAZUJ: out = "Entity_Nevyhazuj"; return;
    case EOP_IGNORE_CORPSE: out = "Entity_IgnoreCorpse"; return;
    case EOP_BLASTFIRE: out = "Entity_BlastFire"; return;
    // A dialect code without a case leaves out as the caller passed it.
    default: return;
  }
}
