// The mission's list of script speeches and the pause of sounds and music
// streams around the in-game menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/media_file.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_folder.h"

namespace mission_test {
namespace {

// Checks the mission's speech list, then pauses and resumes sounds and music streams that are
// opened from a temporary data folder. PauseSounds stops what is playing and notes it in
// paused_sounds and paused_streams; ResumeSounds starts it again from those two lists and empties
// them. Between the two calls a test may end or start the mission or destroy a stream, and the
// notes have to stand up to that. The fixture hands its streams to the mission's list but keeps
// its sound frames itself.
TEST_F(MissionTest, StopSpeechOfDropsEveryEntryOfThatActorOnly) {
  NoteActor* a = AddSceneActor("a");
  NoteActor* b = AddSceneActor("b");
  mission->AddSpeech(a, 1);
  mission->AddSpeech(b, 2);
  mission->AddSpeech(a, 3);
  mission->AddSpeech(b, 4);
  mission->AddSpeech(a, 5);
  mission->StopSpeechOf(a);
  ASSERT_EQ(mission->active_speech.size(), 2u);
  for (const S_active_speech& s : mission->active_speech) EXPECT_EQ(s.actor, b);
  // The end of a speech drops its slot whoever speaks in it.
  mission->AddSpeech(a, 4);
  // The list holds b in slot 2, b in slot 4 and a in slot 4 here. The null actor matches both
  // entries of slot 4, so one entry is left.
  mission->RemoveSpeech(nullptr, 4);
  ASSERT_EQ(mission->active_speech.size(), 1u);
  EXPECT_EQ(mission->active_speech[0].slot, 2);
  // A forgotten actor leaves no entry behind.
  mission->ForgetActor(b, false);
  EXPECT_TRUE(mission->active_speech.empty());
}

class SoundPauseTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    ygraph_test::Reset();
    const std::vector<uint8_t> wave = fixtures::SilentWave(8000);  // one second
    data_.Write("hum.wav",
                std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
    auto header = WriteMediaHeader(60000);
    data_.Write("film.ogg", std::string(header.begin(), header.end()));
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
  }
  void TearDown() override {
    // Each record holds the reference made by CreateImage. The list is cleared before the mission
    // is torn down, so that no released pointer is left in it.
    for (S_music_stream& s : mission->music_streams) s.stream->Release();
    mission->music_streams.clear();
    for (Y3D_frame* f : frames) {
      f->LinkTo(nullptr);
      f->Release();
    }
    MissionTest::TearDown();
    ygraph_test::Reset();
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  Y3D_sound* AddSound(Y3D_frame* parent) {
    auto* s = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(s->Open("hum.wav", 0, nullptr, nullptr), Y3D_OK);
    s->LinkTo(parent);
    frames.push_back(s);
    return s;
  }
  YGraph_image* AddStream(int32_t id) {
    S_music_stream s;
    s.id = id;
    s.stream = GetYGraph()->CreateImage();
    EXPECT_EQ(s.stream->Open("film.ogg", 0), 0);
    mission->music_streams.push_back(s);
    return s.stream;
  }

  std::vector<Y3D_frame*> frames;
  TempFolder data_{"soundpause"};
};

TEST_F(SoundPauseTest, PausedSoundsComeBackWhereTheyWereAndQuittingKeepsStreamsPaused) {
  Y3D_scene* scene = g_game->GetScene();
  Y3D_frame* holder = Y3DNewFrame(Y3DFRAME_DUMMY);
  holder->LinkTo(scene->GetPrimarySector());
  frames.push_back(holder);
  // One sound hangs below a dummy frame and the other under a different child of the scene, so the
  // pause has to search the tree and not just one sector's own children.
  Y3D_sound* deep = AddSound(holder);
  Y3D_sound* far = AddSound(scene->GetChild(1));
  Y3D_sound* idle = AddSound(holder);
  deep->volume = 0.4f;
  deep->SetLooping(1);
  deep->Play(1, 1);
  deep->SetPosition(300);
  far->Play(1, 1);
  YGraph_image* music = AddStream(5);
  music->Play();

  // The round that resumes the stream comes first: it leaves the music playing for the second
  // pause to note. The other order would enter the second round with a stream that is already
  // paused.
  for (bool resume_streams : {true, false}) {
    SCOPED_TRACE(resume_streams);
    mission->PauseSounds();
    ASSERT_EQ(mission->paused_sounds.size(), 2u);
    EXPECT_FALSE(deep->IsPlaying());
    EXPECT_FALSE(far->IsPlaying());
    EXPECT_FALSE(idle->IsPlaying());
    EXPECT_EQ(mission->paused_streams, std::vector<int32_t>{5});
    EXPECT_EQ(music->GetState(), kMediaPaused);
    mission->ResumeSounds(resume_streams);
    EXPECT_TRUE(deep->IsPlaying());
    EXPECT_TRUE(far->IsPlaying());
    EXPECT_FALSE(idle->IsPlaying());
    EXPECT_EQ(deep->GetPosition(), 300u);
    EXPECT_EQ(deep->loop, 1);
    EXPECT_FLOAT_EQ(deep->volume, 0.4f);
    EXPECT_EQ(music->GetState(), resume_streams ? kMediaPlaying : kMediaPaused);
    EXPECT_TRUE(mission->paused_sounds.empty());
    // The ids are dropped even when the streams stay paused.
    EXPECT_TRUE(mission->paused_streams.empty());
  }
}

// A paused sound stays alive while the menu ends the mission under it: the
// pause holds a reference, which mission end and a new mission start drop.
TEST_F(SoundPauseTest, APausedSoundIsHeldUntilMissionEndOrStart) {
  // The first round ends its mission, so the second pauses with none running and starts one
  // afterwards.
  for (bool at_end : {true, false}) {
    SCOPED_TRACE(at_end ? "GameDone" : "GameInit");
    if (at_end) ASSERT_TRUE(StartMission(false));
    Y3D_sound* hum = AddSound(g_game->GetScene()->GetPrimarySector());
    hum->Play(1, 1);
    const int32_t refs = hum->ref_count;
    mission->PauseSounds();
    EXPECT_EQ(hum->ref_count, refs + 1);
    if (at_end)
      ASSERT_TRUE(mission->GameDone());
    else
      ASSERT_TRUE(StartMission(false));
    EXPECT_EQ(hum->ref_count, refs);
    EXPECT_TRUE(mission->paused_sounds.empty());
    // A resume after that finds nothing to start.
    mission->ResumeSounds(true);
    EXPECT_FALSE(hum->IsPlaying());
    if (!at_end) ASSERT_TRUE(mission->GameDone());
  }
}

// A stream the script destroys while the menu is open is not started again;
// the others are.
TEST_F(SoundPauseTest, AStreamDestroyedWhilePausedIsSkipped) {
  for (int32_t id : {5, 6, 7}) AddStream(id)->Play();
  mission->PauseSounds();
  ASSERT_EQ(mission->paused_streams.size(), 3u);
  // The middle id goes, so the resume must pass over 6 and still reach 7.
  mission->DestroyStream(6);
  ASSERT_EQ(mission->music_streams.size(), 2u);
  mission->ResumeSounds(true);
  for (const S_music_stream& s : mission->music_streams)
    EXPECT_EQ(s.stream->GetState(), kMediaPlaying) << s.id;
  EXPECT_TRUE(mission->paused_streams.empty());
}

}  // namespace
}  // namespace mission_test
