// The vehicle blob of a save game: its size, a golden blob of a fixed state,
// the round trip of dents, lights, doors and wheels, the cases the layout
// cannot carry (deep dents, far vertex indices, unnamed parts), a car on its
// roof, and damaged blobs refused without a change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

using fixtures::S_car_part;

// The minimal car with a lamp, a door with its part and a bumper.
std::vector<S_car_part> SaveGoldenParts() {
  std::vector<S_car_part> parts = fixtures::MinimalCarParts();
  parts.push_back({"visual", "LIGHTIN0", "", {0.5f, 0.7f, 2.0f}});
  parts.push_back({"visual",
                   "BUMPERF",
                   "",
                   {0, 0.4f, 2.15f},
                   {-0.9f, -0.1f, -0.05f},
                   {0.9f, 0.1f, 0.05f},
                   "[DEFORM BUMPER]"});
  parts.push_back({"visual",
                   "DOOR0",
                   "",
                   {-0.9f, 0.65f, 0.1f},
                   {-0.05f, -0.3f, -0.9f},
                   {0, 0.35f, 0},
                   "[DEFORM DOOR,I]"});
  return parts;
}

// The size example: 4 lamps, 10 parts, 4 seat entries (one with a door) and 4 wheels.
std::vector<S_car_part> SaveExampleParts() {
  std::vector<S_car_part> parts = fixtures::MinimalCarParts();
  for (const char* lamp : {"LIGHTIN0", "LIGHTIN1", "LIGHTBR0", "LIGHTBR1"})
    parts.push_back({"visual", lamp, "", {lamp[7] == '0' ? -0.5f : 0.5f, 0.7f, 2.0f}});
  for (int i = 1; i < 4; ++i)
    parts.push_back({"dummy", "SEAT" + std::to_string(i), "", {0.4f, 0.7f, -0.1f * i}});
  const char* kinds[] = {"BODY", "BUMPER", "GLASS", "MIRROR", "LIGHT",
                         "WING", "SPZ",    "ROOF",  "WING",   "DOOR,I"};
  for (int i = 0; i < 10; ++i)
    parts.push_back({"visual",
                     "PART" + std::to_string(i),
                     "",
                     {0, 0.5f, -1.0f + 0.2f * i},
                     {-0.1f, -0.1f, -0.1f},
                     {0.1f, 0.1f, 0.1f},
                     std::string("[DEFORM ") + kinds[i] + "]"});
  return parts;
}

// Moves vertex n of a part's level 0 by d.
void SaveDent(C_vehicle& v, size_t part, uint32_t n, const S_vector& d) {
  Y3D_mesh* mesh = v.damage.deform_parts[part].mesh->GetMesh(0);
  S_y3d_vertex* vertices = mesh->LockVertices();
  vertices[n].pos += d;
  mesh->UnlockVertices();
}

S_vector SaveVertex(const C_vehicle& v, size_t part, uint32_t n) {
  return v.damage.deform_parts[part].mesh->GetMesh(0)->Vertices()[n].pos;
}
S_vector SaveRestVertex(const C_vehicle& v, size_t part, uint32_t n) {
  return v.damage.undeformed_parts[part].mesh->GetMesh(0)->Vertices()[n].pos;
}

