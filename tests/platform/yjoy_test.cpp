/*
 * Takes two scripted joysticks, a wheel with force feedback and a pad without, from creation
 * through their state to playing effects. SetUp makes the base from the script, StartDevices opens
 * the devices, and NextFrame reads a script frame before it updates them, so that Update finds the
 * new values. Effects run on the same test clock as the rest of the platform. Objects are counted
 * by reference, and an effect keeps its device alive.
 */
#include "platform/yjoy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine_result.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

class YJoy : public Platform2dTest {
protected:
  void SetUp() override {
    Platform2dTest::SetUp();
    // busy=1 makes the wheel refuse exclusive access, which sends StartDevices through its
    // fallback, and slots=2 lets two effects play at once. Both the frames and the device lines
    // are read from this one script.
    Feed(
        "device name=\"Wheel\" type=6 axes=3 buttons=8 hats=1 ff=1 slots=2 axisflags=1,4,4 "
        "axisnames=\"Wheel|Gas|Brake\" busy=1\n"
        "device name=\"Pad\" type=5 axes=2 buttons=4\n"
        "frame joy0.axis0=-0.5 joy0.axis1=0.3 joy0.button2=1 joy0.button9=1 joy0.hat0=1.57\n"
        "frame\n"
        "frame joy0.button2=0 joy0.buttons=0x3 joy0.hat0=3.14\n"
        "frame joy0.hat0=off\n");
    ASSERT_TRUE(CreateJoyBase(&base_, nullptr, Graph().GetHWND(), 0, 0));
    ASSERT_EQ(base_->GetNumDevices(), 2);
  }
  void TearDown() override {
    for (YJoy_device* d : devices_) d->Release();
    if (base_) base_->Release();
    EXPECT_EQ(YJoy_base::LiveCount(), 0);
    Platform2dTest::TearDown();
  }
  // The start-up sequence of the game: exclusive access, shared on refusal.
  void StartDevices() {
    for (int i = 0; i < base_->GetNumDevices(); ++i) {
      YJoy_device* d = nullptr;
      // False has two meanings: with a device it is a refusal of exclusive access, with null there
      // is no such device. The caller must look at the pointer to tell them apart.
      if (!base_->CreateDevice(&d, i, 1)) {
        ASSERT_NE(d, nullptr) << "a refused device is still given";
        EXPECT_FALSE(d->IsAcquired());
        EXPECT_EQ(d->SetCooperativeLevel(1, 2), 0);
      }
      for (int p : {3, 6, 4, 5}) EXPECT_EQ(d->SetProperty(p), 0);
      devices_.push_back(d);
    }
  }
  void NextFrame() {
    Graph().ReadInput();
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) (*it)->Update(1);
  }

  YJoy_base* base_ = nullptr;
  // Holds one reference to each device in it. A test that releases one early must also erase it
  // here, or TearDown releases it a second time.
  std::vector<YJoy_device*> devices_;
};

TEST_F(YJoy, DevicesComeFromTheScriptWithTheirDescription) {
  StartDevices();
  YJoy_device& wheel = *devices_[0];
  EXPECT_TRUE(wheel.IsAcquired());
  // Property p sets bit p, so 3, 4, 5 and 6 give 0b1111000.
  EXPECT_EQ(wheel.GetProperties(), 0b1111000u);
  EXPECT_EQ(wheel.SetProperty(9), yres::kInvalidParam);
  uint32_t info[7] = {};
  ASSERT_TRUE(wheel.GetInfo(info));
  EXPECT_EQ(info[kJoyInfoAxes], 3u);
  EXPECT_EQ(info[kJoyInfoButtons], 8u);
  EXPECT_EQ(info[kJoyInfoForceFeedback] & 0xFF, 1u);
  EXPECT_EQ(info[kJoyInfoType], 6u);
  ASSERT_TRUE(devices_[1]->GetInfo(info));
  EXPECT_EQ(info[kJoyInfoForceFeedback], 0u);
  EXPECT_STREQ(wheel.GetName(), "Wheel");
  EXPECT_STREQ(wheel.GetAxisName(1), "Gas");
  // Buttons and hats without a name in the script are numbered from 1, so index 3 is "Button 4".
  // An index past the device's count gives null, unlike the key names of YGraph.
  EXPECT_STREQ(wheel.GetButtonName(3), "Button 4");
  EXPECT_STREQ(wheel.GetHatName(0), "Hat 1");
  EXPECT_EQ(wheel.GetAxisName(3), nullptr);
  EXPECT_EQ(wheel.GetButtonName(8), nullptr);
  EXPECT_EQ(wheel.GetHatName(-1), nullptr);
  EXPECT_EQ(wheel.GetAxisFlags(1), kJoyAxisOneDirection);
  EXPECT_EQ(wheel.GetAxisFlags(5), 0u);

  // The made-up pointer is never followed; it shows that a failed call writes null instead of
  // leaving the variable alone.
  YJoy_device* none = reinterpret_cast<YJoy_device*>(1);
  EXPECT_FALSE(base_->CreateDevice(&none, 2, 1));
  EXPECT_EQ(none, nullptr);
  yjoy_test::SetCreateFails(true);
  YJoy_base* failed = reinterpret_cast<YJoy_base*>(1);
  EXPECT_FALSE(CreateJoyBase(&failed, nullptr, nullptr, 0, 0));
  EXPECT_EQ(failed, nullptr);
}

