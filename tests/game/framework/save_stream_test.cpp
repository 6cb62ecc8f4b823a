#include "game/framework/save_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_program_folder.h"

namespace {

std::vector<uint8_t> Iota(size_t n, uint8_t start = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + i * 7);
  return v;
}

bool WriteFile(const char* name, const std::vector<std::vector<uint8_t>>& pieces,
               uint32_t magic = 0x12345678) {
  C_save_stream s;
  s.SetFormat(magic);
  if (!s.OpenWrite(name)) return false;
  for (const auto& p : pieces) s.Write(p.data(), p.size());
  return s.Close();
}

std::vector<uint8_t> RawFile(TempProgramFolder& dir, const char* name) {
  std::vector<uint8_t> raw;
  dir.Files().ReadAll(name, raw);
  return raw;
}

}  // namespace

TEST(SaveStream, HeaderInTheClearAndPayloadScrambled) {
  TempProgramFolder dir("stream");
  auto data = Iota(6);
  const auto copy = data;
  ASSERT_TRUE(WriteFile("a.bin", {data}, kSaveGameStreamMagic));
  EXPECT_EQ(data, copy);  // the caller's data stays unchanged

  auto raw = RawFile(dir, "a.bin");
  ASSERT_EQ(raw.size(), 24u + 6u);
  const uint8_t header[24] = {0x47, 0x76, 0x61, 0x53, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(raw.data(), header, 24));
  // The whole word is scrambled, the two trailing bytes are stored as they are.
  EXPECT_NE(0, std::memcmp(raw.data() + 24, data.data(), 4));
  EXPECT_EQ(raw[28], data[4]);
  EXPECT_EQ(raw[29], data[5]);
}

TEST(SaveStream, ReadsBackInOtherWordSplits) {
  TempProgramFolder dir("stream");
  auto a = Iota(8), b = Iota(12, 50), c = Iota(7, 90);
  ASSERT_TRUE(WriteFile("a.bin", {a, b, c}));

  C_save_stream s;
  ASSERT_TRUE(s.OpenRead("A.BIN"));  // existing names match without case
  EXPECT_TRUE(s.HeaderComplete());
  EXPECT_EQ(s.Remaining(), 27u);
  // The 8-byte piece as two 4-byte pieces, then the 12-byte piece as 8 + 4.
  uint8_t buf[8];
  ASSERT_EQ(s.Read(buf, 4), 4u);
  EXPECT_EQ(0, std::memcmp(buf, a.data(), 4));
  ASSERT_EQ(s.Read(buf, 4), 4u);
  EXPECT_EQ(0, std::memcmp(buf, a.data() + 4, 4));
  auto b1 = s.ReadBlob(8);
  auto b2 = s.ReadBlob(4);
  b1.insert(b1.end(), b2.begin(), b2.end());
  EXPECT_EQ(b1, b);
  EXPECT_EQ(s.ReadBlob(7), c);
  EXPECT_EQ(s.Remaining(), 0u);
  EXPECT_TRUE(s.ReadBlob(4).empty());
}

TEST(SaveStream, StateRestartsAtEveryOpen) {
  TempProgramFolder dir("stream");
  auto data = Iota(4000);  // more than one internal slice
  ASSERT_TRUE(WriteFile("a.bin", {data}));
  ASSERT_TRUE(WriteFile("b.bin", {data}));
  EXPECT_EQ(RawFile(dir, "a.bin"), RawFile(dir, "b.bin"));

  // A file written in one large piece reads back in small ones.
  C_save_stream s;
  ASSERT_TRUE(s.OpenRead("a.bin"));
  std::vector<uint8_t> back;
  while (s.Remaining() > 0) {
    auto piece = s.ReadBlob(100);
    back.insert(back.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(back, data);
}

TEST(SaveStream, ShortFilesAndOversizedRequests) {
  TempProgramFolder dir("stream");
  dir.Folder().Write("short.bin", "abc");
  C_save_stream s;
  ASSERT_TRUE(s.OpenRead("short.bin"));  // opens; the header is the caller's business
  EXPECT_FALSE(s.HeaderComplete());
  EXPECT_TRUE(s.ReadBlob(0x7FFFFFFF).empty());

  ASSERT_TRUE(WriteFile("a.bin", {Iota(10)}));
  ASSERT_TRUE(s.OpenRead("a.bin"));
  // A size read from a damaged file gets no more than the file holds.
  EXPECT_EQ(s.ReadBlob(0xFFFFFFF0u).size(), 10u);
  EXPECT_FALSE(s.OpenRead("missing.bin"));
  EXPECT_FALSE(s.OpenRead("..\\outside.bin"));
}

TEST(SaveStream, FailedWriteKeepsTheOldFile) {
  TempProgramFolder dir("stream");
  ASSERT_TRUE(WriteFile("a.bin", {Iota(16)}));
  const auto before = RawFile(dir, "a.bin");
  {
    FileSizeLimit limit(1000);
    EXPECT_FALSE(WriteFile("a.bin", {Iota(5000)}));
  }
  EXPECT_EQ(RawFile(dir, "a.bin"), before);

  C_save_stream s;
  ASSERT_TRUE(s.OpenWrite("a.bin"));
  s.Write(Iota(8));
  s.Discard();
  EXPECT_EQ(RawFile(dir, "a.bin"), before);
  EXPECT_FALSE(s.OpenWrite("nofolder\\a.bin"));
}

TEST(SaveStream, ScramblerRunsOnWholeWords) {
  C_save_stream::Scrambler s{1, 2};
  uint8_t words[10] = {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0xAA, 0xBB};
  s.Scramble(words, sizeof words);
  // out = w ^ A; B += w; A += B, word after word; the tail passes unchanged.
  const uint8_t expected[10] = {0x11, 0, 0, 0, 0x33, 0, 0, 0, 0xAA, 0xBB};
  EXPECT_EQ(0, std::memcmp(words, expected, sizeof words));
  EXPECT_EQ(s.b, 0x32u);
  EXPECT_EQ(s.a, 0x45u);
  C_save_stream::Scrambler r{1, 2};
  r.Unscramble(words, sizeof words);
  EXPECT_EQ(words[0], 0x10);
  EXPECT_EQ(words[4], 0x20);
  EXPECT_EQ(r.a, s.a);
}
