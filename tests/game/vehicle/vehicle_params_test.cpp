// Applying a set-up to a bound vehicle: conversions, derived values, the
// validity rules with and without keeping, and the sound blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "game/vehicle/tyre_table.h"
#include "platform/y3d_frame.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

class VehicleParams : public vehicle_test::VehicleTest {
protected:
  // Binding already applies the built-in set-up, so a test starts from known values in force.
  // Calling this again gives a newly bound car, so nothing applied to an earlier one carries over.
  C_vehicle& Minimal() { return Bind(fixtures::MinimalCarParts()); }
};

}  // namespace

TEST_F(VehicleParams, TheBuiltInSetupMatchesAHandCalculation) {
  C_vehicle& v = Minimal();  // the binding applied it
  S_car_setup s = MakeDefaultCarSetup(2);
  ASSERT_TRUE(v.ApplyParams(s, 0));
  // The stored copy keeps the set-up's own units; the conversions checked below land in the drive,
  // params, motion and wheel state.
  EXPECT_TRUE(v.setup == MakeDefaultCarSetup(2));
  const S_vehicle_drive_state& d = v.drive;
  const S_vehicle_param_state& p = v.params;

  // Drive train: rev/s, the largest driven wheel, the derived torques.
  EXPECT_FLOAT_EQ(d.idle_revs, 550.0f / 60.0f);
  EXPECT_FLOAT_EQ(d.max_revs, 4600.0f / 60.0f);
  // The engine stalls at half its idle speed: 550 rpm is 9.17 rev/s, so 4.58 rev/s.
  EXPECT_FLOAT_EQ(p.stall_revs, 550.0f / 60.0f * 0.5f);
  EXPECT_FLOAT_EQ(d.drive_wheel_radius, 0.33f);
  const float circumference = 6.28318501f * 0.33f;
  EXPECT_FLOAT_EQ(d.drive_wheel_circumference, circumference);
  EXPECT_EQ(d.gear_count, 4);
  // Gear n sits at index n + 1. Neutral holds a ratio of 14 like its neighbours, not zero.
  const float ratios[] = {14.0f, 14.0f, 14.0f, 9.8f, 6.5f, 4.5f};  // reverse, neutral, 1..4
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(d.gear_ratio[i], ratios[i]) << i;
  // Metres per wheel turn, divided by the top gear's ratio, times the highest revs: 2.073 / 4.5 *
  // 76.67 gives about 35.3 m/s.
  EXPECT_FLOAT_EQ(p.top_speed, circumference / 4.5f * (4600.0f / 60.0f));
  EXPECT_FLOAT_EQ(p.engine_power, 0.8f * 130000.0f);
  // Torque is power over angular speed. The 4200 rpm here is 70 rev/s or about 439.8 rad/s, so
  // 104000 W gives about 236 Nm.
  EXPECT_FLOAT_EQ(d.torque_power, 0.8f * 130000.0f / (4200.0f / 60.0f * 6.28318501f));
  // Idle as a percentage of the highest revs, here about 11.96, which makes the idle throttle
  // 11.96 / 91.96, or about 0.13.
  const float e = (550.0f / 60.0f) / (4600.0f / 60.0f) * 100.0f;
  EXPECT_FLOAT_EQ(d.idle_throttle, e / (e + 80.0f));
  EXPECT_FLOAT_EQ(d.fuel_use,
                  17.5f * 1.7f * (4600.0f / 60.0f * 0.416666657f / 4.5f * circumference) / 1e5f);
  const float idle = 550.0f / 60.0f, top = 4600.0f / 60.0f;
  // Shift points are fractions of the span from idle to the highest revs, not of the highest revs
  // alone: 9.17 + 67.5 * 0.75 is about 59.8 rev/s.
  EXPECT_FLOAT_EQ(d.upshift_revs[2], idle + (top - idle) * 0.75f);
  EXPECT_FLOAT_EQ(d.downshift_revs[3], idle + (top - idle) * 0.205f);
  // Index 2 is first gear, with no forward gear below it, so its downshift point is zero.
  EXPECT_EQ(d.downshift_revs[2], 0.0f);
  EXPECT_FLOAT_EQ(d.clutch_release_rate, 4.0f);
  EXPECT_FLOAT_EQ(d.load_full_torque, 20.0f * 240.0f * 0.01f);

  // Body: the centre of mass in the CENTRE box, the weight, the inertia.
  EXPECT_EQ(v.motion.base_com, S_vector(-0.9f + 1.8f * 0.5f, 0.3f + (1.4f - 0.3f) * 0.2f, 0.0f));
  // With no seat loads the working centre of mass is the empty car's.
  EXPECT_EQ(v.motion.com_local, v.motion.base_com);
  EXPECT_EQ(v.motion.weight_force, S_vector(0.0f, -14000.0f, 0.0f));
  EXPECT_FLOAT_EQ(v.motion.inv_inertia[2], 1.0f / 1300.0f);
  EXPECT_EQ(v.motion.downforce_point_front.z, 2.1f);

  // Wheels: springs in N/m, brakes as forces, the axle flags.
  const uint32_t flags[] = {kWheelSteered, kWheelSteered, kWheelDriven | kWheelHandbrake,
                            kWheelDriven | kWheelHandbrake};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const S_vehicle_wheel& w = *v.wheels[static_cast<size_t>(i)];
    // The flags are compared whole, so a stray extra bit fails too. Wheels 0 and 1 are the steered
    // axle, 2 and 3 the driven one with the handbrake.
    EXPECT_EQ(w.flags, flags[i]);
    EXPECT_FLOAT_EQ(w.spring_rate, 50000.0f);
    EXPECT_FLOAT_EQ(w.brake_share, i < 2 ? 6000.0f : 4800.0f);
    EXPECT_FLOAT_EQ(w.steer_share, 1.0f);
    EXPECT_FLOAT_EQ(w.set1_peak_angle, 9.0f * 0.0174532924f);
    EXPECT_FLOAT_EQ(w.set1_grip1_span, 1.5f - 0.8f);
    // The momentum of the 1400 kg car at 100 km/h: 27.78 m/s * 1400 is about 38889.
    EXPECT_FLOAT_EQ(w.wheel_divisor, 100.0f * 0.277777791f * 1400.0f);
    EXPECT_EQ(w.tyre_key, -1);  // the table is empty
  }
  EXPECT_FLOAT_EQ(p.brake_total, 2 * 6000.0f + 2 * 4800.0f);
  EXPECT_EQ(d.driven_count, 2.0f);

  // Turning radius from the wheel base (2.6 m) and the standing lock.
  const float lock = 40.0f * 0.0174532924f;
  // The cosine reduces to the sine of the lock angle, so hyp is 2.6 / sin 40°, about 4.04 m. The
  // root below is then 2.6 / tan 40°, about 3.10 m, and the factor of 1.1 brings the radius to
  // about 3.41 m.
  const float hyp = 2.6f / std::cos(3.14159274f - (lock + 1.57079637f));
  EXPECT_FLOAT_EQ(v.motion.min_turn_radius, std::sqrt(hyp * hyp - 2.6f * 2.6f) * 1.1f);
}

