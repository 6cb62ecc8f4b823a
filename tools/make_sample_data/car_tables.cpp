// The car tables: "tables\tyres.bin" (docs/tyre-table-format.md) from
// "tyres { ... }" and "tables\vehicles.bin" (docs/vehicle-table-format.md)
// from "vehicles { ... }", made with the game's writers.
#include <algorithm>
#include <functional>
#include <map>
#include <span>

#include "game/vehicle/car_setup_record.h"
#include "game/vehicle/tyre_table.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

// A field of a set-up level: numbers (a list fills an array from its first
// entry: per axle, per gear) or a name.
struct S_field_ref {
  // Each Ref overload fills exactly one of the four members, and Level tells the kind of a field
  // by which one is set. The spans and the pointer look into the S_car_setup they were made from,
  // so they must not outlive it.
  std::span<float> floats;
  std::span<int32_t> wholes;
  std::span<uint8_t> bytes;
  // The pointer carries no length. Level relies on it leading to kSetupNameSize characters, which
  // the one overload that sets it guarantees by its parameter type.
  char* name = nullptr;
};
// A single value becomes a span of one, so Level reads single values and arrays with the same loop
// and the span's size limits a single value to one argument.
S_field_ref Ref(float& v) { return {{&v, 1}, {}, {}}; }
S_field_ref Ref(int32_t& v) { return {{}, {&v, 1}, {}}; }
S_field_ref Ref(uint8_t& v) { return {{}, {}, {&v, 1}}; }
// N comes from the record's own array and becomes the largest count Level accepts: a float[4]
// takes one to four values. Changing the array's size in the record changes the limit with it.
template <size_t N>
S_field_ref Ref(float (&v)[N]) {
  return {v, {}, {}};
}
template <size_t N>
S_field_ref Ref(int32_t (&v)[N]) {
  return {{}, v, {}};
}
template <size_t N>
S_field_ref Ref(uint8_t (&v)[N]) {
  return {{}, {}, v};
}
// Character arrays are names, not small numbers, so they get the pointer instead of a span. There
// is no template for char: an array of another size does not compile, which protects the fixed
// bound used in Level.
S_field_ref Ref(char (&v)[kSetupNameSize]) { return {{}, {}, {}, v}; }

using FieldOf = std::function<S_field_ref(S_car_setup&)>;

// One entry of the table: the key is the member's text as written here, the value a function that
// finds this member in whatever record it is given. A nested member keeps its dot, so the
// description has to say "outside.idle_volume". Renaming a member in the record therefore changes
// the word the description must use.
#define KAVRA_FIELD(x)                           \
  {                                              \
#x, [](S_car_setup & s) { return Ref(s.x); } \
  }

