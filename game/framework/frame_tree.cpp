/*
 * Finds the frames whose user text carries the roof tag and switches them in a second pass. The
 * enumeration hands each frame to the callback, which gathers matches in a vector passed through
 * the untyped context pointer.
 */
#include "game/framework/frame_tree.h"

#include <cstring>
#include <vector>

#include "platform/y3d_frame.h"

namespace {
constexpr char kRoofTag[] = "DEFORM ROOF";
// sizeof counts the terminating zero, so the length is 11.
constexpr size_t kRoofTagLength = sizeof(kRoofTag) - 1;
// Visuals, with the option bit the callers have always passed.
constexpr uint32_t kRoofMask = 0x10001;
}  // namespace

int32_t CollectRoofFrames(Y3D_frame* frame, void* list) {
  if (!frame || !list) return 0;
  const char* text = frame->GetUserText();
  if (std::strlen(text) <= kRoofTagLength) return 0;
  const char* open = std::strchr(text, '[');
  if (!open) return 0;
  const char* close = std::strchr(open + 1, ']');
  // "[DEFORM ROOF 2]" has 13 characters between the brackets and passes; "[ROOF]" has 4 and fails.
  // Only the first '[' is tried, so a tag in a later pair is not found.
  if (!close || static_cast<size_t>(close - (open + 1)) < kRoofTagLength) return 0;
  if (std::strncmp(open + 1, kRoofTag, kRoofTagLength) != 0) return 0;
  static_cast<std::vector<Y3D_frame*>*>(list)->push_back(frame);
  return 0;
}

bool SetFrameTreeVisible(Y3D_frame* frame, bool hide) {
  if (!frame) return false;
  std::vector<Y3D_frame*> roofs;
  frame->EnumFrames(CollectRoofFrames, &roofs, kRoofMask, "*");
  for (auto it = roofs.rbegin(); it != roofs.rend(); ++it) (*it)->SetOn(!hide);
  return !roofs.empty();
}
