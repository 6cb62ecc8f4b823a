// Crates of the scene: one knocked along the floor slides and sleeps flat,
// people push with a bounded force, a crate stacked on another wakes with
// it, a barrel on its side rolls, a recorded crate replays its slide, the
// overlap test of two crates, and the parameter chunk.
#include <gtest/gtest.h>

#include <cmath>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/objects/box.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "platform/bytes.h"
#include "platform/plain_files.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using objects_test::FloorTest;

class Box : public FloorTest {
protected:
  C_box& Place(const S_vector& at, const S_vector& h = S_vector(0.5f, 0.5f, 0.5f),
               float yaw = 0.0f) {
    Y3D_frame* m = CrateModel("crate", at, h);
    SetFrameRot(m, S_quat::Make(S_vector(0, 1, 0), yaw));
    m->Update();
    auto* box = new C_box;
    EXPECT_TRUE(box->SetFrame(m));
    mission->AddActor(box);
    placed_.push_back(box);
    return *box;
  }
  // A barrel (a cylinder along its model's Y axis) lying on its side along z.
  C_box& PlaceBarrel(const S_vector& at, float rolling) {
    Y3D_frame* m = CrateModel("barrel", at, S_vector(0.3f, 0.45f, 0.3f));
    SetFrameRot(m, S_quat::Make(S_vector(1, 0, 0), kMathPi * 0.5f));
    m->Update();
    auto* box = new C_box;
    EXPECT_TRUE(box->SetFrame(m));
    box->params.cylinder = 1;
    box->params.rolling_coefficient = rolling;
    box->ComputeMass();
    mission->AddActor(box);
    placed_.push_back(box);
    return *box;
  }
  // Frames of 33 ms until the box sleeps; the frames run.
  static int Settle(C_box& box, int limit = 600) {
    int frames = 0;
    while (box.GetMode() == kModeActive && frames < limit) {
      box.Update(33);
      ++frames;
    }
    return frames;
  }
  // The scene pose back and the frames' actor cells freed, as the mission's end does.
  void TearDown() override {
    for (C_box* b : placed_) b->GameDone();
    FloorTest::TearDown();
  }
  std::vector<C_box*> placed_;
  // Opens a file holding one chunk with the bytes and enters it.
  void OpenChunk(C_chunk_file& f, const std::vector<uint8_t>& contents) {
    C_chunk_writer w;
    w.Chunk(0x0020, contents);
    const std::vector<uint8_t> bytes = w.Take();
    data_.Write("objs/box.bin",
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(f.Open("objs\\box.bin"));
    ASSERT_TRUE(f.ReadChunk());
  }
};

TEST_F(Box, ACrateStartsAsleepAndOneKnockedAlongSlidesAndSleepsFlat) {
  C_box& box = Place(S_vector(0, 0.5f, 0));
  EXPECT_FALSE(box.IsAwake());
  EXPECT_NEAR(box.mass, 50.0f, 1e-3f);  // 1 m^3 at the default density
  box.Update(33);
  EXPECT_EQ(box.GetMode(), kModeIdle);
  // A shove of 4 m/s along x (the caller passes the impulse; restitution adds 0.6).
  box.OnContact(&box, box.Current().position, S_vector(125, 0, 0), S_vector(1, 0, 0), 0, 0);
  ASSERT_TRUE(box.IsAwake());
  EXPECT_NEAR(box.Current().velocity.x, 4.0f, 1e-4f);
  int frames = 0;
  while (box.GetMode() == kModeActive && frames < 400) {
    box.Update(33);
    ++frames;
  }
  EXPECT_EQ(box.GetMode(), kModeIdle);
  const S_vector at = box.GetFrame()->GetWorldPos();
  EXPECT_GT(at.x, 0.5f);             // it moved
  EXPECT_LT(at.x, 10.0f);            // and friction stopped it
  EXPECT_NEAR(at.y, 0.5f, 0.05f);    // on its face
  const float tilt = box.GetFrame()->GetWorldMatrix().GetRow(1).AngleTo(S_vector(0, 1, 0));
  EXPECT_LT(tilt, 0.1257f);
}

TEST_F(Box, ACrateDroppedOnTheFloorLandsAndSleeps) {
  C_box& box = Place(S_vector(0, 2.0f, 0));
  box.ApplyForce(box.Current().position, S_vector(0, -1, 0));
  int frames = 0;
  while (box.GetMode() == kModeActive && frames < 400) {
    box.Update(33);
    ++frames;
  }
  EXPECT_EQ(box.GetMode(), kModeIdle);
  EXPECT_NEAR(box.GetFrame()->GetWorldPos().y, 0.5f, 0.05f);
}

TEST_F(Box, APersonPushesWithAtMost100AndNotAtAllOnceTheCrateRunsAway) {
  struct Case {
    float crate_speed;  // along the push
    float force;
  };
  // 50 kg: (5 - s) * 1250 is capped at 100 until the crate runs at 5 m/s.
  const Case cases[] = {{0.0f, 100.0f}, {4.95f, 62.5f}, {5.0f, 0.0f}, {8.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crate_speed);
    C_box& box = Place(S_vector(0, 0.5f, 0));
    C_actor person;
    person.type = kActorPlayer;
    const_cast<S_box_state&>(box.Current()).velocity = S_vector(c.crate_speed, 0, 0);
    box.OnContact(&person, S_vector(-0.5f, 0.5f, 0), S_vector(2, 0, 0), S_vector(1, 0, 0), 0, 0);
    EXPECT_NEAR(box.force_acc.x, c.force, 1e-3f);
    EXPECT_TRUE(box.IsAwake());
  }
}

TEST_F(Box, ACrateStackedOnAnotherWakesWithIt) {
  C_box& below = Place(S_vector(0, 0.5f, 0));
  C_box& above = Place(S_vector(0, 1.5f, 0));
  above.ApplyForce(above.Current().position, S_vector(0, -1, 0));
  for (int i = 0; i < 300 && above.GetMode() == kModeActive; ++i) above.Update(33);
  ASSERT_FALSE(above.IsAwake());
  ASSERT_EQ(below.dependant_count, 1);
  EXPECT_EQ(below.dependants[0], &above);
  const S_vector side(0.5f, 0.5f, 0);
  below.Hit(kHitBullet, nullptr, &side, &side, 10.0f, nullptr, 0, nullptr);
  EXPECT_TRUE(below.IsAwake());
  EXPECT_TRUE(above.IsAwake());
  EXPECT_EQ(above.GetMode(), kModeActive);
  EXPECT_EQ(below.dependant_count, 0);
}

TEST_F(Box, ABarrelOnItsSideRollsAndItsRollingResistanceStopsIt) {
  struct Case {
    float rolling;
    float min_x, max_x;  // where it comes to rest after a 3 m/s shove
  };
  // 2.5 cm over a 0.3 m radius brakes at about 0.8 m/s^2; 25 cm ten times harder.
  const Case cases[] = {{2.5f, 1.5f, 12.0f}, {25.0f, 0.2f, 1.5f}};
  float rest_x[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.rolling);
    C_box& barrel = PlaceBarrel(S_vector(0, 0.3f, 10.0f * i), c.rolling);
    const float m = barrel.mass;
    barrel.ApplyImpulse(barrel.Current().position, S_vector(3.0f * m / 1.6f, 0, 0));
    float spin = 0.0f;
    for (int f = 0; f < 15; ++f) barrel.Update(33);
    // It turns about its own axis (world z) as it goes: rolling, not sliding.
    spin = barrel.Current().angular_velocity.z;
    EXPECT_LT(spin, -0.5f);
    EXPECT_LT(std::fabs(barrel.Current().angular_velocity.x), 0.2f);
    Settle(barrel);
    EXPECT_EQ(barrel.GetMode(), kModeIdle);
    const S_vector at = barrel.GetFrame()->GetWorldPos();
    rest_x[i] = at.x;
    EXPECT_GT(at.x, c.min_x);
    EXPECT_LT(at.x, c.max_x);
    EXPECT_NEAR(at.y, 0.3f, 0.05f);  // still lying on its side
    EXPECT_NEAR(std::fabs(barrel.GetFrame()->GetWorldMatrix().GetRow(1).y), 0.0f, 0.15f);
  }
  EXPECT_GT(rest_x[0], rest_x[1]);
}