int32_t SavePartNamed(const C_vehicle& v, const char* suffix) {
  for (size_t i = 0; i < v.damage.deform_parts.size(); ++i) {
    const std::string name = v.damage.deform_parts[i].frame->GetName();
    if (name.size() >= std::strlen(suffix) &&
        name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

std::vector<uint8_t> SaveBlob(const C_vehicle& v) {
  ByteWriter out;
  EXPECT_TRUE(v.SaveState(out));
  EXPECT_EQ(out.Size(), v.GetStateSize());
  return out.Data();
}

std::string SaveHex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[3];
  for (uint8_t c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    s += b;
  }
  return s;
}

class VehicleSave : public vehicle_test::VehicleWorldTest {};

}  // namespace

TEST_F(VehicleSave, TheExampleCarHasA1101ByteBlob) {
  C_vehicle& v = Place(S_vector(0, 0.2f, 0), 0.0f, SaveExampleParts());
  ASSERT_EQ(v.lights.lights.size(), 4u);
  ASSERT_EQ(v.damage.deform_parts.size(), 10u);
  ASSERT_EQ(v.loads.seats.size(), 4u);
  ASSERT_EQ(v.wheels.size(), 4u);
  EXPECT_EQ(v.GetStateSize(), 369u + 48 + 180 + 72 + 400);
  for (uint32_t n : {0u, 3u, 5u}) SaveDent(v, 2, n, S_vector(0, 0.05f, 0));
  for (uint32_t n : {1u, 2u, 4u, 6u, 7u}) SaveDent(v, 7, n, S_vector(0.02f, 0, 0));
  SaveDent(v, 4, 0, S_vector(0.005f, 0.005f, 0));  // under 1 cm: not stored
  EXPECT_EQ(v.GetStateSize(), 1101u);
  const std::vector<uint8_t> blob = SaveBlob(v);
  EXPECT_TRUE(C_vehicle::CheckState(ByteReader(blob)));
}

// Every head field gets a value of its own, so the golden blob shows each at
// its offset: floats count up by 1.0 from 1.0, words and bytes from 1.
TEST_F(VehicleSave, AFixedStateGivesTheGoldenBlob) {
  C_vehicle& v = Place(S_vector(0, 0.2f, 0), 0.0f, SaveGoldenParts());
  ASSERT_EQ(v.lights.lights.size(), 1u);
  ASSERT_EQ(v.damage.deform_parts.size(), 2u);
  ASSERT_EQ(v.loads.seats.size(), 1u);
  float f = 1.0f;
  uint32_t u = 1;
  const auto F = [&f](float& x) { x = f, f += 1.0f; };
  const auto V = [&](S_vector& x) { F(x.x), F(x.y), F(x.z); };
  S_vehicle_motion_state& m = v.motion;
  S_vehicle_control_state& c = v.controls;
  S_vehicle_drive_state& d = v.drive;
  V(m.position);
  V(m.velocity);
  V(m.spin);
  c.handbrake_locks = static_cast<uint8_t>(u++);
  c.freeze_count = static_cast<int32_t>(u++);
  v.damage.damage_word = u++;
  v.lights.light_word = u++;
  v.lights.light_word_prev = u++;
  for (float* x : {&v.lights.blink_on_time, &v.lights.blink_off_time, &v.lights.blink_timer,
                   &v.lights.indicator_angle, &v.lights.beacon_period, &v.lights.beacon_timer})
    F(*x);
  F(v.wheel_state.grip_sum);
  F(v.wheel_state.brake_grip_sum);
  F(c.steer_linearity);
  F(c.clutch_linearity);
  m.state_flags = u++;
  m.rest_timer = u++;
  F(v.damage.power_factor);
  F(v.damage.engine_health);
  F(v.damage.gearbox_health);
  d.traction_gear = static_cast<int32_t>(u++);
  d.abs = static_cast<uint8_t>(u++);
  c.driver_present = static_cast<uint8_t>(u++);
  v.visuals.model_visible = static_cast<uint8_t>(u++);
  F(m.turn_radius);
  F(m.min_turn_radius);
  F(c.throttle_prev[0]);
  F(c.throttle_prev[1]);
  F(c.brake_held);
  V(m.com_local);
  v.sounds.sounds_on = static_cast<uint8_t>(u++);
  F(c.handbrake);
  for (float& x : m.inv_inertia) F(x);
  v.sounds.camera_inside = static_cast<uint8_t>(u++);
  F(d.shift_timer);
  F(d.engine_load);
  F(c.speed_limit);
  c.steer_direct = static_cast<uint8_t>(u++);
  c.brake_direct = static_cast<uint8_t>(u++);
  c.clutch_direct = static_cast<uint8_t>(u++);
  F(c.ramp_step);
  d.auto_gearbox = static_cast<uint8_t>(u++);
  F(d.throttle_used[0]);
  F(d.throttle_used[1]);
  F(d.engine_revs);
  d.wheelspin = static_cast<uint8_t>(u++);
  F(d.wheel_load_torque);
  d.gear = 3;
  d.gear_requested = 4;
  F(m.step_distance);
  F(c.brake);
  F(d.clutch);
  F(c.clutch_pedal);
  F(c.clutch_target);
  d.clutch_state = u++;
  v.sounds.stall_request = static_cast<uint8_t>(u++);
  F(m.mass);
  F(c.steer_max);
  F(c.steer_target);
  F(c.steer_angle);
  F(c.ackermann_share);
  v.sounds.ignition_on = static_cast<uint8_t>(u++);
  m.max_step = 0.025f;
  v.sounds.engine_running = static_cast<uint8_t>(u++);
  F(d.fuel);
  m.keep_awake = static_cast<uint8_t>(u++);
  F(m.heading_angle);
  v.features = u++;
  v.features_prev = u++;
  V(m.ext_force);
  V(m.ext_torque);
  F(m.odometer);
  v.sounds.engine_cutout = static_cast<uint8_t>(u++);
  v.sounds.engine_cutout_saved = static_cast<uint8_t>(u++);
  // The lamp, the parts (the bumper dented at two corners), the seat and its
  // door, the wheels.
  v.lights.lights[0].flags = 0x5;
  v.lights.lights[0].health = 50.0f;
  const int32_t bumper = SavePartNamed(v, ".BUMPERF");
  const int32_t door = SavePartNamed(v, ".DOOR0");
  ASSERT_GE(bumper, 0);
  ASSERT_GE(door, 0);
  v.damage.deform_parts[bumper].flags = 0x1;
  v.damage.deform_parts[bumper].health = 12.5f;
  v.damage.deform_parts[door].flags = 0;
  v.damage.deform_parts[door].health = 100.0f;
  SaveDent(v, bumper, 1, S_vector(0.1f, -0.05f, 0.7f));
  SaveDent(v, bumper, 6, S_vector(-0.7f, 0.03f, 0));
  v.loads.seats[0].weight = 80.0f;
  ASSERT_NE(v.loads.seats[0].door, nullptr);
  v.loads.seats[0].door->angle = 0.5f;
  v.loads.seats[0].door->target_angle = 1.0f;
  v.loads.seats[0].door->flags = kDoorMoving;
  for (size_t i = 0; i < v.wheels.size(); ++i) {
    S_vehicle_wheel& w = *v.wheels[i];
    const float k = static_cast<float>(i + 1);
    for (S_vector* x :
         {&w.suspension_force, &w.contact_normal, &w.ground_velocity, &w.roll_dir, &w.tyre_force})
      *x = S_vector(k, -k, 0.5f);
    w.extension = w.long_grip = w.lat_grip = 0.25f * k;
    w.curve_index = -1;
    w.surface = static_cast<int32_t>(i);
    w.slide_sine = w.spin_angle = 2.0f;
    w.flags = kWheelTouching | kWheelSkidding | (i == 3 ? kWheelLost : 0u);
    w.wobble = 0.0f;
    w.wheel_health = 100.0f;
  }

  const std::vector<uint8_t> blob = SaveBlob(v);
  ASSERT_EQ(blob.size(), 369u + 12 + 36 + 8 + 18 + 400);
  // Written once from this state and checked field by field against the layout.
  const char* kGolden =
      // version 9, size 843, position 1 2 3, rotation (1 0 0 0), velocity 4 5 6, spin 7 8 9
      "09000000"
      "4b030000"
      "0000803f0000004000004040"
      "0000803f000000000000000000000000"
      "000080400000a0400000c040"
      "0000e0400000004100001041"
      // 60: handbrake locks 1, freeze count 2, damage word 3, light words 4 and 5,
      // blink and beacon 10..15, reserved, grips 16 17, reserved, linearities 18 19, reserved
      "01"
      "02000000"
      "03000000"
      "04000000"
      "05000000"
      "00002041000030410000404100005041000060410000704100000000"
      "0000804100008841"
      "00000000"
      "0000904100009841"
      "00000000"
      // 129: state flags 6, rest timer 7, power/engine/gearbox 20 21 22, traction gear 8,
      // abs 9, driver 10, visible 11, turn radii 23 24, throttle_prev 25 26, brake held 27,
      // com 28 29 30, sounds on 12, handbrake 31, inv inertia 32 33 34
      "06000000"
      "07000000"
      "0000a0410000a8410000b041"
      "08000000"
      "090a0b"
      "0000b8410000c041"
      "0000c8410000d041"
      "0000d841"
      "0000e0410000e8410000f041"
      "0c"
      "0000f841"
      "000000420000044200000842"
      // 205: camera inside 13 twice, shift timer 35, load 36, limit 37, direct bytes 14 0 15
      // 16, ramp 38, auto 17, throttle used 39 40, revs 41, wheelspin 18, torque 42,
      // gears 3 4, step distance 43, brake 44, clutch 45, pedal 46, target 47, state 19,
      // stall 20, mass 48, steering 49..52, ignition 21, max step 0.025, running 22,
      // fuel 53, keep awake 23, heading 54, features 24 25, outside 55..60, odometer 61,
      // cut-outs 26 27, special 0
      "0d0d"
      "00000c420000104200001442"
      "0e000f10"
      "00001842"
      "11"
      "00001c4200002042"
      "00002442"
      "12"
      "00002842"
      "0300000004000000"
      "00002c42"
      "00003042"
      "00003442"
      "0000384200003c42"
      "13000000"
      "14"
      "00004042"
      "0000444200004842"
      "00004c4200005042"
      "15"
      "cdcccc3c"
      "16"
      "00005442"
      "17"
      "00005842"
      "1800000019000000"
      "00005c420000604200006442"
      "00006842"
      "00006c4200007042"
      "00007442"
      "1a1b00"
      // 352: counts 1 2 1 4, volumes registered
      "01000000020000000100000004000000"
      "00"
      // the lamp at (0.5, 0.7, 2.0) packed on the model's box (-0.95, 0, -1.63) + (1.85, 1,
      // 3.83) as (801, 716, 3881), flags 5, health 50
      "29cf6cc8"
      "05000000"
      "00004842"
      // the door part: key "DOOR0" = "DOOR" ^ "0", flags 0, health 100, no vertices
      "744f4f52"
      "0000"
      "0000c842"
      "0000000000000000"
      // the bumper: key "BUMP" ^ "ERF", flags 1, health 12.5, two words of level 0:
      // vertex 1 (5, -2, 31) and vertex 6 (-32, 1, 0)
      "07070b50"
      "0100"
      "00004841"
      "0200000000000000"
      "9f5f0400"
      "40001a00"
      // the seat: load 80, door mark 1, angle 0.5, target 1, flags 2
      "0000a042"
      "01000000"
      "0000003f0000803f0200";
  std::string golden = kGolden;
  // The four wheels: forces (k, -k, 0.5) five times, extension and grips k/4,
  // curve -1, surface i, slide and spin 2, flags without 0x10, wobble 0, health 100.
  const char* kWheels[4][2] = {
      {"0000803f000080bf0000003f", "0000803e"},
      {"00000040000000c00000003f", "0000003f"},
      {"00004040000040c00000003f", "0000403f"},
      {"00008040000080c00000003f", "0000803f"},
  };
  const char* kWheelFlags[4] = {"08000000", "08000000", "08000000", "08000040"};
  const char* kSurface[4] = {"00000000", "01000000", "02000000", "03000000"};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 5; ++k) golden += kWheels[i][0];
    for (int k = 0; k < 3; ++k) golden += kWheels[i][1];
    golden += std::string("ffffffff") + kSurface[i] + "0000004000000040" + kWheelFlags[i] +
              "000000000000c842";
  }
  EXPECT_EQ(SaveHex(blob), golden);
}

