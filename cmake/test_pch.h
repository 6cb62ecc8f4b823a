// Precompiled once for all test executables (CMakeLists.txt): GoogleTest and
// GoogleMock, the standard headers most tests use, the common fixtures and
// the game headers most test files include. Nothing here may depend on the
// build folder, so that a build in another folder reuses the cached header.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cmake/game_pch.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"
