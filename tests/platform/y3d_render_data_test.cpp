// What the engine keeps for drawing: vertex colours and lightmap coordinates
// of meshes, scrolling materials, sector portals, morph targets, lightmap
// pictures and the particles an emitter has alive; read from .y3d text (the
// writer's and hand-made, broken ones refused) and kept through copies.
#include <vector>

#include "platform/bytes.h"
#include "tests/platform/y3d_test_util.h"

using y3d_test::Near;

namespace {

class Y3DRenderData : public y3d_test::EngineTest {
protected:
  // Loads a scene text; the scene is released at the end of the test.
  Y3DRESULT OpenScene(const std::string& text, std::string* error = nullptr) {
    if (!scene_) scene_ = New<Y3D_scene>(Y3DFRAME_SCENE);
    WriteText("s.y3d", text);
    S_y3d_doc doc;
    if (error) {
      std::string why;
      if (Y3D_FAILED(Y3DParseText(text, doc, &why))) *error = why;
    }
    return scene_->Open("s.y3d", 0, nullptr, nullptr);
  }
  void TearDown() override {
    if (scene_) scene_->Release();
    EngineTest::TearDown();
  }
  template <class T = Y3D_frame>
  T* Find(const char* name) {
    return static_cast<T*>(scene_->FindFrame(name));
  }

  Y3D_scene* scene_ = nullptr;
};

// A scene with one visual whose level of detail has the given vertex lines.
std::string MeshScene(const std::vector<std::string>& vertex_lines) {
  std::string t = "y3d 1 scene\nmaterial \"m\" { color 1 1 1 }\nvisual \"v\" { mesh { lod {\n";
  for (const std::string& l : vertex_lines) t += "vertex " + l + "\n";
  t += "group \"m\" { face 0 1 2 }\n} } }\n";
  return t;
}

}  // namespace

