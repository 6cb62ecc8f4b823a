// Hints that ask the memory for bytes some time before they are used (the
// next actors of a frame's tick while one ticks), so that their cache misses
// overlap the work in hand. They read nothing and change no result.
#pragma once

#include <cstddef>

// Every cache line that the n bytes at p touch: one hint a line from p on,
// and one for the last byte, whose line the steps miss when p does not start
// a line. Always inlined: g++ takes a function of nothing but prefetches for
// one without effect and drops every call to it. Unrolled, so that a large
// object costs little more than its hints.
[[gnu::always_inline]] inline void PrefetchBytes(const void* p, size_t n) {
  if (n == 0) return;
  const char* c = static_cast<const char*>(p);
#pragma GCC unroll 8
  for (size_t at = 0; at < n; at += 64) __builtin_prefetch(c + at, 0, 2);
  __builtin_prefetch(c + (n - 1), 0, 2);
}

template <class T>
[[gnu::always_inline]] inline void PrefetchObject(const T* p) {
  if (p) PrefetchBytes(p, sizeof(T));
}
