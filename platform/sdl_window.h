// The real window: SDL2 with an OpenGL 3.3 core context (functions through
// epoxy). YGraph's 2D drawing is drawn with one small shader program; the 3D
// scene's renderer draws in the same context before it (platform/
// scene_renderer.h). Keyboard and mouse come from SDL's events.
#pragma once

#include <memory>

#include "platform/window_backend.h"

// A window back end that opens an SDL2 window when YGraph::Init asks for one.
std::unique_ptr<WindowBackEnd> CreateSdlWindow();
