// Traffic lights on their cycle, light flashes from the pool and the light
// cache switched by the camera's distance.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/objects/glass.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/world/mission_fixture.h"

namespace mission_test {
namespace {

class LightsTest : public MissionTest {
protected:
  // The frames are unlinked and released before the base class tears down, while the scene they
  // hang in still exists.
  void TearDown() override {
    for (Y3D_frame* f : frames) {
      f->LinkTo(nullptr);
      f->Release();
    }
    MissionTest::TearDown();
  }
  // Hands the test's reference to the fixture, which releases it in TearDown. A kept frame must
  // not be released by the test as well.
  Y3D_frame* Keep(Y3D_frame* f) {
    frames.push_back(f);
    return f;
  }
  // A "semafor.y3d" model facing along dir with the named lamps below it.
  Y3D_model* AddTrafficLight(const char* file, const S_vector& dir,
                             std::vector<const char*> lamps) {
    auto* model = static_cast<Y3D_model*>(Keep(Y3DNewFrame(Y3DFRAME_MODEL)));
    model->SetFileName(file);
    model->SetDir(dir, 0.0f);
    model->Update();
    model->LinkTo(g_game->GetScene()->GetPrimarySector());
    for (const char* name : lamps) {
      Y3D_frame* lamp = Keep(Y3DNewFrame(Y3DFRAME_VISUAL));
      lamp->SetName(name);
      lamp->LinkTo(model);
    }
    return model;
  }
  // The lamp has to exist below the model, since the search result is used without a null check.
  // Ask only for names that were passed to AddTrafficLight.
  static bool Lit(Y3D_frame* model, const char* lamp) {
    return model->FindChildFrame(lamp)->IsOn();
  }
  std::vector<Y3D_frame*> frames;
};

TEST_F(LightsTest, TrafficLightsAlternateByFacingAndStepOncePerLongFrame) {
  // The upper-case name with a directory must still match, so path and letter case do not count.
  // Its |x| of 1 exceeds its |z| of 0.2, which puts it in the group of phase a.
  Y3D_model* along_x =
      AddTrafficLight("models\\SEMAFOR.Y3D", S_vector(1, 0, 0.2f), {"RED", "ORANGE", "GREEN"});
  // Facing straight up: |x| = |z|.
  Y3D_model* diagonal = AddTrafficLight("semafor.y3d", S_vector(0, 1, 0), {"RED", "GREEN"});
  // This model has a "RED" lamp but another file name. It must stay out of the list, which
  // therefore holds two lights and not three.
  AddTrafficLight("lamp.y3d", S_vector(0, 0, 1), {"RED"});
  ASSERT_TRUE(StartMission(false));
  ASSERT_EQ(mission->traffic_lights.size(), 2u);
  // Phase a 0 (red), phase b 5 (green) from the first frame.
  EXPECT_TRUE(Lit(along_x, "RED"));
  EXPECT_FALSE(Lit(along_x, "GREEN"));
  EXPECT_FALSE(Lit(along_x, "ORANGE"));
  EXPECT_TRUE(Lit(diagonal, "GREEN"));  // a tie joins phase b
  EXPECT_FALSE(Lit(diagonal, "RED"));

  // A frame longer than the period advances one step only.
  mission->Tick(9500);
  // 9500 ms would cover three periods of 3000 ms, yet each phase moves by one: a from 0 to 1, b
  // from 5 to 6.
  EXPECT_EQ(mission->light_phase_a, 1);
  EXPECT_EQ(mission->light_phase_b, 6);
  // Four more steps: phase b reaches 9, orange; a light without "ORANGE"
  // shows nothing then.
  for (int i = 0; i < 4; ++i) mission->Tick(3001);
  // Each tick of 3001 ms passes one period. Phase b runs 7, 8, 9 and wraps to 0, red, while phase
  // a goes from 1 to 5, green.
  EXPECT_EQ(mission->light_phase_b, 0);
  EXPECT_TRUE(Lit(diagonal, "RED"));
  EXPECT_TRUE(Lit(along_x, "GREEN"));

  // A broken light leaves the cycle; GameDone lights every lamp of the rest.
  BreakGlassFrame(diagonal, nullptr, nullptr, 0.0f);
  mission->ForgetTrafficLight(diagonal);
  ASSERT_EQ(mission->traffic_lights.size(), 1u);
  ASSERT_TRUE(mission->GameDone());
  EXPECT_TRUE(mission->traffic_lights.empty());
  EXPECT_TRUE(Lit(along_x, "RED") && Lit(along_x, "ORANGE") && Lit(along_x, "GREEN"));
}

TEST_F(LightsTest, FlashesComeFromAPoolOfTenAndFlickerFadesOut) {
  ASSERT_TRUE(StartMission(true));
  mission->AddLightFlash(S_vector(1, 2, 3), 8.0f, 300, 1);
  // A reference, so the checks below see the slot change as time passes. A far range of 8 gives a
  // near range of half that, 4.
  S_light_flash& first = mission->light_flashes[9];  // taken from the tenth down
  ASSERT_EQ(first.time_left, 300);
  EXPECT_TRUE(first.light->IsOn());
  EXPECT_FLOAT_EQ(first.light->range_near, 4.0f);
  EXPECT_FLOAT_EQ(first.light->range_far, 8.0f);
  EXPECT_EQ(first.light->GetWorldPos(), S_vector(1, 2, 3));
  EXPECT_GE(first.light->power, 0.8f);
  EXPECT_LE(first.light->power, 1.2f);
  // Nine more requests fill slots 8 down to 0, which leaves the pool without a free light.
  for (int i = 0; i < 9; ++i) mission->AddLightFlash(S_vector(0, 0, 0), 5.0f, 1000, 0);
  const S_light_flash steady = mission->light_flashes[0];
  mission->AddLightFlash(S_vector(9, 9, 9), 5.0f, 1000, 0);  // the eleventh
  // With all ten lights busy the request is dropped. No running flash is moved to the new place.
  for (const S_light_flash& f : mission->light_flashes)
    EXPECT_NE(f.light->GetPos(), S_vector(9, 9, 9));

  mission->UpdateLightFlashes(100);
  // The flickering flash has 300 - 100 = 200 ms left, and its power now follows the remaining
  // time: 200 * 0.002 = 0.4.
  EXPECT_FLOAT_EQ(first.light->power, 200 * 0.002f);
  EXPECT_FLOAT_EQ(mission->light_flashes[0].light->power, steady.light->power);
  mission->UpdateLightFlashes(200);
  // The second update uses up the last 200 ms. At zero the light is switched off and unlinked from
  // the scene.
  EXPECT_FALSE(first.light->IsOn());
  EXPECT_EQ(first.light->GetParent(), nullptr);
  EXPECT_LT(first.time_left, 1);
  ASSERT_TRUE(mission->GameDone());
}

TEST_F(LightsTest, LightCacheSkipsActorLightsAndSwitchesByCameraReach) {
  Y3D_scene* scene = g_game->GetScene();
  auto add_light = [&](Y3D_frame* parent, float x, uint32_t type) {
    auto* l = static_cast<Y3D_light*>(Keep(Y3DNewFrame(Y3DFRAME_LIGHT)));
    l->SetLightType(type);
    l->SetRange(5, 10);
    l->LinkTo(parent);
    SetFramePos(l, S_vector(x, 0, 0));
    l->Update();
    return l;
  };
  Y3D_light* near = add_light(scene->GetPrimarySector(), 120.0f, 1);
  Y3D_light* far = add_light(scene->GetPrimarySector(), 130.0f, 2);
  add_light(scene->GetPrimarySector(), 0.0f, 3);  // directional: not cached
  NoteActor* car = AddSceneActor("car");
  Y3D_frame* car_frame = Keep(Y3DNewFrame(Y3DFRAME_DUMMY));
  car_frame->LinkTo(scene->GetPrimarySector());
  car->frame = car_frame;
  // This link is what ties the frame to the car. The headlight below it is of a type that is
  // otherwise cached, so leaving it out depends on finding the actor above it.
  LinkFrameToActor(car_frame, car);
  add_light(car_frame, 0.0f, 1);  // a headlight
  ASSERT_TRUE(StartMission(false));
  auto* camera = static_cast<Y3D_camera*>(Keep(Y3DNewFrame(Y3DFRAME_CAMERA)));
  camera->SetRange(0.1f, 100.0f);
  scene->SetCamera(camera);

  mission->BuildLightCache();
  ASSERT_EQ(mission->light_cache.size(), 2u);
  mission->UpdateLightCache();
  // Reach 10 + 100 + 15 = 125 m.
  EXPECT_TRUE(near->IsOn());
  EXPECT_FALSE(far->IsOn());
  EXPECT_EQ(mission->light_cache_timer.left, -1);
  // The tick's pass, then every 2023 ms.
  SetFramePos(camera, S_vector(10, 0, 0));
  camera->Update();
  // The direct call above left the timer at -1, so even a 16 ms tick runs a pass at once and then
  // sets the timer. With the camera at x = 10 the far light is 120 m away and comes on.
  mission->Tick(16);
  EXPECT_TRUE(far->IsOn());
  EXPECT_EQ(mission->light_cache_timer.left, 2023);
  // The frame belongs to the fixture, so it is parted from the car before the mission ends and
  // TearDown releases it.
  UnlinkFrameActor(car_frame);
  car->frame = nullptr;
  ASSERT_TRUE(mission->GameDone());
  scene->SetCamera(nullptr);
}

// Signs of the city cache fall over once, only from a hit near them.
TEST_F(LightsTest, ACitySignIsKnockedOverOnceWithinItsReach) {
  C_city_cache& cache = g_game->city_cache;
  cache.enabled = 1;
  for (const char* name : {"DOPRAVNI3b.y3d", "bench.y3d", "dopravni8B.Y3D"}) {
    S_cache_model model;
    model.name = name;
    // The 1 marks the copy as in use by an instance. Knocking the sign over gives the copy back,
    // which the test checks later as in_use 0.
    model.copies.push_back({Y3DNewFrame(Y3DFRAME_MODEL), 1});
    cache.models.push_back(model);
  }
  S_cache_sector sector;
  sector.shown = 1;
  sector.instances.resize(3);
  sector.instances[0].model = 0;  // a sign at the origin
  sector.instances[0].copy = 0;
  sector.instances[1].model = 1;  // a bench beside it
  sector.instances[1].copy = 0;
  sector.instances[1].pos = S_vector(1, 0, 0);
  sector.instances[2].model = 2;  // a sign far off
  sector.instances[2].copy = 0;
  sector.instances[2].pos = S_vector(30, 0, 0);
  cache.sectors.push_back(sector);
  mission->FindTrafficSigns();
  // Numbers 0 and 2 are the signs, whose names match in any letter case; the bench, number 1, is
  // left out.
  EXPECT_EQ(mission->traffic_signs, (std::vector<uint16_t>{2, 0}));
  const std::vector<S_cache_instance>& objects = cache.sectors[0].instances;

  struct Case {
    const char* what;
    uint32_t flags;
    S_vector point;
  } misses[] = {
      {"not a city object", 0, S_vector(0.5f, 0, 0)},
      {"already knocked", kCollElementCityObject | kCollElementDisabled, S_vector(0.5f, 0, 0)},
      {"10 m across", kCollElementCityObject, S_vector(10, 0, 0)},
      {"5 m above", kCollElementCityObject, S_vector(0, 5, 0)},
  };
  for (const Case& c : misses) {
    SCOPED_TRACE(c.what);
    S_coll_element element;
    element.flags = c.flags;
    mission->KnockCityObject(&element, c.point, S_vector(0, 0, 1), nullptr);
    EXPECT_EQ(element.flags, c.flags);
    EXPECT_EQ(objects[0].placed, 1);
  }
  S_coll_element element;
  element.flags = kCollElementCityObject;
  // A height of 4.9 m still counts, while 5 m was refused above. A zero direction is accepted too.
  // The bench is closer to the hit than the sign but must stay, as it is no sign.
  mission->KnockCityObject(&element, S_vector(2, 4.9f, 0), S_vector(0, 0, 0), nullptr);
  EXPECT_EQ(element.flags, kCollElementCityObject | kCollElementDisabled);
  EXPECT_EQ(objects[0].placed, 0);
  EXPECT_EQ(objects[1].placed, 1);
  EXPECT_EQ(objects[2].placed, 1);
  EXPECT_EQ(cache.models[0].copies[0].in_use, 0);
  // A second hit there finds no sign left within reach.
  S_coll_element again;
  // A new element without the disabled flag is used, so the refusal comes from the sign being gone
  // and not from the element.
  again.flags = kCollElementCityObject;
  mission->KnockCityObject(&again, S_vector(2, 0, 0), S_vector(0, 0, 1), nullptr);
  EXPECT_EQ(again.flags, kCollElementCityObject);
  cache.Clear();
}

}  // namespace
}  // namespace mission_test
