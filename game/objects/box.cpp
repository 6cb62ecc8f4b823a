// Least form until the boxes are built: a box without a state of its own.
#include "game/objects/box.h"

#include "platform/y3d_frame.h"

C_box::C_box() { type = kActorBox; }
C_box::~C_box() = default;

void C_box::GetContactTerms(const S_vector& point, const S_vector&, S_vector* offset,
                            S_vector* point_velocity, float* mass, S_vector* term) const {
  if (offset) *offset = point - (frame ? frame->GetWorldPos() : pos);
  if (point_velocity) *point_velocity = S_vector(0.0f, 0.0f, 0.0f);
  if (mass) *mass = 0.0f;
  if (term) *term = S_vector(0.0f, 0.0f, 0.0f);
}
