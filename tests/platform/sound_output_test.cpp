// The sound output behind the sound driver, with a twin that keeps what it is
// told: the driver opens and closes it, a playing sound frame's voice follows
// the sound's state machine and frame, music streams are heard.
#include <memory>

#include "platform/sound_file.h"
#include "platform/sound_output.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_sound.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

// Kept outside the output because the output is destroyed with the driver, and the tests still
// need to read the record, the close count included, after that.
struct S_twin_sound {
  int opens = 0, closes = 0;
  bool refuse = false;
  // Calls in the order they arrive. Parameter updates are not listed, so tests can compare the
  // exact list however often a voice is updated.
  std::vector<std::string> events;
  S_voice_params last;
};
S_twin_sound g_sound;

class TwinOutput final : public SoundOutput {
public:
  // The interface is closed by destroying it, so the destructor does the counting.
  ~TwinOutput() override { ++g_sound.closes; }
  bool Open(std::string& why) override {
    ++g_sound.opens;
    // Set even when opening succeeds; only the return value tells the two apart.
    why = "refused";
    return !g_sound.refuse;
  }
  void SetMasterVolume(float) override {}
  void SetListener(const S_vector&, const S_vector&, const S_vector&) override {}
  uint32_t CreateVoice(const std::string& file) override {
    g_sound.events.push_back("voice " + file);
    // The fixed number 7 for a voice, like 3 for a stream, lets tests spell out the expected
    // events.
    return file == "sounds/none.wav" ? 0 : 7;
  }
  void UpdateVoice(uint32_t, const S_voice_params& p) override { g_sound.last = p; }
  void StartVoice(uint32_t v, uint32_t ms) override {
    g_sound.events.push_back("start " + std::to_string(v) + " at " + std::to_string(ms));
  }
  void StopVoice(uint32_t v) override { g_sound.events.push_back("stop " + std::to_string(v)); }
  void DestroyVoice(uint32_t v) override {
    g_sound.events.push_back("destroy " + std::to_string(v));
  }
  uint32_t OpenStream(const std::string& file) override {
    g_sound.events.push_back("stream " + file);
    return 3;
  }
  void PlayStream(uint32_t s, uint64_t us) override {
    g_sound.events.push_back("play " + std::to_string(s) + " at " + std::to_string(us));
  }
  void PauseStream(uint32_t s) override { g_sound.events.push_back("pause " + std::to_string(s)); }
  void SetStreamVolume(uint32_t, float) override {}
  void CloseStream(uint32_t s) override { g_sound.events.push_back("close " + std::to_string(s)); }
  void Service() override {}
};

std::unique_ptr<SoundOutput> MakeTwin() { return std::make_unique<TwinOutput>(); }

// The record is reset and the factory installed before a test calls Init, so the driver gets the
// twin and each test starts with an empty event list.
class SoundOutputTest : public Platform2dTest {
protected:
  void SetUp() override {
    Platform2dTest::SetUp();
    g_sound = S_twin_sound{};
    SetSoundOutputFactory(MakeTwin);
    WriteData("sounds/tone.wav", WriteWavBytes(22050, 1, std::vector<int16_t>(22050, 100)));
  }
  void TearDown() override {
    // The factory setting outlives the fixture, so it is cleared here to keep the twin out of
    // later tests.
    SetSoundOutputFactory(nullptr);
    Platform2dTest::TearDown();
  }
};

TEST_F(SoundOutputTest, APlayingSoundFramesVoiceFollowsItsStateAndFrame) {
  YSnd_driver* driver = YSndGetDriver();
  ASSERT_EQ(driver->Init(nullptr, 22050, 2, 16, 0), 0);
  ASSERT_NE(GetSoundOutput(), nullptr);
  Y3D_driver* y3d = Y3DGetDriver();
  auto* sound = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
  ASSERT_EQ(sound->Open("sounds/tone.wav", 0, nullptr, nullptr), Y3D_OK);
  SetFramePos(sound, S_vector{1, 2, 3});
  sound->SetLooping(1);
  sound->SetVolume(0.5f);
  // This tick comes before Play, so its 10 ms must not count towards the sound's position.
  y3d->Tick(10);
  EXPECT_TRUE(g_sound.events.empty()) << "a silent sound has no voice";
  sound->Play(1, 0);
  y3d->Tick(100);
  // The voice is created only once the sound plays, and it starts at 100, not 110 or 0: the tick
  // advances the sound first and then starts the voice at the new position.
  ASSERT_EQ(g_sound.events, (std::vector<std::string>{"voice sounds/tone.wav", "start 7 at 100"}));
  // Position, looping and volume were set before any voice existed, so they must be handed over
  // when it is created or updated.
  EXPECT_EQ(g_sound.last.pos.z, 3.0f);
  EXPECT_TRUE(g_sound.last.looping);
  EXPECT_EQ(g_sound.last.volume, 0.5f);
  sound->Play(0, 1);
  // The stop is checked after a tick, whereas the release below must destroy the voice with no
  // further tick.
  y3d->Tick(10);
  EXPECT_EQ(g_sound.events.back(), "stop 7");
  sound->Release();
  EXPECT_EQ(g_sound.events.back(), "destroy 7");
  y3d->Release();
  driver->Release();
  EXPECT_EQ(GetSoundOutput(), nullptr);
  // Releasing the driver must destroy the output exactly once.
  EXPECT_EQ(g_sound.closes, 1);
}

TEST_F(SoundOutputTest, MusicStreamsAreHeardAndNoOutputLeavesTheGameSilent) {
  YSnd_driver* driver = YSndGetDriver();
  ASSERT_EQ(driver->Init(nullptr, 22050, 2, 16, 0), 0);
  YSnd_stream* stream = driver->CreateStream();
  ASSERT_EQ(stream->Open("sounds/tone.wav"), 0);
  ASSERT_EQ(stream->Play(), 0);
  stream->Pause();
  stream->Release();
  // The full list is compared, so an extra call, such as a second pause on release, would fail.
  EXPECT_EQ(g_sound.events, (std::vector<std::string>{"stream sounds/tone.wav", "play 3 at 0",
                                                      "pause 3", "close 3"}));
  driver->Release();

  // Clears the events and counts of the first half. The refusal has to be set after this reset and
  // before Init, which opens the output.
  g_sound = S_twin_sound{};
  g_sound.refuse = true;
  driver = YSndGetDriver();
  EXPECT_EQ(driver->Init(nullptr, 22050, 2, 16, 0), 0) << "the driver works silent";
  EXPECT_EQ(GetSoundOutput(), nullptr);
  EXPECT_EQ(SoundOutputFailure(), "refused");  // what start-up says in place of "sound on"
  // Streams still open and play with success when there is no output; the empty event list at the
  // end shows that nothing reached the twin.
  stream = driver->CreateStream();
  ASSERT_EQ(stream->Open("sounds/tone.wav"), 0);
  EXPECT_EQ(stream->Play(), 0);
  stream->Release();
  driver->Release();
  EXPECT_TRUE(g_sound.events.empty());
}

}  // namespace
