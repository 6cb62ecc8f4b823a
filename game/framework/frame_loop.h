// State of the frame loop and of mission switching that other code reads.
#pragma once

class C_actor;
class C_load_progress_screen;

// The loading screen that mission loading opens; the mission's GameInit draws
// its progress on it and deletes it at the end.
extern C_load_progress_screen* g_loading_screen;
// While a mission change carries them over: the carried actor (the player's
// car, or the player on foot) and the player sitting in that car.
extern C_actor* g_player_car;
extern C_actor* g_player;
// A mission change is pending.
extern bool g_mission_change;
