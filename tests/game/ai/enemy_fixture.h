// Enemies on their models in the world of one test, with their script
// compiled from a text; the mission clock at 10 s.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/script/opcodes.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "tests/support/world_fixture.h"

namespace fixtures {

// The enemy remembers the actor as last seen at that time and, when seen,
// sees it now.
inline void RememberSeen(C_enemy* e, C_actor* actor, uint32_t last_seen, uint32_t now, bool seen) {
  S_ai_memory_entry entry;
  entry.actor = actor;
  entry.last_seen = last_seen;
  e->perception.memory.entries.push_back(entry);
  if (!seen) return;
  S_ai_seen_slot slot;
  slot.actor = actor;
  slot.value = 2.0f;
  slot.first_time = slot.last_time = now;
  e->perception.senses.AddSeen(slot);
}

// Enemies standing on their models (a base, two back joints and a neck) in
// the world of a test built on Base; released at the test's end.
template <class Base>
class EnemyPeopleTest : public Base {
protected:
  void TearDown() override {
    for (C_enemy* e : people) {
      e->GameDone();
      e->Release();
    }
    Base::TearDown();
  }
  // A living enemy at the point, facing along facing when one is given.
  C_enemy* Enemy(const S_vector& at) { return Place(at, nullptr); }
  C_enemy* Enemy(const S_vector& at, const S_vector& facing) { return Place(at, &facing); }
  C_enemy* Place(const S_vector& at, const S_vector* facing) {
    Y3D_frame* model =
        this->AddFrame(Y3DFRAME_MODEL, ("e" + std::to_string(people.size())).c_str());
    SetFramePos(model, at);
    model->Update();
    for (const char* part : {"base", "back1", "back2", "neck"})
      this->AddFrame(Y3DFRAME_JOINT, part, model);
    auto* e = new C_enemy;
    people.push_back(e);
    EXPECT_TRUE(e->SetFrame(model));
    e->GameInit();
    e->alive = 1;
    if (facing) e->dir = *facing;
    e->UpdateLate(0);
    return e;
  }

  std::vector<C_enemy*> people;
};

class EnemyTest : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    mission->time_ms = 10000;
  }
  void TearDown() override {
    for (C_enemy* e : enemies) {
      e->GameDone();
      e->Release();
    }
    WorldTest::TearDown();
  }
  // A living enemy standing at the point, running the script.
  C_enemy* Enemy(const S_vector& at = S_vector(0, 0, 0), const char* script = "WAIT 100000\n") {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, ("e" + std::to_string(enemies.size())).c_str());
    SetFramePos(model, at);
    model->Update();
    for (const char* part : {"base", "back1", "back2", "neck"})
      AddFrame(Y3DFRAME_JOINT, part, model);
    auto* e = new C_enemy;
    enemies.push_back(e);
    EXPECT_TRUE(e->SetFrame(model));
    e->GameInit();
    e->alive = 1;
    e->UpdateLate(0);
    EXPECT_EQ(e->CompileText(script), 0) << script;
    return e;
  }
  // The index of the script's EVENT line of the number, -1 without one.
  static int32_t HandlerLine(const C_enemy& e, int32_t event) {
    for (size_t i = 0; i < e.commands.size(); ++i)
      if (e.commands[i].opcode == OP_EVENT && e.commands[i].args &&
          e.commands[i].args->a[0].i == event)
        return static_cast<int32_t>(i);
    return -1;
  }

  std::vector<C_enemy*> enemies;
};

}  // namespace fixtures
