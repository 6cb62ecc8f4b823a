// Recording files: the round trip, files refused whole, tracks dropped one by
// one, and bounded names.
#include <gtest/gtest.h>

#include <cstring>

#include "game/framework/actor.h"
#include "game/framework/rec_track.h"
#include "game/presentation/recording_file.h"
#include "platform/bytes.h"
#include "tests/support/rep_builder.h"

namespace {

// Puts at least one record in each block of the file, so that the block sizes in the header are
// not zero and a parser that skips a block is noticed. The tests below count on these exact
// contents: one more anim, event or speech record changes the sums they expect in the header.
fixtures::RepBuilder FullRecording() {
  fixtures::RepBuilder b;
  b.PoseTrack("crate", "act0", kActorPlain, {{0, {0, 0, 0}}, {500, {1, 0, 0}}});
  b.PoseTrack("<none>", "act1", kActorPlain, {{0, {5, 0, 0}}});
  b.Camera(0, {0, 2, -5}).Camera(1000, {1, 2, -5}, kRepEndFov).Target(0, {0, 0, 0});
  b.Script(0, "cut_start").Warp(0, 0, 1.0f);
  S_recording& r = b.rec;
  r.anims.push_back({0, "talk.y3d"});
  r.next_anim_id = 300;
  // The fade flag shares a word with the time; Time() has to give back the plain 1000.
  r.portraits.push_back({1000 | kRepPortraitFadeOut, 500.0f, 0.0f, 7, "face"});
  r.frame_events.push_back({200, 1, "lamp"});
  r.speech.push_back({100, 2, 1, "guard"});
  r.subtitles.push_back({100, 2000, 42});
  S_rep_morph_event m;
  m.time = 300;
  m.duration = 250;
  m.visual = "face_morph";
  m.targets[1] = 3;
  r.morphs.push_back(m);
  return b;
}

// The header's word at a byte offset.
uint32_t HeaderWord(const std::vector<uint8_t>& bytes, size_t at) {
  // Nothing checks the range here, so the vector must hold at least four bytes from the offset on.
  return ByteReader(bytes.data() + at, 4).U32();
}

// Overwrites four bytes in place, lowest byte first, without growing the vector: 5682 is 0x1632
// and becomes 32 16 00 00.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(RecordingFile, WhatIsWrittenReadsBackByteForByte) {
  const std::vector<uint8_t> bytes = FullRecording().Bytes();
  EXPECT_EQ(HeaderWord(bytes, 0), kRepMagic);
  // An 8-byte head and one anim of 52 bytes.
  EXPECT_EQ(HeaderWord(bytes, 4), 8u + 52u);                  // registry
  // Two pose entries of the crate and one of the track without actor, 92 bytes each.
  EXPECT_EQ(HeaderWord(bytes, 8), 3u * 92u);                  // track data
  EXPECT_EQ(HeaderWord(bytes, 12), 2u);                       // tracks
  EXPECT_EQ(HeaderWord(bytes, 28), 16u + 12 + 32 + 40 + 40);  // events
  EXPECT_EQ(HeaderWord(bytes, 32), 12u + 36 + 12 + 44);       // speech
  S_recording r;
  ASSERT_EQ(ParseRecording(bytes, r), E_rep_error::kNone);
  // Comparing bytes also covers the fields that no line below looks at.
  EXPECT_EQ(SerializeRecording(r), bytes);
  ASSERT_EQ(r.tracks.size(), 2u);
  EXPECT_EQ(r.tracks[0].end_time, 500);
  EXPECT_EQ(r.tracks[1].actor_frame, "<none>");
  EXPECT_EQ(r.next_anim_id, 300u);
  EXPECT_EQ(r.portraits[0].Time(), 1000u);
  EXPECT_EQ(r.morphs[0].targets[1], 3);
  EXPECT_EQ(r.camera_keys[1].fov, kRepEndFov);
  // Tracks only: the camera, event and speech blocks are not read.
  ASSERT_EQ(ParseRecording(bytes, r, true), E_rep_error::kNone);
  EXPECT_EQ(r.tracks.size(), 2u);
  // The same r still held two camera keys from the full parse, so this also shows that parsing
  // empties its output first.
  EXPECT_TRUE(r.camera_keys.empty());
}

