// The recorder: track names, modes and lists, the warped clock, a test
// recording played through (camera path, portraits, events, shared and
// actor-less tracks), unloading, partial loads, actors going away mid-play,
// and the animation tracks' files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/framework/ease.h"
#include "game/framework/rec_track.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/input_mode.h"
#include "game/presentation/recorder.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/clock.h"
#include "platform/media_file.h"
#include "platform/plain_files.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/ysnd_driver.h"
#include "tests/support/rep_builder.h"
#include "tests/support/tck_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace {

// A recordable actor that counts what the recorder asks of it.
class CountingActor : public C_actor {
public:
  explicit CountingActor(int32_t actor_type = kActorPlain) { type = actor_type; }
  void RequestReplay(bool on) override {
    ++replay_requests;
    C_actor::RequestReplay(on);
  }
  void ReplayAnim(int32_t t) override {
    ++anims;
    C_actor::ReplayAnim(t);
  }
  // One kind-1 entry at x = time / 100.
  int32_t RecordSample(int32_t t) override {
    uint8_t* e = track ? track->NewEntry(1) : nullptr;
    if (!e) return -1;
    S_rec_pose p;
    p.time = t;
    p.pos = S_vector(static_cast<float>(t) / 100.0f, 0, 0);
    p.Write(e);
    return 1;
  }
  int replay_requests = 0;
  int anims = 0;
};

class RecorderTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    if (!scene->GetCamera()) {
      auto* camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
      scene->SetCamera(camera);
      camera->Release();
    }
  }
  void TearDown() override {
    WorldTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  // An actor of the game on a frame of the scene.
  CountingActor* Actor(const char* frame_name, int32_t actor_type = kActorPlain) {
    auto* a = new CountingActor(actor_type);
    a->frame = AddFrame(Y3DFRAME_DUMMY, frame_name);
    g_game->AddActor(a, 0);
    return a;
  }
  void Frame(int32_t dt) {
    g_recorder.AdvanceTime(dt);
    g_recorder.Tick(dt);
  }
  void WriteData(const std::string& name, const std::vector<uint8_t>& bytes) {
    data_.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  C_recorder& rec = g_recorder;
  TempFolder data_{"data"};
};

// A crate moving from x 0 to 10 over a second, watched from a camera that
// moves the same way.
fixtures::RepBuilder CrateScene() {
  fixtures::RepBuilder b;
  b.PoseTrack("crate", "act0", kActorPlain, {{0, {0, 0, 0}}, {1000, {10, 0, 0}}});
  b.Camera(0, {0, 2, -5}).Camera(1000, {10, 2, -5}).Target(0, {0, 0, 0}).Target(1000, {10, 0, 0});
  return b;
}

}  // namespace

TEST_F(RecorderTest, TrackNamesCountPerKind) {
  const struct {
    int32_t type;
    const char* name;
  } cases[] = {{kActorHuman, "hum0"},   {kActorCar, "car0"},   {kActorPlayer, "hum1"},
               {kActorEnemy, "hum2"},   {kActorPlain, "act0"}, {kActorBox, "box0"},
               {kActorCarPart, "drp0"}, {kActorDoor, "unk0"},  {kActorCar, "car1"}};
  for (const auto& c : cases) {
    S_rec_track* t = rec.CreateTrack(92, 0, 0, c.type);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, c.name);
    EXPECT_EQ(t->time, kRecTimeUnset);
    EXPECT_EQ(t->entry_size[0], 8u);
  }
}

