// The HUD's values: the shown-elements word, the status panel, the car
// instruments, the clock and its countdown, fades, bars, marks and the race
// displays, and their ageing once per frame.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

// Alpha runs from 0 to 255, not 0 to 1, and its fraction is dropped: 127.5 becomes 0x7F. The clamp
// keeps a negative value from reaching the unsigned cast. The low 24 bits stay as they were.
uint32_t WithAlpha(uint32_t colour, float alpha) {
  const float a = std::clamp(alpha, 0.0f, 255.0f);
  return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

// One fade step; returns false when the fade ended this frame.
bool StepFade(S_hud_fade& f, uint32_t dt, bool toward_colour_is_in) {
  // A step equal to the time left already ends the fade. The colour is not touched on that path,
  // so the caller has to set the final alpha or hide the element.
  if (dt < f.remaining_ms) {
    f.remaining_ms -= dt;
    // The share of the fade still to run. With 250 of 1000 ms left, a fade in gets alpha 0.75 *
    // 255 = 191 and a fade out 63. The test on total_ms keeps a zero length from dividing.
    const float ratio =
        f.total_ms ? static_cast<float>(f.remaining_ms) / static_cast<float>(f.total_ms) : 1.0f;
    const bool in = f.in != 0;
    f.colour = WithAlpha(f.colour, (in == toward_colour_is_in ? 1.0f - ratio : ratio) * 255.0f);
    return true;
  }
  f.remaining_ms = 0;
  return false;
}

// A text of the text database with its numbers put in: each %d, %i or %u
// (with flags and width, e.g. %02d) takes the next value, %% is a percent sign
// and any other conversion is copied as it stands, so a damaged text cannot
// read what was not given.
void FormatText(char* out, size_t size, const char* format, int32_t a, int32_t b = 0) {
  // A text with two conversions but one given value prints 0 for the second, through the default
  // of b.
  const int32_t values[2] = {a, b};
  int used = 0;
  size_t n = 0;
  // One byte stays free for the closing zero, so long output is cut short. This needs a size of at
  // least 1.
  auto put = [&](const char* text, size_t count) {
    for (size_t i = 0; i < count && n + 1 < size; ++i) out[n++] = text[i];
  };
  for (const char* p = format ? format : ""; *p;) {
    if (*p != '%') {
      put(p++, 1);
      continue;
    }
    const char* q = p + 1;
    if (*q == '%') {
      put(q, 1);
      p = q + 1;
      continue;
    }
    while (*q == '0' || *q == '-' || *q == '+' || *q == ' ') ++q;
    // Digits are read only while the width is below 20, so it can reach 199 at most. In "%2000d"
    // the reading stops after "20", the next character is no conversion, and the text is copied as
    // it stands.
    int width = 0;
    while (*q >= '0' && *q <= '9' && width < 20) width = width * 10 + (*q++ - '0');
    // A third number conversion finds no value left and is copied like an unknown one.
    if ((*q == 'd' || *q == 'i' || *q == 'u') && used < 2) {
      char conversion[16], number[32];
      // The conversion is rebuilt from known parts: of the flags only a 0 right after the percent
      // sign survives, and i and u print as d.
      std::snprintf(conversion, sizeof conversion, "%%%s%dd", p[1] == '0' ? "0" : "", width);
      const int len = std::snprintf(number, sizeof number, conversion, values[used++]);
      // snprintf returns the length it wanted, not what it wrote. A width of 199 returns 199 while
      // number holds 31 characters, hence the clamp.
      put(number, static_cast<size_t>(std::clamp(len, 0, static_cast<int>(sizeof number) - 1)));
      p = q + 1;
      continue;
    }
    // Only the percent sign is copied here; what follows it goes through the loop again as plain
    // text.
    put(p++, 1);
  }
  out[n] = 0;
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void ReleaseOverlay(Y3D_texture*& t) {
  if (t) t->Release();
  t = nullptr;
}

}  // namespace

// With nothing on the stack the current flags stay in force and are returned, so an unmatched pop
// changes nothing.
uint32_t C_hud::PopShowFlags() {
  if (show_stack.empty()) return show_flags;
  show_flags = show_stack.back();
  show_stack.pop_back();
  return show_flags;
}

// The text is made here and nowhere else in this code, so writing status.health directly would
// leave the old number in health_text.
void C_hud::SetHealth(int32_t value) {
  status.health = value;
  std::snprintf(status.health_text, sizeof status.health_text, "%d", value);
}

void C_hud::SetAmmo(int32_t loaded, int32_t spare) {
  status.ammo_loaded = loaded;
  status.ammo_spare = spare;
  std::snprintf(status.ammo_text, sizeof status.ammo_text, "%d/%d", loaded, spare);
}

void C_hud::SetWingmanIndicator(uint32_t n, int32_t state) {
  // n is unsigned, so a negative argument arrives as a huge number and is turned away too. Slots 0
  // to 3 are valid.
  if (n > 3) return;
  // Only the low three bits are kept: 9 is stored as 1.
  status.wingman_state[n] = state & 7;
}

void C_hud::SetWingmanHealth(uint32_t n, int32_t value) {
  if (n > 3) return;
  status.wingman_health[n] = value;
}

void C_hud::AddBloodMark(float x, float y, float size) {
  // When the array is full the new mark is dropped; older marks are not replaced.
  if (g_profile.Options().screen_values[0] < 0.9f || blood.count >= kMaxBloodMarks) return;
  const float sx = layout.scale_x;
  // The half size uses the x scale in both directions, so the mark stays square when the two
  // scales differ.
  const float cx = x * sx, cy = y * layout.scale_y, h = size * sx * 0.5f;
  const float a = static_cast<float>(GameRand()) * kTwoPi / 32767.0f;
  const float c = std::cos(a), s = std::sin(a);
  // Turns a corner about the mark's centre. It works on scaled lengths, so the turn does not skew
  // the square.
  auto vertex = [&](float lx, float ly, float u, float v) {
    return S_screen_vertex{cx + lx * c - ly * s, cy + lx * s + ly * c, 0, 1, 0xFFFFFFFFu, 0, u, v};
  };
  S_screen_vertex* v = blood.v[blood.count];
  v[0] = vertex(-h, -h, 0, 0);
  v[1] = vertex(h, -h, 1, 0);
  v[2] = vertex(-h, h, 0, 1);
  v[3] = v[1];
  v[4] = vertex(h, h, 1, 1);
  v[5] = v[2];
  // Seconds to live. Tick leaves the mark opaque until less than one second remains and then
  // lowers its alpha.
  blood.timer_s[blood.count++] = 5.0f;
  ShowElements(kHudBlood);
}

void C_hud::SetCompassTarget(Y3D_frame* frame) {
  // The new reference is taken before the old one is dropped. If the same frame is set again,
  // releasing first could destroy it. A null frame hides the compass, but a real one does not show
  // it by itself.
  if (frame) frame->AddRef();
  if (status.compass_target) status.compass_target->Release();
  status.compass_target = frame;
  if (!frame) HideElements(kHudCompass);
}

void C_hud::SetPoliceSymbol(int32_t symbol, float opacity) {
  police.symbol = symbol;
  // Opacity runs from 0 to 1; WithAlpha catches values below zero.
  police.colour = WithAlpha(0xFFFFFFFFu, std::min(opacity * 255.0f, 255.0f));
}

void C_hud::SetScore(int32_t value) {
  score = value;
  // INT_MAX stands for no score to show: the number is stored but the text is left empty.
  if (value == INT_MAX) {
    score_text[0] = 0;
    return;
  }
  FormatText(score_text, sizeof score_text, g_text_db.GetText(179), value);
}

void C_hud::EnableMap(bool on) {
  // Only the switch is set here. Tick loads the map texture once the map is enabled.
  map_enabled = on ? 1 : 0;
  map_unavailable_text = g_text_db.GetText(95);
}

void C_hud::SetGearDisplay(int32_t position, bool automatic) {
  // Sets a target, in texture rows, 11 per position. Tick slides car_display.gear toward it, so
  // the display does not jump.
  car_display.gear_target = static_cast<float>(position * 11);
  car_display.automatic = automatic ? 1 : 0;
}

void C_hud::SetCarInstruments(float speed_mps, float engine_ratio, float small_gauge,
                              float distance) {
  // The order must match the needle ids counted up from kNeedleSpeed. Speed is turned into km/h:
  // 20 m/s gives 72.
  const float values[3] = {speed_mps * 3.6f, engine_ratio, small_gauge};
  for (int i = 0; i < 3; ++i) {
    S_hud_needle& n = car_display.needles[i];
    // A needle whose value has not changed keeps its vertices.
    if (n.value == values[i]) continue;
    n.value = values[i];
    PlaceNeedle(kNeedleSpeed + i, n, i == 1 ? layout.engine_dial : layout.speedometer);
  }
  // A negative distance counts down from 999999 (the integer's bits read
  // unsigned would make a 10-digit number the five cells cannot show).
  int64_t whole = static_cast<int64_t>(distance * 0.1f);
  // A distance of -50 gives -5 and so 999994. Anything still negative after this is held at zero
  // below.
  if (distance < 0) whole += 999999;
  uint64_t n = static_cast<uint64_t>(std::max<int64_t>(whole, 0));
  // The lowest digit has no cell of its own; it only shifts the cells that are turning over.
  float roll = static_cast<float>(n % 10);
  n /= 10;
  for (int i = 0; i < 5; ++i) {
    const uint32_t d = static_cast<uint32_t>(n % 10);
    n /= 10;
    // A digit is 13 units high and a tenth of it 1.3. For whole = 1299 roll is 9: the first cell
    // (9) gets 130 - 128.7 = 1.3, the second (2) 130 - 37.7 = 92.3, and the third (1) 117 without
    // any roll.
    car_display.odometer_offset[i] = 130.0f - (13.0f * static_cast<float>(d) + 1.3f * roll);
    // A cell passes the roll on only while it shows 9, since only then does the next cell turn
    // with it.
    if (d != 9) roll = 0;
  }
  car_display.odometer_set = 1;
  // The lamp goes out again once the tank holds more.
  car_display.low_level = small_gauge < 0.02f ? 1 : 0;
  // Holds the blink at its start while the engine ratio is near zero; otherwise Tick advances it.
  if (car_display.low_level && engine_ratio < 0.01f) car_display.blink_s = 0;
}

void C_hud::SetTimer(uint32_t hours, uint32_t minutes, uint32_t seconds) {
  clock.hours = hours;
  clock.minutes = minutes;
  clock.seconds = seconds;
  // No time gives -1, so the next Tick that shows the timer places the three hands again even if
  // the time is the same.
  for (S_hud_needle& h : clock.hands) h.value = -1;
}

void C_hud::GetTimer(int32_t* hours, int32_t* minutes, int32_t* seconds) const {
  if (hours) *hours = static_cast<int32_t>(clock.hours);
  if (minutes) *minutes = static_cast<int32_t>(clock.minutes);
  if (seconds) *seconds = static_cast<int32_t>(clock.seconds);
}

void C_hud::SetTimerInterval(int32_t interval) {
  // The interval is in seconds. The product is formed in 64 bits and limited, so a long interval
  // saturates instead of overflowing.
  clock.remaining_ms =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{interval} * 1000, INT32_MIN, INT32_MAX));
  const uint32_t seconds = static_cast<uint32_t>(std::max(interval, 0));
  // The pie ends where the hands will stand, as a part of the dial. At minute 50 with 900 seconds
  // to go this is 65 / 60, which wraps to 0.083. It reads the present clock, so SetTimer has to
  // come before this call.
  float minute_end = static_cast<float>(seconds / 60 + clock.minutes) / 60.0f;
  if (minute_end > 1) minute_end -= 1;
  float second_end = static_cast<float>(seconds % 60 + clock.seconds) / 60.0f;
  if (second_end > 1) second_end -= 1;
  clock.pie_end[0] = minute_end;
  clock.pie_end[1] = second_end;
  // Drops the old pie; Tick builds a new one when a hand next moves.
  clock.pie_count = 0;
}

