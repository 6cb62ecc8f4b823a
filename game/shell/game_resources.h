// The game program's built-in resources: string 3 is the window caption, icon 1
// the window icon. WinMain installs them with SetProgramResources first thing.
#pragma once

#include "platform/resources.h"

constexpr unsigned kCaptionStringId = 3;
constexpr unsigned kWindowIconId = 1;

const ProgramResources& GameResources();
