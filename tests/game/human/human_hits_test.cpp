// A person hit: damage by kind and part, death, the repeat filter, the
// reactions and their exceptions, and the obstacle sphere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/human/human.h"
#include "game/presentation/force_feedback.h"
#include "game/rail/railway.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/y3d.h"
#include "tests/support/world_fixture.h"

namespace {

class HumanHitsTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    DefaultManualClock().Set(10000);
    DefaultManualClock().SetReadStep(0);
    GameSrand(7);
  }
  void TearDown() override {
    mission->player = nullptr;
    for (C_human* h : people) {
      h->GameDone();
      h->Release();
    }
    DefaultManualClock().SetReadStep(1);
    WorldTest::TearDown();
  }
  C_human* Person(const S_vector& at = S_vector(0, 0, 0), const S_vector& facing = {0, 0, 1}) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("p" + std::to_string(people.size())).c_str());
    SetFramePos(model, at);
    for (const char* part : {"base", "back1", "back3", "neck"})
      AddFrame(Y3DFRAME_JOINT, part, model);
    model->Update();
    auto* h = new C_human;
    people.push_back(h);
    EXPECT_TRUE(h->SetFrame(model));
    h->GameInit();
    h->alive = 1;
    h->dir = facing;
    h->live[1] = h->params[1] = 100.0f;
    for (int i = 2; i <= 5; ++i) h->live[i] = 20.0f;
    return h;
  }
  bool Shoot(C_human* h, int32_t kind, float damage, int32_t part, C_actor* by = nullptr,
             const S_vector& from_dir = S_vector(0, 0, -1)) {
    const S_vector point = h->pos + S_vector(0, 1, 0);
    return h->Hit(kind, &from_dir, &point, nullptr, damage, by, part, nullptr);
  }
  std::vector<C_human*> people;
};

TEST_F(HumanHitsTest, DamageByKindAndPart) {
  struct Case {
    int32_t kind, part;
    float damage, health, r_arm, l_arm, r_leg, l_leg;
  };
  const Case cases[] = {
      {0, kPartRightArm, 10, 97, 17, 20, 20, 20},
      {0, kPartLeftArm, 10, 97, 20, 17, 20, 20},
      {0, kPartRightLeg, 10, 95, 20, 20, 15, 20},
      {0, kPartLeftLeg, 10, 95, 20, 20, 20, 15},
      {0, kPartHead, 10, 85, 20, 20, 20, 20},
      {0, kPartTorso, 10, 90, 20, 20, 20, 20},
      {1, kPartHead, 10, 90, 20, 20, 20, 20},
      {3, 0, 10, 90, 17, 17, 15, 15},
      {5, 0, 50, 100, 20, 20, 20, 20},
      {6, 0, 10, 90, 20, 20, 20, 20},
      {9, 0, 10, 90, 20, 20, 20, 20},
      {0, kPartRightArm, 100, 70, 0, 20, 20, 20},
  };
  for (const Case& c : cases) {
    C_human* h = Person();
    h->SetNoHitAnim(true);
    EXPECT_TRUE(Shoot(h, c.kind, c.damage, c.part)) << c.kind << "/" << c.part;
    EXPECT_FLOAT_EQ(h->live[1], c.health) << c.kind << "/" << c.part;
    EXPECT_FLOAT_EQ(h->live[3], c.r_arm);
    EXPECT_FLOAT_EQ(h->live[2], c.l_arm);
    EXPECT_FLOAT_EQ(h->live[5], c.r_leg);
    EXPECT_FLOAT_EQ(h->live[4], c.l_leg);
    EXPECT_EQ(h->move.move_state, kMoveStanding) << "no reaction with no_hit_anim";
  }
}

