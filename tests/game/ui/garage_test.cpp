// The garage in the missions: kept cars on the parking places at the start,
// the zone's cars taken in at the end with the give-up and summary screens,
// and the script's garage manager.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/human/human.h"
#include "game/ui/screens/garage_screens.h"
#include "game/vehicle/car.h"
#include "game/vehicle/car_setup_record.h"
#include "game/vehicle/vehicle.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_writer.h"
#include "tests/game/ui/screens_fixture.h"
#include "tests/support/car_model.h"
#include "tests/support/data_fixtures.h"

namespace ui_test {
namespace {

// Car rows: 1 "sedan", 2 "van", 57 "tram" (never taken).
constexpr uint32_t kSedan = 1, kVan = 2, kTram = 57;

class GarageTest : public GameScreensTest {
protected:
  void SetUp() override {
    GameScreensTest::SetUp();
    scene_ = game_->GetScene();
    mission_ = game_->GetMission();
    g_model_cache.AddDir("models");

    std::vector<uint8_t> rows;
    for (uint32_t row = 0; row <= kTram; ++row) {
      S_car_record r{};
      const char* name = row == kSedan  ? "sedan"
                         : row == kVan  ? "van"
                         : row == kTram ? "tram"
                                        : "x";
      std::snprintf(r.name, sizeof r.name, "%s", name);
      std::snprintf(r.menu_name, sizeof r.menu_name, "%s", name);
      r.unlock_bits = 1u << (row % 32);
      const std::vector<uint8_t> bytes = CarRecordBytes(r);
      rows.insert(rows.end(), bytes.begin(), bytes.end());
    }
    g_game_tables.ParseCarIndex(rows);
    Y3D_writer car("model");
    fixtures::WriteCarParts(car.Root(), fixtures::MinimalCarParts());
    Write("models/sedan00.y3d", fixtures::TextBytes(car.Text()));
    Write("models/van00.y3d", fixtures::TextBytes(car.Text()));
    g_profile.ClearGarage();

    WriteMenu("garageendofmission",
              {Rec(kWindTag, 1, 0, 0, 400, 40), Rec(kItemTag, kGarageRowTemplate, 0, 0, 300, 20)});
    WriteMenu("garagemanager",
              {Rec(kWindTag, 1, 0, 0, 400, 60), Rec(kItemTag, kGarageRowTemplate, 0, 0, 300, 20),
               Rec(kItemTag, kGarageManagerDoneButton, 0, 30, 300, 20)});
    WriteMenu("garagesummary", {Rec(kWindTag, 1, 0, 0, 400, 60), Rec(kWindTag, 2, 0, 0, 400, 10),
                                Rec(kTextTag, kGarageCameHeading, 0, 0, 300, 20),
                                Rec(kTextTag, kGarageWentHeading, 0, 30, 300, 20)});
  }
  void TearDown() override {
    g_profile.ClearGarage();
    g_profile.SetProtectedCar(nullptr);
    g_profile.SetLastStolenCar(nullptr);
    g_profile.show_garage_request_ = 0;
    g_profile.add_last_stolen_request_ = 0;
    EndWorld();
    g_model_cache.Clear();
    g_model_cache.RemoveDir("models");
    g_game_tables.ParseCarIndex({});
    ScreensTest::TearDown();
  }
  Y3D_frame* Dummy(const char* name, const S_vector& pos, const S_vector& dir = {0, 0, 1}) {
    Y3D_frame* f = static_cast<Y3D_frame*>(Y3DNewFrame(Y3DFRAME_DUMMY));
    f->SetName(name);
    f->LinkTo(scene_->GetPrimarySector());
    f->Release();
    SetFramePos(f, pos);
    f->SetDir(dir, 0.0f);
    f->Update();
    return f;
  }
  void Zone() {
    Dummy("oblast_garaze_a", S_vector(-10, 0, -10));
    Dummy("oblast_garaze_b", S_vector(10, 5, 10));
  }
  // A car of the mission on a model of the file, standing at the position.
  C_car* Car(const char* frame_name, const char* file, const S_vector& pos) {
    Y3D_model* model = fixtures::MakeTestCarModel(frame_name, fixtures::MinimalCarParts());
    model->SetFileName(file);
    model->LinkTo(scene_->GetPrimarySector());
    SetFramePos(model, pos);
    model->Update();
    C_car* car = AsCar(game_->CreateActor(kActorCar));
    EXPECT_TRUE(car->SetFrame(model));
    LinkFrameToActor(model, car);
    model->Release();
    game_->AddActor(car, 1);
    mission_->AddActor(car);
    return car;
  }
  // The screen alone on the stack (the one before is taken off).
  static void Open(C_menu_screen* screen) {
    while (g_menu_top) delete g_menu_top;
    g_menu_result = 0;
    C_menu_screen::PushScreen(screen, 0);
  }
  static uint32_t Id(uint32_t row) { return MakeCarId(row, 0); }
  static int RunsOf(const char* screen) {
    return static_cast<int>(LogLines(std::string("RunMenu(") + screen + ")").size());
  }

