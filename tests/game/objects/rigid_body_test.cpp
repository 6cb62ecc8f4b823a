// Rigid bodies on a floor: a dropped crate settles and sleeps, frames are cut
// into sub-steps, a body resting on another wakes when that one moves, a body
// falling out of the world leaves the lists, the inertia follows the box's
// shape, a torn-off wheel rolls on its rim, a strong enough knock sounds the
// struck material, and the save blob comes back whole.
#include <gtest/gtest.h>

#include <cmath>

#include "game/framework/item_tables.h"
#include "game/objects/phys_object.h"
#include "game/objects/rigid_body.h"
#include "game/presentation/sound_table.h"
#include "game/framework/resource_cache.h"
#include "platform/bytes.h"
#include "platform/y3d_sound.h"
#include "tests/support/data_fixtures.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using objects_test::FloorTest;

class RigidBody : public FloorTest {
protected:
  // A 0.5 m crate (box 0.25 half size) at pos, set up and in the mission.
  C_phys_object& Drop(const S_vector& at, const S_vector& velocity = S_vector(0, 0, 0),
                      float mass = 20.0f, const S_vector& h = S_vector(0.25f, 0.25f, 0.25f)) {
    auto* body = new C_phys_object;
    EXPECT_TRUE(body->SetFrame(Crate("crate", at, h)));
    S_rb_box_params p;
    p.mass = mass;
    p.velocity = velocity;
    p.friction = 0.45f;
    body->UpdateBoundVolume(p);
    mission->AddActor(body);
    return *body;
  }
};

TEST_F(RigidBody, ADroppedCrateFallsStopsBouncingAndSleepsOnTheFloor) {
  C_phys_object& crate = Drop(S_vector(0, 2, 0), S_vector(0, -1, 0));
  ASSERT_EQ(crate.GetMode(), kModeActive);
  // Asleep within 10 s (0.6 s slow after landing), not at once.
  const int frames = Run(crate, 33, 300);
  EXPECT_GT(frames, 20);
  EXPECT_EQ(crate.GetMode(), kModeIdle);
  // Resting on its face: the centre half its height above the floor.
  EXPECT_NEAR(crate.GetFrame()->GetWorldPos().y, 0.25f, 0.06f);
}

TEST_F(RigidBody, ALandedCrateBarelyRebounds) {
  C_phys_object& crate = Drop(S_vector(0, 1.25f, 0), S_vector(0, -0.5f, 0));
  float low = crate.GetFrame()->GetWorldPos().y, rebound = 0.0f;
  for (int i = 0; i < 60 && crate.GetMode() == kModeActive; ++i) {
    crate.Update(20);
    crate.UpdateLate(20);
    const float y = crate.GetFrame()->GetWorldPos().y;
    low = std::min(low, y);
    rebound = std::max(rebound, y - low);
  }
  EXPECT_LT(low, 0.32f);
  EXPECT_LT(rebound, 0.05f);  // restitution 0.01: no visible hop
}

