// The control kinds that frame, group, clip and label a screen: the group,
// the clip reset, the container, the scrolling window, the texts (static,
// buffered, number, time, wrapped), lines, rectangles, the clipping box, the
// picture and the progress bar. None takes input but the scroll window.
#pragma once

#include <cstddef>

#include "game/ui/menu/menu_control.h"

class Y3D_texture;

// The colour of the text kinds by mark 2 and mark 1 of their own flags.
uint32_t MenuTextColour(uint32_t own_flags);
// Centred (0x80), else right-aligned (0x40), else left: as text flags.
uint32_t MenuTextAlign(uint32_t own_flags);

// Writes the values into out (at most size - 1 characters, always
// terminated) with the format when it is one this checks safe: plain
// characters, "%%" and at most `count` integer fields "%[-0+ ][width]d|i|u"
// (width up to two digits). Any other format uses fallback. The format
// comes from the text database, so it is never handed on unchecked.
void FormatMenuInts(char* out, size_t size, const char* format, const char* fallback,
                    const int32_t* values, size_t count);

// "xxxx": holds its children as if they were its parent's.
class C_menu_group : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("xxxx"); }
  bool IsContainer() const override { return true; }
  void GetOrigin(float& out_x, float& out_y) const override;
  void Draw(uint32_t draw_flags) override;
};

// "upup": clipping back to the whole screen. The loader reads its tag as
// the end of a container, so only code makes one.
class C_menu_clip_reset : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return kMenuTagUpup; }
  void Draw(uint32_t draw_flags) override;
};

// "winc": an invisible container; its children count from its position.
class C_menu_container : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("winc"); }
  bool IsContainer() const override { return true; }
};

// "wins": a container whose children scroll vertically behind a bar on its
// right edge and are clipped to the rest of its box.
class C_menu_scroll_window : public C_menu_control {
public:
  C_menu_scroll_window(const S_mnu_record& record, C_menu_control* parent);
  C_menu_scroll_window(const C_menu_scroll_window& source, S_clone_tag);

  uint32_t GetTag() const override { return MenuTag("wins"); }
  bool IsContainer() const override { return true; }
  void GetOrigin(float& out_x, float& out_y) const override;
  // Only the bar: the children stay reachable under the cursor.
  bool HitTest(float px, float py) const override;
  void SetFloat(float value) override;
  float GetFloat() const override { return target; }
  void SetFloatRange(float, float max) override;
  void GetPair(float& out_a, float& out_b) const override;
  void Tick(int32_t ms) override;
  void Draw(uint32_t draw_flags) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;

  float range = 100.0f;
  float target = 0.0f;
  float current = 0.0f;
  float bar_width = 0.0f;

private:
  void Reset();
  void ClampTarget();
};

// "stxt": '~' breaks its text into lines.
class C_menu_static_text : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("stxt"); }
  void Draw(uint32_t draw_flags) override;
};

// "mtxt": a text of its own (up to 255 characters) on one line.
class C_menu_buffered_text : public C_menu_control {
public:
  C_menu_buffered_text(const S_mnu_record& record, C_menu_control* parent);
  // Shows the source's text until its own SetText.
  C_menu_buffered_text(const C_menu_buffered_text& source, S_clone_tag);
  uint32_t GetTag() const override { return MenuTag("mtxt"); }
  void SetText(const char* value) override;
  void Draw(uint32_t draw_flags) override;

  char buffer[256] = {};
};

// "ntxt": a number in the control's text as the format, or "%d.".
class C_menu_number_text : public C_menu_control {
public:
  C_menu_number_text(const S_mnu_record& record, C_menu_control* parent);
  C_menu_number_text(const C_menu_number_text& source, S_clone_tag);
  uint32_t GetTag() const override { return MenuTag("ntxt"); }
  void SetInt(int32_t value) override;
  void Draw(uint32_t draw_flags) override;

  char formatted[32] = {};
};

// "htxt": milliseconds as minutes, seconds and milliseconds.
class C_menu_time_text : public C_menu_number_text {
public:
  using C_menu_number_text::C_menu_number_text;
  C_menu_time_text(const C_menu_time_text& source, S_clone_tag tag)
      : C_menu_number_text(source, tag) {}
  uint32_t GetTag() const override { return MenuTag("htxt"); }
  void SetInt(int32_t ms) override;
};

// "line": from the box's top-left to its bottom-right corner.
class C_menu_line : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("line"); }
  void Draw(uint32_t draw_flags) override;
};

// "rect": a filled or outlined box by marks 1 and 2.
class C_menu_rect : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("rect"); }
  void Draw(uint32_t draw_flags) override;
};

// "orez": clips what is drawn after it to its box.
class C_menu_clip : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  uint32_t GetTag() const override { return MenuTag("orez"); }
  void Draw(uint32_t draw_flags) override;
};

// "rctt": a texture loaded by SetImage stretched over the box.
class C_menu_picture : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  // Starts without a texture.
  C_menu_picture(const C_menu_picture& source, S_clone_tag tag) : C_menu_control(source, tag) {}
  ~C_menu_picture() override;
  uint32_t GetTag() const override { return MenuTag("rctt"); }
  void SetImage(const char* file_name) override;
  void Draw(uint32_t draw_flags) override;

  Y3D_texture* texture = nullptr;
};

// "pbar": a red bar over a grey one, filled to the fraction.
class C_menu_progress_bar : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  C_menu_progress_bar(const C_menu_progress_bar& source, S_clone_tag tag)
      : C_menu_control(source, tag) {}
  uint32_t GetTag() const override { return MenuTag("pbar"); }
  void SetFloat(float value) override { fraction = value; }
  float GetFloat() const override { return fraction; }
  void Draw(uint32_t draw_flags) override;

  float fraction = 0.0f;
};

// "stxb": its text wrapped to the box width, one '~' after each line.
class C_menu_text_box : public C_menu_control {
public:
  static constexpr size_t kUsedBytes = 3000;

  C_menu_text_box(const S_mnu_record& record, C_menu_control* parent);
  C_menu_text_box(const C_menu_text_box& source, S_clone_tag);
  uint32_t GetTag() const override { return MenuTag("stxb"); }
  void SetText(const char* value) override;
  // Wraps the text of the id; the stored id and text stay.
  void SetTextId(int32_t id) override;
  // The height of the whole text.
  float GetFloat() const override { return static_cast<float>(line_count) * height; }
  void Draw(uint32_t draw_flags) override;

  int32_t line_count = 0;
  char wrapped[4096] = {};

private:
  void Wrap(const char* source);
};
