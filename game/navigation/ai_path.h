// C_ai_path: the path a character follows, built by C_path_planner::BuildPath
// from the planner's last route: one point per route node (a cross-section of
// the walkable corridor and the point to aim at), the detour corners path
// following inserts, and the follower's state. The owner frees it.
//
// The corridor between two nodes is the quadrilateral spanned by their discs;
// all of its geometry is horizontal (x, z), perp(d) = (-d.z, 0, d.x).
#pragma once

#include <cstdint>
#include <vector>

#include "game/navigation/path_planner.h"
#include "platform/math3d.h"

class C_actor;
class Y3D_frame;
struct S_ai_sub_object;
struct S_coll_volume;

// What path following needs of the character walking the path: the enemy AI
// and the dog provide it (tests a fake), so this code reaches the person,
// its obstacle list and its events through here alone.
class C_path_follower {
public:
  virtual ~C_path_follower() = default;
  // The follower as an actor: an enemy (type 27) or the dog (21).
  virtual C_actor* FollowerActor() = 0;
  virtual S_vector FollowerPosition() = 0;
  // Unit facing direction.
  virtual S_vector FollowerFacing() = 0;
  // Its own collision volumes, left out of its probes.
  virtual void FollowerVolumes(std::vector<S_coll_volume*>& out) = 0;
  // The person's movement ratio and the element of its last body test.
  virtual float MoveRatio() = 0;
  virtual const void* ContactElement() = 0;
  virtual void SetContactElement(const void* element) = 0;
  // One walking step toward the target; true while the walk goes on (the
  // path step ends there). Arriving may set the target's height to the
  // follower's.
  virtual bool WalkTo(S_vector& target, uint32_t dt, bool run, uint32_t stuck, bool last,
                      bool cut) = 0;
  virtual bool TryClimb() = 0;
  virtual void UseActor(C_actor* actor, int32_t action) = 0;
  // Into the enemy's obstacle list for ms milliseconds with the weight (a
  // squared distance it may move): the volume touched (may be null), or
  // with whole every volume of the actor.
  virtual void RememberObstacle(C_actor* obstacle, S_coll_volume* touched, bool whole, uint32_t ms,
                                float weight) = 0;
  // Event 7 or 8 to an enemy with the other actor.
  virtual void SendEvent(C_actor* to, int32_t event, C_actor* other) = 0;
  // Queues the enemy's action 41 (getting free of a wall).
  virtual void QueueFreeAction() = 0;
};

// Events path following sends.
enum : int32_t {
  kPathEventStuck = 7,
  kPathEventBlocking = 8,
};

// Plane of the detour corners: n.x x + n.y y + n.z z + d = 0.
struct S_path_plane {
  S_vector n{0.0f, 1.0f, 0.0f};
  float d = 0.0f;
  float HeightAt(float x, float z, float fallback) const;
};

// The 2D outline (x, z) of a frame's box grown by 0.7 m; false without a frame.
bool ObstacleOutlineOfFrame(std::vector<S_vector2>& out, Y3D_frame* frame);

// One cross-section of the corridor.
struct S_path_point {
  S_vector edge[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  S_vector direction{0.0f, 0.0f, 0.0f};  // unit; y 0 at turn points
  S_vector centre{0.0f, 0.0f, 0.0f};     // the point to aim at
  float radius = 0.0f;                   // node radius; 0.5 for the extra end point
  int32_t node = -1;                     // -1: the extra end point
  uint32_t turn = 0;                     // 0 ordinary, 1 sharp turn to -perp, 2 sharp turn to +perp
};

// A detour point round an obstacle.
struct S_path_corner {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint32_t kind = 1;
  C_actor* obstacle = nullptr;
  const void* hit = nullptr;  // S_coll_element or S_coll_volume of the hit
};

// The side taken round an obstacle: 1 the outline corner of largest angle,
// 2 that of smallest angle.
struct S_obstacle_choice {
  uint32_t time = 0;
  uint32_t depth = 0;
  uint32_t side = 0;
  C_actor* obstacle = nullptr;
};

// States of a path.
enum : int32_t {
  kPathIdle = 0,
  kPathToPoint = 1,
  kPathToCorner = 2,
  kPathBlocked = 3,
  kPathStuck = 4,
};

class C_ai_path {
public:
  // Empties points, corners and obstacle choices; no current point or corner.
  void Clear();
  // The centre of the last point; false when there is none.
  bool GetLastPoint(S_vector& out) const;
  // The next refinement waits a second.
  void DelayRefine();
  // Drops every pointer to the actor (corners, choices, the obstacle).
  void ForgetActor(const C_actor* actor);

