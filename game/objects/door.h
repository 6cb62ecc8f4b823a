// C_door: a swinging door (actor type 6, "Door").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

enum : int32_t { kDoorOpen = 0, kDoorClosed = 1, kDoorOpening = 2, kDoorClosing = 3 };

class C_door : public C_actor {
public:
  C_door();
  ~C_door() override;

  void EnableUse(bool on);
  int32_t GetState() const { return door_state; }
  // Action 2 opens, 3 closes; a locked door plays its locked sound and message.
  int32_t Open(int32_t action, C_actor* asker, int32_t flag1, int32_t flag2);
  // Swings the door to that share of its maximum angle.
  void SetOpenPose(float opening);

  int32_t door_state = kDoorClosed;
  float door_angle = 0.0f;
  float max_angle = 1.5707964f;
  uint8_t locked = 0;
  int32_t state_words[3] = {};
};

// The actor as a door (type 6), or null.
inline C_door* AsDoor(C_actor* actor) {
  return actor && actor->type == kActorDoor ? static_cast<C_door*>(actor) : nullptr;
}
inline const C_door* AsDoor(const C_actor* actor) {
  return actor && actor->type == kActorDoor ? static_cast<const C_door*>(actor) : nullptr;
}
