// A train's doors swing open and shut at 1 rad/s and turn their leaves both
// ways; its window panes crack at the first hit, fall out at the second and
// are whole again when the windows are cleared.
#include "game/rail/rail_doors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"
#include "tests/support/world_fixture.h"

namespace {

// Checks the doors and window panes of a train, each driven directly without a train around them.
// The door test feeds a table of commands and time steps to one door object, so each row starts
// from the angle and state the previous row left. The window tests build a real one-quad pane in
// the scene, hit it, and compare its mesh, material and visibility with what it had before.
TEST(RailDoors, TheDoorsSwingAtOneRadianASecondAndReverseMidWay) {
  struct Step {
    const char* what;
    char op;  // 'o' open, 'c' close, '-' nothing; then one update of dt
    int32_t dt;
    float angle;
    int32_t state;
  } steps[] = {
      {"closing closed doors", 'c', 40, 0.0f, kDoorsClosed},
      {"opening", 'o', 40, 0.04f, kDoorsOpening},
      {"on opening", '-', 40, 0.08f, kDoorsOpening},
      {"closed while opening", 'c', 40, 0.04f, kDoorsClosing},
      {"shut", '-', 40, 0.0f, kDoorsClosed},
  };
  C_rail_doors d;
  d.Init();
  for (const Step& s : steps) {
    if (s.op == 'o') d.Open();
    if (s.op == 'c') d.Close();
    // The command comes before the update, so a row's angle already includes its own step: 40 ms
    // at 1 rad/s is 0.04 rad, and closing from 0.08 gives 0.04.
    d.Update(s.dt);
    EXPECT_NEAR(d.angle, s.angle, 1e-5f) << s.what;
    EXPECT_EQ(d.state, s.state) << s.what;
  }
  // From 1.55 rad an opening step ends exactly at pi/2, open.
  d.angle = 1.55f;
  d.Open();
  d.Update(40);
  // A full step would reach 1.55 + 0.04 = 1.59, past pi/2 (about 1.5708), so the angle must be
  // clamped; that is why the comparison is exact here.
  EXPECT_EQ(d.angle, kDoorOpenAngle);
  EXPECT_EQ(d.state, kDoorsOpen);
  d.Open();
  EXPECT_EQ(d.state, kDoorsOpen) << "opening open doors changes nothing";
}

class RailWindows : public fixtures::WorldTest {
protected:
  void TearDown() override {
    windows.Clear();
    // The failure setting is static in the driver and would carry over into later tests.
    Y3D_driver::FailMeshCreationsAfter(-1);
    WorldTest::TearDown();
  }
  // A pane of one quad in the scene, its mesh with a material of its own.
  Y3D_visual* Pane() {
    const S_vector n(0, 0, -1);
    const std::vector<S_y3d_vertex> v = {
        {{0, 0, 0}, n, 0, 0}, {{1, 0, 0}, n, 1, 0}, {{1, 1, 0}, n, 1, 1}, {{0, 1, 0}, n, 0, 1}};
    Y3D_visual* pane = driver->CreateVisual(Y3DVISUAL_OBJECT);
    Y3D_material* m = driver->CreateMaterial();
    Y3D_face_group* g = driver->CreateFaceGroup();
    const uint16_t faces[] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(faces), std::end(faces), g->AllocFaces(2));
    g->SetMaterial(m);
    Y3D_mesh* mesh = driver->CreateMesh();
    mesh->SetVertices(v.data(), 4);
    mesh->AddFaceGroup(g, 0);
    mesh->Build();
    Y3D_mesh_object* mo = driver->CreateMeshObject();
    mo->SetMesh(mesh, 0);
    pane->SetMeshObject(mo, 0);
    // Drops the creator's references; from here each object lives through the one that holds it,
    // up to the pane.
    for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, g, m}) o->Release();
    pane->LinkTo(scene->GetPrimarySector());
    // The link to the sector keeps the pane alive, so the returned pointer is borrowed and the
    // caller must not release it.
    pane->Release();
    pane->Update();
    return pane;
  }
  C_rail_windows windows;
};

TEST_F(RailWindows, APaneCracksThenFallsOutAndIsWholeAgainWhenCleared) {
  Y3D_visual* pane = Pane();
  Y3D_mesh_object* own = pane->GetMesh();
  windows.Add({kPaneWhole, pane, 0, nullptr, nullptr});
  windows.InitCrackMaterial();
  ASSERT_NE(windows.crack_material, nullptr);
  EXPECT_EQ(windows.material, own->GetGroup(0)->GetMaterial());
  // This reference points into the list, so it must not be used after Clear empties it.
  S_rail_window& w = windows.panes[0];
  const S_vector at(0.5f, 0.5f, 0);

  w.Hit(at, windows.crack_material);
  EXPECT_EQ(w.state, kPaneCracked);
  ASSERT_NE(pane->GetMesh(), own) << "a cracked copy is shown";
  EXPECT_EQ(pane->GetMesh()->GetGroup(0)->GetMaterial(), windows.crack_material);
  EXPECT_EQ(own->GetGroup(0)->GetMaterial(), windows.material) << "its own mesh is untouched";

  w.Hit(at, windows.crack_material);
  EXPECT_EQ(w.state, kPaneBroken);
  EXPECT_FALSE(pane->IsOn());
  w.Hit(at, windows.crack_material);
  EXPECT_EQ(w.state, kPaneBroken) << "a third hit does nothing";

  windows.Clear();
  EXPECT_TRUE(windows.panes.empty());
  EXPECT_EQ(windows.crack_material, nullptr);
  EXPECT_TRUE(pane->IsOn());
  EXPECT_EQ(pane->GetMesh(), own);
}

TEST_F(RailWindows, APaneWithoutACopyOfItsMeshStaysWhole) {
  Y3D_visual* pane = Pane();
  Y3D_mesh_object* own = pane->GetMesh();
  windows.Add({kPaneWhole, pane, 1, nullptr, nullptr});
  // Set only after Pane, which creates a mesh itself; with 0 the very next creation fails, the one
  // for the cracked copy.
  Y3D_driver::FailMeshCreationsAfter(0);
  windows.panes[0].Hit(S_vector(0, 0, 0), nullptr);
  EXPECT_EQ(windows.panes[0].state, kPaneWhole);
  EXPECT_EQ(pane->GetMesh(), own);
  EXPECT_TRUE(pane->IsOn());
}

}  // namespace
