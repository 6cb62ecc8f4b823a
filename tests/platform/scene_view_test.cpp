// What a frame of the scene draws, gathered without OpenGL: the camera's view
// and culling, batches by texture and state, see-through things far to near,
// rooms seen through portals, per-vertex light, lightmaps, morphs, particles,
// the backdrop, scrolling, levels of detail and the viewport.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/scene_view.h"
#include "tests/platform/y3d_test_util.h"

using y3d_test::Near;

namespace {

class SceneView : public y3d_test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    scene_ = New<Y3D_scene>(Y3DFRAME_SCENE);
  }
  void TearDown() override {
    scene_->Release();
    EngineTest::TearDown();
  }

  // Loads a scene: the text's statements after a camera "cam" at (0, 1, -10)
  // looking along +z (90 degrees wide, 0.1 to 100 m) and a material "m".
  void Load(const std::string& body) {
    const std::string text =
        "y3d 1 scene\nmaterial \"m\" { color 1 1 1 }\n"
        "camera \"cam\" { pos 0 1 -10; range 0.1 100; fov 1.5707964; aspect 1 }\n"
        "activecamera \"cam\"\nambient 0\n" +
        body;
    WriteText("s.y3d", text);
    ASSERT_EQ(scene_->Open("s.y3d", 0, nullptr, nullptr), Y3D_OK) << text;
  }
  const S_scene_view& Build(S_view_settings settings = {}) {
    scene_->Update();
    BuildSceneView(*scene_, settings, view_);
    return view_;
  }
  std::vector<std::string> Drawn() const {
    std::vector<std::string> names;
    for (const Y3D_frame* f : view_.drawn) names.push_back(f->GetName());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Clip space of a world point: x / w, y / w, z / w.
  S_vector Ndc(const S_matrix& m, const S_vector& p) const {
    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    return S_vector(x / w, y / w, z / w);
  }
  // A box visual (a cube of the given half side) at a place.
  static std::string Box(const char* name, const S_vector& at, const char* material = "m",
                         float half = 0.5f) {
    Y3D_writer w("model");
    w.Root()
        .Frame("visual", name)
        .Pos(at)
        .BoxMesh({-half, -half, -half}, {half, half, half}, material);
    const std::string text = w.Text();
    return text.substr(text.find('\n') + 1);  // without the header line
  }
  // An upward-facing triangle (-1, 0, 0), (1, 0, 0), (0, 0, 1) at a place.
  static std::string Floor(const char* name, const S_vector& at, const char* material) {
    Y3D_writer w("model");
    const S_vector up(0, 1, 0);
    w.Root()
        .Frame("visual", name)
        .Pos(at)
        .Mesh({{{-1, 0, 0}, up, 0, 0}, {{1, 0, 0}, up, 1, 0}, {{0, 0, 1}, up, 0, 1}}, {0, 2, 1},
              material);
    const std::string text = w.Text();
    return text.substr(text.find('\n') + 1);
  }
  static S_vector ColourOf(uint32_t rgba) {
    return S_vector(float(rgba & 255) / 255.0f, float((rgba >> 8) & 255) / 255.0f,
                    float((rgba >> 16) & 255) / 255.0f);
  }

  Y3D_scene* scene_ = nullptr;
  S_scene_view view_;
};

}  // namespace

