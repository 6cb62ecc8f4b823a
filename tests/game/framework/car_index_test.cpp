/*
 * Checks the lookup tables for cars and players against small tables built in memory, without game
 * data files. Helper functions turn records into bytes, the fixture feeds those bytes to the
 * parser, and the tests then query the one parsed object. A car id joins a table row with a
 * variant in its upper bits, so lookups must strip the variant before indexing. Row 0 doubles as
 * the "not found" answer, which is why name searches start at row 1.
 */
#include "game/framework/car_index.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/framework/table_writer.h"
#include "game/vehicle/car.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "tests/support/car_model.h"

namespace {

// Zeroes the whole record first, so numeric fields a test leaves alone match no mask. snprintf
// cuts long text and keeps a terminator, so this helper cannot produce a completely full field.
S_car_record Car(const char* name, const char* wreck = "", const char* effect = "",
                 const char* menu = "") {
  S_car_record c{};
  std::snprintf(c.name, sizeof(c.name), "%s", name);
  std::snprintf(c.wreck_model, sizeof(c.wreck_model), "%s", wreck);
  std::snprintf(c.effect_name, sizeof(c.effect_name), "%s", effect);
  std::snprintf(c.menu_name, sizeof(c.menu_name), "%s", menu);
  return c;
}

// Records are laid end to end with no separator; the parser finds the rows by their fixed size
// alone.
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& rec) {
  out.insert(out.end(), rec.begin(), rec.end());
}

// Row 0 placeholder, "car" (row 1), "truck" (row 2), "bus" (row 3).
class CarTables : public ::testing::Test {
protected:
  void SetUp() override {
    std::vector<uint8_t> bytes;
    Append(bytes, CarRecordBytes(Car("car")));  // placeholder: name searches skip it
    S_car_record car = Car("car", "car_wreck.y3d", "car_fx", "Car Deluxe");
    // Distinct values let a lookup that reads the wrong field show up. Groups are bit numbers (bit
    // 3 here), while the other bit fields are compared with masks.
    car.group_bits = 1u << 3;
    car.unlock_bits = 0x10;
    car.class_bits = 0x3;
    car.take_time = 4000;
    car.param = 77;
    car.flag_bits = 0x100;
    car.class_row = 12;
    Append(bytes, CarRecordBytes(car));
    // The capital T is deliberate test input: searches ignore case, but file names built from the
    // row keep it.
    S_car_record truck = Car("Truck", "truck_wreck.y3d", "truck_fx", "Big Truck");
    truck.group_bits = 1u << 3 | 1u << 4;
    truck.class_bits = 0x4;
    Append(bytes, CarRecordBytes(truck));
    // Has a class bit but no group bit, so it appears in mask lists and stays out of group lists.
    S_car_record bus = Car("bus");
    bus.class_bits = 0x1;
    Append(bytes, CarRecordBytes(bus));
    bytes.push_back(0xEE);  // a remainder is ignored
    t.ParseCarIndex(bytes);

    std::vector<uint8_t> players;
    Append(players, PlayerRecordBytes({"tommy.y3d", 0x1}));
    Append(players, PlayerRecordBytes({"Driver.y3d", 0x6}));
    t.ParsePlayerIndex(players);
  }

  C_game_tables t;
};

}  // namespace

TEST(CarId, MakeAndSplit) {
  // The variant sits from bit 24 up, and the row is cut to its low 16 bits: 0x12345 leaves 0x2345,
  // so a large row cannot spill into the bits above.
  EXPECT_EQ(MakeCarId(5, 2), 0x02000005u);
  EXPECT_EQ(MakeCarId(0x12345, 0, 1), 0x01002345u);
}

