// Texture headers (BMP, TGA) read through the archive layer: the first byte
// picks the name's ending, which tells a TGA from a BMP.
#include "fuzz/support/fuzz_support.h"
#include "platform/byte_source.h"
#include "platform/texture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  if (size < 1) return 0;
  const std::string name = (data[0] & 1) ? "maps\\fuzz.tga" : "maps\\fuzz.bmp";
  fuzz::MountFile(name, data + 1, size - 1);
  ArchiveFileSource file;
  if (!file.Open(name.c_str())) return 0;
  S_texture_info info;
  ReadTextureInfo(file, name, info);
  return 0;
}
