// The ".y3d" format: models, scenes, animation sets and shadow templates
// written with the writer and loaded through the archive layer; malformed
// files (broken statements, truncations, random damage) refused cleanly.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "tests/platform/y3d_test_util.h"
#include "tests/support/data_fixtures.h"

using y3d_test::Near;

namespace {

// The length of 4000 gives the sound length of 500 that the model test expects from
// engine->GetLength(), so the two numbers change together.
std::vector<uint8_t> HalfSecondWave() { return fixtures::SilentWave(4000); }

// A car-like model: a body with a glass part, a joint, a marker dummy, a
// lamp, an engine sound, a zone, an emitter, a morph head and an animation.
std::string ModelText() {
  // The tests count what is built here: eleven named frames in all, seven of them directly under
  // the root (BODY, LIGHTRE1, engine, inside, exhaust, face, lm). A frame added or moved changes
  // the expected Parts() and NumChildren().
  Y3D_writer w("model");
  auto root = w.Root();
  root.Block("material", {"paint"})
      .Set("color", {0.5f, 0.25f, 1})
      .Set("texture", {"maps\\paint.bmp"});
  root.Block("material", {"glass"}).Set("alpha", {0.4f}).Set("flags", {0x4000000});
  // Positions are relative to the parent. BODY stands at y 0.5, so the window's top at 1.2 ends up
  // at 1.7 in the model, and the HEAD box reaches 0.5 + 1.2 + 0.1 = 1.8.
  auto body = root.Frame("visual", "BODY");
  body.Pos({0, 0.5f, 0}).BoxMesh({-1, 0, -2}, {1, 1, 2}, "paint");
  body.Frame("visual", "window")
      .User("[DEFORM GLASS]")
      .Type("OBJ_")
      .BoxMesh({-0.5f, 1, -0.5f}, {0.5f, 1.2f, 0.5f}, "glass");
  // A hidden frame is still found by name and its box still counts in the hierarchy bounds; just
  // IsOn() tells the difference.
  body.Frame("dummy", "HEAD")
      .Pos({0, 1.2f, 0.3f})
      .Box({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f})
      .Hidden();
  body.Frame("joint", "neck").Rot(S_quat(1, 0, 0, 0)).Frame("joint", "notify");
  auto lamp = root.Frame("light", "LIGHTRE1");
  lamp.Set("lighttype", {2}).Set("color", {1, 0.9f, 0.8f}).Set("power", {2}).Set("range", {25, 60});
  lamp.Set("cone", {0.52f, 1.22f}).Set("mode", {0x11}).Set("dir", {0, 0, 1});
  root.Frame("sound", "engine")
      .Set("file", {"sounds\\engine.wav"})
      .Set("looping", {1})
      .Set("range", {1, 30, 1, 0});
  // Four points and four triangles make a closed tetrahedron with its corner at the origin. The
  // test's point (0.2, 0.2, 0.2) is inside because its coordinates add up to 0.6, less than 1.
  root.Frame("zone", "inside")
      .Set("points", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1})
      .Set("faces", {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
  // The first number is the parameter's index and the second its value, so GetParam(0) gives 40.
  root.Frame("particle", "exhaust").Set("param", {0, 40});
  root.Frame("visual", "face").Type("MRPH").Set("morph", {3, 5});
  root.Frame("visual", "lm").Type("LMAP").Set("lightmap", {0, 1, 2});
  // A rot key is a time followed by w, x, y, z: neck goes from no turn at 0 to a quarter turn
  // about y at 400. The note key holds a time and the value handed to the frame's callback, here
  // 22 at time 200.
  auto anim = root.Block("anim");
  anim.Set("length", {400}).Set("mode", {2});
  anim.Block("track", {"neck"})
      .Set("rot", {0, 1, 0, 0, 0})
      .Set("rot", {400, 0.70710677f, 0, 0.70710677f, 0});
  anim.Block("track", {"notify"}).Set("note", {200, 22});
  return w.Text();
}

// A scene: nested sectors, a lamp filed in two of them, a sound in a sector
// and a zone, a camera, weather, an animated model, backdrop and secondary
// frames.
std::string SceneText() {
  // Thirteen frames are declared, counting nested ones; the load test expects one frame event for
  // each. The backdrop and secondary blocks are containers and add nothing to that number.
  Y3D_writer w("scene");
  auto root = w.Root();
  root.Block("material", {"stone"}).Set("color", {0.5f, 0.5f, 0.5f});
  auto town = root.Frame("sector", "town");
  // param and vector both start with the parameter's index: number 11 becomes 3, and number 20
  // becomes the vector (1, 2, 3).
  town.Box({0, -10, 0}, {100, 10, 100}).Set("param", {11, 3}).Set("vector", {20, 1, 2, 3});
  auto house = town.Frame("sector", "house");
  house.Box({10, -1, 10}, {20, 5, 20});
  house.Frame("visual", "wall").BoxMesh({10, 0, 10}, {11, 3, 20}, "stone");
  // The lamp is filed by name in an outer sector and in the one nested inside it, so the test can
  // check the link from both ends: the lamp lists two sectors and house lists one light.
  root.Frame("light", "lamp")
      .Pos({15, 4, 15})
      .Set("power", {0.5f})
      .Set("range", {2, 8})
      .Set("sectors", {"town", "house"});
  root.Frame("zone", "yard").Box({0, 0, 0}, {5, 5, 5});
  // The fountain stands at (50, 0, 50), far outside the yard's box of 0 to 5, yet the yard must
  // list it. Membership comes from the names given here and not from the position.
  root.Frame("sound", "fountain")
      .Pos({50, 0, 50})
      .Set("file", {"sounds\\water.wav"})
      .Set("play")
      .Set("sectors", {"town"})
      .Set("inzone", {"yard"});
  root.Frame("camera", "GameCamera").Pos({50, 2, 50}).Set("range", {0.1f, 500}).Set("fov", {1.2f});
  auto mill = root.Frame("model", "mill");
  mill.Pos({60, 0, 60});
  mill.Frame("joint", "wings")
      .Frame("visual", "blade")
      .BoxMesh({0, 0, 0}, {0.2f, 5, 0.2f}, "stone");
  // The wings turn from the identity at 0 to (0, 0, 0, 1) at 1000, a half turn about z. At time
  // 500 that is a quarter turn, with w and z both near 0.7071.
  auto anim = mill.Block("anim");
  anim.Set("length", {1000});
  anim.Block("track", {"wings"}).Set("rot", {0, 1, 0, 0, 0}).Set("rot", {1000, 0, 0, 0, 1});
  root.Block("backdrop")
      .Frame("visual", "sky")
      .BoxMesh({-1000, -1000, -1000}, {1000, 1000, 1000}, "stone");
  root.Block("secondary").Frame("dummy", "carried");
  root.Frame("shadow", "blob").Set("intensity", {0.8f}).Set("size", {1, 2, 3});
  // The camera is chosen by the name of a frame in the same file; a name that is missing or
  // belongs to another kind of frame makes the whole scene fail to load.
  root.Set("activecamera", {"GameCamera"})
      .Set("weather", {0, 1})
      .Set("weatherf", {3, 0.5f})
      .Set("fog", {10, 2500});
  root.Set("ambient", {0.3f}).Set("backcolor", {0.1f, 0.2f, 0.3f});
  return w.Text();
}

class Y3DLoader : public y3d_test::EngineTest {
protected:
  // GoogleTest calls just this override, so the base's set-up has to be run from here. The two
  // sounds are written before each test because the model and the scene text name them.
  void SetUp() override {
    EngineTest::SetUp();
    Write("sounds\\engine.wav", HalfSecondWave());
    Write("sounds\\water.wav", HalfSecondWave());
  }
};

// Filled by OnProgress during one Open. Frame events are just counted, so the first and last
// entries of events are the load's own first and last reports.
struct Progress {
  std::vector<std::pair<uint32_t, uint32_t>> events;  // event, phase
  int frames = 0;
  // Starts below zero so that a first report of 0 does not count as a step backwards.
  float last = -1;
  bool increasing = true;
};

int32_t OnProgress(uint32_t event, Y3D_arg value, uint32_t phase, void* ctx) {
  auto* p = static_cast<Progress*>(ctx);
  // The value is read as a float for progress events alone, so frame events leave before that
  // point.
  if (event == Y3DLOAD_FRAME) {
    ++p->frames;
    return 0;
  }
  p->events.emplace_back(event, phase);
  if (event == Y3DLOAD_PROGRESS) {
    // Compared before last is overwritten. Equal values pass, so progress may stand still but not
    // fall.
    if (value.AsFloat() < p->last) p->increasing = false;
    p->last = value.AsFloat();
  }
  return 0;
}

// Frames nested n deep.
std::string Deep(int n) {
  std::string t = "y3d 1 model\n";
  // One frame is opened per level, each inside the one before, and the second loop closes them
  // all. The malformed-file test loads 30 levels and has 40 refused, so the limit on nesting lies
  // between the two.
  for (int i = 0; i < n; ++i) t += "dummy \"d\" {\n";
  for (int i = 0; i < n; ++i) t += "}\n";
  return t;
}

}  // namespace

TEST_F(Y3DLoader, ModelFileGivesNamedPartsMeshesAndSettings) {
  WriteText("models\\car.y3d", ModelText());
  auto* car = New<Y3D_model>(Y3DFRAME_MODEL);
  // The name is set before loading, and the parts take it as their prefix: BODY in the file
  // becomes "car7.BODY". Searches below work with the bare part name as well.
  car->SetName("car7");
  ASSERT_EQ(car->Open("models\\car.y3d", 0x10, nullptr, nullptr), Y3D_OK);
  EXPECT_STREQ(car->GetFileName(), "models\\car.y3d");
  EXPECT_EQ(car->Parts().size(), 11u);

  // The mask selects kinds of frames: 0x21 takes visuals and dummies. Where a result is cast to a
  // derived type below, the mask has to keep out the kinds that do not fit the cast.
  Y3D_frame* body = car->FindChildFrame("BODY", 0x21);
  ASSERT_TRUE(body);
  EXPECT_STREQ(body->GetName(), "car7.BODY");
  EXPECT_EQ(body->GetParent(), car);
  EXPECT_TRUE(Near(body->pos, S_vector(0, 0.5f, 0)));
  auto* window = static_cast<Y3D_visual*>(car->FindChildFrame("window", 0x1));
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetParent(), body);
  EXPECT_STREQ(window->GetUserText(), "[DEFORM GLASS]");
  EXPECT_TRUE(window->IsTransparent());
  Y3D_mesh* mesh = window->GetMesh()->GetMesh(0);
  ASSERT_TRUE(mesh);
  // A box has six sides with four vertices and two triangles each, which gives 24 and 12. Corners
  // are not shared between sides.
  EXPECT_EQ(mesh->GetVertexCount(), 24u);
  EXPECT_EQ(mesh->GetFaceGroup(0)->GetFaceCount(), 12u);
  EXPECT_EQ(mesh->GetFaceGroup(0)->GetMaterial(0)->flags, 0x4000000u);
  // The address from the visual's mesh and the locked vertices are the same memory, so a write
  // through one is seen through the other.
  EXPECT_EQ(reinterpret_cast<S_y3d_vertex*>(window->GetMesh()->GetAddress(1)),
            mesh->LockVertices());
  auto* paint = static_cast<Y3D_visual*>(body)->GetMesh()->GetGroup(0)->GetMaterial(0);
  EXPECT_EQ(paint->GetTextureRef()->GetName(), "maps\\paint.bmp");
  EXPECT_TRUE(Near(paint->color, S_vector(0.5f, 0.25f, 1)));
  Y3D_frame* head = car->FindChildFrame("HEAD", 0x20);
  ASSERT_TRUE(head);
  EXPECT_FALSE(head->IsOn());
  // The box is kept in the frame's own space: HEAD sits 1.2 above its parent, but the corner stays
  // at 0.1.
  EXPECT_TRUE(Near(head->box.max, S_vector(0.1f, 0.1f, 0.1f)));
  EXPECT_EQ(car->FindChildFrame("neck", 0x40)->GetType(), Y3DFRAME_JOINT);
  // The pattern is matched against the name without the model's prefix, so "LIGHT*" finds
  // "car7.LIGHTRE1". The light bit 0x2 has to be added because 0x10021 covers just visuals and
  // dummies.
  auto* lamp = static_cast<Y3D_light*>(car->FindChildFrame("LIGHT*", 0x10021 | 0x2));
  ASSERT_TRUE(lamp);
  EXPECT_EQ(lamp->light_type, 2u);
  EXPECT_EQ(lamp->range_far, 60.0f);
  EXPECT_EQ(lamp->mode, 0x11u);
  auto* engine = static_cast<Y3D_sound*>(car->FindChildFrame("engine", 0x8));
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->GetLength(), 500u);
  EXPECT_EQ(engine->loop, 1);
  // The file sets looping but has no play statement, so the sound is loaded and stays silent.
  EXPECT_FALSE(engine->IsPlaying(0));
  auto* zone = static_cast<Y3D_volume*>(car->FindChildFrame("inside", 0x1000));
  ASSERT_TRUE(zone);
  // Volumes read the world matrix field directly, so the matrices must be brought up to date
  // before the zone is asked about a point.
  car->Update();
  EXPECT_TRUE(zone->IsInside(S_vector(0.2f, 0.2f, 0.2f)));
  EXPECT_EQ(static_cast<Y3D_particle*>(car->FindChildFrame("exhaust", 0x4000))->GetParam(0), 40u);
  auto* face = static_cast<Y3D_morph*>(car->FindChildFrame("face", 0x1));
  EXPECT_EQ(face->GetVisualType(), Y3DVISUAL_MORPH);
  EXPECT_EQ(face->GetChannelCount(), 3u);
  EXPECT_EQ(face->GetTargetCount(), 5u);
  auto* lm = static_cast<Y3D_visual*>(car->FindChildFrame("lm", 0x1));
  // The file names levels 0, 1 and 2. Asking for 3 fails and leaves the level chosen before, which
  // the next two lines check.
  EXPECT_TRUE(lm->SetLightmapLevel(2));
  EXPECT_FALSE(lm->SetLightmapLevel(3));
  EXPECT_EQ(lm->GetLightmapLevel(), 2);
  // The model's own animation plays on stage 0 and reaches the notify part.
  EXPECT_EQ(car->HasAnimation(0), 1u);
  // The callback is a lambda without captures, so it can reach the counter just because it is
  // static. It is set to 0 again so that a repeated run of the test does not start from the old
  // sum.
  static int notes;
  notes = 0;
  car->FindPart("notify")->SetCallback(
      [](Y3D_frame*, uint32_t, uintptr_t v) { return notes += int(v), 0; }, 0x200);
  // The step ends exactly on the note's time, so a key at the very end of a step has to fire, and
  // just once: a second call would make the sum 44.
  car->Tick(200);
  EXPECT_EQ(notes, 22);
  // The hierarchy bounds take every mesh.
  car->UpdateHRBoundVol();
  // The x and z limits are the body's, but its mesh starts at y 0.5, so the lower limit of 0 in y
  // comes from another frame of the model.
  EXPECT_TRUE(Near(car->hr_box.min, S_vector(-1, 0, -2)));
  EXPECT_TRUE(Near(car->hr_box.max, S_vector(1, 1.8f, 2)));  // the HEAD marker's box

  // Loading again replaces the parts; the model cache copies a loaded model.
  auto* copy = New<Y3D_model>(Y3DFRAME_MODEL);
  // The copy is named first for the same reason as the original: its parts are to carry "cached"
  // and not "car7".
  copy->SetName("cached");
  ASSERT_EQ(copy->CopyFrom(car), Y3D_OK);
  EXPECT_EQ(copy->Parts().size(), 11u);
  EXPECT_TRUE(copy->FindChildFrame("cached.BODY"));
  // The car already holds eleven parts here. The same counts afterwards show that the old ones
  // were dropped and not added to.
  ASSERT_EQ(car->Open("models\\car.y3d", 0, nullptr, nullptr), Y3D_OK);
  EXPECT_EQ(car->Parts().size(), 11u);
  EXPECT_EQ(car->NumChildren(), 7u);
  copy->Release();
  car->Release();
}

