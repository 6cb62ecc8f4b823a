// Recording tracks: their blocks and entries, the byte counts, and the base
// actor's replay of recorded poses and animations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/framework/actor.h"
#include "game/framework/actor_world.h"
#include "game/framework/ease.h"
#include "game/framework/rec_track.h"
#include "game/presentation/recorder.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/support/world_fixture.h"

namespace {

// The game as the actor's world, but with recorded animations of the test's own.
class AnimWorld : public C_actor_world {
public:
  int32_t NewActorId() override { return g_game->NewActorId(); }
  Y3D_frame* ActorCurrentSector() override { return g_game->ActorCurrentSector(); }
  Y3D_scene* ActorScene() override { return g_game->ActorScene(); }
  void NoteActorModeChange() override {}
  void RegisterRecordedActor(C_actor* a, uint32_t s1, uint32_t s2, uint32_t s3) override {
    g_game->RegisterRecordedActor(a, s1, s2, s3);
  }
  void UnregisterRecordedActor(C_actor* a) override { g_game->UnregisterRecordedActor(a); }
  int32_t RecorderPlayTime() override { return g_game->RecorderPlayTime(); }
  Y3D_anim_set* RecordedAnim(int32_t index) override { return index == 3 ? anim : nullptr; }
  void SetRecordedCameraPose(const S_vector& p, const S_quat& r) override {
    g_game->SetRecordedCameraPose(p, r);
  }
  Y3D_anim_set* anim = nullptr;
};

class RecTrackTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    actor = std::make_unique<C_actor>();
    ASSERT_TRUE(actor->RecRegister());
    track = actor->track;
  }
  void TearDown() override {
    actor.reset();
    WorldTest::TearDown();
  }
  // Appends a pose entry at time t, x along the x axis, turned by yaw about y.
  uint8_t* Pose(int32_t t, float x, float yaw = 0.0f, uint32_t flags = 0) {
    uint8_t* entry = track->NewEntry(1);
    EXPECT_NE(entry, nullptr);
    S_rec_pose e;
    e.time = t;
    e.pos = S_vector(x, 0.0f, 0.0f);
    e.rot = S_quat::Make(S_vector(0.0f, 1.0f, 0.0f), yaw);
    e.flags = flags;
    e.Write(entry);
    track->time = t;
    return entry;
  }
  // The actor on a frame of its own in the scene.
  Y3D_frame* GiveFrame(uint32_t kind) {
    Y3D_frame* frame = AddFrame(kind, "recorded");
    actor->frame = frame;
    return frame;
  }

  std::unique_ptr<C_actor> actor;
  S_rec_track* track = nullptr;
};

TEST_F(RecTrackTest, TheFortyFifthEntryOpensASecondBlockAfterTheEndMarker) {
  for (int32_t i = 0; i < 45; ++i) Pose(i * 10, 0.0f);
  ASSERT_EQ(track->blocks.size(), 2u);
  const uint8_t* first = track->first_block;
  EXPECT_EQ(ByteReader(first + 8 + 44 * 92, 4).U32(), kRecEndMarker);
  EXPECT_EQ(S_rec_track::NextBlock(first), track->current_block);
  EXPECT_EQ(track->current, track->current_block + 8);
  EXPECT_EQ(RecEntryTime(track->current), 440);

  // Counted for saving: every entry up to the track time, and block by block.
  EXPECT_EQ(actor->GetRecordedBytes(), 45 * 92);
  EXPECT_EQ(actor->GetEntryOffset(first), 44 * 92);
  EXPECT_EQ(actor->GetEntryOffset(track->current_block), 92);
  // Saved up to the track time; a block's offset runs to the end of the
  // first entry at or after it.
  track->time = 215;
  EXPECT_EQ(actor->GetRecordedBytes(), 22 * 92);
  EXPECT_EQ(actor->GetEntryOffset(first), 23 * 92);
  track->time = 220;
  EXPECT_EQ(actor->GetRecordedBytes(), 23 * 92);
}

