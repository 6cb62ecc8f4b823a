// The profile selection screen ("profileselect"): control 100 + k chooses
// profile k (16), control 203 quits the program (15). Least form until the
// profile screens exist: one row for the first profile, no create or delete.
#pragma once

#include "game/ui/menu_screen.h"

inline constexpr int32_t kProfileScreenChosen = 16;
inline constexpr int32_t kProfileScreenQuit = 15;

class C_profile_screen : public C_menu_screen {
public:
  const char* GetName() override { return "profileselect"; }
  int32_t OnCommand(int32_t command) override;
  const char* AnswerName(int32_t code) const override {
    return code == kProfileScreenQuit ? "quit" : "play";
  }
  int32_t WindowClosedCode() const override { return kProfileScreenQuit; }
};