TEST_F(Y3DRenderData, VertexColoursAndLightmapCoordinatesReadAndRoundTrip) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    Y3DRESULT result;
    size_t colours, lightmap_uvs;
  } cases[] = {
      {"plain", {"0 0 0 0 1 0 0 0", "1 0 0 0 1 0 1 0", "0 0 1 0 1 0 0 1"}, Y3D_OK, 0, 0},
      {"coloured",
       {"0 0 0 0 1 0 0 0 1 0 0 1", "1 0 0 0 1 0 1 0 0 1 0 0.5", "0 0 1 0 1 0 0 1 0 0 1 0"},
       Y3D_OK,
       3,
       0},
      {"lightmapped",
       {"0 0 0 0 1 0 0 0 1 1 1 1 0 0", "1 0 0 0 1 0 1 0 1 1 1 1 1 0",
        "0 0 1 0 1 0 0 1 1 1 1 1 0.5 1"},
       Y3D_OK,
       3,
       3},
      {"mixed counts",
       {"0 0 0 0 1 0 0 0", "1 0 0 0 1 0 1 0 1 1 1 1", "0 0 1 0 1 0 0 1"},
       Y3DERR_FILECORRUPTED,
       0,
       0},
      {"some lightmapped",
       {"0 0 0 0 1 0 0 0 1 1 1 1 0 0", "1 0 0 0 1 0 1 0 1 1 1 1", "0 0 1 0 1 0 0 1 1 1 1 1"},
       Y3DERR_FILECORRUPTED,
       0,
       0},
      {"nine values",
       {"0 0 0 0 1 0 0 0 1", "1 0 0 0 1 0 1 0 1", "0 0 1 0 1 0 0 1 1"},
       Y3DERR_FILECORRUPTED,
       0,
       0},
      {"colour above one",
       {"0 0 0 0 1 0 0 0 2 0 0 1", "1 0 0 0 1 0 1 0 0 1 0 1", "0 0 1 0 1 0 0 1 0 0 1 1"},
       Y3DERR_FILECORRUPTED,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(OpenScene(MeshScene(c.lines)), c.result);
    if (c.result != Y3D_OK) continue;
    const Y3D_mesh* m = Find<Y3D_visual>("v")->GetMesh()->GetMesh(0);
    EXPECT_EQ(m->Colors().size(), c.colours);
    EXPECT_EQ(m->LightmapUVs().size(), c.lightmap_uvs);
  }
  // Channels are 0..1 floats, kept as 0xAARRGGBB bytes.
  ASSERT_EQ(OpenScene(MeshScene(cases[1].lines)), Y3D_OK);
  const Y3D_mesh* m = Find<Y3D_visual>("v")->GetMesh()->GetMesh(0);
  EXPECT_EQ(m->Colors()[0], 0xFFFF0000u);
  EXPECT_EQ(m->Colors()[1], 0x8000FF00u);
  EXPECT_EQ(m->Colors()[2], 0x000000FFu);

  // The writer's colours and coordinates read back as given; a copy keeps them.
  Y3D_writer w("scene");
  w.Root().Block("material", {"m"});
  const std::vector<S_y3d_vertex> verts = {
      {{0, 0, 0}, {0, 1, 0}, 0, 0}, {{1, 0, 0}, {0, 1, 0}, 1, 0}, {{0, 0, 1}, {0, 1, 0}, 0, 1}};
  w.Root()
      .Frame("visual", "v")
      .Mesh(verts, {0, 1, 2}, "m", {0x80102030u, 0xFFFFFFFFu, 0x01FEFDFCu},
            {S_vector2(0.25f, 0.5f), S_vector2(1, 0), S_vector2(0, 1)});
  ASSERT_EQ(OpenScene(w.Text()), Y3D_OK);
  const Y3D_mesh* read = Find<Y3D_visual>("v")->GetMesh()->GetMesh(0);
  EXPECT_EQ(read->Colors(), (std::vector<uint32_t>{0x80102030u, 0xFFFFFFFFu, 0x01FEFDFCu}));
  ASSERT_EQ(read->LightmapUVs().size(), 3u);
  EXPECT_EQ(read->LightmapUVs()[0], S_vector2(0.25f, 0.5f));
  Y3D_mesh* copy = read->Clone();
  EXPECT_EQ(copy->Colors(), read->Colors());
  // New vertices of another count drop what belonged to the old ones.
  EXPECT_FALSE(copy->SetColors(read->Colors().data(), 2));
  copy->SetVertices(verts.data(), 2);
  EXPECT_TRUE(copy->Colors().empty());
  EXPECT_TRUE(copy->LightmapUVs().empty());
  copy->Release();
}

TEST_F(Y3DRenderData, BoxMeshShadesAndTilesAndMaterialsScroll) {
  Y3D_writer w("scene");
  w.Root().Block("material", {"m"}).Set("scroll", {0.5f, -0.25f}).Set("flags", {0x30});
  w.Root().Frame("visual", "v").BoxMesh({0, 0, 0}, {4, 2, 2}, "m", 2, 0xFF000000u, 0xFFFFFFFFu);
  ASSERT_EQ(OpenScene(w.Text()), Y3D_OK);
  const Y3D_mesh* m = Find<Y3D_visual>("v")->GetMesh()->GetMesh(0);
  ASSERT_EQ(m->Colors().size(), 24u);
  float top_u = 0;
  for (size_t i = 0; i < 24; ++i) {
    const S_y3d_vertex& v = m->Vertices()[i];
    EXPECT_EQ(m->Colors()[i], v.pos.y > 1 ? 0xFFFFFFFFu : 0xFF000000u);
    if (v.normal.y > 0.5f) top_u = std::max({top_u, v.u, v.v});
  }
  EXPECT_FLOAT_EQ(top_u, 2.0f);  // 4 metres of top in 2-metre tiles
  const Y3D_material* mat = m->GetFaceGroup(0)->GetMaterial(0);
  EXPECT_EQ(mat->scroll, S_vector2(0.5f, -0.25f));
  EXPECT_EQ(mat->flags, Y3DMAT_TWO_SIDED | Y3DMAT_ADDITIVE);
  Y3D_material* copy = driver_->CreateMaterial();
  copy->CopyFrom(mat);
  EXPECT_EQ(copy->scroll, mat->scroll);
  copy->Release();
  // A white box has no colours to keep.
  Y3D_writer plain("scene");
  plain.Root().Block("material", {"m"});
  plain.Root().Frame("visual", "v").BoxMesh({0, 0, 0}, {1, 1, 1}, "m");
  ASSERT_EQ(OpenScene(plain.Text()), Y3D_OK);
  EXPECT_TRUE(Find<Y3D_visual>("v")->GetMesh()->GetMesh(0)->Colors().empty());
}

