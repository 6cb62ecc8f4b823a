// The truck on the yard: its tagged model frames (shake parts, flaps, the
// rider spot and the deck boxes), its rider list, the riders thrown off
// before the explosion and when it tips, seat damage reaching the deck, the
// part animation, and the end of the mission with riders still aboard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/vehicle/truck.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

using fixtures::VecNear;

// The minimal car and the tagged frames of a truck.
std::vector<fixtures::S_car_part> TruckParts() {
  // The text after "~" in a name selects the frame's role. SM0 has no such tag, and "side~DCC"
  // carries the deck tag on a visual, which must not make a box.
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  parts.push_back({"dummy", "SM0", "", {-0.4f, 0.5f, -0.1f}});
  parts.push_back({"dummy", "pipe~CZ20", "", {0.5f, 1.0f, -1.0f}});
  parts.push_back({"dummy", "fan~CRY15", "", {0.0f, 1.0f, 1.0f}});
  parts.push_back({"dummy", "plate~C5", "", {0.0f, 1.2f, 0.0f}});
  parts.push_back({"dummy", "rail~CX5~DCS", "", {0.2f, 1.1f, -1.5f}});
  parts.push_back({"dummy", "flap~E", "", {0.0f, 0.5f, -2.0f}});
  parts.push_back({"dummy", "deck~DCC", "", {0.0f, 0.8f, -1.0f}, {-1, 0, -1}, {1, 0.2f, 1}});
  parts.push_back({"visual", "side~DCC", "", {1.0f, 0.8f, -1.0f}, {0, 0, 0}, {0.1f, 0.5f, 1}});
  return parts;
}

class TruckTest : public vehicle_test::VehicleWorldTest {
protected:
  void TearDown() override {
    // The trucks go first, since ending the mission still writes to the riders in their lists: it
    // clears each one's link to the truck. Released riders would leave dangling pointers there.
    for (C_truck* t : trucks_) {
      t->GameDone();
      t->Release();
    }
    trucks_.clear();
    for (C_human* h : riders_) h->Release();
    VehicleWorldTest::TearDown();
  }
  // The model must be linked, placed and scaled before GameInit, because that call builds the deck
  // box from the frame's scale. The fixture keeps the truck and releases it in TearDown, so
  // callers only borrow the reference.
  C_truck& Truck(const std::vector<fixtures::S_car_part>& parts = TruckParts()) {
    Y3D_model* m = fixtures::MakeTestCarModel("truck", parts);
    models_.push_back(m);
    m->LinkTo(scene->GetPrimarySector());
    SetFramePos(m, S_vector(0, 0.3f, 0));
    m->Update();
    if (Y3D_frame* deck = fixtures::CarPart(m, "deck~DCC")) deck->SetScale(S_vector(2, 1, 3));
    auto* truck = new C_truck;
    trucks_.push_back(truck);
    // ASSERT_TRUE returns without a value, so it can't be used in a function that returns a
    // reference.
    EXPECT_TRUE(truck->SetFrame(m));
    truck->GameInit();
    truck->vehicle.SetSoundsOn(false);
    return *truck;
  }
  // A person standing on the truck's deck with 100 health.
  C_human* Rider(C_truck& truck) {
    // The link is made from both sides: the person points at the truck with seat -1, meaning no
    // seat, and the truck lists the person. Tests of throwing riders off check that both sides are
    // undone.
    auto* h = new C_human;
    riders_.push_back(h);
    h->alive = 1;
    h->live[1] = 100.0f;
    h->car.vehicle = &truck;
    h->car.seat = -1;
    truck.AddRider(h);
    return h;
  }
  Y3D_frame* Part(C_truck& truck, const char* name) {
    return fixtures::CarPart(truck.GetFrame(), name);
  }
  std::vector<C_truck*> trucks_;
  std::vector<C_human*> riders_;
};

// The result points into the truck's own list, so it is valid only until that list changes.
// GameDone empties it.
const S_truck_shake_part* ShakeOf(const C_truck& truck, const Y3D_frame* frame) {
  for (const S_truck_shake_part& p : truck.shake_parts)
    if (p.frame == frame) return &p;
  return nullptr;
}

}  // namespace

