// What an enemy perceives: the sight list and its locked player slot, the
// sight pass's line tests and visibility value on enemies built by the test
// (with a wall from a collision tree), and the three sense banks.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/enemy.h"
#include "tests/game/ai/enemy_mission_fixture.h"

namespace {

using fixtures::EnemyMissionTest;

TEST(AiSight, ThePlayerKeepsItsLockedSlotAndOthersTakeTheNearestFartherSlot) {
  C_ai_sight sight;
  sight.Reset(nullptr);
  C_actor player, people[9];
  ASSERT_TRUE(sight.Consider(&player, 50.0f, true));
  const uint32_t locked = sight.locked_slot;
  EXPECT_EQ(sight.slots[locked].actor, &player);
  // Seven more fill the other slots; nearer people then push out farther
  // ones, never the player, though the player is the farthest.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(sight.Consider(&people[i], 10.0f + i, false));
  EXPECT_FALSE(sight.Consider(&people[7], 60.0f, false));  // no slot farther than 60
  EXPECT_TRUE(sight.Consider(&people[8], 1.0f, false));
  EXPECT_EQ(sight.slots[locked].actor, &player);
  // A refresh keeps the slot and takes the new distance.
  EXPECT_TRUE(sight.Consider(&player, 5.0f, true));
  EXPECT_EQ(sight.slots[locked].distance, 5.0f);
  sight.Remove(&player, true);
  EXPECT_EQ(sight.locked_slot, kSightNoSlot);
  EXPECT_EQ(sight.slots[locked].distance, kSightEmptyDistance);
}

TEST(AiSight, TheVisibilityFactorsOfDistanceAndSpeed) {
  struct Case {
    float distance, f;
  } distances[] = {{0.0f, 2.0f}, {2.0f, 1.5f}, {4.0f, 1.0f}, {54.0f, 0.5f}, {104.0f, 0.0f}};
  for (const Case& c : distances)
    EXPECT_NEAR(SightDistanceFactor(c.distance), c.f, 1e-5f) << c.distance;
  struct Speed {
    float speed, m;
  } speeds[] = {{0.0f, 1.0f},     {0.5f, 1.5f}, {1.0f, 2.0f},
                {1.5f, 2.05555f}, {2.0f, 3.0f}, {9.0f, 3.0f}};
  for (const Speed& c : speeds)
    EXPECT_NEAR(SightSpeedFactor(c.speed * c.speed), c.m, 1e-4f) << c.speed;
}

// The sight index lists what lies in the cells near a point, row by row,
// whether it walks the cells of the range or (for a range wider than the
// filed cells) the filed cells themselves; negative places file alike.
TEST_F(EnemyMissionTest, TheSightIndexListsThePeopleNearAPointInRowOrder) {
  C_enemy* south_west = Enemy(S_vector(-40, 0, -40));
  C_enemy* near = Enemy(S_vector(10, 0, 10));
  C_enemy* east = Enemy(S_vector(100, 0, -40));
  C_ai_sight_grid grid;
  grid.Refresh(5, g_game->GetActors(), mission->registered_actors, nullptr);
  EXPECT_EQ(grid.Size(), 3u);  // listed in both lists, filed once
  std::vector<C_actor*> out;
  grid.Near(S_vector(0, 0, 0), 50.0f, out);
  EXPECT_EQ(out, (std::vector<C_actor*>{south_west, near}));
  grid.Near(S_vector(0, 0, 0), 5000.0f, out);
  EXPECT_EQ(out, (std::vector<C_actor*>{south_west, east, near}));
  grid.ForgetActor(near);
  grid.Near(S_vector(0, 0, 0), 50.0f, out);
  EXPECT_EQ(out, (std::vector<C_actor*>{south_west}));
}

// A standing enemy at the side of the view (dot 0.3), 4 m away and in full
// view, is seen with 1.0 x f x 0.3 x 1 once each body part has been tested;
// the first sighting reaches the memory as event 3.
TEST_F(EnemyMissionTest, AFullyVisibleHumanAtTheSideIsSeenWithItsVisibility) {
  C_enemy* watcher = Enemy(S_vector(0, 0, 0));
  const float side = std::sqrt(1.0f - 0.09f);
  C_enemy* seen = Enemy(S_vector(4.0f * side, 0, 4.0f * 0.3f));
  Frames(120);  // 2 s: every part tested at least once
  const int32_t slot = watcher->perception.senses.FindSeen(seen);
  ASSERT_GE(slot, 0);
  EXPECT_NEAR(watcher->perception.senses.seen[slot].value, 0.3f, 1e-3f);
  EXPECT_NE(watcher->perception.memory.Find(seen), nullptr);
  // The other, looking away (dot -0.3), sees nothing of the watcher.
  EXPECT_LT(seen->perception.senses.FindSeen(watcher), 0);
}

// Beyond 104 m f < 0: nothing is seen however clear the view.
TEST_F(EnemyMissionTest, NothingIsSeenBeyond104Metres) {
  C_enemy* watcher = Enemy(S_vector(0, 0, 0));
  C_enemy* far = Enemy(S_vector(0, 0, 104.5f));
  Frames(120);
  EXPECT_EQ(watcher->perception.sight.slots[0].actor, far);  // observed...
  EXPECT_LT(watcher->perception.senses.FindSeen(far), 0);    // ...not seen
}

// A wall between them blocks every part; a slot with nothing visible waits
// 501 ms after it tested part 0.
TEST_F(EnemyMissionTest, AWallHidesAndABlockedSlotIsCheckedLessOften) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, -1);
  b.WallFacingMinusZ(-5, 5, 3, -1, 4);
  Load(b.Bytes(2, 8));
  C_enemy* watcher = Enemy(S_vector(0, 0, 0));
  C_enemy* hidden = Enemy(S_vector(0, 0, 6));
  Frames(1);
  S_ai_sight_slot* slot = nullptr;
  for (S_ai_sight_slot& s : watcher->perception.sight.slots)
    if (s.actor == hidden) slot = &s;
  ASSERT_NE(slot, nullptr);
  bool delayed = false;
  for (int i = 0; i < 200 && !delayed; ++i) {
    const uint32_t part_before = slot->part;
    Frames(1);
    if (slot->part != part_before && slot->part == 0) {
      EXPECT_EQ(slot->next_check - mission->GetTime(), 501u);
      delayed = true;
    }
    EXPECT_EQ(slot->mask, 0u);
  }
  EXPECT_TRUE(delayed);
  EXPECT_LT(watcher->perception.senses.FindSeen(hidden), 0);
}

