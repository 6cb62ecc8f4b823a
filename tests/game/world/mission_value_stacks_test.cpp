// The script value stacks: inventories, character values and floats that a
// mission parks for itself or for the mission after it.
#include <gtest/gtest.h>

#include "game/human/player.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/world/mission_fixture.h"

namespace mission_test {
namespace {

// Gives each test a human whose values tell their own index: live[i] starts at 10 + i, so a value
// restored to the wrong place shows. With params[1] at 200 as the maximum, the starting live[1] of
// 11 is 5.5 % health.
class ValueStackTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    human = new C_player;
    g_game->AddActor(human, 0);
    for (int i = 0; i < 16; ++i) human->live[i] = 10.0f + static_cast<float>(i);
    human->params[1] = 200.0f;
  }
  C_player* human = nullptr;
};

TEST_F(ValueStackTest, APopAfterGameInitReadsThePreviousMissionThenAPushEmptiesAllStacks) {
  ASSERT_TRUE(StartMission(false));
  mission->PushFloat(1.5f);
  mission->PushInventory(human);
  mission->PushCharacter(human);
  ASSERT_TRUE(mission->GameDone());
  ASSERT_TRUE(StartMission(false));
  float out = -1.0f;
  // The second start has not emptied the stacks, so this pop still gets the 1.5 pushed before
  // GameDone. Popping does not end the stale state either: the old inventory and character values
  // stay until the first real push.
  mission->PopFloat(&out);
  EXPECT_FLOAT_EQ(out, 1.5f);
  mission->PushInventory(nullptr);  // none: not even the stale rule
  EXPECT_EQ(mission->character_stack.size(), 16u);
  // This push drops all three stacks before it stores 2.0, so the float stack holds one value and
  // the other two none.
  mission->PushFloat(2.0f);
  EXPECT_TRUE(mission->inventory_stack.empty());
  EXPECT_TRUE(mission->character_stack.empty());
  EXPECT_EQ(mission->float_stack.size(), 1u);
  mission->PushFloat(3.0f);  // no longer stale
  EXPECT_EQ(mission->float_stack.size(), 2u);
  out = -1.0f;
  // Last in, first out: 3.0, then 2.0, then nothing, which leaves 2.0 in out.
  mission->PopFloat(&out);
  mission->PopFloat(&out);
  mission->PopFloat(&out);  // empty: out unchanged
  EXPECT_FLOAT_EQ(out, 2.0f);
}

TEST_F(ValueStackTest, CharacterPopRestoresOnlyTheEnergiesAndNeedsSixteenValues) {
  mission->player = human;
  mission->PushCharacter(human);
  ASSERT_EQ(mission->character_stack.size(), 16u);
  // Overwriting all entries shows which ones the pop writes: 1 to 5 return as 11 to 15, the rest
  // stay 99.
  for (float& v : human->live) v = 99.0f;
  mission->PopCharacter(human);
  EXPECT_TRUE(mission->character_stack.empty());
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(human->live[i], i >= 1 && i <= 5 ? 10.0f + static_cast<float>(i) : 99.0f);
  }
  EXPECT_EQ(g_hud.status.health, 5);  // 11 of 200
  // Fifteen values: nothing changes, nothing is removed.
  mission->character_stack.assign(15, 0u);
  mission->PopCharacter(human);
  EXPECT_EQ(mission->character_stack.size(), 15u);
  EXPECT_FLOAT_EQ(human->live[1], 11.0f);
  mission->player = nullptr;
}

TEST_F(ValueStackTest, ALowRestoredHealthShowsOneOrMakesACorpse) {
  mission->player = human;
  human->alive = 1;
  // As a whole percentage this would be 0, but a living human shows at least 1.
  human->live[1] = 1.0f;  // 0.5 % of the maximum
  mission->PushCharacter(human);
  mission->PopCharacter(human);
  EXPECT_TRUE(human->IsAlive());
  EXPECT_EQ(g_hud.status.health, 1);
  // Still above zero, yet low enough that the pop leaves the human dead.
  human->live[1] = 0.005f;
  mission->PushCharacter(human);
  mission->PopCharacter(human);
  EXPECT_FALSE(human->IsAlive());  // SetDead: a corpse at once
  mission->player = nullptr;
}

TEST_F(ValueStackTest, InventoryComesBackWithItsSelectionCleared) {
  human->inventory.hand.item = 7;
  human->inventory.hand.ammo = 12;
  human->inventory.weapon_cycle = {3, 4};
  human->inventory.cycle_current = 3;
  mission->PushInventory(human);
  human->inventory.Clear();
  // A marker unlike the saved {3, 4}: an empty list afterwards proves that the pop clears the
  // cycle, neither restoring nor keeping it.
  human->inventory.weapon_cycle = {9};
  mission->PopInventory(human);
  EXPECT_TRUE(mission->inventory_stack.empty());
  EXPECT_EQ(human->inventory.hand.item, 7);
  EXPECT_EQ(human->inventory.hand.ammo, 12u);
  EXPECT_TRUE(human->inventory.weapon_cycle.empty());
  EXPECT_EQ(human->inventory.cycle_current, kNoWeaponSelected);
  mission->PopInventory(human);  // empty: nothing
  EXPECT_EQ(human->inventory.hand.item, 7);
}

}  // namespace
}  // namespace mission_test
