// Breakable models over a floor: a shot pane hides and falls apart into
// pieces, the pieces along the ray flying off; options of the property text;
// pieces that wear down and break with their effects; the next damage stage;
// and the cull that keeps at most 20 pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/framework/resource_cache.h"
#include "game/objects/glass.h"
#include "game/world/fire_effect.h"
#include "platform/y3d_light.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using objects_test::FloorTest;

class Glass : public FloorTest {
protected:
  void SetUp() override {
    FloorTest::SetUp();
    g_model_cache.AddDir("models");
    auto* camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera);
    camera->Release();
    g_glass_count = 0;
    // The damaged pane: a top frame holding a left half (with a chip on it)
    // and a right half; a far piece stands apart.
    Y3D_writer w("model");
    w.Root().Block("material", {"m"});
    auto top = w.Root().Frame("dummy", "top");
    auto left = top.Frame("visual", "left");
    left.BoxMesh({-1, 0, -0.05f}, {0, 1, 0.05f}, "m").User("left;X9");
    left.Frame("visual", "chip").BoxMesh({-0.9f, 0.8f, 0.1f}, {-0.8f, 0.9f, 0.2f}, "m");
    top.Frame("visual", "right").BoxMesh({0, 0, -0.05f}, {1, 1, 0.05f}, "m");
    w.Root().Frame("visual", "far").BoxMesh({3, 0, -0.05f}, {4, 1, 0.05f}, "m");
    WriteModel("pane_c1.y3d", w);
  }
  void TearDown() override {
    mission->DestroyRegisteredActors();
    mission->removal_queue.clear();
    mission->debris.Done();
    g_model_cache.Clear();
    FloorTest::TearDown();
  }
  void WriteModel(const std::string& name, const Y3D_writer& w) {
    data_.Write("models/" + name, w.Text());
  }
  // A scene model of one visual pane with the options, 1 m up at z = 10.
  Y3D_model* ScenePane(const char* file, const char* options) {
    Y3D_writer w("model");
    w.Root().Block("material", {"m"});
    w.Root().Frame("visual", "glass").BoxMesh({-1, 0, -0.05f}, {1, 1, 0.05f}, "m").User(options);
    WriteModel(file, w);
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "pane"));
    EXPECT_GE(g_model_cache.Load(model, file, 0, nullptr, nullptr), 0);
    SetFramePos(model, S_vector(0, 1, 10));
    model->Update();
    return model;
  }
  std::vector<C_glass*> Pieces() const {
    std::vector<C_glass*> out;
    for (C_actor* a : mission->registered_actors)
      if (a->type == kActorGlass) out.push_back(static_cast<C_glass*>(a));
    return out;
  }
  C_glass* Piece(const char* part) const {
    for (C_glass* p : Pieces()) {
      const std::string name = p->GetFrame()->GetName();
      if (name.size() >= std::strlen(part) &&
          name.compare(name.size() - std::strlen(part), std::string::npos, part) == 0)
        return p;
    }
    return nullptr;
  }
  bool Queued(C_actor* a) const {
    return std::find(mission->removal_queue.begin(), mission->removal_queue.end(), a) !=
           mission->removal_queue.end();
  }
  // A scene piece of its own with the property text, registered.
  C_glass* PlacedPiece(const char* text, const S_vector& at) {
    Y3D_frame* f = Crate("piece", at, S_vector(0.2f, 0.2f, 0.02f));
    f->SetUserText(text);
    f->AddRef();  // the piece owns its frame
    auto* piece = new C_glass;
    EXPECT_TRUE(piece->SetFrame(f));
    mission->AddActor(piece);
    return piece;
  }
};

