// Carried boxes and their delivery points: registering, offering the free and
// uncovered ones, picking up, putting down, and the counts the scripts read.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/human/player.h"
#include "game/objects/box.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

// Exercises the mission's box records over a flat collision floor. The fixture loads a floor from
// -50 to 50 at height 0, and the tests build dummy frames with Crate, register them through AddBox
// or AddBoxDestination, and check the records, the offered use areas and the counts. Record and
// Offered read the mission's own lists, so a null record means that the frame is not registered.
// Boxes, destinations and use areas live on the mission, and TearDown empties all three before the
// base fixture goes down.
class BoxTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    Load(b.Bytes(10, 10));
    ASSERT_NE(World().Grid(), nullptr);
  }
  void TearDown() override {
    // RemoveBox shortens the vector, so the walk goes from the last index down and the indices
    // still to come stay valid. With no boxes left the test before the decrement ends the loop at
    // once.
    for (size_t i = mission->boxes.size(); i-- > 0;) mission->RemoveBox(mission->boxes[i]->frame);
    // A destination record holds a reference on its frame. It is given back here, before the clear
    // below throws away the pointers.
    for (S_box_destination& d : mission->box_destinations) d.frame->Release();
    mission->box_destinations.clear();
    mission->use_areas.Clear();
    CollisionTest::TearDown();
  }
  // A half-metre crate standing at the place.
  Y3D_frame* Crate(const char* name, const S_vector& at, Y3D_frame* parent = nullptr) {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, name, parent);
    // The origin is the middle of the bottom face: x and z reach 0.25 m either way and y runs from
    // 0 to 0.5, so a crate placed at y = 0 stands on the floor.
    f->box.min = S_vector(-0.25f, 0, -0.25f);
    f->box.max = S_vector(0.25f, 0.5f, 0.25f);
    SetFramePos(f, at);
    f->Update();
    return f;
  }
  const S_box* Record(const Y3D_frame* frame) const {
    // The records are held through smart pointers, so the address returned here, and that of the
    // area inside it, survives growth of the vector. It ends with RemoveBox.
    for (const auto& b : mission->boxes)
      if (b->frame == frame) return b.get();
    return nullptr;
  }
  bool Offered(const S_use_area* area) const {
    const auto& areas = mission->use_areas.Areas();
    // Areas are matched by address: the list must hold the very area inside the record, not an
    // equal copy.
    return std::find(areas.begin(), areas.end(), area) != areas.end();
  }
};

TEST_F(BoxTest, RegisteringBuildsTheVolumeAndKeepsAnEarlierNumber) {
  Y3D_frame* crate = Crate("crate", S_vector(3, 0, 4));
  crate->SetScale(S_vector(1, 2, 1));
  crate->Update();
  mission->AddBox(crate, 7);
  mission->AddBox(crate, 8);  // already numbered: stays 7
  ASSERT_EQ(mission->boxes.size(), 1u);
  const S_box& b = *mission->boxes[0];
  EXPECT_EQ(b.id, 7);
  EXPECT_EQ(b.on_ground, 1);
  const S_coll_volume& v = b.volume;
  EXPECT_EQ(v.shape, kVolumeOrientedBox);
  EXPECT_EQ(v.kind_bits, 4096u);
  EXPECT_NE(v.cell, nullptr);
  EXPECT_EQ(v.frame, crate);
  // The limits stay in the crate's own space. Its scale of 2 along y is not applied to them and
  // comes in through the matrix.
  EXPECT_EQ(v.box_min, S_vector(-0.25f, 0, -0.25f));
  EXPECT_EQ(v.box_max, S_vector(0.25f, 0.5f, 0.25f));
  // Largest scale times the bounding radius; the bounding centre in the world.
  EXPECT_NEAR(v.radius, 2.0f * crate->hr_sphere.radius, 1e-5f);
  // The middle of the crate is 0.25 m above its origin; doubled by the y scale that is 0.5 above y
  // = 0.
  EXPECT_TRUE(fixtures::VecNear(v.centre, S_vector(3, 0.5f, 4)));
  // The volume points at the matrix in the record instead of copying it, so the record must stay
  // at one address while the volume is in use.
  EXPECT_EQ(v.local_to_world, &b.matrix);
  EXPECT_EQ(b.matrix, crate->GetWorldMatrix());

  // A delivered box (no number) takes the next number given to it.
  Y3D_frame* other = Crate("other", S_vector(8, 0, 8));
  mission->AddBox(other, kBoxNoNumber);
  mission->AddBox(other, 3);
  EXPECT_EQ(Record(other)->id, 3);
  EXPECT_EQ(mission->CountBoxes(7), 1);
  EXPECT_EQ(mission->CountBoxes(3), 1);
  EXPECT_EQ(mission->CountBoxes(4), 0);

  mission->RemoveBox(crate);
  EXPECT_EQ(Record(crate), nullptr);
  EXPECT_EQ(mission->boxes.size(), 1u);
}

