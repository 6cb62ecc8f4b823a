// The input-mode word shared by the controls and the menus: it is the HUD's
// shown-elements word itself (the player's seat, weapon and view switch the
// HUD's elements through it), so a bit set here is an element on the screen.
#pragma once

#include <cstdint>

extern uint32_t& g_input_mode;