TEST_F(HumanHitsTest, RefusalsAndDeath) {
  C_human* h = Person();
  EXPECT_FALSE(Shoot(h, 0, 50, kPartTorso, h));  // own bullet
  EXPECT_FLOAT_EQ(h->live[1], 100.0f);

  EXPECT_TRUE(Shoot(h, 7, 0, 0));  // instant kill
  EXPECT_EQ(h->alive, 0);
  EXPECT_FLOAT_EQ(h->live[1], 0.0f);
  // Knocked down from ahead: the fall backward, then a dead lying pose.
  EXPECT_EQ(h->move.reaction[0].anim_id, 106);
  EXPECT_TRUE(h->move.reaction[1].anim_id == 109 || h->move.reaction[1].anim_id == 110);
  EXPECT_EQ(h->move.reaction[2].kind, 3);
  // A corpse without a wounded variant takes no further hit.
  EXPECT_FALSE(Shoot(h, 0, 10, kPartTorso));

  C_human* shot = Person(S_vector(5, 0, 0));
  EXPECT_TRUE(Shoot(shot, 0, 200, kPartHead));
  EXPECT_EQ(shot->alive, 0);
  EXPECT_EQ(shot->body.corpse_blood, 1);
}

TEST_F(HumanHitsTest, OneReactionPerFrameAndPer200Ms) {
  C_human* h = Person();
  C_human* attacker = Person(S_vector(0, 0, 10));
  EXPECT_TRUE(Shoot(h, 0, 5, kPartTorso, attacker));
  EXPECT_EQ(h->move.move_state, kMoveReaction);
  EXPECT_EQ(h->move.reaction[0].anim_id, 202);  // from ahead: the front column
  EXPECT_EQ(h->move.reaction[0].time_ms, -250);
  EXPECT_FLOAT_EQ(attacker->weapon.hits_scored, 2.0f);

  h->move.move_state = kMoveStanding;
  h->move.reaction[0].anim_id = 0;
  DefaultManualClock().Set(10100);
  EXPECT_TRUE(Shoot(h, 0, 5, kPartTorso, attacker));
  EXPECT_FLOAT_EQ(h->live[1], 90.0f);  // damage still counts
  EXPECT_EQ(h->move.reaction[0].anim_id, 0);
  EXPECT_EQ(h->move.move_state, kMoveStanding);

  DefaultManualClock().Set(10300);  // later, but the same frame
  EXPECT_TRUE(Shoot(h, 0, 5, kPartTorso, attacker));
  EXPECT_EQ(h->move.reaction[0].anim_id, 0);
}

TEST_F(HumanHitsTest, HitTableColumnsAndPanicPoses) {
  struct Case {
    int32_t part;
    bool crouched, from_front;
    int32_t anim;
  };
  const Case cases[] = {
      {kPartRightArm, false, true, 196}, {kPartRightArm, false, false, 197},
      {kPartLeftArm, true, true, 216},   {kPartRightLeg, false, false, 200},
      {kPartLeftLeg, true, true, 219},   {kPartHead, false, true, 204},
      {kPartHead, true, false, 223},
  };
  for (const Case& c : cases) {
    C_human* h = Person();
    h->move.crouched = c.crouched ? 1 : 0;
    // A hit from ahead travels against the facing.
    EXPECT_TRUE(
        Shoot(h, 0, 1, c.part, nullptr, c.from_front ? S_vector(0, 0, -1) : S_vector(0, 0, 1)));
    EXPECT_EQ(h->move.reaction[0].anim_id, c.anim) << c.part << c.crouched << c.from_front;
  }
  C_human* panicking = Person();
  panicking->anim.anim_state = 65;
  EXPECT_TRUE(Shoot(panicking, 0, 5, kPartTorso));
  EXPECT_FLOAT_EQ(panicking->live[1], 95.0f);
  EXPECT_EQ(panicking->move.move_state, kMoveStanding);
}

