// The scene: ray tests, sector filing, zones, rendering, weather and light
// level, and emptying.
#include <vector>

#include "tests/platform/y3d_test_util.h"

using y3d_test::Near;

namespace {

// Drives one freshly made Y3D_scene per test and checks its answers against geometry small enough
// to work out by hand. The fixture builds the scene and two materials, and its box helper links
// simple meshes under a frame. The tests then place frames, bring their matrices up to date with
// Update, and query the scene. Reference counts matter throughout: a created object starts with a
// reference owned by the test, links and lists add their own, and the test gives its own back
// before the fixture releases the scene.
constexpr float kQuarterTurn = 1.5707964f;

class Y3DScene : public y3d_test::EngineTest {
protected:
  // The base class has to be set up first, because the materials come from its driver_.
  void SetUp() override {
    EngineTest::SetUp();
    scene_ = New<Y3D_scene>(Y3DFRAME_SCENE);
    material_ = driver_->CreateMaterial();
    glass_ = driver_->CreateMaterial();
    // An alpha below 1 is what lets Y3DRAY_IGNORE_ALPHA pass through visuals that use this
    // material.
    glass_->alpha = 0.5f;
  }
  // Undoes SetUp in reverse: the scene and materials go while the base class still has its driver.
  void TearDown() override {
    glass_->Release();
    material_->Release();
    scene_->Release();
    EngineTest::TearDown();
  }

  // A visual with a box mesh [lo, hi] in its own space, linked under parent.
  Y3D_visual* Box(Y3D_frame* parent, const char* name, const S_vector& lo, const S_vector& hi,
                  Y3D_material* mat = nullptr) {
    // The writer only serves as a source of box vertices and indices. It must outlive the loop
    // below, since lod refers into its document.
    Y3D_writer w("model");
    w.Root().BoxMesh(lo, hi, "m");
    // Build the mesh through the engine calls the game uses.
    const S_y3d_node& lod = w.Doc().body[0].children[0];
    std::vector<S_y3d_vertex> verts;
    std::vector<uint16_t> idx;
    for (const S_y3d_node& n : lod.children) {
      if (n.key == "vertex") {
        // A vertex node carries eight numbers: position (0 to 2), normal (3 to 5) and texture
        // coordinates (6 and 7).
        auto a = [&](int i) { return static_cast<float>(n.args[static_cast<size_t>(i)].number); };
        verts.push_back({S_vector(a(0), a(1), a(2)), S_vector(a(3), a(4), a(5)), a(6), a(7)});
      } else {
        // Nodes other than vertices hold the faces one level down. Their indices are flattened
        // into one list, three per triangle.
        for (const S_y3d_node& f : n.children)
          for (const S_y3d_value& v : f.args) idx.push_back(static_cast<uint16_t>(v.number));
      }
    }
    Y3D_visual* v = driver_->CreateVisual(Y3DVISUAL_OBJECT);
    v->SetName(name);
    Y3D_face_group* g = driver_->CreateFaceGroup();
    // AllocFaces counts triangles, not indices, so a box's 36 indices ask for 12 faces. The
    // returned storage is then filled in place.
    uint16_t* faces = g->AllocFaces(static_cast<uint32_t>(idx.size() / 3));
    std::copy(idx.begin(), idx.end(), faces);
    g->SetMaterial(mat ? mat : material_);
    Y3D_mesh* mesh = driver_->CreateMesh();
    mesh->SetVertices(verts.data(), static_cast<uint32_t>(verts.size()));
    mesh->AddFaceGroup(g, 0);
    // Build comes after the vertices and the face group are in place, and its result is checked
    // here so that a bad mesh shows up before any scene query depends on it.
    EXPECT_EQ(mesh->Build(), Y3D_OK);
    Y3D_mesh_object* mo = driver_->CreateMeshObject();
    mo->SetMesh(mesh, 0);
    mo->BuildMeshes();
    v->SetMeshObject(mo, 0);
    v->LinkTo(parent);
    // Drops the references taken at creation. From here the parent's link keeps the visual alive,
    // so the returned pointer is borrowed: callers do not release it, and it is good only while
    // the visual stays linked.
    for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, g, v}) o->Release();
    return v;
  }

  Y3D_scene* scene_ = nullptr;
  Y3D_material* material_ = nullptr;
  Y3D_material* glass_ = nullptr;
};

}  // namespace

