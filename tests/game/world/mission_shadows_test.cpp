// Shadows of actor frames (templates, records, the name buffers) and the
// steering-wheel animation of drivers.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/resource_cache.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_writer.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/archive_dir.h"

namespace mission_test {
namespace {

// Runs on a started mission with two shadow templates. Their intensities differ, so reading a
// shadow's intensity tells which template was applied to it.
class ShadowTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    ASSERT_TRUE(StartMission(false));
    // Two templates whose files are missing: they stay empty but count.
    mission->LoadShadowTemplate("models\\ShadowMan.y3d");
    mission->LoadShadowTemplate("models\\car_shadow.y3d");
    mission->shadow_templates[0].shadow->intensity = 0.3f;
    mission->shadow_templates[1].shadow->intensity = 0.7f;
  }
  Y3D_frame* Frame() {
    // The test holds a reference to each frame until TearDown, so a frame stays valid even when
    // the mission lets go of it.
    Y3D_frame* f = driver->CreateFrame(Y3DFRAME_DUMMY);
    frames.push_back(f);
    return f;
  }
  void TearDown() override {
    // The mission is ended first, so that it drops its shadow records while the frames they point
    // to still exist.
    mission->GameDone();
    for (Y3D_frame* f : frames) f->Release();
    MissionTest::TearDown();
  }
  std::vector<Y3D_frame*> frames;
};

