// Mission loading and the scene object file: missions built in a temporary
// data root, scene.y3d with the engine's text writer and scene2.bin chunk by
// chunk.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/chunk_file.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/sound_volume.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "game/script/program.h"
#include "game/shell/frame_loop.h"
#include "game/ui/load_progress_screen.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_loading.h"
#include "game/world/tex_scroll_list.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/media_file.h"
#include "platform/y3d.h"
#include "platform/y3d_writer.h"
#include "platform/ysnd_driver.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/scene_builder.h"

namespace {

using namespace scene_object_chunk;

// ---- the fixture: the world container started on the engine ----

class MissionLoadingTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    driver_ = Y3DGetDriver();
    g_y3d_driver = driver_;
    g_game->Init();
    scene_ = g_game->GetScene();
    ASSERT_NE(scene_, nullptr);
    baseline_ = Y3D_object::LiveCount();
  }
  void TearDown() override {
    YSnd_driver* sound = g_ysnd_driver;  // a test's own; the world goes first
    DataRootTest::TearDown();
    if (sound) sound->Release();
    if (driver_) driver_->Release();
  }

  void WriteScene(const char* mission, Y3D_writer& scene) {
    const std::string text = scene.Text();
    Write(std::string("missions\\") + mission + "\\scene.y3d",
          std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A scene2.bin whose top chunk holds what body writes.
  void WriteScene2(const char* mission, const std::function<void(fixtures::SceneBuilder&)>& body) {
    fixtures::SceneBuilder w;
    body(w);
    Write(std::string("missions\\") + mission + "\\scene2.bin", w.Take());
  }

  template <class T = Y3D_frame>
  T* Frame(const char* name, uint32_t mask = Y3DMASK_ANY) {
    return static_cast<T*>(scene_->FindFrame(name, mask));
  }
  // Nothing of a mission is left: no actors, programs, graphs or scrollers,
  // and every engine object made since the container started is gone.
  void ExpectEmptyWorld() {
    EXPECT_FALSE(g_game->IsMissionLoaded());
    EXPECT_TRUE(g_game->GetActors().empty());
    EXPECT_TRUE(g_actor_list.empty());
    EXPECT_TRUE(g_game->GetPrograms().empty());
    EXPECT_TRUE(g_game->GetTexScrollList()->Entries().empty());
    EXPECT_TRUE(g_model_cache.GetEntries().empty());
    EXPECT_EQ(Y3D_object::LiveCount(), baseline_);
  }

  Y3D_driver* driver_ = nullptr;
  Y3D_scene* scene_ = nullptr;
  int32_t baseline_ = 0;
};

// A scene with a sector, a light, a dummy, a visual with a mesh, a zone.
Y3D_writer SampleScene() {
  Y3D_writer w("scene");
  w.Root().Block("material", {"paint"});
  w.Root().Frame("sector", "Hall").Box({-10, -10, -10}, {10, 10, 10});
  w.Root().Frame("light", "Lamp").Pos({1, 2, 3});
  w.Root().Frame("dummy", "Spot").Pos({4, 0, 4});
  w.Root().Frame("visual", "Water").BoxMesh({-1, 0, -1}, {1, 0.1f, 1}, "paint");
  w.Root().Frame("visual", "Bare");
  w.Root().Frame("zone", "Room").Box({-1, -1, -1}, {1, 1, 1});
  w.Root().Set("backcolor", {1, 1, 1});
  return w;
}

// A valid scene2.bin that reaches every depth the reader walks.
std::vector<uint8_t> RichScene2() {
  fixtures::SceneBuilder w;
  w.Version(5, 12);
  w.CameraFar(400);
  w.BeginFrames();
  w.Record(2, "NewLight", [&] {
    w.Begin(kLight);
    w.F32s(kLightRange, {1, 5});
    w.String(kLightSector, "Later");
    w.End();
  });
  w.Record(4, "Hum", [&] {
    w.Begin(kSound);
    w.U32s(kSoundType, {2});
    w.String(kSoundSector, "Hall");
    w.String(kSoundZone, "Room");
    w.End();
  });
  w.Record(6, "Box", [&] {
    w.Position({1, 2, 3});
    w.Scale({2, 2, 2});
    w.Parent("Spot");
    w.DummyBox({-1, -1, -1}, {1, 1, 1});
  });
  w.Record(5, "Later", [&] {
    w.Begin(kSectorValues);
    w.F32s(kSectorValue12, {0.5f});
    w.End();
    w.Begin(kSectorParams);
    w.U32s(0, {7});
    w.End();
  });
  w.Record(14, "Zone2", [&] {
    w.Begin(kZoneGeometry);
    w.Out().U32(3);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) w.Out().F32(f);
    w.Out().U32(1);
    for (uint16_t i : {0, 1, 2}) w.Out().U16(i);
    w.End();
  });
  w.End();
  w.Begin(kScrollers);
  w.Scroller(1, 0.5f, 0.0f, 6, std::string_view("Water", 6));
  w.End();
  w.BeginObjects();
  w.ObjectRecord([&] {
    w.String(kObjectFrame, "Spot");
    w.U32s(kObjectType, {1});
    w.Begin(kObjectParams);
    w.Out().U32(0);
    w.End();
  });
  w.End();
  w.BeginPrograms();
  w.Program("main", "wait 1");
  w.End();
  w.U32s(kWeather, {3, 1, 4});
  w.Begin(kExtraFrames);
  w.Out().U32(1);
  w.Out().U32(5);
  w.Out().Bytes("Spot", 5);
  w.End();
  w.U32s(kSceneWords, {0x11, 0x22});
  return w.Take();
}

// ---- LoadMission and CloseMission ----

