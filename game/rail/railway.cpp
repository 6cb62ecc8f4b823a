// Least form until the trains are built.
#include "game/rail/railway.h"

#include "game/human/human.h"
#include "platform/y3d_frame.h"

C_railway::C_railway() { type = kActorRailway; }
C_railway::~C_railway() = default;

int32_t C_railway::GetLastNode() const { return route.empty() ? 0 : route.back(); }

void C_railway::SetWagonEvent(C_program* program, int32_t event) {
  wagon_event_program = program;
  wagon_event = event;
}
bool C_railway::FindEntry(const C_human* human, S_vector* pos, S_vector* dir,
                          int32_t* place) const {
  if (!human || entries.empty()) return false;
  Y3D_frame* f = human->GetFrame();
  const S_vector at = f ? f->GetWorldPos() : human->pos;
  const S_entry* best = nullptr;
  float best_d = 0.0f;
  for (const S_entry& e : entries) {
    const float d = (e.pos - at).LengthSquared();
    if (!best || d < best_d) {
      best = &e;
      best_d = d;
    }
  }
  if (pos) *pos = best->pos;
  if (dir) *dir = best->dir;
  if (place) *place = best->place;
  return true;
}

// Only the locomotive's frame until the wagons are built.
Y3D_frame* C_railway::GetWagonFrame(int32_t n) const { return n == 0 ? frame : nullptr; }
