// The turnout on rail nodes built by the test: the lever swings about 250 ms
// and only then the rail at the common node goes to the other branch (the
// link out of the common node forward, the one back marked); its scene block
// keeps defaults for what a short chunk lacks; a save in mid-swing goes on
// swinging; the mission's end leaves the graph without a switch link.
#include "game/rail/turnout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/rail/rail_fixture.h"

namespace {

class TurnoutTest : public RailwayTest {
protected:
  void SetUp() override {
    RailwayTest::SetUp();
    common_ = AddNode(S_vector(0, 0, 0));
    branch1_ = AddNode(S_vector(0, 0, 10));
    branch2_ = AddNode(S_vector(3, 0, 10));
    S_walk_node* n = Graph()->GetNodes();
    n[common_].id = 123;
    n[branch1_].id = 124;
    n[branch2_].id = 125;
    rail1_ = AddFrame(Y3DFRAME_DUMMY, "rail1");
    rail2_ = AddFrame(Y3DFRAME_DUMMY, "rail2");
  }
  void TearDown() override {
    for (C_turnout* t : turnouts_) {
      t->GameDone();
      t->Release();
    }
    RailwayTest::TearDown();
  }
  C_turnout* Turnout(uint8_t branch) {
    auto* t = new C_turnout;
    t->initial_branch = branch;
    Y3D_frame* lever = AddFrame(Y3DFRAME_DUMMY, ("lever" + std::to_string(turnouts_.size())).c_str());
    SetFramePos(lever, S_vector(2, 0, 0));
    lever->SetDir(S_vector(0, 0, 1), 0.0f);
    lever->Update();
    EXPECT_TRUE(t->SetFrame(lever));
    t->GameInit();
    turnouts_.push_back(t);
    return t;
  }
  // -1 no link, 0 forward, 1 marked backward.
  int Link(int32_t a, int32_t b) const {
    for (const S_walk_link& l : Graph()->GetNodes()[a].links)
      if (l.target == b) return (l.flags & kRailBackwardLink) ? 1 : 0;
    return -1;
  }
  // The graph and the rail frames as the branch wants them.
  void ExpectSetTo(int branch, const char* what) {
    const int32_t on = branch == 1 ? branch1_ : branch2_, off = branch == 1 ? branch2_ : branch1_;
    EXPECT_EQ(Link(common_, on), 0) << what;
    EXPECT_EQ(Link(on, common_), 1) << what;
    EXPECT_EQ(Link(common_, off), -1) << what;
    EXPECT_EQ(rail1_->IsOn(), branch == 1) << what;
    EXPECT_EQ(rail2_->IsOn(), branch == 2) << what;
  }

