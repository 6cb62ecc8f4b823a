// Vectors, rotations and matrices kept in consecutive flt variables of a
// program (x y z; w x y z; a 4x4 matrix row by row). Callers check the group
// with IsGroup first.
#pragma once

#include <cstdint>

#include "game/script/program.h"
#include "platform/math3d.h"

// A group of k flt slots starting at base, all inside the array.
bool IsGroup(const C_program& p, int32_t base, int32_t k);

S_vector LoadVector(const C_program& p, int32_t b);
void StoreVector(C_program& p, int32_t b, const S_vector& v);
S_quat LoadQuat(const C_program& p, int32_t b);
void StoreQuat(C_program& p, int32_t b, const S_quat& q);
S_matrix LoadMatrix(const C_program& p, int32_t b);
void StoreMatrix(C_program& p, int32_t b, const S_matrix& m);
