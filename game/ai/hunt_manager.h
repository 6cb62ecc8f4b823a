// The hunts of AI groups on a target; the running mission's is C_mission::hunts.
#pragma once

#include <cstdint>

class C_actor;

class C_hunt_manager {
public:
  void GameInit();
  void GameDone();
  void Tick(int32_t dt_ms);
  bool IsIdle() const { return counter == 0; }
  bool GetPoliceItch() const { return police_itch != 0; }
  void RemoveHuntCars();
  // A member of a hunt on the actor perceived it within the last 2000 ms.
  bool WasSeenRecently(const C_actor* actor) const;
  // Some hunt includes the actor (a locked player still takes hits then).
  bool IsInHunt(const C_actor* actor) const;
  // The actor's car changed (vehicle, or null on foot): every hunt on it
  // refreshes its last known place. Counted until the hunts are built.
  void UpdateTargetSighting(C_actor* actor, C_actor* vehicle, int32_t flag);
  int32_t sightings_updated = 0;

  float police_speed_factor = 1.0f;
  uint8_t police_itch = 0;
  int32_t counter = 0;  // busy time, ms (capped at 12000 by the hunts); 0 when idle
};
