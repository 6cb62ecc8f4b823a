// The flat floor the city benchmarks play on: the game started over a
// mission "bench" whose collision tree is 20 m squares covering
// [-half, half] on x and z, in a temporary data folder of its own (the data
// root) with a "models" folder that the model cache reads.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/tree_klz.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"

// The data folder; the caller writes its models into its "models" folder.
inline std::filesystem::path StartBenchFloor(const std::string& name, float half) {
  namespace fs = std::filesystem;
  g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_tree_klz_layout b;
  for (float x = -half; x < half; x += 20.0f)
    for (float z = -half; z < half; z += 20.0f)
      b.AddQuad({x, 0, z}, {x, 0, z + 20.0f}, {x + 20.0f, 0, z + 20.0f}, {x + 20.0f, 0, z});
  ByteWriter w;
  SerializeTreeKlz(b.Build(8, 16), w);
  const fs::path dir =
      fs::temp_directory_path() / ("kavra_bench_" + name + "_" + std::to_string(::getpid()));
  fs::create_directories(dir / "missions" / "bench");
  fs::create_directories(dir / "models");
  std::ofstream(dir / "missions" / "bench" / "tree.klz", std::ios::binary)
      .write(reinterpret_cast<const char*>(w.Data().data()),
             static_cast<std::streamsize>(w.Size()));
  dtaSetDataRoot(dir.string());
  C_collision_world& world = g_game->GetMission()->collision_world;
  world.LoadTree("missions\\bench\\tree.klz", true);
  if (!world.Tree()) std::abort();
  g_model_cache.AddDir("models");
  return dir;
}

// The scene's camera at the point, looking along +z.
inline Y3D_camera* PlaceBenchCamera(const S_vector& at) {
  auto* camera = static_cast<Y3D_camera*>(g_y3d_driver->CreateFrame(Y3DFRAME_CAMERA));
  g_game->GetScene()->SetCamera(camera);
  SetFramePos(camera, at);
  camera->SetDir(S_vector(0, 0, 1), 0.0f);
  camera->Update();
  return camera;
}
