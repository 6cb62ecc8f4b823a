// Getting into and out of car seats: the door's reach, the entry and its
// completion, sliding over, leaving through the door, the other side or
// beside the car, crawling out of a wreck, and car-jacking.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "game/ai/enemy.h"
#include "game/human/input_mode.h"
#include "game/objects/bridge.h"
#include "game/objects/door.h"
#include "game/rail/railway.h"
#include "game/rail/turnout.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/combat_twin.h"
#include "tests/support/vector_expect.h"

namespace {

using human_car_test::HumanCarTest;

// A wall 0.6 m beside each side's doors (the small car's doors stand at x = -0.9 and 0.9).
const std::pair<S_vector, S_vector> kLeftWall{S_vector(-1.6f, 0, -1.5f), S_vector(-1.5f, 3, 1.5f)};
const std::pair<S_vector, S_vector> kRightWall{S_vector(1.0f, 0, -1.5f), S_vector(1.1f, 3, 1.5f)};

class HumanCarsTest : public HumanCarTest {
protected:
  // Frames of the person: the update, then the late update.
  static void Run(C_human* h, int frames, int32_t dt = 20) {
    for (int i = 0; i < frames; ++i) {
      h->Update(dt);
      h->UpdateLate(dt);
    }
  }
  // Frames until the transfer under way completes (at most 3 s).
  static void Settle(C_human* h) {
    for (int i = 0; i < 150 && h->car.transfer != 0; ++i) Run(h, 1);
  }
};

TEST_F(HumanCarsTest, TheDoorReachKeepsPeopleButNotTheAiFromABlockedDoor) {
  Yard({kLeftWall});
  WriteCarTracks();
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* h = Person(S_vector(-1.6f, 0, 2));
  EXPECT_FALSE(h->CheckDoorReach(&car, 0, false));
  EXPECT_TRUE(h->CheckDoorReach(&car, 1, false));
  h->UseActor(&car, 1, 0, false);
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.pending_vehicle, nullptr);
  EXPECT_EQ(car.GetSeatOccupant(0), nullptr);

  auto* enemy = Person<C_enemy>(S_vector(-1.6f, 0, 2));
  enemy->UseActor(&car, 1, 0, false);
  EXPECT_EQ(enemy->car.transfer, 1);
  EXPECT_EQ(car.GetSeatOccupant(0), enemy);
}

TEST_F(HumanCarsTest, TheDoorReachSeesPastThePersonsOwnBodyButNotAPost) {
  WriteCarTracks();
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* h = Person(S_vector(-3.5f, 0, 0));
  // The sight line ends at the person's head, inside the body's box.
  fixtures::AddBoxVisual(driver, h->GetFrame()->FindChildFrame("base"), "body",
                         S_vector(-0.3f, 0, -0.3f), S_vector(0.3f, 1.8f, 0.3f));
  h->GetFrame()->Update();
  EXPECT_TRUE(h->CheckDoorReach(&car, 0, true));
  Y3D_frame* post = AddFrame(Y3DFRAME_DUMMY, "post");
  fixtures::AddBoxVisual(driver, post, "post.body", S_vector(-2.7f, 0, -0.5f),
                         S_vector(-2.5f, 2.0f, 0.5f));
  post->Update();
  EXPECT_FALSE(h->CheckDoorReach(&car, 0, true));
}

