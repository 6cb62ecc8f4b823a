// A person recorded and replayed (sampling, notes, interpolation, seeking
// gaze), the scene-parameter chunk of every version, and the save record:
// its round trip, a wrong version, and a person saved getting in, getting
// out or dead.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/profile.h"
#include "game/framework/rec_track.h"
#include "game/human/human.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace {

// Shared ground for the tests: a game world plus a temporary folder that serves as the data root,
// so files a test writes through data_ can be opened by their bare names. The root and the dta
// state are global, so both are put back after each test. The world is torn down first, while the
// folder is still the data root.
class HumanRecordTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
  }
  void TearDown() override {
    WorldTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  // A person on a model frame of the scene, listed by the game.
  C_human* Person(const char* name) {
    // No test deletes the person; it is handed to g_game, so pointers to it are used freely until
    // the world goes down.
    auto* h = new C_human;
    EXPECT_TRUE(h->SetFrame(AddFrame(Y3DFRAME_MODEL, name)));
    g_game->AddActor(h, 0);
    return h;
  }
  // A recording person: registered, in the record list, recording.
  C_human* Recorded(const char* name) {
    C_human* h = Person(name);
    // The later calls build on this one: a registered person gets its mode in the recorder, and
    // the commit then makes that mode take effect. Tests read h->track right after this, so the
    // track must exist by then.
    EXPECT_TRUE(h->RecRegister());
    g_recorder.SetActorMode(h, 1);
    h->CommitRecState();
    return h;
  }
  // One recorder step at t ms; the kind written or -1.
  int32_t Sample(C_human* h, int32_t t) {
    g_recorder.play_time = static_cast<uint32_t>(t);
    // A written entry shows as a change of track->time. At t == end the time cannot change, as for
    // the first sample at 0 on a track that starts at 0, so that case reads the current entry as
    // well. Calling this twice with the same t would therefore report the old entry's kind again.
    const int32_t end = h->track->time;
    g_recorder.RecordStep(h);
    return h->track->time != end || t == end ? RecEntryKind(h->track->current) : -1;
  }
  std::vector<uint8_t> Chunk(const std::vector<uint8_t>& contents) {
    C_chunk_writer w;
    // The scene-parameter contents get a chunk header with id 0xAE21, as LoadFromChunk is reached
    // only after ReadChunk has read one.
    w.Chunk(0xAE21, contents);
    const std::vector<uint8_t> bytes = w.Take();
    data_.Write("person.bin",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return bytes;
  }
  void LoadChunk(C_human& h, const std::vector<uint8_t>& contents) {
    Chunk(contents);
    C_chunk_file file;
    // A failing ASSERT leaves only this helper, not the test that called it, so the checks after
    // it still run on an unloaded person.
    ASSERT_TRUE(file.Open("person.bin"));
    ASSERT_TRUE(file.ReadChunk());
    // Success is expected for each chunk passed in, including the one cut short and the one of
    // unknown version; those cases differ only in which fields change.
    EXPECT_TRUE(h.LoadFromChunk(&file));
    file.Close();
  }

  TempFolder data_{"person"};
};

// The word of an entry (bytes 36..39).
uint32_t Word(const uint8_t* entry) { return ByteReader(entry + 36, 4).U32(); }

}  // namespace

TEST_F(HumanRecordTest, SamplesEvery100MsOr40MsWhileLooking) {
  C_human* h = Recorded("walker");
  ASSERT_NE(h->track, nullptr);
  // Kind 1 is time, kind, three position floats, four rotation floats and the word: 4 + 4 + 12 +
  // 16 + 4 = 40 bytes. Kind 3 has 16 bytes more, among them the point looked at.
  EXPECT_EQ(h->track->entry_size[1], 40u);
  EXPECT_EQ(h->track->entry_size[3], 56u);
  std::vector<int32_t> times;
  for (int32_t t = 0; t <= 300; t += 20)
    if (Sample(h, t) > 0) times.push_back(t);
  EXPECT_EQ(times, (std::vector<int32_t>{0, 100, 200, 300}));
  // Looking at a point (bit 0, set again by the look code every frame).
  times.clear();
  // The last sample was at 300, so 320 is only 20 ms on and 340 is the first step that reaches 40
  // ms.
  for (int32_t t = 320; t <= 480; t += 20) {
    // Set anew on each step because writing a kind-3 sample clears bit 0; without it the interval
    // would fall back to 100 ms after one sample.
    h->look.look_flags = 1;
    if (Sample(h, t) > 0) times.push_back(t);
  }
  EXPECT_EQ(times, (std::vector<int32_t>{340, 380, 420, 460}));
  EXPECT_EQ(RecEntryKind(h->track->current), 3);
}

