#include "game/shell/frame_loop.h"

#include <cstring>
#include <string>

#include "game/framework/actor.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/presentation/controls.h"
#include "game/shell/game_startup.h"
#include "game/shell/player_messages.h"
#include "game/shell/shell_services.h"
#include "game/shell/state_trace.h"
#include "game/ui/game_menu_screen.h"
#include "game/ui/load_progress_screen.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

bool g_intro_running = false;
S_play_totals g_play_totals;
YJoy_base* g_yjoy_base = nullptr;
std::vector<YJoy_device*> g_input_devices;

namespace {

// Scan codes the frame loop reacts to.
constexpr int32_t kKeyEscape = 0x01;
constexpr int32_t kKeyEnter = 0x1C;
constexpr int32_t kKeySpace = 0x39;

// Pause menu results.
constexpr int32_t kPauseLeave = 33;
constexpr int32_t kPauseOptionsChanged = 34;
constexpr int32_t kPauseLoadGame = 19;

// Input-mode bits a mission change touches.
constexpr uint32_t kInputOnFootBit = 0x2;
constexpr uint32_t kInputCarBit = 0x20;
constexpr uint32_t kInputLimiter = 0x100;
constexpr uint32_t kInputDriverSeat = 0x80002;
constexpr uint32_t kInputModeCleared = 0x2000;

// Below this a car's speed limit means its limiter is on.
constexpr float kLimiterThreshold = 800.0f;

int32_t HealthPercent(const C_human& human) {
  const float max = human.params[1];
  auto percent = max > 0.0f ? static_cast<int32_t>(human.live[1] / max * 100.0f) : 0;
  if (percent == 0 && human.alive) percent = 1;
  return percent;
}

void ShowHandAmmo(C_shell_services& s, C_human& human) {
  int32_t spare = 0;
  int32_t loaded = human.inventory.GetHandAmmo(&spare);
  s.HudSetAmmo(loaded, spare);
}

// The carried actors were taken out of the game's lists by the request, so
// nothing else would free them when the next mission cannot be entered.
void ReleaseCarried(C_shell_services& s) {
  S_mission_change& mc = g_game->mission_change;
  if (C_car* car = AsCar(mc.player_car)) {
    for (int32_t seat = car->GetSeatCount(); seat-- > 0;) s.CarSetSeatOccupant(car, nullptr, seat);
  }
  if (mc.player && mc.player != mc.player_car) s.ActorRelease(mc.player);
  if (mc.player_car) s.ActorRelease(mc.player_car);
  mc.player_car = nullptr;
  mc.player = nullptr;
}

// Step 6: players that the new mission made give way to the carried one.
void DeleteNewPlayers(C_shell_services& s) {
  for (bool found = true; found;) {
    found = false;
    std::vector<C_actor*>& actors = g_game->GetActors();
    for (size_t i = actors.size(); i-- > 0;) {
      C_actor* actor = actors[i];
      if (actor->type != kActorPlayer) continue;
      // The scene's link may be the frame's only reference: hold one of our
      // own so that the unlink cannot free it before it is released here.
      Y3D_frame* frame = actor->frame;
      if (frame) s.FrameAddRef(frame);
      s.DeleteActor(actor);
      if (frame) {
        s.FrameLinkTo(frame, nullptr);
        s.FrameRelease(frame);
      }
      found = true;
      break;
    }
  }
}

// Step 7: a carried car's frame may not share its name with a frame of the new mission.
void RenameClashingFrame(C_shell_services& s, C_car* car) {
  if (!car || !car->frame) return;
  const std::string name = s.FrameName(car->frame);
  for (C_actor* actor : g_game->GetActors()) {
    if (actor == car || !actor->frame || name != s.FrameName(actor->frame)) continue;
    s.FrameSetName(car->frame, (name + "_").c_str());
    return;
  }
}

// What a mission change carries across: the actor, the frame it hangs from
// while between the scenes, and the player's inventory set aside.
struct S_carried {
  C_actor* actor = nullptr;  // the player's car, or the player on foot
  C_car* car = nullptr;
  // While it hangs nowhere the frame is kept by a reference of our own, so an
  // unlink that drops the last one cannot free it under the actor.
  Y3D_frame* held_frame = nullptr;
  C_player* player = nullptr;
  C_inventory saved_inventory;
  C_actor* list[2] = {};  // the carried actor and the player riding in it
};

// Without an entry frame nothing is carried: the missions only change.
bool ChangeWithoutCarrying(C_shell_services& s, const S_mission_change& mc) {
  s.MissionGameDone();
  s.CloseMission();
  if (s.LoadMission(mc.next_mission, 0, 1) != 0 ||
      s.LoadTree(MissionTreePath(mc.next_mission).c_str(), 1) != 0) {
    dbgError("ChangeMission: mission \"%s\" failed to load", mc.next_mission);
    return false;
  }
  s.MissionGameInit();
  return true;
}

// Takes the carried actor out of the old scene and sets the player's
// inventory aside.
void TakeOutOfOldScene(C_shell_services& s, const S_mission_change& mc, S_carried& c) {
  c.actor = mc.player_car;
  c.car = AsCar(c.actor);
  if (c.car) {
    s.VehicleRemovePartObjects(c.car);
    s.VehicleRemoveFrameObjects(c.car);
    s.CarReset(c.car, 1);
    s.VehicleSetSoundsOn(c.car, false);
    s.VehicleUnregisterSounds(c.car);
  } else if (C_player* walker = AsPlayer(c.actor)) {
    s.HumanRemoveCollisionVolumes(walker, false);
  }
  c.held_frame = c.actor ? c.actor->frame : nullptr;
  if (c.held_frame) {
    s.FrameAddRef(c.held_frame);
    s.FrameLinkTo(c.held_frame, nullptr);
  }

  // The player's inventory waits aside while the missions change.
  c.player = AsPlayer(mc.player_car) ? AsPlayer(mc.player_car) : AsPlayer(mc.player);
  if (c.player) {
    c.saved_inventory = c.player->inventory;
    c.player->inventory.Clear();
    s.HumanUpdateWeaponModel(c.player);
  }
}

// The old mission ends and the next one starts, without players of its own
// and without a frame that clashes with the carried car's. False when it did
// not load: the carried actors are released.
bool EnterNextMission(C_shell_services& s, const S_mission_change& mc, const S_carried& c) {
  s.MissionGameDone();
  s.CloseMission();
  // Without its collision tree everyone would fall through the new mission's street.
  if (s.LoadMission(mc.next_mission, 0, 1) != 0 ||
      s.LoadTree(MissionTreePath(mc.next_mission).c_str(), 1) != 0) {
    dbgError("ChangeMission: mission \"%s\" failed to load", mc.next_mission);
    ReleaseCarried(s);
    if (c.held_frame) s.FrameRelease(c.held_frame);
    return false;
  }
  DeleteNewPlayers(s);
  RenameClashingFrame(s, c.car);
  s.MissionGameInit();
  if (c.car) s.VehicleRegisterSounds(c.car);
  return true;
}

// The carried actors become temporary actors of the new mission; the player
// gets his inventory back.
void HandToNextMission(C_shell_services& s, const S_mission_change& mc, S_carried& c) {
  C_mission* mission = g_game->GetMission();
  c.list[0] = mc.player_car;
  c.list[1] = mc.player != mc.player_car ? mc.player : nullptr;
  for (C_actor* actor : c.list) {
    if (!actor) continue;
    if (mission) mission->temporary_actors.push_back(actor);
    actor->init_parent = nullptr;
    if (actor->type != kActorCar) actor->owns_frame = 1;
  }

  if (c.player) {
    c.player->inventory = c.saved_inventory;
    s.HumanUpdateWeaponModel(c.player);
    if (mission && !mission->player)
      s.PlayerRegisterVisuals(c.player, c.player->weapon.weapon_model);
  }
}

// Places the carried actor at the entry frame as it stood to the program's frame.
void PlaceAtEntryFrame(C_shell_services& s, const S_mission_change& mc, const S_carried& c) {
  Y3D_scene* scene = s.GameScene();
  Y3D_frame* sector = s.ScenePrimarySector(scene);
  Y3D_frame* entry = s.FrameFindChild(sector, mc.entry_frame_name);
  if (!c.held_frame) return;
  Y3D_frame* frame = c.held_frame;
  s.FrameLinkTo(frame, sector);
  s.FrameUpdate(frame);
  if (entry) {
    const S_matrix m = s.FrameWorldMatrix(entry);
    s.SetFramePos(frame, mc.carried_pos * m);
    s.SetFrameDir(frame, mc.carried_dir.RotateByMatrix(m), mc.carried_up.RotateByMatrix(m));
    s.FrameUpdate(frame);
  } else {
    dbgPrintf("ChangeMission: no entry frame \"%s\"", mc.entry_frame_name);
  }
  s.FrameRelease(c.held_frame);
}

// The carried car or walker takes up the new scene: input mode, seats, parts,
// HUD and collision volumes.
void ResumeCarried(C_shell_services& s, const S_mission_change& mc, const S_carried& c) {
  g_input_mode &= ~kInputModeCleared;
  if (C_car* car = c.car) {
    s.CarAfterPlacement(car);
    s.VehicleSetSoundsOn(car, true);
    for (int32_t seat = car->GetSeatCount(); seat-- > 0;) {
      C_human* occupant = car->GetSeatOccupant(seat);
      if (occupant != mc.player) s.CarSetSeatOccupant(car, nullptr, seat);
    }
    if (mc.player && car->GetSeatCount() > 0 && car->GetSeatOccupant(0) == mc.player)
      g_input_mode |= kInputDriverSeat;
    g_input_mode &= ~kInputCarBit;
    s.HudAddMapMark(car, -1);
    s.VehicleAddPartObjects(car);
    s.VehicleAddFrameObjects(car);
    s.ProfileSetLastStolenCar(car);
    if (car->drive.speed_limit < kLimiterThreshold) g_input_mode |= kInputLimiter;
    if (C_player* rider = AsPlayer(mc.player)) {
      s.PlayerUpdateHudFlags(rider);
      ShowHandAmmo(s, *rider);
    }
  } else if (C_player* walker = AsPlayer(c.actor)) {
    walker->anim.anim_restart = 0;
    if (walker->frame) {
      walker->pos = s.FrameWorldMatrix(walker->frame).GetPos();
      walker->dir = s.FrameWorldDir(walker->frame);
    }
    g_input_mode &= ~kInputOnFootBit;
    s.PlayerUpdateHudFlags(walker);
    s.PlayerLockControls(walker, true);
    s.PlayerLockControls(walker, false);
    s.HumanResetAnimPlayer(walker);
    s.HumanInsertCollisionVolumes(walker, false);
    ShowHandAmmo(s, *walker);
  }
}

// The carried actors join the game's and the mission's lists; the player
// becomes the mission's player and the camera's target.
void AddCarriedToLists(C_shell_services& s, const S_carried& c) {
  C_mission* mission = g_game->GetMission();
  for (C_actor* actor : c.list) {
    if (!actor) continue;
    s.ActorStoreInitialPose(actor);
    s.AddActor(actor, 0);
    if (mission) mission->active_actors.push_back(actor);
    if (C_player* p = AsPlayer(actor)) {
      s.HudSetHealth(HealthPercent(*p));
      if (mission) {
        mission->player = p;
        mission->view_actor = p;
      }
      s.CameraSetTarget(p);
      s.HumanClearTrail(p);
      s.HumanBindTracker(p);
    }
    actor->id = static_cast<int32_t>(static_cast<uint32_t>(actor->id) | 0x80000000u);
  }

  s.CameraReset();
  s.CameraSetFrame(s.SceneCamera(s.GameScene()));
  for (C_actor* actor : c.list)
    if (C_player* p = AsPlayer(actor)) s.CameraSetTarget(p);
}

// A carried car drives on (speed above 0), is settled (0) or keeps what it has.
void SetCarriedSpeed(C_shell_services& s, const S_mission_change& mc, const S_carried& c) {
  C_car* car = c.car;
  if (!car) return;
  if (mc.carried_speed > 0.0f) {
    s.VehicleSyncToFrame(car, 0);
    s.CarSetSpeed(car, mc.carried_speed / 3.6f, true);
  } else if (mc.carried_speed == 0.0f) {
    s.VehicleSyncToFrame(car, 0);
    s.CarSetSpeed(car, 0.0f, true);
    s.VehicleSettle(car, 20);
  }
  s.CameraSetCar(car);
}

}  // namespace

