// Shots and bullet flight: what FireShot queues and makes heard, how a bullet
// flies, meets the moving objects and what it leaves at its end, on the
// combat twin's walls and spheres.
#include <gtest/gtest.h>

#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "tests/game/world/combat_fixture.h"

namespace mission_test {
namespace {

// Fires shots at the combat twin's walls and balls. Apart from the camera test, everything happens
// on the line x = 0, y = 1 along +z, so a z value reads directly as metres flown.
class ShotTest : public CombatTest {
protected:
  void SetUp() override {
    CombatTest::SetUp();
    // The loop variable is a reference to the pointer, so each new sound is stored in the
    // mission's own pool.
    for (Y3D_sound*& s : mission->sound_pool)
      s = static_cast<Y3D_sound*>(driver->CreateFrame(Y3DFRAME_SOUND));
  }

  // A shot from (0, 1, 0) along +z.
  S_shot_request Shot(float range, float damage, C_actor* shooter = nullptr, int32_t pellets = 0) {
    S_shot_request r;
    r.shooter = shooter;
    r.origin = S_vector(0.0f, 1.0f, 0.0f);
    // The segment is direction and length in one vector: its length is the range of the shot.
    r.segment = S_vector(0.0f, 0.0f, range);
    r.damage = damage;
    r.pellets = pellets;
    return r;
  }

  // A ball for an actor at z on the line of fire.
  S_coll_volume* Ball(C_actor* owner, float z, Y3D_frame* frame = nullptr, float radius = 0.5f) {
    // Each volume is allocated on its own, so the pointers given to the twin stay valid when the
    // vector grows.
    volumes.push_back(std::make_unique<S_coll_volume>());
    S_coll_volume* v = volumes.back().get();
    v->owner = owner;
    v->frame = frame;
    // With the default radius of 0.5 the near side of a ball at z = 10 lies at 9.5, which is where
    // a bullet meets it.
    twin.AddBall(v, S_vector(0.0f, 1.0f, z), radius);
    return v;
  }