TEST_F(Y3DScene, RayTestWholeRestrictedSkippingAndThroughGlass) {
  Y3D_frame* root = scene_->GetPrimarySector();
  // Along +x: a glass pane at 2, a car (a model with a body part) at 5..6, a wall at 10.
  Y3D_visual* glass = Box(root, "glass", S_vector(2, -1, -1), S_vector(2.1f, 1, 1), glass_);
  auto* car = New<Y3D_model>(Y3DFRAME_MODEL);
  car->SetName("car");
  car->LinkTo(root);
  SetFramePos(car, S_vector(5, 0, 0));
  Y3D_visual* body = Box(car, "car.body", S_vector(0, -1, -1), S_vector(1, 1, 1));
  Y3D_visual* wall = Box(root, "wall", S_vector(10, -5, -5), S_vector(11, 5, 5));
  // Stands nearer to the ray's start than the glass, so it would be the first hit in the
  // whole-scene case if visuals that are switched off were tested.
  Y3D_visual* hidden = Box(root, "hidden", S_vector(1, -1, -1), S_vector(1.5f, 1, 1));
  hidden->SetOn(false);
  scene_->Update();

  // The direction is not normalized: its length of 20 is the reach of the ray. Distances come back
  // in world units, not as a fraction of it, so the pane at x = 2 gives 2.0 and not 0.1.
  const S_vector from(0, 0, 0), dir(20, 0, 0);
  struct Case {
    const char* name;
    Y3D_frame* frame;
    uint32_t flags;
    Y3D_frame* expect;
    float distance;
  } cases[] = {
      {"whole scene", nullptr, 0, glass, 2.0f},
      {"through transparent visuals", nullptr, Y3DRAY_IGNORE_ALPHA, body, 5.0f},
      {"restricted to the car", car, 0, body, 5.0f},
      {"restricted to the wall", wall, 0, wall, 10.0f},
      {"skipping the car", car, Y3DRAY_SKIP_FRAME | Y3DRAY_IGNORE_ALPHA, wall, 10.0f},
      {"restricted to a frame the ray misses", glass, Y3DRAY_IGNORE_ALPHA, nullptr, 0},
  };
  // The frame argument narrows the test to that frame and what hangs below it, which is why the
  // car yields its body part. With Y3DRAY_SKIP_FRAME it excludes that subtree instead, leaving the
  // wall. The last case finds nothing because the glass is the only candidate and the flag drops
  // it as transparent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S_y3d_ray_hit hit;
    bool found = scene_->RayTest(from, dir, c.frame, c.flags, &hit);
    EXPECT_EQ(found, c.expect != nullptr);
    // A miss gives no hit data to compare.
    if (!found) continue;
    EXPECT_EQ(hit.frame, c.expect);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_TRUE(Near(hit.point, S_vector(c.distance, 0, 0)));
    EXPECT_TRUE(Near(hit.normal, S_vector(-1, 0, 0)));
  }
  // The ray's length limits it; a moved part is found at its new place.
  EXPECT_FALSE(scene_->RayTest(from, S_vector(1.9f, 0, 0), nullptr, 0, nullptr));
  // The body has no offset within the car, so moving the car to x = 3 puts its front face there.
  // The test is restricted to the car, which keeps the glass at 2 from being hit first.
  SetFramePos(car, S_vector(3, 0, 0));
  car->Update();
  S_y3d_ray_hit hit;
  ASSERT_TRUE(scene_->RayTest(from, dir, car, 0, &hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
  // A turned and scaled frame: the hit and normal come back in world space.
  SetFrameRot(wall, S_quat::Make(S_vector(0, 1, 0), 1.5707964f));
  wall->Update();
  ASSERT_TRUE(scene_->RayTest(S_vector(0, 0, 30), S_vector(0, 0, -40), wall, 0, &hit));
  // The quarter turn about y carries the wall from x 10..11 to z 10..11. The ray comes down from z
  // = 30 and meets the face at 11, hence 30 - 11 = 19, and the face that pointed along +x now
  // points along +z.
  EXPECT_NEAR(hit.distance, 19.0f, 1e-3f);
  EXPECT_TRUE(Near(hit.normal, S_vector(0, 0, 1)));
  car->Release();
}

TEST_F(Y3DScene, FramesAreFiledInTheDeepestSector) {
  Y3D_sector* primary = scene_->GetPrimarySector();
  auto* town = New<Y3D_sector>(Y3DFRAME_SECTOR);
  town->box.min = S_vector(0, -10, 0);
  town->box.max = S_vector(100, 10, 100);
  town->LinkTo(primary);
  auto* house = New<Y3D_sector>(Y3DFRAME_SECTOR);
  house->box.min = S_vector(10, -1, 10);
  house->box.max = S_vector(20, 5, 20);
  house->LinkTo(town);
  // A nested sector placed by its own transform.
  auto* cellar = New<Y3D_sector>(Y3DFRAME_SECTOR);
  cellar->box.min = S_vector(-1, -1, -1);
  cellar->box.max = S_vector(1, 1, 1);
  // The transform puts the cellar at x and z 14..16 and y -1.5..0.5, partly below the house floor
  // at -1. The case at y = -0.8 lies in both, so the deeper sector has to win.
  SetFramePos(cellar, S_vector(15, -0.5f, 15));
  cellar->LinkTo(house);
  scene_->Update();

  struct Case {
    S_vector point;
    Y3D_sector* expect;
  } cases[] = {
      {{-5, 0, -5}, primary},       {{50, 0, 50}, town},  {{12, 0, 12}, house},
      {{15, -0.8f, 15.5f}, cellar}, {{20, 5, 20}, house}, {{50, 11, 50}, primary},
  };
  // One frame is refiled for all the cases, so each call after the first also has to take it out
  // of the sector the case before left it in.
  Y3D_frame* f = New(Y3DFRAME_DUMMY);
  for (const Case& c : cases) {
    scene_->SetFrameSector(f, c.point);
    EXPECT_EQ(f->GetParent(), c.expect) << c.point.x << " " << c.point.y << " " << c.point.z;
    EXPECT_EQ(f->GetSector(), c.expect);
    // The corner (20, 5, 20) is the house's box maximum and still counts as inside, so bounds are
    // inclusive. At y = 11 the point is above the town's limit of 10 and falls back to the primary
    // sector, which accepts points however far away.
    EXPECT_EQ(scene_->FindSector(c.point), c.expect);
  }
  EXPECT_TRUE(house->IsPointInside(S_vector(12, 0, 12)));
  EXPECT_FALSE(house->IsPointInside(S_vector(9, 0, 12)));
  EXPECT_TRUE(primary->IsPointInside(S_vector(1e6f, 0, 0)));

  // Filing keeps the world placement.
  SetFramePos(f, S_vector(0, 0, 0));
  // Unlinked first, so that the position set next is a world position and UpdateFrame has to find
  // the house from it.
  f->LinkTo(nullptr);
  SetFramePos(f, S_vector(18, 0, 18));
  f->Update();
  scene_->UpdateFrame(f);
  EXPECT_EQ(f->GetParent(), house);
  EXPECT_TRUE(Near(f->GetWorldPos(), S_vector(18, 0, 18)));
  // A frame below something other than a sector stays there (a rider on a
  // truck), but still reports the sector around it.
  Y3D_frame* rider = New(Y3DFRAME_DUMMY);
  rider->LinkTo(f);
  // The point lies in the town, but the rider hangs below f, which is filed in the house. Both its
  // parent and its reported sector therefore stay as they were.
  scene_->SetFrameSector(rider, S_vector(50, 0, 50));
  EXPECT_EQ(rider->GetParent(), f);
  EXPECT_EQ(rider->GetSector(), house);
  // Sectors are never moved.
  scene_->SetFrameSector(cellar, S_vector(50, 0, 50));
  EXPECT_EQ(cellar->GetParent(), house);

  // The camera's sector is the scene's current sector.
  auto* cam = New<Y3D_camera>(Y3DFRAME_CAMERA);
  scene_->SetCamera(cam);
  // Filing the camera is enough to change the current sector; no render or scene update is needed
  // in between.
  scene_->SetFrameSector(cam, S_vector(50, 0, 50));
  EXPECT_EQ(scene_->GetCurrentSector(), town);
  for (Y3D_frame* x : std::initializer_list<Y3D_frame*>{cam, rider, f, cellar, house, town})
    x->Release();
}

// A sector carried by a moving frame (a carriage) and one placed anew test
// the points where they stand now, each time they move and when they come back.
TEST_F(Y3DScene, SectorsTestPointsWhereTheyStandNow) {
  Y3D_sector* primary = scene_->GetPrimarySector();
  Y3D_frame* carriage = New(Y3DFRAME_DUMMY);
  carriage->LinkTo(primary);
  auto* inside = New<Y3D_sector>(Y3DFRAME_SECTOR);
  inside->box.min = S_vector(-1, 0, -5);
  inside->box.max = S_vector(1, 3, 5);
  // The sector hangs below a dummy, not directly below another sector, so the search has to look
  // through ordinary frames to find it.
  inside->LinkTo(carriage);
  auto* shed = New<Y3D_sector>(Y3DFRAME_SECTOR);
  shed->box.min = S_vector(20, 0, 0);
  shed->box.max = S_vector(30, 5, 10);
  shed->LinkTo(primary);
  scene_->Update();

  struct Step {
    const char* name;
    S_vector carriage_at;
    float carriage_turn;
    S_vector shed_at;
    S_vector in_carriage, out_of_carriage, in_shed, out_of_shed;
  } steps[] = {
      {"at rest", {0, 0, 0}, 0, {0, 0, 0}, {0, 1, 4}, {3, 1, 0}, {25, 1, 5}, {75, 1, 5}},
      {"driven off", {100, 0, 0}, 0, {0, 0, 0}, {100, 1, 4}, {0, 1, 4}, {25, 1, 5}, {75, 1, 5}},
      {"turned", {100, 0, 0}, kQuarterTurn, {50, 0, 0}, {104, 1, 0}, {100, 1, 4}, {75, 1, 5},
       {25, 1, 5}},
      {"back", {0, 0, 0}, 0, {0, 0, 0}, {0, 1, 4}, {100, 1, 0}, {25, 1, 5}, {75, 1, 5}},
  };
  // The steps build on each other, and points change sides between them to expose stale matrices.
  // After the turn the carriage's long side runs along x, covering 95..105, so (104, 1, 0) is
  // inside while (100, 1, 4), inside one step earlier, is out. The shed moved by 50 covers x
  // 70..80.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    SetFramePos(carriage, s.carriage_at);
    SetFrameRot(carriage, S_quat::Make(S_vector(0, 1, 0), s.carriage_turn));
    SetFramePos(shed, s.shed_at);
    // Asked before any Update: the sectors bring their matrices up to date.
    EXPECT_TRUE(inside->IsPointInside(s.in_carriage));
    EXPECT_FALSE(inside->IsPointInside(s.out_of_carriage));
    EXPECT_TRUE(shed->IsPointInside(s.in_shed));
    EXPECT_FALSE(shed->IsPointInside(s.out_of_shed));
    scene_->Update();
    EXPECT_EQ(scene_->FindSector(s.in_carriage), inside);
    EXPECT_EQ(scene_->FindSector(s.in_shed), shed);
    EXPECT_EQ(scene_->FindSector(s.out_of_shed), primary);
  }
  for (Y3D_frame* f : std::initializer_list<Y3D_frame*>{shed, inside, carriage}) f->Release();
}

