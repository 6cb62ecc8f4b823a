// Denting and damage on the test car: thresholds, the once-per-frame health
// of parts, wheels and the drive train, bumpers taking their share first,
// glass cracking and shattering, tearing off, and the repairs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using vehicle_test::VehicleTest;

// Drives a bound test car through impacts, repairs and resets and checks health, geometry,
// materials and hook calls. The hooks are plain functions, so what they hear is gathered in one
// global record, which the fixture empties before each test. Car() binds the car, gives its
// deformable parts one round-number tuning and attaches the hooks; the tests then strike it and
// read the vehicle's own state back. Health is charged once per frame, so a test that needs a
// second loss must end the frame first, with ClearFrameDamage or StepLate.
struct S_damage_heard {
  std::vector<int32_t> parts_broken;
  std::vector<int32_t> wheels_broken;
  std::vector<std::string> glass_sounds;
  int glass_broken = 0;
  int restored = 0;
};
// Shared by the hooks and the tests. A test that loops over several cars and compares exact
// contents has to empty it between rounds.
S_damage_heard g_damage;

bool HeardPart(void*, int32_t part, const S_vector&, void*) {
  g_damage.parts_broken.push_back(part);
  return true;
}
bool HeardWheel(void*, int32_t wheel, const S_vector&, void*) {
  g_damage.wheels_broken.push_back(wheel);
  return true;
}
// The sound may arrive as null. It is stored as "(none)" because building a std::string from a
// null pointer is undefined.
void HeardGlass(void*, int32_t, const S_vector&, const char* sound) {
  ++g_damage.glass_broken;
  g_damage.glass_sounds.push_back(sound ? sound : "(none)");
}
void HeardRestored(void*) { ++g_damage.restored; }

// Fixture for the damage tests. Its helpers return part indices and vertex copies rather than
// pointers, so a value taken before an impact can be compared with the one after it.
class Damage : public VehicleTest {
protected:
  void SetUp() override {
    // The base set-up runs first; the record is then emptied so nothing heard by an earlier test
    // counts in this one.
    VehicleTest::SetUp();
    g_damage = S_damage_heard();
  }
  // The test car with every part on the same tuning, hooked.
  C_vehicle& Car() {
    // The lamp textures are written before Bind so that the files exist while the car is being
    // built.
    WriteLampTextures();
    C_vehicle& v = Bind(fixtures::TestCarParts());
    // With divisor and maximum both 100 and no armour, an impact above 10 costs as many health
    // points as its strength: 30 takes a part from 100 to 70. Tests change single values
    // afterwards to bring out one rule.
    for (S_deform_part& p : v.damage.deform_parts) {
      p.threshold = 10.0f;
      p.divisor = 100.0f;
      p.max_health = p.health = 100.0f;
      p.crack_health = 50.0f;
      p.armour = 0.0f;
      p.limit[0] = p.limit[1] = p.limit[2] = 1.0f;
    }
    v.SetOnPartBrokenHook(HeardPart);
    v.SetOnWheelBrokenHook(HeardWheel);
    v.SetOnGlassBrokenHook(HeardGlass);
    v.SetOnBodyRestoredHook(HeardRestored);
    return v;
  }
  // Finds the part by comparing frame pointers. The result is -1 when no part uses the frame, so
  // check it before casting to size_t for an index.
  static int32_t PartOf(C_vehicle& v, Y3D_frame* frame) {
    for (size_t i = 0; i < v.damage.deform_parts.size(); ++i)
      if (v.damage.deform_parts[i].frame == frame) return static_cast<int32_t>(i);
    return -1;
  }
  // Level 0 vertex n of a part, in its frame.
  static S_vector Vertex(C_vehicle& v, int32_t part, uint32_t n) {
    // Returned by value, so a position saved as the rest position stays put when the mesh is
    // dented later.
    return v.damage.deform_parts[static_cast<size_t>(part)].mesh->GetMesh(0)->Vertices()[n].pos;
  }
  // The level 0 vertex of a part nearest a local point.
  static uint32_t NearestVertex(C_vehicle& v, int32_t part, const S_vector& local) {
    const auto& vs = v.damage.deform_parts[static_cast<size_t>(part)].mesh->GetMesh(0)->Vertices();
    // Starts from vertex 0, so the mesh needs at least one vertex. The strict comparison keeps the
    // lower index when two are equally near.
    uint32_t best = 0;
    for (uint32_t i = 1; i < vs.size(); ++i)
      if ((vs[i].pos - local).Length() < (vs[best].pos - local).Length()) best = i;
    return best;
  }
};

