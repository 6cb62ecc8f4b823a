// YGraph with a window back end: the twin below keeps what YGraph hands it, so
// the tests see that draws, textures, frames and clips reach the window, that
// the window's keys, mouse and close box reach the game, that a window that
// cannot open leaves a headless run, and that a screenshot is written.
#include <algorithm>
#include <memory>

#include "platform/media_file.h"
#include "platform/png_file.h"
#include "platform/scan_codes.h"
#include "platform/texture_file.h"
#include "platform/window_backend.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

// Kept outside the window object because YGraph owns that object and destroys it. The tests still
// need the counts and pointers after Close, for example to see that the window was closed once.
struct S_twin_record {
  bool open = false, refuse = false;
  S_window_request request;
  int opens = 0, closes = 0, presents = 0, clears = 0;
  std::vector<int32_t> kinds;
  std::vector<std::vector<S_screen_vertex>> draws;
  std::vector<S_draw_state> states;
  // Held only to be compared as addresses. A texture may already be destroyed when its pointer is
  // checked, so these must not be followed.
  std::vector<const Y3D_texture*> uploads, forgotten;
  std::vector<S_window_input> inputs;  // handed out by Poll, oldest first
  bool text_entry = false;
};
S_twin_record g_twin;

class TwinWindow final : public WindowBackEnd {
public:
  bool Open(const S_window_request& r, std::string& why) override {
    ++g_twin.opens;
    g_twin.request = r;
    // A refusal gives its reason through why and leaves open false, while the attempt itself has
    // already been counted.
    if (g_twin.refuse) {
      why = "the twin refuses";
      return false;
    }
    return g_twin.open = true;
  }
  void Close() override {
    ++g_twin.closes;
    g_twin.open = false;
  }
  void SetCaption(const std::string&) override {}
  void Clear(uint32_t, float, uint32_t) override { ++g_twin.clears; }
  void Present() override { ++g_twin.presents; }
  void Draw(int32_t kind, const std::vector<S_screen_vertex>& v, const S_draw_state& s) override {
    g_twin.kinds.push_back(kind);
    g_twin.draws.push_back(v);
    g_twin.states.push_back(s);
  }
  void UploadTexture(const Y3D_texture* t, uint32_t, uint32_t,
                     const std::vector<uint32_t>&) override {
    g_twin.uploads.push_back(t);
  }
  void ForgetTexture(const Y3D_texture* t) override { g_twin.forgotten.push_back(t); }
  void SetGammaRamp(const S_gamma_ramp&) override {}
  void SetTextEntry(bool on) override { g_twin.text_entry = on; }
  void Poll(S_window_input& out) override {
    // The caller's structure is cleared first, so a poll with nothing queued reports no keys, no
    // movement and no close request, whatever was in it before.
    out = S_window_input{};
    if (g_twin.inputs.empty()) return;
    out = g_twin.inputs.front();
    g_twin.inputs.erase(g_twin.inputs.begin());
  }
  bool ReadFrame(uint32_t& w, uint32_t& h, std::vector<uint32_t>& argb) override {
    // A fixed picture of two pixels. It lets the screenshot test recognise the data without
    // anything being rendered.
    w = 2;
    h = 1;
    argb = {0xFF102030u, 0xFFFFFFFFu};
    return true;
  }
};

std::unique_ptr<WindowBackEnd> MakeTwinWindow() { return std::make_unique<TwinWindow>(); }

class WindowBackEndTest : public Platform2dTest {
protected:
  void SetUp() override {
    Platform2dTest::SetUp();
    // The record outlives each test, so it is emptied here, before the factory is set and
    // InitScreen can open a window.
    g_twin = S_twin_record{};
    SetWindowBackEndFactory(MakeTwinWindow);
  }
  void TearDown() override {
    Platform2dTest::TearDown();  // closes the window with YGraph
    // Cleared only after the base class has finished, so tests outside this fixture get no twin
    // window.
    SetWindowBackEndFactory(nullptr);
    SetScreenshotFile("");
  }
};