TEST_F(YJoy, StateAndChangeBlocksFollowTheFrames) {
  StartDevices();
  YJoy_device& wheel = *devices_[0];
  S_joy_state now, changes;
  // The change block is no difference: its axes hold the value of the frame before, and its
  // buttons just those newly pressed. From 0x4 to 0x3 it reports 0x3, and the release of bit 2 is
  // not in it. Script values stay until changed, so the empty second frame repeats the first.
  struct Expect {
    float axis0, axis0_before;
    uint32_t buttons, pressed;
    bool hat_down, hat_moved;
  } frames[] = {
      {-0.5f, 0.0f, 0x4, 0x4, true, true},    // button 9 is beyond the device's 8
      {-0.5f, -0.5f, 0x4, 0x0, true, false},  // nothing changed
      {-0.5f, -0.5f, 0x3, 0x3, true, true},   // the hat turned
      {-0.5f, -0.5f, 0x3, 0x0, false, false},
  };
  for (const auto& e : frames) {
    NextFrame();
    ASSERT_TRUE(wheel.GetState(&now));
    ASSERT_TRUE(wheel.GetChanges(&changes));
    EXPECT_EQ(now.axes[0], e.axis0);
    EXPECT_EQ(changes.axes[0], e.axis0_before);
    EXPECT_EQ(now.buttons, e.buttons);
    EXPECT_EQ(changes.buttons, e.pressed);
    // The hat fields are inverted: 0 means held in the state and moved in the changes. Letting go
    // of the hat in the last frame does not count as a move.
    EXPECT_EQ(now.hat_released[0] == 0, e.hat_down);
    EXPECT_EQ(changes.hat_released[0] == 0, e.hat_moved);
    EXPECT_NE(now.hat_released[1], 0) << "hats the device lacks stay released";
  }
  // The hat was released in the last frame, yet its angle keeps the last value, so hat_released
  // has to be checked before the angle is used.
  EXPECT_FLOAT_EQ(now.hats[0], 3.14f);
}

TEST_F(YJoy, OneDirectionModeReadsZeroToOne) {
  StartDevices();
  YJoy_device& wheel = *devices_[0];
  NextFrame();
  EXPECT_EQ(wheel.GetAxis(0), -0.5f);
  EXPECT_EQ(wheel.GetAxis(1), 0.3f);
  // The mode acts when an axis is read, so no new frame is needed: -0.5 becomes (-0.5 + 1) / 2 =
  // 0.25. Axis 1 is one-directional by its flags and is left as it is.
  EXPECT_TRUE(wheel.SetInputMode(0, kJoyInputOneDirection));
  EXPECT_TRUE(wheel.SetInputMode(1, kJoyInputOneDirection));
  EXPECT_TRUE(wheel.SetInputMode(258, kJoyInputPlain)) << "buttons and hats take mode 0";
  // A refused mode leaves the earlier one in force, as the 0.25 read next shows.
  EXPECT_FALSE(wheel.SetInputMode(0, 3));
  EXPECT_EQ(wheel.GetAxis(0), 0.25f) << "a centred axis is mapped to 0..1";
  EXPECT_EQ(wheel.GetAxis(1), 0.3f) << "a pedal already reads 0..1";
  EXPECT_EQ(wheel.GetAxis(7), 0.0f);
  EXPECT_EQ(wheel.GetAxis(-1), 0.0f);
  S_joy_state now;
  wheel.GetState(&now);
  EXPECT_EQ(now.axes[0], 0.25f);
}