TEST_F(RecorderTest, ModesListsAndRequests) {
  CountingActor* a = Actor("a");
  CountingActor* b = Actor("b");
  ASSERT_EQ(rec.RegisterActor(a, 92, 0, 0), a);
  ASSERT_EQ(rec.RegisterActor(b, 92, 0, 0), b);
  EXPECT_EQ(rec.RegisterActor(a, 92, 0, 0), a);  // once
  EXPECT_EQ(rec.play_list.size(), 2u);
  rec.SetActorMode(b, 1);
  EXPECT_TRUE(rec.IsRecording(b));
  EXPECT_FALSE(rec.IsRecording(a));
  EXPECT_TRUE(rec.IsRegistered(a) && rec.IsRegistered(b));
  EXPECT_EQ(rec.GetAllActors(), (std::vector<C_actor*>{a, b}));

  rec.SetMode(kRecorderPlay);
  EXPECT_EQ(a->replay_requests, 1);
  EXPECT_EQ(b->replay_requests, 1);
  rec.SetMode(kRecorderPlay);  // the same mode: nothing is asked
  EXPECT_EQ(a->replay_requests, 1);
  EXPECT_EQ(rec.previous_mode, kRecorderPlay);

  // Recording: b samples each frame, a plays its (empty) track.
  rec.SetMode(kRecorderRecord);
  EXPECT_EQ(b->rec_flags & (kRecRecordRequested | kRecRegistered), kRecRecordRequested);
  for (int i = 0; i < 3; ++i) Frame(100);
  EXPECT_EQ(b->rec_flags & kRecRecording, kRecRecording);
  EXPECT_EQ(b->track->time, 300);
  EXPECT_EQ(b->GetRecordedBytes(), 3 * 92 + 0);
  rec.UnregisterActor(b, true);
  EXPECT_EQ(b->track, nullptr);
  EXPECT_FALSE(rec.IsRegistered(b));
}

TEST_F(RecorderTest, WarpKeysSlowTheClockAndTheFrame) {
  rec.SetMode(kRecorderPlay);
  rec.warp_keys = {{0, 0, 1.0f}, {1000, 1000, 0.5f}};
  rec.clock = 1460;
  int32_t dt = 40;
  rec.AdvanceTime(dt);
  EXPECT_EQ(rec.GetTime(), 1500u);
  EXPECT_EQ(rec.GetPlayTime(), 1250u);
  EXPECT_EQ(dt, 20);
  rec.SetTime(500);
  EXPECT_EQ(rec.GetPlayTime(), 500u);
  rec.SetWarpEnabled(false);
  dt = 40;
  rec.AdvanceTime(dt);
  EXPECT_EQ(rec.GetPlayTime(), 540u);
  EXPECT_EQ(dt, 40);
  // Rates a damaged file gives stay runnable: none below 0, none above 16.
  rec.SetWarpEnabled(true);
  const struct {
    float rate;
    uint32_t play_time;
    int32_t dt;
  } rates[] = {{std::nanf(""), 1540, 40}, {-2.0f, 1000, 0}, {1e30f, 1000 + 540 * 16, 640}};
  for (const auto& r : rates) {
    rec.warp_keys = {{0, 0, 1.0f}, {1000, 1000, r.rate}};
    rec.clock = 1500;
    dt = 40;
    rec.AdvanceTime(dt);
    EXPECT_EQ(rec.GetPlayTime(), r.play_time);
    EXPECT_EQ(dt, r.dt);
  }
  // Idle: the clock stands.
  rec.SetMode(kRecorderIdle);
  rec.AdvanceTime(dt);
  EXPECT_EQ(rec.GetTime(), 1540u);
}

