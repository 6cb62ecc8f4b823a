// Crates of the scene: one knocked along the floor slides and sleeps flat,
// people push with a bounded force, a crate stacked on another wakes with
// it, the overlap test of two crates, and the parameter chunk.
#include <gtest/gtest.h>

#include <cmath>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/objects/box.h"
#include "platform/bytes.h"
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