TEST_F(Y3DLoader, SceneFileFillsSectorsCameraWeatherAndAnimations) {
  WriteText("missions\\m1\\scene.y3d", SceneText());
  auto* scene = New<Y3D_scene>(Y3DFRAME_SCENE);
  Progress progress;
  // The callback gets &progress back as its ctx argument, which ties the counts below to this one
  // load.
  ASSERT_EQ(scene->Open("missions\\m1\\scene.y3d", 6, OnProgress, &progress), Y3D_OK);
  ASSERT_GE(progress.events.size(), 3u);
  EXPECT_EQ(progress.events.front(), std::make_pair(Y3DLOAD_PROGRESS, 0u));
  EXPECT_EQ(progress.events.back(), std::make_pair(Y3DLOAD_PROGRESS, 2u));
  EXPECT_TRUE(progress.increasing);
  EXPECT_EQ(progress.last, 1.0f);
  EXPECT_EQ(progress.frames, 13);

  auto* town = static_cast<Y3D_sector*>(scene->FindFrame("town", 0x10));
  auto* house = static_cast<Y3D_sector*>(scene->FindFrame("house", 0x10));
  ASSERT_TRUE(town && house);
  // A sector at the top level of the file hangs under the scene's primary sector, while a nested
  // one hangs under the sector around it.
  EXPECT_EQ(town->GetParent(), scene->GetPrimarySector());
  EXPECT_EQ(house->GetParent(), town);
  EXPECT_EQ(town->GetParam(11), 3u);
  EXPECT_TRUE(Near(town->GetParamVector(20), S_vector(1, 2, 3)));
  auto* lamp = static_cast<Y3D_light*>(scene->FindFrame("lamp", 0x2));
  ASSERT_TRUE(lamp);
  EXPECT_EQ(lamp->GetSectors().size(), 2u);
  EXPECT_EQ(house->GetLights().size(), 1u);
  auto* fountain = static_cast<Y3D_sound*>(scene->FindFrame("fountain", 0x8));
  ASSERT_TRUE(fountain);
  EXPECT_TRUE(fountain->IsPlaying(0));
  EXPECT_EQ(town->GetSounds().size(), 1u);
  EXPECT_EQ(static_cast<Y3D_volume*>(scene->FindFrame("yard", 0x1000))->GetSounds().size(), 1u);
  ASSERT_TRUE(scene->GetCamera());
  EXPECT_STREQ(scene->GetCamera()->GetName(), "GameCamera");
  EXPECT_EQ(scene->GetCamera()->range_far, 500.0f);
  EXPECT_EQ(scene->GetWeatherParam(0), 1u);
  // GetWeatherParam returns the stored bits as a whole number. A value given with weatherf must go
  // through Y3D_arg to be read as the float 0.5.
  EXPECT_EQ(Y3D_arg(static_cast<unsigned long>(scene->GetWeatherParam(3))).AsFloat(), 0.5f);
  EXPECT_EQ(scene->fog_end, 2500.0f);
  EXPECT_TRUE(Near(scene->back_color, S_vector(0.1f, 0.2f, 0.3f)));
  EXPECT_EQ(scene->FindFrame("sky", 0x1)->GetParent(), scene->GetBackdropSector());
  EXPECT_EQ(scene->FindFrame("carried", 0x20)->GetParent(), scene->GetSecondaryRoot());
  auto* blob = static_cast<Y3D_shadow*>(scene->FindFrame("blob", 0x2000));
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->intensity, 0.8f);
  EXPECT_TRUE(Near(blob->size, S_vector(1, 2, 3)));
  // The name is given in capitals while the file has it in small letters, so the search through
  // the driver must ignore case and reach the same frame as the scene's own.
  EXPECT_EQ(driver_->FindFrame(scene, "WALL"), scene->FindFrame("wall", 0x1));

  // The mill's parts carry its name; the scene turns its wings.
  auto* mill = static_cast<Y3D_model*>(scene->FindFrame("mill", 0x80));
  ASSERT_TRUE(mill);
  Y3D_frame* wings = scene->FindFrame("mill.wings", 0x40);
  ASSERT_TRUE(wings);
  // Both frames are parts of the mill, but the nesting in the file is kept: the blade hangs on the
  // wings and turns with them.
  EXPECT_EQ(mill->FindPart("blade")->GetParent(), wings);
  scene->Tick(500);
  // The absolute values are compared because a quaternion and its negative stand for the same
  // rotation.
  EXPECT_NEAR(std::fabs(wings->rot.w), 0.70710677f, 1e-3f);  // half of a half turn about z
  EXPECT_NEAR(std::fabs(wings->rot.z), 0.70710677f, 1e-3f);

  // The ray test and the sectors work on what was loaded.
  S_y3d_ray_hit hit;
  // The ray starts at x 5 with y 1 and z 15. The wall spans x 10 to 11, y 0 to 3 and z 10 to 20,
  // so it is in the way.
  ASSERT_TRUE(scene->RayTest(S_vector(5, 1, 15), S_vector(20, 0, 0), nullptr, 0, &hit));
  EXPECT_STREQ(hit.frame->GetName(), "wall");
  // The point (12, 0, 12) lies in the boxes of both town and house; the innermost sector has to
  // win.
  EXPECT_EQ(scene->FindSector(S_vector(12, 0, 12)), house);
  scene->Render();
  EXPECT_EQ(scene->GetRenderStats().camera, scene->GetCamera());

  // Closing empties it; opening again fills it again.
  scene->Close();
  EXPECT_EQ(scene->FindFrame("town", 0x10), nullptr);
  ASSERT_EQ(scene->Open("missions\\m1\\scene.y3d", 0, nullptr, nullptr), Y3D_OK);
  EXPECT_TRUE(scene->FindFrame("town", 0x10));
  scene->Release();
}

