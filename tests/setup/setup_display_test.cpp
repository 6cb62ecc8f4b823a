// Video memory, detection, adapters, the mode table and the lists built from it.
#include <gtest/gtest.h>

#include <optional>

#include "tests/setup/setup_fixture.h"

namespace {

// A found record, so that nothing is detected at start.
S_setup_record Found(uint32_t w, uint32_t h, uint32_t bpp) {
  S_setup_record r = DefaultSetupRecord();
  r.width = w;
  r.height = h;
  r.bpp = bpp;
  // Full screen keeps the depth and refresh lists usable, and makes the full-screen sample flags
  // the ones that count for antialiasing.
  r.fullscreen = 1;
  return r;
}

}  // namespace

TEST(SetupDetection, RowsByVideoMemoryRoundedUpToAPowerOfTwo) {
  struct Case {
    std::optional<uint64_t> bytes;
    // The size the dialog should work with, after cutting to whole megabytes and rounding up to a
    // power of two.
    int mb;
    uint32_t w, h, bpp;
    uint8_t low_detail, compressed, truecolor, lightmap_truecolor;
  };
  const uint64_t MB = 1 << 20;
  // Bytes are first cut to whole megabytes, then rounded up. One byte less than 9 MB counts as 8
  // and stays 8, a full 9 MB becomes 16, and 65 becomes 128. Half a megabyte cuts to 0 and rounds
  // to 1, while 0 is left for a failed query. 2 to the power 62 bytes would be 2 to the power 42
  // MB, so the result stops at 1 << 30, the largest power of two that a 32-bit int holds.
  const Case cases[] = {
      {std::nullopt, 0, 640, 480, 16, 1, 1, 0, 0},  // the query fails
      {MB / 2, 1, 640, 480, 16, 1, 1, 0, 0},
      {8 * MB, 8, 640, 480, 16, 1, 1, 0, 0},
      {9 * MB - 1, 8, 640, 480, 16, 1, 1, 0, 0},  // whole MB only
      {9 * MB, 16, 800, 600, 16, 1, 1, 0, 1},
      {16 * MB, 16, 800, 600, 16, 1, 1, 0, 1},
      {30 * MB, 32, 800, 600, 32, 0, 1, 0, 1},
      {64 * MB, 64, 1024, 768, 32, 0, 1, 0, 1},
      {65 * MB, 128, 1280, 1024, 32, 0, 0, 1, 1},
      {uint64_t{1} << 62, 1 << 30, 1280, 1024, 32, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mb);
    DisplayTable table = DefaultDisplayTable();
    table.video_memory_bytes = c.bytes;
    SetupFixture f(table);
    SetupDialog& d = f.Open();
    EXPECT_EQ(d.VideoMemoryMB(), c.mb);
    const S_setup_record& r = d.Record();
    // The last two rows keep 1280 x 1024 as a window because the default table's desktop is
    // larger. On a desktop of exactly that size the new record would get 1152 x 864.
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
    EXPECT_EQ(r.bpp, c.bpp);
    EXPECT_EQ(r.tex_low_detail, c.low_detail);
    EXPECT_EQ(r.tex_compressed, c.compressed);
    EXPECT_EQ(r.tex_truecolor, c.truecolor);
    EXPECT_EQ(r.lightmap_truecolor, c.lightmap_truecolor);
    EXPECT_EQ(r.fullscreen, 0);  // a new record asks for a window
    EXPECT_EQ(r.hw_tnl, 1);
    EXPECT_EQ(r.suspend_inactive, 1);
    EXPECT_EQ(r.refresh, 0u);
    // The label shows the rounded size, not the number the display reported.
    EXPECT_EQ(d.Control(kIdVideoMemory)->text, "VRAM: " + std::to_string(c.mb) + "MB");
  }
}