std::string MissionTreePath(const char* mission) {
  return std::string("missions\\") + (mission ? mission : "") + "\\tree.klz";
}

bool ChangeMission() {
  S_mission_change& mc = g_game->mission_change;
  C_shell_services& s = Shell();
  YGraph* graph = g_ygraph;
  s.GraphClear(graph, 0, 1.0f, 3);
  s.GraphFlip(graph);
  dbgPrintf("ChangeMission: \"%s\" at \"%s\"", mc.next_mission, mc.entry_frame_name);
  if (!mc.entry_frame_name[0]) return ChangeWithoutCarrying(s, mc);

  S_carried carried;
  TakeOutOfOldScene(s, mc, carried);
  if (!EnterNextMission(s, mc, carried)) return false;
  HandToNextMission(s, mc, carried);
  PlaceAtEntryFrame(s, mc, carried);
  ResumeCarried(s, mc, carried);
  AddCarriedToLists(s, carried);
  SetCarriedSpeed(s, mc, carried);
  mc.player_car = nullptr;
  mc.player = nullptr;
  return true;
}

namespace {
// The run's log line: how many frames the loop ran and why it ended. The
// loop's last mission counts as played.
void LogFrameLoopEnd(uint32_t frames, const char* why) {
  ++g_play_totals.missions;
  g_play_totals.frames += frames;
  const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  dbgPrintf("RunFrameLoop: %u frame%s, mission clock %u ms, %s", static_cast<unsigned>(frames),
            frames == 1 ? "" : "s", static_cast<unsigned>(mission ? mission->GetTime() : 0), why);
}
}  // namespace

