// Script commands on cars, on test cars in the yard.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace car_commands_script_test {

class CarScriptCommands : public vehicle_test::VehicleWorldTest {
protected:
  void TearDown() override {
    programs_.clear();
    VehicleWorldTest::TearDown();
  }
  C_car& Car(const S_vector& pos) { return PlaceCar(pos); }
  // Runs the text with the actors in the first variables and four floats.
  C_program& Run(std::initializer_list<C_actor*> acts, const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(2);
    p.DimFlt(4);
    int32_t i = 0;
    for (C_actor* a : acts) p.SetAct(i++, a);
    EXPECT_EQ(p.CompileText(text), 0) << text;
    p.Restart();
    return p;
  }
  std::vector<std::unique_ptr<C_program>> programs_;
};

TEST_F(CarScriptCommands, SpeedIsSetAndReadInKilometresPerHour) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  C_program& p = Run({&car}, "CAR_SETSPEED 0, 50\nCAR_GETSPEED 0, 0\nEND\n");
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
  EXPECT_EQ(car.drive.lock_count, -1) << "unlocking a car never locked";
  EXPECT_EQ(car.seating.must_steal, 1);
  EXPECT_EQ(car.damage.tank_hit_count, 3);
  EXPECT_EQ(car.damage.tank_hits_left, 3);
  EXPECT_EQ(p.flt[1], static_cast<float>(car.vehicle.GetDoorCount()));
  EXPECT_EQ(p.flt[2], 0.0f);
  EXPECT_EQ(p.flt[3], 0.0f) << "cleared though the actor is missing";
}

TEST_F(CarScriptCommands, SpecialCollisionOffOnACarWithItOffChangesNothing) {
  C_car& car = Car(S_vector(0, 0.3f, 0));
  car.vehicle.SetVelocity(S_vector(3, 0, 0));
  C_program& p = Run({&car}, "CAR_SETSPECCOLL 0, 0\nCAR_GETSPECCOLL 0, 0\nEND\n");
  EXPECT_EQ(p.flt[0], 0.0f);
  EXPECT_EQ(car.vehicle.motion.velocity, S_vector(3, 0, 0));
}

TEST_F(CarScriptCommands, TrafficSoundSectorsAreListedOnceByName) {
  Y3D_frame* sector = Y3DNewFrame(Y3DFRAME_SECTOR);
  sector->SetName("street");
  sector->LinkTo(scene->GetPrimarySector());
  Run({},
      "SETTRAFFSECTORSND \"street\"\nSETTRAFFSECTORSND \"street\"\n"
      "SETTRAFFSECTORSND \"nowhere\"\nEND\n");
  EXPECT_EQ(g_traffic_sound_sectors, std::vector<Y3D_frame*>{sector});
  ClearTrafficSectorSounds();
  sector->LinkTo(nullptr);
  sector->Release();
}

}  // namespace car_commands_script_test
