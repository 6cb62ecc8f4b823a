// Detectors running their programs frame by frame: counting the people of
// their kinds around them, waiting to be used from their sector (or from
// anywhere, but from their sector again after a load), waiting for a shot on
// their "DYNB" boxes or their whole frame, hit events while their boxes are
// on, and stopping as a store of commands.
#include <gtest/gtest.h>

#include <memory>

#include "game/human/human.h"
#include "game/objects/detector.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/people_index.h"
#include "platform/bytes.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using objects_test::FloorTest;

class DetectorTest : public FloorTest {
protected:
  void TearDown() override {
    for (auto& h : people) {
      std::erase(mission->active_actors, h.get());
      h->frame = nullptr;  // the scene keeps it
    }
    people.clear();
    detectors.clear();
    FloorTest::TearDown();
  }
  // A detector on a dummy 2 m cube at the point, its program from the text.
  C_detector& Detector(const char* text, const S_vector& at = S_vector(0, 0, 0)) {
    detectors.push_back(std::make_unique<C_detector>());
    C_detector& d = *detectors.back();
    EXPECT_TRUE(d.SetFrame(Crate("detector", at, S_vector(1, 1, 1))));
    d.program.SetText(text);
    d.GameInit();
    return d;
  }
  // A person of that type and class at the point, in the mission's tick list
  // when listed.
  C_human& Person(int32_t type, int32_t kind, const S_vector& at, bool listed = true) {
    people.push_back(std::make_unique<C_human>());
    C_human& h = *people.back();
    h.type = type;
    h.human_class = kind;
    h.frame = Crate("person", at, S_vector(0.3f, 1, 0.3f));
    if (listed) mission->active_actors.push_back(&h);
    return h;
  }
  // Frames of 10 ms while the detector runs; how many ran.
  static int Frames(C_detector& d, int n) { return Run(d, 10, n); }
  // Whether a shot along the segment meets the detector.
  bool ShotMeets(C_detector& d, const S_vector& from, const S_vector& along) {
    S_vector hit, normal;
    void* element = World().TestLine(&from, &along, &hit, &normal, 0, 0);
    return element && CollHitIsVolume(element) &&
           static_cast<S_coll_volume*>(element)->owner == &d;
  }
  // The use codes offered at the point to a query of that filter.
  std::vector<uint32_t> Offered(const S_vector& at, uintptr_t filter) {
    std::vector<S_use_payload> out;
    mission->use_areas.Collect(at, nullptr, out, filter);
    std::vector<uint32_t> codes;
    for (const S_use_payload& p : out) codes.push_back(p.Id());
    return codes;
  }
  uintptr_t Sector() { return reinterpret_cast<uintptr_t>(scene->GetPrimarySector()); }

  std::vector<std::unique_ptr<C_human>> people;
  std::vector<std::unique_ptr<C_detector>> detectors;
};

TEST_F(DetectorTest, InRangeCountsTickedPlayersAndEnemiesOfItsKindsUpToTheRadius) {
  Person(kActorPlayer, 1, S_vector(5, 0, 0));    // exactly at the radius
  Person(kActorEnemy, 4, S_vector(0, 0, -3));    // a police kind
  Person(kActorEnemy, 128, S_vector(1, 0, 0));   // no kind in the mask
  Person(kActorEnemy, 4, S_vector(0, 0, 5.1f));  // beyond
  Person(kActorHuman, 4, S_vector(0, 0, 1));     // neither player nor enemy
  Person(kActorEnemy, 4, S_vector(2, 0, 0), false);  // not ticked
  struct S_case {
    uint32_t mask;
    float count;
  } cases[] = {{1 | 4, 2.0f}, {4, 1.0f}, {128, 1.0f}, {0, 0.0f}};
  for (const S_case& c : cases) {
    C_detector& d = Detector("DIM_FLT 1\nLET flt[0] = 9\nDETECTOR_INRANGE 0, 5\nEND");
    d.kind_mask = c.mask;
    EXPECT_EQ(Frames(d, 3), 3);
    EXPECT_EQ(d.program.flt[0], c.count) << c.mask;
    d.GameDone();
  }
}

