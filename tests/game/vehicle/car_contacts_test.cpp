// The car's handlers of its vehicle's contact hooks: the other bodies' terms
// by actor type, walls and bodies, the body damage and contact bytes of an
// impact, and the wheels' water and invisible walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/city/barrier.h"
#include "game/city/police_manager.h"
#include "game/framework/engine_handles.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/objects/box.h"
#include "game/objects/car_part.h"
#include "game/objects/debris.h"
#include "game/objects/mass_object.h"
#include "game/vehicle/car.h"
#include "game/vehicle/surface_table.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"
#include "platform/y3d_visual.h"
#include "platform/ysnd_driver.h"
#include "tests/support/car_model.h"
#include "tests/support/combat_twin.h"
#include "tests/support/service_call_log.h"
#include "tests/support/world_fixture.h"

namespace {

// Drives the contact hooks a car puts on its vehicle, and its own Hit, OnContact and TestObstacle,
// mostly from tables of small cases. Each test builds one car in the base fixture's world, sets
// the state that matters, makes the call and reads the result back from the car, the mission or a
// call log. The car keeps state between calls, such as hit_this_frame and in_water, so a loop
// clears these fields or builds a new car before each case. Anything local that a test hangs on
// the mission or the car is taken off again before it goes out of scope.
class CarContacts : public fixtures::WorldTest {
protected:
  // The car ends while the base fixture's world still stands. A test that releases its car early
  // has to null car_, or it would be released a second time here.
  void TearDown() override {
    if (car_) {
      car_->GameDone();
      car_->Release();
    }
    WorldTest::TearDown();
  }
  // Builds the car on a model that carries only the test markers, which are in place before
  // SetFrame and GameInit see the model. The fixture tracks one car, so a second call needs the
  // first released beforehand.
  C_car& Car() {
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "car"));
    fixtures::AddCarMarkers(model);
    car_ = new C_car;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a reference.
    EXPECT_TRUE(car_->SetFrame(model));
    car_->GameInit();
    return *car_;
  }
  C_car* car_ = nullptr;
};

// Gives the hooks a volume owned by an actor of each type and compares the terms they report. Only
// the type is set on the actor, so the answers come from the type alone.
TEST_F(CarContacts, OtherBodiesAnswerByTheirActorsType) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  struct Case {
    int32_t type;  // 0: a volume without an actor
    bool answers;
    float mass, factor;
    uint8_t push;
    bool wall_slow, wall_fast;  // IsRigidContact at 3.9 and at 4 m/s
  };
  // A person is rigid only below 4 m/s, a door or railway at both speeds, and a pumper, a dog or a
  // volume without an actor at neither. The last row is refused, so its mass, factor and push are
  // placeholders that the loop skips.
  const Case cases[] = {
      {0, true, 800000.0f, -1.0f, 1, false, false},
      {kActorPlayer, true, 80.0f, -1.0f, 0, true, false},
      {kActorEnemy, true, 80.0f, -1.0f, 0, true, false},
      {kActorPumper, true, 80.0f, -1.0f, 0, false, false},
      {kActorDoor, true, 800000.0f, -1.0f, 1, true, true},
      {kActorRailway, true, 800000.0f, -1.0f, 1, true, true},
      {kActorDog, true, 30.0f, -1.0f, 0, false, false},
      {kActorPlain, false, 0.0f, 0.0f, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    C_actor other;
    other.type = c.type;
    S_coll_volume volume;
    volume.owner = c.type ? &other : nullptr;
    S_vector offset, velocity, inertia;
    float mass = 0.0f, factor = 0.0f;
    // No row expects 9, so a hook that answers without writing push shows up.
    uint8_t push = 9;
    EXPECT_EQ(hooks.get_contact_body(&car, &volume, S_vector(0, 0, 0), S_vector(0, 0, 1), &offset,
                                     &velocity, &mass, &inertia, &factor, &push),
              c.answers);
    if (c.answers) {
      EXPECT_EQ(mass, c.mass);
      EXPECT_EQ(factor, c.factor);
      EXPECT_EQ(push, c.push);
    }
    // 3.9 and 4 m/s stand on either side of the limit, and the limit itself counts as fast: the
    // player row turns from rigid to not rigid at exactly 4.
    car.vehicle.motion.speed = 3.9f;
    EXPECT_EQ(hooks.is_rigid_contact(&car, &volume, 1), c.wall_slow);
    car.vehicle.motion.speed = 4.0f;
    EXPECT_EQ(hooks.is_rigid_contact(&car, &volume, 1), c.wall_fast);
  }
}

// Loose rigid bodies report their own mass and the velocity of the touched point, with a factor by
// kind: -1.3 for the mass object and -1.1 for the car part. A body of zero mass is refused.
TEST_F(CarContacts, LooseBodiesAnswerWithTheirContactTerms) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  C_mass_object barrel;
  C_car_part wing;
  struct Case {
    C_rigid_body* body;
    float mass;
    bool answers;
    float factor;
  };
  const Case cases[] = {
      {&barrel, 50.0f, true, -1.3f}, {&wing, 20.0f, true, -1.1f}, {&barrel, 0.0f, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body->GetType());
    c.body->centre = S_vector(1, 0, 0);
    c.body->mass = c.mass;
    c.body->velocity = S_vector(2, 0, 0);
    // Spin and velocity are picked to cancel at the touched point. With the opposite sign for the
    // turning term the velocity would come out as (4, 0, 0), not zero.
    c.body->angular_velocity = S_vector(0, 1, 0);
    S_coll_volume volume;
    volume.owner = c.body;
    // Inertia starts at 9 so that the zero expected below must have been written by the hook.
    S_vector offset, velocity, inertia(9, 9, 9);
    float mass = 0.0f, factor = 0.0f;
    uint8_t push = 9;
    ASSERT_EQ(hooks.get_contact_body(&car, &volume, S_vector(1, 0, 2), S_vector(0, 0, 1), &offset,
                                     &velocity, &mass, &inertia, &factor, &push),
              c.answers);
    EXPECT_FALSE(hooks.is_rigid_contact(&car, &volume, 1));
    // A refused body has no terms to compare. The rigid test above still runs for it.
    if (!c.answers) continue;
    EXPECT_EQ(mass, c.mass);
    EXPECT_EQ(factor, c.factor);
    EXPECT_EQ(push, 0);
    // Touched point (1, 0, 2) less the centre (1, 0, 0).
    EXPECT_EQ(offset, S_vector(0, 0, 2));
    // The point's velocity is v - w x r: (2, 0, 0) - (0, 1, 0) x (0, 0, 2).
    EXPECT_EQ(velocity, S_vector(0, 0, 0));
    EXPECT_EQ(inertia, S_vector(0, 0, 0));  // no inverse inertia set: no turning term
  }
  // A box not set up on a model has no mass to push.
  C_box crate;
  S_coll_volume volume;
  volume.owner = &crate;
  S_vector offset, velocity, inertia;
  float mass = 1.0f, factor = 0.0f;
  uint8_t push = 0;
  EXPECT_FALSE(hooks.get_contact_body(&car, &volume, S_vector(1, 0, 2), S_vector(0, 0, 1), &offset,
                                      &velocity, &mass, &inertia, &factor, &push));
}

