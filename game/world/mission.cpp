// The mission runtime: construction, the per-frame tick and the actor lists.
#include "game/world/mission.h"
#include "game/world/mission_context.h"

#include "game/framework/growable_list.h"

#include <algorithm>
#include <cmath>

#include "game/ai/ai_car_crews.h"
#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/hunt_manager.h"
#include "game/city/crowd.h"
#include "game/city/traffic_person.h"
#include "game/framework/actor.h"
#include "game/framework/kstring.h"
#include "game/human/player.h"
#include "game/objects/glass.h"
#include "game/objects/shell_case.h"
#include "game/objects/stone.h"
#include "game/presentation/effects.h"
#include "game/presentation/force_feedback.h"
#include "game/presentation/speech.h"
#include "game/racing/race_manager.h"
#include "game/rail/rail_car_index.h"
#include "game/script/program.h"
#include "game/ui/hud.h"
#include "game/ui/mission_failed_screen.h"
#include "game/vehicle/car.h"
#include "game/world/fire_effect.h"
#include "game/world/game.h"
#include "game/world/mission_trace.h"
#include "game/world/obstacle_index.h"
#include "game/world/people_index.h"
#include "platform/prefetch.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"

void (*g_mission_trace)(const char* call) = nullptr;
C_text_console g_mission_consoles[2];

namespace {
S_vector CameraWorldPos(Y3D_scene* scene) {
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  return camera ? camera->GetWorldPos() : S_vector(0.0f, 0.0f, 0.0f);
}

// The owner actor of a line-test hit: a moving volume names one, a static
// element none.
C_actor* HitOwner(void* hit) {
  if (!hit) return nullptr;
  if (!(*static_cast<const uint8_t*>(hit) & 0x40)) return nullptr;
  return static_cast<S_coll_volume*>(hit)->owner;
}

}  // namespace

C_mission::C_mission()
    : obstacle_index(std::make_unique<C_obstacle_index>()),
      people_index(std::make_unique<C_people_index>()),
      rail_cars(std::make_unique<C_rail_car_index>()) {
  noise.clock = &time_ms;
}

C_mission::~C_mission() {
  inventory_stack.clear();
  character_stack.clear();
  float_stack.clear();
  // A mission that never counted as loaded is not closed before shutdown;
  // what its GameInit made goes here.
  if (crowd) crowd->Release();
  crowd = nullptr;
  // A mission shut down without GameDone still frees its difference programs.
  for (C_program* program : diff_programs) delete program;
  diff_programs.clear();
  ReleaseMissionResources();
}

namespace {
Y3D_scene* SceneOf(const C_mission* mission) {
  return mission->game ? mission->game->GetScene() : nullptr;
}

}  // namespace

// ---- the tick ----

void C_mission::Tick(int32_t dt) {
  if (!running) return;
  TickWeatherBuffer();
  TickFailureScreens(dt);
  TickClocks(dt);
  TickActors(dt);
  TickCamera(dt);
  DestroyRemovalQueue();
  TickPeopleAndObjects(dt);
  TickManagers(dt);
  TickDetectorsAndZones(dt);
  // Actors queued since the first pass leave in the same frame.
  if (modes_changed) ApplyModeChanges();
  DestroyRemovalQueue();
  TickSoundsAndLights(dt);
  TickFiresAndRaces(dt);
  TickEndOfFrame(dt);
}

// ---- step groups of the tick ----

// "WEATHER_PREPAREBUFFER" n switches the weather on for one tick.
void C_mission::TickWeatherBuffer() {
  Y3D_scene* scene = SceneOf(this);
  if (weather_request > 0) {
    if (scene) {
      scene->ResetWeather();
      scene->SetWeatherParam(0, 1);
      scene->SetWeatherParam(10, weather_request);
    }
    weather_request = 0;
  } else if (weather_request == 0) {
    if (scene) scene->SetWeatherParam(0, 0);
    weather_request = -1;
  }
}

