// The enemy as the follower of a C_ai_path: path following reaches the
// person's position, movement ratio, contact element, volumes and action
// queue through it; it walks and climbs as the person does, and a door in
// the way is used as the person uses it. What it bumps into goes into the
// enemy's bump list; blocking and being in the way are the enemy's events.
#pragma once

#include <cstdint>
#include <vector>

#include "game/navigation/ai_path.h"

class C_enemy;

class C_enemy_path_follower : public C_path_follower {
public:
  explicit C_enemy_path_follower(C_enemy& enemy) : enemy_(enemy) {}

  C_actor* FollowerActor() override;
  S_vector FollowerPosition() override;
  S_vector FollowerFacing() override;
  void FollowerVolumes(std::vector<S_coll_volume*>& out) override;
  float MoveRatio() override;
  const void* ContactElement() override;
  void SetContactElement(const void* element) override;
  bool WalkTo(S_vector& target, uint32_t dt, bool run, uint32_t stuck, bool last,
              bool cut) override;
  bool TryClimb() override;
  void UseActor(C_actor* actor, int32_t action) override;
  void RememberObstacle(C_actor* obstacle, S_coll_volume* touched, bool whole, uint32_t ms,
                        float weight) override;
  void SendEvent(C_actor* to, int32_t event, C_actor* other) override;
  void QueueFreeAction() override;

private:
  C_enemy& enemy_;
};
