// Save games from the in-memory plain files, loaded into a running mission by
// C_profile::LoadGame: the slot header, the load screen's info, the mission
// block, the mission's and the AI's blobs and the actor records, each record
// making its actor of the saved kind and loading its blob. The input is the
// file with its payload in the clear (scrambled here as the game writes it).
#include <algorithm>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d.h"

namespace {

constexpr char kMission[] = "mise05";

C_profile& Profile() {
  static C_profile profile;
  return profile;
}

// What a load left behind goes, and the mission runs again, empty.
void ResetWorld() {
  C_mission* mission = g_game->GetMission();
  mission->GameDone();
  mission->registered_actors.clear();
  mission->active_actors.clear();
  mission->idle_actors.clear();
  mission->player = nullptr;
  mission->use_areas.Clear();
  g_game->DeleteAllActors();
  g_game->SetMissionName(kMission);
  mission->GameInit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  static bool ready = [] {
    fuzz::InitGame();
    g_game->SetMissionName(kMission);
    g_game->GetMission()->GameInit();
    Profile().Header().number = 2;
    return true;
  }();
  (void)ready;
  fuzz::MountFiles({});
  fuzz::Files().Clear();
  fuzz::Files().Put(SaveSlotFileName(2, 7), fuzz::ScrambledSaveFile(data, size));
  C_profile& profile = Profile();
  profile.NewSlot(7);
  S_slot_header header;
  S_slot_info info;
  profile.ScanSaveSlots();
  profile.ReadSlotInfo(0, &header, &info);
  profile.NewSlot(7);
  profile.LoadGame();
  ResetWorld();
  return 0;
}
