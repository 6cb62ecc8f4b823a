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
#include "game/framework/chunk_writer.h"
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

namespace {

// ---- scene2.bin building ----

void F32s(C_chunk_writer& w, uint16_t id, std::initializer_list<float> values) {
  w.Begin(id);
  for (float v : values) w.Out().F32(v);
  w.End();
}

void U32s(C_chunk_writer& w, uint16_t id, std::initializer_list<uint32_t> values) {
  w.Begin(id);
  for (uint32_t v : values) w.Out().U32(v);
  w.End();
}

void Version(C_chunk_writer& w, int16_t major, int16_t minor) {
  w.Begin(0x0001);
  w.Out().S16(major);
  w.Out().S16(minor);
  w.End();
}

// A frame record: frame type 0 selects a frame of the map, another type
// creates one (visual_type for type 1).
void Record(C_chunk_writer& w, uint32_t type, const char* name,
            const std::function<void()>& body = {}, uint32_t visual_type = 0) {
  w.Begin(0x4010);
  if (type) U32s(w, 0x4011, {type});
  if (visual_type) U32s(w, 0x4012, {visual_type});
  w.String(0x0010, name);
  if (body) body();
  w.End();
}

void Parent(C_chunk_writer& w, const char* name) {
  w.Begin(0x4020);
  w.String(0x0010, name);
  w.End();
}

// An object record with its chunks in the order given.
void Object(C_chunk_writer& w, const std::function<void()>& body) {
  w.Begin(0xAE21);
  body();
  w.End();
}

void Program(C_chunk_writer& w, const char* name, const char* text) {
  w.Begin(0xAE51);
  w.Out().U8(1);
  w.Out().U32(static_cast<uint32_t>(std::string(name).size()));
  w.Out().Bytes(name, std::string(name).size());
  w.Out().U32(static_cast<uint32_t>(std::string(text).size()));
  w.Out().Bytes(text, std::string(text).size());
  w.End();
}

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
  void WriteScene2(const char* mission, C_chunk_writer& w) {
    Write(std::string("missions\\") + mission + "\\scene2.bin", w.Take());
  }
  // A scene2.bin whose top chunk holds what body writes.
  void WriteScene2(const char* mission, const std::function<void(C_chunk_writer&)>& body) {
    C_chunk_writer w;
    w.Begin(0x4C53);
    body(w);
    WriteScene2(mission, w);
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
  C_chunk_writer w;
  w.Begin(0x4C53);
  Version(w, 5, 12);
  F32s(w, 0x3011, {400});
  w.Begin(0x4000);
  Record(w, 2, "NewLight", [&] {
    w.Begin(0x4040);
    F32s(w, 0x4044, {1, 5});
    w.String(0x4046, "Later");
    w.End();
  });
  Record(w, 4, "Hum", [&] {
    w.Begin(0x4060);
    U32s(w, 0x4061, {2});
    w.String(0xB200, "Hall");
    w.String(0xB201, "Room");
    w.End();
  });
  Record(w, 6, "Box", [&] {
    F32s(w, 0x0020, {1, 2, 3});
    F32s(w, 0x002D, {2, 2, 2});
    Parent(w, "Spot");
    F32s(w, 0x4050, {-1, -1, -1, 1, 1, 1});
  });
  Record(w, 5, "Later", [&] {
    w.Begin(0xB110);
    F32s(w, 0xB112, {0.5f});
    w.End();
    w.Begin(0xB400);
    U32s(w, 0, {7});
    w.End();
  });
  Record(w, 14, "Zone2", [&] {
    w.Begin(0xB151);
    w.Out().U32(3);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) w.Out().F32(f);
    w.Out().U32(1);
    for (uint16_t i : {0, 1, 2}) w.Out().U16(i);
    w.End();
  });
  w.End();
  w.Begin(0xAE02);
  w.Begin(0xAE03);
  w.Out().U16(1);
  w.Out().F32(0.5f);
  w.Out().F32(0.0f);
  w.Out().U32(6);
  w.Out().Bytes("Water", 6);
  w.End();
  w.End();
  w.Begin(0xAE20);
  Object(w, [&] {
    w.String(0xAE23, "Spot");
    U32s(w, 0xAE22, {1});
    w.Begin(0xAE24);
    w.Out().U32(0);
    w.End();
  });
  w.End();
  w.Begin(0xAE50);
  Program(w, "main", "wait 1");
  w.End();
  U32s(w, 0xAEF0, {3, 1, 4});
  w.Begin(0xAEF1);
  w.Out().U32(1);
  w.Out().U32(5);
  w.Out().Bytes("Spot", 5);
  w.End();
  U32s(w, 0xAFFF, {0x11, 0x22});
  return w.Take();
}

