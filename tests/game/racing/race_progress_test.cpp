// Race progress on the test ring: the start lights, laps counted across the
// start line only after the third segment, a backward crossing that undoes
// one, the ranking and start orders, the wrong-way sign, the catch-up table,
// the simulated qualifying and the distance along the path.
#include <gtest/gtest.h>

#include "game/racing/race_progress.h"
#include "game/framework/vector_helpers.h"
#include "game/ui/hud.h"
#include "tests/game/racing/race_fixture.h"

namespace race_test {
namespace {

class RaceProgress : public RaceWorldTest {
protected:
  // The player alone, in practice; its car's front point is where At puts it.
  void SetUp() override {
    RaceWorldTest::SetUp();
    StartRace(kRaceModePractice, 0);
    ASSERT_NE(race().player.car, nullptr);
    race().player.car->contact.front_point = S_vector(0, 0, 0);
  }
  C_racer& P() { return race().player; }
  // The player's car at an angle round the ring, facing the way round (or back).
  void At(float angle, bool backwards = false, float radius = kLineRadius) {
    C_car& car = *P().car;
    S_matrix m = S_matrix::MakeIdentity();
    const S_vector t = backwards ? -Tangent(angle) : Tangent(angle);
    m.SetDir(t, 0.0f);
    m.SetPos(OnCircle(angle, radius));
    car.vehicle.motion.body_matrix = m;
    car.pos = OnCircle(angle, radius);
    car.dir = t;
  }
  // Half way between cross-lines i - 1 and i: on segment i.
  static float Mid(int i) { return NodeAngle(i) - kPi / kSegments; }
  // Drives the player forward from its segment to the middle of segment
  // `to` (taken modulo the lap), one segment a tick.
  void DriveTo(int from, int steps) {
    for (int k = 1; k <= steps; ++k) {
      At(Mid(from + k));
      race().UpdateRacerProgress(P());
    }
  }
};

TEST_F(RaceProgress, TheStartLightsComeASecondApartAndTheRaceStartsWithTheFourth) {
  std::vector<std::pair<int, uint32_t>> lights;  // light, ms
  uint32_t started_at = 0;
  for (uint32_t t = 10; t <= 4000; t += 10) {
    const uint8_t before = g_hud.race.light_state[1];
    race().Update(10);
    if (g_hud.race.light_state[1] != before) lights.push_back({g_hud.race.light_state[1], t});
    if (race().race_started && started_at == 0) started_at = t;
  }
  // After every light the accumulator starts again: each comes one frame late.
  ASSERT_GE(lights.size(), 3u);
  EXPECT_EQ(lights[0], (std::pair<int, uint32_t>{0, 510}));
  EXPECT_EQ(lights[1], (std::pair<int, uint32_t>{1, 1520}));
  EXPECT_EQ(lights[2], (std::pair<int, uint32_t>{2, 2530}));
  EXPECT_EQ(started_at, 3540u);
  EXPECT_EQ(race().countdown_step, 4u);
  EXPECT_EQ(race().countdown_period, kCountdownStepMs);
}

TEST_F(RaceProgress, LapsCountOnlyAfterTheThirdSegmentAndABackwardCrossingUndoesOne) {
  race().race_started = 1;
  ASSERT_EQ(P().race_segment->index, 0u);
  At(Mid(0));
  race().UpdateRacerProgress(P());
  EXPECT_NEAR(P().section_fraction, 0.5f, 1e-3f);
  // Over the start line from the grid: no lap, the start lane still set.
  DriveTo(0, 1);
  EXPECT_EQ(P().race_segment->index, 1u);
  EXPECT_EQ(P().laps, 0);
  EXPECT_EQ(P().start_lane, 1);
  // Onto the third segment: the start lane is left, lap timing is armed.
  DriveTo(1, 1);
  EXPECT_EQ(P().race_segment->index, 2u);
  EXPECT_EQ(P().start_lane, 0);
  EXPECT_EQ(P().lap_timing_armed, 1);
  // Half the lap (segment 8 left): the waypoints are asked to be rebuilt.
  P().rebuild_request = 0;
  DriveTo(2, 7);
  EXPECT_EQ(P().rebuild_request, 1);
  // Round to the line and over it: lap 1 at race time 30 s, timed.
  race().race_time = 30000;
  DriveTo(9, kSegments - 9 + 1);
  EXPECT_EQ(P().race_segment->index, 1u);
  EXPECT_EQ(P().laps, 1);
  EXPECT_EQ(P().lap_start, 30000u);
  ASSERT_EQ(race().circuit->best_laps.size(), 1u);
  EXPECT_EQ(race().circuit->best_laps[0]->time_ms, 30000u);
  // Back over the line: the lap is taken off and nothing is armed.
  At(Mid(0), true);
  race().UpdateRacerProgress(P());
  EXPECT_EQ(P().race_segment->index, 0u);
  EXPECT_EQ(P().laps, 0);
  EXPECT_EQ(P().start_lane, 0);
  EXPECT_EQ(P().lap_timing_armed, 0);
  // Forward again: the lap is back, but that crossing records no lap time.
  race().race_time = 31000;
  At(Mid(1));
  race().UpdateRacerProgress(P());
  EXPECT_EQ(P().laps, 1);
  EXPECT_EQ(P().lap_timing_armed, 1);
  EXPECT_EQ(race().circuit->best_laps.size(), 1u);
  // Far from its segment (put back on the track, say): found on the whole
  // path, no lap counted.
  At(Mid(5));
  race().UpdateRacerProgress(P());
  EXPECT_EQ(P().race_segment->index, 5u);
  EXPECT_EQ(P().laps, 1);
}

TEST_F(RaceProgress, TheLastLapFinishesTheRacerWithItsPosition) {
  race().race_started = 1;
  race().laps = 1;
  P().position = 2;
  DriveTo(0, 2);
  race().race_time = 25000;
  DriveTo(2, kSegments - 1);
  EXPECT_EQ(P().laps, 1);
  EXPECT_EQ(P().done, 1);
  EXPECT_EQ(P().place, 2u);
  EXPECT_EQ(P().finish_time, 25000u);
  // Driving on over the line finishes nothing again.
  race().race_time = 40000;
  P().position = 1;
  DriveTo(1, kSegments);
  EXPECT_EQ(P().place, 2u);
  EXPECT_EQ(P().finish_time, 25000u);
}

TEST_F(RaceProgress, TheWrongWaySignShowsAfterFiveSecondsAndGoesAtTheFirstRightTick) {
  race().race_started = 1;
  race().countdown_period = kCountdownStepMs;  // as the countdown leaves it
  At(Mid(0), true);
  uint32_t shown_at = 0;
  for (uint32_t t = 100; t <= 7000; t += 100) {
    race().Update(100);
    if (!shown_at && g_hud.IsShown(kHudWrongWay)) shown_at = race().race_time;
  }
  // Wrong from the first progress tick (1000 ms), shown at the first tick
  // more than 5 s later.
  EXPECT_EQ(shown_at, 6500u);
  At(Mid(0));
  for (int i = 0; i < 5; ++i) race().Update(100);
  EXPECT_FALSE(g_hud.IsShown(kHudWrongWay));
  EXPECT_EQ(race().wrong_way_since, 0u);
}

// The ranking on bare records over the ring's path.
TEST_F(RaceProgress, TheRankingRules) {
  const auto& path = race().circuit->race_path;
  struct R {
    int laps;
    int segment;
    uint8_t start_lane;
    float fraction;
    uint8_t retired;
    uint32_t place;
  };
  const struct {
    R a, b;
    int want;  // < 0: a first
  } cases[] = {
      {{2, 3, 0, 0.5f, 0, 0}, {1, 9, 0, 0.5f, 0, 0}, -1},   // more laps
      {{1, 3, 1, 0.5f, 0, 0}, {1, 2, 0, 0.1f, 0, 0}, 1},    // start lane set: behind
      {{1, 3, 0, 0.1f, 0, 0}, {1, 9, 0, 0.9f, 0, 0}, 1},    // higher segment first
      {{1, 0, 0, 0.1f, 0, 0}, {1, 15, 0, 0.9f, 0, 0}, -1},  // segment 0 before the line: last stretch
      {{0, 15, 1, 0.1f, 0, 0}, {0, 0, 1, 0.9f, 0, 0}, -1},  // on the grid segment 0 counts low
      {{1, 4, 0, 0.7f, 0, 0}, {1, 4, 0, 0.3f, 0, 0}, -1},   // same segment: further on
      {{1, 4, 0, 0.3f, 0, 0}, {1, 4, 0, 0.3f, 0, 0}, 0},    // equal: the list order stays
      {{3, 9, 0, 0.9f, 1, 5}, {0, 1, 1, 0.1f, 0, 0}, 1},    // a retiree comes after
      {{3, 9, 0, 0.9f, 1, 5}, {0, 1, 1, 0.1f, 1, 4}, 1},    // two retirees: by place
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    C_racer a, b;
    auto fill = [&](C_racer& r, const R& v) {
      r.laps = v.laps;
      r.race_segment = path[static_cast<size_t>(v.segment)].get();
      r.start_lane = v.start_lane;
      r.section_fraction = v.fraction;
      r.retired = v.retired;
      r.place = v.place;
    };
    fill(a, cases[i].a);
    fill(b, cases[i].b);
    const int got = CompareRaceOrder(a, b);
    EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, cases[i].want) << i;
    if (cases[i].want != 0) EXPECT_EQ(CompareRaceOrder(b, a) < 0, cases[i].want > 0) << i;
  }
}

TEST_F(RaceProgress, TheStartOrderPutsKeyMinusOneAndRetireesLast) {
  const struct {
    int32_t a_key, b_key;
    uint8_t a_retired, b_retired;
    int want;
  } cases[] = {{0, 5, 0, 0, -1}, {5, 0, 0, 0, 1}, {-1, 9, 0, 0, 1}, {9, -1, 0, 0, -1},
               {-1, -1, 0, 0, 0}, {0, 5, 1, 0, 1},  {0, 5, 1, 1, 0},  {3, 3, 0, 0, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    C_racer a, b;
    a.grid_key = cases[i].a_key;
    b.grid_key = cases[i].b_key;
    a.retired = cases[i].a_retired;
    b.retired = cases[i].b_retired;
    const int got = CompareStartOrder(a, b);
    EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, cases[i].want) << i;
  }
}

TEST_F(RaceProgress, DistanceAlongThePathCountsTheLapsBetweenOnce) {
  // A segment runs between the mid points of two cross-lines, 25 m out.
  const float chord = 2.0f * kLineRadius * std::sin(kPi / kSegments);
  const auto& path = race().circuit->race_path;
  const struct {
    int a_laps, a_seg, b_laps, b_seg;
    float want;  // in chords
  } cases[] = {{1, 3, 1, 7, 4}, {1, 7, 1, 3, -4}, {1, 5, 1, 5, 0},
               {0, 14, 1, 2, 4}, {2, 2, 1, 14, -4}, {0, 2, 3, 2, 16}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    C_racer a, b;
    a.laps = cases[i].a_laps;
    a.race_segment = path[static_cast<size_t>(cases[i].a_seg)].get();
    b.laps = cases[i].b_laps;
    b.race_segment = path[static_cast<size_t>(cases[i].b_seg)].get();
    EXPECT_NEAR(race().GetTrackDistance(a, b), cases[i].want * chord, 1e-2f) << i;
  }
}

TEST_F(RaceProgress, TheCatchUpTable) {
  const struct {
    bool ahead;
    float d;
    uint32_t difficulty;
    float want;
  } cases[] = {{true, 151, 0, 0.3f},   {true, 150, 0, 0.4f},  {true, 101, 2, 0.9f},
               {true, 100, 2, 1.0f},   {true, -200, 4, 1.0f}, {true, 200, 3, 0.9f},
               {false, 301, 2, 1.1f},  {false, 300, 2, 1.05f}, {false, 151, 3, 1.06f},
               {false, 150, 4, 1.0f},  {false, 400, 0, 0.9f}, {false, 400, 7, 1.0f}};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_FLOAT_EQ(CatchUpFactor(cases[i].ahead, cases[i].d, cases[i].difficulty), cases[i].want)
        << i;
}

TEST_F(RaceProgress, QualifyingTimesFollowTheReferenceLapAndTheDifficulty) {
  race().CreateOpponents(2);
  auto& row = race().lap_rows[0];
  ASSERT_FALSE(row.empty());
  for (auto& seg : row) seg->time = -1;
  row[0]->time = 60000;  // the other segments are not measured
  EXPECT_EQ(race().GetRowLapTime(0), 60000u);
  EXPECT_EQ(race().GetRowLapTime(44), 0xFFFFFFFFu);
  race().difficulty = 4;
  GameSrand(3);
  std::vector<float> draws = {RandomFloat(), RandomFloat()};
  GameSrand(3);
  race().SimulateQualifying();
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t want = static_cast<uint32_t>(60000.0f * (0.85f + 0.15f + 0.15f * draws[i]));
    EXPECT_EQ(race().opponents[i]->grid_key, static_cast<int32_t>(want)) << i;
    EXPECT_EQ(race().opponents[i]->finish_time, want);
    EXPECT_EQ(race().racers[i + 1], race().opponents[i]);
  }
}

TEST_F(RaceProgress, RemainingPlacesFollowTheHighestTakenOne) {
  C_racer a(kTestCar), b(kTestCar), c(kTestCar);
  race().racers = {&P(), &a, &b, &c};
  race().racers_in_race = 4;
  P().done = 1;
  P().place = 2;
  a.done = 1;
  a.retired = 1;
  a.place = 4;  // a retiree's place does not count
  race().AssignRemainingPlaces();
  EXPECT_EQ(b.place, 3u);
  EXPECT_EQ(c.place, 4u);
  EXPECT_EQ(b.done, 1);
  race().racers = {};
  race().racers_in_race = 0;
}

}  // namespace
}  // namespace race_test
