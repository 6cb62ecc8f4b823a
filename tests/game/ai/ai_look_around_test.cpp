// Where an enemy looks next: toward the octant its weights and the passing
// time make most interesting, never the one it looks along, and only while
// it stands at the centre.
#include "game/ai/ai_look_around.h"

#include <gtest/gtest.h>

#include "game/world/mission.h"
#include "tests/support/vector_expect.h"
#include "tests/support/world_fixture.h"

namespace {

class AiLookAroundTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    mission->time_ms = 2000;
    look.Init(S_vector(0, 0, 0));
  }
  S_ai_look_around look;
};

TEST_F(AiLookAroundTest, TheWeightedOctantIsChosenAndTheOneLookedAlongIsNot) {
  EXPECT_EQ(look.open_mask, 0xFFu) << "nothing stands round the centre";
  EXPECT_EQ(look.current, kLookOctantNone);
  // Something seen toward +x; the enemy looks along +z.
  look.SetWeight(S_vector(3, 0, 0.2f), 0.5f, false);
  look.SetWeight(S_vector(3, 0, 0.2f), 0.25f, true);
  look.Update(S_vector(0.3f, 0, 0.3f), S_vector(0, 0, 1));
  EXPECT_EQ(look.current, 0);
  EXPECT_FLOAT_EQ(look.interest[0], 0.0f) << "the octant looked along";
  EXPECT_FLOAT_EQ(look.interest[1], 0.05f) << "a neighbour of it";
  EXPECT_FLOAT_EQ(look.interest[4], 0.1f);
  S_vector where;
  EXPECT_EQ(look.ChooseDirection(&where), 2);
  fixtures::ExpectVectorNear(where, S_vector(1, 0, 0));
  // Within the second nothing changes; after it the interest grows again.
  look.Update(S_vector(0, 0, 0), S_vector(1, 0, 0));
  EXPECT_EQ(look.current, 0);
  mission->time_ms = 3000;
  look.Update(S_vector(0, 0, 0), S_vector(1, 0, 0));
  EXPECT_EQ(look.current, 2);
  EXPECT_FLOAT_EQ(look.interest[2], 0.85f);
}

TEST_F(AiLookAroundTest, AwayFromTheCentreNothingChanges) {
  look.SetWeight(S_vector(0, 0, -1), 1.0f, false);
  look.Update(S_vector(1, 0, 0), S_vector(0, 0, 1));
  EXPECT_EQ(look.current, kLookOctantNone);
  for (float v : look.interest) EXPECT_EQ(v, 0.0f);
  // No interest above -1: straight along octant 0.
  for (float& v : look.interest) v = -2.0f;
  S_vector where;
  EXPECT_EQ(look.ChooseDirection(&where), 0);
  fixtures::ExpectVectorNear(where, S_vector(0, 0, 1));
}

}  // namespace
