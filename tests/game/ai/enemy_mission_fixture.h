// Enemies on small models in the running mission for the AI's tests: each on
// a model with the joints the sight looks for, registered with the mission
// (which ticks them) and started as mission start starts them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "tests/game/navigation/collision_fixture.h"

namespace fixtures {

class EnemyMissionTest : public CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    mission->running = 1;
    mission->time_ms = 1000;
  }
  // An enemy at the point facing along +z (or -z with back), running the
  // program text; its character class decides its behaviour class.
  C_enemy* Enemy(const S_vector& at, const char* text = "", int32_t character_class = 0,
                 bool back = false) {
    const std::string name = "e" + std::to_string(count_++);
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, name.c_str());
    SetFramePos(model, at);
    if (back) model->SetDir(S_vector(0.0f, 0.0f, -1.0f), 0.0f);
    model->Update();
    for (const char* part : {"base", "back2", "neck", "l_shin", "r_shin", "l_elbow", "r_elbow"})
      AddFrame(Y3DFRAME_JOINT, part, model);
    auto* e = new C_enemy;
    EXPECT_TRUE(e->SetFrame(model));
    e->SetText(text);
    e->human_class = character_class;
    g_game->AddActor(e, 0);
    mission->AddActor(e);
    e->alive = 1;
    return e;
  }
  // Frames of dt ms through the mission tick.
  void Frames(int n, int32_t dt = 16) {
    for (int i = 0; i < n; ++i) mission->Tick(dt);
  }

  int count_ = 0;
};

}  // namespace fixtures
