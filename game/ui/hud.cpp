// Least forms of the HUD's texts, values and drawing until they are built:
// the state words are kept, nothing draws.
#include "game/ui/hud.h"

void C_hud::AddIntroSubtitles(uint32_t, uint32_t) {}
void C_hud::AddMapMark(C_actor*, int32_t) {}
void C_hud::RemoveMapMark(C_actor*) {}
void C_hud::AddObjective(uint32_t) {}
void C_hud::ClearObjectives() {}
void C_hud::AddSubtitle(uint32_t) {}
void C_hud::ClearMessages() {}
void C_hud::Draw() {}
void C_hud::DrawMapScreen(int32_t) {}
void C_hud::FadeBars(bool, int32_t) {}
void C_hud::FadeScreen(bool out, int32_t, uint32_t) { faded_out = out ? 1 : 0; }
void C_hud::GetTimerInterval(int32_t* out_seconds) const {
  if (out_seconds) *out_seconds = timer_interval_ms / 1000;
}
void C_hud::GetTimerStart(int32_t* minutes, int32_t* seconds, int32_t* mode) const {
  if (minutes) *minutes = timer_start[0];
  if (seconds) *seconds = timer_start[1];
  if (mode) *mode = timer_start[2];
}
uint32_t C_hud::PopShowFlags() {
  if (show_stack.empty()) return show_flags;
  show_flags = show_stack.back();
  show_stack.pop_back();
  return show_flags;
}
void C_hud::MarkAllObjectives(int32_t) {}
void C_hud::ResetRaceLists() {}
void C_hud::SetAmmo(int32_t, int32_t) {}
void C_hud::SetCinemaBars(float) {}
void C_hud::SetCompassFrame(Y3D_frame*) {}
void C_hud::SetHandItem(float) {}
void C_hud::SetHealth(int32_t) {}
void C_hud::SetPoliceProgress(float) {}
void C_hud::SetPoliceSymbol(int32_t, float) {}
void C_hud::SetScore(int32_t value) { score = value; }
void C_hud::SetTimer(int32_t minutes, int32_t seconds, int32_t mode) {
  timer_start[0] = minutes;
  timer_start[1] = seconds;
  timer_start[2] = mode;
}
void C_hud::SetWingmanHealth(int32_t, int32_t) {}
void C_hud::SetWingmanIndicator(int32_t, int32_t) {}
void C_hud::ShowText(uint32_t, uint32_t) {}
