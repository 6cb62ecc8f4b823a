// The sound table: its file, the editing operations and ConstructSound.
#include "game/presentation/sound_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/framework/resource_cache.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_sound.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"

namespace {

// A sounds.dat image written field by field, independent of the table's own
// writer: each entry with its variants {file, threshold} and parameter sets.
struct S_test_variant {
  std::string file;
  int32_t threshold;
};
// Both counts in the file are taken from these vectors, so a test can write more variants or
// parameter sets than the table keeps just by adding elements.
struct S_test_entry {
  uint32_t id;
  std::vector<S_test_variant> variants;
  std::vector<S_sound_params> params;
  std::string name = "entry";
};

// The setters return the builder, so a test describes a whole file in one expression. Types and
// entries are written in the order they were added, and Build is const, so one builder can be
// written more than once.
class SoundsDatBuilder {
public:
  SoundsDatBuilder& Version(uint32_t v) {
    version_ = v;
    return *this;
  }
  SoundsDatBuilder& Type(const char* name, uint32_t id) {
    types_.push_back({name, id});
    return *this;
  }
  SoundsDatBuilder& Entry(S_test_entry e) {
    entries_.push_back(std::move(e));
    return *this;
  }
  // The layout is five words when there are no types: version, next type id, next entry id, type
  // count, entry count. Type names have a fixed width, while entry and file names are a length
  // word followed by the bytes without a terminator. The damage offsets in
  // RefusedFilesLeaveTheTableAsItWas are counted from this order, so a change here moves them.
  std::vector<uint8_t> Build() const {
    ByteWriter w;
    w.U32(version_);
    // This 7 and the 40 below are read back by the first test, so they have to change together
    // with it.
    w.U32(7);   // next type id
    w.U32(40);  // next entry id
    w.U32(static_cast<uint32_t>(types_.size()));
    for (const auto& [name, id] : types_) {
      w.FixedString(name, kSoundTypeNameSize);
      w.U32(id);
    }
    w.U32(static_cast<uint32_t>(entries_.size()));
    for (const S_test_entry& e : entries_) {
      w.U32(static_cast<uint32_t>(e.name.size()));
      w.Bytes(e.name.data(), e.name.size());
      w.U32(e.id);
      // The entry's type, which is 1 for every entry whether or not Type() declared such an id.
      w.U32(1);
      // The counts take one byte each, so a vector of more than 255 elements would wrap here.
      w.U8(static_cast<uint8_t>(e.variants.size()));
      w.U8(static_cast<uint8_t>(e.params.size()));
      for (const S_test_variant& v : e.variants) {
        w.U32(static_cast<uint32_t>(v.file.size()));
        w.Bytes(v.file.data(), v.file.size());
        w.S32(v.threshold);
      }
      for (const S_sound_params& p : e.params) {
        w.U8(p.sound_type);
        // Fills the one-byte sound type up to a full word before the floats.
        w.Zeros(3);
        for (float f : p.range) w.F32(f);
        for (float f : p.cone) w.F32(f);
        w.F32(p.volume);
        w.U32(p.loop);
      }
    }
    return w.Take();
  }

private:
  uint32_t version_ = kSoundTableVersion;
  std::vector<std::pair<std::string, uint32_t>> types_;
  std::vector<S_test_entry> entries_;
};

S_sound_params Params(uint8_t type, float volume = 0.5f) {
  S_sound_params p;
  p.sound_type = type;
  p.range[0] = 1.0f;
  p.range[1] = 30.0f;
  p.range[2] = 0.9f;
  p.range[3] = 0.1f;
  p.cone[0] = 0.5f;
  p.cone[1] = 1.5f;
  p.volume = volume;
  // The bits of 1.0f as an integer; the frame test expects this word to arrive in loop_word
  // unchanged.
  p.loop = 0x3F800000u;
  return p;
}

// A seed whose first roll of RandomInt(100) is the value.
unsigned SeedForRoll(int roll) {
  // The loop has no upper bound, so the roll must be 0 to 99: a remainder of 100 can never equal
  // 100 and the search would not end. The search also uses up the first value of the seed it
  // returns, so callers must seed again with it.
  for (unsigned seed = 1;; ++seed) {
    GameSrand(seed);
    if (GameRand() % 100 == roll) return seed;
  }
}

// Every test starts with an empty table, three short silent waves on disk and the sound cache
// pointed at their folder, so entries can name files without a path.
class SoundTableTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    for (const char* f : {"a.wav", "b.wav", "c.wav"})
      Write(std::string("Sounds\\") + f, fixtures::SilentWave(800));
    g_sound_cache.AddDir("Sounds");
  }
  void TearDown() override {
    // The frames go before the base class takes down the data root.
    for (Y3D_sound* s : sounds_) s->Release();
    DataRootTest::TearDown();
  }
  // The fixture keeps the pointer and releases it in TearDown, so a test must not release the
  // sound itself.
  Y3D_sound* NewSound() {
    sounds_.push_back(static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND)));
    return sounds_.back();
  }
  bool Load(const SoundsDatBuilder& b) {
    Write(kSoundTableFile, b.Build());
    return table_.Load(kSoundTableFile);
  }
  // The file the sound got from ConstructSound with the first roll given.
  std::string Constructed(uint32_t id, int roll) {
    // Seeding comes right before the construction because the roll holds only for the first random
    // number drawn; another draw in between would shift the choice.
    GameSrand(SeedForRoll(roll));
    Y3D_sound* s = NewSound();
    // A dash stands for failure and can't be mistaken for one of the wave names.
    if (!ConstructSound(&table_, s, static_cast<int32_t>(id))) return "-";
    const std::string file = s->GetFileName();
    // Without a backslash rfind gives npos, and npos + 1 is 0, so the whole name is returned.
    return file.substr(file.rfind('\\') + 1);  // without the cache's folder
  }

  C_sound_table table_;
  std::vector<Y3D_sound*> sounds_;
};