TEST_F(SceneView, TheCameraSeesWhatIsInFrontWithinItsRange) {
  Load(Box("ahead", {0, 1, 0}) + Box("behind", {0, 1, -20}) + Box("beyond", {0, 1, 150}) +
       Box("aside", {50, 1, 0}) + Box("edge", {10.3f, 1, 0}) + "frame \"off\" { hidden\n" +
       Box("under_off", {0, 1, 5}) + "}\n" + Box("switched", {0, 1, 3}));
  scene_->FindFrame("switched")->SetOn(false);
  const S_scene_view& v = Build();
  ASSERT_TRUE(v.has_camera);
  // The edge box reaches into the view by its half diagonal.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"ahead", "edge"}));
  EXPECT_EQ(v.culled, 3u);
  EXPECT_TRUE(Near(v.eye, S_vector(0, 1, -10)));
  EXPECT_TRUE(Near(v.forward, S_vector(0, 0, 1)));
  // Straight ahead lands in the middle, 45 degrees aside on the edge, the
  // near and far ranges on the depth's ends.
  EXPECT_TRUE(Near(Ndc(v.view_proj, {0, 1, 0}), S_vector(0, 0, Ndc(v.view_proj, {0, 1, 0}).z)));
  EXPECT_NEAR(Ndc(v.view_proj, {10, 1, 0}).x, 1.0f, 1e-4f);
  EXPECT_NEAR(Ndc(v.view_proj, {0, 11, 0}).y, 1.0f, 1e-4f);
  EXPECT_NEAR(Ndc(v.view_proj, {0, 1, -9.9f}).z, -1.0f, 1e-3f);
  EXPECT_NEAR(Ndc(v.view_proj, {0, 1, 90}).z, 1.0f, 1e-4f);
  // The viewport is the whole screen until the scene sets one.
  EXPECT_EQ(std::vector<int32_t>(v.viewport, v.viewport + 4),
            (std::vector<int32_t>{0, 0, 800, 600}));
  scene_->SetViewport(10, 20, 300, 200);
  Build();
  EXPECT_EQ(std::vector<int32_t>(view_.viewport, view_.viewport + 4),
            (std::vector<int32_t>{10, 20, 300, 200}));
  // No camera, nothing.
  scene_->SetCamera(nullptr);
  EXPECT_FALSE(Build().has_camera);
  EXPECT_TRUE(view_.opaque.batches.empty());
}

TEST_F(SceneView, ASectorOutOfSightIsPassedWholeUntilSomethingInItComesIntoView) {
  // Two street sectors without portals: one ahead, one behind the camera;
  // the one behind holds a house and a lamp that reaches 3 m out of it.
  Load("sector \"ahead\" {\n box -5 0 0 5 10 20\n" + Box("house_ahead", {0, 1, 10}) +
       "}\nsector \"behind\" {\n box -5 0 -60 5 10 -40\n" + Box("house_behind", {0, 1, -50}) +
       Box("lamp", {0, 1, -40}, "m", 3.0f) + "}\n");
  Build();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"house_ahead"}));
  EXPECT_EQ(view_.culled_sectors, 1u);
  EXPECT_EQ(view_.culled, 0u);  // its visuals were never looked at one by one
  // The lamp of the sector behind is carried into view: the sector is seen again.
  Y3D_frame* lamp = scene_->FindFrame("lamp");
  SetFramePos(lamp, S_vector(4, 1, -5));  // beside the house's line of sight
  Build();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"house_ahead", "lamp"}));
  EXPECT_EQ(view_.culled_sectors, 0u);
  EXPECT_EQ(view_.culled, 1u);  // the house behind, judged on its own now
}

// Without culling every visual is gathered, seen or not (what a benchmark
// compares the culling with).
TEST_F(SceneView, WithoutCullingEverythingIsGathered) {
  Load(Box("ahead", {0, 1, 0}) + Box("behind", {0, 1, -20}) + Box("aside", {50, 1, 0}));
  S_view_settings settings;
  settings.culling = false;
  Build(settings);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"ahead", "aside", "behind"}));
  EXPECT_EQ(view_.culled, 0u);
  Build();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"ahead"}));
}

