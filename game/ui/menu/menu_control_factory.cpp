// The factory list and the table of the control kinds: one row per kind,
// pushed at the head of the list before the first look-up, so the last row
// is found first.
#include <iterator>

#include "game/ui/menu/menu_binding.h"
#include "game/ui/menu/menu_combo.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/menu_edit.h"
#include "game/ui/menu/menu_grid.h"
#include "game/ui/menu/menu_item.h"
#include "game/ui/menu/menu_list.h"
#include "game/ui/menu/menu_slider.h"
#include "game/ui/menu/menu_static.h"
#include "game/ui/menu/menu_window.h"

// The null is a constant initialiser, set before any constructor of a static object runs, so an
// entry pushed during start-up from another file is not wiped again.
S_menu_factory* g_menu_control_factories = nullptr;

namespace {

// The list links these rows themselves, not copies: RegisterMenuFactory writes each row's next, so
// the table cannot be const and has to live as long as the list. Both functions of a row must name
// the same class, because CloneMenuKind casts its source to that class without a check.
S_menu_factory g_kinds[] = {
    {CreateMenuKind<C_menu_control>, CloneMenuKind<C_menu_control>, nullptr, MenuTag("comp")},
    {CreateMenuKind<C_menu_item>, CloneMenuKind<C_menu_item>, nullptr, MenuTag("item")},
    {CreateMenuKind<C_menu_buffered_item>, CloneMenuKind<C_menu_buffered_item>, nullptr,
     MenuTag("itmm")},
    {CreateMenuKind<C_menu_yes_no_item>, CloneMenuKind<C_menu_yes_no_item>, nullptr,
     MenuTag("rari")},
    {CreateMenuKind<C_menu_button>, CloneMenuKind<C_menu_button>, nullptr, MenuTag("butt")},
    {CreateMenuKind<C_menu_button_container>, CloneMenuKind<C_menu_button_container>, nullptr,
     MenuTag("butc")},
    {CreateMenuKind<C_menu_check_box>, CloneMenuKind<C_menu_check_box>, nullptr, MenuTag("chck")},
    {CreateMenuKind<C_menu_text_selector>, CloneMenuKind<C_menu_text_selector>, nullptr,
     MenuTag("bsel")},
    {CreateMenuKind<C_menu_toggle>, CloneMenuKind<C_menu_toggle>, nullptr, MenuTag("bslb")},
    {CreateMenuKind<C_menu_status_row>, CloneMenuKind<C_menu_status_row>, nullptr, MenuTag("netp")},
    {CreateMenuKind<C_menu_window>, CloneMenuKind<C_menu_window>, nullptr, MenuTag("wind")},
    {CreateMenuKind<C_menu_edit>, CloneMenuKind<C_menu_edit>, nullptr, MenuTag("edit")},
    {CreateMenuKind<C_menu_text_input>, CloneMenuKind<C_menu_text_input>, nullptr, MenuTag("tinp")},
    {CreateMenuKind<C_menu_binding>, CloneMenuKind<C_menu_binding>, nullptr, MenuTag("vidc")},
    {CreateMenuKind<C_menu_combo>, CloneMenuKind<C_menu_combo>, nullptr, MenuTag("comb")},
    {CreateMenuKind<C_menu_combo_frame>, CloneMenuKind<C_menu_combo_frame>, nullptr,
     MenuTag("cmbw")},
    {CreateMenuKind<C_menu_list>, CloneMenuKind<C_menu_list>, nullptr, MenuTag("list")},
    {CreateMenuKind<C_menu_choice_list>, CloneMenuKind<C_menu_choice_list>, nullptr,
     MenuTag("lstc")},
    {CreateMenuKind<C_menu_drag_area>, CloneMenuKind<C_menu_drag_area>, nullptr, MenuTag("vscr")},
    {CreateMenuKind<C_menu_grid>, CloneMenuKind<C_menu_grid>, nullptr, MenuTag("grid")},
    {CreateMenuKind<C_menu_slider>, CloneMenuKind<C_menu_slider>, nullptr, MenuTag("slid")},
    {CreateMenuKind<C_menu_int_slider>, CloneMenuKind<C_menu_int_slider>, nullptr, MenuTag("sldi")},
    {CreateMenuKind<C_menu_counter>, CloneMenuKind<C_menu_counter>, nullptr, MenuTag("iten")},
    {CreateMenuKind<C_menu_int_edit>, CloneMenuKind<C_menu_int_edit>, nullptr, MenuTag("edin")},
    {CreateMenuKind<C_menu_group>, CloneMenuKind<C_menu_group>, nullptr, MenuTag("xxxx")},
    {CreateMenuKind<C_menu_clip_reset>, CloneMenuKind<C_menu_clip_reset>, nullptr, MenuTag("upup")},
    {CreateMenuKind<C_menu_container>, CloneMenuKind<C_menu_container>, nullptr, MenuTag("winc")},
    {CreateMenuKind<C_menu_scroll_window>, CloneMenuKind<C_menu_scroll_window>, nullptr,
     MenuTag("wins")},
    {CreateMenuKind<C_menu_static_text>, CloneMenuKind<C_menu_static_text>, nullptr,
     MenuTag("stxt")},
    {CreateMenuKind<C_menu_buffered_text>, CloneMenuKind<C_menu_buffered_text>, nullptr,
     MenuTag("mtxt")},
    {CreateMenuKind<C_menu_number_text>, CloneMenuKind<C_menu_number_text>, nullptr,
     MenuTag("ntxt")},
    {CreateMenuKind<C_menu_time_text>, CloneMenuKind<C_menu_time_text>, nullptr, MenuTag("htxt")},
    {CreateMenuKind<C_menu_line>, CloneMenuKind<C_menu_line>, nullptr, MenuTag("line")},
    {CreateMenuKind<C_menu_rect>, CloneMenuKind<C_menu_rect>, nullptr, MenuTag("rect")},
    {CreateMenuKind<C_menu_clip>, CloneMenuKind<C_menu_clip>, nullptr, MenuTag("orez")},
    {CreateMenuKind<C_menu_picture>, CloneMenuKind<C_menu_picture>, nullptr, MenuTag("rctt")},
    {CreateMenuKind<C_menu_progress_bar>, CloneMenuKind<C_menu_progress_bar>, nullptr,
     MenuTag("pbar")},
    {CreateMenuKind<C_menu_text_box>, CloneMenuKind<C_menu_text_box>, nullptr, MenuTag("stxb")},
};

// The initialiser of the local static runs once, on the first call; later calls find it done. A
// second round would break the list: "comp", its tail by then, would get the head as its next, and
// a search for an unknown tag would circle for ever.
void RegisterGameKinds() {
  static const bool registered = [] {
    // An entry registered before this loop runs ends up behind the game's kinds, so for a tag they
    // share the game's kind is found. One registered after the first look-up goes in front and
    // replaces the game's kind until it is taken off.
    for (S_menu_factory& kind : g_kinds) RegisterMenuFactory(&kind);
    return true;
  }();
  (void)registered;
}

}  // namespace

