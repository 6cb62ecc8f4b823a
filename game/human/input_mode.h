// The input-mode word shared by the controls and the menus.
#pragma once

#include <cstdint>

extern uint32_t g_input_mode;
