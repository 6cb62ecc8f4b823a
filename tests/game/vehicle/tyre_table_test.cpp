// The tyre table: tyres.bin written by the game's writer (or cut and lied
// about) into the data root, read with LoadTyres.
#include "game/vehicle/tyre_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "tests/support/archive_dir.h"

namespace {

// A curve block whose floats are 1..18 (group 2 adds 9).
S_tyre_curve_block Block(uint32_t material) {
  S_tyre_curve_block b;
  b.material = material;
  for (uint32_t i = 0; i < kTyreCurveBlockFloats; ++i) b.values[i] = static_cast<float>(i + 1);
  return b;
}

S_tyre_file_type Type(const char* name, uint32_t key, std::vector<uint32_t> materials) {
  S_tyre_file_type t;
  t.name = name;
  t.key = key;
  for (uint32_t m : materials) t.curves.push_back(Block(m));
  return t;
}

class TyreTable : public fixtures::DataRootTest {
protected:
  void TearDown() override {
    FreeTyreTable();
    DataRootTest::TearDown();
  }
  bool Load(const std::vector<uint8_t>& file) {
    Write(kTyreTableFile, file);
    return LoadTyres();
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const S_tyre_type& t : g_tyre_table) out.push_back(t.name);
    return out;
  }
};

}  // namespace

TEST_F(TyreTable, EntryZeroIsAlwaysUserAndALaterKeyWins) {
  EXPECT_FALSE(LoadTyres());  // no file
  EXPECT_EQ(Names(), std::vector<std::string>{"user"});

  ASSERT_TRUE(Load(WriteTyreTable({})));  // T = 0
  EXPECT_EQ(Names(), std::vector<std::string>{"user"});
  EXPECT_EQ(FindTyreType(0), 0);

  ASSERT_TRUE(Load(
      WriteTyreTable({Type("street", 7, {1, 2, 1}), Type("slick", 7, {}), Type("zero", 0, {3})})));
  EXPECT_EQ(Names(), (std::vector<std::string>{"user", "street", "slick", "zero"}));
  EXPECT_EQ(FindTyreType(7), 2);  // the later of the two
  EXPECT_EQ(FindTyreType(0), 3);  // a file type with key 0 hides "user"
  EXPECT_EQ(FindTyreType(8), -1);
  // Curves are found from the last; a type without curves finds none; "user" never.
  EXPECT_EQ(FindTyreCurve(1, 1), 2);
  EXPECT_EQ(FindTyreCurve(1, 2), 1);
  EXPECT_EQ(FindTyreCurve(1, 5), -1);
  EXPECT_EQ(FindTyreCurve(2, 1), -1);
  EXPECT_TRUE(g_tyre_table[2].curves.empty());
  EXPECT_EQ(FindTyreCurve(0, 0), -1);
  EXPECT_EQ(FindTyreCurve(9, 1), -1);
}

TEST_F(TyreTable, CurvesConvertTheirUnitsWhateverTheBlockSize) {
  S_tyre_curve c;
  c.material = 4;
  const S_tyre_curve_block b = Block(4);
  ConvertTyreCurve(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.values), 72), c);
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE(g);
    const S_tyre_grip& s = c.set[g];
    const float base = 9.0f * static_cast<float>(g);
    EXPECT_EQ(s.peak_force, (base + 1) * 1000.0f);
    EXPECT_EQ(s.peak_angle, (base + 2) * 0.01745328f);
    EXPECT_EQ(s.scale, base + 3);
    EXPECT_EQ(s.spin_span, base + 4);
    EXPECT_EQ(s.grip1_low, base + 5);
    EXPECT_EQ(s.grip1_high, base + 6);
    EXPECT_EQ(s.grip1_span, 1.0f);
    EXPECT_EQ(s.grip2_low, base + 7);
    EXPECT_EQ(s.grip2_high, base + 8);
    EXPECT_EQ(s.roll_coefficient, base + 9);
    // The blend gives the second value at 0 and the first at 1.
    EXPECT_EQ(s.Grip1(0.0f), s.grip1_high);
    EXPECT_EQ(s.Grip1(1.0f), s.grip1_low);
    EXPECT_EQ(s.Grip2(0.0f), s.grip2_high);
    EXPECT_EQ(s.Grip2(1.0f), s.grip2_low);
  }

  // The same curve in a block of 72 bytes, of 80 (8 more bytes skipped) and
  // of 20 (the missing floats are 0).
  for (uint32_t n : {72u, 80u, 20u}) {
    SCOPED_TRACE(n);
    ByteWriter w;
    w.U32(1);
    w.U32(1);
    w.U32(0);
    w.FixedString("t", 32);
    w.U32(5);
    w.U32(2);
    for (uint32_t m : {4u, 6u}) {
      w.U32(m);
      w.U32(n);
      std::vector<uint8_t> block(n, 0xEE);
      std::memcpy(block.data(), Block(m).values, std::min<size_t>(n, 72));
      w.Bytes(block);
    }
    ASSERT_TRUE(Load(w.Take()));
    ASSERT_EQ(g_tyre_table.size(), 2u);
    ASSERT_EQ(g_tyre_table[1].curves.size(), 2u);
    EXPECT_EQ(g_tyre_table[1].curves[1].material, 6u);
    if (n >= 72) {
      EXPECT_EQ(g_tyre_table[1].curves[0], c);
    } else {
      EXPECT_EQ(g_tyre_table[1].curves[0].set[0].peak_force, 1000.0f);
      EXPECT_EQ(g_tyre_table[1].curves[0].set[0].roll_coefficient, 0.0f);  // float 9 is missing
      EXPECT_EQ(g_tyre_table[1].curves[0].set[1].peak_force, 0.0f);
    }
  }
}

TEST_F(TyreTable, DamagedFilesLeaveOnlyUser) {
  const std::vector<uint8_t> good = WriteTyreTable({Type("a", 1, {1, 2}), Type("b", 2, {3})});
  ASSERT_TRUE(Load(good));
  ASSERT_EQ(g_tyre_table.size(), 3u);
  // The first type's curve count sits at 8 + 40, its first block size at 8 + 44 + 4.
  struct Case {
    const char* what;
    size_t at;  // where a u32 is replaced, or the new size when cut
    uint32_t value;
    bool cut;
  };
  const Case cases[] = {
      {"another version", 0, 2, false},
      {"a type count past the end", 4, 1000, false},
      {"a curve count past the end", 48, 0x40000000, false},
      {"a block size past the end", 56, 0xFFFFFFF0, false},
      {"cut inside a block", good.size() - 10, 0, true},
      {"cut inside a type record", 30, 0, true},
      {"cut before the count", 6, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    if (c.cut) {
      bad.resize(c.at);
    } else {
      for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    }
    ASSERT_TRUE(Load(good));
    EXPECT_FALSE(Load(bad));
    EXPECT_EQ(Names(), std::vector<std::string>{"user"});
  }
}

TEST_F(TyreTable, UnterminatedNamesStopAtTheirField) {
  ASSERT_TRUE(Load(WriteTyreTable({Type(std::string(40, 'x').c_str(), 3, {})})));
  ASSERT_EQ(g_tyre_table.size(), 2u);
  EXPECT_EQ(std::strlen(g_tyre_table[1].name), 31u);
}
