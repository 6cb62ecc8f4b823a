// The vehicle's sounds: the emitter rows from the set-up's names, the
// traffic sound sectors, the engine loops by revs and load, the skid, flat
// tyre, horn and siren loops and the collision variants, on emitters loaded
// straight from the test's data root.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "game/vehicle/surface_table.h"
#include "platform/sound_file.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

// Loads the named file as it stands in the data root; counts the loads.
class C_direct_sound_vehicle : public C_vehicle {
public:
  int32_t LoadSoundHook(void* emitter, const char* file_name, uint32_t flags) override {
    ++loads;
    last_flags = flags;
    return static_cast<Y3D_frame*>(emitter)->Open(file_name, 0, nullptr, nullptr);
  }
  int loads = 0;
  uint32_t last_flags = 0;
};

class VehicleSounds : public vehicle_test::VehicleTest {
protected:
  void SetUp() override {
    VehicleTest::SetUp();
    SetVehicleSoundScale(1.0f);
    for (const char* name : {"a.wav", "b.wav", "PNEU_PUNC.WAV"})
      Write(name, WriteWavBytes(1000, 1, std::vector<int16_t>(1000, 0)));  // 1000 ms
  }
  void TearDown() override {
    ClearTrafficSectorSounds();
    ClearSurfaceTable();
    VehicleTest::TearDown();
  }
  C_direct_sound_vehicle& BindDirect(
      const std::vector<fixtures::S_car_part>& parts = fixtures::MinimalCarParts()) {
    auto owned = std::make_unique<C_direct_sound_vehicle>();
    C_direct_sound_vehicle& v = *owned;
    vehicles_.push_back(std::move(owned));
    EXPECT_TRUE(v.BindModel(Model(parts)));
    return v;
  }
  // Every outside name "a.wav" (the spare name 30 "b.wav").
  static S_car_setup AllNamed(const C_vehicle& v) {
    S_car_setup s;
    v.GetSetup(s);
    for (auto& name : s.outside_names) std::strcpy(name, "a.wav");
    std::strcpy(s.outside_names[30], "b.wav");
    return s;
  }
  static Y3D_sound* Row(C_vehicle& v, int row) {
    return static_cast<Y3D_sound*>(v.sounds.sounds[row]);
  }
};

TEST_F(VehicleSounds, RowsLoadFromTheOutsideNamesAndAReloadKeepsUnchangedRows) {
  C_direct_sound_vehicle& v = BindDirect();
  ASSERT_GT(v.drive.drive_wheel_circumference, 0.01f);
  v.engine_point = S_vector(0.0f, 0.5f, 1.5f);
  S_car_setup s = AllNamed(v);
  std::strcpy(s.outside_names[31], "b.wav");                // collision A, level 0 (row 30)
  s.outside_names[5][0] = 0;                                // row 5: no sound
  std::strcpy(s.outside_names[26], "none.wav");             // a file that is not there
  std::memcpy(s.outside_names[4], "sixteen_letters!", 16);  // no zero: cut to its 16 bytes
  Write("sixteen_letters!", WriteWavBytes(1000, 1, std::vector<int16_t>(100, 0)));
  EXPECT_TRUE(v.LoadSounds(s));
  EXPECT_STREQ(Row(v, 4)->GetFileName(), "sixteen_letters!");

  EXPECT_EQ(Row(v, 5), nullptr);
  EXPECT_EQ(Row(v, 26), nullptr);
  EXPECT_STREQ(Row(v, 30)->GetFileName(), "b.wav");  // the spare name 30 is skipped
  EXPECT_STREQ(Row(v, 29)->GetFileName(), "a.wav");
  EXPECT_STREQ(Row(v, 40)->GetFileName(), "PNEU_PUNC.WAV");
  EXPECT_EQ(v.last_flags, 8u);  // the flat tyre loop opens with flag 8
  struct Case {
    int row;
    uint8_t loop;
    bool placed;
    float far_range;
  };
  const Case cases[] = {
      {0, 0, true, 50},   {3, 1, true, 50},   {19, 1, true, 50},
      {20, 1, false, 50}, {21, 1, false, 50}, {22, 1, false, 110},
      {27, 1, false, 50}, {28, 0, false, 50}, {40, 1, false, 30},
  };
  for (const Case& c : cases) {
    Y3D_sound* row = Row(v, c.row);
    ASSERT_NE(row, nullptr) << c.row;
    EXPECT_EQ(row->loop, c.loop) << c.row;
    EXPECT_EQ(row->GetParent(), v.model) << c.row;
    EXPECT_EQ(row->range[1], c.far_range) << c.row;
    EXPECT_EQ(row->GetPos().z, c.placed ? 1.5f : 0.0f) << c.row;
    EXPECT_FALSE(row->IsPlaying());
  }

  // Unchanged names keep their emitters untouched; a changed name reloads,
  // an emptied one removes.
  Y3D_sound* kept = Row(v, 0);
  Y3D_sound* changed = Row(v, 1);
  kept->SetOn(true);
  std::strcpy(s.outside_names[1], "b.wav");
  s.outside_names[2][0] = 0;
  v.loads = 0;
  v.LoadSounds(s);
  EXPECT_EQ(v.loads, 2);  // row 1 and the missing file again
  EXPECT_EQ(Row(v, 0), kept);
  EXPECT_TRUE(kept->IsPlaying());
  EXPECT_EQ(Row(v, 1), changed);
  EXPECT_STREQ(changed->GetFileName(), "b.wav");
  EXPECT_EQ(Row(v, 2), nullptr);

  // Without a driven wheel the speed row keeps what it has.
  v.drive.drive_wheel_circumference = 0.01f;
  std::strcpy(s.outside_names[20], "b.wav");
  v.LoadSounds(s);
  EXPECT_STREQ(Row(v, 20)->GetFileName(), "a.wav");
}