// A bullet from a close-range weapon (item flag bit 1) under 3 m kills,
// from 3 to 5 m knocks down as a torso hit; farther, or from another
// weapon, it is the plain arm hit.
TEST_F(HumanHitsTest, CloseRangeWeaponsKillOrKnockDown) {
  constexpr uint16_t kCloseRange = 3, kPlain = 4;
  std::vector<C_record_builder> rows(5, C_record_builder(kItemRecordSize));
  rows[kCloseRange].U32(item_field::kFlags, 0x2);
  g_item_table.Parse(JoinRecords(rows));
  struct Case {
    uint16_t item;
    float apart;
    bool alive;
    int32_t first, second;  // the reaction's first two animations; second 0: none
  };
  const Case cases[] = {
      {kCloseRange, 2.9f, false, 106, 109}, {kCloseRange, 3.0f, true, 106, 111},
      {kCloseRange, 4.9f, true, 106, 111},  {kCloseRange, 5.0f, true, 196, 0},
      {kPlain, 1.0f, true, 196, 0},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    C_human* h = Person(S_vector(x, 0, 0));
    C_human* shooter = Person(S_vector(x, 0, c.apart), S_vector(0, 0, -1));
    x += 20.0f;
    shooter->inventory.hand.item = c.item;
    EXPECT_TRUE(Shoot(h, 0, 10.0f, kPartRightArm, shooter));
    EXPECT_EQ(h->alive != 0, c.alive) << c.item << " at " << c.apart;
    EXPECT_FLOAT_EQ(h->live[1], c.alive ? 97.0f : 0.0f) << c.item << " at " << c.apart;
    EXPECT_EQ(h->move.reaction[0].anim_id, c.first) << c.item << " at " << c.apart;
    if (c.second == 109)  // dead: one of the two lying poses
      EXPECT_TRUE(h->move.reaction[1].anim_id == 109 || h->move.reaction[1].anim_id == 110);
    else if (c.second)
      EXPECT_EQ(h->move.reaction[1].anim_id, c.second);
  }
}

// The player hit in the torso or an arm only flinches with the upper body:
// the overlay by weapon kind, one more for a hit from ahead; his body's
// state and reaction stay. The hit lowers the weapon first, so the raised
// weapon's overlays (228, 230, 232) do not come. Legs and head take the
// full hit animation.
TEST_F(HumanHitsTest, ThePlayerFlinchesInsteadOfReacting) {
  C_human* player = Person();
  mission->player = player;
  struct Case {
    int32_t part, weapon_kind;
    uint8_t ready;
    bool from_ahead;
    int32_t flinch;  // 0: none
    int32_t reaction;
  };
  const Case cases[] = {
      {kPartTorso, 0, 0, false, 226, 0},   {kPartTorso, 0, 0, true, 227, 0},
      {kPartLeftArm, 1, 0, false, 226, 0}, {kPartTorso, 1, 1, false, 226, 0},
      {kPartTorso, 2, 1, false, 234, 0},   {kPartRightArm, 3, 0, true, 235, 0},
      {kPartTorso, 4, 0, false, 0, 0},     {kPartTorso, 7, 1, false, 0, 0},
      {kPartRightLeg, 0, 0, true, 0, 200}, {kPartHead, 0, 0, true, 0, 204},
  };
  for (const Case& c : cases) {
    player->live[1] = 200.0f;
    player->body.hit_stamped = 0;
    player->body.last_flinch = -1;
    player->move.move_state = kMoveStanding;
    player->move.reaction[0].anim_id = 0;
    player->weapon.weapon_kind = c.weapon_kind;
    player->weapon.weapon_ready = c.ready;
    EXPECT_TRUE(Shoot(player, 0, 5.0f, c.part, nullptr,
                      c.from_ahead ? S_vector(0, 0, -1) : S_vector(0, 0, 1)));
    const std::string at = std::to_string(c.part) + "/" + std::to_string(c.weapon_kind);
    if (c.reaction) {
      EXPECT_EQ(player->move.move_state, kMoveReaction) << at;
      EXPECT_EQ(player->move.reaction[0].anim_id, c.reaction) << at;
      EXPECT_EQ(player->body.last_flinch, -1) << at;
    } else {
      EXPECT_EQ(player->move.move_state, kMoveStanding) << at;
      EXPECT_EQ(player->move.reaction[0].anim_id, 0) << at;
      EXPECT_EQ(player->body.last_flinch, c.flinch) << at;
    }
  }
}