// The question reads the people filed near the detector; its count is the
// walk over the whole tick list's, exactly at the radius too, as people move
// by their ticks (a cell and more at once), are carried a little without a
// tick, come and go, lose their frame, and stand elsewhere after a load.
TEST_F(DetectorTest, InRangeCountsAsAWalkOverTheWholeTickListWould) {
  C_detector& d = Detector("END", S_vector(2, 0, 2));
  d.kind_mask = 1 | 4;
  const auto walk = [&](float radius) {
    const S_vector at = d.GetFrame()->GetWorldPos();
    int32_t n = 0;
    const std::vector<C_actor*>& list = mission->active_actors;
    for (size_t i = list.size(); i-- > 0;) {
      const C_actor* a = list[i];
      if (!a || (a->type != kActorPlayer && a->type != kActorEnemy) || !a->GetFrame()) continue;
      if ((static_cast<uint32_t>(static_cast<const C_human*>(a)->human_class) & d.kind_mask) == 0)
        continue;
      if ((a->GetFrame()->GetWorldPos() - at).LengthSquared() <= radius * radius) ++n;
    }
    return n;
  };
  const auto move = [&](C_human& h, const S_vector& to, bool ticks) {
    SetFramePos(h.GetFrame(), to);
    h.GetFrame()->Update();
    if (ticks) g_game->NoteActorMoved(&h);
  };
  const auto same = [&](const char* when) {
    for (float radius : {0.0f, 3.0f, 5.0f, -5.0f, 20.0f, 100.0f, 1.0e6f})
      EXPECT_EQ(d.CountInRange(radius), walk(radius)) << when << ", radius " << radius;
  };
  C_human& player = Person(kActorPlayer, 1, S_vector(7, 0, 2));  // 5 m east
  C_human& a = Person(kActorEnemy, 4, S_vector(5, 0, 6));        // 3 and 4: 5 m
  C_human& far = Person(kActorEnemy, 4, S_vector(40, 0, 2));
  C_human& away = Person(kActorEnemy, 4, S_vector(300, 0, 300));
  Person(kActorEnemy, 128, S_vector(2, 0, 3));  // no kind in the mask
  Person(kActorHuman, 4, S_vector(2, 0, 1));    // neither player nor enemy
  EXPECT_EQ(d.CountInRange(5.0f), 2);
  same("at the start");

  mission->time_ms += 16;
  move(far, S_vector(2, 0, -2), true);  // 38 m in one tick
  move(a, S_vector(5, 0, 6.5f), true);
  EXPECT_EQ(d.CountInRange(5.0f), 2);
  same("after the ticks");

  mission->time_ms += 16;
  move(player, S_vector(4, 0, 2), false);  // carried 3 m by a car that ticked later
  same("carried");

  C_human& late = Person(kActorEnemy, 4, S_vector(3, 0, 3));  // comes into the list
  same("one more");
  std::erase(mission->active_actors, &a);  // goes out of it, forgotten
  mission->people_index->Forget(&a);
  same("one less");
  late.frame = nullptr;
  same("a frame lost");

  // A loaded game puts people elsewhere before any of them ticks.
  mission->time_ms += 10000;
  move(player, S_vector(60, 0, 60), false);
  move(away, S_vector(3, 0, 2), false);
  EXPECT_EQ(d.CountInRange(5.0f), 2);
  same("after a load");
  d.GameDone();
}

