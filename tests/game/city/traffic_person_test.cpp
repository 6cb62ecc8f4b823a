// Pedestrian populations on a walk graph built by the test: the records made
// of the model files at mission start, people spawned near the camera at
// once and then one at a time, their way of leaving the street, the
// walking ones kept in a save game, and walkers sent to stopped cars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/city/pedestrian_save.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/framework/car_index.h"
#include "game/framework/table_writer.h"
#include "game/city/traffic_person.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/walk_graph.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/car_model.h"

namespace {

// A figure whose "back1" joint carries the code.
std::string Figure(const char* code) {
  Y3D_writer w("model");
  Y3D_text_node base = w.Root().Frame("joint", "base");
  base.Pos({0, 0.9f, 0});
  Y3D_text_node back = base.Frame("joint", "back1");
  back.User(code);
  back.Frame("joint", "neck");
  back.Frame("joint", "r_hand");
  return w.Text();
}

float Horizontal(const S_vector& a, const S_vector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

class Pedestrians : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder floor;
    floor.Floor(-250, -250, 250, 250, 0);
    Load(floor.Bytes(8, 16));
    data_.Write("models/man.y3d", Figure("AAA100"));
    data_.Write("models/woman.y3d", Figure("baa095"));  // upper-cased when read
    data_.Write("models/police.y3d", Figure("AAB104"));
    data_.Write("models/plain.y3d", Figure("A"));
    g_model_cache.AddDir("models");
    camera_ = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera_);
    Look(S_vector(0, 0, 0), S_vector(0, 0, 1));
  }
  void TearDown() override {
    if (population_) {
      population_->GameDone();
      population_->Release();
    }
    FreePedestrians();
    g_game->GetWalkGraph()->Clear();
    scene->SetCamera(nullptr);
    camera_->Release();
    g_model_cache.Clear();
    CollisionTest::TearDown();
  }
  void Look(const S_vector& from, const S_vector& dir) {
    SetFramePos(camera_, from);
    camera_->SetDir(dir, 0.0f);
    camera_->Update();
  }
  // A walkway of nodes 5 m apart from a to b, each linked to the next.
  void Walkway(const S_vector& a, const S_vector& b) {
    C_walk_graph& g = *g_game->GetWalkGraph();
    const int n = static_cast<int>(std::lround((b - a).Length() / 5.0f));
    for (int i = 0; i <= n; ++i) {
      const S_vector p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(n));
      g.AddNode(p.x, p.y, p.z, 0x1);
      if (i > 0) g.ToggleLink(g.GetNodeCount() - 2, g.GetNodeCount() - 1);
    }
    g.SortByX();
  }
  C_traffic_person& Population(std::vector<S_pedestrian_model> models, int32_t max,
                               float near_distance = 20.0f, float far_distance = 40.0f) {
    population_ = new C_traffic_person;
    population_->params.models = std::move(models);
    population_->params.max_persons = max;
    population_->params.near_distance = near_distance;
    population_->params.far_distance = far_distance;
    population_->params.despawn_distance = 60.0f;
    population_->GameInit();
    population_->selected = 1;
    return *population_;
  }
  void Ticks(int n, int32_t dt = 20) {
    for (int i = 0; i < n; ++i) C_traffic_person::Tick(dt);
  }

  Y3D_camera* camera_ = nullptr;
  C_traffic_person* population_ = nullptr;
};

