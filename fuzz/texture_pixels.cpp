// Texture pixels (BMP, TGA) decoded through the archive layer as the window
// decodes them: the first byte picks the name's ending, which tells a TGA from
// a BMP. A decoded picture has its size's pixels and takes an alpha companion.
#include "platform/texture_pixels.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  if (size < 1) return 0;
  const std::string name = (data[0] & 1) ? "maps\\fuzz.tga" : "maps\\fuzz.bmp";
  fuzz::MountFile(name, data + 1, size - 1);
  ArchiveFileSource file;
  if (!file.Open(name.c_str())) return 0;
  S_texture_info info;
  std::vector<uint32_t> argb;
  if (DecodeTexturePixels(file, name, info, argb) < 0) {
    if (!argb.empty()) __builtin_trap();
    return 0;
  }
  if (argb.size() != static_cast<size_t>(info.width) * info.height) __builtin_trap();
  const std::vector<uint32_t> alpha = {0xFFFFFFFFu, 0, 0x00808080u, 0xFF000000u};
  ApplyAlphaCompanion(argb, info.width, info.height, alpha, 2, 2);
  return 0;
}