// A 2 x 1 24-bit BMP: a red and a blue pixel.
std::vector<uint8_t> TinyBmp() {
  std::vector<uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                            2,   0,   0,  0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
                            0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
  // Two pixels of three bytes make 6, and BMP rows are padded to a multiple of four, hence 8. With
  // the 54 header bytes that gives the file size of 62.
  const uint8_t row[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // B G R, B G R, padding
  b.insert(b.end(), row, row + 8);
  return b;
}

TEST_F(WindowBackEndTest, InitOpensTheWindowAndDrawsReachItExpandedWithTheirState) {
  ASSERT_EQ(InitScreen(640, 480), 0);
  ASSERT_TRUE(Graph().HasWindow());
  EXPECT_EQ(g_twin.request.width, 640);
  EXPECT_EQ(g_twin.request.height, 480);
  EXPECT_EQ(g_twin.request.flags, 0x10090u);

  WriteData("Maps/pair.bmp", TinyBmp());
  ASSERT_EQ(Graph().AddDirectory("Maps", 0), 0);
  Y3D_texture* texture = nullptr;
  ASSERT_EQ(Graph().LoadTexture("pair.bmp", nullptr, 0, &texture), 0);
  // The picture goes to the window when the texture is loaded, before any draw uses it.
  ASSERT_EQ(g_twin.uploads.size(), 1u);
  EXPECT_EQ(g_twin.uploads[0], texture);

  Graph().SetTexture(texture);
  Graph().SetRenderMode(0, 2);
  S_screen_vertex quad[4] = {};
  // Gives the four corners x values of 0, 10, 20 and 30, so the order in which they arrive can be
  // read from x alone.
  for (int i = 0; i < 4; ++i) quad[i].x = static_cast<float>(i * 10);
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  ASSERT_EQ(Graph().DrawIndexedPrimitives(kPrimTriangleList, 6, indices, 2, quad, kVertexScreen),
            0);
  S_line_vertex line[2] = {};
  line[1].x = 5;
  ASSERT_EQ(Graph().DrawPrimitives(kPrimLineList, 1, line, kVertexWorldLine), 0);
  // A refused draw reaches nothing.
  EXPECT_NE(Graph().DrawPrimitives(9, 1, quad, kVertexScreen), 0);

  // Two draws were accepted and the one of kind 9 was refused, so a third record would mean that a
  // refused draw got through.
  ASSERT_EQ(g_twin.draws.size(), 2u);
  EXPECT_EQ(g_twin.kinds[0], kPrimTriangleList);
  std::vector<float> xs;
  for (const S_screen_vertex& v : g_twin.draws[0]) xs.push_back(v.x);
  // The window gets no index list. Indices 0, 1, 2, 2, 1, 3 are replaced by the corners they name,
  // so four corners arrive as six vertices.
  EXPECT_EQ(xs, (std::vector<float>{0, 10, 20, 20, 10, 30}));
  EXPECT_EQ(g_twin.states[0].texture, texture);
  EXPECT_EQ(g_twin.states[0].blend, 2);
  EXPECT_FALSE(g_twin.states[0].world);
  // The flag follows the vertex format: the screen quad has it off and the world line has it on,
  // although both arrive as the same vertex type.
  EXPECT_TRUE(g_twin.states[1].world);
  EXPECT_EQ(g_twin.draws[1][1].x, 5.0f);

  Graph().Clear(0, 1.0f, 3);
  Graph().Flip();
  EXPECT_EQ(g_twin.clears, 1);
  EXPECT_EQ(g_twin.presents, 1);

  // The texture's last reference goes: the window forgets its picture.
  Graph().SetTexture(nullptr);
  texture->Release();
  EXPECT_EQ(g_twin.forgotten, std::vector<const Y3D_texture*>{texture});
  Graph().Close();
  EXPECT_EQ(g_twin.closes, 1);
  EXPECT_FALSE(Graph().HasWindow());
}

TEST_F(WindowBackEndTest, TheWindowsKeysMouseAndCloseBoxJoinTheScriptsFrames) {
  ASSERT_EQ(InitScreen(), 0);
  Feed("frame key=A\nframe\nframe\nframe\n");
  S_window_input first;
  // Two keys in one poll. The game reads one key a frame, so they have to be queued behind the
  // script's key.
  first.pressed = {scan::kEnter, scan::kSpace};
  first.held.set(scan::kLeftShift);
  first.mouse_dx = 7;
  first.wheel = 120;
  first.mouse_buttons = 1;
  first.typed = "hi";
  g_twin.inputs = {first};

  Graph().ReadInput();
  EXPECT_EQ(Graph().GetKey(), 0x1E) << "the script's key comes first";
  EXPECT_TRUE(Graph().IsKeyDown(scan::kLeftShift));
  EXPECT_EQ(Graph().GetMouseDX(), 7);
  EXPECT_EQ(Graph().GetMouseWheel(), 120);
  EXPECT_EQ(Graph().GetMouseButtons(), 1u);
  char c = 0;
  ASSERT_TRUE(Graph().TakeTypedChar(c));
  EXPECT_EQ(c, 'h');

  Graph().ReadInput();  // the window's keys, one a frame, in the order pressed
  EXPECT_EQ(Graph().GetKey(), scan::kEnter);
  // Enter was never in the held set, so it counts as down because its queued press is delivered in
  // this frame.
  EXPECT_TRUE(Graph().IsKeyDown(scan::kEnter));
  // The twin had only one input to hand out. Movement belongs to the frame in which it was polled
  // and is not repeated.
  EXPECT_EQ(Graph().GetMouseDX(), 0);
  Graph().ReadInput();
  EXPECT_EQ(Graph().GetKey(), scan::kSpace);

  S_window_input close;
  close.close_requested = true;
  g_twin.inputs = {close};
  Graph().ReadInput();
  EXPECT_TRUE(Graph().QuitRequested());
  EXPECT_FALSE(Graph().ProcessMessages());
  Graph().ReadInput();
  // The twin has nothing more to report by now, so the Escape comes from the remembered close
  // request and not from a new one.
  EXPECT_EQ(Graph().GetKey(), scan::kEscape) << "a closed window presses Escape";

  Graph().SetKeyboardMode(2);
  EXPECT_TRUE(g_twin.text_entry);
  Graph().SetKeyboardMode(1);
  EXPECT_FALSE(g_twin.text_entry);
}

TEST_F(WindowBackEndTest, AWindowThatCannotOpenLeavesAHeadlessRun) {
  g_twin.refuse = true;
  // The refusal does not make InitScreen fail: it still returns 0 after a single attempt, and Flip
  // below succeeds without presenting anything.
  ASSERT_EQ(InitScreen(), 0);
  EXPECT_EQ(g_twin.opens, 1);
  EXPECT_FALSE(Graph().HasWindow());
  EXPECT_EQ(Graph().Flip(), 0);
  EXPECT_EQ(g_twin.presents, 0);
}

TEST_F(WindowBackEndTest, ClipsShowFrameByFrameAndTheLastFrameBeforeTheQuitIsSaved) {
  WriteData("logo.avi", WriteMediaHeader(200, 320, 240));
  const std::string shot = (data_.Path() / "shot.png").string();
  // Set before the screen opens and read back only after Graph().Close(), by which time the file
  // must have been written.
  SetScreenshotFile(shot);
  ASSERT_EQ(InitScreen(), 0);
  YGraph_image* image = Graph().CreateImage();
  ASSERT_EQ(image->Open("logo.avi", 0), 0);
  image->Draw(S_image_rect{0, 0, 800, 600});
  ASSERT_EQ(image->PlayToEnd(), 0);
  EXPECT_EQ(image->GetState(), kMediaEnded);
  EXPECT_EQ(g_twin.presents, 5) << "200 ms shown in frames of 40 ms";
  EXPECT_EQ(g_twin.uploads.size(), 1u) << "the clip's picture stands in once";
  image->Release();
  Graph().Close();

  const std::string bytes = data_.Read("shot.png");
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> argb;
  std::string error;
  ASSERT_TRUE(ReadPngBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), w, h, argb, error))
      << error;
  // The size is that of the twin's own frame, not of the 320 x 240 clip, so this checks the way
  // from ReadFrame to the file and not the drawing.
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(argb, (std::vector<uint32_t>{0xFF102030u, 0xFFFFFFFFu}));
}

