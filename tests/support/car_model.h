// The least a car model needs for C_car::SetFrame to take it: the body
// "BODY" and the reference points "AI00" (front) and "AI01" (rear), as
// frames below a model frame or as statements of a model file.
#pragma once

#include "platform/math3d.h"

class Y3D_frame;
#include "platform/y3d_writer.h"

namespace fixtures {

inline const S_vector kCarFrontPoint{0.0f, 0.3f, 2.0f};
inline const S_vector kCarRearPoint{0.0f, 0.3f, -2.0f};

// Dummies BODY, AI00 and AI01 linked below the model frame.
void AddCarMarkers(Y3D_frame* model);
// The same as model file statements.
void WriteCarMarkers(Y3D_text_node root);

}  // namespace fixtures
