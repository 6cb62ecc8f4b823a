// The free ride's city as the data tool makes it from tools/sample_data:
// its collision tree holds a car or a person on the streets and on the
// pavements a kerb up,
// stops them at houses, walls and the quay, and carries them over the bridge;
// its traffic lights, places and graphs reach the game.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/city/traffic_routes.h"
#include "game/framework/resource_cache.h"
#include "game/framework/setup_record.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "game/shell/game_startup.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/settings_store.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_scene.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class SampleCityTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string line = "'" + (fs::path(BuildFolder()) / "make_sample_data").string() + "' '" +
                             SourceFolder() + "/tools/sample_data' '" + prog_.Str() +
                             "' >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    FileSettingsStore store((prog_.Path() / "registry").string());
    std::vector<uint8_t> bytes;
    S_archive_key keys[kArchiveCount];
    ASSERT_TRUE(store.Read(kSetupKeyPath, kArchiveKeysValueName, bytes) &&
                ParseArchiveKeys(bytes, keys));
    dtaResetAll();
    for (int i = 0; i < kArchiveCount; ++i) {
      vorpak_archive* archive = dtaCreate((prog_.Path() / kArchiveNames[i]).c_str());
      ASSERT_NE(archive, nullptr) << kArchiveNames[i];
      archive->SetKey(keys[i].key1, keys[i].key2);
    }
  }
  void TearDown() override { dtaResetAll(); }

  // The free ride loaded from the data set, and closed again.
  void LoadFreeRide() {
    dtaSetDataRoot(prog_.Str());
    if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
    g_model_cache.AddDir("Models");
    g_game->Init();
    ASSERT_EQ(g_game->LoadMission("freeride", 0, 0), 0);
  }
  void CloseFreeRide() {
    g_game->CloseMission();
    g_game->Done();
    g_model_cache.RemoveDir("Models");
    dtaSetDataRoot(".");
  }

  TempFolder prog_{"samplecity"};
};

}  // namespace

TEST_F(SampleCityTest, TheCityHoldsWhatMovesInItAndKeepsItIn) {
  C_collision_world world;
  world.LoadTree("missions\\freeride\\tree.klz", false);
  struct Case {
    const char* what;
    S_vector from, dir;
    bool hit;
    S_vector at;  // where the line stops, when it does
  };
  const Case cases[] = {
      // Standing and driving: the ground under the square, a street, a
      // pavement a kerb's height up, the bridge's deck and the mole.
      {"the square", {0, 5, -5}, {0, -10, 0}, true, {0, 0, -5}},
      {"a street west of the square", {-127, 5, -80}, {0, -10, 0}, true, {-127, 0, -80}},
      {"a crossing far out", {317, 5, 317}, {0, -10, 0}, true, {317, 0, 317}},
      {"a pavement", {-136, 5, -80}, {0, -10, 0}, true, {-136, 0.15f, -80}},
      // The kerb's face, low over the street; above it nothing.
      {"the kerb", {-130, 0.1f, -80}, {-10, 0, 0}, true, {-134, 0.1f, -80}},
      {"over the kerb", {-130, 0.3f, -80}, {-3.5f, 0, 0}, false, {}},
      {"the bridge", {430, 5, -43}, {0, -10, 0}, true, {430, 0, -43}},
      {"the bridge's opening leaf", {450, 5, -43}, {0, -10, 0}, true, {450, 0, -43}},
      {"the mole", {500, 5, 200}, {0, -10, 0}, true, {500, 0, 200}},
      {"the harbour's floor", {450, 5, 200}, {0, -20, 0}, true, {450, -6, 200}},
      // Driving west out of the square's street into the block beyond, or
      // north into one: a house.
      {"a house", {-136, 1, -80}, {-20, 0, 0}, true, {-138, 1, -80}},
      {"a house from the south", {-180, 1, -45}, {0, 0, 20}, true, {-180, 1, -32}},
      // The edges: the wall on the north and the west, the quay's railing on
      // the east and the south, the bridge's railings.
      {"the north wall", {0, 1, 425}, {0, 0, 30}, true, {0, 1, 439}},
      {"the west wall", {-425, 1, 0}, {-30, 0, 0}, true, {-439, 1, 0}},
      {"the east quay", {420, 0.5f, 100}, {10, 0, 0}, true, {423, 0.5f, 100}},
      {"the south quay", {100, 0.5f, -420}, {0, 0, -10}, true, {100, 0.5f, -423}},
      {"the bridge's railing", {450, 0.5f, -43}, {0, 0, 20}, true, {450, 0.5f, -32}},
      // Along a street and over the bridge nothing stands in the way.
      {"along a street", {-127, 1, -100}, {0, 0, -100}, false, {}},
      {"onto the bridge", {410, 0.5f, -43}, {60, 0, 0}, false, {}},
  };
  // The sedans' tyres (key 1) grip the streets and the pavements: without a
  // curve for a ground, a wheel would not touch it and sink in.
  ASSERT_TRUE(LoadTyres());
  const int32_t tyre = FindTyreType(1);
  ASSERT_GE(tyre, 0);
  for (const S_vector& p : {S_vector(-127, 5, -80), S_vector(-136, 5, -80)}) {
    const S_vector down(0, -10, 0);
    const auto* ground =
        static_cast<const S_coll_element*>(world.TestLineStatic(&p, &down, nullptr, nullptr, 0));
    ASSERT_NE(ground, nullptr);
    EXPECT_GE(FindTyreCurve(tyre, ground->flags >> 24), 0) << "material " << (ground->flags >> 24);
  }
  FreeTyreTable();
  for (const Case& c : cases) {
    S_vector at(0, 0, 0);
    const void* hit = world.TestLineStatic(&c.from, &c.dir, &at, nullptr, 0);
    ASSERT_EQ(hit != nullptr, c.hit) << c.what;
    if (!c.hit) continue;
    EXPECT_NEAR(at.x, c.at.x, 0.05f) << c.what;
    EXPECT_NEAR(at.y, c.at.y, 0.05f) << c.what;
    EXPECT_NEAR(at.z, c.at.z, 0.05f) << c.what;
  }
}

