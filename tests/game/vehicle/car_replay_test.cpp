// The car in the recorder's track (a track made by the test, as the
// recorder's store would hold it): samples and torn-off parts with their
// times, the pose played back between and beyond entries, the replayed
// drive, and part events that name nothing the car still has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/framework/rec_track.h"
#include "game/objects/car_part.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

// The minimal car with three more axles: ten wheels.
std::vector<fixtures::S_car_part> ReplayTenWheelParts() {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  const float r = fixtures::kTestWheelRadius;
  for (int axle = 2; axle < 5; ++axle) {
    for (const char* side : {"L", "R"}) {
      const std::string hub = std::string("DWH") + side + std::to_string(axle);
      const float x = side[0] == 'L' ? -0.8f : 0.8f;
      parts.push_back({"dummy", hub, "", {x, r, -1.3f - 1.0f * static_cast<float>(axle - 1)}});
      parts.push_back({"dummy",
                       std::string("WH") + side + std::to_string(axle),
                       hub,
                       {0, 0, 0},
                       {-0.1f, -r, -r},
                       {0.1f, r, r}});
    }
  }
  return parts;
}

struct S_replay_entry {
  int32_t time, kind;
  S_vector pos;
  uint32_t drive, wheels, code;
};

S_replay_entry ReadReplayEntry(const uint8_t* e) {
  S_replay_entry r{};
  std::memcpy(&r.time, e, 4);
  std::memcpy(&r.kind, e + 4, 4);
  std::memcpy(&r.pos, e + 8, 12);
  std::memcpy(&r.drive, e + 36, 4);
  std::memcpy(&r.wheels, e + 40, 4);
  if (r.kind == 2) std::memcpy(&r.code, e + 44, 4);
  return r;
}

class CarReplay : public vehicle_test::VehicleWorldTest {
protected:
  void TearDown() override {
    for (C_car* car : cars_) car->track = nullptr;
    for (C_actor* a : parts_) a->track = nullptr;
    for (C_actor* a : parts_) a->Release();
    g_recorder.play_time = 0;
    VehicleWorldTest::TearDown();
  }
  // A track of the car's entry sizes, as the recorder makes them.
  S_rec_track& Track(C_car& car) {
    tracks_.push_back(std::make_unique<S_rec_track>());
    S_rec_track& t = *tracks_.back();
    t.entry_size[1] = 44;
    t.entry_size[2] = t.entry_size[3] = 56;
    car.track = &t;
    return t;
  }
  // A torn-off part with a track of that name.
  C_actor* Part(const char* name) {
    parts_.push_back(new C_actor);
    tracks_.push_back(std::make_unique<S_rec_track>());
    std::strncpy(tracks_.back()->name, name, sizeof(tracks_.back()->name) - 1);
    parts_.back()->track = tracks_.back().get();
    return parts_.back();
  }
  std::vector<S_replay_entry> Entries(const S_rec_track& t) {
    std::vector<S_replay_entry> out;
    uint8_t* e = t.first_block ? t.first_block + kRecBlockHead : nullptr;
    for (; e && RecEntryKind(e) != 0; e = t.EntryAfter(e)) out.push_back(ReadReplayEntry(e));
    return out;
  }
  // Writes a sample of the car at pos and time t.
  void Sample(C_car& car, int32_t t, const S_vector& pos) {
    SetFramePos(car.frame, pos);
    car.frame->Update();
    car.track->time = t - 1000;  // long enough since the last
    ASSERT_EQ(car.RecordSample(t), 1);
  }
  std::vector<std::unique_ptr<S_rec_track>> tracks_;
  std::vector<C_actor*> parts_;
};

}  // namespace

TEST_F(CarReplay, PartsTornOffInOneFrameComeFirstAndInOrderAndSamplesKeep50Ms) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  S_rec_track& track = Track(car);
  EXPECT_EQ(car.RecordSample(1000), 1);
  EXPECT_EQ(car.RecordSample(1049), -1);  // under 50 ms since the last sample
  car.replay.pending_events = {
      {Part("door"), 0x102}, {Part("wheel"), 0x201}, {Part("longname9"), 0x7}};
  EXPECT_EQ(car.RecordSample(1020), 2);  // events are never skipped
  EXPECT_TRUE(car.replay.pending_events.empty());
  EXPECT_EQ(car.RecordSample(1060), -1);  // the events count as the last entry
  EXPECT_EQ(car.RecordSample(1073), 1);

  const std::vector<S_replay_entry> e = Entries(track);
  ASSERT_EQ(e.size(), 5u);
  const int32_t times[] = {1000, 1021, 1022, 1023, 1073};
  const int32_t kinds[] = {1, 2, 2, 2, 1};
  const uint32_t codes[] = {0, 0x102, 0x201, 0x7, 0};
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].time, times[i]) << i;
    EXPECT_EQ(e[i].kind, kinds[i]) << i;
    if (kinds[i] == 2) EXPECT_EQ(e[i].code, codes[i]) << i;
  }
  // The part's track name, cut to 7 characters and terminated.
  uint8_t* third =
      track.EntryAfter(track.EntryAfter(track.EntryAfter(track.first_block + kRecBlockHead)));
  EXPECT_STREQ(reinterpret_cast<const char*>(third + 48), "longnam");
}

