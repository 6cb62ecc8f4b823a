// The setup program's built-in resources, installed at start with
// SetProgramResources: the string table (ids 1 to 40) and icon 1.
#pragma once

#include "platform/resources.h"
#include "setup/setup_strings.h"

constexpr unsigned kSetupIconId = 1;

const ProgramResources& SetupResources();

// Strings loaded through the platform's string resources, as the dialog
// loads them in a run.
class ResourceSetupStrings final : public SetupStringSource {
public:
  bool Load(int id, std::string& out) override;
};
