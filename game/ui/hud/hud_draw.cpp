// C_hud::Draw: the whole HUD over the picture, once per rendered frame, in a
// fixed order: overlay, cinema bars, blood, scope, the mission elements
// (hidden in menu mode), objectives, radar and map, logo, screen fade,
// subtitles and the timed texts. The status panel is in hud_panel.cpp, the
// radar, compass and map window in hud_radar.cpp.
#include <algorithm>
#include <climits>
#include <string>

#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/presentation/camera_modes.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/ui/hud/hud_paint.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/ygraph.h"

namespace hp = hud_paint;

namespace {

// Render state 3 of the driver: 0 while the HUD draws, 1 after it.
constexpr uint32_t kHudDriverState = 3;
constexpr int32_t kHudBlendMode = 0;
constexpr int32_t kPieRenderMode = 3;

constexpr uint32_t kOverlayGap = 2;  // the overlay and fades reach past the edges

// The police symbols of "0textura.tga": size in units (both scaled by sx)
// and texture rectangle.
struct S_police_symbol {
  float w, h;
  hp::S_uv uv;
};
constexpr S_police_symbol kPoliceSymbols[4] = {
    {79, 70, {0.1875f, 0.58203125f, 0.8046875f, 0.85546875f}},
    {117, 59, {0.0f, 0.0f, 0.9140625f, 0.23046875f}},
    {64, 71, {0.0f, 0.23828125f, 0.5f, 0.515625f}},
    {58, 77, {0.5078125f, 0.2421875f, 0.9609375f, 0.54296875f}},
};

// The odometer cells show a window of the dial texture's digit column once
// the car's distance is known.
constexpr float kOdometerU0 = kHudOdometerU0, kOdometerU1 = kHudOdometerU1;
// Rows of a 256-row texture that one odometer cell shows: 12 / 256 = 0.046875 of its height.
constexpr float kOdometerCell = 12.0f;

// Crosshair measures in layout units, scaled by scale_x when drawn. At a spread of 1.0 each arm
// starts 4 units from the centre and ends at 14.
constexpr float kArmLength = 10.0f;
constexpr float kCrosshairGapFactor = 4.0f;

// ARGB. The alpha 0xDF is the one DrawProgressBar gives the right end as well, so along the bar
// just the red changes.
constexpr uint32_t kBarLeftColour = 0xDF3F0000u;

// Lines centred on the screen (on the left screen in the dual mode).
float HudTextCentre(const S_hud_layout& l) {
  return g_screen_mode == 1 ? l.wrap_width / 2 : l.width / 2;
}

}  // namespace

// Takes the frame of the mission's camera first and falls back to the scene's own camera when
// there is no mission or its camera has no frame. With neither, the view keeps its default camera
// fields; mode_flags keeps its default too when the camera's mode is not found.
S_hud_view C_hud::CurrentView() {
  S_hud_view view;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  Y3D_frame* frame = nullptr;
  if (mission) {
    const C_game_camera* camera = mission->GetCamera();
    frame = camera->GetFrame();
    view.car = camera->links.car;
    if (const S_camera_mode* mode = FindCameraMode(camera->GetMode()))
      view.mode_flags = mode->flags;
  }
  if (!frame && g_game && g_game->GetScene()) frame = g_game->GetScene()->GetCamera();
  if (frame) {
    view.has_camera = true;
    view.camera = frame->GetWorldMatrix();
  }
  return view;
}

void C_hud::Draw() { Draw(CurrentView()); }

