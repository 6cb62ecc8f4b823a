// Mission end: GameDone empties the running mission; ReleaseMissionResources
// frees what only a new scene load rebuilds.
#include <algorithm>
#include <cstddef>

#include "game/ai/ai_car_crews.h"
#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/hunt_manager.h"
#include "game/city/crowd.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/framework/actor.h"
#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/framework/text_db.h"
#include "game/human/anim_table.h"
#include "game/human/input_mode.h"
#include "game/human/motion_cache.h"
#include "game/human/player.h"
#include "game/navigation/ai_clusters.h"
#include "game/objects/shell_case.h"
#include "game/objects/stone.h"
#include "game/presentation/effects.h"
#include "game/presentation/force_feedback.h"
#include "game/presentation/recorder.h"
#include "game/presentation/speech.h"
#include "game/racing/race_manager.h"
#include "game/rail/rail_car_index.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "game/world/fire_effect.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_trace.h"
#include "game/world/people_index.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"

namespace {
void Unlink(Y3D_frame* frame) {
  if (frame) frame->LinkTo(nullptr, 0);
}

// Takes the slot by reference and nulls it, so a second pass over the same slot does nothing. The
// frame leaves the hierarchy before the mission's reference is dropped.
template <class T>
void UnlinkAndRelease(T*& frame) {
  if (!frame) return;
  frame->LinkTo(nullptr, 0);
  frame->Release();
  frame = nullptr;
}

}  // namespace

// Draws one picture and flips it to the screen; without a graphics object it does nothing.
void ShowMissionWaitingText() {
  if (!g_ygraph) return;
  // On side-by-side screens the text keeps to the HUD's screen.
  const S_hud_layout& layout = g_hud.layout;
  g_ygraph->SetFullScreen2D();
  g_ygraph->Clear(0, 1.0f, 3);
  g_ygraph->Begin2D();
  g_ygraph->SetRenderMode(0, 1);
  // The offset is added after scaling: with scale_x 0.5 and offset_x 400 the right-aligned text is
  // anchored at x 790. The y position has no offset, so it is just 545 times scale_y.
  g_hud.DrawText(g_text_db.GetText(1409), 780.0f * layout.scale_x + layout.offset_x,
                 545.0f * layout.scale_y, 0.0f, 40.0f * layout.scale_y, 0xFFFFFFFFu, kTextRight, 1);
  g_ygraph->End2D();
  g_ygraph->Flip();
}

// Runs the step groups in a fixed order, because later ones delete what earlier ones still use. It
// returns false when no mission is running. The running flag is cleared last, so the steps see it
// still set and a later call returns at the top. Pools and templates survive this;
// ReleaseMissionResources frees them.
bool C_mission::GameDone() {
  if (!running) return false;
  MissionTrace("StopAllActors");
  StopAllActors();
  ResetPresentation();
  ClearSoundsAndLights();
  if (game) {
    MissionTrace("GameDoneStart");
    // Fired ahead of the camera, car, race and actor steps, so whatever answers the event runs
    // before those are taken apart.
    game->FireNamedEvent("GameDoneStart");
  }
  ResetCamera();
  RemoveTrafficCars();
  EndPoliceAndStoreCars();
  EndRace();
  EndEffectsAndDiff();
  ClearWheelsLightsAndConsoles();
  RemoveShadows();
  EndFiresAndActors();
  EndSceneActors();
  EndManagers();
  TakePoolsOutOfScene();
  RemoveBoxesAndFrames();
  RestoreFrameStates();
  ClearCollisionAndMarkers();
  EndScriptsAndStreams();
  DeleteMissionActors();
  PutBackPropsAndWeather();
  running = 0;
  MissionTrace("stopped");
  return true;
}

// ---- step groups of GameDone ----

// The recorder, the HUD and the profile's marks.
void C_mission::ResetPresentation() {
  // The camera is unlocked here only when a recording was playing; otherwise its lock is left as
  // it is.
  if (g_recorder.IsPlaying()) {
    MissionTrace("C_recorder::Unload");
    g_recorder.Unload();
    camera.Unlock(0);
  }
  MissionTrace("C_hud::ResetRaceLists");
  g_hud.ResetRaceLists();
  g_hud.ClearMessages();
  g_hud.ResetAfterGunShop();
  g_hud.EnableMap(false);
  MissionTrace("C_hud::GameDone");
  g_hud.GameDone();
  g_profile.ClearMarks();
}

