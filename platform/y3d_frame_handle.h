// A weak handle to an engine frame. It holds no reference and keeps nothing
// alive; once the frame is destroyed the handle gives none. Callers that keep
// a frame they do not own across frames of the game (script variables) hold
// it this way, so a released model, an undone difference or a closed mission
// can never leave them with a freed frame.
#pragma once

#include <memory>

class Y3D_frame;

class Y3D_frame_handle {
public:
  Y3D_frame_handle() = default;
  // Implicit on purpose: a handle is set from a frame and read as a frame.
  Y3D_frame_handle(Y3D_frame* frame);

  // The frame while it lives, else none.
  Y3D_frame* Get() const { return life_ ? *life_ : nullptr; }
  operator Y3D_frame*() const { return Get(); }
  Y3D_frame* operator->() const { return Get(); }

private:
  // Shared with the frame, which clears it when it is destroyed.
  std::shared_ptr<Y3D_frame*> life_;
};
