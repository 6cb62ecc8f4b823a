// Corpse settling: the fitting steps on a tree with a wall, a ledge over a
// 30 m drop, and the step-by-step move.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/tree_klz_builder.h"

namespace {

// A ledge (top at y 0) for x below 0 with a wall standing on it at x 1..3
// for z above 5; ground 30 m lower for x above 0 and z below 20.
class HumanSettleTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder tree;
    tree.AddBox(S_vector(-10, -1, -10), S_vector(0, 0, 30));
    tree.AddBox(S_vector(-10, 0, 5), S_vector(-8, 3, 30));  // the wall, x -10..-8
    tree.Floor(0, -10, 10, 20, -30.0f);
    Load(tree.Bytes());
    body_ = AddFrame(Y3DFRAME_DUMMY, "body");
  }
  void Place(const S_vector& at) {
    SetFramePos(body_, at);
    body_->Update();
  }
  Y3D_frame* body_ = nullptr;
};

TEST_F(HumanSettleTest, AHeadInAWallIsPushedOutByItsDepthAndThirtyCentimetres) {
  Place(S_vector(-6.8f, 0.0f, 10.0f));
  const S_vector head(-1.4f, 0.1f, 0.0f);  // 0.2 m into the wall's face at x -8
  ASSERT_TRUE(C_human::PushBodyOutOfWalls(body_, &head, 1));
  EXPECT_TRUE(fixtures::VecNear(body_->GetPos(), S_vector(-6.3f, 0.0f, 10.0f)));
  // Out of the wall nothing moves.
  EXPECT_FALSE(C_human::PushBodyOutOfWalls(body_, &head, 1));
}

TEST_F(HumanSettleTest, FeetOverALedgeArePulledBackAndADropIsFollowedDown) {
  struct Case {
    const char* name;
    S_vector at;
    bool moved;
    S_vector to;
  } cases[] = {
      // Neck and pelvis on the ledge, feet over the drop: back by feet to pelvis.
      {"ledge", S_vector(-1.0f, 0.0f, 0.0f), true, S_vector(-2.5f, 0.0f, 0.0f)},
      // Everything on the ledge: nothing moves.
      {"ground", S_vector(-4.0f, 0.0f, 0.0f), false, S_vector(-4.0f, 0.0f, 0.0f)},
      // Everything over the drop: lowered to the ground 30.1 m below.
      {"drop", S_vector(4.0f, 0.0f, 0.0f), true, S_vector(4.0f, -30.1f, 0.0f)},
      // Over the drop with no ground within 50 m: stays.
      {"void", S_vector(4.0f, 0.0f, 25.0f), false, S_vector(4.0f, 0.0f, 25.0f)},
  };
  const S_vector neck(-1.0f, 0.1f, 0.0f), base(0.0f, 0.1f, 0.0f), feet(1.5f, 0.1f, 0.0f);
  for (const Case& c : cases) {
    Place(c.at);
    EXPECT_EQ(C_human::LowerBodyToGround(body_, neck, base, feet), c.moved) << c.name;
    EXPECT_TRUE(fixtures::VecNear(body_->GetPos(), c.to, 1e-3f)) << c.name;
  }
}

TEST_F(HumanSettleTest, AlignLiftsOntoTheGroundAndStepsMoveOverTheTotal) {
  Place(S_vector(-4.0f, 0.4f, 0.0f));
  const S_vector points[] = {S_vector(0, 0, 1), S_vector(0, 0, -1)};
  C_human::AlignBodyToGround(body_, points, 2);
  EXPECT_NEAR(body_->GetPos().y, 0.0f, 1e-4f);
  EXPECT_TRUE(fixtures::VecNear(body_->GetDir(), S_vector(0, 0, 1)));

  C_human h;
  Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "corpse");
  ASSERT_TRUE(h.SetFrame(model));
  h.body.settle_vectors[0] = S_vector(1, 0, 0);
  h.body.settle_vectors[1] = S_vector(0, 0, 3);
  h.body.settle_words[0] = 0;
  h.body.settle_words[1] = -1;  // no fitting: never moved
  h.StepCorpseSettle(100);
  EXPECT_TRUE(fixtures::VecNear(model->GetPos(), S_vector(0, 0, 0)));
  h.body.settle_words[1] = 300;
  h.StepCorpseSettle(100);
  EXPECT_TRUE(fixtures::VecNear(model->GetPos(), S_vector(1, 0, 1)));
  h.StepCorpseSettle(500);  // never past the end
  EXPECT_TRUE(fixtures::VecNear(model->GetPos(), S_vector(1, 0, 3)));
  EXPECT_EQ(h.body.settle_words[0], 300);
}