// A house 7 m ahead hides what stands behind it; a box beyond its shadow, or
// one behind the eye's own house (whose walls face away from the eye and are
// not drawn), is still drawn.
TEST_F(SceneView, WhatANearHouseHidesIsNotGathered) {
  const std::string behind = Box("behind", {0, 1, 20}) + Box("behind_aside", {6.5f, 1, 20}) +
                             Box("peeking", {14, 1, 20}) + Box("above", {0, 25, 20});
  Load(Box("house", {0, 3, 0}, "m", 3.0f) + behind);
  Build();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"above", "house", "peeking"}));
  EXPECT_EQ(view_.occluded, 2u);
  EXPECT_EQ(view_.occluders, 1u);
  S_view_settings settings;
  settings.occlusion = false;
  Build(settings);
  EXPECT_EQ(Drawn(),
            (std::vector<std::string>{"above", "behind", "behind_aside", "house", "peeking"}));
  EXPECT_EQ(view_.occluded, 0u);
  // The camera stands inside a house: nothing of it hides the boxes.
  Load(Box("around", {0, 1, -10}, "m", 5.0f) + behind);
  Build();
  EXPECT_EQ(Drawn(),
            (std::vector<std::string>{"above", "around", "behind", "behind_aside", "peeking"}));
  EXPECT_EQ(view_.occluded, 0u);
}

// A solid batch draws its visuals near to far, whatever order the scene
// holds them in, so that what nearer ones hide is not shaded; a frame built
// after it starts afresh.
TEST_F(SceneView, SolidVisualsOfABatchDrawNearToFar) {
  Load(Box("far", {0, 1, 40}) + Box("near", {0, 1, 0}) + Box("middle", {0, 1, 20}));
  for (int frame = 0; frame < 2; ++frame) {
    const S_scene_view& v = Build();
    ASSERT_EQ(v.opaque.batches.size(), 1u);
    ASSERT_EQ(v.opaque.indices.size(), 3u * 36);
    std::vector<float> z;
    for (int box = 0; box < 3; ++box)
      z.push_back(v.opaque.vertices[v.opaque.indices[static_cast<size_t>(box) * 36]].z);
    EXPECT_LT(z[0], 1.0f);
    EXPECT_GT(z[1], 18.0f);
    EXPECT_LT(z[1], 22.0f);
    EXPECT_GT(z[2], 38.0f);
  }
}

// The solid batches go near to far by their nearest visual, and the ground
// (flat and wide: a road, a pavement, a marking) after everything standing on
// it, even where it is nearer: what stands hides the ground from the shading.
TEST_F(SceneView, SolidBatchesDrawNearestFirstAndTheGroundLast) {
  auto slab = [](const char* name, const S_vector& min, const S_vector& max, const char* material) {
    Y3D_writer w("model");
    w.Root().Frame("visual", name).BoxMesh(min, max, material);
    const std::string text = w.Text();
    return text.substr(text.find('\n') + 1);
  };
  const std::string body =
      "material \"wood\" { color 1 1 1; texture \"wood.tga\" }\n"
      "material \"road\" { color 1 1 1; texture \"road.tga\" }\n" +
      Box("far_crate", {0, 1, 30}, "wood") + slab("road", {-7, -0.3f, -12}, {7, 0, 40}, "road") +
      slab("zebra", {-7, 0, -6}, {7, 0.01f, -3}, "m") + Box("near_crate", {0, 1, 0}, "m") +
      slab("wall", {-7, 0, 35}, {7, 0.2f, 35.5f}, "wood");
  Load(body);
  const S_scene_view& v = Build();
  // Each batch by its texture, its boxes and whether they lie low.
  std::vector<std::string> order;
  for (const S_view_batch& b : v.opaque.batches) {
    float low = 1e9f, high = -1e9f;
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
      low = std::min(low, v.opaque.vertices[v.opaque.indices[i]].y);
      high = std::max(high, v.opaque.vertices[v.opaque.indices[i]].y);
    }
    order.push_back((b.key.texture ? b.key.texture->GetName() : "untextured") + " x" +
                    std::to_string(b.count / 36) + (high - low <= 0.5f ? " low" : ""));
  }
  // The untextured crate is the nearest standing visual; the low wall, half
  // a metre thick, does not lie flat and goes with the far crate; then the
  // ground, the zebra nearer than the road.
  EXPECT_EQ(order, (std::vector<std::string>{"untextured x1", "wood.tga x2", "untextured x1 low",
                                             "road.tga x1 low"}));
}