TEST_F(Y3DLoader, AnimationAndShadowFiles) {
  // Written by hand to cover forms of the syntax: a comment line, statements ended by a semicolon,
  // and a block on one line. A pos key is a time followed by x, y, z.
  WriteText("anims\\walk.y3d",
            "y3d 1 anim\n# a walk\nlength 800; mode 1\ntrack \"l_foot\" { pos 0 0 0 0; pos 800 0 0 "
            "1.6 }\n"
            "track \"blnd\" {\n  pos 0 0.5 0 0\n}\n");
  Y3D_anim_set* set = driver_->CreateAnimSet();
  ASSERT_EQ(set->Open("anims\\walk.y3d", 0, nullptr, nullptr), Y3D_OK);
  EXPECT_EQ(set->GetLength(), 800u);
  EXPECT_EQ(set->play_mode, 1u);
  // The file has the name in small letters, so tracks are found whatever the case.
  int32_t foot = set->FindTrack("L_FOOT");
  ASSERT_GE(foot, 0);
  S_quat q;
  S_vector p;
  // Time 400 is half way from 0 to 800, so z is half of 1.6. The track has no rotation keys, and
  // its rotation must then come out as the identity.
  ASSERT_TRUE(set->GetTrackPosition(foot, 400, &q, &p));
  EXPECT_TRUE(Near(p, S_vector(0, 0, 0.8f)));
  EXPECT_EQ(q, S_quat(1, 0, 0, 0));
  // A time past the last key holds that key's value, and the rotation may be left out by passing
  // null.
  ASSERT_TRUE(set->GetTrackPosition(foot, 5000, nullptr, &p));
  EXPECT_TRUE(Near(p, S_vector(0, 0, 1.6f)));
  ASSERT_TRUE(set->GetTrackPosition(set->FindTrack("blnd"), 0, nullptr, &p));
  EXPECT_TRUE(Near(p, S_vector(0.5f, 0, 0)));
  EXPECT_FALSE(set->GetTrackPosition(7, 0, &q, &p));
  EXPECT_EQ(set->GetKeyCount(foot), 2u);
  set->Release();

  WriteText("models\\shadowman.y3d", "y3d 1 shadow\nintensity 0.7\nlength 12\nsize 0.6 2 0.6\n");
  auto* shadow = New<Y3D_shadow>(Y3DFRAME_SHADOW);
  SetFramePos(shadow, S_vector(0, 1, 0));
  ASSERT_EQ(shadow->Open("models\\shadowman.y3d", 0, nullptr, nullptr), Y3D_OK);
  EXPECT_TRUE(Near(shadow->pos, S_vector(0, 1, 0)));  // a template changes no placement
  // The intensity of 0.1 is valid and stands before the unknown word. A loader that stored values
  // while reading would leave 0.1 behind, so the file has to be accepted as a whole before
  // anything is changed.
  WriteText("models\\bad.y3d", "y3d 1 shadow\nintensity 0.1\nwidth 3\n");
  EXPECT_EQ(shadow->Open("models\\bad.y3d", 0, nullptr, nullptr), Y3DERR_FILECORRUPTED);
  EXPECT_EQ(shadow->intensity, 0.7f);  // a bad file changes nothing
  auto* copy = New<Y3D_shadow>(Y3DFRAME_SHADOW);
  ASSERT_EQ(copy->Duplicate(shadow), Y3D_OK);
  EXPECT_EQ(copy->intensity, 0.7f);
  EXPECT_TRUE(Near(copy->size, S_vector(0.6f, 2, 0.6f)));
  EXPECT_EQ(copy->Op21(), Y3D_OK);
  EXPECT_EQ(copy->resets, 1u);
  copy->Release();
  shadow->Release();
}

