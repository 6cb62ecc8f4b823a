// Panes shattered over a floor: one shard per small front face and never
// more than 201, pushes that throw some shards backwards, shards that bounce
// or stop and lie flat and then merge into one mesh; the sixth finished
// shattering takes the first out of the scene, a kept pane comes back at the
// end, and an engine failure mid-shatter leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/objects/loose_objects.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using objects_test::FloorTest;

class LooseObjects : public FloorTest {
protected:
  void SetUp() override {
    FloorTest::SetUp();
    loose.Init(5);
  }
  void TearDown() override {
    loose.Done();
    Y3D_driver::FailMeshCreationsAfter(-1);
    FloorTest::TearDown();
  }
  // A two-sided pane of w x h metres standing across z at the point: the
  // front faces look to -z, the back ones to +z.
  Y3D_visual* Pane(const S_vector& at, float w, float h) {
    const S_vector f(0, 0, -1), b(0, 0, 1);
    const float x = w * 0.5f, y = h * 0.5f;
    const std::vector<S_y3d_vertex> v = {
        {{-x, -y, 0}, f, 0, 0}, {{x, -y, 0}, f, 1, 0}, {{x, y, 0}, f, 1, 1}, {{-x, y, 0}, f, 0, 1},
        {{-x, -y, 0}, b, 0, 0}, {{x, -y, 0}, b, 1, 0}, {{x, y, 0}, b, 1, 1}, {{-x, y, 0}, b, 0, 1}};
    const std::vector<uint16_t> faces = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
    Y3D_visual* pane = driver->CreateVisual(Y3DVISUAL_OBJECT);
    pane->SetName("pane");
    Y3D_material* m = driver->CreateMaterial();
    Y3D_face_group* g = driver->CreateFaceGroup();
    std::copy(faces.begin(), faces.end(), g->AllocFaces(4));
    g->SetMaterial(m);
    Y3D_mesh* mesh = driver->CreateMesh();
    mesh->SetVertices(v.data(), 8);
    mesh->AddFaceGroup(g, 0);
    mesh->Build();
    Y3D_mesh_object* mo = driver->CreateMeshObject();
    mo->SetMesh(mesh, 0);
    pane->SetMeshObject(mo, 0);
    for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, g, m}) o->Release();
    pane->LinkTo(scene->GetPrimarySector());
    pane->Release();
    SetFramePos(pane, at);
    pane->Update();
    return pane;
  }
  // Frames of 33 ms until no shattering moves, at most n.
  int Settle(int n = 600) {
    int frames = 0;
    for (; frames < n && !loose.active_groups.empty(); ++frames) loose.Tick(33);
    return frames;
  }
  C_loose_objects loose;
};

TEST_F(LooseObjects, APaneBreaksIntoOneShardPerSmallFaceAndNeverMoreThan201) {
  struct Case {
    float w, h;
    size_t min_shards, max_shards;
  };
  const Case cases[] = {
      {0.2f, 0.2f, 2, 2},    // each front triangle is 0.68 around: left whole
      {1.0f, 1.0f, 40, 200},  // cut down to pieces of at most 0.7 around
      {20.0f, 10.0f, 201, 201},  // cutting stops past 200
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    loose.Done();
    loose.Init(5);
    Y3D_visual* pane = Pane(S_vector(0, 2, 0), c.w, c.h);
    const uint32_t children = scene->GetPrimarySector()->NumChildren();
    loose.Add(pane, nullptr, "lustr1.wav", 0);
    EXPECT_FALSE(pane->IsOn());
    ASSERT_EQ(loose.active_groups.size(), 1u);
    const std::vector<S_shard_piece>& pieces = loose.active_groups[0].pieces;
    EXPECT_GE(pieces.size(), c.min_shards);
    EXPECT_LE(pieces.size(), c.max_shards);
    EXPECT_EQ(scene->GetPrimarySector()->NumChildren(), children + pieces.size());
    for (const S_shard_piece& p : pieces) {
      EXPECT_TRUE(p.frame->IsOn());
      EXPECT_EQ(p.velocity, S_vector(0, 0, 0));  // no push: they only fall
    }
  }
}

TEST_F(LooseObjects, PushedShardsFlyBothWaysFallLieFlatAndMergeIntoOneMesh) {
  Y3D_visual* pane = Pane(S_vector(0, 1.5f, 0), 1.0f, 1.0f);
  const S_vector push(0, 0, 5);
  loose.Add(pane, &push, "lustr1.wav", 0);
  ASSERT_EQ(loose.active_groups.size(), 1u);
  float lo = 1, hi = -1;
  for (const S_shard_piece& p : loose.active_groups[0].pieces) {
    lo = std::min(lo, p.velocity.z / 5.0f);
    hi = std::max(hi, p.velocity.z / 5.0f);
  }
  EXPECT_GE(lo, -0.2f - 1e-5f);
  EXPECT_LT(lo, 0.0f);  // some fly backwards
  EXPECT_LE(hi, 0.79f + 1e-5f);
  const uint32_t before = scene->GetPrimarySector()->NumChildren();
  Settle();
  ASSERT_TRUE(loose.active_groups.empty());
  // One merged mesh lying on the floor in place of the shards.
  const S_shard_group& done = loose.finished_ring[0];
  ASSERT_EQ(done.merged_frames.size(), 1u);
  EXPECT_EQ(scene->GetPrimarySector()->NumChildren(), before - done.pieces.size() + 1);
  Y3D_mesh* mesh = static_cast<Y3D_visual*>(done.merged_frames[0])->GetMesh()->GetMesh(0);
  ASSERT_EQ(mesh->GetVertexCount(), 3 * done.pieces.size());
  const S_matrix m = done.merged_frames[0]->GetWorldMatrix();
  for (const S_y3d_vertex& v : mesh->Vertices()) {
    EXPECT_NEAR((v.pos * m).y, 0.05f, 0.03f);
    EXPECT_NEAR(std::fabs(v.normal.RotateByMatrix(m).y), 1.0f, 1e-3f);  // flat
  }
}

