/*
 * The options menu: a hub that opens a sound, picture and detail page and a set of three controls
 * pages. On opening, a page copies the stored settings into its controls, and each command writes
 * the changed control straight back, so there is no confirm step. Sound, picture and control
 * settings live in the profile's options block, whereas detail levels and view settings belong to
 * the running game and are skipped without one. Selectors keep their value as a text id, and the
 * value is the offset from the first text.
 */
#include "game/ui/screens/options_screens.h"

#include "game/framework/profile.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_control.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

namespace {

// Texts of the selectors and switches.
constexpr int32_t kOptLevelFirstText = 261;      // .. 263: low, medium, high
constexpr int32_t kOptDensityFirstText = 281;    // .. 286: density indexes 0..5
constexpr int32_t kCtlCrosshairFirstText = 234;  // .. 236
constexpr int32_t kCtlCrosshairCount = 3;

// A switch of the controls pages: its texts off and on, and its byte of the
// options block's switches (offset 88 + index).
struct S_options_switch {
  int32_t id;
  int32_t text_off, text_on;
  int32_t index;
};
// The off text is not always the lower id (249 and 248 for the first switch), so both are listed
// and their order matters.
constexpr S_options_switch kOptionsSwitches[] = {
    {kCtlDoubleTap, 249, 248, 1},
    {kCtlInvertMouse, 255, 256, 2},
    {kCtlMilesPerHour, 348, 349, 0},
    {kCtlSubtitles, 229, 228, 3},
};

// Presets: the three levels, the density index and both slider positions.
struct S_options_preset {
  int32_t level;
  int32_t density_index;
  float slider;
};
// The slider position serves both view settings: 0.5 becomes 1.2 as the view range and 0.65 as the
// view scale. The highest preset uses the last density index, 5.
constexpr S_options_preset kOptionsPresets[] = {{0, 0, 0.0f}, {1, 2, 0.5f}, {2, 5, 1.0f}};

void ApplyGameViewOptions() {
  if (g_game) g_game->ApplyViewSettings();
}

// Null when no game is running; callers must test it before they touch the detail settings.
S_game_options* GameOptions() { return g_game ? &g_game->GetOptions() : nullptr; }

void RefreshMissionPlayers() {
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr) mission->RefreshPlayers();
}

// The volume and picture sliders from the block.
void ShowVolumeSliders(C_menu_screen& s, const S_profile_options& o) {
  s.SetControlFloat(kOptSoundVolume, o.sound_volume);
  s.SetControlFloat(kOptMusicVolume, o.music_volume);
  s.SetControlFloat(kOptVehicleVolume, o.vehicle_sound_level);
  s.SetControlFloat(kOptSpeechVolume, o.speech_volume);
  s.SetControlFloat(kOptGamma, o.gamma);
  s.SetControlFloat(kOptBlood, o.screen_values[0]);
}

}  // namespace

// Maps slider 0..1 to 0.4..2.0. The inverse below uses 0.625 = 1 / 1.6, so the two must be changed
// together or the slider would jump when the page is opened again.
float ViewRangeFromSlider(float slider) { return slider * 1.6f + 0.4f; }
float ViewRangeToSlider(float value) { return (value - 0.4f) * 0.625f; }
// Maps slider 0..1 to 0.3..1.0; the inverse multiplies by about 1 / 0.7.
float ViewScaleFromSlider(float slider) { return slider * 0.7f + 0.3f; }
float ViewScaleToSlider(float value) { return (value - 0.3f) * 1.4285715f; }

// ---- hub ----

int32_t C_options_hub_screen::OnCommand(int32_t command) {
  switch (command) {
    case kOptionsHubControls: PushScreen(new C_controls_options_screen(1), command); break;
    case kOptionsHubPicture: PushScreen(new C_options_screen, command); break;
    case kOptionsHubBack: Close(-1); break;
    default: break;
  }
  return 0;
}

// ---- sound, picture and detail ----

int32_t C_options_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  ShowVolumeSliders(*this, g_profile.Options());
  // Without a game these selectors and sliders keep whatever state the layout gives them.
  if (const S_game_options* o = GameOptions()) {
    SetControlFloat(kOptViewRange, ViewRangeToSlider(o->view_factor_a));
    SetControlFloat(kOptViewScale, ViewScaleToSlider(o->view_factor_b));
    const int32_t levels[] = {o->detail_level1, o->detail_level2, o->detail_level3};
    const int32_t ids[] = {kOptLevel1, kOptLevel2, kOptLevel3};
    for (int i = 0; i < 3; ++i) {
      SetControlRange(ids[i], kOptLevelFirstText, kOptLevelFirstText + 2);
      // Level 1 shows text 261 + 1 = 262. OnCommand subtracts the same base to read it back.
      SetControlTextId(ids[i], kOptLevelFirstText + levels[i]);
    }
    SetControlRange(kOptDensity, kOptDensityFirstText, kOptDensityFirstText + 5);
    SetControlTextId(kOptDensity, kOptDensityFirstText + o->GetDensityIndex());
  }
  SetFocusExact(kOptBack);
  return 0;
}

