// A sweeping sphere against each kind of static element: where it touches
// first, with the contact vector and the squared travel, the contacts that
// exist at the start, and the local spaces of turned solids.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::MaterialFlags;
using fixtures::TreeKlzBuilder;
using fixtures::VecNear;

// Query tests for this value by exact equality, so it has to stay a number that no case needs as a
// real best; the presets in use are 1e-4 and 1.
constexpr float kNoPreset = -99;

// The quaternion is written w first, so the default (1, 0, 0, 0) means no turn.
S_matrix ElementPlaced(const S_vector& at, const S_quat& turn = S_quat(1, 0, 0, 0)) {
  S_matrix m;
  m.Identity();
  m.SetRot3(turn);
  m.SetPos(at);
  return m;
}

// A triangle of corners counter-clockwise seen from the free side, stored
// in that order, or with the last two swapped and marked reversed.
struct S_tri {
  // The element points into this array, so a copied S_tri would still refer to the corners of the
  // one it was copied from. Build it where it is used.
  S_vector corner[3];
  S_coll_triangle e;
  S_tri(const S_vector& a, const S_vector& b, const S_vector& c, bool reversed) {
    corner[0] = a;
    corner[1] = reversed ? c : b;
    corner[2] = reversed ? b : c;
    // The normal comes from the corners as passed, not as stored, so both storage orders describe
    // the same plane. With a (-5, 0, -5), b (-5, 0, 5), c (5, 0, -5) the cross product is (0, 100,
    // 0) and n points up. Corners on one line would give a zero vector here.
    S_vector n = (b - a).Cross(c - a);
    n.Normalize();
    // The stored normal points away from the free side, and d is n.Dot(a), so normal.Dot(p) + d is
    // zero on the plane and negative in front of it.
    e.normal = -n;
    e.d = n.Dot(a);
    e.flags = reversed ? kCollElementReversed : 0;
    e.a = &corner[0];
    e.b = &corner[1];
    e.c = &corner[2];
  }
};

struct S_sweep_case {
  const char* what;
  S_vector from, motion;
  float preset;  // a best found before (kNoPreset: as far as the motion goes)
  bool hit;
  // The vector runs from the sphere's centre to what it met, and its length depends on the
  // feature: 1 for a face, the sweep radius for an edge or corner, the sum of the radii for a
  // sphere or cylinder.
  S_vector centre, vec;  // contact centre and (unnormalised) contact vector
  // Squared length of the way from the start to the contact centre, except that overlaps at the
  // start may expect a fixed 0 or -1. Not compared when no hit is expected.
  float sq;
};

S_coll_sphere_query Query(const S_sweep_case& c, float radius = 0.5f) {
  S_coll_sphere_query q;
  q.Begin(c.from, c.motion, radius, 0, 0);
  // This must follow Begin, which sets the best from the motion. A tiny preset such as 1e-4 shows
  // that a contact at the start is taken all the same, while a preset of 1 must shut out a contact
  // at 12.25.
  if (c.preset != kNoPreset) q.best_sq = c.preset;
  return q;
}

void ExpectSweep(const S_sweep_case& c, bool hit, const S_coll_sphere_query& q) {
  EXPECT_EQ(hit, c.hit) << c.what;
  // After a miss the contact fields hold nothing to compare, and a wrong hit or miss has already
  // been reported above.
  if (!hit || !c.hit) return;
  EXPECT_TRUE(VecNear(q.contact_centre, c.centre)) << c.what;
  EXPECT_TRUE(VecNear(q.contact_vec, c.vec)) << c.what;
  EXPECT_NEAR(q.best_sq, c.sq, 1e-4f) << c.what;
}

}  // namespace

