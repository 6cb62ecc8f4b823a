// Debris: shards fly up, spin by turns fast and slow, and go once they fall
// faster than 20 m/s; sparks streak up, curve down, ride a drift and vanish
// after their lifetime, drawn as world lines.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/debris.h"
#include "game/presentation/text_console.h"
#include "tests/support/world_fixture.h"

namespace {

class Debris : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    debris.Init(10.0f);
  }
  void TearDown() override {
    debris.Done();
    WorldTest::TearDown();
  }
  C_debris debris;
};

TEST_F(Debris, ShardsFlyUpSpinByTurnsAndGoOnceTheyFallFast) {
  const uint32_t children = scene->GetPrimarySector()->NumChildren();
  const S_vector at(1, 2, 3);
  debris.Spawn(&at, 6, 0.05f, 0.0f, 6.0f, nullptr);
  ASSERT_EQ(debris.shards.size(), 6u);
  EXPECT_EQ(scene->GetPrimarySector()->NumChildren(), children + 6);
  for (size_t i = 0; i < debris.shards.size(); ++i) {
    const S_debris_shard& s = debris.shards[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(s.frame->IsOn());
    EXPECT_EQ(s.frame->GetWorldPos(), at);
    // Spread 0: straight up at 0.7 to 1 of the speed.
    EXPECT_EQ(s.velocity.x, 0.0f);
    EXPECT_EQ(s.velocity.z, 0.0f);
    EXPECT_GE(s.velocity.y, 4.2f - 1e-4f);
    EXPECT_LE(s.velocity.y, 6.0f + 1e-4f);
    if (i % 2 == 0) {
      EXPECT_GE(s.roll_speed, 7.9f);
      EXPECT_LE(s.roll_speed, 19.25f);
    } else {
      EXPECT_GE(s.roll_speed, -3.4f);
      EXPECT_LE(s.roll_speed, 7.92f);
    }
  }
  // Up and down again: about 2.6 s at 6 m/s; a slower one goes sooner.
  int frames = 0;
  float top = at.y;
  for (; frames < 200 && !debris.shards.empty(); ++frames) {
    debris.Tick(20);
    for (const S_debris_shard& s : debris.shards) top = std::max(top, s.frame->GetWorldPos().y);
  }
  EXPECT_GT(top, at.y + 0.8f);
  EXPECT_GE(frames * 20, 2400);
  EXPECT_LE(frames * 20, 2700);
  EXPECT_EQ(scene->GetPrimarySector()->NumChildren(), children);
}

TEST_F(Debris, SparksStreakUpCurveDownRideTheirDriftAndVanish) {
  struct Case {
    S_vector drift;
  };
  const Case cases[] = {{S_vector(0, 0, 0)}, {S_vector(5, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drift.x);
    debris.Done();
    S_debris_sparks burst;
    burst.count = 3;
    burst.origin = S_vector(0, 1, 0);
    burst.direction = S_vector(0, 1, 0);
    burst.base_velocity = c.drift.x != 0 ? &c.drift : nullptr;
    burst.speed[0] = burst.speed[1] = 8.0f;
    burst.life[0] = burst.life[1] = 1.0f;
    debris.SpawnSparks(burst);
    ASSERT_EQ(debris.sparks.size(), 3u);
    float top = 0.0f;
    int frames = 0;
    for (; frames < 100 && !debris.sparks.empty(); ++frames) {
      const size_t lines = DebugLineCount(), drawn = debris.sparks.size();
      debris.Tick(20);
      EXPECT_EQ(DebugLineCount(), lines + drawn);
      for (const S_spark& s : debris.sparks) {
        // Along the y axis, moved by the drift only.
        EXPECT_NEAR(s.head.x, c.drift.x * s.age, 1e-3f);
        EXPECT_EQ(s.head.z, 0.0f);
        // The tail trails the head while it rises.
        if (s.head_velocity.y > 0.0f) EXPECT_LE(s.tail.y, s.head.y);
        top = std::max(top, s.head.y);
      }
    }
    // 8 m/s up under 10 m/s2: the top (4.2) at 0.8 s, then down; gone at 1 s.
    EXPECT_NEAR(top, 4.2f, 0.1f);
    EXPECT_NEAR(frames, 50, 1);
  }
  // No sparks asked, none made.
  S_debris_sparks none;
  debris.SpawnSparks(none);
  EXPECT_TRUE(debris.sparks.empty());
}

}  // namespace
