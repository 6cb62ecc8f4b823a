// The script commands on a human's inventory.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/objects/dropped_item.h"
#include "game/script/commands.h"
#include "game/script/program.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/script/command_fixture.h"
#include "tests/game/ui/inventory_fixture.h"

namespace weapon_commands_test {

using namespace inv_items;

// Runs inventory, hand and fire target commands on a real human and checks the human, the
// mission's actors and its use areas afterwards; the velocity of a grenade throw is tested
// directly. Each run first sizes the variables with a small script, then stores the human in
// act[0], then runs the lines under test on that program. The human outlives the single runs, so a
// later text builds on what an earlier one left in the inventory. Commands that take a frame out
// of the scene are followed by RestoreFrameStates, which must bring it back.
class WeaponCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The item table has to exist before a test hands out weapons by item number.
    BuildTestItemTable();
    human = new C_human;
  }
  void TearDown() override {
    // The human is released while the mission of the base fixture still stands.
    human->Release();
    CommandTest::TearDown();
  }
  C_program& Run(const char* lines) {
    // act[0] exists only once DIM_ACT has run, so the actor cannot be stored before this first
    // script.
    C_program& p = RunMission("DIM_ACT 1\nDIM_FLT 4\nEND\n");
    p.SetAct(0, human);
    RunKeeping(p, lines);
    return p;
  }
  C_human* human = nullptr;
};

TEST_F(WeaponCommands, AddQueryActivateAndRemove) {
  // HUMAN_ADDWEAPON takes the actor, the item, its ammo and the spare ammo. The queries name the
  // slot for their answer, and HUMAN_ISWEAPON has that slot before the item.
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
  // Activating item 10 puts it in the hand, while the pistol, item 2, stays on the belt.
  EXPECT_EQ(human->inventory.belt[0].item, kPistol);
  EXPECT_EQ(human->inventory.hand.spare, 5u);

  // Item 10 leaves by HUMAN_DELWEAPON and the pistol by HUMAN_THROWITEM, so nothing is left to
  // find.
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
  // Clearing also switches the eight slots back on, which the command before had turned off.
  EXPECT_EQ(human->inventory.eight_slots, 1u);
  // A variable that holds no human changes nothing.
  C_program& p = RunMission("DIM_ACT 1\nDIM_FLT 1\nEND\n");
  RunKeeping(p, "HUMAN_ADDWEAPON 0, 2, 8, 10\nHUMAN_GETITEMINRHAND 0, 0\nEND\n");
  EXPECT_EQ(p.flt[0], 0.0f);
}

// Elevation of a throw in degrees and its horizontal direction.
float ThrowElevation(const S_vector& v) { return std::asin(v.y / v.Length()) * 57.295776f; }

TEST(GrenadeThrow, ElevationIsLimitedAndTheFacingFallsBack) {
  struct Case {
    S_vector facing;
    float elevation;
    float expect_deg;
  } cases[] = {
      {S_vector(0, 0, 1), -60.0f, 45.0f},  // below -45 throws upwards at 45
      {S_vector(0, 0, 1), 100.0f, 80.0f},
      {S_vector(0.6f, 0.5f, 0.8f), 30.0f, 30.0f},  // the vertical part is dropped
      {S_vector(0, 0, -1), -45.0f, -45.0f},
  };
  for (const Case& c : cases) {
    // Below -45 the angle is not clamped but replaced: -60 gives +45, while exactly -45 still
    // throws downwards. The upper end is a plain limit, so 100 gives 80.
    const S_vector v = GrenadeThrowVelocity(c.facing, c.elevation, 10.0f);
    EXPECT_NEAR(v.Length(), 10.0f, 1e-3f);
    EXPECT_NEAR(ThrowElevation(v), c.expect_deg, 1e-2f) << c.elevation;
    // The throw stays in the vertical plane of the facing.
    EXPECT_NEAR(v.x * c.facing.z - v.z * c.facing.x, 0.0f, 1e-4f);
  }
  // Facing straight up: the horizontal direction falls back to (0, 1, 0),
  // and a tiny one takes the sign of its first component.
  EXPECT_EQ(GrenadeThrowVelocity(S_vector(0, 1, 0), 30.0f, 2.0f), S_vector(0, 2, 0));
  // Without its vertical part the facing is (-1e-5, 0, 1e-5), too short to normalize. x becomes -1
  // and z stays 1e-5, and at elevation 0 and speed 1 that is already the velocity.
  const S_vector tiny = GrenadeThrowVelocity(S_vector(-1e-5f, 1, 1e-5f), 0.0f, 1.0f);
  EXPECT_NEAR(tiny.x, -1.0f, 1e-6f);
  EXPECT_NEAR(tiny.z, 1e-5f, 1e-6f);
}