void C_mission::ClearSoundsAndLights() {
  DropPausedSounds();
  MissionTrace("C_mission::ClearDetectorEffects");
  ClearDetectorEffects();
  mission_done = 1;
  MissionTrace("C_mission::ClearDetailVisuals");
  ClearDetailVisuals();
  // The cached lights are switched back on before the list is cleared, since afterwards nothing
  // here would know which ones to restore.
  for (size_t i = light_cache.size(); i-- > 0;)
    if (light_cache[i]) light_cache[i]->SetOn(true);
  light_cache.clear();
}

// The game camera lets go; the scene camera goes back to the primary sector.
void C_mission::ResetCamera() {
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  MissionTrace("camera");
  camera.SetSniper(false);
  camera.SetRideFrame(nullptr);
  camera.PopAllStates();
  camera.SetFrame(nullptr);
  // Linking the scene camera to the primary sector takes it off whatever frame it hung from,
  // before the later steps unlink and release frames.
  if (Y3D_camera* cam = scene ? scene->GetCamera() : nullptr) {
    cam->LinkTo(scene->GetPrimarySector(), 1);
    cam->Update();
  }
  camera.Reset();
}

void C_mission::RemoveTrafficCars() {
  // The index runs over a copy, so a change to g_actor_list during RemoveAddedCars does not move
  // it.
  std::vector<C_actor*> copy = g_actor_list;
  for (size_t i = copy.size(); i-- > 0;) {
    C_traffic_car* traffic = AsTrafficCar(copy[i]);
    if (!traffic) continue;
    MissionTrace("C_traffic_car::RemoveAddedCars");
    traffic->RemoveAddedCars();
  }
}

// The police end; the garage keeps its cars and the player's; dropped
// weapons go.
void C_mission::EndPoliceAndStoreCars() {
  MissionTrace("C_police_manager::Done");
  police.Done();
  pending_corpses.clear();
  // A garage car taken off this list escapes DeleteMissionActors, which deletes whatever is left
  // in it. Going from the back, an erase shifts only entries already visited: with A, G, B and G a
  // garage car, erasing index 1 moves B down to 1 and the walk goes on to A at 0.
  for (size_t i = temporary_actors.size(); i-- > 0;) {
    C_actor* actor = temporary_actors[i];
    // Erased in place: the rest are deleted in list order at the end.
    if (C_car* car = AsCar(actor); car && g_profile.IsGarageCar(car))
      temporary_actors.erase(temporary_actors.begin() + static_cast<std::ptrdiff_t>(i));
  }
  MissionTrace("C_profile::StoreGarageCars");
  std::vector<C_actor*> keep;
  if (C_car* car = AsCar(g_game->mission_change.player_car)) keep.push_back(car);
  g_profile.StoreGarageCars(keep);
  MissionTrace("C_drop_list::Clear");
  drops.Clear();
  // Has to come before EndManagers, which sets player to null.
  if (C_player* p = AsPlayer(player)) p->SetSniperMode(false);
}

// A race that has run ends with the mission.
void C_mission::EndRace() {
  // The game owns the manager and this is a borrowed pointer, so RaceDone must come before the
  // reset below, which destroys the object. A manager not made by a script stays with the game.
  C_race_manager* race = game ? game->race_manager.get() : nullptr;
  if (!race) return;
  if (anim_preload) {
    MissionTrace("C_race_manager::RaceDone");
    race->RaceDone();
  }
  // A script's race goes with its mission, whatever its script did.
  if (race->script_race) game->race_manager.reset();
}

void C_mission::EndEffectsAndDiff() {
  if (C_effects* effects = game ? game->GetEffects() : nullptr) {
    MissionTrace("C_effects::GameDone");
    effects->GameDone();
  }
  MissionTrace("C_mission::UndoDiff");
  // Must run while registered_actors and the tick lists are still filled: EndDiffActor looks an
  // actor up in registered_actors to decide whether a reference is left to drop.
  // DestroyRegisteredActors and EndManagers come later for that reason.
  UndoDiff();
  MissionTrace("C_force_feedback::GameDone");
  if (game) {
    C_force_feedback& feedback = game->force_feedback;
    feedback.GameDone();
    if (feedback.human_effects_bound) ReleaseHumanForceFeedback();
    if (feedback.car_effects_bound) ReleaseCarForceFeedback();
  }
  g_recorder.SetMode(0);
  MissionTrace("TrimMotionCache");
  TrimMotionCache();
}

