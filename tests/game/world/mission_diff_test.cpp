// Difference files loaded into a running mission and taken away again: files
// built with the writer in a temporary data root over a small text scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/engine_handles.h"
#include "game/script/program.h"
#include "game/world/diff_format.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_writer.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"

namespace {

// Loads difference files into a small running mission and checks what they add and what UndoDiff
// takes away. Each test composes a file with a chunk writer, stores it under diff in the temporary
// data root and passes its name to SaveLoadDiff. Results are then looked up by frame name in the
// scene and in the mission's diff_frames, diff_actors and diff_programs. SetUp must write the
// scene before LoadMission reads it, and the scene and mission pointers it keeps are meant for use
// only until CloseMission.
class MissionDiff : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    driver_ = Y3DGetDriver();
    g_y3d_driver = driver_;
    g_game->Init();
    Y3D_writer w("scene");
    w.Root().Frame("sector", "Hall").Box({-10, -10, -10}, {10, 10, 10});
    w.Root().Frame("dummy", "Spot").Pos({4, 0, 4});
    w.Root().Frame("dummy", "Stand").Pos({0, 0, 0});
    const std::string text = w.Text();
    Write("missions\\m\\scene.y3d", std::vector<uint8_t>(text.begin(), text.end()));
    Write("missions\\m\\scene2.bin", {});
    g_game->LoadMission("m", 0, 0);
    scene_ = g_game->GetScene();
    mission_ = g_game->GetMission();
    ASSERT_NE(scene_, nullptr);
    ASSERT_NE(mission_, nullptr);
  }
  void TearDown() override {
    g_game->CloseMission();
    DataRootTest::TearDown();
    // The driver reference is given back last, after the mission and its scene have been closed.
    if (driver_) driver_->Release();
  }
  void Load(const char* name, C_diff_writer& w) {
    Write(std::string("diff\\") + name, w.Take());
    mission_->SaveLoadDiff(name);
  }
  Y3D_frame* Frame(const char* name) { return scene_->FindFrame(name); }
  static S_diff_frame At(uint32_t kind, const char* name, const char* parent = "") {
    S_diff_frame f;
    f.kind = kind;
    f.name = name;
    f.parent = parent;
    return f;
  }

  Y3D_driver* driver_ = nullptr;
  Y3D_scene* scene_ = nullptr;
  C_mission* mission_ = nullptr;
};

