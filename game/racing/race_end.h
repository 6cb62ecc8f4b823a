// The end of a race: the run-out under the computer's hands, the records and
// the championship's progress, the result screens and what their codes ask
// (the race after a qualification on the same mission, the race again, the
// standings accepted, a bonus car); then, after a race the player ended on
// the podium, the podium cut-scene with the three best drivers and their
// cars, or for a won championship its movie. The race loop calls them
// (game/racing/race_mode.cpp).
#pragma once

#include <cstdint>

// Set while the podium cut-scene plays.
extern uint8_t g_podium_running;

inline constexpr char kPodiumRecording[] = "records\\recordrace.rep";
inline constexpr char kChampionshipMovieMission[] = "fmvchamp";
// The circuit mission whose podium has a difference file of its own.
inline constexpr char kPodiumOwnDiffMission[] = "mise06-autodrom";
inline constexpr char kPodiumOwnDiff[] = "difrace6.chg";
inline constexpr char kPodiumDiff[] = "difrace.chg";
inline constexpr uint32_t kPodiumHudFlags = 0x4000;
inline constexpr float kPodiumCinemaBars = 0.5405405f;
inline constexpr uint32_t kPodiumBarFadeMs = 250;

// The championship movie on its own mission, run without a race manager;
// the race loop's result.
int32_t PlayChampionshipMovie();
// The podium cut-scene's start and end around the podium figures.
void StartPodium();
void EndPodium();
