// A race in the vehicle yard, built by the test: a round circuit of 16
// segments about the yard's middle, driven from +x towards +z: each
// cross-line runs across the track from its chain node at 17 m to its side
// node at 33 m (mid points at 25 m), the two edge lines at 20 m (id 2) and
// 30 m (id 3) with 16 points each, half a segment past the cross-lines, camera points beside segments, start marks "start<i>" behind
// the start line, the test car "testcar00.y3d" as car 1 (class row 0) and
// the figure "walker.y3d" on every row of the player index (the opponents'
// rows are 57..61). The race manager has the circuit selected and keeps its
// files in memory; Frame ticks the mission's actors and the race.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "game/framework/car_index.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_manager.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/plain_files.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/game/city/traffic_yard_fixture.h"

namespace race_test {

inline constexpr int kSegments = 16;
inline constexpr float kLineRadius = 25.0f;  // the cross-lines' mid points
inline constexpr float kChainRadius = 17.0f;
inline constexpr float kSideRadius = 33.0f;
inline constexpr float kInnerRadius = 20.0f;
inline constexpr float kOuterRadius = 30.0f;
inline constexpr uint32_t kTestCar = 1;
inline constexpr float kPi = std::numbers::pi_v<float>;

// The point at the angle (anticlockwise from +x towards +z) and radius.
inline S_vector OnCircle(float angle, float radius, float y = 0.0f) {
  return S_vector(radius * std::cos(angle), y, radius * std::sin(angle));
}
inline float NodeAngle(int i) { return 2.0f * kPi * static_cast<float>(i) / kSegments; }
// Edge point i lies half a segment past cross-line i.
inline float EdgeAngle(int i) { return NodeAngle(i) + kPi / kSegments; }
// The way round at an angle.
inline S_vector Tangent(float angle) { return S_vector(-std::sin(angle), 0.0f, std::cos(angle)); }

class RaceWorldTest : public traffic_test::TrafficYardTest {
protected:
  void SetUp() override {
    TrafficYardTest::SetUp();
    SetPlainFiles(&files_);
    GameSrand(7);
    WriteCarModel("testcar00.y3d", CarParts());
    data_.Write("models/walker.y3d", fixtures::FigureModelText());
    g_model_cache.AddDir("models");
    fixtures::InstallCarTables("testcar", 1, "walker", 62);
    mission->GetCamera()->SetFrame(camera_);
    Look(S_vector(0, 60, -1), S_vector(0, -1, 0.01f));
    g_game->race_manager = std::make_unique<C_race_manager>();
    auto circuit = std::make_unique<S_circuit>();
    circuit->name = "Test Ring";
    circuit->mission = "test";
    race().circuits.push_back(std::move(circuit));
    race().SelectCircuit(race().circuits[0].get());
    race().player.car_id = kTestCar;
    race().player.name = "Tester";
  }
  void TearDown() override {
    for (auto& r : extra_) r->Release();
    extra_.clear();
    if (g_game->race_manager && set_up_) race().RaceDone();
    for (C_actor* a : std::vector<C_actor*>(mission->registered_actors)) {
      mission->ForgetActor(a, false);
      mission->RemoveActor(a);
      a->GameDone();
      a->Release();
    }
    g_game->race_manager.reset();
    g_game->GetWalkGraph()->Clear();
    g_game_tables.ParseCarIndex({});
    g_game_tables.ParsePlayerIndex({});
    SetPlainFiles(nullptr);
    TrafficYardTest::TearDown();
  }
  static C_race_manager& race() { return *g_game->race_manager; }

  // The minimal car with two seats behind doors (the figures sit at their
  // marks) and a body shell to see the ghost's opacity on.
  static std::vector<fixtures::S_car_part> CarParts() {
    std::vector<fixtures::S_car_part> parts = fixtures::TwoSeatCarParts();
    parts.push_back({"visual", "SHELL", "", {0, 0, 0}, {-0.9f, 0.3f, -2.1f}, {0.9f, 1.0f, 2.1f}});
    return parts;
  }
  void WriteCarModel(const std::string& file, const std::vector<fixtures::S_car_part>& parts) {
    Y3D_writer car("model");
    fixtures::WriteCarParts(car.Root(), parts);
    data_.Write("models/" + file, car.Text());
  }