TEST_F(SceneView, TrianglesGatherIntoOneBatchPerTextureAndState) {
  std::string body =
      "material \"wood\" { color 0.6 0.4 0.2; texture \"wood.tga\" }\n"
      "material \"red\" { color 1 0 0 }\nmaterial \"glass\" { alpha 0.5 }\n"
      "material \"both\" { color 0 1 0; flags 0x10 }\n";
  for (int i = 0; i < 30; ++i)
    body += Box(("crate" + std::to_string(i)).c_str(), {float(i % 6) - 3, 0, float(i / 6) * 2},
                "wood", 0.4f);
  for (int i = 0; i < 6; ++i)
    body +=
        Box(("plain" + std::to_string(i)).c_str(), {float(i) - 3, 3, 4}, i % 2 ? "m" : "red", 0.4f);
  body += Box("two_sided", {0, 5, 4}, "both", 0.4f);
  body += Box("pane", {2, 2, -5}, "glass", 0.4f);
  Load(body);
  const S_scene_view& v = Build();
  EXPECT_EQ(v.visuals, 38u);
  // Wood, untextured (white and red are one: colours are in the vertices),
  // two-sided; the glass after them.
  ASSERT_EQ(v.opaque.batches.size(), 3u);
  uint32_t triangles = 0;
  for (const S_view_batch& b : v.opaque.batches) triangles += b.count / 3;
  EXPECT_EQ(triangles, 37u * 12);
  const S_view_batch& wood = v.opaque.batches[0];
  ASSERT_NE(wood.key.texture, nullptr);
  EXPECT_EQ(wood.key.texture->GetName(), "wood.tga");
  EXPECT_EQ(wood.count, 30u * 36);
  EXPECT_EQ(v.opaque.batches[1].key.texture, nullptr);
  EXPECT_TRUE(v.opaque.batches[2].key.two_sided);
  ASSERT_EQ(v.transparent.batches.size(), 1u);
  EXPECT_EQ(v.transparent.batches[0].key.blend, E_view_blend::kAlpha);
  // Every index names a vertex of its pass; a box has 24 vertices.
  EXPECT_EQ(v.opaque.vertices.size(), 37u * 24);
  for (uint32_t i : v.opaque.indices) ASSERT_LT(i, v.opaque.vertices.size());
  // A texture the renderer found alpha in makes its triangles see-through.
  S_view_settings settings;
  settings.texture_has_alpha = [](const Y3D_texture* t) { return t->GetName() == "wood.tga"; };
  Build(settings);
  EXPECT_EQ(view_.opaque.batches.size(), 2u);
  // The crates far to near in one run, then the pane nearer than all of them.
  ASSERT_EQ(view_.transparent.batches.size(), 2u);
  EXPECT_EQ(view_.transparent.batches[0].count, 30u * 36);
}

TEST_F(SceneView, SeeThroughGroupsDrawAfterTheSolidOnesFarToNear) {
  std::string body =
      "material \"glass\" { alpha 0.4; texture \"a.tga\" }\n"
      "material \"smoke\" { alpha 0.5; texture \"b.tga\" }\n"
      "material \"glow\" { flags 0x20; texture \"c.tga\" }\n";
  body += Box("near", {0, 1, 2}, "glass") + Box("far", {0, 1, 20}, "smoke") +
          Box("middle", {0, 1, 10}, "glow") + Box("solid", {2, 1, 10});
  // A car-like visual: paint and a window in one mesh.
  body +=
      "visual \"car\" { pos -2 1 5; mesh { lod {\n"
      " vertex 0 0 0 0 0 -1 0 0; vertex 1 0 0 0 0 -1 1 0; vertex 0 1 0 0 0 -1 0 1\n"
      " vertex 0 1 0 0 0 -1 0 0; vertex 1 1 0 0 0 -1 1 0; vertex 0 2 0 0 0 -1 0 1\n"
      " group \"m\" { face 0 2 1 }\n group \"glass\" { face 3 5 4 }\n} } }\n";
  Load(body);
  const S_scene_view& v = Build();
  // Far to near: the smoke (30 m), the glow (20 m), the car's window (15 m)
  // and the near pane (12 m), which share a texture and draw as one.
  ASSERT_EQ(v.transparent.batches.size(), 3u);
  std::vector<std::string> order;
  for (const S_view_batch& b : v.transparent.batches) order.push_back(b.key.texture->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"b.tga", "c.tga", "a.tga"}));
  EXPECT_EQ(v.transparent.batches[0].key.blend, E_view_blend::kAlpha);
  EXPECT_EQ(v.transparent.batches[1].key.blend, E_view_blend::kAdditive);
  EXPECT_EQ(v.transparent.batches[2].count, 3u + 36u);
  // The car's paint is solid.
  uint32_t solid = 0;
  for (const S_view_batch& b : v.opaque.batches) solid += b.count;
  EXPECT_EQ(solid, 36u + 3u);
  // A visual faded as a whole draws every group see-through.
  static_cast<Y3D_visual*>(scene_->FindFrame("car"))->SetAlpha(0.5f);
  Build();
  solid = 0;
  for (const S_view_batch& b : view_.opaque.batches) solid += b.count;
  EXPECT_EQ(solid, 36u);
}

