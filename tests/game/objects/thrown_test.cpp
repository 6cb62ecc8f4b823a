// Thrown objects on a floor with a wall: a bottle stops on flat ground and
// bounces off the wall, a shot from above throws it up; grenades go off by
// fuse or on contact and a fire sticks to what the bottle hit; stones and
// shell cases go back to their pools, cases clink near the camera; the
// grenade's save blob is as long as its size says and keeps the flight.
#include <gtest/gtest.h>

#include <cmath>

#include "game/framework/item_tables.h"
#include "game/objects/bottle.h"
#include "game/objects/grenade.h"
#include "game/objects/phys_object.h"
#include "game/objects/shell_case.h"
#include "game/objects/stone.h"
#include "game/world/fire_effect.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/support/combat_twin.h"

namespace {

using objects_test::FloorTest;

class Thrown : public FloorTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    // A floor at y = 0 and a wall across z = 5 facing -z.
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    b.WallFacingMinusZ(-50, 50, 5, -1, 10);
    Load(b.Bytes(5, 10));
    mission->combat = &twin;
    auto* camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera);
    camera->Release();
    // Material 0 (the floor's) clinks with sounds 61 and 62; grenades land with 60.
    std::vector<uint8_t> materials(kMaterialRecordSize, 0);
    ByteWriter w;
    w.S32(60), w.S32(61), w.S32(62);
    std::copy(w.Data().begin(), w.Data().end(),
              materials.begin() + material_field::kThrownSound);
    g_material_table.Parse(materials);
  }
  // What the mission's tick and end do: queued actors go, the others end.
  void TearDown() override {
    mission->DestroyRegisteredActors();
    mission->removal_queue.clear();
    mission->combat = &mission->live_combat;
    FloorTest::TearDown();
  }
  // A small bottle (0.2 m high) at the point, registered with the mission.
  template <class T = C_bottle>
  T& Place(const S_vector& at) {
    auto* b = new T;
    EXPECT_TRUE(b->SetFrame(Crate("bottle", at, S_vector(0.04f, 0.1f, 0.04f))));
    mission->AddActor(b);
    return *b;
  }
  // Frames of dt while it is ticked, at most n.
  static void Fly(C_actor& a, int n, int32_t dt = 20) {
    for (int i = 0; i < n && a.GetMode() == kModeActive; ++i) {
      a.Update(dt);
      a.UpdateLate(dt);
    }
  }
  bool Queued(C_actor* a) const {
    return std::find(mission->removal_queue.begin(), mission->removal_queue.end(), a) !=
           mission->removal_queue.end();
  }
  fixtures::CombatTwin twin;
};

TEST_F(Thrown, ABottleStopsOnFlatGroundBouncesOffAWallAndAShotFromAboveThrowsItUp) {
  // Dropped at 2 m/s: it stops where it lands and is at rest.
  C_bottle& dropped = Place(S_vector(0, 0.3f, 0));
  EXPECT_EQ(dropped.GetMode(), kModeIdle);
  const S_vector down(0, -2, 0);
  dropped.Throw(&down);
  Fly(dropped, 200);
  EXPECT_EQ(dropped.GetMode(), kModeIdle);
  EXPECT_EQ(dropped.hit_count, 1);
  EXPECT_NEAR(dropped.GetFrame()->GetWorldPos().y, dropped.radius, 0.02f);

  // Thrown at the wall at 10 m/s: it comes back with 4 m/s.
  C_bottle& thrown = Place(S_vector(10, 1.5f, 4));
  const S_vector at_wall(0, 0, 10);
  thrown.Throw(&at_wall);
  for (int i = 0; i < 20 && thrown.hit_count == 0; ++i) {
    thrown.Update(20);
    thrown.UpdateLate(20);
  }
  ASSERT_EQ(thrown.hit_count, 1);
  EXPECT_NEAR(thrown.flight_speed, 4.0f, 0.1f);
  EXPECT_LT(thrown.flight_dir.z, -0.9f);
  Fly(thrown, 400);
  EXPECT_EQ(thrown.GetMode(), kModeIdle);
  EXPECT_LT(thrown.GetFrame()->GetWorldPos().z, 5.0f);

  // A shot straight down kicks it upwards.
  const S_vector shot(0, -1, 0);
  EXPECT_TRUE(dropped.Hit(kHitBullet, &shot, nullptr, nullptr, 1, nullptr, 0, nullptr));
  EXPECT_EQ(dropped.GetMode(), kModeActive);
  EXPECT_NEAR(dropped.flight_speed, 15.0f, 1e-3f);
  EXPECT_GT(dropped.flight_dir.y, 0.99f);
  const float y0 = dropped.GetFrame()->GetWorldPos().y;
  Fly(dropped, 10);
  EXPECT_GT(dropped.GetFrame()->GetWorldPos().y, y0 + 1.0f);

  // Off the floor's edge it falls out of the world.
  C_bottle& lost = Place(S_vector(80, 1, 0));
  lost.Throw(&down);
  Fly(lost, 400);
  EXPECT_EQ(lost.GetMode(), kModeHeld);
}