TEST_F(MissionLoadingTest, LoadingWhileLoadedClosesTheLoadedMissionFirst) {
  Y3D_writer scene = SampleScene();
  WriteScene("one", scene);
  Write("missions\\one\\scene2.bin", RichScene2());
  WriteScene2("two", [](fixtures::SceneBuilder&) {});
  ASSERT_EQ(g_game->LoadMission("one", 0, 1), 0);
  EXPECT_TRUE(g_game->IsMissionLoaded());
  EXPECT_EQ(g_game->GetMissionName(), "one");
  ASSERT_EQ(g_game->GetActors().size(), 1u);
  C_actor* old_actor = g_game->GetActors()[0];
  EXPECT_EQ(g_game->GetPrograms().size(), 1u);
  EXPECT_NE(Frame("Lamp"), nullptr);

  ASSERT_EQ(g_game->LoadMission("two", 0, 1), 0);
  EXPECT_FALSE(IsLiveActor(old_actor));
  EXPECT_TRUE(g_game->GetActors().empty());
  EXPECT_TRUE(g_game->GetPrograms().empty());
  EXPECT_TRUE(g_game->GetTexScrollList()->Entries().empty());
  EXPECT_EQ(Frame("Lamp"), nullptr);
  EXPECT_EQ(g_game->GetMissionName(), "two");
  EXPECT_EQ(g_game->GetActorIdCounter(), 0);

  g_game->CloseMission();
  g_game->CloseMission();  // a second close finds nothing to do
  ExpectEmptyWorld();
}

// The menu comes back through a load of its own, without a close first: the
// running mission's pools must not be lost.
TEST_F(MissionLoadingTest, LoadingOverARunningMissionReleasesItsPools) {
  WriteScene2("one", [](fixtures::SceneBuilder&) {});
  WriteScene2("two", [](fixtures::SceneBuilder&) {});
  ASSERT_EQ(g_game->LoadMission("one", 0, 0), 0);
  C_mission* mission = g_game->GetMission();
  ASSERT_TRUE(mission->GameInit());
  ASSERT_NE(mission->marks[0].visual, nullptr);

  ASSERT_EQ(g_game->LoadMission("two", 0, 0), 0);
  EXPECT_EQ(mission->running, 0);
  EXPECT_EQ(mission->marks[0].visual, nullptr);
  EXPECT_EQ(mission->fresh_load, 1);
  ASSERT_TRUE(mission->GameInit());

  g_game->CloseMission();
  ExpectEmptyWorld();
}

TEST_F(MissionLoadingTest, ProgressSplitsTheSecondHalfWhenTheMissionHasACityCache) {
  // An empty chunk last: the reader's last report is at the file's end.
  auto body = [](fixtures::SceneBuilder& w) {
    w.U32s(kSceneWords, {1, 2});
    w.Begin(0x7777);
    w.End();
  };
  WriteScene2("plain", body);
  WriteScene2("city", body);
  Write("missions\\city\\cache.bin", {0x00, 0x05, 6, 0, 0, 0});
  struct Case {
    const char* mission;
    float last_shown;
  } cases[] = {{"plain", 1.0f}, {"city", 0.6f}};
  // The scene's phase fills the bar up to the loader's share of 0.7.
  for (const Case& c : cases) {
    g_game->progress_last = 0.0f;
    ASSERT_EQ(g_game->LoadMission(c.mission, 0, 1), 0) << c.mission;
    ASSERT_NE(g_loading_screen, nullptr);
    EXPECT_FLOAT_EQ(g_loading_screen->progress, c.last_shown * 0.7f) << c.mission;
    EXPECT_EQ(g_cache_phase, c.last_shown < 1.0f ? 2 : 0) << c.mission;
    delete g_loading_screen;
    g_loading_screen = nullptr;
  }

  // Halfway through a file, by phase.
  std::vector<uint8_t> bytes(100, 0);
  Write("half.bin", bytes);
  C_chunk_file file;
  ASSERT_TRUE(file.Open("half.bin"));
  uint8_t skip[50];
  ASSERT_TRUE(file.Read(skip, 50));
  g_loading_screen = new C_load_progress_screen(0, 1.0f, nullptr);
  struct Phase {
    int32_t phase;
    float shown;
  } phases[] = {{0, 0.75f}, {1, 0.55f}, {2, 0.8f}};
  for (const Phase& p : phases) {
    g_cache_phase = p.phase;
    g_game->progress_last = 0.0f;
    ReportChunkProgress(file);
    EXPECT_FLOAT_EQ(g_loading_screen->progress, p.shown) << p.phase;
  }
  g_cache_phase = 0;

  // The scene file's own progress fills the first half; its messages and
  // loaded frames are not progress.
  g_game->progress_last = 0.0f;
  LoadMissionProgress(Y3DLOAD_PROGRESS, Y3D_arg(0.5f), 1, nullptr);
  EXPECT_FLOAT_EQ(g_loading_screen->progress, 0.25f);
  LoadMissionProgress(Y3DLOAD_MESSAGE, Y3D_arg(0.9f), 1, nullptr);
  LoadMissionProgress(Y3DLOAD_FRAME, Y3D_arg(0.9f), 1, nullptr);
  EXPECT_FLOAT_EQ(g_loading_screen->progress, 0.25f);
}

TEST_F(MissionLoadingTest, VolumeIsSilentDuringTheLoadAndBackOnTheFirstPresentedTick) {
  ysnd_test::Reset();
  const float saved_option = g_profile.Options().sound_volume;
  g_profile.Options().sound_volume = 0.75f;
  g_ysnd_driver = YSndGetDriver();
  ASSERT_NE(g_ysnd_driver, nullptr);
  static float volume_at_render;
  volume_at_render = -1.0f;
  scene_->SetCallback(
      [](uint32_t, uintptr_t, uintptr_t) -> int32_t {
        volume_at_render = g_ysnd_driver->GetVolume();
        return 0;
      },
      6);
  WriteScene2("m", [](fixtures::SceneBuilder&) {});
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_EQ(volume_at_render, 0.0f);
  const float option = 0.75f;
  EXPECT_EQ(ysnd_test::VolumeLog(), (std::vector<float>{0.0f, option}));

  // Frames still to be skipped keep the restore pending.
  g_game->SetSkipFrames(1);
  g_game->Tick(16);
  EXPECT_EQ(ysnd_test::VolumeLog().size(), 2u);
  g_game->SetSkipFrames(0);
  g_game->Tick(16);
  EXPECT_EQ(ysnd_test::VolumeLog(), (std::vector<float>{0.0f, option, option}));
  g_game->Tick(16);
  EXPECT_EQ(ysnd_test::VolumeLog().size(), 3u);
  scene_->SetCallback(nullptr, 0);
  g_profile.Options().sound_volume = saved_option;
}

