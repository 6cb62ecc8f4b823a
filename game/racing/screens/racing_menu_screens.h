// The racing menu "racing" (single race, championship, leave), the race
// options "damageanddifficulty" (difficulty and car damage) and the racing
// pause menu "gamemenuracing". Leaving racing ends the menu loop with 46 or
// 39; the pause menu ends it with 35 (the player retires) or 36 (on with the
// race), or opens the quit question (33) or the options over itself.
#pragma once

#include <cstdint>

#include "game/racing/screens/race_screen.h"

// Control ids of "racing"; they are the menu camera's views too.
enum : int32_t {
  kRacingSingleRace = 990411,
  kRacingChampionship = 990412,
  kRacingLeave = 990413,
  kRacingBack = 990416,
};
// Loop codes of leaving racing.
enum : int32_t { kRaceMenuLeaveRacing = 46, kRaceMenuBack = 39 };

// Control ids of "damageanddifficulty".
enum : int32_t {
  kRaceOptionsDifficulty = 10,
  kRaceOptionsDamage = 11,
  kRaceOptionsAccept = 500,
  kRaceOptionsCancel = 501,
};
// Text ids: 495 + difficulty; the damage toggle's off and on.
inline constexpr int32_t kTextDifficultyFirst = 495;
inline constexpr int32_t kTextDamageOff = 807;
inline constexpr int32_t kTextDamageOn = 808;
inline constexpr uint32_t kMaxDifficulty = 4;

// Control ids of "gamemenuracing".
enum : int32_t {
  kRacePauseQuitQuestion = 1001,
  kRacePauseOptions = 1002,
  kRacePauseRetireCommand = 1003,
  kRacePauseResumeCommand = 1004,
};
inline constexpr int32_t kRacePauseResume = 36;

class C_racing_menu_screen : public C_race_screen {
public:
  C_racing_menu_screen() { OwnPage(); }
  const char* GetName() override { return "racing"; }
  int32_t OnCommand(int32_t command) override;
  int32_t OnFocusChanged(C_menu_control* now, C_menu_control* old) override;
  const char* AnswerName(int32_t code) const override;
  int32_t WindowClosedCode() const override { return kRaceMenuBack; }
};

class C_race_options_screen : public C_race_screen {
public:
  const char* GetName() override { return "damageanddifficulty"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;

  uint32_t difficulty = 0;
};

class C_race_pause_screen : public C_race_screen {
public:
  const char* GetName() override { return "gamemenuracing"; }
  int32_t OnCommand(int32_t command) override;
  const char* AnswerName(int32_t code) const override;
  int32_t WindowClosedCode() const override { return 33; }
};
