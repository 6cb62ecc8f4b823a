// Least form until start-up is built: the globals exist and stay none unless
// someone sets them; the W buffer is left alone.
#include "game/framework/app_globals.h"

YGraph* g_ygraph = nullptr;
YSnd_driver* g_ysnd_driver = nullptr;
Y3D_driver* g_y3d_driver = nullptr;

void SetWBuffer(bool) {}
