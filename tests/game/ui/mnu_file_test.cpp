// .mnu files: the writer and the reader, the readable form the tools
// compile, LoadMnu's tree (containers, "upup", unknown tags, languages) and
// the copies of template controls.
#include <gtest/gtest.h>

#include <limits>

#include <cstring>

#include "game/ui/menu/mnu_text.h"
#include "tests/game/ui/menu_fixture.h"

namespace ui_test {
namespace {

// Follows menu records through their two stored forms, bytes and readable text, and on into the
// tree of controls that a screen builds from them. The format tests convert records there and back
// and compare the vectors. The tree tests write a file, load it into a LoggingScreen, and compare
// the flat list of controls with the children of single containers. They use a container kind of
// their own, which has to be registered before a file with its tag is loaded.
const uint32_t kBoxTag = MenuTag("tbox");

// An invisible container kind for the trees of these tests.
class C_file_test_box : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return kBoxTag; }
  // This answer makes the loader put the records that follow inside the control instead of beside
  // it.
  bool IsContainer() const override { return true; }
};

class MnuFileTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    RegisterMenuFactory(&box_kind_);
  }
  void TearDown() override {
    // The registry was given the address of a member, so the entry has to be taken out before the
    // fixture is destroyed.
    UnregisterMenuFactory(&box_kind_);
    MenuTest::TearDown();
  }

  // Opens a screen of the file (no sound, no parent) and gives it.
  std::unique_ptr<C_menu_screen> Load(const std::string& name) {
    auto screen = std::make_unique<LoggingScreen>(name, nullptr);
    screen->LoadMnu(name.c_str());
    return screen;
  }
  // Keeps the order of the list, so the comparisons below check the order of the controls as well
  // as their presence.
  static std::vector<int32_t> Ids(const std::vector<C_menu_control*>& controls) {
    std::vector<int32_t> ids;
    for (const C_menu_control* c : controls) ids.push_back(c->id);
    return ids;
  }

  // The tag matches what C_file_test_box returns from GetTag, which ties records with kBoxTag to
  // that class. The two functions create a control and copy one.
  S_menu_factory box_kind_{CreateMenuKind<C_file_test_box>, CloneMenuKind<C_file_test_box>, nullptr,
                           kBoxTag};
};

TEST_F(MnuFileTest, RecordsRoundTripFieldByField) {
  const std::vector<S_mnu_record> records = {
      Rec(kMenuTagComp, 1, 0, 0, 800, 600),
      Rec(kItemTag, -5, 1.5f, -2.25f, 100, 20, 0x80008031u, 7101), Upup()};
  const std::vector<uint8_t> bytes = SerializeMnu(records);
  // A header of 16 bytes and 32 for each record: 112 bytes for these three.
  ASSERT_EQ(bytes.size(), 16u + 3 * 32u);
  EXPECT_EQ(bytes[8], 3);  // the count
  // A record begins with its four-byte id, so the tag sits at offset 4. Its letters are stored
  // last first: p, m, o, c.
  EXPECT_EQ(std::memcmp(&bytes[16 + 4], "\x70\x6D\x6F\x63", 4), 0)
      << "\"comp\" as the file holds it";
  std::vector<S_mnu_record> back;
  ASSERT_TRUE(ParseMnu(bytes, back));
  EXPECT_EQ(back, records);
  // Bytes after the records and the header's unread words change nothing.
  std::vector<uint8_t> more = bytes;
  // Bytes 0 and 13 lie on either side of the count, which takes up bytes 8 to 11.
  more[0] = more[13] = 0xEE;
  // A surplus byte is accepted, whereas the next test shows that a missing one is not.
  more.push_back(1);
  ASSERT_TRUE(ParseMnu(more, back));
  EXPECT_EQ(back, records);
}

