// C_detector: a scene trigger with its own script program (actor type 5).
#pragma once

#include <cstdint>

#include "game/framework/actor.h"
#include "game/script/program.h"

class C_detector;

// The detector's program: the detector commands on top of the base executor.
class C_detector_program : public C_program {
public:
  explicit C_detector_program(C_detector* detector) : detector(detector) {}
  C_detector* detector;
};

class C_detector : public C_actor {
public:
  C_detector();
  ~C_detector() override;

  std::vector<S_command>* GetProgram() override { return &program.commands; }

  // The player uses the detector.
  void Use();
  bool GetSignal() const { return signal != 0; }
  // Sets the signal byte and clears the wait-for-use byte.
  void SetSignal(bool on) {
    signal = on ? 1 : 0;
    waiting_for_use = 0;
  }

  C_detector_program program;
  uint32_t kind_mask = 0;
  uint8_t signal = 0;
  uint8_t waiting_for_use = 0;
  uint8_t waiting_for_hit = 0;
};

// The actor as a detector (type 5), or null.
inline C_detector* AsDetector(C_actor* actor) {
  return actor && actor->type == kActorDetector ? static_cast<C_detector*>(actor) : nullptr;
}
inline const C_detector* AsDetector(const C_actor* actor) {
  return actor && actor->type == kActorDetector ? static_cast<const C_detector*>(actor) : nullptr;
}