TEST_F(SceneView, RoomsAreSeenThroughTheirPortalsOnly) {
  // A yard (no portals: part of the outdoors) and a hall 10 m ahead whose
  // door, 2 m wide, faces the camera; the hall's walls are left out.
  Load("sector \"yard\" { box -50 -10 -50 50 30 50\n" + Box("fence", {1, 1, -2}) +
       "  sector \"hall\" { pos 0 0 10; box -5 0 -5 5 5 5\n"
       "    portal \"yard\" -1 0 -5 -1 3 -5 1 3 -5 1 0 -5\n" +
       Box("through_door", {0, 1, 3}) + Box("beside_door", {4, 1, -3}) +
       "    sector \"alcove\" { box -5 0 -5 5 5 5\n" + Box("in_alcove", {0.5f, 1.5f, 4}) +
       "    }\n  }\n}\n" + Box("outdoors", {-3, 1, 0}));
  const S_scene_view& v = Build();
  // The alcove has no portals: it belongs to the hall.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"fence", "in_alcove", "outdoors", "through_door"}));
  ASSERT_EQ(v.sectors.size(), 2u);
  EXPECT_EQ(v.sectors[0], scene_->GetPrimarySector());
  EXPECT_STREQ(v.sectors[1]->GetName(), "hall");

  // Looking away from the door: the hall is not drawn at all.
  auto* cam = scene_->GetCamera();
  cam->SetDir(S_vector(0, 0, -1), 0);
  cam->Update();
  Build();
  EXPECT_EQ(view_.sectors.size(), 1u);
  EXPECT_TRUE(Drawn().empty());

  // From inside the hall, looking out of the door: the yard is seen through
  // it, the hall all around.
  SetFramePos(cam, S_vector(0, 1, 14.5f));
  cam->Update();
  scene_->SetFrameSector(cam, cam->GetWorldPos());
  Build();
  ASSERT_EQ(view_.sectors.size(), 2u);
  EXPECT_STREQ(view_.sectors[0]->GetName(), "hall");
  EXPECT_EQ(Drawn(),
            (std::vector<std::string>{"beside_door", "fence", "in_alcove", "through_door"}));

  // Standing in the doorway the whole view looks on through it (the camera
  // hangs in the alcove now, 10 m along).
  SetFramePos(cam, S_vector(0, 1, 5.02f - 10.0f));
  cam->Update();
  Build();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"fence", "outdoors"}));
}

