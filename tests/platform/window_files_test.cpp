// What the window and sound back ends read and write: texture pixels (BMP and
// TGA, with alpha companions), PNG screenshots, WAVE sounds, and the one
// table from SDL's keys to the game's scan codes.
#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <memory>

#include "platform/byte_source.h"
#include "platform/engine_result.h"
#include "platform/png_file.h"
#include "platform/scan_codes.h"
#include "platform/sdl_keys.h"
#include "platform/sound_file.h"
#include "platform/texture_pixels.h"

namespace {

// Bytes a ByteSource owns (a sound reader keeps its source while open).
class OwnedSource final : public ByteSource {
public:
  explicit OwnedSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* out, size_t n) override {
    return SpanSource(bytes_).ReadAt(offset, out, n);
  }

private:
  std::vector<uint8_t> bytes_;
};

int32_t Decode(const std::vector<uint8_t>& bytes, const std::string& name,
               std::vector<uint32_t>& argb, S_texture_info& info) {
  SpanSource src(bytes);
  return DecodeTexturePixels(src, name, info, argb);
}

// A BMP of w x h pixels at 24 bits (rows bottom-up, padded to 4 bytes).
std::vector<uint8_t> Bmp24(uint32_t w, uint32_t h, const std::vector<uint32_t>& top_down) {
  const uint32_t stride = (w * 3 + 3) & ~3u;
  std::vector<uint8_t> b = {'B', 'M'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  u32(54 + stride * h);
  u32(0);
  u32(54);
  u32(40);
  u32(w);
  u32(h);
  u16(1);
  u16(24);
  for (int i = 0; i < 6; ++i) u32(0);
  for (uint32_t row = h; row-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = top_down[row * w + x];
      b.push_back(static_cast<uint8_t>(p));
      b.push_back(static_cast<uint8_t>(p >> 8));
      b.push_back(static_cast<uint8_t>(p >> 16));
    }
    for (uint32_t pad = w * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

TEST(TexturePixels, BmpAndTgaDecodeTopDownWithTheirAlpha) {
  std::vector<uint32_t> argb;
  S_texture_info info;
  const std::vector<uint32_t> picture = {0xFF0000, 0x00FF00, 0x0000FF,
                                         0x808080, 0x000000, 0xFFFFFF};
  ASSERT_EQ(Decode(Bmp24(3, 2, picture), "a.bmp", argb, info), yres::kOk);
  std::vector<uint32_t> want;
  for (uint32_t p : picture) want.push_back(p | 0xFF000000u);
  EXPECT_EQ(argb, want);

  // TGA type 2, 32 bits, top-down (descriptor 0x28: 8 alpha bits, origin top).
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28};
  tga.insert(tga.end(), {1, 2, 3, 0x40, 4, 5, 6, 0xFF});  // B G R A
  ASSERT_EQ(Decode(tga, "b.tga", argb, info), yres::kOk);
  EXPECT_EQ(argb, (std::vector<uint32_t>{0x40030201u, 0xFF060504u}));

  // The same as RLE (type 10): one run of two equal pixels, bottom-up.
  std::vector<uint8_t> rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0};
  rle.insert(rle.end(), {0x81, 9, 8, 7});
  ASSERT_EQ(Decode(rle, "c.tga", argb, info), yres::kOk);
  EXPECT_EQ(argb, (std::vector<uint32_t>{0xFF070809u, 0xFF070809u}));

  // Cut short: the header is whole, the pixels are not.
  rle.resize(rle.size() - 1);
  EXPECT_EQ(Decode(rle, "c.tga", argb, info), yres::kFileCorrupted);
  EXPECT_TRUE(argb.empty());
  std::vector<uint8_t> bmp = Bmp24(3, 2, picture);
  bmp.resize(bmp.size() - 4);
  EXPECT_EQ(Decode(bmp, "a.bmp", argb, info), yres::kFileCorrupted);
  // Run-length compression on 16-bit pixels (which have no palette) is refused.
  bmp = Bmp24(3, 2, picture);
  bmp[28] = 16;
  bmp[30] = 1;
  EXPECT_EQ(Decode(bmp, "a.bmp", argb, info), yres::kFileCorrupted);
  EXPECT_TRUE(argb.empty());

  // A few bytes cannot make a huge picture: a run-length TGA needs a packet
  // per 128 pixels; a run-length BMP, whose codes may end the picture at
  // once, has at most 4096 x 4096 pixels.
  std::vector<uint8_t> wide = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x20, 0x60, 0x20, 24, 0};
  wide.insert(wide.end(), {0xFF, 1, 2, 3, 0xFF, 1, 2, 3});
  EXPECT_EQ(Decode(wide, "w.tga", argb, info), yres::kFileCorrupted);
  EXPECT_TRUE(argb.empty());
  for (const uint32_t side : {4096u, 4097u}) {
    bmp = Bmp24(1, 1, {0});
    bmp[18] = static_cast<uint8_t>(side), bmp[19] = static_cast<uint8_t>(side >> 8);
    bmp[22] = static_cast<uint8_t>(side), bmp[23] = static_cast<uint8_t>(side >> 8);
    bmp[28] = 8;
    bmp[30] = 1;
    bmp.resize(54 + 4 * 256);             // a black palette
    bmp.insert(bmp.end(), {2, 0, 0, 1});  // two pixels, the picture's end
    for (int i = 0; i < 4; ++i) bmp[10 + i] = static_cast<uint8_t>((54 + 4 * 256) >> (8 * i));
    EXPECT_EQ(Decode(bmp, "r.bmp", argb, info), side == 4096 ? yres::kOk : yres::kFileCorrupted)
        << side;
    EXPECT_EQ(argb.size(), side == 4096 ? size_t{4096} * 4096 : 0u);
  }
  argb.clear();

  // The alpha companion's brightness becomes the alpha, scaled to the picture.
  std::vector<uint32_t> pic = {0xFF112233u, 0xFF445566u};
  ApplyAlphaCompanion(pic, 2, 1, {0xFF000000u}, 1, 1);
  EXPECT_EQ(pic, (std::vector<uint32_t>{0x00112233u, 0x00445566u}));
  ApplyAlphaCompanion(pic, 2, 1, {0xFFFFFFFFu, 0xFF808080u}, 2, 1);
  EXPECT_EQ(pic, (std::vector<uint32_t>{0xFF112233u, 0x80445566u}));
}

