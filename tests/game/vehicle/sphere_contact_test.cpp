// The time two moving spheres first touch.
#include <gtest/gtest.h>

#include "game/vehicle/sphere_contact.h"

namespace {

TEST(SphereContact, PredictSphereContactCases) {
  const S_vector o(0, 0, 0), still(0, 0, 0);
  const struct {
    const char* what;
    S_vector pb, va, vb;
    float t;
  } cases[] = {
      {"already touching", {1.5f, 0, 0}, {1, 0, 0}, still, 0.0f},
      {"no relative motion", {10, 0, 0}, {1, 0, 0}, {1, 0, 0}, -1.0f},
      {"head on", {20, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 9.0f},
      // Moving apart: the earlier root, in the past.
      {"moving apart", {10, 0, 0}, still, {1, 0, 0}, -12.0f},
      // Passing 5 m apart: the discriminant itself, below 0.
      {"passing by", {0, 0, 5}, {1, 0, 0}, still, -84.0f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PredictSphereContact(o, c.va, 1.0f, c.pb, c.vb, 1.0f), c.t) << c.what;
}

}  // namespace
