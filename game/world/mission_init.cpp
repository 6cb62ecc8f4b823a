// Mission start: GameInit turns a loaded scene into a running mission.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/ai/ai_car_crews.h"
#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/hunt_manager.h"
#include "game/city/crowd.h"
#include "game/city/pedestrians.h"
#include "game/framework/actor.h"
#include "game/framework/engine_handles.h"
#include "game/framework/kstring.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/sound_volume.h"
#include "game/human/anim_table.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/detector.h"
#include "game/objects/dog.h"
#include "game/objects/door.h"
#include "game/objects/glass.h"
#include "game/objects/rigid_body.h"
#include "game/objects/shell_case.h"
#include "game/objects/stone.h"
#include "game/presentation/effects.h"
#include "game/presentation/force_feedback.h"
#include "game/presentation/sound_table.h"
#include "game/presentation/speech.h"
#include "game/racing/race_manager.h"
#include "game/rail/rail_car_index.h"
#include "game/ui/compass.h"
#include "game/ui/hud.h"
#include "game/ui/load_progress_screen.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "game/world/fire_effect.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_trace.h"
#include "game/world/people_index.h"
#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"
#include "platform/ysnd_driver.h"

namespace {
// Takes a loaded scene through the steps that make it a running mission. GameInit calls them in a
// fixed order: lists and services are emptied, scripts compile and fire their start event, then
// actors, tick lists, scene markers, shadows and pools follow, and the closing event and the
// running flag come last. Two flags shared by the steps steer the work: fresh_load guards what
// outlives a restart of the same scene, and anim_preload guards motions, some models and the race
// start. The helpers at the top create frames and visuals and may return null, so the steps test
// what they get.
const char* const kShadowModels[kShadowTemplateCount] = {
    "models\\ShadowManHIGH.y3d", "models\\ShadowGirlHIGH.y3d", "models\\ShadowMan.y3d",
    "models\\ShadowGirl.y3d",    "models\\alfaS.y3d",          "models\\buick_coupS.y3d",
    "models\\car_shadow.y3d",    "models\\deliveryS.y3d",      "models\\fordAcabS.y3d",
    "models\\fordAtudS.y3d",     "models\\fordor_bigS.y3d",    "models\\fordorS.y3d",
    "models\\fordTrunS.y3d",     "models\\hudCoupS.y3d",       "models\\chryslerS.y3d",
    "models\\mercedS.y3d",       "models\\phantomS.y3d",       "models\\pickupS.y3d",
    "models\\pierceS.y3d",       "models\\truckAS.y3d",        "models\\truckBS.y3d",
    "models\\bugattiS.y3d",      "models\\duesenRacingS.y3d",  "models\\milerS.y3d",
    "models\\Fv8SHDW.y3d",       "models\\xedosS.y3d",         "models\\broukS.y3d",
    "models\\toyotaS.y3d",       "models\\cord_sedanhs.y3d",   "models\\flamer00s.y3d",
    "models\\fordapicks.y3d",    "models\\fordthd.y3d",        "models\\fordtrons.y3d",
    "models\\hotrodp2s.y3d",     "models\\hotrodp3s.y3d",      "models\\hotrodp4s.y3d",
    "models\\hotrodp5s.y3d",     "models\\chevroletm6hs.y3d",  "models\\hotrodp6sh.y3d",
    "models\\deliverys.y3d",     "models\\thunders.y3d",       "models\\fordths.y3d",
    "models\\hotrodp6s.y3d",
};

// One row of the mark table; the fields go to LoadTexture unchanged. The alpha name may be null,
// as in the last row.
struct S_mark_texture_file {
  const char* file;
  const char* alpha;
  uint32_t flags;
};
// The row number becomes the index in mark_textures, so changing the order here changes which
// picture a mark index shows.
const S_mark_texture_file kMarkTextures[kMarkTextureCount] = {
    {"2blood.bmp", "2blood+.bmp", 4},           {"2flek.bmp", "2flek+.bmp", 4},
    {"2dirbet.bmp", "2dirbet+.bmp", 4},         {"2dirdre.bmp", "2dirdre+.bmp", 4},
    {"2dirple.bmp", "2dirple+.bmp", 4},         {"2dirsklo.bmp", "2dirsklo.bmp", 4},
    {"2bfootprint.bmp", "2bfootprint+.bmp", 4}, {"2blood3.bmp", "2blood3+.bmp", 4},
    {"2dogfoot.bmp", "2dogfoot+.bmp", 4},       {"skrob.tga", nullptr, 2},
};

// The position in this table is also the index in wheel_anim_length.
const char* const kWheelAnims[2] = {"AutoRidicVolant.Y3D", "FormuleVolant.Y3D"};
const char* const kHoleModels[3] = {"hole1.y3d", "hole2.y3d", "hole3.y3d"};
constexpr uint32_t kDriverStateSaved = 49;

Y3D_scene* GameSceneOf(const C_mission* mission) {
  return mission->game ? mission->game->GetScene() : nullptr;
}

// The game's actor list; none without a game.
const std::vector<C_actor*>& ActorsOf(const C_mission* mission) {
  // Static, because the function returns a reference that must stay valid after the call.
  static const std::vector<C_actor*> kNoActors;
  return mission->game ? mission->game->GetActors() : kNoActors;
}

// Without a driver the library's own function makes the frame. The caller receives the reference
// and has to release it or hand it on.
Y3D_frame* NewFrame(uint32_t kind) {
  return g_y3d_driver ? g_y3d_driver->CreateFrame(kind) : Y3DNewFrame(kind);
}

Y3D_visual* NewVisual(uint32_t type) {
  return g_y3d_driver ? g_y3d_driver->CreateVisual(type) : Y3DNewVisual(type);
}

// A model frame filled from the model cache; none when it does not load.
Y3D_frame* LoadModel(const char* name, uint32_t flags) {
  Y3D_frame* model = NewFrame(Y3DFRAME_MODEL);
  if (!model) return nullptr;
  // A negative result means failure; the empty frame is released here, so the caller sees either a
  // filled model or null.
  if (g_model_cache.Load(model, name, flags, nullptr, nullptr) < 0) {
    model->Release();
    return nullptr;
  }
  return model;
}

// A new 'OBJ_' visual copying the template (left empty when it cannot copy).
Y3D_visual* CopyVisual(const Y3D_frame* source) {
  Y3D_visual* visual = NewVisual(Y3DVISUAL_OBJECT);
  if (visual && source) visual->Duplicate(source);
  return visual;
}

// Binds pooled actors to copies of the template visual, filling the pool
// from its first entry; an actor that refuses its visual is dropped.
template <class T, size_t N>
void FillPool(std::array<T*, N>& pool, const Y3D_frame* source, bool switch_off) {
  // Counts filled slots apart from attempts, so failures leave no gaps. If the second of four
  // attempts fails, slots 0 to 2 are filled and slot 3 keeps its old value, which is why callers
  // clear the pool first.
  size_t next = 0;
  for (size_t k = 0; k < N; ++k) {
    Y3D_visual* visual = CopyVisual(source);
    if (!visual) continue;
    T* actor = new T;
    // On refusal both the actor and the visual are released here. On success the visual's
    // reference is not dropped, since the pooled actor goes on using it.
    if (!actor->SetFrame(visual)) {
      actor->Release();
      visual->Release();
      continue;
    }
    if (switch_off) visual->SetOn(false);
    actor->GameInit();
    pool[next++] = actor;
  }
}
}  // namespace

