/*
 * Builds the game and its mission around each test and turns the calls an actor receives into text
 * in the shared log. SetUp must initialise the game before it fetches the mission pointer, which
 * the helpers then use without a check. A new actor goes either to the game's list or to the
 * mission, and that decides who holds its reference.
 */
#include "tests/game/world/mission_fixture.h"

#include "game/framework/engine_handles.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/input_script.h"
#include "platform/y3d_driver.h"

namespace mission_test {

NoteActor::NoteActor(std::string actor_name, int32_t actor_type) : name(std::move(actor_name)) {
  type = actor_type;
}

void NoteActor::Update(int32_t) {
  ServiceCallLog::Note(name + " tick");
  if (on_update) on_update(this);
}

void NoteActor::GameInit() {
  ServiceCallLog::Note(name + " GameInit");
  C_actor::GameInit();
}

void NoteActor::GameDone() {
  ServiceCallLog::Note(name + " GameDone");
  if (on_done) on_done(this);
}

void NoteActor::OnModeChange() { ServiceCallLog::Note(name + " OnModeChange"); }

// Noted before the base call, which may delete the actor and its name with it.
int16_t NoteActor::Release() {
  ServiceCallLog::Note(name + " Release");
  return C_actor::Release();
}

void MissionTest::SetUp() {
  GlobalStateTest::SetUp();
  // A modal screen that nobody answers ends when the frames run out.
  GetInputFeed().Reset();
  GetInputFeed().SetFrameLimit(50);
  driver = Y3DGetDriver();
  g_y3d_driver = driver;
  g_game->Init();
  mission = g_game->GetMission();
  ASSERT_NE(mission, nullptr);
}

void MissionTest::TearDown() {
  // Cleared first, so that calls logged during the teardown cannot run a hook that refers to the
  // finished test's locals.
  log.on_call = nullptr;
  GlobalStateTest::TearDown();
  GetInputFeed().Reset();
  if (driver) driver->Release();
}

NoteActor* MissionTest::AddSceneActor(const std::string& name, int32_t type) {
  NoteActor* actor = new NoteActor(name, type);
  g_game->AddActor(actor, 0);
  return actor;
}

NoteActor* MissionTest::AddMissionActor(const std::string& name, int32_t type) {
  NoteActor* actor = new NoteActor(name, type);
  mission->AddActor(actor);
  return actor;
}

bool MissionTest::StartMission(bool fresh) {
  mission->fresh_load = fresh ? 1 : 0;
  return mission->GameInit();
}

}  // namespace mission_test