TEST_F(Damage, APartDentsAboveItsThresholdAndLosesHealthOncePerFrame) {
  C_vehicle& v = Car();
  const int32_t body = PartOf(v, Part("BODY"));
  ASSERT_GE(body, 0);
  S_deform_part& part = v.damage.deform_parts[static_cast<size_t>(body)];
  const S_vector corner(0.9f, 1.0f, -2.1f);  // away from the bumper
  // Chosen while the mesh is undented and then followed by index, since the vertex nearest the
  // corner may change once it moves. The corner serves both as impact point and as a point in the
  // part's own frame.
  const uint32_t n = NearestVertex(v, body, corner);
  const S_vector rest = Vertex(v, body, n);
  const S_vector in(-1, 0, 0);

  v.Deform(corner, in, 0.3f, 10.0f, 0, nullptr);  // equal to the threshold: nothing
  EXPECT_EQ(Vertex(v, body, n), rest);
  EXPECT_EQ(part.health, 100.0f);

  v.Deform(corner, in, 0.3f, 30.0f, 0, nullptr);
  // The push is towards negative x, so rest minus current is a positive depth. For a radius of 0.3
  // it must lie between 0.21 and 0.291, which is 0.7 to 0.97 of the radius.
  const float first = rest.x - Vertex(v, body, n).x;
  EXPECT_GE(first, 0.7f * 0.3f - 1e-5f);
  EXPECT_LE(first, 0.97f * 0.3f + 1e-5f);
  EXPECT_FLOAT_EQ(part.health, 70.0f);
  EXPECT_TRUE(v.damage.damage_word & kDamageMeshChanged);

  v.Deform(corner, in, 0.3f, 30.0f, 0, nullptr);  // the same frame: dents again, no health
  EXPECT_GT(rest.x - Vertex(v, body, n).x, first);
  EXPECT_FLOAT_EQ(part.health, 70.0f);

  // Dent only changes no health; thresholds ignored dents below them.
  v.ClearFrameDamage();
  const float before = Vertex(v, body, n).x;
  // (A wider radius from here: the corner has moved away from the point.)
  v.Deform(corner, in, 1.0f, 5.0f, kDeformIgnoreThresholds | kDeformDentOnly, nullptr);
  // Strength 5 is under the threshold of 10, so the movement comes from the ignore flag, while the
  // dent-only flag keeps health at 70.
  EXPECT_LT(Vertex(v, body, n).x, before);
  EXPECT_FLOAT_EQ(part.health, 70.0f);

  // The displacement never passes the limit; at 0 health the part tears off.
  part.limit[0] = 0.5f;
  // No ClearFrameDamage is needed before this: the dent-only impact did not use up the frame's
  // health charge. The 80 exceeds the 70 left, so health stops at 0 and the broken hook fires,
  // while x movement stops at the limit of 0.5 measured from rest.
  v.Deform(corner, in, 1.0f, 80.0f, 0, nullptr);
  EXPECT_NEAR(rest.x - Vertex(v, body, n).x, 0.5f, 1e-5f);
  EXPECT_EQ(part.health, 0.0f);
  EXPECT_EQ(g_damage.parts_broken, std::vector<int32_t>{body});
}

