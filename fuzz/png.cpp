// PNG pictures read by ReadPngBytes (the window's screenshots read back): a
// picture read has its size's pixels, and the writer's file of it reads back
// to the same pixels.
#include "fuzz/support/fuzz_support.h"
#include "platform/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  const std::vector<uint8_t> bytes(data, data + size);
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;
  std::string error;
  if (!ReadPngBytes(bytes, width, height, argb, error)) {
    if (error.empty() || !argb.empty()) __builtin_trap();
    return 0;
  }
  if (argb.size() != static_cast<size_t>(width) * height) __builtin_trap();
  uint32_t w2 = 0, h2 = 0;
  std::vector<uint32_t> back;
  if (!ReadPngBytes(WritePngBytes(width, height, argb), w2, h2, back, error) || w2 != width ||
      h2 != height || back != argb)
    __builtin_trap();
  return 0;
}
