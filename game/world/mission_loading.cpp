// Loading and closing a mission: C_game::LoadMission and C_game::CloseMission.
#include "game/world/mission_loading.h"

#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/chunk_file.h"
#include "game/framework/resource_cache.h"
#include "game/framework/sound_volume.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/recorder.h"
#include "game/script/program.h"
#include "game/ui/load_progress_screen.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/tex_scroll_list.h"
#include "platform/debug_print.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "platform/ysnd_driver.h"

int32_t g_cache_phase = 0;

namespace {
// The event of the game's own loading steps.
constexpr uint32_t kProgressGameData = 10000;
std::string g_last_load_failure;
}  // namespace

int32_t LoadMissionProgress(uint32_t event, Y3D_arg value, uint32_t phase, void*) {
  if (event == Y3DLOAD_MESSAGE || event == Y3DLOAD_FRAME) return 0;
  C_game::LoadProgressCallback(event, value.AsFloat(), phase, 0);
  return 0;
}

void ReportChunkProgress(const C_chunk_file& file) {
  float x = 1.0f;
  if (file.FileSize() > 0) {
    int32_t pos = file.Tell();
    x = static_cast<float>(pos > 0 ? pos : 0) / static_cast<float>(file.FileSize());
  }
  if (g_cache_phase == 1)
    x = x * 0.2f;
  else if (g_cache_phase == 2)
    x = x * 0.8f + 0.2f;
  C_game::LoadProgressCallback(kProgressGameData, x, 1, 0);
}

void ResetSectorTree(Y3D_frame* frame) {
  // Depth first, each frame before its children and the children last to
  // first; a stack instead of recursion, so a deep hierarchy cannot overflow.
  std::vector<Y3D_frame*> stack;
  if (frame) stack.push_back(frame);
  while (!stack.empty()) {
    Y3D_frame* f = stack.back();
    stack.pop_back();
    if (f->GetType() == Y3DFRAME_SECTOR) static_cast<Y3D_sector*>(f)->SetEnvironment(-1);
    for (Y3D_frame* child : f->Children()) stack.push_back(child);
  }
}

const std::string& LastMissionLoadFailure() { return g_last_load_failure; }
void SetMissionLoadFailure(std::string why) { g_last_load_failure = std::move(why); }

int32_t C_game::LoadMission(const char* name, uint8_t scene_flag, uint8_t show_loading_screen) {
  if (!name) name = "";
  g_last_load_failure.clear();
  // The close below releases what a running mission built: a caller that
  // loads without closing first must not lose the pools.
  if (mission_) mission_->fresh_load = 1;
  actor_id_counter_ = 0;
  CloseMission();
  frames_not_presented_ = 0;
  g_actor_count = 0;
  SetMissionName(name);
  if (show_loading_screen && !g_loading_screen)
    g_loading_screen = new C_load_progress_screen(0, 0.7f, nullptr);

  const std::string folder = std::string("missions\\") + name;
  bool scene_damaged = false;
  if (scene_) {
    const Y3DRESULT opened = scene_->Open((folder + "\\scene.y3d").c_str(), scene_flag ? 7 : 6,
                                          LoadMissionProgress, nullptr);
    // A scene that is there but does not read would leave the mission without
    // its start position, its city and its cars: it is not played.
    scene_damaged = Y3D_FAILED(opened) && opened != Y3DERR_NOFILE;
    scene_->ResetWeather();
    scene_->SetWeatherParam(0, 0);
    ResetSectorTree(scene_->GetPrimarySector());
  }
  {
    C_chunk_file file;
    if (file.Open((folder + "\\check.bin").c_str())) {
      if (walk_graph_) {
        if (walk_graph_->Load(&file))
          dbgPrintf("C_game::LoadMission(%s): walk graph: %u nodes, %u links", name,
                    walk_graph_->GetNodeCount(), walk_graph_->GetLinkCount());
        else
          dbgError("C_game::LoadMission(%s): %s\\check.bin is damaged or not a walk graph", name,
                   folder.c_str());
      }
      file.Close();
    }
  }
  {
    C_chunk_file file;
    if (file.Open((folder + "\\road.bin").c_str())) {
      if (road_graph_) {
        if (road_graph_->Load(&file))
          dbgPrintf("C_game::LoadMission(%s): road graph: %zu nodes, %zu points", name,
                    road_graph_->nodes.size(), road_graph_->points.size());
        else
          dbgError("C_game::LoadMission(%s): %s\\road.bin is damaged or of another version", name,
                   folder.c_str());
      }
      file.Close();
    }
  }
  const std::string cache_name = folder + "\\cache.bin";
  g_cache_phase = 0;
  {
    C_chunk_file file;
    if (file.Open(cache_name.c_str())) {
      file.Close();
      g_cache_phase = 1;
    }
  }
  // The sounds that the scene file starts stay silent while the rest loads.
  if (g_ysnd_driver) {
    g_ysnd_driver->SetVolume(0.0f);
    if (scene_) scene_->Render();
  }
  volume_restore_pending_ = 1;

  int32_t result = scene_damaged ? 1 : LoadScene2(folder.c_str());

  if (g_ysnd_driver) g_ysnd_driver->SetVolume(ProfileSoundVolume());
  if (g_cache_phase == 1) g_cache_phase = 2;
  if (result != 0) {
    if (scene_damaged)
      g_last_load_failure = Y3DLastSceneError();
    else
      g_last_load_failure = folder + "\\scene2.bin " +
                            (result == 3 ? "is missing" : "is damaged (a chunk is cut short)");
    dbgError("C_game::LoadMission(%s): %s", name, g_last_load_failure.c_str());
    // The world keeps what was read, and the next close still empties it.
    partial_load_ = 1;
    return 1;
  }
  mission_loaded_ = 1;
  {
    C_chunk_file file;
    if (file.Open(cache_name.c_str())) {
      city_cache.Load(&file, scene_);
      file.Close();
    }
  }
  C_game::LoadProgressCallback(kProgressGameData, 1.0f, 2, 0);
  dbgPrintf("C_game::LoadMission(%s): %zu actors, %zu programs", name, actors_.size(),
            programs_.size());
  return 0;
}

void C_game::CloseMission() {
  if (!mission_loaded_ && !partial_load_) return;
  if (mission_) {
    mission_->GameDone();
    mission_->ReleaseMissionResources();
  }
  ClearRegistries();
  g_recorder.Unload();
  if (tex_scrolls_) tex_scrolls_->Clear();
  if (walk_graph_) walk_graph_->Clear();
  if (road_graph_) road_graph_->Clear();
  DeleteAllActors();
  ticked_.clear();
  city_cache.Clear();
  // Every mission starts with empty resource caches.
  g_sound_cache.Clear();
  g_model_cache.Clear();
  g_anim_cache.Clear();
  for (size_t i = programs_.size(); i-- > 0;) delete programs_[i];
  programs_.clear();
  for (size_t i = fades_.size(); i-- > 0;) fades_[i].visual->Release();
  fades_.clear();
  if (scene_) scene_->Close();
  for (size_t i = retired_frames_.size(); i-- > 0;) retired_frames_[i]->Release();
  retired_frames_.clear();
  mission_loaded_ = 0;
  partial_load_ = 0;
}