// Nearly every element has its own bit in show_flags, tested here or inside its draw method. The
// score, the level icon, the console and the timed texts have none: they appear by their values
// alone. NoteDrawn repeats these conditions for the log, so a change to one of them belongs there
// too.
void C_hud::Draw(const S_hud_view& view) {
  if (!g_ygraph) return;
  const S_hud_layout& l = layout;
  const float sx = l.scale_x, sy = l.scale_y, ox = l.offset_x;
  g_ygraph->SetRenderMode(kHudBlendMode, 1);
  // Set back to 1 on the last line. The one early return comes before this point; a return added
  // further down would leave the driver in its HUD state.
  if (g_y3d_driver) g_y3d_driver->SetState(kHudDriverState, 0);

  // An opaque overlay is drawn even at alpha 0, because its picture is then painted at full
  // strength whatever the alpha.
  if (fades.overlay_alpha > 0 || fades.overlay_opaque) DrawOverlay();
  if (IsShown(kHudCinemaBars)) hp::Triangles(nullptr, fades.bar_vertices, 4);
  // Each blood entry is one quad of six vertices and the entries lie one after another, so the
  // whole array goes out in a single call with two triangles per entry.
  if (IsShown(kHudBlood) && blood.count > 0)
    hp::Triangles(textures.blood, &blood.v[0][0], 2 * blood.count);
  if (IsShown(kHudSniperScope)) DrawScope();

  // Objectives and subtitles ask for the menu bit alone, so kHudHideMission clears the mission
  // elements and leaves those two on screen.
  const bool menu = IsShown(kHudMenuMode);
  const bool mission_shown = !IsShown(kHudMenuMode | kHudHideMission);
  if (mission_shown) {
    if (IsShown(kHudPoliceSymbol)) DrawPoliceSymbol();
    if (IsShown(kHudCrosshair) && !(view.mode_flags & kCameraScripted)) DrawCrosshair(view);
    if (IsShown(kHudTimer)) DrawClock();
    if (IsShown(kHudDashboard)) DrawDashboard();
    if (IsShown(kHudCarDamage)) DrawDamageBar();
    // INT_MAX stands for "no score"; ResetValues and GameDone set it.
    if (score != INT_MAX)
      DrawText(score_text, ox + 760 * sx, 20 * sy, 20 * sx, 40 * sy, hp::kWhite, kTextRight, 1);
    // The level icon and the console stand on top of the status panel and move up 26 units for
    // each of its rows. With two rows the icon is at y = 552 - 52 = 500; with the panel hidden
    // rows is 0 and both drop to the bottom.
    const int rows = IsShown(kHudStatusPanel) ? StatusPanelRows() : 0;
    if (IsShown(kHudStatusPanel)) DrawStatusPanel();
    if (status.level_fade > 0) {
      S_screen_vertex q[6];
      hp::Quad6(q, ox + 9 * sx, (552.0f - 26.0f * static_cast<float>(rows)) * sy, 33 * sx, 33 * sy,
                hp::WithAlphaByte(hp::kWhite, status.level_fade),
                {0.00390625f, 0.44140625f, 0.1328125f, 0.5703125f});
      hp::Triangles(textures.interface, q, 2);
    }
    if (hud_texts.console_count > 0) DrawConsole(rows);
    if (IsShown(kHudActionBar))
      DrawProgressBar(ox + 250 * sx, 500 * sy, 300 * sx, 10 * sy, status.action_progress);
    if (IsShown(kHudAirplaneDamage))
      DrawProgressBar(ox + 350 * sx, 20 * sy, 100 * sx, 8 * sy, status.airplane_damage);
  }
  if (!menu && IsShown(kHudObjectives)) DrawObjectives();
  if (mission_shown) {
    if (IsShown(kHudRadar)) DrawRadar(view);
    // The bit alone is not enough: without a target there is no direction to show.
    if (IsShown(kHudCompass) && status.compass_target) DrawCompass(view);
    if (IsShown(kHudMapWindow) && map_enabled) DrawMapWindow(view);
    if (IsShown(kHudStartLights)) DrawStartLights();
    if (IsShown(kHudRaceTexts))
      for (int k = 1; k <= 5; ++k)
        DrawText(race.texts[k - 1], ox + 780 * sx, 30.0f * static_cast<float>(k) * sy, 10, 30 * sy,
                 hp::kWhite, kTextRight, 1);
    if (IsShown(kHudCentreMessage))
      DrawTextLines(hud_texts.centre, ox + 390 * sx, 150 * sy, 20, 30 * sy,
                    hp::WithAlphaByte(hp::kWhite, hud_texts.centre_s * 255.0f), 0x22, 0);
    if (IsShown(kHudWrongWay)) {
      S_screen_vertex q[6];
      // White at alpha 0x7F, so the picture shows half transparent.
      hp::Quad6(q, ox + 272 * sx, 100 * sy, 256 * sx, 128 * sy, 0x7FFFFFFFu);
      hp::Triangles(textures.race_wrong, q, 2);
    }
  }
  // Everything but the bare menu word brings the logo (no left offset).
  if ((show_flags & ~kHudMenuMode) != 0 && textures.logo) {
    S_screen_vertex q[6];
    hp::Quad6(q, 687 * sx, 20 * sy, 93 * sx, 128 * sy, hp::kWhite);
    hp::Triangles(textures.logo, q, 2);
  }
  if (IsShown(kHudScreenFade)) {
    S_screen_vertex q[6];
    // One pixel larger than the screen each way, so that no uncovered line is left at the right or
    // bottom edge.
    hp::Quad6(q, 0, 0, l.width + 1, l.height + 1, fades.screen.colour);
    hp::Triangles(nullptr, q, 2);
  }
  bool subtitles = false;
  // Profile switch 3 turns the subtitles off while the messages stay in their list. The result is
  // true when at least one line was past its delay, which keeps NoteDrawn from counting messages
  // that are still waiting.
  if (!menu && !hud_texts.messages.empty() && g_profile.Options().switches[3])
    subtitles = DrawSubtitles();
  DrawTimedTexts();
  NoteDrawn(mission_shown, !menu, subtitles);
  if (g_y3d_driver) g_y3d_driver->SetState(kHudDriverState, 1);
}