TEST_F(LooseObjects, AShardBouncesOffTheGroundOrStopsAndLiesFlat) {
  struct Case {
    float speed;      // straight down at the ground
    bool bounces;
  };
  const Case cases[] = {{10.0f, true}, {1.9f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    loose.Done();
    loose.Init(5);
    loose.Add(Pane(S_vector(0, 0.1f, 0), 0.2f, 0.2f), nullptr, nullptr, 0);
    // The lower of the two shards, 0.067 up, meets the ground (0.05) this frame.
    std::vector<S_shard_piece>& pieces = loose.active_groups[0].pieces;
    S_shard_piece& p = pieces[0].frame->pos.y < pieces[1].frame->pos.y ? pieces[0] : pieces[1];
    // So fast when it gets there, after a frame of gravity.
    for (S_shard_piece& q : pieces) q.velocity = S_vector(0, -(c.speed - 8 * 0.033f), 0);
    loose.Tick(33);
    if (c.bounces) {
      EXPECT_NEAR(p.velocity.Length(), 0.4f * c.speed, 1e-3f);
      EXPECT_GT(p.velocity.y, 0.0f);
      EXPECT_TRUE(p.flying);
    } else {
      EXPECT_FALSE(p.flying);
      EXPECT_TRUE(p.active);
      loose.Tick(33);
      EXPECT_FALSE(p.active);
      EXPECT_NEAR(p.frame->GetWorldPos().y, 0.05f, 1e-4f);
      EXPECT_NEAR(p.frame->GetWorldMatrix().GetRow(2).y, 1.0f, 1e-4f);  // facing up: flat
    }
  }
  // Without ground below, a shard falls until 50 m/s and stops in the air.
  loose.Done();
  loose.Init(5);
  loose.Add(Pane(S_vector(80, 2, 0), 0.2f, 0.2f), nullptr, nullptr, 0);
  const int frames = Settle(400);
  EXPECT_NEAR(frames * 0.033f, 6.25f, 0.1f);
}

TEST_F(LooseObjects, TheSixthShatteringTakesTheFirstAwayAndAKeptPaneComesBack) {
  Y3D_visual* kept = Pane(S_vector(0, 1, 0), 0.2f, 0.2f);
  loose.Add(kept, nullptr, nullptr, 1);
  Settle();
  Y3D_frame* first = loose.finished_ring[0].merged_frames.at(0);
  first->AddRef();  // to see it go
  for (int i = 1; i < 6; ++i) {
    loose.Add(Pane(S_vector(static_cast<float>(i), 1, 0), 0.2f, 0.2f), nullptr, nullptr, 0);
    Settle();
    EXPECT_EQ(first->GetParent() != nullptr, i < 5) << i;
  }
  first->Release();
  EXPECT_FALSE(kept->IsOn());
  loose.Done();
  EXPECT_TRUE(kept->IsOn());
}

TEST_F(LooseObjects, AnEngineFailureMidShatterLeavesNothingBehind) {
  Y3D_visual* pane = Pane(S_vector(0, 1, 0), 1.0f, 1.0f);
  const uint32_t children = scene->GetPrimarySector()->NumChildren();
  const int32_t live = Y3D_object::LiveCount();
  // The material, then a few shards' frames and meshes, then nothing.
  Y3D_driver::FailMeshCreationsAfter(12);
  loose.Add(pane, nullptr, "lustr1.wav", 0);
  Y3D_driver::FailMeshCreationsAfter(-1);
  EXPECT_TRUE(loose.active_groups.empty());
  EXPECT_EQ(scene->GetPrimarySector()->NumChildren(), children);
  EXPECT_EQ(Y3D_object::LiveCount(), live);
  // A mesh without faces gives an empty shattering that finishes at once.
  Y3D_visual* bare = driver->CreateVisual(Y3DVISUAL_OBJECT);
  bare->LinkTo(scene->GetPrimarySector());
  bare->Release();
  loose.Add(bare, nullptr, nullptr, 0);
  ASSERT_EQ(loose.active_groups.size(), 1u);
  loose.Tick(33);
  EXPECT_TRUE(loose.active_groups.empty());
  EXPECT_TRUE(loose.finished_ring[0].merged_frames.empty());
}

}  // namespace