TEST(SphereElements, TrianglesTheirEdgesAndCornersEitherWayStored) {
  // A floor triangle with its right angle at (-5, 0, -5).
  const S_vector a(-5, 0, -5), b(-5, 0, 5), c(5, 0, -5);
  // In "onto an edge" the centre comes down to height 0.5 at x -5.4, outside the triangle, so the
  // face is not met. The edge at x -5 is met where 5t² - 5.6t + 1.64 = 0.25, at t 0.37132, which
  // gives x -5.25736 and a squared travel of 5t² = 0.6894. Beside the corner the sideways offset
  // is (0.3, 0.3), so the centre stops at height sqrt(0.25 - 0.18) = 0.26458; an offset of (0.6,
  // 0.6) is already out of reach.
  const S_sweep_case cases[] = {
      {"onto the face",
       {-1, 2, -1},
       {0, -4, 0},
       kNoPreset,
       true,
       {-1, 0.5f, -1},
       {0, -1, 0},
       2.25f},
      {"stopping short", {-1, 2, -1}, {0, -1, 0}, kNoPreset, false, {}, {}, 0},
      {"away while overlapping", {-1, 0.3f, -1}, {0, 1, 0}, kNoPreset, false, {}, {}, 0},
      {"centre behind the plane", {-1, -0.1f, -1}, {0, -1, 0}, kNoPreset, false, {}, {}, 0},
      {"sinking in: out to r whatever was found",
       {-1, 0.3f, -1},
       {1, -0.5f, 0},
       1e-4f,
       true,
       {-1, 0.5f, -1},
       {0, -1, 0},
       0},
      // Motion along the plane meets nothing, so walls of many triangles
      // slide freely past their seams.
      {"along the plane within r", {-1, 0.3f, -8}, {0, 0, 10}, kNoPreset, false, {}, {}, 0},
      {"onto an edge",
       {-6, 0.8f, 0},
       {2, -1, 0},
       kNoPreset,
       true,
       {-5.2573592f, 0.4286796f, 0},
       {0.2573592f, -0.4286796f, 0},
       0.689394f},
      {"within reach of an edge: back along the motion",
       {-5.2f, 0.3f, 0},
       {1, -1, 0},
       1e-4f,
       true,
       {-5.3f, 0.4f, 0},
       {0.3f, -0.4f, 0},
       -1},
      {"beside the corner: its vertex",
       {-5.3f, 2, -5.3f},
       {0, -4, 0},
       kNoPreset,
       true,
       {-5.3f, 0.2645751f, -5.3f},
       {0.3f, -0.2645751f, 0.3f},
       3.0117002f},
      {"past the corner", {-5.6f, 2, -5.6f}, {0, -4, 0}, kNoPreset, false, {}, {}, 0},
  };
  for (const S_sweep_case& sc : cases)
    for (bool reversed : {false, true}) {
      S_tri tri(a, b, c, reversed);
      // A sweep writes its contact and best into the query, so both storage orders need a fresh
      // one.
      S_coll_sphere_query q = Query(sc);
      const bool hit = C_collision_world::SweepTriangle(&tri.e, q);
      ExpectSweep(sc, hit, q);
      if (hit) {
        EXPECT_EQ(q.element, &tri.e) << sc.what;
      }
    }
}

TEST(SphereElements, AnEdgeSaysWhichEndWhenTheNearestApproachLiesBeyondIt) {
  const S_vector a(0, 0, 0), b(0, 0, 4);
  struct S_case {
    const char* what;
    // "Before a" passes the edge's line at height 0.2, well within the radius, but at z -0.3,
    // outside the span 0 to 4. The edge itself reports no hit and names the end to try instead.
    S_vector from, motion;
    uint32_t vertex;  // written end, 0: none
    bool hit;
  } const cases[] = {
      {"between the ends", {-2, 0.2f, 2}, {4, 0, 0}, 0, true},
      {"before a", {-2, 0.2f, -0.3f}, {4, 0, 0}, 5, false},
      {"beyond b", {-2, 0.2f, 4.3f}, {4, 0, 0}, 6, false},
      {"along the edge", {0, 0.2f, -2}, {0, 0, 4}, 0, false},
      {"too far to the side", {-2, 0.6f, 2}, {4, 0, 0}, 0, false},
  };
  for (const S_case& c : cases) {
    S_coll_sphere_query q;
    q.Begin(c.from, c.motion, 0.5f, 0, 0);
    // Starts at 0 so that a case expecting no end can tell that none was named.
    uint32_t vertex = 0;
    // 5 and 6 are arbitrary labels for a and b; they need only differ from each other and from 0.
    EXPECT_EQ(C_collision_world::SweepEdge(a, b, q, vertex, 5, 6), c.hit) << c.what;
    EXPECT_EQ(vertex, c.vertex) << c.what;
  }
}