TEST_F(TruckTest, TaggedFramesGiveShakePartsFlapsTheRiderSpotAndTheDeck) {
  C_truck& truck = Truck();
  EXPECT_EQ(truck.subtype, kTruckSubtype);
  EXPECT_EQ(AsTruck(&truck), &truck);
  // The four are pipe, fan, plate and rail, the names with "~C". In "~DCC" the C doesn't follow
  // the tilde, so the deck frames are not counted.
  ASSERT_EQ(truck.shake_parts.size(), 4u);

  const S_truck_shake_part* pipe = ShakeOf(truck, Part(truck, "pipe~CZ20"));
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(pipe->mode, 0);
  // The number in the name counts thousandths: 20 gives 0.02, and the 5 of the rail gives 0.005.
  EXPECT_FLOAT_EQ(pipe->amplitude, 0.02f);
  EXPECT_EQ(pipe->axis.z, 1.0f);
  // The two axes not named get a small share and the phase may be any angle of a circle, so only
  // their ranges can be checked.
  EXPECT_TRUE(pipe->axis.x >= 0.0f && pipe->axis.x < 0.4f);
  EXPECT_TRUE(pipe->axis.y >= 0.0f && pipe->axis.y < 0.4f);
  EXPECT_TRUE(pipe->phase >= 0.0f && pipe->phase < 6.283185f);

  const S_truck_shake_part* fan = ShakeOf(truck, Part(truck, "fan~CRY15"));
  ASSERT_NE(fan, nullptr);
  EXPECT_EQ(fan->mode, 1);
  EXPECT_EQ(fan->axis, S_vector(0, 1, 0));
  // With R in the tag the number is in degrees: 15 times 0.01745 is 0.26175 rad.
  EXPECT_FLOAT_EQ(fan->amplitude, 0.26175f);

  // The digit right after "~C" is the skipped character: no number is left.
  const S_truck_shake_part* plate = ShakeOf(truck, Part(truck, "plate~C5"));
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->axis, S_vector(1, 1, 1));
  EXPECT_EQ(plate->amplitude, 0.0f);

  // A shake part that also gives the rider spot; its name is untouched.
  Y3D_frame* rail = Part(truck, "rail~CX5~DCS");
  ASSERT_NE(rail, nullptr);
  ASSERT_NE(ShakeOf(truck, rail), nullptr);
  EXPECT_FLOAT_EQ(ShakeOf(truck, rail)->amplitude, 0.005f);
  EXPECT_EQ(ShakeOf(truck, rail)->axis.x, 1.0f);
  EXPECT_EQ(truck.rider_flag, 1);
  EXPECT_TRUE(VecNear(truck.rider_pos, S_vector(0.2f, 1.1f, -1.5f)));
  EXPECT_TRUE(VecNear(truck.rider_dir, S_vector(0, 0, 1)));

  ASSERT_EQ(truck.flap_parts.size(), 1u);
  EXPECT_EQ(truck.flap_parts[0].frame, Part(truck, "flap~E"));

  // Only the dummy makes a deck box, scaled by its frame.
  ASSERT_EQ(truck.deck_volumes.size(), 1u);
  const S_coll_volume& box = *truck.deck_volumes[0].volume;
  EXPECT_EQ(box.shape, kVolumeOrientedBox);
  EXPECT_EQ(box.owner, &truck);
  // The dummy's box runs from (-1, 0, -1) to (1, 0.2, 1). The frame's scale of (2, 1, 3) stretches
  // it to these corners.
  EXPECT_TRUE(VecNear(box.box_min, S_vector(-2, 0, -3)));
  EXPECT_TRUE(VecNear(box.box_max, S_vector(2, 0.2f, 3)));
  // The radius reaches from the box's origin to its farthest corner, (2, 0.2, 3), about 3.61.
  EXPECT_NEAR(box.radius, std::sqrt(4.0f + 0.04f + 9.0f), 1e-5f);
  // The box is kept in the truck's space: the truck stands at y 0.3, yet the height is the frame's
  // own 0.8 and not 1.1.
  EXPECT_TRUE(VecNear(box.local_to_world->GetPos(), S_vector(0, 0.8f, -1)));
  EXPECT_TRUE(VecNear(box.world_to_local->GetPos(), S_vector(0, -0.8f, 1)));
  // The list borrows the box by raw pointer while deck_volumes owns it, so both have to be emptied
  // together.
  EXPECT_EQ(truck.rider_volumes, std::vector<S_coll_volume*>{truck.deck_volumes[0].volume.get()});
  EXPECT_TRUE(truck.CanTakeRiders());

  // Without the dummy there is no deck and nobody can board.
  std::vector<fixtures::S_car_part> no_deck = TruckParts();
  fixtures::RemoveCarPart(no_deck, "deck~DCC");
  // The rider spot is still found, which shows that the spot alone is not enough to board.
  C_truck& open = Truck(no_deck);
  EXPECT_EQ(open.rider_flag, 1);
  EXPECT_EQ(open.deck_made, 0);
  EXPECT_TRUE(open.rider_volumes.empty());
  EXPECT_FALSE(open.CanTakeRiders());

  // The end of the mission puts the frames back and lets the deck go.
  SetFramePos(pipe->frame, S_vector(9, 9, 9));
  truck.GameDone();
  EXPECT_TRUE(VecNear(Part(truck, "pipe~CZ20")->pos, S_vector(0.5f, 1.0f, -1.0f)));
  EXPECT_TRUE(truck.shake_parts.empty());
  EXPECT_TRUE(truck.deck_volumes.empty());
  EXPECT_FALSE(truck.CanTakeRiders());
  truck.GameInit();
  EXPECT_TRUE(truck.CanTakeRiders());
}