TEST_F(CarReplay, TheDriveWordAndOnlyTheFirstEightWheelsAreRecordedAndReplayed) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0), nullptr, ReplayTenWheelParts());
  C_vehicle& v = car.vehicle;
  ASSERT_EQ(v.wheels.size(), 10u);
  for (S_vehicle_wheel* w : v.wheels) w->flags |= kWheelSkidding | kWheelTouching;
  v.wheels[2]->flags &= ~static_cast<uint32_t>(kWheelTouching);  // skidding in the air counts not
  v.sounds.engine_running = 1;
  v.drive.engine_revs = v.drive.max_revs * 0.5f;
  v.controls.steer_angle = -0.5f * v.params.steer_angle_standing;
  v.drive.gear = 2;
  S_rec_track& track = Track(car);
  ASSERT_EQ(car.RecordSample(0), 1);
  const S_replay_entry e = Entries(track)[0];
  EXPECT_EQ(e.wheels, 0xFBu);
  EXPECT_EQ(e.drive & 0xFFFFu, 32767u);
  EXPECT_EQ(static_cast<int8_t>(e.drive >> 16 & 0xFF), -63);
  EXPECT_EQ(e.drive >> 24, 3u);

  // Played back: the wheels' bits come from the entry, the ninth and tenth keep theirs.
  g_recorder.play_time = 0;
  track.current = track.next = track.first_block + kRecBlockHead;
  car.ReplayStep(20);
  EXPECT_EQ(car.replay.wheel_bits, 0xFB);
  for (S_vehicle_wheel* w : v.wheels) w->flags &= ~static_cast<uint32_t>(kWheelSkidding);
  v.wheels[9]->flags |= kWheelSkidding;
  v.drive.engine_revs = 0.0f;
  car.ReplayDrive(20);
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ((v.wheels[i]->flags & kWheelSkidding) != 0, i == 9 || (i < 8 && i != 2)) << i;
  EXPECT_NEAR(v.drive.engine_revs, v.drive.max_revs * 0.5f, v.drive.max_revs * 1e-4f);
  EXPECT_EQ(v.sounds.engine_running, 1);
  EXPECT_EQ(v.drive.gear_requested, 2);

  // A recording file's track written by the data tool holds the same entry.
  S_rep_track file;
  S_car_rep_sample s;
  s.pos = S_vector(1, 2, 3);
  s.revs = 0.5f;
  s.steering = -0.5f;
  s.gear = 2;
  s.skidding_wheels = 0x1FB;  // only eight wheels are kept
  AppendRepCarSample(file, s);
  EXPECT_EQ(file.entry_size[1], 44u);
  EXPECT_EQ(file.entry_size[2], 56u);
  ASSERT_EQ(file.data.size(), 44u);
  const S_replay_entry f = ReadReplayEntry(file.data.data());
  EXPECT_EQ(f.kind, 1);
  EXPECT_EQ(f.pos, S_vector(1, 2, 3));
  EXPECT_EQ(f.drive, e.drive);
  EXPECT_EQ(f.wheels, 0xFBu);
}

// The steering byte is a share of the standing lock; the setter takes a
// share of the lock at the present speed, held to -1..1.
TEST_F(CarReplay, ReplayedSteeringTurnsTheWheelsToTheRecordedAngle) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  C_vehicle& v = car.vehicle;
  v.params.steer_angle_standing = 0.5f;
  v.controls.steer_direct = 0;
  struct Case {
    int8_t byte;
    float steer_max;
    float target;
  };
  const Case cases[] = {{32, 0.5f, 32.0f / 127.0f * 0.5f},
                        {-64, 0.3f, -64.0f / 127.0f * 0.5f},
                        {127, 0.25f, 0.25f},  // more than the lock at speed: held to it
                        {-127, 0.25f, -0.25f}};
  for (const Case& c : cases) {
    v.controls.steer_max = c.steer_max;
    car.replay.steering_and_gear = static_cast<uint16_t>(2u << 8 | static_cast<uint8_t>(c.byte));
    car.ReplayDrive(20);
    EXPECT_NEAR(v.controls.steer_target, c.target, 1e-5f) << int(c.byte);
  }
}