void C_hud::GetTimerInterval(int32_t* out_seconds) const {
  // Whole seconds, rounded down: 999 ms left reads as 0 though the countdown still runs.
  if (out_seconds) *out_seconds = clock.remaining_ms / 1000;
}

void C_hud::BuildPie(int hand, float radius) {
  const int pie = hand == kHandMinutes ? 0 : 1;
  // Reads the hand's stored value, so Tick must update that value before it calls this.
  const float hand_fraction = clock.hands[hand - kHandMinutes].value / 60.0f;
  float end = clock.pie_end[pie];
  // The end lies past the top of the dial: with the hand at 0.9 and the end at 0.083, the pie runs
  // to 1.083.
  if (end < hand_fraction) end += 1;
  const float hand_angle = hand_fraction * kTwoPi;
  // The seconds hand sits on the small dial.
  const S_hud_point pivot{layout.clock.x + 42 * layout.scale_x,
                          layout.clock.y + (pie ? 80.5f : 62.0f) * layout.scale_y};
  S_screen_vertex* v = clock.pie;
  v[0] = S_screen_vertex{pivot.x, pivot.y, 0, 1, 0x4FFF0000u, 0, 0, 0};
  int n = 1;
  auto rim = [&](float a, int alpha) {
    v[n++] = S_screen_vertex{pivot.x + radius * std::sin(a) * layout.scale_x,
                             pivot.y - radius * std::cos(a) * layout.scale_y,
                             0,
                             1,
                             (static_cast<uint32_t>(std::max(alpha, 0)) << 24) | 0xFF0000u,
                             0,
                             0,
                             0};
  };
  float a = end * kTwoPi;
  int alpha = 0x8f;
  // Goes from the end back to the hand in steps of about 30 degrees, fading as it goes. An end of
  // 0.2 with the hand at 0 gives rim points at 1.257, 0.733 and 0.210, then the closing one: five
  // vertices with the pivot. One slot is kept free for that closing point.
  while (a > hand_angle && n < S_hud_clock::kPieCapacity - 1) {
    rim(a, alpha);
    a -= 0.5235f;
    alpha -= 0x2a;
  }
  rim(hand_angle, alpha);
  clock.pie_count = n;
}

