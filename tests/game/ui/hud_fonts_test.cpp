// The HUD's files and resources: the .gmf metrics and the language records
// (round trips, damaged files), reading the language records, loading the
// fonts with their suffix and character table, the HUD's textures and the
// dashboard dial.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/framework/profile.h"
#include "game/framework/text_db.h"
#include "game/ui/hud/font_atlas.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/texture_writer.h"
#include "tests/game/ui/ui_fixture.h"
#include "tests/support/hud_fonts.h"

namespace ui_test {
namespace {

// The textures here are 2x2 and one flat colour. The tests check names, flags and companions,
// never pixels, so a file only has to be one that the loader accepts.
std::vector<uint8_t> TinyTga() { return WriteTga32(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)); }
std::vector<uint8_t> TinyBmp() { return WriteBmp24(2, 2, std::vector<uint32_t>(4, 0xFF808080u)); }

class HudFontsTest : public UiTest {
protected:
  // Font n with the suffix: its atlas and metrics, the metrics marked by h0
  // (not read by the game) so a test can tell which file was read.
  void WriteFont(int font, const char* suffix, float mark) {
    // The default metrics are valid and the same for each font, so h0 is the only thing that tells
    // two files apart once they are loaded. Without the mark, a load from the wrong .gmf would go
    // unnoticed.
    S_font_metrics m = MakeFont({}).metrics;
    m.h0 = mark;
    // The names come from the game's own functions, so the test files land where LoadFonts looks:
    // font 0 with "cz" gives font0cz.tga and tables\font0cz.gmf.
    Write(FontTextureName(font, suffix), TinyTga());
    Write(FontMetricsName(font, suffix), SerializeFontMetrics(m));
  }
  // Goes through the serializer, so the file is well formed. Damaged records are written with
  // Write directly.
  void WriteRecord(const char* file, const S_language_record& r) {
    Write(file, SerializeLanguageRecord(r));
  }
};

// Both formats are tested the same way: a good file is parsed and written again to the same bytes,
// then broken copies are parsed into a filled record, which must come out unchanged.
TEST_F(HudFontsTest, FontAndLanguageFilesRoundTripAndDamageIsRefusedWhole) {
  S_font_metrics m = MakeFont({2, true}).metrics;
  m.h0 = std::numeric_limits<float>::quiet_NaN();  // not read: may hold anything
  const std::vector<uint8_t> gmf = SerializeFontMetrics(m);
  // 28 bytes of header and 256 glyph entries of 16 bytes: 28 + 4096 = 4124.
  ASSERT_EQ(gmf.size(), 4124u);
  S_font_metrics back;
  ASSERT_TRUE(ParseFontMetrics(gmf, back));
  // The bytes are compared instead of the fields because the NaN in h0 would not compare equal
  // even to itself.
  EXPECT_EQ(SerializeFontMetrics(back), gmf);

  S_language_record r = fixtures::PlainLanguageRecord('c', 'z', "cz");
  r.head[0] = 7;
  r.unread6[33] = 9;  // unread bytes are kept
  r.char_table[0xE8] = ComposedGlyph('c', kGlyphCaron, false);
  const std::vector<uint8_t> def = SerializeLanguageRecord(r);
  // The character table starts at byte 56 and holds 256 entries of two bytes: 56 + 512 = 568. The
  // 16 bytes of the font suffix lie right before it, from byte 40.
  ASSERT_EQ(def.size(), 568u);
  EXPECT_EQ(def[4], 'c');  // first letter first
  EXPECT_EQ(def[5], 'z');
  EXPECT_EQ(def[40], 'c');
  EXPECT_EQ(def[56 + 2 * 0xE8 + 1], 0x02);  // the accent in the entry's high byte
  S_language_record r_back;
  ASSERT_TRUE(ParseLanguageRecord(def, r_back));
  EXPECT_EQ(SerializeLanguageRecord(r_back), def);
  EXPECT_EQ(r_back.code, 0x7A63);  // first letter in the low byte

  // Returns a copy of the good file with one float replaced, so a refusal can only come from that
  // field. The shifts store the low byte first, whatever the byte order of the machine.
  auto with_float = [&](size_t offset, float f) {
    std::vector<uint8_t> b = gmf;
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(u >> (8 * i));
    return b;
  };
  struct GmfCase {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // One byte less and one byte more: the size has to match exactly, so trailing data is refused as
  // well as missing data.
  std::vector<uint8_t> shorter(gmf.begin(), gmf.end() - 1), longer = gmf;
  longer.push_back(0);
  // The width of 'A' is the last float of its entry: 28 + 16 * 65 + 12 = 1080. NaN passes in h0
  // but not in the line factor, so a new field needs a decision on whether it is checked.
  const GmfCase gmf_cases[] = {
      {"truncated", shorter},
      {"a byte too many", longer},
      {"line factor NaN", with_float(8, std::nanf(""))},
      {"a glyph width infinite", with_float(28 + 16 * 'A' + 12, INFINITY)},
  };
  for (const GmfCase& c : gmf_cases) {
    SCOPED_TRACE(c.what);
    // Starts as a good record, so a parser that fills in some fields before it finds the damage
    // would show up as changed bytes.
    S_font_metrics out = back;
    EXPECT_FALSE(ParseFontMetrics(c.bytes, out));
    EXPECT_EQ(SerializeFontMetrics(out), gmf);  // untouched
  }

  // Copies exactly 16 bytes, so the literals must be that long. "a.b" with twelve written zeros
  // and the literal's own terminator makes 16, while "abcdefghijklmnop" fills the field and leaves
  // no room for a terminator.
  auto with_suffix = [&](const char* bytes16) {
    std::vector<uint8_t> b = def;
    std::memcpy(b.data() + 40, bytes16, 16);
    return b;
  };
  // Two bytes less is one whole table entry, so the shortened file still has an even size and only
  // the length check can catch it.
  std::vector<uint8_t> def_short(def.begin(), def.end() - 2), def_long = def;
  def_long.push_back(0);
  const GmfCase def_cases[] = {
      {"truncated", def_short},
      {"a byte too many", def_long},
      {"suffix unterminated", with_suffix("abcdefghijklmnop")},
      {"suffix leaving the folder", with_suffix("\\..\\x\0\0\0\0\0\0\0\0\0\0")},
      {"suffix with a dot", with_suffix("a.b\0\0\0\0\0\0\0\0\0\0\0\0")},
  };
  for (const GmfCase& c : def_cases) {
    SCOPED_TRACE(c.what);
    S_language_record out = r_back;
    EXPECT_FALSE(ParseLanguageRecord(c.bytes, out));
    EXPECT_EQ(SerializeLanguageRecord(out), def);
  }
}

TEST_F(HudFontsTest, LanguageRecordsAreReadByCodeAndTheCzechOneAlways) {
  S_language_record en = fixtures::PlainLanguageRecord('e', 'n');
  // The English record has no suffix to know it by, so one changed table entry shows that it was
  // read.
  en.char_table[static_cast<unsigned char>('x')] = 'y';
  S_language_record cz = fixtures::PlainLanguageRecord('c', 'z', "cz");
  S_language_record de = fixtures::PlainLanguageRecord('d', 'e', "de");
  WriteRecord("tables\\lang_en.def", en);
  WriteRecord("tables\\lang_cz.def", cz);
  WriteRecord("tables\\lang_de.def", de);

  // One call fills two records: the current language by its code, and the Czech one whatever the
  // code is.
  g_hud.LoadLanguage(0);  // no code: English
  EXPECT_EQ(g_hud.current_language.char_table[static_cast<unsigned char>('x')], 'y');
  EXPECT_EQ(g_hud.GetLanguageCode(), 'e' | 'n' << 8);
  EXPECT_STREQ(g_hud.czech_language.font_suffix, "cz");

  g_hud.LoadLanguage(MakeLanguageCode('d', 'e'));
  EXPECT_STREQ(g_hud.current_language.font_suffix, "de");

  // A missing or damaged file leaves its record as it was.
  Remove("tables\\lang_cz.def");
  // Neither file is there now: no French one was written and the Czech one was removed. Both
  // records therefore keep what the earlier calls read.
  g_hud.LoadLanguage(MakeLanguageCode('f', 'r'));
  EXPECT_STREQ(g_hud.current_language.font_suffix, "de");
  EXPECT_STREQ(g_hud.czech_language.font_suffix, "cz");
  // 300 bytes instead of 568, so the parser refuses the file. The current record stays German
  // although English was asked for.
  Write("tables\\lang_en.def", std::vector<uint8_t>(300, 1));
  g_hud.LoadLanguage(MakeLanguageCode('e', 'n'));
  EXPECT_STREQ(g_hud.current_language.font_suffix, "de");
}

// Walks one font through several loads. The first argument of LoadFonts picks the record, false
// for the current language and true for the Czech one, and the second is the font's index.
TEST_F(HudFontsTest, FontsTakeTheSuffixAndKeepTheTableTheyWereLoadedWith) {
  S_language_record en = fixtures::PlainLanguageRecord('e', 'n');
  S_language_record cz = fixtures::PlainLanguageRecord('c', 'z', "cz");
  cz.char_table[0xE8] = ComposedGlyph('c', kGlyphCaron, false);
  WriteRecord("tables\\lang_en.def", en);
  WriteRecord("tables\\lang_cz.def", cz);
  WriteFont(0, "", 10.0f);
  WriteFont(0, "cz", 20.0f);
  g_hud.LoadLanguage(0);

  // An empty suffix: font0.tga and tables\font0.gmf.
  g_hud.LoadFonts(false, 0);
  ASSERT_NE(g_hud.fonts[0].texture, nullptr);
  EXPECT_EQ(g_hud.fonts[0].texture->GetName(), "font0.tga");
  EXPECT_EQ(g_hud.fonts[0].texture->GetFlags(), 2u);
  EXPECT_EQ(g_hud.fonts[0].metrics.h0, 10.0f);
  // In the plain record this byte stands for itself. The Czech record maps it to a composed glyph,
  // which makes it a good entry for telling the two tables apart.
  EXPECT_EQ(g_hud.fonts[0].char_table[0xE8], 0xE8);

  // The credits write with the Czech record, then go back.
  g_hud.LoadFonts(true, 0);
  EXPECT_EQ(g_hud.fonts[0].texture->GetName(), "font0cz.tga");
  EXPECT_EQ(g_hud.fonts[0].metrics.h0, 20.0f);
  EXPECT_EQ(g_hud.fonts[0].char_table[0xE8], cz.char_table[0xE8]);
  // Nothing of the Czech load may stay behind: metrics and table both return to those of the
  // current record.
  g_hud.LoadFonts(false, 0);
  EXPECT_EQ(g_hud.fonts[0].metrics.h0, 10.0f);
  EXPECT_EQ(g_hud.fonts[0].char_table[0xE8], 0xE8);

  // A language read later changes no loaded font until it is loaded again.
  en.char_table[static_cast<unsigned char>('a')] = 'b';
  WriteRecord("tables\\lang_en.def", en);
  g_hud.LoadLanguage(0);
  // The font has its own copy of the table, taken when it was loaded. Rereading the record does
  // not reach it, so code that changes the language must also load the fonts again.
  EXPECT_EQ(g_hud.fonts[0].char_table[static_cast<unsigned char>('a')], 'a');
  g_hud.LoadFonts(false, 0);
  EXPECT_EQ(g_hud.fonts[0].char_table[static_cast<unsigned char>('a')], 'b');

  // A .gmf that cannot be read leaves the metrics; the texture follows the name.
  Remove("tables\\font0.gmf");
  Write("tables\\font0cz.gmf", std::vector<uint8_t>(100, 0));
  g_hud.LoadFonts(true, 0);
  // The Czech metrics file has 100 bytes instead of 4124 and is refused. With font0.gmf removed
  // too, the 10 can only be what the last good load left in memory.
  EXPECT_EQ(g_hud.fonts[0].metrics.h0, 10.0f);
  EXPECT_EQ(g_hud.fonts[0].texture->GetName(), "font0cz.tga");
  // The valid indices are 0 to 3. There is nothing to compare afterwards; the two calls only have
  // to return without touching memory outside the array.
  g_hud.LoadFonts(false, 4);  // no such font: nothing
  g_hud.LoadFonts(false, -1);
}

TEST_F(HudFontsTest, ResourcesLoadWithTheirFlagsAndCompanionsAndAllGoAgain) {
  struct Texture {
    const char* name;
    const char* alpha;  // "" for none
    uint32_t flags;
    // A pointer to member, so one loop can check a different field of S_hud_textures for each row.
    Y3D_texture* S_hud_textures::*slot;
  };
  // The rows stand in the order in which the game loads the textures, which the list of expected
  // calls below repeats.
  const Texture textures[] = {
      {"logoplay.bmp", "", 0, &S_hud_textures::logo},
      {"2sight.bmp", "2sight+.bmp", 1028, &S_hud_textures::sight},
      {"racestart.bmp", "", 2, &S_hud_textures::race_start},
      {"racewrong.bmp", "", 0, &S_hud_textures::race_wrong},
      {"2blood.bmp", "2blood+.bmp", 4, &S_hud_textures::blood},
      {"1int.tga", "", 8, &S_hud_textures::interface},
      {"1numbers.tga", "", 2, &S_hud_textures::numbers},
      {"0textura.tga", "", 2, &S_hud_textures::textura},
      {"radarclp.bmp", "", 8, &S_hud_textures::radar_clip},
      {"2intbenal.tga", "", 8, &S_hud_textures::benal},
  };
  for (const Texture& t : textures) {
    const bool tga = std::string(t.name).ends_with(".tga");
    Write(std::string("Maps\\") + t.name, tga ? TinyTga() : TinyBmp());
    if (*t.alpha) Write(std::string("Maps\\") + t.alpha, TinyBmp());
  }
  // Font n is marked with its own index, so metrics read into the wrong font are noticed below.
  for (int font = 0; font < 4; ++font) WriteFont(font, "", static_cast<float>(font));
  g_ygraph->AddDirectory("Maps", 0);  // as the game has it
  // Set before the loading so that the check further down can see it being cleared.
  g_hud.ShowElements(0x40);
  g_hud.LoadResources();

  std::vector<std::string> order;
  // Only the main names are expected here: 2sight+.bmp and 2blood+.bmp come in as companions and
  // make no load call of their own.
  for (const S_ygraph_call& c : CallsOf(YGraphCall::kLoadTexture)) order.push_back(c.text);
  const std::vector<std::string> expected = {
      "logoplay.bmp", "2sight.bmp",   "racestart.bmp", "racewrong.bmp", "2blood.bmp",
      "1int.tga",     "1numbers.tga", "0textura.tga",  "radarclp.bmp",  "2intbenal.tga",
      "font0.tga",    "font1.tga",    "font2.tga",     "font3.tga"};
  EXPECT_EQ(order, expected);
  for (const Texture& t : textures) {
    SCOPED_TRACE(t.name);
    const Y3D_texture* loaded = g_hud.textures.*t.slot;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFlags(), t.flags);
    EXPECT_EQ(loaded->GetAlphaName(), t.alpha);
  }
  for (int font = 0; font < 4; ++font) EXPECT_EQ(g_hud.fonts[font].metrics.h0, font);
  EXPECT_FALSE(g_hud.IsShown(0x40));  // Reset follows the loading

  g_hud.FreeResources();
  // The live count finds a texture whose last pointer was dropped without a release, which the
  // null checks on the slots cannot show.
  EXPECT_EQ(Y3D_texture::LiveCount(), 0);
  EXPECT_EQ(g_hud.textures.sight, nullptr);
  EXPECT_EQ(g_hud.fonts[2].texture, nullptr);
}

TEST_F(HudFontsTest, TheDashboardDialFollowsTheNightAndTheSpeedUnit) {
  struct Case {
    bool night, mph;
    const char* dial;
    const char* companion;
  };
  // The night and the speed unit together choose the dial, while the companion depends on the
  // night alone.
  const Case cases[] = {
      {false, false, "2int.tga", "2intauto.tga"},
      {false, true, "2intmph.tga", "2intauto.tga"},
      {true, false, "2intnoc.tga", "2intauton.tga"},
      {true, true, "2intnocmph.tga", "2intauton.tga"},
  };
  // The six files exist from the start, so a wrong choice loads without trouble and shows up as a
  // wrong name.
  for (const char* name : {"2int.tga", "2intmph.tga", "2intnoc.tga", "2intnocmph.tga",
                           "2intauto.tga", "2intauton.tga"})
    Write(std::string("Maps\\") + name, TinyTga());
  g_ygraph->AddDirectory("Maps", 0);
  g_game->Init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dial);
    // LoadDashboardTextures takes the night from the mission and the unit from the profile, so
    // both must be set before the call. This is also why the game is initialised first.
    g_game->GetMission()->SetNightMission(c.night);
    g_profile.Options().switches[0] = c.mph ? 1 : 0;
    g_hud.LoadDashboardTextures();
    ASSERT_NE(g_hud.textures.dial, nullptr);
    EXPECT_EQ(g_hud.textures.dial->GetName(), c.dial);
    EXPECT_EQ(g_hud.textures.dial->GetFlags(), 8u);
    EXPECT_EQ(g_hud.textures.dial_companion->GetName(), c.companion);
  }
  // The profile is global and outlives this test, so the unit is put back for the tests that
  // follow.
  g_profile.Options().switches[0] = 0;
  g_hud.FreeResources();
  g_game->Done();
}

}  // namespace
}  // namespace ui_test
