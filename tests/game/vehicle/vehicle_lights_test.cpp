// The light update: blink and beacon timers, the automatic rules, which
// lamp kinds light under the light word, and the projectors and dynamic
// lights of single lamps and projector pairs.
#include <gtest/gtest.h>

#include "platform/y3d_frame.h"
#include "platform/y3d_visual.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

constexpr uint32_t kAllNear = kFeatureLamps | kFeatureProjectors | kFeatureDynLights;

class VehicleLights : public vehicle_test::VehicleTest {
protected:
  C_vehicle& Car() {
    WriteLampTextures();
    C_vehicle& v = Bind(fixtures::TestCarParts());
    v.features = v.features_prev = kAllNear;
    return v;
  }
  S_vehicle_light& Lamp(C_vehicle& v, const char* name) {
    Y3D_frame* f = Part(name);
    for (S_vehicle_light& l : v.lights.lights)
      if (l.frame == f) return l;
    ADD_FAILURE() << name;
    return v.lights.lights[0];
  }
};

int g_light_changes = 0;
void CountLightChange(void*) { ++g_light_changes; }

}  // namespace

TEST_F(VehicleLights, TheScriptSettersTouchOnlyTheirBitsAndTellTheHook) {
  C_vehicle& v = Car();
  v.SetChangeHook(CountLightChange);
  g_light_changes = 0;
  v.lights.light_word = kLightIndicatorLeft | kLightMain | 0x00300000u;
  v.SetLightSwitch(true);
  EXPECT_EQ(v.lights.light_word, kLightIndicatorLeft | kLightMain | 0x00300000u | kLightOn);
  v.SetLightSwitch(false);
  EXPECT_EQ(v.lights.light_word, kLightIndicatorLeft | kLightMain | 0x00300000u);
  // Bits 20 to 27 as they stand in the argument; the rest of it is ignored.
  v.SetLightBits(0xF0A0000Fu);
  EXPECT_EQ(v.lights.light_word, kLightIndicatorLeft | kLightMain | 0x00A00000u);
  EXPECT_EQ(v.GetLightBits(), 0x00A00000u);
  v.SetLightBits(0);
  EXPECT_EQ(v.GetLightBits(), 0u);
  EXPECT_EQ(g_light_changes, 4);
  v.SetChangeHook(nullptr);
}

TEST_F(VehicleLights, IndicatorsBlinkFourTenthsOnAndThreeTenthsOff) {
  C_vehicle& v = Car();
  v.lights.light_word = kLightIndicatorLeft;
  // Steps of 0.125 s: the off phase ends at 0.375 s, the on phase at 0.5 s.
  const bool expected[] = {false, false, true, true, true, true, false, false, false, true};
  for (size_t i = 0; i < std::size(expected); ++i) {
    v.UpdateLights(0.125f);
    EXPECT_EQ((v.lights.light_word & kLightBlinkPhase) != 0, expected[i]) << i;
  }
}

TEST_F(VehicleLights, BeaconsSwapSidesAfterTheirPeriodAndGoDarkWhenSwitchedOff) {
  C_vehicle& v = Car();
  const uint32_t sides = kLightBeaconLeft | kLightBeaconRight;
  v.lights.light_word = kLightOn;
  const uint32_t expected[] = {kLightBeaconRight, kLightBeaconRight, kLightBeaconLeft,
                               kLightBeaconLeft,  kLightBeaconLeft,  kLightBeaconRight};
  for (size_t i = 0; i < std::size(expected); ++i) {
    v.UpdateLights(0.125f);
    EXPECT_EQ(v.lights.light_word & sides, expected[i]) << i;
  }
  v.lights.light_word &= ~kLightOn;
  v.UpdateLights(0.125f);
  EXPECT_EQ(v.lights.light_word & sides, 0u);
}

TEST_F(VehicleLights, AutomaticRulesFollowSteeringBrakeAndGear) {
  C_vehicle& v = Car();
  v.lights.light_word = kLightIndicatorHold | kLightBrakeAuto | kLightReverseAuto;
  struct Case {
    float steer, brake;
    int32_t gear;
    uint32_t bits;
  };
  const Case cases[] = {
      {0.2f, 0.0f, 1, 0},  // exactly the indicator angle: both off
      {0.25f, 0.0f, 1, kLightIndicatorRight},
      {-0.25f, 0.0f, 1, kLightIndicatorLeft},
      {-0.2f, 0.5f, 1, kLightBrake},
      {0.0f, 0.0f, -1, kLightReverse},
  };
  const uint32_t watched = kLightIndicatorLeft | kLightIndicatorRight | kLightBrake | kLightReverse;
  for (const Case& c : cases) {
    v.controls.steer_angle = c.steer;
    v.controls.brake = c.brake;
    v.drive.gear = c.gear;
    v.UpdateLights(0.01f);
    EXPECT_EQ(v.lights.light_word & watched, c.bits) << c.steer << " " << c.gear;
  }
}