void C_mission::ClearWheelsLightsAndConsoles() {
  // The animation is stopped first because the stage to stop is known only from the record that
  // the clear throws away.
  for (S_steering_wheel& w : steering_wheels)
    if (w.model) w.model->StopAnimation(w.stage);
  steering_wheels.clear();
  MissionTrace("C_mission::ClearTrafficLights");
  ClearTrafficLights();
  broken_models.clear();
  city_music_frames.clear();
  // The consoles are globals that outlive the mission, so they are unregistered and emptied rather
  // than destroyed.
  for (C_text_console& console : g_mission_consoles) {
    UnregisterTextConsole(&console);
    console.Clear();
  }
}

void C_mission::RemoveShadows() {
  MissionTrace("shadows");
  // Both lists are treated alike. The record's reference to the shadow is given up here, while the
  // frame is only updated, after its shadow has gone, and never released.
  for (std::vector<S_shadow_record>* list : {&player_shadows, &car_shadows}) {
    for (S_shadow_record& r : *list) {
      if (r.shadow) {
        r.shadow->LinkTo(nullptr, 0);
        r.shadow->Op21();
        r.shadow->Release();
        r.shadow = nullptr;
      }
      if (r.frame) r.frame->Update();
    }
    list->clear();
  }
}

// Fires go out, use areas close and the registered actors end.
void C_mission::EndFiresAndActors() {
  // Every fire is stopped before the clear destroys the effect objects.
  for (std::unique_ptr<C_fire_effect>& fire : fires) fire->Stop();
  fires.clear();
  use_areas.Clear();
  use_areas.ClearExcluded();
  MissionTrace("C_mission::DestroyRegisteredActors");
  DestroyRegisteredActors();
  // Cleared after the registered actors have ended, so a removal queued while they end is dropped
  // as well.
  removal_queue.clear();
}

// Pedestrians and city boxes go, the actors of the game's list end, the
// crowd goes.
void C_mission::EndSceneActors() {
  MissionTrace("FreePedestrians");
  FreePedestrians();
  MissionTrace("C_mission::DestroyCityBoxes");
  DestroyCityBoxes();
  if (game) {
    std::vector<C_actor*>& actors = game->GetActors();
    // This is the game's live list, and ending one actor may shorten it by more than one entry.
    // The index is therefore checked again on each turn: if five actors shrink to two while index
    // 4 is handled, indices 3 and 2 are skipped and the walk goes on at 1.
    for (size_t i = actors.size(); i-- > 0;) {
      if (i >= actors.size()) continue;
      C_actor* actor = actors[i];
      // A scene car still in play may wait for the next mission.
      if (actor->type == kActorCar && actor->IsFromScene() && actor->mode != kModeHeld &&
          game->HoldActor(actor))
        continue;
      MissionTrace("C_actor::GameDone");
      actor->GameDone();
    }
  }
  ClearPedestrians();
  if (crowd) {
    crowd->Release();
    crowd = nullptr;
  }
}

// The tick lists, the temporary actors of the game, the AI, the world
// objects, the chase, one-shot sounds and shots.
void C_mission::EndManagers() {
  // The tick lists and the people index are emptied before the temporary actors are deleted, so
  // none of them is left pointing at a deleted actor.
  active_actors.clear();
  people_index->Clear();
  idle_actors.clear();
  animated_humans.clear();
  if (game) {
    MissionTrace("C_game::DeleteTemporaryActors");
    game->DeleteTemporaryActors();
  }
  MissionTrace("AI GameDone");
  hunts.GameDone();
  sight_grid.Clear();
  rail_cars->Clear();
  car_trips.GameDone();
  car_crews.GameDone();
  ai_groups.GameDone();
  g_ai_clusters.Clear();
  if (game) game->PurgeTicked();
  player = nullptr;
  MissionTrace("C_loose_objects::Done");
  loose_objects.Done();
  debris.Done();
  chase.Done();
  kill_events.clear();
  MissionTrace("C_mission::ClearOneShotSounds");
  ClearOneShotSounds();
  ScreenMetricsInit(&screen_metrics, 0);
  ResetSpeechSlots();
  shots_in_flight.clear();
}