// The fields a level statement may give, by the record's names. Of the
// sound values only the outside simple and idle loops' are given here.
const std::map<std::string, FieldOf>& SetupFields() {
  // Built once, on the first call, and shared by all levels; this works because the entries hold
  // no record, only the way to a member of one.
  static const std::map<std::string, FieldOf> fields = {
      KAVRA_FIELD(mass),
      KAVRA_FIELD(engine_power),
      KAVRA_FIELD(power_percent),
      KAVRA_FIELD(power_rpm),
      KAVRA_FIELD(max_rpm),
      KAVRA_FIELD(idle_rpm),
      KAVRA_FIELD(peak_torque),
      KAVRA_FIELD(idle_torque),
      KAVRA_FIELD(max_rpm_torque),
      KAVRA_FIELD(peak_torque_rpm_from),
      KAVRA_FIELD(peak_torque_rpm_to),
      KAVRA_FIELD(engine_braking),
      KAVRA_FIELD(engine_inertia),
      KAVRA_FIELD(clutch_capacity),
      KAVRA_FIELD(clutch_release_time),
      KAVRA_FIELD(clutch_engage_time),
      KAVRA_FIELD(launch_rpm),
      KAVRA_FIELD(launch_band_low),
      KAVRA_FIELD(launch_band_high),
      KAVRA_FIELD(gear_count),
      KAVRA_FIELD(gear_ratio),
      KAVRA_FIELD(upshift_percent),
      KAVRA_FIELD(downshift_percent),
      KAVRA_FIELD(drag_coefficient),
      KAVRA_FIELD(drag_area),
      KAVRA_FIELD(downforce_front_coefficient),
      KAVRA_FIELD(downforce_front_area),
      KAVRA_FIELD(downforce_rear_coefficient),
      KAVRA_FIELD(downforce_rear_area),
      KAVRA_FIELD(steer_angle_standing),
      KAVRA_FIELD(steer_angle_top_speed),
      KAVRA_FIELD(ackermann_angle),
      KAVRA_FIELD(steer_rate_standing),
      KAVRA_FIELD(steer_return_standing),
      KAVRA_FIELD(steer_rate_top_speed),
      KAVRA_FIELD(steer_return_top_speed),
      KAVRA_FIELD(centre_of_mass_x),
      KAVRA_FIELD(centre_of_mass_y),
      KAVRA_FIELD(centre_of_mass_z),
      KAVRA_FIELD(gravity),
      KAVRA_FIELD(tank_size),
      KAVRA_FIELD(fuel_consumption),
      KAVRA_FIELD(spring_rate),
      KAVRA_FIELD(travel_length),
      KAVRA_FIELD(bump_damping),
      KAVRA_FIELD(rebound_damping),
      KAVRA_FIELD(tyre_key),
      KAVRA_FIELD(set1_peak_force),
      KAVRA_FIELD(set1_peak_angle),
      KAVRA_FIELD(set1_scale),
      KAVRA_FIELD(set1_spin_span),
      KAVRA_FIELD(set1_grip1_low),
      KAVRA_FIELD(set1_grip1_high),
      KAVRA_FIELD(set1_grip2_low),
      KAVRA_FIELD(set1_grip2_high),
      KAVRA_FIELD(set1_roll_coefficient),
      KAVRA_FIELD(set2_peak_force),
      KAVRA_FIELD(set2_peak_angle),
      KAVRA_FIELD(set2_scale),
      KAVRA_FIELD(set2_spin_span),
      KAVRA_FIELD(set2_grip1_low),
      KAVRA_FIELD(set2_grip1_high),
      KAVRA_FIELD(set2_grip2_low),
      KAVRA_FIELD(set2_grip2_high),
      KAVRA_FIELD(set2_roll_coefficient),
      KAVRA_FIELD(steer_percent),
      KAVRA_FIELD(driven),
      KAVRA_FIELD(steered),
      KAVRA_FIELD(handbrake),
      KAVRA_FIELD(brake_share_left),
      KAVRA_FIELD(brake_share_right),
      KAVRA_FIELD(slide_angle),
      KAVRA_FIELD(skid_start_angle),
      KAVRA_FIELD(skid_full_angle),
      KAVRA_FIELD(inertia_y),
      KAVRA_FIELD(inertia_z),
      KAVRA_FIELD(inertia_x),
      KAVRA_FIELD(brake_force),
      KAVRA_FIELD(brake_ramp_time),
      KAVRA_FIELD(handbrake_force),
      KAVRA_FIELD(handbrake_ramp_time),
      KAVRA_FIELD(own_contact_coefficients),
      KAVRA_FIELD(own_friction),
      KAVRA_FIELD(own_bounce),
      KAVRA_FIELD(traction_gear),
      KAVRA_FIELD(abs),
      KAVRA_FIELD(stability_assist),
      KAVRA_FIELD(drive_mode_flag),
      KAVRA_FIELD(visual_factor),
      KAVRA_FIELD(occupant_protection),
      KAVRA_FIELD(exhaust_particle),
      KAVRA_FIELD(exhaust_max_speed),
      KAVRA_FIELD(exhaust_low),
      KAVRA_FIELD(exhaust_high),
      KAVRA_FIELD(spare_value_a),
      KAVRA_FIELD(spare_value_b),
      KAVRA_FIELD(spare_value_c),
      KAVRA_FIELD(spare_value_d),
      KAVRA_FIELD(own_bumps),
      KAVRA_FIELD(bump_a_max),
      KAVRA_FIELD(bump_a_min),
      KAVRA_FIELD(bump_b_max),
      KAVRA_FIELD(bump_b_min),
      KAVRA_FIELD(bump_height),
      KAVRA_FIELD(engine_divisor),
      KAVRA_FIELD(engine_threshold),
      KAVRA_FIELD(engine_max_health),
      KAVRA_FIELD(engine_armour),
      KAVRA_FIELD(min_power_factor),
      KAVRA_FIELD(smoke_health_1),
      KAVRA_FIELD(smoke_health_2),
      KAVRA_FIELD(smoke_max_speed),
      KAVRA_FIELD(smoke_particle_1),
      KAVRA_FIELD(smoke_particle_2),
      KAVRA_FIELD(gearbox_divisor),
      KAVRA_FIELD(gearbox_threshold),
      KAVRA_FIELD(gearbox_max_health),
      KAVRA_FIELD(gearbox_armour),
      KAVRA_FIELD(wheel_divisor),
      KAVRA_FIELD(wheel_threshold),
      KAVRA_FIELD(wheel_max_health),
      KAVRA_FIELD(wheel_armour),
      KAVRA_FIELD(max_wobble),
      KAVRA_FIELD(wobble_health),
      KAVRA_FIELD(body_divisor),
      KAVRA_FIELD(body_threshold),
      KAVRA_FIELD(body_armour),
      KAVRA_FIELD(body_limit_x),
      KAVRA_FIELD(body_limit_y),
      KAVRA_FIELD(body_limit_z),
      KAVRA_FIELD(bumper_divisor),
      KAVRA_FIELD(bumper_threshold),
      KAVRA_FIELD(bumper_max_health),
      KAVRA_FIELD(bumper_armour),
      KAVRA_FIELD(bumper_limit_x),
      KAVRA_FIELD(bumper_limit_y),
      KAVRA_FIELD(bumper_limit_z),
      KAVRA_FIELD(glass_divisor),
      KAVRA_FIELD(glass_threshold),
      KAVRA_FIELD(glass_max_health),
      KAVRA_FIELD(glass_armour),
      KAVRA_FIELD(glass_limit_x),
      KAVRA_FIELD(glass_limit_y),
      KAVRA_FIELD(glass_limit_z),
      KAVRA_FIELD(glass_crack_health),
      KAVRA_FIELD(crack_texture),
      KAVRA_FIELD(crack_texture_alpha),
      KAVRA_FIELD(light_divisor),
      KAVRA_FIELD(light_threshold),
      KAVRA_FIELD(light_max_health),
      KAVRA_FIELD(light_break_health),
      KAVRA_FIELD(light_armour),
      KAVRA_FIELD(light_limit_x),
      KAVRA_FIELD(light_limit_y),
      KAVRA_FIELD(light_limit_z),
      KAVRA_FIELD(plate_divisor),
      KAVRA_FIELD(plate_threshold),
      KAVRA_FIELD(plate_max_health),
      KAVRA_FIELD(plate_armour),
      KAVRA_FIELD(plate_limit_x),
      KAVRA_FIELD(plate_limit_y),
      KAVRA_FIELD(plate_limit_z),
      KAVRA_FIELD(mirror_divisor),
      KAVRA_FIELD(mirror_threshold),
      KAVRA_FIELD(mirror_max_health),
      KAVRA_FIELD(mirror_armour),
      KAVRA_FIELD(mirror_limit_x),
      KAVRA_FIELD(mirror_limit_y),
      KAVRA_FIELD(mirror_limit_z),
      KAVRA_FIELD(wing_divisor),
      KAVRA_FIELD(wing_threshold),
      KAVRA_FIELD(wing_max_health),
      KAVRA_FIELD(wing_armour),
      KAVRA_FIELD(wing_limit_x),
      KAVRA_FIELD(wing_limit_y),
      KAVRA_FIELD(wing_limit_z),
      KAVRA_FIELD(door_divisor),
      KAVRA_FIELD(door_threshold),
      KAVRA_FIELD(door_max_health),
      KAVRA_FIELD(door_armour),
      KAVRA_FIELD(door_limit_x),
      KAVRA_FIELD(door_limit_y),
      KAVRA_FIELD(door_limit_z),
      KAVRA_FIELD(roof_divisor),
      KAVRA_FIELD(roof_threshold),
      KAVRA_FIELD(roof_max_health),
      KAVRA_FIELD(roof_armour),
      KAVRA_FIELD(roof_limit_x),
      KAVRA_FIELD(roof_limit_y),
      KAVRA_FIELD(roof_limit_z),
      KAVRA_FIELD(wheelspin_start),
      KAVRA_FIELD(wheelspin_full),
      KAVRA_FIELD(skid_rise_rate),
      KAVRA_FIELD(load_rise_threshold),
      KAVRA_FIELD(load_fall_threshold),
      KAVRA_FIELD(load_rise_rate),
      KAVRA_FIELD(load_fall_rate),
      KAVRA_FIELD(outside_simple_pitch_low),
      KAVRA_FIELD(outside_simple_pitch_high),
      KAVRA_FIELD(outside_simple_fade_revs),
      KAVRA_FIELD(outside_simple_volume),
      KAVRA_FIELD(outside.idle_revs_high),
      KAVRA_FIELD(outside.idle_volume),
  };
  return fields;
}