// ---- LoadMission and CloseMission ----

TEST_F(MissionLoadingTest, LoadingWhileLoadedClosesTheLoadedMissionFirst) {
  Y3D_writer scene = SampleScene();
  WriteScene("one", scene);
  Write("missions\\one\\scene2.bin", RichScene2());
  WriteScene2("two", [](C_chunk_writer&) {});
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
  WriteScene2("one", [](C_chunk_writer&) {});
  WriteScene2("two", [](C_chunk_writer&) {});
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
  auto body = [](C_chunk_writer& w) {
    U32s(w, 0xAFFF, {1, 2});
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
  for (const Case& c : cases) {
    g_game->progress_last = 0.0f;
    ASSERT_EQ(g_game->LoadMission(c.mission, 0, 1), 0) << c.mission;
    ASSERT_NE(g_loading_screen, nullptr);
    EXPECT_FLOAT_EQ(g_loading_screen->progress, c.last_shown) << c.mission;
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
  g_loading_screen = new C_load_progress_screen(0.0f, 0.7f, nullptr);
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
  WriteScene2("m", [](C_chunk_writer&) {});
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
  WriteScene2("empty", [](C_chunk_writer&) {});
  EXPECT_EQ(g_game->LoadMission("empty", 0, 1), 0);
  EXPECT_TRUE(g_actor_list.empty());
  EXPECT_EQ(Frame("Lamp"), nullptr);
  Write("missions\\m\\scene2.bin", valid);
  EXPECT_EQ(g_game->LoadMission("m", 0, 1), 0);
  // A file whose first chunk is not the top chunk reads as empty.
  WriteScene2("m", [](C_chunk_writer&) {});
  std::vector<uint8_t> other = {0x34, 0x12, 6, 0, 0, 0};
  Write("missions\\m\\scene2.bin", other);
  EXPECT_EQ(g_game->LoadMission("m", 0, 1), 0);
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
  WriteScene2("m", [](C_chunk_writer& w) {
    w.Begin(0x4000);
    // An existing name creates nothing, and the rest of the record has no frame.
    Record(w, 4, "Lamp", [&] {
      w.Begin(0x4060);
      U32s(w, 0x4061, {3});
      w.End();
      F32s(w, 0x0020, {9, 9, 9});
    });
    // Selected by name: placed, scaled, hidden.
    Record(w, 0, "Spot", [&] {
      F32s(w, 0x0020, {1, 2, 3});
      F32s(w, 0x0022, {0, 0, 1, 0});
      F32s(w, 0x002D, {2, 3, 4});
      w.Begin(0x4033);
      w.End();
    });
    // Created, placed below a parent of the map.
    Record(w, 6, "Child", [&] {
      F32s(w, 0x0020, {1, 0, 0});
      Parent(w, "Spot");
    });
    // A parent that is not there: the spare position stands in.
    Record(w, 6, "Orphan", [&] {
      F32s(w, 0x0020, {5, 5, 5});
      F32s(w, 0x002C, {7, 7, 7});
      Parent(w, "Nowhere");
    });
    // Short payloads are skipped whole.
    Record(w, 6, "Short", [&] {
      F32s(w, 0x0020, {5, 5});
      F32s(w, 0x002D, {2});
    });
    // No visual without a visual type; one with a type.
    Record(w, 1, "NoType");
    Record(w, 1, "Typed", {}, Y3DVISUAL_LIGHTMAP);
    // Later records of type 1 keep the last visual type.
    Record(w, 1, "Typed2");
    // Unknown record chunks and unknown kinds are skipped.
    Record(w, 99, "Unknown", [&] { U32s(w, 0x7777, {1}); });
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
    WriteScene2("m", [&](C_chunk_writer& w) {
      w.Begin(0x4000);
      for (int i = 0; i < records; ++i) Record(w, 0, "Fan");
      Record(w, 0, "Still");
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
    WriteScene2("m", [&](C_chunk_writer& w) {
      if (c.major || c.minor) Version(w, c.major, c.minor);
      w.Begin(0x4000);
      Record(w, 2, "L", [&] {
        w.Begin(0x4040);
        F32s(w, 0x4044, {c.near_in, c.far_in});
        U32s(w, 0x4045, {0x1});
        U32s(w, 0x4041, {2});
        w.String(0x4046, "Late");
        w.End();
      });
      Record(w, 5, "Late");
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
  WriteScene2("m", [](C_chunk_writer& w) {
    w.Begin(0x4000);
    Record(w, 0, "Lamp", [&] {
      w.Begin(0x4040);
      w.String(0x4046, "Hall");
      w.End();
    });
    Record(w, 0, "Lamp", [&] {
      w.Begin(0x4040);
      w.String(0x4046, "NoSuchSector");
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
  WriteScene2("m", [](C_chunk_writer& w) {
    w.Begin(0x4000);
    Record(w, 4, "Hum", [&] {
      w.Begin(0x4060);
      w.String(0x0010, "hum.wav");
      U32s(w, 0x4061, {2});
      F32s(w, 0x4062, {0.5f});
      U32s(w, 0x4063, {0x3f800000});
      F32s(w, 0x4064, {1, 2});
      F32s(w, 0x4065, {3, 4, 5});
      w.Begin(0x4066);
      w.End();
      F32s(w, 0xB800, {1.5f});
      w.String(0xB200, "Hall");
      w.String(0xB200, "Cellar");
      w.String(0xB201, "Room");
      w.String(0xB201, "Attic");
      w.End();
    });
    Record(w, 5, "Cellar");
    Record(w, 14, "Attic");
    // A sector name that is no sector is no link.
    Record(w, 4, "Buzz", [&] {
      w.Begin(0x4060);
      w.String(0xB200, "Spot");
      F32s(w, 0x4068, {1, 2, 3, 4});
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
  auto sector_values = [](C_chunk_writer& w) {
    w.Begin(0xB110);
    F32s(w, 0xB112, {0.25f});
    F32s(w, 0xB114, {3.75f});
    F32s(w, 0xB117, {-2.0f});
    w.End();
  };
  for (int16_t major : {2, 5}) {
    WriteScene2("m", [&](C_chunk_writer& w) {
      Version(w, major, 0);
      w.Begin(0x4000);
      Record(w, 0, "Hall", [&] {
        sector_values(w);
        w.Begin(0xB400);
        U32s(w, 0, {7});
        U32s(w, 3, {9});
        w.Begin(4);  // short: skipped
        w.Out().U16(1);
        w.End();
        w.End();
        w.Begin(0xB401);
        F32s(w, 20, {1, 2, 3});
        U32s(w, 5, {6});
        w.End();
      });
      // Sector values on a frame that is no sector go nowhere.
      Record(w, 0, "Spot", [&] { sector_values(w); });
      // A lightmap visual reads its levels from the file itself.
      Record(
          w, 1, "Baked",
          [&] {
            w.Begin(0x40A0);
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
      Record(w, 1, "Overrun", [&] {
        w.Begin(0x40A0);
        w.Out().U32(2);
        w.Out().S32(2);
        w.Out().U16(1);
        w.Out().U16(1);
        w.Out().Bytes("rgb", 3);
        w.End();
        U32s(w, 0x7777, {1});
      });
      Record(w, 12, "Ground", [&] {
        w.Begin(0x4083);
        w.Out().U32(3);
        for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}) w.Out().F32(f);
        w.Out().U32(1);
        for (uint16_t i : {0, 1, 2}) w.Out().U16(i);
        w.End();
      });
      // Counts beyond the chunk: nothing is set.
      Record(w, 14, "Liar", [&] {
        w.Begin(0xB151);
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
    std::vector<uint8_t> version;  // payload of 0x0001
    bool sector_values;            // major 5 reached
  } cases[] = {{{5, 0}, true}, {{5}, false}, {{4, 0}, false}};
  for (const Case& c : cases) {
    WriteScene2("m", [&](C_chunk_writer& w) {
      w.Begin(0x0001);
      w.Out().Bytes(c.version.data(), c.version.size());
      w.End();
      w.Begin(0x3200);
      w.End();
      w.Begin(0x4000);
      Record(w, 0, "Hall", [&] {
        w.Begin(0xB110);
        F32s(w, 0xB112, {0.25f});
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
    WriteScene2("m", [&](C_chunk_writer& w) {
      w.Begin(0x4000);
      Record(w, 9, "M", [&] { w.String(0x2012, c.in); });
      // A part of the loaded model is in the map for the records that follow.
      Record(w, 0, "M.body", [&] { F32s(w, 0x0020, {0, 5, 0}); });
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
  WriteScene2("m", [](C_chunk_writer& w) {
    w.Begin(0x4000);
    Record(w, 9, "Gone", [&] {
      w.String(0x2012, "");
      F32s(w, 0x0020, {1, 1, 1});  // the record has no frame any more
    });
    w.End();
    // Records after it may still name it.
    w.Begin(0xAE20);
    Object(w, [&] {
      w.String(0xAE23, "Gone");
      U32s(w, 0xAE22, {1});
    });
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
  WriteScene2("m", [](C_chunk_writer& w) {
    // An actor bound to the visual before it is swapped.
    w.Begin(0xAE20);
    Object(w, [&] {
      w.String(0xAE23, "Sign");
      U32s(w, 0xAE22, {1});
    });
    w.End();
    w.Begin(0x4000);
    Record(w, 0, "Sign", [&] {
      U32s(w, 0x4090, {Y3DVISUAL_LIGHTMAP});
      F32s(w, 0x0020, {0, 3, 0});
    });
    Record(w, 0, "Sign", [&] { U32s(w, 0x4090, {0}); });  // no visual of type 0
    // Inside a model the model swaps its parts.
    Record(w, 0, "Car.glass", [&] { U32s(w, 0x4090, {Y3DVISUAL_LIGHTMAP}); });
    w.End();
    // The map leads to the new visual.
    w.Begin(0xAE02);
    w.Begin(0xAE03);
    w.Out().U16(1);
    w.Out().F32(1.0f);
    w.Out().F32(0.0f);
    w.Out().U32(4);
    w.Out().Bytes("Sign", 4);
    w.End();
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
  WriteScene2("m", [](C_chunk_writer& w) {
    w.Begin(0xAE20);
    Object(w, [&] {
      w.String(0xAE23, "Spot");
      U32s(w, 0xAE22, {1});
      w.Begin(0xAE24);
      w.Out().U32(0);
      w.End();
    });
    Object(w, [&] {  // the type before the frame: nothing
      U32s(w, 0xAE22, {1});
      w.String(0xAE23, "Lamp");
    });
    Object(w, [&] {  // a frame that carries an actor already
      w.String(0xAE23, "Spot");
      U32s(w, 0xAE22, {4});
    });
    Object(w, [&] {  // a type the factory does not make
      w.String(0xAE23, "Water");
      U32s(w, 0xAE22, {3});
    });
    Object(w, [&] {  // a frame that is not there
      w.String(0xAE23, "Nobody");
      U32s(w, 0xAE22, {1});
    });
    Object(w, [&] {  // a short type chunk
      w.String(0xAE23, "Bare");
      w.Begin(0xAE22);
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
    const uint16_t ref = static_cast<uint16_t>(0x8000 | i);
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
  WriteScene2("m", [](C_chunk_writer& w) {
    U32s(w, 0xAE40, {99});
    U32s(w, 0xAE41, {3, 0, 0});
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
  WriteScene2("m", [](C_chunk_writer& w) { w.Chunk(0xAE41, RoadGraphBytes(5)); });
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_EQ(road->nodes.size(), 5u);
  EXPECT_EQ(road->points.size(), 4u);

  // A damaged road.bin leaves no graph and says so.
  Write("missions\\m\\road.bin", {2, 0, 0, 0, 9});
  WriteScene2("m", [](C_chunk_writer&) {});
  debug_log::Clear();
  ASSERT_EQ(g_game->LoadMission("m", 0, 0), 0);
  EXPECT_TRUE(road->nodes.empty());
  EXPECT_TRUE(debug_log::Contains("missions\\m\\road.bin is damaged or of another version"));

  g_game->CloseMission();
  EXPECT_TRUE(road->nodes.empty() && road->points.empty());
}

TEST_F(MissionLoadingTest, CameraScrollersProgramsAndSceneValues) {
  Y3D_writer scene = SampleScene();
  WriteScene("m", scene);
  WriteScene2("m", [](C_chunk_writer& w) {
    F32s(w, 0x3011, {600});
    w.Begin(0x3012);
    w.End();
    U32s(w, 0x3013, {2});
    F32s(w, 0x3211, {10, 20});
    F32s(w, 0x3200, {5, 5, 5});
    w.Begin(0xAE02);
    auto scroller = [&](const char* name, uint32_t n) {
      w.Begin(0xAE03);
      w.Out().U16(3);
      w.Out().F32(0.5f);
      w.Out().F32(-0.25f);
      w.Out().U32(n);
      w.Out().Bytes(name, std::string(name).size());
      w.End();
    };
    scroller("Water", 5);   // no terminating zero in the file
    scroller("Bare", 5);    // no mesh
    scroller("Spot", 5);    // no visual
    scroller("Water", 50);  // longer than its chunk
    w.End();
    w.Begin(0xAE50);
    Program(w, "one", "");
    Program(w, "two", "");
    w.End();
    w.Begin(0xAEF0);
    for (uint32_t v : {7u, 70u, 8u, 80u}) w.Out().U32(v);
    w.Out().U16(9);  // half a pair
    w.End();
    w.Begin(0xAEF1);
    w.Out().U32(3);
    for (const char* n : {"Spot", "", "Lamp"}) {
      const uint32_t len = *n ? static_cast<uint32_t>(std::string(n).size() + 1) : 0;
      w.Out().U32(len);
      w.Out().Bytes(n, len);
    }
    w.End();
    U32s(w, 0xAFFF, {0xA, 0xB});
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
  EXPECT_EQ(scene_->Op59(7), 70u);
  EXPECT_EQ(scene_->Op59(8), 80u);
  EXPECT_EQ(scene_->GetExtraFrames(), std::vector<Y3D_frame*>{Frame("Spot")});
  EXPECT_EQ(g_game->scene_word_a, 0xAu);
  EXPECT_EQ(g_game->scene_word_b, 0xBu);
}

TEST(MissionLoading, ResetSectorTreeReachesEverySectorBelow) {
  Y3D_frame* root = Y3DNewFrame(Y3DFRAME_NULL);
  auto* a = static_cast<Y3D_sector*>(Y3DNewFrame(Y3DFRAME_SECTOR));
  auto* b = static_cast<Y3D_sector*>(Y3DNewFrame(Y3DFRAME_SECTOR));
  Y3D_frame* mid = Y3DNewFrame(Y3DFRAME_DUMMY);
  a->Op27(3);
  b->Op27(4);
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
