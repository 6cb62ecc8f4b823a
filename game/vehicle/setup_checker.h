// The test-and-convert step of applying a set-up (C_vehicle::ApplyParams):
// a valid value is converted into its vehicle field; an invalid one fails the
// application, or with keep is replaced in the set-up by the field converted
// back. The units convert the designer's values into the simulation's.
#pragma once

#include <cstdint>
#include <string>

namespace setup_units {

inline constexpr float kDegToRad = 0.0174532924f;
inline constexpr float kRadToDeg = 57.2957764f;
inline constexpr float kKmh = 0.277777791f;  // km/h into m/s
inline constexpr float kTwoPi = 6.28318501f;
inline constexpr float kPi = 3.14159274f;
inline constexpr float kHalfPi = 1.57079637f;
// The rate of a clutch time of 0: the change takes one sub-step.
inline constexpr float kInstantRate = 1000000.0f;

// A conversion and its exact inverse; k is a value the pair needs.
struct S_unit {
  float (*to)(float v, float k);
  float (*back)(float field, float k);
  float k = 0.0f;
};
inline constexpr S_unit kSame{[](float v, float) { return v; }, [](float f, float) { return f; }};
inline constexpr S_unit kKilo{[](float v, float) { return v * 1000.0f; },
                              [](float f, float) { return f * 0.001f; }};
inline constexpr S_unit kDegrees{[](float v, float) { return v * kDegToRad; },
                                 [](float f, float) { return f * kRadToDeg; }};
inline constexpr S_unit kRpm{[](float v, float) { return v / 60.0f; },
                             [](float f, float) { return f * 60.0f; }};
inline constexpr S_unit kPerHour{[](float v, float) { return v / 3.6f; },
                                 [](float f, float) { return f * 3.6f; }};
inline constexpr S_unit kPercent{[](float v, float) { return v * 0.01f; },
                                 [](float f, float) { return f * 100.0f; }};
inline constexpr S_unit kReciprocal{[](float v, float) { return 1.0f / v; },
                                    [](float f, float) { return 1.0f / f; }};
// A time in seconds into a rate per second.
inline constexpr S_unit kRate{[](float v, float) { return v > 0.0f ? 1.0f / v : kInstantRate; },
                              [](float f, float) { return f > 0.0f ? 1.0f / f : 0.0f; }};
// A low grip value into its span below the high one.
inline S_unit SpanBelow(float high) {
  return S_unit{[](float v, float k) { return k - v; }, [](float f, float k) { return k - f; },
                high};
}

}  // namespace setup_units

class C_setup_checker {
public:
  C_setup_checker(const std::string& model_name, bool keep)
      : model_name_(model_name), keep_(keep) {}
  bool Keep() const { return keep_; }
  // Tests one value: valid writes field = unit.to(v); invalid answers false,
  // or with keep sets v = unit.back(field) and leaves the field.
  bool Field(const char* name, float& v, bool valid, float& field,
             const setup_units::S_unit& unit = setup_units::kSame) const;
  // The same with a writer of the field and a replacement from elsewhere
  // (the stored set-up copy).
  template <class Write>
  bool Value(const char* name, float& v, bool valid, float replacement, Write write) const {
    if (valid) {
      write(v);
      return true;
    }
    if (!keep_) return Fail(name, v);
    v = replacement;
    return true;
  }
  // Tells which value failed; always false.
  bool Fail(const char* name, float v) const;

private:
  const std::string& model_name_;
  bool keep_;
};
