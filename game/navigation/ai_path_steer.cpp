// Walking a path: the per-step walk toward the point or corner, and the
// per-frame check for a follower that is stuck, pushed or displaced.
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/collision_world.h"
#include "game/objects/door.h"

namespace {

// The probe ahead of a stuck follower leaves out volumes of this kind bit.
constexpr uint32_t kSteerSphereObjectMask = 2;

}  // namespace

// Walks the follower one step. A true result from WalkTo ends the step. Otherwise the path
// advances to the next point or corner, and Follow then decides whether a further corner is
// needed.
void C_ai_path::FollowStep(uint32_t dt, C_path_follower* h, bool run, bool cut) {
  if (!h) return;
  // Steer sets nudged on contact and clears it once stuck_counter is back at 0, so running stays
  // off in between.
  if (nudged) run = false;
  const S_vector pos = h->FollowerPosition();
  const bool last = IsLastPoint();
  if (state == kPathToPoint) {
    // At the last point the zone is ignored, so the follower keeps walking until WalkTo returns
    // false.
    const bool inside = !last && (pos - zone_centre).LengthSquared() < zone_radius_sq;
    if (!cut && !last && ApproachesAgainstTurn(pos)) cut = true;
    if (!inside && h->WalkTo(target, dt, run, stuck_counter, last, cut)) return;
  } else if (state == kPathToCorner) {
    // Despite its name, this is true while the corner still has to be walked. Entering the point's
    // zone early makes it false, which drops the corner and goes straight to NextPoint.
    const bool done = last || !((pos - zone_centre).LengthSquared() < zone_radius_sq);
    if (done) {
      if (current_corner >= 0 && current_corner < static_cast<int32_t>(corners.size())) {
        const S_path_corner& c = corners[static_cast<size_t>(current_corner)];
        C_actor* o = c.obstacle;
        S_coll_volume* touched = c.hit && CollHitIsVolume(c.hit)
                                     ? static_cast<S_coll_volume*>(const_cast<void*>(c.hit))
                                     : nullptr;
        if (o && o->type == kActorCar) h->RememberObstacle(o, touched, false, 500, 0.09f);
        if (o && o->type == kActorDoor) h->RememberObstacle(o, touched, false, 800, 0.25f);
        if (o && o->type == kActorEnemy) h->RememberObstacle(o, touched, true, 2000, 1.0f);
      }
      if (h->WalkTo(target, dt, run, stuck_counter, false, true)) return;
      if (!InPointCorridor(pos)) {
        NextCorner();
        // A state other than idle means NextCorner has set a new goal. When idle, Follow has to
        // choose the way again from here.
        if (state != kPathIdle) return;
        const int32_t r = Follow(pos, true, h);
        if (r == 1) RefreshPoint(pos);
        if (r == 2) NextCorner();
        return;
      }
    }
  } else {
    return;
  }
  NextPoint(pos, false);
  if (state == kPathToPoint && Follow(pos, true, h) == 2) NextCorner();
}

void C_ai_path::Steer(C_path_follower* f) {
  if (!f || state == kPathBlocked || state == kPathStuck) return;
  // This runs before the counter changes, so a counter that drops to 0 below clears nudged only on
  // the next call.
  if (stuck_counter == 0) nudged = 0;
  C_actor* self = f->FollowerActor();
  const S_vector pos = f->FollowerPosition();
  if (self && self->type == kActorEnemy) {
    const float m = f->MoveRatio();
    // A ratio above 0.9 clears the counter, and one above 0.5 lowers it by 1. Slower adds 1, or 3
    // below 0.1, so a follower standing still goes 0, 3, 6 and passes the threshold of 5 on its
    // second call.
    if (m > 0.5f) {
      if (m > 0.9f) stuck_counter = 0;
      if (stuck_counter > 0) --stuck_counter;
    } else {
      stuck_counter += m < 0.1f ? 3 : 1;
    }
  }
  if (stuck_counter >= 5 && f->ContactElement()) {
    const S_vector facing = f->FollowerFacing();
    std::vector<S_coll_volume*> own;
    f->FollowerVolumes(own);
    C_collision_world* w = CollWorld();
    // The world keeps this pointer rather than a copy, so own must outlive the probe and the list
    // must be reset before the block ends.
    if (w) w->SetIgnoredFrames(own.data(), static_cast<uint32_t>(own.size()), nullptr);
    f->SetContactElement(CollTestSphere(pos - facing * 0.2f, facing, 0.2f, nullptr, nullptr,
                                        kSteerSphereObjectMask, 0));
    if (w) w->SetIgnoredFrame(nullptr, nullptr);
  }
  const void* contact = f->ContactElement();
  if (contact && CollHitIsVolume(contact)) {
    nudged = 1;
    if (stuck_counter > 10) MarkChoicesSecondSide();
    C_actor* owner = static_cast<const S_coll_volume*>(contact)->owner;
    const int32_t type = owner ? owner->type : -1;
    if (type == kActorPlayer || type == kActorDog) {
      if (stuck_counter > 100) {
        f->SendEvent(self, kPathEventStuck, owner);
        stuck_counter = 0;
        return;
      }
    } else if (type == kActorCar) {
      if (stuck_counter > 50) {
        stuck_counter = 0;
        f->RememberObstacle(owner,
                            const_cast<S_coll_volume*>(static_cast<const S_coll_volume*>(contact)),
                            false, 1000, 0.09f);
      }
    } else if (type == kActorDoor) {
      // A door gets the shortest patience: one slow call is enough. The early return leaves the
      // path and last_position as they were.
      if (stuck_counter > 0) {
        if (AsDoor(owner)->GetState() == kDoorClosed) f->UseActor(owner, 2);
        stuck_counter = 0;
        return;
      }
    } else if (type == kActorEnemy) {
      if (stuck_counter > 25) {
        f->SendEvent(owner, kPathEventBlocking, self);
        stuck_counter = 0;
      }
    } else if (stuck_counter > 5 && f->TryClimb()) {
      stuck_counter = 0;
    } else if (stuck_counter > 50) {
      state = kPathStuck;
      return;
    }
  } else if (contact && stuck_counter > 15) {
    nudged = 1;
    if (!f->TryClimb()) f->QueueFreeAction();
    return;
  }
  const S_vector moved = pos - last_position;
  // More than 2 units since the recorded position counts as displacement: 2.1 gives 4.41 and ends
  // the path, while exactly 2 passes. A recorded position of exactly zero turns the check off.
  if (moved.LengthSquared() > 4.0f && !(last_position == S_vector(0.0f, 0.0f, 0.0f))) {
    state = kPathStuck;
    return;
  }
  last_position = pos;
  const int32_t r = Follow(pos, false, f);
  if (r == 1) RefreshPoint(pos);
  if (r == 2) NextCorner();
}
