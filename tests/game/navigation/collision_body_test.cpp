// The body test of a box moved between two poses, and the solids gathered by
// material around a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::MaterialFlags;
using fixtures::SphereVolume;
using fixtures::TreeKlzBuilder;

// Checks box bodies and material gathering against one small scene of solids that the fixture
// builds and loads before each test. The poses made here carry no rotation, so a body's extent is
// its position plus and minus 1 m, and the cases can be worked out by hand. Volumes are added by
// the test that needs them, high above the solids, so that a touch there can come only from a
// volume.
S_matrix At(float x, float y, float z) {
  S_matrix m;
  m.Identity();
  m.SetPos({x, y, z});
  return m;
}

class BodyQueries : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    TreeKlzBuilder b;
    b.Floor(-10, -10, 10, 10, 0, MaterialFlags(0x18));
    b.AddBox({4, 0, 4}, {5, 1, 5}, MaterialFlags(0x18));    // crate
    b.AddBox({-3, 0, -3}, {1, 1, 1}, MaterialFlags(0x18));  // long crate over several cells
    b.AddBox({-1, 0, 6}, {0, 1, 7}, MaterialFlags(0x10));   // another material
    b.AddSphere({0, 1, -5}, 1, MaterialFlags(0x18));        // never gathered
    b.AddOBox({-1, 0, -1}, {1, 1, 1}, At(-6, 0, 0), MaterialFlags(0x18));
    b.AddRect(-1, -1, 1, 1, At(0, 2, 4), MaterialFlags(0x18));
    // The nearest edge is about 12.7 m from the gathering centre, beyond both radii used, 6 and 8.
    b.AddBox({9, 0, 9}, {9.5f, 1, 9.5f}, MaterialFlags(0x18));  // too far
    Load(b.Bytes(2, 8));
    ASSERT_NE(World().Tree(), nullptr);
  }
  // A 2 m cube moved from one place to another.
  bool Body(const S_matrix& start, const S_matrix& end, uint32_t mask = kCollNoObjects,
            int32_t static_switch = 0) {
    // The extents are local to the poses. By default the mask leaves out volumes, and a
    // static_switch of -1 leaves out the tree's solids.
    const S_vector dir(0, 0, 0);
    return World().TestBody(-1, -1, -1, 1, 1, 1, &start, &end, nullptr, nullptr, &dir, mask,
                            static_switch);
  }
};

}  // namespace

TEST_F(BodyQueries, ABoxTouchesTheFloorSolidsAndVolumesItReaches) {
  struct S_case {
    const char* what;
    S_matrix start, end;
    uint32_t mask;
    int32_t static_switch;
    bool touches;
  };
  // The cube's bottom is 1 m below its pose: over the crate, whose top is at 1, a pose at 1.5
  // reaches down to 0.5 and touches, while one at 2.5 stops at 1.5.
  const S_case cases[] = {
      {"sunk into the floor", At(0, 0.5f, -8), At(0, 0.5f, -8), kCollNoObjects, 0, true},
      {"resting on it: the top must lie above the lowest point", At(-6, 1, 8), At(-6, 1, 8),
       kCollNoObjects, 0, false},
      {"without static elements", At(0, 0.5f, -8), At(0, 0.5f, -8), kCollNoObjects, -1, false},
      {"on the crate", At(4.5f, 1.5f, 4.5f), At(4.5f, 1.5f, 4.5f), kCollNoObjects, 0, true},
      {"passing over the crate", At(4.5f, 2.5f, 4.5f), At(4.5f, 2.5f, 4.5f), kCollNoObjects, 0,
       false},
      {"against the sphere", At(0, 1.8f, -3.5f), At(0, 1.8f, -3.5f), kCollNoObjects, 0, true},
      {"in the rectangle's plane", At(0, 2.5f, 4), At(0, 2.5f, 4), kCollNoObjects, 0, true},
      {"at the volume", At(0, 6, 0), At(0, 6, 0), 0, 0, true},
      {"at the volume, objects left out", At(0, 6, 0), At(0, 6, 0), kCollNoObjects, 0, false},
      {"past the box volume between the poses", At(-6, 6, 5), At(6, 6, 5), 0, 0, true},
      {"the sphere volume is tested at the end pose", At(-6, 6, 0), At(6, 6, 0), 0, 0, false},
  };
  S_coll_volume ball = SphereVolume({0, 6, 0}, 0.5f);
  S_coll_volume crate;
  crate.shape = kVolumeBox;
  crate.centre = S_vector(0, 6, 5);
  // Reaches past the box's corners, which are about 0.87 m from the centre.
  crate.radius = 1;
  crate.box_min = S_vector(-0.5f, 5.5f, 4.5f);
  crate.box_max = S_vector(0.5f, 6.5f, 5.5f);
  World().InsertObject(&ball);
  World().InsertObject(&crate);
  for (const S_case& c : cases)
    EXPECT_EQ(Body(c.start, c.end, c.mask, c.static_switch), c.touches) << c.what;
  // Both volumes are locals, so they leave the world before the test returns.
  World().RemoveObject(&ball);
  World().RemoveObject(&crate);
}

TEST_F(BodyQueries, GatheringTakesSolidsOfTheMaterialsOnceEach) {
  const S_vector centre(0, 0.5f, 0);
  // The null entry must be gone afterwards: gathering replaces the list, and the size check below
  // would count a leftover.
  std::vector<S_coll_element*> out = {nullptr};
  World().GatherElementsInSphere(&centre, 6, 0x18, 0x18, out);
  const S_coll_tree& t = *World().Tree();
  const std::vector<const S_coll_element*> want = {&t.boxes[0], &t.boxes[1], &t.oboxes[0],
                                                   &t.rects[0]};
  // The size and the single counts together rule out extras and repeats, such as the long crate
  // being taken once for each cell it covers.
  EXPECT_EQ(out.size(), want.size());
  for (const S_coll_element* e : want)
    EXPECT_EQ(std::count(out.begin(), out.end(), e), 1) << (e->flags & 0xff);
  // A wider range of materials takes the other crate too.
  World().GatherElementsInSphere(&centre, 8, 0x10, 0x18, out);
  // This box has material 0x10 and starts 6 m from the centre, so both the lower bound and the
  // larger radius let it in.
  EXPECT_EQ(std::count(out.begin(), out.end(), &t.boxes[2]), 1);
  // Disabled solids are left out.
  (*std::find(out.begin(), out.end(), &t.boxes[0]))->flags |= kCollElementDisabled;
  // The list points at the tree's own elements, so the flag set through it holds for this query,
  // otherwise the same as the first.
  World().GatherElementsInSphere(&centre, 6, 0x18, 0x18, out);
  EXPECT_EQ(std::count(out.begin(), out.end(), &t.boxes[0]), 0);
}

TEST_F(BodyQueries, WithoutATreeNothingIsFoundAndTheFrameListIsLeftAsItIs) {
  World().Clear();
  std::vector<S_coll_element*> out = {nullptr};
  // With no tree this returns 0 and keeps the null entry, while the gathering below empties the
  // list.
  EXPECT_EQ(World().GetFrameElements(nullptr, out), 0);
  EXPECT_EQ(out.size(), 1u);
  const S_vector centre(0, 0, 0);
  World().GatherElementsInSphere(&centre, 6, 0, 255, out);
  EXPECT_TRUE(out.empty());
  const S_matrix pose = At(0, 0, 0);
  // Mask 0 and switch 0 leave out neither volumes nor solids, so the false comes from the empty
  // world.
  EXPECT_FALSE(Body(pose, pose, 0, 0));
}