TEST_F(Glass, AShotPaneHidesAndFallsApartThePiecesOnTheRayFlyingOn) {
  struct Case {
    const char* options;  // of the scene pane
    std::vector<std::string> moving;
  };
  // P walks from the hit frame ("left") up that many parents: P1 is the top
  // frame, so both halves and the chip fly; "far" never does.
  const Case cases[] = {
      {"glass;X1", {"left", "chip"}},
      {"glass;P1", {"left", "chip", "right"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    g_model_cache.Clear();  // the pane file is written anew
    Y3D_model* model = ScenePane("pane.y3d", c.options);
    const S_vector from(-0.5f, 1.5f, 5), ray(0, 0, 10);
    ASSERT_TRUE(BreakGlassFrame(model->GetChild(0), &from, &ray, 40.0f));
    EXPECT_FALSE(model->IsOn());
    EXPECT_EQ(g_glass_count, 4);
    for (const char* part : {"left", "chip", "right", "far"}) {
      C_glass* p = Piece(part);
      ASSERT_NE(p, nullptr) << part;
      const bool moves = std::find(c.moving.begin(), c.moving.end(), part) != c.moving.end();
      // strength 40 x 0.5 / mass 10 along the ray, whatever the level.
      EXPECT_NEAR(p->velocity.z, moves ? 2.0f : 0.0f, 1e-4f) << part;
    }
    // The pieces keep the pane's place; the hit one moves on along the ray.
    C_glass* left = Piece("left");
    EXPECT_NEAR(left->GetFrame()->GetWorldPos().z, 10.0f, 1e-3f);
    const float z0 = left->GetFrame()->GetWorldPos().z;
    Run(*left, 33, 10);
    EXPECT_GT(left->GetFrame()->GetWorldPos().z, z0 + 0.3f);
    // A broken model takes no second break.
    EXPECT_FALSE(BreakGlassFrame(model->GetChild(0), &from, &ray, 40.0f));
    mission->DestroyRegisteredActors();
    mission->removal_queue.clear();
    EXPECT_EQ(g_glass_count, 0);
    model->LinkTo(nullptr);
  }
}

TEST_F(Glass, AModelWithoutADamagedVariantStillBreaksAway) {
  Y3D_model* model = ScenePane("lamp.y3d", "glass;X1");
  const S_vector from(0, 1.5f, 5), ray(0, 0, 10);
  EXPECT_TRUE(BreakGlassFrame(model, &from, &ray, 10.0f));
  EXPECT_FALSE(model->IsOn());
  EXPECT_TRUE(Pieces().empty());
  EXPECT_EQ(mission->broken_models.size(), 1u);
  EXPECT_FALSE(BreakGlassFrame(nullptr, &from, &ray, 10.0f));
  // A frame under no model has nothing to break.
  EXPECT_FALSE(BreakGlassFrame(AddFrame(Y3DFRAME_DUMMY, "loose"), &from, &ray, 10.0f));
}

TEST_F(Glass, ThePropertyTextGivesThePieceItsOptions) {
  struct Case {
    const char* text;
    uint32_t flags;
    float health, mass;
    int material, column, contact, restart, physical, effect;
  };
  const Case cases[] = {
      {"pane;X5GD+L3", 0x01 | 0x02 | 0x04 | 0x40 | 0x80, 5, 10, 0, -1, -1, 1, 1, 3},
      {"pane;x12fse;X7", 0x01 | 0x08 | 0x10 | 0x20, 12, 10, 0, -1, -1, 1, 1, 0},
      {"pane;m20n7zI4V9T0", 0, 0, 20, 7, 4, 9, 0, 0, 0},
      {"pane X5 without options", 0, 0, 10, 0, -1, -1, 1, 1, 0},
      {"pane;;X5", 0, 0, 10, 0, -1, -1, 1, 1, 0},
      {"pane;X99999999999999", 0x01, 1000000, 10, 0, -1, -1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Y3D_frame* f = Crate("piece", S_vector(0, 1, 0), S_vector(0.2f, 0.2f, 0.02f));
    f->SetUserText(c.text);
    C_glass piece;
    ASSERT_TRUE(piece.SetFrame(f));
    EXPECT_EQ(piece.glass_flags, c.flags);
    EXPECT_EQ(piece.health, c.health);
    EXPECT_EQ(piece.piece_mass, c.mass);
    EXPECT_EQ(piece.GetMaterial(nullptr), c.material);
    EXPECT_EQ(piece.sound_column, c.column);
    EXPECT_EQ(piece.contact_material, c.contact);
    EXPECT_EQ(piece.sound_restart, c.restart);
    EXPECT_EQ(piece.physical, c.physical);
    EXPECT_EQ(piece.break_effect, c.effect);
    f->LinkTo(nullptr);
  }
  // A model's own options: P and Z and ".", from its last visual part.
  Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "m");
  AddFrame(Y3DFRAME_VISUAL, "first", model)->SetUserText("a;P5");
  AddFrame(Y3DFRAME_VISUAL, "last", model)->SetUserText("a;P2Z.");
  const S_break_options o = ReadBreakOptions(model);
  EXPECT_EQ(o.levels, 2);
  EXPECT_FALSE(o.physical);
  EXPECT_FALSE(o.suffix);
}

TEST_F(Glass, APieceWearsDownAndBreaksWithItsEffects) {
  C_glass* piece = PlacedPiece("pane;X5DF", S_vector(0, 1, 0));
  const S_vector dir(0, 0, 1), at(0, 1, 0);
  piece->Hit(0, &dir, &at, nullptr, 3.0f, nullptr, 0, nullptr);
  EXPECT_EQ(piece->health, 2.0f);
  piece->Update(33);
  EXPECT_FALSE(Queued(piece));
  piece->Hit(0, &dir, &at, nullptr, 3.0f, nullptr, 0, nullptr);
  piece->Update(33);
  EXPECT_TRUE(Queued(piece));
  EXPECT_EQ(mission->debris.shards.size(), 20u);
  EXPECT_EQ(mission->fires.size(), 1u);

  // Not physical: a push does not move it, but wears it down all the same.
  C_glass* fixed = PlacedPiece("pane;X2Z", S_vector(2, 1, 0));
  const S_vector push(3, 0, 0);
  EXPECT_FALSE(fixed->OnContact(nullptr, at, push, dir, 1.0f, 0));
  EXPECT_EQ(fixed->velocity.x, 0.0f);
  EXPECT_EQ(fixed->GetMode(), kModeActive);
  fixed->Update(33);
  EXPECT_TRUE(Queued(fixed));
}

TEST_F(Glass, ABrokenStagePieceMakesWayForTheNextStage) {
  Y3D_writer w("model");
  w.Root().Block("material", {"m"});
  w.Root().Frame("visual", "bit").BoxMesh({-0.1f, 0, -0.05f}, {0.1f, 0.2f, 0.05f}, "m").User(
      "bit;X9+");
  WriteModel("pane_c3.y3d", w);
  C_glass* piece = PlacedPiece("pane;X1+", S_vector(0, 1, 0));
  piece->SetStagePrefix("pane_c");
  piece->stage = 2;
  const S_vector dir(0, 0, 1), at(0, 1, 0);
  piece->Hit(0, &dir, &at, nullptr, 5.0f, nullptr, 0, nullptr);
  piece->Update(33);
  EXPECT_TRUE(Queued(piece));
  C_glass* bit = Piece("bit");
  ASSERT_NE(bit, nullptr);
  EXPECT_EQ(bit->stage, 3);
  EXPECT_EQ(bit->stage_prefix, "pane_c");
  EXPECT_EQ(bit->health, 7.0f);  // its X value less the swap's wear

  // A scene pane's first damage stage leads on to the second, not to itself.
  Y3D_model* model = ScenePane("pane.y3d", "glass;X1");
  const S_vector from(3.5f, 1.5f, 5), ray(0, 0, 10);
  ASSERT_TRUE(BreakGlassFrame(model, &from, &ray, 1.0f));
  EXPECT_EQ(Piece("left")->stage, 1);
}

TEST_F(Glass, MoreThanTwentyPiecesLoseTheFarthestOnePerFrame) {
  std::vector<C_glass*> pieces;
  for (int i = 0; i < 25; ++i)
    pieces.push_back(PlacedPiece("pane;X9", S_vector(0, 1, static_cast<float>(i + 1))));
  ASSERT_EQ(g_glass_count, 25);
  for (int frame = 0; frame < 8; ++frame) {
    if (g_glass_count > kGlassMaxPieces) CullGlassPieces();
    while (!mission->removal_queue.empty()) {
      C_actor* a = mission->removal_queue.back();
      mission->removal_queue.pop_back();
      mission->DestroyQueuedActor(a);
    }
  }
  EXPECT_EQ(g_glass_count, 20);
  std::vector<float> left;
  for (C_glass* p : Pieces()) left.push_back(p->GetFrame()->GetWorldPos().z);
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 20u);
  EXPECT_EQ(left.back(), 20.0f);  // the five farthest went
}

}  // namespace