  Y3D_scene* scene_ = nullptr;
  C_mission* mission_ = nullptr;
};

TEST_F(GarageTest, TheKeptCarsTakeTheParkingPlacesInOrder) {
  Zone();
  Dummy("park00", S_vector(0, 0, 0), S_vector(1, 0, 0));
  Dummy("park02", S_vector(0, 0, 5));
  Dummy("park03", S_vector(0, 0, 9));
  C_car* still_here = Car("van_1", "models\\van00.y3d", S_vector(30, 0, 30));
  S_garage_slot* g = g_profile.Garage();
  g[0] = {Id(kSedan), nullptr};
  g[1] = {Id(kVan), still_here};  // uses up park02 all the same
  g[3] = {Id(kSedan), nullptr};
  g_profile.SetGarageShow();
  g_profile.SpawnGarageCars();
  EXPECT_EQ(g_profile.show_garage_request_, 0);
  ASSERT_NE(g[0].actor, nullptr);
  ASSERT_NE(g[3].actor, nullptr);
  EXPECT_EQ(g[1].actor, still_here);
  Y3D_frame* first = g[0].actor->GetFrame();
  EXPECT_STREQ(first->GetName(), "g_car_0");
  EXPECT_GT(first->GetWorldPos().x, 0.5f) << "moved ahead along the place's forward axis";
  EXPECT_NEAR(first->GetWorldDir().x, 1.0f, 1e-4f);
  EXPECT_STREQ(g[3].actor->GetFrame()->GetName(), "g_car_3");
  EXPECT_NEAR(g[3].actor->GetFrame()->GetWorldPos().x, 0.0f, 1e-4f);
  EXPECT_GT(g[3].actor->GetFrame()->GetWorldPos().z, 9.0f) << "park03, not park02";
  EXPECT_TRUE(g_profile.IsGarageCar(g[0].actor));

  // The mission ends: the garage's cars are parked for the next mission.
  C_actor* parked[] = {g[0].actor, g[3].actor};
  g_profile.StoreGarageCars({});
  EXPECT_EQ(g[0].actor, nullptr);
  EXPECT_EQ(g[0].car_id, Id(kSedan));
  EXPECT_EQ(game_->FindActorByName("g_car_0"), nullptr) << "out of the game's lists";
  // The next mission's garage places the same cars again.
  g_profile.SpawnGarageCars();
  EXPECT_EQ(g[0].actor, parked[1]) << "the registry gives the last parked first";
  EXPECT_EQ(g[3].actor, parked[0]);
  EXPECT_STREQ(g[3].actor->GetFrame()->GetName(), "g_car_3");
}

// A new garage car's GameInit applies level 0 with its sounds; the id's
// level is applied on top only when it is another one.
TEST_F(GarageTest, ANewCarLoadsItsSoundsOnceMoreOnlyForAnotherLevel) {
  std::vector<std::vector<uint8_t>> levels;
  for (float mass : {1000.0f, 1500.0f}) {
    S_car_setup s = MakeDefaultCarSetup(2);
    s.mass = mass;
    s.gravity = 9.81f;
    levels.push_back(EncodeCarSetup(s, {}, 0));
  }
  Write("tables/vehicles.bin", WriteVehicleTable({{"SEDAN", levels}}));
  Y3D_writer car("model");
  fixtures::WriteCarParts(car.Root(), fixtures::MinimalCarParts());
  Write("models/sedan01.y3d", fixtures::TextBytes(car.Text()));  // variant 1's model
  Zone();
  Dummy("park00", S_vector(0, 0, 0));
  Dummy("park01", S_vector(0, 0, 5));
  S_garage_slot* g = g_profile.Garage();
  g[0] = {Id(kSedan), nullptr};
  g[1] = {MakeCarId(kSedan, 1), nullptr};
  g_profile.SpawnGarageCars();
  ASSERT_NE(g[0].actor, nullptr);
  ASSERT_NE(g[1].actor, nullptr);
  EXPECT_EQ(AsCar(g[0].actor)->GetLevel(), 0);
  EXPECT_EQ(AsCar(g[1].actor)->GetLevel(), 1);
  EXPECT_EQ(AsCar(g[1].actor)->GetVehicle().setup.mass, 1500.0f);
  // GameInit's level and the vehicle's own start; a third for level 1.
  EXPECT_EQ(LogLines("C_vehicle::LoadSounds(g_car_0)").size(), 2u);
  EXPECT_EQ(LogLines("C_vehicle::LoadSounds(g_car_1)").size(), 3u);
}

TEST_F(GarageTest, WithoutAZoneNoCarIsPlaced) {
  Dummy("park00", S_vector(0, 0, 0));
  g_profile.Garage()[0] = {Id(kSedan), nullptr};
  g_profile.SpawnGarageCars();
  EXPECT_EQ(g_profile.Garage()[0].actor, nullptr);
}

TEST_F(GarageTest, TheZonesCarsComeInExceptTheUntouchableAndTheNeverTaken) {
  Zone();
  C_car* zone_car = Car("van_2", "models\\van00.y3d", S_vector(2, 0, 2));
  Car("van_nesahat", "models\\van00.y3d", S_vector(3, 0, 3));
  Car("tram_1", "models\\tram00.y3d", S_vector(4, 0, 4));
  Car("van_far", "models\\van00.y3d", S_vector(40, 0, 4));
  C_car* players = Car("sedan_p", "models\\sedan00.y3d", S_vector(-2, 0, -2));
  g_profile.StoreGarageCars({players});
  const S_garage_slot* g = g_profile.Garage();
  EXPECT_EQ(g[0].car_id, Id(kVan));
  EXPECT_EQ(g[0].actor, nullptr) << "not kept: only its id";
  EXPECT_EQ(g[1].car_id, Id(kSedan));
  EXPECT_EQ(g[1].actor, players) << "the player's car stays in the world with its entry";
  EXPECT_EQ(g[2].car_id, 0u);
  EXPECT_NE(zone_car, nullptr);
}

TEST_F(GarageTest, TooManyCarsMakeThePlayerGiveUpOneAScreen) {
  mission_->SetScriptEnded(true);
  struct Case {
    bool show;
    int screens;
  };
  for (const Case c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.show);
    g_profile.ClearGarage();
    for (int i = 0; i < 17; ++i) g_profile.Garage()[i] = {Id(kSedan), nullptr};
    if (c.show) g_profile.SetGarageShow();
    Feed("frame key=ENTER\nframe key=ENTER\nframe key=ENTER\nframe key=ENTER\n");
    debug_log::Clear();
    g_profile.StoreGarageCars({});
    EXPECT_EQ(RunsOf("garageendofmission"), c.screens);
    int kept = 0;
    for (int i = 0; i < kGarageSlots; ++i) kept += g_profile.Garage()[i].car_id != 0;
    EXPECT_EQ(kept, 17 - c.screens);
  }
}

TEST_F(GarageTest, TheSummarySaysWhatCameAndWentAndACarThatMovedCancelsOut) {
  mission_->SetScriptEnded(true);
  S_garage_slot* g = g_profile.Garage();
  uint32_t* previous = g_profile.GarageSecondIds();
  g[0] = {Id(kSedan), nullptr};
  g[1] = {Id(kVan), nullptr};
  previous[0] = Id(kVan);  // the van only changed places
  previous[1] = MakeCarId(kSedan, 1);
  g_profile.SetGarageShow();
  Feed("frame key=ENTER\n");
  debug_log::Clear();
  g_profile.StoreGarageCars({});
  EXPECT_EQ(RunsOf("garagesummary"), 1);
  EXPECT_EQ(previous[0], Id(kSedan)) << "the previous ids follow";

  // The screen lists the sedan as come and the variant 1 sedan as gone.
  Open(new C_garage_summary_screen({Id(kSedan)}, {MakeCarId(kSedan, 1)}));
  EXPECT_STREQ(g_menu_top->GetControlText(kGarageCameHeading + 1), "sedan ");
  EXPECT_NE(g_menu_top->FindControl(kGarageWentHeading + 1), nullptr);
  EXPECT_EQ(g_menu_top->FindControl(kGarageCameHeading + 2), nullptr);
  Frame(1);
}

TEST_F(GarageTest, TheManagerScrapsTheMarkedCarsButNeverTheProtectedOne) {
  Zone();
  C_car* keep = Car("van_3", "models\\van00.y3d", S_vector(1, 0, 1));
  C_car* scrap = Car("van_4", "models\\van00.y3d", S_vector(2, 0, 2));
  g_profile.Garage()[0] = {Id(kSedan), nullptr};
  g_profile.SetProtectedCar(keep);

  // The rows: the kept sedan, then the zone's cars; the protected one cannot
  // be marked.
  std::vector<S_garage_candidate> candidates = {
      {Id(kSedan), nullptr, 0}, {0, keep, -1}, {0, scrap, -1}};
  std::vector<int32_t> marked;
  int32_t focus = 0;
  Open(new C_garage_manager_screen(candidates, marked, focus, keep));
  EXPECT_FALSE(g_menu_top->IsControlEnabled(kGarageRowTemplate + 1));
  EXPECT_TRUE(g_menu_top->IsControlEnabled(kGarageRowTemplate + 2));
  EXPECT_EQ(FocusId(), kGarageManagerDoneButton);
  Frame(1);

  // Marking toggles a row and asks to be run again; the focus is remembered.
  Open(new C_garage_manager_screen(candidates, marked, focus, keep));
  g_menu_top->OnCommand(kGarageRowTemplate + 2);
  EXPECT_EQ(marked, (std::vector<int32_t>{2}));
  EXPECT_EQ(focus, kGarageRowTemplate + 2);
  EXPECT_EQ(g_menu_result, kGarageRunAgain);
  Open(new C_garage_manager_screen(candidates, marked, focus, keep));
  EXPECT_EQ(FocusId(), kGarageRowTemplate + 2);
  g_menu_top->OnCommand(kGarageRowTemplate + 2);
  EXPECT_TRUE(marked.empty()) << "marked again: unmarked";

  // The script's manager over the same cars, left at once: nothing goes.
  Feed("frame key=ESC\n");
  debug_log::Clear();
  g_profile.RunGarageManager();
  EXPECT_EQ(RunsOf("garagemanager"), 1);
  EXPECT_EQ(g_profile.Garage()[0].car_id, Id(kSedan));

  // Scrapping: a garage entry's car leaves the game and frees the entry; a
  // car of the world stays there, switched off.
  g_profile.ScrapGarageCar(scrap);
  EXPECT_FALSE(scrap->GetFrame()->IsOn());
  EXPECT_EQ(scrap->mode, kModeHeld);
  C_car* kept = Car("van_5", "models\\van00.y3d", S_vector(3, 0, 3));
  g_profile.Garage()[1] = {Id(kVan), kept};
  g_profile.ScrapGarageCar(kept);
  EXPECT_EQ(g_profile.Garage()[1].car_id, 0u);
  EXPECT_EQ(g_profile.Garage()[1].actor, nullptr);
  EXPECT_EQ(game_->FindActorByName("van_5"), nullptr);

  // Somebody in a seat: the marked car stays as it is, entry and all.
  C_car* taken = Car("van_6", "models\\van00.y3d", S_vector(4, 0, 4));
  g_profile.Garage()[2] = {Id(kVan), taken};
  C_human driver;
  taken->seating.seats.resize(1);  // the test model has no seats of its own
  taken->seating.seats[0].exists = true;
  ASSERT_TRUE(taken->SetSeatOccupant(&driver, 0, 0));
  g_profile.ScrapGarageCar(taken);
  EXPECT_TRUE(taken->GetFrame()->IsOn());
  EXPECT_EQ(g_profile.Garage()[2].actor, taken);
  EXPECT_EQ(game_->FindActorByName("van_6"), taken);
  taken->SetSeatOccupant(nullptr, 0, 0);
}

}  // namespace
}  // namespace ui_test
