// A computer racer's driving on the test ring: its waypoints from the racing
// line with its start lane, the index steps, a stuck car put back on the
// track, and overtaking: when it starts, the plan and side for each bearing
// and heading of the car ahead, a pass with both sides blocked, the detour
// planned again every frame and the return to the racing line.
#include <gtest/gtest.h>

#include "game/human/player.h"
#include "tests/game/racing/race_fixture.h"

namespace race_test {
namespace {

class RacerDriving : public RaceWorldTest {
protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    StartRace(kRaceModePractice, 0);
  }
  // The car ahead, standing on the racing line at the angle, headed round.
  C_car& Target(float angle = NodeAngle(5)) {
    C_racer& t = Opponent(20, OnCircle(angle, kLineRadius), Tangent(angle));
    t.driver.reset();  // it only stands there
    return *t.car;
  }
  // The racer placed by the test relative to the target: across (its +x)
  // and along its heading, turned from it by the angle.
  C_racer& Chaser(C_car& target, float across, float along, float turn) {
    C_racer& r = Opponent(21, OnCircle(NodeAngle(2), kLineRadius), Tangent(NodeAngle(2)));
    const S_vector h = target.GetDir();
    const S_vector right(h.z, 0.0f, -h.x);
    const S_vector heading(h.x * std::cos(turn) + right.x * std::sin(turn), 0.0f,
                           h.z * std::cos(turn) + right.z * std::sin(turn));
    Place(*r.car, target.GetPos() + right * across + h * along, heading);
    r.driver->current_index = 4;
    r.start_lane = 0;
    return r;
  }
};

TEST_F(RacerDriving, WaypointsKeepTheStartLaneThenBlendOntoTheRacingLine) {
  C_racer& r = Opponent(9, OnCircle(EdgeAngle(0), kInnerRadius), Tangent(EdgeAngle(0)));
  ASSERT_FLOAT_EQ(r.lane, 0.0f);  // on the first edge line: lane points are edge points
  const auto& ea = race().circuit->edge_points_a;
  auto on_edge = [&](size_t i) {
    const S_vector d = r.driver->waypoints[i].Point() - ea[i];
    return std::fabs(d.x) < 1e-3f && std::fabs(d.z) < 1e-3f;
  };
  auto on_line = [&](size_t i) {
    const S_vector mid = OnCircle(EdgeAngle(static_cast<int>(i)), kLineRadius);
    const S_vector d = r.driver->waypoints[i].Point() - mid;
    return std::fabs(d.x) < 1e-3f && std::fabs(d.z) < 1e-3f;
  };
  const auto& w = r.driver->waypoints;
  ASSERT_EQ(w.size(), static_cast<size_t>(kSegments));
  // Each waypoint: the edge points beside it, the way from the last, and the
  // line's values.
  for (size_t i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].lane_points[1], ea[i]) << i;
    EXPECT_FLOAT_EQ(w[i].radius, 3.0f);
    EXPECT_EQ(w[i].special, 0);
    EXPECT_EQ(w[i].created[0], 1);
    EXPECT_FLOAT_EQ(w[i].speed, kEdgeLineSpeed);
    const size_t prev = i == 0 ? w.size() - 1 : i - 1;
    EXPECT_NEAR(w[i].lane_lengths[0], (w[i].Point() - w[prev].Point()).Length(), 1e-4f) << i;
  }
  const struct {
    uint8_t start;
    int32_t laps;
    int segment;
    uint32_t keep;
    const char* want;  // e edge (the lane), l the racing line, b between
  } cases[] = {
      {1, 0, 0, 1000000, "eeeeeeeeeeeeeeee"},  // the whole lap in the lane
      {1, 0, 0, 0, "eebbbbbbllllllle"},       // ends in the lane, blends on the way
      {0, 2, 0, 0, "llllllllllllllll"},        // from the second lap: the line
      {0, 1, 8, 1000000, "llllllllllllllll"},  // past half the lap: the line
      {0, 1, 7, 1000000, "eeeeeeeeeeeeeeee"},
  };
  for (const auto& c : cases) {
    r.laps = c.laps;
    r.race_segment = race().circuit->race_path[static_cast<size_t>(c.segment)].get();
    r.lane_keep = c.keep;
    r.BuildWaypoints(c.start);
    std::string got;
    for (size_t i = 0; i < w.size(); ++i) got += on_edge(i) ? 'e' : on_line(i) ? 'l' : 'b';
    EXPECT_EQ(got, c.want) << c.keep << " " << c.segment;
  }
  // The blend grows with the sum of the squared steps: waypoint 2 lies that
  // sum x 0.002 of the way from its lane point to the line.
  r.laps = 0;
  r.race_segment = race().circuit->race_path[0].get();
  r.lane_keep = 0;
  r.BuildWaypoints(0);
  const float sum = (w[1].Point() - w[0].Point()).LengthSquared();
  const S_vector line = OnCircle(EdgeAngle(2), kLineRadius);
  const S_vector want = ea[2] + (line - ea[2]) * (sum * 0.002f);
  EXPECT_NEAR(w[2].Point().x, want.x, 1e-3f);
  EXPECT_NEAR(w[2].Point().z, want.z, 1e-3f);
}

