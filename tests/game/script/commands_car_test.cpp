// Script commands on cars, on test cars in the yard.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/script/program.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace car_commands_script_test {

// Runs short command texts against cars placed in the vehicle world. Run builds a new program for
// each text, so variables do not carry over from one call to the next, while changes to the cars
// do.
class CarScriptCommands : public vehicle_test::VehicleWorldTest {
protected:
  void TearDown() override {
    // The programs hold pointers to cars in their variables, so they go before the world does.
    programs_.clear();
    VehicleWorldTest::TearDown();
  }
  C_car& Car(const S_vector& pos) { return PlaceCar(pos); }
  // Runs the text with the actors in the first variables and four floats.
  C_program& Run(std::initializer_list<C_actor*> acts, const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    // Two actor slots are made however many actors are given; an unfilled one stands for a missing
    // actor, as act[1] does for GETCARDAMAGE.
    p.DimAct(2);
    p.DimFlt(4);
    int32_t i = 0;
    for (C_actor* a : acts) p.SetAct(i++, a);
    // EXPECT is used because ASSERT can't be used in a function that returns a value. A text that
    // fails to compile is reported, and the test goes on.
    EXPECT_EQ(p.CompileText(text), 0) << text;
    // Restart is what executes the text; callers read the results straight after Run returns.
    p.Restart();
    return p;
  }
  std::vector<std::unique_ptr<C_program>> programs_;
};

TEST_F(CarScriptCommands, SpeedIsSetAndReadInKilometresPerHour) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  C_program& p = Run({&car}, "CAR_SETSPEED 0, 50\nCAR_GETSPEED 0, 0\nEND\n");
  // The car keeps metres per second: 50 / 3.6 = 13.888889. Reading the speed converts it back,
  // hence the tolerance on both checks.
  EXPECT_NEAR(car.vehicle.GetSpeed(), 13.888889f, 1e-4f);
  EXPECT_NEAR(p.flt[0], 50.0f, 1e-3f);
  EXPECT_EQ(car.GetMode(), kModeActive);
  Run({&car}, "CAR_FORCESTOP 0\nCAR_GETSPEED 0, 1\nEND\n");
  EXPECT_EQ(car.vehicle.GetSpeed(), 0.0f);
}

TEST_F(CarScriptCommands, FlagsCountersAndResults) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  C_program& p = Run({&car},
                     "CAR_LOCK 0, 0\n"
                     "CAR_MUSTSTEAL 0, 5\n"
                     "SETTANKHITCOUNT 0, 3\n"
                     "CAR_GETSEATCOUNT 0, 1\n"
                     "CAR_INWATER 0, 2\n"
                     "GETCARDAMAGE 1, 3\n"
                     "END\n");
  // The lock is a plain counter with no floor at zero, so one unlock takes it from 0 to -1.
  EXPECT_EQ(car.drive.lock_count, -1) << "unlocking a car never locked";
  // The operand was 5, but the field holds only 0 or 1.
  EXPECT_EQ(car.seating.must_steal, 1);
  // One command sets both the total and the hits still left, so the count starts afresh.
  EXPECT_EQ(car.damage.tank_hit_count, 3);
  EXPECT_EQ(car.damage.tank_hits_left, 3);
  EXPECT_EQ(p.flt[1], static_cast<float>(car.vehicle.GetDoorCount()));
  EXPECT_EQ(p.flt[2], 0.0f);
  EXPECT_EQ(p.flt[3], 0.0f) << "cleared though the actor is missing";
}

TEST_F(CarScriptCommands, SpecialCollisionOffOnACarWithItOffChangesNothing) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  // The car is given a speed first, so a switch that wrongly touched its motion would show in the
  // last check.
  car.vehicle.SetVelocity(S_vector(3, 0, 0));
  C_program& p = Run({&car}, "CAR_SETSPECCOLL 0, 0\nCAR_GETSPECCOLL 0, 0\nEND\n");
  EXPECT_EQ(p.flt[0], 0.0f);
  EXPECT_EQ(car.vehicle.motion.velocity, S_vector(3, 0, 0));
}

