// Loading tree.klz into the collision world: links resolved in the scene,
// triangles on own and mesh vertices, what is disabled, axis classes, and
// the empty world after every kind of failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/data_fixtures.h"

namespace {

using fixtures::TreeKlzBuilder;

class CollisionLoad : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    debug_log::Clear();
  }

  // A visual of the type in the scene showing a mesh of the positions (in
  // world coordinates, as the tree reads them).
  Y3D_visual* AddMeshVisual(const char* name, uint32_t type, const std::vector<S_vector>& at) {
    Y3D_visual* v = driver->CreateVisual(type);
    v->SetName(name);
    v->LinkTo(scene->GetPrimarySector());
    v->Release();
    if (at.empty()) return v;
    std::vector<S_y3d_vertex> vertices;
    for (const S_vector& p : at) vertices.push_back({p, {0, 1, 0}, 0, 0});
    Y3D_mesh* mesh = driver->CreateMesh();
    mesh->SetVertices(vertices.data(), static_cast<uint32_t>(vertices.size()));
    Y3D_mesh_object* object = driver->CreateMeshObject();
    object->SetMesh(mesh, 0);
    mesh->Release();
    v->SetMeshObject(object);
    object->Release();
    return v;
  }

  // Hit of a segment straight down from high above (x, z), or null.
  void* Down(float x, float z, S_vector* point = nullptr, S_vector* normal = nullptr) {
    const S_vector from(x, 50, z), dir(0, -100, 0);
    return World().TestLine(&from, &dir, point, normal, kCollNoObjects, 0);
  }
};

}  // namespace

TEST_F(CollisionLoad, EveryKindLoadsWithItsFramesAndTheMeshVertices) {
  Y3D_visual* ground =
      AddMeshVisual("ground_mesh", Y3DVISUAL_OBJECT, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}});
  Y3D_frame* door = AddFrame(Y3DFRAME_DUMMY, "door");
  Load(TreeKlzBuilder::EveryKind(false).Bytes(4, 8));
  const S_coll_tree* t = World().Tree();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(debug_log::Contains(
      "C_collision_world::LoadTree(missions\\test\\tree.klz): 3 triangles (0 disabled), 5 solids, "
      "4 x 4 cells, moving-object grid 2 x 2"));
  EXPECT_NE(ground->IsPinned(), 0u);

  // The mesh triangle reads the engine's vertex array in place.
  const S_coll_triangle& on_mesh = t->triangles[2];
  EXPECT_EQ(on_mesh.a, &ground->GetMesh()->GetMesh(0)->Vertices()[0].pos);
  EXPECT_EQ(on_mesh.frame, ground);
  S_vector point, normal;
  EXPECT_EQ(Down(0.2f, 0.2f, &point, &normal), &t->triangles[2]);
  EXPECT_EQ(point, S_vector(0.2f, 1, 0.2f));
  EXPECT_EQ(normal, S_vector(0, 1, 0));
  auto* floor = static_cast<S_coll_element*>(Down(6, 6));
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->Material(), 0x18u);
  EXPECT_EQ(floor->frame, nullptr);

  std::vector<S_coll_element*> found;
  ASSERT_EQ(World().GetFrameElements(door, found), 5);
  const uint32_t kinds[5] = {0x80, 0x81, 0x82, 0x83, 0x84};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(found[i]->flags & 0xff, kinds[i]);
    EXPECT_EQ(found[i]->frame, door);
  }
  // A frame that links nothing.
  EXPECT_EQ(World().GetFrameElements(ground, found), 0);
  EXPECT_TRUE(found.empty());
}

TEST_F(CollisionLoad, TrianglesWithoutUsableVerticesAndDegenerateOnesAreDisabled) {
  const std::vector<S_vector> at = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  AddMeshVisual("mirror", Y3DFourCC("MIRR"), at);
  AddMeshVisual("bare", Y3DVISUAL_OBJECT, {});
  AddFrame(Y3DFRAME_DUMMY, "door");
  TreeKlzBuilder b;
  const uint16_t index[3] = {0, 1, 2};
  for (const char* name : {"mirror", "missing", "bare", "door"})
    b.AddMeshTriangle(b.AddLink(name), index, at.data());
  b.AddTriangle({0, 0, 0}, {0, 0, 0}, {1, 0, 1});  // two corners in one place
  b.AddTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0});  // a needle: thin in y and z
  b.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});  // a floor: thin in y only
  b.AddBox({0, 0, 0}, {1, 1, 1}, 0, 3);            // on "door", which must be a visual
  Load(b.Bytes(4, 8));
  const S_coll_tree* t = World().Tree();
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t->triangles[i].flags, kCollElementDisabled) << i;
  EXPECT_EQ(t->triangles[6].flags, 3u);
  EXPECT_EQ(t->boxes[0].frame, nullptr);
  EXPECT_TRUE(debug_log::Contains("7 triangles (6 disabled), 1 solids"));
}

TEST_F(CollisionLoad, AxisClassesFollowTheDominantNormalAxisAndTheFirstEdge) {
  struct S_case {
    S_vector a, b, c;
    uint32_t cls;
  };
  const S_case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1},   // x normal, B - A flat in y
      {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2},   // x normal
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3},   // y normal, B.x = A.x
      {{0, 0, 0}, {2, 0, 1}, {1, 0, 0}, 4},   // y normal, B - A flat in z
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 1}, 5},   // y normal
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 6},   // z normal, B.x = A.x
      {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, 7},   // z normal
      {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}, 3},  // |nx| = |ny|: the tie goes to y
  };
  TreeKlzBuilder b;
  for (const S_case& c : cases) b.AddTriangle(c.a, c.b, c.c, 0x500);
  Load(b.Bytes(4, 8));
  ASSERT_NE(World().Tree(), nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const uint32_t flags = World().Tree()->triangles[i].flags;
    EXPECT_EQ(flags & 0xff, cases[i].cls) << i;
    EXPECT_EQ(flags & 0x400, 0x400u) << "the attribute bits stay";
  }
}