#undef KAVRA_FIELD

// "level { field values...; damage SPEED MINIMUM MAX_HEALTH FACTOR;
// inside_names "..."...; outside_names "..."... }": one level blob.
std::vector<uint8_t> Level(const S_source& src, const S_y3d_node& n) {
  // Statements are applied in the order given, so a field given twice ends with the later values.
  // Fields left out keep what the record starts with, except that the mass is checked at the end.
  C_args a(src, n);
  a.Expect(0, 0, true);
  S_car_setup s;
  S_setup_car_damage damage;
  for (const S_y3d_node& f : n.children) {
    C_args fa(src, f);
    // Damage and the sound names are taken before the table is searched: damage lives in a record
    // of its own, and the names are lists of strings, which a S_field_ref cannot describe.
    if (f.key == "damage") {
      fa.Expect(4, 4);
      damage = {fa.Float(0), fa.Float(1), fa.Float(2), fa.Float(3)};
      continue;
    }
    if (f.key == "inside_names" || f.key == "outside_names") {
      const bool inside = f.key == "inside_names";
      // The names fill the slots from the first one on. Fewer names than slots are accepted, and
      // the slots after them stay as they were.
      fa.Expect(1, inside ? kInsideSoundNames : kOutsideSoundNames);
      for (size_t i = 0; i < fa.Count(); ++i) {
        // A name as long as kSetupNameSize is refused already, because the last byte is kept for
        // the ending zero.
        if (fa.Text(i).size() >= kSetupNameSize) fa.Bad("a name of 15 characters at most");
        char* to = inside ? s.inside_names[i] : s.outside_names[i];
        // std::string::copy writes no ending zero; the end of the name rests on the bytes after it
        // being zero in the record beforehand.
        fa.Text(i).copy(to, kSetupNameSize - 1);
      }
      continue;
    }
    // The key must match exactly, capitals included. Both calls of SetupFields return the same
    // map, which is what allows the iterator to be compared with its end.
    auto it = SetupFields().find(f.key);
    if (it == SetupFields().end()) fa.Bad("is not a field of a set-up level");
    // The reference leads into s, so the writes through it below change the record that is encoded
    // at the end.
    const S_field_ref r = it->second(s);
    if (r.name) {
      fa.Expect(1, 1);
      if (fa.Text(0).size() >= kSetupNameSize) fa.Bad("a name of 15 characters at most");
      fa.Text(0).copy(r.name, kSetupNameSize - 1);
    } else if (!r.floats.empty()) {
      // A list may be shorter than the array: two values for an array of four set entries 0 and 1
      // and leave 2 and 3 alone.
      fa.Expect(1, r.floats.size());
      for (size_t i = 0; i < fa.Count(); ++i) r.floats[i] = fa.Float(i);
    } else if (!r.wholes.empty()) {
      fa.Expect(1, r.wholes.size());
      // The bounds handed to Whole are those of int32_t, so the cast loses nothing of a number
      // within them.
      for (size_t i = 0; i < fa.Count(); ++i)
        r.wholes[i] = static_cast<int32_t>(fa.Whole(i, INT32_MIN, INT32_MAX));
    } else {
      // No test is needed for this last kind: a reference with no name, no floats and no whole
      // numbers can only have come from a byte overload.
      fa.Expect(1, r.bytes.size());
      for (size_t i = 0; i < fa.Count(); ++i)
        r.bytes[i] = static_cast<uint8_t>(fa.Whole(i, 0, 255));
    }
  }
  // Written as a negated comparison so that a mass that is not a number is refused too; "mass <=
  // 0" would let it through.
  if (!(s.mass > 0.0f)) a.Bad("needs a mass above 0");
  return EncodeCarSetup(s, damage, 0);
}

}  // namespace