TEST_F(RacerDriving, IndexStepsWrapRoundTheWaypoints) {
  C_racer& r = Opponent(9, OnCircle(-0.2f, kLineRadius));
  const int32_t n = static_cast<int32_t>(r.driver->waypoints.size());
  EXPECT_EQ(r.NextIndex(n - 1), 0);
  EXPECT_EQ(r.PrevIndex(0), n - 1);
  EXPECT_EQ(r.NextIndex(3), 4);
  r.driver->current_index = static_cast<uint32_t>(n - 1);
  EXPECT_EQ(r.NextWaypoint(), 0);
  EXPECT_EQ(r.PrevWaypoint(), n - 2);
  r.driver->waypoints.clear();
  EXPECT_EQ(r.PrevIndex(0), -1);
  C_racer none(kTestCar);
  EXPECT_EQ(none.NextIndex(5), 5);
  EXPECT_EQ(none.PrevIndex(5), 5);
  EXPECT_EQ(none.NextWaypoint(), 0);
  EXPECT_EQ(none.PrevWaypoint(), 0);
}

TEST_F(RacerDriving, ACarThatDoesNotMoveForFifteenSecondsIsPutBackOnTheTrack) {
  C_racer& r = Opponent(9, OnCircle(NodeAngle(3), kLineRadius), Tangent(NodeAngle(3)));
  race().race_started = 1;
  r.race_segment = race().circuit->race_path[3].get();
  r.section_fraction = 0.5f;
  r.car->AddLock(true);  // its throttle is held: it cannot drive away
  uint32_t t = 0;
  for (; t < 20000 && r.ghost_count == kGhostNone; t += 100) r.Update(100);
  EXPECT_GT(t, 15000u);
  EXPECT_LE(t, 15200u);
  EXPECT_EQ(r.ghost_count, 0);
  // While a ghost the still test waits.
  const uint32_t still = r.still_time;
  for (int i = 0; i < 10; ++i) r.Update(100);
  EXPECT_EQ(r.still_time, still);
  EXPECT_NE(r.ghost_count, kGhostNone);
  r.car->AddLock(false);
}

TEST_F(RacerDriving, OvertakingStartsWhenTheCarAheadIsReachedWithin2Point7Seconds) {
  const struct {
    float own, other;  // speeds along the heading, m/s
    bool starts;
  } cases[] = {{8.0f, 0.0f, true}, {7.0f, 0.0f, false}, {15.0f, 15.0f, false}, {12.0f, 4.0f, true}};
  for (const auto& c : cases) {
    C_car& t = Target();
    C_racer& r = Chaser(t, 0.0f, -20.0f, 0.0f);
    const size_t n = r.driver->waypoints.size();
    r.car->vehicle.motion.velocity = t.GetDir() * c.own;
    t.vehicle.motion.velocity = t.GetDir() * c.other;
    r.driver->obstacle = &t;
    r.UpdateOvertaking();
    EXPECT_EQ(r.pass_target, &t);
    EXPECT_EQ(r.pass_side != 0, c.starts) << c.own << " " << c.other;
    EXPECT_EQ(r.driver->waypoints.size(), n + (c.starts ? 2 : 0));
    if (c.starts) {
      EXPECT_FLOAT_EQ(r.pass_start_distance, 400.0f);
      EXPECT_EQ(r.driver->way_checks_enabled, 0);
      const S_driver_waypoint& entry = r.driver->waypoints[static_cast<size_t>(r.detour_index)];
      EXPECT_EQ(entry.special, 1);
      EXPECT_FLOAT_EQ(entry.radius, 0.7f);
    }
    DropOpponents();
  }
}