// Drowning and death end in the "gamefailed" screen, never during a race.
void C_mission::TickFailureScreens(int32_t dt) {
  if (game && game->race_manager) return;
  if (failed_request) FailedScreenCheck(kTextDrowned);
  if (player && player->dead) {
    if (death_countdown >= 0)
      death_countdown -= dt;
    else
      FailedScreenCheck(kTextDied);
  }
}

// The mission clock, the current sector and the player's speed.
void C_mission::TickClocks(int32_t dt) {
  Y3D_scene* scene = SceneOf(this);
  time_ms += static_cast<uint32_t>(dt);
  ++saved_ticks;
  ++ticks;

  if (game) game->SetCurrentSector(scene ? scene->GetCurrentSector() : nullptr);

  // Player speed, from the player's frame or the scene camera.
  Y3D_frame* f = player ? player->GetFrame() : (scene ? scene->GetCamera() : nullptr);
  S_vector p = f ? f->GetWorldPos() : last_player_pos;
  float d2 = (p - last_player_pos).LengthSquared();
  float distance = d2 < 1e-8f ? 0.0f : (std::fabs(d2 - 1.0f) < 1e-8f ? 1.0f : std::sqrt(d2));
  player_speed = dt > 0 ? distance * 1000.0f / static_cast<float>(dt) : distance * 1000.0f;
  last_player_pos = p;
}

// Glass, the actors, the bodies and the pedestrians, then the lists follow
// the modes the actors took.
void C_mission::TickActors(int32_t dt) {
  if (g_glass_count > kGlassMaxPieces) {
    MissionTrace("CullGlassPieces");
    CullGlassPieces();
  }

  // Actors: the length is read again before every step, so that an actor
  // appended during the pass is ticked in the same frame.
  for (size_t i = 0; i < active_actors.size(); ++i) {
    // The actors ahead come in while this one ticks (a hundred actors' state
    // outgrows the caches), in steps that each read only what the step
    // before brought in: the head of the actor three on (its frame pointer
    // and its look-ahead list's length among it), the head of the frame and
    // the look-ahead list of the one two on, and the whole state of the
    // next, its frame tree walked from a frame already here.
    const size_t n = active_actors.size();
    if (i + 3 < n) PrefetchBytes(active_actors[i + 3], 192);
    if (i + 2 < n) {
      const C_actor* a = active_actors[i + 2];
      if (const Y3D_frame* f = a->GetFrame()) PrefetchBytes(f, kFrameHotBytes);
      a->PrefetchTickList();
    }
    if (i + 1 < n) active_actors[i + 1]->PrefetchTick();
    active_actors[i]->Tick(dt);
  }

  if (!animated_humans.empty()) {
    MissionTrace("C_mission::UpdateAnimatedHumans");
    UpdateAnimatedHumans(dt);
  }
  MissionTrace("C_traffic_person::Tick");
  C_traffic_person::Tick(dt);
  if (!pending_corpses.empty()) {
    MissionTrace("C_mission::ProcessPendingCorpses");
    ProcessPendingCorpses();
  }
  if (clear_diff_request) {
    clear_diff_request = 0;
    MissionTrace("C_mission::UndoDiff");
    UndoDiff();
  }
  UpdateAutoHidden();
  if (modes_changed) ApplyModeChanges();
}

// The game camera, and the warm-up views of the first ticks.
void C_mission::TickCamera(int32_t dt) {
  Y3D_scene* scene = SceneOf(this);
  if (const C_player* p = AsPlayer(player)) {
    camera.view.pitch = p->aim.look_height - 0.1f * p->aim.spread;
  } else {
    camera.view.pitch = 0.5f;
  }
  MissionTrace("C_game_camera::Update");
  camera.Update(dt);

  // Warm-up views: the first ticks point the scene camera round about.
  if (ticks < 7 && scene && scene->GetCamera()) {
    Y3D_camera* cam = scene->GetCamera();
    if (ticks <= 2)
      cam->SetDir(S_vector(1.0f, 0.0f, 0.0f), 0.0f);
    else if (ticks == 3)
      cam->SetDir(S_vector(-1.0f, 0.0f, 0.0f), 0.0f);
    else if (ticks == 4)
      cam->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
    else if (ticks == 5)
      cam->SetDir(S_vector(0.0f, 0.0f, -1.0f), 0.0f);
    else if (camera_rot_saved) {
      camera_rot_saved = 0;
      SetFrameRot(cam, saved_camera_rot);
      SyncFrameMatrix(cam);
    }
    cam->Update();
  }
}

