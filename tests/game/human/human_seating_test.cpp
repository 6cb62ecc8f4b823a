// Seating a person in a car at once and taking it out to a place at once.
#include <gtest/gtest.h>

#include <cmath>

#include "game/human/input_mode.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/vector_expect.h"

namespace {

using human_car_test::HumanCarTest;

// Drives a person through SitInCar, LeaveCarAt, UpdateSeatPose and the save and load pair, and
// checks after each step that person and car agree. Seating is recorded on both sides: the person
// holds the vehicle, the seat and the move state, the car holds the occupant and its rider and
// control values. The person's frame hangs below the car's while seated, so its position is then a
// point in the car's own space. The tests with a player also go through mission->player and
// g_input_mode, and reset both before they end.
TEST_F(HumanCarTest, SeatsOutsideTheDoorsAndCarryingPeopleAreRefused) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  ASSERT_EQ(car.vehicle.GetDoorCount(), 2);
  C_human* h = Person(S_vector(3, 0, 0));
  // The carried fields are void pointers, so the address of a plain int is enough to make the
  // person count as carrying.
  int box = 0;
  struct Case {
    const char* what;
    int32_t seat;
    void* carried_box;
    void* carried_body;
  } cases[] = {
      {"a seat past the doors", 2, nullptr, nullptr},
      {"a negative seat (a script's argument)", -1, nullptr, nullptr},
      {"carrying a box", 0, &box, nullptr},
      {"carrying a body", 1, nullptr, &box},
  };
  for (const Case& c : cases) {
    // Both fields are written in each case, so the box of the third case is gone when the fourth
    // tries the body alone.
    h->carry.carried_box = c.carried_box;
    h->carry.carried_body = c.carried_body;
    h->SitInCar(&car, c.seat);
    EXPECT_EQ(h->car.vehicle, nullptr) << c.what;
    EXPECT_EQ(h->car.seat, -1) << c.what;
    EXPECT_NE(h->move.move_state, kMoveSeated) << c.what;
    EXPECT_EQ(car.GetSeatOccupant(0), nullptr) << c.what;
    EXPECT_EQ(car.GetSeatOccupant(1), nullptr) << c.what;
  }
  // With empty hands, carrying cannot be what keeps the person in place below.
  h->carry.carried_box = h->carry.carried_body = nullptr;
  // Leaving without a seat does nothing.
  Y3D_frame* place = AddFrame(Y3DFRAME_DUMMY, "place");
  SetFramePos(place, S_vector(9, 0, 9));
  place->Update();
  h->LeaveCarAt(place);
  fixtures::ExpectVectorNear(h->pos, S_vector(3, 0, 0), 1e-4f);
}

TEST_F(HumanCarTest, TheDriverSitsAtOnceStartsTheEngineAndLeavesAtAPlace) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  car.vehicle.SetFuel(20.0f);
  C_human* h = Person(S_vector(3, 0, 0));
  // The seat's load is taken from live[14]: the 75 set here comes back as loads.seats[0].weight.
  h->live[14] = 75.0f;
  h->car.speed_limited = 1;
  // Set to this very car so that the check below sees SitInCar clear it.
  h->car.no_fuel_car = &car;
  h->SitInCar(&car, 0);
  EXPECT_EQ(h->car.vehicle, &car);
  EXPECT_EQ(h->car.last_vehicle, &car);
  EXPECT_EQ(h->car.seat, 0);
  EXPECT_EQ(h->car.no_fuel_car, nullptr);
  EXPECT_EQ(h->move.move_state, kMoveSeated);
  EXPECT_EQ(car.GetSeatOccupant(0), h);
  EXPECT_FLOAT_EQ(car.vehicle.loads.seats[0].weight, 75.0f);
  // The mask keeps the low nine bits, where the state number is; whatever is set above them does
  // not matter here.
  EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 246);
  EXPECT_EQ(h->GetFrame()->GetParent(), car.GetFrame());
  fixtures::ExpectVectorNear(h->pos, car.seating.seats[0].point, 1e-4f);
  EXPECT_EQ(h->body.volumes_filed, 0);
  EXPECT_EQ(car.riders.ai_driver, 1);
  EXPECT_FLOAT_EQ(car.vehicle.controls.speed_limit, 16.5f);  // with its slack
  // Either flag satisfies this: the or is non-zero with the ignition on or with the engine already
  // running.
  EXPECT_NE(car.vehicle.sounds.ignition_on | car.vehicle.sounds.engine_running, 0);

  // A passenger in the other seat takes 248; a second person is refused the
  // taken seat.
  C_human* p = Person(S_vector(-3, 0, 0));
  p->SitInCar(&car, 0);
  EXPECT_EQ(p->car.vehicle, nullptr);
  p->SitInCar(&car, 1);
  EXPECT_EQ(p->anim.req_anim_state & 0x1FF, 248);
  EXPECT_EQ(car.GetSeatOccupant(1), p);
  // Leaving needs a place.
  h->LeaveCarAt(nullptr);
  EXPECT_EQ(h->car.vehicle, &car);

  Y3D_frame* place = AddFrame(Y3DFRAME_DUMMY, "place");
  SetFramePos(place, S_vector(5, 0, 7));
  SetFrameRot(place, S_quat::Make(S_vector(0, 1, 0), 1.5707964f));
  place->Update();
  h->LeaveCarAt(place);
  EXPECT_EQ(h->car.vehicle, nullptr);
  EXPECT_EQ(h->car.seat, -1);
  EXPECT_EQ(h->move.move_state, kMoveStanding);
  EXPECT_EQ(car.GetSeatOccupant(0), nullptr);
  fixtures::ExpectVectorNear(h->pos, S_vector(5, 0, 7), 1e-4f);
  fixtures::ExpectVectorNear(h->dir, place->GetWorldMatrix().GetRow(2), 1e-4f);
  // A quarter turn about y carries the z axis onto the x axis, so the facing has an x of size 1;
  // fabs leaves the sign open.
  EXPECT_NEAR(std::fabs(h->dir.x), 1.0f, 1e-4f);
  // Back below the sector, the person's position is a world position again, which is why it could
  // be compared with the place's.
  EXPECT_EQ(h->GetFrame()->GetParent(), scene->GetPrimarySector());
  EXPECT_EQ(car.vehicle.sounds.ignition_on, 0);
}

