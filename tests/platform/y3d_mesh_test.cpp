// The mesh family, visual settings, projectors, morphs, particle emitters
// and the driver.
#include <vector>

#include "tests/platform/y3d_test_util.h"

using y3d_test::Near;

namespace {

// These tests build small meshes, visuals, projectors and emitters through driver_ and check what
// the engine reports back. Triangle supplies the geometry: it fills a face group and a mesh,
// builds both into a mesh object and hands that to the caller, who must release it. Objects are
// reference counted, so the tests end by releasing what they created, and some expectations check
// the counts themselves.
class Y3DMesh : public y3d_test::EngineTest {
protected:
  // A mesh object with one triangle (vertices given) and a material.
  Y3D_mesh_object* Triangle(const S_vector& a, const S_vector& b, const S_vector& c,
                            Y3D_material* mat) {
    // Every vertex gets the normal (0, 0, 1) whatever plane the corners lie in, so the normals
    // don't follow the triangle's real facing.
    const S_y3d_vertex v[3] = {{a, {0, 0, 1}, 0, 0}, {b, {0, 0, 1}, 1, 0}, {c, {0, 0, 1}, 0, 1}};
    Y3D_face_group* g = driver_->CreateFaceGroup();
    uint16_t* f = g->AllocFaces(1);
    f[0] = 0;
    f[1] = 1;
    f[2] = 2;
    g->SetMaterial(mat);
    Y3D_mesh* m = driver_->CreateMesh();
    EXPECT_TRUE(m->SetVertices(v, 3));
    m->AddFaceGroup(g, 0);
    m->flags &= ~0x08u;
    EXPECT_EQ(m->Build(), Y3D_OK);
    Y3D_mesh_object* mo = driver_->CreateMeshObject();
    mo->SetMesh(m, 0);
    EXPECT_EQ(mo->BuildMeshes(), Y3D_OK);
    // The mesh object must hold its own references by now, since callers go on to read the mesh
    // and group through it after these releases.
    m->Release();
    g->Release();
    return mo;
  }
};

}  // namespace

TEST_F(Y3DMesh, CopiedMeshObjectsCanBeDentedAlone) {
  Y3D_material* mat = driver_->CreateMaterial();
  Y3D_texture* tex = Y3D_texture::Create("paint.bmp", "", 0, 64, 64, 32, false);
  mat->SetTexture(tex);
  mat->SetDiffuseColor(S_vector(1, 0, 0));
  mat->SetAmbientColor(S_vector(0, 1, 0));
  Y3D_mesh_object* own = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, mat);
  Y3D_mesh_object* dented = driver_->CreateMeshObject();
  ASSERT_EQ(dented->CopyFrom(own), Y3D_OK);
  S_y3d_vertex* v = dented->GetMesh(0)->LockVertices(0);
  v[1].pos = S_vector(0.5f, -0.2f, 0);
  dented->GetMesh(0)->UnlockVertices();
  EXPECT_TRUE(Near(own->GetMesh(0)->Vertices()[1].pos, S_vector(1, 0, 0)));
  // The bounds follow the edited vertices: moving vertex 1 from (1, 0, 0) to (0.5, -0.2, 0) lowers
  // the minimum y from 0 to -0.2, while x stays at 0 because of the other two corners.
  EXPECT_TRUE(Near(dented->Bounds().min, S_vector(0, -0.2f, 0)));
  // Groups are copies; their materials are shared.
  EXPECT_NE(dented->GetGroup(0), own->GetGroup(0));
  EXPECT_EQ(dented->GetGroup(0)->GetMaterial(0), mat);
  EXPECT_EQ(dented->GetGroup(0)->GetMaterial(1), nullptr);
  // Slot 1 was never filled and reads as null, whereas setting slot 2 is an error even with a
  // valid mesh.
  EXPECT_EQ(dented->GetMesh(1), nullptr);
  EXPECT_EQ(dented->SetMesh(dented->GetMesh(0), 2), Y3DERR_INVALIDPARAM);
  // A material copy takes colours, alpha and the texture (a reference).
  Y3D_material* crack = driver_->CreateMaterial();
  crack->CopyFrom(mat);
  EXPECT_EQ(crack->GetTextureRef(), tex);
  // The three references are the creator's, mat's and crack's. The dented copy adds none, because
  // its group shares mat instead of copying it.
  EXPECT_EQ(tex->GetRefCount(), 3);
  EXPECT_TRUE(Near(crack->color2, S_vector(0, 1, 0)));
  // Faces that name missing vertices are refused at Build.
  Y3D_face_group* bad = driver_->CreateFaceGroup();
  // Only the third index is set to 5, and the mesh is given no vertices at all, so Build has to
  // check indices against the vertex count.
  bad->AllocFaces(1)[2] = 5;
  Y3D_mesh* m = driver_->CreateMesh();
  m->AddFaceGroup(bad);
  EXPECT_EQ(m->Build(), Y3DERR_INVALIDPARAM);
  EXPECT_EQ(bad->AllocFaces(70000), nullptr);
  EXPECT_FALSE(m->SetVertices(nullptr, 3));
  for (Y3D_object* o : std::initializer_list<Y3D_object*>{m, bad, crack, dented, own, mat})
    o->Release();
  // The count drops from 3 to 1 only if both materials are really destroyed, which also requires
  // the groups in own and dented to have let go of mat.
  EXPECT_EQ(tex->GetRefCount(), 1);
  tex->Release();
}