// An impact costs body health only above the threshold, but the contact bytes are set by the
// direction of the blow even without damage. A blow against the heading marks bytes 0 and 2, one
// along it marks byte 3, and one straight up marks none.
TEST_F(CarContacts, AnImpactAboveTheThresholdCostsTheBodyAndMarksItsEnd) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  const S_vector forward = car.vehicle.motion.axis_forward;
  S_car_body_damage& body = car.damage.body;
  C_actor other;
  struct Case {
    float strength;
    S_vector dir;
    C_actor* other;
    float loss;
    uint8_t bytes[4];
  };
  // The loss of 9 / 27.7 * 100 is about 32.49, so a body starting at 100 is left with about 67.51.
  // It is the same for the three directions, so the direction chooses the bytes and not the cost.
  const Case cases[] = {
      {3.0f, -forward, nullptr, 0.0f, {1, 0, 1, 0}},  // at the threshold: no damage
      {10.0f, -forward, nullptr, 9.0f / 27.7f * 100.0f, {1, 0, 1, 0}},
      {10.0f, forward, &other, 9.0f / 27.7f * 100.0f, {0, 0, 0, 1}},
      {10.0f, S_vector(0, 1, 0), nullptr, 9.0f / 27.7f * 100.0f, {0, 0, 0, 0}},  // upwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    // The hook adds to what is already there, so health, hit flag, bytes and attacker go back to a
    // known start for each case.
    body.body_health = 100.0f;
    body.hit_this_frame = 0;
    for (uint8_t& b : car.contact.contact_bytes) b = 0;
    car.damage.last_attacker = nullptr;
    // Set beforehand so that the check at the end proves the hook clears the bit, which it does
    // for the blow at the threshold too.
    car.vehicle.damage.damage_word = kDamageMeshChanged;
    const S_vector impulse = c.dir * c.strength;
    hooks.on_impact(&car, impulse, impulse, S_vector(0, 0, 0), 0.3f, S_vector(0, 0, 0), c.other,
                    nullptr, 0);
    EXPECT_NEAR(body.body_health, 100.0f - c.loss, 1e-3f);
    EXPECT_EQ(body.hit_this_frame, c.loss > 0.0f ? 1 : 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(car.contact.contact_bytes[i], c.bytes[i]) << i;
    // The attacker follows the other body of each impact, and stays null when there is none.
    EXPECT_EQ(car.damage.last_attacker, c.other);
    EXPECT_EQ(car.vehicle.damage.damage_word & kDamageMeshChanged, 0u);
  }
}

// A wheel contact is dropped by returning null. Materials 31 and 43 are dropped, and an ordinary
// material such as 7 comes back as a contact.
TEST_F(CarContacts, WaterAndInvisibleWallsHoldNoWheelUp) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  struct Case {
    uint32_t material;
    bool kept;
  };
  for (const Case& c : {Case{31, false}, Case{43, false}, Case{7, true}}) {
    SCOPED_TRACE(c.material);
    S_coll_element element;
    // The material sits in the top byte and the kind in the low bits: material 31 of kind 1 gives
    // 0x1F000001.
    element.flags = c.material << 24 | 1;
    car.vehicle.wheels[1]->surface = 0;
    // The last argument is the wheel's index, so the surface is read back from wheel 1.
    const S_coll_hit* kept = hooks.filter_wheel_contact(&car, &element, 1);
    EXPECT_EQ(kept != nullptr, c.kept);
    // Water is noted as the wheel's surface although its contact is dropped. The other two
    // materials leave the 0 set above.
    EXPECT_EQ(car.vehicle.wheels[1]->surface, c.material == 31 ? 31 : 0);
  }
}