// A torso bullet that kills leaves one person in five wounded: dead but
// crawling on in a wounded pose (0 standing, 8 crouched, both hit from
// ahead), which takes no hit until the crawl moves on; then one more hit
// finishes it. The player and head shots are never left wounded.
TEST_F(HumanHitsTest, OneTorsoKillInFiveLeavesTheVictimWounded) {
  int wounded = 0;
  const int kKills = 100;
  for (int i = 0; i < kKills; ++i) {
    C_human* h = Person(S_vector(static_cast<float>(i % 10) * 3.0f, 0, (i / 10) * 3.0f));
    h->move.crouched = i % 2;
    EXPECT_TRUE(Shoot(h, 0, 150.0f, kPartTorso));
    EXPECT_EQ(h->alive, 0);
    if (h->body.death_variant < 0) {
      EXPECT_EQ(h->move.reaction[1].kind, 3) << "an ordinary death";
      continue;
    }
    ++wounded;
    const int32_t variant = h->move.crouched ? 8 : 0;
    EXPECT_EQ(h->body.death_variant, variant);
    EXPECT_EQ(h->dead, 1);
    EXPECT_EQ(h->anim.anim_state, 147 + variant);
    EXPECT_EQ(h->move.reaction[0].anim_id, 147 + variant);
    EXPECT_EQ(h->move.reaction[1].kind, 2) << "crawls on";
    EXPECT_GE(h->body.reaction_repeats, 5);
    EXPECT_LE(h->body.reaction_repeats, 12);
    EXPECT_FALSE(Shoot(h, 0, 10.0f, kPartTorso)) << "still in its first wounded pose";
    h->anim.anim_state = 148 + variant;
    EXPECT_TRUE(Shoot(h, 0, 10.0f, kPartTorso));
    EXPECT_EQ(h->move.reaction[0].anim_id, 150 + variant) << "finished off";
  }
  EXPECT_GE(wounded, 10);
  EXPECT_LE(wounded, 32);

  C_human* player = Person(S_vector(0, 0, -10));
  mission->player = player;
  for (int i = 0; i < 30; ++i) {
    C_human* h = Person(S_vector(static_cast<float>(i) * 3.0f, 0, -20));
    EXPECT_TRUE(Shoot(h, 0, 150.0f, kPartHead));
    EXPECT_LT(h->body.death_variant, 0);
    player->alive = 1;
    player->dead = 0;
    player->live[1] = 1.0f;
    player->body.hit_stamped = 0;
    EXPECT_TRUE(Shoot(player, 0, 150.0f, kPartTorso));
    EXPECT_EQ(player->alive, 0);
    EXPECT_LT(player->body.death_variant, 0);
  }
}

TEST_F(HumanHitsTest, ObstacleSphereAhead) {
  C_human* h = Person(S_vector(0, 0, 10), S_vector(0, 0, 1));
  float t = -5.0f;
  C_actor* hit = nullptr;
  // Straight at it: met ahead.
  EXPECT_TRUE(h->TestObstacle(nullptr, 0, 1, 0, 0, 0, 1, 0.3f, &t, &hit));
  EXPECT_EQ(hit, h);
  EXPECT_GT(t, 0.0f);
  // Beside it: missed; behind the mover: no block either.
  hit = nullptr;
  EXPECT_FALSE(h->TestObstacle(nullptr, 5, 1, 0, 0, 0, 1, 0.3f, &t, &hit));
  EXPECT_FALSE(h->TestObstacle(nullptr, 0, 1, 20, 0, 0, 1, 0.3f, &t, &hit));
  EXPECT_EQ(hit, nullptr);
  // Inside: time 0.
  EXPECT_TRUE(h->TestObstacle(nullptr, 0, 1, 10, 0, 0, 1, 0.3f, &t, &hit));
  EXPECT_FLOAT_EQ(t, 0.0f);
}