// The preset indexes the table unchecked and must be 0 to 2. The game's options are written only
// when a game exists, but the controls are updated either way.
void C_options_screen::SetPreset(int32_t preset) {
  const S_options_preset& p = kOptionsPresets[preset];
  if (S_game_options* o = GameOptions()) {
    o->SetLevel1(p.level);
    o->SetLevel2(p.level);
    o->SetLevel3(p.level);
    o->SetDensityIndex(p.density_index);
    o->SetFloat1(ViewRangeFromSlider(p.slider));
    o->SetFloat2(ViewScaleFromSlider(p.slider));
  }
  for (int32_t id : {kOptLevel1, kOptLevel2, kOptLevel3})
    SetControlTextId(id, kOptLevelFirstText + p.level);
  SetControlTextId(kOptDensity, kOptDensityFirstText + p.density_index);
  // The controls take the raw slider position, while the game's options above took the converted
  // values.
  SetControlFloat(kOptViewRange, p.slider);
  SetControlFloat(kOptViewScale, p.slider);
  // Applied once, after all six settings are in place.
  ApplyGameViewOptions();
}

int32_t C_options_screen::OnCommand(int32_t command) {
  C_profile& p = g_profile;
  S_profile_options& o = p.Options();
  S_game_options* game = GameOptions();
  switch (command) {
    case kOptGamma:
      o.gamma = GetControlFloat(command);
      p.ApplyOptions(kOptionsControls);
      break;
    case kOptSoundVolume:
      o.sound_volume = GetControlFloat(command);
      p.ApplyOptions(kOptionsSound);
      break;
    case kOptMusicVolume:
      o.music_volume = GetControlFloat(command);
      p.ApplyOptions(kOptionsMusic);
      break;
    case kOptVehicleVolume:
      o.vehicle_sound_level = GetControlFloat(command);
      p.ApplyOptions(kOptionsVehicleSound);
      break;
    case kOptSpeechVolume:
      // Read where the voices use it.
      o.speech_volume = GetControlFloat(command);
      p.ApplyOptions(0x40);
      break;
    case kOptReset:
      p.ResetOptions(kOptionsVolumes);
      // The sliders are filled again from the block once it has been reset. The reference o was
      // taken before the reset, so this relies on ResetOptions changing the block in place.
      ShowVolumeSliders(*this, o);
      // Detail settings are not part of the profile block, so the reset sets them through the
      // highest preset.
      SetPreset(2);
      p.ApplyOptions(kOptionsAll);
      ApplyGameViewOptions();
      RefreshMissionPlayers();
      dbgPrintf("C_options_screen: options reset to their defaults");
      break;
    case kOptBack: Close(-1); break;
    case kOptPresetLow:
    case kOptPresetMedium:
    case kOptPresetHigh:
      // The three preset ids must stay consecutive in the order low, medium, high, because their
      // offset is the table index.
      SetPreset(command - kOptPresetLow);
      dbgPrintf("C_options_screen: preset %d", static_cast<int>(command - kOptPresetLow));
      break;
    case kOptViewRange:
      if (game) game->SetFloat1(ViewRangeFromSlider(GetControlFloat(command)));
      ApplyGameViewOptions();
      break;
    case kOptViewScale:
      if (game) game->SetFloat2(ViewScaleFromSlider(GetControlFloat(command)));
      ApplyGameViewOptions();
      break;
    case kOptBlood:
      // The HUD reads it each time it would put a blood mark on the screen.
      o.screen_values[0] = GetControlFloat(command);
      break;
    case kOptLevel1:
    case kOptLevel2:
    case kOptLevel3: {
      // The selector has already moved to its new text: 263 - 261 = level 2.
      const int32_t level = GetControlTextId(command) - kOptLevelFirstText;
      if (game) {
        if (command == kOptLevel1) game->SetLevel1(level);
        if (command == kOptLevel2) game->SetLevel2(level);
        if (command == kOptLevel3) game->SetLevel3(level);
      }
      ApplyGameViewOptions();
      break;
    }
    case kOptDensity:
      if (game) game->SetDensityIndex(GetControlTextId(command) - kOptDensityFirstText);
      ApplyGameViewOptions();
      break;
    default: break;
  }
  return 0;
}

