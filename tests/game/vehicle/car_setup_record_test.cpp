// The level blob and the vehicle table.
#include "game/vehicle/car_setup_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/vehicle/car.h"
#include "platform/bytes.h"
#include "tests/support/data_fixtures.h"

namespace {

float F32At(const std::vector<uint8_t>& blob, uint32_t at) {
  ByteReader r(blob.data() + at, 4);
  return r.F32();
}
// The string ends at the first zero byte, not at the end of the 16-byte field, so an unterminated
// name would run on into the next field.
std::string NameAt(const std::vector<uint8_t>& blob, uint32_t at) {
  return std::string(reinterpret_cast<const char*>(blob.data() + at));
}

// The offsets of every name field of the blob: the two crack textures, the
// inside block's 40 names and the outside block's 41.
std::vector<uint32_t> NameOffsets() {
  std::vector<uint32_t> out = {1760, 1776};
  for (uint32_t base : {1993u, 3171u}) {
    const bool outside = base == 3171;
    // The outside block has a fourth name and 16 more bytes before its first band group, so the
    // later inside fields sit 32 bytes closer to their base: the first band name is at 3171 + 80 =
    // 3251 outside and at 1993 + 80 - 32 = 2041 inside.
    const uint32_t shift = outside ? 0 : 32;
    for (uint32_t i = 0; i < (outside ? 4u : 3u); ++i) out.push_back(base + 16 * i);
    // The strides leave no gap between the groups: 80 + 5 * 49 = 325, 325 + 5 * 49 = 570 and 570 +
    // 5 * 48 = 810.
    for (uint32_t group : {80u, 325u, 570u})
      for (uint32_t b = 0; b < 5; ++b)
        out.push_back(base + group - shift + (group == 570 ? 48 : 49) * b);
    out.push_back(base + 810 - shift);
    out.push_back(base + 834 - shift);
    for (uint32_t i = 0; i < 10; ++i) out.push_back(base + 870 - shift + 16 * i);
    // A step of 37 bytes holds two 16-byte names, a float bound and a skip byte: inside, the first
    // bound is at 2991 + 32 = 3023 and its skip byte at 3027.
    for (uint32_t k = 0; k < 4; ++k)
      for (uint32_t ab = 0; ab < 2; ++ab) out.push_back(base + 1030 - shift + 37 * k + 16 * ab);
    out.push_back(base + 1178 - shift);
    out.push_back(base + 1194 - shift);
  }
  return out;
}

// A blob of random bytes below 0x7F (so that no float is a NaN) whose name
// fields hold short names.
std::vector<uint8_t> RandomBlob(uint32_t seed) {
  fixtures::Lcg rng(seed);
  std::vector<uint8_t> blob(kCarSetupBlobSize);
  // With no byte above 0x7E a float's exponent reaches at most 252, short of the 255 of a NaN. A
  // NaN differs even from itself and would upset the comparison of decoded records.
  for (uint8_t& b : blob) b = static_cast<uint8_t>(rng.Below(0x7F));
  int n = 0;
  for (uint32_t at : NameOffsets()) {
    // Clearing the whole field first gives the name its terminator and zero padding; the longest,
    // such as n82, takes three of the 16 bytes.
    std::memset(blob.data() + at, 0, kSetupNameSize);
    const std::string name = "n" + std::to_string(n++);
    std::memcpy(blob.data() + at, name.data(), name.size());
  }
  return blob;
}

}  // namespace

