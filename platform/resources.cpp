/*
 * Scans the installed resource table for strings and icons by id. The table is not copied, so it
 * must outlive its use; with none installed, lookups give 0 or null.
 */
#include "platform/resources.h"

#include <cstring>

namespace {
const ProgramResources* g_resources = nullptr;
WindowIconRecord g_window_icon;
}  // namespace

void SetProgramResources(const ProgramResources* resources) { g_resources = resources; }

const ProgramResources* GetProgramResources() { return g_resources; }

int LoadResourceString(unsigned id, char* buffer, int buffer_size) {
  if (!g_resources || !buffer || buffer_size < 1) return 0;
  for (const StringResource& s : g_resources->strings) {
    // An entry with null text is passed over, so a later one with the same id can still match.
    if (s.id != id || !s.text) continue;
    size_t n = std::strlen(s.text);
    // With a buffer_size of 4, "Hello" is cut to "Hel" plus the terminator.
    if (n > static_cast<size_t>(buffer_size - 1)) n = static_cast<size_t>(buffer_size - 1);
    std::memcpy(buffer, s.text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}

const IconResource* LoadIconResource(unsigned id) {
  if (!g_resources) return nullptr;
  for (const IconResource& icon : g_resources->icons)
    if (icon.id == id) return &icon;
  return nullptr;
}

void AssignWindowIcon(const void* window, const IconResource* icon) {
  g_window_icon = {window, icon};
}

WindowIconRecord LastWindowIcon() { return g_window_icon; }