TEST_F(Pedestrians, MissionStartMakesEveryRecordHiddenInShuffledOrderWithItsFiguresCode) {
  GameSrand(3);
  C_traffic_person& t = Population(
      {{"man.y3d", 4}, {"woman.y3d", 3}, {"police.y3d", 2}, {"plain.y3d", 1}, {"gone.y3d", 1}}, 5);
  ASSERT_EQ(t.total, 11);
  EXPECT_EQ(t.max_persons, 5);
  EXPECT_EQ(t.round_robin, 5);
  struct Kind {
    uint8_t gender, role;
    float scale;
    int count;
  };
  Kind kinds[] = {{0, 0, 1.0f, 4}, {1, 0, 0.95f, 3}, {0, 1, 1.04f, 2}};
  int plain = 0, without_model = 0, first_woman = -1;
  for (int32_t i = 0; i < t.total; ++i) {
    const C_pedestrian& p = t.records[static_cast<size_t>(i)];
    EXPECT_EQ(p.owner, &t);
    if (!p.model) {
      ++without_model;  // a file that does not load leaves its record empty
      continue;
    }
    EXPECT_STREQ(p.model->GetName(), kPedestrianFrameName);
    EXPECT_FALSE(p.model->IsOn());
    EXPECT_EQ(p.despawn_distance, 60.0f);
    if (p.gender == 1 && first_woman < 0) first_woman = i;
    if (std::fabs(p.scale - 1.0f) < 1e-6f && p.gender == 0 && p.role == 0 &&
        std::string(static_cast<Y3D_model*>(p.model)->GetFileName()).find("plain") !=
            std::string::npos) {
      ++plain;  // a code not six letters long: no gender, role or scale
      continue;
    }
    for (Kind& k : kinds)
      if (p.gender == k.gender && p.role == k.role && std::fabs(p.scale - k.scale) < 1e-6f) {
        --k.count;
        EXPECT_FLOAT_EQ(p.model->scale.x, k.scale);
      }
  }
  for (const Kind& k : kinds) EXPECT_EQ(k.count, 0);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(without_model, 1);
  // In model order the women would be records 4 to 6.
  EXPECT_NE(first_woman, 4);
  // The record without a model never walks.
  EXPECT_FALSE(t.Eligible(static_cast<int32_t>(
      std::find_if(&t.records[0], &t.records[0] + t.total,
                   [](const C_pedestrian& p) { return !p.model; }) -
      &t.records[0])));
}

TEST_F(Pedestrians, ThePoliceFactorKeepsPoliceRecordsFromTheStreet) {
  for (float factor : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(factor);
    g_pedestrian_police_factor = factor;
    GameSrand(5);
    C_traffic_person& t = Population({{"man.y3d", 3}, {"police.y3d", 2}}, 5);
    std::vector<int32_t> police;
    for (int32_t i = 0; i < t.total; ++i)
      if (t.records[static_cast<size_t>(i)].PoliceType()) police.push_back(i);
    ASSERT_EQ(police.size(), 2u);
    const int32_t want = factor == 0.0f ? -1 : factor == 0.5f ? police[0] : police[1];
    EXPECT_EQ(t.police_limit, want);
    for (int32_t i : police) EXPECT_EQ(t.Eligible(i), i <= want);
    population_->GameDone();
    population_->Release();
    population_ = nullptr;
  }
}

TEST_F(Pedestrians, TheFirstPassFillsTheStreetAtOnceThenOnePersonComesEvery113Ms) {
  Walkway(S_vector(3, 0, -100), S_vector(3, 0, 100));
  Walkway(S_vector(-3, 0, -100), S_vector(-3, 0, 100));
  GameSrand(11);
  C_traffic_person& t = Population({{"man.y3d", 12}}, 4);
  t.Update(20);
  EXPECT_EQ(t.active_count, 4);
  EXPECT_EQ(g_first_spawn_pass, 0);
  ASSERT_EQ(g_pedestrians.size(), 4u);
  for (const C_pedestrian* p : g_pedestrians) {
    EXPECT_TRUE(p->model->IsOn());
    EXPECT_EQ(p->fade, 1);  // fading in
    EXPECT_LE(Horizontal(p->pos, S_vector(0, 0, 0)), 45.0f);
    EXPECT_EQ(p->node >= 0 && p->prev_node >= 0, true);
    EXPECT_NE(p->volume.cell, nullptr);  // in the collision world
  }

  // Room for four more: never more than one per 113 ms, none nearer than 20 m.
  t.max_persons = 8;
  t.Update(100);
  EXPECT_EQ(t.active_count, 4);
  std::vector<const C_pedestrian*> before(g_pedestrians.begin(), g_pedestrians.end());
  for (int i = 0; i < 100 && t.active_count < 8; ++i) {
    const int32_t count = t.active_count;
    t.Update(113);
    EXPECT_LE(t.active_count, count + 1);
  }
  EXPECT_EQ(t.active_count, 8);
  for (const C_pedestrian* p : g_pedestrians)
    if (std::find(before.begin(), before.end(), p) == before.end())
      EXPECT_GE(Horizontal(p->pos, S_vector(0, 0, 0)), 20.0f);

  // Unselected and empty, the population goes to the second list.
  FreePedestrians();
  EXPECT_EQ(t.active_count, 0);
  t.selected = 0;
  t.Update(20);
  EXPECT_EQ(t.GetMode(), kModeIdle);
}

