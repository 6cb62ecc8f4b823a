// The shooting actions: the trigger's bursts, firing at a seen target until it
// dies, a passenger who moves across the car to shoot out of the other window
// while a driver under way shoots anyway, a passenger whose seat's aiming
// pose turns his gun out of the window at the target, and holding an area
// that backs off from a target too close and gives the plan up when a hunt
// wants another car.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/ai/hunt_manager.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_writer.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace fire_actions_test {

constexpr uint16_t kPistol = 2;

class FireActionsTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
protected:
  void SetUp() override {
    EnemyPeopleTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-30, -30, 30, 30, 0);
    Load(b.Bytes(2, 8));
    mission->time_ms = 10000;
  }
  // An armed enemy that has just seen the target.
  C_enemy* Shooter(const S_vector& at, C_actor* target) {
    C_enemy* e = Enemy(at, S_vector(0, 0, 1));
    e->inventory.hand.item = kPistol;
    e->arms.armed = 1;  // as the weapon choice leaves a drawn pistol
    e->arms.range = 30.0f;
    Saw(e, target);
    return e;
  }
  void Saw(C_enemy* e, C_actor* target) {
    S_ai_memory_entry entry;
    entry.actor = target;
    entry.last_seen = mission->time_ms;
    e->perception.memory.entries.push_back(entry);
  }
  void Frame(C_enemy* e) {
    mission->time_ms += 20;
    if (S_ai_memory_entry* m = e->perception.memory.Find(e->state.fight_target))
      m->last_seen = mission->time_ms;
    e->RunActions(20);
  }
};

// A burst base and spread of 0 and a pause of 1000 ms: the trigger fires on
// the frame the burst ends and on none until the pause is over; a target
// getting into a car is never fired at.
TEST_F(FireActionsTest, TheTriggerFiresOnlyAtTheEndsOfItsBursts) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  C_enemy* target = Enemy(S_vector(0, 0, 5));
  e->combat.burst_base = e->combat.burst_spread = e->combat.pause_spread = 0;
  e->combat.pause_base = 1000;
  std::vector<uint32_t> fired_at;
  const S_vector aim(0, 1, 5);
  for (uint32_t t = 10000; t <= 12500; t += 20) {
    mission->time_ms = t;
    const uint32_t before = e->combat.shots;
    e->PullTrigger(true, &aim, target);
    e->PullTrigger(false);
    if (e->combat.shots != before) fired_at.push_back(t);
  }
  EXPECT_EQ(fired_at, (std::vector<uint32_t>{10000, 11000, 12000}));
  target->car.transfer = 1;
  mission->time_ms = 13000;
  e->PullTrigger(true, &aim, target);
  EXPECT_EQ(e->combat.shots, 3u) << "no shot at a person getting into a car";
}

// Firing keeps on while the target lives; in range it shoots, beyond the
// range given it only aims, unseen it does neither. A dead target ends it.
TEST_F(FireActionsTest, FiringGoesOnUntilTheTargetDies) {
  struct Case {
    const char* what;
    float range;  // negative: the weapon's
    bool seen;
    bool shoots;
  } cases[] = {{"in the weapon's range", -1.0f, true, true},
               {"beyond the range given", 5.0f, true, false},
               {"never seen", -1.0f, false, false}};
  for (const Case& c : cases) {
    // The weapon's model stands at the origin, pointing along +z.
    C_enemy* target = Enemy(S_vector(0, 0, 10));
    C_enemy* e = c.seen ? Shooter(S_vector(0, 0, 0), target) : Enemy(S_vector(0, 0, 0));
    e->inventory.hand.item = kPistol;
    e->arms.armed = 1;
    e->arms.range = 30.0f;
    e->state.fight_target = c.seen ? target : nullptr;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewFireAction(target, c.range, 0, 0));
    for (int i = 0; i < 25; ++i) Frame(e);
    EXPECT_EQ(e->combat.shots > 0, c.shoots) << c.what;
    ASSERT_EQ(q.main.size(), 1u) << c.what;
    target->alive = 0;
    Frame(e);
    EXPECT_TRUE(q.main.empty()) << c.what;
    EXPECT_EQ(e->weapon.weapon_ready, 0) << c.what;
  }
}

class CarFireTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    mission->time_ms = 10000;
  }
  C_enemy* SeatedShooter(C_car& car, int32_t seat, C_actor* target) {
    auto* e = Person<C_enemy>(S_vector(0, 0, -20));
    e->inventory.hand.item = kPistol;
    e->arms.armed = 1;
    e->arms.range = 30.0f;
    e->SitInCar(&car, seat);
    S_ai_memory_entry entry;
    entry.actor = target;
    entry.last_seen = mission->time_ms;
    e->perception.memory.entries.push_back(entry);
    return e;
  }
};

// The car faces +z with seat 0 on the left: a target on the right lies
// behind the driver's door side, one on the left behind the passenger's.
TEST_F(CarFireTest, APassengerMovesAcrossButADriverUnderWayShootsAnyway) {
  struct Case {
    const char* what;
    int32_t seat;
    float target_x;
    float speed;
    int32_t seat_after;
  } cases[] = {{"passenger, target on the far side", 1, -8.0f, 0.0f, 0},
               {"standing driver, target on the far side", 0, 8.0f, 0.0f, 1},
               {"driver under way keeps his seat", 0, 8.0f, 5.0f, 0},
               {"passenger, target on his own side", 1, 8.0f, 0.0f, 1}};
  for (const Case& c : cases) {
    C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
    auto* target = Person(S_vector(c.target_x, 0, 0));
    C_enemy* e = SeatedShooter(car, c.seat, target);
    ASSERT_EQ(e->car.seat, c.seat) << c.what;
    car.vehicle.motion.speed = c.speed;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewFireAction(target, -1.0f, 0, 0));
    e->executor.driver_flags = kActionDriverForce;
    e->RunActions(20);
    EXPECT_EQ(e->car.seat, c.seat_after) << c.what;
    e->actions.Clear(false);
    for (C_human* h : people_) {
      h->GameDone();
      h->Release();
    }
    people_.clear();
    ReleaseCars();
  }
}