// The hold bit freezes both indicators; the commands own their bits of the
// mode field and nothing else of it.
TEST_F(CarScriptCommands, IndicatorHoldAndLightModes) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  // A reference into the car: writing w sets the car's lights directly, without a command.
  uint32_t& w = car.vehicle.lights.light_word;
  // Each row gives the light word before one command and the word expected after it. Rows that
  // start with foreign bits show that these survive: CARLIGHT_INDIC_L in mode 1 drops 0x100000 but
  // keeps 0x200000, and CARLIGHT_LIGHT in mode 0 drops 0x200000 but keeps 0x800000. A mode of 7
  // for CARLIGHT_MAIN acts like 0.
  struct Step {
    const char* line;
    uint32_t before;
    uint32_t after;
  } steps[] = {
      // Mode 0 on a lit left indicator: held, still lit.
      {"CARLIGHT_INDIC_L 0, 0", kLightIndicatorLeft, kLightIndicatorLeft | kLightIndicatorHold},
      // Mode 1 lets go of the hold before switching on.
      {"CARLIGHT_INDIC_R 0, 1", kLightIndicatorHold, kLightIndicatorRight},
      {"CARLIGHT_INDIC_L 0, 2", 0, kLightIndicatorLeft | 0x100000},
      {"CARLIGHT_INDIC_L 0, 1", 0x100000 | 0x200000, kLightIndicatorLeft | 0x200000},
      {"CARLIGHT_INDIC_OFF 0, 0", kLightIndicatorHold | kLightIndicatorLeft | kLightIndicatorRight,
       0},
      {"CARLIGHT_INDIC_OFF 0, 1", kLightIndicatorLeft, kLightIndicatorLeft | kLightIndicatorHold},
      {"CARLIGHT_LIGHT 0, 2", 0, kLightOn | 0x200000},
      {"CARLIGHT_LIGHT 0, 0", kLightOn | 0x200000 | 0x800000, 0x800000},
      {"CARLIGHT_MAIN 0, 2", 0, kLightMain | 0x800000},
      {"CARLIGHT_MAIN 0, 7", kLightMain | 0x800000, 0},
  };
  // The word is set anew for each row, so rows do not depend on each other. Only
  // headlights_scripted carries over, and the check after the loop reads what the last row, a
  // CARLIGHT_MAIN that switches off, left in it.
  for (const Step& s : steps) {
    w = s.before;
    std::string text = std::string(s.line) + "\nEND\n";
    Run({&car}, text.c_str());
    EXPECT_EQ(w, s.after) << s.line;
  }
  // The main-light byte keeps the automatic headlights off only while the
  // script has them off.
  EXPECT_EQ(car.drive.headlights_scripted, 1);
  Run({&car}, "CARLIGHT_MAIN 0, 1\nEND\n");
  EXPECT_EQ(car.drive.headlights_scripted, 0);
}

TEST_F(CarScriptCommands, InvisibleUnbreakableAxisAndDamageDisplay) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  Run({&car}, "CAR_INVISIBLE 0, 1\nCAR_UNBREAKABLE 0, 3\nCAR_SETAXIS 0\nEND\n");
  EXPECT_EQ(car.contact.invisible, 1);
  // An invisible car also leaves the collision volumes, and has to be registered again when it is
  // shown.
  EXPECT_EQ(car.vehicle.placement.volumes_registered, 0);
  EXPECT_EQ(car.seating.use_disabled, 1);
  // Operand 3 sets just this bit of the mask, and 0 clears it again below.
  EXPECT_EQ(car.damage.damage_mask, 0x4000u);
  EXPECT_EQ(car.drive.axis_word, 1);
  Run({&car}, "CAR_INVISIBLE 0, 0\nCAR_UNBREAKABLE 0, 0\nEND\n");
  EXPECT_EQ(car.contact.invisible, 0);
  EXPECT_EQ(car.vehicle.placement.volumes_registered, 1);
  EXPECT_EQ(car.damage.damage_mask, 0u);

  // The display shows only while the player sits in a car.
  g_hud.show_flags = 0;
  Run({}, "CARDAMAGEVISIBLE 1\nEND\n");
  EXPECT_EQ(g_car_damage_visible, 1);
  EXPECT_EQ(g_hud.show_flags & 0x10000u, 0u);
  // The bit is raised by hand so that switching off has something to clear; clearing does not
  // depend on the player.
  g_hud.show_flags = 0x10000u;
  Run({}, "CARDAMAGEVISIBLE 0\nEND\n");
  EXPECT_EQ(g_car_damage_visible, 0);
  EXPECT_EQ(g_hud.show_flags, 0u);
}