TEST_F(Y3DScene, ZonesHoldThePointsInsideTheirMesh) {
  auto* zone = New<Y3D_volume>(Y3DFRAME_VOLUME);
  // A closed tetrahedron, then moved: the test takes the zone's placement.
  const float pts[] = {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4};
  // The three faces at the origin lie in the coordinate planes and the fourth is the slanted plane
  // x + y + z = 4.
  const uint16_t faces[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  ASSERT_EQ(zone->Op20(pts, 4, faces, 4, 12), Y3D_OK);
  SetFramePos(zone, S_vector(10, 0, 0));
  zone->Update();
  struct Case {
    S_vector p;
    bool inside;
  } cases[] = {{{10.5f, 0.5f, 0.5f}, true},
               {{11, 1, 1}, true},
               {{0.5f, 0.5f, 0.5f}, false},
               {{13, 3, 3}, false},
               {{9.9f, 1, 1}, false}};
  // Subtracting the zone's offset of 10 gives local points. (11, 1, 1) becomes (1, 1, 1) with sum
  // 3, inside. (13, 3, 3) becomes (3, 3, 3) with sum 9: within the mesh's bounding box but beyond
  // the slanted face, so a box test alone would get it wrong.
  for (const Case& c : cases)
    EXPECT_EQ(zone->IsInside(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
  // Faces that name points which do not exist are refused.
  const uint16_t bad[] = {0, 1, 9};
  EXPECT_EQ(zone->Op20(pts, 4, bad, 1, 12), Y3DERR_INVALIDPARAM);
  // The last argument is the distance in bytes between points. Three floats need 12, so 8 is
  // refused although the faces are valid.
  EXPECT_EQ(zone->Op20(pts, 4, faces, 4, 8), Y3DERR_INVALIDPARAM);
  // Without a mesh the zone's box decides.
  auto* boxzone = New<Y3D_volume>(Y3DFRAME_VOLUME);
  boxzone->box.max = S_vector(1, 1, 1);
  EXPECT_TRUE(boxzone->IsInside(S_vector(0.5f, 0.5f, 0.5f)));
  EXPECT_FALSE(boxzone->IsInside(S_vector(1.5f, 0.5f, 0.5f)));
  // A zone takes sounds (one reference each).
  auto* snd = New<Y3D_sound>(Y3DFRAME_SOUND);
  EXPECT_EQ(zone->Op21(snd), Y3D_OK);
  // One reference is the test's and one the zone's, so the sound outlives the release below until
  // the zone goes.
  EXPECT_EQ(snd->ref_count, 2);
  snd->Release();
  boxzone->Release();
  zone->Release();
}

TEST_F(Y3DScene, RenderCallsBackOnceAndCountsWhatIsShown) {
  struct Log {
    int calls = 0;
    uint32_t event = 0;
    uintptr_t scene = 0;
  };
  // Static because the callback is a plain function pointer and its lambda cannot capture. It is
  // reset on the next line so that a repeated run starts from zero.
  static Log log;
  log = Log();
  Y3D_SCENE_CALLBACK cb = [](uint32_t event, uintptr_t w1, uintptr_t) {
    ++log.calls;
    log.event = event;
    log.scene = w1;
    return 0;
  };
  scene_->SetCallback(cb, 6);
  Y3D_frame* root = scene_->GetPrimarySector();
  Box(root, "a", S_vector(0, 0, 0), S_vector(1, 1, 1));
  Y3D_frame* group = New(Y3DFRAME_DUMMY);
  group->LinkTo(root);
  Box(group, "b", S_vector(0, 0, 0), S_vector(1, 1, 1));
  auto* light = New<Y3D_light>(Y3DFRAME_LIGHT);
  light->LinkTo(root);

  scene_->Render();  // no camera: nothing drawn, the callback still runs
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.event, Y3DEVENT_DRAW);
  EXPECT_EQ(log.scene, reinterpret_cast<uintptr_t>(scene_));
  EXPECT_EQ(scene_->GetRenderStats().visuals, 0u);

  auto* cam = New<Y3D_camera>(Y3DFRAME_CAMERA);
  cam->LinkTo(root);
  scene_->SetCamera(cam);
  scene_->Render();
  EXPECT_EQ(log.calls, 2);
  EXPECT_EQ(scene_->GetRenderStats().visuals, 2u);
  // Two boxes of 12 triangles each; the one below the group counts like the one directly in the
  // sector.
  EXPECT_EQ(scene_->GetRenderStats().triangles, 24u);
  EXPECT_EQ(scene_->GetRenderStats().lights, 1u);
  group->SetOn(false);  // a hidden frame hides its subtree
  scene_->Render();
  EXPECT_EQ(scene_->GetRenderStats().visuals, 1u);
  // Without the drawing bit in the mask the callback is not called.
  scene_->SetCallback(cb, 4);
  scene_->Render();
  EXPECT_EQ(log.calls, 3);
  // All four calls count as renders, including the one without a camera and the one without a
  // callback.
  EXPECT_EQ(scene_->GetRenderStats().renders, 4u);
  light->Release();
  group->Release();
  cam->Release();
}

TEST_F(Y3DScene, WeatherLightLevelAndClosing) {
  scene_->SetWeatherParam(0, 1);
  scene_->SetWeatherParam(10, 250);
  scene_->SetWeatherParam(3, 0.5f);
  EXPECT_EQ(scene_->GetWeatherParam(0), 1u);
  EXPECT_EQ(scene_->GetWeatherParam(10), 250u);
  // Parameters are returned as raw 32-bit words, so a float has to be read back through its bits,
  // not converted from the integer.
  EXPECT_EQ(Y3D_arg(static_cast<unsigned long>(scene_->GetWeatherParam(3))).AsFloat(), 0.5f);
  EXPECT_EQ(scene_->GetWeatherParam(7), 0u);
  scene_->ResetWeather();
  EXPECT_EQ(scene_->GetWeatherParam(10), 0u);

  auto* lamp = New<Y3D_light>(Y3DFRAME_LIGHT);
  lamp->SetPower(0.6f);
  lamp->SetRange(1, 11);
  lamp->LinkTo(scene_->GetPrimarySector());
  SetFramePos(lamp, S_vector(0, 0, 0));
  lamp->Update();
  scene_->ambient = 0.1f;
  EXPECT_NEAR(scene_->GetLightLevelAt(S_vector(0.5f, 0, 0)), 0.7f, 1e-5f);
  // The lamp gives full power up to distance 1 and falls off linearly to nothing at 11. At 6 that
  // leaves (11 - 6) / (11 - 1) = 0.5 of 0.6, or 0.3, on top of the ambient 0.1.
  EXPECT_NEAR(scene_->GetLightLevelAt(S_vector(6, 0, 0)), 0.1f + 0.3f, 1e-5f);
  EXPECT_NEAR(scene_->GetLightLevelAt(S_vector(20, 0, 0)), 0.1f, 1e-5f);
  lamp->SetOn(false);
  EXPECT_NEAR(scene_->GetLightLevelAt(S_vector(0.5f, 0, 0)), 0.1f, 1e-5f);

  // Sector light and sound lists hold references; Close empties everything.
  auto* sector = New<Y3D_sector>(Y3DFRAME_SECTOR);
  sector->LinkTo(scene_->GetPrimarySector());
  sector->AddLight(lamp);
  sector->AddLight(lamp);
  // Adding the same lamp twice files it once, and the lamp keeps a matching list of its sectors
  // that RemoveLight must also clear.
  EXPECT_EQ(sector->GetLights().size(), 1u);
  EXPECT_EQ(lamp->GetSectors().size(), 1u);
  const float fog[3] = {1, 2, 3};
  sector->SetParam(20, Y3D_arg(static_cast<const void*>(fog)));
  EXPECT_TRUE(Near(sector->GetParamVector(20), S_vector(1, 2, 3)));
  sector->SetParam(11, 7);
  EXPECT_EQ(sector->GetParam(11), 7u);
  sector->RemoveLight(lamp);
  EXPECT_TRUE(lamp->GetSectors().empty());
  // Added again so that Close meets a lamp held both by its parent link and by a sector's light
  // list.
  sector->AddLight(lamp);
  auto* extra = New(Y3DFRAME_DUMMY);
  scene_->AddExtraFrame(extra);
  auto* cam = New<Y3D_camera>(Y3DFRAME_CAMERA);
  scene_->SetCamera(cam);
  // Taken before the test gives up its references. The four frames must then survive on the
  // scene's alone, and Close must free exactly those four while the primary sector remains usable.
  const int32_t before_release = Y3D_object::LiveCount();
  for (Y3D_frame* x : std::initializer_list<Y3D_frame*>{extra, cam, sector, lamp}) x->Release();
  EXPECT_EQ(Y3D_object::LiveCount(), before_release);  // the scene still holds them
  scene_->Close();
  EXPECT_EQ(Y3D_object::LiveCount(), before_release - 4);
  EXPECT_EQ(scene_->GetCamera(), nullptr);
  EXPECT_EQ(scene_->GetPrimarySector()->NumChildren(), 0u);
}
