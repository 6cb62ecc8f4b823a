// The world container started on the engine for one test, with helpers that
// build named frames in its scene. TearDown deletes the actors the test left
// in the world container and shuts the container down again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/math3d.h"

class C_mission;
class Y3D_driver;
class Y3D_frame;
class Y3D_scene;

namespace fixtures {

class WorldTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A new frame of the kind, named, linked below the parent (the scene's
  // primary sector when none); the link holds it, the test holds no reference.
  Y3D_frame* AddFrame(uint32_t kind, const char* name, Y3D_frame* parent = nullptr);

  Y3D_driver* driver = nullptr;
  Y3D_scene* scene = nullptr;
  C_mission* mission = nullptr;
};

}  // namespace fixtures