TEST_F(TruckTest, RidersAreListedOnceAndTheLastTakesTheRemovedOnesPlace) {
  C_truck& truck = Truck();
  C_human* a = Rider(truck);
  C_human* b = Rider(truck);
  C_human* c = Rider(truck);
  // Adding someone already listed, or null, changes nothing.
  truck.AddRider(a);
  truck.AddRider(nullptr);
  EXPECT_EQ(truck.riders, (std::vector<C_human*>{a, b, c}));
  truck.RemoveRider(a);
  // The last rider fills the gap, so [a, b, c] becomes [c, b]. The order of the list is not kept,
  // and no code should rely on an index after a removal.
  EXPECT_EQ(truck.riders, (std::vector<C_human*>{c, b}));
  truck.RemoveRider(a);
  EXPECT_EQ(truck.riders.size(), 2u);
  // A person that goes away leaves the list.
  truck.ForgetActor(b);
  EXPECT_EQ(truck.riders, (std::vector<C_human*>{c}));
}

TEST_F(TruckTest, RidersFallDeadInTheFrameTheBurningTruckExplodes) {
  // The first case throws the riders off; each of the others changes one condition, which is
  // enough to keep them aboard and alive.
  struct {
    const char* what;
    void (*prepare)(C_truck&);
    bool thrown;
  } const cases[] = {
      {"burning", [](C_truck&) {}, true},
      {"owns its model", [](C_truck& t) { t.owns_model = 1; }, false},
      {"dead", [](C_truck& t) { t.dead = 1; }, false},
      {"blocked", [](C_truck&) { g_car_explosion_block = 1; }, false},
  };
  for (const auto& c : cases) {
    C_truck& truck = Truck();
    C_human* a = Rider(truck);
    C_human* b = Rider(truck);
    truck.damage.burning = 1;
    truck.damage.burn_limit = 10000;
    // The timer is 10 ms short of its limit, so the step of 20 ms takes it to 10010 and the
    // explosion falls in this very frame.
    truck.damage.burn_timer = 9990;
    c.prepare(truck);
    truck.UpdateLate(20);
    // The block is a global and would hold back the explosions of later cases and tests.
    g_car_explosion_block = 0;
    EXPECT_EQ(truck.riders.empty(), c.thrown) << c.what;
    for (C_human* h : {a, b}) {
      EXPECT_EQ(h->IsAlive(), !c.thrown) << c.what;
      EXPECT_EQ(h->car.vehicle == &truck, !c.thrown) << c.what;
    }
    // The burn timer blows the truck up unless the block holds it.
    EXPECT_EQ(truck.IsDead(), c.what != std::string("blocked")) << c.what;
    // Riders kept aboard and the flag set by hand are cleared, so that TearDown meets the truck in
    // its ordinary state.
    truck.riders.clear();
    truck.owns_model = 0;
  }
}