void ReportInitProgress(float p) {
  if (g_loading_screen) {
    g_loading_screen->SetFinalProgress(p);
    g_loading_screen->DrawFrame();
  }
  MissionTrace("ReportInitProgress");
}

// Descends through frames of any kind, because a sector may hang below a frame that is not one. A
// parent is registered before its children, and the children are taken from last to first.
void RegisterSectorTree(Y3D_frame* frame) {
  if (!frame) return;
  if (frame->GetType() == Y3DFRAME_SECTOR) RegisterSector(frame);
  const std::vector<Y3D_frame*>& children = frame->Children();
  for (size_t i = children.size(); i-- > 0;) RegisterSectorTree(children[i]);
}

// Loads the track of an animation file; counts the names asked and found.
void PreloadMotion(const char* name, int32_t& asked, int32_t& found) {
  if (!name) return;
  const std::string file = TrackNameOf(name);
  if (g_mission_trace) MissionTrace(("LoadMotionFile " + file).c_str());
  // Counted before the load, so the difference between asked and found is the number of tracks
  // that failed.
  ++asked;
  if (LoadMotionFile(file.c_str()) >= 0) ++found;
}

// Returns false and changes nothing if the mission already runs. Steps that test fresh_load have
// to stay ahead of SetRunning, which clears it. StartActors empties the bullet hole and contact
// pools that BuildPools fills afterwards, so those two cannot change places.
bool C_mission::GameInit() {
  if (running) return false;
  ReadWeatherAndMuteSound();
  ResetMissionValues();
  StartAiManagers();
  if (fresh_load) RegisterSectors();
  ResetClocksAndLists();
  ResetServices();
  StartScripts();
  StartEffects();
  ResetDiffAndFrames();
  // Driver state 49 stays 0 while the mission starts.
  const uintptr_t saved_state = HoldDriverState();
  // What is only seen draws from a sequence of its own, seeded alike.
  const uint32_t seed = timeGetTime();
  // Both generators get the same seed, but effects draw from their own sequence, so a change in
  // the number of visual draws does not shift the random values of the game logic.
  GameSrand(seed);
  EffectSrand(seed);
  SetUpTextConsoles();
  LoadClustersAndCarTables();
  ResetSpeechAndWheels();
  LoadShadowTemplates();
  FindPlayer();
  StartCrowdAndDoors();
  StartActors();
  BuildTickLists();
  StartCameraAndMotions();
  StartWorldObjects();
  FindSceneMarkers();
  StartShadows();
  if (fresh_load) LoadMarkTextures();
  ReportInitProgress(0.75f);
  if (fresh_load) BuildPools();
  if (fresh_load) LoadProps();
  MissionTrace("C_rmorph::Load");
  mesh_morph.Load();
  StartPlayerAndRace(saved_state);
  EndScripts();
  if (game && game->city_cache.IsEnabled()) StartCityCache();
  SetRunning();
  FixUpScene();
  MissionTrace("running");
  return true;
}