TEST_F(MissionLoadingTest, MissingOrTruncatedSceneObjectFileFailsAndLeavesNothing) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  EXPECT_EQ(g_game->LoadMission("m", 0, 1), 1);
  EXPECT_FALSE(g_game->IsMissionLoaded());
  EXPECT_NE(Frame("Lamp"), nullptr);
  g_game->CloseMission();
  ExpectEmptyWorld();
  EXPECT_EQ(g_game->LoadScene2("missions\\m"), 3);

  // Every cut of a valid file ends where a chunk header is expected, at some
  // depth; an empty file describes nothing.
  const std::vector<uint8_t> valid = RichScene2();
  for (size_t size = 0; size < valid.size(); ++size) {
    Write("missions\\m\\scene2.bin", std::vector<uint8_t>(valid.begin(), valid.begin() + size));
    ASSERT_EQ(g_game->LoadMission("m", 0, 1), size == 0 ? 0 : 1) << size;
    EXPECT_EQ(g_game->IsMissionLoaded(), size == 0) << size;
    // What a failed load read stays until the next close, which empties it.
    g_game->CloseMission();
    ExpectEmptyWorld();
    if (HasFailure()) return;
  }
  // The next load empties a failed one too.
  Write("missions\\m\\scene2.bin", std::vector<uint8_t>(valid.begin(), valid.end() - 1));
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 1);
  ASSERT_EQ(g_game->GetActors().size(), 1u);
  WriteScene2("empty", [](fixtures::SceneBuilder&) {});
  EXPECT_EQ(g_game->LoadMission("empty", 0, 1), 0);
  EXPECT_TRUE(g_actor_list.empty());
  EXPECT_EQ(Frame("Lamp"), nullptr);
  Write("missions\\m\\scene2.bin", valid);
  EXPECT_EQ(g_game->LoadMission("m", 0, 1), 0);
  // A file whose first chunk is not the top chunk reads as empty.
  WriteScene2("m", [](fixtures::SceneBuilder&) {});
  std::vector<uint8_t> other = {0x34, 0x12, 6, 0, 0, 0};
  Write("missions\\m\\scene2.bin", other);
  EXPECT_EQ(g_game->LoadMission("m", 0, 1), 0);
}

// A scene file that is there but does not read fails the load and says
// where; a mission without one loads from its scene object file alone.
TEST_F(MissionLoadingTest, ADamagedSceneFileFailsTheLoadAndSaysWhere) {
  const std::string text = SampleScene().Text();
  std::vector<uint8_t> flipped(text.begin(), text.end());
  for (size_t i = flipped.size() / 2; i < flipped.size() / 2 + 64 && i < flipped.size(); ++i)
    flipped[i] ^= 0xFF;
  const std::vector<uint8_t> cut(text.begin(), text.begin() + text.size() / 2);
  WriteScene2("m", [](fixtures::SceneBuilder&) {});
  for (const auto& damaged : {flipped, cut}) {
    Write("missions\\m\\scene.y3d", damaged);
    EXPECT_EQ(g_game->LoadMission("m", 0, 1), 1);
    EXPECT_FALSE(g_game->IsMissionLoaded());
    EXPECT_EQ(LastMissionLoadFailure().rfind("missions\\m\\scene.y3d is damaged: line ", 0), 0u)
        << LastMissionLoadFailure();
    g_game->CloseMission();
    ExpectEmptyWorld();
  }
  Write("missions\\m\\scene.y3d", std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(g_game->LoadMission("m", 0, 1), 0);
  EXPECT_TRUE(LastMissionLoadFailure().empty());
  EXPECT_NE(Frame("Lamp"), nullptr);
}

TEST_F(MissionLoadingTest, RandomDamageToASceneObjectFileNeverBreaksTheWorld) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  const std::vector<uint8_t> valid = RichScene2();
  fixtures::Lcg rng(0x5CE2E);
  for (int i = 0; i < 300; ++i) {
    Write("missions\\m\\scene2.bin", fixtures::Mutate(valid, rng));
    int32_t result = g_game->LoadMission("m", 0, 1);
    EXPECT_TRUE(result == 0 || result == 1);
    g_game->Tick(16);
    g_game->CloseMission();
    ExpectEmptyWorld();
    if (HasFailure()) return;
  }
}

// ---- the scene object file ----

TEST_F(MissionLoadingTest, FrameRecordsCreateSelectAndPlaceFrames) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    w.BeginFrames();
    // An existing name creates nothing, and the rest of the record has no frame.
    w.Record(4, "Lamp", [&] {
      w.Begin(kSound);
      w.U32s(kSoundType, {3});
      w.End();
      w.Position({9, 9, 9});
    });
    // Selected by name: placed, scaled, hidden.
    w.Record(0, "Spot", [&] {
      w.Position({1, 2, 3});
      w.Rotation({0, 0, 1, 0});
      w.Scale({2, 3, 4});
      w.Hidden();
    });
    // Created, placed below a parent of the map.
    w.Record(6, "Child", [&] {
      w.Position({1, 0, 0});
      w.Parent("Spot");
    });
    // A parent that is not there: the spare position stands in.
    w.Record(6, "Orphan", [&] {
      w.Position({5, 5, 5});
      w.F32s(kSparePosition, {7, 7, 7});
      w.Parent("Nowhere");
    });
    // Short payloads are skipped whole.
    w.Record(6, "Short", [&] {
      w.F32s(kPosition, {5, 5});
      w.F32s(kScale, {2});
    });
    // No visual without a visual type; one with a type.
    w.Record(1, "NoType");
    w.Record(1, "Typed", {}, Y3DVISUAL_LIGHTMAP);
    // Later records of type 1 keep the last visual type.
    w.Record(1, "Typed2");
    // Unknown record chunks and unknown kinds are skipped.
    w.Record(99, "Unknown", [&] { w.U32s(0x7777, {1}); });
    w.End();
  });
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  EXPECT_EQ(Frame("Lamp")->GetType(), Y3DFRAME_LIGHT);
  EXPECT_EQ(Frame("Lamp", Y3DMASK_SOUND), nullptr);
  EXPECT_EQ(Frame("Lamp")->pos, S_vector(1, 2, 3));

  Y3D_frame* spot = Frame("Spot");
  EXPECT_EQ(spot->pos, S_vector(1, 2, 3));
  EXPECT_FLOAT_EQ(spot->rot.y, 1.0f);
  EXPECT_EQ(spot->scale, S_vector(2, 3, 4));
  EXPECT_FALSE(spot->IsOn());

  Y3D_frame* child = Frame("Child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetParent(), spot);
  EXPECT_EQ(child->pos, S_vector(1, 0, 0));
  EXPECT_EQ(Frame("Orphan")->pos, S_vector(7, 7, 7));
  Y3D_frame* short_frame = Frame("Short");
  EXPECT_EQ(short_frame->pos, S_vector(0, 0, 0));
  EXPECT_EQ(short_frame->scale, S_vector(1, 1, 1));

  EXPECT_EQ(Frame("NoType"), nullptr);
  ASSERT_NE(Frame("Typed"), nullptr);
  EXPECT_EQ(Frame<Y3D_visual>("Typed")->GetVisualType(), Y3DVISUAL_LIGHTMAP);
  ASSERT_NE(Frame("Typed2"), nullptr);
  EXPECT_EQ(Frame<Y3D_visual>("Typed2")->GetVisualType(), Y3DVISUAL_LIGHTMAP);
  EXPECT_EQ(Frame("Unknown"), nullptr);
  // Created frames without a parent are filed in the sector that holds them.
  EXPECT_EQ(Frame("Short")->GetParent(), Frame("Hall"));
}

