// Common ground of the racing screens' tests: the screens over a world with
// a race manager, their layouts compiled from the sample data set's menus
// (tools/sample_data/menus.txt), car tables with maker groups, classes,
// unlock bits and variants, two circuits and two championships.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/racing/race_manager.h"
#include "game/ui/menu/menu_static.h"
#include "game/ui/menu/mnu_text.h"
#include "platform/bytes.h"
#include "tests/game/ui/screens_fixture.h"
#include "tests/support/build_folders.h"

namespace race_screens_test {

// Rows of the car table.
enum : uint32_t {
  kSedan = 1,     // group 0, class 1, unlock 1: offered
  kCoupe = 2,     // group 0, class 2, unlock 2: locked for the profile
  kVan = 3,       // group 1, class 1, unlock 4: locked
  kTruck = 4,     // group 2, class 1: not available (no flag 0x2000000)
  kRoadster = 17, // group 3, class 2, three variants
  kBuggy = 18,    // group 5, class 2, without an encyclopedia page
  kCarRows = 19,
};
inline constexpr uint32_t kProfileUnlock = 1;

class RaceScreensTest : public ui_test::GameScreensTest {
protected:
  void SetUp() override {
    GameScreensTest::SetUp();
    WriteSampleMenus();
    WriteCarTables();
    WriteRaceTables();
    g_profile.SetFlags(kProfileUnlock);
    Texts({{433, "Series A"}, {440, "Cup A"}, {441, "Cup B"}, {475, "Mirror off"},
           {476, "Mirror on"}, {495, "D0"}, {496, "D1"}, {497, "D2"}, {498, "D3"}, {499, "D4"},
           {527, "Practice"}, {528, "Qualification"}, {529, "Race"}, {530, "Place: "},
           {531, "first;second;third;fourth"}, {534, "Best lap"}, {539, "Retired"},
           {548, "Standing: "}, {549, "1st.;2nd.;3rd."}, {561, "You retired"}, {703, "No car"},
           {807, "Damage off"}, {808, "Damage on"}, {4000, "Red"}, {4001, "Green"},
           {4002, "Blue"}, {4050, "A fast roadster"}, {7629, "%d points"}});
    game_->race_manager = std::make_unique<C_race_manager>();
    g_menu_result = 0;
  }
  void TearDown() override {
    while (g_menu_top) delete g_menu_top;
    if (game_) game_->race_manager.reset();
    g_menu_result = 0;
    GameScreensTest::TearDown();
  }

  C_race_manager& Race() { return *game_->race_manager; }