// The pools stay, out of the scene.
void C_mission::TakePoolsOutOfScene() {
  MissionTrace("pools out of the scene");
  for (S_mark& m : marks) {
    if (m.volume_in_use) collision_world.RemoveObject(&m.volume);
    // Only the link to the scene is cut. The pointer and its reference stay in the pool until
    // ReleaseMissionResources, which is also true of the contact visuals, shells and bullet holes
    // below.
    Unlink(m.visual);
  }
  for (S_contact_slot& slot : contact_slots) Unlink(slot.visual);
  for (C_shell_case* shell : shell_pool)
    if (shell) Unlink(shell->frame);
  for (C_shell_case* shell : shell_pool_small)
    if (shell) Unlink(shell->frame);
  for (Y3D_visual* hole : bullet_hole_pool) Unlink(hole);
  // Sounds are switched off but keep their place in the hierarchy, unlike the flash lights further
  // down, which are both unlinked and switched off.
  for (Y3D_frame* sound : g_shell_case_sounds)
    if (sound) sound->SetOn(false);
  for (Y3D_sound* sound : sound_pool)
    if (sound) sound->SetOn(false);
  for (S_whiz_sound& whiz : whiz_sounds)
    if (whiz.sound) whiz.sound->SetOn(false);
  for (S_light_flash& flash : light_flashes) {
    if (!flash.light) continue;
    flash.light->LinkTo(nullptr, 0);
    flash.light->SetOn(false);
  }
  MissionTrace("C_rmorph::Clear");
  mesh_morph.Clear();
  g_input_mode = 0;
}

// Carried boxes, the frames the mission took or hid.
void C_mission::RemoveBoxesAndFrames() {
  // RemoveBox may take more than the one entry out, so the index is checked against the current
  // size on each turn.
  for (size_t i = boxes.size(); i-- > 0;)
    if (i < boxes.size()) RemoveBox(boxes[i]->frame);
  boxes.clear();
  // The mission holds a reference on each destination's frame, and the frame must not be null
  // here, as it is released without a test.
  for (S_box_destination& d : box_destinations) d.frame->Release();
  box_destinations.clear();
  car_models.clear();

  // These frames are the mission's to release, so the slots are unlinked, released and nulled.
  // Those in shown_frames are only switched on again, with no reference dropped.
  for (Y3D_frame*& frame : released_frames) UnlinkAndRelease(frame);
  released_frames.clear();
  for (Y3D_frame* frame : shown_frames)
    if (frame) frame->SetOn(true);
  shown_frames.clear();
}

void C_mission::ClearCollisionAndMarkers() {
  MissionTrace("C_collision_world::Clear");
  collision_world.Clear();
  road_blocks.clear();
  alarms.clear();
  taxi_points.clear();
  traffic_signs.clear();
  if (game && game->city_cache.IsEnabled()) game->city_cache.ResetView();
}

// "GameDoneEnd" runs after the frames are restored; the programs clear and
// the streams go.
void C_mission::EndScriptsAndStreams() {
  if (game) {
    MissionTrace("GameDoneEnd");
    // The event has to precede ClearPrograms, which would leave no program to answer it. The
    // mission's own temporary actors are still there at this point, since DeleteMissionActors runs
    // afterwards.
    game->FireNamedEvent("GameDoneEnd");
    game->ClearPrograms();
  }
  MissionTrace("C_mission::DestroyAllStreams");
  DestroyAllStreams();
  if (game) game->ResetViewSettings();
  g_sector_registry_2.clear();
  ClearTrafficSectorSounds();
}