// Boxes that ride on the car are counted and follow its special collision; a
// model put onto the car becomes one of its parts.
TEST_F(CarScriptCommands, CargoAndModelsOnTheCar) {
  // Without special volumes the switch is refused and the use count stays.
  C_car& plain = Car(S_vector(10, 0.3f, 0));
  const auto uses = plain.vehicle.controls.freeze_count;
  Run({&plain}, "CAR_SETSPECCOLL 0, 1\nEND\n");
  EXPECT_FALSE(plain.vehicle.HasSpecialCollision());
  EXPECT_EQ(plain.vehicle.controls.freeze_count, uses);
  // This car is built with the test parts, which give it the special collision that the plain car
  // lacks.
  C_car& car = PlaceCar(S_vector(0, 0.3f, 0), nullptr, fixtures::TestCarParts());
  // load hangs directly on the car, load2 one level deeper under load, and loose is not on the car
  // at all.
  Y3D_frame* load = AddFrame(Y3DFRAME_DUMMY, "load", car.GetFrame());
  Y3D_frame* load2 = AddFrame(Y3DFRAME_DUMMY, "load2", load);
  Y3D_frame* loose = AddFrame(Y3DFRAME_DUMMY, "loose");
  mission->AddBox(load, 5);
  mission->AddBox(load2, 6);
  mission->AddBox(loose, 5);
  C_program& p = Run({&car}, "POCZKURVENYCHBEDENCAR 0, 0, 5\nCAR_SETSPECCOLL 0, 1\nEND\n");
  // Only load counts: load2 is on the car but was added with 6, and loose has the right number but
  // is elsewhere.
  EXPECT_EQ(p.flt[0], 1.0f);
  Run({&car}, "CAR_SETSPECCOLL 0, 0\nEND\n");
  // Both boxes on the car follow the switch, load2 too, so the whole tree below the car is covered
  // and not just its direct children.
  EXPECT_EQ(mission->boxes[0]->on_ground, 0);
  EXPECT_EQ(mission->boxes[1]->on_ground, 0);
  EXPECT_EQ(mission->boxes[2]->on_ground, 1) << "not on the car";
  Run({&car}, "CAR_SETSPECCOLL 0, 1\nEND\n");
  EXPECT_EQ(mission->boxes[0]->on_ground, 1);
  // The volume's cell can be checked only when the collision world has a grid.
  const bool grid = mission->collision_world.Grid() != nullptr;
  if (grid) EXPECT_NE(mission->boxes[0]->volume.cell, nullptr);
  // The list is emptied so that the delivered box below is boxes[0].
  for (Y3D_frame* f : {load, load2, loose}) mission->RemoveBox(f);
  EXPECT_TRUE(mission->boxes.empty());

  // Delivered onto the car with its special collision off: no collision
  // until CAR_SETSPECCOLL switches it on.
  Run({&car}, "CAR_SETSPECCOLL 0, 0\nEND\n");
  Y3D_frame* bed = AddFrame(Y3DFRAME_DUMMY, "bed", car.GetFrame());
  mission->AddBox(loose, 8);
  mission->AddBoxDestination(bed, 8);
  // The number 8 pairs the box with its destination. The box ends up beside bed, under the car's
  // frame, and not under bed itself.
  mission->MoveBox(8);
  ASSERT_EQ(mission->boxes.size(), 1u);
  EXPECT_EQ(loose->GetParent(), car.GetFrame());
  EXPECT_EQ(mission->boxes[0]->on_ground, 0);
  EXPECT_EQ(mission->boxes[0]->volume.cell, nullptr);
  Run({&car}, "CAR_SETSPECCOLL 0, 1\nEND\n");
  EXPECT_EQ(mission->boxes[0]->on_ground, 1);
  if (grid) EXPECT_NE(mission->boxes[0]->volume.cell, nullptr);
  mission->RemoveBox(loose);
  mission->ForgetPlacement(loose);  // remembered when it was picked up
  mission->use_areas.Clear();

  Y3D_frame* part = AddFrame(Y3DFRAME_MODEL, "roof_sign", load);
  mission->car_models.push_back({part, load, S_vector(0, 0, 0), S_vector(0, 0, 1)});
  // The first text only makes the frame variable, since SetFrm needs a slot to fill. The second is
  // compiled into the same program, which keeps that variable.
  C_program& q = Run({&car}, "DIM_FRM 1\nEND\n");
  q.SetFrm(0, part);
  ASSERT_EQ(q.CompileText("SETMODELTOCAR 0\nEND\n"), 0);
  q.Restart();
  // The waiting entry is used up once the model has joined the car, and the model must then appear
  // in the car's part list.
  EXPECT_TRUE(mission->car_models.empty());
  const auto& parts = static_cast<Y3D_model*>(car.GetFrame())->Parts();
  EXPECT_NE(std::find(parts.begin(), parts.end(), part), parts.end());
}

