// The credits roll: the lines placed by their kinds, the layouts' columns,
// the roll's speed and its end by a key or after the last line.
#include "game/ui/credits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/framework/table_writer.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Builds credits files in memory from short row lists and follows them through the three stages of
// the roll. ParseCredits turns the bytes into lines with positions, DrawCreditsLine draws one line
// at a given roll distance, and ShowCredits runs the whole thing from the file on disk. The first
// stage is checked by its returned values, the second by the recorded draw calls and the third by
// its log line, which is why the log is cleared between runs.
struct S_credits_row {
  int32_t kind;
  uint32_t text;
  const char* first;
  const char* second;
};

std::vector<uint8_t> CreditsFile(std::initializer_list<S_credits_row> rows) {
  std::vector<C_record_builder> out;
  for (const S_credits_row& r : rows) {
    C_record_builder b(static_cast<uint32_t>(S_credits_line::kSize));
    b.S32(credits_field::kKind, r.kind);
    // The placement test expects the first line at 600, so a parser that took this stored value
    // would fail at once.
    b.F32(credits_field::kPosition, 12345.0f);  // not used
    b.U32(credits_field::kTextId, r.text);
    b.Text(credits_field::kFirst, credits_field::kTextWidth, r.first);
    b.Text(credits_field::kSecond, credits_field::kTextWidth, r.second);
    out.push_back(b);
  }
  return JoinRecords(out);
}

class CreditsTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    UseSquareGlyphs(0);
    UseSquareGlyphs(1);
    // Only text 10 exists, so a row with id 99 stands for a missing text.
    Texts({{10, "Title"}});
  }
  // The x range of the glyphs of each text draw, in drawing order.
  static std::vector<std::pair<float, float>> DrawnSpans() {
    std::vector<std::pair<float, float>> out;
    for (const S_ygraph_call& c : CallsOf(YGraphCall::kDrawIndexedPrimitives)) {
      // A draw without vertices has no first vertex to start the range from.
      if (c.vertices.empty()) continue;
      // The range starts at a real vertex; starting at 0 would stretch each span to the left edge
      // of the screen.
      float lo = c.vertices[0].x, hi = lo;
      for (const S_drawn_vertex& v : c.vertices) {
        lo = std::min(lo, v.x);
        hi = std::max(hi, v.x);
      }
      out.emplace_back(lo, hi);
    }
    return out;
  }
};

TEST_F(CreditsTest, LinesArePlacedBelowEachOtherByTheSpaceOfTheirKind) {
  const std::vector<uint8_t> file = CreditsFile({{'A', 10, "", ""},
                                                 {'B', 0, "", ""},
                                                 {'C', 10, "", ""},
                                                 {'D', 0, "", ""},
                                                 {'E', 0, "", ""},
                                                 {'F', 0, "", ""},
                                                 {'G', 0, "", ""},
                                                 {'H', 0, "", ""},
                                                 {0, 0, "a", "b"},
                                                 {'I', 99, "", ""}});
  std::vector<uint8_t> with_tail = file;
  // The tail is filled with 'x' rather than zeros, so reading it as an eleventh line would show up
  // in the count below.
  with_tail.resize(file.size() + 139, 'x');  // a remainder shorter than a line
  const std::vector<S_credits_line> lines = ParseCredits(with_tail);
  ASSERT_EQ(lines.size(), 10u);
  const float spaces[] = {60, 25, 80, 25, 20, 20, 25, 30, 30, 30};
  float at = 600.0f;
  // The kind of a line sets the space after it, not before it: 'A' at 600 takes 60, which puts 'B'
  // at 660, and its 25 puts 'C' at 685.
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_FLOAT_EQ(lines[i].position, at) << i;
    at += spaces[i];
  }
  EXPECT_STREQ(lines[0].main_text, "Title");
  EXPECT_EQ(lines[9].main_text, nullptr) << "a missing text draws nothing";
  EXPECT_STREQ(lines[8].second, "b");
  EXPECT_TRUE(ParseCredits(std::vector<uint8_t>(139, 0)).empty());
}

TEST_F(CreditsTest, ThePlainLayoutHasItsColumnsEitherSideOfTheMiddle) {
  const std::vector<S_credits_line> lines = ParseCredits(CreditsFile({{0, 0, "Cars", "Sedan"}}));
  // With scale 1 and no offset, layout units equal screen pixels, so the columns can be compared
  // directly: 390 and 410 lie 10 either side of 400, the middle of an 800 wide layout.
  g_hud.layout.scale_x = g_hud.layout.scale_y = 1.0f;
  g_hud.layout.offset_x = 0.0f;
  // Earlier draw calls are dropped so that the two spans counted below come from this line alone.
  g_ygraph->ClearRecord();
  DrawCreditsLine(lines[0], 500.0f);  // y = 100
  const auto spans = DrawnSpans();
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR(spans[0].second, 390.0f, 0.01f) << "the first text ends at the box's right edge";
  EXPECT_NEAR(spans[1].first, 410.0f, 0.01f) << "the second begins at its box";
}

TEST_F(CreditsTest, TheRollEndsOnAKeyOrAfterTheLastLine) {
  Write(kCreditsFile, CreditsFile({{'A', 10, "", ""}, {'H', 10, "", ""}}));  // last at 660
  // The key arrives in the first frame, before the roll has moved, hence 0 frames in the log.
  Feed("frame key=ENTER\n");
  ShowCredits();
  EXPECT_EQ(LogLines("ShowCredits"),
            std::vector<std::string>{"ShowCredits: 2 lines, 0 frames, ended by a key"});

  // 760 units at 6 a frame (frames of 250 ms count as 200).
  debug_log::Clear();
  // After 126 frames the roll stands at 756, still short of 760; the 127th takes it to 762 and
  // ends it. Without the cap on long frames the count would be lower.
  Feed("default ms=250\n");
  ShowCredits();
  EXPECT_EQ(LogLines("ShowCredits"),
            std::vector<std::string>{"ShowCredits: 2 lines, 127 frames, rolled to the end"});

  // Too short for a line: nothing rolls; no file: nothing happens at all.
  debug_log::Clear();
  // A file that can be read but holds no whole line still logs the usual summary with zero counts,
  // unlike the missing file below, which logs an error.
  Write(kCreditsFile, std::vector<uint8_t>(139, 1));
  ShowCredits();
  EXPECT_EQ(LogLines("ShowCredits"),
            std::vector<std::string>{"ShowCredits: 0 lines, 0 frames, no lines"});
  Remove(kCreditsFile);
  debug_log::Clear();
  ShowCredits();
  EXPECT_EQ(LogLines("ShowCredits"),
            std::vector<std::string>{"ShowCredits: tables\\credits.def cannot be read"});
}

}  // namespace
}  // namespace ui_test
