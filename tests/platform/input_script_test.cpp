/*
 * Checks how script text becomes input. The parser turns lines into defaults, devices and frames,
 * and leaves its output unchanged when it fails; the loader feeds it from a file. The shared feed
 * then hands out one frame per Latch, repeating a frame as often as its count says, moving the
 * clock on by the frame's time and deciding when a quit is due. Because the feed is global, the
 * tests that set an end or request a quit also reset it.
 */
#include "platform/input_script.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/scan_codes.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

// A failed parse is reported but does not stop the test, so the caller goes on with a default-made
// script.
S_input_script MustParse(std::string_view text) {
  S_input_script s;
  std::string error;
  EXPECT_TRUE(ParseInputScript(text, s, error)) << error;
  return s;
}

TEST(InputScript, ReadsEveryField) {
  S_input_script s = MustParse(
      "# a comment line\n"
      "default ms=20\r\n"
      "device name=\"Wheel \\\"FX\\\"\" type=6 axes=3 buttons=8 hats=1 ff=1 slots=2 "
      "axisflags=1,4,4 axisnames=\"Wheel|Gas|Brake\" busy=1\n"
      "device\n"
      "\n"
      "frame ms=200 key=ENTER hold=LSHIFT,0x2A,up mouse=5,-3 wheel=-2 buttons=0x5 pos=400,300 "
      "repeat=3 joy0.axis1=0.5 joy0.button3=1 joy0.buttons=0x9 joy0.hat0=1.57 "
      "joy1.hat0=off  # tail\n"
      "type \"Hi!\" ms=50\n"
      "quit\n");
  EXPECT_EQ(s.default_ms, 20u);
  ASSERT_EQ(s.devices.size(), 2u);
  const S_input_device_desc& d = s.devices[0];
  EXPECT_EQ(d.name, "Wheel \"FX\"");
  EXPECT_EQ(d.type, 6u);
  EXPECT_EQ(d.axes, 3);
  EXPECT_EQ(d.buttons, 8);
  EXPECT_EQ(d.hats, 1);
  EXPECT_TRUE(d.force_feedback);
  EXPECT_EQ(d.effect_slots, 2);
  EXPECT_TRUE(d.busy);
  EXPECT_EQ(d.axis_flags[1], 4);
  EXPECT_EQ(d.axis_flags[3], 1) << "unlisted axes stay centred";
  EXPECT_EQ(d.axis_names.at(2), "Brake");
  EXPECT_EQ(s.devices[1].name, "Game device");

  // One frame line, three typed characters and the quit give five entries. The frame line counts
  // three times because of its repeat, so FrameCount at the end is 3 + 3 + 1 = 7.
  ASSERT_EQ(s.frames.size(), 1u + 3u + 1u);
  const S_input_frame& f = s.frames[0];
  EXPECT_EQ(f.count, 3u);
  EXPECT_EQ(f.ms, 200);
  EXPECT_EQ(f.key, scan::kEnter);
  EXPECT_TRUE(f.held.test(scan::kEnter));
  EXPECT_TRUE(f.held.test(scan::kLeftShift));
  EXPECT_TRUE(f.held.test(scan::kUp));
  // ENTER is held because key= presses it too, and LSHIFT and 0x2A are the same key, so the four
  // names make three held keys.
  EXPECT_EQ(f.held.count(), 3u);
  EXPECT_EQ(f.mouse_dx, 5);
  EXPECT_EQ(f.mouse_dy, -3);
  EXPECT_EQ(f.wheel, -2);
  EXPECT_EQ(f.mouse_buttons, 5u);
  EXPECT_TRUE(f.set_pos);
  EXPECT_EQ(f.pos_y, 300);
  ASSERT_EQ(f.device_changes.size(), 5u);
  EXPECT_EQ(f.device_changes[4].device, 1);
  EXPECT_EQ(f.device_changes[4].kind, S_device_change::kHatOff);

  // "Hi!": shift+H, i, shift+1, each its own frame at 50 ms.
  EXPECT_EQ(s.frames[1].key, 0x23);
  EXPECT_TRUE(s.frames[1].held.test(scan::kLeftShift));
  EXPECT_EQ(s.frames[2].key, 0x17);
  EXPECT_FALSE(s.frames[2].held.test(scan::kLeftShift));
  EXPECT_EQ(s.frames[3].key, 0x02);
  EXPECT_EQ(s.frames[3].ms, 50);
  EXPECT_TRUE(s.frames[4].quit);
  EXPECT_EQ(s.FrameCount(), 7u);
}

