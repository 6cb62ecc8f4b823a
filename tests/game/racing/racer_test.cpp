// Racers on the test ring: the grid set-up (the lane of the start mark, the
// lane keep, the car on its mark, the alternative model, the figure), a stuck
// racer put back onto the track as a fading ghost, retirement and points.
#include "game/racing/racer.h"

#include <gtest/gtest.h>

#include "game/human/player.h"
#include "platform/y3d_visual.h"
#include "tests/game/racing/race_fixture.h"
#include "tests/support/car_model.h"

namespace race_test {
namespace {

class Racer : public RaceWorldTest {
protected:
  void SetUp() override {
    RaceWorldTest::SetUp();
    StartRace(kRaceModePractice, 0);
  }
  static float Opacity(C_car& car) {
    Y3D_frame* shell = fixtures::CarPart(car.GetFrame(), "SHELL");
    return shell ? static_cast<Y3D_visual*>(shell)->GetAlpha() : -1.0f;
  }
};

TEST_F(Racer, TheLaneIsWhereTheStartMarkLiesAcrossTheStartOfTheTrack) {
  // The edge lines start 20 m and 30 m out on one radius; a mark's lane is
  // how far along from the first to the second it lies (a step aside along
  // the track changes nothing).
  const struct {
    float radius, along;
    float lane;
  } cases[] = {{25.0f, 0.0f, 0.5f}, {27.5f, 0.0f, 0.75f}, {20.0f, 0.0f, 0.0f},
               {17.0f, 0.0f, -0.3f}, {33.0f, 0.0f, 1.3f}, {27.5f, -4.0f, 0.75f}};
  int i = 10;
  const float a = EdgeAngle(0);
  for (const auto& c : cases) {
    C_racer& r = Opponent(i++, OnCircle(a, c.radius) + Tangent(a) * c.along);
    EXPECT_NEAR(r.lane, c.lane, 1e-4f) << c.radius;
  }
  // Both edge lines starting at one point: no line to measure along.
  race().circuit->edge_points_b.front() = race().circuit->edge_points_a.front();
  EXPECT_FLOAT_EQ(Opponent(i++, OnCircle(a, 27.0f)).lane, 0.5f);
}

TEST_F(Racer, LaneKeepGrowsWithTheStartIndex) {
  for (uint32_t seed : {1u, 2u, 3u, 40u, 77u}) {
    GameSrand(seed);
    C_racer& r = Opponent(3, OnCircle(-0.2f, kLineRadius));
    EXPECT_GE(r.lane_keep, 250u) << seed;
    EXPECT_LE(r.lane_keep, 849u) << seed;
    r.Release();
  }
}

TEST_F(Racer, TheCarStandsWithItsFrontPointOnTheMarkAndTheDriverAtTheWheel) {
  const S_vector mark = OnCircle(-0.3f, kLineRadius);
  C_racer& r = Opponent(4, mark, Tangent(-0.3f));
  ASSERT_NE(r.car, nullptr);
  EXPECT_STREQ(r.car->GetFrame()->GetName(), "racing_car4");
  const S_vector front = *r.car->GetEndPoint(true);
  EXPECT_NEAR(front.x, mark.x, 0.05f);
  EXPECT_NEAR(front.z, mark.z, 0.05f);
  EXPECT_EQ(r.remembered_position, mark);
  EXPECT_EQ(r.car->race.racing, 1);
  EXPECT_TRUE(C_human::IsRacingCar(r.car));
  EXPECT_EQ(r.car->damage.energy_display, 1);  // the damage gauge shows the engine
  EXPECT_GT(r.car->vehicle.drive.fuel, 0.0f);
  ASSERT_NE(r.driver_frame, nullptr);
  EXPECT_STREQ(r.driver_frame->GetName(), "racing_driver4");
  EXPECT_EQ(r.driver_frame->GetParent(), r.car->GetFrame());
  EXPECT_EQ(r.car->vehicle.controls.driver_present, 1);
  ASSERT_NE(r.driver, nullptr);
  EXPECT_EQ(r.driver->mode, kDriveRacing);
  EXPECT_EQ(r.driver->final_speed, 1000.0f);
  EXPECT_EQ(r.driver->current_index, 0u);
  EXPECT_EQ(r.ghost_count, kGhostNone);
  // The player's racer sits in its car at once, with 100 health.
  C_racer& p = race().player;
  ASSERT_NE(p.player, nullptr);
  EXPECT_EQ(p.player->car.vehicle, p.car);
  EXPECT_FLOAT_EQ(p.player->params[1], 100.0f);
  EXPECT_EQ(mission->player, p.player);
  EXPECT_EQ(p.driver, nullptr);
}

TEST_F(Racer, AnOpponentDrivesItsAlternativeModelAndTheOrdinaryOneWithoutIt) {
  std::vector<fixtures::S_car_part> parts = CarParts();
  fixtures::FindCarPart(parts, "AI00")->pos.z = 2.5f;
  WriteCarModel("testcar10.y3d", parts);
  g_model_cache.Clear();
  g_model_cache.AddDir("models");
  EXPECT_FLOAT_EQ(Opponent(5, OnCircle(-0.3f, 23.0f)).car->contact.front_point.z, 2.5f);
}

TEST_F(Racer, ARacerWithoutACarModelGetsNoDriverAndOneWithoutAFigureNoneEither) {
  AddMark(6, OnCircle(-0.3f, 23.0f), Tangent(-0.3f));
  C_racer no_car(77);  // beyond the car table
  no_car.driver_model = 57;
  no_car.Setup(nullptr, 6);
  EXPECT_EQ(no_car.car, nullptr);
  EXPECT_EQ(no_car.driver, nullptr);
  EXPECT_NE(no_car.driver_frame, nullptr);  // the figure stands on the mark
  no_car.Release();
  C_racer no_figure(kTestCar);
  no_figure.driver_model = 99;  // beyond the player index
  no_figure.Setup(nullptr, 6);
  EXPECT_NE(no_figure.car, nullptr);
  EXPECT_EQ(no_figure.driver_frame, nullptr);
  EXPECT_EQ(no_figure.driver, nullptr);
  no_figure.Release();
}

TEST_F(Racer, AStuckRacerGoesBackOntoTheTrackAtItsProgressAsAFadingGhost) {
  C_racer& p = race().player;
  race().race_started = 1;
  p.race_segment = race().circuit->race_path[5].get();
  p.section_fraction = 0.25f;
  C_car& car = *p.car;
  const float height = car.GetPos().y;
  // Not before the start.
  race().race_started = 0;
  p.PlaceOnTrack();
  EXPECT_EQ(p.ghost_count, kGhostNone);
  race().race_started = 1;
  p.PlaceOnTrack();
  // A quarter of the way from cross-line 4 to 5: half way between the edge
  // lines' chords from point 3 to 4, headed along them.
  const S_vector reset = OnCircle(NodeAngle(4), 1.0f) * 0.75f + OnCircle(NodeAngle(5), 1.0f) * 0.25f;
  const float a = std::atan2(reset.z, reset.x);
  const float r = 25.0f * std::cos(kPi / kSegments) / std::cos(a - NodeAngle(4));
  const S_vector want = OnCircle(a, r);
  EXPECT_NEAR(car.GetPos().x, want.x, 1e-3f);
  EXPECT_NEAR(car.GetPos().z, want.z, 1e-3f);
  EXPECT_NEAR(car.GetPos().y, height, 1e-3f);
  EXPECT_NEAR(car.GetDir().Dot(Tangent(NodeAngle(4))), 1.0f, 1e-3f);
  EXPECT_EQ(p.ghost_count, 0);
  EXPECT_EQ(car.race.ignore_contacts, 1);
  EXPECT_EQ(car.drive.lock_count, 1);
  EXPECT_NEAR(Opacity(car), 0.4f, 1e-5f);
  // Not again while a ghost.
  p.PlaceOnTrack();
  EXPECT_EQ(car.drive.lock_count, 1);
  // The countdown fades the body in over four seconds.
  for (int t = 0; t < 2500; t += 10) p.TickGhost(10);
  EXPECT_EQ(p.ghost_count, 2);
  EXPECT_NEAR(Opacity(car), 0.7f, 0.01f);
  for (int t = 2500; t < 4100 && p.ghost_count != kGhostNone; t += 10) p.TickGhost(10);
  EXPECT_EQ(p.ghost_count, kGhostNone);
  EXPECT_FLOAT_EQ(Opacity(car), 1.0f);
  EXPECT_EQ(car.race.ignore_contacts, 0);
  EXPECT_EQ(car.drive.lock_count, 0);
}

TEST_F(Racer, RetireesTakeTheLastPlacesWhateverTheirPositions) {
  std::vector<std::unique_ptr<C_racer>> six;
  race().racers = {};
  for (uint32_t i = 0; i < 6; ++i) {
    six.push_back(std::make_unique<C_racer>(kTestCar));
    six.back()->position = static_cast<int32_t>(i) + 1;
    race().racers[i] = six.back().get();
  }
  race().racers_in_race = 6;
  EXPECT_EQ(six[1]->Retire(1), 1);
  EXPECT_EQ(six[1]->place, 6u);
  EXPECT_EQ(race().racers[5], six[1].get());  // sorted to the end
  EXPECT_EQ(six[4]->Retire(1), 1);
  EXPECT_EQ(six[4]->place, 5u);
  // Done already: the stored byte, nothing changes.
  EXPECT_EQ(six[1]->Retire(1), 1);
  EXPECT_EQ(six[1]->place, 6u);
  EXPECT_EQ(six[2]->Retire(0), 0);
  EXPECT_EQ(six[2]->done, 0);
  // Retirees score nothing.
  six[4]->place = 1;
  EXPECT_EQ(six[4]->GetPoints(), 0u);
  race().racers = {};
  race().racers_in_race = 0;
}

TEST(RacePoints, ThePointsForAPlace) {
  const uint32_t want[] = {0, 10, 8, 7, 5, 4, 3, 2, 1, 0, 0};
  for (uint32_t place = 0; place < std::size(want); ++place)
    EXPECT_EQ(RacePointsForPlace(place), want[place]) << place;
  C_racer r(1);
  r.place = 3;
  EXPECT_EQ(r.GetPoints(), 7u);
}

}  // namespace
}  // namespace race_test
