/*
 * Checks the pure choices behind the camera modes, with no mission or scene set up. Table rows are
 * looked up by mode id and compared with literal values, so renumbering a mode or reordering a
 * cycle must be matched here. The look side and dialog side run through rows of inputs and
 * expected results.
 */
#include "game/presentation/camera_modes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CameraModes, TheViewCyclesFollowTheTable) {
  // The closing 7 repeats the start, so the pairwise loop also checks the wrap from 14.
  const std::vector<int32_t> car_cycle = {7, 8, 9, 12, 13, 14, 7};
  for (size_t i = 0; i + 1 < car_cycle.size(); ++i)
    EXPECT_EQ(FindCameraMode(car_cycle[i])->next, car_cycle[i + 1]) << car_cycle[i];
  // Modes outside the loop lead into it: 11 joins at 14, and 20 at 7.
  EXPECT_EQ(FindCameraMode(11)->next, 14);
  EXPECT_EQ(FindCameraMode(3)->next, 1);
  EXPECT_EQ(FindCameraMode(1)->next, 0);
  EXPECT_EQ(FindCameraMode(20)->next, 7);
  EXPECT_EQ(FindCameraMode(24), nullptr) << "the menu mode has no row";
  EXPECT_EQ(FindCameraMode(2), nullptr);

  const S_camera_mode& chase = *FindCameraMode(9);
  EXPECT_STREQ(chase.name, "C Behind3");
  EXPECT_FLOAT_EQ(chase.p[7], 1.0f);
  EXPECT_EQ(FindCameraMode(12)->flags, kCameraHideCar);
  EXPECT_EQ(FindCameraMode(17)->flags, kCameraHideBody);
  EXPECT_FLOAT_EQ(FindCameraMode(23)->p[1], 0.21f);
  for (int32_t scripted : {19, 21, 22}) EXPECT_EQ(FindCameraMode(scripted)->flags, kCameraScripted);
}

// A full turn is 2 here. For side 1 the target is 0.5: -0.75 lies 1.25 away, so it becomes 1.25,
// only 0.75 away; -0.4 is 0.9 away and stays. Side 2 takes the angle's sign, zero counting as
// negative.
TEST(CameraModes, LookSideUnwrapsTheAngleForTheShortWay) {
  const struct {
    int32_t side;
    float angle, want_side, want_angle;
  } rows[] = {
      {0, 0.7f, 0.0f, 0.7f},      {1, -0.75f, 0.5f, 1.25f}, {1, -0.4f, 0.5f, -0.4f},
      {-1, 0.75f, -0.5f, -1.25f}, {-1, 0.5f, -0.5f, 0.5f},  {2, 0.1f, 1.0f, 0.1f},
      {2, 0.0f, -1.0f, 0.0f},     {2, -0.3f, -1.0f, -0.3f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.side << " " << r.angle);
    // A copy, since the call rewrites its argument.
    float angle = r.angle;
    EXPECT_FLOAT_EQ(LookSideFor(r.side, angle), r.want_side);
    EXPECT_FLOAT_EQ(angle, r.want_angle);
  }
}

TEST(CameraModes, DialogSideByTheParticipantsOrderAndSides) {
  // Made-up addresses serve as identities only, so the choice must compare these pointers and not
  // read through them.
  C_actor* a = reinterpret_cast<C_actor*>(0x10);
  C_actor* b = reinterpret_cast<C_actor*>(0x20);
  C_actor* c = reinterpret_cast<C_actor*>(0x30);
  const std::vector<S_dialog_entry> list = {{a, 1}, {b, 2}, {c, 1}};
  const struct {
    C_actor *speaker, *listener;
    int32_t side;
  } rows[] = {
      {a, b, 1},         // speaker first on side 1
      {b, c, -1},        // speaker first on side 2
      {b, a, -1},        // listener first on side 1
      {c, b, 1},         // listener first on side 2
      {nullptr, b, 1},   // no speaker
      {a, nullptr, -1},  // no listener
      {nullptr, nullptr, -1},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ChooseDialogSide(list, r.speaker, r.listener), r.side)
        << r.speaker << " " << r.listener;
}

}  // namespace