TEST_F(CollisionLoad, AfterAnyFailureEveryQueryMisses) {
  TreeKlzBuilder b;
  b.Floor(-4, -4, 4, 4, 0);
  const std::vector<uint8_t> good = b.Bytes();
  std::vector<uint8_t> other_magic = good;
  other_magic[0] = 'g';
  std::vector<uint8_t> damaged = good;
  damaged.resize(damaged.size() - 8);

  // A file that is there but is no tree is as damaged as one cut short: the
  // load says which file and what of it.
  using R = C_collision_world::TreeLoad;
  struct S_case {
    const char* what;
    const std::vector<uint8_t>* bytes;  // null: no file
    R result;
    const char* why;  // what LoadError says after the file name
  };
  const S_case cases[] = {
      {"missing", nullptr, R::kNoFile, nullptr},
      {"another magic", &other_magic, R::kDamaged, "does not start with \"GifC\""},
      {"cut short", &damaged, R::kDamaged, "past the end of the file"}};
  for (const S_case& c : cases) {
    Load(good);
    ASSERT_NE(Down(0, 0), nullptr);
    debug_log::Clear();
    const R result = c.bytes ? Load(*c.bytes, true, "second.klz")
                             : World().LoadTree("missions\\test\\none.klz", true);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(World().Tree(), nullptr) << c.what;
    EXPECT_EQ(World().Grid(), nullptr) << c.what;
    S_vector point(7, 7, 7);
    EXPECT_EQ(Down(0, 0, &point), nullptr) << c.what;
    EXPECT_EQ(point, S_vector(7, 7, 7)) << c.what;
    EXPECT_EQ(debug_log::Contains("nothing loaded"), c.why != nullptr) << c.what;
    if (c.why) {
      EXPECT_EQ(World().LoadError().rfind("missions\\test\\second.klz is damaged: ", 0), 0u)
          << World().LoadError();
      EXPECT_NE(World().LoadError().find(c.why), std::string::npos) << World().LoadError();
    } else {
      EXPECT_EQ(World().LoadError(), "");
    }
  }
}

TEST_F(CollisionLoad, AMeshTriangleOnAVertexTheMeshLacksLoadsNothing) {
  const std::vector<S_vector> at = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  AddMeshVisual("ground_mesh", Y3DVISUAL_OBJECT, at);
  TreeKlzBuilder b;
  const uint16_t index[3] = {0, 1, 3};
  b.AddMeshTriangle(b.AddLink("ground_mesh"), index, at.data());
  Load(b.Bytes());
  EXPECT_EQ(World().Tree(), nullptr);
  EXPECT_TRUE(debug_log::Contains("names vertex 3 of 3 of \"ground_mesh\"; nothing loaded"));
}

TEST_F(CollisionLoad, TheMeshOfALinkedVisualOutlivesTheVisualWhileTheTreeIsLoaded) {
  Y3D_visual* ground =
      AddMeshVisual("ground_mesh", Y3DVISUAL_OBJECT, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}});
  Load(TreeKlzBuilder::EveryKind(false).Bytes());
  ground->AddRef();
  ground->LinkTo(nullptr);
  ground->Release();  // the visual and its mesh object are gone
  EXPECT_NE(Down(0.2f, 0.2f), nullptr);
  World().Clear();
  EXPECT_EQ(Down(0.2f, 0.2f), nullptr);
}

TEST_F(CollisionLoad, SeededDamageNeverBreaksTheLoaderOrTheQueries) {
  AddMeshVisual("ground_mesh", Y3DVISUAL_OBJECT, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}});
  AddFrame(Y3DFRAME_DUMMY, "door");
  const std::vector<uint8_t> valid = TreeKlzBuilder::EveryKind(false).Bytes();
  fixtures::Lcg rng(23);
  int loaded = 0;
  for (int i = 0; i < 400; ++i) {
    Load(fixtures::Mutate(valid, rng));
    if (!World().Tree()) continue;
    ++loaded;
    for (float x = -9; x < 9; x += 3) {
      const S_vector from(x, 5, -9), dir(18 - x, -6, 18);
      World().TestLine(&from, &dir, nullptr, nullptr, 0, 0);
      World().TestLineStatic(&from, &dir, nullptr, nullptr, 0);
      S_matrix pose;
      pose.Identity();
      pose.SetPos(from);
      World().TestBody(-1, -1, -1, 1, 1, 1, &pose, &pose, nullptr, nullptr, &dir, 0, 0);
      S_vector end;
      World().TestSphere(from, dir, 0.5f, &end, nullptr, 0, 0);
      World().MoveSphere(from, dir, 0.5f, end, nullptr, 0, 0);
      S_coll_body body;
      for (int k = 0; k < 3; ++k) {
        body.radii[k] = 0.4f;
        body.centres[k] = from + S_vector(0, 0.5f * static_cast<float>(k), 0);
      }
      body.body_motion = dir;
      World().TestHumanBody(body);
    }
  }
  EXPECT_GT(loaded, 0);
}