TEST_F(CarReplay, ThePoseIsHeldBeforeAndAfterTheEntriesAndInterpolatedBetween) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  S_rec_track& track = Track(car);
  Sample(car, 1000, S_vector(0, 0.2f, 0));
  uint8_t* first = track.first_block + kRecBlockHead;
  // A single entry holds the car there, before and after its time.
  for (int32_t now : {0, 1000, 5000}) {
    g_recorder.play_time = static_cast<uint32_t>(now);
    track.current = track.next = first;
    SetFramePos(car.frame, S_vector(9, 9, 9));
    car.ReplayStep(20);
    EXPECT_EQ(car.frame->GetPos(), S_vector(0, 0.2f, 0)) << now;
  }
  Sample(car, 2000, S_vector(10, 0.2f, 0));
  track.current = first;
  track.next = track.EntryAfter(first);
  g_recorder.play_time = 1250;
  car.replay.last_position = S_vector(2, 0.2f, 0);
  car.ReplayStep(20);
  EXPECT_NEAR(car.frame->GetPos().x, 2.5f, 1e-5f);
  EXPECT_NEAR(car.vehicle.motion.velocity.x, 0.5f / 0.02f, 1e-3f);
  EXPECT_EQ(car.pos, car.frame->GetWorldPos());

  S_vector at;
  car.GetRecordedPos(1500, &at);
  EXPECT_NEAR(at.x, 5.0f, 1e-5f);
  car.GetRecordedPos(3000, &at);
  EXPECT_EQ(at, S_vector(10, 0.2f, 0));
  EXPECT_TRUE(car.ReplaySeek(1750));
  EXPECT_NEAR(car.frame->GetPos().x, 7.5f, 1e-5f);
  car.track = nullptr;
  EXPECT_TRUE(car.ReplaySeek(1750));
  car.GetRecordedPos(1500, &at);
  EXPECT_EQ(at, S_vector(0, 0, 0));
}

TEST_F(CarReplay, APartEventTearsOffOnlyWhatTheCarStillHas) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  S_rec_track& track = Track(car);
  const auto count_parts = [] {
    int n = 0;
    for (C_actor* a : g_actor_list) n += a->type == kActorCarPart;
    return n;
  };
  const int before = count_parts();
  const uint32_t codes[] = {0x6301, 0x101, 0x101, 0x0109, 0x0005};
  for (uint32_t code : codes) {
    car.replay.pending_events = {{nullptr, code}};
    ASSERT_EQ(car.RecordSample(0), 2);
    for (uint8_t* e = track.first_block + kRecBlockHead; e && RecEntryKind(e) != 0;
         e = track.EntryAfter(e))
      track.current = e;
    car.ReplayAnim(0);
  }
  // Wheel 99, a second tearing of wheel 1, class 9 and a light part the car
  // lacks play nothing; wheel 1 comes off once.
  EXPECT_EQ(count_parts(), before + 1);
  EXPECT_TRUE(car.vehicle.wheels[1]->flags & kWheelLost);
  EXPECT_FALSE(car.vehicle.wheels[1]->wheel_frame->IsOn());
  for (C_actor* a : std::vector<C_actor*>(g_actor_list))
    if (a->type == kActorCarPart) {
      mission->RemoveActor(a);
      g_game->DeleteActor(a);
    }
}