TEST_F(BoxTest, ABoxOnAnActorIsNotFiledAndADroppedBoxActorLeaves) {
  // A box below an actor's frame rides on it: no collision here.
  Y3D_frame* cart = Crate("cart", S_vector(0, 0, 0));
  // This actor lives on the stack and is not added to the game; it only has to be found above the
  // load in the frame tree.
  C_box holder;
  LinkFrameToActor(cart, &holder);
  Y3D_frame* load = Crate("load", S_vector(0, 1, 0), cart);
  mission->AddBox(load, 1);
  EXPECT_EQ(Record(load)->volume.cell, nullptr);
  EXPECT_EQ(mission->CountBoxesOn(&holder, 1), 1);
  EXPECT_EQ(mission->CountBoxesOn(&holder, 2), 0);
  mission->RemoveBox(load);
  // The link must be cut before the holder goes out of scope, or the cart would keep a pointer to
  // a destroyed local.
  UnlinkFrameActor(cart);

  // A box actor that came to rest becomes a plain box.
  Y3D_frame* dropped = Crate("dropped", S_vector(5, 0, 5));
  auto* actor = new C_box;
  g_game->AddActor(actor, 0);
  actor->frame = dropped;
  LinkFrameToActor(dropped, actor);
  // Here the actor sits on the crate's own frame, not on a parent. AddBox cuts that link, puts the
  // actor in the held mode, queues it for removal and files the volume in the grid.
  mission->AddBox(dropped, 2);
  EXPECT_EQ(GetFrameActor(dropped), nullptr);
  EXPECT_EQ(actor->GetMode(), kModeHeld);
  EXPECT_NE(Record(dropped)->volume.cell, nullptr);
  // The end of the tick destroys it.
  actor->frame = nullptr;
  auto& queue = mission->removal_queue;
  ASSERT_NE(std::find(queue.begin(), queue.end(), actor), queue.end());
  // The entry is taken out by hand because the actor is destroyed directly on the next line; left
  // in, it would be a dangling pointer in the queue.
  queue.erase(std::find(queue.begin(), queue.end(), actor));
  mission->DestroyQueuedActor(actor);
  EXPECT_FALSE(IsLiveActor(actor));
}

TEST_F(BoxTest, OnlyFreeUncoveredNumberedBoxesAreOffered) {
  // The offsets bracket the cover rule. Straight above, 0.5 m covers while 0.1 m is too little and
  // 1.2 m too much; at the covering height, 0.7 m to the side is too far. The exact limits are not
  // pinned down here.
  struct Case {
    const char* what;
    S_vector upper;
    bool lower_offered;
  } cases[] = {
      {"0.5 m above covers", S_vector(0, 0.5f, 0), false},
      {"1.2 m above does not", S_vector(0, 1.2f, 0), true},
      {"0.1 m above does not", S_vector(0, 0.1f, 0), true},
      {"beside it does not", S_vector(0.7f, 0.5f, 0), true},
  };
  // Both crates are removed at the end of each pass, so a case sees only its own pair. The upper
  // one must be offered every time; only the lower one's result varies.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Y3D_frame* lower = Crate("lower", S_vector(1, 0, 1));
    Y3D_frame* upper = Crate("upper", S_vector(1, 0, 1) + c.upper);
    mission->AddBox(lower, 5);
    mission->AddBox(upper, 5);
    mission->RefreshBoxAreas();
    EXPECT_EQ(Offered(&Record(lower)->area), c.lower_offered);
    const S_use_area& a = Record(upper)->area;
    ASSERT_TRUE(Offered(&a));
    EXPECT_EQ(a.payload.Id(), 2010u);
    EXPECT_EQ(a.payload.Kind(), 1u);
    // The payload points back at the area that holds it, so a plain copy of an area would still
    // lead to the original.
    EXPECT_EQ(a.payload.area, &a);
    EXPECT_EQ(a.radius2, 0.5f);
    EXPECT_EQ(a.frame, upper);
    EXPECT_TRUE(fixtures::VecNear(a.pos, upper->GetWorldPos()));
    mission->RemoveBox(lower);
    mission->RemoveBox(upper);
    // Removing a box withdraws its area without another refresh. The area lives in the record, so
    // an entry left behind would dangle.
    EXPECT_TRUE(mission->use_areas.Areas().empty());
  }
  // A box without a number is never offered.
  Y3D_frame* plain = Crate("plain", S_vector(2, 0, 2));
  mission->AddBox(plain, kBoxNoNumber);
  mission->RefreshBoxAreas();
  EXPECT_TRUE(mission->use_areas.Areas().empty());
}