void RunFrameLoop() {
  C_shell_services& s = Shell();
  YGraph* graph = g_ygraph;
  s.GraphResetTimer(graph);
  uint32_t frames = 0;
  while (s.MissionRunning()) {
    ++frames;
    s.GraphProcessMessages(graph);
    s.GraphUpdateMedia(graph);
    s.GraphReadInput(graph);
    int32_t key = s.GraphGetKey(graph);
    int32_t dt = s.GraphGetTimeDelta(graph, kMinFrameMs, kMaxFrameMs);
    for (size_t i = g_input_devices.size(); i-- > 0;) s.JoyDeviceUpdate(g_input_devices[i], 1);
    s.ControlsUpdate(0);

    if (int32_t typed_key = s.GraphGetKey(graph); typed_key != 0) {
      const auto typed = static_cast<char>(
          s.GraphGetCharForShift(graph, typed_key, s.GraphGetShiftState(graph, 0) & 15));
      if (s.MissionMatchTypedCode(typed)) {
        key = 0;
        s.ControlsZeroValues();
      }
    }

    if (s.MissionRunning()) s.RecorderAdvanceTime(dt);
    s.GameTick(dt);
    s.RecorderTick(dt);
    if (s.CityCacheActive()) s.CityCacheTick(dt);
    StateTraceFrame();

    if (key == kKeyEscape) {
      if (s.RecorderIsPlaying() && g_intro_running) {
        s.RecorderSkip();
      } else {
        s.MissionPauseSounds();
        const int32_t result = s.RunMenu(new C_game_menu_screen, 0, 1);
        s.MissionResumeSounds(result != kPauseLeave);
        if (result == kPauseOptionsChanged) {
          s.MissionRefreshPlayers();
        } else if (result == kPauseLeave) {
          if (s.RecorderIsPlaying()) {
            s.RecorderSkip();
            s.RecorderUnload();
          }
          LogFrameLoopEnd(frames, "left from the pause menu");
          return;
        } else if (result == kPauseLoadGame) {
          // An unreadable save keeps the mission; a saved mission that did
          // not load leaves none to run.
          if (!s.ProfileLoadGame() && !s.MissionRunning()) {
            LogFrameLoopEnd(frames, "the saved mission did not load");
            return;
          }
        }
      }
    }
    if ((key == kKeySpace || key == kKeyEnter) && s.RecorderIsPlaying()) s.RecorderSkip();

    const int32_t end_state = s.MissionEndState();
    if (end_state == 1) {
      LogFrameLoopEnd(frames, "the mission ended");
      return;
    }
    if (end_state == 3) {
      s.ClearMissionCounters();
      // Without a readable save the request would repeat every frame: leave.
      if (!s.ProfileLoadGame()) {
        LogFrameLoopEnd(frames, "the last save could not be loaded");
        return;
      }
    }

    s.HudTick(dt);
    s.SceneRender(s.GameScene());
    if (int32_t skip = s.GetSkipFrames(); skip > 0) {
      s.SetSkipFrames(skip - 1);
    } else {
      s.GraphFlip(graph);
    }
    if (g_game->mission_change.pending) {
      g_game->mission_change.pending = false;
      if (!ChangeMission()) {
        TellMissionNotLoaded("RunFrameLoop", g_game->mission_change.next_mission);
        LogFrameLoopEnd(frames, "the next mission did not load");
        return;
      }
      ++g_play_totals.missions;  // the one just left
    }
    s.ResetFpState();
  }
  LogFrameLoopEnd(frames, "the mission stopped running");
}

