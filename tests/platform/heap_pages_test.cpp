#include "platform/heap_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whether the mapping that holds the address carries the huge-page mark.
bool MarkedForHugePages(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = at >= from && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

}  // namespace

// Called twice (the game's start-up and a benchmark's both may), malloc still
// hands out and takes back blocks of every size, from a few bytes to past the
// threshold where blocks are mapped on their own.
TEST(HeapPages, MallocServesEverySizeAfterTwoCalls) {
  const S_heap_pages first = UseHugeHeapPages();
  const S_heap_pages second = UseHugeHeapPages();
  EXPECT_EQ(first.covered, second.covered);
  EXPECT_EQ(first.reserved, second.reserved);
  if (first.covered) {
    EXPECT_GE(first.reserved, kHeapPagesReserve / 2);
  }

  const size_t sizes[] = {1, 24, 4096, 200 << 10, 3 << 20, 40 << 20};
  std::vector<unsigned char*> blocks;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    auto* b = static_cast<unsigned char*>(std::malloc(sizes[i]));
    ASSERT_NE(b, nullptr) << sizes[i];
    std::memset(b, static_cast<int>(i + 1), sizes[i]);
    blocks.push_back(b);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i][0], i + 1) << sizes[i];
    EXPECT_EQ(blocks[i][sizes[i] - 1], i + 1) << sizes[i];
  }
  for (size_t i = 0; i < blocks.size(); i += 2) std::free(blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) std::free(blocks[i]);
}

// The heap grown past the marked range and handed back to the system at its
// end (a trim) keeps the range and its mark.
TEST(HeapPages, TheMarkOutlastsATrim) {
  const S_heap_pages pages = UseHugeHeapPages();
  if (!pages.covered) GTEST_SKIP() << "no huge pages here, or malloc is not the C library's";
  const char* begin = static_cast<const char*>(pages.begin);
  EXPECT_TRUE(MarkedForHugePages(begin));
  std::vector<void*> blocks;
  for (size_t taken = 0; taken < pages.reserved + (8u << 20); taken += 24u << 20) {
    blocks.push_back(std::malloc(24u << 20));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 1, 24u << 20);
  }
  for (void* b : blocks) std::free(b);
  EXPECT_TRUE(MarkedForHugePages(begin));
  EXPECT_TRUE(MarkedForHugePages(begin + pages.reserved - 1));
}