TEST_F(SceneView, ARoomBelowAPlainFrameIsSeenThroughItsPortal) {
  // The hall hangs below a block of the yard, not below a sector, and is
  // then moved below another plain frame: its portal leads into it wherever
  // it hangs, and nothing of it shows once it is gone.
  Load("sector \"yard\" { box -50 -10 -50 50 30 50\n  dummy \"block\" {\n"
       "    sector \"hall\" { pos 0 0 10; box -5 0 -5 5 5 5\n"
       "      portal \"yard\" -1 0 -5 -1 3 -5 1 3 -5 1 0 -5\n" +
       Box("through_door", {0, 1, 3}) + Box("beside_door", {4, 1, -3}) +
       "    }\n  }\n}\ndummy \"other\" { }\n");
  const std::vector<std::string> through = {"through_door"};
  Build();
  EXPECT_EQ(Drawn(), through);
  ASSERT_EQ(view_.sectors.size(), 2u);
  EXPECT_STREQ(view_.sectors[1]->GetName(), "hall");

  Y3D_frame* hall = scene_->FindFrame("hall");
  ASSERT_NE(hall, nullptr);
  hall->LinkTo(scene_->FindFrame("other"));
  Build();
  EXPECT_EQ(Drawn(), through);
  EXPECT_EQ(view_.sectors.size(), 2u);

  hall->AddRef();
  hall->LinkTo(nullptr);
  Build();
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(view_.sectors.size(), 1u);
  hall->LinkTo(scene_->FindFrame("block"));
  hall->Release();
}

TEST_F(SceneView, VerticesAreLitByTheLightsThatReachThem) {
  Load(
      "ambient 0.25\nmaterial \"grey\" { color 0.5 0.5 0.5 }\n"
      "material \"lamp\" { color 1 0.5 0; flags 0x80 }\n"
      "sector \"out\" { box -50 -10 -50 50 30 50\n"
      "  light \"sun\" { lighttype 3; color 1 0 0; power 0.5; dir 0 -1 0; sectors \"out\" }\n"
      "  light \"far_lamp\" { lighttype 1; pos 0 2 -5; color 0 1 0; range 1 2 }\n"
      "  light \"near_lamp\" { lighttype 1; pos 1 1 0; color 0 0 1; range 2 4 }\n" +
      Floor("floor", {0, 0, 0}, "grey") + Floor("glow", {-4, 0, 0}, "lamp") +
      "  sector \"room\" { pos 0 0 20; box -5 0 -5 5 5 5\n"
      "    portal \"out\" -5 0 -5 -5 5 -5 5 5 -5 5 0 -5\n" +
      Floor("inside", {0, 1, 0}, "grey") + "  }\n}\n");
  auto colour_at = [this](const S_vector& p) {
    for (const S_view_vertex& x : view_.opaque.vertices)
      if (Near(S_vector(x.x, x.y, x.z), p)) return ColourOf(x.rgba);
    ADD_FAILURE() << "no vertex at " << p.x << " " << p.y << " " << p.z;
    return S_vector(0, 0, 0);
  };
  EXPECT_EQ(Build().lights, 3u);
  // Ambient, the red sun from above, the blue lamp: full within 2 m, fading
  // to nothing at 4 m and by the angle it comes in at. The green lamp is too far.
  const float lamp_a = (4.0f - std::sqrt(5.0f)) / 2.0f * (1.0f / std::sqrt(5.0f));
  EXPECT_TRUE(
      Near(colour_at({-1, 0, 0}), S_vector(0.375f, 0.125f, 0.5f * (0.25f + lamp_a)), 0.005f));
  EXPECT_TRUE(Near(colour_at({1, 0, 0}), S_vector(0.375f, 0.125f, 0.625f), 0.005f));
  // The unlit lamp shows its own colour.
  EXPECT_TRUE(Near(colour_at({-5, 0, 0}), S_vector(1, 0.5f, 0), 0.005f));
  // The sun is the yard's: the room has portals of its own and only ambient.
  EXPECT_TRUE(Near(colour_at({-1, 1, 20}), S_vector(0.125f, 0.125f, 0.125f), 0.005f));
  // A visual's light level scales what it gets; a light switched off gives nothing.
  scene_->FindFrame("sun")->SetOn(false);
  static_cast<Y3D_visual*>(scene_->FindFrame("floor"))->SetLightLevel(2);
  EXPECT_EQ(Build().lights, 2u);
  EXPECT_TRUE(Near(colour_at({-1, 0, 0}), S_vector(0.25f, 0.25f, (0.25f + lamp_a)), 0.005f));
}

