// Reading a car model's frames for the vehicle: part names after the model's
// prefix "<model>.", searches by part-name pattern (the last frame found
// wins), and placement and boxes of single frames. The binding, the lamps and
// the deformable parts share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_types.h"

namespace model_frames {

// The frame's name after "<model name>." (after its first '.' when it lacks
// the prefix; the whole name without a '.').
const char* PartName(const Y3D_frame* frame, const std::string& model_name);
// The leading decimal digits of a text (none gives 0).
int32_t ReadNumber(const char* text);
// The frames below root (depth first) of a kind in the mask whose part name
// matches the pattern ('*' and '?', case-folded): the last one found, or all.
Y3D_frame* FindPart(Y3D_frame* root, const std::string& model_name, const char* pattern,
                    uint32_t mask);
std::vector<Y3D_frame*> CollectParts(Y3D_frame* root, const std::string& model_name,
                                     const char* pattern, uint32_t mask);
// A point and a direction through a frame's local matrix (none: unchanged).
S_vector Through(Y3D_frame* frame, const S_vector& p);
S_vector TurnThrough(Y3D_frame* frame, const S_vector& d);
// The frame's local z axis, normalised.
S_vector LocalZ(Y3D_frame* frame);
// The frame's own box: a visual's mesh, else the frame's box.
S_y3d_box OwnBox(const Y3D_frame* frame);
// The box of the frame and everything below it, recomputed (frame space).
S_y3d_box RefreshedBox(Y3D_frame* frame);
// The frame's scale: from its world matrix when it has a parent.
S_vector FrameScale(Y3D_frame* frame);

}  // namespace model_frames