int32_t SceneEventCallback(uint32_t event, uintptr_t, uintptr_t) {
  if (event != 2) return 0;
  C_shell_services& s = Shell();
  s.DrawDebugLines();
  s.ClearDebugLines();
  s.HudDraw();
  if (s.MenuOpen()) s.MenuDrawControls(-1);
  s.DrawTextConsoles();
  return 0;
}

void InputStartup(InstanceHandle instance) {
  C_shell_services& s = Shell();
  void* window = g_ygraph ? s.GraphGetHWND(g_ygraph) : nullptr;
  if (!s.JoyCreateBase(&g_yjoy_base, instance, window)) {
    g_yjoy_base = nullptr;
    return;
  }
  const int32_t count = s.JoyNumDevices(g_yjoy_base);
  for (int32_t i = 0; i < count; ++i) {
    YJoy_device* device = nullptr;
    const bool exclusive = s.JoyCreateDevice(g_yjoy_base, &device, i, 1);
    if (!device) continue;
    if (!exclusive) s.JoyDeviceSetCooperativeLevel(device, 1, 2);
    g_input_devices.push_back(device);
    for (int32_t property : {3, 6, 4, 5}) s.JoyDeviceSetProperty(device, property);
  }
}

void InputShutdown() {
  C_shell_services& s = Shell();
  // The actions hold their own references; they go with the program's.
  g_controls.ReleaseDevices();
  for (YJoy_device* device : g_input_devices) s.JoyDeviceRelease(device);
  g_input_devices.clear();
  if (g_yjoy_base) s.JoyBaseRelease(g_yjoy_base);
  g_yjoy_base = nullptr;
}