// OnContact treats the same push differently by the type of the other body. A person only adds
// outside torque, a car or a box changes the velocity, and a dog does neither, though every one of
// them wakes an idle car.
TEST_F(CarContacts, APersonTipsTheCarWhileCarsAndBoxesPushIt) {
  struct Case {
    int32_t type;
    float speed;  // gained from a push of 1000 N s along x on a car of that mass
    bool tipped;
  };
  // The push is worth 1 m/s on this car, so a gain of 1.2 or 1.1 is the factor applied for a car
  // or a box.
  const Case cases[] = {{kActorPlayer, 0.0f, true},
                        {kActorCar, 1.2f, false},
                        {kActorBox, 1.1f, false},
                        {kActorDog, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case starts from a new car, so neither motion nor torque from the case before can leak
    // in. car_ is nulled because Car() overwrites it.
    if (car_) {
      car_->GameDone();
      car_->Release();
      car_ = nullptr;
    }
    C_car& car = Car();
    S_vehicle_motion_state& m = car.vehicle.motion;
    // Without denting and damage, what is left of the contact is its effect on the motion.
    car.vehicle.features &= ~(kFeatureDeform | kFeatureDamage);
    m.velocity = m.spin = m.ext_torque = m.ext_force = S_vector(0, 0, 0);
    C_actor other;
    other.type = c.type;
    // Idle first, so that the change to active below is the work of the contact.
    car.SetMode(kModeIdle);
    const float push = m.mass;  // 1 m/s worth
    // One metre above the centre of mass gives the sideways push a lever arm. Through the centre
    // itself there would be no torque to see.
    const S_vector above = m.com_world + S_vector(0, 1, 0);
    EXPECT_TRUE(car.OnContact(&other, above, S_vector(push, 0, 0), S_vector(1, 0, 0), 0.0f, 0));
    EXPECT_EQ(car.GetMode(), kModeActive);
    EXPECT_EQ(car.contact.contact_this_frame, 1);
    EXPECT_NEAR(m.velocity.x, c.speed, 1e-4f);
    EXPECT_EQ(m.ext_torque.LengthSquared() > 0.0f, c.tipped);
    EXPECT_EQ(m.ext_force, S_vector(0, 0, 0));
  }
}

// Runs the body's contact filter over glass, water, moving volumes and invisible walls. A null
// result means the contact is dropped, but the filter may still have changed the car or the
// mission on the way.
TEST_F(CarContacts, TheBodysContactsWithGlassWaterAndInvisibleWalls) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  S_vehicle_motion_state& m = car.vehicle.motion;
  // Packs an element's flags as the filter reads them: material 41 of kind 0x81 becomes
  // 0x29000081.
  const auto element = [](uint32_t kind, uint32_t material) {
    S_coll_element e;
    e.flags = material << 24 | kind;
    return e;
  };
  // Glass breaks before a moving car, unless it is a plain triangle.
  struct Glass {
    uint32_t kind;
    float speed;
    bool kept;
  };
  // Kind 0x81 gives way at 1 m/s but holds a standing car, while the plain kind 0x1 holds even at
  // 1 m/s.
  for (const Glass& g :
       {Glass{0x81, 1.0f, false}, Glass{0x1, 1.0f, true}, Glass{0x81, 0.0f, true}}) {
    SCOPED_TRACE(g.kind);
    m.speed = g.speed;
    S_coll_element e = element(g.kind, 41);
    EXPECT_EQ(hooks.filter_part_contact(&car, &e, S_vector(0, 0, 0), S_vector(0, 0, -1)) != nullptr,
              g.kept);
  }
  // Water: 31 lets the car sink through, 40 holds it; both mark it in the water.
  for (const uint32_t water : {31u, 40u}) {
    // The filter sets this mark on touching water, so it must be clear for each material to prove
    // that it was set.
    car.contact.in_water = 0;
    S_coll_element e = element(0x1, water);
    EXPECT_EQ(hooks.filter_part_contact(&car, &e, S_vector(0, 0, 0), S_vector(0, 1, 0)) != nullptr,
              water == 40);
    EXPECT_EQ(car.contact.in_water, 1);
  }
  // The first touch of deep water drowns the occupants and tells the mission
  // of the player's car; later touches change nothing.
  ASSERT_FALSE(car.seating.seats.empty());
  C_human driver;
  driver.type = kActorPlayer;
  // Drowning is expected as live[1] plus one, 40 + 1 = 41 in the table below, more than the driver
  // has left.
  driver.live[1] = 40.0f;
  car.seating.seats[0].occupant = &driver;
  // The seat's own setting is kept and put back at the end, because the test forces the seat to
  // exist.
  const uint8_t seat_exists = car.seating.seats[0].exists;
  car.seating.seats[0].exists = 1;
  mission->player = &driver;
  struct Splash {
    uint32_t material;
    uint8_t traffic;
    float damage;
  };
  // Only deep water under a car outside traffic harms the driver. The mission is told in all three
  // cases, since its player sits in the car.
  for (const Splash& w : {Splash{31, 0, 41.0f}, Splash{31, 1, 0.0f}, Splash{40, 0, 0.0f}}) {
    SCOPED_TRACE(w.material);
    // Clearing the mark makes each pass a first touch. Left set, the deep water cases would
    // neither harm nor report.
    car.contact.in_water = 0;
    car.traffic.traffic_car = w.traffic;
    car.seating.seats[0].pending_damage = 0.0f;
    mission->failed_request = 0;
    S_coll_element e = element(0x1, w.material);
    hooks.filter_part_contact(&car, &e, S_vector(0, 0, 0), S_vector(0, 1, 0));
    EXPECT_EQ(car.seating.seats[0].pending_damage, w.damage);
    EXPECT_EQ(mission->failed_request, 1);
  }
  // in_water is still set from the last pass, so this touch of deep water is a later one. The
  // contact is dropped as before, but there is no new damage and no new report.
  car.seating.seats[0].pending_damage = 0.0f;
  mission->failed_request = 0;
  S_coll_element deep = element(0x1, 31);
  EXPECT_EQ(hooks.filter_part_contact(&car, &deep, S_vector(0, 0, 0), S_vector(0, 1, 0)), nullptr);
  EXPECT_EQ(car.seating.seats[0].pending_damage, 0.0f);
  EXPECT_EQ(mission->failed_request, 0);
  // The driver is a local object, so the seat and the mission must let go of it before the test
  // ends.
  car.seating.seats[0].occupant = nullptr;
  car.seating.seats[0].exists = seat_exists;
  mission->player = nullptr;
  car.traffic.traffic_car = 0;

  // An invisible car passes through moving objects only.
  S_coll_volume volume;
  // The filter tells the two apart by what was hit: a volume is dropped while the car is
  // invisible, but a plain element still stops it.
  car.contact.invisible = 1;
  EXPECT_EQ(hooks.filter_part_contact(&car, &volume, S_vector(0, 0, 0), S_vector(0, 1, 0)),
            nullptr);
  S_coll_element wall = element(0x1, 0);
  EXPECT_EQ(hooks.filter_part_contact(&car, &wall, S_vector(0, 0, 0), S_vector(0, 1, 0)), &wall);
  car.contact.invisible = 0;
  EXPECT_EQ(hooks.filter_part_contact(&car, &volume, S_vector(0, 0, 0), S_vector(0, 1, 0)),
            &volume);

  // An invisible wall ahead pushes back by the approach speed, less six times
  // the distance, once per frame; from inside it pushes out half a metre more.
  struct Wall {
    float distance;  // of the centre of mass in front of the wall
    float after;     // the speed into it afterwards
  };
  // The car comes on at 5 m/s. At 0.5 m the push is 5 - 6 * 0.5 = 2, leaving 3. At 2 m, 6 * 2 = 12
  // exceeds the speed, so there is no push. From 0.1 m inside it is 5 + 0.5, leaving -0.5, and the
  // depth does not enter.
  for (const Wall& w : {Wall{0.5f, 3.0f}, Wall{2.0f, 5.0f}, Wall{-0.1f, -0.5f}}) {
    SCOPED_TRACE(w.distance);
    m.velocity = S_vector(0, 0, 5);
    m.speed = 5.0f;
    m.spin = S_vector(0, 0, 0);
    // Clearing both flags starts a new frame for the car. Otherwise the push of the case before
    // would count as this frame's and nothing would happen.
    car.contact.contact_seen = 0;
    car.contact.contact_this_frame = 0;
    S_coll_element e = element(0x1, 43);
    const S_vector point = m.com_world + S_vector(0, 0, w.distance);
    // The wall works through the velocity alone. The contact itself is dropped, so no ordinary
    // collision follows.
    EXPECT_EQ(hooks.filter_part_contact(&car, &e, point, S_vector(0, 0, -1)), nullptr);
    EXPECT_NEAR(m.velocity.z, w.after, 1e-4f);
    EXPECT_EQ(car.contact.contact_seen, 1);
    hooks.filter_part_contact(&car, &e, point, S_vector(0, 0, -1));  // the same frame
    EXPECT_NEAR(m.velocity.z, w.after, 1e-4f);
  }
}