  // Every menu of the sample data set, as make_sample_data writes them.
  void WriteSampleMenus() {
    std::ifstream in(std::string(SourceFolder()) + "/tools/sample_data/menus.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<S_mnu_menu> menus;
    std::string error;
    ASSERT_TRUE(CompileMnuText(text.str(), menus, error)) << error;
    for (const S_mnu_menu& m : menus) WriteMenu(m.name, m.records);
  }

  static S_car_record Car(const char* name, uint32_t group, uint32_t car_class, uint32_t unlock,
                          uint32_t flags) {
    S_car_record r{};
    std::strncpy(r.name, name, 32);
    std::strncpy(r.menu_name, name, 32);
    r.group_bits = group;
    r.unlock_bits = unlock;
    r.class_bits = car_class;
    r.flag_bits = flags;
    return r;
  }
  void WriteCarTables() {
    std::vector<uint8_t> cars, info;
    for (uint32_t row = 0; row < kCarRows; ++row) {
      S_car_record r = Car("filler", 0, 0, 0, 0);
      S_car_info page{};
      page.words[car_info_field::kVariantCount / 4] = 1;
      switch (row) {
        case 0: r = Car("none", 0, 0, 0, 0); break;
        case kSedan: r = Car("sedan", 1, 1, 1, 0x2000000); break;
        case kCoupe: r = Car("coupe", 1, 2, 2, 0x2000000); break;
        case kVan: r = Car("van", 2, 1, 4, 0x2000000); break;
        case kTruck: r = Car("truck", 4, 1, 1, 0); break;
        case kRoadster:
          r = Car("roadster", 8, 2, 1, 0x2000000);
          page.words[car_info_field::kVariantCount / 4] = 3;
          for (uint32_t v = 0; v < 3; ++v)
            page.words[car_info_field::kVariantValues / 4 + v] = 4000 + v;
          page.words[car_info_field::kDescriptionText / 4] = 4050;
          break;
        case kBuggy: r = Car("buggy", 32, 2, 1, 0x2000000); break;
        default: break;
      }
      const std::vector<uint8_t> a = CarRecordBytes(r), b = CarInfoBytes(page);
      cars.insert(cars.end(), a.begin(), a.end());
      if (row != kBuggy) info.insert(info.end(), b.begin(), b.end());
    }
    g_game_tables.ParseCarIndex(cars);
    Write(kCarInfoFile, info);
  }
  // Circuits "Yard" (2 opponents) and "Harbour" (3); the first championship
  // of class 1 runs a round on each and gives the roadster, the second (class
  // 2) one round on the harbour.
  void WriteRaceTables() {
    ByteWriter circuits;
    for (const auto& [name, opponents] : {std::pair{"Yard", 2u}, std::pair{"Harbour", 3u}}) {
      S_circuit c;
      c.name = name;
      c.mission = std::string("race_") + name;
      c.default_opponents = opponents;
      SerializeCircuit(c, circuits);
    }
    Write(kCircuitTableFile, circuits.Data());
    ByteWriter ch;
    for (int n = 0; n < 2; ++n) {
      uint32_t w[46] = {};
      w[1] = 2;               // opponents
      w[2] = 3;               // difficulty
      w[3] = n == 0 ? 1 : 2;  // class
      w[4] = n == 0 ? kRoadster : 0;
      w[5] = n == 0 ? 2 : 1;  // rounds
      w[6] = n == 0 ? 0 : 1;
      w[7] = 1;
      w[16] = 3;
      w[17] = 4;
      w[26] = kSedan;
      w[27] = kSedan;
      w[36] = 2;
      w[37] = 3;
      for (uint32_t v : w) ch.U32(v);
    }
    Write(kChampionshipTableFile, ch.Data());
  }

  // The screen on top, as its class.
  template <class T>
  static T& Top() {
    EXPECT_NE(g_menu_top, nullptr);
    EXPECT_NE(dynamic_cast<T*>(g_menu_top), nullptr) << g_menu_top->GetName();
    return static_cast<T&>(*g_menu_top);
  }
  // The command on the top screen, then frames until the screens it closed are gone.
  static void Press(int32_t command) {
    ASSERT_NE(g_menu_top, nullptr);
    g_menu_top->OnCommand(command);
    do Frame();
    while (g_menu_top && g_menu_top->closed && g_menu_top->parent);
  }
  static std::vector<std::string> Stack() {
    std::vector<std::string> names;
    for (C_menu_screen* s = g_menu_top; s; s = s->parent) names.insert(names.begin(), s->GetName());
    return names;
  }
  static bool Shown(int32_t id) {
    const C_menu_control* c = g_menu_top ? g_menu_top->FindControl(id) : nullptr;
    return c && (c->flags & kMenuVisible);
  }
  static bool Exists(int32_t id) { return g_menu_top && g_menu_top->FindControl(id); }
  static bool Marked2(int32_t id) {
    const C_menu_control* c = g_menu_top ? g_menu_top->FindControl(id) : nullptr;
    return c && (c->flags & kMenuMark2) && !(c->flags & kMenuMark1);
  }
  // What a number or time control shows.
  static std::string Number(int32_t id) {
    const auto* c = dynamic_cast<const C_menu_number_text*>(
        g_menu_top ? g_menu_top->FindControl(id) : nullptr);
    return c ? c->formatted : "";
  }
  // What a text box shows.
  static std::string Wrapped(int32_t id) {
    const auto* c = dynamic_cast<const C_menu_text_box*>(
        g_menu_top ? g_menu_top->FindControl(id) : nullptr);
    return c ? c->wrapped : "";
  }
  static std::string TextOf(int32_t id) {
    const char* t = g_menu_top ? g_menu_top->GetControlText(id) : nullptr;
    return t ? t : "";
  }
};

}  // namespace race_screens_test