// A clock that waits by moving on: the frame timer's pacing.
class WaitingClock final : public Clock {
public:
  uint32_t NowMs() override { return now; }
  S_local_time LocalTime() override { return {}; }
  // Waiting moves the time on at once, so the caller sees the interval as passed and the test
  // takes no real time.
  bool Wait(uint32_t ms) override {
    waited += ms;
    now += ms;
    return true;
  }
  // Adds up over the whole test, so the same total at a later check means that there was no
  // further wait.
  uint32_t now = 1000, waited = 0;
};

TEST(FramePacing, OnTheRealClockAFrameWaitsForItsTimeAndAManualClockNever) {
  WaitingClock clock;
  SetClock(&clock);
  ygraph_test::Reset();
  YGraph& g = *GetYGraph();
  g.ResetTimer();
  // Five of the 16 ms have passed, so the timer waits for the other 11 and reports a frame of 16.
  // The later frame of 40 ms is past 16 already and is reported as it is.
  clock.now += 5;
  EXPECT_EQ(g.GetTimeDelta(16, 83), 16);
  EXPECT_EQ(clock.waited, 11u);
  clock.now += 40;
  EXPECT_EQ(g.GetTimeDelta(16, 83), 40);
  EXPECT_EQ(clock.waited, 11u) << "a frame that took its time waits no more";
  ManualClock manual(0, 0);
  SetClock(&manual);
  g.ResetTimer();
  // The manual clock has not moved, yet the frame is reported as 16 ms and the clock still stands
  // at 0, so the step is granted without waiting.
  EXPECT_EQ(g.GetTimeDelta(16, 83), 16);
  EXPECT_EQ(manual.Peek(), 0u);
  // Both clocks are local to this test. The pointer is taken back before they go out of scope, so
  // nothing can call a destroyed clock.
  SetClock(nullptr);
  ygraph_test::Reset();
}

}  // namespace