TEST_F(VehicleLights, EachKindLightsItsGlowUnderItsBits) {
  C_vehicle& v = Car();
  S_vehicle_light& lamp = Lamp(v, "LIGHTRE0");  // the lamp with a glow
  ASSERT_NE(lamp.glow, nullptr);
  const uint32_t blink = kLightBlinkPhase;
  struct Case {
    int32_t kind;
    uint32_t word;
    bool lit;
  };
  const Case cases[] = {
      {1, kLightIndicatorLeft | blink, true},
      {1, kLightIndicatorLeft, false},
      {2, kLightIndicatorLeft | blink, false},
      {3, kLightIndicatorLeft | kLightBrake, false},  // blinks over the brake
      {3, kLightBrake, true},
      {4, kLightIndicatorRight | blink | kLightBrake, true},
      {5, kLightBeaconLeft, true},
      {6, kLightBeaconLeft, false},
      {7, kLightMain, true},
      {8, kLightBrake, true},
      {9, kLightReverse, true},
      {9, kLightBrake, false},
      {10, 0xFFFFFFFFu & ~kLightOn, false},
  };
  for (const Case& c : cases) {
    lamp.kind = c.kind;
    v.lights.light_word = c.word;
    v.lights.blink_timer = -10.0f;  // holds the blink phase
    v.UpdateLights(0.0f);
    EXPECT_EQ(lamp.glow->IsOn(), c.lit) << c.kind << " " << c.word;
  }
  // A broken lamp stays dark.
  lamp.kind = 7;
  lamp.flags |= 0x1;
  v.lights.light_word = kLightMain;
  v.UpdateLights(0.0f);
  EXPECT_FALSE(lamp.glow->IsOn());
}

TEST_F(VehicleLights, CastBitsLightProjectorsAndDynamicLightsAtTheLamp) {
  C_vehicle& v = Car();
  S_vehicle_light& lamp = Lamp(v, "LIGHTRE0");
  ASSERT_NE(lamp.projector, nullptr);
  ASSERT_NE(lamp.dyn_light, nullptr);
  v.lights.light_word = kLightMain | 0x800000;
  v.UpdateLights(0.0f);
  EXPECT_TRUE(lamp.projector->IsOn());
  EXPECT_TRUE(lamp.dyn_light->IsOn());
  const S_vector at = lamp.frame->GetWorldPos();
  const S_vector placed = lamp.projector->GetWorldPos();
  EXPECT_NEAR((placed - at).Length(), 0.0f, 1e-5f);

  // Cast bit cleared while lit: both keep their state.
  v.features = kFeatureLamps;
  v.lights.light_word = kLightMain;
  v.UpdateLights(0.0f);
  EXPECT_TRUE(lamp.projector->IsOn());
  // Cast bit set beyond projector range: switched off.
  v.lights.light_word = kLightMain | 0x800000;
  v.UpdateLights(0.0f);
  EXPECT_FALSE(lamp.projector->IsOn());
  EXPECT_FALSE(lamp.dyn_light->IsOn());
}

TEST_F(VehicleLights, ADarkLampOfAPairLeavesTheProjectorItsPartnerLit) {
  C_vehicle& v = Car();
  ASSERT_EQ(v.lights.light_pairs.size(), 1u);
  Y3D_visual* shared = v.lights.light_pairs[0].projector;
  Y3D_frame* shared_light = Lamp(v, "LIGHTBI0").dyn_light;  // the first lamp's, both hold it
  ASSERT_NE(shared_light, nullptr);
  // The right lamp (updated first) lit, then the dark left one; and the
  // other way round.
  for (const uint32_t side : {kLightIndicatorRight, kLightIndicatorLeft}) {
    v.lights.light_word = side | kLightBlinkPhase | 0x400000;
    v.lights.blink_timer = -10.0f;
    v.UpdateLights(0.0f);
    EXPECT_TRUE(shared->IsOn()) << side;
    EXPECT_TRUE(shared_light->IsOn()) << side;
  }
  v.lights.light_word = 0x400000;
  v.UpdateLights(0.0f);
  EXPECT_FALSE(shared->IsOn());
}

TEST_F(VehicleLights, OneMoreUpdateDarkensTheLampsAfterLeavingRange) {
  C_vehicle& v = Car();
  S_vehicle_light& lamp = Lamp(v, "LIGHTRE0");
  v.lights.light_word = kLightMain;
  v.UpdateLights(0.0f);
  ASSERT_TRUE(lamp.glow->IsOn());
  v.features = 0;  // left the range; features_prev still has the lamps
  v.UpdateLights(0.0f);
  EXPECT_FALSE(lamp.glow->IsOn());
  v.features_prev = 0;
  lamp.glow->SetOn(true);
  v.UpdateLights(0.0f);
  EXPECT_TRUE(lamp.glow->IsOn());  // no update ran
}
