// Path following: stepping along the points, detours round obstacles, doors,
// and the steering step's stuck checks, with a fake follower.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/door.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::SphereVolume;
using fixtures::TreeKlzBuilder;
using fixtures::VecNear;

// Drives paths over a few nodes in a row with a follower that has no body: it answers the path's
// questions from plain fields and records what the path tells it to do. A test builds the path
// with Row, sets a position, a contact or an obstacle volume, and calls the path directly. It then
// reads the path's state beside the recorded walks, events and used actor. SetUp puts the mission
// clock at 10000 ms, so the expected times are offsets from that.
class FakeFollower : public C_path_follower {
public:
  struct S_event {
    C_actor* to;
    int32_t event;
    C_actor* other;
  };
  C_actor* FollowerActor() override { return &self; }
  S_vector FollowerPosition() override { return pos; }
  S_vector FollowerFacing() override { return facing; }
  void FollowerVolumes(std::vector<S_coll_volume*>&) override {}
  float MoveRatio() override { return ratio; }
  const void* ContactElement() override { return contact; }
  void SetContactElement(const void* e) override { contact = e; }
  // Returns the walking field whatever the target is; a test sets it to false to report an arrival
  // without moving pos.
  bool WalkTo(S_vector& t, uint32_t, bool run, uint32_t, bool, bool) override {
    walks.push_back(t);
    last_run = run;
    return walking;
  }
  bool TryClimb() override { return false; }
  void UseActor(C_actor* a, int32_t action) override {
    used = a;
    use_action = action;
  }
  void RememberObstacle(C_actor*, S_coll_volume*, bool, uint32_t, float) override {}
  void SendEvent(C_actor* to, int32_t event, C_actor* other) override {
    events.push_back({to, event, other});
  }
  void QueueFreeAction() override { ++free_actions; }

  C_actor self;
  S_vector pos{0, 0, 0};
  S_vector facing{0, 0, 1};
  float ratio = 1.0f;
  const void* contact = nullptr;
  bool walking = true;
  bool last_run = false;
  std::vector<S_vector> walks;
  C_actor* used = nullptr;
  int32_t use_action = 0;
  std::vector<S_event> events;
  int free_actions = 0;
};

// An obstacle whose outline is the square of half-size 1 round its position.
class Crate : public C_actor {
public:
  // Appends the corners in order round the square, with world z in the second component. For a
  // crate at z = -5 the near corners are (-1, -6) and (1, -6).
  bool GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame*) override {
    const S_vector p = GetPos();
    out.insert(out.end(),
               {{p.x - 1, p.z - 1}, {p.x + 1, p.z - 1}, {p.x + 1, p.z + 1}, {p.x - 1, p.z + 1}});
    return true;
  }
};

class PathFollowTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    TreeKlzBuilder b;
    b.Floor(-40, -40, 40, 40, -0.1f);
    Load(b.Bytes(2, 8));
    graph = g_game->GetWalkGraph();
    follower.self.type = kActorEnemy;
    mission->time_ms = 10000;
  }
  // Nodes along +z from z0, 10 m apart, linked in a row; the path over all.
  std::unique_ptr<C_ai_path> Row(float z0, uint32_t n) {
    // Links and route use the indices 0 to n - 1, so the graph must be empty before the call; n
    // must be at least 1, as both end positions are read from nodes.
    for (uint32_t i = 0; i < n; ++i) graph->AddNode(0, 0, z0 + 10.0f * static_cast<float>(i), 1);
    for (uint32_t i = 0; i + 1 < n; ++i) {
      graph->ToggleLink(i, i + 1);
      graph->UpdateLinkLengths(i);
    }
    C_path_planner planner;
    for (uint32_t i = 0; i < n; ++i) planner.route.push_back(i);
    planner.start_position = graph->GetNodes()[0].Position();
    planner.end_position = graph->GetNodes()[n - 1].Position();
    return std::unique_ptr<C_ai_path>(planner.BuildPath());
  }

  C_walk_graph* graph = nullptr;
  FakeFollower follower;
};

