// The noises that enemies can hear: footsteps and shots of the mission.
#pragma once

#include <cstdint>

class C_actor;

class C_noise_list {
public:
  // All slots free, written index 0, sweep time 0.
  void Clear();
  // Frees every slot whose source is the actor.
  void ForgetActor(C_actor* actor);

  int32_t written = 0;
  uint32_t sweep_time = 0;
};