  std::vector<std::unique_ptr<S_coll_volume>> volumes;
};

TEST_F(ShotTest, FireShotQueuesABulletPerPelletAndMakesItHeard) {
  Target shooter(kActorPlain);
  // Pellets 0 and 1 both fire one bullet with the whole damage.
  for (int32_t pellets : {0, 1}) {
    // The shots are never flown here, so the one from the previous round would still be queued.
    mission->shots_in_flight.clear();
    EXPECT_TRUE(mission->FireShot(Shot(20.0f, 30.0f, &shooter, pellets)));
    ASSERT_EQ(mission->shots_in_flight.size(), 1u);
    const S_flying_shot& s = mission->shots_in_flight[0];
    EXPECT_FLOAT_EQ(s.segment.z, 20.0f);
    EXPECT_FLOAT_EQ(s.range, 20.0f);
    EXPECT_FLOAT_EQ(s.damage, 30.0f);
    EXPECT_EQ(s.shooter, &shooter);
    EXPECT_EQ(s.static_hit, 0);
    EXPECT_EQ(s.impact_sound, -1);
  }
  // Four pellets share the damage and spread round the line, at most 5% of
  // the range to each side, drawing two random numbers each.
  mission->shots_in_flight.clear();
  // The seed is set so that the same shot can be replayed below and its use of random numbers
  // counted.
  GameSrand(7);
  mission->FireShot(Shot(20.0f, 30.0f, &shooter, 4));
  ASSERT_EQ(mission->shots_in_flight.size(), 4u);
  for (const S_flying_shot& s : mission->shots_in_flight) {
    // 30 shared by four pellets is 7.5 each. The spread limit of 5% of 20 m gives the 1.0 checked
    // for x and y.
    EXPECT_FLOAT_EQ(s.damage, 7.5f);
    EXPECT_FLOAT_EQ(s.segment.z, 20.0f);
    EXPECT_LE(std::fabs(s.segment.x), 1.0f);
    EXPECT_LE(std::fabs(s.segment.y), 1.0f);
  }
  EXPECT_NE(mission->shots_in_flight[0].segment.x, mission->shots_in_flight[1].segment.x);
  // Eight numbers are drawn by hand and the ninth is remembered. After the same seed and one shot
  // of four pellets, the next number must be that ninth one, which proves two draws per pellet.
  GameSrand(7);
  for (int i = 0; i < 8; ++i) GameRand();
  const int after_eight = GameRand();
  GameSrand(7);
  mission->FireShot(Shot(20.0f, 30.0f, &shooter, 4));
  EXPECT_EQ(GameRand(), after_eight);

  // Enemies can hear the shot 50 m away; its source is the shooter.
  const S_noise_slot& heard = mission->noise.slots[mission->noise.written];
  // noise.written is the index of the latest noise, so this slot belongs to the last shot fired.
  EXPECT_EQ(heard.kind, kNoiseShot);
  EXPECT_EQ(heard.source, &shooter);
  EXPECT_FLOAT_EQ(heard.range, 50.0f);
  EXPECT_FLOAT_EQ(heard.loudness, 1.0f);
}

TEST_F(ShotTest, TheStaticHitIsResolvedWhenTheShotIsFired) {
  struct Case {
    uint32_t material;
    uint32_t kind_bits;  // 0x80: the element carries its frame
    bool breakable;
  };
  // Bits 0x80 and 0x40 both let the element's frame count. Glass and chandeliers then become
  // breakable, while material 2 does not even with a frame.
  const Case cases[] = {
      {2, 0x80, false},
      {kMaterialGlass, 0x80, true},
      {kMaterialChandelier, 0x40, true},
      {kMaterialGlass, 0x00, false},  // no frame to break
  };
  // The arguments are the material, its impact sound, its mark texture and its effect. The wall
  // test further down reads them back one by one.
  SetMaterial(2, 77, 2, 5);
  SetMaterial(kMaterialGlass, 88, 5, -1);
  Y3D_frame* pane = AddFrame(Y3DFRAME_DUMMY, "pane", S_vector(0.0f, 1.0f, 10.0f));
  for (const Case& c : cases) {
    // The material sits in the top byte of the flags and the kind bits in the low byte.
    S_coll_element wall{(c.material << 24) | c.kind_bits, pane};
    twin.walls.clear();
    twin.AddWall(&wall, S_vector(0.0f, 0.0f, 10.0f), S_vector(0.0f, 0.0f, -1.0f));
    // Shots stay queued because nothing flies them here. Without this, at(0) would return the shot
    // of the previous case, with a pointer to a wall that is gone.
    mission->shots_in_flight.clear();
    mission->FireShot(Shot(20.0f, 30.0f));
    const S_flying_shot& s = mission->shots_in_flight.at(0);
    EXPECT_EQ(s.static_hit, 1);
    EXPECT_EQ(s.static_element, &wall);
    EXPECT_FLOAT_EQ(s.segment.z, 10.0f) << "the bullet ends at the wall";
    EXPECT_FLOAT_EQ(s.range, 20.0f) << "the range stays the shot's";
    EXPECT_EQ(s.material, c.material);
    // The chandelier's material was given no entry above, so its sound is 0, which differs from
    // the -1 of a shot that meets no wall.
    EXPECT_EQ(s.impact_sound, c.material == 2 ? 77 : (c.material == kMaterialGlass ? 88 : 0));
    EXPECT_EQ(s.breakable_frame, c.breakable ? pane : nullptr) << c.material;
  }
}

TEST_F(ShotTest, MuzzleFlashesNeedAnEffectAndTheThirdDetailLevel) {
  Y3D_frame* muzzle = AddFrame(Y3DFRAME_DUMMY, "muzzle", S_vector(0.0f, 1.0f, 0.0f));
  struct Case {
    int32_t effect;
    int32_t level3;
    int flashes;
  };
  // One flash with effect 3 at level 1, none when the level drops to 0, and none for effect 0
  // however high the level is.
  for (const Case& c : {Case{3, 1, 1}, Case{3, 0, 0}, Case{0, 2, 0}}) {
    g_game->GetOptions().SetLevel3(c.level3);
    twin.emitted.clear();
    S_shot_request r = Shot(20.0f, 1.0f);
    r.muzzle_effect = c.effect;
    r.muzzle_frame = muzzle;
    mission->FireShot(r);
    ASSERT_EQ(static_cast<int>(twin.emitted.size()), c.flashes);
    if (c.flashes) {
      EXPECT_EQ(twin.emitted[0].type, 3u);
      EXPECT_EQ(twin.emitted[0].parent, muzzle);
      // The segment is 20 m long, but the emitter gets a direction of length 1.
      EXPECT_FLOAT_EQ(twin.emitted[0].direction.z, 1.0f);
    }
  }
}

TEST_F(ShotTest, DamageFallsFromAThirdOfTheRangeAndIsNeverBelowNothing) {
  struct Case {
    float distance;
    float damage;
  };
  // Past a third of the range the factor is 1 - (distance / range - 0.33) / 0.66. For 60 of 90
  // that is 1 - 30.3 / 59.4, about 0.49, so about 44 is left. At 30 the formula alone would give
  // 89.5, so the full 90 shows that it does not apply yet.
  const Case cases[] = {
      {0.0f, 90.0f},
      {30.0f, 90.0f},                           // a third of the range: still full
      {60.0f, 90.0f * (1.0f - 30.3f / 59.4f)},  // two thirds
      {90.0f, 0.0f},                            // the range: 1 - 0.67 / 0.66 would be below 0
      {91.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ShotDamageAt(90.0f, c.distance, 90.0f), c.damage, 1e-3f) << c.distance;
}

TEST_F(ShotTest, ABulletFliesAt300MetresASecondUntilItsSegmentEnds) {
  mission->FireShot(Shot(20.0f, 30.0f));
  mission->UpdateShots(10);
  ASSERT_EQ(mission->shots_in_flight.size(), 1u);
  // 300 m/s is 0.3 m per millisecond: 10 ms make 3 m, and 50 ms more make 18 m.
  EXPECT_NEAR(mission->shots_in_flight[0].position.z, 3.0f, 1e-4f);
  mission->UpdateShots(50);
  ASSERT_EQ(mission->shots_in_flight.size(), 1u);
  EXPECT_NEAR(mission->shots_in_flight[0].position.z, 18.0f, 1e-4f);
  // The step that passes the end ends the bullet at the segment's end.
  mission->UpdateShots(50);
  // Another 15 m would reach 33 m, beyond the 20 m segment. The bullet is removed and does not fly
  // past its range.
  EXPECT_TRUE(mission->shots_in_flight.empty());
}

TEST_F(ShotTest, APersonsBulletPassesItsOwnVolumes) {
  struct Case {
    bool own_volume_listed;
    size_t target_hits;
  };
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    Person shooter;
    Target train(kActorRailway);
    // The balls of the previous case belong to actors that no longer exist, so they must go before
    // the twin is asked again.
    twin.balls.clear();
    // The bullet starts inside the shooter's own volume.
    S_coll_volume* own = Ball(&shooter, 0.0f);
    // Only volumes listed in the shooter's body are skipped. When its own ball is not listed, the
    // bullet ends there and never reaches the train.
    if (c.own_volume_listed) shooter.body.volumes.push_back(own);
    Ball(&train, 10.0f);
    mission->FireShot(Shot(60.0f, 30.0f, &shooter));
    mission->UpdateShots(50);  // 15 m: a quarter of the range, full damage
    EXPECT_TRUE(mission->shots_in_flight.empty());
    ASSERT_EQ(train.hits.size(), c.target_hits);
    if (c.target_hits) {
      EXPECT_FLOAT_EQ(train.hits[0].amount, 30.0f);
      EXPECT_EQ(train.hits[0].attacker, &shooter);
      // The ball's centre is at 10 and its radius is 0.5, so the bullet enters it at 9.5.
      EXPECT_NEAR(train.hits[0].point.z, 9.5f, 1e-4f);
    }
    shooter.body.volumes.clear();  // the fixture owns the ball
  }
}

TEST_F(ShotTest, EachKindOfActorIsHitInItsOwnWay) {
  g_game->GetOptions().SetLevel3(1);
  Target shooter(kActorPlain);
  Y3D_frame* element = AddFrame(Y3DFRAME_DUMMY, "element", S_vector(0.0f, 1.0f, 10.0f));
  Y3D_frame* plain = AddFrame(Y3DFRAME_MODEL, "plain", S_vector(0.0f, 1.0f, 10.0f));
  struct Case {
    int32_t type;
    Y3D_frame* frame;
    S_vector dir;  // as the actor is given it
    Y3D_frame* passed;
    int32_t sound;
  };
  // In 50 ms a bullet moves 15 m. Crowds and gulls are given this whole step as the hit direction,
  // while trains and detectors get the unit direction.
  const S_vector step(0.0f, 0.0f, 15.0f), d(0.0f, 0.0f, 1.0f);
  const Case cases[] = {
      {kActorCrowd, element, step, element, -1},
      {kActorGulls, element, step, element, -1},
      {kActorRailway, element, d, element, -1},
      {kActorDetector, element, d, element, -1},  // a detector's dummy frame: as a train
  };
  for (const Case& c : cases) {
    Target target(c.type);
    // Each target lives for one round only, so its ball is removed before the next target takes
    // its place.
    twin.balls.clear();
    twin.sounds.clear();
    Ball(&target, 10.0f, c.frame);
    mission->FireShot(Shot(60.0f, 30.0f, &shooter));
    mission->UpdateShots(50);
    ASSERT_EQ(target.hits.size(), 1u) << c.type;
    const S_taken_hit& h = target.hits[0];
    EXPECT_EQ(h.kind, kHitBullet);
    EXPECT_FLOAT_EQ(h.dir.z, c.dir.z) << c.type;
    EXPECT_EQ(h.frame, c.passed) << c.type;
    EXPECT_EQ(h.part, 0);
    EXPECT_TRUE(twin.sounds.empty()) << c.type;
  }

  // A person: hit in its limb with the bullet's direction, bleeding, with
  // the sound of a hit person; limb 0 lets the bullet through.
  for (int32_t limb : {4, 0}) {
    Person person;
    twin.balls.clear();
    twin.emitted.clear();
    twin.sounds.clear();
    // The twin answers with this limb when the bullet meets a person.
    twin.limb = limb;
    Ball(&person, 10.0f, element);
    mission->shots_in_flight.clear();
    mission->FireShot(Shot(60.0f, 30.0f, &shooter));
    mission->UpdateShots(50);
    if (limb) {
      ASSERT_EQ(person.hits.size(), 1u);
      EXPECT_EQ(person.hits[0].part, 4);
      EXPECT_EQ(person.hits[0].frame, nullptr);
      EXPECT_FLOAT_EQ(person.hits[0].dir.z, 1.0f);
      // Effect 0 is the blood, emitted once, and 25 is the sound of a hit person.
      EXPECT_EQ(twin.Emitted(0), 1);
      EXPECT_EQ(twin.sounds, std::vector<int32_t>{25});
      EXPECT_TRUE(mission->shots_in_flight.empty());
    } else {
      EXPECT_TRUE(person.hits.empty());
      EXPECT_EQ(mission->shots_in_flight.size(), 1u) << "flies on";
    }
  }
  twin.limb = 1;

  // Anything else is met by a ray test against its frame; a car sounds as a car.
  AddBoxVisual(driver, plain, "plain.body", S_vector(-1.0f, -1.0f, -0.5f),
               S_vector(1.0f, 1.0f, 0.5f));
  // The ray test works in world space, so the box must have its world position before a shot is
  // fired.
  plain->Update();
  for (int32_t type : {kActorCar, kActorPhysObject}) {
    Target car(type);
    car.material = 2;
    SetMaterial(2, 61, 0, -1);
    twin.balls.clear();
    twin.sounds.clear();
    // The ball reaches only to 8.5 and serves to find the actor. The hit point comes from the box,
    // whose front lies at 10 - 0.5 = 9.5.
    Ball(&car, 8.0f, plain);
    // The bullet that limb 0 let through is still in flight and would otherwise be updated along
    // with the new one.
    mission->shots_in_flight.clear();
    mission->FireShot(Shot(60.0f, 30.0f, &shooter));
    mission->UpdateShots(50);
    ASSERT_EQ(car.hits.size(), 1u);
    EXPECT_NEAR(car.hits[0].point.z, 9.5f, 1e-4f) << "where the ray meets the body";
    EXPECT_NEAR(car.hits[0].normal.z, -1.0f, 1e-4f);
    // The actor is given the visual that the ray met, not the model frame its volume refers to.
    EXPECT_EQ(car.hits[0].frame->GetType(), Y3DFRAME_VISUAL);
    // A car has its fixed sound 26 whatever its material. Another object uses the sound of its
    // material, here 61.
    EXPECT_EQ(twin.sounds, std::vector<int32_t>{type == kActorCar ? 26 : 61});
  }
}

TEST_F(ShotTest, BulletHolesGoIntoWhatWasHitButNotIntoHolesOrDogs) {
  GiveBulletHoles();
  Target shooter(kActorPlain);
  Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "car", S_vector(0.0f, 1.0f, 10.0f));
  Y3D_visual* body = AddBoxVisual(driver, model, "car.body", S_vector(-1.0f, -1.0f, -0.5f),
                                  S_vector(1.0f, 1.0f, 0.5f));
  model->Update();
  // At the first detail level 0 nothing is holed.
  {
    g_game->GetOptions().SetLevel1(0);
    Target car(kActorCar);
    Ball(&car, 9.0f, model);
    mission->FireShot(Shot(60.0f, 30.0f, &shooter));
    mission->UpdateShots(50);
    EXPECT_EQ(car.hits.size(), 1u);
    // The car still takes the hit, but no hole is taken from the pool, so its index stays and the
    // first hole has no parent.
    EXPECT_EQ(mission->next_bullet_hole, 0);
    EXPECT_EQ(mission->bullet_hole_pool[0]->GetParent(), nullptr);
    g_game->GetOptions().SetLevel1(2);
  }
  struct Case {
    int32_t type;
    bool holed;
  };
  for (const Case& c : {Case{kActorCar, true}, Case{kActorDog, false}}) {
    Target target(c.type);
    // The ball from the block above belongs to a car that is already gone.
    twin.balls.clear();
    Ball(&target, 9.0f, model);
    const int32_t next = mission->next_bullet_hole;
    mission->FireShot(Shot(60.0f, 30.0f, &shooter));
    mission->UpdateShots(50);
    ASSERT_EQ(target.hits.size(), 1u);
    // A dog goes through the same ray test as a car and gets the same frame. Only the hole is left
    // out.
    EXPECT_EQ(target.hits[0].frame, body);
    EXPECT_EQ(mission->next_bullet_hole, c.holed ? next + 1 : next) << c.type;
    if (c.holed) {
      Y3D_visual* hole = mission->bullet_hole_pool[static_cast<size_t>(next)];
      EXPECT_EQ(hole->GetParent(), body);
      // The front of the body is at 9.5 and the hole sits 0.02 before it, which also puts it in
      // the path of the next bullet.
      EXPECT_NEAR(hole->GetWorldPos().z, 9.48f, 1e-4f);
    }
  }