TEST_F(PathFollowTest, PointsAdvanceSkipAndFinish) {
  auto path = Row(-20, 4);  // z = -20, -10, 0, 10
  ASSERT_TRUE(path);
  path->NextPoint({0, 0, -19}, false);
  EXPECT_EQ(path->current_point, 1);
  EXPECT_EQ(path->state, kPathToPoint);
  EXPECT_TRUE(VecNear(path->target, path->points[1].centre));
  // The target is the point's aim, which may lie beside the node, while the zone is centred on the
  // node itself: -20 + 10 = -10.
  EXPECT_TRUE(VecNear(path->zone_centre, {0, 0, -10}));
  EXPECT_FLOAT_EQ(path->zone_radius_sq, 0.25f);  // radius 0.5 m
  // Already in the corridor beyond point 2: point 2 is skipped.
  path->NextPoint({0, 0, 1}, false);
  // z = 1 lies between node 2 at z = 0 and node 3 at z = 10, so going to point 2 would mean
  // turning back.
  EXPECT_EQ(path->current_point, 3);
  EXPECT_TRUE(path->IsLastPoint());
  path->NextPoint({0, 0, 10}, false);
  EXPECT_EQ(path->state, kPathIdle);
  EXPECT_TRUE(path->points.empty());
  EXPECT_EQ(path->current_point, -1);

  // The points are gone by now, so nothing follows the corners: two calls use them up and the
  // third leaves the path idle.
  path->corners = {{1, 0, 2}, {3, 0, 4}};
  path->NextCorner();
  EXPECT_EQ(path->state, kPathToCorner);
  EXPECT_TRUE(VecNear(path->target, {1, 0, 2}));
  path->NextCorner();
  path->NextCorner();
  EXPECT_EQ(path->state, kPathIdle);
  EXPECT_TRUE(path->corners.empty());
}

TEST_F(PathFollowTest, WalkingStepsTowardThePointOrOnToTheNext) {
  auto path = Row(-10, 3);  // z = -10, 0, 10
  path->RefreshPoint({0, 0, -14});
  ASSERT_EQ(path->current_point, 0);
  // Outside the point's zone: a walking step toward it, no advance.
  follower.pos = {0, 0, -14};
  // The follower stands 4 m from the node, far outside a zone of 0.5 m, so the step has to walk.
  path->nudged = 1;
  path->FollowStep(40, &follower, true, false);
  ASSERT_EQ(follower.walks.size(), 1u);
  EXPECT_TRUE(VecNear(follower.walks[0], path->points[0].centre));
  // last_run also starts as false; the one recorded walk shows that WalkTo did set it.
  EXPECT_FALSE(follower.last_run);  // a nudged follower walks
  EXPECT_EQ(path->current_point, 0);
  // Inside it: on to the next point without a step.
  follower.pos = {0, 0, -10.2f};
  // 0.2 m from the node gives 0.04 squared, below the zone's 0.25, so the point counts as reached.
  path->FollowStep(40, &follower, true, false);
  EXPECT_EQ(follower.walks.size(), 1u);
  EXPECT_EQ(path->current_point, 1);
  EXPECT_EQ(path->state, kPathToPoint);
  // The walk arrived (false): on to the next as well.
  follower.walking = false;
  // 3 m short of the node at z = 0, outside its zone, so only the false from WalkTo can cause the
  // advance.
  follower.pos = {0, 0, -3};
  path->FollowStep(40, &follower, false, false);
  EXPECT_EQ(path->current_point, 2);
}