TEST_F(HumanSettleTest, StartFitsTheKeyJointsOrNothingWithoutThem) {
  struct Case {
    const char* name;
    bool neck;
    S_vector at;
    int32_t total;
    S_vector to;
  } cases[] = {
      // No "neck": not fitted, never moved.
      {"no neck", false, S_vector(-4.0f, -0.4f, 0.0f), -1, S_vector(-4.0f, -0.4f, 0.0f)},
      // Sunk 0.4 m into the ledge, no death animation: lifted at once.
      {"sunk", true, S_vector(-4.0f, -0.4f, 0.0f), 1, S_vector(-4.0f, 0.0f, 0.0f)},
      // 1.5 m below the ledge's top: a lift above a metre is dropped.
      {"deep", true, S_vector(-4.0f, -1.5f, 0.0f), 1, S_vector(-4.0f, -1.5f, 0.0f)},
  };
  for (const Case& c : cases) {
    C_human h;
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, c.name);
    SetFramePos(model, c.at);
    model->Update();
    const struct {
      const char* joint;
      S_vector at;
    } joints[] = {{"neck", S_vector(0, 0, 0.8f)},
                  {"r_foot", S_vector(0.2f, 0, -0.8f)},
                  {"l_foot", S_vector(-0.2f, 0, -0.8f)},
                  {"base", S_vector(0, 0, 0)}};
    for (const auto& j : joints) {
      if (!c.neck && std::string(j.joint) == "neck") continue;
      Y3D_frame* f = AddFrame(Y3DFRAME_JOINT, j.joint, model);
      SetFramePos(f, j.at);
      f->Update();
    }
    ASSERT_TRUE(h.SetFrame(model));
    h.StartCorpseSettle();
    EXPECT_EQ(h.body.corpse_settling, 1) << c.name;
    EXPECT_EQ(h.body.settle_words[1], c.total) << c.name;
    h.StepCorpseSettle(100);
    EXPECT_TRUE(fixtures::VecNear(model->GetPos(), c.to, 1e-3f)) << c.name;
  }
}

// With its death animation a body is fitted in the animation's last pose and
// moves over a third of its length: here the last frame puts the head 0.2 m
// into the wall, which the standing pose keeps clear of.
TEST_F(HumanSettleTest, TheDeathAnimationsLastFrameIsFittedAndSetsTheSteps) {
  Y3D_writer w("anim");
  w.Root().Set("length", {301}).Set("mode", {1});
  w.Root()
      .Block("track", {"neck"})
      .Set("pos", {0, 0.0f, 0.1f, 0.8f})
      .Set("pos", {300, -1.4f, 0.1f, 0.0f});
  data_.Write("Anims/die.y3d", w.Text());
  g_anim_cache.AddDir("Anims");
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    C_human h;
    auto* model =
        static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, animated ? "dying" : "standing"));
    SetFramePos(model, S_vector(-6.8f, 0.0f, 10.0f));
    model->Update();
    const struct {
      const char* joint;
      S_vector at;
    } joints[] = {{"neck", S_vector(0, 0.1f, 0.8f)},
                  {"r_foot", S_vector(0.2f, 0.1f, -0.8f)},
                  {"l_foot", S_vector(-0.2f, 0.1f, -0.8f)},
                  {"base", S_vector(0, 0.1f, 0)}};
    for (const auto& j : joints) {
      Y3D_frame* f = AddFrame(Y3DFRAME_JOINT, j.joint, model);
      SetFramePos(f, j.at);
      f->Update();
      model->AddPart(f);
    }
    ASSERT_TRUE(h.SetFrame(model));
    if (animated) h.anim.anim_file = "die.y3d";
    h.StartCorpseSettle();
    EXPECT_EQ(model->HasAnimation(3), 0u) << "the pose stage is let go";
    if (!animated) {  // clear of the wall: fitted where it lies, at once
      EXPECT_EQ(h.body.settle_words[1], 1);
      EXPECT_TRUE(fixtures::VecNear(model->GetPos(), S_vector(-6.8f, 0.0f, 10.0f), 1e-4f));
      continue;
    }
    EXPECT_EQ(h.body.settle_words[1], 100);
    EXPECT_TRUE(fixtures::VecNear(h.body.settle_vectors[1], S_vector(0.5f, 0.0f, 0.0f), 1e-4f));
    const struct {
      int32_t ms;
      float x;
    } steps[] = {{0, -6.8f}, {50, -6.55f}, {50, -6.3f}, {50, -6.3f}};
    for (const auto& st : steps) {
      h.StepCorpseSettle(st.ms);
      EXPECT_NEAR(model->GetPos().x, st.x, 1e-4f) << h.body.settle_words[0];
    }
  }
}

// A settling body in a crawl state follows its position, and the facing of a
// crawl track that carries one.
TEST_F(HumanSettleTest, ACrawlingCorpseTakesItsTracksFacing) {
  for (const bool directions : {true, false}) {
    C_human h;
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, directions ? "turning" : "straight");
    ASSERT_TRUE(h.SetFrame(model));
    S_motion m;
    m.name = "crawl.tck";
    m.track.length = 1000;
    m.track.interval = 500;
    m.track.positions = {S_vector(-4, 0, 0), S_vector(-4, 0, 0), S_vector(-4, 0, 0)};
    if (directions) {
      m.track.directions = {S_vector(1, 0, 0), S_vector(1, 0, 0), S_vector(1, 0, 0)};
      m.track.has_directions = 1;
    }
    g_motion_cache.push_back(m);
    h.anim.anim_player.motion = static_cast<int32_t>(g_motion_cache.size()) - 1;
    h.anim.anim_player.motion_epoch = GetMotionCacheEpoch();
    h.alive = 0;
    h.body.corpse_settling = 1;
    h.body.settle_words[1] = -1;
    h.anim.anim_state = h.anim.req_anim_state = 150;
    h.move.move_state = kMoveCorpse;
    // Where the track put the body and turned it.
    h.SetPos(S_vector(-4, 0, 0));
    h.SetDir(S_vector(1, 0, 0));
    h.UpdateLate(40);
    EXPECT_TRUE(fixtures::VecNear(model->GetPos(), S_vector(-4, 0, 0), 1e-4f)) << directions;
    const S_vector facing = directions ? S_vector(1, 0, 0) : S_vector(0, 0, 1);
    EXPECT_TRUE(fixtures::VecNear(model->GetDir(), facing, 1e-4f)) << directions;
    g_motion_cache.pop_back();
  }
}

}  // namespace
