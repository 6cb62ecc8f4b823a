// The level blob and the vehicle table. One walk over the blob's fields
// serves both directions, so the reader and the writer cannot disagree on an
// offset.
#include "game/vehicle/car_setup_record.h"

#include <algorithm>
#include <cstring>

#include "game/vehicle/car.h"
#include "platform/bytes.h"

namespace {

// Reads fields at blob offsets from a zero-padded copy of the blob.
class C_blob_in {
public:
  // A blob longer than 4381 bytes is cut by the min, and a shorter one leaves the tail of bytes_
  // at its initial zero, so the accessors below can read at a fixed offset without a length check.
  // The empty test keeps memcpy from being handed the null pointer that an empty span may hold.
  explicit C_blob_in(std::span<const uint8_t> blob) {
    if (!blob.empty())
      std::memcpy(bytes_, blob.data(), std::min<size_t>(blob.size(), kCarSetupBlobSize));
  }
  // Goes through Word so that the float's bits are put together from little-endian bytes whatever
  // the host's byte order. The copy has to be made at once, as the next call of Word overwrites
  // the shared word_ buffer.
  void F32(uint32_t at, float& v) { std::memcpy(&v, Word(at), 4); }
  void S32(uint32_t at, int32_t& v) { v = static_cast<int32_t>(U32(at)); }
  void U8(uint32_t at, uint8_t& v) { v = bytes_[at]; }
  // All 16 bytes are copied and the last is forced to zero, so a name that fills its field loses
  // its 16th character. Bytes behind an earlier zero come along into v, but C_blob_out::Name drops
  // them when the name is written again.
  void Name(uint32_t at, char (&v)[kSetupNameSize]) {
    std::memcpy(v, bytes_ + at, kSetupNameSize);
    v[kSetupNameSize - 1] = 0;
  }

private:
  // Building the word from single bytes also avoids unaligned loads: the blob is packed, and many
  // of its words start at odd offsets such as 1507.
  uint32_t U32(uint32_t at) const {
    return static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
           static_cast<uint32_t>(bytes_[at + 2]) << 16 |
           static_cast<uint32_t>(bytes_[at + 3]) << 24;
  }
  const uint8_t* Word(uint32_t at) {
    const uint32_t u = U32(at);
    std::memcpy(word_, &u, 4);
    return word_;
  }
  uint8_t bytes_[kCarSetupBlobSize] = {};
  uint8_t word_[4] = {};
};

// Writes fields at blob offsets into a zeroed blob.
class C_blob_out {
public:
  C_blob_out() : bytes_(kCarSetupBlobSize, 0) {}
  // Takes a const reference where C_blob_in takes a plain one. This is what lets Walk run over a
  // const set-up when writing and over a mutable one when reading, with the same calls.
  void F32(uint32_t at, const float& v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(at, u);
  }
  void S32(uint32_t at, const int32_t& v) { U32(at, static_cast<uint32_t>(v)); }
  void U8(uint32_t at, const uint8_t& v) { bytes_[at] = v; }
  // Stops at the zero or after 15 characters and writes no terminator: the rest of the field is
  // still zero from the constructor. This relies on each name field being written once into a
  // fresh blob.
  void Name(uint32_t at, const char (&v)[kSetupNameSize]) {
    size_t n = 0;
    while (n < kSetupNameSize - 1 && v[n]) ++n;
    std::memcpy(bytes_.data() + at, v, n);
  }
  // Moves the bytes out, so the object has no blob left to write into afterwards.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
  void U32(uint32_t at, uint32_t u) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(u >> (8 * i));
  }
  std::vector<uint8_t> bytes_;
};

