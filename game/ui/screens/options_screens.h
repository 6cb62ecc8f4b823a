// The options: the hub "optionsb" that opens the picture and sound screen
// "optionsa" and the three controls pages "optionsc1".."optionsc3" (on-foot
// bindings, driving bindings, controller values). Every change takes effect
// at once: the screens write the profile's options block or the game's
// options and apply that group; nothing is saved on closing.
#pragma once

#include <cstdint>

#include "game/ui/menu_screen.h"

// Control ids of the hub.
enum : int32_t {
  kOptionsHubControls = 100,
  kOptionsHubPicture = 101,
  kOptionsHubBack = 400,
};

// Control ids of "optionsa".
enum : int32_t {
  kOptGamma = 80,
  kOptSoundVolume = 81,
  kOptMusicVolume = 82,
  kOptVehicleVolume = 83,
  kOptSpeechVolume = 84,
  kOptReset = 90,
  kOptBack = 91,
  kOptPresetLow = 101,
  kOptPresetMedium = 102,
  kOptPresetHigh = 103,
  kOptViewRange = 110,
  kOptViewScale = 111,
  kOptBlood = 112,
  kOptLevel1 = 113,
  kOptLevel2 = 114,
  kOptDensity = 115,
  kOptLevel3 = 116,
};

// Control ids of the controls pages.
enum : int32_t {
  kCtlPage1 = 50,
  kCtlPage2 = 51,
  kCtlPage3 = 52,
  kCtlReset = 53,
  kCtlBack = 54,
  kCtlMouseX = 65,
  kCtlMouseY = 66,
  kCtlTurnRate = 67,
  kCtlSteering = 68,
  kCtlCrosshair = 69,
  kCtlDoubleTap = 71,
  kCtlInvertMouse = 73,
  kCtlMilesPerHour = 75,
  kCtlSubtitles = 77,
  kCtlGain1 = 3001,  // .. 3005 the driving force-feedback gains
  kCtlFootGain = 3006,
};

// Slider positions and the option values they stand for.
float ViewRangeFromSlider(float slider);  // 0.4 .. 2.0
float ViewRangeToSlider(float value);
float ViewScaleFromSlider(float slider);  // 0.3 .. 1.0
float ViewScaleToSlider(float value);

class C_options_hub_screen : public C_menu_screen {
public:
  const char* GetName() override { return "optionsb"; }
  int32_t OnCommand(int32_t command) override;
};

class C_options_screen : public C_menu_screen {
public:
  const char* GetName() override { return "optionsa"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;

  // The preset 0 low, 1 medium or 2 high: the options and the controls showing them.
  void SetPreset(int32_t preset);
};

class C_controls_options_screen : public C_menu_screen {
public:
  explicit C_controls_options_screen(int32_t first_page = 1) : page(first_page) {}
  const char* GetName() override;
  int32_t OnOpen() override;
  // The bindings, the dashboard pictures and every option group take effect.
  int32_t OnClose() override;
  int32_t OnCommand(int32_t command) override;

  int32_t page;  // 1..3
};