TEST_F(MissionDiff, FramesActorsAndProgramsComeAndGo) {
  C_diff_writer w;
  S_diff_frame lamp = At(Y3DFRAME_LIGHT, "DiffLamp", "Spot");
  lamp.pos = S_vector(1, 2, 3);
  lamp.rot = S_quat{2, 0, 0, 0};  // normalised on load
  S_diff_light light;
  light.power = 3;
  light.range_far = 40;
  // Only the first name exists in the scene. The other must be skipped without stopping the load,
  // which leaves one sector on the light.
  light.sectors = {"Hall", "NoSuchSector"};
  w.Light(lamp, light);
  S_diff_sound hum;
  hum.file = "hum.wav";
  hum.volume = 0.25f;
  hum.extra = 1;
  hum.last = 0x3F000000;  // 0.5
  w.Sound(At(Y3DFRAME_SOUND, "DiffHum"), hum);
  w.Frame(At(Y3DFRAME_DUMMY, "DiffSeat"));
  // This actor chunk names no frame: it goes on the frame written just before it, DiffSeat, so the
  // order of these calls matters.
  w.FrameActor(kActorPlain);
  // This form names its frame instead, one that the scene already has.
  w.SceneActor(kActorPlain, "Stand");
  w.Programs({{"DiffProg", "END\n"}});
  Load("a.chg", w);

  auto* l = static_cast<Y3D_light*>(Frame("DiffLamp"));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->GetParent(), Frame("Spot"));
  EXPECT_FLOAT_EQ(l->power, 3.0f);
  EXPECT_FLOAT_EQ(l->range_far, 40.0f);
  // The quaternion written has length 2, and dividing by it turns w = 2 into 1.
  EXPECT_FLOAT_EQ(l->rot.w, 1.0f);
  ASSERT_EQ(l->GetSectors().size(), 1u);
  EXPECT_EQ(l->GetSectors()[0], Frame("Hall"));
  auto* s = static_cast<Y3D_sound*>(Frame("DiffHum"));
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->volume, 0.25f);
  // The value written as extra arrives as the loop flag.
  EXPECT_EQ(s->loop, 1);
  // The value written as last is the bit pattern of a float, and 0x3F000000 read that way is 0.5.
  EXPECT_FLOAT_EQ(s->pitch_factor, 0.5f);
  // The file named no parent for the sound, so it was put under the primary sector.
  EXPECT_EQ(s->GetParent(), scene_->GetPrimarySector());
  ASSERT_NE(Frame("DiffSeat"), nullptr);
  C_actor* seat = GetFrameActor(Frame("DiffSeat"));
  C_actor* stand = GetFrameActor(Frame("Stand"));
  ASSERT_NE(seat, nullptr);
  ASSERT_NE(stand, nullptr);
  // The three are DiffLamp, DiffHum and DiffSeat. Stand belongs to the scene and is not listed.
  EXPECT_EQ(mission_->diff_frames.size(), 3u);
  // Only the actor put on a scene frame is listed here. The one on DiffSeat is tied to a frame
  // that the file brought and goes with it.
  EXPECT_EQ(mission_->diff_actors, std::vector<C_actor*>{stand});
  ASSERT_EQ(mission_->diff_programs.size(), 1u);
  // The program was stored as DiffProg, so the lookup ignores case.
  EXPECT_TRUE(mission_->RestartDiffProgram("diffprog"));

  mission_->UndoDiff();
  EXPECT_EQ(Frame("DiffLamp"), nullptr);
  EXPECT_EQ(Frame("DiffHum"), nullptr);
  EXPECT_EQ(Frame("DiffSeat"), nullptr);
  EXPECT_EQ(GetFrameActor(Frame("Stand")), nullptr);
  // The sector keeps its own list of lights, so the undo must clear the lamp from it too, or the
  // list would name a removed frame.
  EXPECT_TRUE(static_cast<Y3D_sector*>(Frame("Hall"))->GetLights().empty());
  EXPECT_TRUE(mission_->diff_frames.empty());
  EXPECT_TRUE(mission_->diff_actors.empty());
  EXPECT_TRUE(mission_->diff_programs.empty());
  EXPECT_FALSE(mission_->RestartDiffProgram("DiffProg"));
  // The two pointers are stale after the undo; they are only compared, not followed.
  for (C_actor* a : g_game->GetActors()) EXPECT_TRUE(a != seat && a != stand);
}

TEST_F(MissionDiff, EdgeCases) {
  // An actor chunk before any frame chunk has no frame to go on.
  {
    C_diff_writer w;
    w.FrameActor(kActorPlain);
    w.Frame(At(Y3DFRAME_DUMMY, "Late"));
    Load("early.chg", w);
    // The actor does not wait for a later frame either: Late arrives after it and stays without
    // one.
    EXPECT_EQ(GetFrameActor(Frame("Late")), nullptr);
  }
  // A scene frame named by the file is moved, and the undo takes it away.
  {
    C_diff_writer w;
    S_diff_frame moved = At(Y3DFRAME_DUMMY, "Spot");
    moved.pos = S_vector(7, 8, 9);
    w.Frame(moved);
    Load("move.chg", w);
    ASSERT_NE(Frame("Spot"), nullptr);
    EXPECT_FLOAT_EQ(Frame("Spot")->GetPos().x, 7.0f);
    mission_->UndoDiff();
    // Once a file has named Spot, the frame counts as the file's own. Later blocks of this test
    // therefore cannot use it.
    EXPECT_EQ(Frame("Spot"), nullptr);
  }
  // Loading twice leaves one copy.
  {
    C_diff_writer w;
    w.Frame(At(Y3DFRAME_DUMMY, "Twice"));
    w.SceneActor(kActorPlain, "Stand");
    w.Programs({{"P", "END\n"}});
    const std::vector<uint8_t> bytes = w.Take();
    Write("diff\\twice.chg", bytes);
    mission_->SaveLoadDiff("twice.chg");
    // The counts of 1 below show that a second load replaces what the first one brought instead of
    // adding to it.
    mission_->SaveLoadDiff("twice.chg");
    EXPECT_EQ(mission_->diff_frames.size(), 1u);
    EXPECT_EQ(mission_->diff_actors.size(), 1u);
    EXPECT_EQ(mission_->diff_programs.size(), 1u);
    int named = 0;
    // FindFrame returns a single frame and could not reveal a second copy, so the whole scene is
    // walked and each match counted.
    scene_->EnumFrames(
        [](Y3D_frame* f, void* n) -> int32_t {
          if (std::string(f->GetName()) == "Twice") ++*static_cast<int*>(n);
          return 0;
        },
        &named, Y3DMASK_ANY);
    EXPECT_EQ(named, 1);
  }
  // A frame that carries an actor stops the loading; what came before stays.
  {
    // The previous file left its actor on Stand. It has to go first so that the test can put its
    // own actor there.
    mission_->UndoDiff();
    C_actor* owner = g_game->CreateActor(kActorPlain);
    ASSERT_TRUE(owner->SetFrame(Frame("Stand")));
    LinkFrameToActor(Frame("Stand"), owner);
    g_game->AddActor(owner, 0);
    C_diff_writer w;
    w.Frame(At(Y3DFRAME_DUMMY, "Before"));
    // Stand lies between two new frames, so Before shows that loading had begun and After shows
    // where it ended.
    w.Frame(At(Y3DFRAME_DUMMY, "Stand"));
    w.Frame(At(Y3DFRAME_DUMMY, "After"));
    Load("stop.chg", w);
    EXPECT_NE(Frame("Before"), nullptr);
    EXPECT_EQ(Frame("After"), nullptr);
    EXPECT_EQ(GetFrameActor(Frame("Stand")), owner);
  }
}

