/*
 * Checks the byte reader and writer against small buffers, several of them written by one and read
 * back by the other. A read that does not fit gives zero or an empty result and marks the reader
 * failed, so callers can read several fields and test Ok once.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

TEST(ByteReader, ReadsLittleEndianFieldsAndFailsPastTheEnd) {
  // The fields take 1 + 2 + 4 + 4 = 11 bytes with no padding, so all but the first start at odd
  // offsets.
  const uint8_t data[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3f};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.U32(), 0x12345678u);
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.U32(), 0u);  // past the end: zero and failed
  EXPECT_FALSE(r.Ok());
}

TEST(ByteReader, PartialFieldNeverReadsBeyondTheSpan) {
  const uint8_t data[] = {0xAA, 0xBB, 0xCC};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.Ok());
  // The failed read also uses up the three bytes that were there.
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_TRUE(r.Bytes(1).empty());
}

TEST(ByteReader, TextsAndSubReaders) {
  ByteWriter w;
  w.FixedString("abcdefgh", 4);  // cut, unterminated
  w.FixedString("xy", 4);
  w.CString("hello");
  w.U16(7);
  ByteReader r(w.Data().data(), w.Size());
  EXPECT_EQ(r.FixedString(4), "abcd");
  EXPECT_EQ(r.FixedString(4), "xy");
  EXPECT_EQ(r.CString(16), "hello");
  ByteReader sub = r.Sub(2);
  EXPECT_EQ(sub.U16(), 7);
  EXPECT_TRUE(r.Ok() && sub.Ok());
  // Sub(2) took the last two bytes, so this fails both the parent and the new reader.
  ByteReader bad = r.Sub(1);
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(bad.Ok());
}

TEST(ByteReader, CStringNeedsATerminatorWithinItsLimit) {
  const uint8_t unterminated[] = {'a', 'b', 'c'};
  ByteReader r1(unterminated, 3);
  EXPECT_EQ(r1.CString(), "");
  EXPECT_FALSE(r1.Ok());
  const uint8_t long_text[] = {'a', 'b', 'c', 0};
  ByteReader r2(long_text, 4);
  EXPECT_EQ(r2.CString(2), "");
  EXPECT_FALSE(r2.Ok());
}

TEST(ByteWriter, PatchesFieldsInPlace) {
  ByteWriter w;
  w.U16(0);
  w.U32(0);
  w.PatchU16(0, 0xBEEF);
  w.PatchU32(2, 0xDEADBEEF);
  // The buffer holds 6 bytes and this patch would need 4 to 7; not even the part that fits is
  // written.
  w.PatchU32(4, 1);  // out of range: ignored
  ByteReader r(w.Data().data(), w.Size());
  EXPECT_EQ(r.U16(), 0xBEEF);
  EXPECT_EQ(r.U32(), 0xDEADBEEFu);
}
