// A vehicle's placement in the world: the read of its model frame, mission
// start and end, moves by others and restarts, and its body volumes in the
// mission's collision world (a flat yard with a moving-object grid).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/vehicle/setup_checker.h"
#include "game/vehicle/vehicle.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/car_model.h"

using setup_units::kHalfPi;

namespace {

using fixtures::VecNear;

// Keeps the vehicles and their models in separate lists, because a vehicle only points at its
// model and both have to outlive the test body. A test binds a car, calls GameInit itself, and
// reads the state left in the vehicle and in the grid cells.
class Placement : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    Load(b.Bytes(5, 10));
    // The filing checks count entries in grid cells, so they need a world with a grid. A fatal
    // failure here keeps the test body from running.
    ASSERT_NE(World().Grid(), nullptr);
  }
  void TearDown() override {
    // GameDone takes the body volumes out of the grid, so it has to come before the vehicles are
    // destroyed; otherwise the cells would keep pointers into freed memory. A test that has
    // already called it gets a second call here, so GameDone must bear being repeated.
    for (auto& v : vehicles_) v->GameDone();
    vehicles_.clear();
    for (Y3D_model* m : models_) {
      m->LinkTo(nullptr);
      m->Release();
    }
    models_.clear();
    CollisionTest::TearDown();
  }
  // A vehicle bound to a model of the parts, placed in the scene at (3, 0, 5)
  // turned by yaw, not yet in the mission.
  C_vehicle& Bind(const std::vector<fixtures::S_car_part>& parts, float yaw = 0.0f) {
    Y3D_model* m = fixtures::MakeTestCarModel("testcar", parts);
    models_.push_back(m);
    m->LinkTo(scene->GetPrimarySector());
    SetFramePos(m, S_vector(3, 0, 5));
    SetFrameRot(m, S_quat::Make(S_vector(0, 1, 0), yaw));
    // Each vehicle is allocated on its own because the grid files its volumes by address and tests
    // hold references to it. Growing the list for a second car must not move the first.
    vehicles_.push_back(std::make_unique<C_vehicle>());
    C_vehicle& v = *vehicles_.back();
    // An ASSERT cannot be used here, since it returns without a value and this method returns a
    // reference.
    EXPECT_TRUE(v.BindModel(m));
    v.SetSoundsOn(false);
    return v;
  }
  // How often the volume is filed in the grid (0 when not filed).
  static int Filed(const S_coll_volume& v) {
    if (!v.cell) return 0;
    // Counts by address, so a volume filed twice in its cell gives 2. Only the cell the volume now
    // names is searched; an entry left behind in another cell goes unnoticed.
    return static_cast<int>(std::count(v.cell->objects.begin(), v.cell->objects.end(), &v));
  }
  static void Turn(Y3D_frame* f, float yaw) {
    SetFrameRot(f, S_quat::Make(S_vector(0, 1, 0), yaw));
    f->Update();
  }

  std::vector<std::unique_ptr<C_vehicle>> vehicles_;
  std::vector<Y3D_model*> models_;
};

}  // namespace