TEST_F(RecorderTest, ARecordingPlaysItsTracksAndCamera) {
  CountingActor* first = Actor("crate");
  CountingActor* second = Actor("crate");
  CountingActor* other = Actor("barrel");
  fixtures::RepBuilder b = CrateScene();
  b.PoseTrack("<NONE>", "act1", kActorPlain, {{0, {3, 0, 0}}});
  b.PoseTrack("ghost", "act2", kActorPlain, {{0, {3, 0, 0}}});
  rec.ApplyFull(std::move(b.rec));

  EXPECT_EQ(rec.GetMode(), kRecorderPlay);
  EXPECT_EQ(rec.play_list, (std::vector<C_actor*>{first, second}));
  EXPECT_EQ(other->track, nullptr);
  ASSERT_EQ(rec.bindings.size(), 3u);  // two crates, one track without actor
  EXPECT_EQ(rec.bindings[2].actor, nullptr);
  EXPECT_NE(rec.bindings[2].track, nullptr);
  EXPECT_NE(first->track, second->track);
  EXPECT_TRUE(g_input_mode & 0x800);
  EXPECT_TRUE(g_hud.InCinemaMode());

  for (int i = 0; i < 10; ++i) Frame(50);  // 500 ms
  EXPECT_NEAR(first->frame->GetPos().x, 5.0f, 1e-4f);
  EXPECT_NEAR(second->frame->GetPos().x, 5.0f, 1e-4f);
  Y3D_camera* camera = scene->GetCamera();
  EXPECT_NEAR(camera->GetPos().x, 5.0f, 1e-4f);
  EXPECT_NEAR(camera->GetDir().y, -2.0f / std::sqrt(29.0f), 1e-4f);
  for (int i = 0; i < 12; ++i) Frame(50);
  EXPECT_NEAR(first->frame->GetPos().x, 10.0f, 1e-4f);
  EXPECT_EQ(first->track->finished, 1u);
  EXPECT_TRUE(rec.IsPlaying());
}

TEST_F(RecorderTest, AnEndKeyStopsPlaybackButFiveFramesStillReportPlaying) {
  Actor("crate");
  fixtures::RepBuilder b = CrateScene();
  b.rec.camera_keys[0].fov = kRepEndFov;
  rec.ApplyFull(std::move(b.rec));
  Frame(40);
  EXPECT_EQ(rec.GetMode(), kRecorderOff);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(rec.IsPlaying());
    Frame(40);
  }
  EXPECT_TRUE(rec.IsPlaying());
  Frame(40);
  EXPECT_FALSE(rec.IsPlaying());
  // Skip ends a playing recording at once.
  rec.ApplyFull(std::move(CrateScene().rec));
  rec.Skip();
  EXPECT_FALSE(rec.IsPlaying());
  EXPECT_GE(g_game->GetSkipFrames(), 4);
}

TEST_F(RecorderTest, EventsFireByTheRawClock) {
  Y3D_frame* lamp = AddFrame(Y3DFRAME_SOUND, "lamp");
  lamp->SetOn(true);
  fixtures::RepBuilder b;
  b.Script(0, "start").Script(100, "later").Warp(0, 0, 0.5f);
  b.rec.frame_events = {{50, 1, "lamp"}, {60, 1, "nowhere"}, {150, 0, "lamp"}};
  b.rec.subtitles = {{0, 0, 77}};
  rec.ApplyFull(std::move(b.rec));
  rec.Tick(0);  // the clock at 0: an event at 0 waits
  EXPECT_EQ(rec.script_index, -1);
  Frame(40);
  EXPECT_EQ(rec.script_index, 0);
  EXPECT_EQ(rec.subtitle_index, 1u);
  EXPECT_TRUE(lamp->IsOn());
  Frame(40);  // 80 ms: hidden; a frame that does not exist is passed over
  EXPECT_FALSE(lamp->IsOn());
  EXPECT_EQ(rec.frame_index, 1);
  Frame(40);  // 120 ms
  EXPECT_EQ(rec.script_index, 1);
  EXPECT_FALSE(lamp->IsOn());
  EXPECT_EQ(rec.frame_index, 1);
  Frame(40);
  EXPECT_TRUE(lamp->IsOn());
}