TEST_F(Y3DRenderData, PortalsLinkSectorsByNameAndRefuseBadShapes) {
  const std::string base =
      "y3d 1 scene\nsector \"out\" { box -9 -9 -9 9 9 9\n"
      "  sector \"hall\" { box 0 0 0 4 4 4; PORTAL } }\n";
  auto with = [&](const std::string& portal) {
    std::string t = base;
    t.replace(t.find("PORTAL"), 6, portal);
    return t;
  };
  ASSERT_EQ(OpenScene(with("portal \"out\" 0 0 0 0 2 0 0 2 1 0 0 1\n"
                           "portal \"Primary sector\" 4 0 0 4 2 0 4 2 1")),
            Y3D_OK);
  auto* hall = Find<Y3D_sector>("hall");
  ASSERT_EQ(hall->GetPortals().size(), 2u);
  EXPECT_EQ(hall->GetPortals()[0].to.Get(), Find("out"));
  EXPECT_EQ(hall->GetPortals()[0].points.size(), 4u);
  EXPECT_TRUE(Near(hall->GetPortals()[0].points[2], S_vector(0, 2, 1)));
  EXPECT_EQ(hall->GetPortals()[1].to.Get(), scene_->GetPrimarySector());
  // A duplicate of a sector looks through the same portals.
  auto* twin = New<Y3D_sector>(Y3DFRAME_SECTOR);
  ASSERT_EQ(twin->Duplicate(hall), Y3D_OK);
  EXPECT_EQ(twin->GetPortals().size(), 2u);
  // The portal forgets a sector that goes.
  auto* gone = New<Y3D_sector>(Y3DFRAME_SECTOR);
  EXPECT_TRUE(twin->AddPortal(gone, {S_vector(0, 0, 0), S_vector(1, 0, 0), S_vector(0, 1, 0)}));
  gone->Release();
  EXPECT_EQ(twin->GetPortals().back().to.Get(), nullptr);
  EXPECT_FALSE(twin->AddPortal(twin, {S_vector(0, 0, 0), S_vector(1, 0, 0), S_vector(0, 1, 0)}));
  EXPECT_FALSE(twin->AddPortal(hall, {S_vector(0, 0, 0), S_vector(1, 0, 0)}));
  twin->Release();

  for (const char* bad : {
           "portal \"out\" 0 0 0 0 2 0",            // two points
           "portal \"out\" 0 0 0 0 2 0 0 2",        // a point cut short
           "portal \"nowhere\" 0 0 0 0 2 0 0 2 1",  // no such sector
           "portal \"hall\" 0 0 0 0 2 0 0 2 1",     // into itself
           "portal 0 0 0 0 2 0 0 2 1 0",            // no name
       }) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(OpenScene(with(bad)), Y3DERR_FILECORRUPTED);
    EXPECT_EQ(scene_->GetPrimarySector()->NumChildren(), 0u);
  }
}

