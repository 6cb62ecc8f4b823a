// Binding a car model's named frames to the vehicle.
#include <gtest/gtest.h>

#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"
#include "tests/game/vehicle/vehicle_fixture.h"

using fixtures::FindCarPart;
using fixtures::MinimalCarParts;
using fixtures::RemoveCarPart;
using fixtures::S_car_part;
using fixtures::TestCarParts;

namespace {

// Both helpers turn the name into a frame and then compare pointers, so a record counts as found
// when it holds the very frame Part returns, not one that merely has the same name.
class VehicleBinding : public vehicle_test::VehicleTest {
protected:
  // Gives the position in deform_parts, or -1 when no part holds the frame. Two absent parts would
  // compare equal through -1, so the window_part checks lean on the deformable parts test, which
  // requires an index of at least 0 for both windows.
  int32_t PartIndex(const C_vehicle& v, const char* name) {
    Y3D_frame* f = Part(name);
    for (size_t i = 0; i < v.damage.deform_parts.size(); ++i)
      if (v.damage.deform_parts[i].frame == f) return static_cast<int32_t>(i);
    return -1;
  }
  // The result points into the vehicle's own lamp vector, so it goes stale once that vector is
  // rebuilt or the vehicle is gone. It is null for an unbound lamp, and several callers
  // dereference it without a check.
  const S_vehicle_light* Lamp(const C_vehicle& v, const char* name) {
    Y3D_frame* f = Part(name);
    for (const S_vehicle_light& l : v.lights.lights)
      if (l.frame == f) return &l;
    return nullptr;
  }
};

// n hubs and wheels per side: WHL0, WHR0, WHL1, ...
std::vector<S_car_part> CarWithAxles(int axles) {
  std::vector<S_car_part> parts = MinimalCarParts();
  // The new parts reuse the names of the old ones, so the old ones must go first. Naming the hubs
  // alone relies on RemoveCarPart taking the wheel below each hub with it.
  for (const char* gone : {"DWHL0", "DWHR0", "DWHL1", "DWHR1"}) RemoveCarPart(parts, gone);
  for (int a = 0; a < axles; ++a)
    for (const char* side : {"L", "R"}) {
      S_car_part hub, wheel;
      hub.name = std::string("DWH") + side + std::to_string(a);
      // Axles run backwards one unit apart: axle 0 at z 1, axle 10 at z -9. Both hubs of an axle
      // sit at x 0, so the position cannot tell left from right and the letter in the name has to.
      hub.pos = S_vector(0, 0.33f, 1.0f - static_cast<float>(a));
      wheel.name = std::string("WH") + side + std::to_string(a);
      wheel.parent = hub.name;
      // The half height of 0.33 equals the hub's height, so the wheel's lowest point lies at 0.33
      // - 0.33 = 0.
      wheel.lo = S_vector(-0.1f, -0.33f, -0.33f);
      wheel.hi = S_vector(0.1f, 0.33f, 0.33f);
      parts.push_back(hub);
      parts.push_back(wheel);
    }
  return parts;
}

}  // namespace