TEST(CarSetupBlob, FieldsSitAtTheirOffsets) {
  S_car_setup s;
  S_setup_car_damage d;
  // The field values differ from one another, so swapped fields show up as a mismatch, and halves
  // are exact in binary, so the floats can be compared for equality.
  s.mass = 1.5f;
  s.gear_count = 2.5f;
  s.downshift_percent[10] = 3.5f;
  s.fuel_consumption = 4.5f;
  s.tyre_key[1] = -2;
  s.set1_roll_coefficient[0] = 5.5f;  // the ninth float of grip set 1
  s.set2_peak_force[0] = 6.5f;
  s.driven[0] = 7;
  s.handbrake[9] = 8;
  s.skid_full_angle[9] = 9.5f;
  s.own_friction = 10.5f;
  s.traction_gear = 11;
  s.exhaust_particle = 12;
  s.own_bumps = 13;
  s.smoke_particle_2 = 14;
  s.wobble_health = 15.5f;
  d.speed_threshold = 16.5f;
  d.factor = 17.5f;
  s.glass_crack_health = 18.5f;
  std::strcpy(s.crack_texture_alpha, "crack+.bmp");
  s.load_fall_rate = 19.5f;
  std::strcpy(s.inside_names[kSoundFailedStart], "fail");
  std::strcpy(s.inside_names[kSoundBandGroup1], "band");
  s.inside.in_gear_only_1[0] = 20;
  s.inside.band_group_3.pitch_low[0] = 21.5f;
  s.inside.collision_bound[0] = 22.5f;
  s.inside.collision_skip[0] = 23;
  std::strcpy(s.inside_names[kSoundDoorCloses], "shut");
  std::strcpy(s.outside_names[kOutsideSimpleLoop], "loop");
  s.outside_simple_volume = 24.5f;
  // OutsideName turns an inside index into an outside one. The simple loop at 3219 comes first
  // outside, which makes this band name the fifth there but the fourth inside.
  std::strcpy(s.outside_names[OutsideName(kSoundBandGroup1)], "oband");
  s.outside.idle_volume = 25.5f;
  std::strcpy(s.outside_names[OutsideName(kSoundDoorCloses)], "oshut");

  const std::vector<uint8_t> b = EncodeCarSetup(s, d, 1);
  // The last name starts at 4365 and takes 16 bytes. A wrong size has to stop the test here,
  // before the reads below leave the blob.
  ASSERT_EQ(b.size(), 4381u);
  const struct {
    uint32_t at;
    float value;
  } floats[] = {{0, 1.5f},     {76, 2.5f},    {208, 3.5f},   {284, 4.5f},        {340, 5.5f},
                {344, 6.5f},   {1474, 9.5f},  {1507, 10.5f}, {1656, 15.5f},      {1660, 16.5f},
                {1672, 17.5f}, {1756, 18.5f}, {1988, 19.5f}, {2531 + 16, 21.5f}, {3023, 22.5f},
                {3247, 24.5f}, {4001, 25.5f}};
  for (const auto& f : floats) EXPECT_EQ(F32At(b, f.at), f.value) << f.at;
  const struct {
    uint32_t at;
    uint8_t value;
  } bytes[] = {{423, 0xFE}, {384, 7},   {1457, 8},  {1515, 11}, {1527, 12},
               {1559, 13},  {1616, 14}, {2089, 20}, {3027, 23}, {1992, 1}};
  for (const auto& v : bytes) EXPECT_EQ(b[v.at], v.value) << v.at;
  const struct {
    uint32_t at;
    const char* name;
  } names[] = {{1776, "crack+.bmp"}, {2025, "fail"},  {2041, "band"}, {3155, "shut"},
               {3219, "loop"},       {3251, "oband"}, {4365, "oshut"}};
  for (const auto& n : names) EXPECT_EQ(NameAt(b, n.at), n.name) << n.at;
}