// SelectBoxDestination takes whether the box is being carried and the box's frame. It finds the
// box's number, then a destination with the same number, and returns that number if it offers a
// place and -1 if not. The mission has a single destination_area, so one delivery place is offered
// at a time.
TEST_F(BoxTest, PickingUpOffersTheDeliveryPlaceOfTheNumber) {
  Y3D_frame* crate = Crate("crate", S_vector(1, 0, 1));
  mission->AddBox(crate, 4);
  // No destination at all, not carrying, or no destination of the number.
  EXPECT_EQ(mission->SelectBoxDestination(true, crate), -1);
  Y3D_frame* wrong = Crate("wrong", S_vector(9, 0, 9));
  EXPECT_EQ(mission->AddBoxDestination(wrong, 3), 0);
  EXPECT_EQ(mission->AddBoxDestination(wrong, 4), 0);  // already one: keeps 3
  // The crate has number 4 and the only destination kept number 3, so nothing matches.
  EXPECT_EQ(mission->SelectBoxDestination(true, crate), -1);
  EXPECT_EQ(mission->SelectBoxDestination(false, crate), -1);
  EXPECT_FALSE(Offered(&mission->destination_area));
  EXPECT_TRUE(mission->car_models.empty());

  Y3D_frame* first = Crate("first", S_vector(5, 0, 5));
  Y3D_frame* last = Crate("last", S_vector(6, 0, 6));
  mission->AddBoxDestination(first, 4);
  mission->AddBoxDestination(last, 4);
  EXPECT_EQ(mission->CountBoxDestinations(4), 2);
  EXPECT_EQ(mission->SelectBoxDestination(true, crate), 4);
  const S_use_area& d = mission->destination_area;
  ASSERT_TRUE(Offered(&d));
  // Two destinations have number 4; the one added later is taken here.
  EXPECT_EQ(d.frame, last);
  EXPECT_EQ(d.payload.Id(), 2011u);
  EXPECT_EQ(d.radius2, 1.0f);
  // Where it came from is remembered.
  S_vector home;
  ASSERT_TRUE(mission->GetPlacementPos(crate, &home));
  EXPECT_TRUE(fixtures::VecNear(home, S_vector(1, 0, 1)));
  // Putting it down again withdraws the delivery place.
  EXPECT_EQ(mission->SelectBoxDestination(false, crate), -1);
  EXPECT_FALSE(Offered(&d));

  // The remembered placement puts a moved frame back.
  SetFramePos(crate, S_vector(20, 3, 20));
  crate->SetDir(S_vector(1, 0, 0), 0);
  crate->Update();
  mission->RestorePlacement(crate);
  EXPECT_TRUE(fixtures::VecNear(crate->GetWorldPos(), S_vector(1, 0, 1)));
  // The crate had its default direction, +z, when it was picked up, so the turn to +x is undone
  // along with the move.
  EXPECT_TRUE(fixtures::VecNear(crate->GetWorldDir(), S_vector(0, 0, 1)));
  // Restoring uses the remembered placement up, so a second lookup finds none.
  EXPECT_FALSE(mission->GetPlacementPos(crate, &home));
}

