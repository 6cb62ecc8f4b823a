// The language of texts and menus.
#pragma once

#include <cstdint>

// Loads "tables\textdb_xx.def" with the code's two letters in place of "xx"
// (unchanged, high byte first), then hands the code to C_hud::LoadLanguage.
void SetLanguage(uint16_t code);
