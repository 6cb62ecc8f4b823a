// The game in a real window and with real sound, on the sample data: the
// window's picture after the logo clips is saved as a PNG and is not blank,
// the free ride's scene is drawn and looks like its picture in docs/
// (tools/window_shot.sh, on the display in KAVRA_TEST_DISPLAY: .ci/run starts
// Xvfb for it), and a short free ride is heard through OpenAL Soft's
// file-writing back end, whose file holds more than silence.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/png_file.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The free-ride screen's keys: up to the map, down to the city by day, down
// to start, and the first start variant (15 frames).
constexpr char kWindowFreeRideScreens[] =
    "frame key=UP repeat=3\nframe key=ENTER\nframe key=DOWN repeat=4\nframe key=ENTER\n"
    "frame key=DOWN repeat=3\nframe key=ENTER\nframe key=DOWN\nframe key=ENTER\n";

class WindowRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Game", "setup", "make_sample_data"}) {
      const fs::path built = fs::path(BuildFolder()) / program;
      ASSERT_TRUE(fs::exists(built)) << built << " is not built";
      fs::copy_file(built, prog_.Path() / program);
    }
  }
  // The system's OpenGL and sound libraries keep allocations to the end of
  // the process: a sanitizer build's leak check is left to the other tests.
  int Run(const std::string& env, const std::string& command, const std::string& output) {
    const std::string line = "cd '" + prog_.Str() + "' && ASAN_OPTIONS=detect_leaks=0 " + env +
                             " " + command + " </dev/null >'" + output + "' 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Tool(const char* name) const {
    return std::string("'") + SourceFolder() + "/tools/" + name + "'";
  }

  TempFolder prog_{"windowrun"};
};

TEST_F(WindowRunTest, TheLogoClipsShowInAWindowAndTheScreenshotIsNotBlank) {
  const char* display = std::getenv("KAVRA_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display (KAVRA_TEST_DISPLAY); .ci/run starts Xvfb";
  // No input frame is played: the clips are the last thing shown.
  ASSERT_EQ(Run(std::string("DISPLAY='") + display + "'",
                Tool("window_shot.sh") + " . shot.png --frames 0", "shot.out"),
            0)
      << prog_.Read("shot.out");
  const std::string log = prog_.Read("run.log");
  EXPECT_NE(log.find("YGraph: window "), std::string::npos) << log;
  EXPECT_NE(log.find("ShowLogos(logo2): logo2.avi, 3000 ms"), std::string::npos) << log;

  const std::string bytes = prog_.Read("shot.png");
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> argb;
  std::string error;
  ASSERT_TRUE(ReadPngBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), w, h, argb, error))
      << error;
  ASSERT_GT(w, 0u);
  ASSERT_GT(h, 0u);
  std::set<uint32_t> colours(argb.begin(), argb.end());
  size_t lit = 0;
  for (uint32_t p : argb) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GE(colours.size(), 4u);
  EXPECT_GT(lit, argb.size() / 4) << "the clip's picture should fill much of the window";
}

// Half the size, each pixel the mean of the four it covers.
std::vector<uint32_t> Halve(const std::vector<uint32_t>& argb, uint32_t& w, uint32_t& h) {
  const uint32_t nw = w / 2, nh = h / 2;
  std::vector<uint32_t> out(static_cast<size_t>(nw) * nh);
  for (uint32_t y = 0; y < nh; ++y)
    for (uint32_t x = 0; x < nw; ++x) {
      uint32_t p = 0xFF000000u;
      for (int s : {16, 8, 0}) {
        uint32_t sum = 0;
        for (uint32_t k = 0; k < 4; ++k)
          sum += (argb[static_cast<size_t>(y * 2 + k / 2) * w + x * 2 + k % 2] >> s) & 255;
        p |= ((sum + 2) / 4) << s;
      }
      out[static_cast<size_t>(y) * nw + x] = p;
    }
  w = nw;
  h = nh;
  return out;
}

