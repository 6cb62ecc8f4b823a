// Race progress: laps, ranking, timing and the time messages of a race.
// Least form until laps and ranking are built: the time messages only; the
// manager's Update keeps the race clock.
#pragma once

#include <cstdint>
#include <string>

// Text ids of the time messages.
inline constexpr uint32_t kTextLastLapPrefix = 800;
inline constexpr uint32_t kTextSplitTime = 801;
inline constexpr uint32_t kTextCircuitRecord = 802;
inline constexpr uint32_t kTextLapTime = 803;

// "%s %d:%02d:%03d", or "%s~%s %d:%02d:%03d" after a prefix text (0: none).
std::string FormatRaceTime(uint32_t prefix_text, uint32_t text_id, uint32_t ms);
// A centre message for 2 s, unless the player of the race is done.
void ShowTimeMessage(uint32_t prefix_text, uint32_t text_id, uint32_t ms);