TEST_F(RigidBody, FramesAreCutIntoSubStepsAndClampedTo83Ms) {
  struct Case {
    int32_t dt;
    float fall_speed;  // after the frame, in free fall
  };
  const Case cases[] = {{0, 0.0f}, {10, 0.1f}, {83, 0.83f}, {200, 0.83f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    C_phys_object& body = Drop(S_vector(0, 20, 0), S_vector(0, -1, 0));
    const float y0 = body.GetFrame()->GetWorldPos().y;
    body.Update(c.dt);
    body.UpdateLate(c.dt);
    EXPECT_NEAR(body.velocity.y, -1.0f - c.fall_speed, 1e-4f);
    if (c.dt == 0) EXPECT_EQ(body.GetFrame()->GetWorldPos().y, y0);
    if (c.dt == 0) EXPECT_EQ(body.rest_time, 0.0f);
  }
}

TEST_F(RigidBody, AStillBodyStartsAsleepAndAnImpulseWakesAndMovesIt) {
  C_phys_object& body = Drop(S_vector(0, 0.25f, 0));
  EXPECT_EQ(body.GetMode(), kModeIdle);
  body.ApplyImpulse(S_vector(40, 0, 0), body.centre);
  EXPECT_EQ(body.GetMode(), kModeActive);
  EXPECT_NEAR(body.velocity.x, 2.0f, 1e-5f);
  Run(body, 33, 200);
  EXPECT_GT(body.GetFrame()->GetWorldPos().x, 0.3f);  // slid, then friction stopped it
  EXPECT_EQ(body.GetMode(), kModeIdle);
  // A hit of a kind that pushes nothing still wakes the body.
  EXPECT_TRUE(body.Hit(5, nullptr, nullptr, nullptr, 1.0f, nullptr, 0, nullptr));
  EXPECT_EQ(body.GetMode(), kModeActive);
}

TEST_F(RigidBody, AnImpulseOffTheCentreSpinsTheBody) {
  C_phys_object& body = Drop(S_vector(0, 3, 0));
  body.ApplyImpulse(S_vector(0, 0, 10), body.centre + S_vector(0.25f, 0, 0));
  EXPECT_GT(body.angular_velocity.Length(), 0.1f);
  // The body's own terms for a car: the point moves at v - w x r.
  const S_vector point = body.centre + S_vector(0.25f, 0, 0);
  S_vector offset, v, term;
  float m = 0;
  body.GetContactTerms(point, S_vector(0, 0, 1), &offset, &v, &m, &term);
  EXPECT_EQ(m, 20.0f);
  const S_vector expect = body.velocity - body.angular_velocity.Cross(offset);
  EXPECT_NEAR((v - expect).Length(), 0.0f, 1e-5f);
  EXPECT_GT(v.z, body.velocity.z);  // the struck side moves faster
}

TEST_F(RigidBody, ABodyRestingOnAnotherWakesWhenItMoves) {
  C_phys_object& below = Drop(S_vector(0, 0.25f, 0), S_vector(0, 0, 0), 20.0f,
                              S_vector(0.5f, 0.25f, 0.5f));
  C_phys_object& above = Drop(S_vector(0, 0.8f, 0), S_vector(0, -0.2f, 0));
  Run(above, 33, 400);
  ASSERT_EQ(below.GetMode(), kModeIdle);
  ASSERT_FALSE(above.supports.empty());
  EXPECT_EQ(above.supports[0].actor, &below);
  // Frozen on its support, not asleep: it watches the one below.
  EXPECT_EQ(above.GetMode(), kModeActive);
  const S_vector rest = above.GetFrame()->GetWorldPos();
  above.Update(33);
  EXPECT_EQ(above.GetFrame()->GetWorldPos(), rest);
  // The one below is pushed 1 cm away: the one above starts to move again.
  SetFramePos(below.GetFrame(), below.GetFrame()->pos + S_vector(0.01f, 0, 0));
  below.GetFrame()->Update();
  above.UpdateLate(33);
  EXPECT_EQ(above.rest_time, 0.0f);
  EXPECT_EQ(above.still_ms, 0u);
  // Going away leaves no support behind.
  above.ForgetActor(&below);
  EXPECT_TRUE(above.supports.empty());
}

TEST_F(RigidBody, ATornOffWheelRollsOnItsRimAndOneLyingFlatRestsOnItsFace) {
  struct Case {
    S_quat turn;       // of the wheel's frame; its X axis is the axle
    S_vector velocity;
    float hub_height;  // where it comes to rest
  };
  const Case cases[] = {
      // Upright, rolled along z: it turns about its axle as it goes.
      {S_quat::MakeIdentity(), S_vector(0, 0, 3), 0.3f},
      // Axle straight up: it lies on its face, the hub half its width up.
      {S_quat::Make(S_vector(0, 0, 1), kMathPi * 0.5f), S_vector(0, -0.1f, 0), 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hub_height);
    Y3D_frame* f = Crate("wheel", S_vector(0, c.hub_height + 0.02f, 0), S_vector(0.1f, 0.3f, 0.3f));
    SetFrameRot(f, c.turn);
    f->Update();
    auto* wheel = new C_phys_object;
    ASSERT_TRUE(wheel->SetFrame(f));
    S_rb_wheel_params p;
    p.radius = 0.3f;
    p.width = 0.2f;
    p.mass = 15.0f;
    p.velocity = c.velocity;
    p.friction = 0.8f;
    p.rolling_coefficient = 0.02f;
    wheel->SetMassParams(p);
    mission->AddActor(wheel);
    wheel->velocity = c.velocity;
    wheel->SetMode(kModeActive);
    Run(*wheel, 20, 20);
    if (c.velocity.z > 0) {
      EXPECT_GT(wheel->GetFrame()->GetWorldPos().z, 0.5f);
      // Rolling, not sliding: the spin about the axle matches the speed.
      EXPECT_NEAR(std::fabs(wheel->angular_velocity.x) * 0.3f, wheel->velocity.z, 0.6f);
      EXPECT_GT(std::fabs(wheel->angular_velocity.x), 3.0f);
      // The rim touches the floor below the hub.
      EXPECT_NEAR(wheel->contact_point.y, 0.0f, 0.05f);
    }
    Run(*wheel, 33, 600);
    EXPECT_NEAR(wheel->GetFrame()->GetWorldPos().y, c.hub_height, 0.05f);
  }
}

TEST_F(RigidBody, AKnockStrongEnoughSoundsTheMaterialAtMostOnceIn150Ms) {
  // Material 5 sounds id 300 in its first impact column.
  std::vector<uint8_t> materials(6 * kMaterialRecordSize, 0);
  ByteWriter id;
  id.S32(300);
  std::copy(id.Data().begin(), id.Data().end(),
            materials.begin() + 5 * kMaterialRecordSize + material_field::kImpactSound);
  g_material_table.Parse(materials);
  const std::vector<uint8_t> wave = fixtures::SilentWave(8000);  // 1 s
  data_.Write("Sounds/thud.wav",
              std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
  g_sound_cache.AddDir("Sounds");
  g_sound_table.Clear();
  g_sound_table.AddEntry("thud", 0);
  S_sound_entry* thud = g_sound_table.GetEntries();
  thud->id = 300;
  thud->variant_files[0] = "thud.wav";
  thud->variant_count = 1;
  thud->param_count = 1;
  thud->enabled = 1;

  // 20 kg: no sound up to 8, full volume above 112.
  C_phys_object& body = Drop(S_vector(0, 0.25f, 0));
  body.sound_column = 0;
  body.contact_material = 5;
  auto* sound = dynamic_cast<Y3D_sound*>(body.impact_sound);
  ASSERT_NE(sound, nullptr);
  struct Case {
    int32_t dt;
    std::vector<std::pair<float, float>> pushes;  // strength, at x
    bool playing;
    float heard_at_x;
    float volume;
  };
  const Case cases[] = {
      {33, {{7.9f, 1}}, false, 0, 0},
      // Two knocks in one frame: the stronger one is heard where it struck.
      {33, {{60, 2}, {30, 3}}, true, 2, 0.8f * 52 / 104 + 0.19f},
      // Still playing 83 ms later: a new knock does not restart it; 166 ms later it does.
      {83, {{200, 4}}, true, 2, 0.8f * 52 / 104 + 0.19f},
      {83, {{200, 5}}, true, 5, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard_at_x);
    for (const auto& [strength, x] : c.pushes)
      body.OnContact(nullptr, S_vector(x, 0.25f, 0), S_vector(0, 0, strength * 0.01f) * 100.0f,
                     S_vector(0, 0, 1), 0, 0);
    body.UpdateLate(c.dt);
    EXPECT_EQ(sound->IsPlaying(), c.playing);
    if (!c.playing) continue;
    EXPECT_NEAR(sound->GetPos().x, c.heard_at_x, 1e-4f);
    EXPECT_NEAR(sound->volume, c.volume, 1e-4f);
  }
  g_sound_table.Clear();
}

TEST_F(RigidBody, FallingFasterThan85MetresASecondLeavesTheLists) {
  C_phys_object& body = Drop(S_vector(0, -500, 0), S_vector(0, -84.9f, 0));
  Run(body, 33, 5);
  EXPECT_EQ(body.GetMode(), kModeHeld);
}

TEST_F(RigidBody, InertiaFollowsTheBoxShape) {
  struct Case {
    S_vector half;        // half sizes; the inertia adds 0.05 to each side
    S_vector inv_inertia;  // times mass
  };
  auto third = [](float s) { return 1.0f / (s * s / 3.0f); };
  const float cube = 1.05f;
  const Case cases[] = {
      // Near cube: one mean side for all three axes.
      {{0.5f, 0.5f, 0.5f}, {third(cube), third(cube), third(cube)}},
      // A long plank along z: across it the long side, along it scaled by (L / M)^2.
      {{0.1f, 0.1f, 1.0f},
       {third(2.05f), third(2.05f), third(2.05f) * (2.05f * 2.05f) / (0.25f * 0.25f)}},
      // A tall post along y.
      {{0.1f, 1.0f, 0.2f},
       {third(2.05f), third(2.05f) * (2.05f * 2.05f) / (0.45f * 0.45f), third(2.05f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.half.z);
    C_phys_object& body = Drop(S_vector(0, 5, 0), S_vector(0, 0, 0), 1.0f, c.half);
    EXPECT_NEAR(body.inv_inertia.x, c.inv_inertia.x, c.inv_inertia.x * 1e-4f);
    EXPECT_NEAR(body.inv_inertia.y, c.inv_inertia.y, c.inv_inertia.y * 1e-4f);
    EXPECT_NEAR(body.inv_inertia.z, c.inv_inertia.z, c.inv_inertia.z * 1e-4f);
  }
}

TEST_F(RigidBody, AZeroMassFromDataIsRaisedToTheLeast) {
  C_phys_object& body = Drop(S_vector(0, 5, 0), S_vector(0, -1, 0), 0.0f);
  EXPECT_EQ(body.mass, kRbMinMass);
  body.ApplyImpulse(S_vector(0, 0, 0.01f), body.centre);
  EXPECT_TRUE(std::isfinite(body.velocity.z));
}

TEST_F(RigidBody, TheSaveBlobComesBackWholeAndAWrongVersionIsRefused) {
  C_phys_object& body = Drop(S_vector(1, 3, 2), S_vector(0.5f, -1, 0.25f));
  body.ApplyImpulse(S_vector(0, 0, 5), body.centre + S_vector(0.2f, 0, 0));
  Run(body, 33, 3);
  ByteWriter w;
  ASSERT_TRUE(body.SaveToBuffer(w));
  EXPECT_EQ(static_cast<int32_t>(w.Size()), body.GetSaveSize());
  const size_t base = w.Size() - kRbSaveSize;

  C_phys_object& copy = Drop(S_vector(9, 9, 9));
  ByteReader r(w.Data().data(), w.Size());
  ASSERT_TRUE(copy.LoadFromBuffer(r));
  EXPECT_EQ(copy.velocity, body.velocity);
  EXPECT_EQ(copy.angular_velocity, body.angular_velocity);
  EXPECT_EQ(copy.mass, body.mass);
  EXPECT_EQ(copy.inv_inertia, body.inv_inertia);
  EXPECT_NEAR((copy.GetFrame()->GetWorldPos() - body.GetFrame()->GetWorldPos()).Length(), 0.0f,
              1e-5f);
  ByteWriter again;
  ASSERT_TRUE(copy.SaveToBuffer(again));
  EXPECT_TRUE(std::equal(w.Data().begin() + static_cast<long>(base), w.Data().end(),
                         again.Data().begin() + static_cast<long>(base)));

  std::vector<uint8_t> bad = w.Data();
  bad[base] = 3;  // version word
  const S_vector v = copy.velocity;
  ByteReader rb(bad.data(), bad.size());
  EXPECT_FALSE(copy.LoadFromBuffer(rb));
  EXPECT_EQ(copy.velocity, v);
  // Cut short: refused too.
  ByteReader rs(w.Data().data(), w.Size() - 10);
  EXPECT_FALSE(copy.LoadFromBuffer(rs));
}

}  // namespace