TEST_F(HumanHitsTest, SeatedInACarOnlyBulletsAndPushesHurt) {
  C_car* seat_car = new C_car;
  C_human* h = Person();
  h->car.vehicle = seat_car;
  h->car.seat = 0;
  EXPECT_TRUE(Shoot(h, 1, 50, kPartTorso));
  EXPECT_FLOAT_EQ(h->live[1], 100.0f);
  EXPECT_TRUE(Shoot(h, 5, 30, 0));
  EXPECT_FLOAT_EQ(h->live[1], 70.0f);
  EXPECT_TRUE(Shoot(h, 0, 80, kPartHead));  // no part scaling in a seat
  EXPECT_EQ(h->alive, 0);
  EXPECT_FLOAT_EQ(h->live[1], 0.0f);
  EXPECT_EQ(h->move.move_state, kMoveCorpse);
  h->car.vehicle = nullptr;
  h->car.seat = -1;
  seat_car->Release();
}

TEST_F(HumanHitsTest, StruckByVehicles) {
  C_car* striker = new C_car;
  struct Case {
    int32_t type;
    float speed, health;
  };
  const Case cases[] = {
      {kActorCar, 3.0f, 100.0f},         {kActorCar, 10.0f, 68.5f},
      {kActorRailway, 10.0f, 68.5f},     {kActorAirplane, 2.0f, 100.0f},
      {kActorElevatedTrain, 4.0f, 0.0f}, {kActorDetector, 50.0f, 100.0f},
  };
  for (const Case& c : cases) {
    C_human* h = Person();
    striker->type = c.type;
    const S_vector v(0, 0, c.speed), point(0, 1, 0), normal(0, 0, -1);
    h->OnContact(striker, point, v, normal, 0.0f, 0);
    EXPECT_FLOAT_EQ(h->live[1], c.health) << c.type << " at " << c.speed;
  }
  striker->type = kActorCar;
  striker->Release();
}

// A person whose AI memory is led by a chosen actor.
class Remembering : public C_human {
public:
  const C_actor* TopMemoryActor() const override { return top; }
  const C_actor* top = nullptr;
};

// The mission shields the player and class-2 persons while its flag bit 0 is
// set; a kill by the player pays onto the score (500 more for an extra); a
// wingman's health shows on the HUD, at least 1 % while alive.
TEST_F(HumanHitsTest, MissionShieldKillPaymentAndWingmanHealth) {
  C_human* player = Person(S_vector(0, 0, 20));
  mission->player = player;
  mission->flags = 1;
  C_human* guarded = Person(S_vector(2, 0, 0));
  guarded->human_class = 2;
  EXPECT_FALSE(Shoot(guarded, 0, 500, kPartTorso, player));
  EXPECT_FALSE(Shoot(player, 0, 500, kPartTorso, guarded));
  EXPECT_FLOAT_EQ(guarded->live[1], 100.0f);
  mission->flags = 0;

  mission->pay_kills = 1;
  mission->kill_value = 100;
  struct Case {
    int32_t human_class;
    uint8_t extra;
    bool by_player;
    int32_t paid;
  };
  const Case cases[] = {{4, 0, true, 100}, {4, 1, true, 600}, {1, 0, true, 0}, {4, 0, false, 0}};
  for (const Case& c : cases) {
    mission->freeride_score = 0;
    C_human* victim = Person(S_vector(4, 0, 0));
    victim->human_class = c.human_class;
    victim->body.spawned_extra = c.extra;
    EXPECT_TRUE(Shoot(victim, 0, 500, kPartTorso, c.by_player ? player : nullptr));
    EXPECT_EQ(victim->alive, 0);
    EXPECT_EQ(mission->GetFreerideScore(), c.paid) << c.human_class << "/" << int{c.extra};
  }

  C_human* wingman = Person(S_vector(6, 0, 0));
  wingman->hud_indicator = 2;
  wingman->SetNoHitAnim(true);
  Shoot(wingman, 9, 99.9f, 0);
  EXPECT_EQ(wingman->alive, 1);
  EXPECT_EQ(g_hud.status.wingman_health[2], 1);
  Shoot(wingman, 9, 10.0f, 0);
  EXPECT_EQ(g_hud.status.wingman_health[2], 0);
}

