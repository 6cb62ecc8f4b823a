// Sound frames: lengths from their files, the play state machine driven by
// the engine clock, and the operations that are one.
#include <vector>

#include "platform/bytes.h"
#include "platform/media_file.h"
#include "tests/platform/y3d_test_util.h"

namespace {

// Checks sound frames against small files built in memory, with time supplied by the driver's Tick
// so that positions are exact. The helper writes wave files whose length follows from data size
// and byte rate, and the tests store them under a game path and open them. One test covers what
// Open accepts and reports, the other runs a single sound through a chain of steps in which each
// starts from the state the last one left.
class Y3DSound : public y3d_test::EngineTest {
protected:
  // A RIFF WAVE file: 8000 bytes a second, data_bytes of silence.
  static std::vector<uint8_t> Wave(uint32_t data_bytes, uint32_t byte_rate = 8000,
                                   uint32_t fmt_len = 16, bool with_fmt = true,
                                   uint32_t claimed_data = UINT32_MAX) {
    ByteWriter w;
    w.Bytes("RIFF", 4);
    // Placeholder for the size, which is patched in once the rest has been written.
    w.U32(0);
    w.Bytes("WAVE", 4);
    w.Bytes("LIST", 4);  // a chunk of another kind first, odd-sized with its pad byte
    w.U32(3);
    w.Bytes("abc\0", 4);
    if (with_fmt) {
      w.Bytes("fmt ", 4);
      w.U32(fmt_len);
      w.U16(1);
      w.U16(1);
      // Sample rate and byte rate are equal here because the format is one channel of 8 bits, one
      // byte per sample.
      w.U32(byte_rate);
      w.U32(byte_rate);
      w.U16(1);
      w.U16(8);
      w.Zeros(fmt_len > 16 ? fmt_len - 16 : 0);
    }
    w.Bytes("data", 4);
    w.U32(claimed_data == UINT32_MAX ? data_bytes : claimed_data);
    w.Zeros(data_bytes);
    // The RIFF size leaves out its own tag and size field. Wave(4000) makes 12 + 12 + 24 + 4008 =
    // 4056 bytes, so 4048 is stored at offset 4.
    w.PatchU32(4, static_cast<uint32_t>(w.Size() - 8));
    return w.Data();
  }
};

}  // namespace

TEST_F(Y3DSound, OpenTakesTheMediaLength) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Y3DRESULT result;
    uint32_t length_ms;
  } cases[] = {
      {"half a second", Wave(4000), Y3D_OK, 500},
      {"longer format chunk", Wave(16000, 8000, 18), Y3D_OK, 2000},
      {"empty sound", Wave(0), Y3D_OK, 0},
      {"media header", WriteMediaHeader(1234), Y3D_OK, 1234},
      {"byte rate 0", Wave(100, 0), Y3DERR_FILECORRUPTED, 0},
      {"data before format", Wave(100, 8000, 16, false), Y3DERR_FILECORRUPTED, 0},
  };
  auto* s = New<Y3D_sound>(Y3DFRAME_SOUND);
  // The same sound is reopened each time, so the failing cases also show that the name and length
  // of the last good file are cleared. Lengths are data bytes over byte rate: 4000 / 8000 gives
  // 500 ms.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("sounds\\x.wav", c.bytes);
    // Opened with other case and slashes than it was written with: the lookup ignores both, while
    // GetFileName returns the spelling the caller gave.
    EXPECT_EQ(s->Open("SOUNDS/X.WAV", 0, nullptr, nullptr), c.result);
    EXPECT_EQ(s->GetLength(), c.length_ms);
    EXPECT_STREQ(s->GetFileName(), c.result == Y3D_OK ? "SOUNDS/X.WAV" : "");
  }
  // A missing file is reported through the callback when asked.
  static std::string message;
  message.clear();
  EXPECT_EQ(s->Open(
                "sounds\\none.wav", Y3DOPEN_REPORT,
                [](uint32_t event, Y3D_arg value, uint32_t, void*) {
                  if (event == Y3DLOAD_MESSAGE) message = value.AsText();
                  return 0;
                },
                nullptr),
            Y3DERR_NOFILE);
  EXPECT_EQ(message, "Failed to open sound: sounds\\none.wav");
  s->Release();
}