void C_hud::SetCinemaBars(float ratio) {
  const float sx = layout.scale_x, sy = layout.scale_y, ox = layout.offset_x;
  const float x0 = ox - 2, x1 = ox + 801 * sx + 3;
  // The ratio is picture height over width. At scale 1 a ratio of 0.5625 leaves about 450.6
  // visible rows, so a bar is about 75.2 high. The quads reach a little past the screen edges.
  const float visible = 801 * sx * ratio;
  const float bar = (601 * sy - visible) / 2;
  const float bottom = 601 * sy + 3;
  auto quad = [&](S_screen_vertex* v, float y0, float y1) {
    // This colour lasts only until FadeBars, or a fade running in Tick, writes its own.
    auto p = [&](float x, float y) { return S_screen_vertex{x, y, 0, 1, 0xAF0000FFu, 0, 0, 0}; };
    v[0] = p(x0, y0);
    v[1] = p(x1, y0);
    v[2] = p(x0, y1);
    v[3] = v[1];
    v[4] = p(x1, y1);
    v[5] = v[2];
  };
  quad(fades.bar_vertices, -2, -2 + bar);
  quad(fades.bar_vertices + 6, bottom - bar, bottom);
}

void C_hud::FadeBars(bool in, uint32_t ms) {
  fades.bars = {ms, ms, 0, static_cast<uint8_t>(in ? 1 : 0)};
  // Shown for a fade out as well, since the bars must be drawn until it ends; Tick hides them
  // then.
  ShowElements(kHudCinemaBars);
  // Tick passes over a fade with no time left, so a zero length has to be finished here.
  if (ms == 0) {
    if (in)
      fades.bars.colour = 0xFF000000u;
    else
      HideElements(kHudCinemaBars);
  }
  for (S_screen_vertex& v : fades.bar_vertices) v.color = fades.bars.colour;
}