TEST_F(HumanCarsTest, AnEntryReservesTheSeatSitsDownAndSlidesOverWhenAsked) {
  WriteCarTracks();
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* h = Person(S_vector(3, 0, 0));
  h->live[14] = 70.0f;
  h->UseActor(&car, 1, 1, true);  // the right door, sliding to the driver's seat after
  ASSERT_EQ(h->car.transfer, 1);
  EXPECT_EQ(h->car.seat, 1);
  EXPECT_EQ(h->car.pending_vehicle, &car);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(car.GetSeatOccupant(1), h);
  EXPECT_FLOAT_EQ(car.vehicle.loads.seats[1].weight, 70.0f);
  EXPECT_EQ(car.seating.enabled_areas & 2u, 0u);  // the door is passed
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 272);
  // The entry starts where the motion starts: 1 m outside the right seat.
  fixtures::ExpectVectorNear(h->pos, S_vector(1.4f, h->pos.y, -0.1f), 1e-3f);

  Settle(h);  // the motion's end completes the entry
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.vehicle, &car);
  EXPECT_EQ(h->car.pending_vehicle, nullptr);
  EXPECT_EQ(h->move.move_state, kMoveSeated);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 248);
  EXPECT_NE(car.seating.enabled_areas & 2u, 0u);
  EXPECT_EQ(h->GetFrame()->GetParent(), car.GetFrame());
  EXPECT_EQ(h->car.pending_seat_action, 101);
  Run(h, 1, 200);
  EXPECT_EQ(h->car.seat, 1) << "the slide waits 250 ms";
  Run(h, 1, 60);
  EXPECT_EQ(h->car.seat, 0);
  EXPECT_EQ(car.GetSeatOccupant(1), nullptr);
  EXPECT_EQ(car.GetSeatOccupant(0), h);
  Settle(h);  // the seat-down after the slide
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 246);
  EXPECT_EQ(h->car.pending_seat_action, 0);
  EXPECT_EQ(car.vehicle.drive.auto_gearbox, 1);
  // A seat without a neighbour: slide refused.
  EXPECT_TRUE(h->ChangeSeat());  // back to seat 1
  Settle(h);
  car.SetSeatOccupant(Person(S_vector(9, 0, 9)), 0, 80.0f);
  EXPECT_FALSE(h->ChangeSeat());
  EXPECT_EQ(h->car.seat, 1);
}

TEST_F(HumanCarsTest, LeavingGoesThroughTheDoorOrTheOtherSideOrBesideTheCar) {
  Yard({kLeftWall});
  WriteCarTracks();
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* h = Person(S_vector(5, 0, 5));
  // Through the free right door.
  h->SitInCar(&car, 1);
  h->UseActor(&car, 2, 0, false);
  EXPECT_EQ(h->car.transfer, 2);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(car.GetSeatOccupant(1), nullptr);
  EXPECT_EQ(car.seating.hold_timer, 2000);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 288);
  EXPECT_EQ(h->GetFrame()->GetParent(), scene->GetPrimarySector());
  Settle(h);
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.seat, -1);
  EXPECT_EQ(h->car.pending_vehicle, nullptr);
  EXPECT_FLOAT_EQ(h->move.fall_speed, 0.1f);

  // The driver's own door is blocked: slide over, then out 250 ms later.
  h->SitInCar(&car, 0);
  h->UseActor(&car, 2, 0, false);
  EXPECT_EQ(h->car.transfer, 6);
  EXPECT_EQ(h->car.seat, 1);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 304);
  Settle(h);
  EXPECT_EQ(h->car.pending_seat_action, 102);
  Run(h, 13);
  Settle(h);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(car.GetSeatOccupant(0), nullptr);
  EXPECT_EQ(car.GetSeatOccupant(1), nullptr);
  EXPECT_GT(h->pos.x, 0.5f) << "out on the right";
}