TEST_F(MissionLoadingTest, APlayingModelIsTickedOnceHoweverManyRecordsNameIt) {
  Y3D_writer scene("scene");
  scene.Root().Frame("model", "Fan").Block("anim").Set("length", {10000});
  scene.Root().Frame("model", "Still");
  WriteScene("m", scene);
  for (int records : {0, 1, 3}) {
    WriteScene2("m", [&](fixtures::SceneBuilder& w) {
      w.BeginFrames();
      for (int i = 0; i < records; ++i) w.Record(0, "Fan");
      w.Record(0, "Still");
      w.End();
    });
    ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
    auto* fan = Frame<Y3D_model>("Fan", Y3DMASK_MODEL);
    ASSERT_NE(fan, nullptr);
    ASSERT_EQ(fan->GetAnimTime(0), 0);
    // The scene moves its own animations; the game ticks the model once more
    // when a record named it.
    g_game->Tick(100);
    EXPECT_EQ(fan->GetAnimTime(0), records ? 200 : 100) << records;
  }
}

TEST_F(MissionLoadingTest, LightsTakeTheirRangeModeAndSectorEvenOneDefinedLater) {
  struct Case {
    int16_t major, minor;  // 0, 0: no version chunk
    float near_in, far_in, near_out, far_out;
    uint32_t mode_out;
  } cases[] = {
      {5, 10, 0.0f, 0.0f, 0.1f, 0.2f, 0x1},  {5, 9, 2.0f, 1.0f, 2.0f, 2.1f, 0x41},
      {0, 0, 1e-9f, 3.0f, 0.1f, 3.0f, 0x41}, {6, 0, 1.0f, 4.0f, 1.0f, 4.0f, 0x1},
      {5, 12, -1.0f, 1.0f, 0.1f, 1.0f, 0x1},
  };
  for (const Case& c : cases) {
    WriteScene2("m", [&](fixtures::SceneBuilder& w) {
      if (c.major || c.minor) w.Version(c.major, c.minor);
      w.BeginFrames();
      w.Record(2, "L", [&] {
        w.Begin(kLight);
        w.F32s(kLightRange, {c.near_in, c.far_in});
        w.U32s(kLightMode, {0x1});
        w.U32s(kLightType, {2});
        w.String(kLightSector, "Late");
        w.End();
      });
      w.Record(5, "Late");
      w.End();
    });
    ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
    auto* light = Frame<Y3D_light>("L");
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->range_near, c.near_out) << c.major << "." << c.minor;
    EXPECT_FLOAT_EQ(light->range_far, c.far_out) << c.major << "." << c.minor;
    EXPECT_EQ(light->mode, c.mode_out) << c.major << "." << c.minor;
    EXPECT_EQ(light->light_type, 2u);
    ASSERT_EQ(light->GetSectors().size(), 1u);
    EXPECT_EQ(light->GetSectors()[0], Frame("Late"));
  }
}

TEST_F(MissionLoadingTest, LightSettingsTakeTheLightOutOfItsOldSectors) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    w.BeginFrames();
    w.Record(0, "Lamp", [&] {
      w.Begin(kLight);
      w.String(kLightSector, "Hall");
      w.End();
    });
    w.Record(0, "Lamp", [&] {
      w.Begin(kLight);
      w.String(kLightSector, "NoSuchSector");
      w.End();
    });
    w.End();
  });
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  // The second record took it out of the hall; its sector never came.
  EXPECT_TRUE(Frame<Y3D_light>("Lamp")->GetSectors().empty());
  EXPECT_TRUE(Frame<Y3D_sector>("Hall")->GetLights().empty());
}