// The entry stays the caller's and must remain valid while listed. It must not be on the list
// already, since its one next field can hold only one place. Null is ignored.
void RegisterMenuFactory(S_menu_factory* entry) {
  if (!entry) return;
  // The old head has to be saved in the entry before the head is overwritten; the other way round
  // the entry would point to itself and the rest would be lost.
  entry->next = g_menu_control_factories;
  g_menu_control_factories = entry;
}

// Walks the links rather than the entries, so taking off the head is the same step as taking off a
// later entry. An entry that is not listed, or null, leaves the list as it is.
void UnregisterMenuFactory(S_menu_factory* entry) {
  for (S_menu_factory** at = &g_menu_control_factories; *at; at = &(*at)->next) {
    if (*at != entry) continue;
    *at = entry->next;
    // Cleared only after the link before it has taken over the rest of the list.
    entry->next = nullptr;
    // Going on would be wrong: if the last entry was removed, the link is now null and the loop's
    // step would read through it.
    return;
  }
}

const S_menu_factory* FindMenuFactory(uint32_t tag) {
  // Has to come before the walk: until the first look-up the list holds only what was registered
  // by hand.
  RegisterGameKinds();
  for (const S_menu_factory* f = g_menu_control_factories; f; f = f->next)
    if (f->tag == tag) return f;
  return nullptr;
}
