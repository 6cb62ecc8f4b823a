// What the settings record switches in the engine, the video-memory callback
// and the W-buffer switch.
#include <gtest/gtest.h>

#include "game/framework/screen_metrics.h"
#include "game/shell/logo_clips.h"
#include "platform/media_file.h"
#include "platform/ygraph_image.h"
#include "tests/game/shell/shell_fixture.h"

// Checks how fields of the settings record become flags and start values for the graphics and
// sound drivers, and what the game does when video memory runs out. The plain tests call the
// conversion functions directly on a changed default record. Those on ShellTest need the fixture's
// drivers, files or message boxes and set up only the part they use, without running GameMain. The
// later tests cover message box answers, sizes derived from the screen and the playing of logo
// clips.
TEST(GameSetup, DisplayFlags) {
  struct Case {
    const char* what;
    void (*change)(S_setup_record&);
    uint32_t flags;
  };
  const Case cases[] = {
      {"defaults: suspend when inactive", [](S_setup_record&) {}, 0x10090 | 0x20},
      {"hw_tnl off changes nothing", [](S_setup_record& r) { r.hw_tnl = 0; }, 0x100B0},
      {"fullscreen", [](S_setup_record& r) { r.fullscreen = 1; }, 0x100B2},
      {"triple buffer", [](S_setup_record& r) { r.triple_buffer = 1; }, 0x100B4},
      {"vsync", [](S_setup_record& r) { r.vsync = 1; }, 0x101B0},
      {"antialias 2", [](S_setup_record& r) { r.antialias = 2; }, 0x110B0},
      {"antialias 4", [](S_setup_record& r) { r.antialias = 4; }, 0x120B0},
      {"antialias 3 adds nothing", [](S_setup_record& r) { r.antialias = 3; }, 0x100B0},
      {"multipass", [](S_setup_record& r) { r.multipass = 1; }, 0x140B0},
      {"clip always", [](S_setup_record& r) { r.clip_always = 1; }, 0x180B0},
      {"nothing optional", [](S_setup_record& r) { r.suspend_inactive = 0; }, 0x10090},
  };
  // Every case starts from a fresh default record, so a flag value differs from the default
  // 0x100B0 only by the one field changed. Vsync, for example, adds 0x100 and gives 0x101B0.
  for (const Case& c : cases) {
    S_setup_record r = DefaultSetupRecord();
    c.change(r);
    EXPECT_EQ(SetupDisplayFlags(r), c.flags) << c.what;
  }
}

// The speaker set picks one bit, 0x400 shifted left by its number: 1 gives 0x800 and 3 gives
// 0x2000. Software mixing and no_eax together add 0x30, and 0x2 is present in every case, so {1,
// 1, 1} gives 0x832.
TEST(GameSetup, SoundFlags) {
  struct Case {
    uint8_t speakers, sw_mixing, no_eax;
    uint32_t flags;
  };
  const Case cases[] = {
      {0, 0, 0, 0x402},  {1, 0, 0, 0x802}, {2, 0, 0, 0x1002},
      {3, 0, 0, 0x2002}, {1, 1, 1, 0x832}, {7, 1, 1, 0x32},  // an unknown speaker set adds nothing
      {7, 0, 0, 0x2},
  };
  for (const Case& c : cases) {
    S_setup_record r = DefaultSetupRecord();
    r.speakers = c.speakers;
    r.sw_mixing = c.sw_mixing;
    r.no_eax = c.no_eax;
    EXPECT_EQ(SetupSoundFlags(r), c.flags) << int(c.speakers);
  }
}

// The values are chosen so that a missing narrowing shows: 0xFF must arrive as -1, 0x110 as 0x10
// and 0x13C as 0x3C. The window starts at 50, 50, yet its right and bottom are the plain width and
// height, with no offset added.
TEST(GameSetup, YGraphInitRecord) {
  S_setup_record r = DefaultSetupRecord();
  r.adapter = 0xFF;  // signed when passed on
  r.width = 1024;
  r.height = 768;
  r.bpp = 0x110;  // the low byte goes on
  r.refresh = 0x13C;
  int instance_tag = 0;
  const S_ygraph_init init = MakeYGraphInit(r, &instance_tag);
  EXPECT_EQ(init.instance, &instance_tag);
  EXPECT_EQ(init.adapter, -1);
  EXPECT_EQ(init.window.left, 50);
  EXPECT_EQ(init.window.top, 50);
  EXPECT_EQ(init.window.right, 1024);
  EXPECT_EQ(init.window.bottom, 768);
  EXPECT_EQ(init.screen.left, 0);
  EXPECT_EQ(init.screen.right, 1024);
  EXPECT_EQ(init.screen.bottom, 768);
  EXPECT_EQ(init.bpp, 0x10);
  EXPECT_EQ(init.refresh, 0x3C);
  EXPECT_EQ(init.flags, SetupDisplayFlags(r));
  EXPECT_EQ(init.video_memory_callback, &VideoMemoryCallback);
}