TEST_F(RecTrackTest, EntriesThatCannotFitAreRefusedAndADamagedTrackEndsEarly) {
  C_recorder& recorder = g_recorder;
  for (auto sizes : {std::array<uint32_t, 3>{4073, 0, 0}, std::array<uint32_t, 3>{4, 0, 0},
                     std::array<uint32_t, 3>{92, 5000, 0}, std::array<uint32_t, 3>{92, 0, 7}})
    EXPECT_EQ(recorder.CreateTrack(sizes[0], sizes[1], sizes[2], kActorPlain), nullptr);
  S_rec_track* widest = recorder.CreateTrack(4072, 16, 0, kActorPlain);  // the recorder's
  ASSERT_NE(widest, nullptr);
  C_actor refused;
  EXPECT_EQ(recorder.RegisterActor(&refused, 5000, 0, 0), nullptr);
  EXPECT_EQ(refused.track, nullptr);
  EXPECT_EQ(refused.rec_flags & kRecRegistered, 0u);

  // Kinds without an entry size have no entries.
  EXPECT_EQ(track->NewEntry(2), nullptr);
  EXPECT_EQ(track->NewEntry(4), nullptr);
  EXPECT_EQ(track->NewEntry(-1), nullptr);

  uint8_t* a = Pose(0, 1.0f);
  uint8_t* b = Pose(100, 2.0f);
  Pose(200, 3.0f);
  // A kind the track cannot walk ends every walk at that entry.
  RecSetEntryHead(b, 100, 9);
  EXPECT_EQ(actor->GetRecordedBytes(), 92);
  EXPECT_EQ(actor->GetEntryOffset(track->first_block), 92);
  uint8_t* from = nullptr;
  uint8_t* to = nullptr;
  ASSERT_TRUE(track->FindBracket(150, &from, &to));
  EXPECT_EQ(from, a);
  EXPECT_EQ(to, a);
  // Nor is a new entry placed after a newest entry of such a kind.
  RecSetEntryHead(track->current, 200, 7);
  EXPECT_EQ(track->NewEntry(1), nullptr);
}

TEST_F(RecTrackTest, LookupsAndSeeksFollowTheRecordedPoses) {
  GiveFrame(Y3DFRAME_DUMMY);
  const float quarter = kMathPi / 2.0f;
  Pose(100, 0.0f);
  uint8_t* held = Pose(200, 10.0f, quarter, kRecHold);
  Pose(300, 20.0f, quarter);
  struct Case {
    int32_t t;
    float recorded_x;  // GetRecordedPos: the hold flag is not looked at
    float seek_x;      // ReplaySeek: a held entry stays until the next
  };
  const Case cases[] = {
      {50, 0.0f, 0.0f},                        // before the first entry: the first pose
      {100, 0.0f, 0.0f},   {150, 5.0f, 5.0f},  // halfway on the curve
      {250, 15.0f, 10.0f},                     // held
      {400, 20.0f, 20.0f},                     // after the last entry: the last pose
  };
  for (const Case& c : cases) {
    S_vector p;
    actor->GetRecordedPos(c.t, &p);
    EXPECT_NEAR(p.x, c.recorded_x, 1e-4f) << c.t;
    EXPECT_TRUE(actor->ReplaySeek(c.t));
    EXPECT_NEAR(actor->frame->GetPos().x, c.seek_x, 1e-4f) << c.t;
  }
  // The rotation of a lookup: a plain slerp, halfway at 150.
  S_quat q;
  actor->GetRecordedRot(150, &q);
  const S_vector x = S_vector(1.0f, 0.0f, 0.0f).RotateByMatrix(q.RotationMatrix());
  EXPECT_NEAR(std::atan2(x.z, x.x), quarter / 2.0f, 1e-4f);

  // Easing out of the first entry slows the start of the way.
  S_rec_pose first = S_rec_pose::Read(track->first_block + 8);
  first.pos_ease_out = 1.0f;
  first.Write(track->first_block + 8);
  S_vector p;
  actor->GetRecordedPos(150, &p);
  EXPECT_NEAR(p.x, 10.0f * 0.15625f, 1e-4f);  // the curve at 0.25 instead of 0.5
  (void)held;
}

