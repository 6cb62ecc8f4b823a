/*
 * Shows the loading screen: a picture and text for the mission, and a bar that moves in two
 * stretches. The constructor sets the menu scale, OnOpen looks up the mission's record and fills
 * the controls, and the two progress methods store a value and pass it to the bar. They do not
 * draw, so DrawFrame has to run for a new value to be seen.
 */
#include "game/ui/load_progress_screen.h"

#include <cstring>
#include <vector>

#include "game/framework/data_files.h"
#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/ygraph.h"

C_load_progress_screen* g_loading_screen = nullptr;

namespace {

constexpr int32_t kLoadNoteText = 718;
constexpr int32_t kLoadHidden[] = {1000, 2000, 3000};

bool SameNoCaseLoadDef(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// A name field of 32 bytes, terminated within it.
void ReadLoadDefName(ByteReader& in, char (&out)[32]) {
  in.Read(out, sizeof out);
  // A field filled to the end loses its last byte, so that the name comparison stops inside the
  // buffer.
  out[sizeof out - 1] = 0;
}

}  // namespace

bool FindLoadDefRecord(std::span<const uint8_t> bytes, const char* mission,
                       S_load_def_record& out) {
  if (!mission) return false;
  if (bytes.size() > kLoadDefMaxBytes) bytes = bytes.first(kLoadDefMaxBytes);
  const size_t count = bytes.size() / S_load_def_record::kSize;
  // The cap and the rounding down to whole records leave an incomplete last record out, so each
  // pass reads a full one. The first match wins.
  ByteReader in(bytes.first(count * S_load_def_record::kSize));
  for (size_t i = 0; i < count; ++i) {
    S_load_def_record r;
    ReadLoadDefName(in, r.mission);
    ReadLoadDefName(in, r.picture);
    r.text_id = in.S32();
    if (SameNoCaseLoadDef(r.mission, mission)) {
      out = r;
      return true;
    }
  }
  return false;
}

C_load_progress_screen::C_load_progress_screen(int32_t text, float first_share, const char* mission)
    : share(first_share), text_id(text), mission_name(mission ? mission : "") {
  const int32_t width = g_ygraph ? g_ygraph->GetScreenWidth() : 800;
  const int32_t height = g_ygraph ? g_ygraph->GetScreenHeight() : 600;
  // The menus are laid out 600 units high and 800, 1600 or 2400 wide, depending on the screen
  // mode. At 1024 by 768 in the 800-wide mode both factors are 1.28.
  const float across = g_screen_mode == 2 ? 2400.0f : g_screen_mode == 1 ? 1600.0f : 800.0f;
  g_menu_scale.x = static_cast<float>(width) / across;
  g_menu_scale.y = static_cast<float>(height) / 600.0f;
}

int32_t C_load_progress_screen::OnOpen() {
  if (text_id != 0) {
    SetControlTextId(kLoadExtraText, text_id);
    SetControlTextId(kLoadExtraNote, kLoadNoteText);
  }
  SetControlImage(kLoadBook, "loadbok.tga");
  SetControlImage(kLoadLogo, "kavra.tga");
  const char* wanted = mission_name.empty() ? (g_game ? g_game->GetMissionName().c_str() : nullptr)
                                            : mission_name.c_str();
  std::vector<uint8_t> bytes;
  S_load_def_record record;
  if (wanted && ReadDataFile(kLoadDefFile, bytes) && FindLoadDefRecord(bytes, wanted, record)) {
    SetControlImage(kLoadMissionPicture, record.picture);
    if (record.text_id != 0) SetControlTextId(kLoadMissionText, record.text_id);
  }
  for (int32_t id : kLoadHidden) ShowControl(id, false);
  SetControlFloat(kLoadBar, progress);
  return 0;
}

int32_t C_load_progress_screen::OnKey(int32_t key, uint32_t) {
  if (key == 1) CloseAll(-1, kLoadScreenEscape);
  return 0;
}

void C_load_progress_screen::SetPhaseProgress(float t) {
  progress = t * share;
  SetControlFloat(kLoadBar, progress);
}

void C_load_progress_screen::SetFinalProgress(float t) {
  // The final phase fills what share leaves: with a share of 0.25, a t of 0.5 gives 0.625 here and
  // 0.125 in SetPhaseProgress. The two ranges meet at share, so the bar does not jump between
  // them.
  progress = share + (1.0f - share) * t;
  SetControlFloat(kLoadBar, progress);
}

void C_load_progress_screen::DrawFrame() {
  YGraph* graph = g_ygraph;
  if (!graph) return;
  graph->SetFullScreen2D();
  graph->Clear(0, 1.0f, 3);
  graph->Begin2D();
  graph->SetRenderMode(0, 1);
  DrawControls(0xFFFFFFFFu);
  graph->End2D();
  graph->Flip();
}
