// Explosions, debris stones, surface splashes, fires and the burning spots
// the mission keeps, on the combat twin.
#include <gtest/gtest.h>

#include <memory>

#include "game/framework/actor.h"
#include "game/objects/stone.h"
#include "game/world/fire_effect.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "tests/game/world/combat_fixture.h"

namespace mission_test {
namespace {

class ExplosionTest : public CombatTest {
protected:
  // By the time this runs the test body's targets have been destroyed, so both lists are emptied
  // before the base teardown can reach them.
  void TearDown() override {
    // The test's actors live on its stack.
    mission->active_actors.clear();
    mission->idle_actors.clear();
    CombatTest::TearDown();
  }
  // A target of the tick lists at a place.
  std::unique_ptr<Target> Place(int32_t type, const S_vector& at, bool idle = false) {
    // The tick list receives only the raw pointer. The caller must keep the returned owner for as
    // long as the mission may walk its lists.
    auto target = std::make_unique<Target>(type);
    target->frame = AddFrame(Y3DFRAME_DUMMY, "target", at);
    (idle ? mission->idle_actors : mission->active_actors).push_back(target.get());
    return target;
  }
  // Stones for the whole pool, each bound to a visual of its own.
  void GiveStones() {
    // Taken by reference, so the new stone lands in the pool itself. A failed assertion below
    // leaves this helper but not the test that called it.
    for (C_stone*& stone : mission->stone_pool) {
      stone = new C_stone;
      ASSERT_TRUE(stone->SetFrame(driver->CreateVisual(Y3DVISUAL_OBJECT)));
    }
  }
  // A pool stone counts as flying while it is registered with the mission. Each matching pair adds
  // one, so a stone registered twice would show up as a number that is too high.
  int Flying() const {
    int n = 0;
    for (C_stone* s : mission->stone_pool)
      for (C_actor* a : mission->registered_actors) n += a == s;
    return n;
  }
};

// Damage falls off in a straight line with distance: 400 at the centre, 400 x (1 - 5 / 10) = 200
// halfway, and no hit at exactly 10. The halfway target is in the idle list, so both lists have to
// be walked, and the source is spared although it stands at the centre.
TEST_F(ExplosionTest, TheBlastHurtsWhatLiesStrictlyWithinItsRadius) {
  const S_vector centre(0.0f, 1.0f, 0.0f);
  auto source = Place(kActorPlain, centre);
  auto at_centre = Place(kActorPlain, centre);
  auto halfway = Place(kActorPlain, S_vector(0.0f, 1.0f, 5.0f), true);
  auto at_radius = Place(kActorPlain, S_vector(10.0f, 1.0f, 0.0f));
  auto traffic = Place(kActorTrafficCar, S_vector(50.0f, 1.0f, 0.0f));

  mission->Explosion(source.get(), &centre, 10.0f, 400.0f, true, false, false, 18);

  EXPECT_TRUE(source->hits.empty());
  ASSERT_EQ(at_centre->hits.size(), 1u);
  EXPECT_EQ(at_centre->hits[0].kind, kHitExplosion);
  EXPECT_FLOAT_EQ(at_centre->hits[0].amount, 400.0f);
  // An ordinary target is not told who caused the blast, while the traffic car below does receive
  // the source.
  EXPECT_EQ(at_centre->hits[0].attacker, nullptr);
  ASSERT_EQ(halfway->hits.size(), 1u);
  EXPECT_FLOAT_EQ(halfway->hits[0].amount, 200.0f);
  EXPECT_FLOAT_EQ(halfway->hits[0].dir.z, 1.0f);
  EXPECT_FLOAT_EQ(halfway->hits[0].point.y, 1.0f);
  EXPECT_TRUE(at_radius->hits.empty());
  // Traffic judges the blast itself, from any distance.
  ASSERT_EQ(traffic->hits.size(), 1u);
  // At 50 m the car is far outside the radius of 10. It is handed the raw values instead of a
  // reduced hit: the radius in normal.x and the full strength as the amount.
  EXPECT_FLOAT_EQ(traffic->hits[0].normal.x, 10.0f);
  EXPECT_FLOAT_EQ(traffic->hits[0].amount, 400.0f);
  EXPECT_EQ(traffic->hits[0].attacker, source.get());
}

// The wall stands at z 2.5 between the blast at 0 and the actor at 5. A visual child that reaches
// past it exposes the actor, but a dummy child in the same place does not.
TEST_F(ExplosionTest, StaticGeometryShieldsAnActorUnlessAPartIsInPlainView) {
  const S_vector centre(0.0f, 1.0f, 0.0f);
  S_coll_element wall{0, nullptr};
  twin.AddWall(&wall, S_vector(0.0f, 0.0f, 2.5f), S_vector(0.0f, 0.0f, -1.0f));
  struct Case {
    uint32_t child_kind;  // 0: no child
    bool hurt;
  };
  for (const Case& c : {Case{Y3DFRAME_VISUAL, true}, Case{Y3DFRAME_DUMMY, false}, Case{0, false}}) {
    auto behind = Place(kActorPlain, S_vector(0.0f, 1.0f, 5.0f));
    if (c.child_kind) {
      // A part that reaches out in front of the wall.
      Y3D_frame* part = driver->CreateFrame(c.child_kind);
      part->LinkTo(behind->frame);
      // The link keeps the part alive, so the test's own reference can go at once.
      part->Release();
      // Relative to the actor at z 5 this puts the part at 1.5, one metre in front of the wall.
      SetFramePos(part, S_vector(0.0f, 0.0f, -3.5f));
      behind->frame->Update();
    }
    mission->Explosion(nullptr, &centre, 10.0f, 400.0f, true, false, false, 18);
    EXPECT_EQ(behind->hits.size(), c.hurt ? 1u : 0u) << c.child_kind;
    // The target dies at the end of this pass, so its pointer must leave the list before the next
    // blast.
    mission->active_actors.clear();
  }
}

// A chandelier is known by the material in the top byte of its flags, and 0x20 marks one that is
// down. Seen from the centre at height 1, the near one hangs 2 m up and drops, while the far one,
// 4 m up, lies beyond the reach of 3 m.
TEST_F(ExplosionTest, ChandeliersNearTheCentreDropAndWhatIsDownStaysDown) {
  const S_vector centre(0.0f, 1.0f, 0.0f);
  Y3D_frame* lamp = AddFrame(Y3DFRAME_DUMMY, "lamp", S_vector(0.0f, 3.0f, 0.0f));
  const uint32_t chandelier = (kMaterialChandelier << 24) | 0x80;
  S_coll_element near{chandelier, lamp}, far{chandelier, lamp}, down{chandelier | 0x20, lamp};
  S_coll_element glass{(kMaterialGlass << 24) | 0x80, lamp};
  twin.AddWall(&near, S_vector(0.0f, 3.0f, 0.0f), S_vector(0.0f, -1.0f, 0.0f));
  twin.AddWall(&far, S_vector(0.0f, 5.0f, 0.0f), S_vector(0.0f, -1.0f, 0.0f));
  twin.AddWall(&down, S_vector(0.0f, 2.0f, 0.0f), S_vector(0.0f, -1.0f, 0.0f));
  // Only 1 m from the centre, so it is the material and not the distance that leaves its flags
  // unchanged.
  twin.AddWall(&glass, S_vector(1.0f, 1.0f, 0.0f), S_vector(-1.0f, 0.0f, 0.0f));

  mission->Explosion(nullptr, &centre, 10.0f, 400.0f, true, false, false, 18);  // reach 3 m

  EXPECT_EQ(near.flags, chandelier | 0x20);
  EXPECT_EQ(far.flags, chandelier);
  EXPECT_EQ(glass.flags, (kMaterialGlass << 24) | 0x80u);  // breaking is the glass's own
}

TEST_F(ExplosionTest, WithoutDamageTheBlastStillShowsItsEffectMarkSoundAndLight) {
  GiveMarks();
  const S_vector centre(0.0f, 1.0f, 0.0f);
  auto near = Place(kActorPlain, S_vector(1.0f, 1.0f, 0.0f));
  struct Case {
    bool alternative;
    int32_t level2;
    uint32_t effect;
    size_t sounds;
  };
  // The alternative blast emits effect 20 in place of 7. The first case also leaves one sound in
  // the one-shot list and the second leaves none.
  for (const Case& c : {Case{true, 1, 20, 1}, Case{false, 0, 7, 0}}) {
    g_game->GetOptions().SetLevel2(c.level2);
    twin.emitted.clear();
    // Emptied on each pass, so the size checked below counts this blast's sound alone.
    mission->ClearOneShotSounds();
    const int32_t next_mark = mission->next_mark;
    log.Clear();
    mission->Explosion(nullptr, &centre, 10.0f, 400.0f, false, c.alternative, false, 18);
    // The target is 1 m from the centre, well inside the radius, so only the damage switch can
    // have spared it.
    EXPECT_TRUE(near->hits.empty());
    ASSERT_EQ(twin.Emitted(c.effect), 1);
    EXPECT_FLOAT_EQ(twin.emitted[0].position.y, 1.0f);
    EXPECT_EQ(log.Count("C_mission::AddLightFlash"), 1);
    // The scorch mark, kind 1, one metre above the centre, projected down.
    const S_mark& mark = mission->marks[static_cast<size_t>(next_mark)];
    EXPECT_EQ(mission->next_mark, next_mark + 1);
    EXPECT_EQ(mark.visual->GetProjectedTexture(), mission->mark_textures[1]);
    EXPECT_FLOAT_EQ(mark.visual->pos.y, 2.0f);
    EXPECT_EQ(mission->one_shot_sounds.size(), c.sounds);
  }
  // This list is not cleared between the passes, so a single 18 shows that the second blast asked
  // for no sound at all.
  EXPECT_EQ(twin.sounds, std::vector<int32_t>{18});
}

TEST_F(ExplosionTest, DebrisFliesOnlyAtTheFullFirstDetailLevel) {
  GiveStones();
  const S_vector centre(0.0f, 1.0f, 0.0f);
  g_game->GetOptions().SetLevel1(1);
  mission->Explosion(nullptr, &centre, 10.0f, 400.0f, false, false, true, 18);
  EXPECT_EQ(Flying(), 0);

  g_game->GetOptions().SetLevel1(2);
  // Seeding twice with the same value lets the test predict the number of stones, which lies
  // between 8 and 13. This holds only while the count is the first random number the blast draws;
  // an earlier draw in Explosion would break the expectation.
  GameSrand(3);
  const int expected = GameRand() % 6 + 8;
  GameSrand(3);
  mission->Explosion(nullptr, &centre, 10.0f, 400.0f, false, false, true, 18);
  EXPECT_EQ(Flying(), expected);
  EXPECT_EQ(mission->next_stone, expected);
  C_stone* first = mission->stone_pool[0];
  EXPECT_GE(first->flight_speed, 10.0f);
  EXPECT_LE(first->flight_speed, 15.0f);
  EXPECT_GT(first->flight_dir.y, 0.0f);
  EXPECT_FLOAT_EQ(first->pos.y, 1.0f);
  EXPECT_EQ(first->ref_count, 2);  // the pool's and the mission's
}

// The pool is used as a ring. After a full round next_stone is back at 0, and a further throw does
// nothing while that stone is still registered, instead of taking one out of the air or trying the
// next slot.
TEST_F(ExplosionTest, TheThirtyThirdStoneWaitsForTheFirstToLand) {
  GiveStones();
  const S_vector from(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < kStonePoolSize; ++i) mission->ThrowStone(&from, 10.0f, 15.0f);
  EXPECT_EQ(Flying(), kStonePoolSize);
  EXPECT_EQ(mission->next_stone, 0);

  mission->ThrowStone(&from, 10.0f, 15.0f);
  EXPECT_EQ(mission->next_stone, 0);

  // The first lands: it leaves the mission, which lets go of its reference.
  C_stone* first = mission->stone_pool[0];
  mission->DestroyQueuedActor(first);
  // The reference that remains is the pool's, so the stone outlives its flight and can be thrown
  // again.
  EXPECT_EQ(first->ref_count, 1);
  EXPECT_EQ(Flying(), kStonePoolSize - 1);
  mission->ThrowStone(&from, 10.0f, 15.0f);
  EXPECT_EQ(Flying(), kStonePoolSize);
  EXPECT_EQ(mission->next_stone, 1);
}

TEST_F(ExplosionTest, SplashesNeedTheFullThirdDetailLevelAndASurface) {
  S_coll_element floor{0, nullptr};
  twin.AddWall(&floor, S_vector(0.0f, 0.0f, 0.0f), S_vector(0.0f, 1.0f, 0.0f));
  // Slightly above the floor on purpose: the emissions must sit on the surface found below, at
  // height 0, and point along its normal.
  const S_vector point(0.0f, 0.05f, 0.0f);
  g_game->GetOptions().SetLevel3(1);
  mission->SplashSurfaceEffect(&point, 3);
  EXPECT_EQ(twin.Emitted(22), 0);
  g_game->GetOptions().SetLevel3(2);
  mission->SplashSurfaceEffect(&point, 3);
  ASSERT_EQ(twin.Emitted(22), 3);
  for (const CombatTwin::S_emitted& e : twin.emitted) {
    EXPECT_NEAR(e.position.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(e.direction.y, 1.0f);
  }
}

// The fire keeps its place relative to the car's frame, so it moves with the car. With the car at
// x 10 and a local x of 0 the world place is x 10, and the radius 2.5 is stored squared as 6.25.
TEST_F(ExplosionTest, AFireStartsABurningSpotWithItsLightMarkAndSound) {
  GiveMarks();
  Y3D_frame* car = AddFrame(Y3DFRAME_DUMMY, "car", S_vector(10.0f, 0.0f, 0.0f));
  const S_vector on_car(0.0f, 1.0f, 0.0f);
  log.Clear();
  mission->StartFire(&on_car, car, 5000, 2.5f, 50, true);

  ASSERT_EQ(mission->fires.size(), 1u);
  const C_fire_effect& fire = *mission->fires[0];
  EXPECT_EQ(fire.frame, car);
  EXPECT_FLOAT_EQ(fire.position.y, 1.0f);
  EXPECT_FLOAT_EQ(fire.WorldPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(fire.squared_radius, 6.25f);
  EXPECT_EQ(fire.remaining_ms, 5000);
  EXPECT_EQ(twin.Emitted(21), 1);
  EXPECT_EQ(log.Count("C_mission::AddLightFlash"), 1);
  // The scorch mark over the fire's place in the world.
  EXPECT_FLOAT_EQ(mission->marks[0].visual->pos.x, 10.0f);
  // The burning spot's own loop, then the fire's start in the one-shot list.
  EXPECT_EQ(twin.sounds, (std::vector<int32_t>{20, 21}));
  EXPECT_EQ(mission->one_shot_sounds.size(), 1u);
}

// Adds nothing to the explosion fixture; it gives the tests that drive a fire effect directly a
// suite of their own.
class FireTest : public ExplosionTest {};

// The limit is inclusive: 1999 ms burns silently and 2000 ms has a loop. The volume follows the
// time left over the last 2000 ms, so after 100 ms it is 1900 / 2000 = 0.95.
TEST_F(FireTest, ASoundBurnsWithFiresOfTwoSecondsOrMoreAndFadesOverTheLastTwo) {
  for (int32_t duration : {1999, 2000}) {
    twin.sounds.clear();
    twin.stopped.clear();
    C_fire_effect fire;
    fire.Start(S_vector(0.0f, 0.0f, 0.0f), nullptr, duration, 2.0f, 10.0f, false);
    EXPECT_EQ(fire.sound != nullptr, duration == 2000);
    EXPECT_EQ(twin.sounds.size(), duration == 2000 ? 1u : 0u);
    if (fire.sound) {
      EXPECT_EQ(fire.sound->loop, 1);
      EXPECT_TRUE(fire.Tick(100));
      EXPECT_FLOAT_EQ(fire.sound->volume, 0.95f);
    }
    // It burns out: the sound goes and the effect stops.
    EXPECT_FALSE(fire.Tick(2001));
    EXPECT_EQ(fire.sound, nullptr);
    EXPECT_EQ(twin.stopped, std::vector<int32_t>{fire.effect_id});
  }
}

TEST_F(FireTest, AFireHurtsWhatIsStrictlyWithinItsRadiusAndWhatBurns) {
  Y3D_frame* wreck = AddFrame(Y3DFRAME_DUMMY, "wreck", S_vector(0.0f, 0.0f, 0.0f));
  Target burning(kActorCar);
  burning.frame = wreck;
  // Ties the frame to its actor, so that the fire started on this frame below belongs to the
  // burning car.
  LinkFrameToActor(wreck, &burning);
  mission->active_actors.push_back(&burning);
  auto inside = Place(kActorPlain, S_vector(1.0f, 0.0f, 0.0f));
  auto at_radius = Place(kActorPlain, S_vector(0.0f, 0.0f, 2.0f), true);

  for (bool damages : {false, true}) {
    C_fire_effect fire;
    fire.Start(S_vector(0.0f, 0.0f, 0.0f), wreck, 3000, 2.0f, 10.0f, damages);
    // Each fire draws its own interval, between 450 and 549 ms, so the test reads it back instead
    // of assuming a value.
    EXPECT_GE(fire.damage_interval, 450);
    EXPECT_LE(fire.damage_interval, 549);
    // Nothing until the interval has passed.
    EXPECT_TRUE(fire.Tick(fire.damage_interval));
    EXPECT_TRUE(inside->hits.empty());
    // One millisecond past the interval is enough: the elapsed time must exceed it, not just reach
    // it.
    EXPECT_TRUE(fire.Tick(1));
    if (!damages) {
      EXPECT_TRUE(inside->hits.empty());
      EXPECT_TRUE(burning.hits.empty());
      continue;
    }
    // A dying fire hurts less: remaining x 0.001 x strength.
    const float damage = static_cast<float>(fire.remaining_ms) * 0.001f * 10.0f;
    ASSERT_EQ(inside->hits.size(), 1u);
    EXPECT_EQ(inside->hits[0].kind, kHitFire);
    EXPECT_FLOAT_EQ(inside->hits[0].amount, damage);
    EXPECT_TRUE(at_radius->hits.empty());
    // One hit and not two, although the burning car is also in the active list at distance 0.
    ASSERT_EQ(burning.hits.size(), 1u);
    EXPECT_FLOAT_EQ(burning.hits[0].amount, damage);
  }
  // The frame outlives the local actor, so the link between them is cut before the actor goes.
  UnlinkFrameActor(wreck);
  burning.frame = nullptr;
}

}  // namespace
}  // namespace mission_test