TEST_F(VehicleSounds, TheTrafficSoundSectorsHoldEveryEmitterWhileRegistered) {
  C_direct_sound_vehicle& v = BindDirect();
  v.LoadSounds(AllNamed(v));
  auto* sector = static_cast<Y3D_sector*>(Y3DNewFrame(Y3DFRAME_SECTOR));
  AddTrafficSectorSound(sector);
  AddTrafficSectorSound(sector);  // listed once
  AddTrafficSectorSound(nullptr);
  ASSERT_EQ(g_traffic_sound_sectors.size(), 1u);
  v.RegisterSounds();
  EXPECT_EQ(sector->GetSounds().size(), 41u);
  // A car's start registers after each load (its level, then its vehicle's
  // own start): the sector still holds every emitter once.
  v.LoadSounds(AllNamed(v));
  v.RegisterSounds();
  EXPECT_EQ(sector->GetSounds().size(), 41u);
  v.UnregisterSounds();
  EXPECT_TRUE(sector->GetSounds().empty());
  v.RegisterSounds();
  v.UnregisterSounds();
  v.ReleaseSounds();
  for (Y3D_frame* f : v.sounds.sounds) EXPECT_EQ(f, nullptr);
  sector->Release();
}

TEST_F(VehicleSounds, TheEngineLoopsFollowRevsLoadAndGear) {
  C_direct_sound_vehicle& v = BindDirect();
  v.LoadSounds(AllNamed(v));
  S_vehicle_sound_params& p = v.sounds.outside_params;
  S_vehicle_drive_state& d = v.drive;
  d.idle_revs = 10.0f;
  d.max_revs = 100.0f;
  v.sounds.engine_running = 1;

  // The simple model plays even at volume 0 and fades in over 0.3 s.
  v.features &= ~kFeatureDetailedSounds;
  p.simple_pitch_low = 0.5f;
  p.simple_pitch_high = 2.0f;
  p.simple_fade_revs = 20.0f;
  p.simple_volume = 0.8f;
  d.engine_revs = 5.0f;  // below idle: taken as idle
  v.sounds.sound_fade_time = 0.0f;
  v.UpdateEngineSound(0.15f);
  EXPECT_TRUE(Row(v, 3)->IsPlaying());
  EXPECT_EQ(Row(v, 3)->volume, 0.0f);
  EXPECT_FLOAT_EQ(Row(v, 3)->frequency, 0.5f);
  d.engine_revs = 15.0f;
  v.UpdateEngineSound(0.15f);
  EXPECT_FLOAT_EQ(Row(v, 3)->volume, 0.8f * 0.5f * 0.3f * 3.3333333f);
  v.UpdateEngineSound(1.0f);
  EXPECT_FLOAT_EQ(v.sounds.sound_fade_time, 0.3f);
  d.engine_revs = 200.0f;  // above the maximum: maximum - 0.001
  v.UpdateEngineSound(0.1f);
  EXPECT_NEAR(Row(v, 3)->frequency, 2.0f, 1e-4f);

  // Detailed: band 0 of every group over 20..80 rev/s, in gear only in group 1.
  v.features |= kFeatureDetailedSounds;
  for (S_vehicle_band_params& b : p.band_group) {
    b.pitch_low[0] = 1.0f;
    b.pitch_high[0] = 2.0f;
    b.revs_low[0] = b.fade_in_end[0] = 20.0f;
    b.revs_high[0] = b.fade_out_start[0] = 80.0f;
    b.volume_full_load[0] = 1.0f;
    b.volume_zero_load[0] = 0.2f;
  }
  p.band_group[0].in_gear_only[0] = 1;
  p.band_group[1].fade_out_start[0] = 60.0f;
  d.engine_load = 0.25f;
  d.engine_revs = 70.0f;
  struct Case {
    int gear;
    bool group1, group2, group3;
  };
  const Case cases[] = {{2, true, true, false}, {0, false, true, false}, {-1, false, false, true}};
  for (const Case& c : cases) {
    d.gear = c.gear;
    v.UpdateEngineSound(0.02f);
    EXPECT_EQ(Row(v, 4)->IsPlaying(), c.group1) << c.gear;
    EXPECT_EQ(Row(v, 9)->IsPlaying(), c.group2) << c.gear;
    EXPECT_EQ(Row(v, 14)->IsPlaying(), c.group3) << c.gear;
  }
  // Group 3 rises with the load, group 2 with its fall and fades out above 60.
  EXPECT_FLOAT_EQ(Row(v, 14)->volume, 0.2f + 0.8f * 0.25f);
  EXPECT_FLOAT_EQ(Row(v, 14)->frequency, 1.0f + 50.0f / 60.0f);
  d.gear = 1;
  v.UpdateEngineSound(0.02f);
  EXPECT_FLOAT_EQ(Row(v, 9)->volume, (0.2f + 0.8f * 0.75f) * (1.0f - 10.0f / 20.0f));
  d.engine_revs = 90.0f;  // beyond every band
  v.UpdateEngineSound(0.02f);
  EXPECT_FALSE(Row(v, 4)->IsPlaying());
  EXPECT_FALSE(Row(v, 9)->IsPlaying());

  // The idle loop: loudest at idle, gone at its upper bound.
  p.idle_revs_low = 10.0f;
  p.idle_revs_high = 30.0f;
  p.idle_volume = 0.6f;
  d.engine_revs = 10.0f;
  v.UpdateEngineSound(0.02f);
  EXPECT_TRUE(Row(v, 19)->IsPlaying());
  EXPECT_FLOAT_EQ(Row(v, 19)->volume, 0.6f);
  d.engine_revs = 29.9f;
  v.UpdateEngineSound(0.02f);
  EXPECT_FALSE(Row(v, 19)->IsPlaying());

  // The car's stutter pauses the loops; the next update starts them again.
  d.engine_revs = 25.0f;
  v.UpdateEngineSound(0.02f);
  v.PauseEngineSounds();
  EXPECT_FALSE(Row(v, 4)->IsPlaying());
  v.UpdateEngineSound(0.02f);
  EXPECT_TRUE(Row(v, 4)->IsPlaying());
}

