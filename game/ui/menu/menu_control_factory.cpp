// The factory list and the table of the control kinds: one row per kind,
// pushed at the head of the list before the first look-up, so the last row
// is found first.
#include <iterator>

#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/menu_item.h"
#include "game/ui/menu/menu_window.h"

S_menu_factory* g_menu_control_factories = nullptr;

namespace {

S_menu_factory g_kinds[] = {
    {CreateMenuKind<C_menu_control>, CloneMenuKind<C_menu_control>, nullptr, MenuTag("comp")},
    {CreateMenuKind<C_menu_item>, CloneMenuKind<C_menu_item>, nullptr, MenuTag("item")},
    {CreateMenuKind<C_menu_window>, CloneMenuKind<C_menu_window>, nullptr, MenuTag("wind")},
};

void RegisterGameKinds() {
  static const bool registered = [] {
    for (S_menu_factory& kind : g_kinds) RegisterMenuFactory(&kind);
    return true;
  }();
  (void)registered;
}

}  // namespace

void RegisterMenuFactory(S_menu_factory* entry) {
  if (!entry) return;
  entry->next = g_menu_control_factories;
  g_menu_control_factories = entry;
}

void UnregisterMenuFactory(S_menu_factory* entry) {
  for (S_menu_factory** at = &g_menu_control_factories; *at; at = &(*at)->next) {
    if (*at != entry) continue;
    *at = entry->next;
    entry->next = nullptr;
    return;
  }
}

const S_menu_factory* FindMenuFactory(uint32_t tag) {
  RegisterGameKinds();
  for (const S_menu_factory* f = g_menu_control_factories; f; f = f->next)
    if (f->tag == tag) return f;
  return nullptr;
}
