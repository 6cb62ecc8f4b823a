// The engine objects of the process, one handle each. The application shell
// creates and releases them; everything else only reads them. A handle is
// none while its object does not exist (the sound driver also when the game
// runs silent). The scene belongs to C_game (C_game::GetScene).
#pragma once

class Y3D_driver;
class YGraph;
class YSnd_driver;
class vorpak_archive;

inline constexpr int kArchiveCount = 14;

extern YGraph* g_ygraph;
extern YSnd_driver* g_ysnd_driver;
extern Y3D_driver* g_y3d_driver;
// The data archives in the order they are registered (see kArchiveNames).
extern vorpak_archive* g_archives[kArchiveCount];
