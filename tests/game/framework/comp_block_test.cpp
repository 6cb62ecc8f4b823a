/*
 * Checks the run-length block format in both directions, mainly its behaviour on damaged input. A
 * block is a 13-byte header followed by codes, where a marker byte opens a triple of marker, value
 * and count, and other bytes stand for themselves. Hand-built blocks pin down the decoder first;
 * the packer is then tested by unpacking what it made. Sizes come from the header, so the tests
 * insist that neither reads nor writes follow it past the real buffers.
 */
#include "game/framework/comp_block.h"

#include <gtest/gtest.h>

#include "tests/support/data_fixtures.h"

namespace {

// An empty result can mean failure or a valid empty block, so callers that care pass ok. The size
// starts at 77 to prove that a failed call resets it to 0 and leaves no buffer.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& block, bool* ok = nullptr) {
  std::unique_ptr<uint8_t[]> out;
  uint32_t size = 77;
  bool r = CompUnpack(block.data(), static_cast<uint32_t>(block.size()), out, size);
  if (ok) *ok = r;
  if (!r) {
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    return {};
  }
  return std::vector<uint8_t>(out.get(), out.get() + size);
}

}  // namespace

TEST(CompBlock, UnpacksCodes) {
  using fixtures::RawCompBlock;
  // RawCompBlock takes the unpacked size, the marker, the codes and, optionally, a false block
  // size. In the marker case, 7, 7, 2 means two 7s, since a literal equal to the marker would be
  // read as the start of a triple.
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    std::vector<uint8_t> expect;
  } cases[] = {
      {"run of 200", RawCompBlock(200, 0xF0, {0xF0, 0x41, 200}), std::vector<uint8_t>(200, 0x41)},
      {"count 0 writes nothing", RawCompBlock(2, 0xF0, {1, 0xF0, 9, 0, 2}), {1, 2}},
      {"marker stored as a triple", RawCompBlock(3, 7, {7, 7, 2, 9}), {7, 7, 9}},
      {"literals", RawCompBlock(3, 0, {5, 6, 7}), {5, 6, 7}},
      // Codes that would write past the unpacked size stop at its end.
      {"run past the end", RawCompBlock(4, 0xF0, {1, 0xF0, 2, 255}), {1, 2, 2, 2}},
      {"literals past the end", RawCompBlock(2, 0xF0, {1, 2, 3, 4}), {1, 2}},
      // An incomplete triple at the end of the codes is ignored.
      {"cut triple", RawCompBlock(4, 0xF0, {1, 0xF0, 2}), {1, 0, 0, 0}},
      {"cut marker", RawCompBlock(2, 0xF0, {1, 0xF0}), {1, 0}},
      // Bytes the codes do not reach stay zero.
      {"short codes", RawCompBlock(3, 0xF0, {9}), {9, 0, 0}},
      {"empty", RawCompBlock(0, 0xF0, {}), {}},
      // The header's block size does not reach beyond the codes it covers.
      {"block size below codes", RawCompBlock(3, 0xF0, {1, 2, 3}, 14), {1, 0, 0}},
      {"block size below header", RawCompBlock(2, 0xF0, {1, 2}, 4), {0, 0}},
  };
  // Bad codes are not an error: every case here succeeds and returns exactly the size the header
  // states, cut or padded with zeros. A block size of 14 leaves 14 - 13 = 1 code, hence {1, 0, 0}.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    EXPECT_EQ(Unpack(c.block, &ok), c.expect);
    EXPECT_TRUE(ok);
  }
}

TEST(CompBlock, RefusesWrongMagicShortHeaderAndHugeSize) {
  auto good = fixtures::RawCompBlock(3, 0, {1, 2, 3});
  auto bad_magic = good;
  bad_magic[0] = 'X';
  // One byte over the limit is refused from the header alone, whatever the codes hold.
  auto huge = fixtures::RawCompBlock(kCompMaxUnpackedSize + 1, 0, {1});
  bool ok = true;
  Unpack(bad_magic, &ok);
  EXPECT_FALSE(ok);
  Unpack(huge, &ok);
  EXPECT_FALSE(ok);
  // Covers lengths 0 to 12, where the header itself is incomplete.
  for (size_t n = 0; n < kCompHeaderSize; ++n) {
    Unpack(std::vector<uint8_t>(good.begin(), good.begin() + n), &ok);
    EXPECT_FALSE(ok) << n;
  }
  std::unique_ptr<uint8_t[]> out;
  uint32_t size = 5;
  EXPECT_FALSE(CompUnpack(nullptr, 100, out, size));
  EXPECT_EQ(size, 0u);
}