// Adds two hand joints and a loose model to the human's fixture. The right hand stands at (1, 2,
// 3), the left one is never placed, and the model starts at (5, 0, 0), so a world position tells
// which link moved it.
class HandCommands : public WeaponCommands {
protected:
  void SetUp() override {
    WeaponCommands::SetUp();
    hand_r = AddFrame(Y3DFRAME_DUMMY, "r_hand");
    hand_l = AddFrame(Y3DFRAME_DUMMY, "l_hand");
    SetFramePos(hand_r, S_vector(1, 2, 3));
    hand_r->Update();
    human->weapon.gun_joint_r = hand_r;
    human->weapon.gun_joint_l = hand_l;
    item = AddFrame(Y3DFRAME_MODEL, "gun");
    SetFramePos(item, S_vector(5, 0, 0));
    item->Update();
  }
  void TearDown() override {
    // The joints are frames of the scene that the human only points to, so the pointers are
    // cleared before he is released.
    human->weapon.gun_joint_r = human->weapon.gun_joint_l = nullptr;
    WeaponCommands::TearDown();
  }
  // Works like Run, with the model in frm[0] as well; frm[1] is left unset.
  C_program& RunWithFrame(const char* lines) {
    C_program& p = RunMission("DIM_ACT 1\nDIM_FLT 4\nDIM_FRM 2\nEND\n");
    p.SetAct(0, human);
    p.SetFrm(0, item);
    RunKeeping(p, lines);
    return p;
  }
  // The dropped items of the mission whose frame is the given one.
  static C_dropped_item* DroppedOn(Y3D_frame* frame) {
    // Walks all actors and returns the first dropped item on this frame, or null when there is
    // none.
    for (C_actor* a : GetAllActors())
      if (C_dropped_item* d = AsDroppedItem(a); d && d->GetFrame() == frame) return d;
    return nullptr;
  }
  Y3D_frame* hand_r = nullptr;
  Y3D_frame* hand_l = nullptr;
  Y3D_frame* item = nullptr;
};

TEST_F(HandCommands, LinkToAHandAtItsOriginOrWhereItStands) {
  RunWithFrame("HUMAN_LINKTOHAND 0, 0\nEND\n");
  EXPECT_EQ(item->GetParent(), hand_r);
  // Without further words the command uses the right hand and resets the local position, so the
  // model jumps from (5, 0, 0) to the joint.
  EXPECT_EQ(item->GetWorldPos(), S_vector(1, 2, 3));
  RunWithFrame("HUMAN_LINKTOHAND 0, 0, LEFT, DONT_MOVE\nEND\n");
  EXPECT_EQ(item->GetParent(), hand_l);
  // DONT_MOVE keeps the world position through the change of parent, so the model stays where the
  // right hand had put it.
  EXPECT_EQ(item->GetWorldPos(), S_vector(1, 2, 3));
}

TEST_F(HandCommands, UnlinkDropsTheHeldFrameOrACopyOfIt) {
  // Not in a hand: nothing happens.
  RunWithFrame("HUMAN_UNLINKFROMHAND 0, 0\nEND\n");
  EXPECT_EQ(DroppedOn(item), nullptr);
  // Item 0: the held frame itself falls and stays visible.
  item->LinkTo(hand_r, 1);
  RunWithFrame("HUMAN_UNLINKFROMHAND 0, 0\nEND\n");
  EXPECT_EQ(item->GetParent(), scene->GetPrimarySector());
  ASSERT_NE(DroppedOn(item), nullptr);
  EXPECT_TRUE(item->IsOn());
  EXPECT_EQ(DroppedOn(item)->item.item, 0);
  C_dropped_item* fallen = DroppedOn(item);
  // The first body is taken out of the mission by hand before the second part, which drops another
  // one.
  mission->RemoveActor(fallen);
  fallen->GameDone();
  fallen->Release();
  // With an item the body is a copy; the held frame leaves the scene until
  // the mission puts it back.
  Y3D_frame* held = AddFrame(Y3DFRAME_MODEL, "gun2", hand_l);
  C_program& p = RunMission("DIM_ACT 1\nDIM_FRM 1\nEND\n");
  p.SetAct(0, human);
  p.SetFrm(0, held);
  // The numbers after the frame are the item, its ammo and its spare ammo.
  RunKeeping(p, "HUMAN_UNLINKFROMHAND 0, 0, 3, 8, 16\nEND\n");
  EXPECT_EQ(held->GetParent(), nullptr);
  EXPECT_FALSE(held->IsOn());
  C_dropped_item* copy = nullptr;
  // The frame of the copy is not known in advance, so the search takes a dropped item on any frame
  // but the first model.
  for (C_actor* a : GetAllActors())
    if (C_dropped_item* d = AsDroppedItem(a); d && d->GetFrame() != item) copy = d;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetFrame(), held);
  EXPECT_EQ(copy->item.item, 3);
  EXPECT_EQ(copy->item.ammo, 8u);
  EXPECT_EQ(copy->item.spare, 16u);
  EXPECT_EQ(copy->GetFrame()->GetParent(), scene->GetPrimarySector());
  // The command must have noted the old parent and visibility before it hid the frame, or neither
  // could come back here.
  mission->RestoreFrameStates();
  EXPECT_EQ(held->GetParent(), hand_l);
  EXPECT_TRUE(held->IsOn());
}