TEST_F(RecTrackTest, ATrackWithoutBlocksReplaysNothing) {
  Y3D_frame* frame = GiveFrame(Y3DFRAME_DUMMY);
  SetFramePos(frame, S_vector(7.0f, 0.0f, 0.0f));
  S_vector p(1.0f, 1.0f, 1.0f);
  S_quat q(1.0f, 0.0f, 0.0f, 0.0f);
  actor->GetRecordedPos(100, &p);
  actor->GetRecordedRot(100, &q);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(q.w, 0.0f);
  EXPECT_TRUE(actor->ReplaySeek(100));
  EXPECT_EQ(frame->GetPos().x, 7.0f);
  EXPECT_EQ(actor->GetRecordedBytes(), 0);
}

TEST_F(RecTrackTest, AReplayStepDrivesTheFrameAndTheCameraThatFollowsIt) {
  Y3D_frame* frame = GiveFrame(Y3DFRAME_DUMMY);
  Y3D_camera* camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
  camera->LinkTo(scene->GetPrimarySector());
  scene->SetCamera(camera);
  camera->Release();
  uint8_t* a = Pose(100, 0.0f, 0.0f, kRecCameraFollows);
  uint8_t* b = Pose(200, 10.0f);
  track->current = a;
  track->next = b;
  g_recorder.play_time = 150;
  actor->ReplayStep(16);
  EXPECT_NEAR(frame->GetWorldPos().x, 5.0f, 1e-4f);
  EXPECT_NEAR(camera->GetWorldPos().x, 5.0f, 1e-4f);

  // A seek does not move the camera: it hands the pose to the recorder.
  SetFramePos(camera, S_vector(0.0f, 0.0f, 0.0f));
  camera->Update();
  actor->ReplaySeek(150);
  EXPECT_EQ(camera->GetWorldPos().x, 0.0f);
  EXPECT_EQ(g_recorder.camera_pose_pending, 1);
  EXPECT_NEAR(g_recorder.camera_pos.x, 5.0f, 1e-4f);
}

TEST_F(RecTrackTest, ARecordedAnimationPlaysFromItsStartStep) {
  AnimWorld world;
  Y3D_anim_set* set = new Y3D_anim_set;
  world.anim = set;
  SetActorWorld(&world);
  Y3D_model* model = static_cast<Y3D_model*>(GiveFrame(Y3DFRAME_MODEL));
  struct Case {
    uint32_t length;
    bool loops;
    int32_t time;
    uint32_t mode;
  };
  // Start step 10 (400 ms), replayed 1000 ms after the entry.
  for (const Case& c : {Case{1000, true, 400, 2}, Case{3000, false, 1400, 1}}) {
    set->SetLength(c.length);
    const uint32_t flags = kRecHasAnim | (c.loops ? kRecAnimLoops : 0u) | 3u | (10u << 16);
    track->current = Pose(500, 0.0f, 0.0f, flags);
    actor->ReplayAnim(1500);
    EXPECT_EQ(model->GetAnimation(0), set);
    EXPECT_EQ(model->GetAnimTime(0), c.time) << c.length;
    EXPECT_EQ(set->play_mode, c.mode);
  }
  SetActorWorld(g_game);
  model->StopAnimation(0);
  set->Release();
}

TEST(EaseInOut, SpeedsUpAndSlowsDownOverItsLengths) {
  struct Case {
    float u, ease_out, ease_in, weight;
  };
  const Case cases[] = {
      {0.5f, 0.0f, 0.0f, 0.5f},    {0.3f, 0.0005f, 0.0004f, 0.3f},  // too short to ease
      {0.25f, 0.5f, 0.5f, 0.125f}, {0.75f, 0.5f, 0.5f, 0.875f},
      {0.5f, 1.0f, 1.0f, 0.5f},  // lengths past 1 are scaled down
      {0.5f, 1.0f, 0.0f, 0.25f},   {0.0f, 0.5f, 0.5f, 0.0f},
      {1.0f, 0.5f, 0.5f, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EaseInOut(c.u, c.ease_out, c.ease_in), c.weight, 1e-6f) << c.u << " " << c.ease_out;
}

}  // namespace
