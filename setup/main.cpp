#include <iostream>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "setup/machine_display_source.h"
#include "setup/setup_main.h"
#include "setup/setup_resources.h"

int main(int argc, char** argv) {
  SetProgramResources(&SetupResources());
  std::vector<std::string> args;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--headless")
      headless = true;
    else
      args.emplace_back(argv[i]);
  }
  // --help and a bad option are answered before the display is probed, so
  // the sound and video libraries' own complaints do not come first.
  if (const int code = ReadSetupOptions(args, std::cout, std::cerr);
      code != kSetupRunTerminal && code != kSetupRunScripted)
    return code;
  // This machine's displays; the headless table where there is none (or when asked).
  MachineDisplaySource machine;
  TableDisplaySource table(DefaultDisplayTable());
  DisplaySource* display = &table;
  std::string why;
  if (!headless) {
    if (machine.Probe(why))
      display = &machine;
    else
      std::cerr << "setup: no display to read (" << why
                << "), the headless display table stands in\n";
  }
  ResourceSetupStrings strings;
  SetupEnvironment env{*display, GetSettingsStore(), strings, std::cin, std::cout, std::cerr};
  return SetupMain(args, env);
}
