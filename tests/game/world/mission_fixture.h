// The world container with its mission for one test and test actors that note
// their slots in the shared call log; the game's globals start and end fresh.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/framework/actor.h"
#include "tests/support/global_state_fixture.h"
#include "tests/support/service_call_log.h"

class C_mission;
class Y3D_driver;

namespace mission_test {

// An actor that notes "<name> <slot>" for its update, GameInit, GameDone,
// OnModeChange and Release, and runs a test's hook on update and GameDone.
class NoteActor : public C_actor {
public:
  explicit NoteActor(std::string name, int32_t actor_type = kActorPlain);
  void Update(int32_t dt_ms) override;
  void GameInit() override;
  void GameDone() override;
  void OnModeChange() override;
  int16_t Release() override;

  std::string name;
  std::function<void(NoteActor*)> on_update;
  std::function<void(NoteActor*)> on_done;
};

class MissionTest : public fixtures::GlobalStateTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A new note actor in the game's actor list (the list holds its reference).
  NoteActor* AddSceneActor(const std::string& name, int32_t type = kActorPlain);
  // A new note actor registered with the running mission, which holds its
  // only reference.
  NoteActor* AddMissionActor(const std::string& name, int32_t type = kActorPlain);
  // GameInit as after a scene load (fresh) or as a restart.
  bool StartMission(bool fresh);

  Y3D_driver* driver = nullptr;
  C_mission* mission = nullptr;
  ServiceCallLog log;
};

}  // namespace mission_test