TEST(SetupDetection, ButtonSetsTheProposalAndKeepsTheOtherFields) {
  SetupFixture f;
  // The stored values are chosen so that the button's effect shows. Size, multipass, hw_tnl,
  // vsync, no_sound and antialias differ from the proposal and must change; triple_buffer, no_eax,
  // speakers, language and option_density must survive.
  S_setup_record stored = Found(640, 480, 16);
  stored.multipass = 1;
  stored.hw_tnl = 0;
  stored.vsync = 1;
  stored.no_sound = 1;
  stored.antialias = 4;
  stored.triple_buffer = 1;
  stored.no_eax = 0;
  stored.speakers = 3;
  stored.language = 2;
  stored.option_density = 5;
  f.store.PutRecord(stored);
  SetupDialog& d = f.Open();
  ASSERT_TRUE(d.RecordFound());
  EXPECT_EQ(d.Record().width, 640u);  // no detection with a record

  // Detection runs here because the button asks for it. Opening the dialog did not run it, since a
  // valid record was found.
  ASSERT_TRUE(d.UserClick(kIdAutodetect));
  const S_setup_record& r = d.Record();
  EXPECT_EQ(r.width, 1280u);
  EXPECT_EQ(r.multipass, 0);
  EXPECT_EQ(r.hw_tnl, 1);
  EXPECT_EQ(r.vsync, 0);
  EXPECT_EQ(r.no_sound, 0);
  EXPECT_EQ(r.antialias, 0);
  EXPECT_EQ(r.triple_buffer, 1);
  EXPECT_EQ(r.no_eax, 0);
  EXPECT_EQ(r.speakers, 3);
  EXPECT_EQ(r.language, 2u);
  EXPECT_EQ(r.option_density, 5);
  // The lists and boxes have to follow the new record, or the person would see the old settings
  // and save the new ones.
  EXPECT_EQ(d.SelectedText(kIdResolution), "1280 x 1024");
  EXPECT_TRUE(f.Checked(kIdHwTnl));
  EXPECT_FALSE(f.Checked(kIdMultipass));
}

TEST(SetupAdapters, OutOfRangeIndexFallsBackToTheFirst) {
  DisplayTableAdapter a = MakeAdapter("First", {{800, 600, 60, kFormatX8R8G8B8}});
  // The version packs four 16-bit numbers, the highest first: 1, 2, 3 and 4. The label pads the
  // second and third to two digits and the last to four, which gives 1.02.03.0004.
  a.id.driver_version = (uint64_t{1} << 48) | (uint64_t{2} << 32) | (uint64_t{3} << 16) | 4;
  DisplayTableAdapter b = MakeAdapter("Second", {{1024, 768, 60, kFormatX8R8G8B8}});
  struct Case {
    uint8_t stored;
    uint8_t adapter;
    const char* selected;
  };
  // With two adapters the valid indexes are 0 and 1. Both 5 and 0xFF fall back to 0, and 1 is
  // kept. The record itself is corrected, not just the list, so a later save would store the
  // corrected index.
  for (const Case& c : {Case{5, 0, "First"}, Case{0xFF, 0, "First"}, Case{1, 1, "Second"}}) {
    SCOPED_TRACE(int(c.stored));
    SetupFixture f(MakeTable({a, b}, 64));
    S_setup_record r = Found(800, 600, 32);
    r.adapter = c.stored;
    f.store.PutRecord(r);
    SetupDialog& d = f.Open();
    EXPECT_EQ(d.Record().adapter, c.adapter);
    EXPECT_EQ(d.SelectedText(kIdAdapter), c.selected);
    EXPECT_EQ(ItemTexts(d, kIdAdapter), (std::vector<std::string>{"First", "Second"}));
  }

  // Choosing an adapter rebuilds its information and resolutions.
  SetupFixture f(MakeTable({a, b}, 64));
  f.store.PutRecord(Found(800, 600, 32));
  SetupDialog& d = f.Open();
  EXPECT_EQ(d.Control(kIdDriverVersion)->text, "Driver version: 1.02.03.0004");
  // The second argument is the position in the list, counted from 0, so this picks "Second".
  ASSERT_TRUE(d.UserSelect(kIdAdapter, 1));
  EXPECT_EQ(d.Record().adapter, 1);
  EXPECT_EQ(ItemTexts(d, kIdResolution), (std::vector<std::string>{"1024 x  768"}));
  EXPECT_EQ(d.SelectedText(kIdResolution), "");  // 800 x 600 does not exist there
}