// A rider thrown off its truck lands in the world where it was: forward
// along the impact alive, or dead on its back when the impact killed it; the
// hunts on it learn that it is on foot.
TEST_F(HumanHitsTest, FallFromTruckLeavesTheTruckAndFalls) {
  C_truck truck;
  Y3D_frame* tf = AddFrame(Y3DFRAME_DUMMY, "truck");
  SetFramePos(tf, S_vector(10, 0, -15));
  tf->Update();
  truck.frame = tf;
  truck.rider_flag = 1;
  truck.rider_pos = S_vector(0, 1.2f, -2);
  truck.rider_dir = S_vector(1, 0, 0);
  struct Case {
    float damage;
    S_vector impact;
    bool alive;
    int32_t first_a, first_b;
  };
  const Case cases[] = {{10.0f, S_vector(1, 0, 0), true, 114, 114},
                        {10.0f, S_vector(-1, 0, 0), true, 106, 106},
                        {500.0f, S_vector(1, 0, 0), false, 112, 113}};
  for (const Case& c : cases) {
    C_human* h = Person(S_vector(5, 0, -15));
    h->RideTruck(&truck, true);
    ASSERT_EQ(h->car.vehicle, &truck);
    const int32_t sightings = mission->hunts.sightings_updated;
    h->FallFromTruck(c.impact, c.damage);
    EXPECT_EQ(h->car.vehicle, nullptr);
    EXPECT_EQ(mission->hunts.sightings_updated, sightings + 1) << "the hunts hear of it";
    EXPECT_TRUE(truck.riders.empty());
    EXPECT_NE(h->GetFrame()->GetParent(), tf);
    EXPECT_NEAR(h->pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(h->pos.z, -17.0f, 1e-4f);
    EXPECT_EQ(h->alive != 0, c.alive);
    const int32_t first = h->move.reaction[0].anim_id;
    EXPECT_TRUE(first == c.first_a || first == c.first_b) << first;
  }
  // Seated riders and persons on foot do not fall.
  C_human* walker = Person(S_vector(0, 0, 0));
  walker->FallFromTruck(S_vector(1, 0, 0), 500.0f);
  EXPECT_EQ(walker->alive, 1);
}

TEST_F(HumanHitsTest, CanHurtByGroups) {
  Remembering& a = *new Remembering;
  C_human& b = *new C_human;
  struct Case {
    int32_t from_class, to_class;
    bool hurts;
  };
  const Case cases[] = {
      {0, 4, true},        {8, 0, true},              // no class on one side
      {1, 1, true},        {1, 2, true},              // group 0 hurts everyone
      {2, 2, false},       {4, 4, false},             // own group
      {8, 16, false},      {16, 8, false},            // groups 3 and 4
      {8, 32, true},       {1 << 11, 1 << 11, true},  // past the table
      {0x28, 0x50, false},                            // lowest bits: 3 and 4
  };
  for (const Case& c : cases) {
    a.human_class = c.from_class;
    b.human_class = c.to_class;
    EXPECT_EQ(C_human::CanHurt(&a, &b), c.hurts) << c.from_class << "->" << c.to_class;
  }
  // Group 1 hurts group 0 only while the target leads its memory.
  a.human_class = 2;
  b.human_class = 1;
  EXPECT_FALSE(C_human::CanHurt(&a, &b));
  a.top = &b;
  EXPECT_TRUE(C_human::CanHurt(&a, &b));
  a.Release();
  b.Release();
}

}  // namespace

