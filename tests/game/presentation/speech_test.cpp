// The speech slots: lip-sync timing, the voice holding the mouth, subtitle
// lines, blending and expression cross-fades.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/presentation/speech.h"
#include "platform/y3d.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"

namespace {

// A mouth table of the frames' values a..f (0..255), with a count word that
// may lie about them.
std::vector<uint8_t> LipSync(const std::vector<std::array<uint8_t, 6>>& frames,
                             uint32_t count_word) {
  std::vector<uint8_t> b = WriteLipSyncTable(frames);
  for (size_t i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(count_word >> (8 * i));
  return b;
}
std::vector<std::array<uint8_t, 6>> Ramp(int n) {
  std::vector<std::array<uint8_t, 6>> frames;
  for (int k = 0; k < n; ++k) {
    const auto v = static_cast<uint8_t>(20 * k);
    frames.push_back({v, 255, 0, 0, 255, 0});
  }
  return frames;
}

// A speaker model whose "base" is a head morph of 3 x 5 targets.
class SpeechTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    ResetSpeech();
    speaker_ = Y3DNewFrame(Y3DFRAME_MODEL);
    morph_ = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_SINGLEMORPH));
    morph_->SetCounts(3, 5);
    morph_->SetName("base");
    morph_->LinkTo(speaker_, 0);
  }
  void TearDown() override {
    ReleaseSpeech();
    morph_->Release();
    speaker_->Release();
    DataRootTest::TearDown();
  }
  void Table(int32_t line, const std::vector<uint8_t>& bytes) {
    char name[40];
    std::snprintf(name, sizeof(name), "tables\\dat\\%08d.dat", line);
    Write(name, bytes);
  }
  void Voice(int32_t line, uint32_t ms) {
    char name[40];
    std::snprintf(name, sizeof(name), "sounds\\%08d.wav", line);
    Write(name, fixtures::SilentWave(ms * 8));
  }
  // Channel 0 target 1 is a x b: the ramp's a with b = 1.
  float MouthA() const { return morph_->GetWeight(0, 1); }
  // Ticks the voice and the slots in 40 ms steps; the time the slot became free.
  uint32_t RunUntilFree(int32_t slot, uint32_t limit_ms = 10000) {
    uint32_t t = 0;
    while (SpeechSlot(slot).state != kSpeechFree && t < limit_ms) {
      if (Y3D_sound* v = SpeechSlot(slot).voice) v->Advance(40);
      TickSpeech(40);
      t += 40;
    }
    return t;
  }

  Y3D_frame* speaker_ = nullptr;
  Y3D_morph* morph_ = nullptr;
};

TEST_F(SpeechTest, ATableOfTenFramesPlaysNineThenClosesInTwoHundredMs) {
  Table(10, LipSync(Ramp(10), 10));
  ASSERT_TRUE(SetSpeakerFrame(3, speaker_));
  EXPECT_FLOAT_EQ(morph_->GetWeight(1, 0), 1.0f);  // neutral pose
  Speak(3, 10, 0, 0);
  ASSERT_EQ(SpeechSlot(3).frames, 10u);
  EXPECT_EQ(SpeechSlot(3).voice, nullptr);  // speech volume 0: no voice
  uint32_t t = 0;
  for (; SpeechSlot(3).state == kSpeechTalking; t += 40) TickSpeech(40);
  EXPECT_EQ(t, 360u);
  EXPECT_FLOAT_EQ(MouthA(), 160.0f / 255.0f);  // frame 8
  EXPECT_TRUE(IsSpeaking(3) == false);
  TickSpeech(100);  // half closed: a x b scaled by 100 x 0.005 twice
  EXPECT_NEAR(MouthA(), (160.0f / 255.0f * 0.5f) * 0.5f, 1e-6f);
  TickSpeech(100);
  EXPECT_EQ(SpeechSlot(3).state, kSpeechFree);
  EXPECT_FLOAT_EQ(MouthA(), 0.0f);
}

