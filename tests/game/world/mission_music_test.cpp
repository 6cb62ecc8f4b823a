// Music streams and city music: media files of our header with durations in
// a data root, a manual clock that plays them, and music zones in the scene.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/profile.h"
#include "game/shell/game_setup.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/clock.h"
#include "platform/media_file.h"
#include "platform/vorpak.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/ygraph_image.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/temp_folder.h"

namespace mission_test {
namespace {

class MusicTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    SetClock(&clock_);
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    for (const char* name : {"sounds/music/film.ogg", "sounds/music/end.mp3",
                             "sounds/music/city_music_01.ogg", "sounds/music/city_music_02.ogg"})
      Media(name, 60000);
    g_profile.Options().music_volume = 0.8f;
    BeforeStart();
    ASSERT_TRUE(StartMission(false));
  }
  virtual void BeforeStart() {}
  void TearDown() override {
    MissionTest::TearDown();
    SetClock(nullptr);
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  void Media(const char* name, uint32_t ms) {
    const std::vector<uint8_t> bytes = WriteMediaHeader(ms);
    data_.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  int32_t Stream(const char* file) {
    const int32_t id = mission->CreateStream(0);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(mission->OpenStream(file, id));
    return id;
  }
  // The stream step of the tick, dt at a time, with the clock along.
  void Step(int32_t dt, int times = 1) {
    for (int i = 0; i < times; ++i) {
      clock_.Advance(static_cast<uint32_t>(dt));
      mission->UpdateStreamFades(dt);
      mission->UpdateLoopingStreams();
    }
  }
  float Own(int32_t id) { return mission->FindStreamRecord(id)->volume; }

  ManualClock clock_{0, 0};
  TempFolder data_{"music"};
};

TEST_F(MusicTest, StreamsAreMadeOpenedAndDestroyed) {
  const int32_t a = Stream("sounds\\music\\film.ogg");
  EXPECT_EQ(a, 0);
  EXPECT_FLOAT_EQ(mission->FindStream(a)->GetVolume(), 0.8f);
  EXPECT_EQ(mission->FindStream(a)->GetLengthMs(), 60000u);
  // Only the ".mp3" exists: it plays, and the record keeps the ".ogg" name.
  const int32_t b = Stream("sounds\\music\\end.ogg");
  EXPECT_EQ(b, 1);
  EXPECT_EQ(mission->FindStream(b)->GetLengthMs(), 60000u);
  EXPECT_EQ(mission->FindStreamRecord(b)->file_name, "sounds\\music\\end.ogg");
  // The same file opened again (in other letters) takes it from its holder.
  const int32_t c = Stream("SOUNDS\\MUSIC\\FILM.OGG");
  EXPECT_EQ(mission->FindStream(a), nullptr);
  EXPECT_NE(mission->FindStream(c), nullptr);
  EXPECT_FALSE(mission->OpenStream(nullptr, c));
  EXPECT_FALSE(mission->OpenStream("x.ogg", 99));
  mission->DestroyStream(c);
  EXPECT_EQ(mission->FindStream(c), nullptr);
  EXPECT_EQ(mission->music_streams.size(), 1u);
  // Sound switched off in the settings record: no stream.
  g_setup.no_sound = 1;
  EXPECT_EQ(mission->CreateStream(0), -1);
  EXPECT_EQ(mission->music_streams.size(), 1u);
  g_setup.no_sound = 0;
  const int64_t live = YGraph_image::LiveCount();
  mission->DestroyAllStreams();
  EXPECT_EQ(YGraph_image::LiveCount(), live - 1);
  EXPECT_TRUE(mission->music_streams.empty());
}

TEST_F(MusicTest, FadesRunOnTheTickAndAFadeToSilenceStops) {
  const struct {
    float start, end;
    int32_t duration;
    bool fade_kept;  // a fade record is made
    bool stopped;    // the stream has stopped at the end
  } cases[] = {
      {0.5f, 0.0f, 1000, true, true},
      {0.0f, 0.0f, 1000, true, false},  // the end is not below the start
      {0.0f, 1.0f, 1000, true, false},
      {0.5f, 0.0f, 0, false, false},  // no duration: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
    const int32_t id = Stream("sounds\\music\\film.ogg");
    YGraph_image* image = mission->FindStream(id);
    image->Play();
    mission->FadeStream(id, c.start, c.end, c.duration);
    ASSERT_EQ(mission->stream_fades.size(), c.fade_kept ? 1u : 0u);
    if (!c.fade_kept) {
      EXPECT_FLOAT_EQ(image->GetVolume(), 0.8f);
      mission->DestroyStream(id);
      continue;
    }
    EXPECT_FLOAT_EQ(image->GetVolume(), 0.8f * c.start);
    Step(250, 2);
    EXPECT_NEAR(Own(id), c.start + (c.end - c.start) * 0.5f, 1e-6f);
    EXPECT_NEAR(image->GetVolume(), 0.8f * Own(id), 1e-6f);
    Step(500);
    EXPECT_TRUE(mission->stream_fades.empty());
    EXPECT_EQ(image->GetState() != kMediaPlaying, c.stopped);
    if (!c.stopped) {
      EXPECT_FLOAT_EQ(Own(id), c.end);
    }
    mission->DestroyStream(id);
  }
  // A missing stream gets no fade; a new fade of a stream replaces its last.
  mission->FadeStream(42, 0.0f, 1.0f, 1000);
  EXPECT_TRUE(mission->stream_fades.empty());
  const int32_t id = Stream("sounds\\music\\film.ogg");
  mission->FadeStream(id, 0.0f, 1.0f, 1000);
  mission->FadeStream(id, 1.0f, 0.2f, 40000);  // the 16-bit clock's longest
  ASSERT_EQ(mission->stream_fades.size(), 1u);
  EXPECT_EQ(mission->stream_fades[0].duration, 32767);
  // A long frame near the end cannot wrap the clock back to the start.
  Step(32700);
  Step(250);
  EXPECT_TRUE(mission->stream_fades.empty());
  EXPECT_FLOAT_EQ(Own(id), 0.2f);
}

TEST_F(MusicTest, LoopingStreamsStartAgainAndTheMusicOptionAppliesToAll) {
  Media("sounds/music/short.ogg", 1000);
  const int32_t id = Stream("sounds\\music\\short.ogg");
  mission->SetStreamLoop(id, true);
  YGraph_image* image = mission->FindStream(id);
  image->Play();
  Step(600, 2);
  EXPECT_EQ(image->GetState(), kMediaPlaying);
  EXPECT_EQ(image->GetPlayCount(), 2u);
  mission->SetStreamLoop(id, false);
  Step(1000);
  EXPECT_EQ(image->GetState(), kMediaEnded);

  mission->SetStreamVolume(id, 0.5f);
  g_profile.Options().music_volume = 0.4f;
  mission->ApplyMusicVolume();
  EXPECT_FLOAT_EQ(image->GetVolume(), 0.2f);
  // Almost no music: fading out all streams stops the playing ones at once.
  image->Play();
  g_profile.Options().music_volume = 0.05f;
  mission->FadeOutAllStreams(1000);
  EXPECT_NE(image->GetState(), kMediaPlaying);
  EXPECT_TRUE(mission->stream_fades.empty());
  g_profile.Options().music_volume = 0.8f;
  image->Play();
  mission->FadeOutAllStreams(1000);
  ASSERT_EQ(mission->stream_fades.size(), 1u);
  EXPECT_FLOAT_EQ(mission->stream_fades[0].start, 0.5f);
  EXPECT_FLOAT_EQ(mission->stream_fades[0].end, 0.0f);
}

TEST_F(MusicTest, FilmMusicIsListedOnce) {
  mission->AddFilmMusic(3);
  mission->AddFilmMusic(5);
  mission->AddFilmMusic(3);
  EXPECT_EQ(mission->GetFilmMusic(0), 3);
  EXPECT_EQ(mission->GetFilmMusic(1), 5);
  EXPECT_EQ(mission->GetFilmMusic(2), -1);
  EXPECT_EQ(mission->GetFilmMusic(-1), -1);
}

// Two music zones side by side; the camera walks between them.
class CityMusicTest : public MusicTest {
protected:
  void BeforeStart() override {
    Y3D_scene* scene = g_game->GetScene();
    zone1_ = Zone("city_music_01", -50.0f);
    zone2_ = Zone("City_Music_02x", 50.0f);
    Zone("city_music_", 150.0f);  // too short a name: no zone
    camera_ = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    camera_->LinkTo(scene->GetPrimarySector(), 0);
    camera_->Release();
    scene->SetCamera(camera_);
  }
  void SetUp() override {
    MusicTest::SetUp();
    ASSERT_EQ(mission->city_music_frames.size(), 2u);
  }
  Y3D_volume* Zone(const char* name, float x) {
    auto* zone = static_cast<Y3D_volume*>(driver->CreateFrame(Y3DFRAME_VOLUME));
    zone->SetName(name);
    zone->box.min = S_vector(-40.0f, -40.0f, -40.0f);
    zone->box.max = S_vector(40.0f, 40.0f, 40.0f);
    SetFramePos(zone, S_vector(x, 0.0f, 0.0f));
    zone->LinkTo(g_game->GetScene()->GetPrimarySector(), 0);
    zone->Release();
    return zone;
  }
  void CameraAt(float x) {
    SetFramePos(camera_, S_vector(x, 0.0f, 0.0f));
    camera_->Update();
  }
  // A tick's stream step and city music, 1 s at a time; the zone checks made.
  int Seconds(int n) {
    int checks = 0;
    for (int i = 0; i < n; ++i) {
      Step(1000);
      if (!mission->city_music_off && mission->city_music_timer.Advance(1000)) {
        mission->CheckCityMusic();
        ++checks;
      }
    }
    return checks;
  }
  // Seconds until the next zone check has run (at most 12 with 1-s frames).
  void NextCheck() {
    for (int i = 0; i < 12; ++i)
      if (Seconds(1)) return;
    ADD_FAILURE() << "no zone check within 12 s";
  }
  std::string CurrentFile() {
    const S_music_stream* s = mission->FindStreamRecord(mission->current_city_stream);
    return s ? s->file_name : "";
  }

  Y3D_volume* zone1_ = nullptr;
  Y3D_volume* zone2_ = nullptr;
  Y3D_camera* camera_ = nullptr;
};

TEST_F(CityMusicTest, TheZoneMusicFollowsTheCameraEveryTenSeconds) {
  CameraAt(-50.0f);
  EXPECT_EQ(Seconds(1), 1);  // the first tick checks at once
  EXPECT_EQ(CurrentFile(), "sounds\\music\\city_music_01.ogg");
  const int32_t first = mission->current_city_stream;
  EXPECT_EQ(mission->FindStreamRecord(first)->flags, kStreamCityMusic | kStreamLoop);
  EXPECT_EQ(Seconds(5), 0);
  EXPECT_FLOAT_EQ(Own(first), 0.5f);
  // Into the other zone: nothing changes until the next check.
  CameraAt(50.0f);
  NextCheck();
  EXPECT_EQ(CurrentFile(), "sounds\\music\\city_music_02.ogg");
  EXPECT_EQ(mission->previous_city_stream, first);
  EXPECT_EQ(mission->FindStreamRecord(first)->flags & kStreamLoop, 0u);
  // Staying in the zone keeps its stream.
  const int32_t second = mission->current_city_stream;
  NextCheck();
  EXPECT_EQ(mission->current_city_stream, second);
  // The previous one has faded out over 5 s and gone.
  EXPECT_EQ(mission->previous_city_stream, -1);
  EXPECT_EQ(mission->FindStreamRecord(first), nullptr);
  // Back to the first zone while the second fades: a new stream of the first
  // zone's music, the second as the previous one.
  CameraAt(-50.0f);
  NextCheck();
  EXPECT_EQ(CurrentFile(), "sounds\\music\\city_music_01.ogg");
  EXPECT_EQ(mission->previous_city_stream, second);
  CameraAt(50.0f);
  NextCheck();
  // Returning at once to the zone whose music still fades out makes a new
  // stream; the fading one goes.
  EXPECT_EQ(CurrentFile(), "sounds\\music\\city_music_02.ogg");
  EXPECT_NE(mission->current_city_stream, second);
  EXPECT_EQ(mission->FindStreamRecord(second), nullptr);
}

TEST_F(CityMusicTest, ScriptMusicAndTheSwitchKeepCityMusicAway) {
  CameraAt(-50.0f);
  Seconds(6);
  const int32_t city = mission->current_city_stream;
  // A script stream plays: the city music fades out and no zone starts it.
  const int32_t film = Stream("sounds\\music\\film.ogg");
  mission->FindStream(film)->Play();
  mission->StopCityMusic();
  EXPECT_EQ(mission->current_city_stream, -1);
  EXPECT_EQ(mission->previous_city_stream, city);
  EXPECT_EQ(Seconds(25), 2);
  EXPECT_EQ(mission->current_city_stream, -1);
  // Once it ends, the next check starts the zone's music again.
  mission->DestroyStream(film);
  NextCheck();
  EXPECT_EQ(CurrentFile(), "sounds\\music\\city_music_01.ogg");
  // Switched off: faded out, and nothing starts until it is switched on.
  mission->SetCityMusic(true);
  EXPECT_EQ(mission->current_city_stream, -1);
  EXPECT_EQ(Seconds(30), 0);
  EXPECT_EQ(mission->current_city_stream, -1);
  mission->SetCityMusic(false);
  NextCheck();
  EXPECT_EQ(CurrentFile(), "sounds\\music\\city_music_01.ogg");
}

}  // namespace
}  // namespace mission_test
