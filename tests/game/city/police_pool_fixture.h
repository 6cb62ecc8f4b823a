// The police on the vehicles' yard with road-block pools the test fills: the
// player as the police's suspect, cars, barriers and policemen built here
// and handed to the pools (the data set has no police models), and a road
// graph built by the test.
#pragma once

#include <algorithm>

#include "game/ai/enemy.h"
#include "game/city/barrier.h"
#include "game/city/police_manager.h"
#include "game/framework/item_tables.h"
#include "game/framework/table_writer.h"
#include "game/navigation/road_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_light.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "tests/game/city/road_fixture.h"
#include "tests/game/human/human_car_fixture.h"

namespace police_test {

class PolicePoolTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    // The police's guns: items 8, 10 and 11, firearms.
    std::vector<C_record_builder> rows(12, C_record_builder(kItemRecordSize));
    for (uint16_t id : {8, 10, 11})
      rows[id].U32(item_field::kFlags, 0x20).S32(item_field::kWeaponKind, 1).U32(
          item_field::kCapacity, 50);
    g_item_table.Parse(JoinRecords(rows));
    camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera);
    player = Person<C_player>(S_vector(-3, 0, 0));
    mission->player = player;
    mission->ticks = kPoliceFirstFrames;
    police().Reset();
    police().SetActive(true, 4321, false);
  }
  void TearDown() override {
    police().Done();
    // What the police queued for removal or left registered is the
    // fixture's to let go.
    mission->removal_queue.clear();
    mission->registered_actors.clear();
    mission->active_actors.clear();
    mission->idle_actors.clear();
    g_game->ClearRegistries();
    police().Reset();
    mission->road_blocks.clear();
    mission->player = nullptr;
    g_game->GetRoadGraph()->Clear();
    scene->SetCamera(nullptr);
    camera->Release();
    g_item_table.Free();
    HumanCarTest::TearDown();
  }
  C_police_manager& police() { return *mission->GetPoliceManager(); }
  S_police_suspect& suspect() { return *police().FindSuspect(player); }

  // A parked police car of the pool.
  C_car* PoolCar() {
    C_car& car = SeatedCar(S_vector(40, 0.2f, 40));
    std::erase(cars_, &car);
    car.traffic.police_pool = 1;
    car.GetFrame()->SetOn(false);
    police().pool_cars.push_back({&car, 1});
    return &car;
  }
  // A parked policeman of the pool.
  C_enemy* PoolMan() {
    C_enemy* man = Person<C_enemy>(S_vector(-40, 0, 40));
    std::erase(people_, man);
    man->human_class = 4;
    man->Deactivate();
    police().pool_policemen.push_back({man, 1});
    return man;
  }
  // A parked barrier of the pool: a board 4 m long.
  C_barrier* PoolBarrier() {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, "road_bl_I");
    f->box = {S_vector(-0.05f, 0, -2), S_vector(0.05f, 1, 2)};
    f->AddRef();  // the pool's reference
    auto* barrier = new C_barrier;
    EXPECT_TRUE(barrier->SetFrame(f));
    barrier->GameInit();
    barrier->owns_frame = 1;
    barrier->Deactivate();
    police().pool_barriers.push_back({barrier, 1});
    return barrier;
  }
  void Fill(int cars, int barriers, int men) {
    for (int i = 0; i < cars; ++i) PoolCar();
    for (int i = 0; i < barriers; ++i) PoolBarrier();
    for (int i = 0; i < men; ++i) PoolMan();
  }
  void UseRoads(traffic_test::RoadBuilder& b) {
    b.Finish();
    *g_game->GetRoadGraph() = b.g;
  }
  static int InUse(const std::vector<S_road_block_slot>& pool) {
    return static_cast<int>(std::count_if(pool.begin(), pool.end(),
                                          [](const S_road_block_slot& s) { return !s.idle; }));
  }

  C_player* player = nullptr;
  Y3D_camera* camera = nullptr;
};

}  // namespace police_test