// Speech, the active pedestrian manager, bullets, loose objects, debris,
// one-shot sounds and shadows.
void C_mission::TickPeopleAndObjects(int32_t dt) {
  MissionTrace("UpdateSpeech");
  UpdateSpeech(dt);
  if (pedestrian_timer.Advance(dt)) ChooseActivePedestrianManager();

  MissionTrace("C_mission::UpdateShots");
  UpdateShots(dt);
  MissionTrace("C_loose_objects::Tick");
  loose_objects.Tick(dt);
  MissionTrace("C_debris::Tick");
  debris.Tick(dt);
  UpdateOneShotSounds(dt);

  if (shadow_timer.Advance(dt) && !shadow_templates.empty()) ShadowPass();
}

// The embedded and the global managers, light flashes, the light cache and
// the AI.
void C_mission::TickManagers(int32_t dt) {
  MissionTrace("C_rmorph::Tick");
  mesh_morph.Tick(dt);
  MissionTrace("C_chase_manager::Tick");
  chase.Tick(dt);
  if (C_effects* effects = game ? game->GetEffects() : nullptr) {
    MissionTrace("C_effects::Tick");
    effects->Tick(dt);
  }
  MissionTrace("C_drop_list::Update");
  drops.Update(dt);
  MissionTrace("C_force_feedback::Tick");
  if (game) game->force_feedback.Tick(dt);
  MissionTrace("C_police_manager::Tick");
  police.Tick(dt);

  MissionTrace("C_mission::UpdateLightFlashes");
  UpdateLightFlashes(dt);
  if (!light_cache.empty() && light_cache_timer.Advance(dt)) {
    MissionTrace("C_mission::UpdateLightCache");
    LightCachePass();
  }

  MissionTrace("C_hunt_manager::Tick");
  hunts.Tick(dt);
  MissionTrace("C_ai_group_manager::Tick");
  ai_groups.Update();
  MissionTrace("C_ai_car_trips::Tick");
  car_trips.Update();
  MissionTrace("C_ai_car_crews::Tick");
  car_crews.Update();
}

// Effects of glass panes and the scream zones.
void C_mission::TickDetectorsAndZones(int32_t dt) {
  UpdateDetectorEffects();
  if (!scream_zones.empty() && scream_timer.Advance(dt)) {
    MissionTrace("C_mission::UpdateScreamZones");
    UpdateScreamZones();
  }
}

// Nearest-car sounds, music streams, actor lightness, traffic lights and the
// city music.
void C_mission::TickSoundsAndLights(int32_t dt) {
  // Nearest-car sounds after the race start: on 200 ms, off 800 ms.
  if (blink_count > 0) {
    blink_timer -= dt;
    if (blink_timer < 0) {
      blink_on = blink_on ? 0 : 1;
      blink_timer = blink_on ? 200 : 800;
      MissionTrace("C_mission::StepBlinker");
      StepBlinker();
    }
  }

  MissionTrace("C_mission::UpdateStreamFades");
  UpdateStreamFades(dt);
  MissionTrace("C_mission::UpdateLoopingStreams");
  UpdateLoopingStreams();

  if (actor_lightness_on && !lit_visuals.empty() && MissionOptions(this).detail_level1 == 2) {
    MissionTrace("C_mission::UpdateLitVisuals");
    UpdateLitVisuals(dt);
  }

  // Traffic-light clock: one phase step per tick at most.
  if (light_step_timer.Advance(dt)) {
    light_phase_a = light_phase_a >= 9 ? 0 : light_phase_a + 1;
    light_phase_b = light_phase_b >= 9 ? 0 : light_phase_b + 1;
    MissionTrace("C_mission::UpdateTrafficLights");
    UpdateTrafficLights();
  }

  if (!city_music_off && city_music_timer.Advance(dt)) {
    MissionTrace("C_mission::CheckCityMusic");
    CheckCityMusic();
  }
}