TEST_F(VehicleBinding, TheTestCarBindsItsBodyWheelsSeatsDoorsAndMarkers) {
  C_vehicle& v = Bind(TestCarParts());
  EXPECT_EQ(v.model_name, "testcar");
  EXPECT_EQ(v.body_frame, Part("BODY"));

  // Wheels by axle and side, whatever order they were reported in.
  ASSERT_EQ(v.wheel_count, 4);
  EXPECT_EQ(v.axle_count, 2);
  // The slot in the wheel array is 2 * axle + side, with L as 0 and R as 1: WHR1 gives 2 * 1 + 1 =
  // 3. The strips' wheel_index values further down use the same numbering.
  const char* names[] = {"WHL0", "WHR0", "WHL1", "WHR1"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    const S_vehicle_wheel& w = *v.wheels[static_cast<size_t>(i)];
    EXPECT_EQ(w.wheel_frame, Part(names[i]));
    EXPECT_EQ(w.hub_frame, w.wheel_frame->GetParent());
    EXPECT_EQ(w.mount, w.hub_frame->GetPos());
    EXPECT_FLOAT_EQ(w.radius, fixtures::kTestWheelRadius);
    EXPECT_FLOAT_EQ(w.flat_radius, 0.8f * fixtures::kTestWheelRadius);
    EXPECT_FLOAT_EQ(w.width, fixtures::kTestWheelWidth);
  }
  EXPECT_EQ(v.wheel_chain->wheel_frame, Part("WHR1"));  // the chain keeps the reported order

  // Seats and doors in number order; seat k uses door k.
  ASSERT_EQ(v.loads.seats.size(), 2u);
  EXPECT_EQ(v.loads.seats[0].position, S_vector(-0.4f, 0.7f, -0.1f));
  EXPECT_EQ(v.loads.seats[1].position, S_vector(0.4f, 0.7f, -0.1f));
  EXPECT_EQ(v.GetDoorCount(), 2);
  ASSERT_EQ(v.doors.doors.size(), 2u);
  const S_vehicle_door& d0 = v.doors.doors[0];
  EXPECT_EQ(d0.frame, Part("DOOR0"));
  // Seats point straight at elements of the doors vector, so that vector must be complete before
  // the seats are linked; growing it later could move the doors and leave these pointers dangling.
  EXPECT_EQ(v.loads.seats[0].door, &d0);
  EXPECT_EQ(v.loads.seats[1].door, &v.doors.doors[1]);
  EXPECT_EQ(d0.hinge, S_vector(-0.9f, 0.65f, 0.1f));
  EXPECT_FLOAT_EQ(d0.max_angle, 1.25f);
  EXPECT_FLOAT_EQ(d0.swing_speed, 1.45f);
  EXPECT_EQ(d0.flags, kDoorSwingA);  // its "I" option
  EXPECT_EQ(v.doors.doors[1].flags, 0);
  EXPECT_EQ(d0.window_frame, Part("WINDOW0"));
  EXPECT_FLOAT_EQ(d0.window_x, -0.02f);
  EXPECT_FLOAT_EQ(d0.window_pos_y, 0.35f);
  // The lowest position is the window's own y less 0.5, here 0.35 - 0.5 = -0.15, so it is relative
  // to the window's starting place and not an absolute height.
  EXPECT_FLOAT_EQ(d0.window_bottom, 0.35f - 0.5f);
  EXPECT_FLOAT_EQ(d0.window_speed, 0.3f);
  EXPECT_EQ(d0.window_part, PartIndex(v, "WINDOW0"));
  EXPECT_EQ(v.doors.doors[1].window_part, PartIndex(v, "WINDOW1"));

  // The values of marker frames, which leave the model.
  EXPECT_EQ(v.head_point, S_vector(-0.4f, 1.25f, -0.1f));
  EXPECT_EQ(v.engine_point, S_vector(0, 0.6f, 1.6f));
  ASSERT_EQ(v.visuals.exhaust_points.size(), 1u);
  EXPECT_EQ(v.visuals.exhaust_points[0].position, S_vector(0.5f, 0.3f, -2.15f));
  EXPECT_EQ(v.visuals.exhaust_points[0].direction, S_vector(0, 0, 1));
  EXPECT_EQ(v.placement.special_corners,
            (std::vector<S_vector>{S_vector(-1, 0, 2), S_vector(1, 1, 2.5f)}));
  // Two corners belong to one entry here, so the corner list is twice as long as the list of
  // enabled entries and the two cannot share an index.
  ASSERT_EQ(v.placement.special_enabled.size(), 1u);
  EXPECT_EQ(v.placement.special_enabled[0].mask, 64u);
  ASSERT_EQ(v.loads.ballast.size(), 1u);
  EXPECT_EQ(v.loads.ballast[0].position, S_vector(0, 0.4f, -1.8f));
  // These corners span 1.8 in x, from -0.9 to 0.9, while box_size.x below is 1.9, because that box
  // also takes in the doors and wheels.
  EXPECT_EQ(v.box_min, S_vector(-0.9f, 0.3f, -2.1f));
  EXPECT_EQ(v.box_max, S_vector(0.9f, 1.4f, 2.1f));
  // The marker values above have to be copied out while binding, since the frames that carried
  // them can no longer be found afterwards.
  for (const char* gone :
       {"HEAD", "SEAT0", "SEAT1", "CENTRE", "SMOKE_MOTOR", "EXHAUST0", "SPECCOLL0", "BALLAST0"})
    EXPECT_EQ(Part(gone), nullptr) << gone;
  for (const char* kept : {"DOOR0", "WINDOW1", "DWHL0", "SWHEEL", "STRIPML0", "AXIS00", "AI00"})
    EXPECT_NE(Part(kept), nullptr) << kept;
  EXPECT_EQ(v.steering_wheel, Part("SWHEEL"));
  EXPECT_EQ(v.steering_wheel_axis, S_vector(0, 0, 1));

  // The model's box without the markers: the body, the doors, the wheels.
  EXPECT_FLOAT_EQ(v.box_size.x, 1.9f);
  EXPECT_FLOAT_EQ(v.box_offset.y, 0.0f);  // the wheels reach the ground
  EXPECT_EQ(v.box_size_scaled, v.box_size);

  // Band strips; each strip that follows a wheel marks it.
  ASSERT_EQ(v.visuals.band_strips_left.size(), 2u);
  ASSERT_EQ(v.visuals.band_strips_right.size(), 1u);
  EXPECT_EQ(v.visuals.band_strips_left[0].band_flags, 0);
  const S_band_strip& ml = v.visuals.band_strips_left[1];
  EXPECT_EQ(ml.band_flags, 0x1);
  EXPECT_EQ(ml.wheel_index, 0);
  EXPECT_FLOAT_EQ(ml.rest_length, 0.4f);
  const S_band_strip& fr = v.visuals.band_strips_right[0];
  EXPECT_EQ(fr.band_flags, 0x3);
  EXPECT_EQ(fr.wheel_index, 3);
  EXPECT_FLOAT_EQ(fr.rest_length, 0.2f);
  // The marked wheels must be exactly those named by the wheel_index values above, 0 and 3; wheels
  // 1 and 2 have to stay clear.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ((v.wheels[static_cast<size_t>(i)]->flags & kWheelBandStrip) != 0, i == 0 || i == 3)
        << i;

  // The built-in set-up is in force.
  EXPECT_TRUE(v.setup == MakeDefaultCarSetup(2));
  EXPECT_EQ(v.drive.auto_gearbox, 1);
}

