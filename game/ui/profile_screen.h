// The profile selection screen ("profileselect"): its create, select and
// delete buttons work on g_profile (CreateProfile, SelectProfile,
// DeleteProfile); result 15 means the player quit.
#pragma once

#include "game/ui/menu_screen.h"

inline constexpr int32_t kProfileScreenQuit = 15;

class C_profile_screen : public C_menu_screen {
public:
  const char* GetName() override { return "profileselect"; }
  const char* AnswerName(int32_t answer) const override {
    return answer == kProfileScreenQuit ? "quit" : "play";
  }
};
