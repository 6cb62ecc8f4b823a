// Least form until laps and ranking are built.
#include "game/racing/race_progress.h"

#include <cstdio>

#include "game/framework/text_db.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/world/game.h"

std::string FormatRaceTime(uint32_t prefix_text, uint32_t text_id, uint32_t ms) {
  const char* text = g_text_db.GetText(text_id);
  char out[256];
  const int minutes = static_cast<int>(ms / 60000), seconds = static_cast<int>(ms / 1000 % 60);
  const int thousandths = static_cast<int>(ms % 1000);
  if (prefix_text)
    std::snprintf(out, sizeof out, "%s~%s %d:%02d:%03d", g_text_db.GetText(prefix_text),
                  text ? text : "", minutes, seconds, thousandths);
  else
    std::snprintf(out, sizeof out, "%s %d:%02d:%03d", text ? text : "", minutes, seconds,
                  thousandths);
  return out;
}

void ShowTimeMessage(uint32_t prefix_text, uint32_t text_id, uint32_t ms) {
  const C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
  if (race && race->player.done) return;
  g_hud.ShowCenterMessage(FormatRaceTime(prefix_text, text_id, ms).c_str(), 2.0f);
}

// The race clock counts the frames' times from the green light, so a replay
// that gives the same frame times gives the same race.
void C_race_manager::Update(int32_t dt_ms) {
  if (race_started && dt_ms > 0) race_time += static_cast<uint32_t>(dt_ms);
}