// Types and their curves are collected in the order given and turned into the file's bytes in one
// go at the end. An empty block still adds a table, one without types.
void C_data_set::Tyres(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  std::vector<S_tyre_file_type> types;
  for (const S_y3d_node& t : n.children) {
    C_args ta(src, t);
    if (t.key != "type") ta.Bad("is not a statement of tyres (type \"name\" KEY { ... })");
    ta.Expect(2, 2, true);
    if (ta.Text(0).size() >= kTyreNameSize) ta.Bad("a name of 31 characters at most");
    S_tyre_file_type type;
    type.name = ta.Text(0);
    type.key = ta.U32(1);
    for (const S_y3d_node& c : t.children) {
      C_args ca(src, c);
      if (c.key != "curve") ca.Bad("is not a statement of a tyre type (curve MATERIAL 18 values)");
      // The count is exact, unlike the lists of a set-up level: the material and all values of the
      // block, so 1 + 18 = 19 arguments.
      ca.Expect(1 + kTyreCurveBlockFloats, 1 + kTyreCurveBlockFloats);
      S_tyre_curve_block block;
      block.material = static_cast<uint32_t>(ca.Whole(0, 0, 255));
      // Argument 0 is the material, hence the shift by one: values[0] comes from argument 1 and
      // values[17] from argument 18.
      for (uint32_t i = 0; i < kTyreCurveBlockFloats; ++i) block.values[i] = ca.Float(1 + i);
      type.curves.push_back(block);
    }
    types.push_back(std::move(type));
  }
  AddFile(kTyreTableFile, WriteTyreTable(types), Where(src, n));
}

