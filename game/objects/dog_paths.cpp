// The dog on its way: turning, stepping, the ground under it, and the paths
// it plans over the walk graph with the links it found blocked left out.
#include <algorithm>
#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/dog.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kDogTurnRate = 4.0f;         // rad/s
constexpr float kDogFacedAngle = 0.3490659f;  // 20 degrees
constexpr float kDogProbeRadius = 0.27f;
constexpr uint32_t kDogSnapMask = 0xFFDFFFFE;
constexpr uint16_t kDogPathMask = 3;
constexpr uint16_t kDogWanderFlag = 0x0002;

uint32_t DogNow() {
  C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? m->GetTime() : 0;
}

}  // namespace

// Turns facing toward the point, height ignored, and reports whether it was within 20 degrees
// before this turn. With 50 ms the step is 0.2 rad: at 0.5 rad off it turns to 0.3 and returns
// false, and the next tick returns true.
bool C_dog::TurnToward(int32_t dt_ms, const S_vector& to) {
  S_vector want = to - pos;
  want.y = 0.0f;
  // The point is at the dog's own spot, so there is no direction to normalise; this counts as
  // faced.
  if (want.LengthSquared() < 1e-8f) return true;
  want.Normalize();
  const float angle = AngleBetween2D(S_vector2(facing), S_vector2(want));
  const bool faced = angle > -kDogFacedAngle && angle <= kDogFacedAngle;
  const float step = static_cast<float>(dt_ms) * 0.001f * kDogTurnRate;
  // Snapping when the rest fits into one step keeps facing from swinging back and forth past the
  // target.
  if (std::fabs(angle) <= step)
    facing = want;
  else
    RotateYFlat(facing, angle > 0.0f ? step : -step);
  return faced;
}

// Sweeps a sphere along move, starting 0.3 ahead and 0.55 up. On a hit it returns true and
// rewrites move to reach only as far as the sphere got. If that is shorter than 0.01, move becomes
// a push of 0.02 along the surface normal, so the dog does not stick.
bool C_dog::TestMove(S_vector& move) {
  S_vector flat(move.x, 0.0f, move.z);
  flat.Normalize();
  const S_vector start = pos + S_vector(0.0f, 0.55f, 0.0f) + flat * 0.3f;
  C_collision_world* w = CollWorld();
  if (!w) return false;
  S_coll_volume* own[2] = {&sphere_volume, &box_volume};
  w->SetIgnoredFrames(own, volumes_in ? 2u : 0u, nullptr);
  S_vector centre, normal;
  void* hit = CollTestSphere(start, move, kDogProbeRadius, &centre, &normal, 2, 0);
  w->SetIgnoredFrame(nullptr, nullptr);
  if (!hit) return false;
  move = centre - start;
  if (move.LengthSquared() < 0.0001f) move = normal * 0.02f;
  return true;
}

// Returns true when the current leg is over, either because the point was reached or because a
// collision left the path unusable. While the dog is still turning it does not walk.
bool C_dog::MoveToward(int32_t dt_ms, const S_vector& to) {
  if (!TurnToward(dt_ms, to)) return false;
  requested_anim = state == kDogWalk ? kDogAnimWalk : kDogAnimRun;
  play_once = motion = 0;
  const float step = static_cast<float>(dt_ms) * 0.001f * current_speed;
  S_vector flat = to - pos;
  flat.y = 0.0f;
  // The margin lets the dog snap onto the point instead of circling it. At speed 5 and 50 ms the
  // step is 0.25, so it snaps from 0.55 away. Height is left alone.
  if (flat.Length() <= step + 0.3f) {
    pos.x = to.x;
    pos.z = to.z;
    return true;
  }
  flat.Normalize();
  S_vector move = flat * step;
  if (TestMove(move) && path) {
    const int32_t r = path->Follow(pos, true, &follower);
    if (r == 2) path->NextCorner();
    if (r != 1 && r != 2) return true;
  }
  pos += S_vector(move.x, 0.0f, move.z);
  const float top = state == kDogWalk ? params.walk_speed : params.run_speed;
  // Speed grows after the step, so the gain counts from the next tick. The cap also drops a
  // running dog to walking speed at once when it changes to kDogWalk.
  current_speed = std::min(current_speed + static_cast<float>(dt_ms) * 0.001f * params.acceleration,
                           top);
  return false;
}

void C_dog::GroundSnap() {
  S_coll_volume* own[2] = {&sphere_volume, &box_volume};
  SnapToGround(this, own, volumes_in ? 2u : 0u, kDogSnapMask, pos, &ground_normal);
}

int32_t C_dog::NearestNode() const {
  const C_walk_graph* g = Graph();
  // Without a graph the answer is -1, which ChooseNextNode takes as nowhere to start from.
  return g ? g->FindNearestNode(pos, 0.0f, 0xffff) : -1;
}

void C_dog::AvoidLink(uint32_t a, uint32_t b, uint32_t link) {
  avoid.push_back({a, b, link, DogNow() + kDogAvoidMs});
}

bool C_dog::IsAvoided(uint32_t a, uint32_t b) const {
  const uint32_t now = DogNow();
  // A link counts in both directions, so blocking 7 to 9 also rules out 9 to 7. Expired entries
  // are passed over by time, not erased here.
  for (const S_blocked_link& l : avoid)
    if (l.expiry > now && ((l.node_a == a && l.node_b == b) || (l.node_a == b && l.node_b == a)))
      return true;
  return false;
}