  int32_t common_ = -1, branch1_ = -1, branch2_ = -1;
  Y3D_frame *rail1_ = nullptr, *rail2_ = nullptr;
  std::vector<C_turnout*> turnouts_;
};

// Toggled at branch 1, the lever swings for 13 frames of 20 ms (the angle
// passes -0.5 rad) before the track follows; a toggle during the swing is
// ignored; toggled back, it returns to branch 1.
TEST_F(TurnoutTest, TheTrackFollowsTheLeverWhenItsSwingEnds) {
  C_turnout* t = Turnout(0);
  ExpectSetTo(1, "at start");
  EXPECT_FLOAT_EQ(t->angle, 0.5f);
  t->Toggle();
  EXPECT_EQ(t->state, kTurnoutToBranch2);
  int frames = 0;
  while (t->state == kTurnoutToBranch2 && frames < 100) {
    t->Update(20);
    t->UpdateLate(20);
    ++frames;
    if (frames == 6) t->Toggle();  // ignored mid-swing
    if (t->state == kTurnoutToBranch2) ExpectSetTo(1, "swinging");
  }
  EXPECT_EQ(frames, 13);
  EXPECT_EQ(t->state, kTurnoutBranch2);
  EXPECT_FLOAT_EQ(t->angle, -0.5f);
  ExpectSetTo(2, "arrived");
  t->Toggle();
  for (int i = 0; i < 13; ++i) t->Update(20);
  EXPECT_EQ(t->state, kTurnoutBranch1);
  ExpectSetTo(1, "back");
}

// Either initial branch adds only its own link; the mission's end takes it
// out; missing or equal node ids leave the graph alone.
TEST_F(TurnoutTest, MissionStartAddsTheInitialBranchAndItsEndTakesItOut) {
  for (uint8_t branch : {0, 1}) {
    C_turnout* t = Turnout(branch);
    ExpectSetTo(branch == 0 ? 1 : 2, branch ? "branch 2" : "branch 1");
    EXPECT_EQ(t->state, branch == 0 ? kTurnoutBranch1 : kTurnoutBranch2);
    std::erase(turnouts_, t);
    t->GameDone();
    EXPECT_EQ(Link(common_, branch1_), -1);
    EXPECT_EQ(Link(common_, branch2_), -1);
    t->Release();
  }
  auto* bad = new C_turnout;
  bad->branch2_node_id = 124;
  bad->SetFrame(AddFrame(Y3DFRAME_DUMMY, "bad_lever"));
  bad->GameInit();
  turnouts_.push_back(bad);
  EXPECT_EQ(Link(common_, branch1_), -1);
  bad->Toggle();
  for (int i = 0; i < 13; ++i) bad->Update(20);
  EXPECT_EQ(bad->state, kTurnoutBranch2) << "the lever moves all the same";
  EXPECT_EQ(Link(common_, branch2_), -1);
}

// A block of 10 bytes keeps the default sound, nodes and names; the whole
// block is written back as read, its names cut to 31 characters.
TEST_F(TurnoutTest, TheSceneBlockReadsWhatTheChunkHolds) {
  ByteWriter block;
  block.U8(0);
  block.U8(1);
  block.F32(0.7f);
  block.F32(0.002f);
  block.S32(40);
  block.S32(7);
  block.S32(8);
  block.S32(9);
  char a[32] = "left_track", b[32];
  std::memset(b, 'x', sizeof b);  // no terminator
  block.Bytes(a, 32);
  block.Bytes(b, 32);
  ASSERT_EQ(block.Size(), kTurnoutChunkSize);
  for (size_t bytes : {size_t(10), size_t(kTurnoutChunkSize)}) {
    C_chunk_writer w;
    w.Chunk(0xAE24, std::span(block.Data().data(), bytes));
    const std::vector<uint8_t> file_bytes = w.Take();
    data_.Write("turnout.bin", std::string_view(reinterpret_cast<const char*>(file_bytes.data()),
                                                file_bytes.size()));
    C_chunk_file file;
    ASSERT_TRUE(file.Open("turnout.bin"));
    ASSERT_TRUE(file.ReadChunk());
    C_turnout t;
    EXPECT_TRUE(t.LoadFromChunk(&file));
    EXPECT_EQ(t.initial_branch, 1);
    EXPECT_FLOAT_EQ(t.swing_limit, 0.7f);
    EXPECT_FLOAT_EQ(t.swing_rate, 0.002f);
    EXPECT_EQ(t.sound_id, bytes == 10 ? 133 : 40);
    EXPECT_EQ(t.common_node_id, bytes == 10 ? 123 : 7);
    EXPECT_EQ(t.branch2_node_id, bytes == 10 ? 125 : 9);
    EXPECT_STREQ(t.rail1_name, bytes == 10 ? "rail1" : "left_track");
    EXPECT_EQ(std::strlen(t.rail2_name), bytes == 10 ? 5u : 31u);
    if (bytes == kTurnoutChunkSize) {
      std::vector<uint8_t> written = block.Data();
      written[kTurnoutChunkSize - 1] = 0;  // the name cut to fit
      EXPECT_EQ(t.ChunkBytes(), written);
    }
    file.Close();
  }
}

// Saved in mid-swing towards branch 2 and loaded into a turnout at branch
// 2, it is swinging again with the branch 1 link, and the swing goes on from
// the saved angle; another version fails.
TEST_F(TurnoutTest, ASaveInMidSwingSwingsOnAfterLoading) {
  C_turnout* t = Turnout(0);
  t->Toggle();
  for (int i = 0; i < 5; ++i) t->Update(20);
  ByteWriter out;
  ASSERT_TRUE(t->SaveToBuffer(out));
  EXPECT_EQ(out.Size(), static_cast<size_t>(t->GetSaveSize()));
  std::erase(turnouts_, t);
  t->GameDone();
  t->Release();

  C_turnout* u = Turnout(1);
  ExpectSetTo(2, "before loading");
  ByteReader in(out.Data().data(), out.Size());
  ASSERT_TRUE(u->LoadFromBuffer(in));
  EXPECT_EQ(u->state, kTurnoutToBranch2);
  EXPECT_NEAR(u->angle, 0.1f, 1e-5f);
  ExpectSetTo(1, "loaded mid-swing");
  for (int i = 0; i < 8; ++i) u->Update(20);
  EXPECT_EQ(u->state, kTurnoutBranch2);
  ExpectSetTo(2, "the swing ended");

  std::vector<uint8_t> bad = out.Data();
  bad[bad.size() - kTurnoutSaveSize] = 3;
  ByteReader bad_in(bad.data(), bad.size());
  EXPECT_FALSE(u->LoadFromBuffer(bad_in));
  ByteReader cut(out.Data().data(), out.Size() - 1);
  EXPECT_FALSE(u->LoadFromBuffer(cut));
}

}  // namespace