TEST(SetupAdapters, FailedIdentifierLeavesTheAdapterOut) {
  DisplayTableAdapter a = MakeAdapter("Broken", {{800, 600, 60, kFormatX8R8G8B8}});
  // The adapter still has a readable mode; its identifier is the one thing that fails.
  a.identifier_ok = false;
  DisplayTableAdapter b = MakeAdapter("Working", {{800, 600, 60, kFormatX8R8G8B8}});
  SetupFixture f(MakeTable({a, b}, 64));
  f.store.PutRecord(Found(800, 600, 32));
  SetupDialog& d = f.Open();
  EXPECT_EQ(ItemTexts(d, kIdAdapter), std::vector<std::string>{"Working"});
  // The record's index counts the display's adapters, not the rows of the list. Index 0 therefore
  // still means "Broken", although "Working" is the first row.
  EXPECT_EQ(d.Control(kIdDriverVersion)->text, "");  // adapter 0 cannot identify itself
}

TEST(SetupAdapters, NoDisplayIsAFatalErrorAndWritesNothing) {
  DisplayTable table = DefaultDisplayTable();
  table.available = false;
  SetupFixture f(table);
  SetupDialog& d = f.Open();
  EXPECT_TRUE(d.Ended());
  // The result is 0, the same as after a successful save, so a caller must look at FatalErrorShown
  // to tell the two apart.
  EXPECT_EQ(d.Result(), 0);
  EXPECT_TRUE(d.FatalErrorShown());
  EXPECT_EQ(
      f.messages.errors,
      std::vector<std::string>{"Setup error|DirectX : Display devices could not be enumerated."});
  EXPECT_EQ(f.store.Writes(), 0);
}

// Modes of the same size share one entry, whose caps collect what the formats add: 1 for a 16-bit
// format, 2 for a 32-bit one, and the sample flags found for that format. Entries keep the order
// in which their sizes first appear, and only the list shown to the person is sorted.
TEST(SetupModes, TableMergesFormatsPerResolutionAndListIsSorted) {
  DisplayTableAdapter a;
  a.id.description = "A";
  a.modes = {
      {{1600, 1200, 60, kFormatX8R8G8B8}, true},
      {{640, 480, 60, kFormatR5G6B5}, true},
      {{640, 480, 75, kFormatA8R8G8B8}, true},
      {{800, 600, 60, 20}, true},                 // a format the program does not know
      {{1024, 768, 60, kFormatX8R8G8B8}, false},  // cannot be read
      {{1024, 768, 60, kFormatX1R5G5B5}, true},
  };
  // Sample support is recorded per format, not per mode. kFormatX1R5G5B5 gets none here, so its
  // resolution ends up with no sample flags.
  a.multisample[kFormatX8R8G8B8] = kAllSamples;
  a.multisample[kFormatA8R8G8B8] = kSamples2Fullscreen;
  a.multisample[kFormatR5G6B5] = kSamples2Windowed;
  SetupFixture f(MakeTable({a}, 64));
  f.store.PutRecord(Found(1024, 768, 16));
  SetupDialog& d = f.Open();

  const auto& m = d.Modes();
  // Six modes leave three entries: both 640 x 480 modes merge, and 800 x 600 has no format the
  // program knows.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].width, 1600);
  EXPECT_EQ(m[0].caps, 2u | kAllSamples);
  EXPECT_EQ(m[1].width, 640);
  // kFormatR5G6B5 brings 1 and the windowed flag, kFormatA8R8G8B8 brings 2 and the full-screen
  // flag.
  EXPECT_EQ(m[1].caps, 1u | 2u | kSamples2Fullscreen | kSamples2Windowed);
  EXPECT_EQ(m[2].width, 1024);
  // The 32-bit mode of this size cannot be read, so it must not add a 2; the 16-bit mode alone
  // makes the entry.
  EXPECT_EQ(m[2].caps, 1u);
  EXPECT_EQ(ItemTexts(d, kIdResolution),
            (std::vector<std::string>{" 640 x  480", "1024 x  768", "1600 x 1200"}));
  EXPECT_EQ(d.SelectedText(kIdResolution), "1024 x  768");

  // Items point at their own entries whatever the sorting did.
  ASSERT_TRUE(f.Select(kIdResolution, "1600 x 1200"));
  // The entry for 1600 x 1200 is first in the table and last in the list. Using the list position
  // as a table index would pick 1024 x 768 instead.
  EXPECT_EQ(d.Record().width, 1600u);
  EXPECT_EQ(d.Record().height, 1200u);
  EXPECT_EQ(d.Record().bpp, 32u);  // only 32 bits there
  ASSERT_TRUE(f.Select(kIdResolution, " 640 x  480"));
  EXPECT_EQ(d.Record().width, 640u);
}