TEST_F(Box, ARecordedSlideIsReplayedAlongTheSamePath) {
  MemoryPlainFiles files;
  SetPlainFiles(&files);
  C_recorder& rec = g_recorder;
  C_box& box = Place(S_vector(0, 0.5f, 0));
  ASSERT_TRUE(box.RecRegister());
  ASSERT_NE(box.track, nullptr);
  rec.SetActorMode(&box, 1);
  rec.SetMode(kRecorderRecord);
  box.OnContact(&box, box.Current().position, S_vector(125, 0, 0), S_vector(1, 0, 0), 0, 0);
  std::vector<S_vector> path;
  for (int i = 0; i < 60; ++i) {
    int32_t dt = 33;
    rec.AdvanceTime(dt);
    box.Update(33);
    rec.Tick(33);
    path.push_back(box.GetFrame()->GetWorldPos());
  }
  ASSERT_GT(path.back().x, 1.0f);
  ASSERT_TRUE(rec.SaveFull("records\\box.rep"));
  rec.Unload();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(files.ReadAll("records\\box.rep", bytes));
  S_recording saved;
  ASSERT_EQ(ParseRecording(bytes, saved), E_rep_error::kNone);
  ASSERT_EQ(saved.tracks.size(), 1u);
  // Entries only where the crate moved enough: far fewer than frames.
  EXPECT_LT(saved.tracks[0].data.size() / 40u, 30u);

  SetFramePos(box.GetFrame(), S_vector(0, 0.5f, 0));
  box.GetFrame()->Update();
  // Played back as a cut-scene binds it: by its track's name.
  rec.SetTime(0);
  rec.ClearAddedActors();
  rec.AddActor(saved.tracks[0].track_name.c_str(), &box);
  rec.ApplyTracks(saved);
  for (size_t i = 0; i < path.size(); ++i) {
    int32_t dt = 33;
    rec.AdvanceTime(dt);
    box.Update(33);  // a replayed crate is not simulated
    rec.Tick(33);
    SCOPED_TRACE(i);
    EXPECT_NEAR((box.GetFrame()->GetWorldPos() - path[i]).Length(), 0.0f, 0.35f);
  }
  EXPECT_NEAR((box.GetFrame()->GetWorldPos() - path.back()).Length(), 0.0f, 0.05f);
  rec.Unload();
  SetPlainFiles(nullptr);
}