// Two objects that the filter may let the car through: a barrier, which punctures tyres on the
// way, and a city object, which is knocked over when the car is fast enough.
TEST_F(CarContacts, ABarrierPuncturesTheTyresCrossingItAndFastCarsKnockCityObjectsOver) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  C_vehicle& v = car.vehicle;
  ASSERT_GE(v.wheels.size(), 2u);
  // Across the road at z = 0; the car drives at 5 m/s in +z, 20 ms a step.
  C_barrier barrier;
  // The segment holds x and z of its two ends: from (-5, 0) to (5, 0).
  const float across[4] = {-5.0f, 0.0f, 5.0f, 0.0f};
  std::copy(across, across + 4, barrier.segment);
  S_coll_volume volume;
  volume.owner = &barrier;
  // At 5 m/s a step of 0.02 s covers 0.1 m. A contact point now at z = 0.05 was at -0.05 a step
  // ago, so its path crosses the barrier at z = 0.
  v.motion.step_time = 0.02f;
  for (S_vehicle_wheel* w : v.wheels) {
    w->flags &= ~kWheelPunctured;
    // From z = 2.9 to 3 in this step, both on the same side of the segment, so these wheels do not
    // cross.
    w->contact_point = S_vector(0, 0, 3);  // still ahead of it
    w->ground_velocity = S_vector(0, 0, 5);
  }
  v.wheels[0]->contact_point = S_vector(-1, 0, 0.05f);  // crossed it in this step
  v.wheels[1]->contact_point = S_vector(1, 0, 0.05f);
  // Wheel 1 crosses just as wheel 0 does, but a lost wheel has no tyre to puncture, so only wheel
  // 0 may end up flat.
  v.wheels[1]->flags |= kWheelLost;
  // Null here goes with a tyre newly punctured: the barrier drops out of the contact on the call
  // that does the damage.
  EXPECT_EQ(hooks.filter_part_contact(&car, &volume, S_vector(0, 0.5f, 0), S_vector(0, 0, -1)),
            nullptr);
  for (size_t i = 0; i < v.wheels.size(); ++i)
    EXPECT_EQ((v.wheels[i]->flags & kWheelPunctured) != 0, i == 0) << i;
  // Once flat the tyre is not counted again: nothing else crosses, the
  // barrier stays an element of the contact.
  EXPECT_EQ(hooks.filter_part_contact(&car, &volume, S_vector(0, 0.5f, 0), S_vector(0, 0, -1)),
            &volume);
  v.wheels[1]->flags &= ~kWheelLost;

  // A city object gives way to a car with seats faster than 6 m/s.
  ServiceCallLog log;
  struct Knock {
    float speed;
    bool seats;
    bool through;
  };
  // Exactly 6 m/s is not enough and 6.5 is. Without seats even 6.5 leaves the object standing.
  for (const Knock& k :
       {Knock{6.0f, true, false}, Knock{6.5f, true, true}, Knock{6.5f, false, false}}) {
    SCOPED_TRACE(k.speed);
    std::vector<S_car_seat> seats;
    // Swapping with an empty list makes a car without seats for this case, and the second swap
    // below gives it back the same seats.
    if (!k.seats) seats.swap(car.seating.seats);
    log.Clear();
    S_coll_element sign{};
    sign.flags = kCollElementCityObject | 0x1;
    v.motion.speed = k.speed;
    const S_coll_hit* kept =
        hooks.filter_part_contact(&car, &sign, S_vector(0, 0.5f, 0), S_vector(0, 0, -1));
    EXPECT_EQ(kept == nullptr, k.through);
    EXPECT_EQ(log.Count("C_mission::KnockCityObject"), k.through ? 1 : 0);
    if (!k.seats) seats.swap(car.seating.seats);
  }
}

// A dent leaves a mark by resizing the projector in the mission's slot, so the projector's scale
// tells whether a scrape was made and how wide it is.
TEST_F(CarContacts, ADentedPartLeavesAScrapeOnlyOnTheKindsThatTakeOne) {
  C_car& car = Car();
  // One projector in the top slot, the one a new scrape takes.
  Y3D_visual* projector = driver->CreateVisual(Y3DVISUAL_PROJECTOR);
  S_contact_slot& slot = mission->contact_slots[kContactSlotCount - 1];
  slot.visual = projector;
  Y3D_visual* part = driver->CreateVisual(Y3DVISUAL_OBJECT);
  const float mass = car.vehicle.params.setup_mass > 1.0f ? car.vehicle.params.setup_mass : 1.0f;
  // The width is the impulse over 55 times the mass. For a mass of 1000 that is 27500 / 55000 =
  // 0.5.
  const S_vector impulse(0, 0, 0.5f * 55.0f * mass);  // a scrape half a metre wide
  struct Case {
    int32_t kind;
    float scale;
  };
  for (const Case& c : {Case{kPartGlass, 1.0f}, Case{kPartBody, 0.5f}}) {
    SCOPED_TRACE(c.kind);
    // Back to 1 for each case, so that the glass case proves the projector was left alone.
    projector->SetScale(S_vector(1, 1, 1));
    car.vehicle.hooks.on_part_hit(&car, part, c.kind, S_vector(0, 1, 2), impulse, true);
    EXPECT_NEAR(projector->scale.x, c.scale, 1e-5f);
  }
  // The mission's slot is emptied before the projector is released, so the slot does not keep
  // pointing at it after the test.
  slot = S_contact_slot{};
  projector->LinkTo(nullptr);
  projector->Release();
  part->Release();
}

// A hit is reported to the police and the gangs only if the car is in traffic and there is an
// attacker. Waking the car is separate and goes by the kind of hit.
TEST_F(CarContacts, TheCityHearsOfBlowsAgainstTrafficCarsAndShotsAtTheirCrews) {
  C_car& car = Car();
  ServiceCallLog log;
  C_actor shooter;
  const S_vector dir(0, 0, 1), point = car.vehicle.motion.com_world;
  struct Case {
    uint8_t traffic;
    int32_t kind;
    C_actor* attacker;
    int reports;
  };
  const Case cases[] = {
      {0, 1, &shooter, 0},  // not a traffic car
      {1, 3, nullptr, 0},   // nobody to blame
      {1, 1, &shooter, 1}, {1, 2, &shooter, 1},
      {1, 7, &shooter, 1},  // a kind of its own: only the report
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    car.traffic.traffic_car = c.traffic;
    car.damage.body.hit_this_frame = 0;
    // Starting idle shows which kinds wake the car: 1 to 3 do, even where nothing is reported,
    // while 7 is reported and leaves it idle.
    car.SetMode(kModeIdle);
    log.Clear();
    EXPECT_TRUE(car.Hit(c.kind, &dir, &point, nullptr, 1.0f, c.attacker, 0, nullptr));
    EXPECT_EQ(log.Count("ReportPoliceCarHit"), c.reports);
    EXPECT_EQ(log.Count("ProvokeGangCar"), c.reports);
    EXPECT_EQ(car.GetMode(), c.kind <= 3 ? kModeActive : kModeIdle);
  }
  car.traffic.traffic_car = 0;
}