// Offsets of the blob's groups.
constexpr uint32_t kGears = 80;
// The groups follow each other without gaps, which gives a check for any change: 20 floats end at
// 80, 11 gears of 12 bytes at 212, 19 floats at 288, and 10 axles of 119 bytes at 1478.
constexpr uint32_t kGearRecord = 12;
constexpr uint32_t kBody = 212;
constexpr uint32_t kAxles = 288;
constexpr uint32_t kAxleRecord = 119;
constexpr uint32_t kBrakes = 1478;
constexpr uint32_t kCarDamage = 1660;
constexpr uint32_t kPartDamage = 1676;
constexpr uint32_t kSoundMarker = 1992;
constexpr uint32_t kInsideBlock = 1993;
// The inside block is 1178 bytes long (3171 - 1993) and the outside block 1210, so the outside
// block ends at 4381, exactly the blob size. A field added to either block moves these bases and
// the total.
constexpr uint32_t kOutsideBlock = 3171;
// Within a sound block (the outside block's offsets; the inside block lacks
// the simple loop's name and values, 32 bytes, from band group 1 on).
constexpr uint32_t kBandGroup1 = 80;
constexpr uint32_t kBandGroup2 = 325;
constexpr uint32_t kBandGroup3 = 570;
// Name of 16 bytes plus eight floats make 48; groups 1 and 2 add one flag byte. Five records of 49
// lead from 80 to 325 and on to 570, and five of 48 lead to 810.
constexpr uint32_t kBandRecord12 = 49;
constexpr uint32_t kBandRecord3 = 48;
constexpr uint32_t kIdleLoop = 810;
constexpr uint32_t kSpeedLoop = 834;
constexpr uint32_t kFurtherNames = 870;
constexpr uint32_t kCollisions = 1030;
constexpr uint32_t kCollisionRecord = 37;
constexpr uint32_t kDoorNames = 1178;
constexpr uint32_t kInsideShift = 32;

// Band records from at; in_gear_only is null for group 3, whose records lack
// the byte.
template <class IO, class Values, class Bytes, class Names>
void BandGroup(IO& io, uint32_t at, uint32_t record, Values& g, Bytes* in_gear_only, Names names) {
  // The record interleaves the values of one band, while the set-up keeps one array per value, so
  // each pass gathers or scatters index b across the arrays. names points at the group's first
  // name, not at the start of the block's list.
  for (int b = 0; b < kSetupBands; ++b) {
    const uint32_t r = at + record * static_cast<uint32_t>(b);
    io.Name(r, names[b]);
    io.F32(r + 16, g.pitch_low[b]);
    io.F32(r + 20, g.pitch_high[b]);
    io.F32(r + 24, g.revs_low[b]);
    io.F32(r + 28, g.revs_high[b]);
    io.F32(r + 32, g.fade_in_end[b]);
    io.F32(r + 36, g.fade_out_start[b]);
    io.F32(r + 40, g.volume_full_load[b]);
    io.F32(r + 44, g.volume_zero_load[b]);
    // In a 48-byte record, offset 48 is already the first character of the next record's name, so
    // the null test keeps group 3 from touching it.
    if (in_gear_only) io.U8(r + 48, in_gear_only[b]);
  }
}

// One sound block: base is the block's offset, names its name list (the
// outside list from the simple loop on is shifted by one), shift 0 outside
// and 32 inside.
template <class IO, class Values, class Names>
void SoundBlock(IO& io, uint32_t base, Values& v, Names names, bool outside) {
  const uint32_t shift = outside ? 0 : kInsideShift;
  const int n_shift = outside ? 1 : 0;  // names after the three leading ones
  // These three names lie in front of the place where the two blocks part, so they use base
  // directly; going through at() would put the inside ones 32 bytes too low.
  for (int i = 0; i < 3; ++i) io.Name(base + 16 * static_cast<uint32_t>(i), names[i]);
  // Turns an outside-block offset into a blob offset, and is valid from kBandGroup1 on. The idle
  // loop, for example, is at 3171 + 810 = 3981 outside and at 1993 + 810 - 32 = 2771 inside.
  auto at = [&](uint32_t rel) { return base + rel - shift; };
  // Takes the inside list's index for both blocks. kSoundIdle (18) gives inside_names[18] or
  // outside_names[19], because the outside list has the simple loop at 3.
  auto name = [&](int inside_index) -> auto& { return names[inside_index + n_shift]; };
  BandGroup(io, at(kBandGroup1), kBandRecord12, v.band_group_1, v.in_gear_only_1,
            &name(kSoundBandGroup1));
  BandGroup(io, at(kBandGroup2), kBandRecord12, v.band_group_2, v.in_gear_only_2,
            &name(kSoundBandGroup2));
  // The null has to carry a type, since Bytes cannot be deduced from a bare nullptr. The decltype
  // follows the constness of v, so it fits both reading and writing.
  BandGroup(io, at(kBandGroup3), kBandRecord3, v.band_group_3,
            static_cast<decltype(&v.in_gear_only_1[0])>(nullptr), &name(kSoundBandGroup3));
  io.Name(at(kIdleLoop), name(kSoundIdle));
  io.F32(at(kIdleLoop) + 16, v.idle_revs_high);
  io.F32(at(kIdleLoop) + 20, v.idle_volume);
  io.Name(at(kSpeedLoop), name(kSoundSpeed));
  io.F32(at(kSpeedLoop) + 16, v.speed_pitch_low);
  io.F32(at(kSpeedLoop) + 20, v.speed_pitch_high);
  io.F32(at(kSpeedLoop) + 24, v.speed_low);
  io.F32(at(kSpeedLoop) + 28, v.speed_fade_in_end);
  io.F32(at(kSpeedLoop) + 32, v.speed_volume);
  // Ten consecutive names, list positions 20 to 29, ending just before kSoundCollisionA.
  for (int i = 0; i < 10; ++i)
    io.Name(at(kFurtherNames) + 16 * static_cast<uint32_t>(i), name(kSoundHorn + i));
  // A collision record of 37 bytes holds both names, the bound and the skip byte, though the name
  // list keeps the A names and the B names in two separate runs of four.
  for (int k = 0; k < kSetupCollisions; ++k) {
    const uint32_t r = at(kCollisions) + kCollisionRecord * static_cast<uint32_t>(k);
    io.Name(r, name(kSoundCollisionA + k));
    io.Name(r + 16, name(kSoundCollisionB + k));
    io.F32(r + 32, v.collision_bound[k]);
    io.U8(r + 36, v.collision_skip[k]);
  }
  io.Name(at(kDoorNames), name(kSoundDoorOpens));
  io.Name(at(kDoorNames) + 16, name(kSoundDoorCloses));
}

