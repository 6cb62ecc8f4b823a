/*
 * Collects the addresses of a frame tree and its child lists in one small array, so that they can
 * later be prefetched without following a pointer. Gather fills the array from the start, and
 * AddBytes appends to it, so bytes added earlier have to be added again after each Gather. Ask and
 * AskEntries then only read it.
 */
#include "platform/frame_prefetch.h"

#include <vector>

#include "platform/prefetch.h"
#include "platform/y3d_frame.h"

namespace {

// With 32 frames and 16 links at most, Gather uses up to 48 of the 56 entries, which leaves
// AddBytes at least 8.
constexpr size_t kMaxLinks = 16;

}  // namespace

bool S_frame_prefetch::Gather(const Y3D_frame* root) {
  std::array<const void*, kMaxLinks> links{};
  size_t frames_n = 0, links_n = 0;
  bool fits = root != nullptr;
  const auto add = [&](const Y3D_frame* f, const auto& self) -> void {
    if (!fits || frames_n == kMaxFrames) {
      fits = false;
      return;
    }
    entries[frames_n++] = f;
    const std::vector<Y3D_frame*>& children = f->Children();
    if (children.empty()) return;
    // Every line the child list spans.
    const char* at = reinterpret_cast<const char*>(children.data());
    const char* end = at + children.size() * sizeof(Y3D_frame*);
    // Starts at the 64-byte line holding the first pointer: 24 bytes from offset 48 of a line span
    // two lines.
    for (at -= reinterpret_cast<uintptr_t>(at) % 64; at < end; at += 64) {
      if (links_n == links.size()) {
        fits = false;
        return;
      }
      links[links_n++] = at;
    }
    for (const Y3D_frame* c : children) self(c, self);
  };
  if (root) add(root, add);
  if (!fits) {
    Clear();
    return false;
  }
  for (size_t i = 0; i < links_n; ++i) entries[frames_n + i] = links[i];
  frame_count = static_cast<uint8_t>(frames_n);
  line_count = static_cast<uint8_t>(links_n);
  return true;
}

bool S_frame_prefetch::AddBytes(const void* p, size_t n) {
  if (!p || n == 0) return true;
  const char* at = static_cast<const char*>(p);
  const char* end = at + n;
  at -= reinterpret_cast<uintptr_t>(at) % 64;
  // With at rounded down, 10 bytes from offset 60 give (70 + 63) / 64 = 2 lines.
  const size_t lines = static_cast<size_t>(end - at + 63) / 64;
  const size_t used = size_t{frame_count} + line_count;
  if (lines > entries.size() - used) return false;
  for (size_t i = 0; i < lines; ++i) entries[used + i] = at + 64 * i;
  line_count = static_cast<uint8_t>(line_count + lines);
  return true;
}

void S_frame_prefetch::AskEntries() const {
  PrefetchBytes(entries.data(), (size_t{frame_count} + line_count) * sizeof(entries[0]));
}

void S_frame_prefetch::Ask() const {
  for (size_t i = 0; i < frame_count; ++i) PrefetchBytes(entries[i], kFrameHotBytes);
  const size_t end = size_t{frame_count} + line_count;
  for (size_t i = frame_count; i < end; ++i) PrefetchLine(static_cast<const char*>(entries[i]));
}
