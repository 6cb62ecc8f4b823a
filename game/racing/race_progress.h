// Race progress: the countdown, the race clock, each racer's way through the
// cross-lines of the race path, laps and split times, the ranking,
// retirements, the wrong-way sign, the opponents' catch-up and the time
// messages. C_race_manager::Update runs it once a frame; progress, ranking
// and the wrong-way test every 500 ms.
#pragma once

#include <cstdint>
#include <string>

// Text ids of the time messages.
inline constexpr uint32_t kTextLastLapPrefix = 800;
inline constexpr uint32_t kTextSplitTime = 801;
inline constexpr uint32_t kTextCircuitRecord = 802;
inline constexpr uint32_t kTextLapTime = 803;

// The countdown's first light comes after this, the others a second apart.
inline constexpr uint32_t kCountdownFirstMs = 500;
inline constexpr uint32_t kCountdownStepMs = 1000;
inline constexpr uint32_t kProgressTickMs = 500;
inline constexpr uint32_t kWrongWayMs = 5000;
inline constexpr uint32_t kSpeedAdjustFirstMs = 2000;
inline constexpr uint32_t kSpeedAdjustMs = 500;

// "%s %d:%02d:%03d", or "%s~%s %d:%02d:%03d" after a prefix text (0: none).
std::string FormatRaceTime(uint32_t prefix_text, uint32_t text_id, uint32_t ms);
// A centre message for 2 s, unless the player of the race is done.
void ShowTimeMessage(uint32_t prefix_text, uint32_t text_id, uint32_t ms);
// The catch-up factor of a racer ahead of the player or not, |d| metres
// away, at the difficulty (1 outside 0..4).
float CatchUpFactor(bool ahead, float distance, uint32_t difficulty);
