// A small person model for the fuzz targets and their seeds that read person
// blobs: the joints the person's code looks for, named as a loaded model
// names its parts. A person takes nothing but a model as its frame.
#pragma once

class Y3D_model;

namespace fuzz {

// A new model frame "fuzzman"; the caller holds its one reference.
Y3D_model* MakePersonModel();

}  // namespace fuzz
