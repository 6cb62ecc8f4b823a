// The eight horizontal directions the character AI judges space by: the
// octant tables (index i is octant i, turning from +Z toward +X), the octant
// of a direction, the eight-direction line probe, and small vector helpers
// the navigation code shares.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

extern const S_vector g_octant_dirs[8];   // unit directions
extern const S_vector g_octant_steps[8];  // grid steps of -1, 0 or 1
extern const S_vector g_up_vector;        // (0, 1, 0)

// Probe length the AI uses.
constexpr float kProbeLength = 10.0f;

// Bit i set when octant i is open: its mean free distance over three rays
// (straight, +0.25 rad, -0.25 rad) reaches the mean of all eight minus
// 0.25 m. That threshold is written to out when given.
uint32_t ProbeDirections(const S_vector& p, float length, float* out_threshold);
// 0..7; directions turned less than pi/8 from +Z toward -X are octant 0.
int32_t GetDirectionOctant(const S_vector& d);
// In place, about the vertical axis (as RotateY).
void RotateAboutY(S_vector& v, float angle);
S_vector ScaledVector(float s, float x, float y, float z);
// In place: v x (1 / s).
void DivideVector(S_vector& v, float s);