TEST_F(MnuFileTest, DamagedFilesAreRefusedWhole) {
  const std::vector<uint8_t> good = SerializeMnu(std::vector<S_mnu_record>{
      Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 2, 0, 0, 10, 10)});
  auto with_count = [&](uint32_t n) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[8], &n, 4);  // little-endian machine
    return b;
  };
  std::vector<uint8_t> nan = good;
  const float bad = std::numeric_limits<float>::quiet_NaN();
  // 16 for the header, 32 for record 0 and 8 for the id and tag of record 1 lead to the first
  // float of record 1. The error message counts records from 0 too.
  std::memcpy(&nan[16 + 32 + 8], &bad, 4);
  // Each row gives the bytes and a piece of the expected message. Twelve bytes already include the
  // whole count but are still refused as a short header. Cutting one byte off the good file leaves
  // 79 of its 80, so one whole record stands against the two claimed.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"empty", {}, "header"},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 12), "header"},
      {"one record too many", with_count(3), "claims 3 records, the file holds 2"},
      {"a count that cannot be", with_count(0xFFFFFFFFu), "claims 4294967295"},
      {"cut in a record", std::vector<uint8_t>(good.begin(), good.end() - 1), "claims 2"},
      {"a position that is no number", nan, "record 1"},
      {"larger than a menu can be", std::vector<uint8_t>(kMaxMnuFileSize + 1), "larger"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting with one record shows that a refused file neither clears the caller's vector nor
    // adds to it.
    std::vector<S_mnu_record> out = {Rec(kMenuTagComp, 9, 0, 0, 1, 1)};
    std::string why;
    EXPECT_FALSE(ParseMnu(c.bytes, out, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(out.size(), 1u) << "untouched";
  }
}

TEST_F(MnuFileTest, TheReadableFormCompilesAndPrintsBack) {
  const char* source =
      "# two menus\n"
      "menu \"one\" {\n"
      "  comp 1 at 0 0 size 800 600 flags visible enabled\n"
      "  item 990101 at 250 100.5 size 300 26 text 7101 flags visible enabled centre font 2\n"
      "  tag 0x01020304 -7 flags 0x100 focusable\n"
      "  upup\n"
      "}\n"
      "menu \"two-b\" { comp 3 }\n";
  std::vector<S_mnu_menu> menus;
  std::string error;
  ASSERT_TRUE(CompileMnuText(source, menus, error)) << error;
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].name, "one");
  // "visible enabled" is the same as Rec's default flags, and the font number is added into the
  // flag word beside the centre flag. A flag may be a number or a name: 0x100 is kMenuMark1.
  // Fields that the text leaves out are 0, as in the record with id -7.
  const std::vector<S_mnu_record> expect = {
      Rec(kMenuTagComp, 1, 0, 0, 800, 600),
      Rec(kItemTag, 990101, 250, 100.5f, 300, 26, kShown | kMenuTextCentre | 2, 7101),
      S_mnu_record{-7, 0x01020304u, 0, 0, 0, 0, 0, kMenuMark1 | kMenuFocusable}, Upup()};
  EXPECT_EQ(menus[0].records, expect);
  // Without a flags field the record gets 0, not the shown state that Rec gives by default, hence
  // the explicit last argument.
  EXPECT_EQ(menus[1].records, (std::vector<S_mnu_record>{Rec(kMenuTagComp, 3, 0, 0, 0, 0, 0)}));

  // Printed back and compiled again: the same records.
  const std::string text = "menu \"one\" {\n" + MnuRecordsToText(expect) + "}\n";
  std::vector<S_mnu_menu> again;
  ASSERT_TRUE(CompileMnuText(text, again, error)) << error << "\n" << text;
  EXPECT_EQ(again[0].records, expect) << text;

  // The largest floats and the smallest print and read back too.
  const float big = std::numeric_limits<float>::max(),
              tiny = std::numeric_limits<float>::denorm_min();
  // The comparison is exact, so the printer has to write enough digits for each float to read back
  // as the same value. 2.5e-43f is a denormal as well, where few bits of precision are left.
  const std::vector<S_mnu_record> extremes = {Rec(kMenuTagComp, 3, -big, tiny, big, 2.5e-43f)};
  // MnuRecordsToText gives only the record lines; the compiler accepts nothing outside a menu
  // block, so the test adds one.
  const std::string extreme_text = "menu \"x\" {\n" + MnuRecordsToText(extremes) + "}\n";
  ASSERT_TRUE(CompileMnuText(extreme_text, again, error)) << error << "\n" << extreme_text;
  // The vector still held the menu of the first round, so finding the new records at index 0 shows
  // that compiling replaces old contents.
  EXPECT_EQ(again[0].records, extremes) << extreme_text;
}

