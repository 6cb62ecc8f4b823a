#include "game/shell/global_state.h"

#include <algorithm>
#include <new>

#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/framework/actor.h"
#include "game/framework/actor_world.h"
#include "game/framework/car_index.h"
#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/text_db.h"
#include "game/human/anim_table.h"
#include "game/human/input_mode.h"
#include "game/human/motion_cache.h"
#include "game/navigation/ai_clusters.h"
#include "game/objects/glass.h"
#include "game/objects/shell_case.h"
#include "game/presentation/controls.h"
#include "game/presentation/recorder.h"
#include "game/presentation/sound_table.h"
#include "game/presentation/text_console.h"
#include "game/rail/railway.h"
#include "game/script/script_patch.h"
#include "game/shell/frame_loop.h"
#include "game/shell/game_setup.h"
#include "game/shell/shell_services.h"
#include "game/ui/compass.h"
#include "game/ui/freeride.h"
#include "game/ui/hud.h"
#include "game/ui/load_progress_screen.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu/menu_draw.h"
#include "game/ui/menu_screen.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_loading.h"
#include "platform/random.h"

namespace {

// Destroys the object and makes it anew, as a fresh process has it; for the
// objects that cannot be assigned.
template <class T>
void Renew(T& object) {
  object.~T();
  new (&object) T();
}

// The world container closes its mission and lets go of everything it holds.
void ResetWorld() {
  C_game& game = *g_game;
  // Carried actors are out of every list: their holder releases them.
  game.mission_change.player_car = game.mission_change.player = nullptr;
  // A loaded mission closes as the game closes it; one started without a
  // load ends here.
  game.CloseMission();
  if (C_mission* mission = game.GetMission()) {
    mission->GameDone();
    mission->ReleaseMissionResources();
  }
  game.FinishFades();
  game.ClearRegistries();
  game.DeleteAllActors();
  game.Done();
  Renew(game);
  // The world a fresh process gives its actors.
  SetActorWorld(g_game);
  for (C_text_console& console : g_mission_consoles) {
    UnregisterTextConsole(&console);
    Renew(console);
  }
  g_cache_phase = 0;
}

void ResetPresentation() {
  g_hud = C_hud{};
  g_menu_top = nullptr;
  g_menu_result = 0;
  g_menu_input = S_menu_input{};
  g_menu_scale = S_menu_scale{};
  g_menu_camera_mode = 0;
  delete g_loading_screen;
  g_loading_screen = nullptr;
  g_freeride_settings = S_freeride_settings{};
  SetGameStartOption(0);
  SetCompassTarget(nullptr);
  Renew(g_controls);
  Renew(g_sound_table);
  // Only the recorder itself: the scene, HUD and driver an unload would
  // restore are reset on their own (the driver may be gone already).
  Renew(g_recorder);
  FreeConsoleFont();
  ResetTextConsoles();
  ClearDebugLines();
}

// Characters, vehicles, objects, traffic and the AI's clusters.
void ResetSubsystems() {
  FreeAnimIndex();
  g_anim_table = BuiltInAnimTable();
  ClearMotionCache();
  g_motion_keep_count = 0;
  g_input_mode = 0;
  g_ai_clusters.Clear();
  g_glass_count = 0;
  std::fill(std::begin(g_shell_case_sounds), std::end(g_shell_case_sounds), nullptr);
  ResetPedestrianGlobals();
  g_traffic_density = 1.0f;
  g_traffic_police_factor = 1.0f;
  g_city_traffic_on = 0;
  ClearRailGlobals();
  g_traffic_hidden = 0;
  ResetTrafficGlobals();
  SetTaxiDriverEnabled(false);
  g_sector_registry.clear();
  g_sector_registry_2.clear();
  ClearTrafficSectorSounds();
  SetVehicleSoundScale(1.0f);
  FreeTyreTable();
  ClearSurfaceTable();
  FreeCarParticles();
  FreeScriptPatches();
}

// The base: actor switches, tables, texts, the profile and the resource caches.
void ResetBase() {
  g_frame_tags.clear();
  SetFullRecording(0);
  SetNpcTalk(0);
  SetCarDamageVisible(0);
  Renew(g_game_tables);
  Renew(g_profile);
  g_text_db.Free();
  FreeItemTables();
  Renew(g_model_cache);
  Renew(g_sound_cache);
  Renew(g_anim_cache);
  // The random sequence from its start, as a fresh process draws it: a case
  // must not depend on how many numbers the cases before it drew.
  GameSrand(1);
  EffectSrand(1);
}

// The handles and the shell's own switches; the services seam back to the
// default one.
void ResetShell() {
  g_ygraph = nullptr;
  g_ysnd_driver = nullptr;
  g_y3d_driver = nullptr;
  std::fill(std::begin(g_archives), std::end(g_archives), nullptr);
  g_setup = DefaultSetupRecord();
  g_intro_running = false;
  g_yjoy_base = nullptr;
  g_input_devices.clear();
  SetShellServices(nullptr);
}

}  // namespace

void ResetGlobalState() {
  // The world first: closing the mission still uses the other globals.
  ResetWorld();
  ResetPresentation();
  ResetSubsystems();
  ResetBase();
  ResetShell();
}