// Fires, the race, steering wheels, growing marks and the race start of
// "RACING_MISSION6_START".
void C_mission::TickFiresAndRaces(int32_t dt) {
  // Fires: a burnt-out spot is stopped, deleted and replaced by the last.
  for (size_t i = 0; i < fires.size();) {
    if (fires[i]->Tick(dt)) {
      ++i;
      continue;
    }
    fires[i]->Stop();
    fires[i] = std::move(fires.back());
    fires.pop_back();
  }

  C_race_manager* race = game ? game->race_manager.get() : nullptr;
  if (race && anim_preload && (!race->script_race || race6_state != 0)) {
    MissionTrace("C_race_manager::Update");
    race->Update(dt);
  }

  UpdateSteeringWheels();
  UpdateGrowingMarks(dt);

  // The race start of "RACING_MISSION6_START": a modal race loop that ticks
  // the game itself, so this tick runs nested inside it.
  if (race6_state == 2) {
    race6_state = 1;
    blink_count = 3;
    blink_on = 1;
    blink_timer = 0;
    MissionTrace("RunScriptRace");
    int32_t result = RunScriptRace();
    WriteRaceResult(static_cast<float>(result));
    race6_state = 10;
  }
}

// Bullet fly-by sounds, the collision world's frame and the text console.
void C_mission::TickEndOfFrame(int32_t dt) {
  for (size_t i = whiz_sounds.size(); i-- > 0;) {
    S_whiz_sound& w = whiz_sounds[i];
    if (w.ms < 0) continue;
    w.ms -= dt;
    if (w.ms < 0 && w.sound) w.sound->SetOn(true);
  }

  MissionTrace("C_collision_world::Tick");
  collision_world.EndFrame();
  MissionTrace("C_text_console::Tick");
  g_mission_consoles[0].Tick(dt);
}

void C_mission::FailedScreenCheck(uint32_t text_id) {
  if (!g_hud.IsFadeDone()) return;
  if (!g_hud.GetFadeState()) {
    MissionTrace("C_hud::FadeScreen");
    g_hud.FadeScreen(true, 1000, 0);
    return;
  }
  MissionTrace("StopAllActors");
  StopAllActors();
  MissionTrace("RunMenu");
  end_state = FailedScreenEndState(RunMenu(new C_mission_failed_screen(text_id), false), end_state);
  MissionTrace("C_hud::FadeScreen");
  g_hud.FadeScreen(false, 0, 0);
}

void C_mission::UpdateAutoHidden() {
  Y3D_scene* scene = SceneOf(this);
  Y3D_sector* current = scene ? scene->GetCurrentSector() : nullptr;
  for (size_t i = auto_hide_actors.size(); i-- > 0;) {
    S_auto_hide& entry = auto_hide_actors[i];
    if (saved_ticks - entry.stamp <= 5) continue;
    C_actor* actor = entry.actor;
    if (!actor) continue;
    if (actor->mode == kModeActive && !actor->in_current_sector) {
      actor->SetMode(kModeIdle);
      entry.stamp = saved_ticks;
    } else if (actor->mode == kModeIdle && actor->frame) {
      uint32_t kind = actor->frame->GetType();
      bool plain = kind != Y3DFRAME_MODEL && kind != Y3DFRAME_VISUAL;
      if (plain || actor->frame->GetSector() == current) {
        actor->SetMode(kModeActive);
        entry.stamp = saved_ticks;
      }
    }
  }
}

