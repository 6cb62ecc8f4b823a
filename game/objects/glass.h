// A glass pane (actor type 26); made by the mission, not the factory.
#pragma once

#include "game/objects/rigid_body.h"

class C_glass : public C_rigid_body {
public:
  C_glass();
  ~C_glass() override;
};

// The number of glass actors; the mission tick runs TickGlass while it exceeds 20.
extern int32_t g_glass_count;
// Per-frame work on the glass actor nearest to the camera.
void TickGlass();
// Breaks a glass or breakable scene model, hit at the point and pushed with
// the velocity and strength of the blow.
void BreakGlassFrame(Y3D_frame* frame, const S_vector* point, const S_vector* velocity,
                     float strength);
// Replaces the frame's model by its damaged variant (name + "_c1.y3d").
void SwapToDamagedModel(Y3D_frame* frame, const S_vector* hit_point, const S_vector* velocity,
                        float speed);
