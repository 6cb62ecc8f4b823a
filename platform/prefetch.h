// Hints that ask the memory for bytes some time before they are used (the
// next actors of a frame's tick while one ticks), so that their cache misses
// overlap the work in hand. They read nothing and change no result.
#pragma once

#include <cstddef>

// GCC takes a loop whose body is nothing but prefetches for one without
// effect and drops it whole; the empty statement, which it must keep, keeps
// the loop and its prefetches.
inline void PrefetchLine(const char* c) {
  __builtin_prefetch(c, 0, 2);
#if defined(__GNUC__)
  asm volatile("" : : "r"(c));
#endif
}

inline void PrefetchBytes(const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  size_t at = 0;
  for (; at + 256 <= n; at += 256) {
    PrefetchLine(c + at);
    PrefetchLine(c + at + 64);
    PrefetchLine(c + at + 128);
    PrefetchLine(c + at + 192);
  }
  for (; at < n; at += 64) PrefetchLine(c + at);
}

template <class T>
inline void PrefetchObject(const T* p) {
  if (p) PrefetchBytes(p, sizeof(T));
}