void C_mission::ChooseActivePedestrianManager() {
  MissionTrace("ChooseActivePedestrianManager");
  const S_vector c = CameraWorldPos(SceneOf(this));
  std::vector<C_actor*> empty;
  std::vector<C_actor*>& actors = game ? game->GetActors() : empty;
  C_traffic_person* choice = nullptr;
  bool found = false;
  float best = 1e30f;
  // A zone that holds the camera wins over every default population; of
  // several zones the one latest in the actor list.
  for (size_t i = 0; i < actors.size(); ++i) {
    C_traffic_person* manager = AsTrafficPerson(actors[i]);
    if (!manager) continue;
    manager->selected = 0;
    S_vector p = manager->frame ? manager->frame->GetWorldPos() : manager->pos;
    float distance = (p - c).Length();
    if (!manager->params.is_default) {
      if (distance < manager->params.zone_radius) {
        choice = manager;
        found = true;
      }
    } else if (!found && distance < best) {
      best = distance;
      choice = manager;
    }
  }
  if (choice) {
    choice->SetMode(kModeActive);
    choice->selected = 1;
  }
}

void C_mission::UpdateOneShotSounds(int32_t dt) {
  // While a fade runs the pass runs every tick.
  if (fading_sounds == 0 && !one_shot_timer.Advance(dt)) return;
  MissionTrace("one-shot sounds");
  for (size_t i = 0; i < one_shot_sounds.size();) {
    S_one_shot_sound& r = one_shot_sounds[i];
    Y3D_sound* s = r.sound;
    bool ended = !s || !s->IsPlaying(0) || (!s->loop && s->GetPosition() < r.last_position);
    if (ended) {
      if (s) {
        s->Play(0, 1);
        s->LinkTo(nullptr, 0);
        s->Release();
      }
      // The fade count follows the records, so a fading sound that ends by
      // itself does not keep the pass running every tick.
      if (r.fading && fading_sounds > 0) --fading_sounds;
      one_shot_sounds[i] = one_shot_sounds.back();
      one_shot_sounds.pop_back();
      continue;
    }
    if (!s->loop) r.last_position = s->GetPosition();
    if (r.fading) {
      float v = s->volume + static_cast<float>(dt) * r.rate;
      if (r.rate > 0.0f) {
        if (v >= r.target_volume) {
          v = r.target_volume;
          r.fading = 0;
          --fading_sounds;
        }
        s->SetVolume(v);
      } else if (v <= 0.0f) {
        s->Play(0, 1);
        r.fading = 0;
        --fading_sounds;
      } else {
        s->SetVolume(v);
      }
    }
    ++i;
  }
}

void C_mission::ShadowPass() {
  MissionTrace("shadow pass");
  const bool players = shadow_list_toggle != 0;
  std::vector<S_shadow_record>& list = players ? player_shadows : car_shadows;
  Y3D_frame* reference = nullptr;
  if (player) {
    if (players) {
      reference = player->frame;
    } else if (const C_human* human = AsHuman(player)) {
      if (const C_car* car = AsCar(human->car.vehicle)) reference = car->frame;
    }
  }
  shadow_list_toggle = players ? 0 : 1;
  if (list.empty()) return;

  Y3D_scene* scene = SceneOf(this);
  Y3D_camera* cam = scene ? scene->GetCamera() : nullptr;
  S_vector q = cam ? cam->GetWorldPos() + cam->GetWorldDir() * 3.0f : S_vector(0.0f, 0.0f, 0.0f);
  for (S_shadow_record& r : list)
    r.distance =
        (!r.frame || r.frame == reference) ? 0.0f : (r.frame->GetWorldPos() - q).LengthSquared();
  std::stable_sort(list.begin(), list.end(), CompareShadowDistance);

  const size_t n = static_cast<size_t>(std::max(0, MissionOptions(this).GetDensityIndex()));
  for (size_t i = list.size(); i-- > 0;) {
    S_shadow_record& r = list[i];
    if (!r.frame || !r.shadow) continue;
    if (i < n) {
      if (r.active) continue;
      ApplyShadowTemplate(r);
      r.shadow->LinkTo(r.frame, 0);
      r.frame->Update();
      r.active = 1;
      if (r.standby) r.standby->SetOn(false);
    } else if (r.active) {
      r.shadow->LinkTo(nullptr, 0);
      r.shadow->Op21();
      r.frame->Update();
      r.active = 0;
      if (r.standby) r.standby->SetOn(true);
    }
  }
}

