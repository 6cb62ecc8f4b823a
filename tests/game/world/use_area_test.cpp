#include "game/world/use_area.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/framework/item_tables.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d.h"
#include "tests/support/world_fixture.h"

namespace {

S_use_area Area(float x, float y, float z, float radius2, uint32_t id = 0, uintptr_t filter = 0) {
  S_use_area a;
  a.pos = S_vector(x, y, z);
  a.radius2 = radius2;
  a.payload.words[1] = id;
  a.filter = filter;
  a.payload.area = &a;
  return a;
}

}  // namespace

TEST(UseAreas, ReachInHeightAndGroundPlane) {
  const S_vector player(0.0f, 0.0f, 0.0f);
  struct Case {
    S_vector pos;
    bool in_reach;
  } cases[] = {
      {{0.0f, 1.49f, 0.0f}, true},  {{0.0f, 1.5f, 0.0f}, false},
      {{0.0f, -1.49f, 0.0f}, true}, {{0.0f, -1.5f, 0.0f}, false},
      {{1.0f, 0.0f, 0.0f}, true},   {{0.6f, 0.0f, 0.8f}, true},  // exactly on the radius
      {{0.6f, 0.0f, 0.81f}, false},
  };
  for (const Case& c : cases) {
    // The area outlives the list, which reads it when it empties.
    S_use_area a = Area(c.pos.x, c.pos.y, c.pos.z, 1.0f);
    C_use_area_list list;
    list.Add(&a);
    EXPECT_EQ(list.FindNearest(player, nullptr, 0), c.in_reach)
        << c.pos.x << " " << c.pos.y << " " << c.pos.z;
  }

  // An area that moves with its owner is placed by the owner's matrix.
  S_matrix m = S_matrix::MakeIdentity();
  m.SetPos(S_vector(10.0f, 0.0f, 0.0f));
  S_use_area moving = Area(0.5f, 0.0f, 0.0f, 0.5f);
  moving.transform = &m;
  C_use_area_list list;
  list.Add(&moving);
  EXPECT_FALSE(list.FindNearest(player, nullptr, 0));
  EXPECT_TRUE(list.FindNearest(S_vector(10.0f, 0.0f, 0.0f), nullptr, 0));
}

TEST(UseAreas, CollectNearestFirstWithFiltersAndExclusions) {
  S_use_area far = Area(2.0f, 0.0f, 0.0f, 9.0f, 2001);   // squared distance 4
  S_use_area near = Area(0.0f, 0.0f, 1.0f, 9.0f, 2002);  // 1
  S_use_area mid = Area(0.0f, 1.0f, -1.5f, 9.0f, 2003);  // 2.25
  S_use_area filtered = Area(0.0f, 0.0f, 0.0f, 9.0f, 2004, 7);
  C_use_area_list list;
  EXPECT_EQ(list.Add(&far), 0);
  EXPECT_EQ(list.Add(&near), 1);
  EXPECT_EQ(list.Add(&far), 0);  // not twice
  list.Add(&mid);
  list.Add(&filtered);

  std::vector<S_use_payload> out(1);  // entries already there stay first
  list.Collect(S_vector(0.0f, 0.0f, 0.0f), nullptr, out, 0);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].area, &near);
  EXPECT_EQ(out[2].area, &mid);
  EXPECT_EQ(out[3].area, &far);

  out.clear();
  list.Collect(S_vector(0.0f, 0.0f, 0.0f), nullptr, out, 7);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].area, &filtered);

  list.AddExcluded(2002);
  EXPECT_EQ(list.AddExcluded(2004), 1);
  EXPECT_EQ(list.AddExcluded(2002), 0);
  out.clear();
  list.Collect(S_vector(0.0f, 0.0f, 0.0f), nullptr, out, 7);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].area, &mid);
  list.RemoveExcluded(2002);
  EXPECT_FALSE(list.IsExcluded(2002));
  EXPECT_TRUE(list.IsExcluded(2004));
  list.ClearExcluded();
  EXPECT_TRUE(list.Excluded().empty());

  // Only filtered areas in reach: a query of another value finds nothing.
  C_use_area_list only;
  only.Add(&filtered);
  EXPECT_FALSE(only.FindNearest(S_vector(0.0f, 0.0f, 0.0f), nullptr, 0));
  EXPECT_TRUE(only.FindNearest(S_vector(0.0f, 0.0f, 0.0f), nullptr, 7));
  only.Remove(&filtered);
  list.Remove(&filtered);
  list.Remove(&filtered);  // no longer listed: ignored
  list.Remove(&near);
  list.Remove(&mid);
  list.Remove(&far);
  EXPECT_TRUE(list.Areas().empty());
}

TEST(UseAreas, ListFreesRecordsItOwns) {
  C_use_area_list list;
  S_use_area kept = Area(0, 0, 0, 1);
  auto* owned = new S_use_area(Area(1, 0, 0, 1));
  owned->flags = kUseAreaListFrees;
  list.Add(&kept);
  list.Add(owned);
  list.Clear();  // frees the owned record (the sanitizer build checks the leak), keeps the other
  EXPECT_TRUE(list.Areas().empty());
}