// State 4 goes on only when the game asks for it and the settings allow it. With wbuffer 0 even
// SetWBuffer(true) leaves it at 0, and SetWBuffer(false) clears it in both cases.
TEST_F(ShellTest, WBufferFollowsTheSettings) {
  g_y3d_driver = Y3DGetDriver();
  S_setup_record record = DefaultSetupRecord();
  for (uint8_t allowed : {0, 1}) {
    record.wbuffer = allowed;
    ApplySetupGameOptions(record, g_game->GetOptions());
    g_game->SetWBuffer(true);
    EXPECT_EQ(g_y3d_driver->GetState(4), allowed) << int(allowed);
    g_game->SetWBuffer(false);
    EXPECT_EQ(g_y3d_driver->GetState(4), 0u);
  }
}

TEST_F(ShellTest, VideoMemoryOverflowStoresSaferSettingsAndEndsWithFailure) {
  InitGraphics();
  // Both fields are set away from what the test looks for later: true-colour textures must be
  // switched off in the stored record, while the width of 1600 must come through unchanged.
  g_setup.tex_truecolor = 1;
  g_setup.width = 1600;
  EXPECT_TRUE(ygraph_test::RaiseVideoMemory(yres::kNotLoaded));  // other codes are ignored
  EXPECT_TRUE(shell_.log.empty());

  EXPECT_TRUE(ygraph_test::RaiseVideoMemory(yres::kOutOfMemory));
  // The order matters. The safer record is stored before the box is shown, so it is kept even if
  // the process is ended while the box is open. ExitProcess is only recorded here, which is why
  // the callback returns and the test can go on.
  EXPECT_EQ(shell_.log, Log({"VideoMemoryCallback", "RegSetValue VX3D_setup 63", "YGraph::Clear",
                             "YGraph::Flip", "MessageBox error: #8888\r\nVideo memory overflow...",
                             "YGraph::Close", "ExitProcess 1"}));
  EXPECT_NE(shell_.exit_codes, std::vector<int>{0});
  S_setup_record stored = DefaultSetupRecord();
  const auto bytes = StoredRecord();
  ASSERT_TRUE(stored.FromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(stored.tex_truecolor, 0);
  EXPECT_EQ(stored.width, 1600u);
  ASSERT_EQ(boxes_.Log().size(), 1u);
  EXPECT_EQ(boxes_.Log()[0].caption, "");
  EXPECT_EQ(boxes_.Log()[0].icon, BoxIcon::kError);
  EXPECT_EQ(boxes_.Log()[0].owner, GetYGraph()->GetHWND());
  EXPECT_FALSE(GetYGraph()->IsInitialized());
}

// The result depends on the answer: yes and retry give 1, no gives 0, cancel gives 2, and OK gives
// -1 whichever buttons were shown with it.
TEST_F(ShellTest, MessageBoxKindsAndAnswers) {
  struct Case {
    int kind;
    BoxAnswer answer;
    BoxButtons buttons;
    int result;
  };
  const Case cases[] = {
      {0, BoxAnswer::kOk, BoxButtons::kOk, -1},
      {1, BoxAnswer::kYes, BoxButtons::kYesNo, 1},
      {1, BoxAnswer::kNo, BoxButtons::kYesNo, 0},
      {2, BoxAnswer::kCancel, BoxButtons::kYesNoCancel, 2},
      {3, BoxAnswer::kRetry, BoxButtons::kRetryCancel, 1},
      {4, BoxAnswer::kOk, BoxButtons::kOkCancel, -1},
      {4, BoxAnswer::kCancel, BoxButtons::kOkCancel, 2},
  };
  for (const Case& c : cases) {
    // The answer must be queued before the call, since the box takes it while ShowMessageBox runs.
    boxes_.QueueAnswer(c.answer);
    EXPECT_EQ(ShowMessageBox("text", "caption", c.kind), c.result) << c.kind;
    EXPECT_EQ(boxes_.Log().back().buttons, c.buttons);
    EXPECT_EQ(boxes_.Log().back().icon, BoxIcon::kNone);
    EXPECT_EQ(boxes_.Log().back().owner, nullptr);  // no window yet
  }
}

// At a screen height of 600 a 704 x 400 clip keeps the height 455 (800 * 400 / 704, rounded) at
// all three widths. On the 1300 wide screen it is therefore not scaled to its 650 wide half, which
// would give a height of 369.
TEST(LogoClips, FitToTheScreen) {
  struct Case {
    int32_t w, h;
    float nw, nh;
    S_logo_rect rect;
  };
  const Case cases[] = {
      {800, 600, 704, 400, {0, 72, 800, 455}},  // bars of 72 above and below
      {800, 600, 800, 600, {0, 0, 800, 600}},
      {1300, 600, 704, 400, {0, 72, 650, 455}},    // more than twice as wide: left half
      {2400, 600, 704, 400, {800, 72, 800, 455}},  // more than three times: middle third
  };
  for (const Case& c : cases) {
    const S_logo_rect r = LogoRect(c.w, c.h, c.nw, c.nh);
    EXPECT_EQ(r.x, c.rect.x);
    EXPECT_EQ(r.y, c.rect.y);
    EXPECT_EQ(r.width, c.rect.width);
    EXPECT_EQ(r.height, c.rect.height);
  }
}

// The first word is the value passed in; the others are whole-number divisions of the screen size.
// At 1280 x 1024 they are 85, 51, 51 and 25.
TEST_F(ShellTest, ScreenMetricsFollowTheScreenSize) {
  S_screen_metrics m;
  ScreenMetricsInit(&m, 7);  // no graphics yet: a 0 x 0 screen
  EXPECT_EQ(m.words[0], 7);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(m.words[i], 0) << i;

  struct Case {
    int32_t w, h;
    int32_t words[5];  // value, W / 15, H / 20, W / 25, H / 40
  };
  const Case cases[] = {
      {800, 600, {0, 53, 30, 32, 15}},
      {1280, 1024, {0, 85, 51, 51, 25}},
      {14, 19, {0, 0, 0, 0, 0}},  // divisions drop the remainder
      {3840, 1024, {0, 256, 51, 153, 25}},
  };
  // Without this pointer the function would go on seeing a 0 x 0 screen, as in the first call
  // above.
  g_ygraph = GetYGraph();
  for (const Case& c : cases) {
    S_ygraph_init init;
    init.window = {50, 50, c.w, c.h};
    init.screen = {0, 0, c.w, c.h};
    ASSERT_EQ(g_ygraph->Init(&init), 0);
    ScreenMetricsInit(&m, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.words[i], c.words[i]) << c.w << "x" << c.h << " " << i;
  }
  ScreenMetricsInit(nullptr, 0);  // no record: nothing
}

TEST_F(ShellTest, LogoClipPlaysToItsEndOrIsSkipped) {
  InitGraphics();
  const std::vector<uint8_t> clip = WriteMediaHeader(2500, 320, 240);
  // The clip bytes are copied by range, and the damaged ones below are given with their length,
  // because both may hold zero bytes, at which a plain C string would end.
  prog_.Write("logo2.bik", std::string(clip.begin(), clip.end()));
  // A damaged avi gives way to the bik; without one the clip is skipped.
  prog_.Write("logo3.avi", std::string("KVMD\x09\0\0\0\0\0\0\0\0\0\0\0", 16));
  prog_.Write("logo4.avi", std::string("KVMD\x09\0\0\0\0\0\0\0\0\0\0\0", 16));
  prog_.Write("logo4.bik", std::string(clip.begin(), clip.end()));
  EXPECT_TRUE(ShowLogos("logo2.", 704, 400));  // the dot is not doubled
  EXPECT_TRUE(ShowLogos("logo4", 704, 400));
  EXPECT_FALSE(ShowLogos("logo1", 800, 600));
  EXPECT_FALSE(ShowLogos("logo3", 800, 600));
  // Neither the clips that played nor those that were skipped may leave an image behind.
  EXPECT_EQ(YGraph_image::LiveCount(), 0);
}
