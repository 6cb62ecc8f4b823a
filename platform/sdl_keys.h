// The keys of SDL (its scancodes, which name a key by its place on a US
// keyboard whatever the layout) as the DirectInput scan codes that the game,
// the profile's bindings and the input script use (platform/scan_codes.h).
// One table, both ways.
#pragma once

#include <cstdint>

// The scan code of an SDL scancode; 0 for a key the game has no code for.
uint8_t ScanCodeFromSdl(int sdl_scancode);
// The SDL scancode of a scan code; 0 (SDL_SCANCODE_UNKNOWN) for none.
int SdlFromScanCode(uint8_t scan_code);
