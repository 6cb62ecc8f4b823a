// The HUD's text lists: subtitles and recorder texts, objectives, the
// console ring, timed texts and the centre message, and their ageing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/framework/text_db.h"
#include "game/ui/hud.h"

// Each line keeps pointers into text instead of a copy, so text must stay in memory as long as its
// lines are in the list. A line ends at its break pointer, and the last one has a null end,
// meaning it runs to the terminator. All lines of one text get the same ms and so leave together.
void C_hud::AppendWrapped(std::vector<S_hud_text_line>& list, const char* text, uint32_t ms) {
  const float max_width = 0.9f * layout.wrap_width;
  // Text size is given for a screen 600 high: at a height of 1200 the 22 becomes 44 pixels.
  const float size = 22.0f * layout.height / 600.0f;
  const char* start = text;
  for (;;) {
    const char* brk = FindLineBreak(start, max_width, size, 0);
    if (!brk || *brk == 0) {
      list.push_back({start, nullptr, 0, ms});
      return;
    }
    list.push_back({start, brk, 0, ms});
    // The break character belongs to neither line.
    start = brk + 1;
  }
}

void C_hud::AddSubtitle(uint32_t text_id, uint32_t duration_ms, bool clear) {
  const char* text = g_text_db.FindText(text_id);
  // This test comes before the clear, so an unknown or near-empty text leaves the messages on
  // screen alone.
  if (!text || std::strlen(text) < 2) return;
  if (clear) hud_texts.messages.clear();
  // Without a given duration the time follows the length: 50 characters stay 50 * 40 + 2000 = 4000
  // ms. The minimum below therefore matters only for durations the caller passes in.
  if (duration_ms == 0) duration_ms = static_cast<uint32_t>(std::strlen(text)) * 40 + 2000;
  duration_ms = std::max<uint32_t>(duration_ms, 2000);
  AppendWrapped(hud_texts.messages, text, duration_ms);
  ShowElements(kHudMessages);
}

void C_hud::ShowRecorderText(uint32_t text_id, uint32_t duration_ms) {
  // Id 0 empties the list shared with AddSubtitle, so subtitles go too.
  if (text_id == 0) {
    hud_texts.messages.clear();
    return;
  }
  // A duration of 0 becomes INT_MAX ms, over 24 days, so in practice the text stays until
  // something clears the list.
  AppendWrapped(hud_texts.messages, g_text_db.GetText(text_id),
                duration_ms ? duration_ms : static_cast<uint32_t>(INT_MAX));
  ShowElements(kHudMessages);
}

uint32_t C_hud::AddObjective(uint32_t text_id) {
  const char* text = g_text_db.GetText(text_id);
  // The caller gets this time back; 30 characters give 30 * 40 + 2500 = 3700 ms.
  const uint32_t ms = static_cast<uint32_t>(std::strlen(text)) * 40 + 2500;
  AppendWrapped(hud_texts.objectives, text, ms);
  ShowElements(kHudObjectives);
  return ms;
}

void C_hud::SetObjectivesTime(uint32_t ms) {
  for (S_hud_text_line& line : hud_texts.objectives) line.remaining_ms = ms;
}

void C_hud::AddConsoleText(const char* text, uint32_t colour) {
  if (!text) return;
  S_hud_texts& t = hud_texts;
  int slot;
  // console_start is the oldest line and the used slots follow it around the ring. With start 3
  // and count 2, slots 3 and 4 are in use and the new line goes to (3 + 2) % 5 = 0.
  if (t.console_count < 5) {
    slot = (t.console_start + t.console_count++) % 5;
  } else {
    // A full ring overwrites its oldest line, and the start moves on so that the next oldest
    // leads.
    slot = t.console_start;
    t.console_start = (t.console_start + 1) % 5;
  }
  S_console_line& line = t.console[slot];
  // The ring holds a copy, so the caller's text may go away after the call. strncpy writes no
  // terminator when the text fills the buffer, hence the zero below.
  std::strncpy(line.text, text, sizeof line.text - 1);
  line.text[sizeof line.text - 1] = 0;
  line.colour = colour & 0x00FFFFFFu;
  line.time_s = 5.0f;
}

void C_hud::ShowText(uint32_t text_id, uint32_t colour) {
  if (const char* text = g_text_db.FindText(text_id)) AddConsoleText(text, colour);
}

// Both ids are inclusive, and ids without a text are skipped. A text's leading number becomes its
// delay in ms; a text that starts with no number gets 0 and comes up at the next tick.
void C_hud::AddIntroSubtitles(uint32_t first_id, uint32_t last_id) {
  for (uint32_t id = first_id; id <= last_id; ++id) {
    if (const char* text = g_text_db.FindText(id))
      hud_texts.schedule.push_back({id, static_cast<uint32_t>(std::strtoul(text, nullptr, 10))});
    // With last_id at UINT32_MAX the increment would wrap to 0 and the loop would not end.
    if (id == UINT32_MAX) break;
  }
}