TEST_F(RecorderTest, PortraitWeights) {
  const uint32_t fade_in = kRepPortraitFadeIn, fade_out = kRepPortraitFadeOut;
  const uint32_t pic = kRepPortraitHasPicture, flag = kRepPortraitFlag;
  rec.SetMode(kRecorderOff);
  rec.portrait_keys = {{1000 | fade_in | fade_out | pic, 500.0f, 400.0f, 7, "face"},
                       {3000 | fade_in | flag, 0.0f, 1000.0f, 8, "other"},
                       {4000 | kRepPortraitHold | pic, 0.0f, 0.0f, 9, "held"},
                       {6000, 0.0f, 0.0f, 10, ""}};
  const struct {
    uint32_t clock;
    float weight;
    uint32_t value;
    const char* picture;
    uint32_t flag;
  } cases[] = {
      {700, 0.25f, 7, "face", 0},  // fading in before key 0
      {1250, 0.5f, 7, "face", 0},  // fading out after key 0
      {1800, 0.0f, 8, "", 0},      // between the fades: the next key's, at 0
      {2500, 0.5f, 8, "", 0},      // fading in before key 1
      {3200, 0.0f, 0, "", 1},      // key 1 flags without a picture
      {4500, 1.0f, 9, "held", 0},  // held
      {6500, 1.0f, 10, "", 0},     // the last key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    rec.clock = c.clock;
    rec.TickPortrait();
    EXPECT_NEAR(g_hud.speaker.weight, c.weight, 1e-5f);
    EXPECT_EQ(g_hud.speaker.value, c.value);
    EXPECT_EQ(g_hud.speaker.picture, c.picture);
    EXPECT_EQ(g_hud.speaker.flag, c.flag);
  }
  EXPECT_FLOAT_EQ(EaseInOut(0.5f, 0.0f, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(EaseInOut(0.1f, 0.2f, 0.2f), 0.03125f);
}

TEST_F(RecorderTest, UnloadGivesTheSceneBack) {
  CountingActor* door = Actor("door", kActorDoor);
  SetFramePos(door->frame, S_vector(1, 0, 0));
  fixtures::RepBuilder b;
  b.PoseTrack("door", "unk0", kActorDoor, {{0, {4, 0, 0}}, {100, {5, 0, 0}}});
  b.rec.portraits = {{0, 0, 0, 3, "face"}};
  rec.ApplyFull(std::move(b.rec));
  for (int i = 0; i < 4; ++i) Frame(40);
  EXPECT_NEAR(door->frame->GetPos().x, 5.0f, 1e-4f);
  EXPECT_EQ(g_hud.speaker.weight, 1.0f);
  rec.Unload();
  EXPECT_NEAR(door->frame->GetPos().x, 1.0f, 1e-4f);
  EXPECT_EQ(rec.GetMode(), kRecorderIdle);
  EXPECT_FALSE(rec.IsPlaying());
  EXPECT_EQ(door->track, nullptr);
  EXPECT_EQ(door->rec_flags, 0u);
  EXPECT_TRUE(rec.play_list.empty() && rec.bindings.empty() && rec.portrait_keys.empty());
  EXPECT_EQ(g_hud.speaker.weight, 0.0f);
  EXPECT_FALSE(g_input_mode & 0x800);
  EXPECT_FALSE(g_hud.InCinemaMode());
  EXPECT_GE(g_game->GetSkipFrames(), 2);
}

// Persons and enemies stand still in their own animation while a recording
// holds them; unloading lets their models run again, but not a person that
// went away meanwhile.
TEST_F(RecorderTest, UnloadGivesPersonsAndEnemiesTheirModelTimeBack) {
  auto* walker = new C_human;
  auto* guard = new C_enemy;
  auto* gone = new C_enemy;
  const struct {
    C_human* person;
    const char* frame;
    const char* track;
  } people[] = {{walker, "walker", "hum0"}, {guard, "guard", "hum1"}, {gone, "gone", "hum2"}};
  fixtures::RepBuilder b;
  for (const auto& p : people) {
    ASSERT_TRUE(p.person->SetFrame(AddFrame(Y3DFRAME_MODEL, p.frame)));
    g_game->AddActor(p.person, 0);
    b.PoseTrack(p.frame, p.track, p.person->type, {{0, {0, 0, 0}}, {100, {1, 0, 0}}});
  }
  auto time_factor = [](C_actor* a) { return static_cast<Y3D_model*>(a->GetFrame())->time_factor; };
  rec.ApplyFull(std::move(b.rec));
  ASSERT_EQ(rec.saved_states.size(), 3u);
  for (const auto& p : people) EXPECT_EQ(time_factor(p.person), 0.0f) << p.frame;
  Y3D_frame* gone_frame = people[2].person->GetFrame();
  gone_frame->AddRef();
  g_game->DeleteActor(people[2].person);
  static_cast<Y3D_model*>(gone_frame)->SetTimeFactor(0.5f);
  rec.Unload();
  EXPECT_EQ(time_factor(walker), 1.0f);
  EXPECT_EQ(time_factor(guard), 1.0f);
  EXPECT_EQ(static_cast<Y3D_model*>(gone_frame)->time_factor, 0.5f)
      << "not reached through a gone actor";
  EXPECT_TRUE(rec.saved_states.empty());
  gone_frame->Release();
}

// A key with flag bit 1 starts its span two keys on; a next key with it ends
// the span one key on. Both are held at the last key.
TEST_F(RecorderTest, CameraKeysWithBitOneTakeTheirNeighbours) {
  constexpr uint32_t kUsed = fixtures::RepBuilder::kKeyInUse;
  constexpr uint32_t kMoves =
      fixtures::RepBuilder::kKeyInUse | fixtures::RepBuilder::kKeyNeighbours;
  fixtures::RepBuilder path;  // keys 1, 2 and 4 are neighbours, not in use
  path.Camera(0, {0, 0, 0}, 1.0f, kMoves)
      .Camera(10, {5, 0, 0}, 1.0f, 0)
      .Camera(20, {10, 0, 0}, 1.0f, 0)
      .Camera(1000, {50, 0, 0}, 1.0f, kMoves)
      .Camera(1010, {30, 0, 0}, 1.0f, 0)
      .Camera(2000, {60, 0, 0}, 1.0f, kUsed);
  fixtures::RepBuilder short_path;  // the neighbour rule runs past the end
  short_path.Camera(0, {0, 0, 0}).Camera(100, {10, 0, 0}, 1.0f, kMoves).Camera(200, {20, 0, 0});
  fixtures::RepBuilder shortest;
  shortest.Camera(0, {0, 0, 0}).Camera(100, {10, 0, 0}, 1.0f, kMoves);
  const struct {
    const fixtures::RepBuilder* keys;
    uint32_t clock;
    uint32_t index;
    float x;
  } cases[] = {
      {&path, 515, 0, 20.0f},        // from key 2 (20 ms, x 10) to key 4 (1010 ms, x 30): halfway
      {&path, 1500, 3, 60.0f},       // from key 5 to key 5
      {&path, 2500, 5, 60.0f},       // after the last key
      {&short_path, 150, 1, 20.0f},  // key 3 held at key 2
      {&shortest, 50, 0, 5.0f},      // key 2 held at key 1: from key 0 to key 1
  };
  Y3D_camera* camera = scene->GetCamera();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    rec.camera_keys = c.keys->rec.camera_keys;
    rec.target_keys = {rec.camera_keys.front()};
    rec.target_keys[0].pos = S_vector(0, 0, 100);
    rec.camera_key_index = 0;
    rec.clock = c.clock;
    ASSERT_TRUE(rec.TickCamera());
    EXPECT_EQ(rec.camera_key_index, c.index);
    EXPECT_NEAR(camera->GetPos().x, c.x, 1e-4f);
  }
}

// The cut-scene's music follows the recorder's clock from its offset on:
// paused before it, put back in step when it drifts 300 ms, stopped with
// playback, and left at its end once it has played out.
TEST_F(RecorderTest, MusicKeepsInStepWithTheClock) {
  ManualClock clock{0, 0};
  SetClock(&clock);
  const std::vector<uint8_t> media = WriteMediaHeader(5000);
  data_.Write("music/cut.ogg",
              std::string_view(reinterpret_cast<const char*>(media.data()), media.size()));
  g_ysnd_driver = YSndGetDriver();
  ASSERT_EQ(g_ysnd_driver->Init(nullptr, 22050, 2, 16, kSndBase), 0);

  rec.StartMusic("music\\missing.ogg");
  EXPECT_EQ(rec.music, nullptr);
  rec.SetMusicOffset(700);
  rec.StartMusic("music\\cut.ogg");
  ASSERT_NE(rec.music, nullptr);
  EXPECT_EQ(rec.music_offset, 0) << "a new music starts at the clock's 0";
  EXPECT_EQ(rec.music->GetState(), kMediaPlaying);
  rec.SetMusicOffset(1000);
  rec.SetMode(kRecorderPlay);
  const struct {
    uint32_t advance_ms;  // the music's own time runs along
    uint32_t clock;
    int32_t state;
    uint64_t position_ms;
  } steps[] = {
      {0, 1000, kMediaPaused, 0},       // not yet
      {0, 1200, kMediaPlaying, 0},      // 200 ms out: left, and started again
      {300, 1600, kMediaPlaying, 300},  // 300 ms out: left, 301 would not be
      {0, 3000, kMediaPlaying, 2000},   // 1700 ms out: put in step
      {100, 3050, kMediaPlaying, 2100}, {2900, 6000, kMediaEnded, 5000},  // played out
      {40, 6040, kMediaEnded, 5000},                                      // not started over
      {0, 2000, kMediaPlaying, 1000},                                     // the clock went back
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.clock);
    clock.Advance(s.advance_ms);
    rec.SyncMusic(s.clock);
    EXPECT_EQ(rec.music->GetState(), s.state);
    EXPECT_EQ(rec.music->GetPosition() / 1000, s.position_ms);
  }
  rec.SetMode(kRecorderOff);
  rec.SyncMusic(2040);
  EXPECT_EQ(rec.music->GetState(), kMediaStopped);
  rec.StartMusic(nullptr);
  EXPECT_EQ(rec.music, nullptr);
  g_ysnd_driver->Release();
  g_ysnd_driver = nullptr;
  SetClock(nullptr);
}