// An opaque overlay takes two layers, the picture in plain white and then the tint as a flat
// colour over it, so overlay_alpha sets how far the tint covers the picture. Otherwise one quad
// carries both, and overlay_alpha fades the picture itself.
void C_hud::DrawOverlay() {
  const float ox = layout.offset_x, gap = kOverlayGap;
  const uint32_t tint = hp::WithAlphaByte(fades.overlay_tint, fades.overlay_alpha * 255.0f);
  // With offset 0 and a wrap width of 800, x is -2 and w is 805, so the quad runs from -2 to 803.
  const float x = ox - gap, w = layout.wrap_width + 2 * gap + 1, h = layout.height + 2 * gap + 1;
  S_screen_vertex q[6];
  if (fades.overlay_opaque) {
    hp::Quad6(q, x, -gap, w, h, hp::kWhite);
    hp::Triangles(fades.overlay, q, 2);
    hp::Quad6(q, x, -gap, w, h, tint);
    hp::Triangles(nullptr, q, 2);
    return;
  }
  hp::Quad6(q, x, -gap, w, h, tint);
  hp::Triangles(fades.overlay, q, 2);
}

void C_hud::DrawScope() {
  if (!textures.sight) return;
  const float w = layout.width, h = layout.height;
  // The top edge runs straight across at y = -2 like the other edges.
  S_screen_vertex q[6];
  // Takes the middle three quarters of the picture's height, 0.125 to 0.875, across its full
  // width.
  hp::Quad6(q, -2, -2, w + 5, h + 5, hp::kWhite, {0, 0.125f, 1, 0.875f});
  hp::Triangles(textures.sight, q, 2);
  const float t = 1.5f * layout.scale_y;
  S_screen_vertex bars[18];
  // Three black bars lead to the centre from the left, the right and below; there is none above.
  // On a screen 800 wide the left one covers x 1..240 and the right one 560..798. Each is 2t
  // thick, that is 3 layout units.
  hp::Quad6(bars, 1, h / 2 - t, 0.3f * w - 1, 2 * t, hp::kBlack);
  hp::Quad6(bars + 6, 0.7f * w, h / 2 - t, 0.3f * w - 2, 2 * t, hp::kBlack);
  hp::Quad6(bars + 12, w / 2 - t, h / 2, 2 * t, h / 2 - 2, hp::kBlack);
  hp::Triangles(nullptr, bars, 6);
}