  // ---- stepping along the points (ai_path_follow.cpp) ----
  // On to the next point (one more when p already stands in the corridor
  // beyond it); past the last one the points are emptied and the state is 0.
  void NextPoint(const S_vector& p, bool check_spot_actor);
  // The current point again, skipped when p stands in the corridor beyond it.
  void RefreshPoint(const S_vector& p);
  // On to the next detour corner, or the corners are done (state 0).
  void NextCorner();
  bool IsLastPoint() const;
  // Whether p lies in the corridor from the current point to the next.
  bool InPointCorridor(const S_vector& p) const;
  // The actor spot of a cluster holding the node; with the check only one
  // whose actor stands within the spot's radius of the node.
  void FindActorSpot(int32_t node, bool check_actor);
  // Whether the next two turns from p go opposite ways.
  bool ApproachesAgainstTurn(const S_vector& p) const;
  void MarkChoicesSecondSide();

  // ---- detours (ai_path_refine.cpp) ----
  // Refreshes the detour corners: 0 not yet time, 1 no corner needed, 2 a
  // corner was inserted, 3 blocked.
  int32_t Follow(const S_vector& p, bool force, C_path_follower* f);
  enum class E_refine { kMiddle, kFirst, kSingle };
  void Refine(E_refine kind, const S_vector& p, const S_vector& d, const S_path_plane& plane,
              C_path_follower* f, C_actor* ignore, uint32_t depth);
  // Probes along 0.4 d at six heights; the first volume hit, or null.
  S_coll_volume* ProbeObstacleHeights(const S_vector& p, const S_vector& s, const S_vector& d,
                                      bool& from_plus) const;

  // ---- walking (ai_path_steer.cpp) ----
  // One walking step of an enemy along the path.
  void FollowStep(uint32_t dt, C_path_follower* h, bool run, bool cut);
  // The per-frame stuck check and refinement.
  void Steer(C_path_follower* f);

  S_vector last_position{0.0f, 0.0f, 0.0f};
  S_vector obstacle_position{0.0f, 0.0f, 0.0f};
  std::vector<S_path_point> points;
  std::vector<S_path_corner> corners;
  std::vector<S_obstacle_choice> choices;
  S_blocked_link pending_block;
  int32_t current_point = -1;
  int32_t current_corner = -1;
  uint32_t next_refine_ms = 0;
  uint32_t stuck_counter = 0;
  C_actor* obstacle_actor = nullptr;
  int32_t chosen_outline_corner = 0;
  uint8_t corner_inserted = 0;
  uint8_t nudged = 0;
  S_vector target{0.0f, 0.0f, 0.0f};
  S_vector zone_centre{0.0f, 0.0f, 0.0f};
  int32_t state = kPathIdle;
  float zone_radius_sq = 0.0f;
  S_ai_sub_object* actor_spot = nullptr;
};

// ---- corridor geometry ----
// Whether p lies in the quadrilateral between the discs of a and b (edges
// count as inside). Two nodes at one spot leave no quadrilateral: then the
// larger disc.
bool InCorridor(const S_vector& a, const S_vector& b, const S_vector& p, float ra, float rb);
// Strictly inside the disc of a or of b, or in the corridor.
bool InCorridorOrDiscs(const S_vector& a, const S_vector& b, float px, float pz, float ra,
                       float rb);
// dx² + dz² < radius².
bool InDisc2D(const S_vector& centre, float px, float pz, float radius);
// Whether a walker may cut the corner p1 between the corridors p0-p1 and
// p1-p2 (radii r0 and r2, lengths l01 and l12) instead of walking to p1.
bool CanCutCorner(const S_vector& p0, const S_vector& p1, const S_vector& p2, float r0, float r2,
                  float l01, float l12);
// The crossing of two lines (x, z); false when they are parallel.
bool IntersectLines2D(S_vector& out, const S_vector& p1, const S_vector& p2, const S_vector& d1,
                      const S_vector& d2);
// The point of the corridor a-b's edge beside s (y 0).
S_vector EdgeFootPoint(const S_vector& a, const S_vector& b, const S_vector& s, float ra, float rb);