TEST_F(PathFollowTest, ClosedDoorsOpenForEnemiesBlockWhenLockedAndStopDogs) {
  C_door door;
  door.SetPos({0, 0, -8});
  S_coll_volume v = SphereVolume({0, 1, -8}, 0.5f);
  // The query meets the volume, not the actor; the owner is what leads from the one to the other.
  v.owner = &door;
  World().InsertObject(&v);
  struct {
    int32_t follower_type;
    uint8_t locked;
    int32_t result;
    // Clock plus delay: 10000 + 200 for the enemy, whether or not the door is locked, and 10000 +
    // 1000 for the dog.
    uint32_t next_refine;
    int32_t door_state_after;
  } cases[] = {
      {kActorEnemy, 0, 1, 10200, kDoorOpening},
      {kActorEnemy, 1, 3, 10200, kDoorClosed},
      {kActorDog, 0, 3, 11000, kDoorClosed},
  };
  for (const auto& c : cases) {
    // Row numbers its nodes from 0, so the nodes of the previous case have to go first.
    graph->Clear();
    auto path = Row(-10, 2);
    // Aims at the far node by hand, so that the door at z = -8 lies between the follower at z =
    // -10 and the target at z = 0.
    path->current_point = 1;
    door.door_state = kDoorClosed;
    door.locked = c.locked;
    follower.self.type = c.follower_type;
    EXPECT_EQ(path->Follow({0, 0, -10}, true, &follower), c.result) << c.follower_type;
    EXPECT_EQ(path->next_refine_ms, c.next_refine) << c.follower_type;
    EXPECT_EQ(path->obstacle_actor, nullptr);
    if (c.result == 3) {
      EXPECT_EQ(path->pending_block.link, kBlockedWholeNode);
      EXPECT_EQ(path->pending_block.node_a, 1u);
      // 10000 + 30000: a door that cannot be opened closes the whole node for thirty seconds.
      EXPECT_EQ(path->pending_block.expiry, 40000u);
    }
    // Compares only whether the door is closed, so any other state passes as opened.
    EXPECT_EQ(door.door_state == kDoorClosed, c.door_state_after == kDoorClosed) << c.locked;
  }
  // The volume is a local whose address was given to the world, so it must be taken out before it
  // goes out of scope.
  World().RemoveObject(&v);
}

TEST_F(PathFollowTest, DetourCornerAndSameMillisecondFlip) {
  auto path = Row(-10, 2);
  path->current_point = 1;
  Crate crate;
  crate.SetPos({0, 0, -5});
  S_coll_volume v = SphereVolume({0, 1, -5}, 0.8f);
  v.owner = &crate;
  World().InsertObject(&v);
  const S_vector p(0, 0, -10);
  // 2 is the result for a detour: a corner was put in before the point, here the near corner (1,
  // -6) of the crate's outline.
  ASSERT_EQ(path->Follow(p, true, &follower), 2);
  ASSERT_EQ(path->corners.size(), 1u);
  // Both sides free and equally near the aim: the smallest angle, +x.
  EXPECT_FLOAT_EQ(path->corners[0].x, 1.0f);
  EXPECT_FLOAT_EQ(path->corners[0].z, -6.0f);
  EXPECT_EQ(path->corners[0].obstacle, &crate);
  ASSERT_EQ(path->choices.size(), 1u);
  EXPECT_EQ(path->choices[0].side, 2u);
  // Met again in the same millisecond one level deeper: the side flips.
  path->corners.clear();
  // Takes back the corner but keeps the entry in choices, as the flip depends on the remembered
  // side. The clock is not moved either, which makes this the same millisecond.
  path->corner_inserted = 0;
  S_path_plane plane;
  path->Refine(C_ai_path::E_refine::kMiddle, p, path->points[1].centre - p, plane, &follower,
               nullptr, 1);
  EXPECT_EQ(path->choices[0].side, 1u);
  ASSERT_EQ(path->corners.size(), 1u);
  EXPECT_FLOAT_EQ(path->corners[0].x, -1.0f);
  // Corners and choices refer to the crate by pointer, so forgetting the actor has to drop both.
  path->ForgetActor(&crate);
  EXPECT_TRUE(path->corners.empty());
  EXPECT_TRUE(path->choices.empty());
  World().RemoveObject(&v);
}