TEST(SphereElements, BoxesFacesFlaggedEdgesAndOneCorner) {
  const S_vector lo(0, 0, 0), hi(2, 2, 2);
  // "Beside it by everything" runs inside the box grown by the radius, 2.45 being under 2.5, yet
  // passes the edge at x 0, y 2 at a distance of 0.636 and must miss. The flagged edge is met 0.45
  // to the side, so the centre stops sqrt(0.25 - 0.2025) = 0.21794 short of z 0, after 2.78206.
  const S_sweep_case cases[] = {
      // Falling onto the top: the x face runs along the motion and flags
      // its top edge, so the top face is tried and met.
      {"onto the top", {1, 5, 1}, {0, -10, 0}, kNoPreset, true, {1, 2.5f, 1}, {0, -1, 0}, 6.25f},
      {"from -x", {-3, 1, 1}, {10, 0, 0}, kNoPreset, true, {-0.5f, 1, 1}, {1, 0, 0}, 6.25f},
      {"from +x", {5, 1, 1}, {-10, 0, 0}, kNoPreset, true, {2.5f, 1, 1}, {-1, 0, 0}, 6.25f},
      {"from +z", {1, 1, 5}, {0, 0, -10}, kNoPreset, true, {1, 1, 2.5f}, {0, 0, -1}, 6.25f},
      {"above the grown slab", {-3, 2.6f, 1}, {10, 0, 0}, kNoPreset, false, {}, {}, 0},
      {"beside it onto a flagged edge",
       {-0.45f, 1, -3},
       {0, 0, 6},
       kNoPreset,
       true,
       {-0.45f, 1, -0.2179449f},
       {0.45f, 0, 0.2179449f},
       7.7398f},
      {"beside it by everything", {-0.45f, 2.45f, -3}, {0, 0, 6}, kNoPreset, false, {}, {}, 0},
      {"down beside an upright edge: its top corner",
       {-0.3f, 5, -0.3f},
       {0, -10, 0},
       kNoPreset,
       true,
       {-0.3f, 2.2645751f, -0.3f},
       {0.3f, -0.2645751f, 0.3f},
       7.4825501f},
      {"inside, moving out", {1.9f, 1.9f, 1}, {1, 1, 0}, kNoPreset, false, {}, {}, 0},
      {"inside, far from the edges", {1, 1, 1}, {0, -1, 0}, kNoPreset, false, {}, {}, 0},
      // No x motion: the low x face is the one tried, whichever side.
      {"no x motion at the low x face",
       {-0.3f, 1, 1},
       {0, 0, 1},
       1e-4f,
       true,
       {-0.5f, 1, 1},
       {1, 0, 0},
       0},
      {"no x motion at the high x face", {2.3f, 1, 1}, {0, 0, 1}, kNoPreset, false, {}, {}, 0},
  };
  for (const S_sweep_case& c : cases) {
    S_coll_sphere_query q = Query(c);
    // The query is passed on by reference, so ExpectSweep sees the contact SweepBox wrote,
    // whichever argument is evaluated first.
    ExpectSweep(c, C_collision_world::SweepBox(lo, hi, q), q);
  }
}