TEST(CompBlock, CallerLengthBoundsTheCodes) {
  // The header claims more codes than the caller hands over: only the
  // caller's bytes are read (ASan catches a read past them).
  auto block = fixtures::RawCompBlock(6, 0xF0, {1, 2, 3, 4, 5, 6});
  // 13 header bytes plus two codes; the four values that were cut off come back as zeros.
  std::vector<uint8_t> cut(block.begin(), block.begin() + 15);
  EXPECT_EQ(Unpack(cut), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0}));
}

TEST(CompBlock, PackRoundTripsAndChoosesRareMarker) {
  std::vector<std::vector<uint8_t>> inputs = {
      {},
      {1},
      {0, 0, 0},
      {0, 0, 0, 0},
      std::vector<uint8_t>(600, 0x41),
      {5, 5, 5, 5, 5, 6, 6, 7, 7, 7, 7},
  };
  std::vector<uint8_t> all(256 * 3);  // every value thrice: marker 0 occurs in the data
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i / 3);
  inputs.push_back(all);
  std::vector<uint8_t> setup(4381);
  fixtures::Lcg rng(7);
  // About three bytes in four are zero, which mixes long runs with scattered literals. The fixed
  // seed keeps the data the same on each run.
  for (auto& b : setup) b = rng.Below(4) ? 0 : static_cast<uint8_t>(rng.Next());
  inputs.push_back(setup);

  for (const auto& in : inputs) {
    std::unique_ptr<uint8_t[]> block;
    uint32_t block_size = 0;
    // With false as the last argument the same function packs, and the output is the finished
    // block.
    ASSERT_TRUE(CompUnpack(in.data(), static_cast<uint32_t>(in.size()), block, block_size, false));
    std::vector<uint8_t> packed(block.get(), block.get() + block_size);
    // Bytes 8 to 11 store the block size, header included, low byte first.
    EXPECT_EQ(packed[8] | packed[9] << 8 | packed[10] << 16 | packed[11] << 24,
              static_cast<int>(block_size));
    EXPECT_EQ(Unpack(packed), in);
  }

  // 600 equal bytes: triples of 255, 255 and the rest.
  auto packed = CompPack(std::vector<uint8_t>(600, 0x41));
  // 255 + 255 + 90 = 600, so three triples of three bytes follow the header.
  EXPECT_EQ(packed.size(), 13u + 9u);
  EXPECT_EQ(packed[12], 0);  // lowest of the values that never occur
  std::vector<uint8_t> many_zero = {0, 0, 1, 2, 2};
  // Values 0, 1 and 2 occur, so 3 is the lowest unused one and no literal needs escaping.
  EXPECT_EQ(CompPack(many_zero)[12], 3);
  std::vector<uint8_t> tie = {0, 1, 2};
  for (int v = 3; v < 256; ++v) tie.push_back(static_cast<uint8_t>(v));
  // Here all 256 values occur once; the tie goes to the lowest.
  EXPECT_EQ(CompPack(tie)[12], 0);
}

TEST(CompBlock, TruncatedAndMutatedBlocksFailOrUnpackWithinBounds) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i / 17) * 3);
  auto valid = CompPack(data);
  std::vector<std::vector<uint8_t>> inputs;
  // Takes each proper prefix of a valid block, from empty to one byte short.
  for (size_t n = 0; n < valid.size(); ++n) inputs.emplace_back(valid.begin(), valid.begin() + n);
  fixtures::Lcg rng(1234);
  for (int i = 0; i < 400; ++i) inputs.push_back(fixtures::Mutate(valid, rng));
  for (const auto& bad : inputs) {
    std::unique_ptr<uint8_t[]> out;
    uint32_t size = 0;
    // Damage may still leave a readable block, so either outcome passes as long as its promises
    // hold: a size within the limit, or no buffer.
    if (CompUnpack(bad.data(), static_cast<uint32_t>(bad.size()), out, size)) {
      EXPECT_LE(size, kCompMaxUnpackedSize);
      // Touches the last byte so that a memory checker reports a buffer smaller than the returned
      // size.
      if (size) (void)out[size - 1];
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
}
