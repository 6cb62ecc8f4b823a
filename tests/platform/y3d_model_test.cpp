// Models: animation stages (cross-fade, overlay, held pose, play-once end,
// loops), notes, joint animations, copies.
#include <vector>

#include "tests/platform/y3d_test_util.h"

using y3d_test::Near;
using y3d_test::YawOf;

namespace {

// Checks how a model plays animation sets: the tests build small sets from text, put them on
// numbered stages of a model, advance it with Tick and read back joint yaw, stage times or
// delivered notes. The fixture gives each test a fresh model "man" with two joints and a dummy as
// parts. Setting a stage or weight shows in the pose once Tick has run, so the tests call Tick(0)
// to work out a pose without moving time. Sets come back with a reference that the test must
// release, while a stage keeps its own.
constexpr float kPi = 3.1415927f;

class Y3DModel : public y3d_test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    model_ = New<Y3D_model>(Y3DFRAME_MODEL);
    model_->SetName("man");
    for (const char* part : {"spine", "arm", "notify"}) {
      Y3D_frame* f = New(std::string(part) == "notify" ? Y3DFRAME_DUMMY : Y3DFRAME_JOINT);
      // Parts carry the model's name as a prefix, "man.spine", but FindPart and the animation
      // tracks use the bare "spine".
      f->SetName((std::string("man.") + part).c_str());
      f->LinkTo(model_);
      model_->AddPart(f);
      // Drops the creating reference; the model keeps the part alive from here on.
      f->Release();
    }
  }
  void TearDown() override {
    model_->Release();
    EngineTest::TearDown();
  }

  // An animation set from the body of an animation file.
  Y3D_anim_set* Anim(const std::string& body) {
    S_y3d_doc doc;
    std::string error;
    // EXPECT is used because ASSERT needs a function that returns void, so a text that fails to
    // parse still goes on to the build step.
    EXPECT_EQ(Y3DParseText("y3d 1 anim\n" + body, doc, &error), Y3D_OK) << error;
    Y3D_anim_set* set = driver_->CreateAnimSet();
    EXPECT_EQ(Y3DBuildAnimSet(set, doc, "test", &error), Y3D_OK) << error;
    return set;
  }
  // A set that holds the spine turned by deg about y.
  Y3D_anim_set* Turn(const char* part, float deg, uint32_t length = 1000) {
    S_quat q = S_quat::Make(S_vector(0, 1, 0), deg * kPi / 180);
    char line[200];
    // Keys are written as time, then w x y z; nine significant digits bring a float back exactly.
    // For 90 degrees this gives about 0.7071 0 0.7071 0.
    std::snprintf(line, sizeof line, "rot 0 %.9g %.9g %.9g %.9g\n", q.w, q.x, q.y, q.z);
    // One key at time 0 gives the same pose at every moment of the length, so the blending tests
    // do not depend on the stage time.
    return Anim("length " + std::to_string(length) + "\ntrack \"" + part + "\" {\n" + line + "}\n");
  }
  float Yaw(const char* part) { return YawOf(model_->FindPart(part)->rot) * 180 / kPi; }

  Y3D_model* model_ = nullptr;
};

// Global because the callback is a plain function that cannot capture; it must be cleared before
// each step that is checked.
std::vector<uint32_t> g_notes;
int32_t RecordNote(Y3D_frame*, uint32_t message, uintptr_t value) {
  if (message == Y3DMSG_NOTE) g_notes.push_back(static_cast<uint32_t>(value));
  return 0;
}

}  // namespace