TEST_F(Box, TwoCratesOverlapOnlyWhenTheirTurnedBoxesMeet) {
  struct Case {
    S_vector at;
    float yaw;
    bool overlap;
  };
  const float diag = std::sqrt(2.0f) * 0.5f;
  const Case cases[] = {
      {{0.9f, 0.5f, 0}, 0.0f, true},
      {{1.0f, 0.5f, 0}, 0.0f, true},   // faces touching: equality passes
      {{1.1f, 0.5f, 0}, 0.0f, false},
      // Turned 45 degrees, its corner reaches 0.707 towards the first.
      {{0.5f + diag - 0.05f, 0.5f, 0}, kMathPi / 4, true},
      {{0.5f + diag + 0.05f, 0.5f, 0}, kMathPi / 4, false},
      // Beside along the edge line of a turned crate: only a cross axis separates.
      {{1.2f, 0.5f, 1.2f}, kMathPi / 4, false},
  };
  C_box& a = Place(S_vector(0, 0.5f, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    C_box& b = Place(c.at, S_vector(0.5f, 0.5f, 0.5f), c.yaw);
    EXPECT_EQ(a.OverlapsBox(&b), c.overlap);
    EXPECT_EQ(b.OverlapsBox(&a), c.overlap);
  }
}

TEST_F(Box, TheParameterChunkIsReadWhenWholeAndFixesNonPositiveValues) {
  C_box& box = Place(S_vector(0, 0.5f, 0));
  ByteWriter w;
  w.U32(17);
  w.F32(0.0f);    // density 0: 1.0
  w.F32(-1.0f);   // friction: 0.1
  w.F32(3.0f);
  w.F32(0.5f);
  w.U8(0), w.U8(0), w.U8(0), w.U8(0);
  {
    C_chunk_file f;
    OpenChunk(f, w.Data());
    ASSERT_TRUE(box.LoadFromChunk(&f));
  }
  EXPECT_EQ(box.params.density, 1.0f);
  EXPECT_EQ(box.params.friction, 0.1f);
  EXPECT_EQ(box.params.rolling_coefficient, 3.0f);
  EXPECT_NEAR(box.mass, 1.0f, 1e-5f);

  // Another version, or a chunk that ends inside the fields: refused, unchanged.
  std::vector<uint8_t> other = w.Data();
  other[0] = 16;
  std::vector<uint8_t> cut(w.Data().begin(), w.Data().begin() + 10);
  for (const auto& bytes : {other, cut}) {
    C_chunk_file f;
    OpenChunk(f, bytes);
    EXPECT_FALSE(box.LoadFromChunk(&f));
    EXPECT_EQ(box.params.rolling_coefficient, 3.0f);
  }
}

}  // namespace