TEST_F(MissionLoadingTest, SoundSettingsAndTheirLinks) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  Write("sounds\\hum.wav", WriteMediaHeader(1500));
  g_sound_cache.AddDir("sounds");
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    w.BeginFrames();
    w.Record(4, "Hum", [&] {
      w.Begin(kSound);
      w.String(kName, "hum.wav");
      w.U32s(kSoundType, {2});
      w.F32s(kSoundVolume, {0.5f});
      w.U32s(kSoundLoop, {0x3f800000});
      w.F32s(kSoundCone, {1, 2});
      w.F32s(kSoundRange, {3, 4, 5});
      w.Begin(kSoundLooping);
      w.End();
      w.F32s(kSoundPitch, {1.5f});
      w.String(kSoundSector, "Hall");
      w.String(kSoundSector, "Cellar");
      w.String(kSoundZone, "Room");
      w.String(kSoundZone, "Attic");
      w.End();
    });
    w.Record(5, "Cellar");
    w.Record(14, "Attic");
    // A sector name that is no sector is no link.
    w.Record(4, "Buzz", [&] {
      w.Begin(kSound);
      w.String(kSoundSector, "Spot");
      w.F32s(kSoundRange4, {1, 2, 3, 4});
      w.End();
    });
    w.End();
  });
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  auto* hum = Frame<Y3D_sound>("Hum", Y3DMASK_SOUND);
  ASSERT_NE(hum, nullptr);
  EXPECT_STREQ(hum->GetFileName(), "sounds\\hum.wav");
  EXPECT_EQ(hum->GetLength(), 1500u);
  EXPECT_EQ(g_sound_cache.GetEntries().size(), 1u);
  EXPECT_EQ(hum->sound_type, 2u);
  EXPECT_FLOAT_EQ(hum->volume, 0.5f);
  EXPECT_EQ(hum->loop_word, 0x3f800000u);
  EXPECT_FLOAT_EQ(hum->cone_outer, 2.0f);
  EXPECT_EQ(std::vector<float>(hum->range, hum->range + 4), (std::vector<float>{3, 4, 5, 1}));
  EXPECT_EQ(hum->loop, 1);
  EXPECT_FLOAT_EQ(hum->pitch_factor, 1.5f);
  EXPECT_TRUE(hum->IsOn());
  EXPECT_EQ(Frame<Y3D_sector>("Hall")->GetSounds(), std::vector<Y3D_frame*>{hum});
  EXPECT_EQ(Frame<Y3D_sector>("Cellar")->GetSounds(), std::vector<Y3D_frame*>{hum});
  EXPECT_EQ(Frame<Y3D_volume>("Room")->GetSounds(), std::vector<Y3D_frame*>{hum});
  EXPECT_EQ(Frame<Y3D_volume>("Attic")->GetSounds(), std::vector<Y3D_frame*>{hum});
  auto* buzz = Frame<Y3D_sound>("Buzz", Y3DMASK_SOUND);
  EXPECT_EQ(std::vector<float>(buzz->range, buzz->range + 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(Frame<Y3D_sector>("Hall")->GetSounds().size(), 1u);
}

TEST_F(MissionLoadingTest, SectorValuesLightmapsParametersAndGeometry) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  auto sector_values = [](fixtures::SceneBuilder& w) {
    w.Begin(kSectorValues);
    w.F32s(kSectorValue12, {0.25f});
    w.F32s(kSectorValue14, {3.75f});
    w.F32s(kSectorValue17, {-2.0f});
    w.End();
  };
  for (int16_t major : {2, 5}) {
    WriteScene2("m", [&](fixtures::SceneBuilder& w) {
      w.Version(major, 0);
      w.BeginFrames();
      w.Record(0, "Hall", [&] {
        sector_values(w);
        w.Begin(kSectorParams);
        w.U32s(0, {7});
        w.U32s(3, {9});
        w.Begin(4);  // short: skipped
        w.Out().U16(1);
        w.End();
        w.End();
        w.Begin(kSectorParamsB);
        w.F32s(20, {1, 2, 3});
        w.U32s(5, {6});
        w.End();
      });
      // Sector values on a frame that is no sector go nowhere.
      w.Record(0, "Spot", [&] { sector_values(w); });
      // A lightmap visual reads its levels from the file itself.
      w.Record(
          1, "Baked",
          [&] {
            w.Begin(kLightmap);
            w.Out().U32(1);
            w.Out().S32(2);
            w.Out().U16(1);
            w.Out().U16(1);
            w.Out().Bytes("rgb", 3);
            w.End();
          },
          Y3DVISUAL_LIGHTMAP);
      // Two levels claimed, one in the chunk: the chunk after it, whose
      // bytes would read as a level, is not taken for the second.
      w.Record(1, "Overrun", [&] {
        w.Begin(kLightmap);
        w.Out().U32(2);
        w.Out().S32(2);
        w.Out().U16(1);
        w.Out().U16(1);
        w.Out().Bytes("rgb", 3);
        w.End();
        w.U32s(0x7777, {1});
      });
      w.Record(12, "Ground", [&] {
        w.Begin(kGeometry);
        w.Out().U32(3);
        for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}) w.Out().F32(f);
        w.Out().U32(1);
        for (uint16_t i : {0, 1, 2}) w.Out().U16(i);
        w.End();
      });
      // Counts beyond the chunk: nothing is set.
      w.Record(14, "Liar", [&] {
        w.Begin(kZoneGeometry);
        w.Out().U32(1000000);
        w.Out().F32(1.0f);
        w.End();
      });
      w.End();
    });
    ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
    auto* hall = Frame<Y3D_sector>("Hall");
    if (major >= 5) {
      EXPECT_FLOAT_EQ(hall->value_12, 0.25f);
      EXPECT_EQ(hall->value_14, 3);
      EXPECT_FLOAT_EQ(hall->value_17, -2.0f);
    } else {
      EXPECT_FLOAT_EQ(hall->value_12, 0.0f);
    }
    EXPECT_EQ(hall->GetParam(11), 7u);
    EXPECT_EQ(hall->GetParam(0), 7u);
    EXPECT_EQ(hall->GetParam(3), 9u);
    EXPECT_EQ(hall->GetParam(4), 0u);
    EXPECT_EQ(hall->GetParamVector(20), S_vector(1, 2, 3));
    EXPECT_EQ(hall->GetParam(5), 6u);
    const std::vector<int32_t> levels =
        major >= 3 ? std::vector<int32_t>{2} : std::vector<int32_t>{};
    EXPECT_EQ(Frame<Y3D_visual>("Baked")->LightmapLevels(), levels);
    EXPECT_TRUE(Frame<Y3D_visual>("Overrun")->LightmapLevels().empty());
    EXPECT_EQ(Frame<Y3D_volume>("Ground")->Points().size(), 3u);
    EXPECT_EQ(Frame<Y3D_volume>("Ground")->Faces().size(), 3u);
    EXPECT_TRUE(Frame<Y3D_volume>("Liar")->Points().empty());
  }
}

// Short scene-wide chunks: a version chunk gives what it holds (a missing
// number is 0), and the colour chunk clears the colour whatever it carries.
TEST_F(MissionLoadingTest, ShortVersionAndColourChunks) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  struct Case {
    std::vector<uint8_t> version;  // payload of kVersion
    bool sector_values;            // major 5 reached
  } cases[] = {{{5, 0}, true}, {{5}, false}, {{4, 0}, false}};
  for (const Case& c : cases) {
    WriteScene2("m", [&](fixtures::SceneBuilder& w) {
      w.Begin(kVersion);
      w.Out().Bytes(c.version.data(), c.version.size());
      w.End();
      w.Begin(kSceneColour);
      w.End();
      w.BeginFrames();
      w.Record(0, "Hall", [&] {
        w.Begin(kSectorValues);
        w.F32s(kSectorValue12, {0.25f});
        w.End();
      });
      w.End();
    });
    ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
    EXPECT_FLOAT_EQ(Frame<Y3D_sector>("Hall")->value_12, c.sector_values ? 0.25f : 0.0f)
        << c.version.size();
    EXPECT_EQ(scene_->back_color, S_vector(0, 0, 0));
  }
}