// The frame loop's order: the recorder's clock, the car's own tick, then the
// recorder's tick, which records the car in record mode and plays it back in
// play mode. A car driven and recorded, with a wheel torn off on the way, is
// played back on another car: it passes every recorded pose at its time,
// shows the recorded drive, and loses the same wheel, which then plays its
// own track.
TEST_F(CarReplay, ACarRecordedByTheRecorderIsPlayedBackOnAnotherCarAlongTheSamePath) {
  C_car& a = PlaceCar(S_vector(0, 0.2f, -30.0f));
  C_car& b = PlaceCar(S_vector(20, 0.2f, 30.0f));
  a.vehicle.SetSoundsOn(false);
  b.vehicle.SetSoundsOn(false);
  const auto frame = [](C_car& car) {
    int32_t dt = 20;
    g_recorder.AdvanceTime(dt);
    car.Tick(dt);
    g_recorder.Tick(dt);
  };

  ASSERT_TRUE(a.RecRegister());
  ASSERT_NE(a.track, nullptr);
  S_rec_track* track = a.track;
  const std::string name = track->name;
  g_recorder.SetActorMode(&a, 1);
  g_recorder.SetMode(kRecorderRecord);
  a.vehicle.SetEngineOn(true, true);
  std::vector<std::pair<int32_t, S_vector>> samples;
  C_actor* torn = nullptr;
  for (int i = 0; i < 150; ++i) {
    a.vehicle.SetThrottle(1.0f);
    a.vehicle.SetSteering(0.25f);
    const int32_t before = track->time;
    if (i == 90) {
      ASSERT_EQ(a.replay.recording, 1);
      ASSERT_TRUE(a.OnWheelBroken(3, S_vector(0, 0, 0), nullptr));
      torn = a.replay.pending_events.back().actor;
    }
    frame(a);
    if (track->time != before && i != 90) samples.emplace_back(track->time, a.frame->GetPos());
  }
  ASSERT_NE(torn, nullptr);
  ASSERT_NE(torn->track, nullptr);
  EXPECT_TRUE(g_recorder.IsRecording(torn));
  const std::string part_track = torn->track->name;
  ASSERT_GT(samples.size(), 40u);
  ASSERT_GT((samples.back().second - samples.front().second).Length(), 10.0f);

  // The recorded car and its part leave the world; their tracks stay.
  g_recorder.SetMode(kRecorderOff);
  g_recorder.ForgetActor(&a);
  g_recorder.ForgetActor(torn);
  g_recorder.RebindActor(&b, name.c_str());
  ASSERT_EQ(b.track, track);
  g_recorder.SetTime(0);
  g_recorder.SetMode(kRecorderPlay);
  float worst = 0.0f;
  size_t next = 0;
  for (int i = 0; i < 150; ++i) {
    frame(b);
    const auto now = static_cast<int32_t>(g_recorder.GetPlayTime());
    if (next < samples.size() && samples[next].first == now)
      worst = std::max(worst, (b.frame->GetPos() - samples[next++].second).Length());
  }
  EXPECT_EQ(next, samples.size());
  EXPECT_LT(worst, 1e-4f);
  EXPECT_GT(b.vehicle.drive.engine_revs, 0.0f);  // the replayed drive reached the vehicle
  EXPECT_TRUE(b.vehicle.wheels[3]->flags & kWheelLost);
  C_actor* replayed = nullptr;
  for (C_actor* p : g_recorder.play_list)
    if (p->type == kActorCarPart) replayed = p;
  ASSERT_NE(replayed, nullptr);
  ASSERT_NE(replayed->track, nullptr);
  EXPECT_EQ(replayed->track->name, part_track);
  EXPECT_TRUE(replayed->rec_flags & kRecRegistered);
  for (C_actor* p : std::vector<C_actor*>(g_actor_list))
    if (p->type == kActorCarPart) {
      mission->RemoveActor(p);
      g_game->DeleteActor(p);
    }
}

// A car parked without a driver goes to the idle list on its first frame;
// a cut-scene that plays it later must bring it back, or its late update
// never shows the replayed drive (a closing shot after a race).
TEST_F(CarReplay, AParkedCarThatWentIdleIsTickedAgainWhenItsTrackPlays) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  mission->active_actors.push_back(&car);
  const auto mission_frame = [&](int32_t dt) {
    for (size_t i = 0; i < mission->active_actors.size(); ++i) mission->active_actors[i]->Tick(dt);
    mission->ApplyModeChanges();
  };
  mission_frame(20);
  ASSERT_EQ(car.GetMode(), kModeIdle);
  ASSERT_EQ(std::count(mission->idle_actors.begin(), mission->idle_actors.end(), &car), 1);

  S_rec_track& track = Track(car);
  Sample(car, 0, S_vector(0, 0.2f, 0));
  Sample(car, 1000, S_vector(0, 0.2f, 6));
  car.RequestReplay(true);
  car.CommitRecState();
  track.current = track.first_block + kRecBlockHead;
  track.next = track.EntryAfter(track.current);
  for (int i = 0; i < 5; ++i) {
    g_recorder.play_time = 100 * (i + 1);
    car.ReplayStep(20);
    mission_frame(20);
  }
  EXPECT_EQ(car.GetMode(), kModeActive);
  EXPECT_EQ(std::count(mission->active_actors.begin(), mission->active_actors.end(), &car), 1);
  EXPECT_EQ(car.replay.replayed_frames, 4u);  // the first step woke it for the next frame
  EXPECT_NEAR(car.frame->GetPos().z, 3.0f, 1e-3f);
  car.RequestReplay(false);
  std::erase(mission->active_actors, static_cast<C_actor*>(&car));
}