TEST_F(SoundTableTest, LoadKeepsNoTypesOrNamesAndTheLastEntryOfAnIdWins) {
  ASSERT_TRUE(Load(SoundsDatBuilder()
                       .Type("doors", 1)
                       .Type("cars", 2)
                       .Entry({5, {{"a.wav", 100}}, {Params(1)}})
                       .Entry({5, {{"b.wav", 100}}, {Params(1)}})));
  EXPECT_TRUE(table_.types().empty());
  EXPECT_EQ(table_.next_type_id(), 7u);
  EXPECT_EQ(table_.next_entry_id(), 40u);
  ASSERT_EQ(table_.GetEntryCount(), 2u);
  // The file does hold the name "entry"; loading reads past it. The enabled flag isn't in the file
  // at all and comes out as 1.
  EXPECT_EQ(table_.GetEntries()[0].name, "");
  EXPECT_EQ(table_.GetEntries()[0].enabled, 1);
  // Both entries with id 5 stay in the array, but the lookup gives the second, and so does
  // ConstructSound.
  EXPECT_EQ(table_.FindEntry(5), &table_.GetEntries()[1]);
  EXPECT_EQ(Constructed(5, 0), "b.wav");
  EXPECT_EQ(table_.FindEntry(6), nullptr);
}

TEST_F(SoundTableTest, RefusedFilesLeaveTheTableAsItWas) {
  // The table in place has id 5 and the refused files use id 9, so an entry slipping through would
  // show in the count or in the id.
  ASSERT_TRUE(Load(SoundsDatBuilder().Entry({5, {{"a.wav", 100}}, {Params(1)}})));
  const std::vector<uint8_t> good =
      SoundsDatBuilder().Entry({9, {{"abc.wav", 100}}, {Params(1)}}).Build();
  std::vector<std::vector<uint8_t>> bad = {
      SoundsDatBuilder().Version(1).Entry({9, {{"a.wav", 100}}, {Params(1)}}).Build(),
      {},
      std::vector<uint8_t>(good.begin(), good.end() - 1),  // parameter set cut short
      std::vector<uint8_t>(good.begin(), good.begin() + 40),
  };
  // A variant name length far beyond the file.
  std::vector<uint8_t> long_name = good;
  // The sum is 20 + 4 + 5 + 4 + 4 + 2 = 39, where the length word of "abc.wav" starts. Words are
  // little-endian, so setting byte 42 turns the length 7 into 0x7F000007.
  const size_t name_at = 4 * 5 + 4 + 5 + 4 + 4 + 2;  // header, entry name "entry", id, type, counts
  long_name[name_at + 3] = 0x7F;
  bad.push_back(long_name);
  // An entry count far beyond the file.
  std::vector<uint8_t> many = good;
  // The entry count is the fifth word, bytes 16 to 19, so its top byte makes 1 into 0x7F000001.
  many[19] = 0x7F;
  bad.push_back(many);
  for (size_t i = 0; i < bad.size(); ++i) {
    Write(kSoundTableFile, bad[i]);
    EXPECT_FALSE(table_.Load(kSoundTableFile)) << i;
    ASSERT_EQ(table_.GetEntryCount(), 1u) << i;
    EXPECT_EQ(table_.GetEntries()[0].id, 5u) << i;
  }
  Remove(kSoundTableFile);
  EXPECT_FALSE(table_.Load(kSoundTableFile));
  EXPECT_EQ(table_.GetEntryCount(), 1u);
}

