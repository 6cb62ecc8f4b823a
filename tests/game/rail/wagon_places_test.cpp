// The place rows of a train: places 1 m apart along each row, the rows
// repeated for every car, the free-place search by car and half of the car
// with its shared rotating start, and the reserve, occupy and release rules.
#include "game/rail/wagon_places.h"

#include <gtest/gtest.h>

#include "tests/support/vector_expect.h"

namespace {

Y3D_frame* const kRiderA = reinterpret_cast<Y3D_frame*>(0x10);
Y3D_frame* const kRiderB = reinterpret_cast<Y3D_frame*>(0x20);

C_wagon_places Rows(const std::vector<std::pair<S_vector, S_vector>>& rows, int32_t wagons) {
  C_wagon_places p;
  for (const auto& [start, end] : rows) {
    S_place_row r;
    r.start = start;
    r.end = end;
    p.AddRow(r);
  }
  p.Build(wagons);
  return p;
}

class WagonPlaces : public ::testing::Test {
protected:
  void SetUp() override { g_place_search_start = 0; }
  void TearDown() override { g_place_search_start = 0; }
};

TEST_F(WagonPlaces, ARowHoldsOnePlacePerWholeMetreAtLeastOne) {
  struct Case {
    float length;
    uint32_t places;
  } cases[] = {{0.4f, 1}, {2.9f, 2}, {3.0f, 3}};
  for (const Case& c : cases) {
    C_wagon_places p = Rows({{S_vector(-0.8f, 0.3f, 1), S_vector(-0.8f, 0.3f, 1 + c.length)}}, 0);
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].place_count, c.places) << c.length;
    EXPECT_EQ(p.CountFree(0), c.places) << c.length;
    for (uint32_t k = 0; k < c.places; ++k)
      fixtures::ExpectVectorNear(p.GetPosition(k), S_vector(-0.8f, 0.3f, 1.0f + static_cast<float>(k)),
                                 1e-5f);
    // The normal points across the row toward the car's middle line.
    fixtures::ExpectVectorNear(p.GetNormal(0), S_vector(1, 0, 0), 1e-5f);
    fixtures::ExpectVectorNear(p.GetPosition(c.places), S_vector(0, 0, 0), 0.0f);
    fixtures::ExpectVectorNear(p.GetNormal(c.places), S_vector(0, 0, 0), 0.0f);
  }
}

TEST_F(WagonPlaces, EveryCarRepeatsTheScannedRowsAndNumbersItsPlacesOn) {
  const std::vector<std::pair<S_vector, S_vector>> four = {
      {S_vector(-1, 0, -4), S_vector(-1, 0, -2)},
      {S_vector(1, 0, -4), S_vector(1, 0, -2)},
      {S_vector(-1, 0, 2), S_vector(-1, 0, 4)},
      {S_vector(1, 0, 2), S_vector(1, 0, 4)}};
  C_wagon_places p = Rows(four, 2);
  ASSERT_EQ(p.rows.size(), 12u);
  for (size_t r = 0; r < 12; ++r) {
    EXPECT_EQ(p.rows[r].car, r / 4) << r;
    EXPECT_EQ(p.rows[r].first_place, 2 * r) << r;
  }
  EXPECT_EQ(p.CountFree(1), 8u);
  EXPECT_EQ(p.CountFree(-1), 24u);
  EXPECT_EQ(p.CountFree(3), 0u);
  EXPECT_EQ(Rows({}, 2).FindFree(0, nullptr, 0.0f), kNoPlace) << "a model without rows";
}

// Places are handed out on the rider's own half of the car; one standing
// exactly at the middle gets none. The rotating start is shared by every
// train's search.
TEST_F(WagonPlaces, TheSearchKeepsToTheRidersHalfAndRotatesItsStart) {
  C_wagon_places a = Rows({{S_vector(-1, 0, -3), S_vector(-1, 0, -1)},
                           {S_vector(-1, 0, 1), S_vector(-1, 0, 3)}},
                          0);
  const S_vector front(0, 0, 2), middle(0, 0, 0);
  EXPECT_EQ(a.FindFree(0, &middle, 0.0f), kNoPlace);
  EXPECT_EQ(g_place_search_start, 0u) << "a failed search leaves the start";
  for (int i = 0; i < 2; ++i) {
    const uint32_t place = a.FindFree(0, &front, 0.0f);
    ASSERT_NE(place, kNoPlace);
    EXPECT_GT(a.GetPosition(place).z, 0.0f);
    EXPECT_TRUE(a.Reserve(place, kRiderA));
  }
  EXPECT_EQ(a.FindFree(0, &front, 0.0f), kNoPlace) << "the front half is taken";
  EXPECT_NE(a.FindFree(0, nullptr, 0.0f), kNoPlace) << "without a position any half";
  EXPECT_EQ(a.FindFree(1, nullptr, 0.0f), kNoPlace) << "no such car";

  // A second train's search starts where the first one's left off.
  g_place_search_start = 0;
  C_wagon_places b = Rows({{S_vector(-1, 0, 1), S_vector(-1, 0, 4)}}, 0);
  EXPECT_EQ(a.FindFree(0, nullptr, 0.0f), 0u);
  EXPECT_EQ(b.FindFree(0, nullptr, 0.0f), 1u);
  EXPECT_EQ(b.FindFree(0, nullptr, 0.0f), 2u);
}

TEST_F(WagonPlaces, APlaceIsHeldByItsOccupantOnly) {
  C_wagon_places p = Rows({{S_vector(-1, 0, 1), S_vector(-1, 0, 3)}}, 0);
  struct Step {
    const char* what;
    int op;  // 0 reserve, 1 occupy, 2 release
    uint32_t place;
    Y3D_frame* who;
    bool result;
    int32_t state;
  } steps[] = {
      {"reserve a free place", 0, 0, kRiderA, true, kPlaceReserved},
      {"reserve it again", 0, 0, kRiderB, false, kPlaceReserved},
      {"another sits on it", 1, 0, kRiderB, false, kPlaceReserved},
      {"its holder sits", 1, 0, kRiderA, true, kPlaceOccupied},
      {"sits again", 1, 0, kRiderA, true, kPlaceOccupied},
      {"another releases it", 2, 0, kRiderB, false, kPlaceOccupied},
      {"its holder releases it", 2, 0, kRiderA, true, kPlaceFree},
      {"sitting without reserving", 1, 1, kRiderB, true, kPlaceOccupied},
      {"outside every row", 1, 7, kRiderB, false, -1},
      {"reserve outside every row", 0, 7, kRiderB, false, -1},
  };
  for (const Step& s : steps) {
    bool r = false;
    if (s.op == 0) r = p.Reserve(s.place, s.who);
    if (s.op == 1) r = p.Occupy(s.place, s.who);
    if (s.op == 2) r = p.Release(s.place, s.who);
    EXPECT_EQ(r, s.result) << s.what;
    uint32_t k = 0;
    const S_place_row* row = p.RowOf(s.place, &k);
    EXPECT_EQ(row ? row->states[k] : -1, s.state) << s.what;
  }
}

}  // namespace
