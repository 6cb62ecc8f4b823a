/*
 * Parses the credits file into lines with fixed start positions and rolls them over the screen in
 * a blocking loop. ParseCredits stacks the lines by the spacing of their kind, and ShowCredits
 * raises one scroll value over time and draws the lines that fall in the visible band.
 * DrawCreditsLine looks up the same layout table for boxes, alignment and fonts, so spacing and
 * drawing stay matched. Positions are in 800 x 600 units until the HUD's layout scales them.
 */
#include "game/ui/credits.h"

#include <vector>

#include "game/framework/data_files.h"
#include "game/framework/engine_handles.h"
#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/ygraph.h"

namespace {

constexpr float kCreditsStart = 600.0f;
// A line is drawn until it is 100 units above the top edge, which leaves room for texts with an
// offset below the line's own y.
constexpr float kCreditsBandTop = -100.0f;
constexpr float kCreditsBandBottom = 600.0f;
// This is 30 units per second, so a line needs 20 seconds from the bottom edge to the top.
constexpr float kCreditsSpeed = 0.03f;  // units per millisecond
constexpr float kCreditsTail = 100.0f;
constexpr uint32_t kCreditsWhite = 0xFFFFFFFFu;

// One text of a layout: which text, box x, y offset, box width, height,
// alignment and font.
enum class CreditsText : uint8_t { kMain, kFirst, kSecond };
struct S_credits_text {
  CreditsText which;
  float x, dy, width, height;
  uint32_t align;
  int font;
};
// Only the first count texts are used; a layout with one text leaves the second zeroed.
struct S_credits_layout {
  S_credits_text texts[2];
  int count;
  float space;
};

// Two columns about the middle at 400: the right-aligned box ends at 370 + 20 = 390 and the other
// starts at 410.
constexpr S_credits_layout kCreditsPlain = {{{CreditsText::kFirst, 370, 0, 20, 25, kTextRight, 0},
                                             {CreditsText::kSecond, 410, 0, 20, 25, 0, 0}},
                                            2,
                                            30};
// Kinds 'A'..'H'; B is the plain layout with a smaller space.
constexpr S_credits_layout kCreditsLayouts[8] = {
    {{{CreditsText::kMain, 390, 30, 20, 30, kTextCentre, 1}}, 1, 60},
    {{kCreditsPlain.texts[0], kCreditsPlain.texts[1]}, 2, 25},
    {{{CreditsText::kMain, 390, 30, 20, 25, kTextCentre, 1},
      {CreditsText::kFirst, 390, 60, 20, 25, kTextCentre, 0}},
     2,
     80},
    {{{CreditsText::kMain, 370, 0, 20, 25, kTextRight, 1},
      {CreditsText::kFirst, 410, 2, 20, 20, 0, 0}},
     2,
     25},
    {{{CreditsText::kFirst, 0, 0, 400, 20, kTextCentre, 0},
      {CreditsText::kSecond, 400, 0, 400, 20, kTextCentre, 0}},
     2,
     20},
    {{{CreditsText::kMain, 390, 30, 20, 20, kTextCentre, 1}}, 1, 20},
    {{{CreditsText::kFirst, 390, 0, 20, 20, kTextCentre, 0}}, 1, 25},
    {{{CreditsText::kMain, 390, 0, 20, 30, kTextCentre, 1}}, 1, 30},
};

// 'C' gives index 2, for example; a kind outside the table gets the plain layout, so the index
// stays in range.
const S_credits_layout& CreditsLayoutOf(int32_t kind) {
  if (kind >= 'A' && kind <= 'H') return kCreditsLayouts[kind - 'A'];
  return kCreditsPlain;
}

// The last byte is overwritten with zero, so a field that fills all 64 bytes still ends as a
// string and loses its last character.
void ReadCreditsField(ByteReader& in, char (&out)[64]) {
  in.Read(out, sizeof out);
  out[sizeof out - 1] = 0;
}

}  // namespace

float CreditsLineSpace(int32_t kind) { return CreditsLayoutOf(kind).space; }

