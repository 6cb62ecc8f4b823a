// Precompiled for the game library (CMakeLists.txt): the platform layer's
// common headers and the game's headers that most of its source files include,
// directly or through others.
#pragma once

#include "cmake/platform_pch.h"

#include "game/framework/actor.h"
#include "game/framework/resource_cache.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