// The developer's writer: what was recorded, with the loaded camera and
// registry, plays back from the file on another actor of the same frame name.
TEST_F(RecorderTest, SaveFullWritesTheRecordedTracksAsAPlayableRecording) {
  MemoryPlainFiles files;
  SetPlainFiles(&files);
  CountingActor* crate = Actor("crate");
  ASSERT_EQ(rec.RegisterActor(crate, 92, 0, 0), crate);
  ASSERT_NE(rec.CreateTrack(92, 0, 0, kActorPlain), nullptr);  // a track of nobody, unbound
  rec.GetOrAddAnim("walk.y3d");
  rec.camera_keys = CrateScene().rec.camera_keys;
  rec.script_events = {{40, "go"}};
  rec.SetActorMode(crate, 1);
  rec.SetMode(kRecorderRecord);
  for (int i = 0; i < 5; ++i) Frame(100);
  ASSERT_EQ(crate->track->time, 500);
  ASSERT_TRUE(rec.SaveFull("records\\saved.rep"));
  EXPECT_FALSE(rec.SaveFull(nullptr));
  rec.Unload();

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(files.ReadAll("records\\saved.rep", bytes));
  S_recording saved;
  ASSERT_EQ(ParseRecording(bytes, saved), E_rep_error::kNone);
  ASSERT_EQ(saved.tracks.size(), 1u);
  const S_rep_track& t = saved.tracks[0];
  EXPECT_EQ(t.actor_frame, "crate");
  EXPECT_EQ(t.track_name, "act0");
  EXPECT_EQ(t.end_time, 500);
  EXPECT_EQ(t.actor_type, kActorPlain);
  EXPECT_EQ(t.data.size(), 5u * 92u);
  EXPECT_EQ(saved.camera_keys.size(), 2u);
  ASSERT_EQ(saved.anims.size(), 1u);
  EXPECT_EQ(saved.anims[0].name, "walk.y3d");
  ASSERT_EQ(saved.script_events.size(), 1u);
  EXPECT_EQ(saved.script_events[0].name, "go");

  g_game->DeleteActor(crate);
  CountingActor* copy = Actor("crate");
  rec.ApplyFull(std::move(saved));
  for (int i = 0; i < 4; ++i) Frame(100);
  EXPECT_NEAR(copy->frame->GetPos().x, 4.0f, 1e-4f);
  rec.Unload();
  SetPlainFiles(nullptr);
}