TEST_F(HumanRecordTest, LookFlagsChooseTheKindAndGaze) {
  // In the rows that write an entry, the gaze is the low three flag bits and the flags left are
  // bits 1 and 2: 11 gives kind 3 with gaze 3 and leaves 2. Rows with kind -1 are refused and keep
  // their flags as they were.
  const struct {
    uint32_t flags;
    int32_t kind;
    uint32_t gaze;
    uint32_t flags_after;
  } cases[] = {
      {0, 1, 0, 0},  {2, 1, 2, 2},  {4, 1, 4, 4},  {1, 3, 1, 0},    {3, 3, 3, 2},
      {10, 3, 2, 2}, {11, 3, 3, 2}, {5, -1, 0, 5}, {12, -1, 0, 12}, {8, -1, 0, 8},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // A new person for each row starts with an empty track, so the sample at 0 is due and no flags
    // carry over.
    C_human* h = Recorded(("p" + std::to_string(n++)).c_str());
    h->look.look_flags = c.flags;
    h->look.look_point = S_vector(1, 2, 3);
    h->anim.anim_state = 0x812;  // only the state bits are kept
    const int32_t kind = h->RecordSample(0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(h->look.look_flags, c.flags_after);
    // A refused sample writes no entry, so there is nothing of this row to read from the track.
    if (kind < 0) continue;
    const uint8_t* e = h->track->current;
    EXPECT_EQ(RecEntryKind(e), c.kind);
    // The gaze sits in the top four bits and the state at the bottom: flags 3 give 0x30000000 |
    // 0x12 = 0x30000012, with the 0x800 of the state gone.
    EXPECT_EQ(Word(e), c.gaze << 28 | 0x12u);
    // Offset 48 is the y of the look point (1, 2, 3).
    if (kind == 3) EXPECT_EQ(ByteReader(e + 48, 4).F32(), 2.0f);
  }
}

TEST_F(HumanRecordTest, ANoteNamesItsTargetByTheRecordersList) {
  C_human* h = Recorded("walker");
  C_human* named = Person("guard");
  C_human* unlisted = Person("stranger");
  // Takes index 0, so that the guard's index is 1 and cannot be mistaken for a zero left by
  // default.
  g_recorder.GetOrAddAnim("walk.y3d");
  g_recorder.GetOrAddAnim("guard");  // index 1
  C_human idle;
  idle.RecordNote(named, 5);  // not recording: nothing kept
  EXPECT_EQ(idle.record.note_set, 0);
  // Of the note 0x15 only the low four bits, 5, reach bits 24 to 27. Bits 16 to 23 hold the
  // target's index in the recorder's list: 0xFF for no target, 1 for the guard. A target missing
  // from the list drops the whole note, the 5 included.
  const struct {
    C_actor* target;
    uint32_t bits;
  } cases[] = {{nullptr, 0x5FF0000u}, {named, 0x5010000u}, {unlisted, 0u}};
  int32_t t = 0;
  for (const auto& c : cases) {
    h->RecordNote(c.target, 0x15);
    // The steps are 10 ms, far below the usual 100, so only the pending note can make these
    // samples due.
    EXPECT_EQ(h->RecordSample(t += 10), 1);  // a note makes a sample due at once
    EXPECT_EQ(Word(h->track->current) & 0xFFFF0000u, c.bits);
    // The sample uses the note up even when its target was not listed, so it cannot leak into the
    // next entry.
    EXPECT_EQ(h->record.note_set, 0);
    // RecordSample is called directly, without RecordStep, so the test moves the track's time on
    // itself.
    h->track->time = t;
  }
}

TEST_F(HumanRecordTest, ReplayInterpolatesAndSeekingTurnsTheHead) {
  C_human* h = Recorded("walker");
  h->look.look_point = S_vector(0, 1.5f, 9);
  g_recorder.play_time = 0;
  for (int32_t t : {0, 100, 200}) {
    SetFramePos(h->frame, S_vector(static_cast<float>(t) / 50.0f, 0, 0));
    // Only the middle entry is of kind 3, which puts a 56-byte entry between two of 40 and makes
    // stepping through the track depend on each entry's own size.
    h->look.look_flags = t == 100 ? 1 : 0;
    ASSERT_GT(h->RecordSample(t), 0);
    h->track->time = t;
  }
  g_recorder.RewindTrack(h);
  // Replay blends from current to next, so next has to be set to the entry after the rewound one
  // before the first step.
  h->track->next = h->track->EntryAfter(h->track->current);
  g_recorder.play_time = 50;
  h->ReplayStep(0);
  EXPECT_NEAR(h->frame->GetPos().x, 1.0f, 1e-5f);
  S_vector at;
  // Halfway between x 2 at 100 ms and x 4 at 200 ms. The time asked for is independent of
  // play_time, which is still 50.
  h->GetRecordedPos(150, &at);
  EXPECT_NEAR(at.x, 3.0f, 1e-5f);
  // A cut holds the earlier pose.
  uint8_t* first = h->track->current;
  // Bit 0x8000 of the earlier entry's word marks the cut. The word is put back byte by byte,
  // lowest first, in the order Word reads it.
  const uint32_t word = Word(first) | 0x8000u;
  for (int i = 0; i < 4; ++i) first[36 + i] = static_cast<uint8_t>(word >> (8 * i));
  h->ReplayStep(0);
  EXPECT_NEAR(h->frame->GetPos().x, 0.0f, 1e-5f);
  // Seeking into the kind-3 entry asks the head to look; outside the track false.
  EXPECT_TRUE(h->ReplaySeek(120));
  // 120 ms is a fifth of the way from x 2 to x 4: 2 + 0.2 * 2 = 2.4. The cut on the first entry
  // does not touch this pair.
  EXPECT_NEAR(h->frame->GetPos().x, 2.4f, 1e-5f);
  EXPECT_FALSE(h->ReplaySeek(250));
}

TEST_F(HumanRecordTest, ChunkVersionsOneToSix) {
  // Sixteen floats in the older order, where the value that ends up in params[15] comes second
  // instead of last.
  auto old_block = [](ByteWriter& w, float a) {
    w.F32(7.0f);  // p0
    w.F32(a);
    for (int i = 1; i <= 5; ++i) w.F32(static_cast<float>(i));
    for (int i = 6; i <= 14; ++i) w.F32(static_cast<float>(i * 10));
  };
  auto make = [&](uint8_t version) {
    ByteWriter w;
    w.U8(version);
    // Two numbers that only version 1 carries; they must be stepped over, or all that follows
    // would be read 8 bytes early.
    if (version == 1) w.S32(111), w.S32(222);
    if (version >= 3) w.S32(4);  // human_class
    if (version == 6) w.S32(9);  // voice
    if (version <= 3) old_block(w, 0.5f);
    if (version == 4)
      for (int i = 0; i < 15; ++i) w.F32(static_cast<float>(100 + i));
    if (version >= 5)
      for (int i = 0; i < 16; ++i) w.F32(static_cast<float>(100 + i));
    return w.Take();
  };
  for (uint8_t version = 1; version <= 6; ++version) {
    SCOPED_TRACE(static_cast<int>(version));
    C_human h;
    LoadChunk(h, make(version));
    EXPECT_EQ(h.human_class, version >= 3 ? 4 : 0);
    // A version without a voice leaves the 12 of a new person.
    EXPECT_EQ(h.speech.voice, version == 6 ? 9 : 12);
    if (version <= 3) {
      EXPECT_EQ(h.params[0], 7.0f);
      // The old value 3 is divided by one minus the second float of the block, while entry 14
      // comes through unscaled as 140.
      EXPECT_EQ(h.params[3], 6.0f);  // 3 / (1 - 0.5)
      EXPECT_EQ(h.params[14], 140.0f);
      EXPECT_EQ(h.params[15], 0.5f);
    } else {
      EXPECT_EQ(h.params[14], 114.0f);
      // Version 4 holds 15 floats, so the last parameter keeps the 0.5 of a new person; versions 5
      // and 6 store it as 115.
      EXPECT_EQ(h.params[15], version == 4 ? 0.5f : 115.0f);
    }
  }
  // A chunk cut short keeps what it has; an unknown version nothing.
  C_human cut;
  std::vector<uint8_t> bytes = make(6);
  // Version, class, voice, two whole floats and half of a third: params[1] is read, and params[2]
  // must keep its starting value instead of taking a half-read one.
  bytes.resize(1 + 4 + 4 + 8 + 2);
  LoadChunk(cut, bytes);
  EXPECT_EQ(cut.params[1], 101.0f);
  EXPECT_EQ(cut.params[2], C_human().params[2]);
  C_human unknown;
  // The four bytes after version 7 would read as class 1, so a class of 0 shows that they were not
  // used.
  LoadChunk(unknown, {7, 1, 0, 0, 0});
  EXPECT_EQ(unknown.human_class, 0);
  // What is written is version 6 and reads back.
  C_human from;
  from.human_class = 3;
  from.speech.voice = 4;
  from.params[15] = 2.5f;
  C_chunk_file out;
  ASSERT_TRUE(out.Open("written.bin", true));
  EXPECT_TRUE(from.SaveToChunk(&out));
  out.Close();
  const std::string text = data_.Read("written.bin");
  const std::vector<uint8_t> written(text.begin(), text.end());
  // One version byte, class, voice and 16 floats, 73 bytes with no chunk header; LoadChunk adds
  // the header before reading them back.
  ASSERT_EQ(written.size(), 1u + 4 + 4 + 64);
  C_human back;
  LoadChunk(back, written);
  EXPECT_EQ(back.human_class, 3);
  EXPECT_EQ(back.speech.voice, 4);
  EXPECT_EQ(back.params[15], 2.5f);
}

TEST_F(HumanRecordTest, TheSaveRecordRoundTripsWithZerosInItsReservedBytes) {
  C_human* h = Person("walker");
  h->anim.anim_state = 17;
  h->car.seat = 2;
  h->weapon.fire_held = 1;
  h->move.velocity = S_vector(1, 2, 3);
  h->live[1] = 50.0f;
  h->params[1] = 100.0f;
  h->anim.footprints_left = -3;
  h->anim.footprint_material = 9;
  ByteWriter out;
  ASSERT_TRUE(h->SaveToBuffer(out));
  EXPECT_EQ(static_cast<int32_t>(out.Size()), h->GetSaveSize());
  // The record comes before two empty car references and the inventory.
  const size_t record = out.Size() - 382 - 2 * 8 - kInventorySaveSize;
  EXPECT_EQ(out.Data()[record], 6);
  for (size_t i = 209; i < 229; ++i) EXPECT_EQ(out.Data()[record + i], 0) << i;

  C_human* back = Person("walker2");
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(back->LoadFromBuffer(in));
  // The load must use exactly the bytes saved, as a reader left short or past the end would
  // misplace whatever is stored next.
  EXPECT_TRUE(in.AtEnd());
  // The saved state comes back as the requested one, not written straight into anim_state.
  EXPECT_EQ(back->anim.req_anim_state, 17);
  EXPECT_EQ(back->weapon.fire_held, 0) << "the weapon rebuilt after the load lets the trigger go";
  EXPECT_EQ(back->move.velocity.z, 3.0f);
  EXPECT_EQ(back->anim.footprints_left, -3);
  EXPECT_EQ(back->anim.footprint_material, 9);
  EXPECT_FALSE(back->IsDead());

  // Another version fails the whole load.
  std::vector<uint8_t> wrong = out.Data();
  wrong[record] = 5;
  C_human* refused = Person("walker3");
  ByteReader bad(wrong.data(), wrong.size());
  EXPECT_FALSE(refused->LoadFromBuffer(bad));
  // Cut anywhere in the record: refused too.
  std::vector<uint8_t> cut(out.Data().begin(), out.Data().begin() + record + 300);
  // The cut falls 300 bytes into the 382-byte record, after a valid version byte, so it is the
  // length that refuses it.
  ByteReader short_in(cut.data(), cut.size());
  EXPECT_FALSE(refused->LoadFromBuffer(short_in));

  // No health left on foot: a corpse at once.
  h->live[1] = 0.0f;
  ByteWriter dead;
  ASSERT_TRUE(h->SaveToBuffer(dead));
  C_human* corpse = Person("walker4");
  ByteReader dead_in(dead.Data().data(), dead.Size());
  ASSERT_TRUE(corpse->LoadFromBuffer(dead_in));
  EXPECT_TRUE(corpse->IsDead());
}

TEST_F(HumanRecordTest, SavedGettingInSitsAndSavedGettingOutStandsBesideTheCar) {
  auto* car = new C_car;
  Y3D_model* model = fixtures::MakeTestCarModel("sedan", fixtures::MinimalCarParts());
  ASSERT_TRUE(car->SetFrame(model));
  model->Release();  // the car holds its own
  g_game->AddActor(car, 0);
  car->GetFrame()->Update();
  // 1 is a person getting in, 2 one getting out.
  for (int transfer : {1, 2}) {
    SCOPED_TRACE(transfer);
    C_human* h = Person(("p" + std::to_string(transfer)).c_str());
    h->pos = S_vector(3, 0, 0);
    h->car.pending_vehicle = car;
    h->car.transfer = transfer;
    h->car.seat = 0;
    // Health above zero, so that the load does not turn the person into a corpse.
    h->live[1] = 10.0f;
    ByteWriter out;
    ASSERT_TRUE(h->SaveToBuffer(out));
    h->car.pending_vehicle = nullptr;
    C_human* back = Person(("q" + std::to_string(transfer)).c_str());
    ByteReader in(out.Data().data(), out.Size());
    // Cleared on each pass, since otherwise the second would find the car left there by the first.
    g_profile.SetLastStolenCar(nullptr);
    ASSERT_TRUE(back->LoadFromBuffer(in));
    EXPECT_EQ(back->car.pending_vehicle, nullptr);
    EXPECT_EQ(g_profile.GetLastStolenCar(), car) << "the car taken counts as stolen";
    if (transfer == 1) {
      EXPECT_EQ(back->car.vehicle, car);
      EXPECT_EQ(back->car.seat, 0);
    } else {
      EXPECT_EQ(back->car.vehicle, nullptr);
      EXPECT_EQ(back->car.transfer, 0);
      // The person is put one metre to the side of the saved x of 3, at 2 when the seat's flag is
      // clear and at 4 when it is set.
      const float side = car->IsSeatFlagClear(0) ? -1.0f : 1.0f;
      EXPECT_NEAR(back->pos.x, 3.0f + side, 1e-5f);
    }
  }
  // The profile is global, so it must not keep a pointer to this test's car.
  g_profile.SetLastStolenCar(nullptr);
}

TEST_F(HumanRecordTest, TheDumpNameStaysInTheDebugFolder) {
  // The rows show the rules for a frame name: slashes of both kinds go, leading dots go, a run of
  // dots inside becomes one, at most 32 characters stay, and a name with nothing left becomes
  // "unnamed".
  const struct {
    const char* frame;
    const char* file;
  } cases[] = {
      {"walker", "debug\\walker.dump"},
      {"..\\..\\windows\\x", "debug\\windowsx.dump"},
      {"a/../b", "debug\\a.b.dump"},
      {"", "debug\\unnamed.dump"},
      {"....", "debug\\unnamed.dump"},
      {"0123456789012345678901234567890123456789", "debug\\01234567890123456789012345678901.dump"},
  };
  for (const auto& c : cases) EXPECT_EQ(HumanDumpFileName(c.frame), c.file) << c.frame;
  C_human* h = Recorded("walker");
  h->anim.anim_state = 5;
  for (int32_t t : {0, 100}) {
    ASSERT_GT(h->RecordSample(t), 0);
    h->track->time = t;
  }
  EXPECT_EQ(HumanDumpText(*h->track),
            "lastKeyTime = 100\n"
            "key[0](0):   animid = 5      animflags = 0\n"
            "key[1](100):   animid = 5      animflags = 0\n");
}

TEST_F(HumanRecordTest, AFullRecordingPlaysAPersonAndBlendsInARecorderAnimation) {
  // The animation the recording's registry names, 1 s long.
  Y3D_writer anim("anim");
  anim.Root().Set("length", {1000});
  data_.Write("anims/talk.y3d", anim.Text());
  C_human* h = Person("speaker");
  // Two person entries: standing at x 0 playing table state 0, then at x 4
  // 200 ms later with the recorder's animation 0 (id 1024), blending at once.
  S_rep_track t;
  // The track finds its person by frame name, so this must equal the name given to Person.
  t.actor_frame = "speaker";
  t.track_name = "hum0";
  t.actor_type = kActorHuman;
  t.entry_size[1] = 40;
  t.entry_size[2] = 44;
  t.entry_size[3] = 56;
  for (const auto& [time, x, word] :
       {std::tuple<int32_t, float, uint32_t>{0, 0.0f, 0}, {200, 4.0f, 0x4000u | 1024u}}) {
    // The entry is laid out by hand as time, kind 1, position, rotation (1, 0, 0, 0) and word,
    // which must come to the 40 bytes of entry_size[1]. In the second word 1024 is the recorder's
    // animation 0 and 0x4000 asks for the blend.
    ByteWriter w;
    w.S32(time);
    w.S32(1);
    for (float f : {x, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) w.F32(f);
    w.U32(word);
    t.data.insert(t.data.end(), w.Data().begin(), w.Data().end());
    t.end_time = time;
  }
  S_recording rec;
  rec.anims.push_back({0, "talk.y3d"});
  rec.tracks.push_back(t);
  g_recorder.ApplyFull(std::move(rec));
  ASSERT_EQ(h->track != nullptr, true);
  ASSERT_NE(g_recorder.GetAnim(0), nullptr);
  auto frame_step = [](int32_t dt) {
    // The clock moves before the tick, so the tick replays the new time.
    g_recorder.AdvanceTime(dt);
    g_recorder.Tick(dt);
  };
  for (int i = 0; i < 2; ++i) frame_step(50);
  EXPECT_NEAR(h->frame->GetPos().x, 2.0f, 1e-4f);  // straight between the entries
  for (int i = 0; i < 3; ++i) frame_step(50);      // 250 ms: the second entry is current
  auto* model = static_cast<Y3D_model*>(h->frame);
  EXPECT_EQ(h->anim.anim_state, 1024);
  // The toggle tells which of the model's two stages holds the current animation, here stage 0.
  EXPECT_EQ(h->record.replay_toggle, 0);
  EXPECT_EQ(model->GetAnimation(0), g_recorder.GetAnim(0));
  // The blend started at 1 and falls by 0.004 a millisecond of replay.
  EXPECT_LT(h->record.replay_blend, 1.0f);
  // At 250 ms the replay is past the last entry, and the person stays at its position.
  EXPECT_NEAR(h->frame->GetPos().x, 4.0f, 1e-4f);
  g_recorder.Unload();
  EXPECT_EQ(h->track, nullptr);
}

TEST_F(HumanRecordTest, ASeekRunsARecorderAnimationFromWhereItBegan) {
  Y3D_writer anim("anim");
  anim.Root().Set("length", {1000});
  data_.Write("anims/wave.y3d", anim.Text());
  struct Entry {
    int32_t time, kind;
    uint32_t word, seek;
  };
  const struct {
    std::vector<Entry> entries;
    int32_t seek_to, want_ms;
  } cases[] = {
      // Started by the second entry and held by the third: 250 - 100.
      {{{0, 1, 0, 0}, {100, 1, 1024, 0}, {300, 1, 1024, 0}}, 250, 150},
      // A kind-2 entry at 0 already 200 ms into it (seek data 5 x 40 ms).
      {{{0, 2, 1024, 5}, {100, 1, 1024, 0}, {300, 1, 1024, 0}}, 250, 450},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    // People of earlier passes are still in the world, so each pass needs its own frame name for
    // its track to match.
    const std::string name = "seeker" + std::to_string(n++);
    C_human* h = Person(name.c_str());
    S_rep_track t;
    t.actor_frame = name;
    t.track_name = "hum0";
    t.actor_type = kActorHuman;
    t.entry_size[1] = 40;
    t.entry_size[2] = 44;
    t.entry_size[3] = 56;
    for (const Entry& e : c.entries) {
      ByteWriter w;
      w.S32(e.time);
      w.S32(e.kind);
      for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) w.F32(f);
      w.U32(e.word);
      // Only kind 2 carries this extra word, which makes it 44 bytes long.
      if (e.kind == 2) w.U32(e.seek);
      t.data.insert(t.data.end(), w.Data().begin(), w.Data().end());
      t.end_time = e.time;
    }
    S_recording rec;
    rec.anims.push_back({0, "wave.y3d"});
    rec.tracks.push_back(t);
    g_recorder.ApplyFull(std::move(rec));
    ASSERT_NE(h->track, nullptr);
    EXPECT_TRUE(h->ReplaySeek(c.seek_to));
    auto* model = static_cast<Y3D_model*>(h->frame);
    const int32_t stage = h->record.replay_toggle ? 1 : 0;
    ASSERT_EQ(model->GetAnimation(stage), g_recorder.GetAnim(0));
    // The entries at 100 and 300 repeat the same animation, so they must not restart it. In the
    // second case the time counts from 0 plus the 200 ms already played: 250 + 200 = 450.
    EXPECT_EQ(model->GetAnimTime(stage), c.want_ms);
    g_recorder.Unload();
  }
}

// The data tool's standing figures (the podium's drivers): two samples of a
// person's kind 1, turned about y, that the recorder plays on the person of
// that frame name, who walks straight between them and faces the given way.
TEST_F(HumanRecordTest, FigureSamplesOfARecordingFilePlayOnThePersonOfThatName) {
  C_human* h = Person("FMVZavod01");
  S_rep_track t;
  t.actor_frame = "FMVZavod01";
  t.track_name = "hum0";
  t.actor_type = kActorHuman;
  const S_quat half_turn = S_quat::Make(S_vector(0, 1, 0), 3.1415927f);
  AppendRepFigureSample(t, 0, S_vector(12, 0, 13), half_turn);
  AppendRepFigureSample(t, 200, S_vector(12, 0, 12), half_turn);
  t.end_time = 200;
  // The test never sets the entry sizes, so AppendRepFigureSample has to fill them in, including
  // those of kinds it does not write.
  EXPECT_EQ(t.entry_size[1], 40u);
  EXPECT_EQ(t.entry_size[2], 44u);
  EXPECT_EQ(t.entry_size[3], 56u);
  ASSERT_EQ(t.data.size(), 80u);
  EXPECT_EQ(Word(t.data.data() + 40), 0u);  // table animation 0, no flags
  S_recording rec;
  rec.tracks.push_back(t);
  g_recorder.ApplyFull(std::move(rec));
  ASSERT_NE(h->track, nullptr);
  for (int i = 0; i < 2; ++i) {
    int32_t dt = 50;
    g_recorder.AdvanceTime(dt);
    g_recorder.Tick(dt);
  }
  // Two steps of 50 ms reach the middle of the 200 ms walk from z 13 to z 12.
  EXPECT_NEAR(h->frame->GetPos().z, 12.5f, 1e-4f);
  EXPECT_NEAR(h->frame->GetPos().x, 12.0f, 1e-4f);
  const S_vector facing = h->frame->GetDir();
  EXPECT_NEAR(facing.z, -1.0f, 1e-4f);  // half a turn about y: facing -z
  g_recorder.Unload();
}
