// Bodies of the script commands on the mission and the world: ending and
// changing the mission, the collision tree and the difference file, the
// mission-wide switches (night, mission number, weather), the racing mission
// and the two internal commands.
#include <string>

#include "game/ai/hunt_manager.h"
#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/racing/race_manager.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/hud.h"
#include "game/ui/mission_failed_screen.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/ygraph_image.h"

namespace {

// One length for the screen fade, the fading of the old streams and the rise of the game-over
// music, so all three finish together.
constexpr int32_t kEndFadeMs = 1000;
constexpr const char kGameOverMusic[] = "sounds\\music\\13 - Game Over.mp3";
// These two parameters also make the mission refresh its own weather state after a change; the
// others go to the scene alone.
constexpr int32_t kWeatherOn = 0;
constexpr int32_t kWeatherMaxCount = 10;

// Tells which parameters the scene takes as whole numbers: 0 to 4, 10 and 14. All others are
// passed as floats, so a new integer parameter must be added here.
bool WeatherTakesInteger(int32_t parameter) {
  return (parameter >= 0 && parameter <= 4) || parameter == 10 || parameter == 14;
}

// The car a human sits in, if any.
C_car* CarOf(const C_actor* actor) {
  const C_human* human = AsHuman(actor);
  return human ? AsCar(human->car.vehicle) : nullptr;
}

// A program inside a command block (one started by a named event) runs to
// its END in one call, in which the fade never ages: it does not wait for it.
S_command_end EndOfMission(const C_program& p, C_mission& mission, const S_script_args& args) {
  // The command runs several times: one run starts the fade, the next ones wait here, and the last
  // ends the mission.
  if (!g_hud.IsFadeDone() && !p.command_block) return S_command_end::Stay();
  // The HUD's fade state is the only thing that tells the phases apart. If a fade is already set
  // when the script gets here, the sound and the music are skipped and the mission ends at once.
  if (!g_hud.GetFadeState()) {
    // First phase: fade out with the game-over music.
    g_hud.FadeScreen(true, kEndFadeMs, 0);
    const std::string& sound = args.a[2].text;
    if (!sound.empty()) {
      S_vector at(0.0f, 0.0f, 0.0f);
      Y3D_scene* scene = CommandScene();
      // The sound is placed at the camera, or at the origin if there is no scene or camera.
      if (scene && scene->GetCamera()) at = scene->GetCamera()->GetWorldPos();
      mission.PlaySoundAt(nullptr, sound.c_str(), 3, at.x, at.y, at.z, 20.0f, 20.0f, 1.0f, false,
                          0.001f, 0);
    }
    // Must come before the new stream is created, or the game-over music would be faded out
    // together with the rest.
    mission.FadeOutAllStreams(kEndFadeMs);
    int32_t stream = mission.CreateStream(0);
    // With no stream to be had the mission ends without music; the fade does not depend on it.
    if (stream != -1) {
      mission.OpenStream(kGameOverMusic, stream);
      if (YGraph_image* image = mission.FindStream(stream)) image->Play();
      mission.FadeStream(stream, 0.0f, 1.0f, kEndFadeMs);
    }
    return S_command_end::Stay();
  }
  // Second phase: the screen is dark.
  if (args.a[0].i != 0) {
    // A nonzero a[0] ends the mission without the failed screen.
    mission.end_state = 1;
    mission.SetScriptEnded(true);
  } else {
    // The actors are stopped before the menu opens. The player's choice and the previous end state
    // together give the new one.
    StopAllActors();
    mission.end_state = FailedScreenEndState(
        RunMenu(new C_mission_failed_screen(static_cast<uint32_t>(args.a[1].i)), true),
        mission.end_state);
  }
  // A fade of zero length clears the darkness and the fade state, which also leaves the next end
  // of mission to start in its first phase.
  g_hud.FadeScreen(false, 0, 0);
  return S_command_end::Advance();
}

// The carried actor's placement relative to the asking program's frame, for
// the entry frame of the next mission. A program without a frame measures in
// world space.
void StoreCarriedPlacement(const C_program& p, C_actor* carried, S_mission_change& mc) {
  // Without a frame there is nothing to measure, and the placement stored in mc keeps its earlier
  // values.
  Y3D_frame* carried_frame = carried->GetFrame();
  if (!carried_frame) return;
  const S_matrix& a = carried_frame->GetWorldMatrix();
  // Identity is the fallback that leaves world coordinates unchanged when the program has no owner
  // or the owner has no frame.
  S_matrix inverse = S_matrix::MakeIdentity();
  Y3D_frame* own = p.GetOwner() ? p.GetOwner()->GetFrame() : nullptr;
  if (own) inverse = own->GetWorldMatrix().Inverse();
  // Directions are only rotated, while the position takes the whole inverse with its translation.
  // With the program's frame unrotated at (10, 0, 0) and the carried actor at (12, 0, 3), the
  // stored position is (2, 0, 3).
  mc.carried_dir = S_vector(0.0f, 0.0f, 1.0f).RotateByMatrix(a).RotateByMatrix(inverse);
  mc.carried_up = S_vector(0.0f, 1.0f, 0.0f).RotateByMatrix(a).RotateByMatrix(inverse);
  mc.carried_pos = a.GetPos() * inverse;
}

S_command_end ChangeMissionCommand(C_program& p, C_mission& mission, const S_script_args& args) {
  C_actor* player = mission.GetPlayer();
  // A player's mission waits while the hunts keep the hunt manager busy (an
  // arrest under way); an idle manager lets the change go ahead.
  if (player && !mission.hunts.IsIdle()) return S_command_end::Stay();
  // Nothing has been written before this point, so the runs that stayed above leave no half-made
  // change behind.
  S_mission_change& mc = g_game->mission_change;
  mission.SetScriptEnded(true);
  mc.SetNextMission(args.a[0].text.c_str());
  mc.pending = true;
  mc.SetEntryFrameName(args.a[1].text.c_str());
  g_game->CommitMissionNumber();
  mc.carried_speed = args.a[2].f;
  // Without an entry frame the next mission has no place to put anyone, so no actor is taken out
  // of the game and no placement is stored.
  if (!mc.entry_frame_name[0]) return S_command_end::Advance();
  if (player) {
    // player_car holds whatever is placed at the entry frame. For a player in a car that is the
    // car, with the human beside it in player; on foot it is the human itself, and player stays
    // null. Readers must not assume it is a car.
    if (C_actor* car = CarOf(player)) {
      mc.player_car = car;
      mc.player = player;
    } else {
      mc.player_car = player;
      mc.player = nullptr;
    }
    // They survive the closing of this mission.
    g_game->RemoveActor(mc.player_car);
    if (mc.player) g_game->RemoveActor(mc.player);
  }
  // Tests the record and not the local player, so an actor already noted there is measured too.
  if (mc.player_car) StoreCarriedPlacement(p, mc.player_car, mc);
  return S_command_end::Advance();
}

void WeatherSetParam(const C_program& p, C_mission* mission, const S_script_args& args) {
  Y3D_scene* scene = CommandScene();
  const int32_t parameter = args.a[0].i;
  const S_arg& value = args.a[1];
  const bool integer = WeatherTakesInteger(parameter);
  if (value.var == -1 || p.IsFltIndex(value.var)) {
    if (scene) {
      // The type inside the argument has to match what the parameter takes, so a variable is cut
      // to a whole number here and otherwise passed as it is. A var of -1 again means a literal.
      if (integer)
        scene->SetWeatherParam(
            static_cast<uint32_t>(parameter),
            Y3D_arg(value.var == -1 ? value.i : ScriptFloatToInt(p.flt[value.var])));
      else
        scene->SetWeatherParam(static_cast<uint32_t>(parameter),
                               Y3D_arg(value.var == -1 ? value.f : p.flt[value.var]));
    }
  }
  if (mission && (parameter == kWeatherOn || parameter == kWeatherMaxCount))
    mission->RefreshWeather(true, parameter);
}

// Looks up the racer with the id in a[1] and gives the human that racer's driver model. The search
// runs from the last racer and stops at the first match; with no match the human keeps its model.
void RacingChangeModel(const C_program& p, const S_script_args& args) {
  C_human* human = AsHuman(p.GetAct(args.a[0].i));
  C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
  if (!race || !human) return;
  C_racer* const* racers = race->GetRacers();
  for (int32_t i = race->GetRacerCount(); i-- > 0;) {
    if (racers[i] && racers[i]->GetId() == args.a[1].i) {
      human->ChangeModel(
          g_game_tables.GetPlayerModel(static_cast<uint32_t>(racers[i]->driver_model)));
      return;
    }
  }
}

// A car of the testers at a fixed place, left out of save games.
void CreateInternalCar(C_mission& mission) {
  // Y3DNewFrame hands over one reference. Each way out from here on releases it exactly once.
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) return;
  frame->SetName("cheat_car");
  if (g_model_cache.Load(frame, "thunderbird00.y3d", 0, nullptr, nullptr) < 0) {
    frame->Release();
    return;
  }
  // Made only after the model has loaded, so the earlier exits have just the frame to give back.
  auto* car = new C_car;
  // Placed and updated before the car receives the frame, so the car is set up from its final
  // position and not from the origin.
  SetFramePos(frame, S_vector(-841.0f, -6.5f, -637.0f));
  frame->SetDir(S_vector(1.0f, 0.0f, 0.0f), 0.0f);
  frame->Update();
  if (Y3D_scene* scene = CommandScene()) scene->UpdateFrame(frame);
  if (!car->SetFrame(frame)) {
    // Neither the car nor the frame is kept anywhere.
    car->Release();
    frame->LinkTo(nullptr, 0);
    frame->Release();
    return;
  }
  car->GameInit();
  car->SetStateFlag(1);
  mission.AddActorNoActivate(car);
  car->GetVehicle().Settle(100);
  car->SetTransient(1);
  frame->Release();
}

}  // namespace

