/*
 * Builds, places, draws and searches the tree of controls on a menu page. Sizes are scaled by the
 * menu scale at construction, so that scale must be set before. LayoutTree turns positions
 * relative to the parent into x and y and has to run again after rel_x or rel_y change. Drawing
 * goes from parent to children in list order, and FindAt searches children backwards, so the one
 * drawn last is found first.
 */
#include "game/ui/menu/menu_control.h"

#include <algorithm>

#include "game/framework/text_db.h"
#include "game/ui/menu/menu_draw.h"

C_menu_control::C_menu_control(const S_mnu_record& record, C_menu_control* parent_control)
    : id(record.id), flags(record.flags), parent(parent_control) {
  x = rel_x = g_menu_scale.x * record.x;
  y = rel_y = g_menu_scale.y * record.y;
  width = g_menu_scale.x * record.width;
  height = g_menu_scale.y * record.height;
  C_menu_control::SetTextId(record.text_id);
  if (parent) parent->children.push_back(this);
}

// Children are not copied, and focus is dropped so that source and clone do not both show it.
C_menu_control::C_menu_control(const C_menu_control& source, S_clone_tag)
    : id(source.id + 1),
      flags(source.flags & ~kMenuHasFocus),
      text_id(source.text_id),
      text(source.text),
      x(source.x),
      y(source.y),
      width(source.width),
      height(source.height),
      rel_x(source.rel_x),
      rel_y(source.rel_y),
      parent(source.parent) {
  if (!parent) return;
  auto& siblings = parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), &source);
  // Goes right behind the source, or to the end if the source is not in the list.
  siblings.insert(at == siblings.end() ? at : at + 1, this);
}

void C_menu_control::GetOrigin(float& out_x, float& out_y) const {
  out_x = x;
  out_y = y;
}

void C_menu_control::UpdateLayout(uint32_t) {
  if (!parent) {
    x = rel_x;
    y = rel_y;
    return;
  }
  // The parent's position must be current, which LayoutTree ensures by updating a control before
  // its children.
  float ox = 0, oy = 0;
  parent->GetOrigin(ox, oy);
  x = ox + rel_x;
  y = oy + rel_y;
}

bool C_menu_control::Contains(float px, float py) const {
  const float dx = px - x, dy = py - y;
  return dx >= 0 && dx <= width && dy >= 0 && dy <= height;
}

void C_menu_control::SetTextId(int32_t new_id) {
  text_id = new_id;
  text = new_id ? g_text_db.GetText(static_cast<uint32_t>(new_id)) : nullptr;
}

void C_menu_control::LayoutTree(uint32_t draw_flags) {
  UpdateLayout(draw_flags);
  for (C_menu_control* child : children) child->LayoutTree(draw_flags);
}

void C_menu_control::DrawTree(uint32_t draw_flags) {
  if (!(flags & kMenuVisible)) return;
  // The top eight bits pass unchanged; a lower bit survives only if this control has it too, so
  // clearing it here clears it for the whole subtree.
  const uint32_t narrowed = draw_flags & (flags | 0xFF000000u);
  Draw(narrowed);
  for (C_menu_control* child : children) child->DrawTree(narrowed);
}

C_menu_control* C_menu_control::FindAt(float px, float py) {
  // A child is reachable only inside its parent's rectangle.
  if (!(flags & kMenuVisible) || !(flags & kMenuEnabled) || !Contains(px, py)) return nullptr;
  for (size_t i = children.size(); i-- > 0;)
    if (C_menu_control* found = children[i]->FindAt(px, py)) return found;
  if ((flags & kMenuFocusable) && HitTest(px, py)) return this;
  return nullptr;
}
