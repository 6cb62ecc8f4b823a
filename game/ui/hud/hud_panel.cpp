// The status panel at the bottom left: a row of icon and number for the
// player, the ammunition beside it, and a row for each wingman shown, the
// rows closing up over hidden wingmen. Icons come from the interface atlas,
// numbers from the digit strip, each in one indexed draw.
#include <algorithm>

#include "game/ui/hud.h"
#include "game/ui/hud/hud_paint.h"
#include "platform/ygraph.h"

namespace hp = hud_paint;

namespace {

constexpr float kRowStep = 26.0f;
constexpr float kIconTop = 568.0f, kNumberTop = 572.0f, kAmmoNumberTop = 571.0f;
constexpr float kDigitWidth = 11.0f, kDigitHeight = 16.0f;
constexpr float kOnesX = 42.0f, kSpareOnesX = 112.0f;
// Steps to the next digit on the left: after a digit 1 the step is narrower.
constexpr float kRowStepFactor = 0.9f, kRowStepAfterOne = 0.5f;
constexpr float kAmmoStepFactor = 0.8f, kAmmoStepAfterOne = 0.45f;
constexpr float kDigitV1 = 0.9921875f;
constexpr float kSlashU0 = 0.859375f, kSlashU1 = 0.9453125f;

hp::S_uv PanelDigitUv(int d) {
  const float u0 = kDigitWidth * static_cast<float>(d) / 128.0f;
  return {u0, 0, u0 + kDigitWidth / 128.0f, kDigitV1};
}

}  // namespace

int C_hud::StatusPanelRows() const {
  int rows = 1;
  for (int n = 0; n < 4; ++n)
    if (show_flags & (kHudWingman0 << n)) ++rows;
  return rows;
}

void C_hud::AddPanelIcon(int row, int icon) {
  if (panel.quads >= S_hud_panel_buffer::kMaxQuads) return;
  const float sx = layout.scale_x, sy = layout.scale_y;
  const float b = static_cast<float>(icon & 7);
  hp::Quad4(panel.v + 4 * panel.quads++, layout.offset_x + 7 * sx,
            (kIconTop - kRowStep * static_cast<float>(row)) * sy, 51 * sx, 23 * sy, hp::kWhite,
            {0, (73 + 23 * b) / 256, 0.796875f, (96 + 23 * b) / 256});
}

void C_hud::AddAmmoIcon() {
  if (panel.quads >= S_hud_panel_buffer::kMaxQuads) return;
  const float sx = layout.scale_x, sy = layout.scale_y;
  hp::Quad4(panel.v + 4 * panel.quads++, layout.offset_x + 62 * sx, kIconTop * sy, 65 * sx, 23 * sy,
            hp::kWhite, {0, 0.00390625f, 0.984375f, 0.09375f});
}

namespace {

// The lowest one to three decimal digits of a value, right to left from x
// (units); returns where the next glyph on the left goes. A negative value
// shows as 0.
float AddPanelDigits(C_hud& hud, S_hud_panel_buffer& panel, float x, float y, int32_t value,
                     float step, float step_after_one) {
  const S_hud_layout& l = hud.layout;
  int32_t v = std::max(value, 0);
  const int count = 1 + (v >= 10) + (v >= 100);
  for (int i = 0; i < count; ++i) {
    const int d = v % 10;
    v /= 10;
    if (panel.quads < S_hud_panel_buffer::kMaxQuads)
      hp::Quad4(panel.v + 4 * panel.quads++, l.offset_x + x * l.scale_x, y * l.scale_y,
                kDigitWidth * l.scale_x, kDigitHeight * l.scale_y, hp::kWhite, PanelDigitUv(d));
    x -= kDigitWidth * (d == 1 ? step_after_one : step);
  }
  return x;
}

}  // namespace

void C_hud::AddPanelNumber(int row, int32_t value) {
  AddPanelDigits(*this, panel, kOnesX, kNumberTop - kRowStep * static_cast<float>(row), value,
                 kRowStepFactor, kRowStepAfterOne);
}

void C_hud::AddAmmoNumbers(int32_t loaded, int32_t spare) {
  const float y = kAmmoNumberTop;
  float x = AddPanelDigits(*this, panel, kSpareOnesX, y, spare, kAmmoStepFactor, kAmmoStepAfterOne);
  if (panel.quads < S_hud_panel_buffer::kMaxQuads)
    hp::Quad4(panel.v + 4 * panel.quads++, layout.offset_x + x * layout.scale_x, y * layout.scale_y,
              kDigitWidth * layout.scale_x, kDigitHeight * layout.scale_y, hp::kWhite,
              {kSlashU0, 0, kSlashU1, kDigitV1});
  x -= kDigitWidth * kAmmoStepFactor;
  AddPanelDigits(*this, panel, x, y, loaded, kAmmoStepFactor, kAmmoStepAfterOne);
}

void C_hud::DrawStatusPanel() {
  const bool ammo = IsShown(kHudAmmo);
  auto flush = [&](Y3D_texture* texture) {
    if (panel.quads > 0 && g_ygraph) {
      g_ygraph->SetTexture(texture);
      g_ygraph->DrawIndexedPrimitives(kPrimTriangleList, 6 * panel.quads, HudQuadIndices(),
                                      2 * panel.quads, panel.v, kVertexScreen);
    }
    panel.quads = 0;
  };
  panel.quads = 0;
  AddPanelIcon(0, 0);
  if (ammo) AddAmmoIcon();
  for (int n = 0, row = 1; n < 4; ++n)
    if (show_flags & (kHudWingman0 << n)) AddPanelIcon(row++, status.wingman_state[n]);
  flush(textures.interface);

  AddPanelNumber(0, status.health);
  if (ammo) AddAmmoNumbers(status.ammo_loaded, status.ammo_spare);
  for (int n = 0, row = 1; n < 4; ++n)
    if (show_flags & (kHudWingman0 << n)) AddPanelNumber(row++, status.wingman_health[n]);
  flush(textures.numbers);
}