TEST_F(Pedestrians, AtSpeedPeopleAppearStraightAheadFartherOffAndNeverInACrowd) {
  // A walkway across the view 26 m ahead.
  Walkway(S_vector(-60, 0, 26), S_vector(60, 0, 26));
  GameSrand(7);
  C_traffic_person& t = Population({{"man.y3d", 6}}, 6);
  mission->player_speed = 40.0f;  // counts as 30: no spread, distances x 1.3
  C_actor blocker;
  blocker.SetPos(S_vector(1, 0, 26));
  mission->active_actors.push_back(&blocker);
  EXPECT_FALSE(t.records[0].Spawn(false, 20.0f, 20.0f));  // an actor within 5 m
  mission->active_actors.clear();
  ASSERT_TRUE(t.records[0].Spawn(false, 20.0f, 20.0f));
  EXPECT_TRUE(fixtures::VecNear(t.records[0].pos, S_vector(0, 0, 26)));
  EXPECT_FALSE(t.records[1].Spawn(false, 20.0f, 20.0f));  // a person within 2 m

  // Standing still, they appear all round, on either side.
  mission->player_speed = 0.0f;
  float least_x = 0, most_x = 0;
  for (int i = 0; i < 40; ++i) {
    C_pedestrian& p = t.records[1 + static_cast<size_t>(i % 5)];
    if (p.active) p.Despawn();
    if (!p.Spawn(false, 20.0f, 20.0f)) continue;
    least_x = std::min(least_x, p.pos.x);
    most_x = std::max(most_x, p.pos.x);
  }
  EXPECT_LT(least_x, -10.0f);
  EXPECT_GT(most_x, 10.0f);
}

