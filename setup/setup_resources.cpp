/*
 * Repackages the setup string table as program resources next to one icon, and reads strings back
 * by id through LoadResourceString.
 */
#include "setup/setup_resources.h"

#include <array>

namespace {

std::array<StringResource, kSetupLastString> BuildStrings() {
  std::array<StringResource, kSetupLastString> out{};
  // Ids start at 1 and slots at 0, so id 40 lands in slot 39.
  for (int id = kSetupFirstString; id <= kSetupLastString; ++id)
    out[static_cast<size_t>(id - kSetupFirstString)] = {static_cast<unsigned>(id),
                                                        SetupStringText(id)};
  return out;
}

const std::array<StringResource, kSetupLastString> kStrings = BuildStrings();
// One icon with a 32 x 32 and a 16 x 16 image; the largest is recorded.
const IconResource kIcons[] = {{kSetupIconId, 32, 32}};
// Must stay below kStrings and kIcons, since objects in one file are initialised in order of
// definition.
const ProgramResources kResources{kStrings, kIcons};

}  // namespace

const ProgramResources& SetupResources() { return kResources; }

bool ResourceSetupStrings::Load(int id, std::string& out) {
  // A negative id would turn into a huge unsigned one.
  if (id < 0) return false;
  char buffer[kSetupStringBufferChars];
  int n = LoadResourceString(static_cast<unsigned>(id), buffer, static_cast<int>(sizeof buffer));
  if (n <= 0) return false;
  out.assign(buffer, static_cast<size_t>(n));
  return true;
}
