#include "platform/heap_pages.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)

// "always" or "madvise" in the kernel's setting; "never", or nothing to read,
// leaves the heap alone.
bool HugePagesOffered() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  if (!std::getline(in, line)) return false;
  return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

// The kernel gives a huge page only to a 2 MB range that lies whole in a
// marked mapping when it is first touched. malloc's heap grows in small steps,
// each a new mapping the mark does not reach, so the heap is grown once by a
// large step and marked before its pages are touched; it then keeps at least
// that much ahead of use (a trim leaves the pad), and blocks up to the largest
// threshold malloc's own tuning reaches come from it too.
S_heap_pages Cover() {
  S_heap_pages r;
  if (!HugePagesOffered()) return r;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  char* const before = static_cast<char*>(sbrk(0));
  if (before == reinterpret_cast<char*>(-1)) return r;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, static_cast<int>(kHeapPagesReserve));
  // More than the heap has free at its end, so that it grows now; kept where
  // the compiler must keep it, or the pair may be dropped.
  static void* volatile prime;
  prime = std::malloc(mallinfo2().keepcost + page);
  std::free(prime);
  prime = nullptr;
  char* const after = static_cast<char*>(sbrk(0));
  // A malloc of its own (the sanitizers') leaves the program's break alone.
  if (after <= before) return r;
  char* const from = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(before) & ~(page - 1));
  const size_t size = static_cast<size_t>(after - from);
  if (madvise(from, size, MADV_HUGEPAGE) != 0) return r;
  r.covered = true;
  r.begin = from;
  r.reserved = size;
  return r;
}

#else

S_heap_pages Cover() { return {}; }

#endif

}  // namespace

S_heap_pages UseHugeHeapPages() {
  static const S_heap_pages done = Cover();
  return done;
}