void C_hud::FadeScreen(bool to_colour, uint32_t ms, uint32_t colour) {
  // Works like FadeBars but keeps the caller's colour bits, and Tick ages it only while the
  // element is shown.
  fades.screen = {ms, ms, colour, static_cast<uint8_t>(to_colour ? 1 : 0)};
  ShowElements(kHudScreenFade);
  if (ms == 0) {
    if (to_colour)
      fades.screen.colour = colour | 0xFF000000u;
    else
      HideElements(kHudScreenFade);
  }
}

void C_hud::SetOverlayTint(float alpha, uint32_t colour) {
  fades.overlay_alpha = alpha;
  fades.overlay_tint = colour;
}

void C_hud::SetOverlayPicture(const char* file, bool opaque, bool force) {
  // The same name returns before the opaque flag is stored, so changing only that flag needs
  // force.
  if (file && !force && fades.overlay_name == file) return;
  ReleaseOverlay(fades.overlay);
  if (!file) {
    fades.overlay_name.clear();
    fades.overlay_opaque = 0;
    return;
  }
  fades.overlay_name = file;
  fades.overlay_opaque = opaque ? 1 : 0;
  // After a failed load the name is kept, so asking for the same file again does nothing without
  // force.
  if (g_ygraph && g_ygraph->LoadTexture(file, nullptr, 0, &fades.overlay) < 0)
    fades.overlay = nullptr;
}