// ---- step groups of GameInit ----

void C_mission::ReadWeatherAndMuteSound() {
  Y3D_scene* scene = GameSceneOf(this);
  script_ended = 0;
  blink_count = 0;
  weather_on = scene && scene->GetWeatherParam(0) != 0 ? 1 : 0;
  weather_count = scene ? static_cast<int32_t>(scene->GetWeatherParam(10)) : 0;
  weather_request = -1;

  if (g_ysnd_driver) {
    // The driver is silent from here on. The game is told that a restore is due, and EndScripts
    // restores the volume itself when anim_preload is off.
    g_ysnd_driver->SetVolume(0.0f);
    if (scene) scene->Render();
    if (game) game->SetVolumeRestorePending(true);
  }
}

void C_mission::ResetMissionValues() {
  DropPausedSounds();
  name_copies.clear();
  score_shown = 0;
  MissionTrace("C_mission::ShowFreerideScore");
  ShowFreerideScore(false);
  freeride_score = 0;
  camera_rot_saved = 0;
  typed_code_state = 1;
  stacks_stale = 1;
  death_countdown = 7000;
  actor_lightness_on = 0;
  temporary_actors.clear();
}

void C_mission::StartAiManagers() {
  MissionTrace("C_hunt_manager::GameInit");
  hunts.GameInit();
  sight_grid.Clear();
  rail_cars->Clear();
  MissionTrace("C_ai_group_manager::GameInit");
  ai_groups.GameInit();
  MissionTrace("C_ai_car_trips::GameInit");
  car_trips.GameInit();
  MissionTrace("C_ai_car_crews::GameInit");
  car_crews.GameInit();
  ReportInitProgress(0.0f);
  SetCompassTarget(nullptr);
  g_car_damage_visible = 0;
}

void C_mission::RegisterSectors() {
  Y3D_scene* scene = GameSceneOf(this);
  // Emptied even when there is no scene, so that sectors of the previous one do not stay
  // registered.
  g_sector_registry.clear();
  g_sector_registry_2.clear();
  MissionTrace("RegisterSectorTree");
  if (scene) RegisterSectorTree(scene->GetPrimarySector());
}

void C_mission::ResetClocksAndLists() {
  g_rigid_bodies.clear();
  // The scripts name the traffic sound sectors afresh.
  ClearTrafficSectorSounds();
  // A terminator in the first place makes the buffer an empty string; the characters behind it
  // need no clearing.
  typed_chars[0] = 0;
  flags = 0;
  mission_done = 0;
  end_state = kEndNone;
  growing_marks = 0;
  time_ms = 0;
  saved_ticks = 0;
  ticks = 0;
  night_mission = 0;
  // Clearing the program is enough to switch a stored event off, because sending skips a slot
  // without one. The old event numbers may stay.
  timeout_event.program = fire_event.program = horn_event.program = water_fall_event.program =
      nullptr;
  race6_state = 0;

  pending_corpses.clear();
  light_cache.clear();
  // Made due, not started, so the first check refreshes the light cache without waiting for an
  // interval.
  light_cache_timer.MakeDue();
  DestroyAllStreams();
  next_stream_id = 0;
  next_sound_id = 0;
  fading_sounds = 0;
  one_shot_timer.Start(813);
  active_speech.clear();
  // Set before the scripts start, so the later steps that test it see 1 unless something clears it
  // in between.
  anim_preload = 1;
  film_music.clear();
  kill_events.clear();
  g_frame_tags.clear();
}

void C_mission::ResetServices() {
  MissionTrace("C_police_manager::Reset");
  police.Reset();
  SetTaxiDriverEnabled(false);
  CheckTaxiCar(nullptr);
  g_npc_talk = 1;
  MissionTrace("C_noise_list::Clear");
  noise.Clear();
  MissionTrace("C_mission::ClearDetailVisuals");
  ClearDetailVisuals();
  lit_visual_cursor = 0;
  auto_hide_actors.clear();
}

// The programs compile and "GameInitStart" runs before the managers start.
void C_mission::StartScripts() {
  // The race lists are emptied ahead of the scripts, so entries added by the start event are not
  // wiped afterwards.
  MissionTrace("C_hud::ResetRaceLists");
  g_hud.ResetRaceLists();
  if (game) {
    MissionTrace("C_game::CompileAll");
    // Compiling comes first, because the named event below can only reach programs that exist.
    game->CompileAll();
    MissionTrace("GameInitStart");
    game->FireNamedEvent("GameInitStart");
  }
  MissionTrace("C_hud::LoadDashboardTextures");
  g_hud.LoadDashboardTextures();
}

