// The argument shapes: one table of lines with what their records must hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/script/argument_parser.h"
#include "game/script/keyword_table.h"
#include "game/script/opcodes.h"
#include "platform/debug_print.h"

namespace {

// Parses one script line the way the compiler does: keyword, blanks, arguments.
bool ParseLine(const char* line, int32_t* opcode, S_args_ptr* out) {
  // The line is copied with its closing zero into a writable buffer, because the lookup and the
  // parser take a plain char pointer and the cases are constant texts.
  std::vector<char> buf(line, line + std::strlen(line) + 1);
  int32_t taken = 0;
  *opcode = FindTableKeyword(buf.data(), &taken);
  // A keyword that is not found fails here, before the record is touched, so the caller's null
  // pointer stays null.
  if (*opcode < 0) return false;
  // For "WAIT 250" the arguments start at "250"; the loop below drops the blanks in front, which
  // the parser would otherwise be handed.
  char* args = buf.data() + taken;
  while (*args == ' ') ++args;
  return ParseArgumentRecord(*opcode, args, out);
}

// Checks "a1.i=3 a0.var=-1 a0.f=2.5 a3.text=name count=2 null" against a record.
void ExpectFields(const char* line, const S_script_args* rec, const std::string& spec) {
  // The spec is split at white space, so an expected text cannot hold a blank, and an empty one
  // has to be written as ''.
  std::istringstream in(spec);
  std::string item;
  while (in >> item) {
    SCOPED_TRACE(std::string(line) + " : " + item);
    // Some commands, such as RETURN, parse well and still make no record; "null" expects exactly
    // that.
    if (item == "null") {
      EXPECT_EQ(rec, nullptr);
      continue;
    }
    // A failure here leaves this helper, not the test, and keeps the reads below off a null
    // record.
    ASSERT_NE(rec, nullptr);
    size_t eq = item.find('=');
    std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "count") {
      EXPECT_EQ(rec->count, std::stoi(value));
      continue;
    }
    // The slot is the single digit after the 'a' and the field name starts after the dot: "a5.f"
    // gives slot 5 and field "f". Slots of two digits cannot be written.
    int slot = key[1] - '0';
    std::string field = key.substr(3);
    const S_arg& a = rec->a[slot];
    if (field == "i")
      EXPECT_EQ(a.i, std::stoi(value));
    else if (field == "var")
      EXPECT_EQ(a.var, std::stoi(value));
    else if (field == "f")
      EXPECT_FLOAT_EQ(a.f, std::stof(value));
    else if (field == "text")
      EXPECT_EQ(a.text, value == "''" ? "" : value);
    else if (field == "len")
      EXPECT_EQ(a.text.size(), std::stoul(value));
    else
      FAIL() << "bad field";
  }
}

// One line and its outcome. The expect text is read only when ok is true, so failing rows leave it
// empty.
struct ShapeCase {
  const char* line;
  bool ok;
  const char* expect;  // fields when ok
};

