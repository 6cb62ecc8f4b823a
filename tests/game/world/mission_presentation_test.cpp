// The mission's presentation services: cut-scene effects, weather by detail
// level, glass-pane effects near the camera, the free-ride score and the
// cars whose engines are heard.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/framework/resource_cache.h"
#include "game/presentation/effect_records.h"
#include "game/presentation/effects.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_writer.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_klz_builder.h"

namespace mission_test {
namespace {

// Checks what a mission shows and sounds beside its play: cut-scene effects, weather, pane
// effects, the free-ride score and the cars that are heard. The fixture gives the scene a camera
// at the origin, from which pane and car distances are measured. Tests set the detail levels or
// phase fields directly, call one mission service or Tick, and read the result from the mission's
// lists, the scene or the HUD. Where a running mission matters, StartMission comes first and
// GameDone closes the test.
class PresentationTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
    g_game->GetScene()->SetCamera(camera);
  }
  // Cars are deleted before the frames they point to are released, and the scene drops the camera
  // before its last reference here goes. The base fixture comes last, since everything above still
  // needs g_game.
  void TearDown() override {
    for (C_car* car : cars) g_game->DeleteActor(car);
    for (Y3D_frame* f : frames) f->Release();
    g_game->GetScene()->SetCamera(nullptr);
    camera->Release();
    MissionTest::TearDown();
  }
  // The car only borrows its frame; the reference stays in the frames list. The frame is updated
  // after the move so that its world position is current when distances are taken.
  C_car* AddCar(float x) {
    C_car* car = new C_car;
    Y3D_frame* f = Y3DNewFrame(Y3DFRAME_DUMMY);
    SetFramePos(f, S_vector(x, 0, 0));
    f->Update();
    car->frame = f;
    frames.push_back(f);
    g_game->AddActor(car, 0);
    cars.push_back(car);
    return car;
  }

  Y3D_camera* camera = nullptr;
  // Kept in the order of the AddCar calls, which tests use as indices.
  std::vector<C_car*> cars;
  std::vector<Y3D_frame*> frames;
};

TEST_F(PresentationTest, CutsceneEffectsEndTogetherAndTheListEmpties) {
  C_effects* effects = g_game->GetEffects();
  ASSERT_NE(effects, nullptr);
  mission->AddCutsceneEffect(7);
  mission->AddCutsceneEffect(7);  // listed twice is fine
  // No effect was started here, so these ids name nothing that runs, and -1 is listed like the
  // others. Ending them must still empty the list.
  mission->AddCutsceneEffect(-1);
  EXPECT_EQ(mission->effects_to_end.size(), 3u);
  mission->EndEffects();
  EXPECT_TRUE(mission->effects_to_end.empty());
  // GameInit and GameDone leave the list alone.
  mission->AddCutsceneEffect(3);
  ASSERT_TRUE(StartMission(false));
  ASSERT_TRUE(mission->GameDone());
  EXPECT_EQ(mission->effects_to_end.size(), 1u);
}