TEST(CarSetupBlob, EveryFieldRoundTripsAndTheMarkerIsIgnored) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::vector<uint8_t> blob = RandomBlob(seed);
    S_car_setup s;
    S_setup_car_damage d;
    DecodeCarSetup(blob, s, d);
    // Neither decoded record holds the marker, so it is handed back from the original blob to make
    // byte 1992 match as well.
    const std::vector<uint8_t> again = EncodeCarSetup(s, d, blob[1992]);
    // Every byte is a field: the blob comes back whole, names included.
    EXPECT_EQ(again, blob);
    S_car_setup s2;
    S_setup_car_damage d2;
    std::vector<uint8_t> marked = again;
    marked[1992] ^= 1;
    DecodeCarSetup(marked, s2, d2);
    EXPECT_TRUE(s2 == s);
    EXPECT_EQ(d2, d);
  }
  // The 81 sound names come back in their order.
  S_car_setup s;
  S_setup_car_damage d;
  DecodeCarSetup(RandomBlob(4), s, d);
  EXPECT_STREQ(s.inside_names[0], "n2");  // after the two crack textures
  EXPECT_STREQ(s.inside_names[39], "n41");
  // Numbers follow file order: n0 and n1 are the textures, n2 to n41 the inside names and n42 to
  // n82 the outside ones, whose fourth, n45, is the simple loop.
  EXPECT_STREQ(s.outside_names[0], "n42");
  EXPECT_STREQ(s.outside_names[kOutsideSimpleLoop], "n45");
  EXPECT_STREQ(s.outside_names[40], "n82");
}

TEST(CarSetupBlob, ShortBlobsReadZerosAndLongNamesStopAtTheirField) {
  std::vector<uint8_t> blob = RandomBlob(5);
  std::memset(blob.data() + 1760, 'x', 16);  // no terminator
  S_car_setup full, shorter;
  S_setup_car_damage d;
  DecodeCarSetup(blob, full, d);
  // The decoder keeps the last of the 16 bytes for a terminator, so 15 characters survive and the
  // name does not run into the field at 1776.
  EXPECT_EQ(std::strlen(full.crack_texture), 15u);
  // 292 bytes end right after the float at 288, so the cut falls between two fields.
  blob.resize(292);
  DecodeCarSetup(blob, shorter, d);
  EXPECT_EQ(shorter.mass, full.mass);
  EXPECT_EQ(shorter.spring_rate[0], full.spring_rate[0]);  // offset 288
  // The full blob must have a value here, or the zero below would prove nothing about the cut.
  EXPECT_NE(full.travel_length[0], 0.0f);
  EXPECT_EQ(shorter.travel_length[0], 0.0f);  // offset 292, past the end
  EXPECT_EQ(shorter.outside_names[40][0], 0);
  // The record still holds values from the previous decode; an empty blob has to overwrite them
  // all with zeros.
  DecodeCarSetup({}, shorter, d);
  EXPECT_TRUE(shorter == S_car_setup{});
}

TEST(CarSetupBlob, TheCarsDamageSpeedsTurnIntoImpulsesWithTheBlobsMass) {
  C_car car;
  S_car_setup s;
  s.mass = 1000.0f;
  S_setup_car_damage d{36.0f, 18.0f, 80.0f, 25.0f};
  S_car_setup read;
  // Speeds are divided by 3.6 and multiplied by the mass: 36 / 3.6 * 1000 = 10000 for the divisor
  // and 18 / 3.6 * 1000 = 5000 for the threshold.
  ReadCarSetup(car, EncodeCarSetup(s, d, 0), read);
  EXPECT_EQ(read.mass, 1000.0f);
  EXPECT_EQ(car.damage.body.body_divisor, 10000.0f);
  EXPECT_EQ(car.damage.body.body_threshold, 5000.0f);
  EXPECT_EQ(car.damage.body.body_max_health, 80.0f);
  EXPECT_EQ(car.damage.body.body_armour, 25.0f);

  // WriteCarSetup is the inverse, with the marker from the vehicle's features.
  std::vector<uint8_t> blob = WriteCarSetup(car, read);
  EXPECT_EQ(F32At(blob, 1660), 36.0f);
  EXPECT_EQ(F32At(blob, 1664), 18.0f);
  EXPECT_EQ(blob[1992], 0);
  // The marker is the opposite of the feature bit: 0 while detailed sounds are on, 1 once the bit
  // is cleared.
  car.vehicle.features &= ~kFeatureDetailedSounds;
  EXPECT_EQ(WriteCarSetup(car, read)[1992], 1);
  // Without a mass the speeds are written as 0, not divided by it.
  read.mass = 0.0f;
  blob = WriteCarSetup(car, read);
  EXPECT_EQ(F32At(blob, 1660), 0.0f);
}

