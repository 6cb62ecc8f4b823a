// The game in a real window and with real sound, on the sample data: the
// window's picture after the logo clips is saved as a PNG and is not blank
// (tools/window_shot.sh, on the display in KAVRA_TEST_DISPLAY: .ci/run starts
// Xvfb for it), and a short free ride is heard through OpenAL Soft's
// file-writing back end, whose file holds more than silence.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/png_file.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class WindowRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Game", "setup", "make_sample_data"}) {
      const fs::path built = fs::path(KAVRA_BINARY_DIR) / program;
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
    return std::string("'") + KAVRA_SOURCE_DIR + "/tools/" + name + "'";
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

TEST_F(WindowRunTest, AFreeRidesFountainIsHeardThroughOpenAl) {
  std::ofstream(prog_.Path() / "alsoft.conf")
      << "[general]\ndrivers = wave\n[wave]\nfile = " << (prog_.Path() / "heard.wav").string()
      << "\n";
  // On the real clock: the mission's sound is written as it plays.
  std::ofstream(prog_.Path() / "ride.txt")
      << "frame key=ENTER\nframe key=DOWN repeat=4\nframe key=ENTER\nframe repeat=30\n"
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