void C_mission::UpdateDetectorEffects() {
  if (detector_effects.empty()) return;
  MissionTrace("detector effects");
  C_effects* effects = game ? game->GetEffects() : nullptr;
  const S_vector c = CameraWorldPos(SceneOf(this));
  const S_vector up(0.0f, 1.0f, 0.0f);
  for (size_t i = 0; i < detector_effects.size();) {
    S_detector_effect& r = detector_effects[i];
    bool active = effects && effects->IsActive(r.id);
    bool far = (r.position - c).LengthSquared() > 22500.0f;
    if (!active || far) {
      if (r.sound) {
        r.sound->SetOn(false);
        r.sound->Release();
      }
      if (active && effects) effects->Stop(r.id);
      detector_effects[i] = detector_effects.back();
      detector_effects.pop_back();
      continue;
    }
    // No element is skipped: a roof of static geometry covers the pane too.
    void* hit = CollTestLine(&r.position, &up, nullptr, nullptr, 2, 0);
    C_actor* owner = HitOwner(hit);
    bool covered = hit && (!owner || owner->type == kActorCar);
    if (covered && !r.covered) {
      r.covered = 1;
      effects->SetEnabled(r.id, false);
    } else if (!covered && r.covered) {
      r.covered = 0;
      effects->SetEnabled(r.id, true);
    }
    ++i;
  }
}

void C_mission::UpdateSteeringWheels() {
  if (MissionOptions(this).detail_level1 < 1) return;
  for (size_t i = steering_wheels.size(); i-- > 0;) {
    S_steering_wheel& w = steering_wheels[i];
    if (!w.model || !w.car) continue;
    // A car without a steering range stands straight.
    float ratio = w.car->SteeringShare();
    float t = (ratio + 1.0f) * 0.5f * wheel_anim_length[w.formula ? 1 : 0];
    w.model->SetAnimTime(w.stage, static_cast<int32_t>(t));
    w.model->Tick(0);
  }
}

void C_mission::UpdateGrowingMarks(int32_t dt) {
  if (growing_marks == 0) return;
  for (size_t i = marks.size(); i-- > 0;) {
    S_mark& m = marks[i];
    if (!m.volume_in_use || !m.growing || !m.visual) continue;
    float g = m.growth > 0.0f ? m.growth : 0.1f;
    S_vector scale = m.visual->scale;
    scale.x /= g;
    scale.y /= g;
    g += static_cast<float>(dt) * 0.0003f;
    bool finished = false;
    if (g >= 1.0f) {
      g = 1.0f;
      m.growing = 0;
      --growing_marks;
      finished = true;
    }
    m.growth = g;
    scale.x *= g;
    scale.y *= g;
    m.visual->SetScale(scale);
    SyncFrameMatrix(m.visual);
    m.visual->Update();
    // This mark settles, as a mark made at full size does at once; the
    // oldest mark of the ring (next_mark) has nothing to do with it.
    if (finished) m.visual->SetBlendStage(3);
  }
}

void C_mission::DestroyRemovalQueue() {
  if (removal_queue.empty()) return;
  MissionTrace("removal queue");
  // Last first; an actor queued while another is destroyed goes the same way.
  while (!removal_queue.empty()) {
    C_actor* actor = removal_queue.back();
    removal_queue.pop_back();
    DestroyQueuedActor(actor);
  }
}

// ---- tick lists ----