// Before anything is parsed, lookups still answer: a built-in record for any row, fixed defaults
// for values, and null for a wreck model.
TEST(CarTablesEmpty, BuiltInRecordAndOutOfRangeAnswers) {
  C_game_tables t;
  EXPECT_STREQ(t.GetCar(0).name, "none");
  EXPECT_STREQ(t.GetCar(7).menu_name, "Spatny c|p-index.def");
  EXPECT_STREQ(t.GetCarModel(0), "Car out of range");
  EXPECT_EQ(t.FindCar("none"), 0u);
  EXPECT_EQ(t.GetWreckModel("car"), nullptr);
  EXPECT_EQ(t.GetCarTime("car"), 15000u);
  EXPECT_STREQ(t.GetPlayerModel(0), "");
  char buf[40];
  EXPECT_FALSE(t.GetCarModelFile(0, buf, sizeof(buf), false));
  // The stale 9 shows that a listing clears the caller's vector even when nothing matches.
  std::vector<uint32_t> list = {9};
  EXPECT_EQ(t.ListCars(3, list), 0u);
  EXPECT_TRUE(list.empty());
}

TEST_F(CarTables, LookupsByIdAndName) {
  EXPECT_EQ(t.CarCount(), 4u);
  EXPECT_EQ(t.PlayerCount(), 2u);
  EXPECT_EQ(t.GetCar(MakeCarId(1, 3)).class_row, 12u);
  // With rows 0 to 3 loaded, an out-of-range row falls back to the parsed row 0, no longer to the
  // built-in record. GetCarModel differs: it returns the menu name, or an error text for a bad
  // row.
  EXPECT_STREQ(t.GetCar(99).name, "car");  // row 0
  EXPECT_STREQ(t.GetCarModel(MakeCarId(2, 1)), "Big Truck");
  EXPECT_STREQ(t.GetCarModel(4), "Car out of range");

  // Names must match whole and without regard to case. "car" gives row 1 although row 0 bears the
  // same name, and FindCar does not strip an "FMV" prefix, unlike the model lookups below.
  struct NameCase {
    const char* name;
    uint32_t row;
  } names[] = {{"car", 1},    {"CAR", 1}, {"truck", 2}, {"bus", 3},
               {"FMVcar", 0}, {"ca", 0},  {"", 0},      {nullptr, 0}};
  for (const auto& c : names) EXPECT_EQ(t.FindCar(c.name), c.row) << (c.name ? c.name : "(null)");
  EXPECT_EQ(t.CarIdByName("truck", 2), MakeCarId(2, 2));

  EXPECT_STREQ(t.GetWreckModel("car"), "car_wreck.y3d");
  EXPECT_STREQ(t.GetWreckModel("FMVcar"), "car_wreck.y3d");
  EXPECT_STREQ(t.FindCarByModel("FMVTRUCK"), "truck_fx");
  EXPECT_EQ(t.GetWreckModel("plane"), nullptr);
  EXPECT_EQ(t.GetCarParam("car"), 77u);
  EXPECT_EQ(t.GetCarParam("plane"), 0u);
  EXPECT_EQ(t.GetCarTime("CAR"), 4000u);
  EXPECT_EQ(t.GetBreakInTime("plane"), 15000u);
  EXPECT_EQ(t.GetCarMaskB(MakeCarId(2, 1)), 0x4u);
  EXPECT_EQ(t.GetCarClassMask(9), 0u);

  EXPECT_TRUE(t.TestCarFlagsA(1, 0x10));
  EXPECT_FALSE(t.TestCarFlagsA(1, 0x20));
  EXPECT_TRUE(t.TestCarFlagsB(MakeCarId(1, 4), 0x2));
  EXPECT_TRUE(t.TestCarFlagsC(1, 0x100));
  EXPECT_FALSE(t.TestCarFlagsC(9, 0xFFFFFFFF));
}

