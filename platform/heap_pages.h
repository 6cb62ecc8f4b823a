// The heap's memory in huge pages where the system offers them: a scene of
// hundreds of actors spreads its hot data over tens of megabytes of heap, and
// with 4 KB pages a frame spends much of its time on address-translation
// misses. Call at start-up, before the heap has grown (later calls return the
// first call's answer and do nothing). Where the system has no huge pages, or
// malloc is not the C library's own (the sanitizers, another libc), the heap
// stays as it is.
#pragma once

#include <cstddef>

struct S_heap_pages {
  bool covered = false;          // the heap's range ahead of use is marked for huge pages
  const void* begin = nullptr;   // that range
  size_t reserved = 0;           // its bytes
};

// The heap grows in steps of this much, each step ahead of use.
constexpr size_t kHeapPagesReserve = size_t{64} << 20;

S_heap_pages UseHugeHeapPages();
