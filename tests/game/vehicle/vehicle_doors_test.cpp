// Doors swinging to their targets and windows sliding down and up on the
// test car (DOOR0 on the left, DOOR1 on the right, each with its glass).
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicle/model_frames.h"
#include "platform/y3d_frame.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using vehicle_test::VehicleTest;

class Doors : public VehicleTest {
protected:
  C_vehicle& Car() {
    WriteLampTextures();
    return Bind(fixtures::TestCarParts());
  }
  static int32_t SeatOf(C_vehicle& v, Y3D_frame* door) {
    for (size_t i = 0; i < v.loads.seats.size(); ++i)
      if (v.loads.seats[i].door && v.loads.seats[i].door->frame == door)
        return static_cast<int32_t>(i);
    return -1;
  }
  static S_vector Forward(Y3D_frame* frame) {
    SyncFrameMatrix(frame);
    return frame->local_matrix.GetRow(2);
  }
};

TEST_F(Doors, ADoorSwingsToItsTargetAndStopsAndTheSidesSwingOpposite) {
  C_vehicle& v = Car();
  const int32_t left = SeatOf(v, Part("DOOR0")), right = SeatOf(v, Part("DOOR1"));
  ASSERT_GE(left, 0);
  ASSERT_GE(right, 0);
  S_vehicle_door& l = *v.loads.seats[static_cast<size_t>(left)].door;
  S_vehicle_door& r = *v.loads.seats[static_cast<size_t>(right)].door;
  // Unmarked, the two sides swing opposite ways; a mark turns the left one round.
  struct Case {
    uint16_t marks;
    bool opposite;
  };
  for (const Case& c :
       {Case{0, true}, Case{kDoorSwingA, false}, Case{kDoorSwingA | kDoorSwingB, true}}) {
    SCOPED_TRACE(c.marks);
    l.flags = c.marks;
    r.flags = 0;
    l.angle = r.angle = 0.0f;
    v.SetDoorOpen(left, 1.0f, false);
    v.SetDoorOpen(right, 1.0f, false);
    v.UpdateDoors(0.5f);
    EXPECT_FLOAT_EQ(l.angle, 0.5f * l.swing_speed);
    EXPECT_TRUE(l.flags & kDoorMoving);
    const S_vector lf = Forward(l.frame), rf = Forward(r.frame);
    EXPECT_NEAR(std::fabs(lf.x), std::sin(l.angle), 1e-4f);
    EXPECT_EQ(lf.x * rf.x < 0.0f, c.opposite);
  }
  v.UpdateDoors(1.0f);  // past the target: it stops there
  EXPECT_EQ(l.angle, l.max_angle);
  EXPECT_FALSE(l.flags & kDoorMoving);
  // Closing arrives exactly at the shut position.
  v.SetDoorOpen(left, 0.0f, false);
  v.UpdateDoors(10.0f);
  EXPECT_EQ(l.angle, 0.0f);
  EXPECT_FALSE(l.flags & kDoorMoving);
  // At once: there, and no longer moving.
  v.SetDoorOpen(left, 0.5f, true);
  EXPECT_FLOAT_EQ(l.angle, 0.5f * l.max_angle);
  EXPECT_FALSE(l.flags & kDoorMoving);
}

TEST_F(Doors, AWindowSlidesDownLeaningOutHidesAndComesBackUp) {
  C_vehicle& v = Car();
  const int32_t seat = SeatOf(v, Part("DOOR1"));
  S_vehicle_door& d = *v.loads.seats[static_cast<size_t>(seat)].door;
  EXPECT_FALSE(v.IsWindowOpen(seat));
  v.SetWindowDown(seat, true);
  EXPECT_TRUE(v.IsWindowOpen(seat));  // going down counts as open
  v.UpdateWindows(1.0f);              // 0.3 m of 0.5
  EXPECT_FLOAT_EQ(d.window_pos_y, d.window_top - 0.3f);
  EXPECT_FLOAT_EQ(d.window_pos_x, d.window_x + (1.0f - 0.2f * 2.0f) * 0.1f);  // right side: out
  EXPECT_TRUE(d.window_frame->IsOn());
  v.UpdateWindows(1.0f);
  EXPECT_EQ(d.window_pos_y, d.window_bottom);
  EXPECT_FALSE(d.window_moving);
  EXPECT_FALSE(d.window_frame->IsOn());
  v.SetWindowDown(seat, true);  // already down: nothing starts
  EXPECT_FALSE(d.window_moving);
  v.SetWindowDown(seat, false);
  v.UpdateWindows(0.1f);
  EXPECT_TRUE(d.window_frame->IsOn());
  v.UpdateWindows(10.0f);
  EXPECT_EQ(d.window_pos_y, d.window_top);
  EXPECT_EQ(d.window_pos_x, d.window_x);
  EXPECT_FALSE(v.IsWindowOpen(seat));
  EXPECT_TRUE(v.IsWindowOpen(99));  // no such entry: nothing closes it
}

TEST_F(Doors, AShatteredWindowCountsAsOpenAndNeverMovesAgain) {
  C_vehicle& v = Car();
  const int32_t seat = SeatOf(v, Part("DOOR0"));
  S_vehicle_door& d = *v.loads.seats[static_cast<size_t>(seat)].door;
  ASSERT_GE(d.window_part, 0);
  v.damage.deform_parts[static_cast<size_t>(d.window_part)].flags |= kPartBroken;
  EXPECT_TRUE(v.IsWindowOpen(seat));
  v.SetWindowDown(seat, true);
  const float y = d.window_pos_y;
  v.UpdateWindows(1.0f);
  EXPECT_EQ(d.window_pos_y, y);
}

}  // namespace