// The player feels a hit: the gain grows with the damage between 0.2 and 1,
// scaled by the on-foot gain option, along the hit's horizontal direction.
TEST_F(HumanHitsTest, ThePlayerFeelsTheHit) {
  C_force_feedback& ff = g_game->force_feedback;
  ff.human_effects_bound = 1;
  C_human::CreateSharedEffects();
  const float option = g_profile.Options().hit_jump_value;
  g_profile.Options().hit_jump_value = 0.5f;
  C_human* player = Person(S_vector(0, 0, 0));
  mission->player = player;
  const C_ff_effect* hit = ff.Find(g_human_effects.hit);
  ASSERT_NE(hit, nullptr);
  struct Case {
    float damage;
    S_vector dir;
    float gain, angle;
  };
  const Case cases[] = {
      {15.0f, S_vector(1, 0, 0), 0.25f, 1.5707964f},
      {3.0f, S_vector(0, 0, -1), 0.1f, 3.1415927f},
      {90.0f, S_vector(-1, 0, 0), 0.5f, 4.712389f},
  };
  for (const Case& c : cases) {
    player->live[1] = 100.0f;
    EXPECT_TRUE(Shoot(player, 9, c.damage, 0, nullptr, c.dir));
    EXPECT_NEAR(hit->gain, c.gain, 1e-5f) << c.damage;
    EXPECT_NEAR(hit->direction, c.angle, 1e-5f) << c.damage;
  }
  // Another person's hit is not felt.
  C_human* other = Person(S_vector(3, 0, 0));
  Shoot(other, 9, 60.0f, 0);
  EXPECT_NEAR(hit->gain, 0.5f, 1e-5f);
  g_profile.Options().hit_jump_value = option;
  C_human::DeleteSharedEffects();
}

// A hit cuts a transfer short: its completion runs at once. A car's get-out
// leaves the person standing free of the car; a rail boarding links it into
// the train, a rail leaving puts it back into the world.
TEST_F(HumanHitsTest, AHitEndsATransfer) {
  C_car* left_car = new C_car;
  C_human* h = Person();
  h->car.pending_vehicle = left_car;
  h->car.seat = 1;
  h->car.transfer = 5;
  h->move.fall_speed = 0.0f;
  EXPECT_TRUE(Shoot(h, 9, 5.0f, 0));
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.pending_vehicle, nullptr);
  EXPECT_EQ(h->car.seat, -1);
  EXPECT_FLOAT_EQ(h->move.fall_speed, 0.1f);  // the get-out's completion ran
  left_car->Release();

  C_railway train;
  Y3D_frame* tf = AddFrame(Y3DFRAME_DUMMY, "train");
  SetFramePos(tf, S_vector(0, 0, 5));
  tf->Update();
  train.frame = tf;
  const S_vector at = h->pos;
  h->car.pending_vehicle = &train;
  h->car.rail_place = 0;
  h->car.transfer = 3;
  EXPECT_TRUE(Shoot(h, 9, 5.0f, 0));
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.pending_vehicle, nullptr);
  EXPECT_EQ(h->car.vehicle, &train);
  EXPECT_EQ(h->GetFrame()->GetParent(), tf);
  EXPECT_NEAR(h->pos.z, at.z - 5.0f, 1e-4f) << "in the train's coordinates";
  h->car.transfer = 4;
  EXPECT_TRUE(Shoot(h, 9, 5.0f, 0));
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_NE(h->GetFrame()->GetParent(), tf);
  EXPECT_NEAR(h->pos.z, at.z, 1e-4f);
}