// A var of -1 marks a literal held in f. LET keeps its operator in a3.i: 0 for none, 1 plus, 2
// minus, 3 times, 4 divide, so "-7" is read as 0 minus 7 and "1e-5" as 1 minus 5. In "<= 5" the
// '<' is taken first and the rest, "= 5", reads as 0. A jump name of 15 characters passes and one
// of 16 fails. The last number of the PLAYSOUND lines is stored inverted, 4 as 0.25 and 8 as
// 0.125, while a missing one gives 0.
const ShapeCase kShapeCases[] = {
    // float operands, literal and variable
    {"WAIT flt[3]", true, "a0.var=3"},
    {"WAIT 250", true, "a0.var=-1 a0.f=250"},
    {"WAIT FLT[12] ", true, "a0.var=12"},
    {"WAIT flt[3", false, ""},
    {"wait 100", true, "a0.var=-1 a0.f=100"},
    // jump targets
    {"GOTO flt[0]", true, "a0.var=0 a0.text=''"},
    {"GOTO abcdefghijklmno", true, "a0.var=-1 a0.text=abcdefghijklmno"},
    {"GOTO abcdefghijklmnop", false, ""},
    {"GOSUB sub1", true, "a0.text=sub1"},
    {"GOTO", false, ""},
    {"GOTO a,b", false, ""},
    // LET
    {"LET flt[1] = flt[2] * 3", true, "a0.i=1 a1.var=2 a2.var=-1 a2.f=3 a3.i=3"},
    {"LET flt[1] = 7", true, "a0.i=1 a1.var=-1 a1.f=7 a2.var=-1 a3.i=0"},
    {"LET flt[1] = -7", true, "a3.i=2 a1.var=-1 a1.f=0 a2.f=7"},
    {"LET flt[4]=flt[5]/flt[6]", true, "a0.i=4 a1.var=5 a2.var=6 a3.i=4"},
    {"LET flt[0] = 1 + 2 * 3", true, "a3.i=1 a1.f=1 a2.f=2"},  // '+' splits first; "2 * 3" reads 2
    {"LET flt[0] = 1e-5", true, "a3.i=2 a1.f=1 a2.f=5"},
    {"LET x = 1", false, ""},
    {"LET flt[1 = 1", false, ""},
    {"LET flt[1] 1", false, ""},
    // IF
    {"IF flt[0] < 5, yes, no", true, "a0.var=0 a1.var=-1 a1.f=5 a2.i=1 a3.text=yes a4.text=no"},
    {"IF flt[0] <= 5, yes, no", true, "a2.i=1 a1.var=-1 a1.f=0"},
    {"IF flt[1]!flt[2],,done", true, "a2.i=4 a0.var=1 a1.var=2 a3.text='' a4.text=done"},
    {"IF flt[1] = 2, yes", false, ""},
    {"IF flt[1] 2, yes, no", false, ""},
    {"IF flt[1] > 2, abcdefghijklmnop, no", false, ""},
    // range test
    {"IFFLTINRANGE 2, 0.5, 10, inside", true, "a0.i=2 a1.f=0.5 a2.f=10 a3.text=inside"},
    // events
    {"EVENT death", true, "a0.i=60001 a1.i=0"},
    {"EVENT DETECTOR_HIT", true, "a0.i=60005"},
    {"EVENT 12, 3", true, "a0.i=12 a1.i=3"},
    {"SETEVENT 1, 20, busy", true, "a0.i=1 a1.i=20 a2.text=busy"},
    {"SETNPCKILLEVENT 0, 5, \"civil.i3d\"", true, "a2.text=civil.i3d"},
    {"SETNPCKILLEVENT 0, 5, civil", false, ""},
    // braces and flow without records
    {"{", true, "a0.i=0 count=0"},
    {"{ UP", true, "a0.i=1"},
    {"{ down", true, "a0.i=2"},
    {"{ sideways", true, "a0.i=0"},
    {"RETURN 5", true, "null"},
    {"END", true, "null"},
    {"}", true, "null"},
    {"BEEP", false, ""},
    {"DEBUG_TEXT \"x\"", false, ""},
    {"SETAIPRIORITY 40", true, "a0.f=40"},
    // integers and counts
    {"DIM_FLT 10", true, "a0.i=10 count=1"},
    {"RND 1, 2", true, "a0.i=1 a1.i=2"},
    {"RND 1", false, ""},
    {"RND 1,", false, ""},
    {"DIM_FLT 10,", true, "a0.i=10 count=1"},
    {"DIM_FLT abc", true, "a0.i=0"},
    {"DIM_FLT 99999999999", true, "a0.i=2147483647"},
    {"COLL_TESTLINE 1,2,3,4,5", true, "a4.i=5"},
    {"COLL_TESTLINE 1,2,3,4,5,6", false, ""},
    {"HUMAN_HAVEBOX 1, 2, 3", true, "a0.i=1 a1.i=2 a2.i=3"},
    {"HUMAN_HAVEBOX 1, 2", true, "a2.i=-1"},
    {"EMITPARTICLE 1", false, ""},
    // texts
    {"PLAYSOUND \"a.wav\", 1, 2, 3, 0, 4", true,
     "a0.text=a.wav a1.i=1 a2.f=2 a3.f=3 a4.i=0 a5.f=0.25"},
    {"PLAYSOUND \"a.wav\", 1, 2, 3", true, "a4.i=0 a5.f=0"},
    {"PLAYSOUND a.wav, 1, 2, 3", false, ""},
    {"PLAYSOUND \"a.wav, 1, 2, 3", false, ""},
    {"PLAYSOUNDSTOP 3, 8", true, "a0.i=3 a1.f=0.125"},
    {"PLAYSOUNDSTOP 3", true, "a1.f=0"},
    {"RECLOAD name", true, "a0.text=unknown"},
    {"RECLOAD \"cut1\"", true, "a0.text=cut1"},
    {"FINDFRAME 2", true, "a0.i=2 a1.text=''"},
    {"FINDFRAME 2, \"door01\"", true, "a1.text=door01"},
    {"FINDFRAME 2, door01", false, ""},
    {"MODEL_CREATE 1", false, ""},
    {"ENDOFMISSION 1, 0", true, "a0.i=1 a1.i=0 a2.text=''"},
    {"ENDOFMISSION 1, 0, \"next\"", true, "a2.text=next"},
    {"CHANGE_MISSION \"m1\", \"m2\", 2.5", true, "a0.text=m1 a1.text=m2 a2.f=2.5"},
    {"ENEMY_CHANGEANIM \"walk\", run", true, "a0.text=walk a1.text=''"},
    {"HUMAN_CHANGEANIM 1, \"walk\"", true, "a0.i=1 a1.text=walk a2.text=''"},
    {"PERSON_PLAYANIM 3, \"wave\"", true, "a0.i=3 a1.text=wave a2.i=-1 a3.i=0 a4.i=1"},
    {"PERSON_PLAYANIM 3, \"wave\", 7, simple, 0", true, "a2.i=7 a3.i=1 a4.i=0"},
    // keyword words
    {"WEATHER_SETPARAM speed, 1.5", true, "a0.i=5 a1.var=-1 a1.f=1.5"},
    {"WEATHER_SETPARAM MAX_CNT, flt[2]", true, "a0.i=10 a1.var=2"},
    {"WEATHER_SETPARAM on, 1", true, "a0.i=0 a1.var=-1 a1.i=1"},
    {"WEATHER_SETPARAM rain, 1", false, ""},
    {"ACT_SETSTATE 1, inactive", true, "a1.i=2"},
    {"ACT_SETSTATE 1, sleeping", true, "a1.i=0"},
    {"FINDNEARACTOR 1, 2, enemy", true, "a2.i=27"},
    {"FINDNEARACTOR 1, 2, Race camera", true, "a2.i=28"},
    {"FINDNEARACTOR 1, 2, tank", true, "a2.i=-1"},
    {"CTRL_READ 1, handbrake1", true, "a1.i=42"},
    {"CTRL_READ 1, nothing", true, "a1.i=-1"},
    {"HUMAN_SETPROPERTY 1, flt[4], speed", true, "a1.var=4 a2.i=7"},
    {"HUMAN_SETPROPERTY 1, 50, Luck", false, ""},
    {"HUMAN_GETPROPERTY 1, 2, mass", true, "a2.i=14"},
    {"GARAGE_ENABLESTEAL yes", true, "a0.i=89"},
    {"GET_PM_STATE 1, 2, -3", true, "a2.i=1"},
    {"GET_PM_STATE 1, 2, 3", true, "a2.i=8"},
    {"GET_PM_STATE 1, 2, 40", true, "a2.i=4096"},
    {"HUMAN_LINKTOHAND 1, 2, left, dont_move", true, "a2.i=1 a3.i=1"},
    {"HUMAN_LINKTOHAND 1, 2, right", true, "a2.i=0 a3.i=0"},
    // defaults and command state room
    {"POLICEMANAGER_ON", true, "a0.i=980000 a1.i=0"},
    {"DETECTOR_WAITFORUSE", true, "a0.i=0 a1.i=0"},
    {"AUTOSAVEGAME 3", true, "a1.i=500"},
    {"HUMAN_SETFIRETARGET 3", true, "a1.i=-1"},
    {"HUMAN_LOOKTOACTOR 3", true, "a1.i=-1 a2.i=0"},
    {"HUMAN_TALK 1, 2", true, "a2.i=0 a3.i=-1"},
    {"GROUP_DISBAND 4", true, "a0.i=4 a1.i=0 a2.i=0"},
    {"GROUP_DISBAND 4, 5", false, ""},
    // reals
    {"VECT_SET 1, 0.5, -2, 3e2", true, "a0.i=1 a1.f=0.5 a2.f=-2 a3.f=300"},
    {"DETECTOR_INRANGE 1, 7.9", true, "a1.f=7"},
    {"SOUNDFADE 1, 2, 0.5, 3", true, "a0.i=1 a1.i=2 a2.f=0.5 a3.f=3"},
    {"CAMERA_SETSWING 1, 2.5, 3", true, "a0.i=1 a1.f=2.5 a2.i=3"},
    {"VECT_MUL_SCL 1, flt[2]", true, "a0.i=1 a1.var=2"},
    {"VECT_MUL_SCL 1, 2.5", true, "a1.var=-1 a1.f=2.5"},
    // LABEL names
    {"LABEL start", true, "a0.text=start"},
    {"LABEL 12", true, "a0.text=12"},
};