// A car whose wheels stand on a leaf of the bridge rides it: while a bridge
// within 100 m rises, stands open or comes down nobody gets out.
TEST_F(HumanCarsTest, NobodyLeavesACarOnTheBridgeWhileTheBridgeMoves) {
  g_bridges = S_bridge_shared();
  Y3D_frame* deck = AddFrame(Y3DFRAME_DUMMY, "deck");
  Y3D_frame* leaf = AddFrame(Y3DFRAME_DUMMY, "Lmost1", deck);
  AddFrame(Y3DFRAME_DUMMY, "Lmost2", deck);
  // The yard, with the leaf's deck a box 0.3 m high under the car at x < 10.
  fixtures::TreeKlzBuilder b;
  b.Floor(-50, -50, 50, 50, 0);
  b.AddBox({-10, 0, -10}, {10, 0.3f, 10}, 0, b.AddLink("Lmost1", 0));
  Load(b.Bytes(5, 10));
  C_bridge bridge;
  ASSERT_TRUE(bridge.SetFrame(leaf));
  bridge.GameInit();
  WriteCarTracks();
  C_car& on_leaf = SeatedCar(S_vector(0, 0.5f, 0));
  C_car& off_leaf = SeatedCar(S_vector(20, 0.2f, 0));
  for (int i = 0; i < 20; ++i)
    for (C_car* c : {&on_leaf, &off_leaf}) {
      c->Update(20);
      c->UpdateLate(20);
    }
  EXPECT_EQ(on_leaf.riders.bridge_ride, 1);
  EXPECT_EQ(off_leaf.riders.bridge_ride, 0);
  C_human* h = Person(S_vector(5, 0, 15));
  Y3D_frame* place = AddFrame(Y3DFRAME_DUMMY, "place");
  SetFramePos(place, S_vector(5, 0, 15));
  place->Update();
  struct Case {
    C_car* car;
    int32_t state;
    bool stays;
  } cases[] = {
      {&on_leaf, kBridgeDown, false},   {&on_leaf, kBridgeWarning, false},
      {&on_leaf, kBridgeRising, true},  {&on_leaf, kBridgeOpen, true},
      {&on_leaf, kBridgeLowering, true}, {&off_leaf, kBridgeOpen, false},
  };
  for (const Case& c : cases) {
    h->SitInCar(c.car, 1);
    bridge.state = c.state;
    EXPECT_EQ(h->FindNearBridge() != nullptr, c.stays) << c.state;
    h->UseActor(c.car, 2, 0, false);
    EXPECT_EQ(h->car.vehicle == c.car, c.stays) << c.state;
    Settle(h);
    if (c.stays) h->LeaveCarAt(place);
  }
  // A bridge 100 m away or farther does not hold him.
  h->SitInCar(&on_leaf, 1);
  bridge.state = kBridgeOpen;
  SetFramePos(deck, S_vector(0, 0, 100.5f));
  deck->Update();
  EXPECT_EQ(h->FindNearBridge(), nullptr);
  bridge.GameDone();
  EXPECT_FALSE(IsBridgeLeaf(leaf));
}

TEST_F(HumanCarsTest, WithBothSidesBlockedThePersonBailsOutWithoutAnimation) {
  Yard({kLeftWall, kRightWall});
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* h = Person(S_vector(5, 0, 5));
  h->SitInCar(&car, 0);
  h->UseActor(&car, 2, 0, false);
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(h->car.seat, -1);
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  EXPECT_EQ(car.GetSeatOccupant(0), nullptr);
  EXPECT_EQ(h->GetFrame()->GetParent(), scene->GetPrimarySector());
  // Beside the front end on the driver's (left) side.
  EXPECT_GT(h->pos.z, 2.0f);
  EXPECT_NEAR(h->pos.x, -0.4f, 0.05f);
  EXPECT_NEAR(h->pos.y, 0.0f, 0.01f);
}

TEST_F(HumanCarsTest, FromACarOnItsRoofThePersonCrawlsOutToTheSeatsSide) {
  const S_quat roof = S_quat::Make(S_vector(0, 0, 1), 3.14159265f);
  C_car& car = SeatedCar(S_vector(0, 1.5f, 0), false, &roof);
  C_human* h = Person(S_vector(5, 0, 5));
  h->SitInCar(&car, 0);
  h->UseActor(&car, 2, 0, false);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(car.GetSeatOccupant(0), nullptr);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 303);
  // The left seat lies on the world's right once the car is upside down.
  EXPECT_NEAR(h->pos.x, 2.5f, 0.01f);
  EXPECT_NEAR(h->pos.y, 0.0f, 0.01f);
  fixtures::ExpectVectorNear(h->dir, S_vector(1, 0, 0), 1e-3f);
}

TEST_F(HumanCarsTest, PullingOutThrowsTheOccupantOutAndTakesTheDoor) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* driver = Person<C_player>(S_vector(5, 0, 5));
  driver->SitInCar(&car, 0);
  car.vehicle.SetThrottle(0.7f);
  C_human* jacker = Person(S_vector(-3, 0, 0));
  int box = 0;
  jacker->carry.carried_box = &box;
  EXPECT_FALSE(jacker->PullOutOccupant(&car, 0));
  jacker->carry.carried_box = nullptr;
  ASSERT_TRUE(jacker->PullOutOccupant(&car, 0));
  EXPECT_EQ(jacker->anim.req_anim_state & 0x1FF, 306);
  fixtures::ExpectVectorNear(jacker->dir, S_vector(1, 0, 0), 1e-3f);
  EXPECT_LT(jacker->pos.x, -1.0f);
  EXPECT_EQ(driver->car.transfer, 5);
  EXPECT_EQ(driver->car.vehicle, nullptr);
  EXPECT_EQ(driver->car.pending_vehicle, &car);
  EXPECT_EQ(driver->anim.req_anim_state & 0x1FF, 308);
  EXPECT_EQ(car.GetSeatOccupant(0), nullptr);
  EXPECT_EQ(car.seating.hold_timer, 2500);
  EXPECT_FLOAT_EQ(car.vehicle.controls.throttle[0], 0.0f);
  Settle(driver);
  EXPECT_EQ(driver->car.transfer, 0);
  EXPECT_EQ(driver->car.pending_vehicle, nullptr);
}