TEST_F(Y3DModel, StagesCrossFadeOverlayAndHold) {
  Y3D_anim_set* straight = Turn("spine", 0);
  Y3D_anim_set* turned = Turn("spine", 90);
  Y3D_anim_set* arm = Turn("arm", 60);
  ASSERT_EQ(model_->SetAnimation(straight, 0, 1.0f), Y3D_OK);
  ASSERT_EQ(model_->SetAnimation(turned, 1, 0.0f), Y3D_OK);
  struct Case {
    float w0, w1, spine;
  } cases[] = {
      {1, 0, 0}, {0.5f, 0.5f, 45}, {0.25f, 0.75f, 67.5f}, {0, 1, 90}, {0.05f, 0.95f, 85.5f}};
  // Stages 0 and 1 mix by weight: 0.25 of 0 degrees and 0.75 of 90 give 67.5. The weights of the
  // last row stay set, which is why later checks expect 0.95 * 90 = 85.5.
  for (const Case& c : cases) {
    model_->SetAnimWeight(0, c.w0);
    model_->SetAnimWeight(1, c.w1);
    model_->Tick(0);
    EXPECT_NEAR(Yaw("spine"), c.spine, 0.01f) << c.w0 << "/" << c.w1;
  }
  // The overlay lays its own track over, by its weight, and leaves the rest.
  model_->SetAnimation(arm, 2, 0.5f);
  // The arm had no turn before, so half the weight of a 60 degree pose gives 30.
  model_->Tick(0);
  EXPECT_NEAR(Yaw("arm"), 30, 0.01f);
  EXPECT_NEAR(Yaw("spine"), 85.5f, 0.01f);
  // Stage 3 at full weight holds its pose over everything before it.
  Y3D_anim_set* hold = Turn("spine", -30);
  model_->SetAnimation(hold, 3, 1.0f);
  model_->Tick(0);
  EXPECT_NEAR(Yaw("spine"), -30, 0.01f);
  // Stopping the hold must bring back the mix of stages 0 and 1, so holding may not lose their
  // state.
  model_->StopAnimation(3);
  model_->Tick(0);
  EXPECT_NEAR(Yaw("spine"), 85.5f, 0.01f);
  // A part that no stage animates keeps what the game gave it.
  EXPECT_EQ(model_->FindPart("notify")->flags & Y3DFF_QUAT_OK, Y3DFF_QUAT_OK);
  EXPECT_TRUE(Near(model_->FindPart("notify")->pos, S_vector(0, 0, 0)));
  for (Y3D_anim_set* s : {straight, turned, arm, hold}) s->Release();
}

TEST_F(Y3DModel, PlayOnceStagesEndAndLoopsWrap) {
  Y3D_anim_set* once = Anim(
      "length 300\nmode 1\ntrack \"spine\" {\nrot 0 1 0 0 0\nrot 300 0.70710677 0 0.70710677 "
      "0\n}\n");
  Y3D_anim_set* loop = Turn("arm", 10, 1000);
  EXPECT_EQ(once->play_mode, 1u);
  EXPECT_EQ(loop->play_mode, 2u);
  model_->SetAnimation(once, 0, 1.0f);
  model_->SetAnimation(loop, 1, 0.5f);
  // 100 of 300 ms is a third of the way to 90 degrees, hence 30.
  model_->Tick(100);
  EXPECT_TRUE(model_->IsAnimationRunning(0));
  EXPECT_NEAR(Yaw("spine"), 30, 0.01f);
  // Stage 0 would reach 350 but stops at its length of 300; stage 1 keeps its own clock and goes
  // on to 350.
  model_->Tick(250);
  EXPECT_FALSE(model_->IsAnimationRunning(0));
  EXPECT_EQ(model_->HasAnimation(0), 1u);  // the set is still held, with its last pose
  EXPECT_EQ(model_->GetAnimTime(0), 300);
  EXPECT_NEAR(Yaw("spine"), 90, 0.01f);
  EXPECT_TRUE(model_->IsAnimationRunning(1));
  EXPECT_EQ(model_->GetAnimTime(1), 350);
  // 350 + 1700 = 2050, which wraps to 50 in a loop of 1000.
  model_->Tick(1700);
  EXPECT_EQ(model_->GetAnimTime(1), 50);
  // A time set on the stage is clamped to the length and starts it again.
  model_->SetAnimTime(0, 5000);
  EXPECT_EQ(model_->GetAnimTime(0), 300);
  model_->SetAnimTime(0, 100);
  EXPECT_TRUE(model_->IsAnimationRunning(0));
  // The mode given with the set overrides the set's word.
  model_->SetAnimation(once, 2, 1.0f, 2);
  // The play-once set now loops on stage 2: 400 wraps to 100 in its length of 300.
  model_->Tick(400);
  EXPECT_TRUE(model_->IsAnimationRunning(2));
  EXPECT_EQ(model_->GetAnimTime(2), 100);
  // Frozen time (slot 40 at 0) moves nothing.
  model_->SetTimeFactor(0.0f);
  model_->Tick(100);
  EXPECT_EQ(model_->GetAnimTime(2), 100);
  model_->StopAnimation(0);
  EXPECT_EQ(model_->HasAnimation(0), 0u);
  EXPECT_EQ(model_->GetAnimation(0), nullptr);
  EXPECT_EQ(model_->GetAnimation(1), loop);
  EXPECT_EQ(model_->SetAnimation(loop, 8, 1.0f), Y3DERR_INVALIDPARAM);
  // A null set is an error and does not clear the stage; StopAnimation does that.
  EXPECT_EQ(model_->SetAnimation(nullptr, 0, 1.0f), Y3DERR_INVALIDPARAM);
  once->Release();
  loop->Release();
}

