// What a look-ahead asks the memory for, taken down while it is in the cache:
// the frames of a tree, every line of their child lists, and any further
// lines its owner adds. Asking for the list at once replaces walking the
// tree again, which waits at every level for the child list above.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Y3D_frame;

struct S_frame_prefetch {
  static constexpr size_t kMaxFrames = 32;
  static constexpr size_t kMaxEntries = 56;
  static constexpr uint8_t kRetakeSteps = 16;

  // Takes the frames of the tree and the lines of their child lists in place
  // of what the list held; false (the list emptied) for no tree or one it
  // cannot hold.
  bool Gather(const Y3D_frame* root);
  // Adds the lines of n bytes at p after the tree's; false (nothing added)
  // when they do not fit.
  bool AddBytes(const void* p, size_t n);
  void Clear() { frame_count = line_count = 0; }
  // A tree seldom changes: true at the first call and every 16th after it,
  // when the owner takes its list again.
  bool Due() {
    if (age-- != 0) return false;
    age = kRetakeSteps - 1;
    return true;
  }
  // A new tree: emptied, and taken at the next call of Due.
  void Restart() {
    Clear();
    age = 0;
  }
  bool Empty() const { return frame_count == 0; }
  // Asks for what the list holds; an entry gone stale since costs a wasted
  // prefetch only, as a prefetch reads nothing.
  void Ask() const;
  // Asks for the lines of the entries in use: those Ask reads.
  void AskEntries() const;

  // The frames first, then the lines, one after the other so that a short
  // list spans few lines of its owner.
  uint8_t frame_count = 0;
  uint8_t line_count = 0;
  uint8_t age = 0;  // calls of Due until the list is taken again
  std::array<const void*, kMaxEntries> entries{};
};