// An armed enemy in the right front seat and a target standing beside the
// car on his side: his fire action raises the gun out of the window, the
// seat's aiming pose turns it to the target and he fires. Without the
// seat's aiming animation the gun keeps the seat's pose, pointing ahead,
// and he never fires.
class SeatedFireTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    mission->time_ms = 10000;
    g_anim_cache.AddDir("Anims");
    for (const char* name : {"AutoSpolStativ.y3d", "Auto fire01 R On.y3d", "Auto fire01 R Off.y3d"})
      WriteAnim(name, 500);
    InstallPistol(kPistol);
  }
  void TearDown() override {
    HumanCarTest::TearDown();
    g_model_cache.Clear();
    FreeItemTables();
  }
  // The right side's aiming pose: the gun hand turns from straight ahead
  // (time 0) to the right (500) and back (1000).
  void WriteRightAim() {
    Y3D_writer w("anim");
    w.Root().Set("length", {1000});
    Y3D_text_node track = w.Root().Block("track", {"r_hand"});
    for (int i = 0; i <= 4; ++i) {
      const S_quat q = S_quat::Make(S_vector(0, 1, 0), -0.25f * kMathPi * static_cast<float>(i));
      track.Set("rot", {250 * i, q.w, q.x, q.y, q.z});
    }
    data_.Write("Anims/Auto fire01 R.y3d", w.Text());
  }
};

TEST_F(SeatedFireTest, TheSeatsAimingPoseTurnsTheGunToTheTargetAndHeFires) {
  for (bool aiming_pose : {false, true}) {  // the animation, once written, stays
    SCOPED_TRACE(aiming_pose ? "with the aiming pose" : "without it");
    if (aiming_pose) WriteRightAim();
    const float x = aiming_pose ? 0.0f : 20.0f;
    C_car& car = SeatedCar(S_vector(x, 0.2f, 0));
    C_human* target = Person(S_vector(x + 5, 0, 0));
    auto* e = ArmedPerson<C_enemy>(S_vector(x + 3, 0, 3), kPistol);
    e->arms.armed = 1;
    e->arms.range = 30.0f;
    e->SitInCar(&car, 1);
    ASSERT_EQ(e->car.seat, 1);
    C_action_queue& q = e->actions;
    q.PushMain(q.NewFireAction(target, -1.0f, 0, 0));
    for (int i = 0; i < 100; ++i) {
      mission->time_ms += 20;
      S_ai_memory_entry seen;
      seen.actor = target;
      seen.last_seen = mission->time_ms;
      e->perception.memory.entries = {seen};
      e->state.eye_position = e->GetFrame()->GetWorldPos() + S_vector(0, 1, 0);
      e->executor.driver_flags = kActionDriverForce;
      e->RunActions(20);
      e->C_human::Update(20);
      e->C_human::UpdateLate(20);
    }
    EXPECT_EQ(e->car.seat_state, 2) << "the gun is up";
    EXPECT_EQ(e->inventory.hand.ammo < 8u, aiming_pose);
    e->actions.Clear(false);
  }
}

class HoldAndShootTest : public FireActionsTest {};

// Within 1 m the enemy backs off: one step-away or strafe in its side list,
// never a second while one is queued.
TEST_F(HoldAndShootTest, ATargetWithinAMetreMakesItBackOffOneStepAtATime) {
  C_enemy* target = Enemy(S_vector(0, 0, 0.6f));
  C_enemy* e = Shooter(S_vector(0, 0, 0), target);
  C_action_queue& q = e->actions;
  q.PushMain(q.NewRangeFightAction(target, e, 20.0f, 0, 0));
  const auto backing_off = [&q]() {
    int n = 0;
    for (const auto& a : q.side)
      if (a->type == kActionStepAway || a->type == kActionStrafe) ++n;
    return n;
  };
  e->RunActions(20);
  EXPECT_EQ(backing_off(), 1);
  e->RunActions(20);
  EXPECT_EQ(backing_off(), 1);
}

// A class-2 hunter whose hunt wants the target in another car gives the plan
// up with its reports; with flag bit 2 it stays.
TEST_F(HoldAndShootTest, AHuntThatWantsAnotherCarEndsThePlan) {
  C_enemy* target = Enemy(S_vector(0, 0, 8));
  S_hunt hunt;
  hunt.id = 7;
  hunt.known_on_foot = 0;
  hunt.known_vehicle = target;  // any actor but the target's (none)
  mission->hunts.hunts.push_back(std::make_unique<S_hunt>(hunt));
  for (uint32_t flags : {0u, 4u}) {
    C_enemy* e = Shooter(S_vector(static_cast<float>(flags), 0, 0), target);
    e->state.kind = 2;
    e->state.hunt_id = 7;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewRangeFightAction(target, e, 20.0f, flags & ~3u, 0));
    q.Top()->Params<S_range_fight_params>()->flags = flags;
    e->RunActions(20);
    EXPECT_EQ(q.main.empty(), flags == 0) << flags;
    EXPECT_FLOAT_EQ(e->tactics.tactic[kTacticRange].boost, -5.0f);
    EXPECT_FLOAT_EQ(e->tactics.tactic[kTacticClose].boost, 5.0f);
  }
  mission->hunts.hunts.clear();
}

}  // namespace fire_actions_test