TEST_F(Y3DRenderData, MorphTargetsMoveVerticesByTheirWeights) {
  ASSERT_EQ(OpenScene("y3d 1 scene\nvisual \"flag\" { type MRPH; morph 2 3\n"
                      "  weight 1 2 0.5\n  target 1 2 { move 0 0 1 0; move 7 0 0 -2 }\n}\n"),
            Y3D_OK);
  auto* flag = Find<Y3D_morph>("flag");
  EXPECT_FLOAT_EQ(flag->GetWeight(1, 2), 0.5f);
  ASSERT_EQ(flag->GetTargetMoves(1, 2).size(), 2u);
  EXPECT_EQ(flag->GetTargetMoves(1, 2)[1].vertex, 7);
  EXPECT_TRUE(Near(flag->GetTargetMoves(1, 2)[1].offset, S_vector(0, 0, -2)));
  EXPECT_TRUE(flag->GetTargetMoves(0, 0).empty());
  EXPECT_TRUE(flag->GetTargetMoves(2, 0).empty());  // outside the counts
  auto* copy = static_cast<Y3D_morph*>(driver_->CreateVisual(Y3DVISUAL_MORPH));
  ASSERT_EQ(copy->Duplicate(flag), Y3D_OK);
  EXPECT_EQ(copy->GetTargetMoves(1, 2).size(), 2u);
  // Sizing the controller again drops the moves.
  copy->SetCounts(2, 3);
  EXPECT_TRUE(copy->GetTargetMoves(1, 2).empty());
  EXPECT_FALSE(copy->SetTargetMoves(2, 0, {}));
  copy->Release();

  for (const char* bad : {
           "weight 2 0 1",                     // channel beyond the morph statement
           "weight 0 0",                       // no weight
           "target 0 0",                       // no block
           "target 0 0 { move 0 1 1 }",        // a move cut short
           "target 0 0 { push 0 1 1 1 }",      // not a move
           "target 0 0 { move 70000 0 0 0 }",  // no such vertex number
       }) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(OpenScene(std::string("y3d 1 scene\nvisual \"f\" { type MRPH; morph 1 1\n") + bad +
                        "\n}\n"),
              Y3DERR_FILECORRUPTED);
  }
  // Without the morph statement there is nothing to weigh.
  EXPECT_EQ(OpenScene("y3d 1 scene\nvisual \"f\" { type MRPH; weight 0 0 1 }\n"),
            Y3DERR_FILECORRUPTED);
}

TEST_F(Y3DRenderData, LightmapPicturesAreKeptPerLevel) {
  ByteWriter b;
  b.U32(2);
  for (int32_t level : {3, 9}) {
    b.S32(level);
    b.U16(2);
    b.U16(1);
    for (int i = 0; i < 6; ++i) b.U8(static_cast<uint8_t>(level * 10 + i));
  }
  Write("lm.bin", b.Data());
  auto* lm = driver_->CreateVisual(Y3DVISUAL_LIGHTMAP);
  const int32_t h = dtaOpen("lm.bin", 0);
  ASSERT_GE(h, 0);
  ASSERT_EQ(lm->LoadLightmaps(h), Y3D_OK);
  dtaClose(h);
  ASSERT_NE(lm->GetLightmap(), nullptr);
  EXPECT_EQ(lm->GetLightmap()->level, 3);
  EXPECT_EQ(lm->GetLightmap()->rgb, (std::vector<uint8_t>{30, 31, 32, 33, 34, 35}));
  // The writer gives the same bytes back, and refuses what cannot be read.
  EXPECT_EQ(WriteLightmapData(*lm->GetLightmapData()), b.Data());
  S_y3d_lightmaps bad = *lm->GetLightmapData();
  bad[1].rgb.pop_back();
  EXPECT_TRUE(WriteLightmapData(bad).empty());
  EXPECT_TRUE(WriteLightmapData(S_y3d_lightmaps(65)).empty());
  EXPECT_TRUE(WriteLightmapData({S_y3d_lightmap{0, 4097, 0, {}}}).empty());
  EXPECT_TRUE(lm->SetLightmapLevel(9));
  EXPECT_EQ(lm->GetLightmap()->width, 2u);
  EXPECT_EQ(lm->GetLightmap()->rgb[0], 90);
  // Duplicates share the pictures.
  auto* copy = driver_->CreateVisual(Y3DVISUAL_LIGHTMAP);
  ASSERT_EQ(copy->Duplicate(lm), Y3D_OK);
  EXPECT_EQ(copy->GetLightmapData(), lm->GetLightmapData());
  EXPECT_EQ(copy->GetLightmap()->level, 9);
  // Levels named without pictures have none to show.
  copy->SetLightmaps({});
  copy->SetLightmapLevels({1});
  EXPECT_EQ(copy->GetLightmap(), nullptr);
  copy->Release();
  lm->Release();
}