TEST(SetupModes, TableHoldsAtMost256Resolutions) {
  std::vector<DisplayMode> modes;
  // The widths run from 640 to 939, all different, so no two modes merge and the limit itself is
  // what stops the table.
  for (uint32_t i = 0; i < 300; ++i) modes.push_back({640 + i, 480, 60, kFormatX8R8G8B8});
  SetupFixture f(MakeTable({MakeAdapter("A", modes)}, 64));
  SetupDialog& d = f.Open();
  EXPECT_EQ(d.Modes().size(), kMaxModeEntries);
  EXPECT_EQ(d.Control(kIdResolution)->items.size(), kMaxModeEntries);
}

TEST(SetupModes, DepthFollowsTheFormatsOfTheResolution) {
  struct Case {
    std::vector<uint32_t> formats;
    uint32_t stored_bpp;
    std::vector<std::string> items;
    const char* selected;
    uint32_t bpp;
  };
  // A stored depth that the resolution lacks is replaced by the one it has: 32 becomes 16 in the
  // first case and 16 becomes 32 in the second. With both on offer the stored depth stays.
  const Case cases[] = {
      {{kFormatR5G6B5}, 32, {"16"}, "16", 16},
      {{kFormatX8R8G8B8}, 16, {"32"}, "32", 32},
      {{kFormatR5G6B5, kFormatX8R8G8B8}, 32, {"16", "32"}, "32", 32},
      {{kFormatR5G6B5, kFormatX8R8G8B8}, 16, {"16", "32"}, "16", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored_bpp);
    std::vector<DisplayMode> modes;
    // One mode per format at the same size, so the formats end up in a single entry.
    for (uint32_t fmt : c.formats) modes.push_back({800, 600, 60, fmt});
    SetupFixture f(MakeTable({MakeAdapter("A", modes)}, 64));
    f.store.PutRecord(Found(800, 600, c.stored_bpp));
    SetupDialog& d = f.Open();
    EXPECT_EQ(ItemTexts(d, kIdDepth), c.items);
    EXPECT_EQ(d.SelectedText(kIdDepth), c.selected);
    EXPECT_EQ(d.Record().bpp, c.bpp);
  }
}

TEST(SetupModes, RefreshListOffersTheRatesOfResolutionAndDepth) {
  std::vector<DisplayMode> modes = {
      {800, 600, 60, kFormatX8R8G8B8},   {800, 600, 75, kFormatX8R8G8B8},
      {800, 600, 0, kFormatX8R8G8B8},     // no rate: not listed
      {800, 600, 85, kFormatR5G6B5},      // other depth
      {1024, 768, 100, kFormatX8R8G8B8},  // other resolution
  };
  struct Case {
    uint32_t stored;
    const char* selected;
    uint32_t refresh;
  };
  // 75 Hz is offered at 800 x 600 in 32 bits and is kept. 70 Hz does not exist at all, and 85 Hz
  // exists only in 16 bits; both select "Default" and set the record to 0.
  for (const Case& c : {Case{75, "75 Hz", 75}, Case{70, "Default", 0}, Case{85, "Default", 0}}) {
    SCOPED_TRACE(c.stored);
    SetupFixture f(MakeTable({MakeAdapter("A", modes)}, 64));
    S_setup_record r = Found(800, 600, 32);
    r.refresh = c.stored;
    f.store.PutRecord(r);
    SetupDialog& d = f.Open();
    EXPECT_EQ(ItemTexts(d, kIdRefresh), (std::vector<std::string>{"Default", "60 Hz", "75 Hz"}));
    EXPECT_EQ(d.SelectedText(kIdRefresh), c.selected);
    EXPECT_EQ(d.Record().refresh, c.refresh);
  }

  SetupFixture f(MakeTable({MakeAdapter("A", modes)}, 64));
  f.store.PutRecord(Found(800, 600, 32));
  SetupDialog& d = f.Open();
  ASSERT_TRUE(f.Select(kIdRefresh, "60 Hz"));
  EXPECT_EQ(d.Record().refresh, 60u);
  ASSERT_TRUE(f.Select(kIdRefresh, "Default"));
  // "Default" is stored as a refresh of 0, which is also why a mode that reports 0 is not listed
  // as a rate.
  EXPECT_EQ(d.Record().refresh, 0u);
  // Another depth rebuilds nothing until the resolution is chosen again.
  ASSERT_TRUE(f.Select(kIdDepth, "16"));
  EXPECT_EQ(d.Record().bpp, 16u);
  // Choosing the same resolution again is enough to rebuild the list, now for 16 bits: 85 Hz is
  // the one rate with that depth.
  ASSERT_TRUE(f.Select(kIdResolution, " 800 x  600"));
  EXPECT_EQ(ItemTexts(d, kIdRefresh), (std::vector<std::string>{"Default", "85 Hz"}));
}