TEST_F(VehicleSounds, TheSkidLevelRisesAtTheRiseRateAndFallsAtOnce) {
  C_direct_sound_vehicle& v = BindDirect();
  v.LoadSounds(AllNamed(v));
  S_vehicle_surface squeal;
  squeal.tyre_sound = 1;
  SetSurfaceTable({squeal});
  v.params.skid_rise_rate = 2.0f;
  S_vehicle_wheel& w = *v.wheels[0];
  for (S_vehicle_wheel* other : v.wheels) other->flags &= ~kWheelTouching;
  w.flags = (w.flags | kWheelTouching | kWheelLocked) & ~kWheelSpinning;
  w.ground_velocity = S_vector(0.0f, 0.0f, 5.0f);
  float& level = v.motion.skid_level;
  level = 0.0f;
  v.UpdateSkidSound(0.1f);
  EXPECT_FLOAT_EQ(level, 0.2f);
  EXPECT_TRUE(Row(v, 26)->IsPlaying());
  v.UpdateSkidSound(1.0f);
  EXPECT_EQ(level, 1.0f);

  // Sliding between the thresholds, and below 2 m/s by the square of the speed.
  w.flags &= ~kWheelLocked;
  w.skid_start_angle = 0.2f;
  w.skid_full_angle = 0.6f;
  w.slide_sine = 0.3f;
  v.UpdateSkidSound(0.1f);
  EXPECT_FLOAT_EQ(level, 0.25f);
  w.ground_velocity = S_vector(0.0f, 0.0f, 1.0f);
  v.UpdateSkidSound(0.1f);
  EXPECT_FLOAT_EQ(level, 0.25f * 0.25f);
  EXPECT_FLOAT_EQ(Row(v, 26)->volume, 0.25f * 0.25f);
  // A surface without the skid sound is silent.
  squeal.tyre_sound = 0;
  SetSurfaceTable({squeal});
  v.UpdateSkidSound(0.1f);
  EXPECT_EQ(level, 0.0f);
  EXPECT_FALSE(Row(v, 26)->IsPlaying());
}

