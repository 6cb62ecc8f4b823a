// A recording's speech and morph events reach the speech slots: a model
// speaker and a person bound, the person's markers shown at a frame, a line
// said, an expression cross-fade started at the play time.
#include <gtest/gtest.h>

#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/presentation/recorder.h"
#include "game/presentation/speech.h"
#include "game/world/game.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"
#include "tests/support/rep_builder.h"
#include "tests/support/world_fixture.h"

namespace {

class RecorderSpeechTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    ResetSpeech();
  }
  void TearDown() override {
    ReleaseSpeech();
    WorldTest::TearDown();
  }
  void Frame(int32_t dt) {
    g_recorder.AdvanceTime(dt);
    g_recorder.Tick(dt);
  }
  // A talking head: a model whose "base" is a head morph, on a plain actor
  // in the game.
  C_actor* TalkingHead(Y3D_morph** morph_out) {
    Y3D_frame* head = AddFrame(Y3DFRAME_MODEL, "head");
    auto* morph = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_SINGLEMORPH));
    *morph_out = morph;  // the head holds it
    morph->SetCounts(3, 5);
    morph->SetName("base");
    morph->LinkTo(head, 0);
    morph->Release();
    auto* plain = new C_actor;
    plain->type = kActorPlain;
    plain->frame = head;
    return plain;
  }
};

TEST_F(RecorderSpeechTest, SpeechAndMorphEventsBindSpeakTheLineAndFadeTheFace) {
  Y3D_morph* morph = nullptr;
  C_actor* plain = TalkingHead(&morph);
  Y3D_frame* head = plain->frame;
  plain->GameInit();
  g_game->AddActor(plain, 0);
  // A person with its two markers, and the frame they are shown at.
  Y3D_frame* body = AddFrame(Y3DFRAME_MODEL, "hero");
  Y3D_frame* target_n = AddFrame(Y3DFRAME_DUMMY, "targetN", body);
  Y3D_frame* target_e = AddFrame(Y3DFRAME_DUMMY, "targetE", body);
  target_n->SetOn(false);
  target_e->SetOn(false);
  Y3D_frame* anchor = AddFrame(Y3DFRAME_DUMMY, "anchor");
  SetFramePos(anchor, S_vector(3, 1, 2));
  anchor->Update();
  auto* hero = new C_human;
  ASSERT_TRUE(hero->SetFrame(body));
  hero->GameInit();
  g_game->AddActor(hero, 0);
  // An expression visual.
  auto* face = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_MORPH));
  face->SetCounts(2, 8);
  face->SetName("face");
  face->LinkTo(scene->GetPrimarySector(), 0);
  face->Release();

  fixtures::RepBuilder b;
  b.rec.has_events = true;
  b.rec.speech = {{0, 3, 1, "head"},      {40, 3, 1010, ""}, {80, 5, 1, "hero"},
                  {120, 5, -2, "anchor"}, {160, 5, 0, ""},   {200, 6, 1, "nowhere"}};
  b.rec.morphs = {{0, 200, "face", {1, 2, 3, 4}}, {40, 100, "head", {1, 2, 3, 4}}};
  g_recorder.ApplyFull(std::move(b.rec));

  Frame(40);  // one event of each list a frame
  EXPECT_EQ(SpeechSlot(3).state, kSpeechBound);
  EXPECT_EQ(SpeechSlot(3).speaker.Get(), head);
  EXPECT_EQ(SpeechSlot(3).morph.Get(), morph);
  ASSERT_EQ(MorphFades().size(), 1u);
  EXPECT_EQ(MorphFades()[0].elapsed_ms, 40u) << "started at the play time";
  Frame(40);
  // No voice or table: the line shows its subtitle for its time.
  EXPECT_EQ(SpeechSlot(3).state, kSpeechSubtitle);
  EXPECT_EQ(MorphFades().size(), 1u) << "a head morph is not an expression";
  Frame(40);
  EXPECT_EQ(SpeechSlot(5).state, kSpeechBound);
  EXPECT_EQ(SpeechSlot(5).target_n.Get(), target_n);
  Frame(40);  // target N only, at the anchor
  EXPECT_TRUE(target_n->IsOn());
  EXPECT_FALSE(target_e->IsOn());
  EXPECT_EQ(target_n->GetParent(), anchor);
  // The markers follow their frame on every recorder tick.
  SetFramePos(anchor, S_vector(5, 1, 2));
  anchor->Update();
  Frame(40);
  EXPECT_FLOAT_EQ(target_n->GetWorldPos().x, 5.0f);
  Frame(40);  // a frame that does not exist binds nothing
  EXPECT_EQ(SpeechSlot(6).state, kSpeechFree);
}

// Talk binds a slot to an actor's frame and says a line in it: a person with
// its markers, any other actor by its frame; nothing without a slot or frame.
TEST_F(RecorderSpeechTest, TalkBindsTheSlotToTheActorAndSaysTheLine) {
  Y3D_morph* morph = nullptr;
  C_actor* radio = TalkingHead(&morph);
  Y3D_frame* head = radio->frame;
  g_game->AddActor(radio, 0);
  Y3D_frame* body = AddFrame(Y3DFRAME_MODEL, "hero");
  Y3D_frame* target_e = AddFrame(Y3DFRAME_DUMMY, "targetE", body);
  auto* hero = new C_human;
  ASSERT_TRUE(hero->SetFrame(body));
  hero->GameInit();
  g_game->AddActor(hero, 0);
  auto* nowhere = new C_actor;  // an actor without a frame
  g_game->AddActor(nowhere, 0);

  EXPECT_TRUE(g_recorder.Talk(2, radio, 0));
  EXPECT_EQ(SpeechSlot(2).state, kSpeechBound);
  EXPECT_EQ(SpeechSlot(2).speaker.Get(), head);
  EXPECT_EQ(SpeechSlot(2).morph.Get(), morph);
  EXPECT_FLOAT_EQ(morph->GetWeight(0, 0), 1.0f) << "a frame speaker starts neutral";

  // A line without voice or table shows its subtitle for its time.
  EXPECT_TRUE(g_recorder.Talk(9, hero, 1010));
  EXPECT_EQ(SpeechSlot(9).speaker.Get(), body);
  EXPECT_EQ(SpeechSlot(9).target_e.Get(), target_e);
  EXPECT_EQ(SpeechSlot(9).state, kSpeechSubtitle);

  for (int32_t slot : {-1, 16}) EXPECT_FALSE(g_recorder.Talk(slot, hero, 1010));
  EXPECT_FALSE(g_recorder.Talk(4, nullptr, 1010));
  EXPECT_FALSE(g_recorder.Talk(4, nowhere, 1010));
  EXPECT_EQ(SpeechSlot(4).state, kSpeechFree);
}

}  // namespace