// Each row spoils or changes one value of the default set-up. The loop applies it plainly first,
// then again with kApplyKeep if it was refused, and the row's last function checks the outcome.
TEST_F(VehicleParams, EachValueIsTestedAndKeepingPutsTheValueInForceBack) {
  using Set = std::function<void(S_car_setup&)>;
  using Check = std::function<void(const C_vehicle&, const S_car_setup&)>;
  const struct {
    const char* what;
    Set set;
    bool valid;
    Check kept;  // after applying with kApplyKeep (or after applying a valid value)
  } cases[] = {
      {"gear count 4.7", [](S_car_setup& s) { s.gear_count = 4.7f; }, true,
       [](const C_vehicle& v, const S_car_setup& s) {
         // The fraction is dropped for the gearbox, while the set-up keeps the 4.7 it was given.
         EXPECT_EQ(v.drive.gear_count, 4);
         EXPECT_FLOAT_EQ(s.gear_count, 4.7f);
       }},
      {"gear count 11", [](S_car_setup& s) { s.gear_count = 11.0f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_EQ(s.gear_count, 4.0f); }},
      {"steer percent 100", [](S_car_setup& s) { s.steer_percent[1] = 100.0f; }, true,
       [](const C_vehicle& v, const S_car_setup&) {
         // Set-up index 1 is the rear axle, so wheel 3 shows it. 100 is the inclusive upper limit;
         // the next row's 100.5 is refused.
         EXPECT_FLOAT_EQ(v.wheels[3]->steer_share, 1.0f);
       }},
      {"steer percent 100.5", [](S_car_setup& s) { s.steer_percent[0] = 100.5f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_FLOAT_EQ(s.steer_percent[0], 100.0f); }},
      {"mass 0", [](S_car_setup& s) { s.mass = 0.0f; }, false,
       [](const C_vehicle& v, const S_car_setup& s) {
         EXPECT_EQ(s.mass, 1400.0f);
         EXPECT_EQ(v.motion.mass, 1400.0f);
         EXPECT_EQ(v.setup.mass, 1400.0f);  // the copy shows the mass in force
       }},
      {"centre of mass 1.0005", [](S_car_setup& s) { s.centre_of_mass_x = 1.0005f; }, true,
       [](const C_vehicle& v, const S_car_setup& s) {
         // A small overshoot is accepted and clamped in the value in force, but not in the set-up.
         // 1.0005 passes as 1.0, while the next row's 1.002 is beyond the tolerance.
         EXPECT_EQ(v.params.com_fraction[0], 1.0f);
         EXPECT_EQ(s.centre_of_mass_x, 1.0005f);
       }},
      {"centre of mass 1.002", [](S_car_setup& s) { s.centre_of_mass_x = 1.002f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_EQ(s.centre_of_mass_x, 0.5f); }},
      {"own bounce 0.9", [](S_car_setup& s) { s.own_bounce = 0.9f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_EQ(s.own_bounce, 1.0f); }},
      {"tyre key -3", [](S_car_setup& s) { s.tyre_key[0] = -3; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_EQ(s.tyre_key[0], 0); }},
      {"exhaust particle -1", [](S_car_setup& s) { s.exhaust_particle = -1; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_EQ(s.exhaust_particle, 0); }},
      {"inertia 0", [](S_car_setup& s) { s.inertia_z = 0.0f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_FLOAT_EQ(s.inertia_z, 1300.0f); }},
      {"brake share -1", [](S_car_setup& s) { s.brake_share_right[1] = -1.0f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_EQ(s.brake_share_right[1], 80.0f); }},
      {"upshift 101 %", [](S_car_setup& s) { s.upshift_percent[2] = 101.0f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_EQ(s.upshift_percent[2], 75.8f); }},
      {"ackermann above the lock", [](S_car_setup& s) { s.ackermann_angle = 41.0f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_FLOAT_EQ(s.ackermann_angle, 10.0f); }},
      {"idle above the power revs", [](S_car_setup& s) { s.idle_rpm = 5000.0f; }, false,
       [](const C_vehicle&, const S_car_setup& s) { EXPECT_FLOAT_EQ(s.idle_rpm, 550.0f); }},
      {"wheel spin start above full", [](S_car_setup& s) { s.wheelspin_start = 12.0f; }, false,
       [](const C_vehicle&, const S_car_setup& s) {
         // The start is tested against the full value: 12 lies above 10, so the start goes back to
         // 5 and the full value stays.
         EXPECT_FLOAT_EQ(s.wheelspin_start, 5.0f);
         EXPECT_FLOAT_EQ(s.wheelspin_full, 10.0f);
       }},
      {"clutch capacity -1", [](S_car_setup& s) { s.clutch_capacity = -1.0f; }, false,
       [](const C_vehicle& v, const S_car_setup& s) {
         // Unlike the other refused values here, this one is not written back to the set-up. The
         // car goes on with 340, and the stored copy matches the set-up, -1 included.
         EXPECT_EQ(s.clutch_capacity, -1.0f);  // stays as it was
         EXPECT_EQ(v.drive.clutch_capacity, 340.0f);
       }},
      {"a clutch time of 0", [](S_car_setup& s) { s.clutch_engage_time = 0.0f; }, true,
       [](const C_vehicle& v, const S_car_setup&) {
         // A time of zero gives a large finite rate instead of a division by zero.
         EXPECT_EQ(v.drive.clutch_engage_rate, 1000000.0f);
       }},
      {"power 0", [](S_car_setup& s) { s.engine_power = 0.0f; }, false,
       [](const C_vehicle& v, const S_car_setup& s) {
         EXPECT_EQ(s.engine_power, 130.0f);
         // 130 kW in watts, times the same 0.8 as in the hand calculation.
         EXPECT_FLOAT_EQ(v.params.engine_power, 104000.0f);
       }},
      {"a tyre type the table lacks", [](S_car_setup& s) { s.tyre_key[1] = 77; }, true,
       [](const C_vehicle& v, const S_car_setup&) {
         // An unknown key does not fail the set-up; the rear wheels get -1 for both index and key.
         EXPECT_EQ(v.wheels[2]->tyre_index, -1);
         EXPECT_EQ(v.wheels[2]->tyre_key, -1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    C_vehicle& v = Minimal();
    S_car_setup s = MakeDefaultCarSetup(2);
    c.set(s);
    // ApplyParams may write to the set-up it is given, so the comparisons need a copy from before
    // the call.
    const S_car_setup asked = s;
    EXPECT_EQ(v.ApplyParams(s, 0), c.valid);
    EXPECT_TRUE(s == asked);  // only keeping changes the set-up
    // The car stores its copy on success only. After a refusal it still holds the default, which
    // differs from what was asked in the one changed value.
    EXPECT_EQ(v.setup == asked, c.valid);
    if (!c.valid) {
      // The refused value in s is replaced by the one in force, so the same set-up now passes.
      EXPECT_TRUE(v.ApplyParams(s, C_vehicle::kApplyKeep));
    }
    c.kept(v, s);
    // Holds on both paths: a valid set-up was stored as given, a kept one after its correction.
    EXPECT_TRUE(v.setup == s);
  }
}

// Keeping does not rescue a bad skid angle or a car without a driven axle. A refusal part way
// through does not undo what was already applied.
TEST_F(VehicleParams, SomeFaultsFailEvenWhenKeptAndAFailureLeavesTheRestAsItWas) {
  C_vehicle& v = Minimal();
  S_car_setup skid = MakeDefaultCarSetup(2);
  skid.skid_start_angle[1] = 18.0f;
  EXPECT_FALSE(v.ApplyParams(skid, C_vehicle::kApplyKeep));
  S_car_setup undriven = MakeDefaultCarSetup(2);
  // The rear axle is the default's only driven one, so this leaves none.
  undriven.driven[1] = 0;
  EXPECT_FALSE(v.ApplyParams(undriven, C_vehicle::kApplyKeep));
  // This option lifts the demand for a driven axle: the set-up just refused now passes without
  // keeping.
  v.vehicle_options = kVehicleAnyModel;
  EXPECT_TRUE(v.ApplyParams(undriven, 0));
  EXPECT_EQ(v.drive.driven_count, 0.0f);
  // With no driven wheel to measure, the circumference falls back to 0.01 instead of zero.
  EXPECT_FLOAT_EQ(v.drive.drive_wheel_circumference, 0.01f);

  // A failure part way: the values before it are in force, those after it
  // and the stored copy are not.
  S_car_setup half = MakeDefaultCarSetup(2);
  // The order in which ApplyParams handles the fields decides the result: friction and gear count
  // come before the bad tank size, fuel consumption after it.
  half.own_friction = 0.5f;
  half.gear_count = 3.0f;
  half.tank_size = 0.5f;  // invalid, after the gearbox
  half.fuel_consumption = 9.0f;
  const float fuel_use = v.drive.fuel_use;
  EXPECT_FALSE(v.ApplyParams(half, 0));
  EXPECT_EQ(v.collisions.own_friction, 0.5f);
  EXPECT_EQ(v.drive.gear_count, 3);
  EXPECT_EQ(v.drive.fuel_use, fuel_use);
  // The last set-up that passed is still the stored one, although friction and gear count have
  // since moved away from it.
  EXPECT_TRUE(v.setup == undriven);
}

TEST_F(VehicleParams, ATyreKeyFindsItsTypeInTheTable) {
  // The table must be in place before the set-up is applied, since that is when keys are looked
  // up.
  InstallTyreTable({S_tyre_type{5, "street", {}}, S_tyre_type{9, "snow", {}}});
  C_vehicle& v = Minimal();
  S_car_setup s = MakeDefaultCarSetup(2);
  s.tyre_key[0] = 9;
  ASSERT_TRUE(v.ApplyParams(s, 0));
  // Indices count from one: key 9 is the second entry, so 2. That leaves 0 for the axle's own grip
  // sets and -1 for a key not found.
  EXPECT_EQ(v.wheels[0]->tyre_index, 2);
  EXPECT_EQ(v.wheels[0]->tyre_key, 9);
  EXPECT_EQ(v.wheels[2]->tyre_index, 0);  // key 0: the axle's own grip sets
  // The table outlives the car, and other tests here expect it to be empty.
  FreeTyreTable();
}

// A group's values are checked and converted only if its sound name is set, so first nothing is
// named, then some groups are, and last a named group is given a bad value.
TEST_F(VehicleParams, SoundGroupsApplyOnlyUnderTheirNames) {
  C_vehicle& v = Minimal();
  const float idle = 550.0f / 60.0f, top_revs = 4600.0f / 60.0f;
  const float top = v.params.top_speed;
  S_car_setup s = MakeDefaultCarSetup(2);
  // Out of range values in groups without a name are not looked at.
  s.inside.idle_revs_high = 500.0f;
  s.outside.speed_pitch_low = 9.0f;
  s.outside.band_group_1.pitch_low[2] = 0.1f;
  s.outside_simple_volume = 7.0f;
  ASSERT_TRUE(v.ApplyParams(s, 0));
  // The 9.0 set above was neither refused nor applied.
  EXPECT_EQ(v.sounds.outside_params.speed_pitch_low, 0.0f);

  // Named groups convert their values.
  std::strcpy(s.inside_names[kSoundIdle], "idle.wav");
  std::strcpy(s.outside_names[OutsideName(kSoundSpeed)], "speed.wav");
  // Names are per band: this names band 1 of the group and leaves band 2 without one, which is
  // checked further down.
  std::strcpy(s.outside_names[OutsideName(kSoundBandGroup1) + 1], "band.wav");
  s.inside.idle_revs_high = 50.0f;
  // Slightly over the limit on purpose, as is the 2.005 pitch below: both are accepted and
  // clamped, to 1.0 and 2.0.
  s.inside.idle_volume = 1.0005f;
  s.outside.speed_pitch_low = 0.8f;
  s.outside.speed_pitch_high = 2.005f;
  s.outside.speed_low = 10.0f;
  s.outside.speed_volume = 0.5f;
  S_setup_band_values& band = s.outside.band_group_1;
  band.pitch_low[1] = 0.9f;
  band.pitch_high[1] = 1.2f;
  band.revs_low[1] = 20.0f;
  band.revs_high[1] = 100.0f;
  band.fade_in_end[1] = 30.0f;
  band.fade_out_start[1] = 90.0f;
  band.volume_full_load[1] = 1.0f;
  s.outside.in_gear_only_1[1] = 1;
  s.outside.collision_bound[2] = 36.0f;
  ASSERT_TRUE(v.ApplyParams(s, 0));
  const S_vehicle_sound_params& in = v.sounds.inside_params;
  const S_vehicle_sound_params& out = v.sounds.outside_params;
  // Revs are given as percentages of the span from idle to the highest revs: 50 becomes 9.17 +
  // 67.5 * 0.5, about 42.9 rev/s.
  EXPECT_FLOAT_EQ(in.idle_revs_high, idle + (top_revs - idle) * 0.5f);
  EXPECT_FLOAT_EQ(in.idle_revs_low, idle);
  EXPECT_EQ(in.idle_volume, 1.0f);
  EXPECT_EQ(out.speed_pitch_high, 2.0f);
  // Speeds are percentages of the top speed, so 10 is about 3.5 m/s.
  EXPECT_FLOAT_EQ(out.speed_low, 0.1f * top);
  EXPECT_EQ(out.speed_high, top);
  // The set-up's band_group_1 is entry 0 of the applied array.
  const S_vehicle_band_params& b = out.band_group[0];
  EXPECT_FLOAT_EQ(b.revs_low[1], idle + (top_revs - idle) * 0.2f);
  EXPECT_FLOAT_EQ(b.revs_high[1], top_revs);
  EXPECT_EQ(b.in_gear_only[1], 1);
  EXPECT_EQ(b.pitch_low[2], 0.0f);  // the next band has no name
  // A speed in km/h turned into momentum: 36 km/h is 10 m/s, times 1400 kg gives 14000.
  EXPECT_FLOAT_EQ(out.collision_bounds[2], 36.0f * 0.277777791f * 1400.0f);
  // The flat tyre's loop is fixed.
  EXPECT_EQ(in.flat_pitch_high, 1.3f);
  EXPECT_EQ(out.flat_pitch_high, 1.4f);
  EXPECT_FLOAT_EQ(out.flat_speed_high, top * 0.6f);

  // A named group out of range fails; kept, it takes the stored copy's value.
  S_car_setup bad = s;
  bad.outside.band_group_1.revs_high[1] = 10.0f;  // below its low end
  EXPECT_FALSE(v.ApplyParams(bad, 0));
  EXPECT_TRUE(v.ApplyParams(bad, C_vehicle::kApplyKeep));
  // The value comes from the set-up that last passed, where this band ended at 100 %.
  EXPECT_EQ(bad.outside.band_group_1.revs_high[1], 100.0f);
}

TEST_F(VehicleParams, DeformablePartsTakeTheValuesOfTheirKind) {
  C_vehicle& v = Bind(fixtures::TestCarParts());
  // The momentum of the 1400 kg car at 1 km/h, about 389. Damage values given as speeds are
  // multiplied by it, so the body's 70 becomes about 27222.
  const float impulse = 0.277777791f * 1400.0f;
  // The undeformed parts are a separate list with their own copies of these values, so both must
  // be filled.
  for (const std::vector<S_deform_part>* list :
       {&v.damage.deform_parts, &v.damage.undeformed_parts}) {
    for (const S_deform_part& part : *list) {
      SCOPED_TRACE(part.kind);
      switch (part.kind) {
        case kPartBody:
          EXPECT_FLOAT_EQ(part.divisor, 70.0f * impulse);
          EXPECT_EQ(part.max_health, 100.0f);
          EXPECT_FLOAT_EQ(part.limit[1], 0.3f);
          break;
        case kPartGlass:
          EXPECT_EQ(part.crack_health, 80.0f);
          EXPECT_FLOAT_EQ(part.limit[0], 0.05f);
          break;
        case kPartLight:
          EXPECT_EQ(part.crack_health, 80.0f);  // the lights' break health
          EXPECT_EQ(part.armour, 20.0f);
          break;
        case kPartBumper:
          EXPECT_FLOAT_EQ(part.threshold, 10.0f * impulse);
          EXPECT_FLOAT_EQ(part.limit[2], 0.3f);
          break;
        // Whatever is not handled above must be a door; another kind fails here instead of passing
        // unchecked.
        default: EXPECT_EQ(part.kind, kPartDoor); EXPECT_FLOAT_EQ(part.limit[0], 0.1f);
      }
    }
  }
}
