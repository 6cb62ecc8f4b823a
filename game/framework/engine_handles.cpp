/*
 * Defines the shared engine pointers, all null until they are assigned.
 */
#include "game/framework/engine_handles.h"

YGraph* g_ygraph = nullptr;
YSnd_driver* g_ysnd_driver = nullptr;
Y3D_driver* g_y3d_driver = nullptr;
vorpak_archive* g_archives[kArchiveCount] = {};
