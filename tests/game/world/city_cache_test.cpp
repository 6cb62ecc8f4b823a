// The city cache: cache.bin files built with the writer over a scene of
// sector frames, models in a data root, and a camera moved about.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/resource_cache.h"
#include "game/world/city_cache.h"
#include "game/world/city_cache_format.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/message_box.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace {

// A box model: big (4 x 3 x 4 units, faded in when shown) or small.
std::string CacheBoxModel(float half) {
  const std::string h = std::to_string(half), t = std::to_string(half * 1.5f);
  return "y3d 1 model\nmaterial \"m\" { color 1 1 1 }\nvisual \"body\" { mesh { lod { vertex -" +
         h + " 0 -" + h + " 0 1 0 0 0; vertex " + h + " 0 -" + h + " 0 1 0 1 0; vertex 0 " + t +
         " " + h + " 0 1 0 0 1; group \"m\" { face 0 1 2 } } } }\n";
}

// A square sector of the map from (x0, z0) to (x0 + 10, z0 + 10): its sides
// x = x0 and x = x0 + 10 through corners 3 and 2, z = z0 + 10 and z = z0
// through corners 3 and 1.
S_cache_file_sector CacheSquare(const char* frame, float x0, float z0,
                                std::vector<std::string> models = {}) {
  S_cache_file_sector s;
  s.frame = frame;
  s.centre_x = x0 + 5;
  s.centre_z = z0 + 5;
  s.radius = 7.0710678f;
  const float corners[4][2] = {{x0, z0}, {x0 + 10, z0}, {x0 + 10, z0 + 10}, {x0, z0 + 10}};
  const float edges[4][2] = {{0, 1}, {0, 1}, {1, 0}, {1, 0}};
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 2; ++j) {
      s.corners[k][j] = corners[k][j];
      s.edges[k][j] = edges[k][j];
    }
  for (const std::string& m : models) {
    S_cache_file_model fm;
    fm.file = m;
    fm.pos = S_vector(x0 + 5, 0, z0 + 5);
    fm.visual_scale = S_vector(1, 2, 1);
    s.models.push_back(fm);
  }
  return s;
}

class CityCacheTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    g_model_cache.AddDir("models\\");
    data_.Write("models/lamp.y3d", CacheBoxModel(2.0f));
    data_.Write("models/0rek17.y3d", CacheBoxModel(0.2f));
    for (const char* name : {"block_a", "block_b", "block_far"}) {
      Y3D_frame* block = AddFrame(Y3DFRAME_DUMMY, name);
      Y3D_visual* wall = driver->CreateVisual(Y3DVISUAL_OBJECT);
      wall->LinkTo(block);
      wall->Release();
    }
    camera_ = static_cast<Y3D_camera*>(AddFrame(Y3DFRAME_CAMERA, "camera"));
    scene->SetCamera(camera_);
    GetMessageBoxes();
    DefaultMessageBoxes().SetEcho(false);
    DefaultMessageBoxes().ClearLog();
  }
  void TearDown() override {
    cache_.Clear();
    WorldTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  int32_t Load(const std::vector<uint8_t>& bytes) {
    data_.Write("missions/m/cache.bin",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    C_chunk_file file;
    if (!file.Open("missions\\m\\cache.bin")) return -1;
    return cache_.Load(&file, scene);
  }
  void CameraAt(float x, float z) {
    SetFramePos(camera_, S_vector(x, 2, z));
    camera_->Update();
  }
  S_cache_instance& Instance(size_t sector, size_t i = 0) {
    return cache_.sectors[sector].instances[i];
  }
  bool CopyInUse(const S_cache_instance& inst) {
    return inst.copy != kCacheNone && cache_.models[inst.model].copies[inst.copy].in_use;
  }

  TempFolder data_{"citycache"};
  Y3D_camera* camera_ = nullptr;
  C_city_cache cache_;
};

TEST_F(CityCacheTest, LoadResultsAndWhatAFailedLoadLeaves) {
  const std::vector<uint8_t> good =
      WriteCityCacheFile({CacheSquare("block_a", 0, 0, {"lamp.y3d", "0rek23.y3d"})});
  std::vector<uint8_t> wrong_top = good;
  wrong_top[0] = 0xF5;  // chunk 501
  // A sector whose name is longer than its chunk.
  C_chunk_writer w;
  w.Begin(cache_chunk::kFile);
  w.Out().U32(kCityCacheVersion);
  w.Begin(cache_chunk::kSector);
  w.Out().U32(1000);
  w.Out().Bytes("block_a", 7);
  const std::vector<uint8_t> cut = w.Take();
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t result;
  } cases[] = {
      {"another top chunk", wrong_top, C_city_cache::kLoadNotACache},
      {"version 2", WriteCityCacheFile({CacheSquare("block_a", 0, 0)}, 2),
       C_city_cache::kLoadBadVersion},
      {"no such frame",
       WriteCityCacheFile({CacheSquare("block_a", 0, 0), CacheSquare("nowhere", 0, 0)}),
       C_city_cache::kLoadNoFrame},
      {"no such model", WriteCityCacheFile({CacheSquare("block_a", 0, 0, {"nothing.y3d"})}),
       C_city_cache::kLoadNoModel},
      {"a name cut short", cut, C_city_cache::kLoadDamaged},
      {"a whole one", good, C_city_cache::kLoadOk},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.bytes), c.result) << c.what;
    EXPECT_EQ(cache_.IsEnabled(), c.result == C_city_cache::kLoadOk) << c.what;
  }
  // The one box was about the missing model.
  ASSERT_EQ(DefaultMessageBoxes().Log().size(), 1u);
  EXPECT_EQ(DefaultMessageBoxes().Log()[0].text, "model \"nothing.y3d\" not found.");
  EXPECT_EQ(DefaultMessageBoxes().Log()[0].caption, "Chybi model");
  // Loaded: the sector's frame and its visual are hidden; "0rek23.y3d" is read
  // as "0rek17.y3d"; copy 0 of each model is named after its entry.
  Y3D_frame* block = scene->FindFrame("block_a");
  EXPECT_FALSE(block->IsOn());
  ASSERT_EQ(cache_.sectors[0].visuals.size(), 1u);
  EXPECT_FALSE(cache_.sectors[0].visuals[0]->IsOn());
  ASSERT_EQ(cache_.models.size(), 2u);
  EXPECT_EQ(cache_.models[1].name, "0rek17.y3d");
  EXPECT_STREQ(cache_.GetCopyFrame(1, 0)->GetName(), "off1seg0");
  EXPECT_EQ(cache_.GetCopyFrame(1, kCacheNone), nullptr);
  EXPECT_EQ(cache_.GetCopyFrame(7, 0), nullptr);
  cache_.Clear();
  EXPECT_FALSE(cache_.IsEnabled());
  EXPECT_TRUE(cache_.models.empty());
}