TEST_F(HumanCarTest, ThePlayerAtTheWheelSetsTheHudAndTheCamera) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* player = Person<C_player>(S_vector(3, 0, 0));
  mission->player = player;
  g_input_mode = 0x20u;
  mission->GetCamera()->frame_values.first_person = 1.0f;  // the view at the head
  player->SitInCar(&car, 0);
  EXPECT_EQ(car.riders.camera_view, 1);
  EXPECT_EQ(car.vehicle.sounds.camera_inside, 1);  // the sounds hear the view
  // Of the three masked bits, 0x80000 and 0x2 must have been set and the 0x20 from before must be
  // gone.
  EXPECT_EQ(g_input_mode & 0x80022u, 0x80002u);
  EXPECT_EQ(car.riders.ai_driver, 1) << "the automatic gearbox the player left on";
  EXPECT_EQ(car.drive.player_driving, 1);
  EXPECT_EQ(mission->GetCamera()->links.car, &car);
  Y3D_frame* place = AddFrame(Y3DFRAME_DUMMY, "place");
  place->Update();
  player->LeaveCarAt(place);
  EXPECT_EQ(g_input_mode & 0x80002u, 0u);
  EXPECT_EQ(mission->GetCamera()->links.car, nullptr);
  // With the manual gearbox chosen the car's helper byte stays clear.
  player->drive.manual_gearbox = 1;
  player->SitInCar(&car, 0);
  EXPECT_EQ(car.riders.ai_driver, 0);
  player->LeaveCarAt(place);
  mission->player = nullptr;
  g_input_mode = 0;
}

TEST_F(HumanCarTest, TheSeatedPoseFollows250MsAfterTheSeatIsTaken) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* h = Person(S_vector(3, 0, 0));
  h->SitInCar(&car, 1);
  struct Case {
    int32_t seat_state, weapon_kind, want;
  } cases[] = {{2, 0, 262}, {2, 1, 256}, {0, 0, 248}};
  for (const Case& c : cases) {
    h->car.seat_state = c.seat_state;
    h->weapon.weapon_kind = c.weapon_kind;
    // The request goes back to 1 in each case, so a pose left by the case before cannot pass for a
    // new one.
    h->anim.req_anim_state = 1;
    h->car.seat_timer_ms = 250;
    // 250 less 240 leaves 10 ms, so nothing is requested yet; the 20 ms after that run past the
    // end and the pose is chosen.
    h->UpdateSeatPose(240);
    EXPECT_EQ(h->anim.req_anim_state & 0x1FF, 1) << "not yet";
    h->UpdateSeatPose(20);
    EXPECT_EQ(h->anim.req_anim_state & 0x1FF, c.want) << c.seat_state << " " << c.weapon_kind;
  }
}