// Every field of the blob with its offset, in blob order. S is S_car_setup
// or const S_car_setup, D the damage record likewise.
template <class IO, class S, class D>
void Walk(IO& io, S& s, D& d) {
  // at is a running offset that f moves on by 4 per float. Bytes, integers and names do not move
  // it, so it must be set again after them before the next run of floats.
  uint32_t at = 0;
  auto f = [&](auto& v) {
    io.F32(at, v);
    at += 4;
  };
  // The order of this list is the file layout: mass is at 0 and idle_torque, the eighth entry, at
  // 28. Inserting, removing or swapping an entry moves the fields behind it in reading and writing
  // alike, so a round trip would not reveal the mistake.
  for (auto* v : {&s.mass,
                  &s.engine_power,
                  &s.power_percent,
                  &s.power_rpm,
                  &s.max_rpm,
                  &s.idle_rpm,
                  &s.peak_torque,
                  &s.idle_torque,
                  &s.max_rpm_torque,
                  &s.peak_torque_rpm_from,
                  &s.peak_torque_rpm_to,
                  &s.engine_braking,
                  &s.engine_inertia,
                  &s.clutch_capacity,
                  &s.clutch_release_time,
                  &s.clutch_engage_time,
                  &s.launch_rpm,
                  &s.launch_band_low,
                  &s.launch_band_high,
                  &s.gear_count})
    f(*v);
  for (int g = 0; g < kSetupGears; ++g) {
    const uint32_t r = kGears + kGearRecord * static_cast<uint32_t>(g);
    io.F32(r, s.gear_ratio[g]);
    io.F32(r + 4, s.upshift_percent[g]);
    io.F32(r + 8, s.downshift_percent[g]);
  }
  at = kBody;
  for (auto* v : {&s.drag_coefficient, &s.drag_area, &s.downforce_front_coefficient,
                  &s.downforce_front_area, &s.downforce_rear_coefficient, &s.downforce_rear_area,
                  &s.steer_angle_standing, &s.steer_angle_top_speed, &s.ackermann_angle,
                  &s.steer_rate_standing, &s.steer_return_standing, &s.steer_rate_top_speed,
                  &s.steer_return_top_speed, &s.centre_of_mass_x, &s.centre_of_mass_y,
                  &s.centre_of_mass_z, &s.gravity, &s.tank_size, &s.fuel_consumption})
    f(*v);
  for (int a = 0; a < kSetupAxles; ++a) {
    // Starts each axle afresh from its index, so the second axle begins at 288 + 119 = 407. r
    // keeps the record start for the flag bytes, while at moves through the floats.
    at = kAxles + kAxleRecord * static_cast<uint32_t>(a);
    const uint32_t r = at;
    for (auto* v : {&s.spring_rate, &s.travel_length, &s.bump_damping, &s.rebound_damping})
      f((*v)[a]);
    io.S32(at, s.tyre_key[a]);
    at += 4;
    // Grip sets of nine floats at 20 and 56.
    for (auto* v : {&s.set1_peak_force, &s.set1_peak_angle, &s.set1_scale, &s.set1_spin_span,
                    &s.set1_grip1_low, &s.set1_grip1_high, &s.set1_grip2_low, &s.set1_grip2_high,
                    &s.set1_roll_coefficient, &s.set2_peak_force, &s.set2_peak_angle, &s.set2_scale,
                    &s.set2_spin_span, &s.set2_grip1_low, &s.set2_grip1_high, &s.set2_grip2_low,
                    &s.set2_grip2_high, &s.set2_roll_coefficient, &s.steer_percent})
      f((*v)[a]);
    io.U8(r + 96, s.driven[a]);
    io.U8(r + 97, s.steered[a]);
    io.U8(r + 98, s.handbrake[a]);
    // Steps over the three flag bytes at 96 to 98, which f did not count. The five floats from 99
    // end at 119, the record size.
    at = r + 99;
    for (auto* v : {&s.brake_share_left, &s.brake_share_right, &s.slide_angle, &s.skid_start_angle,
                    &s.skid_full_angle})
      f((*v)[a]);
  }
  at = kBrakes;
  for (auto* v : {&s.inertia_y, &s.inertia_z, &s.inertia_x, &s.brake_force, &s.brake_ramp_time,
                  &s.handbrake_force, &s.handbrake_ramp_time})
    f(*v);
  // Single bytes and words mix from here on without padding, so the offsets are written out. Each
  // equals the previous offset plus the previous field's size: 1478 + 7 * 4 = 1506, then 1507,
  // 1511, 1515 and 1519.
  io.U8(1506, s.own_contact_coefficients);
  io.F32(1507, s.own_friction);
  io.F32(1511, s.own_bounce);
  io.S32(1515, s.traction_gear);
  io.U8(1519, s.abs);
  io.U8(1520, s.stability_assist);
  io.U8(1521, s.drive_mode_flag);
  io.F32(1522, s.visual_factor);
  io.U8(1526, s.occupant_protection);
  io.S32(1527, s.exhaust_particle);
  at = 1531;
  for (auto* v : {&s.exhaust_max_speed, &s.exhaust_low, &s.exhaust_high, &s.spare_value_a,
                  &s.spare_value_b, &s.spare_value_c, &s.spare_value_d})
    f(*v);
  io.U8(1559, s.own_bumps);
  at = 1560;
  for (auto* v : {&s.bump_a_max, &s.bump_a_min, &s.bump_b_max, &s.bump_b_min, &s.bump_height,
                  &s.engine_divisor, &s.engine_threshold, &s.engine_max_health, &s.engine_armour,
                  &s.min_power_factor, &s.smoke_health_1, &s.smoke_health_2, &s.smoke_max_speed})
    f(*v);
  io.S32(1612, s.smoke_particle_1);
  io.S32(1616, s.smoke_particle_2);
  at = 1620;
  for (auto* v : {&s.gearbox_divisor, &s.gearbox_threshold, &s.gearbox_max_health,
                  &s.gearbox_armour, &s.wheel_divisor, &s.wheel_threshold, &s.wheel_max_health,
                  &s.wheel_armour, &s.max_wobble, &s.wobble_health})
    f(*v);
  // These four values go to the separate record d, because they are stored as speeds and the car
  // keeps them as impulses; ReadCarSetup and WriteCarSetup convert between the two.
  at = kCarDamage;
  for (auto* v : {&d.speed_threshold, &d.minimum, &d.max_health, &d.factor}) f(*v);
  at = kPartDamage;
  for (auto* v : {&s.body_divisor,      &s.body_threshold, &s.body_armour,     &s.body_limit_x,
                  &s.body_limit_y,      &s.body_limit_z,   &s.bumper_divisor,  &s.bumper_threshold,
                  &s.bumper_max_health, &s.bumper_armour,  &s.bumper_limit_x,  &s.bumper_limit_y,
                  &s.bumper_limit_z,    &s.glass_divisor,  &s.glass_threshold, &s.glass_max_health,
                  &s.glass_armour,      &s.glass_limit_x,  &s.glass_limit_y,   &s.glass_limit_z,
                  &s.glass_crack_health})
    f(*v);
  io.Name(1760, s.crack_texture);
  io.Name(1776, s.crack_texture_alpha);
  at = 1792;
  for (auto* v :
       {&s.light_divisor,    &s.light_threshold,   &s.light_max_health,    &s.light_break_health,
        &s.light_armour,     &s.light_limit_x,     &s.light_limit_y,       &s.light_limit_z,
        &s.plate_divisor,    &s.plate_threshold,   &s.plate_max_health,    &s.plate_armour,
        &s.plate_limit_x,    &s.plate_limit_y,     &s.plate_limit_z,       &s.mirror_divisor,
        &s.mirror_threshold, &s.mirror_max_health, &s.mirror_armour,       &s.mirror_limit_x,
        &s.mirror_limit_y,   &s.mirror_limit_z,    &s.wing_divisor,        &s.wing_threshold,
        &s.wing_max_health,  &s.wing_armour,       &s.wing_limit_x,        &s.wing_limit_y,
        &s.wing_limit_z,     &s.door_divisor,      &s.door_threshold,      &s.door_max_health,
        &s.door_armour,      &s.door_limit_x,      &s.door_limit_y,        &s.door_limit_z,
        &s.roof_divisor,     &s.roof_threshold,    &s.roof_max_health,     &s.roof_armour,
        &s.roof_limit_x,     &s.roof_limit_y,      &s.roof_limit_z,        &s.wheelspin_start,
        &s.wheelspin_full,   &s.skid_rise_rate,    &s.load_rise_threshold, &s.load_fall_threshold,
        &s.load_rise_rate,   &s.load_fall_rate})
    f(*v);
  // Byte 1992, between the last float above and this block, is deliberately not visited: the
  // set-up has no field for it, and EncodeCarSetup writes it on its own.
  SoundBlock(io, kInsideBlock, s.inside, s.inside_names, false);
  SoundBlock(io, kOutsideBlock, s.outside, s.outside_names, true);
  // Fills the 32 bytes that SoundBlock passes over in the outside block: the name at 3171 + 48 =
  // 3219 and four floats from 3235 to 3250, right before band group 1 at 3251.
  io.Name(kOutsideBlock + 16 * kOutsideSimpleLoop, s.outside_names[kOutsideSimpleLoop]);
  at = kOutsideBlock + 64;
  for (auto* v : {&s.outside_simple_pitch_low, &s.outside_simple_pitch_high,
                  &s.outside_simple_fade_revs, &s.outside_simple_volume})
    f(*v);
}

}  // namespace

