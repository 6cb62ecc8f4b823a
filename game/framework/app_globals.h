// The engine interfaces of the running program. Start-up sets them and
// shutdown clears them; each is none while the program has not made it (the
// sound driver also when the game runs silent), and code that uses them
// checks first.
#pragma once

class Y3D_driver;
class YGraph;
class YSnd_driver;

extern YGraph* g_ygraph;
extern YSnd_driver* g_ysnd_driver;
extern Y3D_driver* g_y3d_driver;

// 3D render state 4 (the W buffer): on only when asked and the settings record
// allows it.
void SetWBuffer(bool on);