// Sends a contact with a standing traffic car through the impulse hook. The city hears of the
// ramming in each case, while the police's crash time moves only for a car flagged as a suspect.
TEST_F(CarContacts, RammingATrafficCarIsReportedAndAPursuedCarsCrashGoesToThePolice) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  S_vehicle_motion_state& m = car.vehicle.motion;
  auto* rammed = new C_car;
  // This car never goes through GameInit, so the mass for the impulse has to be set by hand.
  rammed->vehicle.motion.mass = 1000.0f;
  rammed->traffic.traffic_car = 1;
  S_coll_volume volume;
  volume.owner = rammed;
  C_police_manager& police = *mission->GetPoliceManager();
  police.active = 1;
  mission->ticks = 10;
  // The suspect is entered in all cases, even where the car's own flag is off. The first two rows
  // thus show that the flag is needed as well as the entry.
  police.suspects.push_back(std::make_unique<S_police_suspect>());
  S_police_suspect& suspect = *police.suspects.back();
  suspect.car = &car;
  ServiceCallLog log;
  struct Case {
    uint8_t player, suspect;
    S_vector velocity;
    float speed;
    int reports;         // to the city, for the rammed traffic car
    int32_t crash_time;  // the police's crash time: 2000 for a car hit above 4.2 m/s
  };
  // In the third row the closing speed is 10 m/s, above the 4.2 limit, so 2000 is set. In the last
  // nothing closes, so the car's own 3 m/s is used and falls short.
  const Case cases[] = {
      {0, 0, {0, 0, 10}, 10.0f, 1, 0},
      {1, 0, {0, 0, 10}, 10.0f, 1, 0},
      {0, 1, {0, 0, 10}, 10.0f, 1, 2000},  // head on: the whole closing speed
      {0, 1, {0, 0, 0}, 3.0f, 1, 0},       // no closing speed: the car's own, too slow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crash_time);
    car.drive.player_driving = c.player;
    car.traffic.police_suspect = c.suspect;
    m.velocity = c.velocity;
    m.speed = c.speed;
    // The impulse may set the rammed car moving, which would lower the closing speed of the next
    // case.
    rammed->vehicle.motion.velocity = S_vector(0, 0, 0);
    suspect.crash_time = 0;
    log.Clear();
    hooks.apply_contact_impulse(&car, &volume, m.com_world, S_vector(0, 0, -100),
                                S_vector(0, 0, -1), m.mass);
    EXPECT_EQ(log.Count("ReportPoliceCarHit"), c.reports);
    EXPECT_EQ(log.Count("ProvokeGangCar"), c.reports);
    EXPECT_EQ(suspect.crash_time, c.crash_time);
  }
  // The suspect entry points at the car, so the police are reset before the fixture ends it. The
  // suspect reference must not be used after this.
  police.Reset();
  car.traffic.police_suspect = 0;
  car.drive.player_driving = 0;
  rammed->Release();
}

// Where a shot lands between the wheel's centre and its rim decides what it does. At 0.8 of the
// radius it punctures the tyre, at 0.2 it damages the hub, and at 0.5 it does neither, though the
// car wakes each time.
TEST_F(CarContacts, AShotAtAWheelPuncturesTheTyreOrDamagesTheHub) {
  struct Case {
    float at;  // of the radius from the centre
    bool punctured;
    float health;
  };
  for (const Case& c :
       {Case{0.8f, true, 100.0f}, Case{0.2f, false, 90.0f}, Case{0.5f, false, 100.0f}}) {
    SCOPED_TRACE(c.at);
    if (car_) {
      car_->GameDone();
      car_->Release();
      car_ = nullptr;
    }
    C_car& car = Car();
    S_vehicle_wheel& w = *car.vehicle.wheels[0];
    w.wheel_health = 100.0f;
    // With no armour the whole strength of 10 comes off: 100 - 10 = 90.
    w.wheel_armour = 0.0f;
    const S_vector point = w.centre + S_vector(0, c.at * w.radius, 0);
    const S_vector dir(1, 0, 0);
    car.SetMode(kModeIdle);
    // Passing the wheel's frame sends the hit to this wheel rather than to the body.
    EXPECT_TRUE(car.Hit(0, &dir, &point, nullptr, 10.0f, nullptr, 0, w.wheel_frame));
    EXPECT_EQ((w.flags & kWheelPunctured) != 0, c.punctured);
    EXPECT_FLOAT_EQ(w.wheel_health, c.health);
    EXPECT_EQ(car.GetMode(), kModeActive);
  }
}

// Follows the tank from its first counted hit to the explosion. Only shots whose line passes close
// enough count, and the last counted one sets the car burning.
TEST_F(CarContacts, ShotsCloseToTheTankBlowTheCarUpAfterTheCountedHits) {
  C_car& car = Car();
  S_car_damage_state& d = car.damage;
  d.tank_point = S_vector(0, 0.5f, -1.5f);
  d.tank_half_height = 0.3f;
  d.tank_hits_left = 2;
  // The tank point is kept in the model's space and is taken to the world here, because shots are
  // given in world coordinates.
  const S_vector tank = d.tank_point * car.vehicle.model->GetWorldMatrix();
  const S_vector dir(1, 0, 0);
  // The shots fly along x, so only their height over the tank matters here. 0.5 is outside the
  // half height of 0.3 and 0.2 is inside it, and starting 2 m to the side changes nothing.
  const S_vector wide = tank + S_vector(0, 0.5f, 0), close = tank + S_vector(-2, 0.2f, 0);
  Y3D_frame* body = car.vehicle.model;
  car.Hit(0, &dir, &wide, nullptr, 1.0f, nullptr, 0, body);  // passes too far away
  EXPECT_EQ(d.tank_hits_left, 2);
  car.Hit(0, &dir, &close, nullptr, 0.001f, nullptr, 0, body);  // any strength counts
  EXPECT_EQ(d.tank_hits_left, 1);
  EXPECT_EQ(d.burning, 0);
  car.Hit(0, &dir, &close, nullptr, 0.001f, nullptr, 0, body);
  EXPECT_EQ(d.tank_hits_left, 0);
  EXPECT_EQ(d.burning, 1);
  // The limit is below 100, so the two late updates that follow, 50 + 51 = 101, run past it.
  EXPECT_LT(d.burn_limit, 100);
  // The burst tank blows the car up within a tenth of a second.
  car.drive.freshly_initialised = 0;
  car.UpdateLate(50);
  car.UpdateLate(51);
  EXPECT_EQ(car.dead, 1);
}

// Blows are charged to the body once per frame, but fire is not held back by that mark: it still
// burns here with hit_this_frame set by the first blow.
TEST_F(CarContacts, ABlowCostsTheBodyOncePerFrameAndFireBurnsTheRestAway) {
  C_car& car = Car();
  S_car_body_damage& body = car.damage.body;
  body.body_health = 100.0f;
  // A large divisor keeps the loss small, 0.36 of 100 for a mass of 1000. A second charge would
  // then show, not vanish in a body already at zero.
  body.body_divisor = 1e6f;
  const S_vector dir(0, 0, 1), point = car.vehicle.motion.com_world;
  car.Hit(1, &dir, &point, nullptr, 1.0f, nullptr, 0, nullptr);
  const float m = car.vehicle.motion.mass;
  EXPECT_NEAR(body.body_health, 100.0f - 4.0f * m * 0.9f / 1e6f * 100.0f, 1e-3f);
  EXPECT_EQ(body.hit_this_frame, 1);
  const float after = body.body_health;
  car.Hit(1, &dir, &point, nullptr, 1.0f, nullptr, 0, nullptr);
  EXPECT_EQ(body.body_health, after);

  S_vehicle_damage_state& g = car.vehicle.damage;
  g.engine_health = 0.15f;
  g.engine_armour = 0.0f;
  body.body_health = 0.15f;
  body.body_armour = 0.0f;
  // Fire takes 0.1 from 0.15, and the 0.05 left is under the limit, so engine and body both drop
  // to exactly zero.
  car.Hit(3, &dir, &point, nullptr, 0.1f, nullptr, 0, nullptr);  // below 0.1 left: none
  EXPECT_EQ(g.engine_health, 0.0f);
  EXPECT_EQ(body.body_health, 0.0f);
}

