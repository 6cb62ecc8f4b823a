// The people in the traffic's cars, driven for real on a road built by the
// test: the seated figures and map marks of each kind of car, a car that
// pulls over to the kerb where its driver gets out, a person who gets into
// the stopped car and drives it on, and a car that stops at a red light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/ai/car_driver.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/framework/resource_cache.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_writer.h"
#include "tests/game/city/road_fixture.h"
#include "tests/game/city/traffic_yard_fixture.h"

namespace traffic_test {
namespace {

// The minimal car with a second seat and a door on each side.
std::vector<fixtures::S_car_part> TwoSeatCar() { return fixtures::TwoSeatCarParts(); }

// A figure model: a body on a "base" frame.
std::string FigureModel() { return fixtures::FigureModelText(); }

class TrafficFigures : public TrafficYardTest {
protected:
  void SetUp() override {
    TrafficYardTest::SetUp();
    Y3D_writer w("model");
    fixtures::WriteCarParts(w.Root(), TwoSeatCar());
    data_.Write("models/testcar10.y3d", w.Text());
    for (const char* figure : {"czena06", "pol01", "pol11", "walker"})
      data_.Write(std::string("models/") + figure + ".y3d", FigureModel());
    g_model_cache.AddDir("models");
  }
  // A straight road north from z = -48 with points every 40 m, `height`
  // above the yard; the lanes of each direction as given.
  void StraightRoad(const std::vector<S_test_lane>& lanes, float height = 0.0f) {
    RoadBuilder b;
    const uint16_t s = b.Node(0, -48), n = b.Node(0, 300);
    std::vector<std::pair<float, float>> pts;
    for (float z = -8; z < 300; z += 40) pts.push_back({0.0f, z});
    b.Chain(s, n, pts, lanes, lanes);
    for (S_road_node& node : b.g.nodes) node.y = height;
    for (S_road_point& point : b.g.points) point.y = height;
    b.Finish();
    *g_game->GetRoadGraph() = b.g;
  }
  C_traffic_car& Manager(std::vector<S_traffic_car_kind> kinds, int32_t max_cars = 1) {
    traffic_ = new C_traffic_car;
    traffic_->params.max_cars = max_cars;
    traffic_->params.spawn_distance_low = 30.0f;
    traffic_->params.spawn_distance_high = 32.0f;
    traffic_->params.recycle_distance = 500.0f;
    traffic_->params.kinds = std::move(kinds);
    traffic_->GameInit();
    for (auto& pool : traffic_->pools)
      for (auto& slot : pool)
        if (slot->car) slot->car->setup.fuel_setting = 50.0f;
    return *traffic_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      traffic_->Update(20);
      traffic_->UpdateLate(20);
    }
  }
  static uint32_t MarkColour(const C_actor* car) {
    for (const S_hud_mark& m : g_hud.marks.map)
      if (m.actor == car) return m.colour;
    return 0;
  }

};

TEST_F(TrafficFigures, EachKindOfCarHasItsFiguresSeatedAndItsMarkOnTheMap) {
  StraightRoad(kOneLane);
  struct Case {
    const char* what;
    uint8_t police, gang;
    const char* driver;
    uint32_t colour;
  };
  const Case cases[] = {
      {"a car of the city", 0, 0, "trf_car_driver", 0xFFB0E0B0u},
      {"a police car", 1, 0, "trf_car_driver1", 0xFF009FFFu},
      {"a gang's car", 0, 1, "trf_car_driver", 0xFFFF9F00u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C_traffic_car& t = Manager({TestKind(c.police, c.gang)});
    ASSERT_EQ(t.pools[0].size(), 1u);
    S_traffic_slot& s = *t.pools[0][0];
    ASSERT_NE(s.driver_model, nullptr);
    ASSERT_NE(s.passenger_model, nullptr);
    EXPECT_STREQ(s.driver_model->GetName(), c.driver);
    EXPECT_STREQ(s.passenger_model->GetName(), "trf_car_driver2");
    // Both sit in the car: linked to its frame at their seats.
    EXPECT_EQ(s.driver_model->GetParent(), s.car_frame);
    EXPECT_EQ(s.passenger_model->GetParent(), s.car_frame);
    EXPECT_NEAR(s.driver_model->pos.x, -0.4f, 1e-5f);
    EXPECT_NEAR(s.passenger_model->pos.x, 0.4f, 1e-5f);
    EXPECT_EQ(MarkColour(s.car), c.colour);
    EXPECT_EQ(s.car->police_model, c.police);
    C_car* car = s.car;
    traffic_->GameDone();
    traffic_->Release();
    traffic_ = nullptr;
    EXPECT_EQ(MarkColour(car), 0u);  // the parked car leaves the map
  }
}

TEST_F(TrafficFigures, ACarPullsOverItsDriverGetsOutAndAPersonGettingInDrivesItOn) {
  GameSrand(3);
  StraightRoad({{kLaneDriving, 3.5f}, {kLaneKerb, 2.5f}});
  Look(S_vector(0, 5, -30), S_vector(0, 0, 1));
  C_traffic_car& t = Manager({TestKind()});
  S_traffic_slot& s = *t.pools[0][0];
  Y3D_frame* seated = s.driver_model;

  // No stop before the traffic has run 5 s; then the car pulls over to the
  // kerb lane, stands, and its driver gets out.
  Frames(200);
  ASSERT_EQ(t.active_count, 1);
  EXPECT_EQ(t.counts.roadside_stops, 0u);
  for (int i = 0; i < 1500 && g_traffic_stopped_cars.empty(); ++i) Frames(1);
  ASSERT_EQ(g_traffic_stopped_cars.size(), 1u);
  EXPECT_GE(t.counts.roadside_stops, 1u);  // a stop refused by a taken kerb lane is tried again
  EXPECT_EQ(t.counts.figures_out, 1u);
  const S_vector at = s.car_frame->GetWorldPos();
  EXPECT_NEAR(at.x, 4.75f, 0.6f);  // in the kerb lane, right of the driving lane
  EXPECT_LT(s.car->vehicle.GetSpeed(), 0.2f);
  EXPECT_FALSE(seated->IsOn());  // the seat is empty
  // The driver stands in the street beside the car.
  Y3D_frame* walker = nullptr;
  for (Y3D_frame* f : scene->GetPrimarySector()->Children())
    if (std::strcmp(f->GetName(), "trf_car_driver") == 0) walker = f;
  ASSERT_NE(walker, nullptr);
  EXPECT_NE(walker, seated);
  EXPECT_TRUE(walker->IsOn());
  EXPECT_LT((walker->GetWorldPos() - at).Length(), 3.0f);
  Frames(100);
  EXPECT_LT((s.car_frame->GetWorldPos() - at).Length(), 0.2f);  // it waits at the kerb

  // A person gets in: the car leaves the kerb and drives on with him at the
  // wheel.
  Y3D_frame* person = Y3DNewFrame(Y3DFRAME_MODEL);
  ASSERT_GE(g_model_cache.Load(person, "walker.y3d", 0, nullptr, nullptr), 0);
  person->LinkTo(scene->GetPrimarySector());
  EXPECT_FALSE(BoardTrafficCar(person, nullptr));
  ASSERT_TRUE(BoardTrafficCar(person, s.car));
  EXPECT_TRUE(g_traffic_stopped_cars.empty());
  EXPECT_FALSE(BoardTrafficCar(person, s.car));  // not standing any more
  Frames(300);
  EXPECT_EQ(person->GetParent(), s.car_frame);
  EXPECT_EQ(t.counts.figures_in, 1u);
  EXPECT_GT(s.car->vehicle.GetSpeed(), 2.0f);
  EXPECT_GT((s.car_frame->GetWorldPos() - at).Length(), 10.0f);
  person->Release();
}

TEST_F(TrafficFigures, ACarWhoseKerbLaneIsTakenGivesItsStopUpAndDrivesOn) {
  GameSrand(3);
  // The lanes at the height of the cars' bodies, where the driver's sweep
  // along the kerb lane meets the parked cars.
  StraightRoad({{kLaneDriving, 3.5f}, {kLaneKerb, 2.5f}}, 0.6f);
  Look(S_vector(0, 5, -30), S_vector(0, 0, 1));
  // Cars parked all along the kerb lane.
  for (float z = 10; z < 300; z += 10) {
    C_car& parked = PlaceCar(S_vector(4.75f, 0.2f, z));
    mission->active_actors.push_back(&parked);
    for (int i = 0; i < 50; ++i) {  // down onto its springs, its volumes in the world
      parked.Update(20);
      parked.UpdateLate(20);
    }
  }
  C_traffic_car& t = Manager({TestKind()});
  S_traffic_slot& s = *t.pools[0][0];
  for (int i = 0; i < 1500 && t.counts.roadside_stops == 0; ++i) Frames(1);
  ASSERT_EQ(t.counts.roadside_stops, 1u);
  Frames(100);
  EXPECT_FALSE(s.driver->lane_options & kLaneChangePark);  // the stop is given up
  EXPECT_EQ(s.driver->waypoints[s.driver->current_index].lane, 0);
  EXPECT_NEAR(s.car_frame->GetWorldPos().x, 1.75f, 0.6f);  // still in its lane
  EXPECT_GT(s.car->vehicle.GetSpeed(), 2.0f);
  EXPECT_EQ(t.counts.figures_out, 0u);
  EXPECT_TRUE(s.driver_model->IsOn());
  EXPECT_TRUE(g_traffic_stopped_cars.empty());
  std::erase_if(mission->active_actors, [](C_actor* a) { return a->type == kActorCar; });
}

TEST_F(TrafficFigures, WithoutAKerbLaneOrForAKindThatNeverStopsNoCarPullsOver) {
  struct Case {
    const char* what;
    std::vector<S_test_lane> lanes;
    uint8_t no_stop;
  };
  const Case cases[] = {
      {"no kerb lane", kOneLane, 0},
      {"a kind that never stops", {{kLaneDriving, 3.5f}, {kLaneKerb, 2.5f}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameSrand(3);
    StraightRoad(c.lanes);
    Look(S_vector(0, 5, -30), S_vector(0, 0, 1));
    S_traffic_car_kind k = TestKind();
    k.no_roadside_stop = c.no_stop;
    C_traffic_car& t = Manager({k});
    Frames(800);
    EXPECT_EQ(t.active_count, 1);
    EXPECT_EQ(t.counts.roadside_stops, 0u);
    EXPECT_TRUE(g_traffic_stopped_cars.empty());
    traffic_->GameDone();
    traffic_->Release();
    traffic_ = nullptr;
  }
}

TEST_F(TrafficFigures, ACarWaitsAtARedLightAndDrivesOnAtGreen) {
  GameSrand(3);
  RoadBuilder b;
  const uint16_t s = b.Node(0, -48), j = b.Node(0, 60), n = b.Node(0, 300);
  b.Chain(s, j, {{0, -8}, {0, 30}});
  b.Chain(j, n, {{0, 100}, {0, 140}, {0, 180}});
  b.Finish();
  b.g.nodes[j].extra_12 = 1.0f;  // run by the lights
  *g_game->GetRoadGraph() = b.g;
  Look(S_vector(0, 5, -30), S_vector(0, 0, 1));
  mission->light_phase_a = 7;
  mission->light_phase_b = 0;  // red for roads along z
  C_traffic_car& t = Manager({TestKind()});
  S_traffic_slot& slot = *t.pools[0][0];
  Frames(600);
  ASSERT_EQ(t.active_count, 1);
  const S_vector held = slot.car_frame->GetWorldPos();
  EXPECT_GT(held.z, 20.0f);
  EXPECT_LT(held.z, 60.0f);  // before the junction
  EXPECT_LT(slot.car->vehicle.GetSpeed(), 0.5f);

  mission->light_phase_b = 6;  // green
  Frames(300);
  EXPECT_GT(slot.car_frame->GetWorldPos().z, 70.0f);
}

// ---- Pedestrians: a walker who reaches the stopped car's door gets in.
TEST_F(TrafficFigures, AWalkerWhoReachesTheStoppedCarsDoorGetsInAndIsDrivenOff) {
  GameSrand(3);
  StraightRoad({{kLaneDriving, 3.5f}, {kLaneKerb, 2.5f}});
  Look(S_vector(0, 5, -30), S_vector(0, 0, 1));
  C_traffic_car& t = Manager({TestKind()});
  S_traffic_slot& s = *t.pools[0][0];
  for (int i = 0; i < 1700 && g_traffic_stopped_cars.empty(); ++i) Frames(1);
  ASSERT_EQ(g_traffic_stopped_cars.size(), 1u);
  const S_vector at = s.car_frame->GetWorldPos();
  Y3D_frame* figure = Y3DNewFrame(Y3DFRAME_MODEL);
  ASSERT_GE(g_model_cache.Load(figure, "walker.y3d", 0, nullptr, nullptr), 0);
  figure->LinkTo(scene->GetPrimarySector());
  SetFramePos(figure, at + S_vector(-1.5f, 0, 0));
  figure->Update();
  auto* walker = new C_pedestrian;
  ASSERT_TRUE(walker->AdoptModel(figure));
  // The last point of its way round the car: the door.
  walker->path_mode = 0;
  walker->awaited_car = s.car;
  walker->NextWaypoint();  // the record is gone: a copy of the figure boards
  EXPECT_TRUE(g_traffic_stopped_cars.empty());
  Frames(300);
  ASSERT_NE(s.passenger_model, nullptr);
  EXPECT_EQ(s.passenger_model->GetParent(), s.car_frame);
  EXPECT_EQ(t.counts.figures_in, 1u);
  EXPECT_GT((s.car_frame->GetWorldPos() - at).Length(), 10.0f);  // driven off
}
// ---- end of pedestrians

}  // namespace
}  // namespace traffic_test