TEST_F(SpeechTest, AVoiceLongerThanItsTableHoldsTheLastButOneFrame) {
  g_profile.Options().speech_volume = 1.0f;
  g_profile.Options().sound_volume = 1.0f;
  Table(11, LipSync(Ramp(10), 10));
  Voice(11, 2400);  // 2 s past the 400 ms table
  SetSpeakerFrame(0, speaker_);
  Speak(0, 11, 0, kSpeechKindPoint);
  ASSERT_NE(SpeechSlot(0).voice, nullptr);
  EXPECT_TRUE(SpeechSlot(0).voice->IsPlaying());
  EXPECT_EQ(SpeechSlot(0).voice->sound_type, 1u);
  EXPECT_EQ(SpeechSlot(0).voice->user_value, 128u);
  for (int i = 0; i < 50; ++i) {  // 2000 ms
    SpeechSlot(0).voice->Advance(40);
    TickSpeech(40);
  }
  EXPECT_EQ(SpeechSlot(0).state, kSpeechTalking);
  EXPECT_FLOAT_EQ(MouthA(), 160.0f / 255.0f);
  const uint32_t rest = RunUntilFree(0);
  EXPECT_GE(rest, 400u);  // the voice's end, then 200 ms of closing
  EXPECT_LE(rest, 400u + 240u);
}

TEST_F(SpeechTest, SubtitleLinesLastByTheirTextAndShowByDistanceAndKind) {
  ASSERT_TRUE(g_text_db.Parse(BuildTextDb({{20, std::string(20, 'x')}})));
  SetSpeakerFrame(5, speaker_);
  Speak(5, 20, 1, 0);  // neither voice nor table
  EXPECT_EQ(SpeechSlot(5).state, kSpeechSubtitle);
  EXPECT_EQ(RunUntilFree(5), 1600u);
  Speak(5, 20, 0, 0);  // no subtitle asked: nothing to wait for
  EXPECT_EQ(SpeechSlot(5).state, kSpeechTalking);
  TickSpeech(40);
  EXPECT_EQ(SpeechSlot(5).state, kSpeechClosing);

  struct Case {
    int32_t kind;
    float distance;
    bool shown;
  } cases[] = {{0, 11.9f, true},
               {0, 20.0f, false},
               {kSpeechKindRecorder, 20.0f, true},
               {kSpeechKindRecorder, 1e6f, true},
               {kSpeechKindPoint, 24.0f, true},
               {kSpeechKindPoint, 25.0f, false},
               {kSpeechKindLoud, 79.0f, true},
               {kSpeechKindFar, 20000.0f, true},
               {kSpeechKindStream, 12.0f, false}};
  for (const Case& c : cases)
    EXPECT_EQ(SpeechSubtitleHeard(c.kind, c.distance), c.shown) << c.kind << " " << c.distance;
}

TEST_F(SpeechTest, SlotsTakeOverTheLastWhenAllAreBound) {
  EXPECT_EQ(FindFreeSpeechSlot(), 15);
  for (int32_t i = 0; i < kSpeechSlots; ++i) SetSpeakerFrame(i, speaker_);
  EXPECT_EQ(FindFreeSpeechSlot(), 15);
  ReleaseSpeech();
  SetSpeakerFrame(15, speaker_);
  EXPECT_EQ(FindFreeSpeechSlot(), 14);
  // Out-of-range slots do nothing.
  EXPECT_FALSE(SetSpeakerFrame(16, speaker_));
  EXPECT_FALSE(SetSpeakerFrame(-1, speaker_));
  EXPECT_FALSE(IsSpeaking(16));
  Speak(16, 1, 1, 0);
  StopSpeech(-1);
}

TEST_F(SpeechTest, ANewLineEasesInFromTheClosedMouthOver125Ms) {
  Table(12, LipSync(std::vector<std::array<uint8_t, 6>>(20, {255, 255, 0, 0, 255, 0}), 20));
  SetSpeakerFrame(1, speaker_);
  SpeechSlot(1).mouth = S_mouth_shape{};  // a closed mouth
  Speak(1, 12, 0, 0);
  const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f};  // 25 ms steps of 0.008 per ms
  for (float blend : expected) {
    TickSpeech(25);
    EXPECT_NEAR(MouthA(), blend * blend, 1e-5f);  // a and b both eased
  }
  TickSpeech(25);
  TickSpeech(25);
  EXPECT_FLOAT_EQ(MouthA(), 1.0f);
}