TEST_F(MnuFileTest, MistakesInTheReadableFormNameTheirLine) {
  // Each error is a fragment to be found in the message. Lines count from 1, and a name given
  // twice is reported at its second use.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"menu \"a\" {\n  comp 1 at 0\n}", "line 2: comp: needs a number for y"},
      {"menu \"a\" {\n  comp 1 flags shiny\n}", "line 2: comp: unknown flag 'shiny'"},
      {"menu \"a\" {\n  comp 1 colour 3\n}", "unknown field 'colour'"},
      {"menu \"a\" {\n  compo 1\n}", "a tag has four characters"},
      {"menu \"a\" {\n  comp 1 font 16\n}", "out of range for the font"},
      {"menu \"a\" {\n  comp 1.5\n}", "whole number for the id"},
      {"menu \"a\" { comp 1 }\nmenu \"a\" { comp 2 }", "line 2: menu: \"a\" is given twice"},
      {"menu \"a/b\" { comp 1 }", "a menu name has letters"},
      {"comp 1", "only menu blocks"},
      {"menu \"a\" {", "line"},
  };
  for (const auto& c : cases) {
    std::vector<S_mnu_menu> menus;
    std::string error;
    EXPECT_FALSE(CompileMnuText(c.text, menus, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
}

TEST_F(MnuFileTest, AContainerTakesTheRecordsUntilUpupGoesBackToTheRoot) {
  // Records 2 and 3 go into root 1, then 4 and 5 into box 3, then 6 and 8 into box 5. The first
  // "upup" leaves both boxes at once, so 9 becomes a child of the root and not of box 3.
  WriteMenu("tree", {Rec(kBoxTag, 1, 0, 0, 800, 600),  // the root, a container
                     Rec(kItemTag, 2, 0, 0, 10, 10), Rec(kBoxTag, 3, 0, 0, 100, 100),
                     Rec(kItemTag, 4, 0, 0, 10, 10), Rec(kBoxTag, 5, 0, 0, 50, 50),
                     Rec(kItemTag, 6, 0, 0, 10, 10),
                     Rec(MenuTag("what"), 7, 0, 0, 10, 10),  // no such kind: skipped
                     Rec(kItemTag, 8, 0, 0, 10, 10), Upup(), Rec(kItemTag, 9, 0, 0, 10, 10),
                     Upup(),  // at the root already: nothing changes
                     Rec(kItemTag, 10, 0, 0, 10, 10)});
  auto screen = Load("tree");
  ASSERT_NE(screen->root, nullptr);
  EXPECT_EQ(screen->root->id, 1);
  // The flat list keeps the file's order whatever the nesting and includes the root; only the
  // unknown 7 is absent.
  EXPECT_EQ(Ids(screen->controls), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
  EXPECT_EQ(Ids(screen->root->children), (std::vector<int32_t>{2, 3, 9, 10}));
  EXPECT_EQ(Ids(screen->FindControl(3)->children), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(Ids(screen->FindControl(5)->children), (std::vector<int32_t>{6, 8}));
}

TEST_F(MnuFileTest, ContainersNestedTooDeeplyLeaveTheScreenWithoutControls) {
  for (int levels : {64, 65}) {
    SCOPED_TRACE(levels);
    std::vector<S_mnu_record> records = {Rec(kMenuTagComp, 1, 0, 0, 800, 600)};
    for (int i = 0; i < levels; ++i) records.push_back(Rec(kBoxTag, 2 + i, 0, 0, 9, 9));
    WriteMenu("deep", records);
    auto screen = Load("deep");
    // With 64 nested boxes the screen has those and the root, 65 controls. One box more and
    // nothing is kept, not even the root or the levels that would have fitted.
    EXPECT_EQ(screen->controls.size(), levels == 64 ? 65u : 0u);
    EXPECT_EQ(screen->root != nullptr, levels == 64);
  }
}

TEST_F(MnuFileTest, APlainRootHoldsEveryRecordAndSitsOnTheMiddleScreen) {
  g_screen_mode = 2;
  g_hud.layout.offset_x = 400;
  WriteMenu("plain", {Rec(kMenuTagComp, 1, 10, 0, 800, 600), Rec(kItemTag, 2, 0, 0, 10, 10),
                      Rec(kItemTag, 3, 0, 0, 10, 10)});
  auto screen = Load("plain");
  EXPECT_EQ(Ids(screen->root->children), (std::vector<int32_t>{2, 3}));
  // The file's 10 plus the layout's offset of 400.
  EXPECT_FLOAT_EQ(screen->root->rel_x, 410.0f);
}

TEST_F(MnuFileTest, TheLanguagesFileComesFirstThenThePlainOne) {
  WriteMenu("x", {Rec(kMenuTagComp, 1, 0, 0, 800, 600)});
  WriteMenu("x_cz", {Rec(kMenuTagComp, 2, 0, 0, 800, 600)});
  WriteMenu("y", {Rec(kMenuTagComp, 3, 0, 0, 800, 600)});
  Write("tables\\menu\\z_cz.mnu", {1, 2, 3});  // damaged: no fall-back
  WriteMenu("z", {Rec(kMenuTagComp, 4, 0, 0, 800, 600)});
  // The first letter is in the low byte: 'c' is 0x63 and 'z' is 0x7A, which makes 0x7A63.
  const uint16_t cz = 'c' | 'z' << 8, en = 'e' | 'n' << 8;
  // The root's id tells which file was read. A language without its own file gets the plain one,
  // as "en" does for x and "cz" for y. A language file that exists but cannot be read leaves the
  // screen empty, although a good plain z is there.
  const struct {
    uint16_t language;
    const char* name;
    int32_t root;  // 0: no controls
  } cases[] = {{cz, "x", 2}, {en, "x", 1}, {0, "x", 1},    {cz, "y", 3},
               {cz, "z", 0}, {en, "z", 4}, {cz, "none", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.language));
    g_hud.current_language.code = c.language;
    auto screen = Load(c.name);
    EXPECT_EQ(screen->root ? screen->root->id : 0, c.root);
    EXPECT_EQ(screen->controls.size(), c.root ? 1u : 0u);
  }
  // An empty name and a null one both leave the screen without controls.
  auto none = Load("");
  none->LoadMnu(nullptr);
  EXPECT_TRUE(none->controls.empty());
}

TEST_F(MnuFileTest, CopiesStackBelowEachOtherAndGrowTheirFrame) {
  WriteMenu("rows", {Rec(kBoxTag, 1, 0, 0, 800, 600), Rec(kBoxTag, 10, 0, 100, 300, 40),
                     Rec(kItemTag, 1000, 0, 10, 200, 20), Upup(),
                     Rec(kItemTag, 50, 0, 500, 100, 20), Rec(kItemTag, 51, 0, 540, 100, 20)});
  auto screen = Load("rows");
  // Row 1000 starts at 10 and is 20 high, so the first copy belongs at 30. Each call returns the
  // place for the next one, 50, 70 and finally 90, and each copy is made from the one before it.
  float y = 30;
  for (int32_t k = 1; k <= 3; ++k)
    y = screen->CloneControlAt(y, 1000 + k - 1, 1000 + k, 10, 50, 0, 99);
  EXPECT_FLOAT_EQ(y, 90.0f);
  const C_menu_control* frame = screen->FindControl(10);
  EXPECT_EQ(Ids(frame->children), (std::vector<int32_t>{1000, 1001, 1002, 1003}));
  for (int32_t k = 1; k <= 3; ++k)
    EXPECT_FLOAT_EQ(screen->FindControl(1000 + k)->rel_y, 10.0f + 20 * k);
  // Three copies of 20 added to the original 40.
  EXPECT_FLOAT_EQ(frame->height, 100.0f);
  // Control 50 was named in the calls and moved down by the same 60, from 500. Control 51 was not
  // named and stays at 540, so a caller has to name what should give way.
  EXPECT_FLOAT_EQ(screen->FindControl(50)->rel_y, 560.0f);
  EXPECT_FLOAT_EQ(screen->FindControl(51)->rel_y, 540.0f);
  // The position comes back unchanged, so a chain of calls can carry on past a missing source.
  EXPECT_FLOAT_EQ(screen->CloneControlAt(7, 4242, 5000, 0, 0, 0, 0), 7.0f) << "no source";

  // Control 50 now lies at 560 and is 20 high, which puts its copy at 580.
  screen->CloneControl(50, 60, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(screen->FindControl(60)->rel_y, 580.0f) << "directly below its source";
  // The copy is placed right after its source among the children, ahead of 51, not at the end.
  EXPECT_EQ(Ids(screen->root->children), (std::vector<int32_t>{10, 50, 60, 51}));
}

}  // namespace
}  // namespace ui_test
