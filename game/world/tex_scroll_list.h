// The texture-coordinate scrollers of the mission: surfaces (water, belts,
// signs) whose textures slide continuously. The scene object file appends
// them; C_game::Tick advances them every frame; closing a mission empties the
// list.
#pragma once

#include <cstdint>
#include <vector>

class Y3D_mesh_object;
class Y3D_visual;

// Flag bits of a scroller: which texture-offset pair of the mesh it writes.
enum : uint16_t {
  kTexScrollFirst = 0x1,
  kTexScrollSecond = 0x2,
};

struct S_tex_scroll {
  Y3D_mesh_object* target;  // one reference held while listed
  Y3D_visual* visual;       // the visual showing the mesh; not read by the tick
  float u_rate, v_rate;     // texture units per second
  float u, v;               // the current shift
  uint16_t flags;
};

class C_tex_scroll_list {
public:
  C_tex_scroll_list();
  ~C_tex_scroll_list();
  C_tex_scroll_list(const C_tex_scroll_list&) = delete;
  C_tex_scroll_list& operator=(const C_tex_scroll_list&) = delete;

  // Appends a scroller starting at offset (0, 0); a null target is refused.
  void Add(Y3D_mesh_object* target, Y3D_visual* visual, float u_rate, float v_rate, uint16_t flags);
  // Advances every scroller, the last first, by dt milliseconds.
  void Tick(int32_t dt_ms);
  void Clear();

  const std::vector<S_tex_scroll>& Entries() const { return entries_; }

private:
  std::vector<S_tex_scroll> entries_;
};