void C_hud::AddMapMark(C_actor* actor, int32_t colour) {
  if (!actor) return;
  const uint32_t c = static_cast<uint32_t>(colour) | 0xFF000000u;
  // An actor has at most one mark: adding it again changes the colour in place.
  for (S_hud_mark& m : marks.map)
    if (m.actor == actor) {
      m.colour = c;
      return;
    }
  marks.map.push_back({actor, c});
}

void C_hud::RemoveMapMark(C_actor* actor) {
  std::erase_if(marks.map, [actor](const S_hud_mark& m) { return m.actor == actor; });
  // shown_car may name the same actor and must not outlive its mark.
  if (car_display.shown_car == actor) car_display.shown_car = nullptr;
}

void C_hud::ClearMapMarks() {
  marks.map.clear();
  marks.trains.clear();
}

void C_hud::SetRaceStart(int32_t state) {
  S_hud_race& r = race;
  if (state == 0) {
    ShowElements(kHudStartLights);
    // Slot 0 is the light going out, slot 1 the current one, and 255 means no light.
    r.light_state[0] = 255;
    r.light_state[1] = 0;
    r.light_blend[0] = 1.0f;
  } else if (state == 4 || state == -1) {
    HideElements(kHudStartLights);
    r.light_state[0] = r.light_state[1] = 255;
  } else {
    ShowElements(kHudStartLights);
    // The current light moves to slot 0 with what is left of its blend. Going from state 0 to 1
    // leaves 0 in slot 0 and 1 in slot 1.
    r.light_state[0] = r.light_state[1];
    r.light_blend[0] = r.light_blend[1];
    r.light_state[1] = static_cast<uint8_t>(state);
  }
  r.light_blend[1] = 1.0f;
}

void C_hud::SetRaceTime(int line, uint32_t text_id, uint32_t ms) {
  // 83000 ms gives 1 and 23. The line index is not checked, so it must lie within race.texts.
  FormatText(race.texts[line], sizeof race.texts[line], g_text_db.GetText(text_id),
             static_cast<int32_t>(ms / 60000), static_cast<int32_t>(ms / 1000 % 60));
}

void C_hud::SetRaceCount(int line, uint32_t text_id, int32_t a, int32_t b) {
  FormatText(race.texts[line], sizeof race.texts[line], g_text_db.GetText(text_id), a, b);
}

void C_hud::ResetRaceLists() {
  SetRacePath(nullptr, 0);
  SetRacePath2(nullptr, 0);
  for (char* t : race.texts) t[0] = 0;
}

