/*
 * Handles the commands of the racing menu, the race options and the pause menu. A command either
 * pushes a further screen, closes this one, or closes all menus with a loop code that tells the
 * caller how to go on. The racing menu notes the kind of race in the race manager before it opens
 * the next screen. The options screen edits its own copy of the difficulty and writes to the race
 * manager on accept alone.
 */
#include "game/racing/screens/racing_menu_screens.h"

#include <new>

#include "game/racing/race_manager.h"
#include "game/racing/screens/championship_screens.h"
#include "game/racing/screens/single_race_screens.h"
#include "game/ui/exit_question_screen.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/screens/options_screens.h"
#include "platform/debug_print.h"

// ---- the racing menu ----

int32_t C_racing_menu_screen::OnCommand(int32_t command) {
  C_race_manager* race = CurrentRace();
  switch (command) {
    case kRacingSingleRace:
      // The kind is stored before the screen opens; the single race results later read it to
      // choose between points and times. Without a race manager the screen opens all the same.
      if (race) race->kind = kRaceKindSingle;
      PushScreen(new (std::nothrow) C_single_race_screen, command);
      break;
    case kRacingChampionship:
      if (race) race->kind = kRaceKindChampionship;
      PushScreen(new (std::nothrow) C_championship_screen, command);
      break;
    case kRacingLeave: CloseAll(-1, kRaceMenuLeaveRacing); break;
    case kRacingBack: CloseAll(-1, kRaceMenuBack); break;
    default: break;
  }
  return 0;
}

int32_t C_racing_menu_screen::OnFocusChanged(C_menu_control* now, C_menu_control*) {
  // Control ids serve as camera views, so the focused entry goes straight to the camera. When no
  // control has the focus, the view stays as it was.
  if (now) SetMenuCamera(now->id);
  return 0;
}

const char* C_racing_menu_screen::AnswerName(int32_t code) const {
  switch (code) {
    case 42: return "practice";
    case 43: return "qualification";
    case 44: return "race";
    case 45: return "replay";
    case kRaceMenuLeaveRacing:
    case kRaceMenuBack: return "leave racing";
    default: return nullptr;
  }
}

// ---- damage and difficulty ----

int32_t C_race_options_screen::BuildControls() {
  const C_race_manager* race = CurrentRace();
  // A working copy: stepping through the difficulties changes this member and the text, and cancel
  // simply drops it. Difficulty 2 shows text 495 + 2 = 497.
  difficulty = race ? race->difficulty : kDefaultDifficulty;
  SetControlTextId(kRaceOptionsDifficulty, kTextDifficultyFirst + static_cast<int32_t>(difficulty));
  // The toggle's range is its pair of text ids, 807 for off and 808 for on, while its value is set
  // and read as a bool.
  SetControlRange(kRaceOptionsDamage, kTextDamageOff, kTextDamageOn);
  SetControlBool(kRaceOptionsDamage, race && race->car_damage != 0);
  return 0;
}

int32_t C_race_options_screen::OnCommand(int32_t command) {
  switch (command) {
    case kRaceOptionsDifficulty:
      // Steps 0, 1, 2, 3, 4 and back to 0. The >= also brings a stored value above 4 back into
      // range.
      difficulty = difficulty >= kMaxDifficulty ? 0 : difficulty + 1;
      SetControlTextId(kRaceOptionsDifficulty,
                       kTextDifficultyFirst + static_cast<int32_t>(difficulty));
      break;
    case kRaceOptionsAccept:
      if (C_race_manager* race = CurrentRace()) {
        race->difficulty = difficulty;
        // The damage toggle has no member of its own; its state is read from the control here, so
        // it has to happen before Close. The log prints car_damage as the race manager holds it
        // after the call.
        race->SetDamageOption(GetControlBool(kRaceOptionsDamage) ? 1 : 0);
        dbgPrintf("C_race_options_screen: difficulty %u, car damage %s",
                  static_cast<unsigned>(difficulty), race->car_damage ? "on" : "off");
      }
      Close(-1);
      break;
    case kRaceOptionsCancel: Close(-1); break;
    default: break;
  }
  return 0;
}

// ---- the pause menu of a race ----

int32_t C_race_pause_screen::OnCommand(int32_t command) {
  switch (command) {
    case kRacePauseQuitQuestion:
      // The question and the options open on top of the pause menu, whereas retire and resume end
      // the whole menu loop.
      PushScreen(new (std::nothrow) C_exit_question_screen(ExitQuestion::kQuitMission), command);
      break;
    case kRacePauseOptions: PushScreen(new (std::nothrow) C_options_hub_screen, command); break;
    case kRacePauseRetireCommand: CloseAll(-1, kRacePauseRetire); break;
    case kRacePauseResumeCommand: CloseAll(-1, kRacePauseResume); break;
    default: break;
  }
  return 0;
}

const char* C_race_pause_screen::AnswerName(int32_t code) const {
  switch (code) {
    case kRacePauseQuit: return "leave the race";
    case kRacePauseRefresh: return "options changed";
    case kRacePauseRetire: return "retire";
    case kRacePauseResume: return "on with the race";
    default: return nullptr;
  }
}