TEST_F(SoundTableTest, ExcessVariantsAndParameterSetsAreReadAndDropped) {
  std::vector<S_test_variant> variants;
  // Thresholds run from 10 to 90 over nine variants. Six are kept, so the last one kept has 60 and
  // the "c.wav" at the end is dropped.
  for (int i = 0; i < 9; ++i) variants.push_back({i == 8 ? "c.wav" : "a.wav", 10 * (i + 1)});
  std::vector<S_sound_params> params(7, Params(1));
  ASSERT_TRUE(Load(
      SoundsDatBuilder().Entry({1, variants, params}).Entry({2, {{"b.wav", 100}}, {Params(2)}})));
  const S_sound_entry* e = table_.FindEntry(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->variant_count, 6);
  EXPECT_EQ(e->param_count, 4);
  EXPECT_EQ(e->variant_thresholds[5], 60);
  // If the dropped variants and sets were not read past, entry 2 would be parsed from the middle
  // of entry 1.
  EXPECT_EQ(Constructed(2, 50), "b.wav");  // the next entry was read in place
}

TEST_F(SoundTableTest, AVariantIsChosenByCumulativeThreshold) {
  ASSERT_TRUE(Load(SoundsDatBuilder()
                       .Entry({1, {{"a.wav", 30}, {"b.wav", 70}, {"c.wav", 100}}, {Params(1)}})
                       .Entry({2, {{"b.wav", 5}}, {Params(1)}})
                       .Entry({3, {{"a.wav", 100}, {"b.wav", 50}}, {Params(1)}})
                       .Entry({4, {{"a.wav", 10}, {"c.wav", 20}}, {Params(1)}})));
  // A variant is taken when the roll is at most its threshold, checked in order: for entry 1 a
  // roll of 30 still gives a.wav and 31 goes on to b.wav.
  const struct {
    uint32_t id;
    int roll;
    const char* file;
  } cases[] = {
      {1, 0, "a.wav"},  {1, 30, "a.wav"}, {1, 31, "b.wav"}, {1, 70, "b.wav"},
      {1, 71, "c.wav"}, {1, 99, "c.wav"}, {2, 99, "b.wav"},  // a single variant takes every roll
      {3, 99, "a.wav"}, {3, 0, "a.wav"},                     // descending: the first takes all
      {4, 99, "c.wav"},                                      // no threshold reached: the last
  };
  for (const auto& c : cases) EXPECT_EQ(Constructed(c.id, c.roll), c.file) << c.id << " " << c.roll;
}

TEST_F(SoundTableTest, TheParameterSetConfiguresTheFrameByItsSoundType) {
  SoundsDatBuilder b;
  // Volumes run from 0.1 to 0.6, a different one for each type, so the volume shows which entry's
  // set was applied.
  for (uint8_t type = 0; type <= 5; ++type)
    b.Entry({type, {{"a.wav", 100}}, {Params(type, 0.1f * static_cast<float>(type + 1))}});
  ASSERT_TRUE(Load(b));
  const uint32_t expected_type[] = {3, 1, 2, 7, 7, 7};  // 7: left as it was
  for (uint8_t type = 0; type <= 5; ++type) {
    Y3D_sound* s = NewSound();
    // 7 is none of the values ConstructSound sets here, so finding it afterwards proves the type
    // was not touched.
    s->SetSoundType(7);
    ASSERT_TRUE(ConstructSound(&table_, s, type)) << int(type);
    EXPECT_EQ(s->sound_type, expected_type[type]) << int(type);
    EXPECT_EQ(s->range[1], 30.0f);
    EXPECT_EQ(s->range[3], 0.1f);
    EXPECT_EQ(s->cone_outer, 1.5f);
    EXPECT_EQ(s->volume, 0.1f * static_cast<float>(type + 1));
    EXPECT_EQ(s->loop_word, 0x3F800000u);
  }
  // Type 3 is reported once per entry, and the entry stays usable.
  ASSERT_TRUE(ConstructSound(&table_, NewSound(), 3));
  EXPECT_TRUE(table_.FindEntry(3)->volume_type_reported);
  EXPECT_FALSE(table_.FindEntry(1)->volume_type_reported);
}

