// Walking pedestrians on ground and walkways built by the test: a collision
// tree of floors (material per piece), a walk graph, the camera over the
// street, and a population whose records the test puts where it wants them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/city/pedestrians.h"
#include "game/city/traffic_person.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/game/navigation/collision_fixture.h"

namespace fixtures {

// A figure whose "back1" joint carries the code (gender, class, role, scale).
inline std::string PedestrianFigure(const char* code) {
  Y3D_writer w("model");
  Y3D_text_node base = w.Root().Frame("joint", "base");
  base.Pos({0, 0.9f, 0});
  Y3D_text_node back = base.Frame("joint", "back1");
  back.User(code);
  back.Frame("joint", "neck");
  back.Frame("joint", "r_hand");
  return w.Text();
}

struct S_floor_piece {
  float x0, z0, x1, z1, y;
  uint32_t material;
};

class PedestrianTest : public CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    data_.Write("models/man.y3d", PedestrianFigure("AAA100"));
    data_.Write("models/police.y3d", PedestrianFigure("AAB100"));
    data_.Write("models/armed.y3d", PedestrianFigure("AAE100"));
    g_model_cache.AddDir("models");
    camera_ = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera_);
    SetFramePos(camera_, S_vector(0, 2, -5));
    camera_->SetDir(S_vector(0, 0, 1), 0.0f);
    camera_->Update();
    g_game->SetCurrentSector(scene->GetPrimarySector());
  }
  void TearDown() override {
    FreePedestrians();
    if (population_) {
      population_->GameDone();
      population_->Release();
    }
    ClearPedestrians();
    g_game->SetCurrentSector(nullptr);
    g_game->GetWalkGraph()->Clear();
    scene->SetCamera(nullptr);
    camera_->Release();
    g_model_cache.Clear();
    g_horn_level = 0.0f;
    CollisionTest::TearDown();
  }
  // The ground: each piece a floor of its material.
  void Ground(const std::vector<S_floor_piece>& pieces) {
    TreeKlzBuilder tree;
    for (const S_floor_piece& f : pieces)
      tree.Floor(f.x0, f.z0, f.x1, f.z1, f.y, MaterialFlags(f.material));
    Load(tree.Bytes(8, 16));
  }
  // Nodes 5 m apart from a to b, each linked to the next, width in cm.
  void Walkway(const S_vector& a, const S_vector& b, uint16_t width_cm = 50) {
    C_walk_graph& g = *g_game->GetWalkGraph();
    const int n = static_cast<int>(std::lround((b - a).Length() / 5.0f));
    for (int i = 0; i <= n; ++i) {
      const S_vector p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(n));
      const uint32_t k = g.AddNode(p.x, p.y, p.z, 0x1);
      g.GetNodes()[k].width_cm = width_cm;
      if (i > 0) g.ToggleLink(g.GetNodeCount() - 2, g.GetNodeCount() - 1);
    }
    g.SortByX();
  }
  // A population of the models; nobody walks until Place puts a record down.
  C_traffic_person& Population(std::vector<S_pedestrian_model> models) {
    population_ = new C_traffic_person;
    population_->params.models = std::move(models);
    population_->params.max_persons = 0;
    population_->params.despawn_distance = 200.0f;
    population_->GameInit();
    return *population_;
  }
  // Record i walks from where it is put, facing dir.
  C_pedestrian& Place(int32_t i, const S_vector& at, const S_vector& dir) {
    C_pedestrian& p = population_->records[static_cast<size_t>(i)];
    SetFramePos(p.model, at);
    p.model->SetDir(dir, 0.0f);
    p.model->Update();
    EXPECT_TRUE(p.SpawnAtFrame(false, false));
    return p;
  }
  void Ticks(int n, int32_t dt = 40) {
    for (int i = 0; i < n; ++i) C_traffic_person::Tick(dt);
  }

  Y3D_camera* camera_ = nullptr;
  C_traffic_person* population_ = nullptr;
};

}  // namespace fixtures