TEST_F(HandCommands, WeaponFromFrameOffersACopy) {
  // Areas are counted against this number, so the test does not depend on the list being empty at
  // the start.
  const size_t before = mission->use_areas.Areas().size();
  RunWithFrame("CREATEWEAPONFROMFRAME 0, 0, 5\nEND\n");
  EXPECT_EQ(mission->use_areas.Areas().size(), before) << "item 0 makes nothing";
  RunWithFrame("CREATEWEAPONFROMFRAME 0, 4, 7, 9\nEND\n");
  ASSERT_EQ(mission->use_areas.Areas().size(), before + 1);
  const S_use_area& area = *mission->use_areas.Areas().back();
  // The area sits one unit above the model's place at (5, 0, 0).
  EXPECT_EQ(area.pos, S_vector(5, 1, 0));
  EXPECT_EQ(area.radius2, 0.5f);
  EXPECT_EQ(area.flags, 3u);
  EXPECT_EQ(area.marker, 1);
  EXPECT_EQ(area.filter, reinterpret_cast<uintptr_t>(scene->GetPrimarySector()));
  EXPECT_EQ(area.payload.words[0], 4u);
  EXPECT_EQ(area.payload.words[1], 7u);
  EXPECT_EQ(area.payload.words[2], 9u);
  // The payload points back to its own area, so an area must keep its address while it is listed.
  EXPECT_EQ(area.payload.area, &area);
  // The area shows a copy, and the model itself leaves the scene until the frame states are
  // restored.
  EXPECT_NE(area.frame, item);
  EXPECT_FALSE(item->IsOn());
  EXPECT_EQ(item->GetParent(), nullptr);
  mission->RestoreFrameStates();
  EXPECT_EQ(item->GetParent(), scene->GetPrimarySector());
}

TEST_F(WeaponCommands, SnapshotsFireTargetAndHolster) {
  human->inventory.hand.item = kPistol;
  human->live[1] = 40.0f;
  human->params[1] = 100.0f;
  Run("INVENTORY_PUSH 0\nCHARACTER_PUSH 0\nINVENTORY_CLEAR 0\nEND\n");
  human->live[1] = 90.0f;
  // The pop must undo both changes made since the push: the cleared hand and the 90 in live[1].
  Run("INVENTORY_POP 0\nCHARACTER_POP 0\nEND\n");
  EXPECT_EQ(human->inventory.hand.item, kPistol);
  EXPECT_EQ(human->live[1], 40.0f);
  // Empty stacks change nothing.
  Run("INVENTORY_CLEAR 0\nINVENTORY_POP 0\nCHARACTER_POP 0\nEND\n");
  // The earlier pop took the only snapshot off the stack; had it stayed there, the pistol would be
  // back in the hand.
  EXPECT_EQ(human->inventory.hand.item, 0);
  EXPECT_EQ(human->live[1], 40.0f);
  // The fire target: any frame, an actor's or not; a missing frame clears it.
  auto* target = new C_human;
  Y3D_frame* frame = AddFrame(Y3DFRAME_MODEL, "target");
  target->SetFrame(frame);
  // This link ties the frame to an actor; the post gets none, so both kinds of target are covered.
  LinkFrameToActor(frame, target);
  Y3D_frame* post = AddFrame(Y3DFRAME_DUMMY, "post");
  C_program& p = RunMission("DIM_ACT 1\nDIM_FRM 2\nEND\n");
  p.SetAct(0, human);
  p.SetFrm(0, frame);
  p.SetFrm(1, post);
  struct Case {
    const char* line;
    Y3D_frame* target;
  } cases[] = {{"HUMAN_SETFIRETARGET 0, 0\nEND\n", frame},
               {"HUMAN_SETFIRETARGET 0, 1\nEND\n", post},
               {"HUMAN_SETFIRETARGET 0\nEND\n", nullptr},
               {"HUMAN_SETFIRETARGET 0, 7\nEND\n", nullptr}};
  for (const Case& c : cases) {
    // Starting from a set target shows that a left-out frame and index 7 of two really clear it.
    human->SetFireTarget(frame);
    RunKeeping(p, c.line);
    EXPECT_EQ(static_cast<Y3D_frame*>(human->weapon.fire_target), c.target) << c.line;
  }
  // The frame outlives this human, so the link is cut before he is released.
  UnlinkFrameActor(frame);
  target->Release();
}

}  // namespace weapon_commands_test