TEST_F(SoundTableTest, AFailedLoadDisablesTheEntryUntilEnableAll) {
  ASSERT_TRUE(Load(SoundsDatBuilder()
                       .Entry({1, {{"missing.wav", 100}}, {Params(1)}})
                       .Entry({2, {{"", 100}}, {Params(1)}})  // a variant without a file
                       .Entry({3, {}, {Params(1)}})
                       .Entry({4, {{"a.wav", 100}}, {}})));
  // Entries 1 and 2 have a variant to choose but no file that loads, and that is what switches an
  // entry off.
  for (uint32_t id : {1u, 2u}) {
    Y3D_sound* s = NewSound();
    EXPECT_FALSE(ConstructSound(&table_, s, static_cast<int32_t>(id))) << id;
    EXPECT_EQ(table_.FindEntry(id)->enabled, 0) << id;
  }
  // These fail for other reasons: no variants, no parameter set, an unknown id and no sound to
  // fill.
  EXPECT_FALSE(ConstructSound(&table_, NewSound(), 3));
  EXPECT_FALSE(ConstructSound(&table_, NewSound(), 4));
  EXPECT_FALSE(ConstructSound(&table_, NewSound(), 99));
  EXPECT_FALSE(ConstructSound(&table_, nullptr, 4));

  // The file appears: the entry stays off until EnableAll.
  Write("Sounds\\missing.wav", fixtures::SilentWave(800));
  EXPECT_FALSE(ConstructSound(&table_, NewSound(), 1));
  table_.EnableAll();
  EXPECT_TRUE(ConstructSound(&table_, NewSound(), 1));
}

TEST_F(SoundTableTest, EditedTablesRoundTripAndEditingFollowsTheTool) {
  // Ids count up from 0 in the order of adding: "doors" is type 0, and the entries get 0, 1 and 2,
  // which is why the copy below expects 2 and 3 as the next ids.
  table_.AddSoundType("doors");
  table_.AddSoundType("a type name far longer than thirty-one characters");
  table_.AddEntry("creak", 0);
  table_.AddEntry("slam", 0);
  table_.AddEntry("engine", 1);
  S_sound_entry* creak = table_.FindEntry(0);
  ASSERT_NE(creak, nullptr);
  // An added entry starts disabled, unlike a loaded one, which starts at 1.
  EXPECT_EQ(creak->enabled, 0);
  EXPECT_FALSE(ConstructSound(&table_, NewSound(), 0));  // no variants yet

  creak->variant_count = 3;
  creak->param_count = 1;
  creak->params[0] = Params(2);
  table_.SetVariantName(creak, 0, "c.wav");
  table_.SetVariantName(creak, 1, "a.wav");
  table_.SetVariantName(creak, 2, nullptr);  // written with length 0
  creak->variant_thresholds[0] = 100;
  creak->variant_thresholds[1] = 50;
  creak->variant_thresholds[2] = 50;
  // Sorting moves each file name with its threshold: 100, 50, 50 becomes 50 (a.wav), 50 (no file),
  // 100 (c.wav).
  table_.SortVariants(creak);
  EXPECT_EQ(creak->variant_thresholds[0], 50);
  EXPECT_EQ(creak->variant_files[0], "a.wav");  // ties keep their order
  EXPECT_EQ(creak->variant_files[1], "");
  EXPECT_EQ(creak->variant_files[2], "c.wav");

  C_sound_table copy;
  // The copy goes through memory, so this checks Write against Parse without a file or the cache.
  ASSERT_TRUE(copy.Parse(table_.Write()));
  ASSERT_EQ(copy.GetEntryCount(), 3u);
  EXPECT_EQ(copy.next_type_id(), 2u);
  EXPECT_EQ(copy.next_entry_id(), 3u);
  const S_sound_entry& c = copy.GetEntries()[0];
  EXPECT_EQ(c.name, "");  // names are skipped on load
  EXPECT_EQ(c.variant_count, 3);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(c.variant_files[v], creak->variant_files[v]);
    EXPECT_EQ(c.variant_thresholds[v], creak->variant_thresholds[v]);
  }
  EXPECT_EQ(c.params[0], creak->params[0]);
  // Written again after a load: no names and no types, lengths 0.
  C_sound_table again;
  ASSERT_TRUE(again.Parse(copy.Write()));
  EXPECT_EQ(again.GetEntries()[0].variant_files[1], "");

  // The long name is cut to leave room for the terminating zero.
  EXPECT_EQ(std::strlen(table_.types()[1].name), kSoundTypeNameSize - 1);
  table_.DeleteSoundType(0);  // its entries go; the last type takes its place
  ASSERT_EQ(table_.GetEntryCount(), 1u);
  EXPECT_EQ(table_.GetEntries()[0].name, "engine");
  ASSERT_EQ(table_.types().size(), 1u);
  EXPECT_EQ(table_.types()[0].id, 1u);
  // Ids that don't exist change nothing.
  table_.DeleteSoundType(5);
  table_.DeleteEntry(77);
  EXPECT_EQ(table_.GetEntryCount(), 1u);
  // Clear drops the entries but keeps the types, and an empty table gives a null entry pointer.
  table_.Clear();
  EXPECT_EQ(table_.GetEntries(), nullptr);
  EXPECT_EQ(table_.types().size(), 1u);
}

}  // namespace