TEST_F(Y3DMesh, VisualSettingsReadBack) {
  Y3D_visual* v = driver_->CreateVisual(Y3DVISUAL_OBJECT);
  Y3D_texture* tex = Y3D_texture::Create("mark.tga", "", 0, 32, 32, 32, true);
  v->SetPinned(1);
  v->SetDrawWord(0);
  v->SetReceiveMarks(1);
  v->SetProjectedTexture(tex);
  v->SetProjecting(1);
  v->SetProjectionFactor(0.4f);
  v->SetLightLevel(0.6f);
  v->SetProjectionColor(S_vector(0.5f, 0.5f, 0.5f));
  v->SetProjectionMode(4);
  v->SetBlendStage(3);
  EXPECT_EQ(v->IsPinned(), 1u);
  EXPECT_EQ(v->GetReceiveMarks(), 1u);
  EXPECT_EQ(v->GetProjectedTexture(), tex);
  EXPECT_EQ(v->GetProjecting(), 1u);
  EXPECT_EQ(v->GetProjectionFactor(), 0.4f);
  EXPECT_EQ(v->GetLightLevel(), 0.6f);
  EXPECT_EQ(v->GetProjectionMode(), 4u);
  EXPECT_EQ(v->GetBlendStage(), 3u);
  // Opacity is clamped to 0..1, and NaN must come out as 0. A clamp made of plain comparisons can
  // let NaN through, since every ordered comparison with it is false.
  const struct { float in, out; } alphas[] = {{0.5f, 0.5f}, {-1, 0}, {2, 1}, {std::nanf(""), 0}};
  for (const auto& a : alphas) {
    v->SetOpacity(a.in);
    EXPECT_EQ(v->GetAlpha(), a.out) << a.in;
  }
  // This relies on the last row of the table: NaN left the alpha at 0.
  EXPECT_TRUE(v->IsTransparent());
  // A visual of another type copies it (the scene object reader swaps types).
  Y3D_visual* lm = driver_->CreateVisual(Y3DVISUAL_LIGHTMAP);
  SetFramePos(v, S_vector(1, 2, 3));
  v->SetUserText("glass");
  ASSERT_EQ(lm->Duplicate(v), Y3D_OK);
  // Duplicate takes over the source's settings, position and user text, but the target keeps its
  // own visual type.
  EXPECT_EQ(lm->GetVisualType(), Y3DVISUAL_LIGHTMAP);
  EXPECT_EQ(lm->GetProjectedTexture(), tex);
  EXPECT_STREQ(lm->GetUserText(), "glass");
  EXPECT_TRUE(Near(lm->GetWorldPos(), S_vector(1, 2, 3)));
  EXPECT_STREQ(lm->GetName(), "");
  tex->Release();
  lm->Release();
  v->Release();

  auto* morph = static_cast<Y3D_morph*>(driver_->CreateVisual(Y3DVISUAL_MORPH));
  ASSERT_TRUE(morph->SetCounts(2, 3));
  // A refused SetCounts leaves the earlier 2 by 3 table in place: weight (1, 2), its last cell,
  // can still be written and read below.
  EXPECT_FALSE(morph->SetCounts(65, 1));
  morph->SetWeight(1, 2, 0.75f);
  morph->SetWeight(2, 0, 1.0f);  // outside: ignored
  EXPECT_EQ(morph->GetWeight(1, 2), 0.75f);
  EXPECT_EQ(morph->GetWeight(2, 0), 0.0f);
  morph->Release();
}