TEST_F(Y3DLoader, WriterOutputParsesBackToTheSameTree) {
  // Parsing and writing again must give the very same characters, which also checks the order of
  // statements and the printed form of each number.
  for (const std::string& text : {ModelText(), SceneText()}) {
    S_y3d_doc doc;
    std::string error;
    ASSERT_EQ(Y3DParseText(text, doc, &error), Y3D_OK) << error;
    EXPECT_EQ(Y3DWriteText(doc), text);
  }
  // Odd text survives: quotes and backslashes in strings, float values.
  Y3D_writer w("model");
  w.Root().Frame("dummy", "a \"b\" \\c").Set("pos", {0.1f, 1e-7f, -3.4e38f});
  S_y3d_doc doc;
  ASSERT_EQ(Y3DParseText(w.Text(), doc), Y3D_OK);
  EXPECT_EQ(doc.body[0].args[0].text, "a \"b\" \\c");
  // Numbers are kept as double. The value is narrowed to float before comparing because the writer
  // was given a float.
  EXPECT_EQ(static_cast<float>(doc.body[0].children[0].args[1].number), 1e-7f);
}

// Which words are numbers: what strtod reads whole, finite and without a range
// error, however the reader gets there.
TEST_F(Y3DLoader, NumberWordsAreReadAsStrtodReadsThem) {
  // For a word that is no number, value is not looked at. Zero with a huge exponent is still a
  // number, while a nonzero value too small for a normal double, such as 4e-320, is a range error
  // and stays a word.
  struct Case {
    const char* word;
    bool number;
    double value;
  } cases[] = {
      {"0", true, 0.0},
      {"-0", true, -0.0},
      {"12", true, 12.0},
      {"-1.25", true, -1.25},
      {".5", true, 0.5},
      {"5.", true, 5.0},
      {"1e3", true, 1000.0},
      {"1E-3", true, 0.001},
      {"+2", true, 2.0},
      {"0x1F", true, 31.0},
      {"0x", false, 0},
      {"1e400", false, 0},
      {"1e-400", false, 0},
      {"4e-320", false, 0},
      {"0e-400", true, 0.0},
      {"0.000e999", true, 0.0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"1e", false, 0},
      {"--1", false, 0},
      {"1.5x", false, 0},
      {"3.4e38", true, 3.4e38},
      {"-", false, 0},
      {"e5", false, 0},
      // Runs of eight digits and more, and exponents of more than three.
      {"12345678", true, 12345678.0},
      {"1234567a", false, 0},
      {"12345678.87654321", true, 12345678.87654321},
      {"123456789012345678901", true, 123456789012345678901.0},
      {"1e99999999999", false, 0},
      {"5e-0000001", true, 0.5},
      {"1.00000000e2", true, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    S_y3d_doc doc;
    // Ended by a line end, and by a statement's end with another after it.
    ASSERT_EQ(Y3DParseText(std::string("y3d 1 model\nv ") + c.word + "\nw " + c.word + ";x\n", doc),
              Y3D_OK);
    // The semicolon ends the second statement, so x is a third one on the same line.
    ASSERT_EQ(doc.body.size(), 3u);
    EXPECT_EQ(doc.body[1].args.at(0).kind, doc.body[0].args.at(0).kind);
    EXPECT_EQ(doc.body[1].args.at(0).number, doc.body[0].args.at(0).number);
    const S_y3d_value& v = doc.body.at(0).args.at(0);
    if (c.number) {
      EXPECT_EQ(v.kind, S_y3d_value::kNumber);
      EXPECT_EQ(v.number, c.value);
      // Needed for the "-0" case, since -0.0 and 0.0 compare equal.
      EXPECT_EQ(std::signbit(v.number), std::signbit(c.value));
      EXPECT_TRUE(v.text.empty());
    } else {
      EXPECT_EQ(v.kind, S_y3d_value::kWord);
      EXPECT_EQ(v.text, c.word);
    }
  }
}

// Decimal words as a writer prints them (every precision, both signs, with and
// without an exponent, across the whole float range) read bit for bit as
// strtod reads them.
TEST_F(Y3DLoader, DecimalWordsReadExactlyAsStrtod) {
  std::string text = "y3d 1 model\n";
  std::vector<std::string> words;
  char buf[64];
  // Walks through the bit patterns of the floats from zero upwards and stops short of infinity at
  // 0x7F800000. The step gives 2706 values, with tiny ones below the normal range among them; six
  // formats and two signs make 12 words of each.
  for (uint32_t bits = 0; bits < 0x7F800000u; bits += 0x000C0FFEu) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    for (const char* format : {"%.9g", "%.17g", "%.3f", "%.6e", "%.16e", "%.0f"}) {
      for (double sign : {1.0, -1.0}) {
        // The longest word is the largest float under "%.3f": a sign, 39 digits, a point and three
        // decimals, which fits in 64 bytes.
        std::snprintf(buf, sizeof buf, format, sign * f);
        words.push_back(buf);
      }
    }
  }
  // Words near the limits of exact conversion. 9007199254740993 is 2^53 + 1, which no double can
  // hold, so it must round to the even neighbour ending in 992. 1e22 is the largest power of ten
  // that a double holds exactly, and 1e23 has to be rounded.
  for (const char* w : {"9007199254740993", "9007199254740992", "1234567890123456.7", "1e22",
                        "1e23", "123e-22", "123e-23", "0.1", "000.00100", "1e-5"})
    words.push_back(w);
  for (const std::string& w : words) text += "v " + w + "\n";
  S_y3d_doc doc;
  ASSERT_EQ(Y3DParseText(text, doc), Y3D_OK);
  ASSERT_EQ(doc.body.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    const double expected = std::strtod(words[i].c_str(), nullptr);
    const S_y3d_value& v = doc.body[i].args.at(0);
    // A result outside the normal range of double is not read as a number, so there would be
    // nothing to compare.
    if (!std::isfinite(expected) || (expected != 0 && std::fabs(expected) < DBL_MIN)) continue;
    ASSERT_EQ(v.kind, S_y3d_value::kNumber) << words[i];
    // Comparing bytes also catches a lost minus sign on zero, which == would let through.
    ASSERT_EQ(std::memcmp(&v.number, &expected, sizeof expected), 0) << words[i];
  }
}

