// Resources built into a program: its string table and its icons. Each program
// (Game, setup) keeps a table of its own and installs it at start.
#pragma once

#include <cstdint>
#include <span>

struct StringResource {
  unsigned id;
  const char* text;
};

struct IconResource {
  unsigned id;
  uint16_t width, height;  // the largest image of the icon
};

struct ProgramResources {
  std::span<const StringResource> strings;
  std::span<const IconResource> icons;
};

// Installs the running program's resources (kept by pointer; nullptr: none).
void SetProgramResources(const ProgramResources* resources);
const ProgramResources* GetProgramResources();

// Copies string id into buffer, cut to buffer_size - 1 characters and always
// zero-terminated; returns the number of characters copied. 0 (buffer left
// alone) for a missing string, a null buffer or a buffer_size below 1.
int LoadResourceString(unsigned id, char* buffer, int buffer_size);

// The icon, or nullptr when the program has none of that id.
const IconResource* LoadIconResource(unsigned id);

// The icon a window shows. There is no window manager to hand it to, so the
// last assignment is recorded for tests.
struct WindowIconRecord {
  const void* window = nullptr;
  const IconResource* icon = nullptr;
};
void AssignWindowIcon(const void* window, const IconResource* icon);
WindowIconRecord LastWindowIcon();
