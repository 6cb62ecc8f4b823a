#include "game/world/tex_scroll_list.h"

#include <cmath>

#include "platform/y3d_mesh.h"

namespace {
// Wraps an offset that moved beyond 1 or -1 back into that range, keeping its
// sign; exactly 1 or -1 stays until the next step moves it past.
float Wrap(float x) {
  if (x > 1.0f) return x - std::floor(x);
  if (x < -1.0f) return x - std::ceil(x);
  return x;
}
}  // namespace

C_tex_scroll_list::C_tex_scroll_list() = default;

C_tex_scroll_list::~C_tex_scroll_list() { Clear(); }

void C_tex_scroll_list::Add(Y3D_mesh_object* target, Y3D_visual* visual, float u_rate, float v_rate,
                            uint16_t flags) {
  if (!target) return;
  // The mesh object may outlive its visual's place in the scene; the list
  // keeps it alive so that the tick never writes into a freed one.
  target->AddRef();
  entries_.push_back({target, visual, u_rate, v_rate, 0.0f, 0.0f, flags});
}

void C_tex_scroll_list::Tick(int32_t dt_ms) {
  const float s = static_cast<float>(dt_ms) * 0.001f;
  for (size_t i = entries_.size(); i-- > 0;) {
    S_tex_scroll& e = entries_[i];
    e.u = Wrap(e.u + e.u_rate * s);
    e.v = Wrap(e.v + e.v_rate * s);
    if (e.flags & kTexScrollFirst) e.target->tex_offset[0] = S_vector2(e.u, e.v);
    if (e.flags & kTexScrollSecond) e.target->tex_offset[1] = S_vector2(e.u, e.v);
  }
}

void C_tex_scroll_list::Clear() {
  for (size_t i = entries_.size(); i-- > 0;) entries_[i].target->Release();
  entries_.clear();
}
