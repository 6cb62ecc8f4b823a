// Carrying a box or a body: taking up and putting down, the refusals, the
// player's uses switched off, a box put into a car, a corpse laid down again.
#include <gtest/gtest.h>

#include "game/human/player.h"
#include "game/objects/dropped_item.h"
#include "game/world/mission.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/vector_expect.h"

namespace {

// Hands boxes and bodies to people and checks what changes on both sides. On the carrier these are
// the carry fields, the animation overrides and the requested animation. In the mission they are
// the box records, destinations, use areas and registered actors. The frame's parent shows who
// holds the thing at the moment: a hand joint, a person, a car or the scene's sector. Tests that
// fill the mission's lists or set its player by hand mostly undo that themselves, and the fixture
// empties the box lists.
class HumanCarryTest : public human_car_test::HumanCarTest {
protected:
  // The box records hold their frames and list their areas.
  void TearDown() override {
    while (!mission->boxes.empty()) mission->RemoveBox(mission->boxes.back()->frame);
    // The frames are released before the list is cleared, since the entries hold the pointers. The
    // base teardown comes last because these loops still need the mission.
    for (S_box_destination& d : mission->box_destinations) d.frame->Release();
    mission->box_destinations.clear();
    HumanCarTest::TearDown();
  }
  Y3D_frame* Box(const char* name) { return AddFrame(Y3DFRAME_DUMMY, name); }
  bool Listed(const S_use_area& area) const {
    // Compares addresses, not contents, so a caller must pass the very area that was registered,
    // not a copy.
    for (const S_use_area* a : mission->use_areas.Areas())
      if (a == &area) return true;
    return false;
  }
};

TEST_F(HumanCarryTest, ABoxIsTakenUpAndPutDownOnceAndShutsOffThePlayersUses) {
  auto* player = Person<C_player>(S_vector(0, 0, 0));
  mission->player = player;
  ASSERT_NE(player->weapon.gun_joint_r, nullptr);
  Y3D_frame* box = Box("box");
  Y3D_frame* other = Box("other");
  // A null frame means put down, so with empty hands the call is refused.
  EXPECT_FALSE(player->TakeBox(nullptr)) << "nothing to put down";
  // Raised beforehand so that the zero checked below proves that taking up the box lowers the
  // weapon.
  player->weapon.weapon_ready = 1;
  ASSERT_TRUE(player->TakeBox(box));
  EXPECT_EQ(player->carry.carried_box, box);
  EXPECT_EQ(box->GetParent(), player->weapon.gun_joint_r);
  EXPECT_EQ(player->anim.anim_overrides.size(), 14u);
  EXPECT_EQ(player->weapon.weapon_ready, 0);
  for (uint32_t code : {2003u, 2004u, 2007u, 2009u, 2010u, 2012u, 2013u, 2015u})
    EXPECT_TRUE(mission->use_areas.IsExcluded(code)) << code;
  // 2011 must stay open while carrying: it is the code with which a carried box is delivered.
  EXPECT_FALSE(mission->use_areas.IsExcluded(2011));

  EXPECT_FALSE(player->TakeBox(other)) << "one box at a time";
  EXPECT_EQ(player->carry.carried_box, box);
  EXPECT_FALSE(player->CarryBody(other)) << "no body while a box is carried";
  // The call's outcome is read from the person's vehicle, which stays null when the seat is
  // refused.
  player->SitInCar(&SeatedCar(S_vector(9, 0.2f, 9)), 0);
  EXPECT_EQ(player->car.vehicle, nullptr) << "no seat while carrying";

  ASSERT_TRUE(player->TakeBox(nullptr));
  EXPECT_EQ(player->carry.carried_box, nullptr);
  EXPECT_TRUE(player->anim.anim_overrides.empty());
  EXPECT_FALSE(mission->use_areas.IsExcluded(2003));
  mission->player = nullptr;
}

TEST_F(HumanCarryTest, ABoxGoesIntoACarStandingByButNotOneElevenMetresAway) {
  C_car& far_car = SeatedCar(S_vector(11, 0.2f, 0));
  C_human* h = Person(S_vector(0, 0.2f, 0));
  Y3D_frame* box = Box("box");
  ASSERT_TRUE(h->TakeBox(box));
  // Registered before the first try, so the refusal comes from the 11 m and not from a car absent
  // from the list. The near car is added only after that.
  mission->registered_actors.push_back(&far_car);
  EXPECT_FALSE(h->PutBoxInCar());
  EXPECT_EQ(h->carry.carried_box, box);
  C_car& near_car = SeatedCar(S_vector(0, 0.2f, 0));
  mission->registered_actors.push_back(&near_car);
  EXPECT_TRUE(h->PutBoxInCar());
  EXPECT_EQ(h->carry.carried_box, nullptr);
  EXPECT_EQ(box->GetParent(), near_car.GetFrame());
  EXPECT_TRUE(h->anim.anim_overrides.empty());
  mission->registered_actors.clear();
}

// The player's boxes keep their pickup records: the number goes with the box
// into the hands, its delivery place is offered and takes it.
TEST_F(HumanCarryTest, ThePlayersBoxIsTakenFromItsRecordsAndDeliveredAtItsPlace) {
  auto* player = Person<C_player>(S_vector(0, 0, 0));
  mission->player = player;
  Y3D_frame* box = Box("box");
  SetFramePos(box, S_vector(0.5f, 0, 1));
  Y3D_frame* place = Box("place");
  SetFramePos(place, S_vector(4, 0, 6));
  mission->AddBox(box, 5);
  mission->AddBoxDestination(place, 5);
  mission->RefreshBoxAreas();
  ASSERT_EQ(mission->boxes.size(), 1u);
  // Builds the payload a use hands to the player: word 1 carries the use code, and the area
  // pointer tells which box or place is meant.
  auto entry = [](S_use_area* area, uint32_t code) {
    S_use_payload e;
    e.words[0] = 1;
    e.words[1] = code;
    e.area = area;
    return e;
  };
  // The box's record leaves the list during this call, so the area pointer must not be kept for a
  // later use.
  player->UseEntry(entry(&mission->boxes[0]->area, 2010), 1);
  EXPECT_EQ(player->carry.carried_box, box);
  EXPECT_EQ(player->carry.carried_box_id, 5);
  EXPECT_EQ(mission->CountBoxes(5), 0) << "out of the records while carried";
  EXPECT_TRUE(Listed(mission->destination_area));

  player->UseEntry(entry(&mission->destination_area, 2011), 1);
  EXPECT_EQ(player->carry.carried_box, nullptr);
  // The box lands at the place's own position, although the player was set down at the origin.
  fixtures::ExpectVectorNear(box->GetWorldPos(), S_vector(4, 0, 6), 1e-4f);
  EXPECT_EQ(mission->CountBoxDestinations(5), 0);
  // The record itself survives delivery under kBoxNoNumber, so a count for 5 no longer finds it.
  EXPECT_EQ(mission->CountBoxes(kBoxNoNumber), 1) << "a delivered box counts no more";
  EXPECT_FALSE(Listed(mission->destination_area));
  mission->player = nullptr;
}

// Into a car: a box nearer its delivery place than where it was picked up is
// delivered; otherwise it rides in the car with its number.
TEST_F(HumanCarryTest, ABoxPutIntoACarIsDeliveredOrKeepsItsNumber) {
  C_car& near_car = SeatedCar(S_vector(0, 0.2f, 0));
  mission->registered_actors.push_back(&near_car);
  // Car and player stand at the origin. In the first case the place is 2 m away and the pickup
  // point 30 m, so the box is delivered. In the second they are 50 m and 0.5 m, so it stays in the
  // car.
  struct Case {
    S_vector picked_at, place;
    bool delivered;
  } cases[] = {
      {S_vector(30, 0, 0), S_vector(2, 0, 0), true},
      {S_vector(0.5f, 0, 0), S_vector(50, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delivered);
    auto* player = Person<C_player>(S_vector(0, 0.2f, 0));
    mission->player = player;
    Y3D_frame* box = Box("box");
    SetFramePos(box, c.picked_at);
    Y3D_frame* place = Box("place");
    SetFramePos(place, c.place);
    mission->AddBox(box, 6);
    mission->AddBoxDestination(place, 6);
    ASSERT_TRUE(player->TakeBox(box));
    // The record goes only after TakeBox, which takes the number 6 from it.
    mission->RemoveBox(box);
    ASSERT_EQ(player->carry.carried_box_id, 6);
    ASSERT_TRUE(player->PutBoxInCar());
    // Delivery uses up the destination; a box that merely rides along leaves it waiting.
    EXPECT_EQ(mission->CountBoxDestinations(6), c.delivered ? 0 : 1);
    if (c.delivered) {
      fixtures::ExpectVectorNear(box->GetWorldPos(), c.place, 1e-4f);
    } else {
      EXPECT_EQ(mission->CountBoxes(6), 1);
      EXPECT_EQ(box->GetParent(), near_car.GetFrame());
      mission->RemoveBox(box);
    }
    mission->RemoveBox(box);
    mission->player = nullptr;
  }
  mission->registered_actors.clear();
}

TEST_F(HumanCarryTest, ACorpseLaidDownElsewhereOffersItsUseAreaThere) {
  C_human* carrier = Person(S_vector(0, 0, 0));
  C_human* corpse = Person(S_vector(2, 0, 0));
  corpse->alive = 0;
  // Death is set directly through the field, so the test lists the corpse's areas itself.
  for (S_use_area& a : corpse->body.corpse_areas) mission->use_areas.Add(&a);
  ASSERT_TRUE(carrier->CarryBody(corpse->GetFrame()));
  EXPECT_EQ(carrier->carry.carried_corpse, corpse);
  EXPECT_EQ(corpse->GetFrame()->GetParent(), carrier->GetFrame());
  EXPECT_FALSE(Listed(corpse->body.corpse_areas[0]));
  EXPECT_FALSE(Listed(corpse->body.corpse_areas[1]));
  // The mask keeps the low nine bits, values 0 to 511, so higher bits in the request do not
  // disturb the comparison.
  EXPECT_EQ(carrier->anim.req_anim_state & 0x1FF, 167);
  EXPECT_FALSE(carrier->TakeBox(Box("box")));

  // The carrier moves from the origin to (5, 0, 3), so a corpse left at its old spot (2, 0, 0)
  // would fail the checks below.
  SetFramePos(carrier->GetFrame(), S_vector(5, 0, 3));
  carrier->GetFrame()->Update();
  ASSERT_TRUE(carrier->CarryBody(nullptr));
  EXPECT_EQ(carrier->carry.carried_body, nullptr);
  EXPECT_EQ(corpse->GetFrame()->GetParent(), scene->GetPrimarySector());
  fixtures::ExpectVectorNear(corpse->pos, S_vector(5, 0, 3), 1e-4f);
  EXPECT_TRUE(Listed(corpse->body.corpse_areas[0]));
  // The area sits half a metre above the corpse: 0 + 0.5 in height, with x and z unchanged.
  fixtures::ExpectVectorNear(corpse->body.corpse_areas[0].pos, S_vector(5, 0.5f, 3), 1e-4f);
  EXPECT_FALSE(carrier->CarryBody(nullptr));
  // The areas are members of the corpse while the mission's list holds pointers to them, so they
  // are taken out again.
  for (S_use_area& a : corpse->body.corpse_areas) mission->use_areas.Remove(&a);
}

TEST_F(HumanCarryTest, APutDownBoxFallsAsADroppedItemAndAPutDownBodyIsLaidDown) {
  C_human* h = Person(S_vector(0, 0, 0));
  Y3D_frame* box = Box("box");
  ASSERT_TRUE(h->TakeBox(box));
  // This box has no record to give it a number; the 7 set here must come out as the dropped item's
  // ammo.
  h->carry.carried_box_id = 7;
  const size_t before = mission->registered_actors.size();
  h->PutDownBox();
  EXPECT_EQ(h->carry.carried_box, nullptr);
  EXPECT_TRUE(h->anim.anim_overrides.empty()) << "the carrying animations are given back";
  EXPECT_EQ(box->GetParent(), scene->GetPrimarySector());
  ASSERT_EQ(mission->registered_actors.size(), before + 1);
  C_dropped_item* item = AsDroppedItem(mission->registered_actors.back());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetFrame(), box);
  EXPECT_EQ(item->item.item, 0);
  EXPECT_EQ(item->item.ammo, 7u);
  EXPECT_FLOAT_EQ(item->mass, 10.0f);
  EXPECT_FLOAT_EQ(item->friction, 0.45f);
  // The item is queued first and then destroyed at once, without waiting for a mission update.
  mission->RemoveActorLater(item);
  mission->DestroyQueuedActor(item);

  C_human* corpse = Person(S_vector(2, 0, 0));
  corpse->alive = 0;
  ASSERT_TRUE(h->CarryBody(corpse->GetFrame()));
  h->PutDownBody();
  EXPECT_EQ(h->carry.carried_body, nullptr);
  EXPECT_EQ(corpse->GetFrame()->GetParent(), scene->GetPrimarySector());
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 168);
  EXPECT_TRUE(h->anim.anim_overrides.empty());
}

TEST_F(HumanCarryTest, TheScriptsResetStandsThePlayerUpAndShowsHisBodyWhole) {
  auto* player = Person<C_player>(S_vector(0, 0, 0));
  // Each field starts away from its reset value, so an untouched one would show up below.
  player->fade.body_fade = 0.0f;
  player->weapon.weapon_ready = 1;
  player->weapon.fire_held = 1;
  player->anim.anim_state = 40;
  player->move.crouched = 1;
  player->Reset();
  EXPECT_FLOAT_EQ(player->fade.body_fade, 1.0f);
  EXPECT_EQ(player->weapon.weapon_ready, 0);
  EXPECT_EQ(player->weapon.fire_held, 0);
  EXPECT_EQ(player->move.crouched, 0);
  EXPECT_EQ(player->anim.req_anim_state & 0x1FF, 1);
  // A corpse keeps its pose.
  C_human* corpse = Person(S_vector(3, 0, 0));
  corpse->alive = 0;
  // 150 differs from the 1 the living player gets, so a reset that stood the corpse up would be
  // noticed.
  corpse->anim.req_anim_state = 150;
  corpse->Reset();
  EXPECT_EQ(corpse->anim.req_anim_state & 0x1FF, 150);
}

}  // namespace
