// The recorder: track names, modes and lists, the warped clock, a test
// recording played through (camera path, portraits, events, shared and
// actor-less tracks), unloading, partial loads, actors going away mid-play,
// and the animation tracks' files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/framework/actor.h"
#include "game/framework/ease.h"
#include "game/framework/rec_track.h"
#include "game/framework/resource_cache.h"
#include "game/human/input_mode.h"
#include "game/presentation/recorder.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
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