void C_hud::DrawPoliceSymbol() {
  // Symbol 0, the value after a reset, means none; 1..4 pick the table's entries 0..3.
  if (police.symbol < 1 || police.symbol > 4) return;
  const float sx = layout.scale_x, sy = layout.scale_y;
  const S_police_symbol& s = kPoliceSymbols[police.symbol - 1];
  const float w = s.w * sx, h = s.h * sx;
  S_screen_vertex q[6];
  hp::Quad6(q, (layout.width - w) / 2, 0.02f * layout.height, w, h, police.colour, s.uv);
  hp::Triangles(textures.textura, q, 2);
  // Reached with a valid symbol alone, so the bar's bit has no effect without a symbol above it.
  if (!IsShown(kHudPoliceBar)) return;
  // Frame then fill, at a place of their own (no left offset).
  const float f = 0.95f * std::clamp(police.progress, 0.0f, 1.0f) + 0.03f;
  S_screen_vertex bar[12];
  hp::Quad6(bar, 336 * sx, 92 * sy, 128 * sx, 16 * sy, hp::kWhite,
            {0, 0.93359375f, 0.9921875f, 0.99609375f});
  // The width and the right texture edge shrink by the same f, so the picture is cut off and not
  // squeezed. Progress 0.5 gives f = 0.475 + 0.03 = 0.505, a fill of 64.64 of the 128 units; f
  // runs from 0.03 to 0.98.
  hp::Quad6(bar + 6, 336 * sx, 92 * sy, 128 * sx * f, 16 * sy, hp::kWhite,
            {0, 0.8671875f, f * 127.0f / 128.0f, 0.9296875f});
  hp::Triangles(textures.textura, bar, 4);
}

void C_hud::DrawCrosshair(const S_hud_view&) {
  const float sx = layout.scale_x;
  const float cx = layout.crosshair.x, cy = layout.crosshair.y;
  const float g = status.crosshair_spread * kCrosshairGapFactor * sx, arm = kArmLength * sx;
  const uint32_t style = g_profile.Options().hud_value;
  // Room for five lines of two points, the most that a style draws: four arms and the dot of style
  // 2.
  S_screen_vertex v[10];
  int lines = 0;
  auto line = [&](float x0, float y0, float x1, float y1) {
    v[2 * lines] = hp::Vert(x0, y0, hp::kWhite);
    v[2 * lines + 1] = hp::Vert(x1, y1, hp::kWhite);
    ++lines;
  };
  if (style != 1) {
    line(cx - g - arm, cy, cx - g, cy);
    line(cx + g, cy, cx + g + arm, cy);
    line(cx, cy - g - arm, cx, cy - g);
    line(cx, cy + g, cx, cy + g + arm);
  }
  // Style 1 is the dot alone, style 2 the dot with the arms, any other value the arms alone. The
  // dot is a diagonal line one pixel long.
  if (style == 1 || style == 2) line(cx, cy, cx + 1, cy + 1);
  hp::Lines(v, lines);
}

void C_hud::DrawClock() {
  hp::Triangles(textures.dial, layout.clock_face.v, 2);
  S_screen_vertex hands[18];
  for (int i = 0; i < 3; ++i) std::copy(clock.hands[i].v, clock.hands[i].v + 6, hands + 6 * i);
  hp::Triangles(nullptr, hands, 6);
  // A fan of n points makes n - 2 triangles, so fewer than three points would give a count of zero
  // or less. The pie also goes away once the time has run out.
  if (clock.pie_count < 3 || clock.remaining_ms <= 0) return;
  // Render mode 3 is needed for the fan alone, so its old value is put back afterwards for the
  // elements that follow.
  const int32_t saved = g_ygraph->GetRenderMode(kPieRenderMode);
  g_ygraph->SetRenderMode(kPieRenderMode, 1);
  g_ygraph->SetTexture(nullptr);
  g_ygraph->DrawPrimitives(kPrimTriangleFan, clock.pie_count - 2, clock.pie, kVertexScreen);
  g_ygraph->SetRenderMode(kPieRenderMode, saved);
}