void DecodeCarSetup(std::span<const uint8_t> blob, S_car_setup& setup, S_setup_car_damage& damage) {
  C_blob_in in(blob);
  // Both outputs start from their defaults, so nothing of an earlier set-up survives. An empty
  // blob is no error here and gives all zeros; callers that need a full blob check the size
  // themselves, as C_car::ApplySetupChunk does.
  setup = S_car_setup{};
  damage = S_setup_car_damage{};
  Walk(in, setup, damage);
}

std::vector<uint8_t> EncodeCarSetup(const S_car_setup& setup, const S_setup_car_damage& damage,
                                    uint8_t sound_marker) {
  C_blob_out out;
  Walk(out, setup, damage);
  out.U8(kSoundMarker, sound_marker);
  return out.Take();
}

// Changes the car as well as the set-up: each call overwrites the four values in damage.body but
// leaves body_health alone. C_car::LoadLevels therefore copies damage.body after each blob, and
// C_car::ApplySetupChunk keeps a copy to put back if the vehicle refuses the set-up.
void ReadCarSetup(C_car& car, std::span<const uint8_t> blob, S_car_setup& setup) {
  S_setup_car_damage d;
  DecodeCarSetup(blob, setup, d);
  S_car_body_damage& b = car.damage.body;
  // Dividing by 3.6 turns km/h into m/s. With 36 km/h and 1000 kg the impulse is 36 * 1000 / 3.6 =
  // 10000 kg m/s. The mass must already be decoded at this point.
  b.body_divisor = d.speed_threshold * setup.mass / 3.6f;
  b.body_threshold = d.minimum * setup.mass / 3.6f;
  b.body_max_health = d.max_health;
  b.body_armour = d.factor;
}

