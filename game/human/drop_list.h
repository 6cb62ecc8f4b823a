// The flying drops (blood and the like) of the mission: each flies a short
// ballistic path and leaves a mark where it meets static geometry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math3d.h"

struct S_drop {
  S_vector position{0.0f, 0.0f, 0.0f};
  S_vector velocity{0.0f, 0.0f, 0.0f};  // m/s
  float size = 0.0f;                    // scale of the mark
  int32_t mark_kind = 0;                // the mission's mark kind (0..9 exist)
  uint8_t fade = 0;                     // the mark starts at a tenth of its size
};

class C_drop_list {
public:
  void Spawn(const S_vector& position, const S_vector& velocity, float size, int32_t mark_kind,
             uint8_t fade);
  // Steps every drop; a drop that ends gives its slot to the last drop, which
  // is stepped next.
  void Update(uint32_t dt_ms);
  // Frees every drop, last to first, and empties the list.
  void Clear();
  // At mission start: the list is emptied (drops still held are freed, so
  // none is lost).
  void Reset() { Clear(); }
  // Gives back the array itself.
  void FreeStorage();
  int32_t Count() const { return static_cast<int32_t>(drops_.size()); }
  const S_drop& Get(int32_t i) const { return *drops_[static_cast<size_t>(i)]; }

private:
  // False when the drop ends.
  static bool StepDrop(S_drop& drop, float dt_s);

  std::vector<std::unique_ptr<S_drop>> drops_;
};