TEST(RecordingFile, DamagedFilesAreRefusedWhole) {
  const std::vector<uint8_t> good = FullRecording().Bytes();
  // The speech block ends the file and the event block lies right before it, so both starts are
  // counted back from the end: 104 bytes for speech, 140 more for events.
  const size_t events_at = good.size() - HeaderWord(good, 32) - HeaderWord(good, 28);
  const size_t speech_at = good.size() - HeaderWord(good, 32);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture; the two block offsets are passed in
    // instead.
    void (*damage)(std::vector<uint8_t>&, size_t, size_t);
    E_rep_error expected;
  } cases[] = {
      {"wrong magic", [](auto& b, size_t, size_t) { PutWord(b, 0, 5682); }, E_rep_error::kMagic},
      {"empty", [](auto& b, size_t, size_t) { b.clear(); }, E_rep_error::kMagic},
      {"inside the header", [](auto& b, size_t, size_t) { b.resize(50); }, E_rep_error::kShort},
      {"last byte cut", [](auto& b, size_t, size_t) { b.pop_back(); }, E_rep_error::kShort},
      {"track count past the file", [](auto& b, size_t, size_t) { PutWord(b, 12, 0x10000000); },
       E_rep_error::kShort},
      {"track data past the file", [](auto& b, size_t, size_t) { PutWord(b, 8, 0xFFFFFFF0); },
       E_rep_error::kShort},
      {"registry count over its block", [](auto& b, size_t, size_t) { PutWord(b, 96, 2); },
       E_rep_error::kSize},
      {"registry block under its head", [](auto& b, size_t, size_t) { PutWord(b, 4, 4); },
       E_rep_error::kSize},
      {"event arrays over their block", [](auto& b, size_t e, size_t) { PutWord(b, e, 1200); },
       E_rep_error::kSize},
      {"speech counts over their block",
       [](auto& b, size_t, size_t s) { PutWord(b, s + 8, 0x01000000); }, E_rep_error::kSize},
      {"camera keys past the file", [](auto& b, size_t, size_t) { PutWord(b, 20, 0x04000000); },
       E_rep_error::kShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a fresh copy, as the offsets hold only for the undamaged layout.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes, events_at, speech_at);
    S_recording r;
    // A leftover from earlier use must be gone even when parsing fails at the first word.
    r.anims.push_back({1, "left over"});
    EXPECT_EQ(ParseRecording(bytes, r), c.expected);
    EXPECT_TRUE(r.anims.empty() && r.tracks.empty() && r.camera_keys.empty());
  }
  S_recording r;
  // One byte over the limit is enough, and the size is reported rather than the magic, which these
  // zeros lack.
  std::vector<uint8_t> huge(kMaxRecordingFileSize + 1);
  EXPECT_EQ(ParseRecording(huge, r), E_rep_error::kTooLarge);
}

