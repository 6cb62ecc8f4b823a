// The weapon trigger's recording: its 16-byte entries and what their replay
// does to its effect, weapon and firing state.
#include <gtest/gtest.h>

#include "game/framework/rec_track.h"
#include "game/objects/weapon_trigger.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_types.h"
#include "tests/support/combat_twin.h"
#include "tests/support/world_fixture.h"

namespace {

class WeaponTriggerTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    mission->combat = &twin;
  }
  void TearDown() override {
    mission->combat = &mission->live_combat;
    WorldTest::TearDown();
  }
  // Appends the entry {time, 1, value, flags} and makes it the current one.
  void Event(C_weapon_trigger& trigger, int32_t value, uint32_t flags) {
    uint8_t* entry = trigger.track->NewEntry(1);
    ASSERT_NE(entry, nullptr);
    ByteWriter w;
    w.S32(0);
    w.S32(1);
    w.S32(value);
    w.U32(flags);
    std::copy(w.Data().begin(), w.Data().end(), entry);
  }
  fixtures::CombatTwin twin;
};

TEST_F(WeaponTriggerTest, TrackEventsStartAndStopEffectsOrSetTheWeapon) {
  C_weapon_trigger trigger;
  trigger.frame = AddFrame(Y3DFRAME_DUMMY, "gun");
  ASSERT_TRUE(trigger.RecRegister());
  ASSERT_NE(trigger.track, nullptr);
  EXPECT_EQ(trigger.track->entry_size[1], 16u);

  Event(trigger, 12, 0x1);
  trigger.ReplayAnim(0);
  ASSERT_EQ(twin.emitted.size(), 1u);
  EXPECT_EQ(twin.emitted[0].type, 12u);
  EXPECT_EQ(twin.emitted[0].parent, trigger.frame);
  const int32_t first = trigger.effect_handle;
  EXPECT_EQ(first, twin.emitted[0].id);
  // A new effect stops the running one.
  Event(trigger, 13, 0x1);
  trigger.ReplayAnim(0);
  EXPECT_EQ(twin.stopped, std::vector<int32_t>{first});
  EXPECT_EQ(trigger.effect_handle, twin.emitted[1].id);
  Event(trigger, 0, 0x2);
  trigger.ReplayAnim(0);
  EXPECT_EQ(trigger.effect_handle, -1);
  EXPECT_EQ(twin.stopped.size(), 2u);

  // Neither bit: the weapon (with 0x2000) and the firing state.
  trigger.countdown_ms = 300;
  Event(trigger, 4, 0x2000 | 0x1000 | 0x8000);
  trigger.ReplayAnim(0);
  EXPECT_EQ(trigger.weapon, 4);
  EXPECT_EQ(trigger.countdown_ms, -1);
  EXPECT_EQ(trigger.firing, 1);
  EXPECT_EQ(trigger.real_shots, 1);
  Event(trigger, 9, 0);
  trigger.ReplayAnim(0);
  EXPECT_EQ(trigger.weapon, 4);
  EXPECT_EQ(trigger.firing, 0);
  EXPECT_EQ(trigger.real_shots, 0);
  trigger.frame = nullptr;
}

}  // namespace
