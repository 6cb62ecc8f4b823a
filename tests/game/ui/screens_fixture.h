// Common ground of the game screens' tests: the menu fixture with a program
// folder of its own (profiles and saves), the text database and the profile
// emptied, and the screens stepped frame by frame on the stack.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/ui/menu/menu_control.h"
#include "platform/debug_print.h"
#include "tests/game/ui/menu_fixture.h"
#include "tests/support/temp_program_folder.h"

namespace ui_test {

inline constexpr uint32_t kWindTag = MenuTag("wind");
inline constexpr uint32_t kTextTag = MenuTag("mtxt");

class ScreensTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    ASSERT_TRUE(dir_.Files().CreateFolder("savegame"));
    ResetProfile();
    debug_log::Clear();
  }
  void TearDown() override {
    while (g_menu_top) delete g_menu_top;
    g_text_db.Free();
    ResetProfile();
    MenuTest::TearDown();
  }
  static void ResetProfile() {
    g_profile.ClearProfileList();
    g_profile.ClearSlotList();
    g_profile.Header() = S_profile_header{};
  }
  static void Texts(std::vector<std::pair<uint32_t, std::string>> texts) {
    ASSERT_TRUE(g_text_db.Parse(BuildTextDb(std::move(texts))));
  }
  // One frame of input on the top screen.
  static void Frame(int32_t key = 0, int32_t wheel = 0) {
    ASSERT_NE(g_menu_top, nullptr);
    g_menu_top->HandleInput(0, 0, wheel, 0, key, 0, 16);
  }
  static int32_t FocusId() { return g_menu_top && g_menu_top->focus ? g_menu_top->focus->id : 0; }
  // The debug lines that begin with the prefix.
  static std::vector<std::string> LogLines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : debug_log::Lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  TempProgramFolder dir_{"screens"};
};

}  // namespace ui_test