void C_hud::DrawDashboard() {
  const S_hud_layout& l = layout;
  const float sx = l.scale_x, sy = l.scale_y;
  // Exactly full when the lamp is lit: two faces, five odometer cells and the lamp make eight
  // quads. Another add needs a larger array.
  S_screen_vertex quads[8 * 6];
  int n = 0;
  auto add = [&](const S_hud_quad& q) { std::copy(q.v, q.v + 6, quads + 6 * n++); };
  add(l.speedometer_face);
  add(l.engine_face);
  for (int i = 0; i < 5; ++i) {
    // Taken before add moves n on, so it points at the cell about to be copied.
    S_screen_vertex* cell = quads + 6 * n;
    add(l.odometer[i]);
    // Until the distance is known the cell keeps the texture coordinates the layout gave it.
    if (!car_display.odometer_set) continue;
    // Offsets count texture rows: offset 24 shows rows 24 to 36, v from 0.09375 to 0.140625.
    const float v0 = car_display.odometer_offset[i] / 256.0f;
    const float v1 = (car_display.odometer_offset[i] + kOdometerCell) / 256.0f;
    // Finds each vertex's corner by comparing it with vertex 0, which must therefore be the top
    // left one; the order of the other five does not matter.
    for (int k = 0; k < 6; ++k) {
      cell[k].u = cell[k].x > cell[0].x ? kOdometerU1 : kOdometerU0;
      cell[k].v = cell[k].y > cell[0].y ? v1 : v0;
    }
  }
  if (IsShown(kHudDashboardLamp)) add(l.lamp);
  // All quads so far share the dial texture and go out in one call; the gear window uses another
  // texture and needs its own.
  hp::Triangles(textures.dial, quads, 2 * n);
  hp::Triangles(textures.interface, l.gear_window.v, 2);
  S_screen_vertex needles[18];
  for (int i = 0; i < 3; ++i)
    std::copy(car_display.needles[i].v, car_display.needles[i].v + 6, needles + 6 * i);
  hp::Triangles(nullptr, needles, 6);
  S_screen_vertex q[6];
  // The texture holds two pictures side by side, the automatic gearbox in the left half and the
  // manual one in the right.
  const hp::S_uv gearbox =
      car_display.automatic ? hp::S_uv{0, 0, 0.5f, 1} : hp::S_uv{0.5f, 0, 1, 1};
  hp::Quad6(q, l.right - 42 * sx, l.bottom - 42 * sy, 32 * sx, 32 * sy, hp::kWhite, gearbox);
  hp::Triangles(textures.dial_companion, q, 2);
  if (car_display.low_level && car_display.blink_s < 0.25f) {
    hp::Quad6(q, l.right - 132 * sx, l.bottom - 41 * sy, 16 * sx, 16 * sy, hp::kWhite);
    hp::Triangles(textures.benal, q, 2);
  }
}

void C_hud::DrawDamageBar() {
  const S_hud_layout& l = layout;
  const float sx = l.scale_x, sy = l.scale_y;
  const float x = (l.offset_x + l.right) / 2 - 32 * sx, y = l.bottom - 32 * sy;
  // No damage still shows 3 % of the fill and full damage stops at 98 %. The clamp keeps a value
  // outside 0..1 from running the fill past its frame.
  const float f = 0.95f * std::clamp(car_display.damage, 0.0f, 1.0f) + 0.03f;
  S_screen_vertex q[12];
  hp::Quad6(q, x, y, 63 * sx, 23 * sy, hp::kWhite, {0, 0.1875f, 0.984375f, 0.28125f});
  hp::Quad6(q + 6, x, y, 63 * sx * f, 23 * sy, hp::kWhite,
            {0, 0.09375f, f * 63.0f / 64.0f, 0.1875f});
  hp::Triangles(textures.interface, q, 4);
}

void C_hud::DrawConsole(int rows) {
  const float sx = layout.scale_x, sy = layout.scale_y;
  const S_hud_texts& t = hud_texts;
  // Starts high enough for the last line to land at 531 units above an empty panel. With two panel
  // rows and three lines the first is at 547 - 52 - 48 = 447, the others at 463 and 479.
  float y =
      (547.0f - 26.0f * static_cast<float>(rows) - 16.0f * static_cast<float>(t.console_count)) *
      sy;
  for (int k = 0; k < t.console_count; ++k, y += 16 * sy) {
    // The five lines form a ring read from the oldest on: start 3 with four lines visits slots 3,
    // 4, 0 and 1.
    const S_console_line& line = t.console[(t.console_start + k) % 5];
    // Full strength until the last second, then fading with the time left: 0.5 s gives alpha 127.
    DrawText(line.text, layout.offset_x + 9 * sx, y, 10, 20 * sy,
             hp::WithAlphaByte(line.colour, std::min(line.time_s * 255.0f, 255.0f)), 0, 3);
  }
}

