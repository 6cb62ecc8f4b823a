// One-shot sounds: ids, sounds made from files, fades and stops by id.
#include <gtest/gtest.h>

#include "game/framework/resource_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "tests/game/world/mission_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_folder.h"

namespace mission_test {
namespace {

class OneShotSoundTest : public MissionTest {
protected:
  void SetUp() override {
    MissionTest::SetUp();
    const std::vector<uint8_t> wave = fixtures::SilentWave(8000);  // one second
    data_.Write("Sounds/door.wav",
                std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    g_sound_cache.AddDir("Sounds");
    ASSERT_TRUE(StartMission(false));
  }
  void TearDown() override {
    MissionTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }

  TempFolder data_{"oneshot"};
};

TEST_F(OneShotSoundTest, SoundsGetConsecutiveIdsFromZeroAndAreKeptUntilTheyEnd) {
  Y3D_sound* handed = static_cast<Y3D_sound*>(driver->CreateFrame(Y3DFRAME_SOUND));
  EXPECT_EQ(mission->AddOneShotSound(handed), 0);
  EXPECT_EQ(mission->PlaySoundAt(nullptr, "door.wav", 1, 1.0f, 2.0f, 3.0f, 5.0f, 40.0f, 0.8f, false,
                                 0.0f, 0),
            1);
  // Neither a missing file nor a frame that is no sound gets an id.
  EXPECT_EQ(mission->PlaySoundAt(nullptr, "missing.wav", 1, 0.0f, 0.0f, 0.0f, 5.0f, 40.0f, 1.0f,
                                 false, 0.0f, 0),
            -1);
  EXPECT_EQ(mission->AddOneShotSound(driver->CreateFrame(Y3DFRAME_DUMMY)), -1);
  ASSERT_EQ(mission->one_shot_sounds.size(), 2u);

  const S_one_shot_sound& made = mission->one_shot_sounds[1];
  Y3D_sound* s = made.sound;
  EXPECT_TRUE(s->IsPlaying(0));
  EXPECT_EQ(s->GetParent(), g_game->GetScene()->GetPrimarySector());
  EXPECT_FLOAT_EQ(s->GetPos().z, 3.0f);
  EXPECT_EQ(s->sound_type, 1u);
  EXPECT_FLOAT_EQ(s->range[1], 40.0f);
  EXPECT_FLOAT_EQ(s->range[2], 0.4f);
  EXPECT_FLOAT_EQ(s->range[3], 0.3f);
  EXPECT_FLOAT_EQ(s->volume, 0.8f);
  EXPECT_EQ(s->loop, 0);
  EXPECT_EQ(made.fading, 0);
  EXPECT_EQ(mission->fading_sounds, 0);

  // The first id of the next mission is 0 again.
  mission->GameDone();
  EXPECT_TRUE(mission->one_shot_sounds.empty());
  ASSERT_TRUE(StartMission(false));
  EXPECT_EQ(mission->AddOneShotSound(driver->CreateFrame(Y3DFRAME_SOUND)), 0);
}

TEST_F(OneShotSoundTest, FadesAreCountedOnceAndAStopWaitsForTheNextPass) {
  const int32_t in = mission->PlaySoundAt(nullptr, "door.wav", 3, 0.0f, 0.0f, 0.0f, 5.0f, 40.0f,
                                          0.5f, true, 0.001f, 1);
  const int32_t plain = mission->PlaySoundAt(nullptr, "door.wav", 3, 0.0f, 0.0f, 0.0f, 5.0f, 40.0f,
                                             1.0f, false, 0.0f, 0);
  ASSERT_EQ(mission->one_shot_sounds.size(), 2u);
  S_one_shot_sound& fading = mission->one_shot_sounds[0];
  EXPECT_EQ(fading.fading, 1);
  EXPECT_FLOAT_EQ(fading.target_volume, 0.5f);
  EXPECT_FLOAT_EQ(fading.sound->volume, 0.0f);
  EXPECT_EQ(fading.sound->loop, 1);
  EXPECT_EQ(mission->fading_sounds, 1);

  // Fading out a sound that fades in already turns it round without a second count.
  mission->HoldSound(in, true, 0.002f);
  EXPECT_EQ(mission->fading_sounds, 1);
  EXPECT_FLOAT_EQ(fading.rate, -0.002f);
  mission->HoldSound(in, true, 0.002f);
  EXPECT_EQ(mission->fading_sounds, 1);
  // An unknown id changes nothing; a stop without a fade stops at once.
  mission->HoldSound(99, false, 0.0f);
  mission->HoldSound(plain, false, 0.0f);
  Y3D_sound* stopped = mission->one_shot_sounds[1].sound;
  EXPECT_FALSE(stopped->IsPlaying(0));
  EXPECT_EQ(mission->one_shot_sounds.size(), 2u);

  // The running fade makes the pass run at once: the stopped sound leaves and
  // the faded one stops at 0. With no fade left the pass waits for its
  // period to let the faded one go.
  mission->Tick(16);
  ASSERT_EQ(mission->one_shot_sounds.size(), 1u);
  EXPECT_EQ(mission->one_shot_sounds[0].id, in);
  EXPECT_FALSE(mission->one_shot_sounds[0].sound->IsPlaying(0));
  EXPECT_EQ(mission->fading_sounds, 0);
  mission->Tick(16);
  EXPECT_EQ(mission->one_shot_sounds.size(), 1u);
  mission->Tick(static_cast<int32_t>(mission->one_shot_timer.period));
  EXPECT_TRUE(mission->one_shot_sounds.empty());
}

}  // namespace
}  // namespace mission_test