void C_mission::StartEffects() {
  C_effects* effects = game ? game->GetEffects() : nullptr;
  boxes.clear();
  box_destinations.clear();
  car_models.clear();
  if (effects) {
    MissionTrace("C_effects::LoadMissionEffects");
    effects->LoadMissionEffects(game->GetMissionName().c_str());
    MissionTrace("C_effects::GameInit");
    effects->GameInit();
  }
  if (C_walk_graph* walk = game ? game->GetWalkGraph() : nullptr) walk->ResetExclusions();
  MissionTrace("C_force_feedback::GameInit");
  if (game) {
    C_force_feedback& feedback = game->force_feedback;
    // The two bound flags are read only after this call, so they reflect the state it leaves.
    feedback.GameInit();
    if (feedback.human_effects_bound) CreateHumanForceFeedback();
    if (feedback.car_effects_bound) CreateCarForceFeedback();
  }
}

void C_mission::ResetDiffAndFrames() {
  diff_frames.clear();
  diff_actors.clear();
  clear_diff_request = 0;
  g_glass_count = 0;
  broken_models.clear();
  drops.Reset();
  frame_placements.clear();
  shown_frames.clear();
  released_frames.clear();
}

// Driver state 49 as it was; it is 0 from here to StartPlayerAndRace.
uintptr_t C_mission::HoldDriverState() {
  uintptr_t saved_state = 0;
  if (g_y3d_driver) {
    // Read before it is overwritten. Without a driver the result is 0 and the later restore is
    // skipped too. A new early exit between this step and StartPlayerAndRace would leave the state
    // at 0.
    saved_state = g_y3d_driver->GetState(kDriverStateSaved);
    g_y3d_driver->SetState(kDriverStateSaved, 0);
  }
  return saved_state;
}

void C_mission::SetUpTextConsoles() {
  {
    // The message log: white lines going up from the bottom, kept ten seconds.
    C_text_console& c = g_mission_consoles[0];
    c.Clear();
    c.colour[0] = c.colour[1] = c.colour[2] = 255;
    c.x = 0.01f;
    c.y = 0.89f;
    c.glyph_height = 0.035f;
    // The step is smaller than the glyph height, 0.028 against 0.035, so lines stand closer than
    // their full height.
    c.line_step = 0.028f;
    c.upward = 1;
    c.right_aligned = c.newest_first = 0;
    c.ageing_divisor = 20;
    c.lifetime_ms = 10000;
    RegisterTextConsole(&c, kConsoleAlwaysDrawn);
  }
  {
    // The frame text: green lines going down, cleared after each frame.
    C_text_console& c = g_mission_consoles[1];
    c.Clear();
    c.colour[0] = 128;
    c.colour[1] = 255;
    c.colour[2] = 128;
    c.x = 0.01f;
    c.y = 0.45f;
    c.glyph_height = 0.038f;
    c.line_step = 0.028f;
    // No lifetime is set for this console, since the flag given at registration empties it after
    // each draw.
    c.upward = c.right_aligned = c.newest_first = 0;
    c.ageing_divisor = 20;
    RegisterTextConsole(&c, kConsoleAlwaysDrawn | kConsoleClearAfterDraw);
  }
}

void C_mission::LoadClustersAndCarTables() {
  MissionTrace("C_ai_clusters::Load");
  g_ai_clusters.Load();
  // Uses the global game directly, so this step needs one to exist, unlike the steps that test the
  // mission's own pointer.
  g_game->mission_change.pending = false;
  // Tyres, surfaces and car particles stay loaded when the same scene starts again.
  if (fresh_load) {
    MissionTrace("LoadTyres");
    LoadTyres();
    BuildSurfaceTable();
    LoadCarParticles();
  }
}

void C_mission::ResetSpeechAndWheels() {
  MissionTrace("C_mission::ClearDetectorEffects");
  ClearDetectorEffects();
  ResetSpeech();
  use_areas.Clear();
  use_areas.ClearExcluded();
  steering_wheels.clear();
  for (int k = 0; k < 2; ++k) {
    // Zero stays in place when the animation cannot be had, so code that divides by the length has
    // to test it.
    wheel_anim_length[k] = 0.0f;
    Y3D_anim_set* set = nullptr;
    if (g_anim_cache.Get(kWheelAnims[k], &set, nullptr, nullptr) >= 0 && set) {
      wheel_anim_length[k] = static_cast<float>(set->GetLength());
      // Only the length is needed, so the reference from the cache is given back at once.
      set->Release();
    }
  }
}

void C_mission::LoadShadowTemplates() {
  // Templates are loaded once for a scene, while the two shadow lists below are emptied at each
  // start.
  if (fresh_load && anim_preload) {
    MissionTrace("shadow templates");
    for (const char* file : kShadowModels) LoadShadowTemplate(file);
  }
  player_shadows.clear();
  car_shadows.clear();
  ReportInitProgress(0.1f);
}