// The picture brought to another size: each pixel of the result is the mean
// of the source pixels its area covers (at least the nearest one).
std::vector<uint32_t> Resample(const std::vector<uint32_t>& argb, uint32_t w, uint32_t h,
                               uint32_t nw, uint32_t nh) {
  std::vector<uint32_t> out(static_cast<size_t>(nw) * nh);
  for (uint32_t y = 0; y < nh; ++y)
    for (uint32_t x = 0; x < nw; ++x) {
      const uint32_t x0 = x * w / nw, y0 = y * h / nh;
      const uint32_t x1 = std::max(x0 + 1, (x + 1) * w / nw);
      const uint32_t y1 = std::max(y0 + 1, (y + 1) * h / nh);
      uint64_t sum[3] = {0, 0, 0};
      for (uint32_t sy = y0; sy < y1; ++sy)
        for (uint32_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c)
            sum[c] += (argb[static_cast<size_t>(sy) * w + sx] >> (16 - 8 * c)) & 255;
      const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
      uint32_t p = 0xFF000000u;
      for (int c = 0; c < 3; ++c) p |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (16 - 8 * c);
      out[static_cast<size_t>(y) * nw + x] = p;
    }
  return out;
}

int ChannelGap(uint32_t a, uint32_t b, int shift) {
  return std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
}

// A screenshot asked for and not saved is no normal end: without a display
// the run goes on headless, then says the picture was not saved, and why.
TEST_F(WindowRunTest, AScreenshotThatCannotBeSavedIsToldWithExitCode2) {
  EXPECT_EQ(
      Run("env -u DISPLAY -u WAYLAND_DISPLAY",
          Tool("play_sample.sh") + " . --window --screenshot shot.png --frames 0", "shot.out"),
      1);
  const std::string out = prog_.Read("shot.out");
  EXPECT_NE(out.find("Game: the screenshot shot.png was not saved: no window ("), std::string::npos)
      << out;
  EXPECT_NE(out.find("(exit code 2)"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(prog_.Path() / "shot.png"));
}

// The free ride seen from behind the player, whom the camera follows after
// the opening shot: the sky, the station, the fountain, the lamp, crates, the
// car, the city's houses beyond the square. The
// picture is compared with docs/freeride.png (the shot at half size) by the
// mean difference of its colour channels, loose enough for another Mesa
// version's rounding. KAVRA_UPDATE_SHOT=1 writes the new picture there.
TEST_F(WindowRunTest, TheFreeRideSceneIsDrawnAndLooksLikeItsPicture) {
  const char* display = std::getenv("KAVRA_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display (KAVRA_TEST_DISPLAY); .ci/run starts Xvfb";
  // The window at the reference's size (twice docs/freeride.png's) whatever
  // this display's own modes are.
  ASSERT_EQ(Run("", "./setup --headless --scripted 'fullscreen off; resolution 1024x768; save'",
                "setup.out"),
            0)
      << prog_.Read("setup.out");
  // Play, down to the free ride, through its screens, and 40 frames of it.
  std::ofstream(prog_.Path() / "ride.txt")
      << "frame key=ENTER\nframe key=DOWN repeat=4\nframe key=ENTER\n"
      << kWindowFreeRideScreens << "frame repeat=40\n";
  ASSERT_EQ(Run(std::string("DISPLAY='") + display + "'",
                Tool("window_shot.sh") + " . shot.png ride.txt --frames 61", "shot.out"),
            0)
      << prog_.Read("shot.out");
  const std::string log = prog_.Read("run.log");
  EXPECT_NE(log.find("YGraph: the 3D scene is drawn by OpenGL ("), std::string::npos) << log;
  // Every frame draws the scene; its pictures are uploaded once, not a frame.
  unsigned frames = 0, calls = 0, triangles = 0, textures = 0, lightmaps = 0;
  const size_t at = log.find("YGraph: the 3D scene was drawn ");
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at,
                        "YGraph: the 3D scene was drawn %u times (the largest frame %u "
                        "triangles in %u draw calls), %u textures and %u lightmaps uploaded",
                        &frames, &triangles, &calls, &textures, &lightmaps),
            5)
      << log.substr(at, 160);
  EXPECT_GE(frames, 20u);
  EXPECT_GT(triangles, 500u);
  EXPECT_LT(calls, 40u) << "draw calls are batched by texture and state";
  EXPECT_GE(textures, 8u);
  EXPECT_LE(textures, 24u) << "the free ride's 13 pictures are uploaded once a load, not a frame";
  EXPECT_EQ(lightmaps, 1u);

  const std::string bytes = prog_.Read("shot.png");
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> argb;
  std::string error;
  ASSERT_TRUE(ReadPngBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), w, h, argb, error))
      << error;
  ASSERT_GE(w, 2u);
  ASSERT_GE(h, 2u);
  argb = Halve(argb, w, h);

  // The scene fills the picture: few pixels are black (nothing drawn) or the
  // scene's clear colour (0.62 0.74 0.88), and the textures give many colours.
  const uint32_t clear = 0xFF9EBDE0u;
  size_t empty = 0;
  for (uint32_t p : argb) {
    bool black = true, cleared = true;
    for (int s : {16, 8, 0}) {
      black = black && ((p >> s) & 255) < 16;
      cleared = cleared && ChannelGap(p, clear, s) <= 6;
    }
    empty += black || cleared;
  }
  EXPECT_LT(empty, argb.size() / 4) << "the scene should cover the picture";
  EXPECT_GT(std::set<uint32_t>(argb.begin(), argb.end()).size(), 1000u);

  const fs::path reference = fs::path(SourceFolder()) / "docs" / "freeride.png";
  if (const char* update = std::getenv("KAVRA_UPDATE_SHOT"); update && *update == '1') {
    ASSERT_TRUE(WritePngFile(reference.string(), w, h, argb, error)) << error;
    GTEST_SKIP() << "wrote " << reference;
  }
  std::ifstream in(reference, std::ios::binary);
  const std::vector<uint8_t> ref_bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  uint32_t rw = 0, rh = 0;
  std::vector<uint32_t> ref;
  ASSERT_TRUE(ReadPngBytes(ref_bytes, rw, rh, ref, error)) << reference << ": " << error;
  // A screen smaller than the window may still give it another size: the
  // picture is compared at the reference's.
  if (rw != w || rh != h) {
    argb = Resample(argb, w, h, rw, rh);
    w = rw;
    h = rh;
  }
  double sum = 0;
  for (size_t i = 0; i < argb.size(); ++i)
    for (int s : {16, 8, 0}) sum += ChannelGap(argb[i], ref[i], s);
  const double mean = sum / (argb.size() * 3.0);
  EXPECT_LT(mean, 8.0) << "the picture differs from " << reference << " (mean channel difference "
                       << mean << " of 255); the shot is " << (prog_.Path() / "shot.png");
}

