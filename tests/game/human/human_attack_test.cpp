// The attack control's throw: charging, the cancel window, the 2 s cap and
// the strength; the throw command's conditions.
#include <gtest/gtest.h>

#include <string>

#include "game/human/human.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "tests/support/world_fixture.h"

namespace {

// Checks how long the attack control must be held to throw, and how hard the throw is. Thrower
// makes a living person with weapon kind 4; Attack(true) starts the charge and Attack(false) ends
// it. Elapsed time comes only from mission->time_ms, which the tests set by hand before each call.
class HumanAttackTest : public fixtures::WorldTest {
protected:
  void TearDown() override {
    if (person) {
      person->GameDone();
      person->Release();
    }
    WorldTest::TearDown();
  }
  C_human* Thrower() {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "thrower");
    AddFrame(Y3DFRAME_JOINT, "base", model);
    model->Update();
    person = new C_human;
    EXPECT_TRUE(person->SetFrame(model));
    person->GameInit();
    person->alive = 1;
    // This value scales the strength of a throw, hence the factor 0.7 in the expected speeds.
    person->live[0] = 0.7f;
    person->weapon.weapon_kind = 4;
    return person;
  }
  C_human* person = nullptr;
};

TEST_F(HumanAttackTest, ThrowChargeCancelAndCap) {
  C_human* h = Thrower();
  struct Case {
    uint32_t held_ms;
    float speed;  // 0: cancelled
  };
  // Up to 400 ms cancels. Beyond that the speed is ms * 0.015 * 0.7, about 4.21 at 401 and 21 at
  // 2000, where it stops growing.
  const Case cases[] = {{400, 0.0f}, {401, 401 * 0.015f * 0.7f}, {2000, 21.0f}, {3000, 21.0f}};
  uint32_t t = 1000;
  for (const Case& c : cases) {
    const S_vector aim(0, 0, 2);
    h->weapon.aim_point = aim;
    h->weapon.last_shot_ms = 0;
    mission->time_ms = t;
    EXPECT_TRUE(h->Attack(true, &aim));
    EXPECT_EQ(h->weapon.throw_charging, 1);
    mission->time_ms = t + 100;
    h->Attack(true, &aim);  // held: the start stays
    EXPECT_EQ(h->weapon.throw_start_ms, static_cast<int32_t>(t));
    mission->time_ms = t + c.held_ms;
    EXPECT_TRUE(h->Attack(false, nullptr));
    EXPECT_EQ(h->weapon.throw_charging, 0);
    EXPECT_EQ(h->weapon.fire_held, 0);
    if (c.speed == 0.0f) {
      EXPECT_EQ(h->weapon.last_shot_ms, 0) << c.held_ms;
      EXPECT_FLOAT_EQ(h->weapon.aim_point.z, 2.0f);
    } else {
      EXPECT_EQ(h->weapon.last_shot_ms, static_cast<int32_t>(t + c.held_ms));
      // The aim of length 2 along z keeps its direction and takes the speed as its new length.
      EXPECT_NEAR(h->weapon.aim_point.z, c.speed, 1e-4f) << c.held_ms;
    }
    t += 10000;
  }
  // Seated in a car nothing charges.
  h->car.seat = 1;
  const S_vector aim(0, 0, 1);
  // The call still returns true, so only throw_charging shows the refusal.
  EXPECT_TRUE(h->Attack(true, &aim));
  EXPECT_EQ(h->weapon.throw_charging, 0);
  h->car.seat = -1;
}

TEST_F(HumanAttackTest, ThrowAtNeedsAGrenadeInHandAndAFreeBody) {
  C_human* h = Thrower();
  const S_vector v(0, 5, 5);
  EXPECT_FALSE(h->ThrowAt(v));  // nothing in hand
  h->alive = 0;
  EXPECT_FALSE(h->ThrowAt(v));
}

}  // namespace
