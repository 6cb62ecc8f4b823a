// The enemy's bump list.
#include "game/ai/ai_obstacles.h"

#include <algorithm>

#include "game/human/human.h"
#include "platform/y3d_frame.h"

namespace {

// Add stores this position and Update measures against it, so both have to go through here; GetPos
// serves only an actor without a frame.
S_vector WorldPosition(const C_actor* actor) {
  if (Y3D_frame* f = actor->GetFrame()) return f->GetWorldPos();
  return actor->GetPos();
}

}  // namespace

void C_ai_obstacles::Add(C_actor* actor, S_coll_volume* volume, uint32_t expiry, float move_limit) {
  if (!actor) return;
  for (S_ai_bump& e : entries) {
    if (e.actor == actor && e.volume == volume) {
      // The first position and move limit stay, so repeated bumps extend the time but not the
      // distance allowed.
      e.expiry = expiry;
      return;
    }
  }
  entries.push_back({WorldPosition(actor), expiry, move_limit, actor, volume});
  changed = 1;
}

void C_ai_obstacles::AddAll(C_actor* actor, uint32_t expiry, float move_limit) {
  C_human* human = AsHuman(actor);
  if (!human) return;
  for (S_coll_volume* v : human->body.volumes) Add(actor, v, expiry, move_limit);
}

void C_ai_obstacles::Update(uint32_t now, C_human* owner) {
  // Backwards, so that erasing entry i leaves the indexes still to visit valid. The limit is
  // compared with a squared length: 4.0 drops an actor more than 2 units away. Every entry's actor
  // is dereferenced, so ForgetActor must run before an actor is destroyed.
  for (size_t i = entries.size(); i-- > 0;) {
    const S_ai_bump& e = entries[i];
    const bool moved = (WorldPosition(e.actor) - e.position).LengthSquared() > e.move_limit;
    if (e.expiry < now || moved) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      changed = 1;
    }
  }
  if (!changed) return;
  changed = 0;
  if (!owner) return;
  std::vector<S_coll_volume*>& ignores = owner->body.extra_ignores;
  ignores.clear();
  for (size_t i = entries.size(); i-- > 0;)
    if (entries[i].volume) ignores.push_back(entries[i].volume);
}

void C_ai_obstacles::Clear() {
  entries.clear();
  changed = 0;
}

// Sets changed so that the next Update rebuilds the owner's ignore list, which Clear does not ask
// for.
void C_ai_obstacles::Reset() {
  entries.clear();
  changed = 1;
}

void C_ai_obstacles::ForgetActor(const C_actor* actor) {
  const size_t before = entries.size();
  std::erase_if(entries, [actor](const S_ai_bump& e) { return e.actor == actor; });
  if (entries.size() != before) changed = 1;
}