TEST_F(VehicleSave, LoadingRestoresDentsLampsDoorsAndWheelsOnAnotherCarOfTheModel) {
  C_vehicle& a = Place(S_vector(0, 0.2f, 0), 0.3f, SaveGoldenParts());
  const int32_t bumper = SavePartNamed(a, ".BUMPERF");
  const int32_t door = SavePartNamed(a, ".DOOR0");
  SaveDent(a, bumper, 2, S_vector(0.1f, 0.2f, -0.3f));
  SaveDent(a, door, 5, S_vector(0.0f, -0.05f, 0.0f));
  a.damage.deform_parts[bumper].health = 40.0f;
  a.lights.lights[0].flags |= kLightBroken;
  a.lights.lights[0].health = 3.0f;
  a.loads.seats[0].weight = 75.0f;
  a.loads.seats[0].door->angle = 0.7f;
  a.loads.seats[0].door->target_angle = 1.2f;
  a.wheels[1]->extension = 0.05f;
  a.wheels[1]->wheel_health = 30.0f;
  a.wheels[1]->flags |= kWheelSkidding | kWheelPunctured;
  a.motion.velocity = S_vector(1, 0, 2);
  a.drive.gear = 2;
  a.drive.fuel = 17.0f;
  const std::vector<uint8_t> blob = SaveBlob(a);

  C_vehicle& b = Place(S_vector(10, 0.2f, 10), 0.0f, SaveGoldenParts());
  ASSERT_TRUE(b.LoadState(ByteReader(blob)));
  EXPECT_EQ(b.model->GetPos(), a.model->GetPos());
  EXPECT_NEAR(b.motion.axis_forward.Dot(a.motion.axis_forward), 1.0f, 1e-5f);
  EXPECT_EQ(b.motion.velocity, S_vector(1, 0, 2));
  EXPECT_FLOAT_EQ(b.motion.speed, S_vector(1, 0, 2).Length());
  EXPECT_EQ(b.drive.gear, 2);
  EXPECT_EQ(b.drive.fuel, 17.0f);
  // Dents come back in steps of 2 cm toward zero.
  const S_vector bent = SaveVertex(b, bumper, 2) - SaveRestVertex(b, bumper, 2);
  EXPECT_NEAR(bent.x, 0.1f, 1e-5f);
  EXPECT_NEAR(bent.y, 0.2f, 1e-5f);
  EXPECT_NEAR(bent.z, -0.3f, 1e-5f);
  EXPECT_NEAR((SaveVertex(b, door, 5) - SaveRestVertex(b, door, 5)).y, -0.04f, 1e-5f);
  EXPECT_EQ(SaveVertex(b, bumper, 3), SaveRestVertex(b, bumper, 3));
  EXPECT_EQ(b.damage.deform_parts[bumper].health, 40.0f);
  EXPECT_TRUE(b.lights.lights[0].flags & kLightBroken);
  EXPECT_EQ(b.lights.lights[0].health, 3.0f);
  EXPECT_EQ(b.loads.seats[0].weight, 75.0f);
  EXPECT_EQ(b.loads.seats[0].door->angle, 0.7f);
  EXPECT_EQ(b.loads.seats[0].door->target_angle, 1.2f);
  const S_vehicle_wheel& w = *b.wheels[1];
  EXPECT_EQ(w.extension, 0.05f);
  EXPECT_EQ(w.wheel_health, 30.0f);
  EXPECT_EQ(w.flags & (kWheelSkidding | kWheelPunctured), kWheelPunctured);
  EXPECT_FLOAT_EQ(w.spring_force, 0.05f * w.spring_rate);
  EXPECT_NEAR(w.hub_frame->GetPos().y, w.mount.y - 0.05f, 1e-6f);
  EXPECT_EQ(b.placement.volumes_registered, 1);
  // Saved again, the restored car gives the same blob but for the placement it was given.
  EXPECT_EQ(SaveBlob(b).size(), blob.size());
}