// Every change of a person's car reaches the hunts (seated, left, thrown
// out) and an entry reaches the police's road blocks.
TEST_F(HumanCarsTest, TheHuntsAndThePoliceLearnOfEveryChangeOfCar) {
  WriteCarTracks();
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_hunt_manager& hunts = mission->hunts;
  auto* h = Person<C_player>(S_vector(3, 0, 0));
  const int32_t before = hunts.sightings_updated;
  const std::string name = car.GetFrame()->GetName();
  h->UseActor(&car, 1, 1, false);
  // The car entered is its own (no traffic car to replace); being none of
  // the police's road-block cars, it keeps its name.
  EXPECT_EQ(car.GetFrame()->GetName(), name);
  EXPECT_TRUE(mission->GetPoliceManager()->spawned.empty());
  Settle(h);
  ASSERT_EQ(h->car.vehicle, &car);
  EXPECT_EQ(hunts.sightings_updated, before + 1);
  h->UseActor(&car, 2, 0, false);
  EXPECT_EQ(hunts.sightings_updated, before + 2);
  Settle(h);
  h->SitInCar(&car, 0);
  ASSERT_EQ(h->car.vehicle, &car);
  const int32_t seated = hunts.sightings_updated;
  C_human* jacker = Person(S_vector(-3, 0, 0));
  ASSERT_TRUE(jacker->PullOutOccupant(&car, 0));
  EXPECT_EQ(hunts.sightings_updated, seated + 1);
}

TEST_F(HumanCarsTest, ACarLyingOnItsSideIsLeftByBailingOut) {
  C_car& car = SeatedCar(S_vector(0, 0, 0));
  SetFrameRot(car.GetFrame(), S_quat::Make(S_vector(0, 0, 1), 1.5707964f));
  SetFramePos(car.GetFrame(), S_vector(0, 1.0f, 0));
  car.GetFrame()->Update();
  C_human* h = Person(S_vector(5, 0, 5));
  h->SitInCar(&car, 0);
  h->UseActor(&car, 2, 0, false);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_NE(h->anim.req_anim_state & 0x1FF, 303);
  EXPECT_EQ(h->move.move_state, kMoveStanding);
}

TEST_F(HumanCarsTest, ACarWithoutDoorPartsUsesTheOpenCarMotionsAndPose) {
  std::vector<fixtures::S_car_part> parts = human_car_test::SeatedCarParts();
  fixtures::RemoveCarPart(parts, "DOOR0");
  fixtures::RemoveCarPart(parts, "DOOR1");
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0), nullptr, parts);
  car.vehicle.SetSoundsOn(false);
  ASSERT_TRUE(car.IsDoorless());
  fixtures::TckBuilder b;
  b.Line(S_vector(-1, 0, 0), S_vector(0, 0, 0), 5).Interval(250);
  const std::vector<uint8_t> bytes = b.Bytes();
  data_.Write("anims/FormuleNastupL.tck",
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  C_human* h = Person(S_vector(-3, 0, 0));
  h->UseActor(&car, 1, 0, false);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 316);
  Settle(h);
  EXPECT_EQ(h->car.vehicle, &car);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 247);
}