TEST_F(VehicleSounds, CollisionVariantsFollowTheLevelsAndThe800MsRule) {
  C_direct_sound_vehicle& v = BindDirect();
  v.LoadSounds(AllNamed(v));
  S_vehicle_sound_params& p = v.sounds.outside_params;
  const float bounds[4] = {10.0f, 20.0f, 30.0f, 40.0f};
  std::memcpy(p.collision_bounds, bounds, sizeof bounds);
  p.collision_skip[2] = 1;
  v.PlayCollisionSound(10.0f, false);  // not above bound 0
  v.PlayCollisionSound(35.0f, true);   // level 2 is silent on drive contact
  for (int row = 30; row < 38; ++row) EXPECT_FALSE(Row(v, row)->IsPlaying()) << row;

  // Level 1: once one variant plays, the other waits 800 ms.
  Y3D_sound* a = Row(v, 31);
  Y3D_sound* b = Row(v, 35);
  a->SetOn(true);
  a->SetPosition(500);
  for (int i = 0; i < 40; ++i) v.PlayCollisionSound(25.0f, false);
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_EQ(a->GetPosition(), 500u);  // never restarted
  a->SetPosition(900);
  for (int i = 0; i < 40 && !b->IsPlaying(); ++i) v.PlayCollisionSound(25.0f, false);
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_EQ(a->GetPosition(), 900u);

  // With one variant only it plays unless it plays.
  v.LoadSound("", v.sounds.sounds[37], 0, 4, 50, 0.3f, 0.2f, false, false);
  v.PlayCollisionSound(50.0f, false);
  EXPECT_TRUE(Row(v, 33)->IsPlaying());
}

TEST_F(VehicleSounds, TheLateStepKeepsTheFlatTyreHornAndSiren) {
  C_direct_sound_vehicle& v = BindDirect();
  v.LoadSounds(AllNamed(v));
  S_vehicle_sound_params& p = v.sounds.outside_params;
  p.flat_speed_low = 1.0f;
  p.flat_speed_high = 30.0f;
  p.flat_fade_in_end = 10.0f;
  v.motion.velocity = v.motion.axis_forward * 5.5f;
  S_vehicle_wheel& w = *v.wheels[1];
  w.flags |= kWheelPunctured | kWheelTouching;
  v.sounds.horn_on = 1;
  v.StepLate(20);
  Y3D_sound* flat = Row(v, 40);
  EXPECT_TRUE(flat->IsPlaying());
  EXPECT_FLOAT_EQ(flat->volume, 0.5f);
  EXPECT_FLOAT_EQ(flat->frequency, 0.55f + 0.85f * 4.5f / 29.0f);
  EXPECT_TRUE(Row(v, 21)->IsPlaying());
  EXPECT_FALSE(Row(v, 22)->IsPlaying());

  // Off the ground it sounds on for 1000 ms.
  w.flags &= ~kWheelTouching;
  v.sounds.horn_on = 0;
  v.sounds.siren_on = 1;
  for (int i = 0; i < 49; ++i) v.StepLate(20);
  EXPECT_TRUE(flat->IsPlaying());
  EXPECT_FALSE(Row(v, 21)->IsPlaying());
  EXPECT_TRUE(Row(v, 22)->IsPlaying());
  v.StepLate(20);
  EXPECT_FALSE(flat->IsPlaying());
  EXPECT_EQ(v.wheel_state.flat_tyre_timer, 1000u);
  // Without detailed sounds the loop keeps silent.
  w.flags |= kWheelTouching;
  v.features &= ~kFeatureDetailedSounds;
  v.StepLate(20);
  EXPECT_FALSE(flat->IsPlaying());
}