// The mission's temporary actors, then the cars marked to go at mission end.
void C_mission::DeleteMissionActors() {
  MissionTrace("temporary actors");
  // What EndPoliceAndStoreCars left on the list is deleted here. The hold is released and a car's
  // frame ownership cleared while the actor still exists, because the pointer may not be used
  // after DeleteActor. Without a game nothing can be deleted and the list is simply emptied.
  for (size_t i = temporary_actors.size(); i-- > 0;) {
    C_actor* actor = temporary_actors[i];
    if (!game) break;
    game->ReleaseHeldActor(actor);
    if (actor->type == kActorCar) actor->SetOwnsFrame(0);
    game->DeleteActor(actor);
  }
  temporary_actors.clear();
  if (game) {
    std::vector<C_actor*>& actors = game->GetActors();
    // A deletion may change more of the list than the one entry, so the scan starts again from 0
    // after each success. With marked cars at 2 and 5, removing the first restarts the scan, which
    // then meets the other at its new index. A failed deletion moves on, so the loop still ends.
    for (size_t i = 0; i < actors.size();) {
      C_actor* actor = actors[i];
      if (C_car* car = AsCar(actor); car && car->delete_at_mission_end) {
        game->ReleaseHeldActor(actor);
        if (game->DeleteActor(actor)) {
          i = 0;
          continue;
        }
      }
      ++i;
    }
  }
}

void C_mission::PutBackPropsAndWeather() {
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  // Both models only leave the scene here; their references are kept for ReleaseMissionResources.
  Unlink(sheet_model);
  Unlink(money_model);
  if (scene) {
    scene->SetWeatherParam(0, weather_on);
    scene->SetWeatherParam(10, weather_count);
  }
  name_copies.clear();
}

void C_mission::ReleaseMissionResources() {
  // The flag lets this run once for each build of the resources. It is cleared before the work
  // starts, so a nested call returns at once.
  if (!resources_built) return;
  resources_built = 0;
  MissionTrace("C_mission::ReleaseMissionResources");

  g_sector_registry.clear();

  // The pointers need no nulling, as the whole list is cleared after the loop. The pools below
  // keep their slots, so there each pointer is nulled.
  for (S_shadow_template& t : shadow_templates) {
    if (!t.shadow) continue;
    t.shadow->LinkTo(nullptr, 0);
    t.shadow->Op21();
    t.shadow->Release();
  }
  shadow_templates.clear();

  for (Y3D_texture*& texture : mark_textures) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  for (S_mark& m : marks) {
    if (m.volume_in_use) {
      collision_world.RemoveObject(&m.volume);
      m.volume_in_use = 0;
    }
    UnlinkAndRelease(m.visual);
  }
  for (S_contact_slot& slot : contact_slots) {
    UnlinkAndRelease(slot.visual);
    // The slot itself stays, so its surface pointer is reset along with the visual.
    slot.surface = nullptr;
  }

  // Pooled actors drop the mission's reference; the visuals they were bound
  // to are the mission's and go with them.
  for (C_stone*& stone : stone_pool) {
    if (!stone) continue;
    // The frame is read first because the stone may be gone after Release. GameDone still runs
    // with the frame alive, and the frame is released last.
    Y3D_frame* frame = stone->frame;
    stone->GameDone();
    stone->Release();
    stone = nullptr;
    UnlinkAndRelease(frame);
  }
  // Generic over the pool type, so one body serves both shell pools, even if their containers
  // differ.
  auto release_shells = [](auto& pool) {
    for (C_shell_case*& shell : pool) {
      if (!shell) continue;
      Y3D_frame* frame = shell->frame;
      // The frame's link to its case goes with it, as a stone's does.
      shell->GameDone();
      shell->Release();
      shell = nullptr;
      UnlinkAndRelease(frame);
    }
  };
  release_shells(shell_pool);
  release_shells(shell_pool_small);
  for (Y3D_visual*& hole : bullet_hole_pool) {
    // Released without an unlink, because TakePoolsOutOfScene has the task of taking the holes out
    // of the scene.
    if (hole) hole->Release();
    hole = nullptr;
  }
  for (Y3D_visual* hole : bullet_hole_templates)
    if (hole) hole->Release();
  bullet_hole_templates.clear();

  for (Y3D_frame*& sound : g_shell_case_sounds) UnlinkAndRelease(sound);
  for (Y3D_sound*& sound : sound_pool) UnlinkAndRelease(sound);
  for (S_light_flash& flash : light_flashes) UnlinkAndRelease(flash.light);
  for (S_whiz_sound& whiz : whiz_sounds) UnlinkAndRelease(whiz.sound);

  // These are globals, so without the reset a value set during one mission would carry over into
  // the next.
  g_pedestrian_density = 1.0f;
  g_pedestrian_police_factor = 1.0f;
  g_traffic_density = 1.0f;
  g_traffic_police_factor = 1.0f;

  UnlinkAndRelease(sheet_model);
  UnlinkAndRelease(money_model);
}
