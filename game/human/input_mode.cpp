/*
 * Binds the shared word by reference to the HUD's flags, uncopied.
 */
#include "game/human/input_mode.h"

#include "game/ui/hud.h"

uint32_t& g_input_mode = g_hud.show_flags;