TEST_F(SceneView, LightmapsMorphsAndScrollingShapeTheVertices) {
  Load(
      "material \"tint\" { color 1 0.5 0.5 }\n"
      "material \"water\" { texture \"water.tga\"; scroll 0.25 0.5 }\n"
      "visual \"paving\" { type LMAP; pos 0 0 0; mesh { lod {\n"
      " vertex 0 0 0 0 1 0 0 0 1 1 1 1 0.5 0.5; vertex 1 0 0 0 1 0 1 0 1 1 1 1 1 0.5\n"
      " vertex 0 0 1 0 1 0 0 1 0 0 0 1 0.5 1; group \"tint\" { face 0 2 1 } } } }\n"
      "visual \"flag\" { type MRPH; pos 3 0 0; morph 1 2; weight 0 1 0.5\n"
      " target 0 1 { move 2 0 2 0 }\n mesh { lod {\n"
      " vertex 0 0 0 0 0 -1 0 0; vertex 1 0 0 0 0 -1 1 0; vertex 0 1 0 0 0 -1 0 1\n"
      " group \"m\" { face 0 2 1 } } } }\n"
      "visual \"pool\" { pos -3 0 0; mesh { lod {\n"
      " vertex 0 0 0 0 1 0 0 0; vertex 1 0 0 0 1 0 1 0; vertex 0 0 1 0 1 0 0 1\n"
      " group \"water\" { face 0 2 1 } } } }\n");
  auto* paving = static_cast<Y3D_visual*>(scene_->FindFrame("paving"));
  S_y3d_lightmap map;
  map.level = 0;
  map.width = map.height = 2;
  map.rgb.assign(12, 200);
  paving->SetLightmaps({map});
  auto* pool = static_cast<Y3D_visual*>(scene_->FindFrame("pool"));
  pool->GetMesh()->tex_offset[0] = S_vector2(0.125f, 0);
  S_view_settings settings;
  settings.time_ms = 3000;
  const S_scene_view& v = Build(settings);
  const S_view_batch* lit = nullptr;
  for (const S_view_batch& b : v.opaque.batches)
    if (b.key.lightmap) lit = &b;
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->key.lightmap, paving->GetLightmap());
  EXPECT_EQ(lit->lightmap_data, paving->GetLightmapData());
  bool paving_seen = false, flag_moved = false, pool_scrolled = false;
  for (const S_view_vertex& x : v.opaque.vertices) {
    // The paving's light is the lightmap's: its colour is the material's and
    // the vertex's; the lightmap coordinates are its own.
    if (x.x == 1 && x.y == 0 && x.z == 0) {
      EXPECT_EQ(x.rgba, 0xFF8080FFu);
      EXPECT_FLOAT_EQ(x.u2, 1.0f);
      EXPECT_FLOAT_EQ(x.v2, 0.5f);
      paving_seen = true;
    }
    // The flag's third vertex rose by half of 2 m.
    if (x.x == 3 && std::fabs(x.y - 2.0f) < 1e-5f) flag_moved = true;
    // Three seconds of 0.25 and 0.5 a second, plus the mesh's own shift.
    if (x.x == -2 && x.z == 0) {
      EXPECT_FLOAT_EQ(x.u, 1.0f + 0.125f + 0.75f);
      EXPECT_FLOAT_EQ(x.v, 0.5f);  // 1.5 wraps to 0.5
      pool_scrolled = true;
    }
  }
  EXPECT_TRUE(paving_seen);
  EXPECT_TRUE(flag_moved);
  EXPECT_TRUE(pool_scrolled);
  // Without a picture for its level the lightmap visual is lit like any other.
  paving->SetLightmapLevels({5});
  Build(settings);
  for (const S_view_batch& b : view_.opaque.batches) EXPECT_EQ(b.key.lightmap, nullptr);
}

