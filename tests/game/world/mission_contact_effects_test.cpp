// Car scrape marks: the slot a new scrape takes, and a scrape laid onto the
// wall the car rubs.
#include <gtest/gtest.h>

#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "tests/game/world/mission_fixture.h"

namespace mission_test {
namespace {

class ScrapeTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    ASSERT_TRUE(StartMission(true));  // a fresh load makes the projectors
    ASSERT_NE(mission->contact_slots[0].visual, nullptr);
    car = new C_car;
    other = new C_car;
    g_game->AddActor(car, 0);
    g_game->AddActor(other, 0);
  }
  void TearDown() override {
    mission->GameDone();
    if (wall) wall->Release();
    MissionTest::TearDown();
  }
  // A square wall across x at z = 0, from 0 to 2 m high, its triangles
  // wound toward -z or +z.
  Y3D_visual* Wall(bool toward_minus_z) {
    Y3D_material* mat = driver->CreateMaterial();
    const S_vector n(0, 0, toward_minus_z ? -1.0f : 1.0f);
    const S_y3d_vertex v[4] = {
        {{-2, 0, 0}, n, 0, 0}, {{2, 0, 0}, n, 1, 0}, {{2, 2, 0}, n, 1, 1}, {{-2, 2, 0}, n, 0, 1}};
    Y3D_face_group* g = driver->CreateFaceGroup();
    uint16_t* f = g->AllocFaces(2);
    const uint16_t a[6] = {0, 1, 2, 0, 2, 3}, b[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i) f[i] = toward_minus_z ? a[i] : b[i];
    g->SetMaterial(mat);
    Y3D_mesh* m = driver->CreateMesh();
    EXPECT_TRUE(m->SetVertices(v, 4));
    m->AddFaceGroup(g, 0);
    m->flags &= ~0x08u;
    EXPECT_EQ(m->Build(), Y3D_OK);
    Y3D_mesh_object* mo = driver->CreateMeshObject();
    mo->SetMesh(m, 0);
    EXPECT_EQ(mo->BuildMeshes(), Y3D_OK);
    Y3D_visual* visual = driver->CreateVisual(Y3DVISUAL_OBJECT);
    visual->SetMeshObject(mo);
    mo->Release();
    m->Release();
    g->Release();
    mat->Release();
    return visual;
  }
  // Slot i holds a scrape of the car at the point.
  void Take(int32_t i, C_car* owner, Y3D_visual* surface, const S_vector& at, int32_t uses = 0) {
    S_contact_slot& slot = mission->contact_slots[static_cast<size_t>(i)];
    slot.car = owner;
    slot.surface = surface;
    slot.uses = uses;
    SetFramePos(slot.visual, at);
    slot.visual->Update();
  }
  int32_t TakenBy(const C_car* owner) const {
    int32_t n = 0;
    for (const S_contact_slot& slot : mission->contact_slots)
      if (slot.car == owner) ++n;
    return n;
  }

  C_car* car = nullptr;
  C_car* other = nullptr;
  Y3D_visual* wall = nullptr;
};

TEST_F(ScrapeTest, ANewScrapeReusesTheLeastUsedOfThreeNearOnesElseAFreeSlot) {
  wall = Wall(true);
  const S_vector p(0, 1, 0);
  Take(99, car, wall, p + S_vector(0.3f, 0, 0), 2);
  Take(98, car, wall, p, 1);
  Take(50, car, wall, p + S_vector(0, 0.5f, 0));  // 0.5 m off: not near
  Take(40, other, wall, p);                       // another car's
  // Two near ones only: the first free slot from the top.
  EXPECT_EQ(mission->FindContactSlot(car, wall, p), 97);
  Take(97, car, wall, p + S_vector(0, 0.1f, 0), 1);
  Take(10, car, wall, p, 0);  // a fourth: the scan stops at three
  // Of 99 (2 uses), 98 (1) and 97 (1): the first found with the fewest.
  EXPECT_EQ(mission->FindContactSlot(car, wall, p), 98);
  EXPECT_EQ(mission->contact_slots[98].uses, 2);

  // Every slot taken: the other car's slot farthest from the camera, when
  // more than 5 m from it.
  for (int32_t i = 0; i < kContactSlotCount; ++i)
    if (!mission->contact_slots[static_cast<size_t>(i)].car) Take(i, car, wall, S_vector(0, 0, 0));
  if (Y3D_frame* camera = g_game->GetScene()->GetCamera()) {
    SetFramePos(camera, S_vector(0, 1, -3));
    camera->Update();
  }
  const S_vector far_away(100, 0, 0);
  EXPECT_EQ(mission->FindContactSlot(car, wall, far_away), -1) << "within 5 m of the camera";
  Take(40, other, wall, S_vector(0, 1, 6), 4);
  EXPECT_EQ(mission->FindContactSlot(car, wall, far_away), 40);
  EXPECT_EQ(mission->contact_slots[40].uses, 0);
  Take(40, car, wall, S_vector(0, 0, 0));
  EXPECT_EQ(mission->FindContactSlot(car, wall, far_away), -1) << "all the car's own";
}

TEST_F(ScrapeTest, AScrapeLiesOnTheWallItRubsOrNowhere) {
  // The winding that the projector takes; the other is a wall it cannot fit.
  car->SetPos(S_vector(0, 1, -2));
  Y3D_visual* facing = nullptr;
  for (bool minus_z : {true, false}) {
    Y3D_visual* w = Wall(minus_z);
    mission->CarContactEffect(car, w, 0, S_vector(0, 1, 0), S_vector(0, 0, 5500));
    if (TakenBy(car) == 1 && !facing) {
      facing = w;
      continue;
    }
    w->Release();
  }
  ASSERT_NE(facing, nullptr);
  wall = facing;
  ASSERT_EQ(TakenBy(car), 1) << "the unfitted scrape was freed";
  const S_contact_slot& slot = mission->contact_slots[99];
  EXPECT_EQ(slot.car, car);
  EXPECT_EQ(slot.surface, wall);
  EXPECT_EQ(slot.visual->GetParent(), wall);
  EXPECT_TRUE(slot.visual->IsOn());
  // An impulse of 5500 on a car without a set-up mass: 100, clamped to 1.
  EXPECT_NEAR(slot.visual->GetWorldMatrix().GetScale().x, 1.0f, 1e-4f);
  EXPECT_NEAR(slot.visual->GetProjectionFactor(), 0.3f, 1e-6f);

  // Classes 2, 3, 4, 5 and 7, and frames that are no object visual, take none.
  for (int32_t c : {2, 3, 4, 5, 7})
    mission->CarContactEffect(other, wall, c, S_vector(0, 1, 0), S_vector(0, 0, 1));
  Y3D_frame* dummy = Y3DNewFrame(Y3DFRAME_DUMMY);
  mission->CarContactEffect(other, dummy, 0, S_vector(0, 1, 0), S_vector(0, 0, 1));
  dummy->Release();
  EXPECT_EQ(TakenBy(other), 0);
  // A light touch still leaves a scrape of the least size.
  other->SetPos(S_vector(1, 1, -2));
  mission->CarContactEffect(other, wall, 8, S_vector(1, 1, 0), S_vector(0, 0, 0));
  ASSERT_EQ(TakenBy(other), 1);
  EXPECT_NEAR(mission->contact_slots[98].visual->GetWorldMatrix().GetScale().x, 0.2f, 1e-4f);
}

}  // namespace
}  // namespace mission_test