// A model file is named after the car plus two digits, the last being the variant. Going from name
// to id drops the directory, with either slash, and the extension.
TEST_F(CarTables, FileNamesAndModelFiles) {
  struct Case {
    const char* file;
    // Variants run from 0 to 4, so car07 falls back to 0. The variant is reported even when no row
    // matches: plane01 gives row 0 and variant 1.
    uint32_t row, variant;
  } cases[] = {
      {"models\\car02.y3d", 1, 2},
      {"car07.y3d", 1, 0},
      {"a\\b\\truck04.y3d", 2, 4},
      {"models/bus01.y3d", 3, 1},
      {"ca1.y3d", 0, 1},
      {"car0.y3d", 0, 0},
      {"plane01.y3d", 0, 1},
      {"", 0, 0},
      {"car0123456789012345678901234567890.y3d", 0, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so an expected 0 proves that the call wrote it.
    uint32_t v = 99;
    EXPECT_EQ(t.CarIndexFromFileName(c.file, &v), c.row) << c.file;
    EXPECT_EQ(v, c.variant) << c.file;
  }
  EXPECT_EQ(t.CarIdOfModelFile("models\\truck03.y3d"), MakeCarId(2, 3));
  EXPECT_EQ(t.CarIdOfModelFile(nullptr), 0u);

  // A car actor's id comes from its model frame's file name.
  C_car car;
  EXPECT_EQ(t.CarIdOfActor(&car), 0u);  // no frame yet
  EXPECT_EQ(t.CarIdOfActor(nullptr), 0u);
  Y3D_model* model = static_cast<Y3D_model*>(Y3DGetDriver()->CreateFrame(Y3DFRAME_MODEL));
  model->SetFileName("models\\truck03.y3d");
  fixtures::AddCarMarkers(model);
  ASSERT_TRUE(car.SetFrame(model));
  car.SetOwnsFrame(1);
  EXPECT_EQ(t.CarIdOfActor(&car), MakeCarId(2, 3));

  char buf[40];
  // The last argument sets the tens digit: variant 3 gives "car13" with true and "car03" with
  // false.
  ASSERT_TRUE(t.GetCarModelFile(MakeCarId(1, 3), buf, sizeof(buf), true));
  EXPECT_STREQ(buf, "car13.y3d");
  ASSERT_TRUE(t.GetCarModelFile(MakeCarId(2, 0), buf, sizeof(buf), false));
  EXPECT_STREQ(buf, "Truck00.y3d");
  // "car03.y3d" needs 10 bytes with its terminator, so a 5-byte buffer is refused.
  EXPECT_FALSE(t.GetCarModelFile(MakeCarId(1, 3), buf, 5, false));
  EXPECT_FALSE(t.GetCarModelFile(4, buf, sizeof(buf), false));

  uint32_t index = 9, middle = 9, variant = 9;
  EXPECT_TRUE(t.SplitCarId(MakeCarId(2, 4), &index, &middle, &variant));
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(middle, 0u);
  EXPECT_EQ(variant, 4u);
  // Outputs may be null. Variant 5 is out of range and becomes 0, yet the call succeeds because
  // row 2 exists; only a bad row makes it fail, and then the outputs are zeroed.
  EXPECT_TRUE(t.SplitCarId(MakeCarId(2, 5), &index, nullptr, &variant));
  EXPECT_EQ(variant, 0u);
  EXPECT_FALSE(t.SplitCarId(MakeCarId(7, 1), &index, &middle, &variant));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(variant, 0u);
}

TEST_F(CarTables, ListsFilterByBitsAndSets) {
  std::vector<uint32_t> out;
  EXPECT_EQ(t.ListCars(3, out), 2u);
  EXPECT_EQ(out, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(t.ListCars(35, out), 2u);  // bit mod 32
  S_bit_sets sets{};
  // A set holds one bit per row, so this admits row 2 only. It narrows the group match {1, 2} to
  // {2}, and leaves nothing of the class match {1, 3}.
  sets[0] = 1u << 2;
  EXPECT_EQ(t.ListCars(3, out, &sets), 1u);
  EXPECT_EQ(out, (std::vector<uint32_t>{2}));
  EXPECT_EQ(t.ListCarsByMask(0x1, out), 2u);
  EXPECT_EQ(out, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(t.ListCarsByClass(0x1, out, &sets), 0u);

  EXPECT_STREQ(t.GetPlayerModel(1), "Driver.y3d");
  EXPECT_STREQ(t.GetPlayerModel(2), "");
  EXPECT_EQ(t.GetPlayerValue("driver.Y3D"), 0x6u);
  EXPECT_EQ(t.GetPlayerValue("nobody"), 0u);
  // Unlike cars, player row 0 is a real entry. Mask 0x2 meets only 0x6 in row 1, while 0x7 meets
  // both rows.
  EXPECT_EQ(t.ListPlayers(0x2, out), 1u);
  EXPECT_EQ(out, (std::vector<uint32_t>{1}));
  EXPECT_EQ(t.CollectPlayerIndex(0x7, out), 2u);
}

TEST_F(CarTables, UnterminatedNamesAreKeptWhole) {
  // Row 1 is all 'x': every text field full.
  std::vector<uint8_t> bytes(2 * kCarRecordSize, 'x');
  std::fill(bytes.begin(), bytes.begin() + kCarRecordSize, 0);
  // Parsing again replaces the rows loaded by SetUp. The text must gain a terminator on the way
  // in, or strlen would run on into the next field.
  t.ParseCarIndex(bytes);
  EXPECT_EQ(std::strlen(t.GetCar(1).name), 32u);
  EXPECT_EQ(std::strlen(t.GetCarModel(1)), 32u);
  EXPECT_EQ(t.FindCar(std::string(32, 'x').c_str()), 1u);
  char buf[64];
  EXPECT_TRUE(t.GetCarModelFile(1, buf, sizeof(buf), false));
  // The six extra characters are the two digits and ".y3d".
  EXPECT_EQ(std::strlen(buf), 32u + 6u);
}

TEST_F(CarTables, EncyclopediaValuesAndValidation) {
  S_car_info none{}, info{};
  // Word 42 is the variant count, word 44 the mask ListCarInfo tests, and words 45 to 49 hold one
  // value per variant.
  info.words[42] = 3;  // variants
  info.words[44] = 0x2000000;
  for (uint32_t v = 0; v < 5; ++v) info.words[45 + v] = 100 + v;
  std::vector<uint8_t> bytes;
  Append(bytes, CarInfoBytes(none));
  Append(bytes, CarInfoBytes(info));
  t.ParseCarInfo(bytes);

  EXPECT_EQ(t.GetCarInfo(5), nullptr);
  ASSERT_NE(t.GetCarInfo(MakeCarId(1, 2)), nullptr);
  // The link is the variant count less one, 3 - 1 = 2, and a count of 0 stays 0 instead of
  // wrapping round.
  EXPECT_EQ(t.GetCarInfoLink(1), 2u);
  EXPECT_EQ(t.GetCarInfoLink(0), 0u);  // variant count 0
  EXPECT_EQ(t.GetCarInfoLink(2), 0u);  // no record
  // A non-zero variant argument wins over the one in the id; 0 means use the id's. Variants above
  // 4 read slot 0. The count of 3 does not limit this lookup, so variant 4 still gives 104.
  struct ValueCase {
    uint32_t id, variant, value;
  } values[] = {{MakeCarId(1, 0), 0, 100}, {MakeCarId(1, 2), 0, 102}, {MakeCarId(1, 2), 4, 104},
                {MakeCarId(1, 7), 0, 100}, {MakeCarId(1, 0), 5, 100}, {MakeCarId(2, 1), 1, 0}};
  for (const auto& c : values)
    EXPECT_EQ(t.GetCarInfoValue(c.id, c.variant), c.value) << std::hex << c.id;
  std::vector<uint32_t> out;
  EXPECT_EQ(t.ListCarInfo(0x2000000, out), 1u);
  EXPECT_EQ(out, (std::vector<uint32_t>{1}));

  // Validation clears an id whose row does not exist, and drops only the variant when it is not
  // below the count: with 3 variants, 2 is kept and 3 becomes 0.
  struct IdCase {
    uint32_t in, out;
  } ids[] = {{0, 0},
             {MakeCarId(9, 1), 0},
             {MakeCarId(1, 2), MakeCarId(1, 2)},
             {MakeCarId(1, 3), 1},
             {MakeCarId(2, 1), 2},  // no record: variant count 0
             {MakeCarId(1, 0), 1}};
  for (const auto& c : ids) {
    uint32_t id = c.in;
    t.ValidateCarId(id);
    EXPECT_EQ(id, c.out) << std::hex << c.in;
  }
}
