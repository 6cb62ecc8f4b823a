// Bodies of the script commands on the HUD and texts: the compass, the
// mission timer, the mission name and objectives, console texts, subtitles,
// the screen fade, the map switch, the police symbol and bar, and the
// credits roll.
#include <algorithm>

#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/framework/profile.h"
#include "game/script/argument_parser.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/ui/compass.h"
#include "game/ui/credits.h"
#include "game/ui/hud.h"
#include "game/world/mission.h"

namespace {

constexpr uint32_t kConsoleWhite = 0xFFFFFF;
constexpr float kFaintSymbol = 0.4f;

// The police manager owns the symbol and the bar while it is switched on.
bool PoliceOwnsTheSymbol() {
  C_mission* mission = CommandMission();
  return mission && mission->GetPoliceManager()->IsActive();
}

void SetCompassCommand(const C_program& p, int32_t index) {
  if (!p.IsFrmIndex(index)) {
    g_hud.HideElements(kHudCompass);
    SetCompassTarget(nullptr);
    return;
  }
  Y3D_frame* frame = p.GetFrm(index);
  g_hud.SetCompassFrame(frame);
  g_hud.ShowElements(kHudCompass);
  SetCompassTarget(frame);
}

void ShowPoliceSymbol(int32_t n) {
  if (n >= 1 && n <= 4) {
    g_hud.SetPoliceSymbol(n, 1.0f);
  } else if (n >= 5 && n <= 8) {
    g_hud.SetPoliceSymbol(n - 4, kFaintSymbol);
  } else {
    g_hud.HideElements(kHudPoliceSymbol);
    return;
  }
  g_hud.ShowElements(kHudPoliceSymbol);
}

}  // namespace

S_command_end ExecHudCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_program& p = program;
  // Commands without arguments come without a record.
  static const S_script_args kNoArgs{};
  const S_script_args& a = args ? *args : kNoArgs;
  switch (opcode) {
    case OP_SETCOMPASS: SetCompassCommand(p, a.a[0].i); break;
    case OP_TIMERON:
      g_hud.SetTimer(static_cast<uint32_t>(a.a[0].i), static_cast<uint32_t>(a.a[1].i),
                     static_cast<uint32_t>(a.a[2].i));
      g_hud.SetTimerInterval(a.a[3].i);
      g_hud.ShowElements(kHudTimer);
      CancelTaxiRides();
      break;
    case OP_TIMEROFF: g_hud.HideElements(kHudTimer); break;
    case OP_TIMER_GETINTERVAL: {
      int32_t seconds = 0;
      if (g_hud.IsShown(kHudTimer)) g_hud.GetTimerInterval(&seconds);
      if (p.IsFltIndex(a.a[0].i)) p.SetFlt(a.a[0].i, static_cast<float>(seconds));
      break;
    }
    case OP_TIMER_SETINTERVAL:
      if (g_hud.IsShown(kHudTimer) && p.IsFltIndex(a.a[0].i))
        g_hud.SetTimerInterval(ScriptFloatToInt(p.flt[a.a[0].i]));
      break;
    case OP_SETMISSIONNAMEID: g_profile.SetMissionNameId(static_cast<uint32_t>(a.a[0].i)); break;
    case OP_MISSION_OBJECTIVES: g_profile.AddMark(static_cast<uint32_t>(a.a[0].i)); break;
    case OP_MISSION_OBJECTIVESREMOVE: g_profile.RemoveMark(static_cast<uint32_t>(a.a[0].i)); break;
    case OP_MISSION_OBJECTIVESCLEAR: g_profile.ClearMarks(); break;
    case OP_CONSOLE_ADDTEXT: g_hud.ShowText(static_cast<uint32_t>(a.a[0].i), kConsoleWhite); break;
    case OP_INTRO_SUBTITLE_ADD:
      g_hud.AddIntroSubtitles(static_cast<uint32_t>(a.a[0].i), static_cast<uint32_t>(a.a[1].i));
      break;
    case OP_SUBTITLE_ADD: g_hud.AddCentredText(static_cast<uint32_t>(a.a[0].i)); break;
    case OP_ZATMYSE:
      g_hud.FadeScreen(a.a[0].i != 0, static_cast<uint32_t>(std::max(a.a[1].i, 0)), 0);
      break;
    case OP_ENABLEMAP: g_hud.EnableMap(a.a[0].i != 0); break;
    case OP_PM_SHOWSYMBOL:
      if (!PoliceOwnsTheSymbol()) ShowPoliceSymbol(a.a[0].i);
      break;
    case OP_PM_SHOWPROGRESS:
      if (PoliceOwnsTheSymbol()) break;
      if (a.a[0].i != 0)
        g_hud.ShowElements(kHudPoliceBar);
      else
        g_hud.HideElements(kHudPoliceBar);
      break;
    case OP_PM_SETPROGRESS:
      if (!PoliceOwnsTheSymbol() && p.IsFltIndex(a.a[0].i))
        g_hud.SetPoliceProgress(std::clamp(p.flt[a.a[0].i], 0.0f, 1.0f));
      break;
    case OP_SUBTITLE:
      // The credits roll in a loop of their own; the mission waits for it.
      ShowCredits();
      break;
    default: break;
  }
  return S_command_end::Advance();
}