TEST_F(Damage, ABumperTakesTheImpactFirstAndPassesTheReducedStrengthOn) {
  struct Case {
    float bumper_armour;
    bool body_dented;
  };
  // The impact is 40 and the body's threshold 30. Bumper armour of 50 must bring the strength
  // passed on down to 30 or less, and armour of 0 must leave it above 30.
  for (const Case& c : {Case{50.0f, false}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.bumper_armour);
    C_vehicle& v = Car();
    const int32_t bumper = PartOf(v, Part("BUMPERF"));
    const int32_t body = PartOf(v, Part("BODY"));
    // Pins the bumper's place at the end of the part list, although it takes its share of the
    // impact before the body does.
    EXPECT_EQ(static_cast<size_t>(bumper), v.damage.deform_parts.size() - 1);
    v.damage.deform_parts[static_cast<size_t>(bumper)].armour = c.bumper_armour;
    v.damage.deform_parts[static_cast<size_t>(body)].threshold = 30.0f;
    // A corner both parts share.
    const S_vector corner(0.9f, 0.3f, 2.1f);
    const uint32_t n = NearestVertex(v, body, corner);
    const S_vector rest = Vertex(v, body, n);
    v.Deform(corner, S_vector(0, 0, -1), 0.05f, 40.0f, 0, nullptr);
    // The bumper loses health in both cases, so an undented body cannot be explained by a miss.
    EXPECT_LT(v.damage.deform_parts[static_cast<size_t>(bumper)].health, 100.0f);
    EXPECT_EQ(Vertex(v, body, n) != rest, c.body_dented);
  }
}

TEST_F(Damage, GlassCracksBelowItsCrackHealthShattersAtZeroAndIsRestored) {
  C_vehicle& v = Car();
  v.damage.glass_sounds[0] = "glass.wav";
  const int32_t glass = PartOf(v, Part("WINDOW1"));
  ASSERT_GE(glass, 0);
  S_deform_part& part = v.damage.deform_parts[static_cast<size_t>(glass)];
  ASSERT_NE(part.crack_material, nullptr);
  Y3D_face_group* group = part.mesh->GetMesh(0)->GetFaceGroup(0);
  // Kept before the first impact, because cracking swaps the face group's material and the repair
  // has to bring back this very pointer.
  Y3D_material* whole = group->GetMaterial();
  const S_vector at = Part("WINDOW1")->GetWorldPos();

  // With a crack health of 50, the three impacts run 100 to 60 (whole), 60 to 40 (cracked) and 40
  // to 0 (shattered). The frame is cleared between them, or the later ones would cost nothing.
  v.Deform(at, S_vector(-1, 0, 0), 2.0f, 40.0f, 0, nullptr);  // 60 left: whole
  EXPECT_EQ(group->GetMaterial(), whole);
  v.ClearFrameDamage();
  v.Deform(at, S_vector(-1, 0, 0), 2.0f, 20.0f, 0, nullptr);  // 40 left: cracked
  EXPECT_EQ(group->GetMaterial(), part.crack_material);
  EXPECT_EQ(g_damage.glass_broken, 0);
  v.ClearFrameDamage();
  v.Deform(at, S_vector(-1, 0, 0), 2.0f, 60.0f, 0, nullptr);  // shattered
  EXPECT_TRUE(part.flags & kPartBroken);
  EXPECT_EQ(g_damage.glass_sounds, std::vector<std::string>{"glass.wav"});

  // Restoring the body undoes the material swap, the broken flag and the health loss together, and
  // reports it through the hook once.
  v.RestoreBody(false);
  EXPECT_EQ(group->GetMaterial(), whole);
  EXPECT_EQ(part.flags, 0);
  EXPECT_EQ(part.health, 100.0f);
  EXPECT_EQ(g_damage.restored, 1);
}

TEST_F(Damage, AWheelTearsOffOnlyBelowZeroHealth) {
  C_vehicle& v = Car();
  S_vehicle_wheel& w = *v.wheels[0];
  w.wheel_threshold = 10.0f;
  w.wheel_divisor = 100.0f;
  w.wheel_max_health = 100.0f;
  // Half of the maximum, so that one impact of 50 lands exactly on zero, the boundary this test is
  // about.
  w.wheel_health = 50.0f;
  w.wheel_armour = 0.0f;
  w.wobble_health = 80.0f;
  w.max_wobble = 0.1f;
  // Carries the wheel's mount point from the car's space through the body matrix to get the impact
  // point.
  const S_vector at = w.mount * v.motion.body_matrix;
  v.Deform(at, S_vector(0, 0, -1), 0.01f, 50.0f, 0, nullptr);
  EXPECT_EQ(w.wheel_health, 0.0f);
  EXPECT_TRUE(g_damage.wheels_broken.empty());
  v.Deform(at, S_vector(0, 0, -1), 0.01f, 50.0f, 0, nullptr);  // once per frame
  EXPECT_TRUE(g_damage.wheels_broken.empty());
  v.StepLate(16);  // the frame's end: the late step's damage follow-up
  // At zero health the wobble reaches its full 0.1. It is worked out in the late step, which also
  // drops the frame mark so that the next impact counts.
  EXPECT_NEAR(w.wobble, 0.1f, 1e-6f);
  EXPECT_FALSE(w.flags & kWheelDamagedThisFrame);
  v.Deform(at, S_vector(0, 0, -1), 0.01f, 20.0f, 0, nullptr);
  // From 0 the further 20 would go below zero, and only then is wheel 0 reported as broken.
  EXPECT_EQ(g_damage.wheels_broken, std::vector<int32_t>{0});
  v.RepairMechanics();
  // The repair fills health to the maximum of 100, not to the 50 the wheel began with here.
  EXPECT_EQ(w.wheel_health, 100.0f);
  EXPECT_EQ(w.wobble, 0.0f);
}

