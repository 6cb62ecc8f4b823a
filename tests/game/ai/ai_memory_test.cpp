// The perception memory: relationships of new entries, hits and episodes,
// bodies, the scores and what ForgetStale closes.
#include <gtest/gtest.h>

#include "game/ai/enemy.h"
#include "tests/game/ai/enemy_mission_fixture.h"

namespace {

using fixtures::EnemyMissionTest;

TEST(AiMemory, TheRelationshipTable) {
  struct Case {
    int32_t own;
    int32_t other;  // -1: neither the player nor an enemy
    uint32_t kind;
  } cases[] = {
      {0, 0, kRelFriend},  {0, 4, kRelHostile}, {0, 5, kRelSuspect}, {0, -1, kRelNeutral},
      {1, 0, kRelNeutral}, {2, 6, kRelSuspect}, {3, 2, kRelFriend},  {3, 0, kRelNeutral},
      {4, 0, kRelHostile}, {4, 4, kRelFriend},  {5, 4, kRelHostile}, {6, 6, kRelFriend},
      {6, 1, kRelNeutral}, {6, 0, kRelSuspect},
  };
  for (const Case& c : cases)
    EXPECT_EQ(C_ai_memory::Relationship(c.own, c.other), c.kind) << c.own << " " << c.other;
}

// A friend's hit weighs its threat: above 1.125 it becomes a suspect, above
// 1.25 hostile; a suspect's or a neutral's hit makes it hostile at once.
// Code 21 is two hits of 25.
TEST_F(EnemyMissionTest, HitsTurnAnEntryHostileByItsRelationship) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_actor other;
  other.alive = 1;
  struct Case {
    uint32_t kind;
    float threat;
    uint32_t after;
  } cases[] = {
      {kRelFriend, 1.125f, kRelFriend}, {kRelFriend, 1.2f, kRelSuspect},
      {kRelFriend, 1.3f, kRelHostile},  {kRelSuspect, 0.0f, kRelHostile},
      {kRelNeutral, 0.0f, kRelHostile},
  };
  for (const Case& c : cases) {
    e->perception.memory.Clear();
    e->OnEvent(&other, 10);
    S_ai_memory_entry* entry = e->perception.memory.Find(&other);
    ASSERT_NE(entry, nullptr);
    entry->kind = c.kind;
    entry->threat_factor = c.threat;
    const float damage = 10.0f;
    e->OnEvent(&other, 0, damage);
    EXPECT_EQ(entry->kind, c.after) << c.kind << " " << c.threat;
    EXPECT_EQ(entry->damage_taken, 10.0f);
    EXPECT_EQ(entry->episode_end, mission->GetTime() + 30000);
  }
  e->perception.memory.Clear();
  e->OnEvent(&other, 21);
  EXPECT_EQ(e->perception.memory.Find(&other)->damage_taken, 50.0f);
  EXPECT_EQ(e->perception.memory.Find(&other)->episodes, 1u);
}

// An actor that dies during an episode becomes a body with no interest for
// 20 s; one that dies without an episode is forgotten at once. A body found
// later has interest by kind.
TEST_F(EnemyMissionTest, TheDeadBecomeBodiesFor20Seconds) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_ai_memory& memory = e->perception.memory;
  C_actor in_episode, idle;
  in_episode.alive = idle.alive = 1;
  e->OnEvent(&in_episode, 3);  // seen: an episode starts
  e->OnEvent(&idle, 10);
  in_episode.alive = idle.alive = 0;
  memory.Update();
  EXPECT_EQ(memory.Find(&idle), nullptr);
  ASSERT_NE(memory.Find(&in_episode), nullptr);
  EXPECT_TRUE(memory.Find(&in_episode)->IsBody());
  EXPECT_EQ(memory.Find(&in_episode)->interest, 0.0f);
  mission->time_ms += 20000;
  memory.Update();
  EXPECT_NE(memory.Find(&in_episode), nullptr);
  mission->time_ms += 1;
  memory.Update();
  EXPECT_EQ(memory.Find(&in_episode), nullptr);

  struct Case {
    uint32_t kind;
    float interest;
  } bodies[] = {{kRelFriend, 2.0f}, {kRelHostile, 0.0f}, {kRelSuspect, 1.0f}, {kRelNeutral, 1.0f}};
  for (const Case& c : bodies) {
    memory.Clear();
    e->OnEvent(&idle, 10);
    memory.Find(&idle)->kind = c.kind;
    e->OnEvent(&idle, 22);
    EXPECT_EQ(memory.Find(&idle)->interest, c.interest) << c.kind;
    EXPECT_TRUE(memory.Find(&idle)->IsBody());
  }
}