void C_hud::Tick(uint32_t dt) {
  const float s = static_cast<float>(dt) / 1000.0f;
  play_time_ms += dt;
  // The texture stays null after a failed load, so the load is tried again on the next frame.
  if (map_enabled && !textures.map && g_ygraph &&
      g_ygraph->LoadTexture("0mapar.bmp", nullptr, 0, &textures.map) < 0)
    textures.map = nullptr;

  if (IsShown(kHudDashboard) && car_display.low_level) {
    car_display.blink_s += s;
    if (car_display.blink_s > 0.5f) car_display.blink_s -= 0.5f;
  }

  // Clock and countdown stand still while the timer is hidden.
  if (IsShown(kHudTimer)) {
    uint32_t ms = clock.ms;
    // Without a running countdown nothing is added to ms and the clock stays where it is.
    if (clock.remaining_ms > 0 && dt < static_cast<uint32_t>(clock.remaining_ms)) {
      clock.remaining_ms -= static_cast<int32_t>(dt);
      ms += dt;
    } else if (clock.remaining_ms > 0) {
      // Reached once per countdown, as remaining_ms is zeroed below. A set callback takes the
      // place of the mission's event.
      ++timer_events_sent;
      if (on_timer_event)
        on_timer_event();
      else if (C_mission* mission = g_game ? g_game->GetMission() : nullptr)
        mission->SendTimeoutEvent();
      // Adds only the time that was left, not the whole frame, so the clock stops exactly at the
      // end.
      ms += static_cast<uint32_t>(clock.remaining_ms);
      clock.remaining_ms = 0;
    }
    clock.ms = ms % 1000;
    // The carry runs upward: 1:59:59 with 1500 ms becomes 2:00:00 with 500 ms kept. Hours are not
    // wrapped.
    clock.seconds += ms / 1000;
    clock.minutes += clock.seconds / 60;
    clock.seconds %= 60;
    clock.hours += clock.minutes / 60;
    clock.minutes %= 60;
    S_hud_needle* hands = clock.hands;
    if (hands[0].value != static_cast<float>(clock.minutes)) {
      hands[0].value = static_cast<float>(clock.minutes);
      PlaceNeedle(kHandMinutes, hands[0], layout.clock);
      // More than a minute left is drawn on the minute dial; the last minute goes to the small
      // seconds dial below.
      if (clock.remaining_ms > 60000) BuildPie(kHandMinutes, 34.0f);
    }
    const float hour_value =
        static_cast<float>(clock.hours) + static_cast<float>(clock.minutes) / 60.0f;
    if (hands[1].value != hour_value) {
      hands[1].value = hour_value;
      PlaceNeedle(kHandHours, hands[1], layout.clock);
    }
    if (hands[2].value != static_cast<float>(clock.seconds)) {
      hands[2].value = static_cast<float>(clock.seconds);
      PlaceNeedle(kHandSeconds, hands[2], layout.clock);
      if (clock.remaining_ms <= 60000) BuildPie(kHandSeconds, 10.0f);
    }
  }

  S_hud_car_display& car = car_display;
  if (car.gear != car.gear_target) {
    const float step = 0.02f * static_cast<float>(dt);
    // Snapping inside one step stops the value from swinging about its target and makes the two
    // equal, which ends this work. One position of 11 rows takes 550 ms.
    if (std::fabs(car.gear_target - car.gear) <= step)
      car.gear = car.gear_target;
    else
      car.gear += car.gear < car.gear_target ? step : -step;
    S_screen_vertex* v = layout.gear_window.v;
    const float v0 = (car.gear + 91) / 256, v1 = (car.gear + 112) / 256;
    for (int i = 0; i < 6; ++i) {
      // Corners are told apart by comparing with v[0], which therefore has to be the upper left
      // one.
      const bool right = v[i].x > v[0].x, low = v[i].y > v[0].y;
      v[i].u = right ? 0.984375f : 0.8125f;
      v[i].v = low ? v1 : v0;
    }
  }

  const float fade_step = 2.0f * static_cast<float>(dt);
  // Two units per ms: a full fade takes about 128 ms.
  status.level_fade = IsShown(kHudLevelIcon) ? std::min(status.level_fade + fade_step, 255.0f)
                                             : std::max(status.level_fade - fade_step, 0.0f);

  TickTexts(dt);

  if (IsShown(kHudBlood)) {
    // Live marks are moved down in place, in order. kept never passes i, so no unread mark is
    // overwritten.
    int kept = 0;
    for (int i = 0; i < blood.count; ++i) {
      const float t = blood.timer_s[i] - s;
      if (t < 0) continue;
      blood.timer_s[kept] = t;
      std::copy(blood.v[i], blood.v[i] + 6, blood.v[kept]);
      if (t * 255.0f < 255.0f)
        for (S_screen_vertex& v : blood.v[kept]) v.color = WithAlpha(v.color, t * 255.0f);
      ++kept;
    }
    blood.count = kept;
    if (kept == 0) HideElements(kHudBlood);
  }

  if (fades.bars.remaining_ms != 0) {
    // StepFade leaves the colour alone when it ends, so full alpha is set here for a fade in.
    if (!StepFade(fades.bars, dt, true)) {
      if (fades.bars.in)
        fades.bars.colour |= 0xFF000000u;
      else
        HideElements(kHudCinemaBars);
    }
    for (S_screen_vertex& v : fades.bar_vertices) v.color = fades.bars.colour;
  }

  if (IsShown(kHudScreenFade) && fades.screen.remaining_ms != 0) {
    if (!StepFade(fades.screen, dt, true)) {
      if (fades.screen.in)
        fades.screen.colour |= 0xFF000000u;
      else
        HideElements(kHudScreenFade);
    }
  }

  if (IsShown(kHudStartLights)) {
    for (int i = 0; i < 2; ++i) {
      if (race.light_blend[i] <= 0) continue;
      // A full blend lasts about 1.67 seconds, after which the slot is marked as having no light.
      race.light_blend[i] -= 0.6f * s;
      if (race.light_blend[i] < 0) {
        race.light_blend[i] = 0;
        race.light_state[i] = 255;
      }
    }
  }
}
