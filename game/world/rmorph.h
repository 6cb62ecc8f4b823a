// The mesh morph animator: groups of morph visuals of the scene whose weights
// wander by themselves (flags, water, plants, machinery). The mission reads
// the groups of "missions\<name>\rmorf.bin" in GameInit, ticks them every
// frame and frees them in GameDone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/y3d_frame_handle.h"

class Y3D_scene;

inline constexpr uint32_t kMorphMaxChannels = 16;
inline constexpr uint32_t kMorphMaxTargets = 8;

struct S_morph_group {
  // Morph visuals found by name; a frame destroyed since reads as none.
  std::vector<Y3D_frame_handle> frames;
  uint32_t targets = 0;   // T: of the first frame, 1..8
  uint32_t channels = 0;  // C: the largest of the frames, at most 16
  uint32_t time = 0;      // ms into the current period
  uint32_t period = 0;    // 0: the first tick starts a period
  float weights[kMorphMaxChannels][kMorphMaxTargets] = {};
  float deltas[kMorphMaxChannels][kMorphMaxTargets] = {};
  int32_t mode = 0;
  uint32_t base_period = 1000;
  uint32_t period_range = 1;
  uint32_t active_count = 1;
  uint32_t active_range = 1;
};

class C_rmorph {
public:
  C_rmorph() = default;
  virtual ~C_rmorph();
  C_rmorph(const C_rmorph&) = delete;
  C_rmorph& operator=(const C_rmorph&) = delete;

  virtual void Tick(int32_t dt_ms);
  // Reads the morph groups of the current mission; a missing or damaged file
  // leaves the animator empty.
  virtual void Load();
  // Frees every group.
  virtual void Clear();
  // The groups of a file's bytes bound to the scene's frames. Groups whose
  // frames are all missing, whose first frame has no target or more than 8
  // are left out; channels beyond 16 are not driven.
  void LoadFrom(std::span<const uint8_t> bytes, Y3D_scene* scene);

  // Ticked first to last: the file's last group first.
  std::vector<S_morph_group> groups;
};