TEST_F(Y3DModel, OneNoteCallbackPerNoteCrossed) {
  Y3D_anim_set* loop =
      Anim("length 1000\ntrack \"notify\" {\nnote 0 1\nnote 500 2\nnote 999 3\n}\n");
  Y3D_anim_set* once = Anim("length 400\nmode 1\ntrack \"notify\" {\nnote 100 7\nnote 400 8\n}\n");
  Y3D_frame* notify = model_->FindPart("notify");
  notify->SetCallback(RecordNote, Y3DMSG_NOTE);
  // Steps run in order on one model, so each starts at the stage time the one before left. A tick
  // fires the notes after its old time up to and including its new time; a note at 0 also fires at
  // the start.
  struct Step {
    const char* what;
    void (*act)(Y3D_model* m, Y3D_anim_set* loop, Y3D_anim_set* once);
    std::vector<uint32_t> notes;
  } steps[] = {
      {"start: a note at 0 fires",
       [](Y3D_model* m, Y3D_anim_set* l, Y3D_anim_set*) {
         m->SetAnimation(l, 0, 1.0f);
         m->Tick(100);
       },
       {1}},
      {"up to 500", [](Y3D_model* m, Y3D_anim_set*, Y3D_anim_set*) { m->Tick(400); }, {2}},
      {"no time, no notes", [](Y3D_model* m, Y3D_anim_set*, Y3D_anim_set*) { m->Tick(0); }, {}},
      {"across the end", [](Y3D_model* m, Y3D_anim_set*, Y3D_anim_set*) { m->Tick(600); }, {3, 1}},
      {"a time jump fires nothing",
       [](Y3D_model* m, Y3D_anim_set*, Y3D_anim_set*) {
         // Jumps from 100 to 900 over the note at 500, then plays to 950, short of the note at
         // 999. The next step runs from 950 to 3050 and so crosses 999, 1000, 1500 and so on to
         // 3000.
         m->SetAnimTime(0, 900);
         m->Tick(50);
       },
       {}},
      {"several loops in one tick",
       [](Y3D_model* m, Y3D_anim_set*, Y3D_anim_set*) { m->Tick(2100); },
       {3, 1, 2, 3, 1, 2, 3, 1}},
      {"play-once: the note at the end fires once",
       [](Y3D_model* m, Y3D_anim_set*, Y3D_anim_set* o) {
         m->StopAnimation(0);
         m->SetAnimation(o, 1, 1.0f);
         m->Tick(1000);
         // The second tick finds the stage already ended, so the note at 400 must not come again.
         m->Tick(1000);
       },
       {7, 8}},
      {"frozen model",
       [](Y3D_model* m, Y3D_anim_set* l, Y3D_anim_set*) {
         m->SetAnimation(l, 0, 1.0f);
         m->Tick(10);
         m->SetTimeFactor(0.0f);
         m->Tick(700);
         m->SetTimeFactor(1.0f);
       },
       {1}},
      {"without the note bit in the mask",
       [](Y3D_model* m, Y3D_anim_set*, Y3D_anim_set*) {
         m->FindPart("notify")->SetCallback(RecordNote, 0x100);
         // Runs from 10 to 710 and crosses the note at 500, but the callback's mask does not ask
         // for notes.
         m->Tick(700);
       },
       {}},
  };
  for (const Step& s : steps) {
    g_notes.clear();
    s.act(model_, loop, once);
    EXPECT_EQ(g_notes, s.notes) << s.what;
  }
  // Track names are found without regard to case.
  EXPECT_EQ(loop->FindTrack("NOTIFY"), 0);
  EXPECT_EQ(loop->GetKeyCount(0), 3u);
  uint32_t t = 0, v = 0;
  EXPECT_TRUE(loop->GetKey(0, 1, &t, &v));
  EXPECT_EQ(t, 500u);
  EXPECT_EQ(v, 2u);
  EXPECT_FALSE(loop->GetKey(0, 3, &t, &v));
  EXPECT_EQ(loop->FindTrack("spine"), -1);
  loop->Release();
  once->Release();
}

TEST_F(Y3DModel, NoteCallbacksMayReleaseTheModel) {
  auto* doomed = New<Y3D_model>(Y3DFRAME_MODEL);
  Y3D_frame* notify = New(Y3DFRAME_DUMMY);
  // This model has no name, so nothing stands before the dot.
  notify->SetName(".notify");
  notify->LinkTo(doomed);
  doomed->AddPart(notify);
  notify->Release();
  Y3D_anim_set* loop = Anim("length 100\ntrack \"notify\" {\nnote 10 1\nnote 20 2\n}\n");
  doomed->SetAnimation(loop, 0, 1.0f);
  // With the test's references to the part and the set gone, the model holds the last ones, and
  // both must go with it.
  loop->Release();
  // Static, so that the lambda can reach them without a capture and still convert to a plain
  // function pointer.
  static Y3D_model* victim;
  static int calls;
  victim = doomed;
  calls = 0;
  notify->SetCallback(
      [](Y3D_frame*, uint32_t, uintptr_t) {
        ++calls;
        if (victim) {
          victim->Release();  // the last reference, from inside the model's own tick
          victim = nullptr;
        }
        return 0;
      },
      Y3DMSG_NOTE);
  const int32_t live = Y3D_object::LiveCount();
  // Crosses the notes at 10 and 20. The first callback releases the model, yet the second note is
  // still delivered, so the tick has to keep what it uses alive until it is done.
  doomed->Tick(50);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Y3D_object::LiveCount(), live - 3);  // model, its notify part, the set
}

