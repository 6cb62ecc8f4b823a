// The mission's flying drops.
#include "game/human/drop_list.h"

#include <cstddef>
#include <utility>

#include "game/framework/vector_helpers.h"
#include "game/human/human_world.h"
#include "game/navigation/collision_world.h"

namespace {

constexpr float kDropGravity = 10.0f;
constexpr float kDropMaxRise = 20.0f;  // faster upward drops are dropped at once
constexpr uint32_t kDropLineSkip = 0x600000;
constexpr float kDropTwoPi = 6.28318531f;

}  // namespace

void C_drop_list::Spawn(const S_vector& position, const S_vector& velocity, float size,
                        int32_t mark_kind, uint8_t fade) {
  // Drops are allocated one by one, so growing the array or swapping slots moves pointers and
  // leaves the drops where they are.
  auto drop = std::make_unique<S_drop>();
  drop->position = position;
  drop->velocity = velocity;
  drop->size = size;
  drop->mark_kind = mark_kind;
  drop->fade = fade;
  drops_.push_back(std::move(drop));
}

bool C_drop_list::StepDrop(S_drop& drop, float dt_s) {
  // 1.
  drop.velocity.y -= kDropGravity * dt_s;
  // Gravity has already been taken off: a rise of 20.05 with a 10 ms step is 19.95 here and flies
  // on.
  if (drop.velocity.y > kDropMaxRise) return false;
  // 2-3. Only static geometry stops a drop.
  const S_vector d = drop.velocity * dt_s;
  C_mission* mission = HumanMission();
  S_vector p, n;
  S_coll_element* hit =
      mission ? mission->collision_world.TestLineStatic(&drop.position, &d, &p, &n, kDropLineSkip)
              : nullptr;
  // A hit implies a mission, so the code below uses `mission` without another check.
  if (!hit) {
    drop.position += d;
    return true;
  }
  // 4. A mark on the surface, turned at random about its normal.
  S_vector at = p + n * 0.5f;
  S_vector dir = VecNegate(n);
  const float rotation = kDropTwoPi * RandomFloat();
  // With size 2 and a random value of 0.5 the mark is 0.5 * 2 * 0.3 + 0.5 = 0.8 wide.
  const float w = RandomFloat() * drop.size * 0.3f + 0.5f;
  const S_vector scale(w, w, 1.0f);
  mission->AddMark(&at, &dir, rotation, &scale, 0.3f, drop.mark_kind, true, 1.0f, true,
                   drop.fade != 0, nullptr);
  return false;
}

void C_drop_list::Update(uint32_t dt_ms) {
  const float dt_s = static_cast<float>(dt_ms) * 0.001f;
  for (size_t i = 0; i < drops_.size();) {
    if (StepDrop(*drops_[i], dt_s)) {
      ++i;
      continue;
    }
    // The assignment frees the ended drop. If it is itself the last one, the self-move leaves it
    // in place and pop_back frees it. i stays put so that the moved drop is stepped too.
    drops_[i] = std::move(drops_.back());
    drops_.pop_back();
  }
}

void C_drop_list::Clear() {
  while (!drops_.empty()) drops_.pop_back();
}

void C_drop_list::FreeStorage() {
  Clear();
  // Clear keeps the capacity for later drops; this asks the vector to give it back.
  drops_.shrink_to_fit();
}