TEST(PngFile, ARoundTripKeepsThePictureAndBadFilesFail) {
  const std::vector<uint32_t> picture = {0xFF000000u, 0x80FF0000u, 0xFF00FF00u,
                                         0x000000FFu, 0xFFFFFFFFu, 0xFF123456u};
  const std::vector<uint8_t> bytes = WritePngBytes(3, 2, picture);
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> back;
  std::string error;
  ASSERT_TRUE(ReadPngBytes(bytes, w, h, back, error)) << error;
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(back, picture);

  struct S_case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 20);
  std::vector<uint8_t> flipped = bytes;
  flipped[40] ^= 0x55;  // inside the picture data: the checksum no longer holds
  std::vector<uint8_t> huge = WritePngBytes(1, 1, {0});
  huge[16] = 0x7F;  // a width of two thousand million
  for (const S_case& c : {S_case{"truncated", cut}, S_case{"corrupt", flipped},
                          S_case{"oversized", huge}, S_case{"empty", {}}}) {
    EXPECT_FALSE(ReadPngBytes(c.bytes, w, h, back, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(SoundFiles, TheWaveWriterGivesWhatTheDecoderReadsAndNonsenseDoesNotDecode) {
  const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 5, 6, 7};
  SoundFileReader reader;
  ASSERT_TRUE(reader.OpenSource(std::make_unique<OwnedSource>(WriteWavBytes(22050, 2, samples))));
  EXPECT_EQ(reader.Channels(), 2u);
  EXPECT_EQ(reader.SampleRate(), 22050u);
  EXPECT_EQ(reader.Frames(), 4u);
  std::vector<int16_t> back(8);
  EXPECT_EQ(reader.Read(back.data(), 4), 4u);
  EXPECT_EQ(back, samples);
  ASSERT_TRUE(reader.Seek(3));
  EXPECT_EQ(reader.Read(back.data(), 4), 1u);
  EXPECT_EQ(back[0], 6);

  std::vector<uint8_t> cut = WriteWavBytes(22050, 1, samples);
  cut.resize(20);
  EXPECT_FALSE(reader.OpenSource(std::make_unique<OwnedSource>(cut)));
  EXPECT_FALSE(reader.OpenSource(std::make_unique<OwnedSource>(std::vector<uint8_t>(64, 'x'))));
  EXPECT_EQ(reader.Read(back.data(), 4), 0u);
}

TEST(SdlKeys, EveryKeyOfTheGameHasAnSdlKeyAndBack) {
  int keys = 0;
  for (int code = 1; code < 256; ++code) {
    if (!FindScanCode(static_cast<uint8_t>(code))) continue;
    ++keys;
    const int sdl = SdlFromScanCode(static_cast<uint8_t>(code));
    EXPECT_NE(sdl, SDL_SCANCODE_UNKNOWN) << "scan code " << code;
    EXPECT_EQ(ScanCodeFromSdl(sdl), code);
  }
  EXPECT_GT(keys, 100);
  struct S_case {
    SDL_Scancode sdl;
    uint8_t code;
  };
  for (const S_case& c :
       {S_case{SDL_SCANCODE_ESCAPE, 0x01}, S_case{SDL_SCANCODE_RETURN, 0x1C},
        S_case{SDL_SCANCODE_KP_ENTER, 0x9C}, S_case{SDL_SCANCODE_RCTRL, 0x9D},
        S_case{SDL_SCANCODE_UP, 0xC8}, S_case{SDL_SCANCODE_A, 0x1E}, S_case{SDL_SCANCODE_F12, 0x58},
        S_case{SDL_SCANCODE_RALT, 0xB8}, S_case{SDL_SCANCODE_MUTE, 0}})
    EXPECT_EQ(ScanCodeFromSdl(c.sdl), c.code) << SDL_GetScancodeName(c.sdl);
}

}  // namespace