TEST_F(VehicleBinding, TheCollisionTreeTurnsIntoBodyCoordinatesAndMovingNodesKeepTheirFrames) {
  C_vehicle& v = Bind(TestCarParts());
  const std::vector<S_vehicle_coll_node>& nodes = v.collisions.coll_nodes;
  ASSERT_EQ(nodes.size(), 2u);
  // BODYCOLB0 keeps its frame for the moving node below it; its own sphere is
  // fixed in the body.
  const S_vehicle_coll_node& b0 = nodes[0];
  EXPECT_EQ(b0.frame, Part("BODYCOLB0"));
  EXPECT_EQ(b0.has_volume, 1);
  EXPECT_EQ(b0.local_centre, S_vector(0, 0.6f, 0));
  EXPECT_FLOAT_EQ(b0.radius, 0.3f);
  ASSERT_EQ(b0.spheres.size(), 1u);
  EXPECT_EQ(b0.spheres[0].frame, nullptr);
  EXPECT_EQ(b0.spheres[0].local_centre, S_vector(0, 0.8f, 1.8f));
  EXPECT_FLOAT_EQ(b0.spheres[0].radius, 0.3f);
  ASSERT_EQ(b0.children.size(), 1u);
  // A node that moves keeps its sphere in the coordinates of the sphere's own frame, hence the
  // small offset of 0.1. Body coordinates stored here would be wrong as soon as the frame moved.
  const S_vehicle_coll_node& m1 = b0.children[0];
  EXPECT_EQ(m1.frame, Part("BODYCOLM1"));
  EXPECT_EQ(m1.has_volume, 0);
  ASSERT_EQ(m1.spheres.size(), 1u);
  EXPECT_EQ(m1.spheres[0].frame, Part("SPH1"));
  EXPECT_EQ(m1.spheres[0].local_centre, S_vector(0, 0.1f, 0));
  // BODYCOL2 holds body coordinates and loses its frames.
  const S_vehicle_coll_node& n2 = nodes[1];
  EXPECT_EQ(n2.frame, nullptr);
  EXPECT_EQ(n2.local_centre, S_vector(0, 1.2f, -0.2f));
  // The node's box is shifted by its centre (0, 1.2, -0.2): y becomes -0.2 + 1.2 = 1.0 and z
  // becomes -1.0 - 0.2 = -1.2. The sums are spelled out because a rounded literal could differ in
  // the last bit.
  EXPECT_EQ(n2.box_min, S_vector(-0.8f, -0.2f + 1.2f, -1.0f + -0.2f));
  EXPECT_EQ(n2.box_max, S_vector(0.8f, 0.2f + 1.2f, 0.8f));
  ASSERT_EQ(n2.spheres.size(), 1u);
  EXPECT_EQ(n2.spheres[0].local_centre, S_vector(0.1f, 1.2f, -0.2f));
  for (const char* gone : {"BODYCOL2", "SPH0", "SPH2"}) EXPECT_EQ(Part(gone), nullptr) << gone;
}

