// The enemy's weapon choice, reload need and fire rhythm, friends in its
// line of fire, the state presets and the state it chooses from its memory,
// and the start of a hunt.
#include <gtest/gtest.h>

#include <bit>

#include "game/ai/enemy.h"
#include "game/framework/item_tables.h"
#include "game/framework/table_writer.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_fixture.h"

namespace {

enum : uint16_t { kPistol = 2, kKnife = 3, kRifle = 4, kSmg = 5, kSniper = 10, kItems = 11 };

class EnemyWeaponsTest : public fixtures::EnemyTest {
protected:
  void SetUp() override {
    fixtures::EnemyTest::SetUp();
    std::vector<C_record_builder> rows(kItems, C_record_builder(kItemRecordSize));
    auto firearm = [&](uint16_t id, int32_t kind) {
      rows[id]
          .U32(item_field::kFlags, 0x20)
          .S32(item_field::kWeaponKind, kind)
          .U32(item_field::kCapacity, 30)
          .U32(item_field::kAmmo2, 90)
          .F32(item_field::kAiValue112, 12.0f)
          .F32(item_field::kAiValue116, 50.0f)
          .F32(item_field::kAiValue136, 100.0f);
      // Steps: wait 10, eject 30, reload 500 (left out), end: 40 in all.
      const uint32_t steps[4][2] = {{0, 10}, {2, 30}, {1, 500}, {3, 0}};
      for (uint32_t i = 0; i < 4; ++i) {
        rows[id].U32(item_field::kActionList + i * 8, steps[i][0]);
        rows[id].U32(item_field::kActionList + i * 8 + 4, steps[i][1]);
      }
    };
    firearm(kPistol, 1);
    firearm(kRifle, 2);
    firearm(kSmg, 3);
    firearm(kSniper, 3);
    rows[kKnife].U32(item_field::kFlags, 0x04).S32(item_field::kWeaponKind, 7);
    g_item_table.Parse(JoinRecords(rows));
  }
  static S_inventory_item Slot(uint16_t item, uint32_t ammo, uint32_t spare) {
    S_inventory_item s;
    s.item = item;
    s.ammo = ammo;
    s.spare = spare;
    return s;
  }
  // A memory entry of a running episode.
  static S_ai_memory_entry& Remember(C_enemy* e, C_actor* who, uint32_t kind, float hostility,
                                     float fear, bool body = false, float interest = 0.0f) {
    S_ai_memory_entry m;
    m.actor = who;
    m.episodes = body ? kMemoryBody : 1;
    m.kind = kind;
    m.episode_start = 1;
    m.hostility = hostility;
    m.fear = fear;
    m.interest = interest;
    e->perception.memory.entries.push_back(m);
    return e->perception.memory.entries.back();
  }
};

// A firearm with rounds first; an empty one is passed over for a knife; with
// neither the hand stays empty, unarmed, and the ranged fight preset goes.
TEST_F(EnemyWeaponsTest, TheEnemyDrawsAFirearmWithRoundsElseSomethingToHitWith) {
  struct Case {
    const char* what;
    S_inventory_item belt[2];
    uint16_t hand;
    int32_t weapon_state;
    bool armed;
  };
  const Case cases[] = {
      {"loaded pistol", {Slot(kPistol, 8, 0), Slot(kKnife, 0, 0)}, kPistol, kEnemyFirearmInHand, true},
      {"empty pistol, loaded rifle", {Slot(kPistol, 0, 0), Slot(kRifle, 0, 5)}, kRifle,
       kEnemyFirearmInHand, true},
      {"empty pistol and a knife", {Slot(kPistol, 0, 0), Slot(kKnife, 0, 0)}, kKnife,
       kEnemyNoFirearm, false},
      {"empty pistol only", {Slot(kPistol, 0, 0), {}}, kItemNone, kEnemyNoFirearm, false},
  };
  for (const Case& c : cases) {
    C_enemy* e = Enemy();
    e->inventory.belt[0] = c.belt[0];
    e->inventory.belt[1] = c.belt[1];
    e->SetStatePreset(kEnemyFight, 6, 0, 0, false);
    e->ChooseWeapon();
    EXPECT_EQ(e->inventory.hand.item, c.hand) << c.what;
    EXPECT_EQ(e->arms.weapon_state, c.weapon_state) << c.what;
    EXPECT_EQ(e->IsArmed(), c.armed) << c.what;
    EXPECT_EQ(e->GetStatePreset(kEnemyFight, nullptr, nullptr), c.armed) << c.what;
    if (c.armed) EXPECT_EQ(e->GetWeaponRange(), 50.0f) << c.what;
  }
}

// The reload need: 1 - rounds x the step list's length x 0.00025; an empty
// weapon without spare rounds is holstered.
TEST_F(EnemyWeaponsTest, TheReloadNeedFollowsTheRoundsLeft) {
  C_enemy* e = Enemy();
  e->inventory.hand = Slot(kPistol, 10, 20);
  e->ChooseWeapon();
  EXPECT_FLOAT_EQ(e->GetReloadNeed(), 0.9f);
  EXPECT_TRUE(e->IsArmed());
  e->inventory.hand.ammo = 4;
  mission->time_ms += 100;
  e->ChooseWeapon();
  EXPECT_FLOAT_EQ(e->GetReloadNeed(), 0.9f) << "checked at most twice a second";
  mission->time_ms += 500;
  e->ChooseWeapon();
  EXPECT_FLOAT_EQ(e->GetReloadNeed(), 0.96f);

  e->inventory.hand = Slot(kPistol, 0, 0);
  mission->time_ms += 600;
  e->ChooseWeapon();
  EXPECT_EQ(e->GetReloadNeed(), 1.0f);
  EXPECT_FALSE(e->IsArmed());
  EXPECT_EQ(e->inventory.hand.item, kItemNone) << "holstered";
}

TEST_F(EnemyWeaponsTest, BurstsFollowTheWeaponKind) {
  struct Case {
    uint16_t item;
    uint32_t burst, burst_spread, pause, pause_spread;
  };
  const Case cases[] = {
      {kPistol, 600, 1500, 1000, 1000}, {kRifle, 2000, 3000, 2500, 1000},
      {kSniper, 2000, 2000, 1500, 750}, {kSmg, 1000, 3000, 2000, 500},
      {kKnife, 2500, 2000, 1000, 1500},
  };
  C_enemy* e = Enemy();
  for (const Case& c : cases) {
    e->SetBurstTiming(c.item);
    EXPECT_EQ(e->arms.burst_base, c.burst) << c.item;
    EXPECT_EQ(e->arms.burst_spread, c.burst_spread) << c.item;
    EXPECT_EQ(e->arms.pause_base, c.pause) << c.item;
    EXPECT_EQ(e->arms.pause_spread, c.pause_spread) << c.item;
    const uint32_t now = mission->time_ms;
    EXPECT_GE(e->arms.burst_end, now + c.burst);
    EXPECT_LT(e->arms.burst_end, now + c.burst + c.burst_spread);
    EXPECT_GE(e->arms.pause_end, e->arms.burst_end + c.pause);
  }
}

// With the target 2.5 m away any friend in front and not more than 1 m
// beyond the target blocks the shot and is told so; a hostile never blocks,
// neutrals and suspects only unless ignored.
TEST_F(EnemyWeaponsTest, AFriendInTheConeBlocksTheShot) {
  struct Case {
    const char* what;
    S_vector at;
    uint32_t relation;
    bool ignore_neutral;
    bool clear;
  };
  const Case cases[] = {
      {"friend in front", S_vector(1.0f, 0, 1.0f), kRelFriend, false, false},
      {"friend 1.4 m beyond", S_vector(0, 0, 3.9f), kRelFriend, false, true},
      {"friend behind", S_vector(0, 0, -1.0f), kRelFriend, false, true},
      {"hostile in front", S_vector(0, 0, 1.0f), kRelHostile, false, true},
      {"neutral in front", S_vector(0, 0, 1.0f), kRelNeutral, false, false},
      {"neutral, ignored", S_vector(0, 0, 1.0f), kRelNeutral, true, true},
  };
  C_enemy* shooter = Enemy(S_vector(0, 0, 0));
  C_enemy* target = Enemy(S_vector(0, 0, 2.5f));
  for (const Case& c : cases) {
    C_enemy* other = Enemy(c.at);
    shooter->perception.memory.entries.clear();
    Remember(shooter, other, c.relation, 0.0f, 0.0f);
    shooter->perception.sight.slots[0].actor = other;
    shooter->perception.sight.slots[1].actor = target;
    EXPECT_EQ(shooter->IsLineOfFireClear(target, c.ignore_neutral, false), c.clear) << c.what;
    EXPECT_EQ((other->state.state_flags & kEnemyStateInFireLine) != 0, !c.clear) << c.what;
  }
}

// The state chosen from the memory's most feared, most hated and most
// alarming entries, by the enemy's kind and its presets.
TEST_F(EnemyWeaponsTest, TheStateFollowsFearHostilityAndThePresets) {
  struct Case {
    const char* what;
    int32_t kind;
    float hostility, fear;  // of one hostile actor; below 0: none
    uint32_t relation;
    float alert;            // interest of a body; 0: none
    float hostile_preset;   // its argument; 0: no preset
    uint32_t state;
    int32_t sub_state;
  };
  const Case cases[] = {
      {"0 bolder than afraid fights", 0, 1.0f, 0.2f, kRelHostile, 0, 0, kEnemyFight, 0},
      {"0 more afraid panics", 0, 0.2f, 1.0f, kRelHostile, 0, 0, kEnemyPanic, 0},
      {"1 very afraid runs", 1, 0.0f, 1.5f, kRelHostile, 0, 0, kEnemyPanic, 0},
      {"1 afraid hides", 1, 0.0f, 0.5f, kRelHostile, 0, 0, kEnemyPanic, 1},
      {"1 alarmed by a body runs", 1, -1, -1, 0, 0.6f, 0, kEnemyPanic, 0},
      {"1 calm keeps its script", 1, -1, -1, 0, 0.4f, 0, kEnemyScript, 0},
      {"2 keeps its state", 2, 1.0f, 0.0f, kRelHostile, 0, 0, kEnemyScript, 0},
      {"3 fights a hostile", 3, 1.0f, 0.2f, kRelHostile, 0, 0, kEnemyFight, 0},
      {"3 never fights a friend", 3, 1000.0f, 0.2f, kRelFriend, 0, 0, kEnemyScript, 0},
      {"4 alarmed turns hostile", 4, -1, -1, 0, 0.6f, 0, kEnemyHostile, 0},
      {"4 takes its hostile preset", 4, -1, -1, 0, 0.6f, 25.0f, kEnemyHostile, 2},
      {"4 kept calm by a huge preset", 4, -1, -1, 0, 0.6f, 1000000.0f, kEnemyScript, 0},
      {"6 in balance goes back", 6, 0.1f, 0.1f, kRelHostile, 0, 0, kEnemyScript, 0},
  };
  for (const Case& c : cases) {
    C_enemy* e = Enemy();
    C_enemy* other = Enemy(S_vector(0, 0, 10));
    C_enemy* body = Enemy(S_vector(5, 0, 10));
    e->state.kind = c.kind;
    if (c.hostility >= 0.0f) Remember(e, other, c.relation, c.hostility, c.fear);
    if (c.alert > 0.0f) Remember(e, body, kRelNeutral, 0.0f, 0.0f, true, c.alert);
    if (c.hostile_preset > 0.0f)
      e->SetStatePreset(kEnemyHostile, 2, std::bit_cast<uint32_t>(c.hostile_preset), 0, false);
    e->ChooseState();
    EXPECT_EQ(e->state.main_state, c.state) << c.what;
    EXPECT_EQ(e->state.sub_state, c.sub_state) << c.what;
    if (c.state == kEnemyFight) EXPECT_EQ(e->tactics.target, other) << c.what;
    if (c.state == kEnemyPanic) EXPECT_NE(e->state.panic_source, nullptr) << c.what;
  }
  // A current preset keeps the state; only the threat and target follow.
  C_enemy* e = Enemy();
  C_enemy* other = Enemy(S_vector(0, 0, 10));
  e->state.kind = 0;
  Remember(e, other, kRelHostile, 5.0f, 0.0f);
  e->SetStatePreset(kEnemyPanic, 0, 0, 0, true);
  e->ChooseState();
  EXPECT_EQ(e->state.main_state, kEnemyScript);
  EXPECT_EQ(e->state.fight_target, other);
}

// A kind-3 enemy alarmed by a body turns hostile, then goes back to a busy
// script in the same choice; with an idle script it stays hostile.
TEST_F(EnemyWeaponsTest, AKind3EnemyStaysHostileOnlyWhenItsScriptIsIdle) {
  for (bool idle : {false, true}) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), idle ? "LABEL l\nWAIT 100\nGOTO l\n" : "WAIT 100000\n");
    C_enemy* body = Enemy(S_vector(5, 0, 10));
    e->state.kind = 3;
    e->pc = idle ? 1 : 0;
    Remember(e, body, kRelNeutral, 0.0f, 0.0f, true, 0.8f);
    e->ChooseState();
    EXPECT_EQ(e->state.main_state, idle ? kEnemyHostile : kEnemyScript) << idle;
  }
}

