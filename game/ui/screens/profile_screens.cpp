/*
 * Runs the choice, naming and deletion of player profiles as menu screens working on g_profile.
 * The selection keeps a small state: OnTick turns it into a pushed child screen, the child's
 * result comes back through OnChildClosed, and that decides the next state. The name entry writes
 * into the selection's own buffer before it closes, so the profile itself is created by the
 * parent. The deletion asks a question box first and deletes on the answer 1. Both list screens
 * fill their rows through ListProfileRows, where a row's id less kProfileFirstRow is the profile's
 * index.
 */
#include "game/ui/screens/profile_screens.h"

#include <cstring>

#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/framework/text_db.h"
#include "game/shell/player_messages.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/screens/message_box_screen.h"
#include "platform/debug_print.h"
#include "platform/ygraph.h"

namespace {

constexpr int32_t kProfileDeleteQuestionText = 130;
constexpr int32_t kProfileExistsText = 131;
constexpr int32_t kProfileProposedNameText = 132;
constexpr int32_t kProfileNameLimit = 10;
constexpr int32_t kProfileLastRow = 199;

bool IsProfileRow(int32_t id) { return id >= kProfileFirstRow && id <= kProfileLastRow; }

// The buffer must hold 32 bytes. strncpy writes no zero when the text has 31 characters or more,
// so the last byte is set by hand; a null text gives an empty name.
void CopyProfileName(char* out, const char* text) {
  std::strncpy(out, text ? text : "", 31);
  out[31] = 0;
}

}  // namespace

// Each call adds to the frame's present height, so it must run on freshly loaded controls. With
// three profiles and rows 20 high, rows 101 and 102 are cloned, the frame grows by 40 and moves up
// by 20.
void ListProfileRows(C_menu_screen& screen, std::vector<std::string>& names) {
  names.clear();
  for (const S_profile_header& h : g_profile.GetProfiles())
    names.emplace_back(h.name, strnlen(h.name, sizeof h.name));
  float added = 0.0f;
  for (size_t k = 0; k < names.size(); ++k) {
    const int32_t id = kProfileFirstRow + static_cast<int32_t>(k);
    // Row 100 belongs to the layout already. The others are cloned from the row before, which is
    // why the loop has to run upwards.
    if (k > 0) {
      screen.CloneControl(id - 1, id, 0, 0, 0, 0);
      if (const C_menu_control* row = screen.FindControl(id)) added += row->height;
    }
    screen.SetControlText(id, names[k].c_str());
  }
  if (C_menu_control* frame = screen.FindControl(kProfileFrame)) {
    frame->height += added;
    frame->rel_y -= added * 0.5f;
  }
}

// ---- selection ----

int32_t C_profile_select_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  CopyProfileName(name, g_text_db.GetText(kProfileProposedNameText));
  ListProfileRows(*this, names);
  const int32_t count = g_profile.NumProfiles();
  if (count < 2) EnableControl(kProfileDelete, false);
  if (count >= kMaxCreatedProfiles) EnableControl(kProfileCreate, false);
  if (count == 0) {
    EnableControl(kProfileFirstRow, false);
    EnableControl(kProfileDelete, false);
  }
  // Without a profile the first tick opens the name entry.
  state = count > 0 ? kIdle : kOpenCreate;
  SetMenuCamera(-1);
  return 0;
}

void C_profile_select_screen::OnTick(int32_t) {
  if (state == kOpenCreate) {
    PushScreen(new C_profile_create_screen(name), kProfileCreate);
  } else if (state == kShowError) {
    // The state is changed before the box is pushed: when the box closes, OnChildClosed keeps this
    // state and the next tick brings the name entry back.
    state = kOpenCreate;
    PushScreen(new C_message_box_screen(MessageBoxKind::kFramed, kProfileExistsText, 0), 0);
  }
}

