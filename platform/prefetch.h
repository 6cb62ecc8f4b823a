// Hints that ask the memory for bytes some time before they are used (the
// next actors of a frame's tick while one ticks), so that their cache misses
// overlap the work in hand. They read nothing and change no result.
#pragma once

#include <cstddef>

// GCC takes a loop whose body is nothing but prefetches, or a function of
// nothing else, for one without effect and drops it whole; the empty
// statement, which it must keep, keeps the prefetch.
[[gnu::always_inline]] inline void PrefetchLine(const char* c) {
  __builtin_prefetch(c, 0, 2);
#if defined(__GNUC__)
  asm volatile("" : : "r"(c));
#endif
}

// Every cache line that the n bytes at p touch: one hint a line from p on,
// and one for the last byte, whose line the steps miss when p does not start
// a line. Four lines a step off one address: a span of a few kilobytes (a
// car's state) costs a hint a line and little more, where a step a line took
// five instructions a line.
[[gnu::always_inline]] inline void PrefetchBytes(const void* p, size_t n) {
  if (n == 0) return;
  const char* c = static_cast<const char*>(p);
  size_t at = 0;
  for (; at + 192 < n; at += 256) {
    const char* b = c + at;
    __builtin_prefetch(b, 0, 2);
    __builtin_prefetch(b + 64, 0, 2);
    __builtin_prefetch(b + 128, 0, 2);
    __builtin_prefetch(b + 192, 0, 2);
#if defined(__GNUC__)
    asm volatile("" : : "r"(b));
#endif
  }
  for (; at < n; at += 64) PrefetchLine(c + at);
  PrefetchLine(c + (n - 1));
}

template <class T>
[[gnu::always_inline]] inline void PrefetchObject(const T* p) {
  if (p) PrefetchBytes(p, sizeof(T));
}
