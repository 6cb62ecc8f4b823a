// The profile screens: the selection "profileselect" (at start-up and after
// the main menu's profile choice), the name entry "profilecreate" and the
// deletion "profiledelete". Without any profile the name entry opens at once
// and again after a cancel: the game is reached only with a profile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/menu_screen.h"

// Loop codes of the selection.
inline constexpr int32_t kProfileScreenQuit = 15;
inline constexpr int32_t kProfileScreenChosen = 16;
// Loop codes of the name entry run alone.
inline constexpr int32_t kProfileNameAccepted = 13;
inline constexpr int32_t kProfileNameCancelled = 14;
// At most this many profiles are made here.
inline constexpr int32_t kMaxCreatedProfiles = 12;

// Control ids of the profile screens.
enum : int32_t {
  kProfileFrame = 3,
  kProfileNameEdit = 11,
  kProfileFirstRow = 100,  // + k: profile k
  kProfileCreate = 201,    // on the delete screen: back
  kProfileDelete = 202,
  kProfileQuit = 203,
  kProfileNameAccept = 101,
  kProfileNameCancel = 102,
};

// The profile names in rows 100 + k (each row a copy of the one before) and
// the frame grown by the rows added, half upwards.
void ListProfileRows(C_menu_screen& screen, std::vector<std::string>& names);

class C_profile_select_screen : public C_menu_screen {
public:
  enum State : int32_t { kIdle = 0, kOpenCreate = 1, kShowError = 3 };

  const char* GetName() override { return "profileselect"; }
  int32_t OnOpen() override;
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;
  int32_t OnCommand(int32_t command) override;
  void OnTick(int32_t ms) override;
  // Escape closes the screen as on any other, but not while no profile
  // exists: the game is never played without one.
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  const char* AnswerName(int32_t code) const override {
    return code == kProfileScreenQuit ? "quit" : code == kProfileScreenChosen ? "play" : nullptr;
  }
  int32_t WindowClosedCode() const override { return kProfileScreenQuit; }

  int32_t state = kIdle;
  char name[32] = {};  // the name of a new profile
  std::vector<std::string> names;
};

class C_profile_create_screen : public C_menu_screen {
public:
  explicit C_profile_create_screen(char* name_buffer) : name(name_buffer) {}
  const char* GetName() override { return "profilecreate"; }
  int32_t OnOpen() override;
  int32_t OnClose() override;
  int32_t OnCommand(int32_t command) override;

  char* name;  // char[32] of the selection screen
};

class C_profile_delete_screen : public C_menu_screen {
public:
  const char* GetName() override { return "profiledelete"; }
  int32_t OnOpen() override;
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;
  int32_t OnCommand(int32_t command) override;

  std::vector<std::string> names;
};