TEST_F(VehicleSounds, TyreBurstAndDoorSoundsPlayWhereTheyHappen) {
  C_direct_sound_vehicle& v = BindDirect();
  v.LoadSounds(AllNamed(v));
  v.PlayTyreBurstSound(3);
  EXPECT_TRUE(Row(v, 29)->IsPlaying());
  EXPECT_EQ(Row(v, 29)->GetPos(), v.wheels[3]->mount);
  v.PlayTyreBurstSound(99);  // no such wheel: plays where it stands
  v.SetSoundsOn(false);
  v.PlayTyreBurstSound(3);
  v.PlayDoorSound(0, true);
  EXPECT_FALSE(Row(v, 29)->IsPlaying());
  EXPECT_FALSE(Row(v, 38)->IsPlaying());
}

TEST_F(VehicleSounds, ADoorSoundsAtItsFirstMovementAndWhenItShutsButNotWhenSetAtOnce) {
  WriteLampTextures();
  C_direct_sound_vehicle& direct = BindDirect(fixtures::TestCarParts());
  C_vehicle& v = direct;  // the door seats, not the load count
  v.LoadSounds(AllNamed(v));
  int32_t seat = -1;
  for (size_t i = 0; i < v.loads.seats.size(); ++i)
    if (v.loads.seats[i].door && v.loads.seats[i].door->frame) seat = static_cast<int32_t>(i);
  ASSERT_GE(seat, 0);
  S_vehicle_door& door = *v.loads.seats[static_cast<size_t>(seat)].door;
  door.swing_speed = 2.0f;
  door.max_angle = 1.0f;
  Y3D_sound* opens = Row(v, 38);
  Y3D_sound* shuts = Row(v, 39);
  ASSERT_TRUE(opens && shuts);
  // What each update played, then silence again for the next one.
  const auto played = [&] {
    std::pair<bool, bool> p{opens->IsPlaying(), shuts->IsPlaying()};
    opens->SetOn(false);
    shuts->SetOn(false);
    return p;
  };
  using Played = std::pair<bool, bool>;

  v.SetDoorOpen(seat, 1.0f, false);
  EXPECT_EQ(played(), Played(false, false));  // nothing before it moves
  v.UpdateDoors(0.1f);
  EXPECT_EQ(played(), Played(true, false));
  EXPECT_EQ(opens->pos, door.hinge);
  v.UpdateDoors(0.1f);
  EXPECT_EQ(played(), Played(false, false));  // once
  v.UpdateDoors(1.0f);                        // arrives open: no sound
  EXPECT_FALSE(door.flags & kDoorMoving);
  EXPECT_EQ(played(), Played(false, false));

  v.SetDoorOpen(seat, 0.0f, false);
  v.UpdateDoors(0.2f);
  EXPECT_EQ(played(), Played(false, false));  // on its way
  v.UpdateDoors(1.0f);
  EXPECT_EQ(door.angle, 0.0f);
  EXPECT_EQ(played(), Played(false, true));  // shut

  v.SetDoorOpen(seat, 1.0f, true);
  EXPECT_EQ(door.angle, 1.0f);
  EXPECT_EQ(played(), Played(false, false));
  v.SetDoorOpen(seat, 0.0f, true);
  EXPECT_EQ(door.angle, 0.0f);
  EXPECT_EQ(played(), Played(false, false));
  EXPECT_EQ(v.sounds.sounds_on, 1);  // the sounds come back on after
  v.UpdateDoors(0.1f);
  EXPECT_EQ(played(), Played(false, false));
}

}  // namespace