TEST_F(RecorderTest, LoadTracksBindsOnlyMatchingAddedActors) {
  CountingActor* named = Actor("anyone");
  CountingActor* wrong_type = Actor("box", kActorBox);
  CountingActor* wrong_name = Actor("x");
  fixtures::RepBuilder b;
  for (const char* name : {"act0", "act1", "act2"})
    b.PoseTrack("somebody", name, kActorPlain, {{0, {2, 0, 0}}, {100, {3, 0, 0}}});
  rec.ClearAddedActors();
  rec.AddActor("act0", named);
  rec.AddActor("act1", wrong_type);
  rec.AddActor("ACT2", wrong_name);  // names compare case-sensitively
  rec.AddActor("act2", nullptr);
  rec.ApplyTracks(b.rec);
  EXPECT_NE(named->track, nullptr);
  EXPECT_EQ(wrong_type->track, nullptr);
  EXPECT_EQ(wrong_name->track, nullptr);
  EXPECT_EQ(rec.play_list, (std::vector<C_actor*>{named}));
  EXPECT_TRUE(rec.added_actors.empty());
  EXPECT_EQ(rec.GetMode(), kRecorderPlay);
  ASSERT_EQ(rec.bindings.size(), 1u);
  EXPECT_EQ(rec.bindings[0].track_name, "act0");
  EXPECT_EQ(rec.bindings[0].in_block, 0u);
  for (int i = 0; i < 4; ++i) Frame(40);
  EXPECT_NEAR(named->frame->GetPos().x, 3.0f, 1e-4f);
}