TEST_F(PresentationTest, WeatherAmountFollowsDetailLevelOne) {
  Y3D_scene* scene = g_game->GetScene();
  ASSERT_TRUE(StartMission(false));
  // Level 0 cuts the count to 1, level 1 to an eighth rounded down (30 / 8 gives 3), and level 2
  // keeps it whole. Weather that is off, or level 3, leaves the scene's count alone. The 5 shows
  // that a nonzero switch is stored as 1.
  struct Case {
    int32_t level;
    uint32_t on;
    int32_t count;
    uintptr_t expect_count;  // 99: untouched
  } cases[] = {{0, 5, 30, 1}, {1, 1, 30, 3}, {2, 1, 30, 30}, {2, 0, 30, 99}, {3, 1, 30, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    g_game->GetOptions().detail_level1 = c.level;
    scene->SetWeatherParam(0, c.on);
    // A marker value, written before each refresh so that an untouched parameter can be told from
    // one set again.
    scene->SetWeatherParam(10, 99);
    mission->weather_count = c.count;
    mission->RefreshWeather(true, 0);
    EXPECT_EQ(mission->weather_on, c.on != 0 ? 1 : 0);
    EXPECT_EQ(scene->GetWeatherParam(10), c.expect_count);
  }
  // Parameter 10 reads the count, which is then applied.
  g_game->GetOptions().detail_level1 = 1;
  scene->SetWeatherParam(0, 1);
  mission->RefreshWeather(true, 0);
  // Parameter 10 is both input and output: 80 is read into weather_count, then the reduced 80 / 8
  // = 10 is written back. The full count survives only in the mission.
  scene->SetWeatherParam(10, 80);
  mission->RefreshWeather(true, 10);
  EXPECT_EQ(mission->weather_count, 80);
  EXPECT_EQ(scene->GetWeatherParam(10), 10u);
  ASSERT_TRUE(mission->GameDone());
  // Not running: nothing is read.
  scene->SetWeatherParam(0, 0);
  mission->weather_on = 1;
  mission->RefreshWeather(true, 0);
  EXPECT_EQ(mission->weather_on, 1);
}

TEST_F(PresentationTest, PaneEffectsStartOnlyNearTheCameraAtFullDetail) {
  ASSERT_TRUE(StartMission(false));
  Y3D_frame* pane = Y3DNewFrame(Y3DFRAME_DUMMY);
  frames.push_back(pane);
  g_game->GetOptions().detail_level3 = 2;
  SetFramePos(pane, S_vector(151, 0, 0));
  pane->Update();
  mission->AddDetectorEffect(pane);
  EXPECT_TRUE(mission->detector_effects.empty());
  SetFramePos(pane, S_vector(150, 0, 0));  // exactly 150 m goes ahead
  pane->Update();
  mission->AddDetectorEffect(pane);
  ASSERT_EQ(mission->detector_effects.size(), 1u);
  EXPECT_EQ(mission->detector_effects[0].position, S_vector(150, 0, 0));
  EXPECT_EQ(mission->detector_effects[0].covered, 0);
  ASSERT_NE(mission->detector_effects[0].sound, nullptr);
  EXPECT_EQ(mission->detector_effects[0].sound->GetPos(), S_vector(150, 0, 0));
  EXPECT_EQ(mission->detector_effects[0].sound->loop, 1) << "the pane's hum loops";
  // A lower detail level refuses new effects but does not end the one already running, so the size
  // stays at 1.
  g_game->GetOptions().detail_level3 = 1;
  mission->AddDetectorEffect(pane);
  EXPECT_EQ(mission->detector_effects.size(), 1u);
  mission->ClearDetectorEffects();
  EXPECT_TRUE(mission->detector_effects.empty());
  ASSERT_TRUE(mission->GameDone());
}

// Each tick a pane effect with something within 1 m above it (a static roof
// here) stops emitting, and starts again once nothing covers it.
TEST_F(PresentationTest, APaneUnderARoofStopsEmitting) {
  TempFolder data("panes");
  Y3D_writer model("model");
  model.Root().Block("material", {"m"});
  model.Root().Frame("visual", "spark").BoxMesh({-0.05f, 0, -0.05f}, {0.05f, 0.1f, 0.05f}, "m");
  data.Write("models/fx.y3d", model.Text());
  std::vector<S_effect_type*> types;
  // The table is indexed by position, so reaching type 87 takes 88 entries; all are alike, and it
  // does not matter what the others hold.
  for (int i = 0; i <= 87; ++i) {  // the pane's type is 87
    auto* t = new S_effect_type;
    t->model = "fx.y3d";
    auto* e = new S_effect_element;
    // Matches the mesh's name in the model written above, by which the element finds what to draw.
    e->frame_name = "spark";
    e->rate = 2.0f;
    e->loops = -1.0f;
    e->records.push_back(new S_particle_record);
    t->elements.push_back(e);
    types.push_back(t);
  }
  const std::vector<uint8_t> table = WriteEffectTable(types);
  // The table is already bytes by now, so the types it was written from can go.
  for (S_effect_type* t : types) delete t;
  data.Write("tables/effects.tbl", std::string(table.begin(), table.end()));
  fixtures::TreeKlzBuilder roof;
  // The roof's underside is at y = 1.5, half a metre above the panes at y = 1, and it spans x from
  // -1 to 1. So it covers the pane at x = 0 but not the one at x = 5.
  roof.AddBox({-1, 1.5f, -1}, {1, 2, 1});
  const std::vector<uint8_t> tree = roof.Bytes();
  data.Write("missions/test/tree.klz",
             std::string_view(reinterpret_cast<const char*>(tree.data()), tree.size()));
  dtaResetAll();
  dtaSetDataRoot(data.Str());
  g_model_cache.AddDir("models");
  C_effects* effects = g_game->GetEffects();
  // The types are loaded only after the data root has been switched, so that they come from the
  // table written above.
  effects->LoadTypes();
  ASSERT_TRUE(StartMission(false));
  mission->collision_world.LoadTree("missions\\test\\tree.klz", true);
  g_game->GetOptions().detail_level3 = 2;
  for (float x : {0.0f, 5.0f}) {
    Y3D_frame* pane = Y3DNewFrame(Y3DFRAME_DUMMY);
    frames.push_back(pane);
    SetFramePos(pane, S_vector(x, 1, 0));
    pane->Update();
    mission->AddDetectorEffect(pane);
  }
  ASSERT_EQ(mission->detector_effects.size(), 2u);
  mission->Tick(16);
  ASSERT_EQ(mission->detector_effects.size(), 2u);
  for (const S_detector_effect& r : mission->detector_effects) {
    const bool under = r.position.x == 0.0f;
    EXPECT_EQ(r.covered, under ? 1 : 0) << r.position.x;
    ASSERT_NE(effects->Find(r.id), nullptr);
    // A covered effect is switched off but not removed: its id must still be found, so that it can
    // be switched on again later.
    EXPECT_EQ(effects->Find(r.id)->enabled, under ? 0 : 1) << r.position.x;
  }
  // The roof goes: the pane emits again.
  mission->collision_world.Clear();
  mission->Tick(16);
  for (const S_detector_effect& r : mission->detector_effects) {
    EXPECT_EQ(r.covered, 0);
    EXPECT_EQ(effects->Find(r.id)->enabled, 1);
  }
  ASSERT_TRUE(mission->GameDone());
  // The data root is global, so it is put back before later tests read files.
  dtaResetAll();
  dtaSetDataRoot(".");
}

TEST_F(PresentationTest, HiddenScoreKeepsItsValueUntilShown) {
  mission->SetPlayerHudValue(40);
  mission->ShowFreerideScore(false);
  // This largest 32-bit value is what the HUD holds while the score is hidden. Setting a score
  // meanwhile changes only freeride_score, and showing it again copies that value, 55, to the HUD.
  EXPECT_EQ(g_hud.score, 0x7FFFFFFF);
  mission->SetPlayerHudValue(55);
  EXPECT_EQ(g_hud.score, 0x7FFFFFFF);
  EXPECT_EQ(mission->freeride_score, 55);
  mission->ShowFreerideScore(true);
  EXPECT_EQ(g_hud.score, 55);
  mission->SetPlayerHudValue(60);
  EXPECT_EQ(g_hud.score, 60);
}

TEST_F(PresentationTest, TheOffPhaseSilencesOnlyCarsBeyondTheNearest) {
  ASSERT_TRUE(StartMission(false));
  // Five cars at 50, 10, 40, 20, 30 m from the camera at the origin.
  for (float x : {50.0f, 10.0f, 40.0f, 20.0f, 30.0f}) AddCar(x);
  // Sorted by distance the indices are 1, 3, 4, 2, 0, so with a count of 3 the cars at 10, 20 and
  // 30 m are the nearest.
  for (C_car* car : cars) car->vehicle.sounds.sounds_on = 1;
  // Silenced beforehand to show that the off phase leaves the nearest cars as they are instead of
  // switching them on.
  cars[1]->vehicle.sounds.sounds_on = 0;  // the nearest is silent
  mission->blink_count = 3;
  mission->blink_on = 0;
  mission->StepBlinker();
  // The 4th and 5th nearest (40 m, 50 m) go silent; the nearest stays silent.
  EXPECT_EQ(cars[0]->vehicle.sounds.sounds_on, 0);
  EXPECT_EQ(cars[2]->vehicle.sounds.sounds_on, 0);
  EXPECT_EQ(cars[1]->vehicle.sounds.sounds_on, 0);
  EXPECT_EQ(cars[3]->vehicle.sounds.sounds_on, 1);
  EXPECT_EQ(cars[4]->vehicle.sounds.sounds_on, 1);
  // The on phase gives the three nearest their sound, no more.
  mission->blink_on = 1;
  mission->StepBlinker();
  EXPECT_EQ(cars[1]->vehicle.sounds.sounds_on, 1);
  EXPECT_EQ(cars[0]->vehicle.sounds.sounds_on, 0);
  // A count below 1 does nothing.
  mission->blink_count = 0;
  // With the phase off and no nearest cars to spare, a step that ran would silence this car too;
  // its sound staying on shows that nothing was done.
  mission->blink_on = 0;
  mission->StepBlinker();
  EXPECT_EQ(cars[1]->vehicle.sounds.sounds_on, 1);
  ASSERT_TRUE(mission->GameDone());
}

}  // namespace
}  // namespace mission_test
