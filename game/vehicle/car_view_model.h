// The pose of a bare car model shown on its own (the car encyclopedia): no
// car or vehicle, only the model's frames. The lamps go out, the wheels are
// sorted into axle pairs, the hubs let down and the model lifted by 0.13 m,
// and the suspension rods ("AXIS*") stretched to their wheels. Frame names
// follow the vehicle's binding (docs/car-model-frames.md).
#pragma once

#include <cstdint>

class Y3D_frame;

// At most this many axle pairs get rods.
inline constexpr int32_t kViewModelMaxPairs = 20;

// Poses a loaded and placed model. A wheel that is not below a ".DWHR" or
// ".DWHL" hub, or a side that runs out of wheels while sorting, ends the pose
// there (the lamps stay off). The axle pairs posed; 0 when the pose ended early.
int32_t SetupCarViewModel(Y3D_frame* model);