TEST_F(CityCacheTest, SectorsShowNearTheCameraAndStayUpToTheHideDistance) {
  ASSERT_EQ(Load(WriteCityCacheFile({CacheSquare("block_a", 0, 0, {"lamp.y3d"})})), 0);
  CameraAt(5, 100);  // 90 from the near side: inside 200
  cache_.Tick(1);    // the first tick updates at once
  ASSERT_TRUE(cache_.sectors[0].shown);
  EXPECT_TRUE(scene->FindFrame("block_a")->IsOn());
  Y3D_frame* copy = cache_.GetCopyFrame(0, Instance(0).copy);
  EXPECT_EQ(copy->GetParent(), scene->GetPrimarySector());
  EXPECT_FLOAT_EQ(copy->GetWorldPos().x, 5.0f);
  EXPECT_FLOAT_EQ(copy->GetChild(0)->scale.y, 2.0f);  // the visual scale
  // Exactly at the hide distance it stays; a little beyond it goes.
  CameraAt(5, 240);
  cache_.Tick(100);
  EXPECT_TRUE(cache_.sectors[0].shown);
  CameraAt(5, 240.5f);
  cache_.Tick(50);
  EXPECT_TRUE(cache_.sectors[0].shown) << "updates wait 100 ms for small moves";
  cache_.Tick(50);
  EXPECT_FALSE(cache_.sectors[0].shown);
  EXPECT_EQ(copy->GetParent(), nullptr);
  // Shown again without a jump of the camera: the big model fades in.
  EXPECT_TRUE(g_game->GetFades().empty());
  CameraAt(5, 200);
  cache_.Tick(100);
  ASSERT_TRUE(cache_.sectors[0].shown);
  EXPECT_FALSE(g_game->GetFades().empty());
  // Off to the side of a corner: only the corner's distance counts.
  const float c[2] = {-150, -150};
  EXPECT_TRUE(C_city_cache::IsSectorNear(cache_.sectors[0], c, 212.2f));
  EXPECT_FALSE(C_city_cache::IsSectorNear(cache_.sectors[0], c, 212.0f));
  // The wide distances of the mission's flag 0x200.
  mission->flags |= 0x200;
  CameraAt(5, 500);
  cache_.Tick(100);
  EXPECT_TRUE(cache_.sectors[0].shown);
  mission->flags &= ~0x200u;
}