TEST_F(YJoy, AFullDeviceRefusesStart) {
  StartDevices();
  YJoy_device& wheel = *devices_[0];
  EXPECT_EQ(devices_[1]->CreateEffect(0), nullptr) << "no force feedback on the pad";
  // Effect numbers run from 0 to 10, so 11 and -1 are the first ones outside.
  EXPECT_EQ(wheel.CreateEffect(11), nullptr);
  EXPECT_EQ(wheel.CreateEffect(-1), nullptr);

  YJoy_effect* weight = wheel.CreateEffect(10);
  YJoy_effect* pull = wheel.CreateEffect(7);
  YJoy_effect* jolt = wheel.CreateEffect(2);
  for (YJoy_effect* e : {weight, pull, jolt}) ASSERT_NE(e, nullptr);
  EXPECT_TRUE(weight->SetParams(10, 0.0f, 0, 1.0f, 0, 0));
  EXPECT_EQ(weight->Download(), 0);
  EXPECT_TRUE(weight->IsDownloaded());
  EXPECT_TRUE(jolt->SetParams(2, 1.5708f, 300000, 1.0f, 0, 0));
  EXPECT_TRUE(jolt->SetPeriodic(1.0f, 0.0f, 0.0f, 90000, 1));
  EXPECT_EQ(jolt->GetPeriod(), 90000);

  EXPECT_TRUE(weight->Start(0, 0));
  // This effect was never downloaded by hand; Start does not ask for it.
  EXPECT_TRUE(pull->Start(0, 0));
  EXPECT_EQ(wheel.PlayingEffects(), 2);
  EXPECT_FALSE(jolt->Start(0, 0)) << "both slots are taken";
  EXPECT_EQ(jolt->GetStatus(), 0);
  EXPECT_TRUE(pull->Start(0, 0)) << "a playing effect restarts in its own slot";
  EXPECT_TRUE(pull->Stop(1));
  EXPECT_EQ(pull->GetStatus(), 0);
  EXPECT_TRUE(jolt->Start(0, 0)) << "the stopped effect's slot is free";
  EXPECT_EQ(jolt->GetStatus(), 1);
  // The duration of 300000 is in microseconds and the clock in milliseconds, so the effect still
  // plays at 299 and is over at 300.
  clock_.Advance(299);
  EXPECT_EQ(jolt->GetStatus(), 1);
  clock_.Advance(1);
  EXPECT_EQ(jolt->GetStatus(), 0) << "a timed effect ends after its duration";
  EXPECT_TRUE(pull->Start(0, 0));

  // Releasing a playing effect frees its slot; effects keep their device alive.
  EXPECT_EQ(weight->Release(), 0);
  EXPECT_EQ(wheel.PlayingEffects(), 1);
  S_joy_condition spring{0.1f, 0.5f, 0.5f, 1, 1, 0};
  // The null second condition leaves axis 1 at zeros.
  EXPECT_TRUE(pull->SetCondition(&spring, nullptr, 1));
  EXPECT_EQ(pull->GetCondition(0).positive_coefficient, 0.5f);
  EXPECT_EQ(pull->GetCondition(1).offset, 0.0f);
  // The local name wheel stays usable after this, but only until the last of pull and jolt is
  // released.
  devices_[0]->Release();
  devices_.erase(devices_.begin());
  EXPECT_EQ(YJoy_device::LiveCount(), 2) << "held by its effects";
  pull->Release();
  jolt->Release();
  EXPECT_EQ(YJoy_device::LiveCount(), 1);
}

TEST_F(YJoy, AnUnreadableDeviceGivesRestAndNoEffects) {
  YJoy_device* wheel = nullptr;
  // The refusal is left as it is, without the shared retry of StartDevices, so the device stays
  // unacquired. Effects can still be created on it, but not downloaded or started.
  ASSERT_FALSE(base_->CreateDevice(&wheel, 0, 1));
  devices_.push_back(wheel);
  YJoy_effect* e = wheel->CreateEffect(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Download(), yres::kNotInitialized);
  EXPECT_FALSE(e->Start(0, 0));
  NextFrame();
  EXPECT_EQ(wheel->GetAxis(0), 0.0f);
  S_joy_state s;
  // Even when it fails, GetState leaves s at rest, so the buttons can be read.
  EXPECT_FALSE(wheel->GetState(&s));
  EXPECT_EQ(s.buttons, 0u);
  e->Release();
  YJoy_device* shared = nullptr;
  EXPECT_TRUE(base_->CreateDevice(&shared, 0, 0)) << "shared access is not refused";
  devices_.push_back(shared);
}

}  // namespace