TEST_F(MissionLoadingTest, ModelNamesLoseTheirLastExtension) {
  Y3D_writer model("model");
  model.Root().Block("material", {"paint"});
  model.Root().Frame("visual", "body").BoxMesh({-1, 0, -1}, {1, 1, 1}, "paint");
  const std::string text = model.Text();
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  Write("models\\car.y3d", bytes);
  Write("models\\car.old.y3d", bytes);
  g_model_cache.AddDir("models");
  struct Case {
    const char* in;
    const char* loaded;  // null: no model file
  } cases[] = {
      {"car", "models\\car.y3d"},
      {"car.i3d", "models\\car.y3d"},
      {"car.old.i3d", "models\\car.old.y3d"},
      {"car.old", "models\\car.y3d"},
      {"car.", "models\\car.y3d"},
      {"truck.i3d", nullptr},
  };
  for (const Case& c : cases) {
    WriteScene2("m", [&](fixtures::SceneBuilder& w) {
      w.BeginFrames();
      w.Record(9, "M", [&] { w.ModelFile(c.in); });
      // A part of the loaded model is in the map for the records that follow.
      w.Record(0, "M.body", [&] { w.Position({0, 5, 0}); });
      w.End();
    });
    ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0) << c.in;
    auto* m = Frame<Y3D_model>("M", Y3DMASK_MODEL);
    ASSERT_NE(m, nullptr) << c.in;
    EXPECT_STREQ(m->GetFileName(), c.loaded ? c.loaded : "") << c.in;
    Y3D_frame* body = m->FindPart("body");
    EXPECT_EQ(body != nullptr, c.loaded != nullptr) << c.in;
    if (body) {
      EXPECT_EQ(body->pos, S_vector(0, 5, 0)) << c.in;
    }
  }
}

TEST_F(MissionLoadingTest, AnEmptyModelNameTakesTheModelOutOfTheScene) {
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    w.BeginFrames();
    w.Record(9, "Gone", [&] {
      w.ModelFile("");
      w.Position({1, 1, 1});  // the record has no frame any more
    });
    w.End();
    // Records after it may still name it.
    w.BeginObjects();
    w.Object("Gone", 1);
    w.End();
  });
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  EXPECT_EQ(Frame("Gone"), nullptr);
  ASSERT_EQ(g_game->GetActors().size(), 1u);
  Y3D_frame* gone = g_game->GetActors()[0]->GetFrame();
  EXPECT_EQ(gone->pos, S_vector(0, 0, 0));
  EXPECT_EQ(GetFrameActor(gone), g_game->GetActors()[0]);
  g_game->CloseMission();
  ExpectEmptyWorld();
}

TEST_F(MissionLoadingTest, ChangingAVisualsTypeSwapsItInPlace) {
  Y3D_writer scene = SampleScene();
  scene.Root()
      .Frame("visual", "Sign")
      .BoxMesh({0, 0, 0}, {1, 1, 1}, "paint")
      .Frame("dummy", "SignTop");
  scene.Root()
      .Frame("model", "Car")
      .Frame("visual", "glass")
      .BoxMesh({0, 0, 0}, {1, 1, 1}, "paint");
  WriteScene("m", scene);
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    // An actor bound to the visual before it is swapped.
    w.BeginObjects();
    w.Object("Sign", 1);
    w.End();
    w.BeginFrames();
    w.Record(0, "Sign", [&] {
      w.U32s(kChangeVisual, {Y3DVISUAL_LIGHTMAP});
      w.Position({0, 3, 0});
    });
    w.Record(0, "Sign", [&] { w.U32s(kChangeVisual, {0}); });  // no visual of type 0
    // Inside a model the model swaps its parts.
    w.Record(0, "Car.glass", [&] { w.U32s(kChangeVisual, {Y3DVISUAL_LIGHTMAP}); });
    w.End();
    // The map leads to the new visual.
    w.Begin(kScrollers);
    w.Scroller(1, 1.0f, 0.0f, 4, "Sign");
    w.End();
  });
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  auto* car = Frame<Y3D_model>("Car", Y3DMASK_MODEL);
  auto* glass = Frame<Y3D_visual>("Car.glass", Y3DMASK_VISUAL);
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(glass->GetVisualType(), Y3DVISUAL_LIGHTMAP);
  EXPECT_EQ(glass->GetParent(), car);
  EXPECT_EQ(car->Parts(), std::vector<Y3D_frame*>{glass});
  auto* sign = Frame<Y3D_visual>("Sign", Y3DMASK_VISUAL);
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->GetVisualType(), Y3DVISUAL_LIGHTMAP);
  EXPECT_EQ(sign->pos, S_vector(0, 3, 0));
  EXPECT_NE(sign->GetMesh(), nullptr);
  EXPECT_EQ(Frame("SignTop")->GetParent(), sign);
  EXPECT_EQ(sign->GetParent(), scene_->GetPrimarySector());
  ASSERT_EQ(g_game->GetTexScrollList()->Entries().size(), 1u);
  EXPECT_EQ(g_game->GetTexScrollList()->Entries()[0].visual, sign);
  ASSERT_EQ(g_game->GetActors().size(), 1u);
  // The actor keeps the old visual, out of the scene, until the mission closes.
  Y3D_frame* old_sign = g_game->GetActors()[0]->GetFrame();
  EXPECT_NE(old_sign, sign);
  EXPECT_EQ(old_sign->GetParent(), nullptr);
  g_game->CloseMission();
  ExpectEmptyWorld();
}

