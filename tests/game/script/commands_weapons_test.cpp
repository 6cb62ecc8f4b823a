// The script commands on a human's inventory.
#include <gtest/gtest.h>

#include "game/human/human.h"
#include "game/script/program.h"
#include "tests/game/script/command_fixture.h"
#include "tests/game/ui/inventory_fixture.h"

namespace weapon_commands_test {

using namespace inv_items;

class WeaponCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    BuildTestItemTable();
    human = new C_human;
  }
  void TearDown() override {
    human->Release();
    CommandTest::TearDown();
  }
  C_program& Run(const char* lines) {
    C_program& p = RunMission("DIM_ACT 1\nDIM_FLT 4\nEND\n");
    p.SetAct(0, human);
    RunKeeping(p, lines);
    return p;
  }
  C_human* human = nullptr;
};

TEST_F(WeaponCommands, AddQueryActivateAndRemove) {
  C_program& p =
      Run("HUMAN_ADDWEAPON 0, 2, 8, 10\n"
          "HUMAN_ADDWEAPON 0, 10, 30, 5\n"
          "HUMAN_ISWEAPON 0, 0, 10\n"
          "HUMAN_CANADDWEAPON 0, 1, 1\n"
          "HUMAN_ACTIVATEWEAPON 0, 10\n"
          "HUMAN_GETITEMINRHAND 0, 2\n"
          "HUMAN_ANYWEAPONINHAND 0, 3\n"
          "END\n");
  EXPECT_EQ(p.flt[0], 1.0f);
  EXPECT_EQ(p.flt[1], 0.0f);  // item 1 is never accepted
  EXPECT_EQ(p.flt[2], 10.0f);
  EXPECT_EQ(p.flt[3], 1.0f);
  EXPECT_EQ(human->inventory.belt[0].item, kPistol);
  EXPECT_EQ(human->inventory.hand.spare, 5u);

  RunKeeping(p,
             "HUMAN_DELWEAPON 0, 10\n"
             "HUMAN_THROWITEM 0, 2\n"
             "HUMAN_ISWEAPON 0, 0, 2\n"
             "HUMAN_ANYWEAPONININVENTORY 0, 1\n"
             "END\n");
  EXPECT_EQ(p.flt[0], 0.0f);
  EXPECT_EQ(p.flt[1], 0.0f);
  EXPECT_EQ(human->inventory.hand.item, 0);
}

TEST_F(WeaponCommands, EightSlotModeAndClear) {
  human->inventory.coat.item = kRifle;
  human->inventory.hand.item = kPistol;
  Run("HUMAN_SET8SLOT 0, 0\nEND\n");
  EXPECT_EQ(human->inventory.eight_slots, 0u);
  EXPECT_EQ(human->inventory.coat.item, 0);  // dropped: the hand is taken
  EXPECT_EQ(human->inventory.hand.item, kPistol);
  Run("INVENTORY_CLEAR 0\nEND\n");
  EXPECT_EQ(human->inventory.hand.item, 0);
  EXPECT_EQ(human->inventory.eight_slots, 1u);
  // A variable that holds no human changes nothing.
  C_program& p = RunMission("DIM_ACT 1\nDIM_FLT 1\nEND\n");
  RunKeeping(p, "HUMAN_ADDWEAPON 0, 2, 8, 10\nHUMAN_GETITEMINRHAND 0, 0\nEND\n");
  EXPECT_EQ(p.flt[0], 0.0f);
}

}  // namespace weapon_commands_test