TEST_F(Y3DRenderData, EmittersKeepTheirLiveParticles) {
  namespace param = y3d_particle_param;
  auto* e = New<Y3D_particle>(Y3DFRAME_PARTICLE);
  SetFramePos(e, S_vector(10, 0, 0));
  e->SetDir(S_vector(1, 0, 0), 0);  // the emitter's z axis along world x
  e->Update();
  e->SetParam(param::kInterval, 100);
  e->SetParam(param::kLife, 500);
  e->SetParam(param::kMaxAlive, 4);
  e->SetParam(param::kSizeStart, 1.0f);
  e->SetParam(param::kSizeEnd, 3.0f);
  e->SetParam(param::kVelocity + 2, 2.0f);  // 2 m/s along the emitter's z
  e->SetParam(param::kSpread, 0.5f);        // up to 0.5 m/s more or less along its x
  e->SetParam(param::kAccel + 1, -10.0f);

  e->Tick(250);  // two born, spread over the tick
  ASSERT_EQ(e->Live().size(), 2u);
  EXPECT_EQ(e->emitted, 2u);
  EXPECT_EQ(e->Live()[0].born, 125u);
  EXPECT_EQ(e->Live()[1].born, 250u);
  const S_y3d_live_particle first = e->Live()[0];
  EXPECT_TRUE(Near(first.pos, S_vector(10, 0, 0)));
  EXPECT_NEAR(first.velocity.x, 2.0f, 1e-4f);
  EXPECT_LE(std::fabs(first.velocity.z), 0.5f + 1e-4f);
  // 125 ms old: moved along its speed and fallen with the acceleration.
  const S_vector at = e->PositionOf(first);
  EXPECT_NEAR(at.x, 10.25f, 1e-4f);
  EXPECT_NEAR(at.y, -0.5f * 10.0f * 0.125f * 0.125f, 1e-4f);
  EXPECT_NEAR(e->SizeOf(first), 1.5f, 1e-4f);
  EXPECT_NEAR(e->OpacityOf(first), 0.75f, 1e-4f);
  // The spread is the particle's own: the same number gives the same speed.
  EXPECT_NE(e->Live()[0].velocity.z, e->Live()[1].velocity.z);

  e->Tick(400);  // four more; the first has lived its 500 ms; at most four stay
  ASSERT_EQ(e->Live().size(), 4u);
  EXPECT_EQ(e->Live().front().serial, 2u);
  EXPECT_EQ(e->emitted, 6u);
  // Parameter 20 emits at once; a huge count keeps only the newest.
  e->SetParam(param::kEmitNow, 1000000);
  e->Tick(0);
  EXPECT_EQ(e->Live().size(), 4u);
  EXPECT_EQ(e->Live().back().serial, 1000005u);
  e->Restart();
  EXPECT_TRUE(e->Live().empty());
  e->Release();

  // A scene file's emitters are ticked with the scene; their shape is their own mesh.
  ASSERT_EQ(OpenScene("y3d 1 scene\nmaterial \"spray\" { color 0.6 0.8 1; flags 0x20 }\n"
                      "particle \"fountain\" { param 0 50; paramf 4 0.25\n"
                      "  mesh { lod { vertex 0 0 0 0 1 0 0 0; vertex 1 0 0 0 1 0 1 0\n"
                      "    vertex 0 1 0 0 1 0 0 1; group \"spray\" { face 0 1 2 } } } }\n"),
            Y3D_OK);
  auto* fountain = Find<Y3D_particle>("fountain");
  EXPECT_FLOAT_EQ(fountain->GetParamFloat(param::kSizeStart), 0.25f);
  ASSERT_NE(fountain->GetShape(), nullptr);
  EXPECT_EQ(fountain->GetShape()->GetGroup(0)->GetMaterial(0)->flags, Y3DMAT_ADDITIVE);
  scene_->Tick(120);
  EXPECT_EQ(fountain->Live().size(), 2u);
  scene_->Close();
  EXPECT_EQ(OpenScene("y3d 1 scene\nparticle \"p\" { paramf 32 1 }\n"), Y3DERR_FILECORRUPTED);
}