TEST_F(Y3DModel, JointAnimationsTurnTheirJointAfterTheStages) {
  Y3D_animation* look = driver_->CreateAnimation();
  EXPECT_EQ(model_->SetJointAnim("neck", look), Y3DERR_OBJECTNOTFOUND);
  ASSERT_EQ(model_->SetJointAnim("spine", look), Y3D_OK);
  // Set after the animation was attached, so the model must read its direction at tick time.
  look->SetDir(S_vector(-1, 0, 0), 0);  // a quarter turn to one side
  model_->Tick(0);
  EXPECT_NEAR(Yaw("spine"), 90, 0.01f);
  Y3D_anim_set* turned = Turn("spine", 30);
  model_->SetAnimation(turned, 0, 1.0f);
  // The joint's quarter turn is added to the pose from the stage: 30 + 90 = 120.
  model_->Tick(0);
  EXPECT_NEAR(Yaw("spine"), 120, 0.01f);
  EXPECT_EQ(model_->SetJointAnim("spine", nullptr), Y3D_OK);
  // Back to the test's own reference: passing null made the model drop its hold.
  EXPECT_EQ(look->ref_count, 1);
  model_->Tick(0);
  EXPECT_NEAR(Yaw("spine"), 30, 0.01f);
  turned->Release();
  look->Release();
}

TEST_F(Y3DModel, CopiesTakePartsRenamedAndTheStages) {
  Y3D_frame* spine = model_->FindPart("spine");
  SetFramePos(spine, S_vector(0, 1, 0));
  Y3D_frame* hand = New(Y3DFRAME_VISUAL);
  hand->SetName("man.hand");
  hand->SetUserText("[DEFORM GLASS]");
  // The hand hangs below the spine, not directly below the model, so the copy has to rebuild the
  // hierarchy among its own parts.
  hand->LinkTo(spine);
  model_->AddPart(hand);
  hand->Release();
  Y3D_anim_set* turned = Turn("spine", 45);
  model_->SetAnimation(turned, 0, 1.0f);
  turned->Release();

  auto* copy = New<Y3D_model>(Y3DFRAME_MODEL);
  copy->SetName("twin");
  ASSERT_EQ(copy->Duplicate(model_), Y3D_OK);
  ASSERT_EQ(copy->Parts().size(), 4u);
  Y3D_frame* twin_hand = copy->FindPart("hand");
  ASSERT_TRUE(twin_hand);
  EXPECT_STREQ(twin_hand->GetName(), "twin.hand");
  EXPECT_STREQ(twin_hand->GetUserText(), "[DEFORM GLASS]");
  EXPECT_STREQ(twin_hand->GetParent()->GetName(), "twin.spine");
  EXPECT_TRUE(Near(copy->FindPart("spine")->pos, S_vector(0, 1, 0)));
  EXPECT_EQ(copy->HasAnimation(0), 1u);
  // The set itself is shared, not copied. The test has released its reference, so the pointer is
  // good only because the stages hold it.
  EXPECT_EQ(copy->GetAnimation(0), turned);
  copy->Tick(0);
  EXPECT_NEAR(YawOf(copy->FindPart("spine")->rot) * 180 / kPi, 45, 0.01f);
  // The copy stands on its own: the original can go.
  model_->Op21();
  DetachChildren(model_);
  EXPECT_EQ(copy->FindChildFrame("twin.hand"), twin_hand);
  // Copying again replaces what the model had.
  auto* other = New<Y3D_model>(Y3DFRAME_MODEL);
  // The source has no parts, so the copy must end up empty rather than keep its old ones.
  ASSERT_EQ(copy->CopyFrom(other), Y3D_OK);
  EXPECT_TRUE(copy->Parts().empty());
  EXPECT_EQ(copy->NumChildren(), 0u);
  // Kinds that do not fit are refused.
  Y3D_frame* light = New(Y3DFRAME_LIGHT);
  EXPECT_EQ(copy->Duplicate(light), Y3DERR_INVALIDPARAM);
  light->Release();
  other->Release();
  copy->Release();
}
