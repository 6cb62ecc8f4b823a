// The test-and-convert step of applying a set-up (setup_checker.h).
#include "game/vehicle/setup_checker.h"

#include "platform/debug_print.h"

bool C_setup_checker::Fail(const char* name, float v) const {
  dbgError("C_vehicle::ApplyParams(%s): %s %g is out of range, the set-up failed to apply",
           model_name_.c_str(), name, static_cast<double>(v));
  return false;
}

// The unit serves both ways: a valid 180 with kDegrees stores about 3.14 in the field, while a
// rejected value under keep takes the field's present value in degrees, and nothing is reported.
bool C_setup_checker::Field(const char* name, float& v, bool valid, float& field,
                            const setup_units::S_unit& unit) const {
  if (valid) {
    field = unit.to(v, unit.k);
    return true;
  }
  if (!keep_) return Fail(name, v);
  v = unit.back(field, unit.k);
  return true;
}