// A text such as "0,5000,50,80,C~Hello" shows Hello until 5000 ms, centred on x = 400 at y = 480
// in 800 by 600 units. The lines point into the text base's string.
void C_hud::ShowTimedText(uint32_t text_id, float start_ms) {
  const char* text = g_text_db.FindText(text_id);
  if (!text) return;
  const char* header_end = std::strchr(text, '~');
  if (!header_end) header_end = text + std::strlen(text);
  // The header's fields after the first: end time, x %, y %, alignment.
  float fields[3] = {};
  char align = 0;
  const char* p = text;
  for (int field = 0; field < 4; ++field) {
    // The search stops at the header's end, so a comma in the shown text is not taken for a field.
    // Missing fields keep their zeros.
    const char* comma = static_cast<const char*>(std::memchr(p, ',', header_end - p));
    if (!comma) break;
    p = comma + 1;
    // A field that is no finite number (nan, inf) counts as missing: such a
    // text would never leave the screen.
    if (field < 3) {
      const float value = std::strtof(p, nullptr);
      fields[field] = std::isfinite(value) ? value : 0.0f;
    } else {
      align = p < header_end ? *p : 0;
    }
  }
  float end_ms = fields[0];
  // An end before the start would give a negative duration; this leaves a tiny positive one
  // instead.
  if (end_ms < start_ms) end_ms = start_ms + 0.01f;
  float y = fields[2] * 0.01f * 600.0f;
  // Each '~' opens a line and the next one closes it, so a text without any '~' adds nothing. A
  // '^' right after it selects the larger size and is not shown.
  for (const char* line = header_end; *line == '~';) {
    const char* start = line + 1;
    const char* next = std::strchr(start, '~');
    float size = 27.0f;
    if (*start == '^') {
      size = 40.0f;
      ++start;
    }
    const char* end = next ? next : start + std::strlen(start);
    float x = fields[1] * 0.01f * 800.0f;
    const float width = MeasureText(start, size, 0, end);
    if (align == 'R' || align == 'r') x -= width;
    if (align == 'C' || align == 'c') x -= width / 2;
    hud_texts.timed.push_back(
        {x, y, size, start, next, (end_ms - start_ms) * 0.001f, start_ms * 0.001f});
    y += size;
    if (!next) break;
    line = next;
  }
}

void C_hud::AddCentredText(uint32_t text_id) {
  const char* text = g_text_db.FindText(text_id);
  if (!text) return;
  const float width = MeasureText(text, 25.0f, 0);
  // The middle of the 800 by 600 space, less half the text's width and half its size of 25; it
  // stays four seconds.
  hud_texts.timed.push_back({400 - width / 2, 300 - 12.5f, 25, text, nullptr, 4.0f, 0});
}

void C_hud::ClearTimedTexts() {
  hud_texts.timed.clear();
  // Texts still waiting must go as well, or TickTexts would bring them up later.
  hud_texts.schedule.clear();
}

void C_hud::ShowCenterMessage(const char* text, float seconds) {
  if (!text) return;
  std::strncpy(hud_texts.centre, text, sizeof hud_texts.centre - 1);
  hud_texts.centre[sizeof hud_texts.centre - 1] = 0;
  hud_texts.centre_s = seconds;
  ShowElements(kHudCentreMessage);
}

namespace {

void AgeLines(std::vector<S_hud_text_line>& lines, uint32_t dt) {
  std::erase_if(lines, [dt](S_hud_text_line& l) {
    l.delay_ms = l.delay_ms > dt ? l.delay_ms - dt : 0;
    // Comparing before subtracting keeps the unsigned time from wrapping. A line with exactly dt
    // left stays at 0 and goes at the next tick that has a nonzero dt.
    if (l.remaining_ms < dt) return true;
    l.remaining_ms -= dt;
    return false;
  });
}

}  // namespace

void C_hud::TickTexts(uint32_t dt) {
  S_hud_texts& t = hud_texts;
  const float s = static_cast<float>(dt) / 1000.0f;
  for (int i = 0; i < t.console_count; ++i) {
    float& time = t.console[(t.console_start + i) % 5].time_s;
    time = std::max(time - s, 0.0f);
  }
  // At most one line leaves per tick, the oldest. Lines all start with the same five seconds, so
  // they run out in ring order.
  if (t.console_count > 0 && t.console[t.console_start].time_s <= 0.001f) {
    --t.console_count;
    t.console_start = (t.console_start + 1) % 5;
  }
  // Hidden lists do not age: their lines keep their remaining time until the element is shown
  // again.
  if (IsShown(kHudMessages)) AgeLines(t.messages, dt);
  if (IsShown(kHudObjectives)) AgeLines(t.objectives, dt);

  if (IsShown(kHudCentreMessage)) {
    t.centre_s -= s;
    if (t.centre_s < 0) HideElements(kHudCentreMessage);
  }
  // The texts held age before the due ones join them: a new text is first
  // aged in the next frame.
  std::erase_if(t.timed, [s](S_timed_text& x) {
    x.age_s += s;
    x.remaining_s -= s;
    return x.remaining_s < 0;
  });
  // Due entries are taken out first: showing one may not disturb the walk.
  std::vector<S_timed_text_due> due;
  std::erase_if(t.schedule, [&](S_timed_text_due& e) {
    if (e.delay_ms > dt) {
      e.delay_ms -= dt;
      return false;
    }
    due.push_back(e);
    return true;
  });
  // The text starts as old as the time since it fell due: a delay of 10 ms in a 16 ms frame starts
  // it at 6 ms.
  for (const S_timed_text_due& e : due)
    ShowTimedText(e.text_id, static_cast<float>(dt - e.delay_ms));
}