TEST_F(Y3DSound, PlayStateMachine) {
  Write("sounds\\s.wav", Wave(4000));  // 500 ms
  auto* s = New<Y3D_sound>(Y3DFRAME_SOUND);
  EXPECT_FALSE(s->IsOn());
  s->Play(1, 1);  // no file yet: nothing to play
  EXPECT_FALSE(s->IsPlaying(0));
  ASSERT_EQ(s->Open("sounds\\s.wav", 0x10, nullptr, nullptr), Y3D_OK);
  EXPECT_STREQ(s->GetFileName(), "sounds\\s.wav");
  EXPECT_EQ(s->GetOpenFlags(), 0x10u);
  EXPECT_EQ(s->GetLength(), 500u);

  struct Step {
    const char* what;
    void (*act)(Y3D_sound* s, Y3D_driver* d);
    bool playing;
    uint32_t position;
    bool on;
  } steps[] = {
      {"switched on, it starts",
       [](Y3D_sound* s, Y3D_driver* d) {
         // Switching on starts playback, and Tick moves the position on by its milliseconds.
         s->SetOn(true);
         d->Tick(200);
       },
       true, 200, true},
      {"a one-shot stops at its end and rewinds", [](Y3D_sound*, Y3D_driver* d) { d->Tick(400); },
       false, 0, true},
      {"switched on again it plays from the start",
       [](Y3D_sound* s, Y3D_driver* d) {
         // The sound is still on from before, since running out does not switch it off. Setting it
         // on again must restart it all the same.
         s->SetOn(true);
         d->Tick(100);
       },
       true, 100, true},
      {"a stop without rewinding keeps the place",
       [](Y3D_sound* s, Y3D_driver* d) {
         // Stopping through Play also clears the on state, and the 100 ms ticked afterwards must
         // not move the position.
         s->Play(0, 0);
         d->Tick(100);
       },
       false, 100, false},
      {"and starts from it",
       [](Y3D_sound* s, Y3D_driver* d) {
         // Resumes at 100, so 50 ms more gives 150.
         s->Play(1, 1);
         d->Tick(50);
       },
       true, 150, true},
      {"starting while playing changes nothing", [](Y3D_sound* s, Y3D_driver*) { s->Play(1, 1); },
       true, 150, true},
      {"a looping sound wraps",
       [](Y3D_sound* s, Y3D_driver* d) {
         // 150 + 1000 = 1150, which wraps at 500 to 150 again.
         s->SetLooping(1);
         d->Tick(1000);
       },
       true, 150, true},
      {"the loop word does not loop",
       [](Y3D_sound* s, Y3D_driver* d) {
         // Only SetLooping controls wrapping. With it off, 150 + 400 passes the end at 500 and the
         // sound stops and rewinds, whatever the loop word holds.
         s->SetLooping(0);
         s->SetLoop(1.0f);
         d->Tick(400);
       },
       false, 0, true},
      {"position set while stopped", [](Y3D_sound* s, Y3D_driver*) { s->SetPosition(9999); }, false,
       500, true},
      {"switched off: stopped and rewound",
       [](Y3D_sound* s, Y3D_driver* d) {
         s->SetPosition(300);
         s->Play(1, 1);
         d->Tick(10);
         s->SetOn(false);
       },
       false, 0, false},
  };
  // Order matters: a step added or moved changes the starting position of those after it. A
  // position past the end, such as 9999, is held at the length of 500.
  for (const Step& st : steps) {
    st.act(s, driver_);
    EXPECT_EQ(s->IsPlaying(0), st.playing) << st.what;
    EXPECT_EQ(s->GetPosition(), st.position) << st.what;
    EXPECT_EQ(s->IsOn(), st.on) << st.what;
  }
  EXPECT_EQ(Y3D_arg(static_cast<unsigned long>(s->loop_word)).AsFloat(), 1.0f);

  // A copy takes the file and the settings, not the playing.
  s->SetVolume(0.25f);
  s->SetRange(1, 30, 0.4f, 0.3f);
  // The source has to be playing when copied, or the check that the copy is silent would prove
  // nothing.
  s->Play(1, 1);
  auto* c = New<Y3D_sound>(Y3DFRAME_SOUND);
  ASSERT_EQ(c->Duplicate(s), Y3D_OK);
  EXPECT_EQ(c->GetLength(), 500u);
  EXPECT_EQ(c->volume, 0.25f);
  EXPECT_EQ(c->range[1], 30.0f);
  EXPECT_FALSE(c->IsPlaying(0));
  // A failed open forgets the old file.
  EXPECT_EQ(c->Open("sounds\\missing.wav", 0, nullptr, nullptr), Y3DERR_NOFILE);
  EXPECT_STREQ(c->GetFileName(), "");
  EXPECT_EQ(c->GetLength(), 0u);
  c->Release();
  s->Release();
}