TEST_F(MissionDiff, DamagedFilesLoadNothingHalfWay) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong root",
       [] {
         C_chunk_writer w;
         w.Begin(1235);
         w.End();
         return w.Take();
       }()},
      {"name past the chunk",
       [] {
         C_diff_writer w;
         w.Raw().Begin(diff_chunk::kFrame);
         w.Raw().Out().U32(Y3DFRAME_DUMMY);
         for (int i = 0; i < 10; ++i) w.Raw().Out().F32(1);
         // The chunk is well formed up to here: the kind, ten floats, then a name length of
         // 0x7fffffff with no text behind it.
         w.Raw().Out().U32(0x7fffffff);
         w.Raw().End();
         return w.Take();
       }()},
      {"chunk past the file",
       [] {
         C_diff_writer w;
         // The header announces 5000 bytes, but the file ends right after it.
         w.Raw().RawHeader(diff_chunk::kFrame, 5000);
         return w.Take();
       }()},
      {"unknown kind",
       [] {
         C_diff_writer w;
         w.Frame(At(99, "Odd"));
         return w.Take();
       }()},
      {"scene kind",
       [] {
         C_diff_writer w;
         // The scene is a kind that the engine knows, but a file may not add one.
         w.Frame(At(Y3DFRAME_SCENE, "Inner"));
         return w.Take();
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("diff\\bad.chg", c.bytes);
    mission_->SaveLoadDiff("bad.chg");
    EXPECT_TRUE(mission_->diff_frames.empty());
  }
  mission_->SaveLoadDiff("missing.chg");
  EXPECT_TRUE(mission_->diff_frames.empty());
  // Random damage of a full file never crashes and is taken away whole.
  C_diff_writer w;
  S_diff_light light;
  light.sectors = {"Hall"};
  w.Light(At(Y3DFRAME_LIGHT, "L"), light);
  S_diff_sound sound;
  sound.file = "x.wav";
  w.Sound(At(Y3DFRAME_SOUND, "S"), sound);
  w.Frame(At(Y3DFRAME_DUMMY, "D", "L"));
  w.FrameActor(kActorPlain, std::vector<uint8_t>{1, 2, 3});
  w.SceneActor(kActorPlain, "Stand");
  w.Programs({{"P", "END\n"}});
  const std::vector<uint8_t> valid = w.Take();
  // The fixed seed gives the same 200 damaged files on every run, so a failure can be repeated.
  fixtures::Lcg rng(53);
  for (int i = 0; i < 200; ++i) {
    Write("diff\\m.chg", fixtures::Mutate(valid, rng));
    // Nothing is undone between rounds, so each load also has to cope with whatever the damaged
    // file before it left behind.
    mission_->SaveLoadDiff("m.chg");
  }
  // One undo must clear the state after all the rounds, including the light's entry in Hall.
  mission_->UndoDiff();
  EXPECT_TRUE(mission_->diff_frames.empty());
  EXPECT_TRUE(static_cast<Y3D_sector*>(Frame("Hall"))->GetLights().empty());
}

}  // namespace