// Plans a path and makes its first leg current. goal changes even when planning fails, and path is
// then null. A false result can also come with a path, when Follow returns 3.
bool C_dog::SetGoal(const S_vector& point) {
  goal = point;
  // The planner is shared, so the dog's avoid list is lent for this one search and taken back, or
  // other users would plan around it.
  g_path_planner.blocked = &avoid;
  const bool found = g_path_planner.FindPath(pos, goal, kDogPathMask, true);
  g_path_planner.blocked = nullptr;
  path.reset(found ? g_path_planner.BuildPath() : nullptr);
  if (!path) return false;
  path->NextPoint(pos, false);
  const int32_t r = path->Follow(pos, true, &follower);
  if (r == 2) path->NextCorner();
  return r != 3;
}

bool C_dog::Replan() {
  const int32_t old = current_node;
  if (!SetGoal(goal)) return false;
  if (path->current_point >= 0 && path->current_point < static_cast<int32_t>(path->points.size())) {
    const int32_t node = path->points[static_cast<size_t>(path->current_point)].node;
    if (node >= 0) {
      // The new path may start at another node, and the wandering nodes follow it so that the next
      // choice starts from the right place.
      previous_node = old;
      current_node = node;
    }
  }
  return true;
}

// Moves the dog one tick along its path. Returns 0 while on the way, 1 at the end and 2 when there
// is no usable path.
int32_t C_dog::FollowPath(int32_t dt_ms) {
  if (!path) return 2;
  const auto blocked = [this]() {
    // The numbers are copied into avoid before Replan replaces the path this reference points
    // into. A successful replan returns 1, the same as arrival, so callers cannot tell them apart.
    const S_blocked_link& b = path->pending_block;
    AvoidLink(b.node_a, b.node_b, b.link);
    return Replan() ? 1 : 2;
  };
  switch (path->state) {
    case kPathIdle: return 1;
    case kPathToPoint: {
      const int32_t cp = path->current_point;
      if (cp < 0 || cp >= static_cast<int32_t>(path->points.size())) return 1;
      const S_path_point& point = path->points[static_cast<size_t>(cp)];
      const S_vector to = path->target;
      const float dx = pos.x - point.centre.x, dz = pos.z - point.centre.z;
      // A point in between counts as passed within its radius: with radius 1.5, a dog 1.2 away
      // goes on to the next point. The last one must be walked to.
      if (path->IsLastPoint() || dx * dx + dz * dz > point.radius * point.radius)
        if (!MoveToward(dt_ms, to)) return 0;
      path->NextPoint(pos, false);
      if (path->state == kPathIdle) return 1;
      if (path->state == kPathToPoint) {
        const int32_t r = path->Follow(pos, true, &follower);
        if (r == 2) {
          path->NextCorner();
          return 0;
        }
        if (r == 3) return blocked();
      }
      return path->state == kPathBlocked ? blocked() : 0;
    }
    case kPathToCorner: {
      if (!MoveToward(dt_ms, path->target)) return 0;
      path->NextCorner();
      if (path->state != kPathIdle) return 0;
      // The corner is behind the dog, so the way on is tested from half a unit ahead of it.
      const int32_t r = path->Follow(pos + facing * 0.5f, true, &follower);
      if (r == 1) path->RefreshPoint(pos);
      if (r == 2) {
        path->NextCorner();
        return 2;
      }
      if (r == 3) return blocked();
      return 0;
    }
    case kPathBlocked: return blocked();
    default: return 2;
  }
}

// Picks the next node to wander to and plans a path there. Blocked, avoided and unflagged nodes
// are skipped, and so is the node just left, which keeps the dog from turning back while another
// way is open.
void C_dog::ChooseNextNode() {
  const C_walk_graph* g = Graph();
  if (!g) return;
  const uint32_t count = g->GetNodeCount();
  // A node at the dog's own spot is passed over, a few times at most.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (current_node < 0 || static_cast<uint32_t>(current_node) >= count) return;
    const S_walk_node& node = g->GetNodes()[current_node];
    int32_t best[2] = {-1, -1};
    float best_angle[2] = {1e30f, 1e30f};
    for (const S_walk_link& l : node.links) {
      const int32_t t = l.target;
      if ((l.flags & kWalkLinkBlocked) || t == previous_node || static_cast<uint32_t>(t) >= count)
        continue;
      if (!(g->GetNodes()[t].flags & kDogWanderFlag)) continue;
      if (IsAvoided(static_cast<uint32_t>(current_node), static_cast<uint32_t>(t))) continue;
      const float a = dir.AngleTo(NodePos(t) - pos);
      // Keeps the two links closest to straight ahead. Angles 0.9, 0.2 and 0.5 leave 0.2 as best
      // and 0.5 as second.
      if (a < best_angle[0]) {
        best[1] = best[0], best_angle[1] = best_angle[0];
        best[0] = t, best_angle[0] = a;
      } else if (a < best_angle[1]) {
        best[1] = t, best_angle[1] = a;
      }
    }
    if (best[0] < 0) {
      if (previous_node < 0) return;
      // A dead end: the dog goes back the way it came.
      std::swap(current_node, previous_node);
    } else {
      previous_node = current_node;
      // With two candidates a draw of 0 takes the second, so the route varies.
      current_node = best[1] >= 0 && Random(2) == 0 ? best[1] : best[0];
    }
    S_vector to = NodePos(current_node) - pos;
    to.y = 0.0f;
    if (to.Length() >= 0.01f) {
      SetGoal(NodePos(current_node));
      return;
    }
  }
}