// An actor that remembers the contacts it hears of.
class ContactListener : public C_actor {
public:
  // Keeps only what the tests compare and counts the calls. The point, the normal and the last
  // argument are ignored.
  bool OnContact(C_actor* other, const S_vector&, const S_vector& vec, const S_vector&, float mass,
                 int32_t) override {
    from = other;
    heard = vec;
    heard_mass = mass;
    ++count;
    return true;
  }
  C_actor* from = nullptr;
  S_vector heard{0, 0, 0};
  float heard_mass = 0.0f;
  int count = 0;
};

// The car passes a contact on to the other body's OnContact, with itself as the sender. What it
// sends depends on the type of the listener.
TEST_F(CarContacts, TheOtherBodyHearsOfTheContact) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  S_vehicle_motion_state& m = car.vehicle.motion;
  m.velocity = S_vector(0, 0, 3);
  const S_vector impulse(0, 0, 500);
  struct Case {
    int32_t type;
    S_vector heard;  // a person hears the car's motion, a box the impulse
  };
  for (const Case& c : {Case{kActorPlayer, S_vector(0, 0, 3)}, Case{kActorBox, impulse}}) {
    SCOPED_TRACE(c.type);
    // A new listener for each case, so nothing heard earlier can pass for this contact.
    ContactListener other;
    other.type = c.type;
    S_coll_volume volume;
    volume.owner = &other;
    hooks.apply_contact_impulse(&car, &volume, S_vector(0, 0, 0), impulse, S_vector(0, 0, -1),
                                m.mass);
    EXPECT_EQ(other.from, &car);
    EXPECT_EQ(other.heard, c.heard);
    EXPECT_EQ(other.heard_mass, m.mass);
  }
  // A person the car drives at slowly hears it only head on.
  struct Rigid {
    float speed;
    S_vector normal;
    int count;
  };
  // The first and last rows differ only in speed: at 1 m/s a sideways normal is not passed on, at
  // 2 m/s it is. In the middle row the normal faces the velocity, so even 1 m/s is heard.
  for (const Rigid& r : {Rigid{1.0f, S_vector(1, 0, 0), 0}, Rigid{1.0f, S_vector(0, 0, -1), 1},
                         Rigid{2.0f, S_vector(1, 0, 0), 1}}) {
    SCOPED_TRACE(r.speed);
    ContactListener person;
    person.type = kActorEnemy;
    S_coll_volume volume;
    volume.owner = &person;
    m.speed = r.speed;
    hooks.on_rigid_contact(&car, &volume, S_vector(0, 0, 0), m.velocity, r.normal);
    EXPECT_EQ(person.count, r.count);
  }
}

// Asks the car when a moving sphere would meet it. Far off the answer is still true, with a time
// of 2, but a car without brakes answers false and leaves the time as it was.
TEST_F(CarContacts, ASphereComingAtTheFrontMeetsTheCarAtItsFirstContact) {
  C_car& car = Car();
  const S_vector front = car.contact.front_point * car.vehicle.model->GetWorldMatrix();
  struct Case {
    S_vector from, motion;
    float brakes, t;
    bool answer;
  };
  // In 0.45 s at 4 m/s the sphere covers 1.8 m of the 3 m, which leaves the 1.2 m.
  const Case cases[] = {
      {front + S_vector(0, 0, 3), {0, 0, -4}, 1.0f, 0.45f, true},   // 1.2 m short of the point
      {front + S_vector(0, 0, 100), {0, 0, -4}, 1.0f, 2.0f, true},  // far away: no contact
      {front + S_vector(0, 0, 3), {0, 0, -4}, 0.0f, -1.0f, false},  // no brakes: never
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    car.vehicle.params.brake_total = c.brakes;
    // -1 is what the case without brakes expects back, so it shows that the time was not written.
    float t = -1.0f;
    C_actor* hit = nullptr;
    EXPECT_EQ(car.TestObstacle(nullptr, c.from.x, c.from.y, c.from.z, c.motion.x, c.motion.y,
                               c.motion.z, 0.3f, &t, &hit),
              c.answer);
    EXPECT_NEAR(t, c.t, 1e-4f);
    // The car is named as the obstacle even when the answer is false.
    EXPECT_EQ(hit, &car);
  }
}

}  // namespace

namespace {

// An actor that counts the shots it takes.
class ShotCounter : public C_actor {
public:
  // Takes the shot as handled and notes its kind, so the list gives both how many shots arrived
  // and in what order.
  bool Hit(int32_t kind, const S_vector*, const S_vector*, const S_vector*, float, C_actor*,
           int32_t, Y3D_frame*) override {
    kinds.push_back(kind);
    return true;
  }
  std::vector<int32_t> kinds;
};

}  // namespace

// Without a frame, Hit has to search along the shot's line for what was struck. The same downward
// shot is aimed beside the car, at the rider and at the bonnet, which gives a miss, an occupant
// and a part of the car.
TEST_F(CarContacts, AShotWithoutAFrameFindsItsPartAlongTheRayOrTheOccupantItHit) {
  Y3D_model* model = fixtures::MakeTestCarModel("car", fixtures::TestCarParts());
  model->LinkTo(scene->GetPrimarySector());
  model->Update();
  // The usual Car() puts only markers on its model. Here the ray needs real parts to meet, so the
  // car is built by hand and stored in car_ for the fixture to end.
  car_ = new C_car;
  ASSERT_TRUE(car_->SetFrame(model));
  car_->GameInit();
  model->Release();
  // Somebody sitting up through the roof, a model of its own.
  Y3D_model* rider = fixtures::MakeTestCarModel(
      "rider", {{"visual", "torso", "", {0, 0, 0}, {-0.3f, 0, -0.3f}, {0.3f, 1.5f, 0.3f}}});
  // The rider hangs under the car's model so that a search of the car finds it. Raised by 1 m, its
  // torso spans heights 1 to 2.5, and 0.3 m to each side.
  rider->LinkTo(model);
  SetFramePos(rider, S_vector(0, 1.0f, 0));
  rider->Update();
  ShotCounter occupant;
  // The link from frame to actor is how a hit on the rider's model reaches the occupant.
  LinkFrameToActor(rider, &occupant);
  const S_vector down(0, -10, 0);

  car_->SetMode(kModeIdle);
  const S_vector beside(5, -5, 0);
  // Hit returns true even for a miss, so the unchanged mode and the empty list are what show that
  // nothing was struck.
  EXPECT_TRUE(car_->Hit(0, &down, &beside, nullptr, 10.0f, nullptr, 0, nullptr));
  EXPECT_EQ(car_->GetMode(), kModeIdle);  // the ray met nothing of the car
  EXPECT_TRUE(occupant.kinds.empty());

  const S_vector through_rider(0, -5, 0);
  ServiceCallLog log;
  EXPECT_TRUE(car_->Hit(0, &down, &through_rider, nullptr, 10.0f, nullptr, 0, nullptr));
  EXPECT_EQ(occupant.kinds, std::vector<int32_t>{0});
  // A shot that stopped at the occupant marks the car as having no struck material and does not
  // wake it.
  EXPECT_EQ(car_->contact.no_material, 1);
  EXPECT_EQ(car_->GetMode(), kModeIdle);
  // A traffic driver shot dies; a gang's crew shot at gives chase.
  EXPECT_EQ(log.Count("KillTrafficDriver"), 1);
  car_->traffic.gang_crew = 1;
  EXPECT_TRUE(car_->Hit(0, &down, &through_rider, nullptr, 10.0f, nullptr, 0, nullptr));
  // The log is not cleared between the two shots: the gang is provoked once, and the count of
  // killed drivers stays at the 1 from the first shot.
  EXPECT_EQ(log.Count("ProvokeGangCar"), 1);
  EXPECT_EQ(log.Count("KillTrafficDriver"), 1);
  car_->traffic.gang_crew = 0;

  // At z = 1.5 the line passes clear of the rider, who reaches only 0.3, and meets the car itself.
  // The mark is cleared and the car wakes.
  const S_vector on_bonnet(0, -5, 1.5f);
  EXPECT_TRUE(car_->Hit(0, &down, &on_bonnet, nullptr, 10.0f, nullptr, 0, nullptr));
  EXPECT_EQ(occupant.kinds.size(), 2u);
  EXPECT_EQ(car_->contact.no_material, 0);
  EXPECT_EQ(car_->GetMode(), kModeActive);
  // The occupant is local, so its link goes first, and then the rider leaves the car's model and
  // is released.
  UnlinkFrameActor(rider);
  rider->LinkTo(nullptr);
  rider->Release();
}

