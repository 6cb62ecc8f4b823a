/*
 * Saves a filled mission to a byte block and loads it into a second mission, checking what the
 * block carries, how long it is and which damaged blocks are refused. The mission number and the
 * timer live outside the mission, in a shared game object and the global HUD. The round trip
 * overwrites those between saving and loading, so a value seen afterwards must have come from the
 * block. Counts of live images show whether loaded and dropped streams give back their media
 * objects.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "game/framework/profile.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/media_file.h"
#include "platform/vorpak.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/global_state_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Both missions point to the same game_, so a load through one changes the mission number seen
// through the other.
class MissionBlock : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    SetClock(&clock_);
    ygraph_test::Reset();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    auto header = WriteMediaHeader(60000);
    // The string is built from a range, so zero bytes in the header survive. Streams open this
    // file with backslashes, so the data layer has to treat both spellings as one path.
    data_.Write("sounds/music/film.ogg", std::string(header.begin(), header.end()));
    g_profile.Options().music_volume = 0.8f;
    saved_.game = &game_;
    loaded_.game = &game_;
  }
  void TearDown() override {
    // Streams are released by hand, and before ygraph_test::Reset, because clearing the lists
    // alone would not give back their images.
    for (C_mission* m : {&saved_, &loaded_}) Release(*m);
    ygraph_test::Reset();
    dtaResetAll();
    dtaSetDataRoot(".");
    // clock_ is a member and dies with the fixture, so the global clock must not keep its address.
    SetClock(nullptr);
    GlobalStateTest::TearDown();
  }
  static void Release(C_mission& m) {
    for (S_music_stream& s : m.music_streams)
      if (s.stream) s.stream->Release();
    m.music_streams.clear();
  }
  S_music_stream& AddStream(int32_t id, uint32_t flags, const char* name) {
    S_music_stream s;
    s.id = id;
    s.flags = flags;
    // Even a stream without a file gets an image, so nameless streams count in
    // YGraph_image::LiveCount as well.
    s.stream = GetYGraph()->CreateImage();
    if (name) {
      s.file_name = name;
      EXPECT_EQ(s.stream->Open(name, 0), 0);
    }
    saved_.music_streams.push_back(s);
    // The reference points into the vector and holds only until the next AddStream, which may move
    // the elements. Fill finishes with each stream before it adds another.
    return saved_.music_streams.back();
  }
  // A mission with something in every field the block carries.
  void Fill() {
    saved_.time_ms = 123456;
    saved_.saved_ticks = 77;
    saved_.score_shown = 1;
    saved_.freeride_score = 500;
    for (uint32_t i = 0; i < 16; ++i) saved_.character_stack.push_back(i * 3);
    saved_.float_stack = {1.5f, -2.0f};
    saved_.inventory_stack.push_back(std::make_unique<C_inventory>());
    saved_.inventory_stack.push_back(std::make_unique<C_inventory>());
    saved_.next_stream_id = 9;
    saved_.current_city_stream = 7;
    saved_.previous_city_stream = 6;
    saved_.stream_fades.push_back(S_stream_fade{1, 0.25f, 1.0f, 100, 2000});
    game_.SetMissionNumber(4);
    g_hud.ShowElements(kHudTimer);
    g_hud.SetTimer(2, 30, 1);
    g_hud.SetTimerInterval(45);

    S_music_stream& playing = AddStream(1, kStreamLoop, "sounds\\music\\film.ogg");
    playing.stream->Play();
    playing.stream->SetPosition(5000);
    playing.stream->SetVolume(0.4f);  // half of the music option
    S_music_stream& paused = AddStream(2, 0, "sounds\\music\\film.ogg");
    paused.stream->Play();
    paused.stream->Pause();
    // Scaled by the music option this would be 0.1 / 0.8 = 0.125. The round trip expects 1.0
    // instead, which shows that a paused stream's volume is not carried.
    paused.stream->SetVolume(0.1f);
    AddStream(7, kStreamCityMusic, "sounds\\music\\film.ogg");
    AddStream(3, 0, nullptr);
  }
  std::vector<uint8_t> Save(bool with_streams) {
    ByteWriter out;
    EXPECT_TRUE(saved_.SaveState(out, with_streams));
    // GetSaveSize is an upper bound for the buffer, not the exact length of the block.
    EXPECT_LE(out.Size(), static_cast<size_t>(saved_.GetSaveSize(with_streams)));
    return out.Take();
  }

  ManualClock clock_{0, 0};
  TempFolder data_{"mission_block"};
  // Declared before the missions, so it is destroyed after them and their game pointers stay valid
  // to the end.
  C_game game_;
  C_mission saved_, loaded_;
};

}  // namespace

TEST_F(MissionBlock, RoundTripWithStreams) {
  Fill();
  auto block = Save(true);
  game_.SetMissionNumber(0);
  game_.SetNextMissionNumber(3);
  // A fresh HUD makes sure that the timer, interval and score checked below were set by the load.
  g_hud = C_hud{};

  ByteReader peek(block);
  ASSERT_TRUE(loaded_.PeekSaveState(peek));
  // Peeking takes the mission number from the block but leaves the reader at the start, so the
  // same reader could still be used for a full load.
  EXPECT_EQ(peek.Pos(), 0u);
  EXPECT_EQ(game_.GetMissionNumber(), 4);
  // The 3 set above is cleared by the peek, not only by a full load.
  EXPECT_EQ(game_.GetNextMissionNumber(), 0);
  ASSERT_TRUE(C_mission::CheckSaveState(ByteReader(block)));

  ByteReader in(block);
  ASSERT_TRUE(loaded_.LoadState(in));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(loaded_.time_ms, 123456u);
  EXPECT_EQ(loaded_.saved_ticks, 77u);
  EXPECT_EQ(loaded_.character_stack, saved_.character_stack);
  EXPECT_EQ(loaded_.float_stack, saved_.float_stack);
  EXPECT_EQ(loaded_.inventory_stack.size(), 2u);
  EXPECT_EQ(loaded_.score_shown, 1);
  EXPECT_EQ(loaded_.freeride_score, 500);
  // The free ride score comes back in two places: the mission's own field and the HUD.
  EXPECT_EQ(g_hud.score, 500);
  EXPECT_TRUE(g_hud.IsShown(kHudTimer));
  int32_t start[3], interval;
  g_hud.GetTimer(&start[0], &start[1], &start[2]);
  g_hud.GetTimerInterval(&interval);
  EXPECT_EQ(start[0], 2);
  EXPECT_EQ(start[1], 30);
  EXPECT_EQ(start[2], 1);
  EXPECT_EQ(interval, 45);
  EXPECT_EQ(loaded_.next_stream_id, 9);
  EXPECT_EQ(loaded_.current_city_stream, 7);
  EXPECT_EQ(loaded_.previous_city_stream, 6);
  ASSERT_EQ(loaded_.stream_fades.size(), 1u);
  EXPECT_EQ(loaded_.stream_fades[0].duration, 2000);
  EXPECT_FLOAT_EQ(loaded_.stream_fades[0].start, 0.25f);

  // City music is not saved; the others come back in order.
  ASSERT_EQ(loaded_.music_streams.size(), 3u);
  const S_music_stream& playing = loaded_.music_streams[0];
  EXPECT_EQ(playing.id, 1);
  EXPECT_EQ(playing.flags, kStreamLoop);
  // The block keeps the volume as a share of the music option: 0.4 / 0.8 = 0.5. Loading multiplies
  // it again, so the stream itself plays at 0.5 * 0.8 = 0.4.
  EXPECT_FLOAT_EQ(playing.volume, 0.5f);
  ASSERT_TRUE(playing.stream);
  EXPECT_EQ(playing.stream->GetState(), kMediaPlaying);
  uint32_t pos = 0;
  playing.stream->GetPosition(&pos);
  EXPECT_EQ(pos, 5000u);
  EXPECT_FLOAT_EQ(playing.stream->GetVolume(), 0.4f);
  // A paused stream comes back opened, not playing, at volume 1.0.
  const S_music_stream& paused = loaded_.music_streams[1];
  EXPECT_EQ(paused.file_name, "sounds\\music\\film.ogg");
  EXPECT_NE(paused.stream->GetState(), kMediaPlaying);
  EXPECT_FLOAT_EQ(paused.volume, 1.0f);
  EXPECT_EQ(loaded_.music_streams[2].id, 3);
  EXPECT_TRUE(loaded_.music_streams[2].file_name.empty());

  // The mission's end releases the media objects the load made.
  loaded_.film_music.push_back(1);
  // Four images belong to the saved mission and three to the loaded one, whose nameless stream
  // holds an image too.
  EXPECT_EQ(YGraph_image::LiveCount(), 4 + 3);
  loaded_.DestroyAllStreams();
  EXPECT_EQ(YGraph_image::LiveCount(), 4);
  EXPECT_TRUE(loaded_.music_streams.empty());
  EXPECT_TRUE(loaded_.stream_fades.empty());
  EXPECT_TRUE(loaded_.film_music.empty());
}

// The streams a loaded block opened hold images: they go when the streams
// are destroyed (found by the fuzzer: every loaded block with streams left
// its images behind once the mission ended).
TEST_F(MissionBlock, LoadedStreamImagesGoWithTheStreams) {
  Fill();
  const auto block = Save(true);
  // Counted after Fill, so the saved mission's images are part of the baseline and only those made
  // by the load can differ.
  const int64_t before = YGraph_image::LiveCount();
  ByteReader in(block);
  ASSERT_TRUE(loaded_.LoadState(in));
  ASSERT_FALSE(loaded_.music_streams.empty());
  EXPECT_GT(YGraph_image::LiveCount(), before);
  loaded_.DestroyAllStreams();
  EXPECT_TRUE(loaded_.music_streams.empty());
  EXPECT_EQ(YGraph_image::LiveCount(), before);
}

// The timer interval is saved in seconds and kept in milliseconds: a block
// whose interval does not fit is refused whole (found by the fuzzer,
// fuzz/corpus/mission_save: the multiplication overflowed).
TEST_F(MissionBlock, ATimerIntervalBeyondMillisecondsIsRefused) {
  Fill();
  const auto block = Save(false);
  // One byte, three fields of four bytes and one more byte: 1 + 4 + 4 + 4 + 1 = 14.
  constexpr size_t kIntervalAt = 14;  // version, time, ticks, mission number, timer shown
  // INT32_MAX / 1000 is 2147483, and 2147483 * 1000 still fits in 32 bits while 2147484 * 1000
  // does not. The same bound holds on the negative side.
  for (int32_t interval : {INT32_MAX / 1000, -(INT32_MAX / 1000), INT32_MAX / 1000 + 1,
                           -(INT32_MAX / 1000) - 1, INT32_MIN}) {
    auto bytes = block;
    // The block stores numbers with the low byte first, so the interval is patched in that order.
    for (int i = 0; i < 4; ++i)
      bytes[kIntervalAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(interval) >> (8 * i));
    const bool fits = interval >= -(INT32_MAX / 1000) && interval <= INT32_MAX / 1000;
    EXPECT_EQ(C_mission::CheckSaveState(ByteReader(bytes)), fits) << interval;
    ByteReader in(bytes);
    EXPECT_EQ(loaded_.LoadState(in), fits) << interval;
    if (!fits) continue;
    int32_t got = 0;
    g_hud.GetTimerInterval(&got);
    EXPECT_EQ(got, interval);
  }
}

TEST_F(MissionBlock, WithoutStreams) {
  Fill();
  auto block = Save(false);
  // Sixteen stack values of 4 bytes, two inventories of 196 and two floats of 4 make up the
  // variable part. The last 4 bytes are the count of dropped weapons. No stream or fade adds
  // anything.
  ASSERT_EQ(block.size(), 67u + 4 + 16 * 4 + 2 * 196 + 2 * 4 + 4);
  ByteReader header(block);
  // The header holds the stream count at byte 42 and the fade count at 46, followed by the three
  // stream ids.
  header.Skip(42);
  EXPECT_EQ(header.U32(), 0u);  // streams
  EXPECT_EQ(header.U32(), 0u);  // fades
  // Fill set 9, 7 and 6 here. Without streams the ids would refer to nothing, so 0 and -1 are
  // written in their place.
  EXPECT_EQ(header.S32(), 0);   // next id
  EXPECT_EQ(header.S32(), -1);
  EXPECT_EQ(header.S32(), -1);

  // Loading it drops the streams of the running mission.
  loaded_.music_streams.push_back(S_music_stream{GetYGraph()->CreateImage(), 5, 0, "x.ogg", 1.0f});
  loaded_.stream_fades.push_back(S_stream_fade{});
  ByteReader in(block);
  ASSERT_TRUE(loaded_.LoadState(in));
  EXPECT_TRUE(loaded_.music_streams.empty());
  EXPECT_TRUE(loaded_.stream_fades.empty());
  EXPECT_EQ(loaded_.current_city_stream, -1);
  // Five images were alive before the load, so it must release the one added above and not just
  // clear the list.
  EXPECT_EQ(YGraph_image::LiveCount(), 4);  // only the saved mission's four
}

TEST_F(MissionBlock, StreamRecordsAndVolumes) {
  // Saving normally divides by this option, and zero leaves no quotient to save.
  g_profile.Options().music_volume = 0.0f;  // a playing stream then saves volume 0
  const std::string name(40, 'n');
  S_music_stream& s = AddStream(1, 0, "sounds\\music\\film.ogg");
  // Only the recorded name changes, and the image stays open on film.ogg. The block therefore
  // carries this name although no such file exists.
  s.file_name = name;
  s.stream->Play();
  auto block = Save(true);
  // A stream record has 25 fixed bytes (id, flags, name length, playing flag, 8 bytes, volume),
  // then the name without a terminator.
  ASSERT_EQ(block.size(), 67u + 4 + 25 + 40 + 4);
  ByteReader rec(block);
  // The stacks are empty in this test, so the first stream record starts right after 67 + 4 bytes.
  rec.Skip(71);
  EXPECT_EQ(rec.S32(), 1);
  rec.U32();
  EXPECT_EQ(rec.U32(), 40u);
  EXPECT_EQ(rec.U8(), 1);
  rec.Skip(8);
  EXPECT_EQ(rec.F32(), 0.0f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.Bytes(40).data()), 40), name);
  EXPECT_EQ(rec.U32(), 0u);  // no dropped weapons

  // A saved name that would leave the game's folders is not opened.
  ByteWriter out;
  ByteReader head(block);
  out.Bytes(head.Bytes(71));
  out.S32(1);
  out.U32(0);
  // Eight characters and the terminator written below, so this record's length counts the zero
  // byte.
  out.U32(9);
  out.U8(0);
  out.Zeros(8);
  out.F32(1.0f);
  out.Bytes("..\\x.ogg", 8);
  out.U8('\0');
  out.U32(0);
  std::vector<uint8_t> bad = out.Take();
  // Low bytes of the stream and fade counts: exactly one stream record follows and no fade.
  bad[42] = 1;
  bad[46] = 0;
  ByteReader in(bad);
  // A refused name does not fail the load. The record is kept with its file name emptied.
  ASSERT_TRUE(loaded_.LoadState(in));
  ASSERT_EQ(loaded_.music_streams.size(), 1u);
  EXPECT_TRUE(loaded_.music_streams[0].file_name.empty());
}

TEST_F(MissionBlock, DamagedBlocksChangeNothing) {
  Fill();
  auto block = Save(true);
  // Marker values that differ from those in the block, so a refused load that wrote part of its
  // data would show.
  loaded_.time_ms = 999;
  loaded_.float_stack = {7.0f};
  game_.SetMissionNumber(11);

  auto wrong = block;
  wrong[0] = 9;
  EXPECT_FALSE(loaded_.PeekSaveState(ByteReader(wrong)));
  EXPECT_EQ(game_.GetMissionNumber(), 11);
  ByteReader wrong_in(wrong);
  EXPECT_FALSE(loaded_.LoadState(wrong_in));

  // Each shorter length is tried, from an empty block to one missing its last byte. The check and
  // the load must both refuse it.
  for (size_t len = 0; len < block.size(); ++len) {
    EXPECT_FALSE(C_mission::CheckSaveState(ByteReader(block.data(), len))) << len;
    ByteReader in(block.data(), len);
    EXPECT_FALSE(loaded_.LoadState(in)) << len;
  }
  EXPECT_EQ(loaded_.time_ms, 999u);
  EXPECT_EQ(loaded_.float_stack, std::vector<float>{7.0f});

  // Counts far beyond the data are refused before anything is allocated.
  for (size_t at : {30u, 34u, 38u, 42u, 46u}) {
    auto big = block;
    // The counts are stored low byte first, so this sets the top byte and makes each count at
    // least 0x7F000000, over two thousand million entries.
    big[at + 3] = 0x7F;
    EXPECT_FALSE(C_mission::CheckSaveState(ByteReader(big))) << at;
  }

  fixtures::Lcg rng(7);
  for (int i = 0; i < 300; ++i) {
    auto bytes = fixtures::Mutate(block, rng);
    // A new mission each round, because an accepted block does change its target. It is outside
    // the fixture's reach, so its streams are released at the end of the round.
    C_mission m;
    m.game = &game_;
    ByteReader in(bytes);
    // Some mutations leave a valid block, so the rule is agreement: LoadState accepts exactly what
    // CheckSaveState accepts.
    bool checked = C_mission::CheckSaveState(ByteReader(bytes));
    EXPECT_EQ(m.LoadState(in), checked);
    Release(m);
  }
}
