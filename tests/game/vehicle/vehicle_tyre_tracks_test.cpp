// Laying tyre tracks from a wheel's segment ring: the least travel, whole
// segments, jumps, reversing and surfaces that take no tracks.
#include <gtest/gtest.h>

#include <cstring>

#include "game/vehicle/surface_table.h"
#include "game/vehicle/vehicle.h"

namespace {

class TyreTracks : public ::testing::Test {
protected:
  void SetUp() override {
    saved_table_ = g_surface_table;
    std::memcpy(saved_index_, g_surface_index, sizeof saved_index_);
    ResetWheel();
  }
  void ResetWheel() {
    w_ = S_vehicle_wheel{};
    g_surface_table.assign(2, S_vehicle_surface{});
    g_surface_table[1].tyre_tracks = 1;
    std::memset(g_surface_index, 0, sizeof g_surface_index);
    g_surface_index[7] = 1;  // material 7 takes tracks, every other none
    w_.flags = kWheelTouching | kWheelSkidding;
    w_.surface = 7;
    w_.width = 0.2f;
    w_.contact_normal = S_vector(0, 1, 0);
    w_.ground_velocity = S_vector(0, 0, 5);
    w_.track_ring.resize(4);  // frameless segments: the state alone
  }
  void TearDown() override {
    g_surface_table = saved_table_;
    std::memcpy(g_surface_index, saved_index_, sizeof saved_index_);
  }
  // The wheel's contact at z along the z axis.
  void RollTo(float z) {
    w_.contact_point = S_vector(0, 0, z);
    v_.UpdateTyreTrack(w_);
  }
  bool Started(size_t i) const { return w_.track_ring[i].started != 0; }

  C_vehicle v_;
  S_vehicle_wheel w_;
  std::vector<S_vehicle_surface> saved_table_;
  uint8_t saved_index_[kSurfaceIndexSize] = {};
};

}  // namespace

TEST_F(TyreTracks, NothingIsLaidBeforeFiveCentimetresAndSegmentsFinishAtTwenty) {
  RollTo(0.0f);
  EXPECT_TRUE(Started(0));
  EXPECT_TRUE(w_.track_ring[0].no_joint);
  EXPECT_FLOAT_EQ(w_.track_start.y, 0.05f);  // floats above the ground
  RollTo(0.04f);
  EXPECT_EQ(w_.track_index, 0);
  EXPECT_EQ(w_.track_start.z, 0.0f);
  // 0.5 m: two segments finish, the third grows from z = 0.4.
  RollTo(0.5f);
  EXPECT_EQ(w_.track_index, 2);
  EXPECT_FALSE(Started(0));
  EXPECT_FALSE(Started(1));
  EXPECT_TRUE(Started(2));
  EXPECT_FALSE(w_.track_ring[2].no_joint);
  EXPECT_NEAR(w_.track_start.z, 0.4f, 1e-5f);
  EXPECT_NEAR(w_.track_edge_left.x - w_.track_edge_right.x, -0.2f, 1e-5f);
}

TEST_F(TyreTracks, AJumpEndsTheTrackAndReversingBeginsANewOne) {
  RollTo(0.0f);
  RollTo(6.0f);  // a jump
  EXPECT_EQ(w_.track_index, 1);
  EXPECT_FALSE(Started(0));
  EXPECT_FALSE(Started(1));

  RollTo(6.0f);  // a fresh track here
  EXPECT_TRUE(Started(1));
  w_.ground_velocity = S_vector(0, 0, -5);
  RollTo(5.9f);
  EXPECT_EQ(w_.track_index, 2);
  EXPECT_FALSE(Started(1));
  EXPECT_TRUE(Started(2));
  EXPECT_EQ(w_.track_start.z, 5.9f);
  EXPECT_LT(w_.track_dir.z, 0.0f);
}

TEST_F(TyreTracks, ASurfaceWithoutTracksOrAnAirborneWheelEndsTheTrack) {
  for (int c = 0; c < 2; ++c) {
    ResetWheel();
    RollTo(0.0f);
    if (c == 0)
      w_.surface = 3;
    else
      w_.flags &= ~kWheelTouching;
    RollTo(0.1f);
    EXPECT_EQ(w_.track_index, 1) << c;
    EXPECT_FALSE(Started(0)) << c;
    EXPECT_FALSE(Started(1)) << c;
  }
  w_.track_ring.clear();  // no ring: nothing at all
  RollTo(0.0f);
}
