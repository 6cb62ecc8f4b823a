// Common ground of the game screens' tests: the menu fixture with a program
// folder of its own (profiles and saves), the text database and the profile
// emptied, and the screens stepped frame by frame on the stack.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/ui/menu/menu_control.h"
#include "game/world/game.h"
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

// The screens over a world of their own (a game with its scene and mission),
// put back as it was afterwards.
class GameScreensTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    saved_game_ = g_game;
    game_ = std::make_unique<C_game>();
    game_->Init();
    g_game = game_.get();
  }
  void TearDown() override {
    EndWorld();
    ScreensTest::TearDown();
  }
  // The world goes (a test with caches of its own empties them after this).
  void EndWorld() {
    if (!game_) return;
    game_->ClearRegistries();
    g_game = saved_game_;
    game_.reset();
  }

  C_game* saved_game_ = nullptr;
  std::unique_ptr<C_game> game_;
};

}  // namespace ui_test
