// Precompiled for the platform layer (CMakeLists.txt), and the start of the
// game's and the tests' precompiled headers: the standard headers and the
// platform headers that most source files include, directly or through others.
// The window and sound libraries' headers stay out: their macros are not for
// every file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/math3d.h"
#include "platform/plain_files.h"
#include "platform/y3d.h"
#include "platform/y3d_scene.h"
#include "platform/ygraph.h"