// Tricky words, read bit for bit as strtod reads them wherever they stand: with
// much text after them and at the very end, before every character that ends a
// word, and with the neighbouring bytes in the way (a point, a sign, a letter).
TEST_F(Y3DLoader, TrickyNumbersReadAsStrtodWhateverFollows) {
  std::vector<std::string> words;
  for (const char* group :
       {"0 -0 -0.0 0. -0. .0 -.0 .5 -.5 5. 007 -007.500",
        "0.1 0.3 0.2999999999999999 0.100000001 -0.610000014 14.0600004 2.5 0.125 4.35",
        "16777217 16777216.5 1.17549435 3.40282347 .00000000000001 0.000000000000001",
        "123456789012345 -123456789012345 1234567890123456 12345678901234567890",
        "99999999.9999999 12345678.1234567 1.23456789012345 00000000000000.1 9007199254740993",
        "1e5 1.5e-05 -1.5E+3 1234567890.12345e2 1.2.3 1..2 --1 - . -. 1-2 1.5x +1 0x10"}) {
    // Cuts the group at single spaces. The last word has no space after it, so its length comes
    // from strlen and the step lands on the terminator, which ends the loop.
    for (const char* w = group; *w;) {
      const char* space = std::strchr(w, ' ');
      const size_t n = space ? static_cast<size_t>(space - w) : std::strlen(w);
      words.emplace_back(w, n);
      w += space ? n + 1 : n;
    }
  }
  // What follows the word, up to the end of the block the statement is in.
  const char* const enders[] = {"\n}",   " \n}", "\t\n}",    "\r\n}",  ";}",
                                "#c\n}", "}",    "\"s\"\n}", "{\n}\n}"};
  // Forty spaces in a closing comment line put distance between the word and the end of the text.
  // Without them the word stands within a few bytes of the end.
  const std::string padding(40, ' ');
  for (const std::string& w : words) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would spoil the
    // test below.
    errno = 0;
    const double expected = std::strtod(w.c_str(), &end);
    // The whole word must be used up: "1.2.3" stops at its second point and is therefore a word,
    // while "0x10" is read to its end as 16.
    const bool number = *end == '\0' && errno == 0 && std::isfinite(expected);
    for (bool padded : {true, false}) {
      for (const char* e : enders) {
        SCOPED_TRACE(w + " before \"" + e + "\"" + (padded ? " with text after" : ""));
        // Each ender closes the block opened here, so the text is valid whichever one follows and
        // just the reading of the word is at stake.
        std::string text = "y3d 1 model\nblock {\nv " + w + e;
        if (padded) text += "\n#" + padding + "\n";
        S_y3d_doc doc;
        ASSERT_EQ(Y3DParseText(text, doc), Y3D_OK);
        ASSERT_FALSE(doc.body.at(0).children.empty());
        const S_y3d_value& v = doc.body[0].children[0].args.at(0);
        if (number) {
          ASSERT_EQ(v.kind, S_y3d_value::kNumber);
          ASSERT_EQ(std::memcmp(&v.number, &expected, sizeof expected), 0) << v.number;
        } else {
          ASSERT_EQ(v.kind, S_y3d_value::kWord);
          EXPECT_EQ(v.text, w);
        }
      }
      // A zero byte right after the word fails the text.
      std::string text = "y3d 1 model\nv " + w;
      // Appended as a character, because a zero byte inside a literal would end the text there.
      text += '\0';
      if (padded) text += padding;
      S_y3d_doc doc;
      EXPECT_EQ(Y3DParseText(text, doc), Y3DERR_FILECORRUPTED) << w;
    }
  }
}