TEST_F(TruckTest, RidersThrownOffTheExplodingTruckBurnButATippedTruckLeavesTheirModel) {
  g_model_cache.AddDir("Models");
  Y3D_writer w("model");
  // The burnt model gets the same four joints and the same dummy as the rider's model built below.
  for (const char* joint : {"base", "gun1", "l_hand", "neck"}) w.Root().Frame("joint", joint);
  w.Root().Frame("dummy", "notify");
  data_.Write("Models/ohorelec01.y3d", w.Text());
  // Both passes throw the rider off and cut the link to the truck; only the explosion may swap the
  // model's file.
  for (const bool burning : {true, false}) {
    SCOPED_TRACE(burning);
    C_truck& truck = Truck();
    C_human* rider = Rider(truck);
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "rider", truck.GetFrame()));
    for (const char* joint : {"base", "gun1", "l_hand", "neck"})
      AddFrame(Y3DFRAME_JOINT, joint, model);
    AddFrame(Y3DFRAME_DUMMY, "notify", model);
    model->SetFileName("Models\\worker.y3d");
    ASSERT_TRUE(rider->SetFrame(model));
    if (burning) {
      truck.damage.burning = 1;
      truck.damage.burn_limit = 10000;
      truck.damage.burn_timer = 9990;
    } else {
      // An up axis tilted by 0.8 rad, about 46 degrees, has a y of about 0.70, which already
      // counts as tipped.
      truck.vehicle.motion.axis_up = S_vector(0.0f, std::cos(0.8f), std::sin(0.8f));
    }
    truck.UpdateLate(20);
    EXPECT_TRUE(truck.riders.empty());
    EXPECT_EQ(rider->car.vehicle, nullptr);
    EXPECT_EQ(std::string(model->GetFileName()).ends_with("ohorelec01.y3d"), burning)
        << model->GetFileName();
    // The swap keeps the old file name without its directory. After a mere tip the field stays
    // empty.
    EXPECT_EQ(rider->model.first_model, burning ? "worker.y3d" : "");
  }
  // The model cache is global too, so its directory and models must not reach other tests.
  g_model_cache.Clear();
}

TEST_F(TruckTest, ATippedTruckThrowsEveryoneOffHurtByItsSpeed) {
  // A standing truck that tips costs no health, while a speed of 13 costs 36 of the 100.
  for (const auto& [speed, health] : {std::pair{0.0f, 100.0f}, {13.0f, 64.0f}}) {
    C_truck& truck = Truck();
    C_human* a = Rider(truck);
    C_human* b = Rider(truck);
    S_vehicle_motion_state& m = truck.vehicle.motion;
    // The same call with the truck still upright comes first, which shows that the tilt is what
    // throws the riders off.
    truck.UpdateLate(20);
    EXPECT_EQ(truck.riders.size(), 2u);  // upright
    m.axis_up = S_vector(0.0f, std::cos(0.8f), std::sin(0.8f));
    m.speed = speed;
    m.velocity = S_vector(0, 0, speed);
    truck.UpdateLate(20);
    EXPECT_TRUE(truck.riders.empty()) << speed;
    for (C_human* h : {a, b}) {
      EXPECT_NEAR(h->live[1], health, 1e-3f) << speed;
      EXPECT_EQ(h->car.vehicle, nullptr);
    }
  }
}

