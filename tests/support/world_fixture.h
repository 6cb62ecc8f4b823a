// The world container started on the engine for one test, with helpers that
// build named frames in its scene. TearDown puts the game's globals back as a
// fresh process has them, the world container with its actors included.
#pragma once

#include <cstdint>

#include "platform/math3d.h"
#include "tests/support/global_state_fixture.h"

class C_mission;
class Y3D_driver;
class Y3D_frame;
class Y3D_scene;

namespace fixtures {

class WorldTest : public GlobalStateTest {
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