std::vector<uint8_t> WriteCarSetup(const C_car& car, const S_car_setup& setup) {
  const S_car_body_damage& b = car.damage.body;
  S_setup_car_damage d;
  // Divides by the mass of the set-up passed in, so that must be the mass the car's impulses were
  // made with: 10000 * 3.6 / 1000 gives back 36 km/h. Without mass the two speeds keep their
  // default 0 instead of dividing by zero.
  if (setup.mass != 0.0f) {
    d.speed_threshold = b.body_divisor * 3.6f / setup.mass;
    d.minimum = b.body_threshold * 3.6f / setup.mass;
  }
  d.max_health = b.body_max_health;
  d.factor = b.body_armour;
  const uint8_t marker = (car.vehicle.features & kFeatureDetailedSounds) ? 0 : 1;
  return EncodeCarSetup(setup, d, marker);
}

// ---- vehicles.bin ----

namespace {

// The least an entry can occupy, 36 bytes, used to bound the entry count before the loop.
constexpr uint32_t kEntryFixedSize = 4 + kVehicleNameSize;  // size word and name

// Converts a to z only, independent of the locale. The model name given to FindVehicleLevels is
// compared as it stands, so it must already be in upper case to match.
std::string UpperName(ByteReader& r) {
  std::string name = r.FixedString(kVehicleNameSize);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

}  // namespace

E_vehicle_table_result FindVehicleLevels(std::span<const uint8_t> file, const std::string& model,
                                         std::vector<std::vector<uint8_t>>& levels) {
  ByteReader r(file);
  // A file too short for the version word is reported as a bad version, not as damaged.
  if (r.U32() != kVehicleTableVersion || !r.Ok()) return E_vehicle_table_result::kBadVersion;
  const uint32_t entries = r.U32();
  // Dividing what is left avoids the overflow that entries * 36 could have in 32 bits. With 100
  // bytes left, for example, a count of 3 is refused, as at most 2 entries fit.
  if (!r.Ok() || entries > r.Remaining() / kEntryFixedSize) return E_vehicle_table_result::kDamaged;
  std::vector<std::vector<uint8_t>> found;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t size = r.U32();
    if (!r.Ok() || size < kVehicleNameSize || size > r.Remaining())
      return E_vehicle_table_result::kDamaged;
    // Reads inside the entry are confined to its own size bytes, and r goes on with the next entry
    // whether this one matches or not. Bytes behind the last level are ignored.
    ByteReader entry = r.Sub(size);
    // A model that is not in the table ends in kOk with no levels, so callers must look at the
    // list as well. The inner counts and sizes of other models' entries are not checked.
    if (UpperName(entry) != model) continue;
    const uint32_t count = entry.U32();
    // Each level needs at least its 4-byte size word, which bounds the count. A level of size 0 is
    // accepted and becomes an empty blob.
    if (!entry.Ok() || count > entry.Remaining() / 4) return E_vehicle_table_result::kDamaged;
    for (uint32_t l = 0; l < count; ++l) {
      const uint32_t n = entry.U32();
      if (!entry.Ok() || n > entry.Remaining()) return E_vehicle_table_result::kDamaged;
      auto bytes = entry.Bytes(n);
      found.emplace_back(bytes.begin(), bytes.end());
    }
  }
  // Handed over only after the whole table has been walked, so damage in a later entry leaves
  // levels as it was. Blobs already in levels stay in front.
  for (auto& blob : found) levels.push_back(std::move(blob));
  return E_vehicle_table_result::kOk;
}

std::vector<uint8_t> WriteVehicleTable(const std::vector<S_vehicle_table_entry>& entries) {
  ByteWriter w;
  w.U32(kVehicleTableVersion);
  w.U32(static_cast<uint32_t>(entries.size()));
  for (const S_vehicle_table_entry& e : entries) {
    // The entry's size is not known yet, so a 0 holds its place until the levels are written.
    const size_t size_at = w.Size();
    w.U32(0);
    w.FixedString(e.name, kVehicleNameSize);
    w.U32(static_cast<uint32_t>(e.levels.size()));
    for (const std::vector<uint8_t>& blob : e.levels) {
      w.U32(static_cast<uint32_t>(blob.size()));
      w.Bytes(blob);
    }
    // The size leaves out its own 4 bytes, as the reader expects. An entry with one full level
    // gives 32 + 4 + 4 + 4381 = 4421.
    w.PatchU32(size_at, static_cast<uint32_t>(w.Size() - size_at - 4));
  }
  return w.Take();
}
