// The car ahead of a racing driver on the test ring: the predicted courses
// (along the driver's waypoints, or straight on), the first car they meet,
// a car that overtakes the asker, a remembered car held on to, and cars too
// far away to matter.
#include <gtest/gtest.h>

#include "game/navigation/path_contact.h"
#include "tests/game/racing/race_fixture.h"

namespace race_test {
namespace {

class CarAhead : public RaceWorldTest {
protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    StartRace(kRaceModePractice, 0);
  }
  // A racer at the angle on the racing line, going round at the speed.
  C_racer& At(int mark, float angle, float speed) {
    C_racer& r = Opponent(mark, OnCircle(angle, kLineRadius), Tangent(angle));
    Place(*r.car, OnCircle(angle, kLineRadius), Tangent(angle));
    r.car->vehicle.motion.speed = speed;
    r.car->vehicle.motion.velocity = Tangent(angle) * speed;
    // The driver aims at the waypoint ahead (waypoint i lies at i + 0.5 steps).
    const float steps = angle / NodeAngle(1) - 0.5f;
    r.driver->current_index = static_cast<uint32_t>(std::ceil(steps)) % kSegments;
    return r;
  }
};

TEST_F(CarAhead, ACourseFollowsTheWaypointsForTheDistanceOfItsSpeed) {
  C_racer& r = At(30, NodeAngle(2), 5.0f);  // 5 m/s: 18 m ahead
  std::vector<S_timed_point> course;
  C_race_manager::PredictCarPath(r.car, r.driver.get(), course, true, 0.95f);
  ASSERT_GE(course.size(), 3u);
  const S_vector start = *r.car->GetEndPoint(true) - r.car->GetDir() * 0.95f;
  EXPECT_NEAR(course[0].x, start.x, 1e-4f);
  EXPECT_NEAR(course[0].z, start.z, 1e-4f);
  EXPECT_EQ(course[0].time, 0.0f);
  EXPECT_EQ(course.back().time, 1.0f);
  float length = 0.0f;
  for (size_t i = 1; i < course.size(); ++i) {
    const S_vector a(course[i - 1].x, course[i - 1].y, course[i - 1].z);
    const S_vector b(course[i].x, course[i].y, course[i].z);
    length += (b - a).Length();
    if (i + 1 < course.size()) {
      // A waypoint, reached after its share of the 18 m.
      EXPECT_NEAR(course[i].time, length / 18.0f, 1e-4f);
      EXPECT_EQ(b, r.driver->waypoints[r.driver->current_index + i - 1].Point());
    }
  }
  EXPECT_NEAR(length, 18.01f, 1e-3f);
  // Without a driver, straight on from the rear end; standing, 0.1 m.
  r.car->vehicle.motion.speed = 0.0f;
  C_race_manager::PredictCarPath(r.car, nullptr, course, false, 1.1f);
  ASSERT_EQ(course.size(), 2u);
  const S_vector a(course[0].x, course[0].y, course[0].z), b(course[1].x, course[1].y, course[1].z);
  EXPECT_NEAR((a - (*r.car->GetEndPoint(false) + r.car->GetDir() * 1.1f)).Length(), 0.0f, 1e-4f);
  EXPECT_NEAR((b - a).Length(), 0.1f, 1e-4f);
}

TEST_F(CarAhead, TheFirstCarTheCoursesMeetIsFoundUnlessItIsOvertakingTheAsker) {
  C_racer& own = At(30, NodeAngle(2), 12.0f);
  C_racer& slow = At(31, NodeAngle(2) + 14.0f / kLineRadius, 3.0f);  // 14 m ahead
  C_racer& far = At(32, NodeAngle(2) + 30.0f / kLineRadius, 3.0f);   // 30 m ahead
  // Standing still behind, out of the own course.
  C_racer& behind = At(33, NodeAngle(2) - 10.0f / kLineRadius, 0.0f);
  race().racers = {&own, &slow, &far, &behind};
  race().racers_in_race = 4;
  EXPECT_EQ(race().FindCarAhead(own.car, own.driver.get()), slow.car);
  // The slow car is passing us: it is not in our way; the far one is.
  slow.pass_target = own.car;
  EXPECT_EQ(race().FindCarAhead(own.car, own.driver.get()), far.car);
  // Beyond the reach of both look-aheads: (12 + 3) x 3.6 = 54 m.
  Place(*far.car, OnCircle(NodeAngle(2) + 60.0f / kLineRadius, kLineRadius),
        Tangent(NodeAngle(2) + 60.0f / kLineRadius));
  EXPECT_EQ(race().FindCarAhead(own.car, own.driver.get()), nullptr);
  race().racers = {};
  race().racers_in_race = 0;
}

TEST_F(CarAhead, ARememberedCarIsKeptWhileTheCarHoldsOnToIt) {
  C_racer& own = At(30, NodeAngle(2), 12.0f);
  C_racer& other = At(31, NodeAngle(9), 0.0f);  // nowhere near
  own.car->race.car_ahead = other.car;
  own.car->race.hold_car_ahead = 1;
  EXPECT_EQ(race().FindCarAhead(own.car, own.driver.get()), other.car);
  EXPECT_EQ(own.car->race.car_ahead, nullptr);  // read and cleared
  own.car->race.car_ahead = other.car;
  own.car->race.hold_car_ahead = 0;
  EXPECT_EQ(race().FindCarAhead(own.car, own.driver.get()), nullptr);
  EXPECT_EQ(own.car->race.car_ahead, nullptr);
  // A car that goes away leaves no remembered pointer behind.
  own.car->race.car_ahead = other.car;
  mission->ForgetActor(other.car, false);
  EXPECT_EQ(own.car->race.car_ahead, nullptr);
}

}  // namespace
}  // namespace race_test
