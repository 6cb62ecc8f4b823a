// A car's explosion on the yard: the wreck of the car table's model where
// the car was, wheels and loose parts thrown off as car part actors, glass
// broken in place, the car dead, dark and asleep; and single parts torn off
// in play, recorded on the car that lost them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/framework/car_index.h"
#include "game/framework/resource_cache.h"
#include "game/framework/table_writer.h"
#include "game/human/human.h"
#include "game/objects/car_part.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/recorder.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/y3d_model.h"
#include "platform/y3d_writer.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

using fixtures::VecNear;

class CarExplosion : public vehicle_test::VehicleWorldTest {
protected:
  void SetUp() override {
    VehicleWorldTest::SetUp();
    // The table's rows: row 0 is skipped; "TESTCAR" has a wreck, "BARE" none.
    std::vector<uint8_t> rows;
    for (const auto& [name, wreck] : {std::pair{"x", ""},
                                      {"TESTCAR", "testwreck.y3d"},
                                      {"BARE", ""},
                                      {"LOST", "nowhere.y3d"}}) {
      S_car_record c{};
      std::snprintf(c.name, sizeof(c.name), "%s", name);
      std::snprintf(c.wreck_model, sizeof(c.wreck_model), "%s", wreck);
      const std::vector<uint8_t> bytes = CarRecordBytes(c);
      rows.insert(rows.end(), bytes.begin(), bytes.end());
    }
    g_game_tables.ParseCarIndex(rows);
    Y3D_writer w("model");
    fixtures::WriteCarParts(w.Root(), fixtures::MinimalCarParts());
    data_.Write("models/testwreck.y3d", w.Text());
    g_model_cache.AddDir("models");
  }
  void TearDown() override {
    ReleaseCars();
    g_model_cache.Clear();
    VehicleWorldTest::TearDown();
  }
  // A car of the full test model named as the file "<model>00.y3d" says.
  C_car& NamedCar(const char* model_name, const S_vector& pos) {
    Y3D_model* m = fixtures::MakeTestCarModel("testcar", fixtures::TestCarParts());
    m->SetFileName((std::string("models\\") + model_name + "00.y3d").c_str());
    models_.push_back(m);
    m->LinkTo(scene->GetPrimarySector());
    SetFramePos(m, pos);
    m->Update();
    auto* car = new C_car;
    cars_.push_back(car);
    EXPECT_TRUE(car->SetFrame(m));
    car->GameInit();
    car->vehicle.SetSoundsOn(false);
    return *car;
  }
  std::vector<C_car_part*> Parts() const {
    std::vector<C_car_part*> out;
    for (C_actor* a : mission->registered_actors)
      if (a->type == kActorCarPart) out.push_back(static_cast<C_car_part*>(a));
    return out;
  }
  C_car* Wreck(const C_car& car) const {
    for (C_actor* a : mission->registered_actors)
      if (a != &car && a->type == kActorCar && a->frame &&
          std::string(a->frame->GetName()) == "aaaaa")
        return static_cast<C_car*>(a);
    return nullptr;
  }
};

