// Packs a folder into a data archive.
//
//   pakdta [--key KEY1 KEY2] FOLDER ARCHIVE
//
// Exit codes: 0 packed, 1 packing failed, 2 bad command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/vorpak_writer.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: pakdta [--key KEY1 KEY2] FOLDER ARCHIVE\n"
               "Packs every file below FOLDER into ARCHIVE (names relative to FOLDER).\n"
               "  --key KEY1 KEY2  lock the archive with this key pair (decimal or 0x hex,\n"
               "                   32-bit each); the game opens its files only after the\n"
               "                   matching pair is given\n"
               "  -h, --help       show this text\n");
}

// Base 0 lets strtoull pick the base from the prefix: 0x10 gives 16, and a leading zero means
// octal, so 010 gives 8. On failure out is left as it was.
bool ParseU32(const char* text, uint32_t& out) {
  // strtoull accepts a minus and wraps the value round, so a leading sign is refused beforehand.
  if (!text || !*text || *text == '-' || *text == '+') return false;
  // strtoull sets errno on overflow but never clears it, so an old error would otherwise look like
  // a new one.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  // The end test refuses trailing characters, as in 12ab, and text without any digits.
  if (errno != 0 || *end != '\0' || v > 0xffffffffull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Stays empty without --key, which keeps "no key" apart from a key pair of 0 and 0.
  std::optional<vorpak_writer::KeyPair> key;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--key") {
      vorpak_writer::KeyPair k;
      // The count is tested first so that argv is not read past its end: with argc 3 and --key at
      // 1, 1 + 2 >= 3 fails.
      if (i + 2 >= argc || !ParseU32(argv[i + 1], k.key1) || !ParseU32(argv[i + 2], k.key2)) {
        std::fprintf(stderr, "pakdta: --key needs two 32-bit numbers\n");
        Usage(stderr);
        return 2;
      }
      key = k;
      // Steps over both numbers so they are not taken for paths.
      i += 2;
      continue;
    }
    // A lone "-" counts as a path.
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "pakdta: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
    positional.push_back(arg);
  }
  if (positional.size() != 2) {
    Usage(stderr);
    return 2;
  }
  std::string error;
  size_t count = 0;
  if (!vorpak_writer::PackFolder(positional[0], positional[1], key, &error, &count)) {
    std::fprintf(stderr, "pakdta: %s\n", error.c_str());
    return 1;
  }
  std::printf("pakdta: packed %zu file%s into %s%s\n", count, count == 1 ? "" : "s",
              positional[1].c_str(), key ? " (keyed)" : "");
  return 0;
}
