// Race cameras: the 24-byte record in the scene chunk (a short chunk keeps
// the defaults; the frame is never taken from the file), the stretch a
// camera covers, the cameras the race set-up assigns from the circuit's
// camera points, and the spectator view cycling through the field.
#include "game/racing/race_camera.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/presentation/camera_modes.h"
#include "platform/bytes.h"
#include "tests/game/racing/race_fixture.h"

namespace race_test {
namespace {

class RaceCamera : public RaceWorldTest {
protected:
  C_race_camera& Camera(const S_vector& at) {
    auto* rc = new C_race_camera;
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, "race_cam");
    SetFramePos(f, at);
    f->Update();
    EXPECT_TRUE(rc->SetFrame(f));
    cameras_.push_back(rc);
    return *rc;
  }
  void TearDown() override {
    for (C_race_camera* rc : cameras_) {
      mission->GetCamera()->RemoveRaceCamera(&rc->record);
      UnlinkFrameActor(rc->GetFrame());
      rc->Release();
    }
    RaceWorldTest::TearDown();
  }
  // The record's words behind a chunk of n bytes, loaded into the camera.
  void LoadChunk(C_race_camera& rc, size_t n) {
    ByteWriter record;
    record.U32(0xDEADBEEF);  // a frame word from another run
    record.F32(55.0f);
    record.F32(60.0f);
    record.F32(0.5f);
    record.S32(4);
    record.S32(9);
    C_chunk_writer w;
    w.Chunk(0xAE28, std::span(record.Data().data(), n));
    const std::vector<uint8_t> bytes = w.Take();
    data_.Write("race_cam.bin",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    C_chunk_file file;
    ASSERT_TRUE(file.Open("race_cam.bin"));
    ASSERT_TRUE(file.ReadChunk());
    EXPECT_TRUE(rc.LoadFromChunk(&file));
    file.Close();
  }
  std::vector<C_race_camera*> cameras_;
};

TEST_F(RaceCamera, TheRecordIsReadWholeOrNotAtAllAndItsFrameIsTheCamerasOwn) {
  C_race_camera& rc = Camera(S_vector(0, 5, 0));
  EXPECT_FALSE(C_race_camera().SetFrame(nullptr));
  EXPECT_EQ(rc.record.frame, rc.GetFrame());
  EXPECT_FLOAT_EQ(rc.record.param_a, 70.0f);
  EXPECT_FLOAT_EQ(rc.record.param_c, 1.0f);
  LoadChunk(rc, 20);  // short: the defaults stay
  EXPECT_FLOAT_EQ(rc.record.param_a, 70.0f);
  EXPECT_EQ(rc.record.last_segment, 0);
  LoadChunk(rc, kRaceCameraRecordSize);
  EXPECT_FLOAT_EQ(rc.record.param_a, 55.0f);
  EXPECT_FLOAT_EQ(rc.record.param_b, 60.0f);
  EXPECT_FLOAT_EQ(rc.record.param_c, 0.5f);
  EXPECT_EQ(rc.record.first_segment, 4);
  EXPECT_EQ(rc.record.last_segment, 9);
  EXPECT_EQ(rc.record.frame, rc.GetFrame());
  // Written back: the same words, the frame as 0.
  C_chunk_file out;
  ASSERT_TRUE(out.Open("race_cam_out.bin", true));
  EXPECT_TRUE(rc.SaveToChunk(&out));
  out.Close();
  const std::string written = data_.Read("race_cam_out.bin");
  ASSERT_EQ(written.size(), kRaceCameraRecordSize);
  EXPECT_EQ(std::memcmp(written.data(), "\0\0\0\0", 4), 0);
  // A copy takes the record but keeps its own frame.
  C_race_camera& other = Camera(S_vector(9, 5, 0));
  other.CopyFrom(&rc);
  EXPECT_EQ(other.record.last_segment, 9);
  EXPECT_EQ(other.record.frame, other.GetFrame());
}

TEST_F(RaceCamera, ACameraCoversTheSegmentsAboveItsFirstUpToItsLast) {
  S_race_camera_record r;
  r.first_segment = 3;
  r.last_segment = 7;
  const struct {
    int32_t segment;
    bool covered;
  } cases[] = {{3, false}, {4, true}, {7, true}, {8, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(r.Covers(c.segment), c.covered) << c.segment;
  r.first_segment = -1;
  r.last_segment = 0;
  EXPECT_TRUE(r.Covers(0));
  EXPECT_FALSE(r.Covers(-1));
}

TEST_F(RaceCamera, TheRaceSetUpGivesEachCameraTheStretchOfItsNearestCameraPoint) {
  // Registered only while racing, once however often its game init runs.
  C_race_camera& a = Camera(OnCircle(NodeAngle(4) + kPi / kSegments, 8.0f, 5.0f));
  C_race_camera& b = Camera(OnCircle(NodeAngle(15) + kPi / kSegments, 8.0f, 5.0f));
  C_race_camera& c = Camera(OnCircle(NodeAngle(0) + kPi / kSegments, 8.0f, 5.0f));
  for (C_race_camera* rc : {&a, &b, &c}) {
    rc->GameInit();
    rc->GameInit();
  }
  EXPECT_EQ(mission->GetCamera()->race.cameras.size(), 3u);
  EXPECT_EQ(a.GetMode(), kModeHeld);
  EXPECT_EQ(a.transient, 1);
  StartRace(kRaceModePractice, 0, {4, 15, 0});
  // The points between segments 4 and 5, 15 and 0 (across the line), 0 and 1.
  EXPECT_EQ(std::pair(a.record.first_segment, a.record.last_segment), std::pair(4, 5));
  EXPECT_EQ(std::pair(b.record.first_segment, b.record.last_segment), std::pair(-1, 0));
  EXPECT_EQ(std::pair(c.record.first_segment, c.record.last_segment), std::pair(0, 1));
}

TEST_F(RaceCamera, TheSpectatorViewCyclesThroughTheField) {
  StartRace(kRaceModeRace, 2);
  C_game_camera& cam = *mission->GetCamera();
  race().WatchRacer(1);
  EXPECT_EQ(race().watched_racer, 1u);
  EXPECT_EQ(race().watch_period, kWatchRacerMs);
  EXPECT_EQ(cam.links.car, race().racers[1]->car);
  EXPECT_EQ(cam.GetMode(), kCamRace);
  race().WatchRacer(3);  // one past the last: the first
  EXPECT_EQ(race().watched_racer, 0u);
  race().racers[1]->retired = 1;
  race().countdown_period = 1u << 30;  // the field stays on the grid, in its order
  // The update moves on after the period: 10 s on a racer, 1 s on a retiree.
  for (int i = 0; i < 101; ++i) race().Update(100);
  EXPECT_EQ(race().watched_racer, 1u);
  EXPECT_EQ(race().watch_period, kWatchRetiredMs);
  for (int i = 0; i < 11; ++i) race().Update(100);
  EXPECT_EQ(race().watched_racer, 2u);
}

}  // namespace
}  // namespace race_test