  uint32_t Node(const S_vector& p, uint16_t id = 0, uint16_t flags = 0x1) {
    C_walk_graph& g = *g_game->GetWalkGraph();
    const uint32_t n = g.AddNode(p.x, p.y, p.z, flags) - 1;
    g.GetNodes()[n].id = id;
    return n;
  }
  void Link(uint32_t a, uint32_t b) {
    C_walk_graph& g = *g_game->GetWalkGraph();
    g.GetNodes()[a].links.push_back({static_cast<uint16_t>(b), 1, 1.0f});
    g.GetNodes()[b].links.push_back({static_cast<uint16_t>(a), 1, 1.0f});
  }
  // The ring's walk graph; camera points beside the given chain nodes (each
  // linked to it and the next one).
  void BuildCircuit(std::vector<int> camera_points = {}) {
    g_game->GetWalkGraph()->Clear();
    std::vector<uint32_t> chain;
    for (int i = 0; i < kSegments; ++i) {
      const float a = NodeAngle(i);
      chain.push_back(Node(OnCircle(a, kChainRadius), i == 0 ? kRacePathStartNodeId : 0));
      Link(chain.back(), Node(OnCircle(a, kSideRadius)));
      if (i > 0) Link(chain[i - 1], chain[i]);
    }
    for (int i : camera_points) {
      const uint32_t c =
          Node(OnCircle(NodeAngle(i) + kPi / kSegments, 10.0f), 0, 0x1 | kRaceCameraPointFlag);
      Link(c, chain[static_cast<size_t>(i)]);
      Link(c, chain[static_cast<size_t>((i + 1) % kSegments)]);
    }
    for (const auto& [id, radius] : {std::pair{kEdgeLineAStartId, kInnerRadius},
                                     std::pair{kEdgeLineBStartId, kOuterRadius}}) {
      uint32_t last = 0;
      for (int i = 0; i < kSegments; ++i) {
        const uint32_t n = Node(OnCircle(EdgeAngle(i), radius), i == 0 ? id : 0);
        if (i > 0) Link(last, n);
        last = n;
      }
    }
  }
  // Start mark i: behind the start line, 2.5 m to either side of the racing
  // line by turns, 3 m back for the first row of two, 6 m more per row.
  void AddStartMarks(int count) {
    for (int i = 0; i < count; ++i) {
      const float back = 3.0f + 6.0f * static_cast<float>(i / 2);
      const float across = i % 2 == 0 ? -2.5f : 2.5f;
      const float a = -back / kLineRadius;
      const S_vector at = OnCircle(a, kLineRadius + across);
      AddMark(i, at, Tangent(a));
    }
  }
  Y3D_frame* AddMark(int i, const S_vector& at, const S_vector& heading) {
    const std::string name = "start" + std::to_string(i);
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, name.c_str());
    SetFramePos(f, at);
    f->SetDir(heading, 0.0f);
    f->Update();
    return f;
  }
  // A race mode against n opponents in the test car, set up as a race
  // mission starts.
  void StartRace(int32_t mode, uint32_t opponents, std::vector<int> camera_points = {}) {
    BuildCircuit(std::move(camera_points));
    AddStartMarks(static_cast<int>(opponents) + 1);
    race().mode = mode;
    race().kind = kRaceKindSingle;
    race().CreateOpponents(static_cast<int32_t>(opponents));
    race().RaceInit();
    set_up_ = true;
  }
  // An opponent of the test's own (in no race list) on start mark i.
  C_racer& Opponent(int i, const S_vector& at, const S_vector& heading = Tangent(0.0f)) {
    AddMark(i, at, heading);
    extra_.push_back(std::make_unique<C_racer>(kTestCar));
    extra_.back()->driver_model = 57;
    extra_.back()->Setup(nullptr, i);
    return *extra_.back();
  }
  // The test's own opponents go, their cars and frames with them.
  void DropOpponents() {
    for (auto& r : extra_) {
      C_car* car = r->car;
      r->Release();
      if (!car) continue;
      mission->ForgetActor(car, false);
      mission->RemoveActor(car);
      car->GameDone();
      if (Y3D_frame* f = car->GetFrame()) f->LinkTo(nullptr, 0);
      car->Release();
    }
    extra_.clear();
  }
  // A car's frame, body and stored placement put somewhere by the test.
  static void Place(C_car& car, const S_vector& at, const S_vector& heading) {
    Y3D_frame* f = car.GetFrame();
    car.vehicle.SyncToFrame(0);
    SetFramePos(f, at);
    f->SetDir(heading, 0.0f);
    f->Update();
    car.AfterPlacement();
    car.pos = at;
    car.dir = heading;
  }
  // One frame: the mission's ticked actors, then the race.
  void Frame(int32_t dt = 20) {
    for (C_actor* a : std::vector<C_actor*>(mission->active_actors)) a->Tick(dt);
    race().Update(dt);
  }
  void Frames(int n, int32_t dt = 20) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  MemoryPlainFiles files_;
  bool set_up_ = false;
  std::vector<std::unique_ptr<C_racer>> extra_;
};

}  // namespace race_test
