// The noise list: its ring of 16 slots, the expiry sweep that only Add runs,
// and what an enemy hears of it.
#include <gtest/gtest.h>

#include "game/ai/enemy.h"
#include "game/world/noise_list.h"
#include "tests/support/global_state_fixture.h"

namespace {

class NoiseListTest : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    noise.clock = &clock;
  }
  int Used() const {
    int n = 0;
    for (const S_noise_slot& s : noise.slots) n += s.kind != kNoiseFree;
    return n;
  }

  uint32_t clock = 0;
  C_noise_list noise;
  C_actor a, b;
};

TEST_F(NoiseListTest, ASourceRefreshesItsSlotAndNewNoisesOverwriteTheOldestWritten) {
  const S_vector at(1.0f, 0.0f, 0.0f);
  noise.Add(at, 10.0f, 0.5f, kNoiseFootstep, &a);
  clock = 300;
  noise.Add(S_vector(2.0f, 0.0f, 0.0f), 12.0f, 0.5f, kNoiseFootstep, &a);
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(noise.written, 1);
  EXPECT_EQ(noise.slots[1].time, 300u);
  EXPECT_FLOAT_EQ(noise.slots[1].position.x, 2.0f);
  EXPECT_FLOAT_EQ(noise.slots[1].range, 12.0f);
  // The same source with another kind is another noise.
  noise.Add(at, 50.0f, 1.0f, kNoiseShot, &a);
  EXPECT_EQ(Used(), 2);

  // Sixteen distinct sources fill the ring; the seventeenth report overwrites
  // the slot written sixteen reports before, though none has expired.
  noise.Clear();
  std::vector<C_actor> sources(17);
  for (int i = 0; i < 17; ++i) noise.Add(at, 10.0f, 0.5f, kNoiseFootstep, &sources[i]);
  EXPECT_EQ(Used(), 16);
  EXPECT_EQ(noise.slots[1].source, &sources[16]);
  EXPECT_EQ(noise.slots[2].source, &sources[1]);
}

TEST_F(NoiseListTest, NoisesExpireOnlyWhenANoiseIsAdded) {
  C_enemy enemy;
  enemy.perception.traits.SetUp(&enemy);
  enemy.live[12] = 1.05f;
  noise.Add(S_vector(0.0f, 0.0f, 0.0f), 50.0f, 1.0f, kNoiseShot, &a);
  clock = 2001;
  noise.Hear(&enemy);
  EXPECT_EQ(Used(), 1);  // hearing never frees a slot

  // The sweep runs past its time and frees what is more than 2000 ms old.
  clock = 2002;
  noise.Add(S_vector(0.0f, 0.0f, 0.0f), 10.0f, 0.5f, kNoiseFootstep, &b);
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(noise.sweep_time, 4002u);
  for (const S_noise_slot& s : noise.slots) EXPECT_NE(s.source, &a);

  // Forgetting an actor frees its slots; Clear frees all.
  noise.ForgetActor(&b);
  EXPECT_EQ(Used(), 0);
  noise.Add(S_vector(0.0f, 0.0f, 0.0f), 10.0f, 0.5f, kNoiseFootstep, &b);
  noise.Clear();
  EXPECT_EQ(Used(), 0);
  EXPECT_EQ(noise.written, 0);
  EXPECT_EQ(noise.sweep_time, 0u);
}

TEST_F(NoiseListTest, AnEnemyHearsWhatIsLouderThanItsHearingLeaves) {
  // Loudness 2 over range 10 at the enemy's place: f = 2 - 0.2 x distance.
  struct Case {
    float hearing;
    float distance;
    bool heard;
  };
  const Case cases[] = {
      {0.05f, 4.0f, true},    // f = 1.2 > 1
      {0.05f, 6.0f, false},   // f = 0.8
      {1.05f, 9.0f, true},    // f = 0.2 > 0
      {1.05f, 10.5f, false},  // beyond the range f < 0
  };
  for (const Case& c : cases) {
    C_enemy enemy;
    enemy.pos = S_vector(0.0f, 0.0f, 0.0f);
    enemy.perception.traits.SetUp(&enemy);
    enemy.live[12] = c.hearing;
    noise.Clear();
    noise.Add(S_vector(c.distance, 0.0f, 0.0f), 10.0f, 2.0f, kNoiseShot, &a);
    // A noise the enemy made itself is not heard.
    noise.Add(S_vector(0.0f, 0.0f, 0.0f), 10.0f, 0.5f, kNoiseFootstep, &enemy);
    enemy.perception.senses.heard[3] = {S_vector(0.0f, 0.0f, 0.0f), 0, kNoiseShot, &a, 0.7f, 0.0f};

    noise.Hear(&enemy);

    const S_ai_heard_slot& entry = enemy.perception.senses.heard[3];
    if (c.heard) {
      EXPECT_NEAR(entry.value, std::min(1.0f, 2.0f - 0.2f * c.distance), 1e-5f) << c.distance;
      EXPECT_FLOAT_EQ(entry.position.x, c.distance);
    } else {
      EXPECT_EQ(entry.kind, 0u) << c.distance;  // missed: the slot is freed
    }
    EXPECT_LT(enemy.perception.senses.FindHeard(&enemy, 0, true), 0);
  }
}

}  // namespace