// Stay is returned only by the commands that wait; all others finish in one run. Cases that need
// the mission or the game test for it themselves and do nothing without it.
S_command_end ExecMissionCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_program& p = program;
  C_mission* mission = CommandMission();
  switch (opcode) {
    case OP_ENDOFMISSION:
      return mission ? EndOfMission(p, *mission, *args) : S_command_end::Advance();
    case OP_CHANGE_MISSION:
      return mission ? ChangeMissionCommand(p, *mission, *args) : S_command_end::Advance();
    case OP_LOADCOLLTREE: {
      // Builds a path inside the current mission's folder: mission "m1" and file "tree.bin" give
      // missions\m1\tree.bin.
      std::string path = "missions\\";
      path += g_game ? g_game->GetMissionName() : std::string();
      path += "\\";
      path += args->a[0].text;
      if (mission) mission->collision_world.LoadTree(path.c_str(), false);
      break;
    }
    case OP_LOADDIFFERENCES:
      if (mission) mission->SaveLoadDiff(args->a[0].text.c_str());
      break;
    case OP_CLEARDIFFERENCES:
      // Only leaves a request in the mission; the differences are not cleared in this call.
      if (mission) mission->clear_diff_request = 1;
      break;
    case OP_GAME_NIGHTMISSION:
      if (mission) mission->SetNightMission(args->a[0].i != 0);
      break;
    case OP_GETMISSIONNUMBER:
      if (g_game) p.SetFlt(args->a[0].i, static_cast<float>(g_game->GetMissionNumber()));
      break;
    case OP_SETMISSIONNUMBER: {
      float v = 0.0f;
      if (!p.ReadOperand(args->a[0], &v)) v = 0.0f;
      // Adding a half before the cut rounds to the nearest number, so a variable holding 2.9999
      // still means mission 3. An operand that cannot be read counts as 0.
      if (g_game) g_game->SetNextMissionNumber(ScriptFloatToInt(v + 0.5f));
      break;
    }
    case OP_WEATHER_RESET:
      if (Y3D_scene* scene = CommandScene()) scene->ResetWeather();
      break;
    case OP_WEATHER_SETPARAM: WeatherSetParam(p, mission, *args); break;
    case OP_WEATHER_PREPAREBUFFER:
      if (mission) mission->SetWeatherRequest(args->a[0].i);
      break;
    case OP_IFPLAYERSTEALCAR: {
      C_actor* car = p.GetAct(args->a[0].i);
      C_actor* player = mission ? mission->GetPlayer() : nullptr;
      const int32_t r = args->a[1].i;
      // The result is written only when the actor is a car and there is a player; otherwise the
      // variable keeps its value.
      if (!AsCar(car) || !player || !p.IsFltIndex(r)) break;
      const C_player* walker = AsPlayer(player);
      const C_car* stealing = walker ? walker->stealing_car : nullptr;
      // The car is known to be non-null here, so a player who is stealing nothing can never match
      // and reads 0.
      p.flt[r] = stealing == car ? 1.0f : 0.0f;
      break;
    }
    case OP_CARTRIDGE_INVALIDATE:
      if (mission) mission->HideShellCases();
      break;
    case OP_RACING_MISSION6_INIT:
      C_race_manager::StartScriptRace(args->a[0].i, args->a[1].i, args->a[2].i, args->a[3].i);
      break;
    case OP_RACING_MISSION6_START: {
      if (!mission) break;
      // State 0 means the race has not begun: the result variable is registered, racing is
      // switched on, and the command waits. Later runs only watch for state 10, which lets the
      // script go on.
      if (mission->race6_state == 0) {
        const int32_t n = args->a[0].i;
        // A bad index registers null and -1 together, so the race has no program to report to.
        if (p.IsFltIndex(n))
          mission->SetRaceResultTarget(&p, n);
        else
          mission->SetRaceResultTarget(nullptr, -1);
        mission->SetRacingState(true);
        return S_command_end::Stay();
      }
      return mission->race6_state == 10 ? S_command_end::Advance() : S_command_end::Stay();
    }
    case OP_RACING_AUTOINVISIBLE:
      if (mission) mission->AddAutoInvisible(p.GetOwner());
      break;
    case OP_RACING_CHANGE_MODEL: RacingChangeModel(p, *args); break;
    case OP_RYL_INTERNAL_1:
      if (mission) CreateInternalCar(*mission);
      break;
    default: break;
  }
  return S_command_end::Advance();
}
