// Shared set-up of the engine tests: a driver for the test's length and a
// check that every engine object the test made is gone at its end.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/y3d.h"
#include "platform/y3d_writer.h"
#include "tests/support/archive_dir.h"

namespace y3d_test {

class EngineTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    fixtures::DataRootTest::SetUp();
    live_ = Y3D_object::LiveCount();
    textures_ = Y3D_texture::LiveCount();
    driver_ = Y3DGetDriver();
  }
  void TearDown() override {
    driver_->Release();
    EXPECT_EQ(Y3D_object::LiveCount(), live_) << "engine objects left over";
    EXPECT_EQ(Y3D_texture::LiveCount(), textures_) << "textures left over";
    fixtures::DataRootTest::TearDown();
  }

  template <class T = Y3D_frame>
  T* New(uint32_t kind) {
    return static_cast<T*>(driver_->CreateFrame(kind));
  }
  // Writes a file below the data root.
  void WriteText(const std::string& name, const std::string& text) {
    dir_.Write(HostName(name), text);
  }

  Y3D_driver* driver_ = nullptr;
  int32_t live_ = 0;
  int64_t textures_ = 0;
};

inline ::testing::AssertionResult Near(const S_vector& a, const S_vector& b, float eps = 1e-4f) {
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

// The turn of a rotation about +y, in radians (S_quat::Make((0, 1, 0), a) gives a).
inline float YawOf(const S_quat& q) {
  S_vector x = S_vector(1, 0, 0).RotateByMatrix(q.RotationMatrix());
  return std::atan2(x.z, x.x);
}

}  // namespace y3d_test