TEST_F(Placement, GameInitReadsTheFrameAndFilesTheBodyVolumes) {
  C_vehicle& v = Bind(fixtures::MinimalCarParts(), kHalfPi);
  // Set before GameInit, which derives com_world from it. The offset turns with the body: 0.5 up
  // plus 1.0 along the forward axis, added to (3, 0, 5).
  v.motion.com_local = S_vector(0, 0.5f, 1.0f);
  v.GameInit();
  const S_matrix& w = v.model->GetWorldMatrix();
  const S_vehicle_motion_state& m = v.motion;
  EXPECT_TRUE(VecNear(m.position, S_vector(3, 0, 5)));
  EXPECT_TRUE(VecNear(m.axis_forward, w.GetRow(2)));
  EXPECT_TRUE(VecNear(m.axis_right, w.GetRow(0)));
  EXPECT_TRUE(VecNear(m.axis_up, S_vector(0, 1, 0)));
  // With a quarter turn the forward axis lies along world x, so axes left unturned would fail. The
  // absolute value accepts either direction of turn.
  EXPECT_NEAR(std::fabs(m.axis_forward.x), 1.0f, 1e-5f);  // turned a quarter
  EXPECT_TRUE(VecNear(m.com_world, S_vector(3, 0.5f, 5) + m.axis_forward));
  EXPECT_TRUE(VecNear(S_vector(1, 2, 3) * m.body_matrix * m.body_inverse, S_vector(1, 2, 3)));
  EXPECT_TRUE(VecNear(m.body_rotation.GetPos(), S_vector(0, 0, 0)));
  EXPECT_EQ(v.placement.model_parent, scene->GetPrimarySector());

  // The CENTRE box (-0.9, 0.3, -2.1)..(0.9, 1.4, 2.1).
  const S_vehicle_placement_state& p = v.placement;
  // The main volume is the CENTRE box drawn in by 0.1 on every side: -0.9 becomes -0.8, 0.3
  // becomes 0.4 and 1.4 becomes 1.3.
  EXPECT_TRUE(VecNear(p.main_volume.box_min, S_vector(-0.8f, 0.4f, -2.0f)));
  EXPECT_TRUE(VecNear(p.main_volume.box_max, S_vector(0.8f, 1.3f, 2.0f)));
  // The radius reaches from the model's origin to the farthest corner (0.8, 1.3, 2.0), plus a
  // margin of 0.1: sqrt(6.33) + 0.1, about 2.616.
  EXPECT_NEAR(p.main_volume.radius, std::sqrt(0.64f + 1.69f + 4.0f) + 0.1f, 1e-5f);
  EXPECT_EQ(p.main_volume.kind_bits, 0x201u);
  // The second volume keeps the full box but reaches 0.5 lower, from 0.3 down to -0.2.
  EXPECT_TRUE(VecNear(p.second_volume.box_min, S_vector(-0.9f, -0.2f, -2.1f)));
  EXPECT_TRUE(VecNear(p.second_volume.box_max, S_vector(0.9f, 1.4f, 2.1f)));
  EXPECT_EQ(p.second_volume.kind_bits, 0x202u);
  // The volume points at the vehicle's own matrices instead of holding copies, so it follows the
  // body and is valid only while the vehicle stays at its address.
  EXPECT_EQ(p.main_volume.local_to_world, &m.body_matrix);
  EXPECT_EQ(p.main_volume.world_to_local, &m.body_inverse);
  EXPECT_EQ(Filed(p.main_volume), 1);
  EXPECT_EQ(Filed(p.second_volume), 1);
  // The centre is the model's origin, not the middle of the box.
  EXPECT_TRUE(VecNear(p.main_volume.centre, S_vector(3, 0, 5)));
  EXPECT_EQ(p.volumes_registered, 1);
  EXPECT_EQ(p.second_registered, 1);

  v.GameDone();
  EXPECT_EQ(Filed(p.main_volume), 0);
  EXPECT_EQ(Filed(p.second_volume), 0);
  EXPECT_EQ(p.volumes_registered, 0);
}