// Blocks of one depth in runs of very different sizes, nested and at the end of
// the text: each keeps exactly its own statements, and a small block after a
// large one does not keep the large one's room.
TEST_F(Y3DLoader, BlocksOfChangingSizesKeepTheirOwnStatements) {
  // The inner block takes its size from the other end of the list: block 0 has 3000 statements
  // with 4000 inside, and block 4 has 2000 with an empty one inside. Large and small blocks thus
  // follow each other at both depths.
  const size_t sizes[] = {3000, 1, 0, 2000, 2000, 5, 4000};
  std::string text = "y3d 1 model\n";
  for (size_t b = 0; b < std::size(sizes); ++b) {
    text += "b " + std::to_string(b) + " {\n";
    for (size_t i = 0; i < sizes[b]; ++i) text += "s " + std::to_string(i) + "\n";
    text += "inner {\n";
    for (size_t i = 0; i < sizes[std::size(sizes) - 1 - b]; ++i) text += "t\n";
    text += "}\n}\n";
  }
  // No line end follows: the brace ends both the statement x and the text.
  text += "last { x }";
  S_y3d_doc doc;
  ASSERT_EQ(Y3DParseText(text, doc), Y3D_OK);
  ASSERT_EQ(doc.body.size(), std::size(sizes) + 1);
  for (size_t b = 0; b < std::size(sizes); ++b) {
    SCOPED_TRACE(b);
    const std::vector<S_y3d_node>& children = doc.body[b].children;
    ASSERT_EQ(children.size(), sizes[b] + 1);
    // Block 1 holds two children right after one with 3001, so it may have room for four at most.
    // For an empty inner block the same rule allows no room at all.
    EXPECT_LE(children.capacity(), 2 * children.size());
    for (size_t i = 0; i < sizes[b]; ++i) ASSERT_EQ(children[i].args.at(0).number, double(i));
    const S_y3d_node& inner = children.back();
    EXPECT_EQ(inner.key, "inner");
    EXPECT_EQ(inner.children.size(), sizes[std::size(sizes) - 1 - b]);
    EXPECT_LE(inner.children.capacity(), 2 * inner.children.size());
  }
  ASSERT_EQ(doc.body.back().children.size(), 1u);
  EXPECT_EQ(doc.body.back().children[0].key, "x");
}

// Strings are read whole across escapes, and the length limit holds with and
// without them.
TEST_F(Y3DLoader, StringsWithAndWithoutEscapes) {
  S_y3d_doc doc;
  ASSERT_EQ(Y3DParseText("y3d 1 model\nv \"plain\" \"a\\\"b\\\\c\\d\" w\n", doc), Y3D_OK);
  ASSERT_EQ(doc.body.at(0).args.size(), 3u);
  EXPECT_EQ(doc.body[0].args[0].text, "plain");
  EXPECT_EQ(doc.body[0].args[1].text, "a\"b\\c\\d");
  EXPECT_EQ(doc.body[0].args[2].kind, S_y3d_value::kWord);
  // Both strings are one character over the limit once read: the first has no escape, and in the
  // second the escaped quote counts as one.
  for (const std::string& body :
       {std::string(kY3DMaxText + 1, 'x'), "\\\"" + std::string(kY3DMaxText, 'x')}) {
    std::string error;
    EXPECT_EQ(Y3DParseText("y3d 1 model\nv \"" + body + "\"\n", doc, &error), Y3DERR_FILECORRUPTED);
    EXPECT_EQ(error, "line 2: string too long");
  }
  std::string exact(kY3DMaxText, 'y');
  ASSERT_EQ(Y3DParseText("y3d 1 model\nv \"" + exact + "\"\n", doc), Y3D_OK);
  EXPECT_EQ(doc.body[0].args[0].text, exact);
}

