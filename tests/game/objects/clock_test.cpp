// The wall clock: its hands start at the computer's local time (injected) and
// then run on game time alone; a clock without its hands is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/clock.h"
#include "platform/clock.h"
#include "platform/y3d_frame.h"
#include "tests/support/world_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class ClockTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    SetClock(&time_);
  }
  void TearDown() override {
    if (started_) clock_.GameDone();
    SetClock(nullptr);
    WorldTest::TearDown();
  }
  // A clock at the local time with its three hands (the second one when asked).
  C_clock& Start(uint16_t hour, uint16_t minute, bool seconds = true) {
    S_local_time t;
    t.hour = hour, t.minute = minute, t.second = 37;
    time_.SetLocalStart(t);
    Y3D_frame* face = AddFrame(Y3DFRAME_DUMMY, "face");
    AddFrame(Y3DFRAME_VISUAL, "Mala", face);
    AddFrame(Y3DFRAME_VISUAL, "Velka", face);
    if (seconds) AddFrame(Y3DFRAME_VISUAL, "Sekundova", face);
    EXPECT_TRUE(clock_.SetFrame(face));
    clock_.GameInit();
    started_ = true;
    return clock_;
  }
  // The angle (radians) between the hand's rotation and the roll about the face's normal.
  static float Off(const Y3D_frame* hand, float roll) {
    S_quat q;
    q.SetDir(S_vector(0, 1, 0), roll);
    return Turn(q, hand->rot);
  }
  static float Turn(const S_quat& a, const S_quat& b) {
    return 2.0f * std::acos(std::min(1.0f, std::fabs(a.Dot(b))));
  }
  ManualClock time_;
  C_clock clock_;
  bool started_ = false;
};

TEST_F(ClockTest, TheHandsStartAtTheLocalTimeAndRunOnGameTime) {
  C_clock& c = Start(14, 45);
  EXPECT_TRUE(c.IsTransient());
  EXPECT_LT(Off(c.hour_hand, kPi - (14 * kPi / 6 + (45 * kPi / 30) / 12)), 2e-3f);
  EXPECT_LT(Off(c.minute_hand, kPi - 45 * kPi / 30), 2e-3f);
  EXPECT_LT(Off(c.second_hand, 0.0f), 2e-3f);  // the real seconds do not count

  // The second hand turns once per 60 s of game time, from the start.
  struct Step {
    int32_t ms;
    float second_roll;
  };
  const Step steps[] = {{15000, kPi - kPi / 2}, {30000, kPi - 3 * kPi / 2}};
  for (const Step& s : steps) {
    c.Update(s.ms);
    EXPECT_LT(Off(c.second_hand, s.second_roll), 1e-3f) << s.ms;
  }
  EXPECT_LT(Off(c.minute_hand, kPi - 45 * kPi / 30), 2e-3f);
  c.Update(15001);  // past the minute: the minute hand moves on
  EXPECT_LT(Off(c.minute_hand, kPi - 46 * kPi / 30), 2e-3f);
  EXPECT_LT(Off(c.second_hand, kPi - 0.001f * 2 * kPi / 60), 2e-3f);
}

TEST_F(ClockTest, TheHourHandGoesOnWithoutAJumpWhenTheMinuteHandCompletesItsTurn) {
  C_clock& c = Start(14, 59, false);
  // Each minute turns the hour hand by a minute's worth (pi / 360), also
  // when the minute hand passes 12: no jump of an hour.
  for (int minute = 0; minute < 3; ++minute) {
    const S_quat before = c.hour_hand->rot;
    c.Update(60001);
    EXPECT_NEAR(Turn(before, c.hour_hand->rot), kPi / 360, 2e-3f) << minute;
  }
  // A long pause moves the minute hand by every minute it held.
  const S_quat before = c.minute_hand->rot;
  c.Update(3 * 60000 + 10);
  EXPECT_NEAR(Turn(before, c.minute_hand->rot), 3 * kPi / 30, 2e-3f);
}

TEST_F(ClockTest, AClockWithoutItsHourOrMinuteHandIsRefused) {
  C_clock clock;
  Y3D_frame* face = AddFrame(Y3DFRAME_DUMMY, "face");
  AddFrame(Y3DFRAME_VISUAL, "Mala", face);
  EXPECT_FALSE(clock.SetFrame(face));
  EXPECT_FALSE(clock.SetFrame(nullptr));
  AddFrame(Y3DFRAME_VISUAL, "Velka", face);
  EXPECT_TRUE(clock.SetFrame(face));
  EXPECT_EQ(clock.second_hand, nullptr);
}

}  // namespace