TEST_F(CarExplosion, AWreckTakesTheCarsPlaceAndTheCarGoesDarkDeadAndAsleep) {
  C_car& car = NamedCar("TESTCAR", S_vector(2, 0.3f, 4));
  C_car& other = NamedCar("TESTCAR", S_vector(-10, 0.3f, 4));
  C_vehicle& v = car.vehicle;
  mission->GetCamera()->SetCar(&car);
  mission->score_shown = 1;
  mission->freeride_score = 50;
  v.motion.velocity = S_vector(1, 0, 2);
  v.lights.light_word |= kLightMain | kLightBeaconLeft | kLightBrake | kLightIndicatorLeft;
  size_t glass = 0, breakable = 0;
  for (const S_deform_part& p : v.damage.deform_parts) {
    glass += p.kind == kPartGlass;
    breakable += p.kind == kPartBumper || p.kind == kPartLight || p.kind == kPartDoor;
  }
  ASSERT_GT(glass, 0u);
  ASSERT_GT(breakable, 0u);
  // The player burns with the car; a plain person (type 3) does not.
  C_human player, bystander;
  player.type = kActorPlayer;
  int32_t seat = 0;
  for (C_human* h : {&player, &bystander}) {
    h->alive = 1;
    h->live[1] = 100.0f;
    h->car.vehicle = &car;
    h->car.seat = seat++;
    h->frame = AddFrame(Y3DFRAME_MODEL, seat == 1 ? "player" : "bystander");
  }
  ASSERT_GE(car.GetSeatCount(), 2);
  car.seating.seats[0].occupant = &player;
  car.seating.seats[1].occupant = &bystander;
  EXPECT_TRUE(car.Explode(0));

  C_car* wreck = Wreck(car);
  ASSERT_NE(wreck, nullptr);
  EXPECT_TRUE(wreck->IsDead());
  EXPECT_EQ(wreck->owns_model, 1);
  EXPECT_EQ(wreck->vehicle.drive.fuel, 0.0f);
  EXPECT_EQ(wreck->damage.body.body_health, 0.0f);
  EXPECT_EQ(wreck->vehicle.damage.engine_health, 0.0f);
  EXPECT_EQ(wreck->sounds_allowed, 0);
  EXPECT_EQ(wreck->drive.freshly_initialised, 0);
  EXPECT_TRUE(wreck->IsTransient());  // saves leave it out
  EXPECT_FALSE(car.IsTransient());
  // The blast's kick of 1 m/s upwards came first.
  EXPECT_TRUE(VecNear(wreck->vehicle.motion.velocity, S_vector(1, 1, 2)));
  EXPECT_TRUE(VecNear(wreck->GetFrame()->GetWorldPos(), S_vector(2, 0.3f, 4)));
  EXPECT_EQ(mission->GetCamera()->links.car, wreck);
  const std::vector<C_actor*>& dispose = mission->GetPoliceManager()->disposable;
  EXPECT_NE(std::find(dispose.begin(), dispose.end(), wreck), dispose.end());
  EXPECT_EQ(mission->freeride_score, 150);
  EXPECT_FALSE(player.IsAlive());
  EXPECT_EQ(player.live[1], 0.0f);
  EXPECT_EQ(player.car.vehicle, wreck);
  EXPECT_TRUE(bystander.IsAlive());
  EXPECT_EQ(bystander.car.vehicle, &car);
  car.seating.seats[0].occupant = car.seating.seats[1].occupant = nullptr;

  // The car: dead, dark, silent, hidden, asleep at the next late step.
  EXPECT_TRUE(car.IsDead());
  EXPECT_EQ(v.damage.engine_health, 0.0f);
  EXPECT_EQ(car.damage.body.body_health, 0.0f);
  EXPECT_EQ(car.damage.burning, 0);
  EXPECT_EQ(car.sounds_allowed, 0);
  EXPECT_FALSE(v.sounds.engine_running);
  EXPECT_EQ(v.lights.light_word & 0xFFFFF, 0u);
  EXPECT_FALSE(v.model->IsOn());
  EXPECT_EQ(car.drive.sleep_request, 1);
  EXPECT_EQ(car.last_reset_flags, 0);
  car.UpdateLate(20);
  EXPECT_EQ(car.GetMode(), kModeHeld);

  // Every wheel and breakable part flew off as a car part; glass stayed.
  size_t wheels = 0;
  for (const S_vehicle_wheel* w : v.wheels) {
    EXPECT_TRUE(w->flags & kWheelLost);
    EXPECT_FALSE(w->wheel_frame->IsOn());
    ++wheels;
  }
  EXPECT_EQ(Parts().size(), wheels + breakable);
  for (const S_deform_part& p : v.damage.deform_parts) {
    EXPECT_EQ(p.health, 0.0f);
    if (p.kind == kPartBumper || p.kind == kPartDoor) EXPECT_TRUE(p.flags & kPartBroken);
  }
  for (C_car_part* part : Parts()) {
    ASSERT_NE(part->copy, nullptr);
    EXPECT_TRUE(part->copy->IsOn());
    // Thrown away from the centre and upwards.
    EXPECT_GT(part->velocity.y, 0.0f);
  }
  // Nothing of this was recorded: the car was not being recorded.
  EXPECT_TRUE(car.replay.pending_events.empty());

  // Another car's explosion leaves the camera on the wreck it follows.
  other.Explode(0);
  EXPECT_EQ(mission->GetCamera()->links.car, wreck);
}

