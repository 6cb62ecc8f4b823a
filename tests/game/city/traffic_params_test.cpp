// The traffic's scene parameters and what mission start makes of them: the
// block read and written, the spawn schedule, the pools and the colour
// variants of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/city/traffic_params.h"
#include "platform/bytes.h"

namespace {

// Builds a kind with a variant limit of 2. strncpy fills the rest of the name field with zeros, so
// short names leave no stray bytes to upset the byte comparisons below.
S_traffic_car_kind Kind(const char* name, float weight, uint8_t police = 0, uint8_t gang = 0) {
  S_traffic_car_kind k;
  std::strncpy(k.name, name, kTrafficKindNameSize);
  k.weight = weight;
  k.variant_limit = 2;
  k.police = police;
  k.gang = gang;
  return k;
}

// Serialises into a fresh writer, so two parameter sets can be compared as whole blocks.
std::vector<uint8_t> Written(const S_traffic_params& p) {
  ByteWriter w;
  WriteTrafficParams(w, p);
  return w.Take();
}

TEST(TrafficParams, AWrittenBlockReadsBackAndWritesTheSameBytes) {
  S_traffic_params p;
  p.recycle_distance = 200.0f;
  p.spawn_distance_low = 120.0f;
  p.spawn_distance_high = 140.0f;
  p.max_cars = 12;
  p.kinds = {Kind("sedan", 3.0f), Kind("police", 0.5f, 1), Kind("gangster", 1.0f, 0, 1)};
  p.kinds[1].no_roadside_stop = 1;
  // A non-zero value here shows that the reserved field is carried through reading and writing,
  // not reset.
  p.kinds[2].reserved = 7;
  const std::vector<uint8_t> bytes = Written(p);
  ASSERT_EQ(bytes.size(), kTrafficParamsHeaderSize + 3 * kTrafficKindSize);

  S_traffic_params q;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(ReadTrafficParams(r, q));
  EXPECT_EQ(q.recycle_distance, 200.0f);
  EXPECT_EQ(q.spawn_distance_high, 140.0f);
  EXPECT_EQ(q.max_cars, 12);
  ASSERT_EQ(q.kinds.size(), 3u);
  EXPECT_STREQ(q.kinds[2].name, "gangster");
  EXPECT_EQ(q.kinds[1].no_roadside_stop, 1);
  EXPECT_EQ(q.kinds[2].gang, 1);
  // Comparing the bytes also covers fields not checked one by one, such as the weights and the
  // lower spawn distance.
  EXPECT_EQ(Written(q), bytes);

  // Version 4: the same layout, but no kind is a gang's.
  std::vector<uint8_t> old = bytes;
  // The version leads the block. The third kind's gang byte is still 1 in these bytes, so the 0
  // expected below comes from the reader passing over it. It also shows that q's earlier kinds are
  // replaced, not added to.
  old[0] = 4;
  ByteReader r4(old.data(), old.size());
  ASSERT_TRUE(ReadTrafficParams(r4, q));
  EXPECT_EQ(q.kinds[2].gang, 0);
  EXPECT_EQ(q.kinds[2].reserved, 7);
}

TEST(TrafficParams, DamagedBlocksLeaveTheParametersAsTheyWere) {
  S_traffic_params p;
  p.max_cars = 5;
  p.kinds = {Kind("sedan", 1.0f), Kind("van", 1.0f)};
  const std::vector<uint8_t> good = Written(p);
  // Overwrites four bytes of a copy, leaving the good block intact for the next case. Offset 0
  // holds the version, 16 the car count and 20 the kind count.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[at], &value, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // The good block holds two kinds, so a count of 3 claims one record more than there are bytes.
  // An unknown version is no failure: the read succeeds but takes nothing over.
  const Case cases[] = {
      {"cut in the last kind", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 10), false},
      {"a kind count beyond the bytes", patched(20, 3), false},
      {"a negative kind count", patched(20, 0xffffffffu), false},
      {"a kind count far too large", patched(20, 0x7fffffffu), false},
      {"another version", patched(0, 6), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S_traffic_params q;
    // Differs from the 5 in the block, so a header taken over before the kinds were checked would
    // show up as 5.
    q.max_cars = 9;
    ByteReader r(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ReadTrafficParams(r, q), c.ok);
    EXPECT_EQ(q.max_cars, 9);
    EXPECT_TRUE(q.kinds.empty());
  }
  // A huge car count is held down; a name filling its field stays bounded.
  std::vector<uint8_t> b = patched(16, 1000000);
  // Leaves no terminator within the stored field. The length checked below then relies on a zero
  // that follows those bytes in memory.
  std::memset(&b[kTrafficParamsHeaderSize], 'x', kTrafficKindNameSize);
  S_traffic_params q;
  ByteReader r(b.data(), b.size());
  ASSERT_TRUE(ReadTrafficParams(r, q));
  EXPECT_EQ(q.max_cars, kMaxTrafficCars);
  EXPECT_EQ(std::strlen(q.kinds[0].name), kTrafficKindNameSize);
  // Written again, the name is cut to 19 characters and terminated.
  const std::vector<uint8_t> again = Written(q);
  EXPECT_EQ(again[kTrafficParamsHeaderSize + 19], 0);
}

// Tallies the entries per kind. Entries index the result unchecked, so each must be at least 0 and
// below the number of kinds.
std::vector<int> Count(const std::vector<int32_t>& schedule, size_t kinds) {
  std::vector<int> n(kinds, 0);
  for (int32_t k : schedule) ++n[static_cast<size_t>(k)];
  return n;
}

// A pool must cover the most entries its kind has in any run of as many entries as there are cars.
// With 3 : 1 and 10 cars, a run starting on kind 0's first entry holds it 8 times, and one
// starting on kind 1 holds that 3 times. The pools are therefore 8 and 3, together more than 10.
TEST(TrafficSchedule, TheScheduleFollowsTheWeightsAndThePoolsTheBusiestWindow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<S_traffic_car_kind> kinds;
    // At 0 the police kinds drop out whatever their weight: 1 against 5 still gives all 100
    // entries to the ordinary kind.
    float police_factor;
    std::vector<int32_t> head;   // the first entries
    std::vector<int> counts;     // entries per kind, empty: no traffic
    std::vector<int32_t> pools;  // at 10 cars
  };
  const Case cases[] = {
      {"3 : 1", {Kind("a", 3), Kind("b", 1)}, 1, {0, 0, 0, 1, 0, 0, 0, 1}, {75, 25}, {8, 3}},
      {"three equal",
       {Kind("a", 1), Kind("b", 1), Kind("c", 1)},
       1,
       {0, 1, 2, 0, 1, 2},
       {34, 33, 33},
       {4, 4, 4}},
      {"police without police", {Kind("a", 1), Kind("p", 5, 1)}, 0, {0, 0}, {100, 0}, {10, 0}},
      {"only police without police", {Kind("p", 5, 1)}, 0, {}, {}, {}},
      {"bad weights take no part",
       {Kind("a", nan), Kind("b", -2), Kind("c", 1)},
       1,
       {2, 2},
       {0, 0, 100},
       {0, 0, 10}},
      {"no weight at all", {Kind("a", 0), Kind("b", -1)}, 1, {}, {}, {}},
      {"infinite weight", {Kind("a", std::numeric_limits<float>::infinity())}, 1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int32_t> s = BuildTrafficSchedule(c.kinds, c.police_factor, 1.0f);
    if (c.counts.empty()) {
      EXPECT_TRUE(s.empty());
      continue;
    }
    // Has to stop the test on a wrong size, since the head is copied from the schedule without a
    // further check.
    ASSERT_EQ(s.size(), 100u);
    EXPECT_EQ(std::vector<int32_t>(s.begin(), s.begin() + static_cast<long>(c.head.size())),
              c.head);
    EXPECT_EQ(Count(s, c.kinds.size()), c.counts);
    EXPECT_EQ(TrafficPoolSizes(s, c.kinds.size(), 10), c.pools);
  }
}

TEST(TrafficSchedule, DensityDecidesHowManyCarsDrive) {
  struct Case {
    int32_t max_cars;
    float density;
    int32_t cars;
  };
  // The product is not simply cut off: 10 x 0.06 is 0.6 and gives one car, while 0.4 gives none
  // and 5.5 gives 5. A density of 100 does not lift the result above the 500 cars asked for.
  const Case cases[] = {{10, 1.0f, 10}, {10, 0.04f, 0}, {10, 0.06f, 1}, {10, 0.55f, 5},
                        {0, 1.0f, 0},   {10, 0.0f, 0},  {10, -1.0f, 0}, {500, 100.0f, 500}};
  for (const Case& c : cases)
    EXPECT_EQ(EffectiveTrafficCars(c.max_cars, c.density), c.cars)
        << c.max_cars << " x " << c.density;
}

TEST(TrafficSchedule, EvenKindsTakeTheHighestVariantsOddKindsTheLowest) {
  // Turns the flags into ascending variant numbers, so a failed case prints readable lists.
  auto list = [](const std::array<bool, kTrafficVariants>& a) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < kTrafficVariants; ++i)
      if (a[static_cast<size_t>(i)]) v.push_back(i);
    return v;
  };
  struct Case {
    int32_t variants, limit;
    size_t kind;
    std::vector<int32_t> allowed;
  };
  // The limit says how many variants a kind may use, but at least one remains: with limit 0 the
  // even kind keeps variant 3, with -5 the odd kind keeps 0. Thirty variants are held to ten
  // before the choice, or the even kind would be given 20 to 29.
  const Case cases[] = {
      {4, 2, 0, {2, 3}},       {4, 2, 1, {0, 1}},
      {4, 4, 0, {0, 1, 2, 3}}, {4, 9, 1, {0, 1, 2, 3}},
      {4, 0, 0, {3}},          {4, -5, 1, {0}},
      {1, 1, 0, {0}},          {30, 10, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list(AllowedTrafficVariants(c.variants, c.limit, c.kind)), c.allowed)
        << c.variants << " variants, limit " << c.limit << ", kind " << c.kind;
  // The pool's cars take the allowed variants in turn, starting over when they run out: five cars
  // on three variants repeat 0 and 1.
  EXPECT_EQ(PoolVariants(AllowedTrafficVariants(3, 3, 0), 5),
            (std::vector<int32_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(PoolVariants(AllowedTrafficVariants(4, 2, 0), 3), (std::vector<int32_t>{2, 3, 2}));
}

}  // namespace