// The hunt's start: the target turns hostile; mode 1 approaches it unless
// it already does, mode 7 hunts it down, mode 6 rides with an empty queue.
TEST_F(EnemyWeaponsTest, StartingAHuntQueuesTheApproachOnce) {
  C_enemy* e = Enemy();
  C_enemy* target = Enemy(S_vector(0, 0, 20));
  e->StartHunting(target, 1, 0, 0, 42);
  EXPECT_EQ(e->state.main_state, kEnemyHunt);
  EXPECT_EQ(e->state.sub_state, 1);
  EXPECT_EQ(e->state.hunt_parameter, 42);
  EXPECT_EQ(e->tactics.target, target);
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_EQ(e->actions.CurrentBase()->type, kActionHuntApproach);
  ASSERT_EQ(e->actions.side.size(), 1u);
  EXPECT_EQ(e->actions.side[0]->type, kActionDodgeCars);
  const uint32_t id = e->actions.CurrentBase()->id;
  e->state.sub_state = 3;
  e->StartHunting(target, 1, 0, 0, 42);
  EXPECT_EQ(e->actions.CurrentBase()->id, id) << "the same approach is kept";
  EXPECT_EQ(e->state.sub_state, 1);

  e->StartHunting(target, 7, 1, 0, 42);
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_EQ(e->actions.CurrentBase()->type, kActionHuntDown);
  EXPECT_EQ(e->state.sub_state, 7);
  e->StartHunting(target, 6, 0, 0, 42);
  EXPECT_TRUE(e->actions.main.empty());
  EXPECT_EQ(e->state.sub_state, 6);
}

}  // namespace