TEST_F(Thrown, GrenadesGoOffByFuseOrOnContact) {
  struct Case {
    int32_t kind;
    S_vector velocity;
    int frames_before;  // 20 ms frames before it goes off
  };
  const Case cases[] = {
      // Rolled gently: lands at once, goes off 5000 ms after the throw.
      {kGrenadeTimed, S_vector(0, -1, 0), 250},
      // Goes off on its first contact with the floor, 0.3 m below.
      {kGrenadeContact, S_vector(0, -3, 0), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    twin.emitted.clear();
    const S_vector from(0, 0.4f, 0);
    C_grenade* g = mission->ThrowGrenade(c.kind, &from, &c.velocity, true,
                                         Crate("grenade", from, S_vector(0.04f, 0.05f, 0.04f)));
    ASSERT_NE(g, nullptr);
    // A crate 3 m away that the blast shoves.
    auto* crate = new C_phys_object;
    ASSERT_TRUE(crate->SetFrame(Crate("crate", S_vector(3, 0.25f, 0), S_vector(0.25f, 0.25f, 0.25f))));
    S_rb_box_params p;
    p.mass = 20.0f;
    crate->UpdateBoundVolume(p);
    mission->AddActor(crate);
    int frames = 0;
    while (!Queued(g) && frames < 400) {
      g->Update(20);
      g->UpdateLate(20);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames_before + 1);
    EXPECT_EQ(twin.Emitted(7), 1);  // the explosion
    EXPECT_GT(crate->velocity.x, 0.5f);
  }
}

TEST_F(Thrown, AnIncendiaryBottleThatHitsABodyStartsItsFireOnIt) {
  auto* target = new C_phys_object;
  ASSERT_TRUE(target->SetFrame(Crate("car", S_vector(0, 0.5f, 3), S_vector(1, 0.5f, 1))));
  S_rb_box_params p;
  p.mass = 500.0f;
  target->UpdateBoundVolume(p);
  mission->AddActor(target);
  const S_vector from(0, 0.5f, 0), velocity(0, 0, 10);
  C_grenade* bottle = mission->ThrowGrenade(kMolotovContact, &from, &velocity, true,
                                            Crate("molotov", from, S_vector(0.04f, 0.1f, 0.04f)));
  ASSERT_NE(bottle, nullptr);
  for (int i = 0; i < 50 && !Queued(bottle); ++i) bottle->Update(20), bottle->UpdateLate(20);
  ASSERT_TRUE(Queued(bottle));
  EXPECT_EQ(twin.Emitted(kGrenadeFireEffect), 1);
  ASSERT_EQ(mission->fires.size(), 1u);
  EXPECT_EQ(mission->fires[0]->frame, target->GetFrame());
  // Its place is in the body's space: near its face towards the thrower.
  EXPECT_NEAR(mission->fires[0]->position.z, -1.0f, 0.2f);
  // The body goes away: the bottle keeps no pointer to it.
  C_grenade* other = mission->ThrowGrenade(kMolotovTimed, &from, &velocity, true,
                                           Crate("molotov2", from, S_vector(0.04f, 0.1f, 0.04f)));
  other->hit_actor = target;
  mission->ForgetActor(target, false);
  EXPECT_EQ(other->hit_actor, nullptr);
}

TEST_F(Thrown, StonesAndCasesGoBackToTheirPoolsAndCasesClinkNearTheCamera) {
  C_stone* stone = new C_stone;
  ASSERT_TRUE(stone->SetFrame(Crate("stone", S_vector(0, 0, 0), S_vector(0.1f, 0.1f, 0.1f))));
  mission->stone_pool[0] = stone;
  mission->next_stone = 0;
  const S_vector blast(0, 0.5f, 0);
  mission->ThrowStone(&blast, 10, 15);
  ASSERT_EQ(stone->GetMode(), kModeActive);
  EXPECT_EQ(stone->radius, kStoneRadius);
  Fly(*stone, 600);
  EXPECT_TRUE(Queued(stone));
  EXPECT_GT(stone->GetFrame()->GetWorldPos().y, 0.0f);  // on the floor
  EXPECT_LT(stone->GetFrame()->GetWorldPos().y, kStoneRadius + 0.01f);

  for (Y3D_frame*& s : g_shell_case_sounds) s = Y3DNewFrame(Y3DFRAME_SOUND);
  struct Case {
    S_vector camera;
    bool second;
    int32_t hits_before;  // hits it had already made
    size_t sounds;        // clinks heard while it flies and lands
  };
  const Case cases[] = {
      {S_vector(0, 1, -3), false, 0, 2},   // bounces once, then lies: two clinks
      {S_vector(0, 1, -3), true, 0, 2},    // the second kind's sound
      {S_vector(0, 1, -30), false, 0, 0},  // out of earshot
      {S_vector(0, 1, -30), false, 15, 0},  // the 16th hit ends it in the air
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hits_before);
    twin.sounds.clear();
    SetFramePos(scene->GetCamera(), c.camera);
    scene->GetCamera()->Update();
    auto* shell = new C_shell_case;
    ASSERT_TRUE(shell->SetFrame(Crate("case", S_vector(0, 1, 0), S_vector(0.01f, 0.02f, 0.01f))));
    mission->AddActor(shell);
    shell->SetVariant(c.second);
    shell->hit_count = c.hits_before;
    const S_vector out(2, -5, 0);
    shell->Throw(&out);
    int frames = 0;
    for (; frames < 300 && !Queued(shell); ++frames) shell->Update(20), shell->UpdateLate(20);
    EXPECT_TRUE(Queued(shell));
    EXPECT_EQ(twin.sounds.size(), c.sounds);
    if (c.hits_before) EXPECT_GT(shell->flight_speed, 1.0f);  // still bouncing
    for (int32_t id : twin.sounds) EXPECT_EQ(id, c.second ? 62 : 61);
    if (c.sounds) EXPECT_NEAR((g_shell_case_sounds[0]->GetPos() - shell->pos).Length(), 0, 1e-4f);
  }
  for (Y3D_frame*& s : g_shell_case_sounds) s->Release(), s = nullptr;
}