TEST_F(PathFollowTest, AnEnemyBlockingBothSidesIsToldAndTheLinkBlockedBriefly) {
  TreeKlzBuilder b;
  b.Floor(-40, -40, 40, 40, -0.1f);
  b.WallFacingMinusZ(-5, 5, -7, 0, 3);  // behind both corners of the crate's outline
  // Written under the same file name as the tree from SetUp, which is why the floor is added again
  // beside the wall.
  Load(b.Bytes(2, 8));
  auto path = Row(-10, 2);
  path->current_point = 1;
  Crate enemy;
  // The type makes the difference from the plain crate: an enemy in the way is sent an event.
  enemy.type = kActorEnemy;
  enemy.SetPos({0, 0, -5});
  S_coll_volume v = SphereVolume({0, 1, -5}, 0.8f);
  v.owner = &enemy;
  World().InsertObject(&v);
  EXPECT_EQ(path->Follow({0, 0, -10}, true, &follower), 3);
  EXPECT_EQ(path->state, kPathBlocked);
  ASSERT_EQ(follower.events.size(), 1u);
  EXPECT_EQ(follower.events[0].to, &enemy);
  EXPECT_EQ(follower.events[0].event, kPathEventBlocking);
  // The link from the previous point's node to the current one, for a second.
  EXPECT_EQ(path->pending_block.node_a, 0u);
  EXPECT_EQ(path->pending_block.node_b, 1u);
  // An index among the links of node 0, unlike the whole-node mark a door leaves; Row gave node 0
  // just this one link.
  EXPECT_EQ(path->pending_block.link, 0u);
  EXPECT_EQ(path->pending_block.expiry, 11000u);
  World().RemoveObject(&v);
}

TEST_F(PathFollowTest, SteeringSendsEventEightAndNoticesATeleport) {
  auto path = Row(-10, 2);
  path->RefreshPoint({0, 0, -10});
  C_actor blocker;
  blocker.type = kActorEnemy;
  S_coll_volume v = SphereVolume({3, 0.3f, 0.8f}, 0.5f);
  v.owner = &blocker;
  World().InsertObject(&v);
  follower.pos = {3, 0.3f, 0};
  follower.ratio = 0.0f;
  follower.contact = &v;
  int frames = 0;
  // The limit of 20 ends the loop if no event is ever sent. After eight frames the counter is at
  // 24, not yet past 25; the ninth makes it 27.
  while (follower.events.empty() && frames < 20) {
    path->Steer(&follower);
    ++frames;
  }
  // 3 a frame: past 25 on the ninth.
  EXPECT_EQ(frames, 9);
  ASSERT_EQ(follower.events.size(), 1u);
  EXPECT_EQ(follower.events[0].to, &blocker);
  EXPECT_EQ(follower.events[0].event, kPathEventBlocking);
  EXPECT_EQ(follower.events[0].other, &follower.self);
  // Sending the event starts the count afresh and leaves the follower nudged, which makes it walk
  // rather than run.
  EXPECT_EQ(path->stuck_counter, 0u);
  EXPECT_EQ(path->nudged, 1);
  World().RemoveObject(&v);

  // With no contact and full movement again, only the jump can bring on the stuck state. It is
  // measured from the position of the last frame, so the Steer calls above are needed.
  follower.contact = nullptr;
  follower.ratio = 1.0f;
  follower.pos = {3, 0.3f, 2.5f};  // more than 2 m in one frame
  path->Steer(&follower);
  EXPECT_EQ(path->state, kPathStuck);
}

TEST_F(PathFollowTest, SteeringOpensAClosedDoorItLeansOn) {
  auto path = Row(-10, 2);
  path->RefreshPoint({0, 0, -10});
  C_door door;
  // Never inserted into the world: steering finds the door through the contact element and its
  // owner alone.
  S_coll_volume v = SphereVolume({0, 1, 0.8f}, 0.5f);
  v.owner = &door;
  follower.contact = &v;
  follower.ratio = 0.3f;
  path->Steer(&follower);
  EXPECT_EQ(follower.used, &door);
  EXPECT_EQ(follower.use_action, 2);
  // A door being opened does not count toward getting stuck, although the follower moves at only
  // 0.3 of its step.
  EXPECT_EQ(path->stuck_counter, 0u);
}

}  // namespace
