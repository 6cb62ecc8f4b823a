// The surface table, from materials rows built in code.
#include "game/vehicle/surface_table.h"

#include <gtest/gtest.h>

#include "game/framework/item_tables.h"
#include "game/framework/table_writer.h"

namespace {

class SurfaceTable : public ::testing::Test {
protected:
  // Both tables are globals that outlive a test, so they are emptied here. Rows left behind would
  // otherwise reach the next test, and the one without materials needs them empty.
  void TearDown() override {
    g_material_table.Parse({});
    ClearSurfaceTable();
  }
  // A valid row whose values all lie inside the limits, so it passes through unchanged. A test can
  // set a column again on the returned builder, and the later value replaces the one given here.
  static C_record_builder Row(float friction = 0.5f, float bounce = 1.5f) {
    namespace col = surface_column;
    C_record_builder r(kMaterialRecordSize);
    r.F32(col::kFriction, friction).F32(col::kBounce, bounce);
    r.F32(col::kBumpAMax, 4.0f).F32(col::kBumpAMin, 2.0f);
    r.F32(col::kBumpBMax, 3.0f).F32(col::kBumpBMin, 1.0f).F32(col::kBumpHeight, 0.1f);
    r.S32(col::kDustParticle, 5).S32(col::kSlideParticle, 6).S32(col::kScrapeParticle, -7);
    return r;
  }
};

}  // namespace

TEST_F(SurfaceTable, NoMaterialsGiveOneDefaultForEveryMaterial) {
  ASSERT_TRUE(BuildSurfaceTable());
  ASSERT_EQ(g_surface_table.size(), 1u);
  const S_vehicle_surface& d = g_surface_table[0];
  EXPECT_EQ(d.friction, 0.35f);
  EXPECT_EQ(d.bounce, 1.0f);
  for (float v : {d.bump_a_min, d.bump_a_max, d.bump_b_min, d.bump_b_max}) EXPECT_EQ(v, 100.0f);
  EXPECT_EQ(d.bump_height, 0.0f);
  // The five fields are joined with a bitwise or, so the result is 0 only if each of them is 0.
  EXPECT_EQ(d.dust_particle | d.slide_particle | d.scrape_particle | d.tyre_sound | d.tyre_tracks,
            0);
  // Addresses are compared, so each material must give the very same entry and not just an equal
  // one.
  for (int m : {0, 1, 200, 255}) EXPECT_EQ(&GetSurface(static_cast<uint8_t>(m)), &d) << m;
}

TEST_F(SurfaceTable, RowsAreCopiedClampedAndFlagged) {
  namespace col = surface_column;
  // Forty rows reach past row 38, the highest one flagged below, and leave row 39 as an unflagged
  // neighbour.
  std::vector<C_record_builder> rows(40, Row());
  // Row 1 lies below the lower limits of friction and bounce and above the limit of bump height:
  // -0.5 becomes 0, 0.5 becomes 1 and 0.3 becomes 0.2. Row 2 breaks the opposite limits.
  rows[1] = Row(-0.5f, 0.5f);
  rows[1].F32(col::kBumpHeight, 0.3f);
  rows[2] = Row(1.5f, 2.5f);
  rows[2].F32(col::kBumpHeight, -1.0f).F32(col::kBumpAMin, 9.0f).F32(col::kBumpBMin, 8.0f);
  g_material_table.Parse(JoinRecords(rows));
  ASSERT_TRUE(BuildSurfaceTable());
  ASSERT_EQ(g_surface_table.size(), 40u);

  const S_vehicle_surface& plain = GetSurface(0);
  EXPECT_EQ(plain.material, 0u);
  EXPECT_EQ(plain.friction, 0.5f);
  EXPECT_EQ(plain.bounce, 1.5f);
  EXPECT_EQ(plain.bump_a_max, 4.0f);
  EXPECT_EQ(plain.bump_a_min, 2.0f);
  EXPECT_EQ(plain.bump_b_max, 3.0f);
  EXPECT_EQ(plain.bump_b_min, 1.0f);
  EXPECT_EQ(plain.bump_height, 0.1f);
  EXPECT_EQ(plain.dust_particle, 5);
  EXPECT_EQ(plain.slide_particle, 6);
  EXPECT_EQ(plain.scrape_particle, -7);

  const S_vehicle_surface& low = GetSurface(1);
  EXPECT_EQ(low.friction, 0.0f);
  EXPECT_EQ(low.bounce, 1.0f);
  EXPECT_EQ(low.bump_height, 0.2f);
  const S_vehicle_surface& high = GetSurface(2);
  EXPECT_EQ(high.friction, 1.0f);
  EXPECT_EQ(high.bounce, 2.0f);
  EXPECT_EQ(high.bump_height, 0.0f);
  EXPECT_EQ(high.bump_a_min, 4.0f);  // a minimum above its maximum becomes the maximum
  EXPECT_EQ(high.bump_b_min, 3.0f);

  for (uint32_t row = 0; row < 40; ++row) {
    // The flags follow from the row's number, not its contents: row 3 holds the same values as row
    // 0, yet only row 3 takes sound and tracks.
    const bool takes =
        row == 1 || row == 2 || row == 3 || row == 4 || row == 9 || row == 10 || row == 38;
    EXPECT_EQ(GetSurface(static_cast<uint8_t>(row)).tyre_sound, takes ? 1 : 0) << row;
    EXPECT_EQ(GetSurface(static_cast<uint8_t>(row)).tyre_tracks, takes ? 1 : 0) << row;
  }
  // A material without a row uses the first entry.
  EXPECT_EQ(&GetSurface(200), &g_surface_table[0]);
}

TEST_F(SurfaceTable, EveryMaterialByteHasAnEntryAndFurtherRowsAreIgnored) {
  std::vector<C_record_builder> rows(300, Row());
  rows[255] = Row(0.25f);
  // Row 256 is the first that a material byte can't name. Its friction differs from that of row
  // 255, so a mix-up at the limit would show.
  rows[256] = Row(0.75f);
  g_material_table.Parse(JoinRecords(rows));
  ASSERT_TRUE(BuildSurfaceTable());
  EXPECT_EQ(g_surface_table.size(), 256u);
  EXPECT_EQ(GetSurface(255).material, 255u);
  EXPECT_EQ(GetSurface(255).friction, 0.25f);

  // Entries of materials past the index are left out.
  S_vehicle_surface far, near;
  // Material 300 doesn't fit a byte, so its entry is dropped and the one for material 7 moves up
  // to position 0. An entry's place in the table therefore need not equal its material.
  far.material = 300;
  near.material = 7;
  SetSurfaceTable({far, near});
  ASSERT_EQ(g_surface_table.size(), 1u);
  EXPECT_EQ(GetSurface(7).material, 7u);
}