TEST_F(RacerDriving, ThePlanAndItsSideFollowTheBearingAndHeadingOfTheCarAhead) {
  const float q = kPi / 2;
  const struct {
    float across, along, turn;
    int32_t side;  // 0: no pass
  } cases[] = {
      {0, -8, 0, kPassAlongLeft},          // behind, same way, right behind it
      {1, -8, 0, kPassAlongRight},         // behind on its right: by the right
      {-1, -8, 0, kPassAlongLeft},         // behind on its left: by the left
      {0, -8, 2 * q, kPassAlongLeft},      // behind, turned round
      {0, -8, q, 0},                       // behind, turned to its right
      {0, -8, -q, kPassRearRightToLeft},   // behind, turned to its left: across
      {0, 8, 2 * q, kPassOncomingRight},   // ahead, oncoming
      {2, 8, 2 * q, kPassOncomingRight},   // ahead on its right
      {-2, 8, 2 * q, kPassOncomingLeft},   // ahead on its left
      {0, 8, 0, 0},                        // ahead, same way
      {0, 8, q, kPassFrontLeftToRight},    // ahead, turned to its right: across
      {3, 0, 0, kPassAlongRight},          // on its right, same way
      {3, 0, -q, kPassRearRightToLeft},    // on its right, turned left
      {3, 0, 2 * q, kPassOncomingRight},   // on its right, oncoming
      {3, 0, q, 0},                        // on its right, turned right
      {-3, 0, 0, kPassAlongLeft},          // on its left, same way
      {-3, 0, -q, 0},                      // on its left, turned left
      {-3, 0, 2 * q, kPassOncomingLeft},   // on its left, oncoming
      {-3, 0, q, kPassFrontLeftToRight},   // on its left, turned right
  };
  for (const auto& c : cases) {
    C_car& t = Target();
    C_racer& r = Chaser(t, c.across, c.along, c.turn);
    const size_t n = r.driver->waypoints.size();
    r.detour_index = r.entry_index = 4;
    r.PlanOvertaking(&t);
    EXPECT_EQ(r.pass_side, c.side) << c.across << " " << c.along << " " << c.turn;
    EXPECT_EQ(r.driver->waypoints.size(), n + (c.side ? 2 : 0));
    if (c.side) {
      // The detour runs along the target's footprint grown by the own width
      // and 0.3 m.
      S_vector own[4], corners[4];
      r.car->GetCorners(0.0f, own);
      t.GetCorners(own[1].x - own[0].x + 0.3f, corners);
      const S_matrix& m = t.GetFrame()->GetWorldMatrix();
      const S_vector entry = r.detour_entry.Point();
      float nearest = 1e9f;
      for (const S_vector& k : corners) nearest = std::min(nearest, (k * m - entry).Length());
      EXPECT_LT(nearest, 1e-3f);
    }
    DropOpponents();
  }
}

TEST_F(RacerDriving, APassWithBothSidesBlockedEndsAtOnce) {
  C_car& t = Target();
  C_racer& r = Chaser(t, 0.0f, -8.0f, 0.0f);
  const size_t n = r.driver->waypoints.size();
  // Two standing cars beside its rear corners, where either detour begins.
  const S_vector h = t.GetDir(), right(h.z, 0.0f, -h.x);
  C_car& a = PlaceCar(t.GetPos() + right * 3.0f - h * 2.0f);
  C_car& b = PlaceCar(t.GetPos() - right * 3.0f - h * 2.0f);
  Place(a, t.GetPos() + right * 3.0f - h * 2.0f, h);
  Place(b, t.GetPos() - right * 3.0f - h * 2.0f, h);
  r.detour_index = r.entry_index = 4;
  r.PlanOvertaking(&t);
  EXPECT_EQ(r.pass_side, 0);
  EXPECT_EQ(r.pass_target, nullptr);
  EXPECT_EQ(r.blocked_sides, static_cast<uint32_t>(kPassAlongLeft | kPassAlongRight));
  EXPECT_EQ(r.driver->waypoints.size(), n);
  EXPECT_EQ(r.driver->way_checks_enabled, 1);
  // One side free: the pass goes by it.
  Place(b, t.GetPos() - right * 12.0f, h);
  r.PlanOvertaking(&t);
  EXPECT_EQ(r.pass_side, kPassAlongLeft);
}

