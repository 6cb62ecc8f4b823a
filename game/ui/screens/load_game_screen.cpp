/*
 * Lists the profile's saves as rows and previews the focused one. OnOpen scans the slots and
 * clones one row for each, in reverse list order, and SlotIndexOfRow turns a row id back into a
 * list index from the slot_count stored there. A focus change only starts a countdown; OnTick runs
 * it down and then reads the save's details and picture. Choosing a row selects its slot in the
 * profile and ends the menu loop, leaving the loading to the caller.
 */
#include "game/ui/screens/load_game_screen.h"

#include <algorithm>
#include <cstdio>

#include "game/framework/text_db.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/menu_draw.h"
#include "game/ui/menu/menu_static.h"
#include "platform/debug_print.h"

namespace {

constexpr int32_t kLoadGameTitleText = 172;
constexpr int32_t kLoadGameInfoText = 175;
constexpr int32_t kLoadGameLastRow = 999;
constexpr int32_t kLoadGameLastPreviewRow = 499;
constexpr int32_t kLoadGameKeyEscape = 1;
constexpr int32_t kLoadGameKeyPageUp = 201;
constexpr int32_t kLoadGameKeyPageDown = 209;

bool IsLoadGameRow(int32_t id) { return id >= kLoadGameFirstRow && id <= kLoadGameLastRow; }

}  // namespace

int32_t C_load_game_screen::OnOpen() {
  g_profile.ScanSaveSlots();
  const std::vector<S_slot_header>& slots = g_profile.GetSlots();
  // SlotIndexOfRow depends on this count, so it must be set before any row is filled.
  slot_count = static_cast<int32_t>(slots.size());

  const int32_t count[] = {slot_count};
  FormatMenuInts(title, sizeof title, g_text_db.GetText(kLoadGameTitleText), "%d", count, 1);
  SetControlText(kLoadGameTitle, title);

  if (slot_count > 0) {
    for (int32_t k = 0; k < slot_count; ++k) {
      const int32_t id = kLoadGameFirstRow + k;
      if (k > 0) CloneControl(id - 1, id, 0, 0, 0, 0);
      // With 3 saves, row 100 shows index 3 - 0 - 1 = 2 and row 102 shows index 0.
      SetControlTextId(
          id, static_cast<int32_t>(slots[static_cast<size_t>(SlotIndexOfRow(id))].checkpoint_text));
    }
    const C_menu_control* last = FindControl(kLoadGameFirstRow + slot_count - 1);
    const C_menu_control* scroll = FindControl(kLoadGameScroll);
    if (last && scroll) {
      // The scroll range ends where the last row's lower edge meets the bottom of the view, plus a
      // small margin. At scale 1, a last row at 500 with height 20 in a view of 400 gives 124.
      const float bottom = last->rel_y + last->height - scroll->height + 4.0f * g_menu_scale.y;
      if (C_menu_control* bar = FindControl(kLoadGameScroll)) bar->SetFloatRange(0.0f, bottom);
    }
  } else {
    // The first row comes with the layout, so it is hidden when there is no save to put in it.
    ShowControl(kLoadGameFirstRow, false);
  }

  // A countdown of 1 makes the first tick load the preview, without the wait that follows a focus
  // change. Until then the picture is shot999.bmp.
  preview_countdown = 1;
  SetControlImage(kLoadGamePicture, "shot999.bmp");
  SetFocusExact(kLoadGameFirstRow);
  return 0;
}

