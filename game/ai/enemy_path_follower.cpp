// The enemy as the follower of its path.
#include "game/ai/enemy_path_follower.h"

#include "game/ai/enemy.h"
#include "game/navigation/collision_world.h"
#include "platform/y3d_frame.h"

// Lets path following read and move an enemy through a held reference, so the enemy must outlive
// this object. Position and facing come from the enemy's frame when it has one, and bumped
// obstacles are stored with a time at which they expire.
C_actor* C_enemy_path_follower::FollowerActor() { return &enemy_; }

S_vector C_enemy_path_follower::FollowerPosition() {
  if (Y3D_frame* f = enemy_.GetFrame()) return f->GetWorldPos();
  return enemy_.GetPos();
}

S_vector C_enemy_path_follower::FollowerFacing() {
  if (Y3D_frame* f = enemy_.GetFrame()) return f->GetWorldDir();
  // Without a frame the facing falls back to +z, so callers still get a unit vector.
  return S_vector(0.0f, 0.0f, 1.0f);
}

void C_enemy_path_follower::FollowerVolumes(std::vector<S_coll_volume*>& out) {
  out = enemy_.body.volumes;
}

float C_enemy_path_follower::MoveRatio() { return enemy_.move.move_ratio; }

// Through the person, which forgets an element of a reloaded tree.
const void* C_enemy_path_follower::ContactElement() { return enemy_.ContactElement(); }

void C_enemy_path_follower::SetContactElement(const void* element) {
  enemy_.move.contact_element = element;
  // The tree serial is stored beside the element, so a pointer into a tree that has since been
  // reloaded can be told from a current one.
  if (const C_collision_world* world = CollWorld()) enemy_.move.contact_tree = world->TreeSerial();
}

bool C_enemy_path_follower::WalkTo(S_vector& target, uint32_t dt, bool run, uint32_t stuck,
                                   bool last, bool cut) {
  return enemy_.WalkTo(target, static_cast<int32_t>(dt), run, static_cast<int32_t>(stuck), last,
                       cut);
}

bool C_enemy_path_follower::TryClimb() { return enemy_.TryClimb(); }

void C_enemy_path_follower::UseActor(C_actor* actor, int32_t action) {
  enemy_.UseActor(actor, action, 0, false);
}

void C_enemy_path_follower::RememberObstacle(C_actor* obstacle, S_coll_volume* touched, bool whole,
                                             uint32_t ms, float weight) {
  // The duration becomes a point on the AI clock: 3000 ms at clock 12000 expires at 15000.
  const uint32_t expiry = AiClock() + ms;
  if (whole)
    enemy_.obstacles.bumps.AddAll(obstacle, expiry, weight);
  else
    enemy_.obstacles.bumps.Add(obstacle, touched, expiry, weight);
}

void C_enemy_path_follower::SendEvent(C_actor* to, int32_t event, C_actor* other) {
  // An actor that is not an enemy gets no event. OnEvent takes the other actor first, then the
  // event.
  if (C_enemy* enemy = AsEnemy(to)) enemy->OnEvent(other, event);
}

void C_enemy_path_follower::QueueFreeAction() {
  C_action_queue& q = enemy_.actions;
  q.PushMain(q.NewSidestepAction(nullptr, 0, 0));
}
