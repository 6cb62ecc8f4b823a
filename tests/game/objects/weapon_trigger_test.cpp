// The weapon trigger's recording: its 16-byte entries and what their replay
// does to its effect, weapon and firing state; and the firing itself: shots at
// the weapon's rate with a flash, pellets, or only the muzzle effect.
#include <gtest/gtest.h>

#include "game/framework/item_tables.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"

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

// Items 0 .. 3 of the table; item 3 a shotgun: ten pellets, reach 40,
// damage 50, 200 + 100 ms between shots (the kind-1 entry's 500 does not count).
void ItemTable() {
  std::vector<uint8_t> bytes(4 * kItemRecordSize, 0);
  ByteWriter w;
  auto put = [&](uint32_t at, auto write) {
    ByteWriter v;
    write(v);
    std::copy(v.Data().begin(), v.Data().end(), bytes.begin() + 3 * kItemRecordSize + at);
  };
  put(item_field::kFlags, [](ByteWriter& v) { v.U32(0x02); });
  put(item_field::kMuzzleSpeed, [](ByteWriter& v) { v.F32(40.0f); });
  put(item_field::kDamage, [](ByteWriter& v) { v.F32(50.0f); });
  put(item_field::kActionList, [](ByteWriter& v) {
    v.U32(2), v.U32(200), v.U32(1), v.U32(500), v.U32(0), v.U32(100), v.U32(3), v.U32(0);
  });
  g_item_table.Parse(bytes);
}

TEST_F(WeaponTriggerTest, AFiringTriggerShootsAtTheWeaponsRateWithAFlash) {
  ItemTable();
  Y3D_frame* gun = AddFrame(Y3DFRAME_DUMMY, "gun");
  gun->SetUserText("5 muzzle");
  SetFramePos(gun, S_vector(0, 1, 0));
  gun->Update();
  // The mission's pool of flash lights.
  auto* lamp = static_cast<Y3D_light*>(driver->CreateFrame(Y3DFRAME_LIGHT));
  mission->light_flashes[0].light = lamp;
  struct Case {
    uint32_t flags;
    bool night;
    size_t bullets_per_shot, effects_per_shot;
    int32_t effect;
  };
  const Case cases[] = {
      {0x2000 | 0x1000 | 0x8000, false, 10, 1, 5},  // ten pellets of reach 40, and the muzzle
      {0x2000 | 0x1000, true, 0, 1, 6},              // only the muzzle effect, +1 at night
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    mission->night_mission = c.night ? 1 : 0;
    mission->shots_in_flight.clear();
    twin.emitted.clear();
    C_weapon_trigger trigger;
    ASSERT_TRUE(trigger.SetFrame(gun));
    trigger.GameInit();
    EXPECT_TRUE(trigger.IsTransient());
    ASSERT_TRUE(trigger.RecRegister());
    Event(trigger, 3, c.flags);
    trigger.ReplayAnim(0);
    EXPECT_EQ(trigger.effect_id, c.effect);
    // 1 s of 50-ms frames: a shot at once, then every 300 ms plus a frame.
    int shots = 0;
    for (int frame = 0; frame < 20; ++frame) {
      const int32_t before = trigger.countdown_ms;
      trigger.UpdateLate(50);
      if (before < 0) ++shots;
    }
    EXPECT_EQ(shots, 3);
    EXPECT_EQ(mission->shots_in_flight.size(), shots * c.bullets_per_shot);
    EXPECT_EQ(twin.emitted.size(), shots * c.effects_per_shot);
    if (c.bullets_per_shot) {
      // Along the frame's z axis, as far as the weapon reaches.
      EXPECT_NEAR(mission->shots_in_flight[0].range, 40.0f, 1e-3f);
    }
    // The last shot's flash lights the gun's place.
    EXPECT_EQ(mission->light_flashes[0].time_left, 50);
    EXPECT_NEAR(lamp->GetWorldPos().y, 1.0f, 1e-4f);
    mission->light_flashes[0].time_left = 0;
    // A stop event: no more shots.
    Event(trigger, 0, 0);
    trigger.ReplayAnim(0);
    const size_t bullets = mission->shots_in_flight.size();
    for (int frame = 0; frame < 10; ++frame) trigger.UpdateLate(50);
    EXPECT_EQ(mission->shots_in_flight.size(), bullets);
    trigger.GameDone();
    EXPECT_EQ(trigger.shot_sound, nullptr);
    trigger.frame = nullptr;
  }
  mission->night_mission = 0;
  mission->light_flashes[0].light = nullptr;
  lamp->LinkTo(nullptr);
  lamp->Release();
  g_item_table.Free();
}

}  // namespace
