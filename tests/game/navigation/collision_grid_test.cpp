// The moving-object grid: filing by centre, cell records made, detached at
// the end of the frame and reused, volumes let go when the grid goes, and
// walks that skip the cells whose volumes cannot reach a query.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <tuple>
#include <vector>

#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::S_draw;
using fixtures::SphereVolume;
using fixtures::TreeKlzBuilder;

// A 40 m square with a moving-object grid of 4 x 4 cells of 10 m.
class Grid : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    LoadYard();
  }
  void LoadYard(bool build_grid = true) {
    TreeKlzBuilder b;
    b.Floor(-20, -20, 20, 20, 0);
    Load(b.Bytes(5, 10), build_grid);
    ASSERT_NE(World().Tree(), nullptr);
  }
  S_coll_grid_cell* Entry(int col, int row) {
    return World().Grid()->cells[static_cast<size_t>(row) * World().Grid()->columns + col];
  }
  S_coll_volume a = SphereVolume({-15, 1, -15}, 1);
  S_coll_volume b = SphereVolume({-14, 1, -15}, 1);
};

}  // namespace

TEST_F(Grid, AVolumeIsFiledInTheCellOfItsCentre) {
  ASSERT_EQ(World().Grid()->columns, 4u);
  ASSERT_EQ(World().Grid()->rows, 4u);
  struct S_case {
    float x, z;
    int col, row;
  };
  const S_case cases[] = {
      {-15, -15, 0, 0},  {15, 15, 3, 3}, {100, 0, 3, 2},
      {-25, 0, 0, 2},   // less than a cell off the low edge: truncation makes it 0
      {-100, 0, 0, 2},  // far off the low edge: the first column, next to where queries look
      {0, -1e30f, 2, 0},
  };
  for (const S_case& c : cases) {
    int32_t col, row;
    World().GridCellOf({c.x, 0, c.z}, col, row);
    EXPECT_EQ(col, c.col) << c.x << " " << c.z;
    EXPECT_EQ(row, c.row) << c.x << " " << c.z;
  }
  // Found there by a query that passes near it.
  S_coll_volume far = SphereVolume({-100, 1, 0}, 1);
  World().InsertObject(&far);
  EXPECT_EQ(far.cell, Entry(0, 2));
  const S_vector from(-100, 1, -5), dir(0, 0, 10);
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, 0, 0), &far);
  World().RemoveObject(&far);
}

TEST_F(Grid, RecordsLiveInTheGridUntilTheFrameEndsThenWaitOnTheFreeList) {
  // Removing what was never filed and filing twice change nothing.
  World().RemoveObject(&a);
  World().InsertObject(&a);
  World().InsertObject(&a);
  S_coll_grid_cell* home = a.cell;
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->objects, std::vector<S_coll_volume*>{&a});

  // Moving within the cell keeps the record and the place in it.
  World().InsertObject(&b);
  a.centre = S_vector(-12, 1, -12);
  World().UpdateObject(&a);
  EXPECT_EQ(a.cell, home);
  EXPECT_EQ(home->objects, (std::vector<S_coll_volume*>{&a, &b}));

  // One leaves and another comes in the same frame: the record stays.
  a.centre = S_vector(15, 1, 15);
  World().UpdateObject(&a);
  World().RemoveObject(&b);
  World().InsertObject(&b);
  World().EndFrame();
  EXPECT_EQ(Entry(0, 0), home);
  EXPECT_TRUE(World().FreeCells().empty());

  // The last one leaves: the record stays until the frame ends, then waits
  // on the free list for the next new cell.
  World().RemoveObject(&b);
  EXPECT_EQ(b.cell, nullptr);
  EXPECT_EQ(Entry(0, 0), home);
  World().EndFrame();
  EXPECT_EQ(Entry(0, 0), nullptr);
  EXPECT_EQ(World().FreeCells(), std::vector<S_coll_grid_cell*>{home});
  b.centre = S_vector(5, 1, -15);
  World().InsertObject(&b);
  EXPECT_EQ(b.cell, home);
  EXPECT_EQ(Entry(2, 0), home);
  EXPECT_TRUE(World().FreeCells().empty());
  World().RemoveObject(&a);
  World().RemoveObject(&b);
}

