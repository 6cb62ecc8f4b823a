/*
 * Switches the text database and the HUD to one language.
 */
#include "game/shell/language.h"

#include "game/framework/text_db.h"
#include "game/ui/hud.h"

void SetLanguage(uint16_t code) {
  char name[21];
  TextDbFileName(code, name);
  g_text_db.Load(name);
  g_hud.LoadLanguage(code);
}