TEST_F(Placement, GameInitResetsTheRunningValues) {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  fixtures::FindCarPart(parts, "DWHL0")->user = "[22.5]";
  C_vehicle& v = Bind(parts);
  // Each value set from here on differs from the one expected after GameInit, so a field that was
  // not reset shows up.
  v.drive.gear = 3;
  v.controls.speed_limit = 5.0f;
  v.motion.velocity = S_vector(1, 2, 3);
  v.motion.state_flags = kVehicleAtRest;
  v.drive.fuel = 40.0f;
  v.sounds.engine_running = 1;
  v.drive.clutch_state = kClutchReleasing;
  v.wheel_state.flat_tyre_timer = 5;
  v.visuals.smoke_timer = v.visuals.exhaust_timer = 70;
  for (S_vehicle_wheel* w : v.wheels) {
    w->flags |= kWheelTouching | kWheelLost | kWheelPunctured;
    w->particle_time = 70.0f;
    w->blend = 0.5f;
    w->spring_force = 100.0f;
  }
  v.GameInit();
  // A plain zero fill would not do: gear and clutch go to 1, the speed limit to 1000,
  // launch_engagement to -1 and each wheel's bump_distance to 1000.
  EXPECT_EQ(v.drive.gear, 1);
  EXPECT_EQ(v.drive.gear_requested, 1);
  EXPECT_EQ(v.controls.speed_limit, 1000.0f);
  EXPECT_TRUE(VecNear(v.motion.velocity, S_vector(0, 0, 0)));
  EXPECT_EQ(v.motion.state_flags, kVehicleAwake);
  EXPECT_EQ(v.drive.fuel, 0.0f);
  EXPECT_EQ(v.sounds.engine_running, 0);
  EXPECT_EQ(v.drive.clutch_state, kClutchAutomatic);
  EXPECT_EQ(v.drive.clutch, 1.0f);
  EXPECT_EQ(v.wheel_state.flat_tyre_timer, 30000u);
  EXPECT_EQ(v.visuals.smoke_timer + v.visuals.exhaust_timer, 0u);  // no batch owed
  EXPECT_EQ(v.wheel_state.bumpiness, 1.0f);
  EXPECT_EQ(v.drive.auto_gearbox, 1);
  EXPECT_EQ(v.drive.launch_engagement, -1.0f);
  EXPECT_EQ(v.motion.collided, 1);
  EXPECT_TRUE(VecNear(v.motion.idle_anchor, S_vector(3, 0, 5)));
  EXPECT_EQ(v.drive.torque_split, 0);  // the minimal car has no band strips
  for (S_vehicle_wheel* w : v.wheels) {
    EXPECT_EQ(w->flags & (kWheelTouching | kWheelLost | kWheelPunctured), 0u);
    EXPECT_EQ(w->blend, 0.0f);
    EXPECT_EQ(w->particle_time, 0.0f);
    EXPECT_EQ(w->blend_rate, 0.7f);
    EXPECT_EQ(w->spring_force, 0.0f);
    EXPECT_EQ(w->bump_distance, 1000.0f);
    EXPECT_TRUE(VecNear(w->centre, w->wheel_frame->GetWorldPos()));
  }
  // The hub's "[" number in hundredths of a metre; the others have none.
  const S_vehicle_wheel* hub_l0 = nullptr;
  // Found by name, so the check does not rest on the order of the wheels.
  for (S_vehicle_wheel* w : v.wheels)
    if (w->hub_frame->NameMatches("DWHL0")) hub_l0 = w;
  ASSERT_NE(hub_l0, nullptr);
  EXPECT_NEAR(hub_l0->width, 0.225f, 1e-6f);
  // The probes halfway between the first two and the last two mounts.
  const std::vector<S_vehicle_wheel*>& w = v.wheels;
  EXPECT_TRUE(VecNear(v.wheel_state.probe_front, (w[0]->mount + w[1]->mount) * 0.5f));
  EXPECT_TRUE(VecNear(v.wheel_state.probe_rear, (w[w.size() - 2]->mount + w.back()->mount) * 0.5f));
}
// A car set up a second time where it stands now (a pooled car handed out
// again) is filed there once, and its old cell holds it no longer.
TEST_F(Placement, ACarSetUpAgainLeavesNothingInItsOldCell) {
  C_vehicle& v = Bind(fixtures::MinimalCarParts());
  v.GameInit();
  const S_coll_grid_cell* old_cell = v.placement.main_volume.cell;
  ASSERT_NE(old_cell, nullptr);
  // There is no GameDone between the two set-ups, so the second GameInit has to take the volumes
  // out of the old cell itself.
  SetFramePos(v.model, S_vector(-35, 0, -30));
  v.model->Update();
  v.GameInit();
  // Searches the whole grid, since Filed looks only in the volume's present cell and would miss an
  // entry left in the old one. Cells may be null.
  const auto times_filed = [&](const S_coll_volume& volume) {
    int n = 0;
    for (const S_coll_grid_cell* cell : World().Grid()->cells)
      if (cell)
        n += static_cast<int>(std::count(cell->objects.begin(), cell->objects.end(), &volume));
    return n;
  };
  EXPECT_EQ(times_filed(v.placement.main_volume), 1);
  EXPECT_EQ(times_filed(v.placement.second_volume), 1);
  EXPECT_NE(v.placement.main_volume.cell, old_cell);
  EXPECT_EQ(
      std::count(old_cell->objects.begin(), old_cell->objects.end(), &v.placement.main_volume), 0);
}

