// The moving-object grid: filing by centre, cell records made, detached at
// the end of the frame and reused, and volumes let go when the grid goes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/navigation/collision_fixture.h"

namespace {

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