// Courage 0.5: a damage rate of 0.2 gives a threat factor of 1.2, -0.4 gives
// 0.6. Seen shooting 12.5 s ago counts 0.625, seen armed 3125 ms ago 0.625,
// read through a hostile's interest (weights 0.75, 1.0, 1.25).
TEST_F(EnemyMissionTest, TheScoresOfAnEntry) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_ai_memory& memory = e->perception.memory;
  C_actor other;
  other.alive = 1;
  e->live[15] = 0.5f;
  struct Case {
    float taken, dealt;
    uint32_t shooting_ago, armed_ago;  // 0: never
    float threat, interest;
  } cases[] = {
      {2.0f, 0.0f, 0, 0, 1.2f, 0.75f},
      {0.0f, 4.0f, 0, 0, 0.6f, 0.75f},
      {0.0f, 0.0f, 12500, 0, 1.0f, 0.375f * 0.75f + 0.625f * 1.25f},
      {0.0f, 0.0f, 0, 3125, 1.0f, 0.375f * 0.75f + 0.625f * 1.0f},
  };
  for (const Case& c : cases) {
    memory.Clear();
    e->OnEvent(&other, 20);  // hostile
    S_ai_memory_entry& entry = *memory.Find(&other);
    const uint32_t t = mission->GetTime();
    entry.episode_start = t - 100;  // a 100 ms episode
    entry.episode_end = t + 10000;
    entry.damage_taken = c.taken;
    entry.damage_dealt = c.dealt;
    if (c.shooting_ago) entry.seen_shooting = t - c.shooting_ago;
    if (c.armed_ago) entry.seen_armed = t - c.armed_ago;
    entry.next_update = t - 1;
    memory.Update();
    EXPECT_NEAR(entry.threat_factor, c.threat, 1e-5f) << c.taken << " " << c.dealt;
    EXPECT_NEAR(entry.interest, c.interest, 1e-5f) << c.shooting_ago << " " << c.armed_ago;
  }
}

// Three reasons close an episode: not seen for 16 s, not heard for 6 s and no
// contact do; an actor only out of sight and hearing, with a fresh contact
// close by, is kept.
TEST_F(EnemyMissionTest, ForgetStaleNeedsThreeReasons) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_enemy* lost = Enemy(S_vector(0, 0, 10));
  C_enemy* tracked = Enemy(S_vector(0, 0, 12));
  mission->time_ms = 20000;
  for (C_enemy* o : {lost, tracked}) {
    e->OnEvent(o, 1);
    S_ai_memory_entry* entry = e->perception.memory.Find(o);
    entry->last_seen = 20000 - 16000;
    entry->last_heard = 20000 - 6000;
  }
  tracked->trail.Add(tracked);
  e->perception.senses.AddContact(e->perception.senses.MakeContact(tracked->trail.GetRecent(0)));
  e->perception.memory.ForgetStale();
  EXPECT_FALSE(e->perception.memory.Find(lost)->Running());
  EXPECT_TRUE(e->perception.memory.Find(tracked)->Running());
}

// The best-entry queries skip entries without an episode and bodies; ties go
// to the earlier entry.
TEST_F(EnemyMissionTest, TheBestEntryQueries) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_ai_memory& memory = e->perception.memory;
  C_actor a, b, c, body;
  for (C_actor* x : {&a, &b, &c, &body}) e->OnEvent(x, 3);
  memory.Find(&a)->episode_start = 0;  // no episode
  for (S_ai_memory_entry& entry : memory.entries) entry.hostility = entry.fear = 5.0f;
  memory.Find(&body)->episodes = kMemoryBody;
  memory.Find(&body)->interest = 9.0f;
  EXPECT_EQ(memory.BestHostile()->actor, &b);
  EXPECT_EQ(memory.BestFear()->actor, &b);
  EXPECT_EQ(memory.BestBody()->actor, &body);
  memory.Find(&c)->hostility = 6.0f;
  EXPECT_EQ(memory.BestHostile()->actor, &c);
}

// Group 1 hurts group 0 only while that target leads the shooter's memory.
TEST_F(EnemyMissionTest, FriendlyFireFollowsTheTopOfTheMemory) {
  C_enemy* shooter = Enemy(S_vector(0, 0, 0), "", 2);
  C_enemy* target = Enemy(S_vector(0, 0, 5), "", 1);
  EXPECT_FALSE(C_human::CanHurt(shooter, target));
  const float damage = 10.0f;
  shooter->OnEvent(target, 0, damage);
  EXPECT_EQ(shooter->TopMemoryActor(), target);
  EXPECT_TRUE(C_human::CanHurt(shooter, target));
}

}  // namespace