TEST(RecordingFile, TracksThatCannotBeWalkedAreDroppedAndTheOthersKept) {
  // Each case damages the second of three tracks.
  struct Case {
    const char* what;
    void (*damage)(S_rep_track&);
  } cases[] = {
      {"kind 4", [](S_rep_track& t) { RecSetEntryHead(t.data.data() + 92, 100, 4); }},
      {"kind -1", [](S_rep_track& t) { RecSetEntryHead(t.data.data(), 0, -1); }},
      {"entry size 0", [](S_rep_track& t) { t.entry_size[1] = 0; }},
      {"entry size 4", [](S_rep_track& t) { t.entry_size[1] = 4; }},
      {"entry size past a block", [](S_rep_track& t) { t.entry_size[1] = 5000; }},
      {"last entry cut", [](S_rep_track& t) { t.data.resize(t.data.size() - 1); }},
      {"head only", [](S_rep_track& t) { t.data.resize(92 + 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::RepBuilder b;
    for (const char* name : {"act0", "act1", "act2"})
      b.PoseTrack("crate", name, kActorPlain, {{0, {0, 0, 0}}, {100, {1, 0, 0}}});
    // The damage is done before Bytes() lays out the file. Each track holds two 92-byte entries,
    // so cutting one byte leaves 183, and the last case leaves 4 bytes of the second entry.
    c.damage(b.rec.tracks[1]);
    S_recording r;
    ASSERT_EQ(ParseRecording(b.Bytes(), r), E_rep_error::kNone);
    ASSERT_EQ(r.tracks.size(), 2u);
    EXPECT_EQ(r.tracks[0].track_name, "act0");
    EXPECT_EQ(r.tracks[1].track_name, "act2");
    // A dropped track is counted, not reported as an error.
    EXPECT_EQ(r.dropped_tracks, 1u);
  }
  // A directory range outside the track data.
  fixtures::RepBuilder b;
  b.PoseTrack("crate", "act0", kActorPlain, {{0, {0, 0, 0}}});
  std::vector<uint8_t> bytes = b.Bytes();
  // Without anims the directory starts right behind the header.
  const size_t dir = kRepHeaderSize;
  // The track data is 92 bytes long. Size 92 at offset 1 ends at 93, and 93 at 0 does too; 1 at
  // 0xFFFFFFFF wraps to 0 in 32 bits, so a check on a 32-bit sum would let it through.
  for (auto [size, offset] : {std::pair<uint32_t, uint32_t>{92, 1}, {93, 0}, {1, 0xFFFFFFFF}}) {
    PutWord(bytes, dir + 100, size);
    PutWord(bytes, dir + 104, offset);
    S_recording r;
    ASSERT_EQ(ParseRecording(bytes, r), E_rep_error::kNone);
    EXPECT_TRUE(r.tracks.empty());
    EXPECT_EQ(r.dropped_tracks, 1u);
  }
}

TEST(RecordingFile, NamesAreBoundedToTheirFields) {
  fixtures::RepBuilder b;
  b.PoseTrack("crate", "act0", kActorPlain, {{0, {0, 0, 0}}});
  b.Script(0, "e");
  std::vector<uint8_t> bytes = b.Bytes();
  // Fill the frame name and the script event's name with no terminator.
  std::memset(bytes.data() + kRepHeaderSize, 'x', 36);
  // The script event is the last record in the file and its name is its last field, 36 bytes wide.
  const size_t event_name = bytes.size() - 36;
  std::memset(bytes.data() + event_name, 'y', 36);
  S_recording r;
  ASSERT_EQ(ParseRecording(bytes, r), E_rep_error::kNone);
  // One of the 36 bytes is kept for the terminator, which leaves 35 characters.
  EXPECT_EQ(r.tracks[0].actor_frame, std::string(35, 'x'));
  EXPECT_EQ(r.script_events[0].name, std::string(35, 'y'));
  // The writer keeps the terminator too.
  r.tracks[0].track_name = std::string(60, 'z');
  S_recording again;
  ASSERT_EQ(ParseRecording(SerializeRecording(r), again), E_rep_error::kNone);
  EXPECT_EQ(again.tracks[0].track_name, std::string(35, 'z'));
}

TEST(RecordingFile, TheNoActorNameAndThePath) {
  for (const char* name : {"<none>", "<NONE>", "<None>"}) EXPECT_TRUE(IsNoActorName(name));
  // Case does not matter, but the whole name must match: a trailing space or a missing bracket
  // makes it an ordinary name.
  for (const char* name : {"", "none", "<none> ", "<nonE"}) EXPECT_FALSE(IsNoActorName(name));
  EXPECT_EQ(RecordingPath("intro"), "records\\intro.rep");
  // The extension is added only where the name has none.
  EXPECT_EQ(RecordingPath("intro.rpx"), "records\\intro.rpx");
}
