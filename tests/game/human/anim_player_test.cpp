// The animation player on the engine's 8-stage model: which stage an
// animation goes to, the cross-fade's weights and timing, play-once stages,
// the root carried along motion tracks and over their seams, the lift, and
// the overlay's ramps. Animation sets and tracks are files the test writes.
#include "game/human/anim_player.h"

#include <gtest/gtest.h>

#include <string>

#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tests/support/archive_dir.h"
#include "tests/support/tck_builder.h"
#include "tests/support/vector_expect.h"

namespace {

using fixtures::ExpectVectorNear;

class AnimPlayerTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    g_anim_cache.AddDir("Anims");
    model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  }
  void TearDown() override {
    model->Release();
    DataRootTest::TearDown();
  }

  // An animation set of that length, with a "blnd" track starting at blnd.
  void WriteAnim(const char* name, uint32_t length, const S_vector* blnd = nullptr) {
    Y3D_writer w("anim");
    w.Root().Set("length", {static_cast<int32_t>(length)});
    if (blnd) w.Root().Block("track", {"blnd"}).Set("pos", {0, blnd->x, blnd->y, blnd->z});
    const std::string text = w.Text();
    Write(std::string("Anims\\") + name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A set and its track: 1000 ms, every 250 ms, along a line.
  void WriteWalk(const char* stem, const S_vector& from, const S_vector& to) {
    WriteAnim((std::string(stem) + ".y3d").c_str(), 1000);
    fixtures::TckBuilder b;
    b.Line(from, to, 5).Interval(250);
    Write(std::string("anims\\") + stem + ".tck", b.Bytes());
  }
  static S_play_params Params(const char* file, bool motion = false, bool carry = false) {
    S_play_params p;
    p.file = file;
    p.use_motion = p.load_motion = motion ? 1 : 0;
    p.continue_motion = carry ? 1 : 0;
    return p;
  }
  Y3D_anim_set* Set(const char* name) {
    Y3D_anim_set* set = nullptr;
    g_anim_cache.Get(name, &set, nullptr, nullptr);
    return set;
  }
  std::string StageFile(int32_t stage) const {
    const Y3D_anim_set* s = model->GetAnimation(stage);
    return s ? s->GetFileName() : "";
  }
  // The owner's frame: the player, then the engine moves the stages on.
  int32_t Frame(int32_t dt) {
    const int32_t result = player.Update(dt);
    model->Tick(dt);
    return result;
  }

  Y3D_model* model = nullptr;
  C_anim_player player;
};

TEST_F(AnimPlayerTest, UnboundAndSuspendedPlayers) {
  WriteAnim("a.y3d", 500);
  EXPECT_FALSE(player.Play(Params("a.y3d")));
  EXPECT_EQ(player.Update(16), 2);
  player.BindFrame(model);
  player.suspended = 1;
  EXPECT_TRUE(player.Play(Params("a.y3d")));
  EXPECT_EQ(model->GetAnimation(0), nullptr);
  EXPECT_EQ(player.Update(16), 0);
  EXPECT_FALSE(player.IsBusy());
  player.suspended = 0;
  EXPECT_FALSE(player.Play(Params("none.y3d")));
}

TEST_F(AnimPlayerTest, NewAnimationsCrossFadeOnTheFreeStage) {
  for (const char* n : {"a.y3d", "b.y3d", "c.y3d"}) WriteAnim(n, 2000);
  player.BindFrame(model);
  ASSERT_TRUE(player.Play(Params("a.y3d")));
  EXPECT_EQ(StageFile(0), "Anims\\a.y3d");
  EXPECT_EQ(model->GetAnimWeight(0), 1.0f);
  EXPECT_FALSE(player.IsBusy());

  ASSERT_TRUE(player.Play(Params("b.y3d")));
  EXPECT_EQ(StageFile(1), "Anims\\b.y3d");
  EXPECT_EQ(player.main_stage, 1);
  EXPECT_EQ(model->GetAnimWeight(0), 0.95f);
  EXPECT_EQ(model->GetAnimWeight(1), 0.05f);
  EXPECT_TRUE(player.IsBusy());
  // 0.95 of weight at 4 per second: 237.5 ms.
  Frame(237);
  EXPECT_EQ(player.fading, 1);
  EXPECT_NEAR(model->GetAnimWeight(1), 0.998f, 1e-5f);
  Frame(1);
  EXPECT_EQ(player.fading, 0);
  EXPECT_EQ(model->GetAnimation(0), nullptr);
  EXPECT_EQ(model->GetAnimWeight(1), 1.0f);

  // Stage 0 is free again: the next one fades in there.
  ASSERT_TRUE(player.Play(Params("c.y3d")));
  EXPECT_EQ(StageFile(0), "Anims\\c.y3d");
  EXPECT_EQ(player.main_stage, 0);
  EXPECT_EQ(model->GetAnimWeight(0), 0.05f);
  EXPECT_EQ(player.fade_rate, 4.0f);
}

TEST_F(AnimPlayerTest, APlayDuringAFadeDropsTheWeakerStage) {
  for (const char* n : {"a.y3d", "b.y3d", "c.y3d"}) WriteAnim(n, 2000);
  struct Case {
    float weight0;
    const char* kept;  // on the stage that stays
    int32_t kept_stage;
    int32_t new_stage;
  } cases[] = {
      {0.5f, "Anims\\b.y3d", 1, 0},   // an even split drops stage 0
      {0.55f, "Anims\\a.y3d", 0, 1},  // stage 0 is the stronger
      {0.2f, "Anims\\b.y3d", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight0);
    player.BindFrame(model);
    player.StopAll();
    ASSERT_TRUE(player.Play(Params("a.y3d")));
    ASSERT_TRUE(player.Play(Params("b.y3d")));
    player.weight0 = c.weight0;
    ASSERT_TRUE(player.Play(Params("c.y3d")));
    EXPECT_EQ(StageFile(c.kept_stage), c.kept);
    EXPECT_EQ(StageFile(c.new_stage), "Anims\\c.y3d");
    EXPECT_EQ(player.main_stage, c.new_stage);
  }
}

TEST_F(AnimPlayerTest, PlayOnceStagesAreFreedWhenTheyEnd) {
  WriteAnim("once.y3d", 500);
  WriteAnim("loop.y3d", 500);
  player.BindFrame(model);
  // The first animation of an empty player is freed like any other.
  S_play_params once = Params("once.y3d");
  once.once = 1;
  ASSERT_TRUE(player.Play(once));
  EXPECT_EQ(player.stage0_once, 1);
  Frame(499);
  Frame(2);  // the engine ends it
  EXPECT_NE(model->GetAnimation(0), nullptr);
  Frame(0);
  EXPECT_EQ(model->GetAnimation(0), nullptr);
  EXPECT_EQ(player.stage0_on, 0);

  ASSERT_TRUE(player.Play(Params("loop.y3d")));
  Frame(1200);
  EXPECT_NE(model->GetAnimation(0), nullptr);
  EXPECT_EQ(model->GetAnimation(0)->play_mode, 2u);
}

TEST_F(AnimPlayerTest, StartPositionAndStageSync) {
  WriteAnim("a.y3d", 1000);
  WriteAnim("b.y3d", 3000);
  player.BindFrame(model);
  S_play_params p = Params("a.y3d");
  p.start_fraction = 0.25f;
  ASSERT_TRUE(player.Play(p));
  EXPECT_EQ(model->GetAnimTime(0), 250);
  // A pending fraction overrides the call's.
  player.start_fraction = 0.5f;
  p.file = "b.y3d";
  ASSERT_TRUE(player.Play(p));
  EXPECT_EQ(model->GetAnimTime(1), 1500);
  EXPECT_EQ(player.start_fraction, -1.0f);
  int32_t time = 0, length = 0;
  player.GetTime(&time, &length);
  EXPECT_EQ(time, 1500);
  EXPECT_EQ(length, 3000);

  // Stage 0 (a, at 250 of 1000) sets the relative time of stage 1.
  player.SyncStage(0, 1);
  EXPECT_EQ(model->GetAnimTime(1), 750);
  // Nothing from an empty stage.
  player.SyncStage(5, 1);
  EXPECT_EQ(model->GetAnimTime(1), 750);
}

TEST_F(AnimPlayerTest, TheRootFollowsTheTrackTurnedByTheFigure) {
  WriteWalk("walk1", {0, 0, 0}, {0, 0, 2});
  model->pos = S_vector(10, 0, 5);
  model->rot = S_quat::Make(S_vector(0, 1, 0), kMathPi);
  model->flags = (model->flags & ~Y3DFF_ROT_WRITTEN_CLEAR) | Y3DFF_ROT_WRITTEN_SET;
  player.BindFrame(model);
  ASSERT_TRUE(player.Play(Params("walk1.y3d", true)));
  EXPECT_GE(player.CurrentMotion(), 0);
  EXPECT_EQ(model->GetAnimation(0)->play_mode, 1u);  // a motion always plays once
  EXPECT_EQ(Frame(500), 0);
  ExpectVectorNear(model->GetPos(), {10, 0, 4}, 1e-4f);
  // The last 250 ms report 1, and so does the end until another motion.
  EXPECT_EQ(Frame(250), 0);
  EXPECT_EQ(Frame(1), 1);
  EXPECT_EQ(Frame(1000), 1);
  ExpectVectorNear(model->GetPos(), {10, 0, 3}, 1e-4f);
  EXPECT_TRUE(player.IsBusy());
}

TEST_F(AnimPlayerTest, AScaledMotionAndTheRootOfActorsAndRecords) {
  WriteWalk("side", {0, 0, 0}, {1, 0, 0});
  fixtures::TckBuilder turning;
  turning.Line({0, 0, 0}, {0, 0, 1}, 5).Interval(250).Facing({1, 0, 0});
  Write("anims\\turn.tck", turning.Bytes());
  WriteAnim("turn.y3d", 1000);

  const S_vector twice(2, 1, 1);
  S_play_params p = Params("side.y3d", true);
  p.scale = &twice;
  player.BindFrame(model);
  ASSERT_TRUE(player.Play(p));
  Frame(1000);
  ExpectVectorNear(model->GetPos(), {2, 0, 0}, 1e-4f);

  C_actor actor;
  actor.frame = model;
  player.BindActor(&actor);
  ASSERT_TRUE(player.Play(Params("turn.y3d", true)));
  Frame(500);
  ExpectVectorNear(actor.GetPos(), {2, 0, 0.5f}, 1e-4f);
  ExpectVectorNear(actor.GetDir(), {1, 0, 0}, 1e-4f);
  actor.frame = nullptr;

  S_anim_record record;
  record.frame = model;
  player.BindRecord(&record);
  ASSERT_TRUE(player.Play(Params("turn.y3d", true)));
  Frame(1000);
  ExpectVectorNear(record.pos, {2, 0, 1}, 1e-4f);
  ExpectVectorNear(record.dir, {1, 0, 0}, 1e-4f);
}

TEST_F(AnimPlayerTest, ACarriedMotionBlendsOutAndTheNextStartsAtItsEnd) {
  WriteWalk("walk1", {0, 0, 0}, {0, 0, 2});
  // A track whose root starts half a metre in: the seam takes that back.
  WriteWalk("walk2", {0, 0, 0.5f}, {0, 0, 2.5f});
  struct Case {
    const char* second;
    int32_t before;  // ms of the first motion played
    S_vector at_switch_plus_100;
    S_vector at_end;
  } cases[] = {
      // 200 ms left: blended over them, from (0, 0, 1.6) into the next,
      // which starts at the first one's end.
      {"walk1.y3d", 800, {0, 0, 2.0f}, {0, 0, 4}},
      {"walk2.y3d", 800, {0, 0, 2.0f}, {0, 0, 4}},
      // 50 ms left: no blend; the next starts where the root is.
      {"walk1.y3d", 950, {0, 0, 2.1f}, {0, 0, 3.9f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.second) + " after " + std::to_string(c.before));
    model->pos = S_vector(0, 0, 0);
    model->flags = (model->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
    player.BindFrame(model);
    player.StopAll();
    ASSERT_TRUE(player.Play(Params("walk1.y3d", true)));
    Frame(c.before);
    ASSERT_TRUE(player.Play(Params(c.second, true, true)));
    EXPECT_EQ(player.prev_motion >= 0, c.before == 800);
    Frame(100);
    ExpectVectorNear(model->GetPos(), c.at_switch_plus_100, 1e-4f);
    for (int i = 0; i < 10; ++i) Frame(100);
    ExpectVectorNear(model->GetPos(), c.at_end, 1e-4f);
    EXPECT_EQ(player.prev_motion, -1);
    EXPECT_EQ(player.seam_on, 0);
  }
}

TEST_F(AnimPlayerTest, ASeamIntoAnAnimationWithoutTrackUsesItsBlendTrack) {
  WriteWalk("walk1", {0, 0, 0}, {0, 0, 2});
  const S_vector blnd(0, 0, 0.4f);
  WriteAnim("stand.y3d", 1000, &blnd);
  player.BindFrame(model);
  ASSERT_TRUE(player.Play(Params("walk1.y3d", true)));
  Frame(800);
  ASSERT_TRUE(player.Play(Params("stand.y3d", true, true)));
  EXPECT_EQ(player.CurrentMotion(), -1);
  ExpectVectorNear(player.seam_offset, {0, 0, -0.4f}, 1e-4f);
  // The old motion runs out to its end (2) while the seam takes 0.4 back;
  // once both are done the root stays put.
  Frame(100);
  ExpectVectorNear(model->GetPos(), {0, 0, 1.6f}, 1e-4f);
  Frame(100);
  ExpectVectorNear(model->GetPos(), {0, 0, 1.6f}, 1e-4f);
  for (int i = 0; i < 5; ++i) Frame(100);
  ExpectVectorNear(model->GetPos(), {0, 0, 1.6f}, 1e-4f);
}

TEST_F(AnimPlayerTest, AMissingSetAfterAFoundTrackKeepsTheTrack) {
  WriteAnim("a.y3d", 1000);
  fixtures::TckBuilder b;
  b.Line({0, 0, 0}, {0, 0, 1}, 5).Interval(250);
  Write("anims\\ghost.tck", b.Bytes());
  player.BindFrame(model);
  ASSERT_TRUE(player.Play(Params("a.y3d")));
  EXPECT_FALSE(player.Play(Params("ghost.y3d", true)));
  EXPECT_GE(player.CurrentMotion(), 0);
  EXPECT_EQ(StageFile(0), "Anims\\a.y3d");
  Frame(500);
  ExpectVectorNear(model->GetPos(), {0, 0, 0.5f}, 1e-4f);
  // Only cached tracks without load_motion.
  S_play_params cached = Params("a.y3d", true);
  cached.load_motion = 0;
  Write("anims\\a.tck", b.Bytes());
  ASSERT_TRUE(player.Play(cached));
  EXPECT_EQ(player.CurrentMotion(), -1);
}

TEST_F(AnimPlayerTest, AMotionTheCacheDroppedIsNoLongerFollowed) {
  WriteWalk("kept", {0, 0, 0}, {0, 0, 1});
  WriteWalk("walk1", {0, 0, 0}, {0, 0, 2});
  WriteWalk("other", {0, 0, 0}, {5, 0, 0});
  LoadMotionFile("kept.tck");
  g_motion_keep_count = 1;
  player.BindFrame(model);
  ASSERT_TRUE(player.Play(Params("walk1.y3d", true)));
  ASSERT_EQ(player.CurrentMotion(), 1);
  Frame(500);
  // The mission ends; the next one loads another track into the same place.
  TrimMotionCache();
  ASSERT_EQ(LoadMotionFile("other.tck"), 1);
  EXPECT_EQ(player.CurrentMotion(), -1);
  EXPECT_FALSE(player.IsBusy());
  EXPECT_EQ(Frame(500), 0);
  ExpectVectorNear(model->GetPos(), {0, 0, 1}, 1e-4f);
  // Carrying over from the dropped motion starts afresh.
  ASSERT_TRUE(player.Play(Params("walk1.y3d", true, true)));
  EXPECT_EQ(player.prev_motion, -1);
}

TEST_F(AnimPlayerTest, LiftRisesOverTheLiftStage) {
  WriteWalk("climb", {0, 0, 0}, {0, 0, 0});
  WriteAnim("short.y3d", 200);
  WriteAnim("long.y3d", 1240);
  struct Case {
    const char* stage_anim;
    uint8_t falling;
    int32_t at;
    float y;
  } cases[] = {
      {"long.y3d", 0, 500, 0.5f},
      {"long.y3d", 1, 500, 0.5f},
      {"long.y3d", 0, 1200, 1.0f},  // capped
      {"long.y3d", 1, 1200, 0.0f},
      // No longer than the margin: the whole lift at once.
      {"short.y3d", 0, 100, 1.0f},
      {"short.y3d", 1, 100, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stage_anim) + " " + std::to_string(c.at));
    model->pos = S_vector(0, 0, 0);
    model->flags = (model->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
    player.BindFrame(model);
    player.StopAll();
    ASSERT_TRUE(player.Play(Params("climb.y3d", true)));
    Y3D_anim_set* set = Set(c.stage_anim);
    model->SetAnimation(set, 3, 0.0f, 2);
    set->Release();
    model->SetAnimTime(3, c.at);
    player.lift = 1.0f;
    player.lift_falling = c.falling;
    player.lift_stage = 3;
    player.Update(0);
    EXPECT_NEAR(model->GetPos().y, c.y, 1e-5f);
  }
}

TEST_F(AnimPlayerTest, OverlaysRampAndPlayOnceOnesFadeOutBeforeTheirEnd) {
  WriteAnim("aim.y3d", 1000);
  WriteAnim("flinch.y3d", 200);
  player.BindFrame(model);
  struct Case {
    const char* file;
    int32_t fades_after;
  } cases[] = {{"flinch.y3d", 100}, {"aim.y3d", 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Y3D_anim_set* set = Set(c.file);
    player.PlayOverlay(set, 1.0f, 20.0f, 1);
    set->Release();
    EXPECT_EQ(player.overlay_item, -1);
    EXPECT_EQ(model->GetAnimWeight(2), 0.0f);
    EXPECT_TRUE(player.IsBusy());
    Frame(c.fades_after - 1);
    EXPECT_EQ(model->GetAnimWeight(2), 1.0f);  // reached the target and held
    EXPECT_GT(player.overlay_rate, 0.0f);
    Frame(1);
    EXPECT_EQ(player.overlay_rate, -4.0f);
    EXPECT_EQ(player.overlay_once, 0);
    // A quarter second per unit of weight.
    Frame(240);
    EXPECT_NE(model->GetAnimation(2), nullptr);
    Frame(10);
    EXPECT_EQ(model->GetAnimation(2), nullptr);
    EXPECT_EQ(player.overlay_on, 0);
  }

  // A looping overlay at once, stopped at once.
  Y3D_anim_set* set = Set("aim.y3d");
  player.PlayOverlay(set, 0.6f, 0.0f, 0);
  set->Release();
  EXPECT_EQ(model->GetAnimWeight(2), 0.6f);
  EXPECT_FALSE(player.IsBusy());
  Frame(5000);
  EXPECT_NE(model->GetAnimation(2), nullptr);
  player.overlay_item = 7;
  player.StopOverlay(0.0f);
  EXPECT_EQ(model->GetAnimation(2), nullptr);
  EXPECT_EQ(player.overlay_item, -1);
}

TEST_F(AnimPlayerTest, AFadedOutOverlayPutsAPendingWeaponAway) {
  WriteAnim("holster.y3d", 500);
  struct Case {
    int32_t type;
    uint8_t put_away;  // what remains of the pending flag
  } cases[] = {{kActorEnemy, 0}, {kActorPlayer, 0}, {kActorHuman, 1}};
  for (const Case& c : cases) {
    C_human human;
    human.type = c.type;
    human.frame = model;
    human.weapon.putting_away = 1;
    player.BindActor(&human);
    Y3D_anim_set* set = Set("holster.y3d");
    player.PlayOverlay(set, 1.0f, 0.0f, 0);
    set->Release();
    player.StopOverlay(4.0f);
    Frame(260);
    EXPECT_EQ(player.overlay_on, 0);
    EXPECT_EQ(human.weapon.putting_away, c.put_away) << c.type;
    human.frame = nullptr;
    player.BindFrame(nullptr);
  }
}

}  // namespace
