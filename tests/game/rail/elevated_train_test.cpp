// The elevated train on rail nodes built by the test: it brakes to stand at
// a stop node for 10 s, tells the script at the end of its track and
// switches off, stops behind another elevated train, takes the other branch
// when a turnout is switched, and its save block reads bounded.
#include "game/rail/elevated_train.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/objects/detector.h"
#include "game/rail/turnout.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/rail/rail_fixture.h"

namespace {

class ElevatedTrainTest : public RailwayTest {
protected:
  // Trains meet through the collision world's grid, which comes with a tree.
  void SetUp() override {
    RailwayTest::SetUp();
    Floor();
  }
  void TearDown() override {
    for (C_elevated_train* t : elevated_) {
      t->GameDone();
      t->Release();
    }
    RailwayTest::TearDown();
  }
  C_elevated_train* Elevated(const S_vector& at, const S_vector& facing) {
    Y3D_frame* car = AddFrame(Y3DFRAME_MODEL, ("elevated" + std::to_string(elevated_.size())).c_str());
    Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "body", car);
    body->box.min = S_vector(-1.2f, 0, -4.7f);
    body->box.max = S_vector(1.2f, 3, 4.7f);
    Y3D_frame* wheel = AddFrame(Y3DFRAME_DUMMY, "car.Kolo_1", car);
    wheel->box.min = S_vector(-0.4f, 0, -0.4f);
    wheel->box.max = S_vector(0.4f, 0.8f, 0.4f);
    SetFramePos(car, at);
    car->SetDir(facing, 0.0f);
    car->Update();
    auto* t = new C_elevated_train;
    EXPECT_TRUE(t->SetFrame(car));
    t->GameInit();
    elevated_.push_back(t);
    return t;
  }
  void Frames(C_elevated_train* t, int32_t n, int32_t dt = 20) {
    for (int32_t i = 0; i < n; ++i) {
      t->Update(dt);
      t->UpdateLate(dt);
    }
  }
  std::vector<C_elevated_train*> elevated_;
};

// From the start it reaches its speed, brakes by √(2 a S) to stand at the
// stop node, stands 10 s and drives on; its wheels turn while it moves.
TEST_F(ElevatedTrainTest, ItStandsTenSecondsAtAStopAndDrivesOn) {
  std::vector<int32_t> n = Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 20), 10));
  Graph()->GetNodes()[n[4]].flags |= kRailStopBit;
  C_elevated_train* t = Elevated(S_vector(0, 0, 17.4f), S_vector(0, 0, 1));
  ASSERT_EQ(t->wheels.size(), 1u);
  EXPECT_FLOAT_EQ(t->inv_wheel_radius, 2.5f);
  Frames(t, 1);
  EXPECT_EQ(t->front_point, S_vector(0, 0, 20)) << "placed on the nearest node";
  int32_t frames = 0;
  while (!t->at_stop && frames < 3000) {
    Frames(t, 1);
    ++frames;
    const float s = t->DistanceToNextStop();
    if (s > 0.1f && s < 2.0f) {
      EXPECT_NEAR(t->target_speed, std::sqrt(2.0f * 0.5f * s), 1e-3f) << s;
    }
  }
  ASSERT_TRUE(t->at_stop);
  EXPECT_NEAR(t->front_point.z, 80.0f, 0.15f);
  const S_vector held = t->pos;
  Frames(t, 500);  // 10000 ms
  EXPECT_TRUE(t->at_stop);
  Frames(t, 1);
  EXPECT_FALSE(t->at_stop) << "the frame past 10000 ms departs";
  Frames(t, 100);
  EXPECT_GT(t->pos.z, held.z);
  EXPECT_EQ(t->GetMode(), kModeActive);
}

// At the last node of a dead end it sends its event and is switched off;
// the event program hears it once while inside its handler.
TEST_F(ElevatedTrainTest, ADeadEndSendsTheEventAndSwitchesOff) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 10), 4));
  C_detector detector;
  detector.program.SetText("WAIT 100000\nEND\nEVENT 5\nWAIT 100000\nRETURN");
  detector.program.Compile();
  C_elevated_train* t = Elevated(S_vector(0, 0, 7.4f), S_vector(0, 0, 1));
  t->SetWagonEvent(&detector.program, 5);
  Frames(t, 1);
  int32_t frames = 0;
  while (t->GetMode() != kModeHeld && frames < 3000) {
    Frames(t, 1);
    ++frames;
  }
  EXPECT_EQ(t->GetMode(), kModeHeld);
  EXPECT_NEAR(t->front_point.z, 30.0f, 0.2f);
  EXPECT_TRUE(detector.program.IsInEvent());
  EXPECT_EQ(t->GetLastNode(), Graph()->GetNodes()[3].id);
  t->UnlockMode();
  t->SetWagonEvent(nullptr, 0);
}

