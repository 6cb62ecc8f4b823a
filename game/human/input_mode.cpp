#include "game/human/input_mode.h"

uint32_t g_input_mode = 0;