TEST_F(Grid, ACellThatEmptiesTwiceInAFrameReachesTheFreeListOnce) {
  World().InsertObject(&a);
  S_coll_grid_cell* home = a.cell;
  World().RemoveObject(&a);
  World().InsertObject(&a);
  World().RemoveObject(&a);
  World().EndFrame();
  EXPECT_EQ(World().FreeCells(), std::vector<S_coll_grid_cell*>{home});
  // Two new cells get two records.
  World().InsertObject(&a);
  S_coll_volume c = SphereVolume({15, 1, 15}, 1);
  World().InsertObject(&c);
  EXPECT_NE(a.cell, c.cell);
  EXPECT_EQ(Entry(0, 0), a.cell);
  EXPECT_EQ(Entry(3, 3), c.cell);
  World().RemoveObject(&a);
  World().RemoveObject(&c);
}

TEST_F(Grid, ListsTakeVolumesOutOfTheGridAndBack) {
  World().InsertObject(&a);
  std::vector<S_coll_volume*> list;
  World().MoveObjectToList(&a, list);
  EXPECT_EQ(a.cell, nullptr);
  EXPECT_EQ(list, std::vector<S_coll_volume*>{&a});
  World().MoveObjectToGrid(&a, list);
  EXPECT_TRUE(list.empty());
  EXPECT_NE(a.cell, nullptr);
  World().RemoveObject(&a);
}

TEST_F(Grid, AReloadOrClearLetsFiledVolumesGoAndTheyFileAnewLater) {
  World().InsertObject(&a);
  World().InsertObject(&b);
  World().RemoveObject(&b);  // its record is queued
  LoadYard();
  EXPECT_EQ(a.cell, nullptr);
  World().RemoveObject(&a);  // nothing to do
  World().UpdateObject(&a);  // files it in the new grid
  EXPECT_EQ(a.cell, Entry(0, 0));
  World().EndFrame();

  World().Clear();
  EXPECT_EQ(a.cell, nullptr);
  World().UpdateObject(&a);
  EXPECT_EQ(a.cell, nullptr);

  // A tree without a grid files nothing.
  LoadYard(false);
  EXPECT_EQ(World().Grid(), nullptr);
  World().InsertObject(&a);
  EXPECT_EQ(a.cell, nullptr);
}

TEST_F(Grid, AnExtentSmallerThanACellMakesOneCell) {
  TreeKlzBuilder small;
  small.Floor(0, 0, 3, 3, 0);
  Load(small.Bytes(1, 10));
  ASSERT_NE(World().Grid(), nullptr);
  EXPECT_EQ(World().Grid()->columns, 1u);
  EXPECT_EQ(World().Grid()->rows, 1u);
  EXPECT_EQ(World().Grid()->cell_width, 3.0f);
}

namespace {

// Answers a query twice, walking only the cells whose volumes can reach it
// and every cell of the widened window, and says whether they are the same
// to the bit.
template <class Query>
::testing::AssertionResult SameBothWalks(C_collision_world& world, Query query) {
  S_vector point[2] = {{7, 7, 7}, {7, 7, 7}}, normal[2] = {{7, 7, 7}, {7, 7, 7}};
  float last[2];
  void* hit[2];
  for (int walk = 0; walk < 2; ++walk) {
    world.reach_walk = walk == 0;
    g_coll_last_sq_dist = 7;
    hit[walk] = query(&point[walk], &normal[walk]);
    last[walk] = g_coll_last_sq_dist;
  }
  world.reach_walk = true;
  const auto bits = [](const S_vector& v) {
    return std::make_tuple(std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                           std::bit_cast<uint32_t>(v.z));
  };
  if (hit[0] == hit[1] && bits(point[0]) == bits(point[1]) && bits(normal[0]) == bits(normal[1]) &&
      std::bit_cast<uint32_t>(last[0]) == std::bit_cast<uint32_t>(last[1]))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the walks part: " << hit[0] << " and " << hit[1];
}

}  // namespace

