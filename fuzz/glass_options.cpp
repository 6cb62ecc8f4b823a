// The options of a glass piece and of a breakable model: the input is the
// property text of a model's visual, read by C_glass::SetFrame and by
// ReadBreakOptions. Numbers stay within their cap, whatever the digits.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/engine_handles.h"
#include "game/objects/glass.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  const std::string text(reinterpret_cast<const char*>(data), size);
  Y3D_frame* frame = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_VISUAL) : nullptr;
  if (!frame) return 0;
  frame->SetUserText(text.c_str());
  {
    C_glass piece;
    if (piece.SetFrame(frame)) {
      if (!(piece.health >= 0.0f && piece.health <= 1e6f) || !(piece.piece_mass >= 0.0f))
        __builtin_trap();
    }
  }
  const S_break_options options = ReadBreakOptions(frame);
  if (options.levels < 0 || options.levels > 1000000) __builtin_trap();
  frame->Release();
  return 0;
}