TEST_F(Damage, TheEngineLosesPowerOncePerFrameAndStallsAtZero) {
  C_vehicle& v = Car();
  S_vehicle_damage_state& g = v.damage;
  g.engine_threshold = g.gearbox_threshold = 10.0f;
  g.engine_divisor = g.gearbox_divisor = 100.0f;
  g.engine_max_health = g.gearbox_max_health = 100.0f;
  g.engine_health = g.gearbox_health = 100.0f;
  // Armour works as a percentage: 50 halves the engine's loss while the unarmoured gearbox takes
  // it in full. An impact of 40 therefore leaves 80 and 60.
  g.engine_armour = 50.0f;
  g.gearbox_armour = 0.0f;
  g.min_power_factor = 0.2f;
  v.DamageDrivetrain(10.0f);  // at the threshold: nothing
  EXPECT_EQ(g.engine_health, 100.0f);
  v.DamageDrivetrain(40.0f);
  EXPECT_FLOAT_EQ(g.engine_health, 80.0f);
  EXPECT_FLOAT_EQ(g.gearbox_health, 60.0f);
  // Power runs from the minimum factor up to 1 with engine health: at 80 of 100 it is 0.2 + 0.8 *
  // 0.8 = 0.84.
  EXPECT_FLOAT_EQ(g.power_factor, 0.2f + 0.8f * 0.8f);
  v.DamageDrivetrain(40.0f);  // the same frame
  EXPECT_FLOAT_EQ(g.engine_health, 80.0f);
  EXPECT_EQ(v.sounds.stall_request, 0);
  v.ClearFrameDamage();
  // Far more than either unit has left, to show that health stops at 0 and that the dead engine
  // asks for a stall.
  v.DamageDrivetrain(500.0f);
  EXPECT_EQ(g.engine_health, 0.0f);
  EXPECT_EQ(g.gearbox_health, 0.0f);
  EXPECT_EQ(v.sounds.stall_request, 1);
  v.RepairMechanics();
  EXPECT_EQ(g.engine_health, 100.0f);
  EXPECT_EQ(g.gearbox_health, 100.0f);
  EXPECT_EQ(g.power_factor, 1.0f);
}

TEST_F(Damage, CrackTexturesGoOnTheGlassWhenBothPointersAreGiven) {
  const std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
  struct Case {
    bool files, pointers, textured;
  };
  // The case without files must come first, since files written in one round are still there in
  // the next.
  for (const Case& c :
       {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    // The trace number tells the cases apart: 1 is pointers only, 2 files only, 3 both.
    SCOPED_TRACE(c.files * 2 + c.pointers);
    if (c.files) {
      Write("2ft19r.bmp", WriteBmp24(2, 2, pixels));
      Write("2ft19r+.bmp", WriteBmp24(2, 2, pixels));
    }
    C_vehicle& v = Car();
    const char* a = "a";
    // Only whether the pointers are null matters here; "a" is not the name of either bitmap
    // written above.
    v.SetCrackTextures(a, c.pointers ? a : nullptr);
    for (const S_deform_part& p : v.damage.deform_parts)
      if (p.kind == kPartGlass) EXPECT_EQ(p.crack_material->GetTextureRef() != nullptr, c.textured);
  }
}

}  // namespace