TEST(SphereElements, SpheresAndCylindersOverlappedAtTheStartAreTakenWithoutComparison) {
  S_coll_sphere ball;
  ball.flags = kCollSphere;
  ball.centre = S_vector(0, 1, 0);
  ball.radius = 1;
  // The centre is left at its default; the expected contacts put the axis at x 0, z 0. Height
  // plays no part in the contact, but the squared travel is measured in full: slanting down, 3.5
  // of 6 across is t 0.58333, and 100t² is 34.0278.
  S_coll_cylinder post;
  post.flags = kCollCylinder;
  post.radius = 1;
  struct S_case {
    S_coll_element* e;
    S_sweep_case c;
  } const cases[] = {
      {&ball,
       {"sphere ahead",
        {0, 1, -5},
        {0, 0, 10},
        kNoPreset,
        true,
        {0, 1, -1.5f},
        {0, 0, 1.5f},
        12.25f}},
      {&ball,
       {"sphere overlapped",
        {0, 1, -1.2f},
        {0, 0, 1},
        1e-4f,
        true,
        {0, 1, -1.5f},
        {0, 0, 1.5f},
        0.09f}},
      {&ball, {"sphere behind", {0, 1, -1.2f}, {0, 0, -1}, kNoPreset, false, {}, {}, 0}},
      {&ball, {"sphere too deep", {0, 1, -0.5f}, {0, 0, 1}, kNoPreset, false, {}, {}, 0}},
      {&ball, {"sphere farther than the best", {0, 1, -5}, {0, 0, 10}, 1, false, {}, {}, 0}},
      {&post,
       {"cylinder high up",
        {-5, 50, 0},
        {10, 0, 0},
        kNoPreset,
        true,
        {-1.5f, 50, 0},
        {1.5f, 0, 0},
        12.25f}},
      {&post,
       {"cylinder slanting down",
        {-5, 10, 0},
        {6, -8, 0},
        kNoPreset,
        true,
        {-1.5f, 5.3333333f, 0},
        {1.5f, 0, 0},
        34.027778f}},
      {&post,
       {"cylinder overlapped",
        {-1.2f, 0, 0},
        {1, 0, 0},
        1e-4f,
        true,
        {-1.5f, 0, 0},
        {1.5f, 0, 0},
        0.09f}},
      {&post,
       {"cylinder along its axis, inside", {0.2f, 5, 0}, {0, -10, 0}, kNoPreset, false, {}, {}, 0}},
      {&post, {"cylinder left behind", {-1.2f, 0, 0}, {-1, 0, 0}, kNoPreset, false, {}, {}, 0}},
  };
  for (const S_case& k : cases) {
    S_coll_sphere_query q = Query(k.c);
    const bool hit = C_collision_world::SweepElement(k.e, q);
    ExpectSweep(k.c, hit, q);
    if (hit) {
      EXPECT_EQ(q.element, k.e) << k.c.what;
    }
  }
}

namespace {

// Solids in a tree: a box (3), a sphere (4), a cylinder (5), a flat
// rectangle (6), an upright rectangle facing -x (7), a box turned 45
// degrees (8).
class SolidsInTheTree : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    TreeKlzBuilder b;
    // The solids stand far enough apart that a sweep below can reach just the one it is meant for.
    b.AddBox({8, 0, 8}, {10, 2, 10}, MaterialFlags(3));
    b.AddSphere({-8, 1, -8}, 1, MaterialFlags(4));
    b.AddCylinder(-8, 8, 1, MaterialFlags(5));
    b.AddRect(-1, -1, 1, 1, ElementPlaced({13, 4, -13}), MaterialFlags(6));
    // A quarter turn about z takes the rectangle's upward normal to -x.
    b.AddRect(-1, -1, 1, 1, ElementPlaced({25, 0, 25}, S_quat(0.70710678f, 0, 0, 0.70710678f)),
              MaterialFlags(7));
    b.AddOBox({-1, 0, -1}, {1, 2, 1},
              ElementPlaced({15, 0, 15}, S_quat(0.92387953f, 0, 0.38268343f, 0)), MaterialFlags(8));
    Load(b.Bytes(4, 8));
    // A fatal failure in SetUp keeps the test body from running, so the sweeps never start without
    // a tree.
    ASSERT_NE(World().Tree(), nullptr);
  }
};

}  // namespace

