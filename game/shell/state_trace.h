// The state trace of a run (the platform's --state-trace FILE): after each
// frame of play, one line per actor of the mission (its position, speed,
// health and mode, and a checksum of their exact bits) and the frame's
// checksum over all of them. Two runs from one input script must write the
// same trace; the first line that differs names the frame and the actor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math3d.h"

class C_game;

// One actor's state as the trace sees it: health is the person's life or the
// car body's health (0 for other actors).
struct S_actor_state {
  std::string name;
  S_vector pos{0, 0, 0};
  float speed = 0.0f;
  float health = 0.0f;
  int32_t mode = 0;
  uint32_t checksum = 0;
};

// Every actor of the game in the game's own order.
std::vector<S_actor_state> CollectActorStates(C_game& game);
// The checksum over the states, in their order.
uint32_t StateChecksum(const std::vector<S_actor_state>& states);
// The trace's lines of one frame:
//   "frame N CHECKSUM ACTORS"
//   "  NAME x y z speed health mode CHECKSUM"   (one per actor)
std::string StateTraceLines(uint64_t frame, const std::vector<S_actor_state>& states);

// Appends the frame's lines to the run's trace when one was asked for (the
// file is made at the first frame); frames are counted over the whole run.
void StateTraceFrame();