TEST_F(Pedestrians, PeopleLeaveTheStreetByTheRules) {
  Walkway(S_vector(3, 0, -100), S_vector(3, 0, 100));
  Y3D_frame* sector = scene->GetPrimarySector();
  struct Case {
    const char* name;
    S_vector camera;   // where the camera goes after the spawn
    bool in_sector;    // the camera's sector holds the figure
    bool dead;
    float fall_speed;
    int ticks;          // of 20 ms
    bool gone;
  };
  const Case cases[] = {
      {"far and out of sight: at once", {3, 0, 200}, false, false, -1, 2, true},
      {"spawn grace: the first update", {3, 0, 200}, false, false, -1, 1, false},
      {"far in the same sector: fading out", {3, 0, 200}, true, false, -1, 20, false},
      {"far in the same sector: faded", {3, 0, 200}, true, false, -1, 60, true},
      {"near: stays", {3, 0, 10}, false, false, -1, 60, false},
      {"dead near: stays", {3, 0, 10}, false, true, -1, 60, false},
      {"dead far: goes", {3, 0, 200}, true, true, -1, 1, true},
      {"falling past 50 m/s", {3, 0, 10}, false, false, 49.99f, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Look(S_vector(0, 0, 0), S_vector(0, 0, 1));
    GameSrand(2);
    C_traffic_person& t = Population({{"man.y3d", 1}}, 1, 5.0f, 10.0f);
    t.Update(20);
    ASSERT_EQ(t.active_count, 1);
    C_pedestrian& p = t.records[0];
    p.opacity = 1.0f;  // faded in
    p.fade = 0;
    p.dead = c.dead;
    p.fall_speed = c.fall_speed;
    p.pos.y = 200.0f;  // a fall finds no ground
    if (c.fall_speed < 0) p.pos.y = 0.0f;
    g_game->SetCurrentSector(c.in_sector ? sector : nullptr);
    Look(c.camera, S_vector(0, 0, 1));
    Ticks(c.ticks);
    EXPECT_EQ(!p.active, c.gone);
    EXPECT_EQ(p.model->IsOn(), !c.gone);
    if (c.gone) {
      EXPECT_TRUE(g_pedestrians.empty());
      EXPECT_EQ(p.volume.cell, nullptr);
      EXPECT_EQ(t.active_count, 0);
    }
    population_->GameDone();
    population_->Release();
    population_ = nullptr;
  }
  g_game->SetCurrentSector(nullptr);
}

TEST_F(Pedestrians, APersonWithoutPopulationIsDeletedAfterTenSecondsOutOfSight) {
  Walkway(S_vector(3, 0, -100), S_vector(3, 0, 100));
  Y3D_frame* figure = Y3DNewFrame(Y3DFRAME_MODEL);
  ASSERT_GE(g_model_cache.Load(figure, "woman.y3d", 0, nullptr, nullptr), 0);
  SetFramePos(figure, S_vector(2, 0, 31));
  figure->Update();
  auto* p = new C_pedestrian;
  ASSERT_TRUE(p->AdoptModel(figure));
  EXPECT_FALSE(p->AdoptModel(figure));  // one model to a record
  ASSERT_TRUE(p->SpawnAtFrame(false, false));
  EXPECT_EQ(p->opacity, 1.0f);  // no fade-in where a figure stood
  EXPECT_EQ(p->despawn_distance, 90.0f);
  ASSERT_EQ(g_pedestrians.size(), 1u);
  g_game->SetCurrentSector(nullptr);
  SetPedestriansActive(true);  // as at mission start
  Ticks(490);  // 9.8 s
  ASSERT_EQ(g_pedestrians.size(), 1u);
  Ticks(20);
  EXPECT_TRUE(g_pedestrians.empty());  // and the record is gone with its model
}

TEST_F(Pedestrians, ASavedGameBringsBackOnlyTheWalkingPeopleFullyVisible) {
  Walkway(S_vector(3, 0, -100), S_vector(3, 0, 100));
  GameSrand(4);
  C_traffic_person& t = Population({{"man.y3d", 3}, {"woman.y3d", 3}}, 3);
  t.Update(20);
  ASSERT_EQ(t.active_count, 3);
  C_car car;
  car.SetId(77);
  std::vector<int32_t> walking;
  for (int32_t i = 0; i < t.total; ++i)
    if (t.records[static_cast<size_t>(i)].active) walking.push_back(i);
  C_pedestrian& first = t.records[static_cast<size_t>(walking[0])];
  first.anim_state = 11;
  first.health = 42.0f;
  first.awaited_car = &car;
  const S_vector first_pos = first.pos;

  ByteWriter out;
  ASSERT_TRUE(t.SaveToBuffer(out));
  ASSERT_EQ(out.Size(), static_cast<size_t>(t.GetSaveSize()));
  const std::vector<uint8_t> blob = out.Data();
  const size_t records_at = blob.size() - kPedestrianRecordSize * 6;
  // The room of the three records not walking is zeros.
  EXPECT_TRUE(std::all_of(blob.begin() + static_cast<long>(records_at + 3 * kPedestrianRecordSize),
                          blob.end(), [](uint8_t b) { return b == 0; }));

  ByteReader in(blob.data(), blob.size());
  ASSERT_TRUE(t.LoadFromBuffer(in));
  EXPECT_EQ(t.active_count, 3);
  EXPECT_TRUE(first.active);
  EXPECT_TRUE(fixtures::VecNear(first.pos, first_pos));
  EXPECT_EQ(first.opacity, 1.0f);
  EXPECT_EQ(first.anim_state, 0);  // the animation starts again
  EXPECT_EQ(first.anim_request, 11);
  EXPECT_EQ(first.health, 42.0f);
  EXPECT_EQ(first.awaited_car, &car);
  for (int32_t i = 0; i < t.total; ++i)
    EXPECT_EQ(t.records[static_cast<size_t>(i)].active != 0,
              std::find(walking.begin(), walking.end(), i) != walking.end());

  // The car leaves the mission: nobody waits for it any more.
  mission->ForgetActor(&car, false);
  EXPECT_EQ(first.awaited_car, nullptr);

  // A record of another scene is passed over; a cut blob fails.
  std::vector<uint8_t> other = blob;
  other[records_at] = 0xE7;
  other[records_at + 1] = 0x03;  // record 999
  ByteReader r_other(other.data(), other.size());
  ASSERT_TRUE(t.LoadFromBuffer(r_other));
  EXPECT_EQ(t.active_count, 2);
  const std::vector<uint8_t> cut(blob.begin(), blob.begin() + static_cast<long>(records_at + 100));
  ByteReader r_cut(cut.data(), cut.size());
  t.LoadFromBuffer(r_cut);
  EXPECT_LE(t.active_count, 3);
  std::vector<uint8_t> lying = blob;
  lying[records_at - 8] = 0xFF;  // active count 255 in a blob of six records' room
  ByteReader r_lying(lying.data(), lying.size());
  ASSERT_TRUE(t.LoadFromBuffer(r_lying));
  EXPECT_LE(t.active_count, t.total);
}

TEST_F(Pedestrians, AWalkerSendsForTheNearestStoppedCarAheadThatItsClassMayBoard) {
  Walkway(S_vector(3, 0, -100), S_vector(3, 0, 100));
  // The test car's class meets the man's figure, not the woman's.
  std::vector<uint8_t> cars = CarRecordBytes(S_car_record{});
  S_car_record testcar{};
  std::snprintf(testcar.name, sizeof(testcar.name), "testcar");
  testcar.param = 0x2;
  const std::vector<uint8_t> row = CarRecordBytes(testcar);
  cars.insert(cars.end(), row.begin(), row.end());
  g_game_tables.ParseCarIndex(cars);
  std::vector<uint8_t> players = PlayerRecordBytes({"man.y3d", 0x2});
  const std::vector<uint8_t> woman = PlayerRecordBytes({"woman.y3d", 0x4});
  players.insert(players.end(), woman.begin(), woman.end());
  g_game_tables.ParsePlayerIndex(players);

  // Three stopped traffic cars beside the walkway: 8 m ahead, 14 m ahead and
  // 4 m behind; they have stood for 20 s.
  std::vector<std::unique_ptr<S_traffic_slot>> slots;
  std::vector<C_car*> stopped;
  for (float z : {8.0f, 14.0f, -4.0f}) {
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "car"));
    model->SetFileName("models\\testcar00.y3d");
    fixtures::AddCarParts(model, fixtures::TestCarParts());
    SetFramePos(AddFrame(Y3DFRAME_DUMMY, "SM0", model), S_vector(-1.2f, 0, 0));  // seat 0's mark
    SetFramePos(model, S_vector(6, 0, z));
    model->Update();
    auto* car = new C_car;
    ASSERT_TRUE(car->SetFrame(model));
    car->GameInit();
    car->MarkTime();
    stopped.push_back(car);
    slots.push_back(std::make_unique<S_traffic_slot>());
    slots.back()->car = car;
    g_traffic_stopped_cars.push_back(slots.back().get());
  }
  mission->time_ms += 20000;

  GameSrand(9);
  C_traffic_person& t = Population({{"man.y3d", 2}, {"woman.y3d", 1}}, 3);
  std::vector<C_pedestrian*> walkers;
  for (int32_t i = 0; i < t.total; ++i) {
    C_pedestrian& p = t.records[static_cast<size_t>(i)];
    SetFramePos(p.model, S_vector(3, 0, static_cast<float>(i) * 0.1f));
    p.model->SetDir(S_vector(0, 0, 1), 0.0f);
    p.model->Update();
    ASSERT_TRUE(p.SpawnAtFrame(false, false));
    p.target = S_vector(3, 0, 30);  // walking north along the cars
    walkers.push_back(&p);
  }
  PedestriansBoardStoppedCars();
  std::vector<C_car*> awaited;
  for (C_pedestrian* p : walkers) {
    if (p->gender == 1) {
      EXPECT_EQ(p->awaited_car, nullptr);  // no car of her class
      continue;
    }
    ASSERT_NE(p->awaited_car, nullptr);
    awaited.push_back(p->awaited_car);
    EXPECT_LT(p->path_mode, 3);  // on the way round the car to its door
  }
  // Each man takes his own car, the nearest one ahead first; none behind.
  ASSERT_EQ(awaited.size(), 2u);
  EXPECT_NE(awaited[0], awaited[1]);
  for (C_car* car : awaited) EXPECT_NE(car, stopped[2]);
  EXPECT_TRUE(IsCarAwaitedByPedestrian(stopped[0]));
  EXPECT_TRUE(IsCarAwaitedByPedestrian(stopped[1]));

  g_traffic_stopped_cars.clear();
  FreePedestrians();
  for (C_car* car : stopped) {
    mission->ForgetActor(car, false);
    car->GameDone();
    car->Release();
  }
}

}  // namespace