TEST_F(WindowRunTest, AFreeRidesFountainIsHeardThroughOpenAl) {
  std::ofstream(prog_.Path() / "alsoft.conf")
      << "[general]\ndrivers = wave\n[wave]\nfile = " << (prog_.Path() / "heard.wav").string()
      << "\n";
  // On the real clock: the mission's sound is written as it plays.
  std::ofstream(prog_.Path() / "ride.txt")
      << "frame key=ENTER\nframe key=DOWN repeat=4\nframe key=ENTER\n"
      << kWindowFreeRideScreens
      << "frame repeat=30\n"
         "frame key=ESC\nframe key=ENTER\nframe key=ENTER\nframe key=UP\nframe key=ENTER\n"
         "frame key=ENTER\n";
  ASSERT_EQ(Run("ALSOFT_CONF='" + (prog_.Path() / "alsoft.conf").string() + "'",
                Tool("play_sample.sh") + " . --sound --interactive --input ride.txt", "sound.out"),
            0)
      << prog_.Read("sound.out");
  EXPECT_NE(prog_.Read("run.log").find("YSnd: sound output open"), std::string::npos);

  SF_INFO info{};
  SNDFILE* file = sf_open((prog_.Path() / "heard.wav").string().c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  ASSERT_GT(got, info.samplerate / 10) << "less than 0.1 s was written";
  float peak = 0;
  size_t loud = 0;
  for (float s : samples) {
    peak = std::max(peak, std::fabs(s));
    loud += std::fabs(s) > 0.01f;
  }
  EXPECT_GT(peak, 0.05f);
  EXPECT_GT(loud, static_cast<size_t>(info.samplerate / 20)) << "the fountain plays for a while";
}

}  // namespace
