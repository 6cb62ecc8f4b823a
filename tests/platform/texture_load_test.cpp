/*
 * Builds small BMP and TGA files in memory and checks what the texture loader makes of them. The
 * two builders write a valid header and zeroed pixels, and their parameters, or bytes patched
 * afterwards, spoil one thing at a time. Most tests write the files to the fixture's data folder
 * and load them through the graph object, checking result codes, sizes, alpha and reference
 * counts. The last one hands mutated bytes straight to the header reader. Textures are counted by
 * reference, so each successful load has to be matched by a Release.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/bytes.h"
#include "platform/engine_result.h"
#include "platform/texture_file.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

// A negative height gives a top-down image, and the signs are dropped only when sizes are
// computed. Compressed files get a fixed 16 bytes of data, as their length does not follow from
// the dimensions.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0,
                         size_t cut = 0) {
  // BMP rows are padded to a multiple of 4 bytes: 8 pixels of 7 bits are 56 bits, and (56 + 31) /
  // 32 = 2 words make 8 bytes.
  uint32_t row = ((static_cast<uint32_t>(w < 0 ? -w : w) * bpp + 31) / 32) * 4;
  uint32_t data = compression == 0 ? row * static_cast<uint32_t>(h < 0 ? -h : h) : 16;
  ByteWriter b;
  b.Bytes("BM", 2);
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels.
  b.U32(54 + data);
  b.U32(0);
  b.U32(54);
  b.U32(40);
  b.S32(w);
  b.S32(h);
  b.U16(1);
  b.U16(bpp);
  b.U32(compression);
  b.U32(data);
  b.Zeros(16);
  b.Zeros(data);
  std::vector<uint8_t> out = b.Take();
  // The header still states the full length, so a cut file promises more data than it holds. The
  // cut must not exceed the file size, or the subtraction wraps around.
  out.resize(out.size() - cut);
  return out;
}

std::vector<uint8_t> Tga(uint16_t w, uint16_t h, uint8_t bpp, uint8_t type = 2,
                         uint8_t descriptor = 0, size_t cut = 0) {
  ByteWriter b;
  b.U8(0);  // id length
  b.U8(0);  // no colour map
  b.U8(type);
  b.Zeros(5);
  b.U16(0);
  b.U16(0);
  b.U16(w);
  b.U16(h);
  b.U8(bpp);
  b.U8(descriptor);
  // Types from 9 up are run-length coded and get 8 bytes whatever their dimensions. Otherwise
  // pixels take whole bytes, so 12 bits count as 2.
  b.Zeros(type >= 9 ? 8 : static_cast<size_t>(w) * h * ((bpp + 7) / 8));
  std::vector<uint8_t> out = b.Take();
  out.resize(out.size() - cut);
  return out;
}

using TextureLoad = Platform2dTest;

TEST_F(TextureLoad, ReadsSizeFromBmpAndTgaHeadersAndRefusesBadFiles) {
  std::vector<uint8_t> core = Bmp(4, 4, 24);  // a BMP with the 12-byte core header
  {
    ByteWriter b;
    b.Bytes("BM", 2);
    // 14 + 12 bytes of headers, then 4 rows of 12 bytes. The core header holds width and height in
    // 16 bits each.
    b.U32(26 + 48);
    b.U32(0);
    b.U32(26);
    b.U32(12);
    b.U16(4);
    b.U16(4);
    b.U16(1);
    b.U16(24);
    b.Zeros(48);
    core = b.Take();
  }
  std::vector<uint8_t> bad_dib = Bmp(4, 4, 24);
  // Byte 14 is the low byte of the info header's own size, which turns 40 into 7, a length no
  // header has.
  bad_dib[14] = 7;
  std::vector<uint8_t> no_magic = Bmp(4, 4, 24);
  no_magic[0] = 'X';
  std::vector<uint8_t> mapped = Tga(2, 2, 8, 1);  // colour-mapped without a map
  // A file starting with "BM" is read as BMP under any extension, as "any.dat" shows. TGA has no
  // such signature and goes by its extension, so the same kind of bytes named "picture.dds" are a
  // bad format. In "header.bmp" the cut leaves 30 of 6198 bytes, which ends inside the header.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
    uint32_t w, h;
    bool alpha;
  } cases[] = {
      {"a.bmp", Bmp(64, 32, 24), yres::kOk, 64, 32, false},
      {"topdown.bmp", Bmp(16, -8, 32), yres::kOk, 16, 8, true},
      {"rle.bmp", Bmp(16, 16, 8, 1), yres::kOk, 16, 16, false},
      {"core.bmp", core, yres::kOk, 4, 4, false},
      {"any.dat", Bmp(8, 8, 4), yres::kOk, 8, 8, false},
      {"b.tga", Tga(32, 16, 32), yres::kOk, 32, 16, true},
      {"c.TGA", Tga(3, 5, 16, 2, 1), yres::kOk, 3, 5, true},
      {"rle.tga", Tga(64, 64, 24, 10), yres::kOk, 64, 64, false},
      {"cut.bmp", Bmp(64, 32, 24, 0, 1), yres::kFileCorrupted, 0, 0, false},
      {"header.bmp", Bmp(64, 32, 24, 0, 24 + 64 * 32 * 3), yres::kFileCorrupted, 0, 0, false},
      {"jpeg.bmp", Bmp(8, 8, 24, 4), yres::kBadTextureFormat, 0, 0, false},
      // Run-length pixels are palette indices: RLE8 needs 8 bits, RLE4 4 bits.
      {"rle16.bmp", Bmp(8, 8, 16, 1), yres::kFileCorrupted, 0, 0, false},
      {"rle4at8.bmp", Bmp(8, 8, 8, 2), yres::kFileCorrupted, 0, 0, false},
      {"dib.bmp", bad_dib, yres::kFileCorrupted, 0, 0, false},
      {"zero.bmp", Bmp(0, 8, 24), yres::kFileCorrupted, 0, 0, false},
      {"huge.bmp", Bmp(20000, 1, 1), yres::kFileCorrupted, 0, 0, false},
      {"depth.bmp", Bmp(8, 8, 7), yres::kFileCorrupted, 0, 0, false},
      {"magic.bmp", no_magic, yres::kFileCorrupted, 0, 0, false},
      {"cut.tga", Tga(32, 16, 32, 2, 0, 1), yres::kFileCorrupted, 0, 0, false},
      {"short.tga", std::vector<uint8_t>(10, 0), yres::kFileCorrupted, 0, 0, false},
      {"type.tga", Tga(4, 4, 24, 4), yres::kFileCorrupted, 0, 0, false},
      {"depth.tga", Tga(4, 4, 12), yres::kFileCorrupted, 0, 0, false},
      {"mapped.tga", mapped, yres::kFileCorrupted, 0, 0, false},
      {"empty.tga", {}, yres::kFileCorrupted, 0, 0, false},
      {"picture.dds", Tga(4, 4, 24), yres::kBadTextureFormat, 0, 0, false},
  };
  YGraph& g = Graph();
  for (const auto& c : cases) {
    WriteData(c.name, c.bytes);
    // A non-null start value that must never be used: it proves that a failed load sets the
    // pointer to null.
    Y3D_texture* t = reinterpret_cast<Y3D_texture*>(1);
    EXPECT_EQ(g.LoadTexture(c.name, nullptr, 2, &t), c.result) << c.name;
    if (c.result != yres::kOk) {
      EXPECT_EQ(t, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), c.w) << c.name;
    EXPECT_EQ(t->GetHeight(), c.h) << c.name;
    EXPECT_EQ(t->HasAlpha(), c.alpha) << c.name;
    EXPECT_EQ(t->GetFlags(), 2u);
    // Release returns the references left, so 0 means the load handed out exactly one.
    EXPECT_EQ(t->Release(), 0);
  }
}

TEST_F(TextureLoad, SearchesTheAddedFoldersAndFindsAlphaCompanions) {
  WriteData("Maps/2blood.bmp", Bmp(32, 32, 24));
  WriteData("Maps/2blood+.bmp", Bmp(32, 32, 8));
  WriteData("Maps/2flek.bmp", Bmp(16, 16, 24));
  // Cut short by 10 bytes, so the main picture is good and only its companion is damaged.
  WriteData("Maps/2flek+.bmp", Bmp(16, 16, 24, 0, 10));
  WriteData("tables/own.tga", Tga(8, 8, 24));
  WriteData("railprojector.bmp", Bmp(4, 4, 24));
  YGraph& g = Graph();
  Y3D_texture* t = nullptr;
  EXPECT_EQ(g.LoadTexture("2blood.bmp", "2blood+.bmp", 4, &t), yres::kNoFile)
      << "not searched before AddDirectory";
  g.AddDirectory("maps", 0);
  g.AddDirectory("Maps", 0);

  // The result tells which file was at fault: kNoFile for the main picture, kNoFile1 for the
  // companion. A path that climbs out of the root is reported as not found.
  struct Case {
    const char* name;
    const char* alpha;
    int32_t result;
  } cases[] = {
      {"2blood.bmp", "2blood+.bmp", yres::kOk},
      {"2blood.bmp", "", yres::kOk},
      {"2BLOOD.BMP", "2blood+.bmp", yres::kOk},
      {"railprojector.bmp", nullptr, yres::kOk},  // the name as given, below the root
      {"tables\\own.tga", nullptr, yres::kOk},
      {"2flek.bmp", "2flek+.bmp", yres::kFileCorrupted},
      {"2flek.bmp", "2flek_missing+.bmp", yres::kNoFile1},
      {"missing.bmp", "2blood+.bmp", yres::kNoFile},
      {"..\\outside.bmp", nullptr, yres::kNoFile},
      {"", nullptr, yres::kInvalidParam},
  };
  for (const auto& c : cases) {
    t = nullptr;
    EXPECT_EQ(g.LoadTexture(c.name, c.alpha, 4, &t), c.result)
        << c.name << " + " << (c.alpha ? c.alpha : "-");
    if (t) {
      EXPECT_EQ(t->GetAlphaName(), c.alpha ? c.alpha : "");
      // All main pictures here have 24 bits and no alpha of their own, so it can only come from
      // the companion.
      EXPECT_EQ(t->HasAlpha(), c.alpha && *c.alpha);
      t->Release();
    }
  }
  EXPECT_EQ(g.LoadTexture("2blood.bmp", nullptr, 0, nullptr), yres::kInvalidParam);
  // Five of the ten cases load. They have all been released by now, so this is a running total of
  // successes, not a count of live textures.
  EXPECT_EQ(g.Counts().textures_loaded, 5u);
  EXPECT_EQ(AlphaCompanionName("2ft19r.bmp"), "2ft19r+.bmp");
  // The plus sign goes before the extension, and a dot in the folder part must not be taken for
  // the start of one.
  EXPECT_EQ(AlphaCompanionName("maps.d\\noext"), "maps.d\\noext+");
}

TEST_F(TextureLoad, SelectedTextureAndSourcesHoldReferences) {
  WriteData("a.bmp", Bmp(4, 4, 24));
  YGraph& g = Graph();
  Y3D_texture* a = nullptr;
  Y3D_texture* b = nullptr;
  ASSERT_EQ(g.LoadTexture("a.bmp", nullptr, 0, &a), 0);
  ASSERT_EQ(g.LoadTexture("a.bmp", nullptr, 0, &b), 0);
  // Loading the same file twice gives two separate objects, so releasing one cannot affect the
  // other.
  EXPECT_NE(a, b);
  g.SetTexture(a);
  // The test gives up its own reference; the one that remains belongs to the selection.
  EXPECT_EQ(a->Release(), 1) << "still selected";
  b->SetSource(a);
  // Deselecting drops that reference too, leaving b's source as the only thing that keeps a alive.
  // Releasing b must then free both.
  g.SetTexture(nullptr);
  EXPECT_EQ(Y3D_texture::LiveCount(), 2) << "b shows a";
  EXPECT_EQ(b->GetSource()->GetWidth(), 4u);
  b->Release();
  EXPECT_EQ(Y3D_texture::LiveCount(), 0);
}

TEST(TextureFile, RandomMutationsOfHeadersFailCleanly) {
  const std::vector<uint8_t> seeds[] = {Bmp(16, 16, 24), Bmp(8, -8, 8, 1), Tga(16, 8, 32),
                                        Tga(16, 8, 24, 10)};
  const char* names[] = {"a.bmp", "b.bmp", "c.tga", "d.tga"};
  // The fixed seed gives the same 400 mutations on every run, so a failure can be repeated.
  std::mt19937 rng(99);
  int ok = 0;
  for (int i = 0; i < 400; ++i) {
    size_t which = rng() % 4;
    std::vector<uint8_t> bytes = seeds[which];
    for (int e = 0; e < 3; ++e) {
      // The range covers both kinds of header and the first pixels. The run-length TGA has only 26
      // bytes, hence the bounds check, which lets some rounds change fewer than three bytes.
      size_t at = rng() % 60;
      if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(rng());
    }
    // About one file in four is also shortened, possibly to nothing. The modulus is never zero
    // because no seed is empty.
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    SpanSource source(bytes);
    S_texture_info info;
    int32_t r = ReadTextureInfo(source, names[which], info);
    // Some mutations only touch pixels or harmless fields, so success is allowed, but the reported
    // size must then be within the limits.
    if (r == yres::kOk) {
      ++ok;
      EXPECT_GT(info.width, 0u);
      EXPECT_LE(info.width, kMaxTextureSide);
      EXPECT_LE(info.height, kMaxTextureSide);
    } else {
      EXPECT_TRUE(r == yres::kFileCorrupted || r == yres::kBadTextureFormat) << r;
    }
  }
  // Without this, a reader that refused everything would pass and the size checks above would
  // never run.
  EXPECT_GT(ok, 0);
}

}  // namespace