TEST_F(RacerDriving, TheDetourIsPlannedAgainEachFrameAndLeftForTheLineWhenDrivenThrough) {
  C_car& t = Target();
  C_racer& r = Chaser(t, 0.0f, -15.0f, 0.0f);
  const size_t n = r.driver->waypoints.size();
  r.car->vehicle.motion.velocity = t.GetDir() * 10.0f;
  r.driver->obstacle = &t;
  r.UpdateOvertaking();
  ASSERT_NE(r.pass_side, 0);
  const int32_t at = r.detour_index;
  const S_vector first = r.detour_entry.Point();
  // The car ahead moves on 2 m: the detour is taken out and planned round it
  // where it is now.
  Place(t, t.GetPos() + t.GetDir() * 2.0f, t.GetDir());
  r.UpdateOvertaking();
  EXPECT_EQ(r.driver->waypoints.size(), n + 2);
  EXPECT_EQ(r.detour_index, at);
  EXPECT_NEAR((r.detour_entry.Point() - first).Length(), 2.0f, 0.02f);
  // Past both detour waypoints: they go and the racer drives on from the
  // line waypoint ahead of its front.
  r.driver->obstacle = nullptr;
  Place(*r.car, t.GetPos() + t.GetDir() * 6.0f, t.GetDir());
  r.driver->current_index = static_cast<uint32_t>(at + 2);
  r.UpdateOvertaking();
  EXPECT_EQ(r.pass_side, 0);
  EXPECT_EQ(r.driver->waypoints.size(), n);
  EXPECT_EQ(r.driver->way_checks_enabled, 1);
  const S_vector front = *r.car->GetEndPoint(true);
  const auto& w = r.driver->waypoints;
  const uint32_t c = r.driver->current_index;
  const S_vector& next = w[(c + 1) % w.size()].Point();
  EXPECT_LE((w[c].Point() - front).Dot(w[c].Point() - next), 0.0f);  // not behind the front
  EXPECT_LT((w[c].Point() - front).Length(), 12.0f);
}

}  // namespace
}  // namespace race_test

namespace race_test {
namespace {

TEST_F(RacerDriving, ACarThatCannotBeDrivenAnyMoreRetiresItsRacer) {
  C_racer& r = Opponent(9, OnCircle(NodeAngle(3), kLineRadius), Tangent(NodeAngle(3)));
  r.car->vehicle.damage.engine_health = 0.0f;
  r.Update(20);
  EXPECT_EQ(r.driver, nullptr);
  EXPECT_EQ(r.retired, 1);
  EXPECT_EQ(r.done, 1);
  // The player's racer driven by the computer (the run-out): its figure dies.
  C_racer& p = race().player;
  p.CreateDriver(0);
  ASSERT_NE(p.driver, nullptr);
  p.car->vehicle.damage.engine_health = 0.0f;
  p.Update(20);
  EXPECT_EQ(p.driver, nullptr);
  EXPECT_EQ(p.retired, 1);
  ASSERT_NE(p.player, nullptr);
  EXPECT_FALSE(p.player->IsAlive());
}

TEST_F(RacerDriving, ACarOnItsRoofOutOfViewIsPutBackOnItsWheelsAfterFiveSeconds) {
  for (const bool in_view : {false, true}) {
    C_racer& r = Opponent(9, OnCircle(NodeAngle(3), kLineRadius), Tangent(NodeAngle(3)));
    C_car& car = *r.car;
    // On its roof and still: its frame turned over about its heading, no
    // wheel on the ground (the test steps no physics).
    Y3D_frame* f = car.GetFrame();
    car.vehicle.SyncToFrame(0);
    SetFrameRot(f, S_quat::Make(car.GetDir(), kPi) * f->rot);
    f->Update();
    car.AfterPlacement();
    uint32_t t = 0;
    for (; t < 6000 && r.upside_down_time <= 5000 - 100; t += 100) {
      for (S_vehicle_wheel* w : car.vehicle.wheels)
        if (w) w->flags &= ~kWheelTouching;
      car.vehicle.motion.speed = 0.0f;
      car.in_current_sector = in_view ? 1 : 0;
      ASSERT_FALSE(car.IsUsable(kUsableStanding));
      r.Update(100);
    }
    for (S_vehicle_wheel* w : car.vehicle.wheels)
      if (w) w->flags &= ~kWheelTouching;
    r.Update(100);  // past 5 s
    EXPECT_EQ(r.upside_down_time, 0u);
    const float up = car.GetFrame()->GetWorldMatrix().GetRow(1).y;
    if (in_view)
      EXPECT_LT(up, 0.0f) << "repaired in view";
    else
      EXPECT_GT(up, 0.9f) << "not put back on its wheels";
    DropOpponents();
  }
}

}  // namespace
}  // namespace race_test