TEST_F(TruckTest, SeatDamageAboveATenthReachesTheRiders) {
  // The limit itself doesn't count: 0.1 leaves the rider unhurt, and only more than that is passed
  // on.
  for (const auto& [taken, hurt] : {std::pair{0.1f, false}, {0.2f, true}}) {
    C_truck& truck = Truck();
    C_human* rider = Rider(truck);
    C_human seated;
    seated.alive = 1;
    seated.live[1] = 100.0f;
    ASSERT_TRUE(truck.SetSeatOccupant(&seated, 0, 80.0f));
    truck.seating.seats[0].pending_damage = taken;
    truck.UpdateLate(20);
    EXPECT_FLOAT_EQ(truck.damage.passenger_damage, taken);
    EXPECT_EQ(rider->live[1] < 100.0f, hurt) << taken;
    // The seated person lives on the stack and dies at the end of this pass, while the truck lasts
    // until TearDown. The seat must be emptied first or it would point at a destroyed object.
    truck.SetSeatOccupant(nullptr, 0, 0.0f);
  }
}

TEST_F(TruckTest, FlapsHangWithTheEngineOffAndRiseToTheirPoseAtFullRevolutions) {
  C_truck& truck = Truck();
  truck.in_current_sector = 1;
  C_vehicle& v = truck.vehicle;
  const S_truck_flap_part& flap = truck.flap_parts[0];
  const S_truck_shake_part& pipe = *ShakeOf(truck, Part(truck, "pipe~CZ20"));
  v.sounds.engine_running = 0;
  // The pipe is set 1 cm off its pose, so either shaking it or putting it back would show.
  SetFramePos(pipe.frame, S_vector(0.5f, 1.01f, -1.0f));
  truck.UpdateLate(20);
  EXPECT_EQ(pipe.frame->pos, S_vector(0.5f, 1.01f, -1.0f));  // shake parts stay where they were
  // Hanging is a turn of -90 degrees about z, applied to the flap's first rotation. The dot
  // product is taken without its sign because a quaternion and its negative are the same rotation.
  const S_quat hung = flap.initial_rot * S_quat::Make(S_vector(0, 0, 1), -1.570796f);
  EXPECT_NEAR(std::fabs(flap.frame->rot.Dot(hung)), 1.0f, 1e-5f);

  v.sounds.engine_running = 1;
  v.drive.engine_revs = v.drive.max_revs;
  // The phase is copied because pipe refers to the live part, which the update changes.
  const float phase = pipe.phase;
  truck.UpdateLate(20);
  EXPECT_NEAR(flap.frame->rot.Dot(flap.initial_rot), 1.0f, 1e-5f);
  // Half the amplitude at full revolutions, 0.06 rad per ms.
  float expected = phase + 1.2f;
  if (expected > 6.283185f) expected -= 6.283185f;
  EXPECT_NEAR(pipe.phase, expected, 1e-4f);
  // The pipe moves along its axis from its first position, not from the last frame's, so offsets
  // don't add up. At these revolutions it strays at most 0.01 along z.
  const float s = 0.5f * std::sin(pipe.phase) * 0.02f;
  EXPECT_TRUE(VecNear(pipe.frame->pos, pipe.initial_pos + pipe.axis * s, 1e-6f));

  // Below the highest detail nothing moves.
  g_game->GetOptions().SetLevel1(1);
  const S_vector before = pipe.frame->pos;
  truck.UpdateLate(20);
  EXPECT_EQ(pipe.frame->pos, before);
}

TEST_F(TruckTest, TheMissionEndReturnsRidersVolumesToTheGridAndEndsTheirRides) {
  C_truck& truck = Truck();
  C_human* rider = Rider(truck);
  S_coll_volume volume;
  volume.shape = kVolumeSphere;
  volume.radius = 0.3f;
  volume.owner = rider;
  // The rider's volume leaves the grid for the truck's list, where it joins the deck box; hence
  // the two entries.
  World().MoveObjectToList(&volume, truck.rider_volumes);
  ASSERT_EQ(truck.rider_volumes.size(), 2u);
  truck.GameDone();
  EXPECT_NE(volume.cell, nullptr);  // filed in the grid again
  EXPECT_TRUE(truck.rider_volumes.empty());
  EXPECT_TRUE(truck.riders.empty());
  EXPECT_EQ(rider->car.vehicle, nullptr);
  // The volume is a local, and the grid holds it again after GameDone, so it has to be taken out
  // before it goes out of scope.
  World().RemoveObject(&volume);
  // TearDown ends the mission for each truck, so this one is started again to keep the two calls
  // paired.
  truck.GameInit();
}