TEST_F(Damage, ABoundCarsLampsAreWholeAndOutlastAFirstKnock) {
  C_vehicle& v = Car();
  ASSERT_FALSE(v.lights.lights.empty());
  const S_vehicle_damage_state& g = v.damage;
  // Without a gap between full and breaking health, no loss could leave a lamp lit. Car() does not
  // retune lamps, so these values are the bound car's own.
  ASSERT_GT(g.light_max_health, g.light_break_health);
  S_vehicle_light* lamp = nullptr;
  for (S_vehicle_light& l : v.lights.lights) {
    EXPECT_EQ(l.health, g.light_max_health);
    // The last lamp that has a frame and this bit set is the one struck below.
    if (l.frame && (l.part_index & 0x8000)) lamp = &l;
  }
  ASSERT_NE(lamp, nullptr);
  // Just over the threshold: a small loss, the lamp still lit.
  v.Deform(lamp->frame->GetWorldPos(), S_vector(0, 0, -1), 0.05f, g.light_threshold * 1.01f, 0,
           nullptr);
  EXPECT_LT(lamp->health, g.light_max_health);
  EXPECT_FALSE(lamp->flags & kLightBroken);
}

TEST_F(Damage, ALoosePairsHousingHangsFromTheSideThatHoldsUntilTheRepair) {
  C_vehicle& v = Car();
  ASSERT_EQ(v.lights.light_pairs.size(), 1u);
  S_light_pair& pair = v.lights.light_pairs[0];
  ASSERT_NE(pair.projector, nullptr);
  ASSERT_NE(pair.dyn_light, nullptr);
  // The pictures must differ, or the later comparisons could not tell which pose is being
  // projected.
  ASSERT_NE(pair.textures[0], pair.textures[1]);
  ASSERT_NE(pair.textures[1], pair.textures[2]);
  auto* light = static_cast<Y3D_light*>(pair.dyn_light);
  // Gives the pair a known start, since releasing a side only means something while both hold.
  v.RepairMechanics();  // whole: held on both sides
  struct Case {
    int32_t side_kept;
    int32_t picture;
  };
  for (const Case& c : {Case{1, kPairHangingSide1}, Case{2, kPairHangingSide2}}) {
    SCOPED_TRACE(c.side_kept);
    v.ReleaseLoosePart(pair.frame, c.side_kept);
    // Each side is one bit, so keeping side 1 leaves 1, keeping side 2 leaves 2, and the repaired
    // pair reads 3.
    EXPECT_EQ(pair.flags, static_cast<uint32_t>(c.side_kept));
    EXPECT_EQ(pair.projector->GetProjectedTexture(), pair.textures[c.picture]);
    EXPECT_EQ(light->power, kPairHangingPower);
    v.RepairMechanics();
    EXPECT_EQ(pair.flags, 3u);
    EXPECT_EQ(pair.projector->GetProjectedTexture(), pair.textures[kPairNormalPose]);
    EXPECT_EQ(light->power, kPairWholePower);
  }
  // A frame that holds no pair changes nothing.
  v.ReleaseLoosePart(Part("BODY"), 1);
  EXPECT_EQ(pair.flags, 3u);
  EXPECT_EQ(pair.projector->GetProjectedTexture(), pair.textures[kPairNormalPose]);
}