// The player, the map marks of the cars, and the scene camera behind him.
void C_mission::FindPlayer() {
  const std::vector<C_actor*>& actors = ActorsOf(this);
  Y3D_scene* scene = GameSceneOf(this);
  // The player: the last actor of type 2 that is not a recording's.
  player = nullptr;
  for (size_t i = actors.size(); i-- > 0;) {
    // A recording's actor can have the player type as well, which is why the flag is tested along
    // with the type.
    if (actors[i]->type == kActorPlayer && !(actors[i]->rec_flags & kRecRegistered)) {
      player = actors[i];
      break;
    }
  }
  for (C_actor* actor : actors)
    if (actor->type == kActorCar) g_hud.AddMapMark(actor, -1);

  // The starting position comes from the player, else from the scene camera, else it is the
  // origin, so it is defined even in a scene without either.
  Y3D_camera* scene_camera = scene ? scene->GetCamera() : nullptr;
  if (player && player->frame)
    last_player_pos = player->frame->GetWorldPos();
  else if (scene_camera)
    last_player_pos = scene_camera->GetWorldPos();
  else
    last_player_pos = S_vector(0.0f, 0.0f, 0.0f);
  player_speed = 0.0f;
  if (player && player->frame && scene_camera) {
    // 2 m behind and 2 m above the player, looking his way.
    S_vector p = player->frame->pos;
    S_vector d = player->frame->GetDir();
    scene_camera->SetDir(d, 0.0f);
    // For a player at (10, 0, 5) looking along (0, 0, 1), the camera goes to (10, 2, 3).
    SetFramePos(scene_camera, p - d * 2.0f + S_vector(0.0f, 2.0f, 0.0f));
    scene_camera->Update();
  }
}

void C_mission::StartCrowdAndDoors() {
  view_actor = player;
  crowd = new C_crowd;
  SetPedestriansActive(true);
  // Cleared before the actors start, so mode changes they ask for raise it again and
  // BuildTickLists applies them.
  modes_changed = 0;
  ClearPedestrians();
  for (C_actor* actor : ActorsOf(this)) {
    if (C_door* door = AsDoor(actor))
      door->state_words[0] = door->state_words[1] = door->state_words[2] = 0;
  }
}

// Every actor of the game's list starts (or, held over from the last
// mission, wakes), with the loading progress between 0.1 and 0.7.
void C_mission::StartActors() {
  const std::vector<C_actor*>& actors = ActorsOf(this);
  const size_t n = actors.size();
  if (fresh_load) {
    // Emptied before the actors start, because BuildPools creates the new entries only much later
    // and old pointers must not be met until then.
    bullet_hole_pool.fill(nullptr);
    contact_slots.fill(S_contact_slot{});
  }
  // Progress in 20 steps, the last after the last actor; a mission of 20
  // actors or fewer reports once. (Every n / 20 actors would give up to 39
  // reports for a count that 20 does not divide.)
  const size_t steps = n > 20 ? 20 : 1;
  // The list is the game's own and may change while actors start. The first bound leaves out
  // actors appended meanwhile, and the second stops the loop if the list shrinks.
  for (size_t i = 0; i < n && i < actors.size(); ++i) {
    C_actor* actor = actors[i];
    // An actor that was held over keeps its state and is only made active; running GameInit on it
    // would start it afresh.
    if (game && game->UnholdActor(actor)) {
      actor->SetMode(kModeActive);
    } else {
      MissionTrace("C_actor::GameInit");
      actor->GameInit();
    }
    if (C_car* car = AsCar(actor)) car->vehicle.Settle(20);
    // True when the whole-number step changes. With 50 actors, index 2 gives 60 / 50 = 1 against
    // 40 / 50 = 0, so the third actor is the first to report. With 5 actors only the last one
    // does.
    if ((i + 1) * steps / n != i * steps / n)
      ReportInitProgress(0.1f + static_cast<float>(i) * 0.6f / static_cast<float>(n));
  }
}

// Every actor in list 0, then sorted by mode; the city boxes; the active
// pedestrian manager chosen at once.
void C_mission::BuildTickLists() {
  const std::vector<C_actor*>& actors = ActorsOf(this);
  active_actors.clear();
  people_index->Clear();
  idle_actors.clear();
  animated_humans.clear();
  // Filled from the back, so a loop that walks this list from its end, as Explosion does, meets
  // the actors in the order of the game's list.
  for (size_t i = actors.size(); i-- > 0;) active_actors.push_back(actors[i]);
  // Has to follow the filling, since actors can only be sorted out of a list they are already in.
  if (modes_changed) ApplyModeChanges();
  MissionTrace("C_mission::CreateCityBoxes");
  CreateCityBoxes();

  pedestrian_timer.Start(6000);
  ChooseActivePedestrianManager();
}