TEST_F(Thrown, AGrenadesSaveIsAsLongAsItsSizeAndKeepsItsFlight) {
  const S_vector from(0, 3, 0), velocity(4, 2, 0);
  C_grenade* g = mission->ThrowGrenade(kGrenadeTimed, &from, &velocity, true,
                                       Crate("grenade", from, S_vector(0.04f, 0.05f, 0.04f)));
  ASSERT_NE(g, nullptr);
  Fly(*g, 5);
  ByteWriter w;
  ASSERT_TRUE(g->SaveToBuffer(w));
  EXPECT_EQ(static_cast<int32_t>(w.Size()), g->GetSaveSize());
  const int32_t saved_fuse = g->fuse_ms;

  // The thrown one flies on, then leaves the way for its copy.
  Fly(*g, 5);
  const S_vector later = g->pos;
  g->pos = S_vector(40, 20, 40);
  g->UpdateLate(0);

  C_grenade* copy = mission->ThrowGrenade(kGrenadeContact, &from, &velocity, false,
                                          Crate("grenade2", from, S_vector(0.04f, 0.05f, 0.04f)));
  ByteReader r(w.Data().data(), w.Size());
  ASSERT_TRUE(copy->LoadFromBuffer(r));
  EXPECT_EQ(copy->fuse_ms, saved_fuse);
  EXPECT_EQ(copy->explode_on_contact, 0);
  EXPECT_EQ(copy->GetMode(), kModeActive);
  Fly(*copy, 5);
  EXPECT_NEAR((copy->pos - later).Length(), 0, 1e-4f);

  // Cut short or of another version: refused, nothing taken.
  for (size_t cut : {size_t{10}, size_t{40}}) {
    SCOPED_TRACE(cut);
    const int32_t fuse = copy->fuse_ms;
    ByteReader rs(w.Data().data(), w.Size() - cut);
    EXPECT_FALSE(copy->LoadFromBuffer(rs));
    EXPECT_EQ(copy->fuse_ms, fuse);
  }
}

}  // namespace