TEST_F(SampleCityTest, TheFreeRideLoadsWithTheCitysPlacesAndLights) {
  ASSERT_NO_FATAL_FAILURE(LoadFreeRide());
  Y3D_scene* scene = g_game->GetScene();
  ASSERT_NE(scene, nullptr);
  // What the next issues start from, by the names the description gives.
  for (const char* name :
       {"street_ns_0", "street_ew_8", "block_0_0", "block_8_8", "city_edge", "north_station",
        "east_station", "city_lap_checkpoint_1", "city_lap_checkpoint_8", "city_garage_space_4",
        "petrol_station_pump_4", "police_station_door", "police_station_car_2", "city_park",
        "harbour_bridge1", "harbour_bridge2", "watercity.nadparnik2", "watercity.RED6",
        "harbour_bridge_middle", "traffic_spawn_1", "pedestrian_spawn_1"})
    EXPECT_NE(scene->FindFrame(name), nullptr) << name;
  // The station on the viaduct stands up on it, the bridge's middle on its deck.
  EXPECT_GT(scene->FindFrame("east_station")->GetWorldPos().y, 8.0f);
  EXPECT_FLOAT_EQ(scene->FindFrame("harbour_bridge_middle")->GetWorldPos().x, 453.0f);
  // The square's station is in the middle of it all.
  EXPECT_NE(scene->FindFrame("station"), nullptr);
  // Every crossing of three or four streets has its lights, each with its
  // three lamps, which the mission switches.
  size_t lights = 0;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      for (char arm : std::string("nesw")) {
        const std::string name =
            "light_" + std::to_string(i) + "_" + std::to_string(j) + "_" + std::string(1, arm);
        Y3D_frame* light = scene->FindFrame(name.c_str());
        if (!light) continue;
        ++lights;
        for (const char* lamp : {"RED", "ORANGE", "GREEN"})
          EXPECT_NE(light->FindChildFrame(lamp, Y3DMASK_ANY), nullptr) << name << " " << lamp;
      }
  EXPECT_EQ(lights, 328u);
  // A street's two lanes each way are its chain's lane table: every link out
  // of a city crossing takes two driving lanes of 3.5 m.
  const C_road_graph* roads = g_game->GetRoadGraph();
  ASSERT_NE(roads, nullptr);
  size_t crossings = 0;
  for (const S_road_node& n : roads->nodes) {
    if (std::fabs(n.x) < 120 && std::fabs(n.z) < 120) continue;  // the square's own roads
    if (n.x > 420) continue;                                     // the bridge's end on the mole
    ++crossings;
    for (const S_road_link& l : n.links) {
      if (l.target == kRoadNone) continue;
      EXPECT_EQ(DrivingLanes(l), 2) << "the crossing at " << n.x << " " << n.z;
      EXPECT_FLOAT_EQ(LaneWidth(l, 0), 3.5f);
      EXPECT_FLOAT_EQ(LaneWidth(l, 1), 3.5f);
    }
  }
  EXPECT_GT(crossings, 80u);
  CloseFreeRide();
}

// An enemy on the pavement of block 1 2 (west of the crossing of x line 2 and
// z line 3) and the player in the street north of it, beyond the houses'
// north-east corner: the enemy plans his way to that corner over the
// pavement, and his cover search finds it and stands him on the side of the
// corner away from the player.
TEST_F(SampleCityTest, TheEnemiesTakeCoverAtTheHousesCornersAndPlanTheirWayToThem) {
  ASSERT_NO_FATAL_FAILURE(LoadFreeRide());
  ASSERT_NE(g_game->GetMission()->collision_world.LoadTree("missions\\freeride\\tree.klz", true),
            C_collision_world::TreeLoad::kDamaged);
  ASSERT_TRUE(g_ai_clusters.LoadFile("Missions\\freeride\\clusters.seg"));
  // The square's two, and one for every block but the park.
  EXPECT_EQ(g_ai_clusters.GetCount(), 2u + 71u);

  const S_vector corner(-232, 1, -137);  // a metre out from the houses' corner
  const S_vector player(-240, 0, -120), enemy(-231, 0, -160);
  ASSERT_TRUE(g_path_planner.FindPathByClusters(enemy, player, 0xffff, nullptr, false));
  ASSERT_FALSE(g_path_planner.route.empty());
  const S_walk_node& last = g_game->GetWalkGraph()->GetNodes()[g_path_planner.route.back()];
  EXPECT_LT((last.Position() - corner).Length(), 3.0f) << "the way ends at the corner";

  S_passage_choice cover;
  ASSERT_TRUE(g_path_planner.FindNearestPassage(S_vector(-231, 1, -140), player, cover));
  ASSERT_NE(cover.passage, nullptr);
  EXPECT_LT((cover.passage->position - corner).Length(), 0.5f);
  EXPECT_LT((cover.point - corner).Length(), 1.5f);
  S_vector at(0, 0, 0), facing(0, 0, 0);
  int32_t side = -1;
  ASSERT_TRUE(
      g_path_planner.FindCornerCover(cover.passage, player, &at, &facing, &side, false, 100.0f));
  EXPECT_LT((at - corner).Dot(player - corner), 0.0f) << "he stands on the far side of the corner";
  EXPECT_GT(facing.Dot(player - at), 0.0f) << "facing the player";

  g_ai_clusters.Clear();
  CloseFreeRide();
}