TEST_F(SpeechTest, TablesWhoseCountLiesAreCutToTheirBytes) {
  SetSpeakerFrame(2, speaker_);
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t frames;
  } cases[] = {
      {LipSync(Ramp(3), 1000), 3},  // the count reaches past the file
      {LipSync(Ramp(3), 0xFFFFFFFFu), 3},
      {LipSync(Ramp(3), 1), 0},  // one frame has no last-but-one
      {LipSync(Ramp(3), 0), 0},
      {LipSync({}, 5), 0},  // a header only
      {{1, 0, 0}, 0},       // shorter than the header
      {LipSync(Ramp(3), 2), 2},
  };
  for (const Case& c : cases) {
    Table(13, c.bytes);
    Speak(2, 13, 0, 0);
    EXPECT_EQ(SpeechSlot(2).frames, c.frames) << c.bytes.size();
    RunUntilFree(2);  // never reads outside the table
  }
}

TEST_F(SpeechTest, ExpressionsCrossFadeAndAGoneSpeakerIsForgotten) {
  Y3D_morph* face = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_MORPH));
  face->SetCounts(2, 8);
  const uint8_t targets[4] = {1, 2, 3, 4};
  EXPECT_FALSE(AddMorphTransition(morph_, 100, 0, targets));  // a head morph is not an expression
  ASSERT_TRUE(AddMorphTransition(face, 100, 20, targets));
  TickSpeech(30);  // halfway
  EXPECT_FLOAT_EQ(face->GetWeight(0, 1), 0.5f);
  EXPECT_FLOAT_EQ(face->GetWeight(0, 2), 0.5f);
  EXPECT_FLOAT_EQ(face->GetWeight(1, 4), 0.5f);
  TickSpeech(60);
  EXPECT_FLOAT_EQ(face->GetWeight(0, 2), 1.0f);
  EXPECT_FLOAT_EQ(face->GetWeight(1, 4), 1.0f);
  EXPECT_FLOAT_EQ(face->GetWeight(0, 1), 0.0f);
  EXPECT_TRUE(MorphFades().empty());
  // A fade of no length, ticked with no time, ends on its targets.
  const uint8_t back[4] = {2, 1, 4, 3};
  ASSERT_TRUE(AddMorphTransition(face, 0, 0, back));
  TickSpeech(0);
  EXPECT_TRUE(MorphFades().empty());
  for (auto [channel, target, weight] : {std::tuple{0u, 1u, 1.0f}, std::tuple{0u, 2u, 0.0f},
                                         std::tuple{1u, 3u, 1.0f}, std::tuple{1u, 4u, 0.0f}})
    EXPECT_EQ(face->GetWeight(channel, target), weight) << channel << " " << target;
  ASSERT_TRUE(AddMorphTransition(face, 100, 0, targets));
  face->Release();  // the visual goes away mid-fade
  TickSpeech(40);
  EXPECT_TRUE(MorphFades().empty());

  Table(14, LipSync(Ramp(10), 10));
  SetSpeakerFrame(4, speaker_);
  Speak(4, 14, 0, 0);
  morph_->LinkTo(nullptr, 0);
  morph_->Release();  // the head goes while it talks
  morph_ = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_SINGLEMORPH));
  RunUntilFree(4);
  EXPECT_EQ(SpeechSlot(4).state, kSpeechFree);
}

// The pause menu stops every voice; going on restarts a talking one where the
// line stood, but not one that was closing.
TEST_F(SpeechTest, APauseStopsTheVoicesAndResumingRestartsTalkingOnesWhereTheyStood) {
  g_profile.Options().speech_volume = 1.0f;
  g_profile.Options().sound_volume = 1.0f;
  Voice(20, 1000);
  Voice(21, 1000);
  SetSpeakerFrame(0, speaker_);
  Speak(0, 20, 0, kSpeechKindPoint);
  Speak(1, 21, 0, kSpeechKindPoint);
  for (int i = 0; i < 5; ++i) {
    SpeechSlot(0).voice->Advance(40);
    TickSpeech(40);
  }
  StopSpeech(1);
  ASSERT_EQ(SpeechSlot(0).elapsed, 200u);
  SpeechSlot(1).voice->Play(1, 1);  // a closing slot whose voice still sounds
  PauseSpeech(true);
  EXPECT_FALSE(SpeechSlot(0).voice->IsPlaying());
  EXPECT_FALSE(SpeechSlot(1).voice->IsPlaying());
  PauseSpeech(false);
  EXPECT_TRUE(SpeechSlot(0).voice->IsPlaying());
  EXPECT_EQ(SpeechSlot(0).voice->GetPosition(), 200u);
  EXPECT_FALSE(SpeechSlot(1).voice->IsPlaying());
}

}  // namespace