TEST_F(MissionLoadingTest, ObjectRecordsBindActorsToFrames) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    w.BeginObjects();
    w.ObjectRecord([&] {
      w.String(kObjectFrame, "Spot");
      w.U32s(kObjectType, {1});
      w.Begin(kObjectParams);
      w.Out().U32(0);
      w.End();
    });
    w.ObjectRecord([&] {  // the type before the frame: nothing
      w.U32s(kObjectType, {1});
      w.String(kObjectFrame, "Lamp");
    });
    w.ObjectRecord([&] {  // a frame that carries an actor already
      w.String(kObjectFrame, "Spot");
      w.U32s(kObjectType, {4});
    });
    w.ObjectRecord([&] {  // a type the factory does not make
      w.String(kObjectFrame, "Water");
      w.U32s(kObjectType, {3});
    });
    w.ObjectRecord([&] {  // a frame that is not there
      w.String(kObjectFrame, "Nobody");
      w.U32s(kObjectType, {1});
    });
    w.ObjectRecord([&] {  // a short type chunk
      w.String(kObjectFrame, "Bare");
      w.Begin(kObjectType);
      w.Out().U16(1);
      w.End();
    });
    w.End();
  });
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  ASSERT_EQ(g_game->GetActors().size(), 1u);
  C_actor* actor = g_game->GetActors()[0];
  EXPECT_EQ(actor->GetFrame(), Frame("Spot"));
  EXPECT_EQ(GetFrameActor(Frame("Spot")), actor);
  EXPECT_TRUE(actor->IsFromScene());
  EXPECT_TRUE(g_game->IsPermanentActor(actor));
  EXPECT_EQ(actor->GetId(), 1);
  EXPECT_EQ(GetFrameActor(Frame("Lamp")), nullptr);
  EXPECT_EQ(g_actor_list.size(), 1u);
}

// The game's writer alone, in the order the data tool calls it: what it
// writes is read back as meant.
TEST_F(MissionLoadingTest, WhatTheSceneObjectWriterWritesReadsBack) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  C_scene_object_writer w;
  w.Version(5, 10);
  w.CameraFar(300.0f);
  w.Fog(50.0f, 4000.0f);
  w.BeginFrames();
  w.BeginFrameRecord();
  w.FrameType(0);  // a frame of the scene
  w.Name("Spot");
  w.Position({1, 2, 3});
  w.End();
  w.BeginFrameRecord();
  w.FrameType(Y3DFRAME_DUMMY);
  w.Name("Post");
  w.Rotation({0, 0, 1, 0});
  w.Scale({2, 2, 2});
  w.Parent("Spot");
  w.Hidden();
  w.DummyBox({-1, 0, -1}, {1, 2, 1});
  w.End();
  w.End();
  w.BeginObjects();
  w.Object("Post", 1);
  w.End();
  w.BeginPrograms();
  w.Program("main", "WAIT 1");
  w.End();
  Write("missions\\m\\scene2.bin", w.Take());

  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  Y3D_camera* camera = scene_->GetCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->range_far, 300.0f);
  EXPECT_FLOAT_EQ(scene_->fog_start, 50.0f);
  EXPECT_FLOAT_EQ(scene_->fog_end, 4000.0f);
  Y3D_frame* spot = Frame("Spot");
  EXPECT_EQ(spot->pos, S_vector(1, 2, 3));
  Y3D_frame* post = Frame("Post", Y3DMASK_DUMMY);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->GetParent(), spot);
  EXPECT_FLOAT_EQ(post->rot.y, 1.0f);
  EXPECT_EQ(post->scale, S_vector(2, 2, 2));
  EXPECT_FALSE(post->IsOn());
  EXPECT_EQ(post->box.min, S_vector(-1, 0, -1));
  EXPECT_EQ(post->box.max, S_vector(1, 2, 1));
  ASSERT_EQ(g_game->GetActors().size(), 1u);
  EXPECT_EQ(g_game->GetActors()[0]->GetFrame(), post);
  ASSERT_EQ(g_game->GetPrograms().size(), 1u);
  EXPECT_STREQ(g_game->GetPrograms()[0]->GetName(), "main");
  EXPECT_STREQ(g_game->GetPrograms()[0]->GetText(), "WAIT 1");
}

// A road graph of n nodes in a row, a point between each two.
std::vector<uint8_t> RoadGraphBytes(uint16_t n) {
  C_road_graph g;
  for (uint16_t i = 0; i < n; ++i) {
    S_road_node node;
    node.x = 10.0f * i;
    g.nodes.push_back(node);
  }
  for (uint16_t i = 0; i + 1 < n; ++i) {
    S_road_point p;
    p.x = 10.0f * i + 5.0f;
    p.neighbour_a = i;
    p.neighbour_b = static_cast<uint16_t>(i + 1);
    g.points.push_back(p);
    const uint16_t ref = static_cast<uint16_t>(kRoadPointBit | i);
    g.nodes[i].first_point[1] = ref;
    g.nodes[i].links[1].target = static_cast<uint16_t>(i + 1);
    g.nodes[i].links[1].entries[0][6] = 1;
    g.nodes[i + 1].first_point[0] = ref;
    g.nodes[i + 1].links[0].target = i;
    g.nodes[i + 1].links[0].entries[0][6] = 1;
  }
  ByteWriter w;
  g.Serialize(w);
  return w.Take();
}

TEST_F(MissionLoadingTest, GraphChunksReplaceTheGraphsFromTheirFiles) {
  Write("missions\\m\\road.bin", RoadGraphBytes(3));
  // A road-graph chunk of another version keeps the graph of road.bin; no
  // walk graph in its chunk empties the walk graph.
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    w.U32s(kWalkGraph, {99});
    w.U32s(kRoadGraph, {3, 0, 0});
  });
  debug_log::Clear();
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_TRUE(debug_log::Contains("C_game::LoadMission(m): road graph: 3 nodes, 2 points"));
  C_road_graph* road = g_game->GetRoadGraph();
  ASSERT_EQ(road->nodes.size(), 3u);
  EXPECT_EQ(road->points.size(), 2u);
  EXPECT_EQ(road->nodes[0].links[0].target, 1);
  EXPECT_EQ(road->FindNearestPoint(14, 0, 0), 1);
  EXPECT_EQ(g_game->GetWalkGraph()->GetNodeCount(), 0u);

  // A valid chunk replaces it.
  WriteScene2("m", [](fixtures::SceneBuilder& w) { w.Chunk(kRoadGraph, RoadGraphBytes(5)); });
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_EQ(road->nodes.size(), 5u);
  EXPECT_EQ(road->points.size(), 4u);

  // A damaged road.bin leaves no graph and says so.
  Write("missions\\m\\road.bin", {2, 0, 0, 0, 9});
  WriteScene2("m", [](fixtures::SceneBuilder&) {});
  debug_log::Clear();
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_TRUE(road->nodes.empty());
  EXPECT_TRUE(debug_log::Contains("missions\\m\\road.bin is damaged or of another version"));

  g_game->CloseMission();
  EXPECT_TRUE(road->nodes.empty() && road->points.empty());
}

