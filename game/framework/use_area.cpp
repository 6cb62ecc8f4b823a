/*
 * Keeps a list of areas that can be used from a position, and a list of ids that are currently not
 * offered. Both queries pass an area through Offered and then InReach; FindNearest only tells
 * whether one qualifies, while Collect returns the payloads ordered by ground distance. Removal
 * fills the gap with the last entry, so an index returned by Add or AddExcluded holds only until
 * something is removed.
 */
#include "game/framework/use_area.h"

#include <utility>

namespace {

// Reach in height: less than 1.5 m above or below.
constexpr float kReachHeight2 = 2.25f;

void ReleaseAreaFrame(S_use_area* area);

}  // namespace

// Goes through Remove, so that areas flagged for the list to free are deleted too.
C_use_area_list::~C_use_area_list() { Clear(); }

int32_t C_use_area_list::Add(S_use_area* area) {
  // An area is listed once: adding it again returns the index it already has.
  for (size_t i = areas_.size(); i-- > 0;)
    if (areas_[i] == area) return static_cast<int32_t>(i);
  areas_.push_back(area);
  return static_cast<int32_t>(areas_.size() - 1);
}

void C_use_area_list::Remove(S_use_area* area) {
  for (size_t i = areas_.size(); i-- > 0;) {
    if (areas_[i] != area) continue;
    areas_[i] = areas_.back();
    areas_.pop_back();
    if ((area->flags & kUseAreaListReleasesFrame) && area->frame) ReleaseAreaFrame(area);
    // With this flag the list owns the area and the caller's pointer is dead afterwards; without
    // it the caller keeps ownership.
    if (area->flags & kUseAreaListFrees) delete area;
    return;
  }
}

void C_use_area_list::Clear() {
  while (!areas_.empty()) Remove(areas_.back());
}

bool C_use_area_list::InReach(const S_use_area& area, const S_vector& pos, float* ground_d2) {
  // Height and ground distance are tested apart, so the reach is an upright cylinder: with radius2
  // 4, a point 1 m higher and 2 m away is in reach, one 1.5 m higher is not.
  S_vector d = area.WorldPos() - pos;
  float g2 = d.x * d.x + d.z * d.z;
  if (ground_d2) *ground_d2 = g2;
  return d.y * d.y < kReachHeight2 && g2 <= area.radius2;
}

bool C_use_area_list::Offered(const S_use_area& area, uintptr_t filter) const {
  if (IsExcluded(area.payload.Id())) return false;
  // An area with filter 0 suits every query, but a query with filter 0 gets only such areas.
  return area.filter == 0 || area.filter == filter;
}

bool C_use_area_list::FindNearest(const S_vector& pos, const S_vector* /*dir*/, uintptr_t filter) const {
  for (size_t i = areas_.size(); i-- > 0;) {
    const S_use_area& a = *areas_[i];
    if (Offered(a, filter) && InReach(a, pos, nullptr)) return true;
  }
  return false;
}

void C_use_area_list::Collect(const S_vector& pos, const S_vector* /*dir*/, std::vector<S_use_payload>& out,
                              uintptr_t filter) const {
  // Entries already in out stay in front, unsorted; dist[i] belongs to out[first + i], which is
  // why both are swapped together below.
  const size_t first = out.size();
  std::vector<float> dist;
  for (size_t i = areas_.size(); i-- > 0;) {
    const S_use_area& a = *areas_[i];
    float d2;
    if (!Offered(a, filter) || !InReach(a, pos, &d2)) continue;
    out.push_back(a.payload);
    dist.push_back(d2);
  }
  // Selection sort: the first unsorted entry swaps with the nearest remaining.
  for (size_t i = 0; i < dist.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < dist.size(); ++j)
      if (dist[j] < dist[best]) best = j;
    if (best != i) {
      std::swap(dist[i], dist[best]);
      std::swap(out[first + i], out[first + best]);
    }
  }
}

int32_t C_use_area_list::AddExcluded(uint32_t id) {
  for (size_t i = excluded_.size(); i-- > 0;)
    if (excluded_[i] == id) return static_cast<int32_t>(i);
  excluded_.push_back(id);
  return static_cast<int32_t>(excluded_.size() - 1);
}

void C_use_area_list::RemoveExcluded(uint32_t id) {
  for (size_t i = excluded_.size(); i-- > 0;)
    if (excluded_[i] == id) {
      // The entry moved in from the back was already checked, as the loop runs downward, so it can
      // go on without skipping one.
      excluded_[i] = excluded_.back();
      excluded_.pop_back();
    }
}

bool C_use_area_list::IsExcluded(uint32_t id) const {
  for (size_t i = excluded_.size(); i-- > 0;)
    if (excluded_[i] == id) return true;
  return false;
}

namespace {

void ReleaseAreaFrame(S_use_area* /*area*/) {}

}  // namespace
