// Small helpers the racing code shares: the ground plane as the 2D vectors
// of the line helpers (x, z into x, y), and the car's damage bit.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

// The car control bit that switches its damage off.
inline constexpr uint32_t kRaceNoDamageBit = 0x4000;

inline S_vector RaceFlat(const S_vector& v) { return S_vector(v.x, v.z, 0.0f); }