TEST_F(HumanCarTest, ACarBoundWhereItStandsSeatsPeopleAtItsSeatMarks) {
  const S_quat turn = S_quat::Make(S_vector(0, 1, 0), 1.5707964f);
  C_car& car = SeatedCar(S_vector(10, 0.2f, 5), false, &turn);
  // The marks stay in the model's own coordinates, wherever the model stands.
  fixtures::ExpectVectorNear(car.seating.seats[0].point, S_vector(-0.4f, 0.5f, -0.1f), 1e-4f);
  // Both start at the opposite of the expected answer, so QueryDoor has to write them for the
  // checks to hold.
  uint8_t right0 = 1, right1 = 0;
  ASSERT_TRUE(car.QueryDoor(0, &right0, nullptr, nullptr, nullptr));
  ASSERT_TRUE(car.QueryDoor(1, &right1, nullptr, nullptr, nullptr));
  EXPECT_EQ(right0, 0);
  EXPECT_EQ(right1, 1);
  ASSERT_NE(car.vehicle.loads.seats[0].door, nullptr);
  EXPECT_NEAR(car.vehicle.loads.seats[0].door->hinge.x, -0.9f, 1e-4f);  // swings to the left
  C_human* h = Person(S_vector(0, 0, 0));
  h->SitInCar(&car, 0);
  // The mark is in model space; multiplying by the car's world matrix gives the world point for
  // the turned and shifted car.
  const S_vector mark_world = S_vector(-0.4f, 0.5f, -0.1f) * car.GetFrame()->GetWorldMatrix();
  fixtures::ExpectVectorNear(h->GetFrame()->GetWorldPos(), mark_world, 1e-3f);
}

TEST_F(HumanCarTest, ThePlayerSavedAtTheWheelSitsThereAgainWithTheCarsLimiter) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* player = Person<C_player>(S_vector(3, 0, 0));
  mission->player = player;
  for (uint8_t limited : {0, 1}) {
    SCOPED_TRACE(limited);
    player->car.speed_limited = limited;
    player->SitInCar(&car, 0);
    ASSERT_EQ(car.GetSeatOccupant(0), player);
    ByteWriter out;
    ASSERT_TRUE(player->SaveToBuffer(out));
    // Seated and looking around with the weapon up when the save is loaded.
    player->weapon.weapon_ready = 1;
    player->use.look_around = 1;
    // The bit starts opposite to the saved limiter: with limited 0 the load must clear 0x100, with
    // limited 1 it must set it.
    g_input_mode = limited ? 0u : 0x100u;
    ByteReader in(out.Data().data(), out.Size());
    ASSERT_TRUE(player->LoadFromBuffer(in));
    EXPECT_EQ(player->car.vehicle, &car);
    EXPECT_EQ(player->car.seat, 0);
    EXPECT_EQ(car.GetSeatOccupant(0), player);
    EXPECT_EQ(player->move.move_state, kMoveSeated);
    EXPECT_EQ(player->GetFrame()->GetParent(), car.GetFrame());
    EXPECT_EQ(player->weapon.weapon_ready, 0);
    EXPECT_EQ(player->use.look_around, 0);
    EXPECT_EQ(g_input_mode & 0x100u, limited ? 0x100u : 0u);
  }
  // Another person's car leaves the player's limiter as it was.
  mission->player = nullptr;
  g_input_mode = 0x100u;
  // The saved limiter is off while the bit is on; a load that treated this person as the mission's
  // player would clear the bit.
  player->car.speed_limited = 0;
  ByteWriter out;
  ASSERT_TRUE(player->SaveToBuffer(out));
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(player->LoadFromBuffer(in));
  EXPECT_EQ(car.GetSeatOccupant(0), player);
  EXPECT_EQ(g_input_mode & 0x100u, 0x100u);
  g_input_mode = 0;
}

TEST_F(HumanCarTest, APersonSavedGettingInIsLoadedInTheSeat) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  C_human* h = Person(S_vector(3, 0, 0));
  // A person halfway in has only the pending vehicle, the transfer and the seat set; the vehicle
  // itself is still null.
  h->car.pending_vehicle = &car;
  h->car.transfer = 1;
  h->car.seat = 1;
  ByteWriter out;
  ASSERT_TRUE(h->SaveToBuffer(out));
  // Wiped after saving, so the seat found below can come only from the saved bytes.
  h->car.pending_vehicle = nullptr;
  h->car.transfer = 0;
  h->car.seat = -1;
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(h->LoadFromBuffer(in));
  EXPECT_EQ(h->car.vehicle, &car);
  EXPECT_EQ(h->car.pending_vehicle, nullptr);
  EXPECT_EQ(h->car.seat, 1);
  EXPECT_EQ(car.GetSeatOccupant(1), h);
  EXPECT_EQ(h->move.move_state, kMoveSeated);
  EXPECT_EQ(h->GetFrame()->GetParent(), car.GetFrame());
  fixtures::ExpectVectorNear(h->pos, car.seating.seats[1].point, 1e-4f);
}

}  // namespace
