// Media headers (our clip header, RIFF WAVE) read through the archive layer,
// as the media player and the sound loader read them.
#include "fuzz/support/fuzz_support.h"
#include "platform/byte_source.h"
#include "platform/media_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  if (size < 1) return 0;
  const std::string name = (data[0] & 1) ? "sounds\\fuzz.wav" : "movies\\fuzz.bik";
  fuzz::MountFile(name, data + 1, size - 1);
  ArchiveFileSource file;
  if (!file.Open(name.c_str())) return 0;
  S_media_info info;
  ReadMediaInfo(file, name, info);
  return 0;
}