// A walk graph of n nodes in a row, each linked to the next.
std::vector<uint8_t> WalkGraphBytes(uint32_t n) {
  C_walk_graph g;
  for (uint32_t i = 0; i < n; ++i) g.AddNode(5.0f * static_cast<float>(i), 0, 0, 0x1);
  for (uint32_t i = 0; i + 1 < n; ++i) g.ToggleLink(i, i + 1);
  ByteWriter w;
  g.Serialize(w);
  return w.Take();
}

TEST_F(MissionLoadingTest, TheWalkGraphComesFromCheckBinOrItsChunk) {
  Write("missions\\m\\check.bin", WalkGraphBytes(3));
  WriteScene2("m", [](fixtures::SceneBuilder&) {});
  debug_log::Clear();
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_TRUE(debug_log::Contains("C_game::LoadMission(m): walk graph: 3 nodes, 4 links"));
  C_walk_graph* walk = g_game->GetWalkGraph();
  EXPECT_EQ(walk->GetNodeCount(), 3u);

  // A chunk replaces it; a damaged file leaves no graph and says so.
  WriteScene2("m", [](fixtures::SceneBuilder& w) { w.Chunk(kWalkGraph, WalkGraphBytes(5)); });
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_EQ(walk->GetNodeCount(), 5u);
  std::vector<uint8_t> damaged = WalkGraphBytes(3);
  damaged.pop_back();
  Write("missions\\m\\check.bin", damaged);
  WriteScene2("m", [](fixtures::SceneBuilder&) {});
  debug_log::Clear();
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_EQ(walk->GetNodeCount(), 0u);
  EXPECT_TRUE(debug_log::Contains("missions\\m\\check.bin is damaged or not a walk graph"));
}

TEST_F(MissionLoadingTest, CameraScrollersProgramsAndSceneValues) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  WriteScene2("m", [](fixtures::SceneBuilder& w) {
    w.CameraFar(600);
    w.Begin(kCameraOrtho);
    w.End();
    w.U32s(kCameraBackdrop, {2});
    w.Fog(10, 20);
    w.F32s(kSceneColour, {5, 5, 5});
    w.Begin(kScrollers);
    auto scroller = [&](const char* name, uint32_t n) { w.Scroller(3, 0.5f, -0.25f, n, name); };
    scroller("Water", 5);   // no terminating zero in the file
    scroller("Bare", 5);    // no mesh
    scroller("Spot", 5);    // no visual
    scroller("Water", 50);  // longer than its chunk
    w.End();
    w.BeginPrograms();
    w.Program("one", "");
    w.Program("two", "");
    w.End();
    w.Begin(kWeather);
    for (uint32_t v : {7u, 70u, 8u, 80u}) w.Out().U32(v);
    w.Out().U16(9);  // half a pair
    w.End();
    w.Begin(kExtraFrames);
    w.Out().U32(3);
    for (const char* n : {"Spot", "", "Lamp"}) {
      const uint32_t len = *n ? static_cast<uint32_t>(std::string(n).size() + 1) : 0;
      w.Out().U32(len);
      w.Out().Bytes(n, len);
    }
    w.End();
    w.U32s(kSceneWords, {0xA, 0xB});
  });
  ASSERT_EQ(g_game->LoadMission("m", 0, 1), 0);
  Y3D_camera* camera = scene_->GetCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_STREQ(camera->GetName(), "GameCamera");
  EXPECT_EQ(camera->pos, S_vector(10, 5, 10));
  EXPECT_FLOAT_EQ(camera->range_far, 600.0f);
  EXPECT_FLOAT_EQ(g_game->GetOptions().view_distance, 600.0f);
  EXPECT_EQ(camera->orthographic, 1u);
  EXPECT_EQ(camera->backdrop_mode, 2u);
  EXPECT_FLOAT_EQ(scene_->fog_start, 10.0f);
  EXPECT_FLOAT_EQ(scene_->fog_end, 3000.0f);
  EXPECT_EQ(scene_->back_color, S_vector(0, 0, 0));

  const auto& scrolls = g_game->GetTexScrollList()->Entries();
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ(scrolls[0].visual, Frame("Water"));
  EXPECT_EQ(scrolls[0].flags, 3);
  g_game->Tick(1000);
  EXPECT_EQ(Frame<Y3D_visual>("Water")->GetMesh()->tex_offset[1], S_vector2(0.5f, -0.25f));

  EXPECT_EQ(g_game->GetPrograms().size(), 2u);
  EXPECT_EQ(scene_->GetWeatherParam(7), 70u);
  EXPECT_EQ(scene_->GetWeatherParam(8), 80u);
  EXPECT_EQ(scene_->GetExtraFrames(), std::vector<Y3D_frame*>{Frame("Spot")});
  EXPECT_EQ(g_game->scene_word_a, 0xAu);
  EXPECT_EQ(g_game->scene_word_b, 0xBu);
}

TEST(MissionLoading, ResetSectorTreeReachesEverySectorBelow) {
  Y3D_frame* root = Y3DNewFrame(Y3DFRAME_NULL);
  auto* a = static_cast<Y3D_sector*>(Y3DNewFrame(Y3DFRAME_SECTOR));
  auto* b = static_cast<Y3D_sector*>(Y3DNewFrame(Y3DFRAME_SECTOR));
  Y3D_frame* mid = Y3DNewFrame(Y3DFRAME_DUMMY);
  a->SetEnvironment(3);
  b->SetEnvironment(4);
  a->LinkTo(root);
  mid->LinkTo(root);
  b->LinkTo(mid);
  ResetSectorTree(root);
  EXPECT_EQ(a->environment, -1);
  EXPECT_EQ(b->environment, -1);
  ResetSectorTree(nullptr);
  for (Y3D_frame* f : {static_cast<Y3D_frame*>(b), mid, static_cast<Y3D_frame*>(a)}) f->Release();
  root->Release();
}

}  // namespace
