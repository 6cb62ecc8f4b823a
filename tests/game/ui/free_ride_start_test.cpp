// The start of a free ride: the player and his chosen car made and placed at
// the start point the start variant names, before the mission starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/human/player.h"
#include "game/ui/freeride.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/vorpak.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace {

// Starts rides in a small world whose models and car table are written to a temporary folder. The
// settings name a car by its row in the car index, the row's name leads to the model, and the
// start option n selects the frame "vorak_n". Tests place such frames, call StartFreeRide and then
// find the two actors by their fixed names to check where they stand. The start option, settings,
// car table, model cache and data root are globals, so SetUp points them at the test data and
// TearDown restores them.
class FreeRideStartTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dtaResetAll();
    // The data root must point at the temporary folder before a model is loaded, as "models" is a
    // relative folder.
    dtaSetDataRoot(data_.Str());
    g_model_cache.AddDir("models");
    S_car_record none{}, sedan{};
    std::strncpy(none.name, "none", 32);
    std::strncpy(sedan.name, "sedan", 32);
    // Row 0 is a placeholder, so "sedan" becomes car 1, the number passed to SetFreeRideSettings
    // below.
    std::vector<uint8_t> rows = CarRecordBytes(none);
    const std::vector<uint8_t> second = CarRecordBytes(sedan);
    rows.insert(rows.end(), second.begin(), second.end());
    g_game_tables.ParseCarIndex(rows);
    Y3D_writer car("model");
    fixtures::WriteCarParts(car.Root(), fixtures::MinimalCarParts());
    data_.Write("models/sedan00.y3d", car.Text());
    Y3D_writer person("model");
    person.Root().Frame("dummy", "root");
    data_.Write("models/Tavio.y3d", person.Text());
    SetFreeRideSettings(1, 0, 1.0f, 1.0f, 1.0f);
    // Cleared here so that the value 1 seen later can only come from StartFreeRide.
    g_freeride_settings.active = 0;
  }
  void TearDown() override {
    SetGameStartOption(0);
    g_freeride_settings = S_freeride_settings{};
    g_game_tables.ParseCarIndex({});
    // The world goes before the model cache is cleared, so no actor outlives the models it was
    // made from.
    WorldTest::TearDown();
    g_model_cache.Clear();
    g_model_cache.RemoveDir("models");
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  void StartPoint(const char* name, const S_vector& pos, const S_vector& dir) {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, name);
    SetFramePos(f, pos);
    f->SetDir(dir, 0.0f);
    f->Update();
  }
  // The tests count on a null result when no such actor exists, for example when the car could not
  // be made.
  static C_car* Car() { return AsCar(g_game->FindActorByName("ZadidoDoro")); }
  static C_player* Player() { return AsPlayer(g_game->FindActorByName("Tavio")); }

  TempFolder data_{"free_ride_start"};
};

TEST_F(FreeRideStartTest, ThePlayerAndHisCarStandAtTheStartPointOfTheVariant) {
  struct Case {
    int32_t option;
    const char* expected;  // the start point used
  };
  // A variant without its frame starts at "vorak_1".
  const Case cases[] = {{2, "vorak_2"}, {5, "vorak_1"}};
  // The two points differ in place and direction, so an actor at the wrong one is at least 10
  // units off and fails the distance check.
  StartPoint("vorak_1", S_vector(10, 0, 0), S_vector(0, 0, 1));
  StartPoint("vorak_2", S_vector(0, 0, 20), S_vector(1, 0, 0));
  for (const Case& c : cases) {
    SetGameStartOption(c.option);
    StartFreeRide();
    EXPECT_EQ(g_freeride_settings.active, 1);
    C_car* car = Car();
    C_player* player = Player();
    ASSERT_NE(car, nullptr) << c.expected;
    ASSERT_NE(player, nullptr) << c.expected;
    const S_vector at = scene->FindFrame(c.expected)->GetWorldPos();
    for (Y3D_frame* f : {car->GetFrame(), player->GetFrame()}) {
      EXPECT_NEAR((f->GetWorldPos() - at).Length(), 0.0f, 1e-4f) << c.expected;
      EXPECT_NE(f->GetSector(), nullptr) << "linked into the scene";
    }
    const std::vector<C_actor*>& actors = g_game->GetActors();
    // The car must come just before the player at the end of the list; this check also keeps
    // size() - 2 from wrapping around on a short list.
    ASSERT_GE(actors.size(), 2u);
    EXPECT_EQ(actors[actors.size() - 2], car) << "the car is added first";
    // The next case starts from a clean list.
    for (C_actor* a : {static_cast<C_actor*>(player), static_cast<C_actor*>(car)}) {
      // Leaving the list, untying the frame and dropping the reference must all happen before the
      // next case. Otherwise the lookup by name could find the pair still standing at "vorak_2".
      g_game->RemoveActor(a);
      UnlinkFrameActor(a->GetFrame());
      a->Release();
    }
  }
}

TEST_F(FreeRideStartTest, WithoutAStartPointTheFramesKeepTheirPlacesAndGoWithTheirActors) {
  // Neither "vorak_3" nor the fallback "vorak_1" exists here, so both the named point and its
  // replacement are missing.
  SetGameStartOption(3);
  StartFreeRide();
  C_car* car = Car();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->GetFrame()->GetParent(), nullptr) << "not in the scene";
  EXPECT_NEAR(car->GetFrame()->GetWorldPos().Length(), 0.0f, 1e-6f);
  // The actors own those frames: the sanitizer's leak check sees none left.
}

TEST_F(FreeRideStartTest, ACarTheTablesDoNotKnowLeavesThePlayerOnFoot) {
  StartPoint("vorak_1", S_vector(10, 0, 0), S_vector(0, 0, 1));
  // The table has only rows 0 and 1, so 23 lies past its end. The player is still made and placed
  // at "vorak_1".
  SetFreeRideSettings(23, 0, 1.0f, 1.0f, 1.0f);
  StartFreeRide();
  EXPECT_EQ(Car(), nullptr) << "no car runs on an empty model";
  ASSERT_NE(Player(), nullptr);
  EXPECT_NEAR(Player()->GetFrame()->GetWorldPos().x, 10.0f, 1e-4f);
  // Starting the car must cope with there being none: the call returns and the player stays
  // without a car.
  StartFreeRideCar();
  EXPECT_EQ(Player()->GetCar(), nullptr);
}

TEST_F(FreeRideStartTest, StartingTheCarClearsTheStartOption) {
  // No ride was started here, so this also covers the call in a world without the player or his
  // car.
  SetGameStartOption(1);
  StartFreeRideCar();
  EXPECT_EQ(g_game_start_option, 0);
}

}  // namespace