TEST_F(VehicleSave, ACarSavedOnItsRoofLoadsUprightWithItsHeading) {
  C_vehicle& a = Place(S_vector(0, 1.0f, 0), 0.0f, SaveGoldenParts());
  std::vector<uint8_t> blob = SaveBlob(a);
  // Yawed by 0.4 rad, then rolled over about its forward axis.
  S_quat roof =
      S_quat::Make(S_vector(0, 0, 1), 3.14159265f) * S_quat::Make(S_vector(0, 1, 0), 0.4f);
  roof.Normalize();
  ByteWriter q;
  for (float f : {roof.w, roof.x, roof.y, roof.z}) q.F32(f);
  std::copy(q.Data().begin(), q.Data().end(), blob.begin() + 20);

  C_vehicle& b = Place(S_vector(10, 0.2f, 10), 0.0f, SaveGoldenParts());
  ASSERT_TRUE(b.LoadState(ByteReader(blob)));
  EXPECT_NEAR(b.motion.axis_up.y, 1.0f, 1e-4f);
  const S_vector heading = roof.Rotate(S_vector(0, 0, 1));
  ASSERT_NEAR(heading.y, 0.0f, 1e-5f);
  EXPECT_NEAR(b.motion.axis_forward.Dot(heading), 1.0f, 1e-4f);
  // Tipped less than 0.52 rad from straight down is not on its roof.
  S_quat side = S_quat::Make(S_vector(0, 0, 1), 3.14159265f - 0.6f);
  side.Normalize();
  ByteWriter q2;
  for (float f : {side.w, side.x, side.y, side.z}) q2.F32(f);
  std::copy(q2.Data().begin(), q2.Data().end(), blob.begin() + 20);
  ASSERT_TRUE(b.LoadState(ByteReader(blob)));
  EXPECT_LT(b.motion.axis_up.y, 0.0f);
}

