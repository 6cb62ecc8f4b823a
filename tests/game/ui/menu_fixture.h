// Common ground of the menu tests: the UI fixture with a manual clock that
// only the input script moves, a fresh input feed, menus written into the
// data root from records, and screens whose calls are logged in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/mnu_file.h"
#include "game/ui/menu_screen.h"
#include "platform/clock.h"
#include "platform/input_script.h"
#include "tests/game/ui/ui_fixture.h"

namespace ui_test {

inline constexpr uint32_t kShown = kMenuVisible | kMenuEnabled;
inline constexpr uint32_t kItemTag = MenuTag("item");
// The buttons word of a frame: left pressed (and held), held, released.
inline constexpr uint32_t kPress = 0x11, kHeld = 0x1, kRelease = 0x100;

// A record in menu units.
inline S_mnu_record Rec(uint32_t tag, int32_t id, float x, float y, float w, float h,
                        uint32_t flags = kShown, int32_t text = 0) {
  return S_mnu_record{id, tag, x, y, w, h, text, flags};
}
inline S_mnu_record Upup() { return S_mnu_record{0, kMenuTagUpup, 0, 0, 0, 0, 0, 0}; }

class MenuTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    SetClock(&clock_);
    GetInputFeed().Reset();
    g_menu_scale = S_menu_scale{};
  }
  void TearDown() override {
    EXPECT_EQ(C_menu_screen::LiveCount(), 0) << "a screen was left alive";
    EXPECT_EQ(g_menu_top, nullptr);
    GetInputFeed().Reset();
    SetClock(nullptr);
    UiTest::TearDown();
  }

  // The font with every printable glyph a square of the atlas and each byte its own glyph.
  static void UseSquareGlyphs(int font) {
    S_hud_font& f = g_hud.fonts[font];
    f.metrics.line_factor = 1.0f;
    f.metrics.width_factor = 1.0f;
    f.metrics.v_extent = 0.0625f;
    for (int g = 33; g < 127; ++g) f.metrics.glyphs[g] = {0.0f, 0.0f, 0.0625f, 1.0f};
    for (int c = 0; c < 256; ++c) f.char_table[c] = static_cast<uint16_t>(c);
  }

  void WriteMenu(const std::string& file, const std::vector<S_mnu_record>& records) {
    Write("tables\\menu\\" + file + ".mnu", SerializeMnu(records));
  }
  static void Feed(std::string_view text) {
    S_input_script script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, script, error)) << error;
    GetInputFeed().SetScript(std::move(script));
  }

  ManualClock clock_{1000, 0};
};

// A screen of a named .mnu that logs its calls ("open", "key 1", "command
// 5", "child opened 7", ...) into a shared log, and closes the loop on the
// commands the test gives it.
class LoggingScreen : public C_menu_screen {
public:
  LoggingScreen(std::string file, std::vector<std::string>* log)
      : file_(std::move(file)), log_(log) {}
  const char* GetName() override { return file_.c_str(); }
  int32_t OnOpen() override {
    Say("open");
    if (on_open) on_open(this);
    return 0;
  }
  int32_t OnClose() override { return Say("close " + std::to_string(result)); }
  int32_t OnReload() override { return Say("reload"); }
  int32_t OnChildOpened(C_menu_screen*, int32_t v) override {
    return Say("child opened " + std::to_string(v));
  }
  int32_t OnChildClosed(C_menu_screen*, int32_t v, int32_t r) override {
    Say("child closed " + std::to_string(v) + " " + std::to_string(r));
    if (on_child_closed) on_child_closed(this);
    return 0;
  }
  int32_t OnKey(int32_t key, uint32_t modifiers) override {
    Say("key " + std::to_string(key));
    return C_menu_screen::OnKey(key, modifiers);
  }
  int32_t OnCommand(int32_t command) override {
    Say("command " + std::to_string(command));
    if (on_command) on_command(this, command);
    return command;
  }
  int32_t OnFocusChanged(C_menu_control* now, C_menu_control*) override {
    return Say("focus " + std::to_string(now ? now->id : 0));
  }
  ~LoggingScreen() override { Say("deleted " + file_); }

  std::function<void(LoggingScreen*, int32_t)> on_command;
  std::function<void(LoggingScreen*)> on_open;
  std::function<void(LoggingScreen*)> on_child_closed;

private:
  int32_t Say(const std::string& line) {
    if (log_) log_->push_back(file_ + ": " + line);
    return 0;
  }
  std::string file_;
  std::vector<std::string>* log_;
};

}  // namespace ui_test