// ---- controls pages ----

const char* C_controls_options_screen::GetName() {
  // One class serves three layouts, and any page number other than 2 or 3 gives the first.
  switch (page) {
    case 2: return "optionsc2";
    case 3: return "optionsc3";
    default: return "optionsc1";
  }
}

int32_t C_controls_options_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  const S_profile_options& o = g_profile.Options();
  // The page number is not tested here, so the same calls run for all three layouts.
  SetControlFloat(kCtlSteering, o.steer_linearity);
  SetControlFloat(kCtlMouseX, o.control_values[0]);
  SetControlFloat(kCtlMouseY, o.control_values[1]);
  SetControlFloat(kCtlTurnRate, o.control_values[2]);
  SetControlRange(kCtlCrosshair, kCtlCrosshairFirstText,
                  kCtlCrosshairFirstText + kCtlCrosshairCount - 1);
  SetControlTextId(kCtlCrosshair, kCtlCrosshairFirstText + static_cast<int32_t>(o.hud_value));
  // The five gain sliders have consecutive ids from kCtlGain1, in the order of ff_gains.
  for (int32_t i = 0; i < 5; ++i) SetControlFloat(kCtlGain1 + i, o.ff_gains[i]);
  SetControlFloat(kCtlFootGain, o.hit_jump_value);
  for (const S_options_switch& sw : kOptionsSwitches) {
    SetControlRange(sw.id, sw.text_off, sw.text_on);
    SetControlBool(sw.id, o.switches[sw.index] != 0);
  }
  SetFocusExact(kCtlBack);
  return 0;
}

// OnCommand stores most changes of these pages without applying them; they are applied together
// when the screen closes.
int32_t C_controls_options_screen::OnClose() {
  g_profile.ApplyBindings();
  g_hud.LoadDashboardTextures();
  g_profile.ApplyOptions(kOptionsAll);
  return 0;
}

int32_t C_controls_options_screen::OnCommand(int32_t command) {
  C_profile& p = g_profile;
  S_profile_options& o = p.Options();
  switch (command) {
    case kCtlPage1:
    case kCtlPage2:
    case kCtlPage3:
      // GetName answers from page, so the number must be set before the screen is reloaded.
      page = command - kCtlPage1 + 1;
      dbgPrintf("C_controls_options_screen: page %d", static_cast<int>(page));
      Reload();
      SetFocusExact(command);
      break;
    case kCtlReset: {
      // Only the group of the current page is reset, and the same group value selects both its
      // bindings and its options.
      const uint32_t group = page == 1 ? kBindingsOnFoot : page == 2 ? kBindingsDriving : 4u;
      p.ResetBindings(group);
      p.ResetOptions(group);
      // Called directly to show the reset values in the controls. It also moves the focus to the
      // back button, so the focus is returned to the reset button at the end.
      OnOpen();
      p.ApplyBindings();
      p.ApplyOptions(kOptionsAll);
      RefreshMissionPlayers();
      RefreshControls();
      SetFocusExact(kCtlReset);
      dbgPrintf("C_controls_options_screen: page %d reset to its defaults", static_cast<int>(page));
      break;
    }
    case kCtlBack: Close(-1); break;
    case kCtlMouseX: o.control_values[0] = GetControlFloat(command); break;
    case kCtlMouseY: o.control_values[1] = GetControlFloat(command); break;
    case kCtlTurnRate: o.control_values[2] = GetControlFloat(command); break;
    case kCtlSteering: o.steer_linearity = GetControlFloat(command); break;
    case kCtlCrosshair:
      // Reverses the offset added in OnOpen: text 235 is stored as 1.
      o.hud_value = static_cast<uint32_t>(GetControlTextId(command) - kCtlCrosshairFirstText);
      break;
    case kCtlGain1:
    case kCtlGain1 + 1:
    case kCtlGain1 + 2:
    case kCtlGain1 + 3:
    case kCtlGain1 + 4:
      // Moving any one gain slider reads all five again, so a single branch covers them and the
      // gains are applied together.
      for (int32_t i = 0; i < 5; ++i) o.ff_gains[i] = GetControlFloat(kCtlGain1 + i);
      p.ApplyOptions(kOptionsVolumes);
      break;
    case kCtlFootGain:
      o.hit_jump_value = GetControlFloat(command);
      p.ApplyOptions(0x10);
      break;
    default:
      // Commands without a case of their own are looked up among the switches. One that matches no
      // entry changes nothing.
      for (const S_options_switch& sw : kOptionsSwitches)
        if (sw.id == command) o.switches[sw.index] = GetControlBool(command) ? 1 : 0;
      break;
  }
  return 0;
}