// ---- vehicles.bin ----

namespace {

// The mass is the float at offset 0, so it serves as a tag that tells which level came back.
std::vector<uint8_t> Level(float mass) {
  S_car_setup s;
  s.mass = mass;
  return EncodeCarSetup(s, {}, 0);
}

}  // namespace

TEST(VehicleTable, EveryEntryOfTheModelGivesItsLevelsInFileOrder) {
  const std::vector<uint8_t> file = WriteVehicleTable(
      {{"sedan", {Level(1), Level(2)}}, {"VAN", {Level(3)}}, {"Sedan", {Level(4)}}});
  std::vector<std::vector<uint8_t>> levels;
  ASSERT_EQ(FindVehicleLevels(file, "SEDAN", levels), E_vehicle_table_result::kOk);
  ASSERT_EQ(levels.size(), 3u);
  const float masses[] = {1, 2, 4};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(F32At(levels[i], 0), masses[i]) << i;
  levels.clear();
  EXPECT_EQ(FindVehicleLevels(file, "sedan", levels), E_vehicle_table_result::kOk);
  EXPECT_TRUE(levels.empty());  // the car's name is upper case already
  // A model that is not in the table is no error: the result is kOk with an empty list.
  EXPECT_EQ(FindVehicleLevels(file, "TRUCK", levels), E_vehicle_table_result::kOk);
  EXPECT_TRUE(levels.empty());
}

TEST(VehicleTable, DamagedFilesGiveNothing) {
  const std::vector<uint8_t> good =
      WriteVehicleTable({{"A", {Level(1)}}, {"SEDAN", {Level(2), Level(3)}}});
  // Before it lie the version and model count (8 bytes), then the first entry's size word, 32-byte
  // name, level count, blob size and blob. From the size word, the level count is 36 bytes on and
  // the first blob size 40.
  const size_t second = 8 + 4 + 32 + 4 + 4 + kCarSetupBlobSize;  // the second entry's size word
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    E_vehicle_table_result result;
  };
  const Case cases[] = {
      {"another version", 0, 2, E_vehicle_table_result::kBadVersion},
      {"a model count past the end", 4, 3, E_vehicle_table_result::kDamaged},
      {"an entry size below its name", 8, 31, E_vehicle_table_result::kDamaged},
      {"an entry size past the end", second, 0x7FFFFFFF, E_vehicle_table_result::kDamaged},
      {"a level count past the entry", second + 36, 3, E_vehicle_table_result::kDamaged},
      {"a blob size past the entry", second + 40, kCarSetupBlobSize * 3,
       E_vehicle_table_result::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    std::vector<std::vector<uint8_t>> levels;
    EXPECT_EQ(FindVehicleLevels(bad, "SEDAN", levels), c.result);
    // The list stays empty even when the damage comes after sound levels: with a model count of 3,
    // both SEDAN levels precede the failure.
    EXPECT_TRUE(levels.empty());
  }
  std::vector<std::vector<uint8_t>> levels;
  // The cuts leave no version, half a model count, and a last blob that is one byte short.
  for (size_t cut : {size_t{0}, size_t{6}, good.size() - 1}) {
    EXPECT_NE(FindVehicleLevels(std::span(good.data(), cut), "SEDAN", levels),
              E_vehicle_table_result::kOk)
        << cut;
    EXPECT_TRUE(levels.empty());
  }
  // An entry of another model is skipped by its size without reading it.
  std::vector<uint8_t> skipped = good;
  skipped[8 + 4 + 32] = 0xFF;  // A's level count: never read
  EXPECT_EQ(FindVehicleLevels(skipped, "SEDAN", levels), E_vehicle_table_result::kOk);
  EXPECT_EQ(levels.size(), 2u);
}