void C_mission::ApplyModeChanges() {
  MissionTrace("C_mission::ApplyModeChanges");
  modes_changed = 0;
  for (size_t i = 0; i < active_actors.size();) {
    C_actor* actor = active_actors[i];
    if (actor->mode == kModeActive) {
      ++i;
      continue;
    }
    actor->OnModeChange();
    // The slot may have changed the lists itself; only an actor still in
    // its place is moved.
    if (i >= active_actors.size() || active_actors[i] != actor) continue;
    if (actor->mode != kModeHeld) idle_actors.push_back(actor);
    active_actors[i] = active_actors.back();
    active_actors.pop_back();
  }
  for (size_t i = 0; i < idle_actors.size();) {
    C_actor* actor = idle_actors[i];
    if (actor->mode == kModeIdle) {
      ++i;
      continue;
    }
    actor->OnModeChange();
    if (i >= idle_actors.size() || idle_actors[i] != actor) continue;
    if (actor->mode != kModeHeld) active_actors.push_back(actor);
    idle_actors[i] = idle_actors.back();
    idle_actors.pop_back();
  }
}

// ---- actor lists ----

void C_mission::AddActor(C_actor* actor) {
  if (!actor || ListContains(registered_actors, actor)) return;
  actor->GameInit();
  AddActorNoActivate(actor);
}

void C_mission::AddActorNoActivate(C_actor* actor) {
  if (!actor || ListContains(registered_actors, actor)) return;
  if (actor->mode == kModeActive)
    active_actors.push_back(actor);
  else if (actor->mode == kModeIdle)
    idle_actors.push_back(actor);
  registered_actors.push_back(actor);
}

void C_mission::RemoveActorLater(C_actor* actor) {
  if (!actor || ListContains(removal_queue, actor)) return;
  actor->SetMode(kModeHeld);
  removal_queue.push_back(actor);
}

void C_mission::RemoveActor(C_actor* actor) {
  if (!actor || ListContains(removal_queue, actor)) return;
  ListRemove(registered_actors, actor);
  ListRemove(active_actors, actor);
  ListRemove(idle_actors, actor);
}

void C_mission::DestroyQueuedActor(C_actor* actor) {
  if (!ListRemove(registered_actors, actor)) return;
  // No tick list may keep an actor whose reference goes.
  ListRemove(active_actors, actor);
  ListRemove(idle_actors, actor);
  ForgetActor(actor, false);
  actor->GameDone();
  DropReference(actor);
}

void C_mission::DropReference(C_actor* actor) {
  // When the mission's reference is the last, the actor goes with it: no list
  // may keep pointing at it.
  if (actor->ref_count <= 1) {
    if (game) game->RemoveActor(actor);
    ListRemove(temporary_actors, actor);
    ListRemove(pending_corpses, actor);
    ListRemove(removal_queue, actor);
    for (size_t i = auto_hide_actors.size(); i-- > 0;) {
      if (auto_hide_actors[i].actor != actor) continue;
      auto_hide_actors[i] = auto_hide_actors.back();
      auto_hide_actors.pop_back();
    }
  }
  actor->Release();
}

void C_mission::DestroyRegisteredActors() {
  std::vector<C_actor*> list;
  list.swap(registered_actors);
  for (size_t i = list.size(); i-- > 0;) {
    C_actor* actor = list[i];
    const S_mission_change& carried = g_game->mission_change;
    if (actor == carried.player_car || actor == carried.player) continue;
    ForgetActor(actor, false);
    actor->GameDone();
    DropReference(actor);
  }
}

bool C_mission::RestartDiffProgram(const char* name) {
  for (size_t i = diff_programs.size(); i-- > 0;) {
    if (!diff_programs[i]->name.empty() && EqualNoCase(diff_programs[i]->GetName(), name)) {
      diff_programs[i]->Restart();
      return true;
    }
  }
  return false;
}

void C_mission::SaveCameraRotation() {
  Y3D_scene* scene = SceneOf(this);
  Y3D_camera* cam = scene ? scene->GetCamera() : nullptr;
  if (!cam) return;
  if (!(cam->flags & Y3DFF_QUAT_OK)) SyncFrameMatrix(cam);
  camera_rot_saved = 1;
  saved_camera_rot = cam->rot;
}

void C_mission::SetViewActor(C_actor* actor) {
  if (!AsHuman(actor)) return;
  view_actor = actor;
  camera.SetTarget(actor);
}