int32_t C_load_game_screen::OnKey(int32_t key, uint32_t modifiers) {
  if (key == kLoadGameKeyEscape) return C_menu_screen::OnKey(key, modifiers);
  if (key != kLoadGameKeyPageUp && key != kLoadGameKeyPageDown) return 0;
  const int32_t at = focus ? focus->id : kLoadGameFirstRow;
  if (!IsLoadGameRow(at)) return 0;
  C_menu_control* old = focus;
  if (key == kLoadGameKeyPageUp) {
    // Page Up from row 110 aims at 92 and is held at 100, the first row.
    SetFocusExact(std::max<int32_t>(at - kLoadGamePageRows, kLoadGameFirstRow));
  } else {
    // The row furthest down within a page that can take the focus.
    int32_t best = 0;
    for (const C_menu_control* c : controls)
      if (IsLoadGameRow(c->id) && c->id <= at + kLoadGamePageRows && c->CanTakeFocus())
        best = std::max(best, c->id);
    // No row has id 0, so 0 means that no row could take the focus.
    if (best == 0) return 0;
    SetFocusExact(best);
  }
  g_menu_input.mouse_active = false;
  // The handler is called by hand so that the preview countdown restarts, but only if the focus
  // really moved; Page Up on the first row leaves the preview alone.
  if (focus != old) OnFocusChanged(focus, old);
  return 0;
}

int32_t C_load_game_screen::OnMouse(int32_t x, int32_t y, int32_t wheel, uint32_t, int32_t) {
  C_menu_control* scroll = FindControl(kLoadGameScroll);
  // The wheel counts only while the pointer is over the list, and a positive step lowers the
  // scroll value.
  if (wheel != 0 && scroll && scroll->HitTest(static_cast<float>(x), static_cast<float>(y)))
    scroll->SetFloat(scroll->GetFloat() - static_cast<float>(wheel) * g_menu_scale.y);
  return 0;
}

int32_t C_load_game_screen::OnCommand(int32_t command) {
  if (!IsLoadGameRow(command)) return 0;
  g_profile.SelectSaveSlot(SlotIndexOfRow(command));
  dbgPrintf("C_load_game_screen: save slot %d chosen", static_cast<int>(g_profile.GetSaveSlot()));
  CloseAll(-1, kLoadGameChosen);
  return 0;
}

void C_load_game_screen::OnTick(int32_t) {
  if (preview_countdown == 0) return;
  // Zero means idle. Set to 4 by a focus change, the countdown reaches zero on the fourth tick,
  // and the save is read once.
  if (--preview_countdown != 0) return;
  if (!focus || focus->id < kLoadGameFirstRow || focus->id > kLoadGameLastPreviewRow) return;
  g_profile.ReadSlotInfo(SlotIndexOfRow(focus->id), &header, &info);
  char picture[32];
  std::snprintf(picture, sizeof picture, "shot%03u.bmp", static_cast<unsigned>(info.slot));
  SetControlImage(kLoadGamePicture, picture);
  const uint32_t seconds = info.play_ms / 1000u;
  // The order of these values must match the placeholders of the kLoadGameInfoText text. Play time
  // is split into hours, minutes and seconds: 3725 seconds become 1, 2 and 5.
  const int32_t values[] = {
      static_cast<int32_t>(info.health),
      static_cast<int32_t>(info.date & 0xFFu),          // day
      static_cast<int32_t>((info.date >> 8) & 0xFFu),   // month
      static_cast<int32_t>(info.date >> 16 & 0xFFFFu),  // year
      static_cast<int32_t>((info.time >> 16) & 0xFFu),  // hour
      static_cast<int32_t>((info.time >> 8) & 0xFFu),   // minute
      static_cast<int32_t>(seconds / 3600u),
      static_cast<int32_t>(seconds / 60u % 60u),
      static_cast<int32_t>(seconds % 60u),
  };
  FormatMenuInts(description, sizeof description, g_text_db.GetText(kLoadGameInfoText), "", values,
                 std::size(values));
  SetControlText(kLoadGameDescription, description);
  dbgPrintf("C_load_game_screen: save slot %u shown: %s", static_cast<unsigned>(info.slot),
            description);
}

int32_t C_load_game_screen::OnFocusChanged(C_menu_control* now, C_menu_control*) {
  // Each move restarts the wait, so running quickly through the rows reads no save until the focus
  // rests.
  if (now && now->id >= kLoadGameFirstRow && now->id <= kLoadGameLastPreviewRow)
    preview_countdown = kLoadGamePreviewFrames;
  return 0;
}