void C_hud::DrawProgressBar(float x, float y, float w, float h, float value) {
  // The last point repeats the first, so four joined lines close the frame around the bar.
  const S_screen_vertex outline[5] = {
      hp::Vert(x - 2, y - 2, hp::kWhite), hp::Vert(x + w + 1, y - 2, hp::kWhite),
      hp::Vert(x + w + 1, y + h + 1, hp::kWhite), hp::Vert(x - 2, y + h + 1, hp::kWhite),
      hp::Vert(x - 2, y - 2, hp::kWhite)};
  hp::Lines(outline, 4, true);
  const float f = std::clamp(value, 0.0f, 1.0f);
  // The right end grows redder with the value: 0.5 gives 127, colour 0xDF7F0000. The clamp matters
  // here, since a value above 1 would carry out of the red byte into the alpha.
  const uint32_t right = 0xDF000000u | (static_cast<uint32_t>(f * 255.0f) << 16);
  S_screen_vertex q[6];
  hp::Quad6(q, x, y, w * f, h, kBarLeftColour);
  // Vertices 1, 3 and 4 are the right-hand corners in Quad6's order; the other three keep the left
  // colour.
  q[1].color = q[3].color = q[4].color = right;
  hp::Triangles(nullptr, q, 2);
}

void C_hud::DrawObjectives() {
  std::vector<S_hud_text_line>& lines = hud_texts.objectives;
  // Drawing changes state here: an empty list switches the element off. The return also keeps n -
  // 1 below, which is unsigned, from wrapping round.
  if (lines.empty()) {
    HideElements(kHudObjectives);
    return;
  }
  const float sy = layout.scale_y, c = HudTextCentre(layout);
  const size_t n = lines.size();
  // Comes to 212 - 11n units, which centres the block of 22-unit lines on y = 212: one line starts
  // at 201, three start at 179.
  float y = (190.0f + 11.0f * static_cast<float>(n)) * sy - 22.0f * sy * static_cast<float>(n - 1);
  for (const S_hud_text_line& line : lines) {
    if (line.delay_ms == 0) {
      // The last 256 ms serve directly as the alpha: 100 ms left gives alpha 100.
      const float alpha = line.remaining_ms < 256 ? static_cast<float>(line.remaining_ms) : 255.0f;
      DrawText(line.start, c - 10, y, 20, 22 * sy, hp::WithAlphaByte(hp::kWhite, alpha),
               kTextCentre, 0, line.end);
    }
    // Lines still waiting for their delay take up their row too, so the others do not jump when
    // one appears.
    y += 22 * sy;
  }
}

void C_hud::DrawStartLights() {
  const float sx = layout.scale_x, sy = layout.scale_y;
  for (int i = 0; i < 2; ++i) {
    const uint8_t state = race.light_state[i];
    // A state of 10 or more means this light is not shown.
    if (state >= 10) continue;
    const float blend = race.light_blend[i];
    // The blend drives size and alpha together, so a light grows from its top centre as it
    // appears: 0.5 gives a quad 128 units wide at about half alpha.
    const float w = 256 * sx * blend, h = 256 * sy * blend;
    // The texture is a 2 x 2 grid: bit 0 of the state picks the column, bit 1 the row. State 2
    // gives u0 = 0, v0 = 0.5, the lower left picture.
    const float u0 = static_cast<float>(state & 1) * 0.5f;
    const float v0 = static_cast<float>((state & 2) / 2) * 0.5f;
    S_screen_vertex q[6];
    hp::Quad6(q, layout.offset_x + 400 * sx - w / 2, 20 * sy, w, h,
              hp::WithAlphaByte(hp::kWhite, blend * 255.0f), {u0, v0, u0 + 0.5f, v0 + 0.5f});
    hp::Triangles(textures.race_start, q, 2);
  }
}