TEST_F(VehicleBinding, AxisStripsPairAndArmsTurnTheirHubWhenAlone) {
  C_vehicle& v = Bind(TestCarParts());
  ASSERT_EQ(v.visuals.axis_pairs.size(), 1u);
  const S_vehicle_axis_link& pair = v.visuals.axis_pairs[0];
  EXPECT_EQ(pair.frame, Part("AXIS00"));
  EXPECT_EQ(pair.axle, 0);
  EXPECT_EQ(pair.anchor, S_vector(0, 10.0f * 0.01f, 0));
  EXPECT_EQ(pair.turn_hub, 1);
  ASSERT_EQ(v.visuals.axis_arms.size(), 4u);
  // Anchors are stored in metres, so 20 cm becomes 0.2. The product is kept in place of a literal
  // because its float rounding may differ.
  const float cm20 = 20.0f * 0.01f, cm5 = 5.0f * 0.01f;
  struct Case {
    const char* name;
    uint8_t left, turn_hub;
    S_vector anchor;
  };
  // AXISR0 and AXISL0 each count as alone although both names carry a 0, since they lie on
  // opposite sides. The mirroring turns an x of 20 cm into -0.2 for the right one.
  const Case cases[] = {
      {"AXISR0", 0, 1, {-cm20, 0, cm5}},  // a right strip's x is mirrored
      {"AXISL0", 1, 1, {cm20, 0, cm5}},
      {"AXISL1a", 1, 0, {cm20, 0, 0}},  // two strips on one side: no hub turns
      {"AXISL1b", 1, 0, {cm20, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const S_vehicle_axis_link* arm = nullptr;
    for (const S_vehicle_axis_link& l : v.visuals.axis_arms)
      if (l.frame == Part(c.name)) arm = &l;
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->left, c.left);
    EXPECT_EQ(arm->turn_hub, c.turn_hub);
    EXPECT_EQ(arm->anchor, c.anchor);
  }
}

TEST_F(VehicleBinding, LampsTakeTheirKindsPartsProjectorsAndPairs) {
  // The textures must exist before Bind, which loads them. Without them the projectors have no
  // texture and the pair is not made, as the next test shows.
  WriteLampTextures();
  C_vehicle& v = Bind(TestCarParts());
  struct Case {
    const char* name;
    int32_t kind;
    const char* part;  // null: none
    bool projector;
  };
  const Case cases[] = {
      {"LIGHTRE0", 7, nullptr, true},
      {"LIGHTRE1", 7, nullptr, true},
      {"LIGHTIN0", 1, nullptr, false},  // x = 0 counts as left
      {"LIGHTIN1", 2, nullptr, false},
      {"LIGHTBR0", 8, "LIGHTBR0", true},  // "DEFORM LIGHT" names no texture
      {"LIGHTBA0", 9, "BUMPERF", false},  // the part of the frame above it
      {"LIGHTBI0", 3, nullptr, true},
      {"LIGHTBI1", 4, nullptr, true},
      {"LIGHTLI0", 5, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const S_vehicle_light* lamp = Lamp(v, c.name);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->kind, c.kind);
    // A lamp without a part stores 0xffff, while PartIndex reports a missing part as -1. The two
    // differ, so a part that failed to bind cannot pass for a lamp that has none.
    EXPECT_EQ(lamp->part_index, c.part ? PartIndex(v, c.part) : 0xffff);
    EXPECT_EQ(lamp->projector != nullptr, c.projector);
    EXPECT_EQ(lamp->dyn_light != nullptr, c.projector);
  }
  // The table covers nine lamps; the other two are checked only through this count.
  EXPECT_EQ(v.lights.lights.size(), 11u);
  const S_vehicle_light& re0 = *Lamp(v, "LIGHTRE0");
  EXPECT_EQ(re0.glow, Part("BILLBOARD0"));
  EXPECT_FALSE(re0.glow->IsOn());
  EXPECT_FALSE(re0.projector->IsOn());
  // Having no parent, the projector is not carried along by the car's frame tree, and its position
  // is not relative to any car frame.
  EXPECT_EQ(re0.projector->GetParent(), nullptr);
  EXPECT_EQ(re0.projector->GetPos(), S_vector(-0.6f, 0.7f, 2.1f));
  EXPECT_EQ(re0.projector->GetProjectionMode(), 4u);
  ASSERT_NE(re0.projector->GetProjectedTexture(), nullptr);
  EXPECT_EQ(re0.projector->GetProjectedTexture()->GetName(), "lamp.bmp");
  // static_cast checks nothing at run time, so this holds only as long as dyn_light really is a
  // light frame.
  const auto* light = static_cast<const Y3D_light*>(re0.dyn_light);
  EXPECT_EQ(light->light_type, 2u);
  EXPECT_EQ(light->mode, 0x11u);
  EXPECT_FLOAT_EQ(light->range_far, 60.0f);
  EXPECT_FALSE(light->IsOn());

  // PROJECTOR0 pairs its two lamps; PROJECTOR1 has three and makes none.
  ASSERT_EQ(v.lights.light_pairs.size(), 1u);
  const S_light_pair& pair = v.lights.light_pairs[0];
  EXPECT_EQ(pair.frame, Part("PROJECTOR0"));
  for (Y3D_texture* t : pair.textures) ASSERT_NE(t, nullptr);
  EXPECT_EQ(pair.textures[2]->GetName(), "p3.bmp");
  const S_vehicle_light& bi0 = *Lamp(v, "LIGHTBI0");
  const S_vehicle_light& bi1 = *Lamp(v, "LIGHTBI1");
  EXPECT_EQ(bi0.projector, pair.projector);
  EXPECT_EQ(bi1.projector, pair.projector);
  EXPECT_EQ(bi1.dyn_light, bi0.dyn_light);
  EXPECT_EQ(bi0.flags & kLampOfPair, kLampOfPair);
  EXPECT_EQ(bi1.pair_index, 0);
  // pair_index is a position in light_pairs, where 0 is a real pair, so a lamp without one needs
  // -1.
  EXPECT_EQ(Lamp(v, "LIGHTLI0")->pair_index, -1);
  EXPECT_EQ(Lamp(v, "LIGHTLI0")->flags, 0u);
}

TEST_F(VehicleBinding, WithoutItsTexturesAPairIsNotMadeAndItsLampsKeepTheirOwnProjectors) {
  C_vehicle& v = Bind(TestCarParts());  // no texture files
  EXPECT_TRUE(v.lights.light_pairs.empty());
  const S_vehicle_light& bi0 = *Lamp(v, "LIGHTBI0");
  const S_vehicle_light& bi1 = *Lamp(v, "LIGHTBI1");
  ASSERT_NE(bi0.projector, nullptr);  // a projector without its texture
  EXPECT_EQ(bi0.projector->GetProjectedTexture(), nullptr);
  EXPECT_NE(bi1.projector, bi0.projector);
  EXPECT_NE(bi1.dyn_light, bi0.dyn_light);
  EXPECT_EQ(bi0.flags, 0u);
}

TEST_F(VehicleBinding, DeformablePartsGetMeshCopiesAndBumpersGoLast) {
  C_vehicle& v = Bind(TestCarParts());
  const std::vector<S_deform_part>& parts = v.damage.deform_parts;
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts.back().kind, kPartBumper);
  EXPECT_EQ(parts.back().frame, Part("BUMPERF"));
  const struct {
    const char* name;
    int16_t kind;
  } kinds[] = {{"BODY", kPartBody},  {"DOOR1", kPartDoor},    {"WINDOW1", kPartGlass},
               {"DOOR0", kPartDoor}, {"WINDOW0", kPartGlass}, {"LIGHTBR0", kPartLight}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const int32_t i = PartIndex(v, k.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(parts[static_cast<size_t>(i)].kind, k.kind);
  }
  ASSERT_EQ(v.damage.undeformed_parts.size(), parts.size());
  // Index i must mean the same part in both lists. The meshes are separate, so bending one leaves
  // the other intact, but the crack material is shared between the two entries.
  for (size_t i = 0; i < parts.size(); ++i) {
    const S_deform_part& p = parts[i];
    const S_deform_part& u = v.damage.undeformed_parts[i];
    // The visual shows the part's own copy; the undeformed copy is another.
    EXPECT_EQ(static_cast<Y3D_visual*>(p.frame)->GetMesh(), p.mesh);
    EXPECT_EQ(u.frame, p.frame);
    ASSERT_NE(u.mesh, nullptr);
    EXPECT_NE(u.mesh, p.mesh);
    EXPECT_EQ(u.mesh->GetMesh(0)->GetVertexCount(), p.mesh->GetMesh(0)->GetVertexCount());
    EXPECT_EQ(p.crack_material != nullptr, p.kind == kPartGlass);
    EXPECT_EQ(u.crack_material, p.crack_material);
  }
  // A DEFORM tag needs more than 9 characters between the brackets.
  std::vector<S_car_part> short_tag = MinimalCarParts();
  S_car_part plate;
  plate.kind = "visual";
  plate.name = "PLATE";
  plate.hi = S_vector(1, 1, 1);
  // The brackets hold "DEFORM S", which is 8 characters and so falls below the limit. The minimal
  // car brings no deformable part of its own, so an empty list means that PLATE was passed over.
  plate.user = "[DEFORM S]";
  short_tag.push_back(plate);
  EXPECT_TRUE(Bind(short_tag).damage.deform_parts.empty());
}

TEST_F(VehicleBinding, ModelsTheVehicleCannotRunAreRefused) {
  auto without = [](std::initializer_list<const char*> names) {
    std::vector<S_car_part> parts = MinimalCarParts();
    for (const char* n : names) RemoveCarPart(parts, n);
    return parts;
  };
  auto moved = [](const char* name, const char* new_parent) {
    std::vector<S_car_part> parts = MinimalCarParts();
    FindCarPart(parts, name)->parent = new_parent;
    return parts;
  };
  auto renamed = [](const char* name, const char* new_name) {
    std::vector<S_car_part> parts = MinimalCarParts();
    // Parents are given by name, so renaming a hub this way would leave its wheel naming a parent
    // that no longer exists. The table renames only a wheel.
    FindCarPart(parts, name)->name = new_name;
    return parts;
  };
  // kVehicleAnyModel lifts the demands for a seat and for four wheels, but not those for BODY,
  // CENTRE, at most ten axles or an array without gaps. Dropping WHR1 empties the last slot, 3,
  // and still binds; dropping WHR0 leaves a hole at slot 1 and is refused.
  const struct {
    const char* what;
    std::vector<S_car_part> parts;
    uint32_t options;
    bool binds;
  } cases[] = {
      {"the minimal car", MinimalCarParts(), 0, true},
      {"no BODY", without({"BODY"}), kVehicleAnyModel, false},
      {"no CENTRE", without({"CENTRE"}), kVehicleAnyModel, false},
      {"no seat", without({"SEAT0"}), 0, false},
      {"no seat, any model", without({"SEAT0"}), kVehicleAnyModel, true},
      {"a wheel right below the model", moved("WHL0", ""), 0, false},
      {"a wheel below BODY", moved("WHL0", "BODY"), 0, false},
      {"a wheel without its side letter", renamed("WHL1", "WH_1"), 0, false},
      {"two wheels", without({"DWHL1", "DWHR1"}), 0, false},
      {"two wheels, any model", without({"DWHL1", "DWHR1"}), kVehicleAnyModel, true},
      {"three wheels", without({"DWHR1"}), 0, false},
      {"three wheels, any model", without({"DWHR1"}), kVehicleAnyModel, true},
      // Every entry of the wheel array must name a wheel.
      {"a left wheel without its partner", without({"DWHR0"}), kVehicleAnyModel, false},
      {"no wheel", without({"DWHL0", "DWHR0", "DWHL1", "DWHR1"}), 0, false},
      {"the wreck: body and centre", without({"SEAT0", "DWHL0", "DWHR0", "DWHL1", "DWHR1"}), 3,
       true},
      {"ten axles", CarWithAxles(10), 0, true},
      {"eleven axles", CarWithAxles(11), 0, false},
      {"eleven axles, any model", CarWithAxles(11), kVehicleAnyModel, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool bound = false;
    C_vehicle& v = Bind(c.parts, c.options, &bound);
    EXPECT_EQ(bound, c.binds);
    // This runs for refused models too: a failed binding must not leave a null entry in the wheel
    // array.
    for (const S_vehicle_wheel* w : v.wheels) EXPECT_NE(w, nullptr);
  }
  C_vehicle v;
  EXPECT_FALSE(v.BindModel(nullptr));
  Y3D_frame* dummy = Y3DNewFrame(Y3DFRAME_DUMMY);
  fixtures::AddCarMarkers(dummy);
  EXPECT_FALSE(v.BindModel(dummy));  // not a model frame
  EXPECT_EQ(v.model, dummy);         // held until the vehicle goes
  // This gives up the test's own reference only. The vehicle still points at the frame until the
  // end of the scope, so it needs the reference it took even though the binding was refused.
  dummy->Release();
}

TEST_F(VehicleBinding, ABindingStartsAfreshAndAVehicleFreesWhatItMade) {
  WriteLampTextures();
  C_vehicle& v = Bind(TestCarParts());
  // The first model has to be fetched before the second is made, while it is still the last in the
  // list.
  Y3D_model* first = models_.back();
  const int32_t first_refs = first->ref_count;
  Y3D_model* second = Model(TestCarParts(), "othercar");
  ASSERT_TRUE(v.BindModel(second));
  EXPECT_EQ(first->ref_count, first_refs - 1);
  EXPECT_EQ(v.model_name, "othercar");
  // The counts equal those of a single binding. Anything kept from the first model would add to
  // them, giving for instance 22 lamps or 14 parts.
  EXPECT_EQ(v.wheel_count, 4);
  EXPECT_EQ(v.loads.seats.size(), 2u);
  EXPECT_EQ(v.lights.lights.size(), 11u);
  EXPECT_EQ(v.lights.light_pairs.size(), 1u);
  EXPECT_EQ(v.damage.deform_parts.size(), 7u);
  EXPECT_EQ(v.collisions.coll_nodes.size(), 2u);
  // rfind with position 0 can match only at the start, so each wheel name must begin with the new
  // model's name; a wheel left over from the first binding would fail here.
  for (const S_vehicle_wheel* w = v.wheel_chain; w; w = w->next)
    EXPECT_EQ(std::string(w->name).rfind("othercar.", 0), 0u) << w->name;
  // The fixture's end finds no engine object or texture left.
}