TEST_F(HumanCarsTest, ATrafficDriverPulledOutBecomesAPersonOfTheMission) {
  for (bool dead : {false, true}) {
    C_car& car = SeatedCar(S_vector(0, 0.2f, dead ? 20.0f : 0.0f));
    car.traffic.traffic_car = 1;
    car.riders.locked = 1;
    car.riders.driver_dead = dead ? 1 : 0;
    // The traffic's driver: a model with the joints of a person.
    C_human* model_owner = Person(S_vector(50, 0, 50));
    Y3D_frame* driver_model = model_owner->GetFrame();
    C_human* jacker = Person(S_vector(-3, 0, car.GetFrame()->GetWorldPos().z));
    const size_t before = mission->registered_actors.size();
    jacker->PullOutTrafficDriver(car, 0, driver_model);
    ASSERT_EQ(mission->registered_actors.size(), before + 1) << dead;
    C_enemy* driver = AsEnemy(mission->registered_actors.back());
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(driver->GetFrame(), driver_model);
    EXPECT_EQ(driver->car.transfer, 5);
    EXPECT_EQ(driver->car.vehicle, nullptr);
    EXPECT_EQ(car.GetSeatOccupant(0), nullptr);
    EXPECT_EQ(car.riders.locked, 0);
    EXPECT_EQ(driver->body.disposable, 1);
    EXPECT_TRUE(driver->human_class == 64 || driver->human_class == 128);
    EXPECT_EQ(driver->anim.req_anim_state & 0x1FF, dead ? 312 : 308) << dead;
    EXPECT_EQ(driver->alive, dead ? 0 : 1);
    // Its memory takes being pulled out as hits by the one who did it.
    const S_ai_memory_entry* known = driver->perception.memory.Find(jacker);
    ASSERT_TRUE(known) << "told who pulled it out";
    EXPECT_GT(known->damage_taken, 0.0f);
    const auto& corpses = mission->animated_humans;
    EXPECT_EQ(std::find(corpses.begin(), corpses.end(), driver) != corpses.end(), dead)
        << "a dead driver falls on as an animated corpse";
    mission->RemoveActor(driver);
  }
}

TEST_F(HumanCarsTest, UsingADoorOpensItWhenShutAndShutsItWhenOpen) {
  C_human* h = Person(S_vector(0, 0, 0));
  auto* door = new C_door;
  door->door_state = kDoorClosed;
  h->UseActor(door, 0, 0, false);
  EXPECT_EQ(door->GetState(), kDoorOpening);
  h->UseActor(door, 0, 0, false);  // nothing while it swings
  door->Update(1000);
  EXPECT_EQ(door->GetState(), kDoorOpen);
  h->UseActor(door, 0, 0, false);
  EXPECT_EQ(door->GetState(), kDoorClosing);
  door->Update(1000);
  EXPECT_EQ(door->GetState(), kDoorClosed);
  door->Release();
  // A turnout is switched by its use.
  C_turnout turnout;
  h->UseActor(&turnout, 0, 0, false);
  EXPECT_EQ(turnout.state, kTurnoutToBranch2);
}

}  // namespace

namespace {

// A rail vehicle is boarded at its nearest entry and ridden in its frame's
// space; stepping off puts the person back in the world where the wagon
// carried it. With the walk-on flag the step ends with the timed walk.
TEST_F(HumanCarsTest, ARailVehicleIsBoardedAtItsEntryAndLeftWhereItCarriedThePerson) {
  auto* train = new C_railway;
  Y3D_frame* loco = AddFrame(Y3DFRAME_MODEL, "train");
  SetFramePos(loco, S_vector(10, 0, 0));
  loco->Update();
  ASSERT_TRUE(train->SetFrame(loco));
  // Entries in the car's space: {inside, outside}.
  train->entries.push_back({S_vector(-1, 0.5f, 3), S_vector(-1, 0, 2)});
  train->entries.push_back({S_vector(10, 0, 0), S_vector(11, 0, 0)});
  C_human* h = Person(S_vector(8, 0, 1));
  h->UseActor(train, 1, 0, false);
  EXPECT_EQ(h->car.transfer, 3);
  EXPECT_EQ(h->car.pending_vehicle, train);
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 320);
  fixtures::ExpectVectorNear(h->pos, S_vector(9, 0, 2), 1e-4f);
  fixtures::ExpectVectorNear(h->dir, S_vector(0, 0, 1), 1e-4f);
  EXPECT_EQ(train->rider_uses, 1);
  h->FinishTransfer();
  EXPECT_EQ(h->car.vehicle, train);
  EXPECT_EQ(h->GetFrame()->GetParent(), loco);
  fixtures::ExpectVectorNear(h->pos, S_vector(-1, 0, 2), 1e-4f);
  EXPECT_EQ(train->inside_wagon, loco);
  EXPECT_EQ(train->rider_uses, 0);
  // Saved riding and loaded again: in the wagon where the save had it.
  {
    ByteWriter out;
    ASSERT_TRUE(h->SaveToBuffer(out));
    // The loading game finds the person's frame in the world.
    h->GetFrame()->LinkTo(scene->GetPrimarySector());
    h->car.vehicle = nullptr;
    ByteReader in(out.Data().data(), out.Size());
    ASSERT_TRUE(h->LoadFromBuffer(in));
    EXPECT_EQ(h->car.vehicle, train);
    EXPECT_EQ(h->GetFrame()->GetParent(), loco);
    fixtures::ExpectVectorNear(h->GetFrame()->GetPos(), S_vector(-1, 0, 2), 1e-4f);
  }