// Debris is read from the counters of shards and sparks asked for. The second half sends crashes
// to the police with the car not yet a suspect, with the police off, and with both in place.
TEST_F(CarContacts, ImpactsThrowDebrisAndSparksAndReportASuspectsCrash) {
  C_car& car = Car();
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  C_debris& debris = mission->debris;
  const float mass = car.vehicle.motion.mass;
  C_actor other;
  const S_vector forward = car.vehicle.motion.axis_forward;
  S_vehicle_surface sparking;
  sparking.material = 5;
  sparking.scrape_particle = -1;
  // The wall below finds its surface by material 5 in its top byte. The table is shared, so it is
  // cleared again after the loop.
  SetSurfaceTable({S_vehicle_surface{}, sparking});
  S_coll_element wall{};
  wall.flags = 5u << 24;
  struct Case {
    float h;  // impulse per kg
    C_actor* other;
    const S_coll_element* element;
    S_vector point_velocity;
    int32_t shards, sparks;
  };
  // Against a body the sparks equal the impulse per kg, and on the sparking surface they are half
  // of it, 30 giving 15. Scraping gives half the speed in whole numbers, 7.5 / 2 = 3.75 becoming
  // 3, and at 2 m/s none.
  const Case cases[] = {
      {12.0f, &other, nullptr, {0, 0, 0}, 10, 12},  // a blow against a body
      {6.0f, &other, nullptr, {0, 0, 0}, 0, 6},     // shards only above 6
      {30.0f, nullptr, &wall, {0, 0, 0}, 10, 15},   // a surface that sparks
      {5.0f, nullptr, &wall, {0, 0, 0}, 0, 0},
      {20.0f, nullptr, nullptr, {0, 0, 15}, 0, 7},  // scraping along at 15 m/s
      {20.0f, nullptr, nullptr, {0, 0, 7.5f}, 0, 3},
      {20.0f, nullptr, nullptr, {0, 0, 2}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    debris.shards_asked = debris.sparks_asked = 0;
    // Scaling by the mass turns the table's impulse per kg into the impulse the hook takes.
    const S_vector impulse = -forward * (c.h * mass);
    hooks.on_impact(&car, impulse, impulse, S_vector(0, 0, 0), 0.3f, c.point_velocity, c.other,
                    c.element, 0);
    EXPECT_EQ(debris.shards_asked, c.shards);
    EXPECT_EQ(debris.sparks_asked, c.sparks);
  }
  ClearSurfaceTable();

  // Only a suspect's crash while the police are on, by the speed along the blow.
  C_police_manager& police = *mission->GetPoliceManager();
  mission->ticks = 10;
  const S_vector impulse = -forward * mass;
  // The 3 m/s upwards lies across the blow and must not count. The whole speed would be 5, but
  // only the 4 along the heading is used, and twice 4 is the 8 expected below.
  const S_vector point_velocity = S_vector(0, 3, 0) + forward * 4.0f;
  // This call and the next come before any suspect is entered, so the hook has to cope without an
  // entry to charge.
  hooks.on_impact(&car, impulse, impulse, S_vector(0, 0, 0), 0.3f, point_velocity, nullptr, nullptr,
                  0);
  car.traffic.police_suspect = 1;
  hooks.on_impact(&car, impulse, impulse, S_vector(0, 0, 0), 0.3f, point_velocity, nullptr, nullptr,
                  0);
  // The police go on before the entry is added, and the entry is then made by hand so that it
  // points at this car.
  police.SetActive(true, 0, 0);
  police.suspects.push_back(std::make_unique<S_police_suspect>());
  police.suspects.back()->car = &car;
  hooks.on_impact(&car, impulse, impulse, S_vector(0, 0, 0), 0.3f, point_velocity, nullptr, nullptr,
                  0);
  // A wall at 4 m/s along the blow: the speed's whole metres, twice in the crash time.
  EXPECT_EQ(police.suspects.back()->crash_time, 8);
  EXPECT_NE(police.suspects.back()->crash_flags & kOffenceCrashObject, 0);
  police.Reset();
}

// An impact down onto the roof goes to the occupants only if the car's parameters give no
// protection.
TEST_F(CarContacts, AHardLandingOnTheRoofKillsOccupantsOfAnUnprotectedCar) {
  C_car& car = Car();
  ASSERT_GE(car.GetSeatCount(), 1);
  C_human driver;
  driver.live[1] = 60.0f;
  car.seating.seats[0].occupant = &driver;
  const S_vehicle_hooks& hooks = car.vehicle.hooks;
  const float mass = car.vehicle.motion.mass;
  // Straight down onto the roof with 2 m/s of change: no harm with protection.
  const S_vector impulse = -car.vehicle.motion.axis_up * (2.0f * mass);
  struct {
    uint8_t protection;
    // Without protection the damage is live[1] plus one, 60 + 1 = 61.
    float share;
  } const cases[] = {{1, 0.0f}, {0, 61.0f}};
  for (const auto& c : cases) {
    car.vehicle.params.occupant_protection = c.protection;
    car.seating.seats[0].pending_damage = 0.0f;
    hooks.on_impact(&car, impulse, impulse, S_vector(0, 0, 0), 0.3f, S_vector(0, 0, 0), nullptr,
                    nullptr, 0);
    EXPECT_FLOAT_EQ(car.seating.seats[0].pending_damage, c.share);
  }
  car.seating.seats[0].occupant = nullptr;
}

// Takes one car through a first touch of deep water, a second touch and then shallow water, once
// as an ordinary car and once as a traffic car.
TEST_F(CarContacts, DeepWaterSplashesOnceDrownsTheOccupantsAndTellsThePlayersMission) {
  for (const bool traffic : {false, true}) {
    SCOPED_TRACE(traffic);
    // A new car for the second pass starts out of the water, so its first touch counts again.
    if (car_) {
      car_->GameDone();
      car_->Release();
      car_ = nullptr;
    }
    C_car& car = Car();
    car.traffic.traffic_car = traffic ? 1 : 0;
    C_human player;
    player.type = kActorPlayer;
    player.live[1] = 80.0f;
    ASSERT_GE(car.GetSeatCount(), 1);
    car.seating.seats[0].exists = 1;
    car.seating.seats[0].occupant = &player;
    mission->player = &player;
    mission->failed_request = 0;
    const S_vehicle_hooks& hooks = car.vehicle.hooks;
    S_coll_element deep{};
    deep.flags = 31u << 24;
    const S_vector point = car.vehicle.motion.position;
    EXPECT_EQ(hooks.filter_part_contact(&car, &deep, point, S_vector(0, 1, 0)), nullptr);
    EXPECT_EQ(car.contact.in_water, 1);
    EXPECT_EQ(mission->failed_request, 1);
    // An ordinary car drowns the player with 80 + 1 = 81. In a traffic car he is spared, although
    // the mission is still told.
    EXPECT_FLOAT_EQ(car.seating.seats[0].pending_damage, traffic ? 0.0f : 81.0f);
    // Only the first touch splashes.
    car.seating.seats[0].pending_damage = 0.0f;
    mission->failed_request = 0;
    EXPECT_EQ(hooks.filter_part_contact(&car, &deep, point, S_vector(0, 1, 0)), nullptr);
    EXPECT_EQ(mission->failed_request, 0);
    EXPECT_EQ(car.seating.seats[0].pending_damage, 0.0f);
    // Shallow water holds the car and tells the mission too.
    S_coll_element shallow{};
    shallow.flags = 40u << 24;
    EXPECT_EQ(hooks.filter_part_contact(&car, &shallow, point, S_vector(0, 1, 0)), &shallow);
    // The car is still marked as in the water here, yet the mission is told again: the once-only
    // rule seen above for deep water does not hold back the report for shallow water.
    EXPECT_EQ(mission->failed_request, 1);
    // The player lives for one pass of the loop only, so both pointers to him are dropped here.
    mission->player = nullptr;
    car.seating.seats[0].occupant = nullptr;
  }
}

// Moves the camera and the touched point and checks whether the splash was asked for and where it
// was placed.
TEST_F(CarContacts, TheSplashIsHeardWhereTheWaterWasTouchedWithin30MOfTheCamera) {
  C_car& car = Car();
  fixtures::CombatTwin twin;
  C_combat_world* const combat = mission->combat;
  // The twin stands in to record the sounds asked for. It is local, so the mission's own world is
  // put back at the end.
  mission->combat = &twin;
  g_ysnd_driver = YSndGetDriver();
  ASSERT_NE(g_ysnd_driver, nullptr);
  Y3D_frame* camera = AddFrame(Y3DFRAME_CAMERA, "camera");
  mission->GetCamera()->SetFrame(camera);
  const S_vector at = car.vehicle.motion.position;
  S_coll_element deep{};
  deep.flags = 31u << 24;
  struct Case {
    float camera_x, point_x;
    bool heard;
  };
  // The distance is the touched water's, not the car's.
  const Case cases[] = {{31.0f, 2.0f, true}, {29.0f, -2.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera_x);
    // Only a first touch splashes, so the mark is cleared for each case.
    car.contact.in_water = 0;
    twin.sounds.clear();
    mission->ClearOneShotSounds();
    SetFramePos(camera, at + S_vector(c.camera_x, 0, 0));
    camera->Update();
    const S_vector point = at + S_vector(c.point_x, 0, 0);
    EXPECT_EQ(car.vehicle.hooks.filter_part_contact(&car, &deep, point, S_vector(0, 1, 0)),
              nullptr);
    if (!c.heard) {
      EXPECT_TRUE(twin.sounds.empty());
      continue;
    }
    EXPECT_EQ(twin.sounds, std::vector<int32_t>{236});
    ASSERT_EQ(mission->one_shot_sounds.size(), 1u);
    // The sound sits at the touched point, 2 m from the car, and not at the car.
    EXPECT_EQ(mission->one_shot_sounds[0].sound->GetPos(), point);
  }
  // The sounds go before the driver that plays them is released, and the camera lets go of its
  // frame before the world is taken down.
  mission->ClearOneShotSounds();
  mission->GetCamera()->SetFrame(nullptr);
  mission->combat = combat;
  g_ysnd_driver->Release();
  g_ysnd_driver = nullptr;
}

// Colouring skips a part that has broken off, and the reset puts the draw words of the model's
// visuals back to zero.
TEST_F(CarContacts, ExtraFramesColourWhatIsStillOnTheCarAndTheResetClearsDrawWords) {
  Y3D_model* model = fixtures::MakeTestCarModel("car", fixtures::TestCarParts());
  model->LinkTo(scene->GetPrimarySector());
  car_ = new C_car;
  ASSERT_TRUE(car_->SetFrame(model));
  car_->GameInit();
  model->Release();
  C_vehicle& v = car_->vehicle;
  std::vector<S_deform_part>& parts = v.damage.deform_parts;
  auto door = std::find_if(parts.begin(), parts.end(),
                           [](const S_deform_part& p) { return p.kind == kPartDoor; });
  ASSERT_NE(door, parts.end());
  S_deform_part& broken = *door;
  // Marking the door broken is enough here. Its frame stays in the model, so its colour can still
  // be read.
  broken.flags |= kPartBroken;
  auto* kept = static_cast<Y3D_visual*>(fixtures::CarPart(model, "BODY"));
  ASSERT_NE(kept, nullptr);
  // The two must differ, or one visual would have to be both coloured and left alone.
  ASSERT_NE(kept, broken.frame);
  const S_vector red(1, 0, 0);
  car_->SetExtraFrames(red);
  EXPECT_EQ(kept->GetProjectionColor(), red);
  // The broken door keeps white, so the red reached only the parts still on the car.
  EXPECT_EQ(static_cast<Y3D_visual*>(broken.frame)->GetProjectionColor(), S_vector(1, 1, 1));
  // Any value but zero would do: it makes the zero after the reset mean something.
  kept->SetDrawWord(7);
  car_->ResetModelVisuals();
  EXPECT_EQ(kept->GetDrawWord(), 0u);
}
