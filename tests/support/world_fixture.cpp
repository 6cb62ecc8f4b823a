/*
 * Starts the world container on a driver for each test, keeps pointers to its scene and mission,
 * and undoes this afterwards.
 */
#include "tests/support/world_fixture.h"

#include "game/framework/engine_handles.h"
#include "game/world/game.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace fixtures {

void WorldTest::SetUp() {
  GlobalStateTest::SetUp();
  driver = Y3DGetDriver();
  g_y3d_driver = driver;
  g_game->Init();
  scene = g_game->GetScene();
  mission = g_game->GetMission();
}

void WorldTest::TearDown() {
  // The globals go back first, while the test still holds its driver reference; driver stays null
  // if SetUp stopped before fetching it.
  GlobalStateTest::TearDown();
  if (driver) driver->Release();
}

Y3D_frame* WorldTest::AddFrame(uint32_t kind, const char* name, Y3D_frame* parent) {
  Y3D_frame* frame = driver->CreateFrame(kind);
  if (!frame) return nullptr;
  frame->SetName(name);
  frame->LinkTo(parent ? parent : scene->GetPrimarySector());
  frame->Release();
  return frame;
}

}  // namespace fixtures