// What the layout can carry of a dent: 2 cm steps, -32..31 of them, vertex
// indices below 16384, and moves of at least 1 cm.
TEST_F(VehicleSave, DentsKeepTheirSignAndSmallOrUnaddressableMovesAreLeftOut) {
  struct Case {
    S_vector move;
    bool stored;
    S_vector back;
  };
  const Case cases[] = {
      {{0.64f, 0, 0}, true, {0.62f, 0, 0}},   // held at 31 steps, not wrapped to -0.64
      {{-0.9f, 0, 0}, true, {-0.64f, 0, 0}},  // held at -32
      {{0, -0.05f, 0.03f}, true, {0, -0.04f, 0.02f}},
      {{0.007f, 0.007f, 0}, false, {0, 0, 0}},  // under 1 cm in all
  };
  for (const Case& c : cases) {
    C_vehicle& a = Place(S_vector(0, 0.2f, 0), 0.0f, SaveGoldenParts());
    const int32_t bumper = SavePartNamed(a, ".BUMPERF");
    SaveDent(a, bumper, 4, c.move);
    const std::vector<uint8_t> blob = SaveBlob(a);
    EXPECT_EQ(blob.size(), 835u + (c.stored ? 4u : 0u)) << c.move.x;
    C_vehicle& b = Place(S_vector(5, 0.2f, 0), 0.0f, SaveGoldenParts());
    ASSERT_TRUE(b.LoadState(ByteReader(blob)));
    const S_vector d = SaveVertex(b, bumper, 4) - SaveRestVertex(b, bumper, 4);
    EXPECT_NEAR(d.x, c.back.x, 1e-5f) << c.move.x;
    EXPECT_NEAR(d.y, c.back.y, 1e-5f) << c.move.y;
    EXPECT_NEAR(d.z, c.back.z, 1e-5f) << c.move.z;
  }

  // A part of 16400 vertices: the one beyond index 16383 is not stored.
  C_vehicle& big = Place(S_vector(0, 0.2f, 0), 0.0f, SaveGoldenParts());
  const int32_t bumper = SavePartNamed(big, ".BUMPERF");
  std::vector<S_y3d_vertex> many(16400, S_y3d_vertex{S_vector(0, 0, 0), S_vector(0, 1, 0), 0, 0});
  for (const S_deform_part* p :
       {&big.damage.deform_parts[bumper], &big.damage.undeformed_parts[bumper]})
    ASSERT_TRUE(p->mesh->GetMesh(0)->SetVertices(many.data(), 16400));
  SaveDent(big, bumper, 16390, S_vector(0.1f, 0, 0));
  EXPECT_EQ(big.GetStateSize(), 835u);
  SaveDent(big, bumper, 16383, S_vector(0.1f, 0, 0));
  EXPECT_EQ(big.GetStateSize(), 839u);
}

