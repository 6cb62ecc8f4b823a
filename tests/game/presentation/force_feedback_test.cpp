/*
 * A scripted wheel with few effect slots and a pad without force feedback show how
 * C_force_feedback shares out a device. The fixture's Start creates both, binds the on-foot and
 * driving actions in g_controls and then calls GameInit; an effect goes to the device of its
 * action. Create hands out an id, the manager's Start tries to win a slot by priority, and Tick
 * retries endless effects that were refused. Because g_controls is global, TearDown clears it
 * before the devices are released.
 */
#include "game/presentation/force_feedback.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/presentation/controls.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

class ForceFeedbackTest : public Platform2dTest {
protected:
  void TearDown() override {
    ff_.GameDone();
    g_controls.ReleaseDevices();
    g_controls.ClearValues();
    for (YJoy_device* d : devices_) d->Release();
    if (base_) base_->Release();
    Platform2dTest::TearDown();
  }
  // Device 0 a wheel with force feedback and `slots` effect slots, device 1 a
  // pad without; action 1 on device `foot`, action 38 on device 0.
  void Start(int slots, uint32_t foot = 0) {
    Feed("device name=\"Wheel\" type=6 axes=3 ff=1 slots=" + std::to_string(slots) +
         "\ndevice name=\"Pad\" type=5\n");
    ASSERT_TRUE(CreateJoyBase(&base_, nullptr, Graph().GetHWND(), 0, 0));
    for (int i = 0; i < base_->GetNumDevices(); ++i) {
      YJoy_device* d = nullptr;
      ASSERT_TRUE(base_->CreateDevice(&d, i, 1));
      devices_.push_back(d);
    }
    ASSERT_TRUE(g_controls.Init(&Graph(), devices_.data(), 2));
    const S_binding foot_axis{1, kBindDevice, 1, foot}, drive_axis{2, kBindDevice, 0, 0};
    ASSERT_TRUE(g_controls.Bind(&foot_axis, kFootEffectAction));
    ASSERT_TRUE(g_controls.Bind(&drive_axis, kDriveEffectAction));
    ff_.GameInit();
  }
  bool IsPlaying(int32_t id) const {
    for (const auto& e : ff_.Playing())
      if (e->id == id) return true;
    return false;
  }
  bool IsPending(int32_t id) const { return ff_.Find(id) && ff_.Find(id)->pending; }

  C_force_feedback ff_;
  YJoy_base* base_ = nullptr;
  std::vector<YJoy_device*> devices_;
};

TEST_F(ForceFeedbackTest, AFullDeviceEvictsLowerPrioritiesAndRetriesEndlessEffects) {
  Start(1);
  // Duration 0 makes an effect endless, the fifth argument is its priority, and the last picks the
  // on-foot action when true and the driving action when false. Both actions are on device 0 here,
  // so the effects compete for its one slot.
  const int32_t low = ff_.Create(kFfConstant, kHalfPi, 0, 1.0f, 10, true);
  const int32_t high = ff_.Create(kFfConstant, kHalfPi, 0, 1.0f, 300, false);
  EXPECT_EQ(high, low + 1);
  ASSERT_TRUE(ff_.Start(low));
  ASSERT_TRUE(ff_.Start(high));
  EXPECT_FALSE(IsPlaying(low));
  EXPECT_FALSE(IsPending(low)) << "an evicted effect does not wait for a retry";

  EXPECT_FALSE(ff_.Start(low));
  EXPECT_TRUE(IsPending(low));
  ff_.Tick(1000);
  EXPECT_FALSE(IsPlaying(low)) << "the higher priority keeps the device";
  ff_.Stop(high);
  EXPECT_FALSE(IsPlaying(low)) << "the retry waits for its period";
  // Together with the 1000 ms above this makes 1001 since the refused start, enough for the
  // waiting retry. Stop alone leaves the free slot unused until then.
  ff_.Tick(1);
  EXPECT_TRUE(IsPlaying(low));
  EXPECT_FALSE(IsPending(low));

  // Stopped by its owner it stays stopped.
  ff_.Stop(low);
  ff_.Tick(1001);
  EXPECT_FALSE(IsPlaying(low));
}

