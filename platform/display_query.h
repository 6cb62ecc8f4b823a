// What this machine's displays offer, read through SDL: each display's name
// and modes, and, from a hidden OpenGL window, the renderer, its driver
// version, the samples it can take and the video memory where the driver
// tells it. The setup program builds its lists from it
// (setup/machine_display_source.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct S_display_mode_info {
  uint32_t width = 0, height = 0, refresh = 0;
  uint32_t bits = 0;  // 32, 16, 15; 0 for a depth the game does not use
};

struct S_display_info {
  std::string name;
  std::vector<S_display_mode_info> modes;
};

struct S_display_report {
  std::vector<S_display_info> displays;
  std::string renderer;         // "" when no OpenGL context could be made
  uint64_t driver_version = 0;  // product, version, sub-version, build: 16 bits each
  int max_samples = 0;          // multisampling the renderer takes
  bool video_memory_known = false;
  uint64_t video_memory_bytes = 0;
};

// False with the reason when there is no display to read.
bool QueryDisplays(S_display_report& out, std::string& why);

// "4.5 (Compatibility Profile) Mesa 22.3.6" -> 22.3.6.0 packed as the driver
// version; 0 when the text holds no version.
uint64_t DriverVersionFromText(const std::string& text);