TEST_F(Y3DLoader, MalformedFilesAreRefused) {
  // The "zero byte" text is built with its length of 25, since a plain literal would end at the
  // zero and the case would test a different text.
  struct Case {
    const char* name;
    std::string text;
    Y3DRESULT result;
  } cases[] = {
      {"another version", "y3d 2 model\n", Y3DERR_BADVERSION},
      {"not our format", "hello world\n", Y3DERR_FILECORRUPTED},
      {"empty", "", Y3DERR_FILECORRUPTED},
      {"another kind", "y3d 1 anim\nlength 10\n", Y3DERR_FILECORRUPTED},
      {"unknown statement", "y3d 1 model\nwibble 1\n", Y3DERR_FILECORRUPTED},
      {"unknown frame statement", "y3d 1 model\ndummy \"a\" { lighttype 2 }\n",
       Y3DERR_FILECORRUPTED},
      {"a number that is not", "y3d 1 model\ndummy \"a\" { pos 1 x 3 }\n", Y3DERR_FILECORRUPTED},
      {"too few values", "y3d 1 model\ndummy \"a\" { pos 1 2 }\n", Y3DERR_FILECORRUPTED},
      {"unterminated string", "y3d 1 model\ndummy \"a { }\n", Y3DERR_FILECORRUPTED},
      {"missing brace", "y3d 1 model\ndummy \"a\" {\n", Y3DERR_FILECORRUPTED},
      {"stray brace", "y3d 1 model\n}\n", Y3DERR_FILECORRUPTED},
      {"zero byte", std::string("y3d 1 model\ndummy \"a\" {\0}\n", 25), Y3DERR_FILECORRUPTED},
      {"unknown material",
       "y3d 1 model\nvisual \"v\" { mesh { lod { vertex 0 0 0 0 0 1 0 0\n group \"x\" { } } } }\n",
       Y3DERR_FILECORRUPTED},
      {"face past the vertices",
       "y3d 1 model\nmaterial \"m\" { }\nvisual \"v\" { mesh { lod { vertex 0 0 0 0 0 1 0 0\n"
       " group \"m\" { face 0 0 1 } } } }\n",
       Y3DERR_FILECORRUPTED},
      {"three levels of detail",
       "y3d 1 model\nvisual \"v\" { mesh { lod { }\nlod { }\nlod { } } }\n", Y3DERR_FILECORRUPTED},
      {"index out of range",
       "y3d 1 model\nmaterial \"m\" { }\nvisual \"v\" { mesh { lod { group \"m\" { face 0 1 70000 "
       "} } } }\n",
       Y3DERR_FILECORRUPTED},
      {"visual type not four letters", "y3d 1 model\nvisual \"v\" { type OBJECT }\n",
       Y3DERR_FILECORRUPTED},
      {"a model in a model", "y3d 1 model\nmodel \"m\" { }\n", Y3DERR_FILECORRUPTED},
      {"a sector in a model", "y3d 1 model\nsector \"s\" { }\n", Y3DERR_FILECORRUPTED},
      {"box upside down", "y3d 1 model\ndummy \"d\" { box 1 1 1 0 0 0 }\n", Y3DERR_FILECORRUPTED},
      {"zone face past its points",
       "y3d 1 model\nzone \"z\" { points 0 0 0 1 0 0 0 1 0\nfaces 0 1 3 }\n", Y3DERR_FILECORRUPTED},
      {"keys out of order",
       "y3d 1 model\nanim { length 100\ntrack \"a\" { rot 50 1 0 0 0\nrot 10 1 0 0 0 } }\n",
       Y3DERR_FILECORRUPTED},
      {"key past the length", "y3d 1 model\nanim { length 100\ntrack \"a\" { note 101 1 } }\n",
       Y3DERR_FILECORRUPTED},
      {"nested too deep", Deep(40), Y3DERR_FILECORRUPTED},
      {"nested deep enough", Deep(30), Y3D_OK},
  };
  const int32_t live = Y3D_object::LiveCount();
  // One model takes all the cases in turn, so each refusal must also leave it fit for the next
  // file.
  auto* model = New<Y3D_model>(Y3DFRAME_MODEL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText("models\\bad.y3d", c.text);
    EXPECT_EQ(model->Open("models\\bad.y3d", 0, nullptr, nullptr), c.result);
    if (c.result == Y3D_OK) continue;
    EXPECT_TRUE(model->Parts().empty());
    EXPECT_EQ(model->NumChildren(), 0u);
    // The one object above the starting count is the model itself.
    EXPECT_EQ(Y3D_object::LiveCount(), live + 1);  // nothing built is left behind
  }
  // A missing file has its own result, apart from the one for a damaged file.
  EXPECT_EQ(model->Open("models\\none.y3d", 0, nullptr, nullptr), Y3DERR_NOFILE);
  model->Release();

  // Apart from the last two, these texts are well formed and fail because a name leads to nothing
  // or to the wrong kind of frame. Parameter 20 needs the vector statement with three numbers, as
  // SceneText gives it.
  struct SceneCase {
    const char* name;
    const char* text;
  } scene_cases[] = {
      {"light in a sector that does not exist",
       "y3d 1 scene\nlight \"l\" { sectors \"nowhere\" }\n"},
      {"sound in a zone that does not exist", "y3d 1 scene\nsound \"s\" { inzone \"nowhere\" }\n"},
      {"camera that does not exist", "y3d 1 scene\nactivecamera \"nobody\"\n"},
      {"camera that is no camera", "y3d 1 scene\ndummy \"d\" { }\nactivecamera \"d\"\n"},
      {"vector parameter given as a word", "y3d 1 scene\nsector \"s\" { param 20 5 }\n"},
      {"a model's parts may not hold models", "y3d 1 scene\nmodel \"m\" { model \"n\" { } }\n"},
  };
  auto* scene = New<Y3D_scene>(Y3DFRAME_SCENE);
  for (const SceneCase& c : scene_cases) {
    SCOPED_TRACE(c.name);
    WriteText("s.y3d", c.text);
    EXPECT_EQ(scene->Open("s.y3d", 0, nullptr, nullptr), Y3DERR_FILECORRUPTED);
    EXPECT_EQ(scene->GetPrimarySector()->NumChildren(), 0u);
    // The model was released above and is no longer part of the count.
    EXPECT_EQ(Y3D_object::LiveCount(), live + 4);  // the scene and its three fixed frames
  }
  scene->Release();
}