TEST_F(BoxTest, MovingABoxDeliversItWithoutItsNumber) {
  Y3D_frame* crate = Crate("crate", S_vector(1, 0, 1));
  Y3D_frame* spare = Crate("spare", S_vector(3, 0, 1));
  mission->AddBox(crate, 6);
  mission->AddBox(spare, 7);
  // A number with a box but no delivery point: nothing happens.
  mission->MoveBox(7);
  EXPECT_EQ(mission->CountBoxes(7), 1);
  EXPECT_TRUE(fixtures::VecNear(spare->GetWorldPos(), S_vector(3, 0, 1)));

  Y3D_frame* shelf = Crate("shelf", S_vector(0, 2, 0));
  // The spot is a child of the shelf: its local (1, 0.5, 0) on top of the shelf's (0, 2, 0) gives
  // the world place (1, 2.5, 0) checked below.
  Y3D_frame* spot = Crate("spot", S_vector(1, 0.5f, 0), shelf);
  spot->SetDir(S_vector(1, 0, 0), 0);
  spot->Update();
  mission->AddBoxDestination(spot, 6);
  mission->MoveBox(6);
  // The crate takes the spot's place in the tree, so it hangs under the spot's parent and not
  // under the spot itself.
  EXPECT_EQ(crate->GetParent(), shelf);
  EXPECT_TRUE(fixtures::VecNear(crate->GetWorldPos(), S_vector(1, 2.5f, 0)));
  EXPECT_TRUE(fixtures::VecNear(crate->GetWorldDir(), S_vector(1, 0, 0)));
  // Delivery takes the number off the box and uses the destination up, so both counts for 6 drop
  // to 0 while the box itself stays registered.
  EXPECT_EQ(mission->CountBoxes(6), 0);
  EXPECT_EQ(mission->CountBoxes(kBoxNoNumber), 1);
  EXPECT_EQ(mission->CountBoxDestinations(6), 0);
  // No actor is linked above the shelf, so the delivered crate still counts as standing in the
  // world and keeps its place in the grid.
  EXPECT_NE(Record(crate)->volume.cell, nullptr);
  EXPECT_FALSE(Offered(&mission->destination_area));
}

// A model the scene lets go of (a script destroyed it) stays alive while a
// record names it.
TEST_F(BoxTest, RecordsKeepTheirFramesWhenTheSceneLetsGo) {
  Y3D_frame* crate = Crate("crate", S_vector(1, 0, 1));
  Y3D_frame* dock = Crate("dock", S_vector(3, 0, 1));
  mission->AddBox(crate, 2);
  mission->AddBoxDestination(dock, 2);
  crate->LinkTo(nullptr);
  dock->LinkTo(nullptr);
  mission->RefreshBoxAreas();
  // The crate has no parent any more, yet its record alone is enough for it to be offered.
  EXPECT_TRUE(Offered(&Record(crate)->area));
  EXPECT_EQ(mission->CountBoxDestinations(2), 1);
  EXPECT_STREQ(mission->box_destinations[0].frame->GetName(), "dock");
}

TEST_F(BoxTest, ACharacterHeadsForALowNearBoxOrItsDeliveryPlace) {
  auto* walker = new C_player;
  g_game->AddActor(walker, 0);
  walker->SetPos(S_vector(0, 0, 0));
  EXPECT_EQ(mission->FindBoxFrame(walker, 2), nullptr);
  // From the walker at the origin the squared distance here is 1 + 81 = 82, and to far_low it is 2
  // x 2 = 4. These are the figures doubled in the sums below, where the smaller total wins.
  Y3D_frame* near_high = Crate("near_high", S_vector(1, 9, 0));
  Y3D_frame* far_low = Crate("far_low", S_vector(2, 0, 0));
  // This is the nearest crate of the three, but its number is 3, so a search for 2 must pass it
  // over.
  Y3D_frame* other = Crate("other", S_vector(0.5f, 0, 0));
  mission->AddBox(near_high, 2);
  mission->AddBox(far_low, 2);
  mission->AddBox(other, 3);
  // 2 x 82 + 1 = 165 against 2 x 4 + 100 = 108.
  EXPECT_EQ(mission->FindBoxFrame(walker, 2), far_low);
  Y3D_frame* dest = Crate("dest", S_vector(9, 0, 9));
  mission->AddBoxDestination(dest, 2);
  // With a box in hand the search turns from boxes to destinations of the number.
  walker->carry.carried_box = near_high;
  EXPECT_EQ(mission->FindBoxFrame(walker, 2), dest);
  // Box 3 lies only 0.5 m away, but a carrier is sent to destinations alone and number 3 has none.
  EXPECT_EQ(mission->FindBoxFrame(walker, 3), nullptr);
  walker->carry.carried_box = nullptr;
  g_game->DeleteActor(walker);
}

}  // namespace
