// Switching the roof parts of a car model on and off (the car encyclopedia,
// the menus and free ride show cars without their roofs).
#pragma once

#include <cstdint>

class Y3D_frame;

// Enumeration callback: appends the frame to the std::vector<Y3D_frame*> the
// context points to when its user text carries the roof tag: a '[' followed
// by "DEFORM ROOF" and, at least 11 characters on, a ']'. Texts of 11
// characters or fewer never do. Always 0, so the walk goes on.
int32_t CollectRoofFrames(Y3D_frame* frame, void* list);

// Switches every roof-tagged visual below the frame off (hide) or on, last
// found first. False when there is none (or no frame).
bool SetFrameTreeVisible(Y3D_frame* frame, bool hide);