// The seen bank: a full bank refuses a newcomer no stronger than its weakest
// slot and replaces that slot for a stronger one; a removal leaves a contact
// made from the newest trail sample of the one lost from sight.
TEST_F(EnemyMissionTest, TheSeenBankRanksItsSlotsAndALostSightLeavesAContact) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_ai_senses& senses = e->perception.senses;
  std::vector<C_enemy*> others;
  for (int i = 0; i < 10; ++i) others.push_back(Enemy(S_vector(50.0f + i, 0, 0)));
  for (int i = 0; i < 8; ++i) {
    S_ai_seen_slot r;
    r.actor = others[i];
    r.value = 0.2f + 0.1f * i;
    senses.AddSeen(r);
  }
  S_ai_seen_slot equal;
  equal.actor = others[8];
  equal.value = 0.2f;
  senses.AddSeen(equal);
  EXPECT_LT(senses.FindSeen(others[8]), 0);
  S_ai_seen_slot stronger;
  stronger.actor = others[9];
  stronger.value = 0.25f;
  senses.AddSeen(stronger);
  EXPECT_GE(senses.FindSeen(others[9]), 0);
  EXPECT_LT(senses.FindSeen(others[0]), 0);
  // An update keeps the weakest known: 0.3 is now the one replaced next.
  S_ai_seen_slot again = stronger;
  again.value = 0.9f;
  senses.AddSeen(again);
  EXPECT_EQ(senses.lowest[kBankSeen], 0.25f + 0.05f);

  // Lost from sight: the contact is its newest trail sample.
  others[3]->trail.Add(others[3]);
  senses.RemoveSeen(others[3]);
  EXPECT_LT(senses.FindSeen(others[3]), 0);
  S_vector where;
  ASSERT_TRUE(senses.GetContact(others[3], &where, nullptr, nullptr, nullptr));
  EXPECT_NEAR(where.x, 53.0f, 1e-4f);
  // Knowing all, a contact is had even for an actor never seen.
  EXPECT_FALSE(senses.GetContact(others[9], nullptr, nullptr, nullptr, nullptr));
  e->state.behaviour_flags |= kEnemyKnowsAll;
  EXPECT_TRUE(senses.GetContact(others[9], &where, nullptr, nullptr, nullptr));
  EXPECT_NEAR(where.x, 59.0f, 1e-4f);
}

// A sound is heard for 4 s; after that the query forgets it and frees its slot.
TEST_F(EnemyMissionTest, ASoundOlderThanFourSecondsIsForgotten) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_actor source;
  S_ai_heard_slot r;
  r.time = mission->GetTime();
  r.kind = 2;
  r.source = &source;
  r.value = 1.0f;
  e->perception.senses.AddHeard(r);
  EXPECT_NE(e->perception.memory.Find(&source), nullptr);  // event 5
  mission->time_ms += 4000;
  EXPECT_TRUE(e->perception.senses.IsHeard(&source, 2, false));
  mission->time_ms += 1;
  EXPECT_FALSE(e->perception.senses.IsHeard(&source, 0, true));
  EXPECT_LT(e->perception.senses.FindHeard(&source, 2, false), 0);
}

// Forgetting an actor leaves nothing of it in the banks, the sight list or
// the memory.
TEST_F(EnemyMissionTest, AForgottenActorLeavesEveryBank) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_enemy* other = Enemy(S_vector(0, 0, 5));
  Frames(120);
  ASSERT_GE(e->perception.senses.FindSeen(other), 0);
  mission->ForgetActor(other, false);
  EXPECT_LT(e->perception.senses.FindSeen(other), 0);
  EXPECT_EQ(e->perception.memory.Find(other), nullptr);
  for (const S_ai_sight_slot& s : e->perception.sight.slots) EXPECT_NE(s.actor, other);
}

// An enemy hidden while not frozen is forgotten by the others; one hidden
// in a frozen state (666 and up) is kept.
TEST_F(EnemyMissionTest, AHiddenEnemyIsForgottenUnlessFrozen) {
  struct Case {
    uint32_t state;
    bool kept;
  } cases[] = {{0, false}, {kEnemyBlockedState, true}};
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0));
    C_enemy* other = Enemy(S_vector(0, 0, 5));
    Frames(60);
    ASSERT_NE(e->perception.memory.Find(other), nullptr);
    other->state.main_state = c.state;
    other->GetFrame()->SetOn(false);
    Frames(1);
    EXPECT_EQ(e->perception.memory.Find(other) != nullptr, c.kept) << c.state;
    other->GetFrame()->SetOn(true);
    other->state.main_state = kEnemyBlockedState;
    e->state.main_state = kEnemyBlockedState;
  }
}

}  // namespace