TEST_F(Grid, WalkingOnlyTheCellsThatReachAQueryAnswersAsTheWholeWindow) {
  // Volumes of every size the game files (a person's 0.3 m to a wagon's
  // 12 m), some beyond the grid, moved, re-filed and taken out frame after
  // frame; queries short and long, near and far, with and without masks.
  constexpr int kVolumes = 120;
  S_draw draw;
  fixtures::S_volume_crowd crowd(
      World(), draw, kVolumes,
      {kVolumeSphere, kVolumeCharacterSphere, kVolumeBox, kVolumeOrientedBox, kVolumeCylinder},
      {0.1f, 4, 12, 0.2f, 2.5f, 26, 3, 0.5f});
  std::vector<S_coll_volume>& volumes = crowd.volumes;
  int hits = 0;
  for (int frame = 0; frame < 40; ++frame) {
    for (int k = 0; k < 15; ++k) {
      const int i = draw.Below(kVolumes);
      S_coll_volume& v = volumes[static_cast<size_t>(i)];
      if (draw.Unit() < 0.2f) {
        World().RemoveObject(&v);
      } else {
        crowd.Place(draw, static_cast<size_t>(i));
        World().UpdateObject(&v);
      }
    }
    for (int k = 0; k < 60; ++k) {
      S_vector from(draw.Range(-24, 24), draw.Range(0.2f, 2.5f), draw.Range(-24, 24));
      const float reach = draw.Unit() < 0.2f ? 30.0f : 3.0f;
      S_vector motion(draw.Range(-reach, reach), draw.Range(-0.5f, 0.5f),
                      draw.Range(-reach, reach));
      if (k % 2) {
        // Aimed at a volume from just beyond its reach, so that the cells
        // at the edges of its reach are asked.
        const S_coll_volume& v = volumes[static_cast<size_t>(draw.Below(kVolumes))];
        const float away = v.radius + draw.Range(0.5f, 4.0f);
        const S_vector side(draw.Range(-1, 1), 0, draw.Range(-1, 1));
        from = v.centre + side * (away / std::max(side.Length(), 0.1f));
        motion = (v.centre - from) * draw.Range(0.2f, 1.2f);
      }
      const float radius = draw.Range(0.1f, 1.5f);
      const uint32_t mask = draw.Unit() < 0.3f ? 1u << draw.Below(3) : 0u;
      void* swept = nullptr;
      EXPECT_TRUE(SameBothWalks(World(),
                                [&](S_vector* point, S_vector* normal) {
                                  return swept = World().TestSphere(from, motion, radius, point,
                                                                    normal, mask, 0);
                                }))
          << "sphere, frame " << frame << " query " << k;
      EXPECT_TRUE(SameBothWalks(World(),
                                [&](S_vector* point, S_vector* normal) {
                                  return World().TestLine(&from, &motion, point, normal, mask, 0);
                                }))
          << "line, frame " << frame << " query " << k;
      EXPECT_TRUE(SameBothWalks(World(),
                                [&](S_vector* point, S_vector* normal) {
                                  return World().TestLineAndPush(&from, &motion, point, normal,
                                                                 mask, 0);
                                }))
          << "line and push, frame " << frame << " query " << k;
      std::vector<S_coll_volume*> crossed[2];
      for (int walk = 0; walk < 2; ++walk) {
        World().reach_walk = walk == 0;
        World().CollectObjectsOnLine(&from, &motion, crossed[walk], mask);
      }
      World().reach_walk = true;
      EXPECT_EQ(crossed[0], crossed[1]) << "crossed, frame " << frame << " query " << k;
      hits += CollHitIsVolume(swept) ? 1 : 0;
    }
    World().EndFrame();
  }
  EXPECT_GT(hits, 100);  // the sweeps met volumes, not only the floor
  crowd.RemoveAll(World());
}
