/*
 * Derives layout sizes by integer division, dropping fractions: 800 x 600 gives 53, 30, 32 and 15
 * after the caller's value.
 */
#include "game/framework/screen_metrics.h"

#include "game/framework/engine_handles.h"
#include "platform/ygraph.h"

void ScreenMetricsInit(S_screen_metrics* record, int32_t value) {
  if (!record) return;
  int32_t w = g_ygraph ? g_ygraph->GetScreenWidth() : 0;
  int32_t h = g_ygraph ? g_ygraph->GetScreenHeight() : 0;
  record->words[0] = value;
  record->words[1] = w / 15;
  record->words[2] = h / 20;
  record->words[3] = w / 25;
  record->words[4] = h / 40;
}