TEST(InputScript, RefusesMalformedInputWithTheLine) {
  // The last row shows that 10000000 is the largest repeat: it passes twice there and only the
  // field on the third line fails, while 10000001 has its own row above.
  struct Case {
    const char* text;
    const char* error;  // part of the message
  } cases[] = {
      {"frame key=NOPE", "line 1: bad value for 'key'"},
      {"\nframe key=0x0", "line 2:"},
      {"frame key=28", "bad value"},
      {"frame key=0x100", "bad value"},
      {"frame ms=-1", "bad value for 'ms'"},
      {"frame ms=600001", "bad value"},
      {"frame ms", "needs a value"},
      {"frame ms=1x", "bad value"},
      {"frame mouse=1", "bad value for 'mouse'"},
      {"frame mouse=1,2,3", "bad value"},
      {"frame mouse=9999999999999999999999,1", "bad value"},
      {"frame repeat=0", "bad value"},
      {"frame repeat=10000001", "bad value"},
      {"frame pos=-1,0", "bad value"},
      {"frame choose=24", "unknown field 'choose'"},
      {"frame joy0.axis0=0.5", "device 0 is not declared"},
      {"device\nframe joy0.axis8=0.5", "bad device field"},
      {"device\nframe joy0.axis0=1.5", "bad value"},
      {"device\nframe joy0.axis0=nan", "bad value"},
      {"device\nframe joy0.hat0=7", "bad value"},
      {"device\nframe joy0.button32=1", "bad device field"},
      {"device\nframe joy16.button0=1", "bad device field"},
      {"device\nframe joy0.x", "needs a value"},
      {"frame\ndevice", "before the first frame"},
      {"device axes=9", "bad value"},
      {"device slots=65", "bad value"},
      {"device axes=2 axisnames=a|b|c", "more names"},
      {"device axisflags=1,1,1,1,1,1,1,1,1", "bad value"},
      {"device colour=red", "unknown field"},
      {"frame name=\"x", "unterminated quote"},
      {"jump", "unknown command 'jump'"},
      {"key=1", "starts with a command"},
      {"type", "type needs a text"},
      {"type \"\"", "type needs a text"},
      {"type \"\x01\"", "no key types"},
      {"quit now", "takes no fields"},
      {"default fps=30", "unknown field"},
      {"frame repeat=10000000\nframe repeat=10000000\n" /* fine so far */ "frame key=A x=1",
       "unknown field"},
  };
  for (const auto& c : cases) {
    S_input_script s;
    s.default_ms = 77;
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, s, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(s.default_ms, 77u) << "a failed parse leaves the output alone";
  }
  // Limits on size: a line of 64 KiB and more, too many frames in all.
  S_input_script s;
  std::string error;
  // Everything after the # is a comment, so only the length of the line can be at fault.
  EXPECT_FALSE(ParseInputScript("frame # " + std::string(70000, 'x'), s, error));
  EXPECT_NE(error.find("too long"), std::string::npos);
  std::string many;
  // Each line is allowed on its own; together they ask for 1,010,000,000 frames, which is over the
  // total allowed.
  for (int i = 0; i < 101; ++i) many += "frame repeat=10000000\n";
  EXPECT_FALSE(ParseInputScript(many, s, error));
  EXPECT_NE(error.find("too many frames"), std::string::npos);
  // The explicit length keeps the zero byte in the string; without it the text would be a plain,
  // valid frame line.
  EXPECT_FALSE(ParseInputScript(std::string("frame\0", 6), s, error));
}

TEST(InputScript, RandomMutationsFailCleanly) {
  const std::string good =
      "default ms=25\n"
      "device name=\"Pad\" type=5 axes=4 buttons=12 hats=1 ff=1 slots=3 axisflags=1,1,4,8\n"
      "frame ms=40 key=ESC hold=LSHIFT mouse=3,4 wheel=1 buttons=1 repeat=2\n"
      "frame joy0.axis2=0.75 joy0.hat0=3.14 joy0.button11=1\n"
      "type \"abc\"\n";
  std::mt19937 rng(1234);
  const char alphabet[] = "=,.\"#\\ \n0x9-+joyframe";
  int parsed = 0;
  for (int i = 0; i < 400; ++i) {
    std::string text = good;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0: text[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
        case 1: text.erase(at, 1 + rng() % 8); break;
        default: text.insert(at, 1, static_cast<char>(rng() % 256)); break;
      }
      // The next edit takes a remainder by the size, which must not be zero.
      if (text.empty()) text = "x";
    }
    S_input_script s;
    std::string error;
    if (ParseInputScript(text, s, error)) {
      ++parsed;
      EXPECT_LE(s.devices.size(), 16u);
    } else {
      EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
  }
  // If no mutated text parsed, the check on accepted scripts would never have run.
  EXPECT_GT(parsed, 0);
}

