// A test that starts and ends with the game's process-wide state as a fresh
// process has it (ResetGlobalState), so that cases pass in any order. Fixtures
// that add their own set-up call these first in SetUp and last in TearDown,
// after releasing the drivers and doubles they made themselves.
#pragma once

#include <gtest/gtest.h>

#include "game/shell/global_state.h"

namespace fixtures {

class GlobalStateTest : public ::testing::Test {
protected:
  void SetUp() override { ResetGlobalState(); }
  void TearDown() override { ResetGlobalState(); }
};

}  // namespace fixtures