bool C_hud::DrawSubtitles() {
  const float sy = layout.scale_y, c = HudTextCentre(layout);
  float y = 550 * sy;
  bool drawn = false;
  const std::vector<S_hud_text_line>& lines = hud_texts.messages;
  // Goes from the last line back to the first, upwards from y = 550, so the newest stands at the
  // bottom and the one before it at 528. Unlike in DrawObjectives, a waiting line takes no row.
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].delay_ms != 0) continue;
    DrawText(lines[i].start, c - 10, y, 20, 22 * sy, hp::kWhite, kTextCentre, 0, lines[i].end);
    y -= 22 * sy;
    drawn = true;
  }
  return drawn;
}

void C_hud::DrawTimedTexts() {
  const float sx = layout.scale_x, sy = layout.scale_y;
  for (const S_timed_text& t : hud_texts.timed) {
    // Fades in over the first second and out over the last, by whichever time is shorter: age 0.25
    // s with 3 s left gives alpha 63.
    const float alpha = std::min(std::min(t.age_s, t.remaining_s) * 255.0f, 255.0f);
    DrawText(t.start, layout.offset_x + t.x * sx, t.y * sy, 0, t.size * sy,
             hp::WithAlphaByte(hp::kWhite, alpha), 0, 0, t.end);
  }
}

void C_hud::NoteDrawn(bool mission_shown, bool texts_shown, bool subtitles) {
  // The mission elements: hidden together by the menu bits.
  constexpr uint32_t kMissionGroup = kHudDashboard | kHudStatusPanel | kHudTimer | kHudPoliceBar |
                                     kHudCrosshair | kHudCompass | kHudActionBar | kHudMapWindow |
                                     kHudCarDamage | kHudAirplaneDamage | kHudRadar |
                                     kHudRaceTexts | kHudStartLights | kHudCentreMessage |
                                     kHudWrongWay | kHudPoliceSymbol | kHudAmmo | 0xF0000000u;
  // The message bit is dropped here and put back below when subtitles were really drawn, because
  // the bit by itself does not tell.
  uint32_t drawn =
      show_flags & ~(kHudMenuMode | kHudHideMission | kHudMessages | kHudLevelIcon | 0x400u);
  if (!mission_shown) drawn &= ~kMissionGroup;
  if (!texts_shown) drawn &= ~kHudObjectives;
  if (!map_enabled) drawn &= ~kHudMapWindow;
  if (!status.compass_target) drawn &= ~kHudCompass;
  if (subtitles) drawn |= kHudMessages;
  // Gathered over all frames until GameDone logs and clears it, so an element shown for one frame
  // is still named.
  ++draw_stats.frames;
  draw_stats.shown |= drawn;
  if (!hud_texts.timed.empty()) draw_stats.timed_texts = 1;
}

std::string C_hud::DrawnElements() const {
  static const struct {
    uint32_t bit;
    const char* name;
  } kNames[] = {{kHudDashboard, "dashboard"},
                {kHudStatusPanel, "status panel"},
                {kHudAmmo, "ammunition"},
                {kHudTimer, "clock"},
                {kHudCrosshair, "crosshair"},
                {kHudMessages, "subtitles"},
                {kHudObjectives, "objectives"},
                {kHudCompass, "compass"},
                {kHudRadar, "radar"},
                {kHudMapWindow, "map"},
                {kHudCarDamage, "car damage"},
                {kHudActionBar, "action bar"},
                {kHudAirplaneDamage, "airplane damage"},
                {kHudPoliceSymbol, "police symbol"},
                {kHudPoliceBar, "police bar"},
                {kHudCinemaBars, "cinema bars"},
                {kHudScreenFade, "screen fade"},
                {kHudSniperScope, "scope"},
                {kHudBlood, "blood"},
                {kHudRaceTexts, "race texts"},
                {kHudStartLights, "start lights"},
                {kHudCentreMessage, "centre message"},
                {kHudWrongWay, "wrong way"},
                {0xF0000000u, "wingmen"}};
  std::string out;
  // The order of the table is the order in the log. The last entry covers four bits, and any one
  // of them yields the single word.
  for (const auto& n : kNames) {
    if (!(draw_stats.shown & n.bit)) continue;
    if (!out.empty()) out += ", ";
    out += n.name;
  }
  // Timed texts have no bit in show_flags, so they are kept in a field of their own.
  if (draw_stats.timed_texts) out += out.empty() ? "timed texts" : ", timed texts";
  return out.empty() ? "nothing" : out;
}
