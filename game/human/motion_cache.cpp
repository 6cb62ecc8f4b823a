/*
 * Caches motion tracks by name in a growing vector and works out where each motion starts and
 * ends. The offset queries go through LoadMotionFile, which searches before it reads a file, then
 * through GetMotion, which turns a failed index into null. Records here are added and trimmed at
 * the back, so surviving indexes keep their meaning, but a later load may move the vector's
 * storage and leave an old GetMotion pointer dangling.
 */
#include "game/human/motion_cache.h"

#include <cstdio>

#include "game/framework/kstring.h"
#include "game/framework/vector_helpers.h"

std::vector<S_motion> g_motion_cache;
int32_t g_motion_keep_count = 0;

namespace {

uint32_t g_motion_epoch = 0;

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (ToUpperAscii(static_cast<unsigned char>(a[i])) !=
        ToUpperAscii(static_cast<unsigned char>(b[i])))
      return false;
  // Both names must end together, or "walk" would match "walk2".
  return i == a.size() && b[i] == 0;
}

}  // namespace

int32_t FindMotion(const char* name) {
  if (!name) return -1;
  // The index is tested before it is decremented, so an empty cache ends the unsigned loop at once
  // and record 0 is still visited.
  for (size_t i = g_motion_cache.size(); i-- > 0;)
    if (SameName(g_motion_cache[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

int32_t LoadMotionFile(const char* name) {
  const int32_t found = FindMotion(name);
  if (found >= 0 || !name) return found;
  char path[300];
  std::snprintf(path, sizeof path, "anims\\%s", name);
  // The reader refuses files without samples or interval, so every cached
  // record has at least one position to give.
  S_motion record;
  if (LoadTrackFile(path, record.track) != E_track_error::kNone) return -1;
  record.name = name;
  g_motion_cache.push_back(std::move(record));
  return static_cast<int32_t>(g_motion_cache.size() - 1);
}

const S_motion* GetMotion(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_motion_cache.size()) return nullptr;
  return &g_motion_cache[static_cast<size_t>(index)];
}

void FreeMotionRecord(S_motion& record) {
  record.track.positions = {};
  record.track.directions = {};
  record.track.has_directions = 0;
}

void TrimMotionCache() {
  const size_t keep = g_motion_keep_count > 0 ? static_cast<size_t>(g_motion_keep_count) : 0;
  if (g_motion_cache.size() <= keep) return;
  while (g_motion_cache.size() > keep) {
    FreeMotionRecord(g_motion_cache.back());
    g_motion_cache.pop_back();
  }
  ++g_motion_epoch;
}

int32_t GetMotionCacheCount() { return static_cast<int32_t>(g_motion_cache.size()); }

void ClearMotionCache() {
  // An already empty cache invalidates no index, so the epoch stays.
  if (!g_motion_cache.empty()) ++g_motion_epoch;
  g_motion_cache.clear();
}

uint32_t GetMotionCacheEpoch() { return g_motion_epoch; }

bool GetMotionOffsets(const char* name, S_vector* offset, S_vector* facing) {
  const S_motion* m = GetMotion(LoadMotionFile(name));
  if (!m) return false;
  const S_track& t = m->track;
  S_vector off = t.positions.front() - t.positions.back();
  S_vector face(0, 0, 1);
  if (t.has_directions) {
    const float a = AngleBetween2D(S_vector2(t.directions.back()), S_vector2(t.directions.front()));
    RotateYFlat(face, a);
    RotateY(off, a);
  }
  if (offset) *offset = off;
  if (facing) *facing = face;
  return true;
}

bool GetMotionEndPos(const char* name, S_vector* pos) {
  const S_motion* m = GetMotion(LoadMotionFile(name));
  if (!m) return false;
  if (pos) *pos = m->track.positions.back();
  return true;
}

bool GetMotionNearEndPos(const char* name, S_vector* pos) {
  const S_motion* m = GetMotion(LoadMotionFile(name));
  if (!m || m->track.length <= 250) return false;
  const std::vector<S_vector>& p = m->track.positions;
  // With an interval of 40, k is 6, and of 20 samples positions[14] is taken.
  size_t k = 250 / m->track.interval;
  if (k > p.size() - 1) k = p.size() - 1;
  // k is 0 when the interval exceeds 250; p[p.size()] would then lie past the end.
  if (pos) *pos = k == 0 ? p.back() : p[p.size() - k];
  return true;
}