// Models are gathered in order, since a model may build on an earlier one, and the table is
// written only after the last of them has been read.
void C_data_set::Vehicles(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(0, 0, true);
  std::vector<S_vehicle_table_entry> entries;
  for (const S_y3d_node& m : n.children) {
    C_args ma(src, m);
    if (m.key != "model") ma.Bad("is not a statement of vehicles (model \"name\" { ... })");
    ma.Expect(1, 2, true);
    if (ma.Text(0).empty() || ma.Text(0).size() >= kVehicleNameSize)
      ma.Bad("needs a name of 1 to 31 characters");
    S_vehicle_table_entry entry;
    entry.name = ma.Text(0);
    // A second name: the levels of a model given before, then its own.
    if (ma.Count() == 2) {
      // The model being read is not in entries yet, so it can name neither itself nor a later one.
      // Capitals do not matter here, and of several models with the same name the first is taken.
      auto like = std::find_if(entries.begin(), entries.end(), [&](const S_vehicle_table_entry& e) {
        return LowerName(e.name) == LowerName(ma.Text(1));
      });
      if (like == entries.end()) ma.Bad("names no model given before: \"" + ma.Text(1) + "\"");
      // The levels are copied, so both models keep their own. If "a" has two levels, model "b" "a"
      // with one level of its own ends with three: those of "a" as 0 and 1, its own as 2. The copy
      // has to come before the push_back below, which may move the entries that like points into.
      entry.levels = like->levels;
    }
    for (const S_y3d_node& l : m.children) {
      C_args la(src, l);
      if (l.key != "level") la.Bad("is not a statement of a model (level { ... })");
      entry.levels.push_back(Level(src, l));
    }
    // Checked after both sources of levels, so a model that names an earlier one may have an empty
    // block and be its plain copy under another name.
    if (entry.levels.empty()) ma.Bad("needs at least one level");
    entries.push_back(std::move(entry));
  }
  AddFile(kVehicleTableFile, WriteVehicleTable(entries), Where(src, n));
}

}  // namespace sample_data