void C_mission::StartCameraAndMotions() {
  Y3D_scene* scene = GameSceneOf(this);
  fires.clear();
  camera.Reset();
  camera.SetFrame(scene ? scene->GetCamera() : nullptr);
  camera.SetTarget(player);

  if (anim_preload) {
    MissionTrace("motion preload");
    int32_t asked = 0, found = 0;
    for (const S_anim_table_entry* e = g_anim_table; e && e->id != kAnimTableEnd; ++e) {
      const char* name = e->file;
      if (!name) continue;
      // A question mark stands for the side, so one entry asks for two tracks: "step?a" becomes
      // "stepLa" and "stepRa". Only the first mark in a name is replaced.
      if (const char* q = std::strchr(name, '?')) {
        std::string side = name;
        const size_t at = static_cast<size_t>(q - name);
        side[at] = 'L';
        PreloadMotion(side.c_str(), asked, found);
        side[at] = 'R';
        PreloadMotion(side.c_str(), asked, found);
      } else {
        PreloadMotion(name, asked, found);
      }
    }
    // Set only while it is still 0, so the count from the first preload stays and tracks cached by
    // later missions do not raise it.
    if (g_motion_keep_count == 0) g_motion_keep_count = GetMotionCacheCount();
    dbgPrintf("C_mission::GameInit: motion preload, %d of %d tracks in the cache, %d kept", found,
              asked, g_motion_keep_count);
  }
}

void C_mission::StartWorldObjects() {
  C_dog::LoadAnims();
  MissionTrace("C_chase_manager::InitBridges");
  chase.InitBridges();
  MissionTrace("C_loose_objects::Init");
  loose_objects.Init(5);
  MissionTrace("C_debris::Init");
  debris.Init(10.0f);
  failed_request = 0;
  ScreenMetricsInit(&screen_metrics, 0);
  removal_queue.clear();
}

// Traffic lights, road blocks, alarms, signs, taxi points, the city music and
// the scream zones.
void C_mission::FindSceneMarkers() {
  light_phase_a = 0;
  light_phase_b = 5;
  MissionTrace("C_mission::FindTrafficLights");
  FindTrafficLights();
  if (!traffic_lights.empty())
    dbgPrintf("C_mission::GameInit: %zu traffic lights", traffic_lights.size());
  MissionTrace("C_mission::UpdateTrafficLights");
  // Run once by hand so the lights have a state from the first frame, before the timer's first
  // interval has passed.
  UpdateTrafficLights();
  light_step_timer.Start(3000);

  MissionTrace("C_mission::FindRoadblockPoints");
  FindRoadblockPoints();
  MissionTrace("C_mission::FindAlarmsAndPhones");
  FindAlarmsAndPhones();
  MissionTrace("C_mission::FindTrafficSigns");
  FindTrafficSigns();
  MissionTrace("C_mission::FindTaxiPoints");
  FindTaxiPoints();
  taxi_passenger = nullptr;
  MissionTrace("C_mission::FindCityMusicFrames");
  FindCityMusicFrames();

  current_city_zone = nullptr;
  // Due at once, so the first check can choose the music without waiting.
  city_music_timer.MakeDue();
  // Stream numbers restart from 0 in ResetClocksAndLists, so -1 cannot be mistaken for a stream.
  current_city_stream = -1;
  previous_city_stream = -1;
  city_music_off = 0;
  MissionTrace("C_mission::FindScreamZones");
  FindScreamZones();
  scream_timer.MakeDue();
  scream_mask = 1;
}

// The shadow pass runs once at once, on the player's list.
void C_mission::StartShadows() {
  shadow_timer.Start(823);
  shadow_list_toggle = 1;
  // Without templates there is nothing to cast, so the pass is left out, but the timer still runs.
  if (!shadow_templates.empty()) ShadowPass();
  ReportInitProgress(0.7f);
}

void C_mission::LoadMarkTextures() {
  MissionTrace("mark textures");
  for (int k = 0; k < kMarkTextureCount; ++k) {
    mark_textures[k] = nullptr;
    // The slot is null both without a graphics object and after a failed load, so whoever uses a
    // mark texture must accept null.
    if (g_ygraph && g_ygraph->LoadTexture(kMarkTextures[k].file, kMarkTextures[k].alpha,
                                          kMarkTextures[k].flags, &mark_textures[k]) < 0)
      mark_textures[k] = nullptr;
  }
}

// The two props that keep their models in the cache.
void C_mission::LoadProps() {
  MissionTrace("props");
  sheet_model = LoadModel("9sheet.y3d", 0);
  money_model = LoadModel("9money.y3d", 0);
  // A prop that did not load stays null and is passed over here; the mission starts without it.
  for (Y3D_frame* prop : {sheet_model, money_model}) {
    if (!prop) continue;
    ResetVisualsA(prop);
    ResetVisualsB(prop);
  }
}