TEST_F(VehicleSave, PartsAreFoundByNameKeyAndBrokenOnesHiddenUnlessBody) {
  std::vector<S_car_part> parts = SaveGoldenParts();
  parts.push_back({"visual",
                   "ROOFPANEL",
                   "",
                   {0, 1.2f, 0},
                   {-0.5f, -0.05f, -0.5f},
                   {0.5f, 0.05f, 0.5f},
                   "[DEFORM BODY]"});
  C_vehicle& a = Place(S_vector(0, 0.2f, 0), 0.0f, parts);
  for (S_deform_part& p : a.damage.deform_parts) {
    p.flags = kPartBroken;
    p.health = 0.0f;
  }
  const std::vector<uint8_t> blob = SaveBlob(a);
  C_vehicle& b = Place(S_vector(5, 0.2f, 0), 0.0f, parts);
  ASSERT_TRUE(b.LoadState(ByteReader(blob)));
  for (const char* name : {".BUMPERF", ".DOOR0", ".ROOFPANEL"}) {
    const S_deform_part& p = b.damage.deform_parts[SavePartNamed(b, name)];
    EXPECT_EQ(p.flags & kPartBroken, kPartBroken) << name;
    EXPECT_EQ(p.frame->IsOn(), p.kind == kPartBody) << name;
  }

  // A part whose name ends in '.' has no key and is never restored; one
  // without a dot is keyed by its whole name.
  C_vehicle& c = Place(S_vector(10, 0.2f, 0), 0.0f, SaveGoldenParts());
  const int32_t bumper = SavePartNamed(c, ".BUMPERF");
  c.damage.deform_parts[bumper].frame->SetName("BUMPERF");
  EXPECT_EQ(c.GetPartNameHash(bumper), 0x500B0707u);
  c.damage.deform_parts[bumper].frame->SetName("testcar.");
  EXPECT_EQ(c.GetPartNameHash(bumper), C_vehicle::kNoPartHash);
  c.damage.deform_parts[bumper].health = 77.0f;
  ASSERT_TRUE(c.LoadState(ByteReader(blob)));
  EXPECT_EQ(c.damage.deform_parts[bumper].health, 77.0f);
  EXPECT_EQ(c.damage.deform_parts[bumper].flags & kPartBroken, 0);
}