TEST_F(CarExplosion, WithoutAWreckTheCarStillDiesAndItsPartsStay) {
  for (const char* name : {"BARE", "LOST", "UNLISTED"}) {
    C_car& car = NamedCar(name, S_vector(0, 0.3f, 0));
    const size_t actors = mission->registered_actors.size();
    mission->GetCamera()->SetCar(&car);
    car.damage.burning = 1;
    EXPECT_TRUE(car.Explode(0));
    EXPECT_TRUE(car.IsDead()) << name;
    EXPECT_EQ(car.damage.burning, 0);
    EXPECT_EQ(car.vehicle.damage.engine_health, 0.0f);
    EXPECT_EQ(mission->registered_actors.size(), actors) << name;
    EXPECT_EQ(mission->GetCamera()->links.car, &car);
    EXPECT_FALSE(car.vehicle.wheels[0]->flags & kWheelLost);
  }
}

TEST_F(CarExplosion, APartTornOffIsQueuedOnTheCarThatLostItWhileThatCarRecords) {
  C_car& car = NamedCar("TESTCAR", S_vector(0, 0.3f, 0));
  C_car& updated = NamedCar("TESTCAR", S_vector(10, 0.3f, 0));
  g_current_car = &updated;  // another car was updated last
  car.replay.recording = 1;
  ASSERT_TRUE(car.OnWheelBroken(2, S_vector(0, 1, 0), nullptr));
  ASSERT_EQ(car.replay.pending_events.size(), 1u);
  EXPECT_EQ(car.replay.pending_events[0].code, 1u | 2u << 8);
  EXPECT_TRUE(updated.replay.pending_events.empty());
  C_car_part* wheel = Parts().back();
  EXPECT_EQ(car.replay.pending_events[0].actor, wheel);
  // The part has its own track and is recorded from now on.
  ASSERT_NE(wheel->track, nullptr);
  EXPECT_STREQ(wheel->track->name,
               ("drp" + std::to_string(g_recorder.name_counters[4] - 1)).c_str());
  EXPECT_TRUE(g_recorder.IsRecording(wheel));
  EXPECT_EQ(wheel->mass, 10.0f);
  EXPECT_FLOAT_EQ(wheel->radius, fixtures::kTestWheelRadius);
  EXPECT_TRUE(VecNear(wheel->velocity, S_vector(0, 1, 0)));

  // By the part's kind: class code, mass and contact sounds; glass, the body
  // and the roof are never torn off.
  struct {
    int16_t kind;
    uint32_t code;
    float mass;
    int32_t sound;
  } const kinds[] = {
      {kPartBumper, 2, 10.0f, 7}, {kPartMirror, 5, 2.0f, 13}, {kPartLight, 3, 4.0f, 13},
      {kPartWing, 6, 7.0f, 7},    {kPartPlate, 4, 2.0f, 13},  {kPartDoor, 7, 20.0f, 7},
      {kPartGlass, 0, 0.0f, 0},   {kPartBody, 0, 0.0f, 0},    {kPartRoof, 0, 0.0f, 0}};
  S_deform_part& part = car.vehicle.damage.deform_parts[0];
  const int16_t kind = part.kind;
  for (const auto& k : kinds) {
    part.kind = k.kind;
    part.flags = 0;
    const size_t before = Parts().size();
    const S_vector impulse(0, 0, 40);
    EXPECT_TRUE(car.OnPartBroken(0, S_vector(1, 0, 0), &impulse));
    if (!k.code) {
      EXPECT_EQ(Parts().size(), before) << k.kind;
      EXPECT_FALSE(part.flags & kPartBroken);
      continue;
    }
    ASSERT_EQ(Parts().size(), before + 1) << k.kind;
    const C_car_part* p = Parts().back();
    EXPECT_EQ(p->extra_word, k.code);
    EXPECT_EQ(p->mass, k.mass);
    EXPECT_EQ(p->contact_sounds[0], k.sound);
    EXPECT_EQ(p->contact_sounds[1], 20);
    EXPECT_TRUE(VecNear(p->velocity, S_vector(1, 0, 40.0f / k.mass)));
    EXPECT_TRUE(part.flags & kPartBroken);
    // Named by where the part sits on the model, for the replaying car.
    const uint32_t at = car.vehicle.PackPartPosition(24, 0);
    EXPECT_EQ(car.replay.pending_events.back().code, k.code | at << 8);
    EXPECT_EQ(car.vehicle.FindPartByPackedPoint(24, at, k.kind, false), 0);
  }
  part.kind = kind;
  g_current_car = nullptr;
}

}  // namespace