// Driver state 49 back, the HUD, the player's health and steering, the race
// and the garage.
void C_mission::StartPlayerAndRace(uintptr_t saved_state) {
  if (g_y3d_driver) g_y3d_driver->SetState(kDriverStateSaved, saved_state);
  g_hud.SetShowFlags(4);
  if (C_player* p = AsPlayer(player)) {
    // A reference, so the clamp below changes the player's real health and not just the number
    // shown.
    float& health = p->live[1];
    const float maximum = p->params[1];
    if (health > maximum) health = maximum;
    // A character without a maximum shows an empty bar.
    g_hud.SetHealth(maximum > 0.0f ? static_cast<int32_t>(health * 100.0f / maximum) : 0);
  } else {
    // With no player the bar is shown full.
    g_hud.SetHealth(100);
  }
  g_hud.SetHandItem(1.0f);
  if (C_player* p = AsPlayer(player)) p->ApplySteeringOption();
  camera.RequestSnap();
  if (C_race_manager* race = game ? game->race_manager.get() : nullptr; race && anim_preload) {
    MissionTrace("C_race_manager::RaceInit");
    race->RaceInit();
  }
  MissionTrace("C_profile::SpawnGarageCars");
  g_profile.SpawnGarageCars();
  ReportInitProgress(0.9f);
  MissionTrace("C_game::SetWBuffer");
  if (game) game->SetWBuffer(true);
}

// "GameInitEnd" runs after the actors and pools are ready; the loading screen goes.
void C_mission::EndScripts() {
  if (game) {
    MissionTrace("GameInitEnd");
    game->FireNamedEvent("GameInitEnd");
  }
  // Handlers of the closing event may have changed modes after BuildTickLists, so the lists are
  // sorted once more before the first tick.
  if (modes_changed) ApplyModeChanges();
  if (game) {
    game->SetSkipFrames(10);
    game->ApplyViewSettings();
  }
  ReportInitProgress(1.0f);
  if (g_loading_screen) {
    // The last progress report has to come before this. Once the pointer is null,
    // ReportInitProgress only writes its trace.
    delete g_loading_screen;
    g_loading_screen = nullptr;
  }
  if (!anim_preload) RestoreSoundVolume();
}

void C_mission::StartCityCache() {
  MissionTrace("C_city_cache::ResetView");
  // GameInit calls this step only with a game whose city cache is on, so the pointer is used
  // without a test.
  game->city_cache.ResetView();
  // The camera is brought up to date first, so that the cache tick does not work from an old view.
  camera.Update(1);
  game->city_cache.Tick(268435455u);
  if (game) game->FinishFades();
  dbgPrintf("C_mission::GameInit: city cache, %zu of %zu sectors shown",
            game->city_cache.ShownSectors(), game->city_cache.sectors.size());
  MissionTrace("C_mission::CreateCityDetector");
  CreateCityDetector();
}

void C_mission::SetRunning() {
  running = 1;
  RefreshWeather(false, -1);
  if (C_player* p = AsPlayer(player)) {
    p->ResetFade();
  }
  if (game) game->ClearRegistries();
  if (g_ygraph) {
    g_ygraph->SetFullScreen2D();
    g_ygraph->Clear(0, 1.0f, 3);
    g_ygraph->Flip();
  }
  // Cleared at the very end, after the steps that load resources have tested it. A restart of the
  // same scene then reuses what they built.
  fresh_load = 0;
  resources_built = 1;
}

void C_mission::FixUpScene() {
  Y3D_scene* scene = GameSceneOf(this);
  // A save of the bank mission made in slot 520 keeps a car that must not be there.
  if (game && g_profile.GetSaveSlot() == 520 &&
      EqualNoCase(game->GetMissionName().c_str(), "MISE19-BANKA")) {
    C_actor* car = game->FindActorByName("deuseJco");
    // The type is tested too, so another kind of actor with that name is left alone. The car is
    // held and hidden, not deleted, so pointers to it stay valid.
    if (car && car->type == kActorCar) {
      car->SetMode(kModeHeld);
      if (car->frame) car->frame->SetOn(false);
    }
  }

  if (game && game->city_cache.IsEnabled() && scene) {
    if (Y3D_frame* occluder = scene->FindFrame("occluder198", Y3DMASK_ANY)) occluder->SetOn(false);
  }
}