// A damaged blob is refused before anything changes.
TEST_F(VehicleSave, DamagedBlobsAreRefusedWithTheVehicleUntouched) {
  C_vehicle& a = Place(S_vector(0, 0.2f, 0), 0.0f, SaveGoldenParts());
  const int32_t bumper = SavePartNamed(a, ".BUMPERF");
  SaveDent(a, bumper, 1, S_vector(0.1f, 0, 0));
  a.motion.position = S_vector(3, 0.2f, 3);
  const std::vector<uint8_t> good = SaveBlob(a);
  ASSERT_EQ(good.size(), 839u);
  const auto put = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // The bumper's A lies at 369 + 12 + 18 + 10; the seats lie before the wheels.
  const size_t bumper_a = 369 + 12 + 18 + 10;
  const size_t seat0 = good.size() - 18 * a.loads.seats.size() - 100 * a.wheels.size();
  ASSERT_FALSE(a.loads.seats.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  };
  const Case cases[] = {
      {"version 8", put(good, 0, 8)},
      {"cut in the head", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
      {"cut in the wheels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"size word past the end", put(good, 4, 840)},
      {"size word inside the head", put(good, 4, 100)},
      {"size word short of the sections", put(good, 4, 838)},
      {"light count lies", put(good, 352, 0x40000000)},
      {"part count lies", put(good, 356, 3)},
      {"seat count lies", put(good, 360, 0xFFFFFFFF)},
      {"wheel count lies", put(good, 364, 5)},
      {"vertex count lies", put(good, bumper_a, 0x3FFFFFFF)},
      {"gear past the table", put(good, 245, 11)},
      {"requested gear below reverse", put(good, 249, static_cast<uint32_t>(-2))},
      {"negative seat load", put(good, seat0, 0xC2A00000u)},  // -80 kg
      {"seat load not a number", put(good, seat0, 0x7FC00000u)},
  };
  C_vehicle& b = Place(S_vector(10, 0.2f, 10), 0.0f, SaveGoldenParts());
  const S_vector before = b.model->GetPos();
  for (const Case& c : cases) {
    EXPECT_FALSE(C_vehicle::CheckState(ByteReader(c.blob))) << c.what;
    EXPECT_FALSE(b.LoadState(ByteReader(c.blob))) << c.what;
    EXPECT_EQ(b.model->GetPos(), before) << c.what;
    EXPECT_EQ(SaveVertex(b, bumper, 1), SaveRestVertex(b, bumper, 1)) << c.what;
  }
  // Vertex words naming vertices the mesh does not have are passed over.
  std::vector<uint8_t> far = good;
  const size_t word = bumper_a + 8;
  far = put(far, word, (9u << 18) | 5u << 12);
  ASSERT_TRUE(b.LoadState(ByteReader(far)));
  EXPECT_EQ(b.model->GetPos(), S_vector(3, 0.2f, 3));
  for (uint32_t n = 0; n < 8; ++n)
    EXPECT_EQ(SaveVertex(b, bumper, n), SaveRestVertex(b, bumper, n));
}
