// Precompiled for the game library (CMakeLists.txt): the standard headers and
// the game's headers that most of its source files include, directly or
// through others.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/framework/actor.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/math3d.h"