TEST_F(DetectorTest, AWaitForUseIsOfferedInItsSectorAndTheProgramGoesOnWhenUsed) {
  struct S_case {
    const char* text;
    uintptr_t filter;  // 1: the sector
  } cases[] = {{"DETECTOR_WAITFORUSE 7, 0", 1}, {"DETECTOR_WAITFORUSE 7, 1", 0}};
  for (const S_case& c : cases) {
    const std::string text = std::string("DIM_FLT 1\n") + c.text + "\nLET flt[0] = 1\nEND";
    C_detector& d = Detector(text.c_str(), S_vector(3, 0, 3));
    d.Use();  // nothing waits yet
    EXPECT_EQ(Frames(d, 10), 2);
    EXPECT_EQ(d.GetMode(), kModeIdle);
    const S_vector near(3.5f, 0, 3.5f);
    const uintptr_t filter = c.filter ? Sector() : 0;
    EXPECT_EQ(d.use_area.filter, filter);
    EXPECT_EQ(Offered(near, Sector()), std::vector<uint32_t>{7});
    EXPECT_EQ(Offered(near, 12345).size(), c.filter ? 0u : 1u);
    EXPECT_TRUE(Offered(S_vector(6, 0, 3), Sector()).empty());  // out of reach

    // Saved while waiting and loaded again: only from the sector.
    ByteWriter w;
    ASSERT_TRUE(d.SaveToBuffer(w));
    EXPECT_EQ(static_cast<int32_t>(w.Size()), d.GetSaveSize());
    ByteReader r(w.Data());
    ASSERT_TRUE(d.LoadFromBuffer(r));
    EXPECT_EQ(d.use_area.filter, Sector());
    EXPECT_EQ(Offered(near, Sector()), std::vector<uint32_t>{7});

    d.Use();
    EXPECT_TRUE(Offered(near, Sector()).empty());
    EXPECT_EQ(d.GetMode(), kModeActive);
    Frames(d, 10);
    EXPECT_EQ(d.program.flt[0], 1.0f);
    EXPECT_EQ(d.GetMode(), kModeHeld);  // the program ended
    d.GameDone();
  }
}

TEST_F(DetectorTest, AWaitForHitMakesABoxPerDynbFrameOrOneRoundTheFrame) {
  for (int dynb : {2, 0}) {
    C_detector& d = Detector("DIM_FLT 1\nDETECTOR_WAITFORHIT\nLET flt[0] = 1\nEND");
    for (int i = 0; i < dynb; ++i) {
      Y3D_frame* box = AddFrame(Y3DFRAME_DUMMY, "hitbox", d.GetFrame());
      box->SetUserText("DYNB target");
      box->box.min = S_vector(-0.2f, 0, -0.2f);
      box->box.max = S_vector(0.2f, 0.4f, 0.2f);
      SetFramePos(box, S_vector(i * 0.8f - 0.4f, 0.5f, 0));
      box->Update();
    }
    Y3D_frame* other = AddFrame(Y3DFRAME_DUMMY, "not_a_box", d.GetFrame());
    other->SetUserText("DYN");
    EXPECT_EQ(Frames(d, 10), 2);
    EXPECT_EQ(d.GetMode(), kModeIdle);
    ASSERT_EQ(d.HitVolumeCount(), dynb ? 2u : 1u);
    EXPECT_EQ(d.hit_boxes[0]->volume.kind_bits, dynb ? kDetectorBoxKind : kDetectorFrameBoxKind);
    // A shot through the middle meets the frame's box only; one through a
    // "DYNB" box meets it.
    EXPECT_EQ(ShotMeets(d, S_vector(0, 0.5f, -5), S_vector(0, 0, 10)), dynb == 0);
    EXPECT_TRUE(ShotMeets(d, S_vector(-0.4f, 0.7f, -5), S_vector(0, 0, 10)));

    EXPECT_TRUE(d.Hit(kHitBullet, nullptr, nullptr, nullptr, 10, nullptr, 0, d.GetFrame()));
    EXPECT_EQ(d.HitVolumeCount(), 0u);
    EXPECT_FALSE(ShotMeets(d, S_vector(-0.4f, 0.7f, -5), S_vector(0, 0, 10)));
    Frames(d, 10);
    EXPECT_EQ(d.program.flt[0], 1.0f);
    // Nothing waits and no box is on: the shot is not taken.
    EXPECT_FALSE(d.Hit(kHitBullet, nullptr, nullptr, nullptr, 10, nullptr, 0, d.GetFrame()));
    d.GameDone();
  }
}

