// The setup program's script (its headless runs): parsed into steps.
#include <string>

#include "setup/scripted_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<SetupScriptStep> steps;
  std::string error;
  ParseSetupScript(text, steps, error);
  return 0;
}