// The pools, pooled frames and textures that only a new scene load rebuilds.
void C_mission::BuildPools() {
  MissionTrace("pools");
  next_mark = 0;
  for (S_mark& m : marks) {
    m.volume_in_use = 0;
    m.visual = NewVisual(Y3DVISUAL_PROJECTOR);
    // A slot whose visual could not be made keeps null, so code that places marks must test it.
    if (!m.visual) continue;
    m.visual->SetOn(false);
    m.visual->SetProjectionMode(1);
    m.visual->SetProjecting(1);
  }
  for (S_contact_slot& slot : contact_slots) {
    slot = S_contact_slot{};
    slot.visual = NewVisual(Y3DVISUAL_PROJECTOR);
    if (!slot.visual) continue;
    slot.visual->SetOn(false);
    slot.visual->SetProjectionMode(1);
    slot.visual->SetProjecting(1);
  }
  ReportInitProgress(0.78f);

  // Cleared even when no model is loaded, because ThrowStone takes a null slot as a reason to drop
  // the throw.
  stone_pool.fill(nullptr);
  next_stone = 0;
  if (anim_preload) {
    if (Y3D_frame* model = LoadModel("2stone.y3d", 0x10)) {
      Y3D_frame* child = model->GetChild(0);
      // Stones are switched off while they wait, and ThrowStone switches them on. The shell pools
      // below are filled without this.
      if (child && child->GetType() == Y3DFRAME_VISUAL) FillPool(stone_pool, child, true);
      // The pool holds duplicates of the child, so the model itself is no longer needed.
      model->Release();
    }
  }
  ReportInitProgress(0.8f);

  shell_pool.fill(nullptr);
  next_shell = 0;
  shell_pool_small.fill(nullptr);
  next_small_shell = 0;
  if (anim_preload) {
    if (Y3D_frame* model = LoadModel("2nabojnice.y3d", 0)) {
      if (Y3D_frame* line = model->FindChildFrame("Line01", Y3DMASK_ANY))
        FillPool(shell_pool, line, false);
      model->Release();
    }
    if (Y3D_frame* model = LoadModel("2nabojniceb.y3d", 0)) {
      if (Y3D_frame* line = model->FindChildFrame("Line01", Y3DMASK_ANY))
        FillPool(shell_pool_small, line, false);
      model->Release();
    }
  }
  ReportInitProgress(0.83f);

  // Only models that load and contain the rectangle are added, so the list may be shorter than the
  // file table and its index need not match the file's.
  bullet_hole_templates.clear();
  for (const char* file : kHoleModels) {
    Y3D_frame* model = LoadModel(file, 0);
    if (!model) continue;
    if (Y3D_frame* rectangle = model->FindChildFrame("Rectangle01", Y3DMASK_ANY)) {
      if (Y3D_visual* hole = CopyVisual(rectangle)) {
        hole->SetName("dUra_fiRe");
        hole->LinkTo(nullptr, 0);
        bullet_hole_templates.push_back(hole);
      }
    }
    model->Release();
  }
  for (Y3D_visual*& hole : bullet_hole_pool) {
    // These visuals start empty, without a copied template, and hang below no parent.
    hole = NewVisual(Y3DVISUAL_OBJECT);
    if (!hole) continue;
    hole->SetName("dUra_fiRe");
    hole->LinkTo(nullptr, 0);
  }
  next_bullet_hole = 0;
  ReportInitProgress(0.86f);

  for (Y3D_frame*& sound : g_shell_case_sounds) sound = NewFrame(Y3DFRAME_SOUND);
  for (Y3D_sound*& sound : sound_pool) sound = static_cast<Y3D_sound*>(NewFrame(Y3DFRAME_SOUND));
  for (S_light_flash& flash : light_flashes) {
    flash.time_left = -1;
    flash.flags = 0;
    flash.light = static_cast<Y3D_light*>(NewFrame(Y3DFRAME_LIGHT));
    // A failed creation leaves the slot without a light but with its counters set, so the slot can
    // still be looked at.
    if (!flash.light) continue;
    flash.light->SetLightType(1);
    flash.light->SetColor(1.0f, 1.0f, 1.0f);
    flash.light->SetPower(1.0f);
    flash.light->SetMode(0x11);
    flash.light->SetOn(false);
  }
  for (S_whiz_sound& whiz : whiz_sounds) {
    whiz.ms = -1;
    whiz.sound = static_cast<Y3D_sound*>(NewFrame(Y3DFRAME_SOUND));
    if (!whiz.sound) continue;
    // The sound is built once here and then switched off, so using the slot later needs no
    // loading.
    ConstructSound(&g_sound_table, whiz.sound, 191);
    whiz.sound->SetLooping(0);
    whiz.sound->SetOn(false);
  }
}

void C_mission::CreateCityDetector() {
  Y3D_frame* frame = NewFrame(Y3DFRAME_DUMMY);
  if (!frame) return;
  // A cube with sides of 1 about the frame's origin. With the position and scale set below it
  // spans x from -1517.5 to -1516.5, y from 9 to 10 and z from -295.2 to -294.2.
  frame->box.min = S_vector(-0.5f, -0.5f, -0.5f);
  frame->box.max = S_vector(0.5f, 0.5f, 0.5f);
  SetFramePos(frame, S_vector(-1517.0f, 9.5f, -294.7f));
  frame->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  frame->SetScale(S_vector(1.0f, 1.0f, 1.0f));
  frame->Update();
  C_detector* detector = new C_detector;
  if (!detector->SetFrame(frame)) {
    // If the detector refuses the frame, neither belongs to anyone else yet, so both are released.
    detector->Release();
    frame->Release();
    return;
  }
  // The text has to be in place before GameInit, so the detector starts with its program already
  // set.
  detector->program.SetText("Detector_WaitForHit\r\nZatmySe 0, 500\r\nRyl_Internal_1\r\nEnd\r\n");
  detector->GameInit();
  // From here the frame belongs to the detector, which is why this path, unlike the refusal above,
  // does not release it.
  detector->SetOwnsFrame(1);
  AddActorNoActivate(detector);
}
