// Hints that ask the memory for bytes some time before they are used (the
// next actors of a frame's tick while one ticks), so that their cache misses
// overlap the work in hand. They read nothing and change no result.
#pragma once

#include <cstddef>

inline void PrefetchBytes(const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  size_t at = 0;
  for (; at + 256 <= n; at += 256) {
    __builtin_prefetch(c + at, 0, 2);
    __builtin_prefetch(c + at + 64, 0, 2);
    __builtin_prefetch(c + at + 128, 0, 2);
    __builtin_prefetch(c + at + 192, 0, 2);
  }
  for (; at < n; at += 64) __builtin_prefetch(c + at, 0, 2);
}

template <class T>
inline void PrefetchObject(const T* p) {
  if (p) PrefetchBytes(p, sizeof(T));
}