// Runs each row through ParseLine. Rows that should parse go on to the field check; the others
// must leave no record behind.
TEST(ArgumentParser, ShapesTable) {
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(c.line);
    // The opcode and the record are new for each row, so a record left from the row before cannot
    // pass for this one's.
    int32_t opcode = -1;
    S_args_ptr rec;
    bool ok = ParseLine(c.line, &opcode, &rec);
    // A wrong outcome ends the whole test at this row, and the trace names the line. A failed
    // field check inside ExpectFields does not: the loop goes on with the next row.
    ASSERT_EQ(ok, c.ok);
    if (ok) {
      ExpectFields(c.line, rec.get(), c.expect);
    } else {
      EXPECT_EQ(rec, nullptr);
    }
  }
}

// Overlong quoted texts and label names are shortened and the line still parses, unlike a jump
// target, where the table above expects 16 characters to fail.
TEST(ArgumentParser, OverlongTextsAreCutWithADebugLine) {
  // Cleared first, so that a line logged by an earlier test cannot satisfy the check at the end.
  debug_log::Clear();
  // The name has to be longer than each width in the table, or nothing would be cut.
  std::string name(100, 'x');
  struct {
    std::string line;
    size_t width;
  } cases[] = {
      {"MODEL_CREATE 1, \"" + name + "\"", kQuotedTextChars},
      {"RECLOAD \"" + name + "\"", kShortTextChars},
      {"SETNPCKILLEVENT 1, 2, \"" + name + "\"", kKillNameChars},
      {"LABEL " + name, kLabelNameChars},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.line);
    int32_t opcode;
    S_args_ptr rec;
    // Cutting counts as success, so the parse must return true and give a record to look into.
    ASSERT_TRUE(ParseLine(c.line.c_str(), &opcode, &rec));
    bool found = false;
    // The text sits in a different slot from command to command, a0 for RECLOAD but a2 for
    // SETNPCKILLEVENT, so every slot is searched and each text found must have the cut length.
    for (const S_arg& a : rec->a)
      if (!a.text.empty()) {
        EXPECT_EQ(a.text, std::string(c.width, 'x'));
        found = true;
      }
    // Without this a record whose texts are all empty would pass the loop unchecked.
    EXPECT_TRUE(found);
  }
  // Checked once after the table, so a single matching line from the four rows is enough.
  EXPECT_TRUE(debug_log::Contains("cut to"));
}