TEST_F(Y3DMesh, ProjectorsFitOntoTheSurfacesInTheirBox) {
  Y3D_material* mat = driver_->CreateMaterial();
  Y3D_visual* floor = driver_->CreateVisual(Y3DVISUAL_OBJECT);
  Y3D_mesh_object* tri = Triangle({-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, mat);
  floor->SetMeshObject(tri);
  tri->Release();
  auto* proj = static_cast<Y3D_projector*>(driver_->CreateVisual(Y3DVISUAL_PROJECTOR));
  // Looking down at the floor, a 2 m square of projection.
  proj->SetDir(S_vector(0, -1, 0), 0);
  proj->SetScale(S_vector(2, 2, 2));
  // The triangle lies at y = 0 and spans x from -1 to 1. Height 0.5 reaches it, height 3 is too
  // far above, and x = 5 is well to the side. The last row repeats the first position with flag
  // 0x10, which turns the hit into a miss because of the triangle's facing.
  struct Case {
    S_vector at;
    uint32_t flags;
    uint32_t fitted;
  } cases[] = {
      {{0, 0.5f, 0}, 0, 1}, {{0, 3, 0}, 0, 0}, {{5, 0.5f, 0}, 0, 0}, {{0, 0.5f, 0}, 0x10, 0}};
  for (const Case& c : cases) {
    SetFramePos(proj, c.at);
    proj->Update();
    EXPECT_EQ(proj->FitToSurface(c.flags, floor), c.fitted)
        << c.at.x << " " << c.at.y << " " << c.flags;
    // The counters describe the latest fit and are not running totals: the second case expects 0
    // right after the first gave 1.
    EXPECT_EQ(proj->fit_triangles, c.fitted);
    EXPECT_EQ(proj->fit_surfaces, c.fitted ? 1u : 0u);
  }
  // The triangle is wound to face down: from below, flag 0x10 takes it.
  proj->SetDir(S_vector(0, 1, 0), 0);
  SetFramePos(proj, S_vector(0, -0.5f, 0));
  proj->Update();
  EXPECT_EQ(proj->FitToSurface(0x10, floor), 1u);
  EXPECT_EQ(proj->FitToSurface(0, nullptr), 0u);
  proj->Release();
  floor->Release();
  mat->Release();
}

TEST_F(Y3DMesh, ParticleEmittersCountWhatTheyEmit) {
  auto* e = New<Y3D_particle>(Y3DFRAME_PARTICLE);
  const S_vector colour(1, 0.5f, 0);
  e->SetParam(0, 40);
  // The parameter holds the address itself, as the pointer comparison below shows, so colour has
  // to outlive the emitter's use of it.
  e->SetParam(29, Y3D_arg(static_cast<const void*>(&colour)));
  e->SetParam(32, 7);  // outside: ignored
  EXPECT_EQ(e->GetParam(0), 40u);
  EXPECT_EQ(reinterpret_cast<const S_vector*>(e->GetParam(29)), &colour);
  EXPECT_EQ(e->GetParam(32), 0u);
  e->Tick(100);  // two whole intervals, 20 ms carried
  EXPECT_EQ(e->emitted, 2u);
  // The 20 ms carried over plus 60 makes 80, exactly two more intervals of 40, so the total goes
  // from 2 to 4. Without the carry it would be 3.
  e->Tick(60);
  EXPECT_EQ(e->emitted, 4u);
  e->SetParam(20, 5);  // a batch for the next tick
  // One millisecond completes no interval, so the rise from 4 to 9 is the batch of 5 alone. The
  // tick then clears parameter 20, so the batch is emitted once.
  e->Tick(1);
  EXPECT_EQ(e->emitted, 9u);
  EXPECT_EQ(e->GetParam(20), 0u);
  e->Restart();
  EXPECT_EQ(e->emitted, 0u);
  EXPECT_EQ(e->restarts, 1u);
  // An emitter takes over a visual's mesh; other kinds are refused.
  Y3D_material* mat = driver_->CreateMaterial();
  Y3D_visual* shape = driver_->CreateVisual(Y3DVISUAL_OBJECT);
  Y3D_mesh_object* tri = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, mat);
  shape->SetMeshObject(tri);
  ASSERT_EQ(e->Duplicate(shape), Y3D_OK);
  // The emitter ends up with the same mesh object as the visual, not a copy of it.
  EXPECT_EQ(e->GetShape(), tri);
  Y3D_frame* light = New(Y3DFRAME_LIGHT);
  EXPECT_EQ(e->Duplicate(light), Y3DERR_INVALIDPARAM);
  for (Y3D_object* o : std::initializer_list<Y3D_object*>{light, tri, shape, mat, e}) o->Release();
}

