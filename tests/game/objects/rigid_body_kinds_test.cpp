// The kinds of bodies: torn-off car parts rest fifteen at a time, props made
// while the mission runs stay thirty at a time, a dropped item that lands
// becomes a pick-up, and a mass object reads its chunk of any version.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/objects/car_part.h"
#include "game/objects/dropped_item.h"
#include "game/objects/mass_object.h"
#include "game/objects/phys_object.h"
#include "game/world/use_area.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using objects_test::FloorTest;

class BodyKinds : public FloorTest {
protected:
  void SetUp() override {
    FloorTest::SetUp();
    mission->running = 1;
  }
  template <class T>
  T& Make(const S_vector& at, float mass = 5.0f, const S_vector& v = S_vector(0, 0, 0)) {
    auto* body = new T;
    EXPECT_TRUE(body->SetFrame(Crate("part", at, S_vector(0.2f, 0.2f, 0.2f))));
    S_rb_box_params p;
    p.mass = mass;
    p.velocity = v;
    p.friction = 0.45f;
    body->C_rigid_body::UpdateBoundVolume(p);
    mission->AddActor(body);
    return *body;
  }
  // Frames until the body rests, then the mission's handling of the modes.
  void Settle(C_actor& a) {
    Run(a, 33, 300);
    mission->ApplyModeChanges();
  }
};

TEST_F(BodyKinds, SixteenPartsComingToRestLeaveFifteenAndTheFirstGoes) {
  std::vector<C_car_part*> parts;
  for (int i = 0; i < 16; ++i) {
    C_car_part& p = Make<C_car_part>(S_vector(static_cast<float>(i), 0.5f, 0), 5.0f,
                                     S_vector(0, -1, 0));
    parts.push_back(&p);
    Settle(p);
    ASSERT_EQ(p.GetMode(), kModeIdle);
  }
  EXPECT_EQ(g_car_parts_resting_count, kCarPartsResting);
  EXPECT_EQ(parts[0]->GetMode(), kModeHeld);  // removed from the mission
  EXPECT_EQ(g_car_parts_resting[0], parts[1]);
  EXPECT_EQ(g_car_parts_resting[14], parts[15]);
  // One hit again leaves the table until it rests once more.
  parts[5]->ApplyImpulse(S_vector(0, 10, 0), parts[5]->centre);
  mission->ApplyModeChanges();
  EXPECT_EQ(g_car_parts_resting_count, kCarPartsResting - 1);
  Settle(*parts[5]);
  EXPECT_EQ(g_car_parts_resting_count, kCarPartsResting);
  EXPECT_EQ(g_car_parts_resting[14], parts[5]);
}

TEST_F(BodyKinds, OnlyThirtyPropsMadeWhileTheMissionRunsStay) {
  mission->running = 0;
  C_phys_object& placed = Make<C_phys_object>(S_vector(0, 0.2f, -5));
  mission->running = 1;
  std::vector<C_phys_object*> made;
  for (int i = 0; i < 31; ++i)
    made.push_back(&Make<C_phys_object>(S_vector(static_cast<float>(i), 0.2f, 0)));
  EXPECT_EQ(g_phys_objects.size(), kPhysObjectsMax);
  EXPECT_EQ(made[0]->GetMode(), kModeHeld);
  EXPECT_EQ(g_phys_objects.front(), made[1]);
  EXPECT_NE(placed.GetMode(), kModeHeld);
}

