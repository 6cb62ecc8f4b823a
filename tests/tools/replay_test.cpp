// The free ride in the city played twice from one recorded input
// (tools/replay_input.txt) writes the same state trace every frame: each
// actor's position, speed, health and mode. A difference names the first
// frame and the actor where the runs part.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/shell/state_trace.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Where two traces part: "frame N, actor NAME: A | B", or empty when they do not.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string frame = "before the first frame";
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string& x = i < a.size() ? a[i] : "(the trace ends)";
    const std::string& y = i < b.size() ? b[i] : "(the trace ends)";
    if (x.rfind("frame ", 0) == 0) frame = x.substr(0, x.find(' ', 6));
    if (x == y) continue;
    const std::string actor = x.rfind("  ", 0) == 0 ? x.substr(2, x.find(' ', 2) - 2) : "(all)";
    return frame + ", actor " + actor + ": " + x + " | " + y;
  }
  return {};
}

class ReplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Game", "setup", "make_sample_data"}) {
      const fs::path built = fs::path(BuildFolder()) / program;
      ASSERT_TRUE(fs::exists(built)) << built << " is not built";
      fs::copy_file(built, prog_.Path() / program);
    }
  }

  // Plays an input script (the recorded lap by default); the trace's text.
  std::string Play(const std::string& trace,
                   const std::string& input = std::string(SourceFolder()) +
                                              "/tools/replay_input.txt") {
    const std::string line = "cd '" + prog_.Str() + "' && '" + SourceFolder() +
                             "/tools/play_sample.sh' . --input '" + input + "' --state-trace " +
                             trace + " </dev/null >play.out 2>&1";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << prog_.Read("play.out");
    return prog_.Read(trace);
  }

  TempFolder prog_{"replay"};
};

}  // namespace

TEST(StateTraceTest, TheFrameLineCoversEveryActorAndADifferenceNamesFrameAndActor) {
  S_actor_state car;
  car.name = "g_car_0";
  car.pos = S_vector(-127, 0.11f, -40);
  car.speed = 12;
  car.health = 100;
  car.checksum = 0x1234;
  S_actor_state other = car;
  other.checksum = 0x1235;
  EXPECT_EQ(StateChecksum({car, car}), StateChecksum({car, car}));
  EXPECT_NE(StateChecksum({car, car}), StateChecksum({car, other}));
  EXPECT_NE(StateChecksum({car}), StateChecksum({car, car}));
  const std::vector<std::string> lines = Lines(StateTraceLines(7, {car}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("frame 7 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "  g_car_0 -127.000 0.110 -40.000 12.000 100.000 0 00001234");
  EXPECT_EQ(FirstDifference(Lines("frame 1 a 1\n  x 1\nframe 2 b 1\n  x 2\n  y 2\n"),
                            Lines("frame 1 a 1\n  x 1\nframe 2 b 1\n  x 2\n  y 3\n")),
            "frame 2, actor y:   y 2 |   y 3");
  EXPECT_EQ(FirstDifference(Lines("frame 1 a 1\n"), Lines("frame 1 a 1\n")), "");
}

TEST_F(ReplayTest, TheCityLapPlaysTheSameTwiceFrameByFrame) {
  const std::vector<std::string> first = Lines(Play("first.trace"));
  const std::vector<std::string> second = Lines(Play("second.trace"));
  EXPECT_EQ(FirstDifference(first, second), "");

  // 2,000 frames and more of play, in which the player's sedan drives west
  // and south round the square, among the city's traffic and people (which
  // may knock it about: where it ends is the trace's business; a traffic car
  // crossing the street south of the square may end the lap there, so the
  // legs east and north are not asked for).
  size_t frames = 0;
  float min_x = 0, min_z = 0;
  for (const std::string& line : first) {
    if (line.rfind("frame ", 0) == 0) ++frames;
    if (line.rfind("  g_car_0 ", 0) != 0) continue;
    std::istringstream in(line.substr(10));
    float x, y, z;
    in >> x >> y >> z;
    min_x = std::min(min_x, x);
    min_z = std::min(min_z, z);
  }
  EXPECT_GE(frames, 2000u);
  EXPECT_LT(min_x, -100.0f);
  EXPECT_LT(min_z, -100.0f);
}

TEST_F(ReplayTest, ACarDrivenAtAHouseStopsThereAndStaysInTheCity) {
  // The recorded lap's start, then full throttle west out of the square.
  const std::string lap = [] {
    std::ifstream in(std::string(SourceFolder()) + "/tools/replay_input.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  const std::string input =
      lap.substr(0, lap.find("frame hold=UP ms=40 repeat=60")) +
      "frame hold=UP ms=40 repeat=400\nframe key=ESC\nframe key=ENTER\nframe key=ENTER\n"
      "frame key=UP\nframe key=ENTER\nframe key=ENTER\n";
  prog_.Write("west.txt", input);
  const std::vector<std::string> trace = Lines(Play("west.trace", prog_.Str() + "/west.txt"));
  float x = 0, y = 0, z = 0, speed = -1, health = -1, min_y = 0;
  for (const std::string& line : trace) {
    if (line.rfind("  g_car_0 ", 0) != 0) continue;
    std::istringstream in(line.substr(10));
    in >> x >> y >> z >> speed >> health;
    min_y = std::min(min_y, y);
  }
  // The first house west of the square's street has its wall at x = -138:
  // the car's front stops at it, wrecked by the blow (burnt out, the wreck
  // may still rock on its spheres), and never sinks.
  EXPECT_NEAR(x, -135.6f, 1.0f);
  EXPECT_LT(speed, 2.0f);
  EXPECT_LT(health, 100.0f);
  EXPECT_GT(min_y, -0.5f);
}