// A comma opens another part only if something follows it: "a," gives one part, "a,," gives two.
// Blanks around a part are dropped, and a part of nothing but blanks counts as an empty text.
TEST(ArgumentParser, SplitCountsAndBlanks) {
  struct {
    const char* text;
    int32_t count;
    const char* first;
  } cases[] = {
      {"", 0, nullptr},
      {"a", 1, "a"},
      {"a,", 1, "a"},
      {"  a  , b ", 2, "a"},
      {" , b", 2, ""},
      {"a,,", 2, "a"},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18", 16, "1"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The splitter gets a writable copy, which lives until the parts have been compared.
    std::vector<char> buf(c.text, c.text + std::strlen(c.text) + 1);
    // The array starts without values, so only entries below the returned count may be read; the
    // empty text has a null "first" for that reason.
    char* parts[kMaxSplitArguments];
    int32_t n = SplitArguments(buf.data(), parts);
    EXPECT_EQ(n, c.count);
    if (c.first) {
      EXPECT_STREQ(parts[0], c.first);
    }
    // Eighteen values stop at sixteen parts. The last one must be "16" alone, not "16,17,18", so
    // the surplus is dropped rather than joined on.
    if (n == 16) {
      EXPECT_STREQ(parts[15], "16");
    }
  }
}