// Unlike the contact vectors above, TestSphere's normal has unit length and points from the solid
// to the sphere. For the turned box's face, the start lies 4.0305 from its middle along the
// normal; less 1 for the box and 0.5 for the sphere leaves 2.5305, and dividing by 0.70711 for the
// slant gives 3.57868 along x, whose square is 12.80695.
TEST_F(SolidsInTheTree, EachKindStopsTheSphereWithItsOutwardNormal) {
  struct S_case {
    const char* what;
    S_vector from, motion;
    uint32_t material;  // 0: no hit
    S_vector centre, normal;
    float sq;
  } const cases[] = {
      {"box top", {9, 5, 9}, {0, -10, 0}, 3, {9, 2.5f, 9}, {0, 1, 0}, 6.25f},
      {"sphere", {-8, 1, -13}, {0, 0, 10}, 4, {-8, 1, -9.5f}, {0, 0, -1}, 12.25f},
      {"cylinder", {-13, 50, 8}, {10, 0, 0}, 5, {-9.5f, 50, 8}, {-1, 0, 0}, 12.25f},
      {"cylinder from above", {-8, 50, 8}, {0, -60, 0}, 0, {}, {}, 0},
      {"rectangle from above", {13, 10, -13}, {0, -10, 0}, 6, {13, 4.5f, -13}, {0, 1, 0}, 30.25f},
      {"rectangle from below", {13, 1, -13}, {0, 10, 0}, 6, {13, 3.5f, -13}, {0, -1, 0}, 6.25f},
      {"rectangle's edge, sliding along at its height",
       {8, 4.2f, -13},
       {10, 0, 0},
       6,
       {11.541742f, 4.2f, -13},
       {-0.9165151f, 0.4f, 0},
       12.543937f},
      {"rectangle overlapped", {13, 4.3f, -13}, {0, -1, 0}, 6, {13, 4.5f, -13}, {0, 1, 0}, 0},
      {"upright rectangle", {20, 0, 25}, {10, 0, 0}, 7, {24.5f, 0, 25}, {-1, 0, 0}, 20.25f},
      {"turned box on top", {15, 5, 15}, {0, -10, 0}, 8, {15, 2.5f, 15}, {0, 1, 0}, 6.25f},
      {"turned box on a face",
       {10, 1, 15.7f},
       {6, 0, 0},
       8,
       {13.578680f, 1, 15.7f},
       {-0.70710678f, 0, 0.70710678f},
       12.806951f},
      // Without motion only overlaps at the start, on whatever side.
      {"still on the box top", {9, 2.3f, 9}, {0, 0, 0}, 3, {9, 2.5f, 9}, {0, 1, 0}, 0},
      {"still at the box's high x side", {10.2f, 1, 9}, {0, 0, 0}, 3, {10.5f, 1, 9}, {1, 0, 0}, 0},
      {"still beside the box", {10.6f, 1, 9}, {0, 0, 0}, 0, {}, {}, 0},
      {"still on the turned box", {15, 2.2f, 15}, {0, 0, 0}, 8, {15, 2.5f, 15}, {0, 1, 0}, 0},
      {"still on the rectangle", {13, 4.3f, -13}, {0, 0, 0}, 6, {13, 4.5f, -13}, {0, 1, 0}, 0},
      {"still under the rectangle", {13, 3.8f, -13}, {0, 0, 0}, 6, {13, 3.5f, -13}, {0, -1, 0}, 0},
  };
  for (const S_case& c : cases) {
    // The far-off start value keeps a centre that was never written from matching by chance.
    S_vector centre(99, 99, 99), normal;
    void* hit = World().TestSphere(c.from, c.motion, 0.5f, &centre, &normal, kCollNoObjects, 0);
    // TestSphere can also return a moving volume, hence the void pointer; the cast holds because
    // kCollNoObjects leaves those out. Material 0 stands for a miss, so the solids need materials
    // other than 0.
    const uint32_t material = hit ? static_cast<S_coll_element*>(hit)->Material() : 0;
    EXPECT_EQ(material, c.material) << c.what;
    if (!hit || !c.material) continue;
    EXPECT_TRUE(VecNear(centre, c.centre)) << c.what;
    EXPECT_TRUE(VecNear(normal, c.normal)) << c.what;
    // This is a global left by the latest query, so it has to be read before the next TestSphere
    // call.
    EXPECT_NEAR(g_coll_last_sq_dist, c.sq, 1e-3f) << c.what;
  }
}
