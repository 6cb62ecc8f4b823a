/*
 * Extends the tests' minimal car with extra parts and has the fixtures' model maker turn the whole
 * list into one model.
 */
#include "fuzz/support/fuzz_car_model.h"

#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_model.h"
#include "tests/support/car_model.h"

namespace fuzz {

Y3D_model* MakeCarModel() {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  parts.push_back({"dummy", "SEAT1", "", S_vector(0.4f, 0.7f, -0.1f)});
  parts.push_back({"visual", "LIGHTIN0", "", S_vector(0.5f, 0.7f, 2.0f)});
  parts.push_back({"visual", "BUMPERF", "", S_vector(0, 0.4f, 2.15f),
                   S_vector(-0.9f, -0.1f, -0.05f), S_vector(0.9f, 0.1f, 0.05f), "[DEFORM BUMPER]"});
  parts.push_back({"visual", "DOOR0", "", S_vector(-0.9f, 0.65f, 0.1f),
                   S_vector(-0.05f, -0.3f, -0.9f), S_vector(0, 0.35f, 0), "[DEFORM DOOR,I]"});
  // The third string names the parent: the window hangs on DOOR0, the others here on none. The
  // last two vectors run low to high on each axis.
  parts.push_back({"visual", "WINDOW0", "DOOR0", S_vector(-0.02f, 0.35f, -0.4f),
                   S_vector(-0.01f, 0, -0.3f), S_vector(0.01f, 0.3f, 0.3f), "[DEFORM GLASS]"});
  return fixtures::MakeTestCarModel("fuzzcar", parts);
}

}  // namespace fuzz
