// A person's speech lines: which line is said, which is dropped.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/human/human.h"
#include "platform/y3d.h"
#include "platform/y3d_sound.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"

namespace {

// Phrases 2..5 of voice 0: priorities 300, 301, 600 and 300; phrase 5 has no
// line in voice 0; every line of voice 1 is missing on disk.
class HumanSpeechTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    struct Row {
      uint32_t priority, voice0, voice1;
    } rows[] = {{300, 11, 91}, {301, 12, 92}, {600, 13, 93}, {300, 0, 94}};
    std::vector<C_record_builder> records;
    for (const Row& r : rows) {
      C_record_builder b(kVoiceRecordSize);
      b.U32(0, r.priority).U32(4, r.voice0).U32(8, r.voice1);
      records.push_back(b);
      if (r.voice0) Write("Sounds\\" + Name(r.voice0), fixtures::SilentWave(8000));  // 1 s
    }
    g_voice_table.Parse(JoinRecords(records));
    g_sound_cache.AddDir("Sounds");
    sound_ = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
    h_.sounds.speech_sound = sound_;
    h_.speech.voice = 0;
  }
  void TearDown() override {
    h_.sounds.speech_sound = nullptr;
    sound_->Release();
    DataRootTest::TearDown();
  }
  static std::string Name(uint32_t n) {
    char s[16];
    std::snprintf(s, sizeof(s), "%08u.wav", n);
    return s;
  }
  // The file now in the emitter, without the cache's folder.
  std::string Playing() const {
    if (!sound_->IsPlaying()) return "-";
    const std::string f = sound_->GetFileName();
    return f.substr(f.rfind('\\') + 1);
  }

  C_human h_;
  Y3D_sound* sound_ = nullptr;
};

TEST_F(HumanSpeechTest, PhrasesOutsideTheTableAndSilencedPeopleSayNothing) {
  for (int32_t phrase : {0, 1, 6, -1}) {
    h_.Say(phrase);
    EXPECT_EQ(Playing(), "-") << phrase;
    EXPECT_EQ(h_.speech.speech_priority, -1) << phrase;
  }
  h_.speech.shut_up = 1;
  h_.Say(2);
  EXPECT_EQ(Playing(), "-");
  h_.speech.shut_up = 0;
  h_.speech.speech_groups = 0;  // shares no group with the mission's mask
  h_.Say(2);
  EXPECT_EQ(Playing(), "-");
  h_.speech.speech_groups = 1;
  h_.Say(5);  // no line in this voice: the priority stays
  EXPECT_EQ(Playing(), "-");
  EXPECT_EQ(h_.speech.speech_priority, -1);
  h_.Say(2);
  EXPECT_EQ(Playing(), "00000011.wav");
  EXPECT_EQ(sound_->sound_type, 1u);
  EXPECT_FLOAT_EQ(sound_->range[1], 30.0f);
  EXPECT_EQ(sound_->loop, 0);
}

TEST_F(HumanSpeechTest, APlayingLineGivesWayOnlyToAHigherPriority) {
  h_.Say(2);  // 300
  h_.Say(2);  // 300 again: dropped, still the first start
  EXPECT_EQ(Playing(), "00000011.wav");
  h_.Say(3);  // 301 replaces it
  EXPECT_EQ(Playing(), "00000012.wav");
  EXPECT_EQ(h_.speech.speech_priority, 301);
  h_.Say(2);  // lower: dropped
  EXPECT_EQ(Playing(), "00000012.wav");
  sound_->Play(0, 1);  // the line ended: any priority may speak
  h_.Say(2);
  EXPECT_EQ(Playing(), "00000011.wav");
  EXPECT_EQ(h_.speech.speech_priority, 300);
}

TEST_F(HumanSpeechTest, ALockingLineSilencesThePersonUntilReset) {
  h_.Say(4);  // 600
  EXPECT_EQ(Playing(), "00000013.wav");
  sound_->Play(0, 1);
  for (int32_t phrase : {2, 3, 4}) {
    h_.Say(phrase);
    EXPECT_EQ(Playing(), "-") << phrase;
  }
  h_.speech.speech_priority = -1;  // as GameInit and Reactivate set it
  h_.Say(2);
  EXPECT_EQ(Playing(), "00000011.wav");
}

TEST_F(HumanSpeechTest, AMissingFileStillRaisesThePriority) {
  h_.speech.voice = 1;
  h_.Say(3);
  EXPECT_EQ(Playing(), "-");
  EXPECT_EQ(h_.speech.speech_priority, 301);
}

}  // namespace

namespace {

TEST(HumanPutDown, NothingCarriedNothingChangesAndABodyIsLaidDown) {
  C_human h;
  h.move.move_state = kMoveWalking;
  h.PutDownBox();
  h.PutDownBody();
  EXPECT_EQ(h.move.move_state, kMoveWalking);
  EXPECT_EQ(h.anim.req_anim_state, 0);
  int corpse = 0;
  h.carry.carried_body = &corpse;
  h.PutDownBody();
  EXPECT_EQ(h.carry.carried_body, nullptr);
  EXPECT_EQ(h.anim.req_anim_state & 0x1FF, 168);
  // A box without a mission is let go of, and its item too.
  Y3D_frame* box = Y3DNewFrame(Y3DFRAME_MODEL);
  h.carry.carried_box = box;
  h.carry.carried_box_id = 7;
  h.PutDownBox();
  EXPECT_EQ(h.carry.carried_box, nullptr);
  EXPECT_EQ(h.carry.carried_box_id, 0);
  box->Release();
}

}  // namespace