TEST(SetupModes, AntialiasingOffersWhatTheModeSupports) {
  struct Case {
    uint8_t fullscreen;
    uint32_t samples;
    uint8_t stored;
    std::vector<std::string> items;
    const char* selected;
  };
  // Full screen and window have their own sample flags, and only those of the record's mode count.
  // Windowed flags alone therefore offer nothing but " OFF" in full screen, while the same flags
  // offer both levels in a window.
  const Case cases[] = {
      {1, kSamples2Fullscreen, 4, {" OFF", " 2x"}, " OFF"},
      {1, kSamples2Fullscreen, 2, {" OFF", " 2x"}, " 2x"},
      {1, kAllSamples, 4, {" OFF", " 2x", " 4x"}, " 4x"},
      {1, kSamples2Windowed | kSamples4Windowed, 2, {" OFF"}, " OFF"},
      {0, kSamples2Windowed | kSamples4Windowed, 2, {" OFF", " 2x", " 4x"}, " 2x"},
      {0, kAllSamples, 0, {" OFF", " 2x", " 4x"}, " OFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int(c.fullscreen) << " " << c.samples << " " << int(c.stored));
    SetupFixture f(MakeTable({MakeAdapter("A", {{800, 600, 60, kFormatX8R8G8B8}}, c.samples)}, 64));
    S_setup_record r = Found(800, 600, 32);
    r.fullscreen = c.fullscreen;
    r.antialias = c.stored;
    f.store.PutRecord(r);
    SetupDialog& d = f.Open();
    EXPECT_EQ(ItemTexts(d, kIdAntialias), c.items);
    EXPECT_EQ(d.SelectedText(kIdAntialias), c.selected);
    // In the first case the list shows " OFF" while the record still holds 4, so the list cannot
    // be used to read the setting.
    EXPECT_EQ(d.Record().antialias, c.stored);  // kept until the person picks an item
  }

  SetupFixture f(
      MakeTable({MakeAdapter("A", {{800, 600, 60, kFormatX8R8G8B8}}, kSamples2Fullscreen)}, 64));
  S_setup_record r = Found(800, 600, 32);
  r.antialias = 4;
  f.store.PutRecord(r);
  SetupDialog& d = f.Open();
  // Picking an item does write the record: the 4 that this mode does not support gives way to 2.
  ASSERT_TRUE(f.Select(kIdAntialias, " 2x"));
  EXPECT_EQ(d.Record().antialias, 2);
  ASSERT_TRUE(f.Select(kIdAntialias, " OFF"));
  EXPECT_EQ(d.Record().antialias, 0);
}

TEST(SetupModes, ResolutionWithoutEntryLeavesDepthEmpty) {
  SetupFixture f(MakeTable({MakeAdapter("A", {{800, 600, 60, kFormatX8R8G8B8}})}, 256));
  f.store.PutRecord(Found(1280, 1024, 32));  // a record of another display
  SetupDialog& d = f.Open();
  // The stored size is kept although this adapter has no such mode. Without an entry there are no
  // formats to list, so the depth list stays empty and antialiasing offers just " OFF".
  EXPECT_EQ(d.Record().width, 1280u);
  EXPECT_EQ(d.SelectedText(kIdResolution), "");
  EXPECT_TRUE(ItemTexts(d, kIdDepth).empty());
  EXPECT_EQ(ItemTexts(d, kIdAntialias), std::vector<std::string>{" OFF"});
}

TEST(SetupWBuffer, WithoutTheCapabilityTheBoxIsClearedAndDisabled) {
  struct Case {
    bool caps_ok, wbuffer, supported;
  };
  // The box is disabled only when the capabilities can be read and say no. When the query fails,
  // as in the last case, support is assumed even though the flag is false.
  for (const Case& c :
       {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
    SCOPED_TRACE(::testing::Message() << c.caps_ok << c.wbuffer);
    DisplayTable table = DefaultDisplayTable();
    table.adapters[0].caps_ok = c.caps_ok;
    table.adapters[0].wbuffer = c.wbuffer;
    SetupFixture f(table);
    f.store.PutRecord(Found(800, 600, 32));  // wbuffer 1
    SetupDialog& d = f.Open();
    EXPECT_EQ(d.WBufferSupported(), c.supported);
    EXPECT_EQ(d.Record().wbuffer, c.supported ? 1 : 0);
    EXPECT_EQ(f.Checked(kIdWBuffer), c.supported);
    EXPECT_EQ(f.Enabled(kIdWBuffer), c.supported);
    // CanUse also needs the section to be open; without this click it would be false in all three
    // cases and prove nothing about the capability.
    ASSERT_TRUE(d.UserClick(kIdExpert));
    EXPECT_EQ(d.CanUse(kIdWBuffer), c.supported);
    ASSERT_TRUE(d.UserClick(kIdSave));
    // Byte 38 is wbuffer in the record layout, so the cleared value also reaches the store.
    EXPECT_EQ((*f.store.Stored())[38], c.supported ? 1 : 0);
  }
}

// A record made on a fresh machine asks for a window below the desktop (the
// display's largest mode), so a first run does not take the whole screen;
// the Autodetect button still asks for the full screen at the detected size.
TEST(SetupDetection, ANewRecordAsksForAWindowBelowTheDesktop) {
  struct Case {
    uint32_t desktop_w, desktop_h;
    uint32_t w, h;  // the new record's window
  };
  // With 128 MB the detected size is 1280 x 1024. It is kept if it is smaller than the desktop;
  // otherwise the next smaller mode is taken, so a 1024 x 768 desktop gives 800 x 600.
  const Case cases[] = {
      {1600, 1200, 1280, 1024},  // the detected size fits: kept
      {1280, 1024, 1152, 864},   // the detected size is the desktop's: the next below
      {1024, 768, 800, 600},
      {640, 480, 640, 480},  // nothing below: the desktop's own size
  };
  const uint32_t sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},
                               {1152, 864},  {1280, 1024}, {1600, 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktop_w) + "x" + std::to_string(c.desktop_h));
    // Only sizes that fit the desktop become modes, so the largest one in the table is the desktop
    // size the dialog works out.
    std::vector<DisplayMode> modes;
    for (const auto& sz : sizes)
      if (sz[0] <= c.desktop_w && sz[1] <= c.desktop_h)
        modes.push_back({sz[0], sz[1], 60, kFormatX8R8G8B8});
    SetupFixture f(MakeTable({MakeAdapter("desk", modes)}, 128));
    SetupDialog& d = f.Open();
    EXPECT_EQ(d.Record().fullscreen, 0);
    EXPECT_EQ(d.Record().width, c.w);
    EXPECT_EQ(d.Record().height, c.h);
    EXPECT_FALSE(f.Checked(kIdFullscreen));

    ASSERT_TRUE(d.UserClick(kIdAutodetect));
    EXPECT_EQ(d.Record().fullscreen, 1);
    // The button proposes the size for the video memory without looking at the desktop: the width
    // is 1280 even in the 640 x 480 case.
    EXPECT_EQ(d.Record().width, 1280u);
  }

  // A stored record is taken as it is.
  SetupFixture stored;
  S_setup_record r = DefaultSetupRecord();
  r.width = 1600;
  r.height = 1200;
  r.fullscreen = 1;
  stored.store.PutRecord(r);
  EXPECT_EQ(stored.Open().Record().fullscreen, 1);
  // Reads the dialog that the line above opened. Calling Open again would build a new one and read
  // the store once more.
  EXPECT_EQ(stored.dialog->Record().width, 1600u);
}