TEST_F(Placement, AMoveKeepsTheMotionInTheNewHeading) {
  C_vehicle& v = Bind(fixtures::MinimalCarParts(), 0.7f);
  v.GameInit();
  const S_vector before = v.motion.axis_forward;
  v.motion.velocity = v.motion.axis_forward * 10.0f;
  v.motion.spin = S_vector(0, 0.5f, 0);
  // SyncToFrame takes the volumes out of the grid before the model is moved, and AfterPlacement
  // reads the new frame and files them again. The move belongs between the two calls.
  v.SyncToFrame(0);
  EXPECT_EQ(Filed(v.placement.main_volume), 0);
  EXPECT_EQ(Filed(v.placement.second_volume), 0);
  Turn(v.model, 0.7f + kHalfPi);
  SetFramePos(v.model, S_vector(-10, 0, 20));
  v.AfterPlacement();
  EXPECT_TRUE(VecNear(v.motion.velocity, v.model->GetWorldMatrix().GetRow(2) * 10.0f));
  // A velocity left in its old world direction would give 10 here, not 0.
  EXPECT_NEAR(v.motion.velocity.Dot(before), 0.0f, 1e-4f);  // a quarter turn away
  // The spin lies along the axis of the turn, so turning the car leaves it unchanged.
  EXPECT_TRUE(VecNear(v.motion.spin, S_vector(0, 0.5f, 0)));
  EXPECT_TRUE(VecNear(v.motion.position, S_vector(-10, 0, 20)));
  EXPECT_EQ(Filed(v.placement.main_volume), 1);
  EXPECT_TRUE(VecNear(v.placement.main_volume.centre, S_vector(-10, 0, 20)));
  EXPECT_EQ(v.motion.keep_awake, 1);
  for (S_vehicle_wheel* w : v.wheels)
    EXPECT_TRUE(VecNear(w->contact_point, w->centre - S_vector(0, w->radius, 0)));
}

TEST_F(Placement, RestartSetsTheEngineByTheSpeed) {
  C_vehicle& v = Bind(fixtures::MinimalCarParts());
  v.GameInit();
  // Comes after GameInit, which empties the tank.
  v.SetFuel(50.0f);
  struct S_case {
    float speed;
    bool engine;
  };
  // The second standing start follows a moving one, so it shows that Restart also switches a
  // running engine off.
  for (const S_case c : {S_case{0.0f, false}, S_case{15.0f, true}, S_case{0.0f, false}}) {
    SCOPED_TRACE(c.speed);
    v.drive.gear = 3;
    v.drive.clutch = 0.2f;
    v.motion.spin = S_vector(1, 1, 1);
    v.visuals.exhaust_timer = 70;
    v.wheels[0]->particle_time = 70.0f;
    v.Restart(c.speed, false);
    EXPECT_EQ(v.visuals.exhaust_timer, 0u);
    EXPECT_EQ(v.wheels[0]->particle_time, 0.0f);
    EXPECT_EQ(v.sounds.engine_running != 0, c.engine);
    EXPECT_EQ(v.drive.gear, 1);
    EXPECT_EQ(v.drive.clutch, 1.0f);
    EXPECT_EQ(v.motion.speed, c.speed);
    EXPECT_TRUE(VecNear(v.motion.velocity, v.motion.axis_forward * c.speed));
    EXPECT_TRUE(VecNear(v.motion.spin, S_vector(0, 0, 0)));
    // The volumes were already filed before each Restart, so a count of 1 shows that it does not
    // file them again on top.
    EXPECT_EQ(Filed(v.placement.main_volume), 1);
  }
  // A repair puts lost and punctured wheels back.
  for (S_vehicle_wheel* w : v.wheels) {
    w->flags |= kWheelLost | kWheelPunctured;
    // A wheel counts as put back only when its flags are cleared and its frame is shown again, so
    // both are spoiled first.
    w->wheel_frame->SetOn(false);
  }
  v.Restart(0.0f, true);
  for (S_vehicle_wheel* w : v.wheels) {
    EXPECT_EQ(w->flags & (kWheelLost | kWheelPunctured), 0u);
    EXPECT_TRUE(w->wheel_frame->IsOn());
  }
}

