// A small car model for the fuzz targets and their seeds that read car
// blobs: a lamp, a bumper, a door with its window, two seats and four
// wheels below their hubs, named as a loaded model names its parts.
#pragma once

class Y3D_model;

namespace fuzz {

// A new model frame "fuzzcar"; the caller holds its one reference.
Y3D_model* MakeCarModel();

}  // namespace fuzz