  // The hole now sits in front of the body: a bullet meeting it passes the
  // hole's parent to the hit and makes no new hole.
  Target car(kActorCar);
  twin.balls.clear();
  Ball(&car, 9.0f, model);
  const int32_t next = mission->next_bullet_hole;
  mission->FireShot(Shot(60.0f, 30.0f, &shooter));
  mission->UpdateShots(50);
  ASSERT_EQ(car.hits.size(), 1u);
  // The ray meets the hole first. Reporting the hole itself would name a decoration as the part
  // that was hit, so its parent is passed on.
  EXPECT_EQ(car.hits[0].frame, body);
  EXPECT_EQ(mission->next_bullet_hole, next);

  // Frames going away take the holes below them out of the scene.
  Y3D_visual* hole = mission->bullet_hole_pool[0];
  mission->StopLinkedSounds(AddFrame(Y3DFRAME_DUMMY, "elsewhere", S_vector(0.0f, 0.0f, 0.0f)));
  EXPECT_EQ(hole->GetParent(), body);
  // The hole hangs two levels down, below the body that is below the model, so the search must
  // cover the whole subtree. The unrelated frame above left it in place.
  mission->StopLinkedSounds(model);
  EXPECT_EQ(hole->GetParent(), nullptr);
}

TEST_F(ShotTest, AWallHitLeavesAMarkAnEffectAndASoundAsTheDetailLevelsAllow) {
  GiveMarks();
  GiveBulletHoles();
  SetMaterial(2, 77, 3, 5);
  // Material 2 with no kind bits and no frame, so nothing can break and the plain wall path is
  // taken.
  S_coll_element wall{2u << 24, nullptr};
  twin.AddWall(&wall, S_vector(0.0f, 0.0f, 10.0f), S_vector(0.0f, 0.0f, -1.0f));
  struct Case {
    int32_t level1, level3;
    bool mark, effect;
  };
  const Case cases[] = {
      {1, 1, true, true},
      {0, 1, false, true},  // no marks and no holes
      {1, 0, true, false},  // no effects
  };
  for (const Case& c : cases) {
    g_game->GetOptions().SetLevel1(c.level1);
    g_game->GetOptions().SetLevel3(c.level3);
    twin.emitted.clear();
    twin.sounds.clear();
    // Remembered before the shot, as it is the index of the mark the shot will use if it leaves
    // one.
    const int32_t next_mark = mission->next_mark;
    mission->FireShot(Shot(20.0f, 30.0f));
    mission->UpdateShots(50);
    ASSERT_TRUE(mission->shots_in_flight.empty());
    EXPECT_EQ(mission->next_mark != next_mark, c.mark) << c.level1;
    if (c.mark) {
      const S_mark& m = mission->marks[static_cast<size_t>(next_mark)];
      // The mark lies 0.005 in front of the wall at 10, on the side the bullet came from.
      EXPECT_NEAR(m.visual->pos.z, 9.995f, 1e-4f);
      EXPECT_EQ(m.visual->GetProjectedTexture(), mission->mark_textures[3]);
    }
    EXPECT_EQ(twin.Emitted(5), c.effect ? 1 : 0);
    // The sound depends on neither level, so it is expected in each case.
    EXPECT_EQ(twin.sounds, std::vector<int32_t>{77});
  }
}

TEST_F(ShotTest, ChandeliersFallGlassBreaksAndCityObjectsAreKnockedOver) {
  GiveMarks();
  GiveBulletHoles();
  Y3D_frame* lamp = AddFrame(Y3DFRAME_DUMMY, "lamp", S_vector(0.0f, 1.0f, 10.0f));
  struct Case {
    uint32_t flags;
    uint32_t flags_after;
    int knocks;
  };
  // Bit 0x20 marks an element that has fallen. A shot chandelier gains it, glass keeps its flags,
  // and a city object that already has it is not knocked again.
  const Case cases[] = {
      {(kMaterialChandelier << 24) | 0x80, (kMaterialChandelier << 24) | 0x80 | 0x20, 0},
      {(kMaterialGlass << 24) | 0x80, (kMaterialGlass << 24) | 0x80, 0},
      {(2u << 24) | kCollElementCityObject, (2u << 24) | kCollElementCityObject, 1},
      // Fallen already: nothing more.
      {(2u << 24) | kCollElementCityObject | 0x20, (2u << 24) | kCollElementCityObject | 0x20, 0},
  };
  for (const Case& c : cases) {
    S_coll_element element{c.flags, lamp};
    twin.walls.clear();
    twin.AddWall(&element, S_vector(0.0f, 0.0f, 10.0f), S_vector(0.0f, 0.0f, -1.0f));
    const int32_t next_mark = mission->next_mark;
    // Cleared for each case, so the count below covers this shot alone.
    log.Clear();
    mission->FireShot(Shot(20.0f, 30.0f));
    mission->UpdateShots(50);
    EXPECT_EQ(element.flags, c.flags_after);
    // The flags of a city object do not change in this test, so the logged call is what shows that
    // it was knocked over.
    EXPECT_EQ(log.Count("C_mission::KnockCityObject"), c.knocks);
    // What breaks or falls takes no mark.
    if ((c.flags >> 24) != 2) {
      // The index of the next mark has not moved, so none was used up.
      EXPECT_EQ(mission->next_mark, next_mark);
    }
  }
}

TEST_F(ShotTest, ABulletEndsWhenTheCollisionWorldForgetsWhatToSkip) {
  Target shooter(kActorPlain);
  // The false makes this target turn the bullet down. It still records the hit, which is why hits
  // are counted below.
  Target refusing(kActorRailway, false);
  Ball(&refusing, 10.0f);
  // The twin now reports the same actor again although it was asked to skip it.
  twin.honour_ignored = false;
  mission->FireShot(Shot(60.0f, 30.0f, &shooter));
  mission->UpdateShots(50);
  EXPECT_TRUE(mission->shots_in_flight.empty());
  EXPECT_EQ(refusing.hits.size(), 1u);
  // The first query finds the refusing actor and the second finds it again. The bullet ends there,
  // because going on asking would never finish.
  EXPECT_EQ(twin.object_queries, 2);

  // A careful world skips the refusing actor, and the bullet flies on.
  twin.honour_ignored = true;
  // Only the query count starts again. The target's hits keep adding up, so the 2 expected below
  // is one from each shot.
  twin.object_queries = 0;
  mission->FireShot(Shot(60.0f, 30.0f, &shooter));
  mission->UpdateShots(50);
  EXPECT_EQ(mission->shots_in_flight.size(), 1u);
  EXPECT_EQ(refusing.hits.size(), 2u);
  EXPECT_EQ(twin.object_queries, 2);
}

TEST_F(ShotTest, ABulletPassingNearTheCameraWhistles) {
  Y3D_camera* camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
  camera->LinkTo(g_game->GetScene()->GetPrimarySector());
  g_game->GetScene()->SetCamera(camera);
  // Drops the test's own reference. The camera is still moved below, so it relies on the
  // references held by the scene and its sector.
  camera->Release();
  for (S_whiz_sound& w : mission->whiz_sounds) {
    w.sound = static_cast<Y3D_sound*>(driver->CreateFrame(Y3DFRAME_SOUND));
    // -1 means that no whistle is waiting in this slot.
    w.ms = -1;
  }
  struct Case {
    int32_t level2;
    S_vector camera;
    int32_t ms;  // -1: silent
  };
  // The bullet needs 30 / 300 s = 100 ms to come level with the camera, and that is the delay set.
  // The other cases each change one thing: the second detail level, the distance aside or the
  // distance along the path.
  const Case cases[] = {
      {2, S_vector(3.0f, 1.0f, 30.0f), 100},  // 30 m along, 3 m aside
      {1, S_vector(3.0f, 1.0f, 30.0f), -1},
      {2, S_vector(11.0f, 1.0f, 30.0f), -1},  // too far aside
      {2, S_vector(3.0f, 1.0f, 12.0f), -1},   // too near the muzzle
  };
  for (const Case& c : cases) {
    g_game->GetOptions().SetLevel2(c.level2);
    SetFramePos(camera, c.camera);
    camera->Update();
    // Silences what the previous case started, so a delay found below was set by this shot.
    for (S_whiz_sound& w : mission->whiz_sounds) w.ms = -1;
    mission->FireShot(Shot(100.0f, 1.0f));
    // UpdateShots is not called: the whistle is decided when the shot is fired, and each slot must
    // hold the expected delay.
    for (const S_whiz_sound& w : mission->whiz_sounds) {
      EXPECT_EQ(w.ms, c.ms) << c.camera.x << " " << c.camera.z;
      if (c.ms >= 0) {
        // The sound is placed level with the camera along the bullet's path, 30 m from the muzzle.
        EXPECT_NEAR(w.sound->GetWorldPos().z, 30.0f, 1e-3f);
      }
    }
  }
}

}  // namespace
}  // namespace mission_test