TEST_F(Placement, VolumesAreFiledOnceAndTheSpecialSetReplacesTheMainVolume) {
  C_vehicle& plain = Bind(fixtures::MinimalCarParts());
  plain.GameInit();
  plain.SetCollisions(true, true);
  // The repeated call must leave one entry per volume, not two.
  plain.SetCollisions(true, true);
  EXPECT_EQ(Filed(plain.placement.main_volume), 1);
  EXPECT_EQ(Filed(plain.placement.second_volume), 1);
  EXPECT_FALSE(plain.SetSpecialCollision(true));  // no special boxes
  EXPECT_EQ(plain.placement.special_collision, 0);
  EXPECT_EQ(Filed(plain.placement.main_volume), 1);

  C_vehicle& v = Bind(fixtures::TestCarParts());
  v.GameInit();
  S_vehicle_placement_state& p = v.placement;
  ASSERT_EQ(p.special_volumes.size(), 1u);
  EXPECT_TRUE(VecNear(p.special_volumes[0].box_min, S_vector(-1, 0, 2)));
  EXPECT_EQ(p.special_volume_refs.size(), 1u);
  v.SetCollisions(false, false);
  EXPECT_TRUE(v.SetSpecialCollision(true));  // switched while not filed: nothing goes in
  EXPECT_EQ(Filed(p.special_volumes[0]), 0);
  EXPECT_EQ(Filed(p.main_volume), 0);
  // The first argument governs the main volume or the special set, whichever is selected, and the
  // second governs the second volume. The choice made while unfiled takes effect here.
  v.SetCollisions(true, false);
  EXPECT_EQ(Filed(p.special_volumes[0]), 1);
  EXPECT_EQ(Filed(p.main_volume), 0);
  EXPECT_EQ(Filed(p.second_volume), 0);
  // Back to the main volume while filed.
  EXPECT_TRUE(v.SetSpecialCollision(false));
  EXPECT_EQ(Filed(p.special_volumes[0]), 0);
  EXPECT_EQ(Filed(p.main_volume), 1);
  // A disabled special volume stays out.
  p.special_enabled[0].on = 0;
  // The switch still succeeds with its only special volume disabled, and the main volume is taken
  // out all the same, so neither is in the grid.
  EXPECT_TRUE(v.SetSpecialCollision(true));
  EXPECT_EQ(Filed(p.special_volumes[0]), 0);
  EXPECT_EQ(Filed(p.main_volume), 0);
  v.GameDone();
  EXPECT_TRUE(p.special_volumes.empty());
}

// Motion is set on the second node, on its second sphere, on its child and on the child's sphere.
// Clearing must therefore go past the first entry of a list and down into the children, and cope
// with a node that has neither spheres nor children.
TEST(VehicleCollisionTree, ClearingStopsEveryNodeAndSphere) {
  std::vector<S_vehicle_coll_node> nodes(2);
  nodes[1].motion = S_vector(1, 0, 0);
  nodes[1].spheres.resize(2);
  nodes[1].spheres[1].motion = S_vector(0, 1, 0);
  nodes[1].children.resize(1);
  nodes[1].children[0].motion = S_vector(0, 0, 1);
  nodes[1].children[0].spheres.resize(1);
  nodes[1].children[0].spheres[0].motion = S_vector(2, 0, 0);
  ClearCollisionTree(nodes);
  EXPECT_TRUE(VecNear(nodes[1].motion, S_vector(0, 0, 0)));
  EXPECT_TRUE(VecNear(nodes[1].spheres[1].motion, S_vector(0, 0, 0)));
  EXPECT_TRUE(VecNear(nodes[1].children[0].motion, S_vector(0, 0, 0)));
  EXPECT_TRUE(VecNear(nodes[1].children[0].spheres[0].motion, S_vector(0, 0, 0)));
}