std::vector<S_credits_line> ParseCredits(std::span<const uint8_t> bytes) {
  // Whole lines only: 300 bytes give 2 lines and the last 20 bytes are left out.
  const size_t count = bytes.size() / S_credits_line::kSize;
  std::vector<S_credits_line> lines(count);
  ByteReader in(bytes.first(count * S_credits_line::kSize));
  float position = kCreditsStart;
  for (S_credits_line& line : lines) {
    line.kind = in.S32();
    // The stored position is read just to move past its four bytes; without this the text id would
    // come from the wrong place.
    in.F32();  // computed below
    line.main_text = g_text_db.FindText(in.U32());
    ReadCreditsField(in, line.first);
    ReadCreditsField(in, line.second);
    // The first line starts at 600, just below the screen. If its kind is 'A', with a space of 60,
    // the next one starts at 660.
    line.position = position;
    position += CreditsLineSpace(line.kind);
  }
  return lines;
}

void DrawCreditsLine(const S_credits_line& line, float scroll) {
  const S_hud_layout& layout = g_hud.layout;
  const float y = line.position - scroll;
  const S_credits_layout& l = CreditsLayoutOf(line.kind);
  for (int i = 0; i < l.count; ++i) {
    const S_credits_text& t = l.texts[i];
    const char* text = t.which == CreditsText::kMain    ? line.main_text
                       : t.which == CreditsText::kFirst ? line.first
                                                        : line.second;
    // The id's text may be missing; the line's other texts are still drawn.
    if (!text) continue;
    // The boxes scale with the screen like their x, so the columns keep
    // their place about the middle in the wide modes too.
    g_hud.DrawText(text, t.x * layout.scale_x + layout.offset_x, (y + t.dy) * layout.scale_y,
                   t.width * layout.scale_x, t.height * layout.scale_y, kCreditsWhite, t.align,
                   t.font);
  }
}

void ShowCredits() {
  std::vector<uint8_t> bytes;
  if (!ReadDataFile(kCreditsFile, bytes) || bytes.empty()) {
    dbgError("ShowCredits: tables\\credits.def cannot be read");
    return;
  }
  // Loaded only once the file is known to be readable, so the early return above has no fonts to
  // put back. The call at the end switches them back on every other way out.
  g_hud.LoadFonts(true, 0);
  const std::vector<S_credits_line> lines = ParseCredits(bytes);
  YGraph* graph = g_ygraph;
  int32_t frames = 0;
  const char* how = "no lines";
  if (graph && !lines.empty()) {
    // At this scroll the last line is at y = -100, the top of the band, so the roll ends as it
    // disappears.
    const float end = lines.back().position + kCreditsTail;
    float scroll = 0.0f;
    how = "rolled to the end";
    for (;;) {
      // A closed window ends the roll like a key.
      if (!graph->ProcessMessages() || graph->QuitRequested()) {
        how = "window closed";
        break;
      }
      graph->UpdateMedia();
      graph->ReadInput();
      if (graph->GetKey() != 0) {
        how = "ended by a key";
        break;
      }
      const int32_t dt = graph->GetTimeDelta(1, 200);
      graph->SetFullScreen2D();
      graph->Clear(0, 1.0f, 3);
      graph->Begin2D();
      graph->SetRenderMode(0, 1);
      for (const S_credits_line& line : lines) {
        const float y = line.position - scroll;
        if (y >= kCreditsBandTop && y <= kCreditsBandBottom) DrawCreditsLine(line, scroll);
      }
      graph->End2D();
      graph->Flip();
      ++frames;
      // Scrolling follows elapsed time, not the frame count: a step of 20 ms moves the lines by
      // 0.6 units.
      scroll += static_cast<float>(dt) * kCreditsSpeed;
      if (scroll > end) break;
    }
  }
  dbgPrintf("ShowCredits: %u lines, %d frames, %s", static_cast<unsigned>(lines.size()),
            static_cast<int>(frames), how);
  g_hud.LoadFonts(false, 0);
}