TEST_F(ForceFeedbackTest, TimedEffectsAreNotRetriedAndDeleteRetriesAtOnce) {
  Start(1);
  const int32_t holder = ff_.Create(kFfConstant, 0, 0, 1.0f, 300, true);
  const int32_t timed = ff_.Create(kFfConstant, 0, 80000, 1.0f, 20, true);
  const int32_t endless = ff_.Create(kFfRamp, 0, 0, 1.0f, 10, true);
  const int32_t no_priority = ff_.Create(kFfConstant, 0, 0, 1.0f, 0, true);
  ASSERT_TRUE(ff_.Start(holder));
  for (int32_t id : {timed, endless, no_priority}) EXPECT_FALSE(ff_.Start(id));
  ff_.Stop(holder);
  // Priority 20 would beat 10, but the timed effect is not retried, so the endless one finds the
  // slot free.
  ff_.Tick(1001);
  EXPECT_FALSE(IsPlaying(timed));
  EXPECT_FALSE(IsPlaying(no_priority));
  EXPECT_TRUE(IsPlaying(endless));

  ASSERT_TRUE(ff_.Start(holder));
  EXPECT_FALSE(ff_.Start(endless));
  // Unlike Stop, Delete retries the waiting effects itself, with no tick in between.
  ff_.Delete(holder);
  EXPECT_EQ(ff_.Find(holder), nullptr);
  EXPECT_TRUE(IsPlaying(endless)) << "in the same call";
}

TEST_F(ForceFeedbackTest, SettersOnlyTouchTheirKind) {
  Start(2);
  const int32_t constant = ff_.Create(kFfConstant, 0, 0, 1.0f, 1, true);
  const int32_t periodic = ff_.Create(4, 0, 0, 1.0f, 1, true);
  const int32_t spring = ff_.Create(7, 0, 0, 1.0f, 1, true);
  // The effect is of the constant kind, so the ramp and periodic values are ignored and only
  // SetConstant changes its magnitude.
  ff_.SetRamp(constant, 0.5f, 0.7f);
  ff_.SetConstant(constant, 0.25f);
  ff_.SetPeriodic(constant, 1, 1, 1, 1);
  EXPECT_FLOAT_EQ(static_cast<C_ff_constant*>(ff_.Find(constant))->magnitude, 0.25f);
  ff_.SetPeriodic(periodic, 0.5f, 0.1f, 0.2f, 20000);
  ASSERT_TRUE(ff_.Start(periodic));
  const YJoy_effect* device_effect = ff_.Find(periodic)->device_effect;
  EXPECT_EQ(device_effect->GetPeriod(), 20000);
  ff_.SetPeriodic(periodic, 0.75f, 0, 0, 30000);
  EXPECT_FLOAT_EQ(device_effect->GetMagnitude(), 0.75f) << "a playing effect gets it at once";
  ff_.SetGain(periodic, 0.3f);
  ff_.SetDirection(periodic, 3.0f);
  EXPECT_FLOAT_EQ(device_effect->GetGain(), 0.3f);
  EXPECT_FLOAT_EQ(device_effect->GetDirection(), 3.0f);
  S_joy_condition a{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, b{};
  // The first condition goes to axes[0], where its sixth value, 0.6, is the dead band. The
  // periodic effect is of another kind and takes no condition.
  ff_.SetCondition(spring, &a, &b);
  ff_.SetCondition(periodic, &b, &a);
  EXPECT_FLOAT_EQ(static_cast<C_ff_condition*>(ff_.Find(spring))->axes[0].dead_band, 0.6f);
  EXPECT_TRUE(ff_.IsDeviceKind6(spring));
  EXPECT_FALSE(ff_.IsDeviceKind6(12345));
}

TEST_F(ForceFeedbackTest, WithoutADeviceEffectAnEffectStillHasAnIdButNeverPlays) {
  Start(1, 1);  // the on-foot action on the pad, which has no force feedback
  EXPECT_FALSE(ff_.IsActionBound(true));
  EXPECT_TRUE(ff_.IsActionBound(false));
  const int32_t foot = ff_.Create(kFfConstant, 0, 0, 1.0f, 5, true);
  // The driving action is on the wheel, so here it is the kind, 11 or -1, that gets no device
  // effect, while the on-foot effect fails for want of force feedback on the pad. All three keep
  // an id that the setters and Start accept.
  const int32_t odd_kind = ff_.Create(11, 0, 0, 1.0f, 5, false);
  const int32_t negative_kind = ff_.Create(-1, 0, 0, 1.0f, 5, false);
  for (int32_t id : {foot, odd_kind, negative_kind}) {
    SCOPED_TRACE(id);
    ASSERT_NE(ff_.Find(id), nullptr);
    EXPECT_EQ(ff_.Find(id)->device_effect, nullptr);
    ff_.SetGain(id, 0.5f);
    ff_.SetConstant(id, 0.5f);
    EXPECT_FALSE(ff_.Start(id));
    EXPECT_FALSE(ff_.IsDeviceKind6(id));
  }
  ff_.ResetIds();
  EXPECT_EQ(ff_.Create(kFfConstant, 0, 0, 1.0f, 5, true), 0);
}
}  // namespace
