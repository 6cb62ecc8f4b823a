// Least form until the frame loop is built: the shared state only.
#include "game/framework/frame_loop.h"

C_load_progress_screen* g_loading_screen = nullptr;
C_actor* g_player_car = nullptr;
C_actor* g_player = nullptr;
bool g_mission_change = false;