TEST_F(Damage, AResetRepairsEverythingAndClearsTheFrameMarks) {
  // Both modes must repair the same things; the keep-meshes flag changes only whether the dent
  // stays.
  for (const int32_t flags : {0, C_vehicle::kResetKeepMeshes}) {
    SCOPED_TRACE(flags);
    C_vehicle& v = Car();
    S_vehicle_damage_state& g = v.damage;
    const int32_t body = PartOf(v, Part("BODY"));
    ASSERT_GE(body, 0);
    S_deform_part& part = g.deform_parts[static_cast<size_t>(body)];
    const S_vector corner(0.9f, 1.0f, -2.1f);
    const uint32_t n = NearestVertex(v, body, corner);
    const S_vector rest = Vertex(v, body, n);
    v.Deform(corner, S_vector(-1, 0, 0), 0.3f, 30.0f, 0, nullptr);
    ASSERT_NE(Vertex(v, body, n), rest);
    ASSERT_LT(part.health, part.max_health);
    // The remaining damage is written straight into the state, so the reset is tested without
    // depending on what one impact happens to reach.
    g.engine_health = g.gearbox_health = 0.0f;
    g.power_factor = 0.5f;
    S_vehicle_wheel& w = *v.wheels[0];
    w.wheel_health = 0.0f;
    w.wobble = 0.2f;
    w.flags |= kWheelDamagedThisFrame;
    for (S_vehicle_light& l : v.lights.lights) {
      l.health = 0.0f;
      l.flags |= kLightBroken;
    }
    g.damage_word = kDamageMeshChanged | kDamageTookDamage | kDamageEngine | kDamageGearbox;

    v.ResetDamage(flags);
    // The vertex is back at rest exactly when the flags are 0; with the meshes kept, the dent must
    // still be there.
    EXPECT_EQ(Vertex(v, body, n) == rest, flags == 0);
    EXPECT_EQ(part.health, part.max_health);
    EXPECT_FALSE(part.flags & kPartHitThisFrame);
    EXPECT_EQ(g.engine_health, g.engine_max_health);
    EXPECT_EQ(g.gearbox_health, g.gearbox_max_health);
    EXPECT_EQ(g.power_factor, 1.0f);
    EXPECT_EQ(w.wheel_health, w.wheel_max_health);
    EXPECT_EQ(w.wobble, 0.0f);
    EXPECT_FALSE(w.flags & kWheelDamagedThisFrame);
    for (const S_vehicle_light& l : v.lights.lights) {
      EXPECT_EQ(l.health, g.light_max_health);
      EXPECT_FALSE(l.flags & kLightBroken);
    }
    EXPECT_EQ(g.damage_word, 0u);
    // The first knock after the reset costs health again.
    v.Deform(corner, S_vector(-1, 0, 0), 0.3f, 30.0f, 0, nullptr);
    // This would fail if the reset left the part's hit mark set, because a marked part is not
    // charged again in the same frame.
    EXPECT_LT(part.health, part.max_health);
    // Each round gets a fresh fixture. The closing SetUp is matched by the TearDown that the test
    // framework runs after the body.
    TearDown();
    SetUp();
  }
}

TEST_F(Damage, TheGlassSoundsComeFromTheSetUpsSpareNames) {
  struct Case {
    const char* outside;
    const char* inside;
    const char* heard;
  };
  const int spare = kSoundHorn + 9;
  // When both names are given, the outside one is heard.
  for (const Case& c : {Case{"", "", "(none)"}, Case{"out.wav", "in.wav", "out.wav"},
                        Case{"", "in.wav", "in.wav"}, Case{"out.wav", "", "out.wav"}}) {
    SCOPED_TRACE(c.heard);
    C_vehicle& v = Car();
    S_car_setup s = MakeDefaultCarSetup(2);
    // The outside table has its own index, reached through OutsideName, while the inside table
    // takes the sound number directly. strncpy fills the rest of its range with zeros, so no tail
    // of an earlier name remains.
    std::strncpy(s.outside_names[OutsideName(spare)], c.outside, kSetupNameSize - 1);
    std::strncpy(s.inside_names[spare], c.inside, kSetupNameSize - 1);
    ASSERT_TRUE(v.ApplyParams(s, 0));
    EXPECT_EQ(v.damage.glass_sounds[0], c.outside);
    EXPECT_EQ(v.damage.glass_sounds[1], c.inside);
    const int32_t glass = PartOf(v, Part("WINDOW1"));
    ASSERT_GE(glass, 0);
    // Health is set to zero by hand so that DamageGlass shatters the pane without an impact. This
    // follows ApplyParams, so the new set-up is already in force.
    v.damage.deform_parts[static_cast<size_t>(glass)].health = 0.0f;
    v.DamageGlass(glass, S_vector(-1, 0, 0));
    EXPECT_EQ(g_damage.glass_sounds, std::vector<std::string>{c.heard});
    // SetUp also empties the hook record; otherwise the sound of one round would still be listed
    // in the next and the exact comparison would fail.
    TearDown();
    SetUp();
  }
}