// ParseLine stops negative opcodes itself, so the parser's own range check is called directly
// here, on both sides of the range.
TEST(ArgumentParser, OpcodeOutsideTheTableFails) {
  char text[] = "1";
  S_args_ptr rec;
  EXPECT_FALSE(ParseArgumentRecord(398, text, &rec));
  EXPECT_FALSE(ParseArgumentRecord(-1, text, &rec));
  EXPECT_FALSE(ParseArgumentRecord(4096, text, &rec));
}

// Input that does not fit still has a fixed result: integers stop at the limits of int32_t, and a
// float outside the range, or not a number, converts to INT32_MIN, where a bare C++ cast would be
// undefined. Values in range lose their fraction toward zero, so 3.9 gives 3 and -1.5 gives -1.
TEST(ArgumentParser, ConversionsStayDefined) {
  EXPECT_EQ(ScriptAtoi("  -12x"), -12);
  EXPECT_EQ(ScriptAtoi("-99999999999"), INT32_MIN);
  EXPECT_EQ(ScriptAtoi(""), 0);
  EXPECT_FLOAT_EQ(ScriptAtof(" 2.5e1"), 25.0f);
  // 1e300 is beyond the largest float, about 3.4e38, and becomes infinity.
  EXPECT_TRUE(std::isinf(ScriptAtof("1e300")));
  EXPECT_EQ(ScriptFloatToInt(3.9f), 3);
  EXPECT_EQ(ScriptFloatToInt(-1.5f), -1);
  EXPECT_EQ(ScriptFloatToInt(1e30f), INT32_MIN);
  // This value is exactly the lower limit and fits, so here INT32_MIN is the true result and not
  // the stand-by for a bad one.
  EXPECT_EQ(ScriptFloatToInt(-2147483648.0f), INT32_MIN);
  EXPECT_EQ(ScriptFloatToInt(std::nanf("")), INT32_MIN);
}

// Every keyword parses some line or is one of the seven that never compile:
// random argument texts never crash the parser.
TEST(ArgumentParser, RandomArgumentTextsNeverCrash) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&] {
    // The unsigned product wraps by definition. The result is taken from bits 16 to 30, as the low
    // bits of such a generator repeat after short periods.
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7fff;
  };
  const char alphabet[] = "0123456789-+*/<>=!,\" []fltFLTxyz.e\t";
  for (int32_t op = 0; op < kOpcodeCount; ++op) {
    for (int iter = 0; iter < 20; ++iter) {
      std::string text;
      // Lengths run from 0 to 39, so empty argument texts are tried as well.
      int len = next() % 40;
      // The array's size counts its closing zero; taking one off keeps a zero out of the middle of
      // the text.
      for (int i = 0; i < len; ++i) text += alphabet[next() % (sizeof(alphabet) - 1)];
      // Random letters rarely spell "flt[", so about a quarter of the texts get it in front to
      // reach the reading of variables, often with no closing bracket.
      if (next() % 4 == 0) text = "flt[" + text;
      std::vector<char> buf(text.begin(), text.end());
      // Copying a string's range leaves out its terminator, which the parser needs to find the
      // end.
      buf.push_back(0);
      S_args_ptr rec;
      bool ok = ParseArgumentRecord(op, buf.data(), &rec);
      // The rule holds in one direction: a failure means no record, but success may come without
      // one too, so the record is tested separately below.
      if (!ok) {
        EXPECT_EQ(rec, nullptr);
      }
      if (rec) {
        // Whatever the text was, the record must keep its limits: no more arguments than the
        // splitter hands out and no text longer than a quoted one.
        EXPECT_LE(rec->count, kMaxSplitArguments);
        for (const S_arg& a : rec->a) EXPECT_LE(a.text.size(), kQuotedTextChars);
      }
    }
  }
}

}  // namespace