TEST(InputScript, LoadsAHostFile) {
  TempFolder dir("input_script");
  S_input_script s;
  std::string error;
  EXPECT_TRUE(LoadInputScript(dir.Write("run.txt", "frame key=A repeat=2\n").string(), s, error))
      << error;
  EXPECT_EQ(s.FrameCount(), 2u);
  EXPECT_FALSE(LoadInputScript(dir.Write("bad.txt", "frame\nframe key=?\n").string(), s, error));
  EXPECT_NE(error.find("bad.txt: line 2"), std::string::npos) << error;
  EXPECT_FALSE(LoadInputScript((dir.Path() / "missing.txt").string(), s, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

using InputFeedTest = Platform2dTest;

TEST_F(InputFeedTest, RepeatsFramesAndKeepsDeviceReadings) {
  Feed(
      "default ms=10\n"
      "device axes=2\n"
      "frame key=A repeat=3 joy0.axis1=-0.5 joy0.hat0=1.5\n"
      "frame ms=100\n");
  InputFeed& feed = GetInputFeed();
  const uint32_t start = clock_.Peek();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(feed.Latch().key, 0x1E) << "a repeated frame repeats its keys";
  EXPECT_EQ(feed.DeviceReading(0).axes[1], -0.5f);
  EXPECT_FALSE(feed.ScriptEnded());
  feed.Latch();
  // The script counts as ended as soon as its last frame is handed out, not at the first Latch
  // after it.
  EXPECT_TRUE(feed.ScriptEnded());
  // Each Latch moves the clock by its frame's own time: three repeats at the default of 10 and one
  // frame of 100 make 130 ms.
  EXPECT_EQ(clock_.Peek() - start, 3u * 10 + 100);
  EXPECT_EQ(feed.Latch().key, 0) << "past the end the frames are empty";
  EXPECT_EQ(feed.CurrentFrameMs(), 10u);
  EXPECT_EQ(feed.DeviceReading(0).axes[1], -0.5f) << "device readings persist";
  EXPECT_TRUE(feed.DeviceReading(0).hat_pressed[0]);
  EXPECT_EQ(feed.DeviceReading(5).axes[0], 0.0f) << "an unknown device reads zeros";

  // The script's 3 + 1 frames and the empty one after it, which is counted as well.
  EXPECT_EQ(feed.FramesLatched(), 5u);
}

// The last frame before an end set in advance knows the quit comes next (a
// window run reads its screenshot then); a run with no set end never does.
TEST_F(InputFeedTest, TheFrameBeforeASetEndKnowsTheQuitComesNext) {
  InputFeed& feed = GetInputFeed();
  struct Case {
    const char* what;
    const char* script;
    int64_t limit;
    bool quit_at_end;
    int last;  // the frame after which the quit comes (0: never)
  };
  const Case cases[] = {{"a frame limit", "frame repeat=5\n", 3, false, 3},
                        {"the script's end", "frame repeat=2\n", -1, true, 2},
                        {"a quit frame", "frame repeat=2\nquit\n", -1, false, 2},
                        {"no set end", "frame repeat=2\n", -1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Limit, script and quit setting live in the shared feed and would carry over from the case
    // before.
    feed.Reset();
    Feed(c.script);
    feed.SetFrameLimit(c.limit);
    feed.SetQuitAtScriptEnd(c.quit_at_end);
    // A quit line in the script does not count as a set end for EndIsSet, yet QuitIsNext still
    // sees it coming.
    EXPECT_EQ(feed.EndIsSet(), c.limit >= 0 || c.quit_at_end);
    for (int frame = 1; frame <= 4; ++frame) {
      feed.Latch();
      // With a limit of 3 the fourth Latch brings the quit and ends the loop before the check;
      // frames 1 and 2 must say no and frame 3 yes. With no set end all four must say no.
      if (feed.QuitRequested()) break;
      EXPECT_EQ(feed.QuitIsNext(), frame == c.last) << "frame " << frame;
    }
  }
  feed.Reset();
}

TEST_F(InputFeedTest, SignalQuitIsSeenAtOnce) {
  // The request is seen before a frame is latched, and the next frame carries Escape. Reset
  // withdraws the request, which could otherwise reach later tests through the shared feed.
  InputFeed::RequestQuitFromSignal();
  EXPECT_TRUE(GetInputFeed().QuitRequested());
  EXPECT_EQ(GetInputFeed().Latch().key, scan::kEscape);
  GetInputFeed().Reset();
  EXPECT_FALSE(GetInputFeed().QuitRequested());
}

}  // namespace
