// The input script (tests and headless runs): parsed, then handed out frame
// by frame through the input feed for a bounded number of frames.
#include <string>

#include "platform/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  S_input_script script;
  std::string error;
  if (!ParseInputScript(text, script, error)) return 0;
  script.FrameCount();
  InputFeed& feed = GetInputFeed();
  feed.Reset();
  feed.SetScript(std::move(script));
  for (int i = 0; i < 2000 && !feed.ScriptEnded(); ++i) {
    feed.Latch();
    for (size_t d = 0; d < feed.Devices().size(); ++d) feed.DeviceReading(d);
  }
  feed.Reset();
  return 0;
}