TEST_F(RecorderTest, ActorsThatGoAwayMidPlayLeaveNothingBehind) {
  CountingActor* deleted = Actor("crate");
  CountingActor* forgotten = Actor("crate");
  CountingActor* kept = Actor("crate");
  rec.ApplyFull(std::move(CrateScene().rec));
  rec.AddActor("act0", deleted);
  for (int i = 0; i < 3; ++i) Frame(40);
  // Deleted by the game: its destructor leaves the recorder.
  g_game->DeleteActor(deleted);
  EXPECT_TRUE(rec.added_actors.empty());
  // Forgotten by the mission: its track stays as a track without actor.
  mission->ForgetActor(forgotten, false);
  EXPECT_FALSE(rec.IsRegistered(forgotten));
  EXPECT_EQ(forgotten->track, nullptr);
  size_t without_actor = 0;
  for (const S_rec_binding& binding : rec.bindings) {
    EXPECT_NE(binding.actor, deleted);
    EXPECT_NE(binding.actor, forgotten);
    if (!binding.actor) {
      ++without_actor;
      EXPECT_TRUE(IsNoActorName(binding.actor_frame));
      EXPECT_NE(binding.track, nullptr);
    }
  }
  EXPECT_EQ(without_actor, 1u);
  g_game->DeleteActor(forgotten);
  for (int i = 0; i < 5; ++i) Frame(40);
  EXPECT_EQ(rec.play_list, (std::vector<C_actor*>{kept}));
  // 320 ms of 1000 on the Hermite curve without tangents.
  const float p = 0.32f;
  EXPECT_NEAR(kept->frame->GetPos().x, 10.0f * (3.0f * p * p - 2.0f * p * p * p), 1e-4f);
  rec.Unload();
}

