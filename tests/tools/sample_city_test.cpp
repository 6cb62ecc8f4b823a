// The free ride's city as the data tool makes it from tools/sample_data:
// its collision tree holds a car or a person on the streets and pavements,
// stops them at houses, walls and the quay, and carries them over the bridge;
// its traffic lights, places and graphs reach the game.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/framework/resource_cache.h"
#include "game/framework/setup_record.h"
#include "game/navigation/collision_world.h"
#include "game/shell/game_startup.h"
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
      {"a pavement", {-136, 5, -80}, {0, -10, 0}, true, {-136, 0, -80}},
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
  dtaSetDataRoot(prog_.Str());
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_model_cache.AddDir("Models");
  g_game->Init();
  ASSERT_EQ(g_game->LoadMission("freeride", 0, 0), 0);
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
  g_game->CloseMission();
  g_game->Done();
  g_model_cache.RemoveDir("Models");
  dtaSetDataRoot(".");
}