class UseAreaWorld : public fixtures::WorldTest {};

TEST_F(UseAreaWorld, ReleasedFramesLeaveTheMissionsPlacements) {
  // A scene frame that the mission remembered, handed to an area that the
  // list frees together with its frame.
  Y3D_frame* frame = AddFrame(Y3DFRAME_MODEL, "pistol");
  Y3D_frame* other = AddFrame(Y3DFRAME_MODEL, "crate");
  mission->RememberFrameState(frame);
  mission->RememberFrameState(other);
  frame->AddRef();  // the area's reference; the link holds the other
  auto* area = new S_use_area(Area(0, 0, 0, 1));
  area->flags = kUseAreaDroppedWeapon;
  area->frame = frame;
  area->payload.area = area;
  mission->use_areas.Add(area);
  mission->use_areas.Remove(area);
  ASSERT_EQ(mission->frame_placements.size(), 1u);
  EXPECT_EQ(mission->frame_placements[0].frame, other);
  mission->RestoreFrameStates();  // touches no released frame (checked by the sanitizer build)
}

namespace {

// A dropped weapon as the game makes it: a model frame at a place, owned by
// the area, which the list frees.
S_use_area* DroppedWeapon(uint16_t item, const S_vector& at, uint8_t marker = 0) {
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  frame->pos = at;
  frame->flags = (frame->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
  auto* a = new S_use_area;
  a->pos = at;
  a->radius2 = 0.7f;
  a->flags = kUseAreaDroppedWeapon;
  a->frame = frame;
  a->marker = marker;
  a->payload.words[0] = item;
  a->payload.words[1] = 12;
  a->payload.words[2] = 40;
  a->payload.area = a;
  return a;
}

}  // namespace

TEST(DroppedWeapons, SavedRecordsAndTheirBlock) {
  C_use_area_list list;
  list.Add(DroppedWeapon(5, S_vector(1.0f, 2.0f, 3.0f)));
  list.Add(DroppedWeapon(1, S_vector(0.0f, 0.0f, 0.0f)));     // id 1 is not a weapon
  list.Add(DroppedWeapon(6, S_vector(0.0f, 0.0f, 0.0f), 1));  // made by a script: not saved
  list.Add(DroppedWeapon(7, S_vector(-4.0f, 0.5f, 9.0f)));
  S_use_area plain = Area(0, 0, 0, 1);
  plain.payload.words[0] = 9;
  list.Add(&plain);  // not the list's: not a dropped weapon

  auto weapons = CollectDroppedWeapons(list);
  ASSERT_EQ(weapons.size(), 2u);
  EXPECT_EQ(weapons[0].WeaponId(), 7);  // last listed first
  EXPECT_EQ(weapons[1].WeaponId(), 5);
  EXPECT_EQ(weapons[1].pos, S_vector(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(weapons[1].radius2, 0.7f);
  EXPECT_EQ(DroppedWeaponsSaveSize(list), 4 + 2 * 48);

  ByteWriter out;
  ASSERT_TRUE(DroppedWeaponsSave(out, list));
  ASSERT_EQ(out.Size(), 4u + 2 * 48);
  ByteReader in(out.Data());
  EXPECT_EQ(in.U32(), 2u);
  EXPECT_EQ(in.U32(), 7u);
  EXPECT_EQ(in.U32(), 12u);
  EXPECT_EQ(in.U32(), 40u);
  EXPECT_EQ(in.U32(), 0u);  // no address goes into the file
  EXPECT_FLOAT_EQ(in.F32(), -4.0f);

  std::vector<S_dropped_weapon> back;
  ByteReader again(out.Data());
  ASSERT_TRUE(ReadDroppedWeapons(again, back));
  EXPECT_TRUE(again.AtEnd());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].pos, weapons[0].pos);
  EXPECT_FLOAT_EQ(back[0].rot.w, weapons[0].rot.w);

  // A count beyond the bytes there fails without reading on.
  ByteWriter big;
  big.U32(0x10000000);
  big.Zeros(48);
  ByteReader big_in(big.Data());
  EXPECT_FALSE(ReadDroppedWeapons(big_in, back));
  ByteReader cut(out.Data().data(), out.Size() - 1);
  EXPECT_FALSE(ReadDroppedWeapons(cut, back));

  list.Remove(&plain);
  list.Clear();  // frees the records and releases their frames (checked by the sanitizer build)
}

TEST(DroppedWeapons, UnknownWeaponsAreSkippedOnLoad) {
  // Without an item table every weapon id is beyond it: each record takes its
  // 48 bytes and nothing is made.
  ByteWriter out;
  WriteDroppedWeapons(out, {S_dropped_weapon{{3, 1, 2, 0}}, S_dropped_weapon{{4, 1, 2, 0}}});
  out.U32(0xABCD);  // what follows the block stays unread
  FreeItemTables();
  C_use_area_list list;
  ByteReader in(out.Data());
  ASSERT_TRUE(DroppedWeaponsLoad(in, list));
  EXPECT_EQ(in.U32(), 0xABCDu);
  EXPECT_TRUE(list.Areas().empty());
}