TEST_F(RecorderTest, LoadFullReadsTheArchivesAndKeepsTheOldRecordingOnFailure) {
  CountingActor* crate = Actor("crate");
  WriteData("records/scene.rep", CrateScene().Bytes());
  std::vector<uint8_t> damaged = CrateScene().Bytes();
  damaged.pop_back();
  WriteData("records/damaged.rep", damaged);
  ASSERT_TRUE(rec.LoadFull(RecordingPath("scene").c_str()));
  EXPECT_NE(crate->track, nullptr);
  EXPECT_EQ(rec.camera_keys.size(), 2u);
  for (const char* name : {"missing", "damaged"})
    EXPECT_FALSE(rec.LoadFull(RecordingPath(name).c_str()));
  EXPECT_FALSE(rec.LoadTracks(RecordingPath("missing").c_str()));
  EXPECT_NE(crate->track, nullptr);
  EXPECT_EQ(rec.camera_keys.size(), 2u);
}

TEST_F(RecorderTest, AnimationTracksReportAWrongVersion) {
  fixtures::TckBuilder tck;
  tck.Line({0, 0, 0}, {0, 0, 2}, 5).Interval(250);
  std::vector<uint8_t> good = tck.Bytes();
  std::vector<uint8_t> old = good;
  old[0] = 3;
  WriteData("anims/walk.tck", good);
  WriteData("anims/old.tck", old);
  const int32_t walk = rec.GetOrAddAnim("walk.y3d");
  const int32_t stale = rec.GetOrAddAnim("old.y3d");
  const int32_t missing = rec.GetOrAddAnim("gone.y3d");
  const int32_t no_dot = rec.GetOrAddAnim("walk");
  EXPECT_EQ(walk, kRecFirstAnimId + 1);
  EXPECT_EQ(rec.GetOrAddAnim("WALK.Y3D"), walk);
  EXPECT_TRUE(rec.CanLoadAnimTrack(walk));
  EXPECT_FALSE(rec.CanLoadAnimTrack(stale));
  EXPECT_FALSE(rec.CanLoadAnimTrack(missing));
  EXPECT_FALSE(rec.CanLoadAnimTrack(no_dot));
  EXPECT_FALSE(rec.CanLoadAnimTrack(9999));
  // The loader itself keeps the empty track a wrong version leaves.
  S_track track;
  bool version_ok = true;
  EXPECT_TRUE(rec.LoadTCK("anims\\old.tck", track, &version_ok));
  EXPECT_FALSE(version_ok);
  EXPECT_EQ(track.length, 0u);
  EXPECT_TRUE(rec.LoadTCK("anims\\walk.tck", track, &version_ok));
  EXPECT_TRUE(version_ok);
  EXPECT_EQ(track.length, 1000u);
  EXPECT_FALSE(rec.LoadTCK("anims\\gone.tck", track));
  rec.SetAnimValue(walk, 5);
  EXPECT_EQ(rec.GetAnimValue(walk), 5);
  EXPECT_EQ(rec.GetAnimValue(stale), 0);
  EXPECT_STREQ(rec.GetAnimName(walk), "walk.y3d");
  EXPECT_EQ(rec.GetAnim(-1), nullptr);
  EXPECT_EQ(rec.GetAnim(0), nullptr);
  // The file of a registry name, found in the animation folders.
  WriteData("anims/walk.y3d", {1, 2, 3});
  g_anim_cache.AddDir("anims");
  EXPECT_EQ(rec.ResolveAnimFile(kRecAnimIdBase + walk), "anims\\walk.y3d");
  EXPECT_EQ(rec.ResolveAnimFile(kRecAnimIdBase + stale), "");
  EXPECT_EQ(rec.ResolveAnimFile(walk), "");
  EXPECT_EQ(rec.GetCallbackVersion(), 5);
}