// Two on one track: the rear one stops short of the front one and waits
// while it stands; it drives on when the front one runs and finishes when
// the front one is switched off.
TEST_F(ElevatedTrainTest, TheRearTrainWaitsBehindTheFrontOne) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 10), 20));
  C_elevated_train* front = Elevated(S_vector(0, 0, 47.4f), S_vector(0, 0, 1));
  C_elevated_train* rear = Elevated(S_vector(0, 0, 17.4f), S_vector(0, 0, 1));
  front->SetMode(kModeIdle);
  Frames(front, 1);
  int32_t frames = 0;
  while (!rear->waiting_for && frames < 3000) {
    Frames(rear, 1);
    ++frames;
  }
  ASSERT_EQ(rear->waiting_for, front);
  EXPECT_LT(rear->front_point.z, front->rear_point.z);
  const S_vector held = rear->front_point;
  Frames(rear, 50);
  EXPECT_EQ(rear->front_point, held) << "waits while the front one's word is 1";
  front->SetMode(kModeActive);
  Frames(rear, 1);
  EXPECT_EQ(rear->waiting_for, nullptr);
  rear->waiting_for = front;
  front->SetMode(kModeHeld);
  Frames(rear, 1);
  EXPECT_EQ(rear->GetMode(), kModeHeld) << "finished behind a switched-off train";
  front->UnlockMode();
  rear->UnlockMode();
}

// A turnout switched while the train approaches sends it down the other
// branch: its plan is made again at once.
TEST_F(ElevatedTrainTest, ASwitchedTurnoutSendsItDownTheOtherBranch) {
  for (bool toggle : {false, true}) {
    Graph()->Clear();
    std::vector<int32_t> n = Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 10), 4));
    const int32_t left = AddNode(S_vector(-3, 0, 40)), right = AddNode(S_vector(3, 0, 40));
    S_walk_node* nodes = Graph()->GetNodes();
    nodes[n[3]].id = 123;
    nodes[left].id = 124;
    nodes[right].id = 125;
    auto* turnout = new C_turnout;
    turnout->SetFrame(AddFrame(Y3DFRAME_DUMMY, "lever"));
    turnout->GameInit();
    C_elevated_train* t = Elevated(S_vector(0, 0, 7.4f), S_vector(0, 0, 1));
    Frames(t, 3);
    if (toggle) {
      turnout->Toggle();
      for (int i = 0; i < 13; ++i) turnout->Update(20);
    }
    for (int i = 0; i < 4000 && t->GetMode() != kModeHeld; ++i) Frames(t, 1);
    EXPECT_EQ(t->GetMode(), kModeHeld) << "at the branch's dead end";
    EXPECT_EQ(t->route.front(), toggle ? right : left) << toggle;
    t->UnlockMode();
    turnout->GameDone();
    turnout->Release();
    std::erase(elevated_, t);
    t->GameDone();
    t->Release();
  }
}

// The save block round-trips; another version, a cut list or a node that
// the graph lacks fails.
TEST_F(ElevatedTrainTest, TheSaveBlockRoundTripsAndRefusesWhatItCannotUse) {
  Track(Line(S_vector(0, 0, 0), S_vector(0, 0, 10), 10));
  C_elevated_train* t = Elevated(S_vector(0, 0, 17.4f), S_vector(0, 0, 1));
  Frames(t, 200);
  ByteWriter out;
  ASSERT_TRUE(t->SaveToBuffer(out));
  EXPECT_EQ(out.Size(), static_cast<size_t>(t->GetSaveSize()));
  C_elevated_train* u = Elevated(S_vector(0, 0, 80), S_vector(0, 0, 1));
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(u->LoadFromBuffer(in));
  EXPECT_EQ(u->route, t->route);
  EXPECT_EQ(u->plan, t->plan);
  EXPECT_EQ(u->front_point, t->front_point);
  EXPECT_FLOAT_EQ(u->speed, t->speed);
  ByteWriter again;
  ASSERT_TRUE(u->SaveToBuffer(again));
  EXPECT_EQ(again.Data().size(), out.Data().size());

  const size_t blob = out.Size() - (kElevatedSaveFixedSize + 4 * (t->plan.size() + t->route.size()));
  std::vector<uint8_t> bad = out.Data();
  bad[blob] = 2;
  ByteReader wrong(bad.data(), bad.size());
  EXPECT_FALSE(u->LoadFromBuffer(wrong));
  ByteReader cut(out.Data().data(), out.Size() - 2);
  EXPECT_FALSE(u->LoadFromBuffer(cut));
  std::vector<uint8_t> far = out.Data();
  far[far.size() - 2] = 0x7f;
  ByteReader missing(far.data(), far.size());
  EXPECT_FALSE(u->LoadFromBuffer(missing));
}

}  // namespace
