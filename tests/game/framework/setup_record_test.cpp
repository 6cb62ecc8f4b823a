/*
 * Pins the byte image of the setup record: field offsets, a round trip through ToBytes and
 * FromBytes, and the length and version checks of IsSetupRecordValid. Moving a field breaks the
 * offset test even if the round trip still works.
 */
#include "game/framework/setup_record.h"

#include <gtest/gtest.h>

TEST(SetupRecord, DefaultsLayOutAtTheirOffsets) {
  auto bytes = DefaultSetupRecord().ToBytes();
  EXPECT_EQ(bytes[0], 20);
  // Fields are little-endian and unaligned, so the value is put together from bytes: 800 is
  // 0x0320, stored as 0x20, 0x03.
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 800);
  EXPECT_EQ(bytes[6] | bytes[7] << 8, 600);
  EXPECT_EQ(bytes[10], 32);
  EXPECT_EQ(bytes[22], 1);  // hw_tnl
  EXPECT_EQ(bytes[26], 1);  // lightmap_truecolor
  EXPECT_EQ(bytes[30], 1);  // no_eax
  EXPECT_EQ(bytes[33], 1);  // speakers
  EXPECT_EQ(bytes[38], 1);  // wbuffer
  // 1.0f as little-endian IEEE 754 bytes.
  const uint8_t one_f32[] = {0x00, 0x00, 0x80, 0x3f};
  EXPECT_TRUE(std::equal(one_f32, one_f32 + 4, bytes.begin() + 39));
  EXPECT_EQ(bytes[47], 2);
  EXPECT_EQ(bytes[55], 3);
  EXPECT_EQ(bytes[59], 2);
}

TEST(SetupRecord, RoundTripsAndRefusesOtherSizes) {
  S_setup_record r = DefaultSetupRecord();
  r.width = 1024;
  r.option_float2 = 0.25f;
  r.option_level3 = -7;
  auto bytes = r.ToBytes();
  // Starts from defaults, so the changed values can only come from the bytes.
  S_setup_record back = DefaultSetupRecord();
  ASSERT_TRUE(back.FromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(back.width, 1024u);
  EXPECT_EQ(back.option_float2, 0.25f);
  EXPECT_EQ(back.option_level3, -7);
  EXPECT_FALSE(back.FromBytes(bytes.data(), 62));
}

TEST(SetupRecord, ValidityNeedsExactLengthAndVersion20) {
  auto a = DefaultSetupRecord().ToBytes();
  std::vector<uint8_t> ok(a.begin(), a.end());
  EXPECT_TRUE(IsSetupRecordValid(ok));
  std::vector<uint8_t> shorter(ok.begin(), ok.end() - 1);
  std::vector<uint8_t> longer(ok);
  longer.insert(longer.end(), 0);
  auto v19 = ok;
  v19[0] = 19;
  EXPECT_FALSE(IsSetupRecordValid(shorter));
  EXPECT_FALSE(IsSetupRecordValid(longer));
  EXPECT_FALSE(IsSetupRecordValid(v19));
  EXPECT_FALSE(IsSetupRecordValid({}));
}