// The far-camera code brings the far sectors in at once, and takes them away.
TEST_F(CityCacheTest, TheFarCameraCodeShowsFarSectorsAtOnce) {
  const std::vector<uint8_t> bytes =
      WriteCityCacheFile({CacheSquare("block_a", 0, 0, {"lamp.y3d"})});
  data_.Write("missions/m/cache.bin",
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  C_chunk_file file;
  ASSERT_TRUE(file.Open("missions\\m\\cache.bin"));
  C_city_cache& cache = g_game->city_cache;
  ASSERT_EQ(cache.Load(&file, scene), 0);
  CameraAt(5, 400);
  cache.Tick(1);
  ASSERT_FALSE(cache.sectors[0].shown);
  const auto type = [&] {
    for (char c : std::string("kvfar")) mission->MatchTypedCode(c);
  };
  type();
  EXPECT_TRUE(cache.sectors[0].shown);
  type();
  EXPECT_FALSE(cache.sectors[0].shown);
  cache.Clear();
}

TEST_F(CityCacheTest, ACameraJumpUpdatesAtOnceAndFinishesTheFades) {
  ASSERT_EQ(Load(WriteCityCacheFile({CacheSquare("block_a", 0, 0, {"lamp.y3d"})})), 0);
  CameraAt(5, 350);
  cache_.Tick(1);
  ASSERT_FALSE(cache_.sectors[0].shown);
  CameraAt(5, 190);  // 160 units at once
  cache_.Tick(1);
  EXPECT_TRUE(cache_.sectors[0].shown);
  EXPECT_TRUE(g_game->GetFades().empty());
}

TEST_F(CityCacheTest, SectorsShareCopiesOfAModelAndSpareOnesArePrunedInTurn) {
  // Shown last first: a's lamp takes copy 0, b's two lamps make copies 1 and 2.
  ASSERT_EQ(Load(WriteCityCacheFile({CacheSquare("block_b", 20, 0, {"lamp.y3d", "lamp.y3d"}),
                                     CacheSquare("block_a", 0, 0, {"lamp.y3d"}),
                                     CacheSquare("block_far", 2000, 0, {"0rek17.y3d"})})),
            0);
  CameraAt(15, 100);
  cache_.Tick(1);
  ASSERT_TRUE(cache_.sectors[0].shown && cache_.sectors[1].shown);
  ASSERT_EQ(cache_.models[0].copies.size(), 3u);
  EXPECT_EQ(Instance(1).copy, 0u);
  EXPECT_EQ(Instance(0, 1).copy, 2u);
  EXPECT_STREQ(cache_.GetCopyFrame(0, 2)->GetName(), "off0seg2");
  // b hides (its near side 250 away), a stays (exactly 230): b's copies are
  // free, a keeps copy 0.
  CameraAt(-230, 5);
  cache_.Tick(100);
  ASSERT_FALSE(cache_.sectors[0].shown);
  ASSERT_TRUE(cache_.sectors[1].shown);
  EXPECT_FALSE(CopyInUse(Instance(0, 0)));
  EXPECT_TRUE(CopyInUse(Instance(1)));
  // One spare copy a turn, the models in turn (model 1 has only copy 0).
  const size_t expected[] = {2, 2, 1, 1, 1, 1};
  for (size_t left : expected) {
    cache_.Tick(1);
    EXPECT_EQ(cache_.models[0].copies.size(), left);
  }
  EXPECT_EQ(cache_.models[1].copies.size(), 1u) << "copy 0 is never pruned";
  // b shown again makes what is missing.
  CameraAt(15, 100);
  cache_.Tick(100);
  EXPECT_TRUE(cache_.sectors[0].shown);
  EXPECT_EQ(cache_.models[0].copies.size(), 3u);
}

TEST_F(CityCacheTest, AKnockedOverInstanceStaysAwayUntilResetView) {
  ASSERT_EQ(Load(WriteCityCacheFile({CacheSquare("block_a", 0, 0, {"lamp.y3d"})})), 0);
  CameraAt(5, 100);
  cache_.Tick(1);
  S_cache_instance& lamp = Instance(0);
  Y3D_frame* copy = cache_.GetCopyFrame(lamp.model, lamp.copy);
  ASSERT_TRUE(cache_.RemoveInstance(&lamp));
  EXPECT_FALSE(cache_.RemoveInstance(&lamp));
  EXPECT_FALSE(cache_.RemoveInstance(nullptr));
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_FALSE(CopyInUse(lamp));
  // Hidden and shown again: still away.
  CameraAt(5, 400);
  cache_.Tick(1);
  CameraAt(5, 100);
  cache_.Tick(1);
  EXPECT_TRUE(cache_.sectors[0].shown);
  EXPECT_FALSE(CopyInUse(lamp));
  // ResetView places it again and hides every sector; the next tick shows it.
  cache_.ResetView();
  EXPECT_FALSE(cache_.sectors[0].shown);
  cache_.Tick(1);
  EXPECT_TRUE(CopyInUse(lamp));
}

}  // namespace