// A lock made by an enemy's program is undone by the enemy's death.
TEST_F(CarScriptCommands, EnemyDeathUndoesItsLocks) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  auto* enemy = new C_enemy;
  programs_.push_back(std::make_unique<C_program>());
  C_program& p = *programs_.back();
  p.DimAct(1);
  p.SetAct(0, &car);
  // One lock is already there from elsewhere, so the test can tell the enemy's own lock from
  // others: the count goes 1, 2 and back to 1.
  car.drive.lock_count = 1;
  ASSERT_EQ(p.CompileText("CAR_LOCK 0, 1\nEND\n"), 0);
  // The owner must be set before the program runs, because the lock is noted on the owning enemy.
  p.SetOwner(enemy);
  p.Run(1);
  EXPECT_EQ(car.drive.lock_count, 2);
  EXPECT_EQ(enemy->car_locks.locked_car, &car);
  enemy->OnDeath();
  EXPECT_EQ(car.drive.lock_count, 1);
  EXPECT_EQ(enemy->car_locks.locked_car, nullptr);
  // A car that goes away is forgotten.
  enemy->RememberLockedCar(&car, true);
  enemy->ForgetActor(&car);
  EXPECT_EQ(enemy->car_locks.fully_locked_car, nullptr);
  // The program lives on until TearDown, so it must let go of the enemy before the enemy is
  // released.
  p.SetOwner(nullptr);
  enemy->Release();
}

TEST_F(CarScriptCommands, TrafficSoundSectorsAreListedOnceByName) {
  Y3D_frame* sector = Y3DNewFrame(Y3DFRAME_SECTOR);
  sector->SetName("street");
  // The command looks sectors up by name in the scene, so the sector has to be linked in first.
  sector->LinkTo(scene->GetPrimarySector());
  Run({},
      "SETTRAFFSECTORSND \"street\"\nSETTRAFFSECTORSND \"street\"\n"
      "SETTRAFFSECTORSND \"nowhere\"\nEND\n");
  // The repeated name adds no second entry, and a name without a sector adds none.
  EXPECT_EQ(g_traffic_sound_sectors, std::vector<Y3D_frame*>{sector});
  // The global list holds plain pointers, so it is emptied before the sector is released.
  ClearTrafficSectorSounds();
  sector->LinkTo(nullptr);
  sector->Release();
}

}  // namespace car_commands_script_test