TEST_F(DetectorTest, WhileItsBoxesAreOnEveryHitIsAnEventAndNothingWaits) {
  C_detector& d = Detector(
      "DIM_FLT 2\nDETECTOR_CREATEDYNCOLL\nDETECTOR_WAITFORHIT\nLET flt[1] = 1\nWAIT 50\n"
      "DETECTOR_ERASEDYNCOLL\nWAIT 100000\nEND\n"
      "EVENT 60005\nLET flt[0] = flt[0] + 1\nRETURN");
  Frames(d, 4);
  EXPECT_EQ(d.program.flt[1], 1.0f);  // WAITFORHIT went straight on
  ASSERT_EQ(d.HitVolumeCount(), 1u);
  EXPECT_TRUE(ShotMeets(d, S_vector(0, 1, -5), S_vector(0, 0, 10)));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(d.Hit(kHitBullet, nullptr, nullptr, nullptr, 10, nullptr, 0, d.GetFrame()));
    Frames(d, 3);
  }
  EXPECT_EQ(d.program.flt[0], 2.0f);
  // The boxes follow the frame.
  SetFramePos(d.GetFrame(), S_vector(10, 0, 0));
  d.GetFrame()->Update();
  d.UpdateLate(10);
  EXPECT_TRUE(ShotMeets(d, S_vector(10, 1, -5), S_vector(0, 0, 10)));
  Frames(d, 10);
  EXPECT_EQ(d.HitVolumeCount(), 0u);
  EXPECT_FALSE(d.Hit(kHitBullet, nullptr, nullptr, nullptr, 10, nullptr, 0, d.GetFrame()));
  d.GameDone();
}

TEST_F(DetectorTest, AStoreStopsAtTopLevelAndAnEmptyOneIsLeftOutOfSavesUntilSignalled) {
  C_detector& store = Detector("PROGRAM_STORAGE\nLABEL shared\nEND");
  EXPECT_FALSE(store.IsTransient());
  EXPECT_EQ(Frames(store, 5), 1);
  EXPECT_EQ(store.GetMode(), kModeHeld);
  EXPECT_EQ(store.program.pc, 0u);

  C_detector& empty = Detector("");
  EXPECT_TRUE(empty.IsTransient());
  C_program setter;
  setter.DimAct(1);
  setter.SetAct(0, &empty);
  setter.CompileText("DETECTOR_SETSIGNAL 0, 1\nEND");
  setter.Restart();
  EXPECT_TRUE(empty.GetSignal());
  EXPECT_FALSE(empty.IsTransient());
  store.GameDone();
  empty.GameDone();
}

TEST_F(DetectorTest, ASavedWaitForAHitComesBackAndAnotherVersionIsRefused) {
  C_detector& d = Detector("DIM_FLT 1\nDETECTOR_WAITFORHIT\nLET flt[0] = 1\nEND");
  d.kind_mask = 5;
  Frames(d, 10);
  ByteWriter w;
  ASSERT_TRUE(d.SaveToBuffer(w));
  d.GameDone();
  d.GameInit();
  ByteReader r(w.Data());
  ASSERT_TRUE(d.LoadFromBuffer(r));
  EXPECT_EQ(d.kind_mask, 5u);
  EXPECT_EQ(d.GetMode(), kModeIdle);
  EXPECT_TRUE(ShotMeets(d, S_vector(0, 1, -5), S_vector(0, 0, 10)));
  EXPECT_TRUE(d.Hit(kHitBullet, nullptr, nullptr, nullptr, 10, nullptr, 0, d.GetFrame()));
  Frames(d, 10);
  EXPECT_EQ(d.program.flt[0], 1.0f);

  std::vector<uint8_t> bad = w.Data();
  bad[bad.size() - kDetectorBlobSize] = 2;
  ByteReader rb(bad);
  EXPECT_FALSE(d.LoadFromBuffer(rb));
  EXPECT_EQ(d.HitVolumeCount(), 0u);
  std::vector<uint8_t> cut(w.Data().begin(), w.Data().end() - 4);
  ByteReader rc(cut);
  EXPECT_FALSE(d.LoadFromBuffer(rc));
  d.GameDone();
}

}  // namespace