TEST_F(BodyKinds, ADroppedItemThatLandsBecomesAPickUp) {
  struct Case {
    uint16_t item;
    bool weapon;
  };
  const Case cases[] = {{7, true}, {0, false}};
  float x = 0.0f;
  for (const Case& c : cases) {
    x += 3.0f;  // each on bare floor
    SCOPED_TRACE(c.item);
    auto* drop = new C_dropped_item;
    Y3D_frame* f = Crate("dropped", S_vector(x, 1, 3), S_vector(0.1f, 0.1f, 0.1f));
    ASSERT_TRUE(drop->SetFrame(f));
    drop->item.item = c.item;
    drop->item.ammo = 12;
    S_rb_box_params p;
    p.mass = 10.0f;
    p.velocity = S_vector(0, -0.11f, 0);
    p.friction = 0.45f;
    drop->UpdateBoundVolume(p);
    const size_t before = mission->use_areas.Areas().size();
    mission->AddActor(drop);
    // Pushes and hits leave a falling item alone.
    EXPECT_FALSE(drop->Hit(kHitBullet, &p.velocity, &p.velocity, &p.velocity, 100, nullptr, 0,
                           nullptr));
    Settle(*drop);
    EXPECT_EQ(drop->GetMode(), kModeHeld);  // no longer an actor
    ASSERT_EQ(mission->use_areas.Areas().size(), before + 1);
    const S_use_area* area = mission->use_areas.Areas().back();
    EXPECT_EQ(area->frame, f);
    EXPECT_EQ(area->payload.words[0], c.item);
    EXPECT_EQ(area->payload.words[1], 12u);
    const S_vector lying = f->GetWorldPos();
    EXPECT_NEAR(lying.y, 0.1f, 0.05f);
    if (c.weapon) {
      // A dropped weapon of the mission: saved with the others, picked up as one.
      EXPECT_EQ(area->flags, static_cast<uint32_t>(kUseAreaDroppedWeapon));
      EXPECT_EQ(area->marker, 0);
    } else {
      EXPECT_NEAR(area->pos.y, lying.y + 0.4f, 1e-5f);
      EXPECT_FLOAT_EQ(area->radius2, 0.25f);
    }
    mission->use_areas.Clear();
  }
}

TEST_F(BodyKinds, AMassObjectReadsItsChunkOfAnyVersionAndWeighsItsVolume) {
  auto* obj = new C_mass_object;
  // 2 x 1 x 1 m: 100 kg.
  ASSERT_TRUE(obj->SetFrame(Crate("mass", S_vector(0, 3, 0), S_vector(1.0f, 0.5f, 0.5f))));
  EXPECT_NEAR(obj->params.mass, 100.0f, 1e-3f);
  obj->params.box_model = 0;
  obj->params.radius = 0.4f;
  obj->params.mass = 30.0f;
  obj->sound_column = 7;
  obj->sound_restart = 0;
  obj->contact_material = 20;
  const std::vector<uint8_t> v2 = obj->ChunkBytes();
  ASSERT_EQ(v2.size(), kMassObjectChunkSize[2]);

  struct Case {
    size_t size;  // bytes of the chunk
    int32_t sound_column, contact_material;
    uint8_t sound_restart;
  };
  const Case cases[] = {{kMassObjectChunkSize[2], 7, 20, 0},
                        {kMassObjectChunkSize[1], 7, -1, 1},
                        {kMassObjectChunkSize[0], -1, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    C_mass_object read;
    read.ReadChunkBytes(v2.data(), c.size);
    EXPECT_EQ(read.params.box_model, 0);
    EXPECT_EQ(read.params.radius, 0.4f);
    EXPECT_EQ(read.params.mass, 30.0f);
    EXPECT_EQ(read.sound_column, c.sound_column);
    EXPECT_EQ(read.contact_material, c.contact_material);
    EXPECT_EQ(read.sound_restart, c.sound_restart);
  }
  // A chunk cut inside the mass keeps the default; masses out of range are clamped.
  C_mass_object cut;
  cut.ReadChunkBytes(v2.data(), 12);
  EXPECT_EQ(cut.params.mass, 10.0f);
  std::vector<uint8_t> huge = v2;
  const float big = 1e9f;
  std::memcpy(&huge[10], &big, 4);
  cut.ReadChunkBytes(huge.data(), huge.size());
  EXPECT_EQ(cut.params.mass, kMassObjectMaxMass);

  // A wheel-model object rolls down as a body once in the mission.
  mission->AddActor(obj);
  EXPECT_EQ(obj->sim_kind, kRbWheelModel);
  obj->ApplyImpulse(S_vector(0, -1, 0), obj->centre);
  Run(*obj, 33, 60);
  EXPECT_LT(obj->GetFrame()->GetWorldPos().y, 3.0f);
}

}  // namespace