TEST_F(Y3DLoader, TruncatedAndDamagedFilesFailCleanly) {
  const int32_t live = Y3D_object::LiveCount();
  auto* scene = New<Y3D_scene>(Y3DFRAME_SCENE);
  auto* model = New<Y3D_model>(Y3DFRAME_MODEL);
  const std::string model_text = ModelText();
  // Every cut of the model file: refused, or (at a statement boundary) read.
  for (size_t n = 0; n < model_text.size(); n += 7) {
    WriteText("models\\cut.y3d", model_text.substr(0, n));
    Y3DRESULT r = model->Open("models\\cut.y3d", 0, nullptr, nullptr);
    EXPECT_TRUE(r == Y3D_OK || r == Y3DERR_FILECORRUPTED) << n;
    if (r != Y3D_OK) {
      // An earlier cut may have loaded and filled the model, so a failed load has to clear out the
      // old parts too.
      EXPECT_TRUE(model->Parts().empty()) << n;
    }
  }
  // Seeded random damage of the scene file, in bytes and in tokens.
  const std::vector<uint8_t> valid = fixtures::TextBytes(SceneText());
  // The fixed seed gives the same damage in each run, so the index i printed with a failure is
  // enough to find the case again.
  fixtures::Lcg rng(0x5eed);
  int read_ok = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bad;
    if (i % 2) {
      bad = fixtures::Mutate(valid, rng);
    } else {
      // Text damage: a token swapped for one of a few troublemakers.
      static const char* kNasty[] = {"}",   "{",  "\"", "-1e39", "99999999",
                                     "nan", "\n", ";",  "lod",   "face 0 0 9"};
      bad = valid;
      size_t at = rng.Below(static_cast<uint32_t>(bad.size()));
      size_t len = rng.Below(12);
      // The 10 is the number of entries in kNasty and has to change with it.
      const char* put = kNasty[rng.Below(10)];
      // Removes up to eleven bytes from the chosen place. The end is held to the end of the file,
      // and the place itself stays valid for the insertion that follows.
      bad.erase(bad.begin() + static_cast<std::ptrdiff_t>(at),
                bad.begin() + static_cast<std::ptrdiff_t>(std::min(bad.size(), at + len)));
      bad.insert(bad.begin() + static_cast<std::ptrdiff_t>(at), put, put + std::strlen(put));
    }
    Write("missions\\fuzz\\scene.y3d", bad);
    Progress progress;
    Y3DRESULT r = scene->Open("missions\\fuzz\\scene.y3d", 6, OnProgress, &progress);
    // Damage can leave a file that still loads but holds odd values. Such a scene is ticked, drawn
    // and hit with a ray; no result is checked, as the point is that these calls get through.
    if (r == Y3D_OK) {
      ++read_ok;
      scene->Tick(100);
      scene->Render();
      S_y3d_ray_hit hit;
      scene->RayTest(S_vector(0, 1, 0), S_vector(100, 0, 100), nullptr, 0, &hit);
    } else {
      // The damage may land in the header, so a wrong version is an allowed answer here too.
      EXPECT_TRUE(r == Y3DERR_FILECORRUPTED || r == Y3DERR_BADVERSION) << i;
      EXPECT_EQ(scene->GetPrimarySector()->NumChildren(), 0u) << i;
    }
  }
  EXPECT_GT(read_ok, 0);  // some damage lands in values that stay valid
  scene->Close();
  model->Release();
  scene->Release();
  EXPECT_EQ(Y3D_object::LiveCount(), live);
}

TEST_F(Y3DLoader, LightmapDataIsReadFromAnOpenFile) {
  // Builds the data in the order it is read: a count, then for each level a number, width, height
  // and three bytes per texel. Two levels of 4 x 4 take 6 + 4 + 2 * (8 + 48) = 122 bytes; cut
  // takes bytes off the end.
  auto lightmaps = [](uint32_t count, uint16_t w, uint16_t h, size_t cut = 0) {
    ByteWriter b;
    b.Zeros(6);  // what precedes the data in the file
    b.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
      b.S32(static_cast<int32_t>(i) * 10);
      b.U16(w);
      b.U16(h);
      b.Zeros(size_t(w) * h * 3);
    }
    std::vector<uint8_t> out = b.Data();
    // The cut is held to the size of the data, as a larger one would wrap around to a huge size.
    out.resize(out.size() - std::min(cut, out.size()));
    return out;
  };
  // "Count past the end" keeps 30 of 70 bytes, which is exactly one whole level where three are
  // announced. The cases with 65 levels and with a width of 5000 have all their bytes, so they are
  // refused for the numbers alone.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Y3DRESULT result;
    size_t levels;
  } cases[] = {
      {"two levels", lightmaps(2, 4, 4), Y3D_OK, 2},
      {"no level", lightmaps(0, 0, 0), Y3D_OK, 0},
      {"texels cut short", lightmaps(2, 4, 4, 5), Y3DERR_FILECORRUPTED, 0},
      {"too many levels", lightmaps(65, 1, 1), Y3DERR_FILECORRUPTED, 0},
      {"count past the end", lightmaps(3, 2, 2, 40), Y3DERR_FILECORRUPTED, 0},
      {"too large", lightmaps(1, 5000, 1), Y3DERR_FILECORRUPTED, 0},
  };
  // The same visual is used for all cases. The file with no level follows one with two, so a good
  // load must replace the old levels.
  Y3D_visual* lm = driver_->CreateVisual(Y3DVISUAL_LIGHTMAP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("lm.bin", c.bytes);
    int32_t h = dtaOpen("lm.bin", 0);
    ASSERT_GE(h, 0);
    // Loading starts at the handle's current position, so the six bytes in front have to be
    // skipped first. The handle is opened and closed by the caller.
    dtaSeek(h, 6, 0);
    EXPECT_EQ(lm->LoadLightmaps(h), c.result);
    if (c.result == Y3D_OK) {
      EXPECT_EQ(lm->LightmapLevels().size(), c.levels);
    }
    dtaClose(h);
  }
  Y3D_visual* obj = driver_->CreateVisual(Y3DVISUAL_OBJECT);
  // An ordinary object visual refuses lightmaps because of its type, which is why no file is
  // opened for it.
  EXPECT_EQ(obj->LoadLightmaps(0), Y3DERR_UNSUPPORTED);
  obj->Release();
  lm->Release();
}
