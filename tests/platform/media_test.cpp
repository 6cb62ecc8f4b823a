/*
 * Tests the parsing of media headers, then the clip, sound driver and stream objects that play
 * such files. The builders at the top make byte vectors, which are either parsed straight from a
 * span or written as data files and opened by name. Playback follows the fixture's manual clock,
 * so a test acts, moves time with Advance, and then reads state and position. Both fixture aliases
 * name the same base, so image and sound tests work with the same kind of clock, data files and
 * graphics object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/bytes.h"
#include "platform/engine_result.h"
#include "platform/media_file.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

// A RIFF WAVE file: byte_rate bytes a second, data_bytes of samples (the
// chunk may claim more than is there), optional chunks before "fmt ".
std::vector<uint8_t> Wave(uint32_t byte_rate, uint32_t data_bytes, uint32_t claimed = 0,
                          bool with_fmt = true, bool odd_chunk_first = false) {
  ByteWriter b;
  b.Bytes("RIFF", 4);
  // The RIFF size stays 0 although more bytes follow. Waves built here are still expected to
  // parse, so a reader that relied on this field would fail the rows below.
  b.U32(0);
  b.Bytes("WAVE", 4);
  if (odd_chunk_first) {
    b.Bytes("LIST", 4);
    // A chunk's size leaves out its pad byte: it says 3 while 4 bytes follow. A reader that skips
    // just 3 lands on the pad and misses the "fmt " chunk after it.
    b.U32(3);
    b.Bytes("abc", 3);
    b.U8(0);  // pad to even
  }
  if (with_fmt) {
    b.Bytes("fmt ", 4);
    b.U32(16);
    b.U16(1);
    b.U16(1);
    b.U32(byte_rate);
    b.U32(byte_rate);
    b.U16(1);
    b.U16(8);
  }
  b.Bytes("data", 4);
  // A claimed size of 0 means the true one is written. Wave(8000, 2000, 80000) promises 10 seconds
  // but holds 2000 bytes, and the length must come from what is there: 2000 / 8000 is 250 ms.
  b.U32(claimed ? claimed : data_bytes);
  b.Zeros(data_bytes);
  return b.Take();
}

std::vector<uint8_t> Own(uint32_t ms, uint16_t w = 0, uint16_t h = 0) {
  std::vector<uint8_t> v = WriteMediaHeader(ms, w, h);
  v.resize(v.size() + 32, 0xAB);  // the rest of the file is not read
  return v;
}

// Cuts a file to its first n bytes. An n beyond the end would add zeros instead of cutting, so
// pass less than the file's length.
std::vector<uint8_t> Head(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

TEST(MediaFile, LengthAndPictureFromHeaders) {
  std::vector<uint8_t> bad_version = Own(1000);
  bad_version[4] = 2;
  std::vector<uint8_t> picture_without_size = Own(1000);
  // The header was written for a file with no picture, so changing this one byte makes it
  // contradict its own zero width and height. The reader must refuse the mix rather than report a
  // picture of no size.
  picture_without_size[6] = 1;
  std::vector<uint8_t> size_without_picture = Own(1000, 64, 0);
  size_without_picture[12] = 64;
  std::vector<uint8_t> riff_avi = Wave(8000, 100);
  // Offset 8 holds the form type, after "RIFF" and the size. The fmt and data chunks stay intact,
  // yet the length must come out as the unknown default, because a RIFF file counts as a wave by
  // its form type.
  std::memcpy(riff_avi.data() + 8, "AVI ", 4);
  // Rows that expect an error leave the later fields at their defaults, which are not compared.
  // With unrecognised bytes the name decides on a picture: the same 100 bytes give none as
  // plain.ogg but 320 by 240 as clip.bik. In header.wav the cut at 30 falls 10 bytes into the
  // 16-byte fmt body, after 12 bytes of RIFF header and 8 of chunk header.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
    uint32_t ms = 0;
    bool known = false, picture = false;
    uint16_t w = 0, h = 0;
  } cases[] = {
      {"logo1.avi", Own(3000, 640, 480), yres::kOk, 3000, true, true, 640, 480},
      {"music.ogg", Own(125000), yres::kOk, 125000, true, false, 0, 0},
      {"x.wav", Own(0), yres::kOk, 0, true, false, 0, 0},
      {"speech.wav", Wave(8000, 4000), yres::kOk, 500, true, false, 0, 0},
      {"padded.wav", Wave(8000, 8000, 0, true, true), yres::kOk, 1000, true, false, 0, 0},
      {"cut.wav", Wave(8000, 2000, 80000), yres::kOk, 250, true, false, 0, 0},
      {"plain.ogg", std::vector<uint8_t>(100, 7), yres::kOk, kDefaultMediaLengthMs, false, false, 0,
       0},
      {"tiny.mp3", {}, yres::kOk, kDefaultMediaLengthMs, false, false, 0, 0},
      {"clip.bik", std::vector<uint8_t>(100, 7), yres::kOk, kDefaultMediaLengthMs, false, true, 320,
       240},
      {"riff.avi", riff_avi, yres::kOk, kDefaultMediaLengthMs, false, true, 320, 240},
      {"version.avi", bad_version, yres::kFileCorrupted},
      {"cut.avi", Head(Own(3000), 10), yres::kFileCorrupted},
      {"long.ogg", Own(kMaxMediaLengthMs + 1), yres::kFileCorrupted},
      {"pic.avi", picture_without_size, yres::kFileCorrupted},
      {"size.avi", size_without_picture, yres::kFileCorrupted},
      {"rate.wav", Wave(0, 100), yres::kFileCorrupted},
      {"nofmt.wav", Wave(8000, 100, 0, false), yres::kFileCorrupted},
      {"header.wav", Head(Wave(8000, 100), 30), yres::kFileCorrupted},
  };
  for (const auto& c : cases) {
    SpanSource source(c.bytes);
    S_media_info info;
    EXPECT_EQ(ReadMediaInfo(source, c.name, info), c.result) << c.name;
    if (c.result != yres::kOk) continue;
    EXPECT_EQ(info.length_ms, c.ms) << c.name;
    EXPECT_EQ(info.length_known, c.known) << c.name;
    EXPECT_EQ(info.has_picture, c.picture) << c.name;
    EXPECT_EQ(info.width, c.w) << c.name;
    EXPECT_EQ(info.height, c.h) << c.name;
  }
}

using MediaImage = Platform2dTest;

TEST_F(MediaImage, PlaysStopsPausesAndEndsWithTheClock) {
  WriteData("logo1.avi", Own(3000, 640, 480));
  YGraph_image* image = Graph().CreateImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetState(), kMediaClosed);
  EXPECT_EQ(image->Play(), yres::kNotLoaded);
  // The file was written in lower case, so this also checks that names are matched without regard
  // to case. Opening leaves the clip stopped; it does not start it.
  ASSERT_EQ(image->Open("LOGO1.AVI", 0), 0);
  EXPECT_EQ(image->GetState(), kMediaStopped);
  EXPECT_EQ(image->HasPicture(), 1);
  ASSERT_NE(image->GetPicture(), nullptr);
  EXPECT_EQ(image->GetPicture()->GetWidth(), 640u);

  uint32_t pos = 99;
  struct Step {
    const char* what;
    int action;  // 0 none, 1 play, 2 pause, 3 stop, 4 rewind
    uint32_t advance;
    int32_t state;
    uint32_t position;
  } steps[] = {
      {"play", 1, 1000, kMediaPlaying, 1000},
      {"pause", 2, 500, kMediaPaused, 1000},
      {"resume", 1, 500, kMediaPlaying, 1500},
      {"stop keeps the place", 3, 700, kMediaStopped, 1500},
      {"play on", 1, 1499, kMediaPlaying, 2999},
      {"the end", 0, 1, kMediaEnded, 3000},
      {"long past the end", 0, 10000, kMediaEnded, 3000},
      {"play again starts over", 1, 10, kMediaPlaying, 10},
      {"stop", 3, 0, kMediaStopped, 10},
      {"rewind", 4, 0, kMediaStopped, 0},
  };
  // The rows form one continuous run, so their order matters. The action comes first, then the
  // clock moves, then state and position are read. Time counts only while playing: 1000 ms, none
  // during the pause, 500 more, none while stopped, then 1499 gives 2999, and one further
  // millisecond reaches the end at 3000. Play from the ended state starts again at 0, while Play
  // after a pause or stop continues.
  for (const auto& s : steps) {
    int32_t r = 0;
    switch (s.action) {
      case 1: r = image->Play(); break;
      case 2: r = image->Pause(); break;
      case 3: r = image->Stop(); break;
      case 4: r = image->SetPosition(0); break;
    }
    EXPECT_EQ(r, 0) << s.what;
    clock_.Advance(s.advance);
    EXPECT_EQ(image->GetState(), s.state) << s.what;
    EXPECT_EQ(image->GetPosition(&pos), 0);
    EXPECT_EQ(pos, s.position) << s.what;
  }
  // A looping stream's restart: ended, rewound, played.
  image->Play();
  clock_.Advance(5000);
  ASSERT_EQ(image->GetState(), kMediaEnded);
  // Rewinding an ended clip leaves it stopped, not playing, so a loop needs the Play call as well.
  image->SetPosition(0);
  EXPECT_EQ(image->GetState(), kMediaStopped);
  image->Play();
  clock_.Advance(100);
  EXPECT_EQ(image->GetState(), kMediaPlaying);
  image->SetPosition(9999999);
  EXPECT_EQ(image->GetState(), kMediaEnded) << "a position past the end is the end";
  EXPECT_EQ(image->GetPosition(nullptr), yres::kInvalidParam);
  // Four Play calls came from the steps and two from the restart above. Resuming after a pause or
  // stop counts like a fresh start.
  EXPECT_EQ(image->GetPlayCount(), 6u);
  EXPECT_EQ(image->Release(), 0);
}

TEST_F(MediaImage, Op20PlaysTheClipToItsEnd) {
  WriteData("logo2.bik", Own(2500, 704, 400));
  YGraph_image* image = Graph().CreateImage();
  EXPECT_EQ(image->PlayToEnd(), yres::kNotLoaded);
  ASSERT_EQ(image->Open("logo2.bik", 0), 0);
  image->Draw(S_image_rect{0, 72, 800, 455});
  EXPECT_EQ(image->Play(), 0);
  // Taken after Play with the clip still at position 0, so the difference measured below is the
  // clip's whole length.
  const uint32_t start = clock_.Peek();
  EXPECT_EQ(image->PlayToEnd(), 0);
  EXPECT_EQ(image->GetState(), kMediaEnded);
  EXPECT_EQ(clock_.Peek() - start, 2500u) << "the manual clock moved to the clip's end";
  EXPECT_EQ(image->GetRect().y, 72);
  EXPECT_EQ(image->GetRect().height, 455);
  // 500 ms of the 2500 remain, so the second run brings the total to 2500 + 500 = 3000. Playing
  // from the beginning again would give 5000.
  image->SetPosition(2000);
  EXPECT_EQ(image->PlayToEnd(), 0) << "PlayToEnd also starts a clip that does not play";
  EXPECT_EQ(clock_.Peek() - start, 3000u);
  image->Release();
}

TEST_F(MediaImage, OpenFailuresVolumeAndPictureLifetime) {
  WriteData("music/city.ogg", std::vector<uint8_t>(64, 1));
  WriteData("bad.avi", WriteMediaHeader(kMaxMediaLengthMs + 5));
  YGraph_image* image = Graph().CreateImage();
  EXPECT_EQ(image->Open("music\\city_music_xx.ogg", 0), yres::kNoFile);
  EXPECT_EQ(image->Open(nullptr, 0), yres::kInvalidParam);
  EXPECT_EQ(image->Open("bad.avi", 0), yres::kFileCorrupted);
  // A failed Open leaves the object closed but usable: the same image opens a good file next.
  EXPECT_EQ(image->GetState(), kMediaClosed);
  ASSERT_EQ(image->Open("MUSIC/City.ogg", 0), 0);
  EXPECT_EQ(image->HasPicture(), 0) << "music has no picture";
  EXPECT_EQ(image->GetPicture(), nullptr);
  EXPECT_EQ(image->GetLengthMs(), kDefaultMediaLengthMs);

  struct Vol {
    // Values outside 0 to 1 are clamped to the nearer end. NaN needs its own care, since it
    // compares false with both bounds and would slip through a plain clamp; it must become 0.
    float set, get;
  } volumes[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}, {1.0f, 1.0f}};
  EXPECT_EQ(image->GetVolume(), 1.0f);
  for (const auto& v : volumes) {
    image->SetVolume(v.set);
    EXPECT_EQ(image->GetVolume(), v.get) << v.set;
  }
  image->Release();

  // A material that shows a clip keeps the picture after the clip goes.
  WriteData("film.avi", Own(1000, 256, 128));
  YGraph_image* film = Graph().CreateImage();
  ASSERT_EQ(film->Open("film.avi", 0), 0);
  WriteData("screen.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3});
  Y3D_texture* screen = nullptr;
  ASSERT_EQ(Graph().LoadTexture("screen.tga", nullptr, 0, &screen), 0);
  // The texture has to hold the picture in its own right, because the film is released before the
  // height is read through the texture.
  screen->SetSource(film->GetPicture());
  film->Release();
  EXPECT_EQ(screen->GetSource()->GetHeight(), 128u);
  screen->Release();

  ygraph_test::RefuseImages(true);
  EXPECT_EQ(Graph().CreateImage(), nullptr);
}

using SoundDriver = Platform2dTest;

TEST_F(SoundDriver, InitFailsWhenAskedOrForAFormatItCannotHave) {
  struct Case {
    int32_t forced;
    uint32_t frequency, channels, bits;
    int32_t result;
  } cases[] = {
      {0, 22050, 2, 16, yres::kOk},
      {yres::kNotInitialized, 22050, 2, 16, yres::kNotInitialized},
      {yres::kGeneric, 44100, 1, 8, yres::kGeneric},
      {0, 0, 2, 16, yres::kInvalidParam},
      {0, 200000, 2, 16, yres::kInvalidParam},
      {0, 22050, 6, 16, yres::kInvalidParam},
      {0, 22050, 2, 24, yres::kInvalidParam},
  };
  for (const auto& c : cases) {
    ysnd_test::SetInitResult(c.forced);
    YSnd_driver* driver = YSndGetDriver();
    ASSERT_NE(driver, nullptr);
    const uint32_t flags = kSndBase | kSndNoEax | kSndStereoSpeakers;
    EXPECT_EQ(driver->Init(Graph().GetHWND(), c.frequency, c.channels, c.bits, flags), c.result);
    EXPECT_EQ(driver->IsInitialized(), c.result == yres::kOk);
    if (c.result == yres::kOk) {
      // Compared with a plain number, so changing the value of one of these flag constants shows
      // up here.
      EXPECT_EQ(driver->GetFlags(), 0x812u);
      EXPECT_EQ(driver->GetFrequency(), c.frequency);
    } else {
      // A driver whose Init failed still exists and must be released, but it hands out no streams.
      EXPECT_EQ(driver->CreateStream(), nullptr);
    }
    EXPECT_EQ(driver->Release(), 0);
  }
  // Failed attempts count too: one call for each of the seven rows.
  EXPECT_EQ(ysnd_test::InitCalls(), 7u);
  ysnd_test::SetUnavailable(true);
  EXPECT_EQ(YSndGetDriver(), nullptr);
}

TEST_F(SoundDriver, VolumeAndMusicStreamsInMicroseconds) {
  WriteData("sounds/music/film.wav", Wave(8000, 4000));
  YSnd_driver* driver = YSndGetDriver();
  ASSERT_EQ(driver->Init(nullptr, 22050, 2, 16, kSndBase), 0);
  driver->SetVolume(0.5f);
  driver->SetVolume(2.0f);
  driver->SetVolume(0.0f);
  // The log holds the clamped values, so 2.0 appears as 1.0. An exact match also means that Init
  // adds no entry of its own.
  EXPECT_EQ(ysnd_test::VolumeLog(), (std::vector<float>{0.5f, 1.0f, 0.0f}));

  YSnd_stream* stream = driver->CreateStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Open("sounds\\music\\missing.wav"), yres::kNoFile);
  ASSERT_EQ(stream->Open("sounds\\music\\film.wav"), 0);
  EXPECT_EQ(stream->Play(), 0);
  clock_.Advance(200);
  EXPECT_EQ(stream->GetPosition(), 200000u);
  // Streams count in microseconds while the clock moves in milliseconds. The film lasts 4000 /
  // 8000 s, or 500000 us, so from 450000 another 49 ms gives 499000 and one more ends it. Seeking
  // during play does not stop the stream.
  EXPECT_EQ(stream->SetPosition(450000), 0);
  EXPECT_EQ(stream->GetState(), kMediaPlaying);
  clock_.Advance(49);
  EXPECT_EQ(stream->GetPosition(), 499000u);
  clock_.Advance(1);
  EXPECT_EQ(stream->GetState(), kMediaEnded);
  stream->Pause();
  EXPECT_EQ(stream->GetState(), kMediaEnded) << "an ended stream does not pause";
  EXPECT_EQ(stream->Release(), 0);
  EXPECT_EQ(driver->Release(), 0);
}

}  // namespace
