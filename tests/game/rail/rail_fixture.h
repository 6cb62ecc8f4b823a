// The rail tests' world: rail nodes built by the test, trains started on
// them (their locomotive model built by the test, with the markers a test
// gives), and a manual clock that runs with the trains' frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "platform/clock.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "game/world/mission.h"
#include "platform/y3d_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_klz_builder.h"
#include "tests/support/world_fixture.h"

class RailwayTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    SetClock(&clock_);
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
  }
  void TearDown() override {
    for (C_railway* t : trains_) {
      t->GameDone();
      t->Release();
    }
    SetClock(nullptr);
    WorldTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }

  static C_walk_graph* Graph() { return g_game->GetWalkGraph(); }
  static int32_t AddNode(const S_vector& p, uint16_t flags = kRailNodeBit) {
    return static_cast<int32_t>(Graph()->AddNode(p.x, p.y, p.z, flags)) - 1;
  }
  // Track from a to b: a's link forward, b's link back (marked).
  static void Link(int32_t a, int32_t b) {
    S_walk_node* n = Graph()->GetNodes();
    const float len = (n[b].Position() - n[a].Position()).Length();
    n[a].links.push_back({static_cast<uint16_t>(b), 4, len});
    n[b].links.push_back({static_cast<uint16_t>(a), 4 | kRailBackwardLink, len});
  }
  // A track through the points in order (closed into a loop when asked);
  // the nodes' indices.
  static std::vector<int32_t> Track(const std::vector<S_vector>& points, bool loop = false) {
    std::vector<int32_t> nodes;
    for (const S_vector& p : points) nodes.push_back(AddNode(p));
    for (size_t i = 1; i < nodes.size(); ++i) Link(nodes[i - 1], nodes[i]);
    if (loop) Link(nodes.back(), nodes.front());
    return nodes;
  }
  // n points from p, step apart.
  static std::vector<S_vector> Line(const S_vector& p, const S_vector& step, int n) {
    std::vector<S_vector> out;
    for (int i = 0; i < n; ++i) out.push_back(p + step * static_cast<float>(i));
    return out;
  }
  // A started train at the point, facing along facing.
  // The markers, when given, are added to the locomotive's model before the
  // train starts.
  C_railway* Train(const S_vector& at, const S_vector& facing, int32_t wagons,
                   bool dummy_col = false, const char* file = "models\\tram.y3d",
                   const std::function<void(Y3D_frame*)>& markers = nullptr) {
    auto* model = static_cast<Y3D_model*>(
        AddFrame(Y3DFRAME_MODEL, ("train" + std::to_string(trains_.size())).c_str()));
    model->SetFileName(file);
    if (markers) markers(model);
    Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "body", model);
    body->box.min = S_vector(-1.5f, 0, -6);
    body->box.max = S_vector(1.5f, 3, 6);
    if (dummy_col) {
      Y3D_frame* col = AddFrame(Y3DFRAME_DUMMY, "DUMMY_COL", model);
      col->box.min = S_vector(-1, 0, -4);
      col->box.max = S_vector(1, 2, 4);
    }
    SetFramePos(model, at);
    model->SetDir(facing, 0.0f);
    model->Update();
    auto* t = new C_railway;
    t->params.wagon_count = wagons;
    EXPECT_TRUE(t->SetFrame(model));
    t->GameInit();
    trains_.push_back(t);
    return t;
  }
  // The train leaves the mission (a later train on the same track would
  // otherwise follow it).
  void Drop(C_railway* t) {
    std::erase(trains_, t);
    t->GameDone();
    t->Release();
  }
  // A marker frame below the parent: its user text at a local position.
  Y3D_frame* Marker(Y3D_frame* parent, const char* name, const char* text, const S_vector& at,
                    uint32_t kind = Y3DFRAME_DUMMY) {
    Y3D_frame* f = AddFrame(kind, name, parent);
    f->SetUserText(text);
    SetFramePos(f, at);
    f->Update();
    return f;
  }
  // A floor under the tracks, so that the cars' volumes go into the moving
  // object grid of the collision world.
  void Floor() {
    fixtures::TreeKlzBuilder b;
    b.Floor(-200, -200, 200, 400, -20);
    const std::vector<uint8_t> bytes = b.Bytes(5, 10);
    data_.Write("missions/test/tree.klz",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_EQ(mission->collision_world.LoadTree("missions\\test\\tree.klz", true),
              C_collision_world::TreeLoad::kLoaded);
  }
  // The scene's camera, at the point (facing +z until turned).
  Y3D_camera* CameraAt(const S_vector& p) {
    if (!camera_) {
      camera_ = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
      scene->SetCamera(camera_);
      camera_->LinkTo(scene->GetPrimarySector());
      camera_->Release();
    }
    SetFramePos(camera_, p);
    camera_->Update();
    return camera_;
  }
  // The train's frames for ms, in frames of 20 ms, the clock with them.
  void Run(C_railway* t, int32_t ms, const std::function<bool()>& until = nullptr) {
    for (int32_t done = 0; done < ms; done += 20) {
      t->Update(20);
      t->UpdateLate(20);
      clock_.Advance(20);
      if (until && until()) return;
    }
  }

  Y3D_camera* camera_ = nullptr;
  ManualClock clock_{1000, 0};
  TempFolder data_{"rail"};
  std::vector<C_railway*> trains_;
};