int32_t C_profile_select_screen::OnChildClosed(C_menu_screen*, int32_t child_value,
                                               int32_t child_result) {
  int32_t next = state;
  if (child_value == kProfileCreate) {
    if (child_result == 1) {
      const bool taken = g_profile.NameTaken(name);
      // Read before the attempt to create; it serves to name the file in the message below.
      const int32_t number = g_profile.NextProfileNumber();
      // A taken name never reaches CreateProfile.
      const bool created = !taken && g_profile.CreateProfile(name);
      dbgPrintf("C_profile_select_screen: profile \"%s\" %s", name,
                created ? "created"
                : taken ? "not created (the name is taken)"
                        : "not created (its file cannot be written)");
      next = created ? kIdle : kShowError;
      // A name that is free but cannot be saved is not the player's fault:
      // told as what it is, then the name entry comes back.
      if (!created && !taken) {
        TellPlayer("C_profile", PlayerText(kTextProfileNotSaved, {ProfileFileName(number)}));
        next = kOpenCreate;
      }
    } else {
      // A cancel is accepted once some profile exists; otherwise the name entry opens again.
      next = g_profile.NumProfiles() > 0 ? kIdle : kOpenCreate;
    }
  }
  // The list may have changed. Opening again would reset the state: the
  // one decided here stays, so the error shows and the name entry returns.
  Reload();
  state = next;
  // Set both ways, because a profile just created may have made deletion possible: the last
  // profile cannot be deleted from here.
  EnableControl(kProfileDelete, g_profile.NumProfiles() > 1);
  return 0;
}

int32_t C_profile_select_screen::OnKey(int32_t key, uint32_t modifiers) {
  // Swallows all keys, Escape among them, while the list is empty.
  if (g_profile.NumProfiles() == 0) return 0;
  return C_menu_screen::OnKey(key, modifiers);
}

int32_t C_profile_select_screen::OnCommand(int32_t command) {
  if (IsProfileRow(command)) {
    const int32_t k = command - kProfileFirstRow;
    if (k < g_profile.NumProfiles()) {
      g_profile.SelectProfile(k);
      dbgPrintf("C_profile_select_screen: profile \"%s\" chosen", g_profile.Header().name);
    }
    CloseAll(-1, kProfileScreenChosen);
  } else if (command == kProfileCreate) {
    // The child gets a pointer to this screen's buffer, not a copy, so this screen must outlive
    // it.
    PushScreen(new C_profile_create_screen(name), command);
  } else if (command == kProfileDelete) {
    if (g_profile.NumProfiles() >= 2) PushScreen(new C_profile_delete_screen, command);
  } else if (command == kProfileQuit) {
    CloseAll(-1, kProfileScreenQuit);
  }
  return 0;
}

// ---- name entry ----

int32_t C_profile_create_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  SetControlInt(kProfileNameEdit, kProfileNameLimit);
  SetControlText(kProfileNameEdit, name);
  if (g_ygraph) g_ygraph->SetKeyboardMode(2);
  return 0;
}

int32_t C_profile_create_screen::OnClose() {
  // Undoes the keyboard mode set by OnOpen, whichever way the screen was closed.
  if (g_ygraph) g_ygraph->SetKeyboardMode(1);
  return 0;
}

int32_t C_profile_create_screen::OnCommand(int32_t command) {
  if (command == kProfileNameAccept) {
    // Copied before closing, since the parent reads the buffer as soon as it learns of the result
    // 1.
    CopyProfileName(name, GetControlText(kProfileNameEdit));
    if (parent)
      Close(1);
    else
      CloseAll(1, kProfileNameAccepted);
  } else if (command == kProfileNameCancel) {
    if (parent)
      Close(0);
    else
      CloseAll(0, kProfileNameCancelled);
  }
  return 0;
}

// ---- deletion ----

int32_t C_profile_delete_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  ListProfileRows(*this, names);
  return 0;
}

int32_t C_profile_delete_screen::OnChildClosed(C_menu_screen*, int32_t child_value,
                                               int32_t child_result) {
  // The question box was pushed with the row's id as its value, so the id coming back tells which
  // profile was meant.
  if (!IsProfileRow(child_value) || child_result != 1) return 0;
  const int32_t k = child_value - kProfileFirstRow;
  if (k < g_profile.NumProfiles())
    dbgPrintf("C_profile_delete_screen: profile \"%s\" deleted",
              names[static_cast<size_t>(k)].c_str());
  g_profile.DeleteProfile(k);
  Close(1);
  return 0;
}

int32_t C_profile_delete_screen::OnCommand(int32_t command) {
  if (IsProfileRow(command)) {
    const size_t k = static_cast<size_t>(command - kProfileFirstRow);
    // The name comes from the list read at opening; a row without a name still asks, with no name
    // given.
    const char* profile = k < names.size() ? names[k].c_str() : nullptr;
    PushScreen(new C_question_box_screen(g_text_db.GetText(kProfileDeleteQuestionText), profile),
               command);
  } else if (command == kProfileCreate) {
    Close(-1);
  }
  return 0;
}