  // The train moves on; the person steps off by the entry ahead of it.
  SetFramePos(loco, S_vector(30, 0, 0));
  loco->Update();
  h->pos = S_vector(9.5f, 0, 0);
  h->dir = S_vector(1, 0, 0);
  train->walk_on = 1;
  h->UseActor(train, 2, 0, false);
  EXPECT_EQ(h->car.transfer, 4);
  EXPECT_EQ(h->move.move_state, kMoveTimed) << "walks off";
  fixtures::ExpectVectorNear(h->move.last_velocity, S_vector(1.5f, 0, 0), 1e-4f);
  h->move.timed_move_ms = 1;
  Run(h, 1);
  EXPECT_EQ(h->car.transfer, 0);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(train->inside_wagon, nullptr);
  EXPECT_NE(h->GetFrame()->GetParent(), loco);
  const S_vector out = h->GetFrame()->GetWorldPos();
  EXPECT_NEAR(out.x, 40.0f, 0.1f) << "at the exit, in the world";
  EXPECT_NEAR(out.z, 0.0f, 0.1f);
  train->Release();
}

// Locking the player's controls (a cut-scene) completes a car entry or a
// rail boarding under way at once; the player seated by it stays seated.
TEST_F(HumanCarsTest, LockingThePlayerCompletesACarOrRailTransitionUnderWay) {
  WriteCarTracks();
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_player* p = Person<C_player>(S_vector(-3, 0, 0));
  mission->player = p;
  p->UseActor(&car, 1, 0, false);
  ASSERT_EQ(p->car.transfer, 1);
  p->LockControls(true);
  EXPECT_EQ(p->car.transfer, 0);
  EXPECT_EQ(p->car.pending_vehicle, nullptr);
  EXPECT_EQ(p->car.vehicle, &car);
  EXPECT_EQ(p->car.seat, 0);
  EXPECT_EQ(p->GetFrame()->GetParent(), car.GetFrame());
  // Still seated a second later, not fallen out of the seat.
  EXPECT_EQ(p->move.move_state, kMoveSeated);
  const S_vector seat = p->pos;
  for (int i = 0; i < 50; ++i) {
    p->Update(20);
    p->UpdateLate(20);
  }
  EXPECT_EQ(p->move.move_state, kMoveSeated);
  fixtures::ExpectVectorNear(p->pos, seat, 1e-4f);
  p->LockControls(false);

  auto* train = new C_railway;
  Y3D_frame* loco = AddFrame(Y3DFRAME_MODEL, "train");
  SetFramePos(loco, S_vector(10, 0, 10));
  loco->Update();
  ASSERT_TRUE(train->SetFrame(loco));
  train->entries.push_back({S_vector(-1, 0.5f, 3), S_vector(-1, 0, 2)});
  C_player* q = Person<C_player>(S_vector(8, 0, 11));
  mission->player = q;
  q->UseActor(train, 1, 0, false);
  ASSERT_EQ(q->car.transfer, 3);
  q->LockControls(true);
  EXPECT_EQ(q->car.transfer, 0);
  EXPECT_EQ(q->car.vehicle, train);
  EXPECT_EQ(q->GetFrame()->GetParent(), loco);
  EXPECT_EQ(q->move.move_state, kMoveStanding);
  mission->player = nullptr;
  q->car.vehicle = nullptr;
  q->GetFrame()->LinkTo(scene->GetPrimarySector());
  train->Release();
}

}  // namespace