TEST_F(Y3DMesh, DriverCreatesEveryKindAndKeepsStates) {
  struct Case {
    uint32_t kind;
    bool exists;
  } cases[] = {{0, true},   {1, true},   {2, true},  {3, true},   {4, true},
               {5, true},   {6, true},   {7, true},  {8, false},  {9, true},
               {10, false}, {11, false}, {12, true}, {13, true},  {14, true},
               {15, true},  {16, false}, {17, true}, {18, false}, {99, false}};
  for (const Case& c : cases) {
    Y3D_frame* f = driver_->CreateFrame(c.kind);
    EXPECT_EQ(f != nullptr, c.exists) << c.kind;
    if (!f) continue;
    EXPECT_EQ(f->GetType(), c.kind);
    // A new frame carries one reference, the caller's, so the single Release below balances it.
    EXPECT_EQ(f->ref_count, 1);
    f->Release();
  }
  // Kind 0 is accepted by CreateFrame above but is not a visual, so CreateVisual returns null for
  // it.
  EXPECT_EQ(driver_->CreateVisual(0), nullptr);
  EXPECT_EQ(driver_->SetState(20, 1.5f), Y3D_OK);
  // GetState returns the raw bits of the stored value. They go back through Y3D_arg to be read as
  // a float; converting the integer numerically would not give 1.5.
  EXPECT_EQ(Y3D_arg(static_cast<unsigned long>(driver_->GetState(20))).AsFloat(), 1.5f);
  EXPECT_EQ(driver_->SetState(49, 0), Y3D_OK);
  EXPECT_EQ(driver_->GetState(49), 0u);
  EXPECT_EQ(driver_->SetState(64, 1), Y3DERR_INVALIDPARAM);
  EXPECT_EQ(driver_->Init(0), Y3D_OK);
  // The forced failure is used up by one Init: the next call returns the given error and the one
  // after succeeds again.
  Y3D_driver::FailNextInit(Y3DERR_NO3DHARDWARE);
  EXPECT_EQ(driver_->Init(0), Y3DERR_NO3DHARDWARE);
  EXPECT_EQ(driver_->Init(0), Y3D_OK);
  // The one driver: a second call adds a reference.
  Y3D_driver* again = Y3DGetDriver();
  EXPECT_EQ(again, driver_);
  EXPECT_EQ(driver_->ref_count, 2);
  again->Release();
}
