// Bodies of the script commands on the recorder and cut-scenes.
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/shell/logo_clips.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// The HUD element a full recording leaves shown.
constexpr uint32_t kCutsceneHudElement = 0x4000;
// The bars leave a picture of 1.85 : 1.
constexpr float kCutsceneBars = 0.5405405f;
// The bars take the same time to come in at loading and to go out at unloading.
constexpr uint32_t kCutsceneBarFadeMs = 250;

// Does nothing without a mission or when the mission's player is not a human, so callers need not
// check.
void SetPlayerIdleAnims(C_mission* mission, bool on) {
  if (C_human* player = mission ? AsHuman(mission->GetPlayer()) : nullptr) player->SetIdleAnims(on);
}

void RecAddActorCommand(C_program& p, const S_script_args& args) {
  const int32_t index = args.a[0].i;
  // Only the index is checked; the actor is then registered under the track name in a[1], to be
  // used by a recording loaded later.
  if (!p.IsActIndex(index)) return;
  g_recorder.AddTrackActor(args.a[1].text.c_str(), p.GetAct(index));
}

void RecLoadCommand(const S_script_args& args) {
  // The humans are prepared before the tracks load, so the recording takes them over in a settled
  // state.
  if (C_mission* mission = CommandMission()) mission->PrepareHumansForCutscene();
  g_recorder.LoadTracks(RecordingPath(args.a[0].text.c_str()).c_str());
}

void RecLoadFullCommand(const S_script_args& args) {
  C_mission* mission = CommandMission();
  if (mission) {
    mission->PrepareHumansForCutscene();
    // The camera stays locked until RecUnloadCommand unlocks it, so each full load needs its
    // unload.
    mission->GetCamera()->Lock(S_vector(1, 0, 0), S_vector(0, 1, 0));
  }
  const std::string path = RecordingPath(args.a[0].text.c_str());
  // The player's HUD flags are saved before they are cleared. In the other order the saved set
  // would be empty, and the HUD would not come back after the cut-scene.
  g_hud.PushShowFlags();
  g_hud.SetShowFlags(0);
  g_hud.ShowElements(kCutsceneHudElement);
  g_recorder.LoadFull(path.c_str());
  g_hud.SetCinemaBars(kCutsceneBars);
  g_hud.FadeBars(true, kCutsceneBarFadeMs);
  SetPlayerIdleAnims(mission, false);
  // Raises the count to at least 1 and never lowers a larger one already set.
  if (g_game && g_game->GetSkipFrames() < 1) g_game->SetSkipFrames(1);
  SetFullRecording(1);
}

// Takes back what RecLoadFullCommand set up: the camera lock, the HUD flags, the bars, the
// player's idle animations and the full-recording mark.
void RecUnloadCommand() {
  C_mission* mission = CommandMission();
  // Effects end while the recording is still loaded, ahead of the unload.
  if (mission) mission->EndEffects();
  g_recorder.Unload();
  if (mission) mission->GetCamera()->Unlock(false);
  g_hud.PopShowFlags();
  g_hud.FadeBars(false, kCutsceneBarFadeMs);
  SetPlayerIdleAnims(mission, true);
  // At least two frames are skipped here, against one at loading: a count of 1 becomes 2, and 3
  // stays 3.
  if (g_game && g_game->GetSkipFrames() < 2) g_game->SetSkipFrames(2);
  if (mission) mission->noise.Clear();
  SetFullRecording(0);
  if (mission) mission->StopFilmMusic();
}

}  // namespace

S_command_end ExecRecorderCommand(C_program& program, int32_t opcode, S_script_args* args) {
  switch (opcode) {
    case OP_RECCLEAR: g_recorder.ClearTrackActors(); break;
    case OP_RECADDACTOR: RecAddActorCommand(program, *args); break;
    case OP_RECLOAD: RecLoadCommand(*args); break;
    case OP_RECLOADFULL: RecLoadFullCommand(*args); break;
    case OP_RECWAITFOREND:
      // Polls the recorder on each run. With nothing playing the script goes straight on.
      if (g_recorder.IsPlaying()) return S_command_end::Stay();
      break;
    case OP_RECUNLOAD: RecUnloadCommand(); break;
    case OP_PLAY_AVI_INTRO: ShowLogos("intro", 800.0f, 440.0f); break;
    default: break;
  }
  return S_command_end::Advance();
}
