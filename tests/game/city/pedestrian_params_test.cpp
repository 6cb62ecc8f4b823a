// A pedestrian population's scene parameters: the block written and read in
// both versions, the damaged blocks it refuses, and the maximum and the
// police share mission start makes of them.
#include <gtest/gtest.h>

#include "game/city/pedestrian_params.h"
#include "platform/bytes.h"

namespace {

// The distances differ from one another and the maximum of 7 differs from the 9 records the models
// add up to, so swapped fields or a maximum taken from the counts would show.
S_pedestrian_params Params() {
  S_pedestrian_params p;
  p.is_default = 0;
  p.zone_radius = 150.0f;
  p.despawn_distance = 80.0f;
  p.near_distance = 30.0f;
  p.far_distance = 60.0f;
  p.spare_distance = 45.0f;
  p.max_persons = 7;
  p.models = {{"chodec_m.y3d", 4}, {"chodec_z.y3d", 3}, {"strazce.y3d", 2}};
  return p;
}

std::vector<uint8_t> Written(const S_pedestrian_params& p) {
  ByteWriter w;
  WritePedestrianParams(w, p);
  return w.Take();
}

TEST(PedestrianParams, AWrittenBlockReadsBackAndWritesTheSameBytes) {
  const std::vector<uint8_t> bytes = Written(Params());
  // The fixed part is 33 bytes: version 4, default flag 1, five distances 20, maximum 4, model
  // count 4. Each model adds a 17-byte name and a 4-byte count, with all names ahead of all
  // counts, giving 96 bytes here.
  ASSERT_EQ(bytes.size(), 33u + 21u * 3u);
  S_pedestrian_params q;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(ReadPedestrianParams(r, q));
  EXPECT_EQ(q.is_default, 0);
  EXPECT_EQ(q.zone_radius, 150.0f);
  EXPECT_EQ(q.near_distance, 30.0f);
  EXPECT_EQ(q.far_distance, 60.0f);
  EXPECT_EQ(q.max_persons, 7);
  ASSERT_EQ(q.models.size(), 3u);
  EXPECT_EQ(q.models[2].name, "strazce.y3d");
  EXPECT_EQ(q.models[2].count, 2);
  EXPECT_EQ(q.Total(), 9);
  // Writing the result again also covers the fields not compared above, such as the despawn and
  // spare distances.
  EXPECT_EQ(Written(q), bytes);
}

TEST(PedestrianParams, AnOlderBlockTakesItsMaximumFromTheCountsAndShortBlocksKeepTheRest) {
  // Version 0: no maximum between the distances and the model count.
  ByteWriter w;
  // With no maximum stored, the reader adds up the counts: 3 + 4 = 7.
  w.U32(0);
  w.U8(1);
  for (float f : {100.0f, 70.0f, 20.0f, 40.0f, 50.0f}) w.F32(f);
  w.S32(2);
  w.FixedString("a.y3d", 17);
  w.FixedString("b.y3d", 17);
  w.S32(3);
  w.S32(4);
  S_pedestrian_params p;
  ByteReader r(w.Data().data(), w.Size());
  ASSERT_TRUE(ReadPedestrianParams(r, p));
  EXPECT_EQ(p.despawn_distance, 70.0f);
  EXPECT_EQ(p.max_persons, 7);
  ASSERT_EQ(p.models.size(), 2u);

  // A block that ends after the zone radius keeps the later defaults and has
  // no models; another version changes nothing.
  std::vector<uint8_t> cut = Written(Params());
  // 9 bytes are the version, the flag and the first distance. Reading still succeeds, and the
  // model put into q beforehand must be gone.
  cut.resize(9);
  S_pedestrian_params q;
  q.models = {{"old.y3d", 1}};
  ByteReader rc(cut.data(), cut.size());
  EXPECT_TRUE(ReadPedestrianParams(rc, q));
  EXPECT_EQ(q.zone_radius, 150.0f);
  EXPECT_EQ(q.despawn_distance, 100.0f);
  EXPECT_TRUE(q.models.empty());
  std::vector<uint8_t> other = Written(Params());
  // The first byte is the low byte of the version. An unknown version also returns true, so
  // success alone doesn't mean that anything was read.
  other[0] = 2;
  S_pedestrian_params untouched;
  ByteReader ro(other.data(), other.size());
  EXPECT_TRUE(ReadPedestrianParams(ro, untouched));
  EXPECT_EQ(untouched.zone_radius, 100.0f);
  EXPECT_TRUE(untouched.models.empty());
}

TEST(PedestrianParams, CountsThatLieAreRefusedWithoutModels) {
  struct Case {
    const char* name;
    int32_t model_count;     // written at offset 29
    int32_t first_count;     // the first model's count
    size_t cut;              // bytes kept (0: all)
  };
  // Four models would need 33 + 4 * 21 = 117 bytes of the 96 present. With the record limit as
  // first count, the other two models' 3 and 2 push the sum over it. The last cut keeps the first
  // count whole and one byte of the second.
  const Case cases[] = {
      {"a negative model count", -1, 4, 0},
      {"more models than the block holds", 4, 4, 0},
      {"more models than any city needs", 100000, 4, 0},
      {"a negative count of a model", 3, -2, 0},
      {"more records than any city needs", 3, kMaxPedestrianRecords, 0},
      {"the counts cut off", 3, 4, 33 + 17 * 3 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = Written(Params());
    ByteWriter patch;
    patch.S32(c.model_count);
    patch.S32(c.first_count);
    // The patch holds both numbers in file byte order: the first four bytes replace the model
    // count, the other four the first model's count at offset 84, after three names.
    std::copy(patch.Data().begin(), patch.Data().begin() + 4, bytes.begin() + 29);
    std::copy(patch.Data().begin() + 4, patch.Data().end(), bytes.begin() + 33 + 17 * 3);
    if (c.cut) bytes.resize(c.cut);
    S_pedestrian_params p;
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(ReadPedestrianParams(r, p));
    EXPECT_TRUE(p.models.empty());
  }
}

TEST(PedestrianParams, NamesFillingTheirFieldStayInsideItAndLongNamesAreCut) {
  S_pedestrian_params p = Params();
  p.models = {{"abcdefghijklmnopqrstuvwxyz", 1}};
  std::vector<uint8_t> bytes = Written(p);
  S_pedestrian_params q;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(ReadPedestrianParams(r, q));
  // The writer keeps 16 letters, up to p, and leaves the 17th byte for the closing zero.
  EXPECT_EQ(q.models[0].name, "abcdefghijklmnop");
  // A field of 17 letters without its zero gives 17 letters, and no more.
  bytes[33 + 16] = 'q';
  ByteReader r2(bytes.data(), bytes.size());
  ASSERT_TRUE(ReadPedestrianParams(r2, q));
  EXPECT_EQ(q.models[0].name, "abcdefghijklmnopq");
  // The count starts right after the name field, so an intact 1 shows that the unterminated name
  // didn't shift what follows.
  EXPECT_EQ(q.models[0].count, 1);
}

TEST(PedestrianParams, TheMaximumFollowsTheDensityAndThePoliceTheirFactor) {
  struct Case {
    int32_t max, total;
    float density;
    int32_t want;
  };
  // A fraction is rounded up unless it is tiny: 0.06 gives 1 but 0.04 gives 0. A maximum of 0
  // still gives one person at full density, whereas no records or no density gives none.
  const Case cases[] = {
      {10, 10, 0.5f, 5}, {1, 10, 0.04f, 0}, {1, 10, 0.06f, 1}, {5, 10, 0.5f, 3},  // 2.5 up
      {10, 4, 1.0f, 4},  // no more than the records
      {0, 10, 1.0f, 1},  {10, 0, 1.0f, 0}, {10, 10, 0.0f, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EffectivePedestrianMax(c.max, c.density, c.total), c.want)
        << c.max << " x " << c.density << " of " << c.total;
  EXPECT_EQ(PermittedPolicePersons(4, 0.0f), 0);
  EXPECT_EQ(PermittedPolicePersons(4, 1.0f), 4);
  // 3 * 0.5 = 1.5 goes up to 2; a factor above 1 can't give more than the 3 there are.
  EXPECT_EQ(PermittedPolicePersons(3, 0.5f), 2);
  EXPECT_EQ(PermittedPolicePersons(3, 9.0f), 3);
}

}  // namespace