TEST_F(SceneView, FarVisualsDrawTheirSecondLevelOfDetail) {
  Load(
      "visual \"statue\" { pos 0 1 0; mesh {\n"
      " lod { vertex 0 0 0 0 0 -1 0 0; vertex 1 0 0 0 0 -1 1 0; vertex 0 1 0 0 0 -1 0 1\n"
      "   vertex 1 1 0 0 0 -1 1 1; group \"m\" { face 0 2 1; face 1 2 3 } }\n"
      " lod { vertex 0 0 0 0 0 -1 0 0; vertex 1 0 0 0 0 -1 1 0; vertex 0 1 0 0 0 -1 0 1\n"
      "   group \"m\" { face 0 2 1 } } } }\n");
  // About 10 m away, 0.7 m round: the first level up to 28 m.
  EXPECT_EQ(Build().opaque.indices.size(), 6u);
  auto* cam = scene_->GetCamera();
  SetFramePos(cam, S_vector(0, 1, -40));
  cam->Update();
  EXPECT_EQ(Build().opaque.indices.size(), 3u);
  // The view factor widens the first level's reach.
  S_view_settings settings;
  settings.lod_factor = 2;
  EXPECT_EQ(Build(settings).opaque.indices.size(), 6u);
}

TEST_F(SceneView, ParticlesFaceTheCameraAndTheBackdropStaysAway) {
  Load(
      "material \"spark\" { color 1 0.8 0.2; flags 0x20 }\n"
      "particle \"sparks\" { pos 0 1 0; param 0 100; param 1 1000; paramf 4 0.5\n"
      " paramf 14 1; mesh { lod { vertex 0 0 0 0 1 0 0 0; vertex 1 0 0 0 1 0 1 0\n"
      " vertex 0 1 0 0 1 0 0 1; group \"spark\" { face 0 1 2 } } } }\n"
      "backdrop {\n" +
      Box("sky", {0, 0, 500}, "m", 50) + "}\n");
  scene_->Tick(350);
  auto* cam = scene_->GetCamera();
  cam->SetDir(S_vector(0.3f, 0.2f, 1), 0.4f);
  cam->Update();
  const S_scene_view& v = Build();
  EXPECT_EQ(v.particles, 3u);
  ASSERT_EQ(v.transparent.batches.size(), 1u);
  const S_view_batch& b = v.transparent.batches[0];
  EXPECT_TRUE(b.key.sprite);
  EXPECT_EQ(b.key.blend, E_view_blend::kAdditive);
  EXPECT_EQ(b.count, 18u);
  // Every quad lies square to the view.
  for (size_t q = 0; q + 3 < v.transparent.vertices.size(); q += 4) {
    const S_view_vertex* x = &v.transparent.vertices[q];
    const S_vector a(x[0].x, x[0].y, x[0].z), c(x[2].x, x[2].y, x[2].z), d(x[3].x, x[3].y, x[3].z);
    EXPECT_NEAR((c - a).Dot(v.forward), 0.0f, 1e-4f);
    EXPECT_NEAR((d - a).Dot(v.forward), 0.0f, 1e-4f);
  }
  // The backdrop turns with the camera but never comes nearer.
  ASSERT_EQ(v.backdrop.batches.size(), 1u);
  const S_vector before = Ndc(v.backdrop_view_proj, {0, 0, 500});
  SetFramePos(cam, S_vector(30, 40, 200));
  cam->Update();
  Build();
  EXPECT_TRUE(Near(Ndc(view_.backdrop_view_proj, {0, 0, 500}), before));
  // Particles past their life are no longer drawn: a second's worth at one
  // each 100 ms.
  SetFramePos(cam, S_vector(0, 1, -10));
  cam->Update();
  scene_->Tick(2000);
  EXPECT_EQ(Build().particles, 10u);
}

TEST_F(SceneView, FacesNamingMissingVerticesAreLeftOut) {
  Load(Box("crate", {0, 1, 0}));
  auto* crate = static_cast<Y3D_visual*>(scene_->FindFrame("crate"));
  uint32_t faces = 0;
  uint16_t* f = crate->GetMesh()->GetGroup(0)->GetFaces(&faces);
  f[4] = 999;  // the game writes faces directly; the second triangle is broken
  const S_scene_view& v = Build();
  ASSERT_EQ(v.opaque.batches.size(), 1u);
  EXPECT_EQ(v.opaque.batches[0].count, 33u);
}