TEST_F(ShadowTest, AFrameCastsOneShadowPerListFromATemplateOfTheTable) {
  ASSERT_EQ(mission->shadow_templates.size(), 2u);
  // A template is kept under its file name alone, without the folder it was loaded from.
  EXPECT_EQ(mission->shadow_templates[1].name, "car_shadow.y3d");
  Y3D_frame* man = Frame();
  Y3D_frame* standby = Frame();
  standby->SetOn(false);
  // The arguments are the frame, the list, the template index, the stand-by frame and an optional
  // name. List 0 is player_shadows and list 1 is car_shadows.
  Y3D_shadow* shadow = mission->AttachFrameEffect(man, 0, 0, standby, nullptr);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(standby->IsOn());
  EXPECT_EQ(shadow->GetParent(), nullptr) << "off until the next switch pass";
  // A frame has at most one record in a list, so the second attach to list 0 fails even with
  // another template. The same frame can still enter list 1.
  EXPECT_EQ(mission->AttachFrameEffect(man, 0, 1, nullptr, nullptr), nullptr);
  EXPECT_NE(mission->AttachFrameEffect(man, 1, 1, nullptr, nullptr), nullptr);
  // The table has two templates, so 2 is the first index past its end. Negative indexes, a null
  // frame and a third list are refused as well.
  EXPECT_EQ(mission->AttachFrameEffect(Frame(), 0, 2, nullptr, nullptr), nullptr);
  EXPECT_EQ(mission->AttachFrameEffect(Frame(), 0, -1, nullptr, nullptr), nullptr);
  EXPECT_EQ(mission->AttachFrameEffect(nullptr, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(mission->AttachFrameEffect(Frame(), 2, 0, nullptr, nullptr), nullptr);

  // Switched on, a new index applies its template at once.
  g_game->GetOptions().SetDensityIndex(5);
  mission->shadow_list_toggle = 1;
  // A timer that is already full makes the next tick run the switch pass, without waiting a whole
  // period.
  mission->shadow_timer.elapsed = mission->shadow_timer.period;
  mission->Tick(1);
  ASSERT_EQ(shadow->GetParent(), man);
  EXPECT_FLOAT_EQ(shadow->intensity, 0.3f);
  EXPECT_FALSE(standby->IsOn());
  EXPECT_TRUE(mission->SetFrameEffectIndex(man, 0, 1));
  // No tick lies between the call and this check, so the change does not wait for the switch pass.
  EXPECT_FLOAT_EQ(shadow->intensity, 0.7f);
  EXPECT_EQ(shadow->GetParent(), man);
  // Refused for an index outside the table, and below for a frame that has no record in the list.
  EXPECT_FALSE(mission->SetFrameEffectIndex(man, 0, 2));
  EXPECT_FALSE(mission->SetFrameEffectIndex(Frame(), 0, 0));

  // Detached: the record goes and the stand-by shows again.
  EXPECT_TRUE(mission->DetachFrameEffect(man, 0));
  EXPECT_FALSE(mission->DetachFrameEffect(man, 0));
  EXPECT_TRUE(mission->player_shadows.empty());
  EXPECT_FALSE(standby->IsOn());
  // Detaching from list 0 leaves the record that the same frame has in list 1.
  EXPECT_EQ(mission->car_shadows.size(), 1u);
}

TEST_F(ShadowTest, NamesUpTo30CharactersTakeAPooledBufferAndNamedTemplatesWin) {
  const std::string thirty(30, 'a'), thirty_one(31, 'b');
  // Puts one spare buffer in the pool, so its size shows whether an attach took it.
  mission->name_copies.push_back(std::string());
  Y3D_frame* a = Frame();
  ASSERT_NE(mission->AttachFrameEffect(a, 0, 0, nullptr, thirty.c_str()), nullptr);
  EXPECT_TRUE(mission->name_copies.empty());
  ASSERT_TRUE(mission->DetachFrameEffect(a, 0));
  // Detaching hands the buffer back to the pool for the next short name.
  EXPECT_EQ(mission->name_copies.size(), 1u);
  Y3D_frame* b = Frame();
  ASSERT_NE(mission->AttachFrameEffect(b, 0, 0, nullptr, thirty_one.c_str()), nullptr);
  // With 31 characters the name is one too long for a pooled buffer, so the spare one stays where
  // it is.
  EXPECT_EQ(mission->name_copies.size(), 1u);
  EXPECT_GE(mission->player_shadows[0].name.capacity(), 32u);
  EXPECT_EQ(mission->player_shadows[0].name, thirty_one);

  // A named record takes the last template of its name, whatever its index;
  // a name no template has leaves the shadow as it was.
  S_shadow_record& r = mission->player_shadows[0];
  r.shadow->intensity = 0.9f;
  mission->ApplyShadowTemplate(r);
  EXPECT_FLOAT_EQ(r.shadow->intensity, 0.9f);
  // Differs from the stored name in case only, so the match ignores case. The record's index is 0,
  // yet it gets template 1 with 0.7.
  r.name = "CAR_SHADOW.Y3D";
  mission->ApplyShadowTemplate(r);
  EXPECT_FLOAT_EQ(r.shadow->intensity, 0.7f);
  // Without a name the index decides again: template 0 with 0.3.
  r.name.clear();
  mission->ApplyShadowTemplate(r);
  EXPECT_FLOAT_EQ(r.shadow->intensity, 0.3f);
}

// Sets up a data folder holding a single steering animation of length 1000, written before the
// mission starts.
class SteeringTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    g_anim_cache.AddDir("Anims");
    Y3D_writer w("anim");
    w.Root().Set("length", {1000});
    data_.Write("Anims/AutoRidicVolant.Y3D", w.Text());
    ASSERT_TRUE(StartMission(false));
  }
  void TearDown() override {
    MissionTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  TempFolder data_{"wheel"};
};

TEST_F(SteeringTest, EachDriverModelHoldsTheWheelOnce) {
  C_car* car = new C_car;
  g_game->AddActor(car, 0);
  Y3D_model* model = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
  Y3D_model* other = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));

  mission->AttachSteeringWheel(model, nullptr, 2, false);
  mission->AttachSteeringWheel(nullptr, car, 2, false);
  EXPECT_TRUE(mission->steering_wheels.empty());
  // The formula car's animation is missing: nothing is attached.
  mission->AttachSteeringWheel(model, car, 2, true);
  // The last argument asks for the formula car's animation, and the data folder holds only
  // AutoRidicVolant.Y3D. A failed load must leave no record behind.
  EXPECT_TRUE(mission->steering_wheels.empty());

  mission->AttachSteeringWheel(model, car, 2, false);
  ASSERT_EQ(mission->steering_wheels.size(), 1u);
  // The third argument of the attach is the animation stage, so the set is found at stage 2.
  Y3D_anim_set* set = model->GetAnimation(2);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetLength(), 1000u);
  // Attaching again keeps the first record and animation.
  mission->AttachSteeringWheel(model, car, 3, false);
  ASSERT_EQ(mission->steering_wheels.size(), 1u);
  EXPECT_EQ(mission->steering_wheels[0].stage, 2);
  // The second attach asked for stage 3. It was ignored as a whole, so that stage stays empty.
  EXPECT_EQ(model->HasAnimation(3), 0u);

  // Detaching a model that holds no wheel leaves the other model's record alone.
  mission->DetachSteeringWheel(other);
  EXPECT_EQ(mission->steering_wheels.size(), 1u);
  mission->DetachSteeringWheel(model);
  EXPECT_TRUE(mission->steering_wheels.empty());
  EXPECT_EQ(model->HasAnimation(2), 0u);

  // The car going away takes its drivers' wheels with it.
  mission->AttachSteeringWheel(model, car, 2, false);
  mission->AttachSteeringWheel(other, car, 1, false);
  // Both records name this car, so both must go, and each model must lose its animation too.
  mission->ForgetActor(car, false);
  EXPECT_TRUE(mission->steering_wheels.empty());
  EXPECT_EQ(other->HasAnimation(1), 0u);

  model->Release();
  other->Release();
}

}  // namespace
}  // namespace mission_test
