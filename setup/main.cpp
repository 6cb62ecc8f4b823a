#include <iostream>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "setup/setup_main.h"
#include "setup/setup_resources.h"

int main(int argc, char** argv) {
  SetProgramResources(&SetupResources());
  std::vector<std::string> args(argv + 1, argv + argc);
  TableDisplaySource display(DefaultDisplayTable());
  ResourceSetupStrings strings;
  SetupEnvironment env{display, GetSettingsStore(), strings, std::cin, std::cout, std::cerr};
  return SetupMain(args, env);
}
