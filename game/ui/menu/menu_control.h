// C_menu_control: the base of the menu's control kinds (widgets) and itself
// the kind "comp", an invisible component. A control has an id (also the
// command it gives), flags, a text and a box in screen pixels, and sits in
// its screen's tree; the screen owns every control, a parent only lists its
// children. The factory maps each kind's four-character tag to its create
// and clone functions; every kind is one row of the table in
// menu_control_factory.cpp.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "game/ui/menu/mnu_file.h"

// Flag bits of a control.
enum : uint32_t {
  kMenuFontMask = 0x0000000Fu,       // font 0..3 of the kinds that write
  kMenuVisible = 0x00000010u,        // hidden hides the whole subtree
  kMenuEnabled = 0x00000020u,        // a disabled container draws its subtree disabled
  kMenuTextRight = 0x00000040u,      //
  kMenuTextCentre = 0x00000080u,     //
  kMenuMark1 = 0x00000100u,          // meaning per kind
  kMenuMark2 = 0x00000200u,          //
  kMenuMark3 = 0x00000400u,          //
  kMenuMark4 = 0x00000800u,          //
  kMenuMark5 = 0x00001000u,          //
  kMenuCapturesMouse = 0x00004000u,  // clicks reach it wherever the cursor is while focused
  kMenuFocusable = 0x00008000u,      // set at creation by the interactive kinds
  kMenuHasFocus = 0x80000000u,       // managed by the screen
};
// All three make a control able to take the focus.
inline constexpr uint32_t kMenuCanFocus = kMenuVisible | kMenuEnabled | kMenuFocusable;

// Bits of the draw flags handed down the tree (the low 24 are narrowed by
// each control's own flags on the way down).
enum : uint32_t {
  kMenuDrawCaret = 0x10000000u,  // the caret shows in this phase
  kMenuDrawTop = 0x40000000u,    // the screen at the top of the stack
};

class C_menu_control {
public:
  // From a record: positions and size scaled by g_menu_scale; appended to
  // the parent's children when there is a parent.
  C_menu_control(const S_mnu_record& record, C_menu_control* parent);
  // A copy of the source (clone functions): id + 1, the flags without the
  // focus mark, text, box and parent; placed in the parent's children right
  // after the source (at the end when the source is not among them).
  struct S_clone_tag {};
  C_menu_control(const C_menu_control& source, S_clone_tag);
  virtual ~C_menu_control() = default;
  C_menu_control(const C_menu_control&) = delete;
  C_menu_control& operator=(const C_menu_control&) = delete;

  // ---- operations of every kind, in slot order (the three reserved slots
  // that no kind changes are left out) ----
  virtual uint32_t GetTag() const { return kMenuTagComp; }
  // Where the children's relative positions count from.
  virtual void GetOrigin(float& out_x, float& out_y) const;
  // True makes the loader put the following records into this control.
  virtual bool IsContainer() const { return false; }
  virtual void Draw(uint32_t) {}
  virtual void UpdateLayout(uint32_t draw_flags);
  virtual void Tick(int32_t) {}
  // The box, edges included (screen pixels).
  virtual bool Contains(float px, float py) const;
  virtual bool HitTest(float px, float py) const { return Contains(px, py); }
  // A command (the control's id) or 0.
  virtual int32_t OnKey(uint32_t, int32_t) { return 0; }
  virtual int32_t OnClick(int32_t, int32_t, int32_t, uint32_t, int32_t) { return 0; }
  virtual void Refresh() {}
  // Stores the id and its text from the text database (none for 0).
  virtual void SetTextId(int32_t id);
  virtual int32_t GetTextId() const { return text_id; }
  // Keeps the pointer: the text must outlive the control or the next SetText.
  virtual void SetText(const char* value) { text = value; }
  virtual void SetImage(const char*) {}
  virtual const char* GetText() const { return text; }
  virtual void SetFloat(float) {}
  virtual float GetFloat() const { return 0.0f; }
  virtual void SetInt(int32_t) {}
  virtual int32_t GetInt() const { return 0; }
  virtual void SetBool(bool) {}
  virtual bool GetBool() const { return false; }
  virtual void SetItems(const void*) {}
  virtual const void* GetItems() const { return nullptr; }
  virtual void SetFloatRange(float, float) {}
  virtual void GetPair(float&, float&) const {}
  virtual void SetIntRange(int32_t, int32_t) {}

  // UpdateLayout on this control, then on each child: parents before children.
  void LayoutTree(uint32_t draw_flags);
  // Nothing while hidden; otherwise Draw and the children with the flags
  // narrowed to flags AND (own flags OR 0xFF000000).
  void DrawTree(uint32_t draw_flags);
  // The deepest control under the point that can take the focus, or null:
  // nothing below a hidden or disabled control.
  C_menu_control* FindAt(float px, float py);
  bool CanTakeFocus() const { return (flags & kMenuCanFocus) == kMenuCanFocus; }

  int32_t id = 0;
  uint32_t flags = 0;
  int32_t text_id = 0;
  const char* text = nullptr;  // not owned
  float x = 0, y = 0;          // absolute, screen pixels; set before every draw
  float width = 0, height = 0;
  float rel_x = 0, rel_y = 0;  // from the parent's origin
  C_menu_control* parent = nullptr;
  std::vector<C_menu_control*> children;  // not owned
};

// ---- the factory ----

using MenuCreateFn = C_menu_control* (*)(const S_mnu_record& record, C_menu_control* parent);
using MenuCloneFn = C_menu_control* (*)(const C_menu_control& source);

// One control kind; the entries form a list from g_menu_control_factories.
struct S_menu_factory {
  MenuCreateFn create = nullptr;
  MenuCloneFn clone = nullptr;
  S_menu_factory* next = nullptr;
  uint32_t tag = 0;
};

extern S_menu_factory* g_menu_control_factories;

// Pushes the entry at the head of the list (the kinds of the game are pushed
// before the first look-up; a test may push its own).
void RegisterMenuFactory(S_menu_factory* entry);
// Takes the entry off the list again (a test's own).
void UnregisterMenuFactory(S_menu_factory* entry);
// The first entry of the list with the tag, or null.
const S_menu_factory* FindMenuFactory(uint32_t tag);

// The create and clone functions of a kind T, for its factory row: null
// when memory runs out. A kind has the two constructors of C_menu_control.
template <class T>
C_menu_control* CreateMenuKind(const S_mnu_record& record, C_menu_control* parent) {
  return new (std::nothrow) T(record, parent);
}
template <class T>
C_menu_control* CloneMenuKind(const C_menu_control& source) {
  return new (std::nothrow) T(static_cast<const T&>(source), C_menu_control::S_clone_tag{});
}
