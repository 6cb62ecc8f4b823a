// The mesh morph animator: rmorf.bin files built by the writer (or cut and
// bent by hand), bound to morph visuals of a scene, and the weights the
// groups hand to the visuals as time goes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "game/world/game.h"
#include "game/world/rmorph.h"
#include "game/world/rmorph_format.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace {

S_rmorph_file_group MorphFileGroup(std::vector<std::string> frames, int32_t mode = 0,
                                   uint32_t base_period = 1000) {
  S_rmorph_file_group g;
  g.frames = std::move(frames);
  g.mode = mode;
  g.base_period = base_period;
  return g;
}

void PutRmorphU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(RmorphFile, DamagedFilesGiveNoGroupOrStopAtTheEndOfTheData) {
  const std::vector<S_rmorph_file_group> two = {MorphFileGroup({"flag", "sail"}, 1, 800),
                                                MorphFileGroup({"water"})};
  const std::vector<uint8_t> good = WriteRmorphFile(two);
  const std::vector<S_rmorph_file_group> back = ParseRmorphFile(good);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].frames, (std::vector<std::string>{"flag", "sail"}));
  EXPECT_EQ(back[0].mode, 1);
  EXPECT_EQ(back[0].base_period, 800u);
  EXPECT_EQ(back[1].frames, (std::vector<std::string>{"water"}));

  auto edit = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return ParseRmorphFile(b).size();
  };
  const uint32_t next_above = std::bit_cast<uint32_t>(0.1f) + 1;  // 0.10000001
  const size_t first_group_end = 12 + 24 + 5 + 5;
  const struct {
    const char* what;
    size_t groups;
    size_t got;
  } cases[] = {
      {"the next float above 0.1", 0, edit([&](auto& b) { PutRmorphU32(b, 4, next_above); })},
      {"a size of 12 is empty, whatever the count", 0,
       edit([&](auto& b) { PutRmorphU32(b, 0, 12); })},
      {"a size beyond the file", 0, edit([&](auto& b) { PutRmorphU32(b, 0, 4096); })},
      {"a header cut short", 0, edit([&](auto& b) { b.resize(11); })},
      {"a count of 0", 0, edit([&](auto& b) { PutRmorphU32(b, 8, 0); })},
      {"a negative count", 0, edit([&](auto& b) { PutRmorphU32(b, 8, 0x80000000u); })},
      {"a count beyond the groups", 2, edit([&](auto& b) { PutRmorphU32(b, 8, 1000000); })},
      {"the size ends inside the second group", 1,
       edit([&](auto& b) { PutRmorphU32(b, 0, static_cast<uint32_t>(first_group_end + 10)); })},
      {"the last name without its terminator", 1, edit([&](auto& b) { b.back() = 'x'; })},
      {"a name count beyond the data", 1,
       edit([&](auto& b) { PutRmorphU32(b, first_group_end, 0x7fffffff); })},
      {"bytes after the size are not read", 2, edit([&](auto& b) { b.push_back(7); })},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.groups) << c.what;
}

class RmorphTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    GameSrand(7);
  }
  Y3D_morph* Morph(const char* name, uint32_t channels, uint32_t targets,
                   uint32_t type = Y3DVISUAL_MORPH) {
    auto* v = static_cast<Y3D_morph*>(driver->CreateVisual(type));
    v->SetName(name);
    v->SetCounts(channels, targets);
    v->LinkTo(scene->GetPrimarySector());
    v->Release();
    return v;
  }
  void Load(const std::vector<S_rmorph_file_group>& groups) {
    morph_.LoadFrom(WriteRmorphFile(groups), scene);
  }
  C_rmorph morph_;
};

TEST_F(RmorphTest, GroupsBindToMorphVisualsAndUnusableOnesAreLeftOut) {
  Morph("flag", 1, 3);
  Morph("sail", 2, 4);
  Morph("wide", 20, 2);  // more channels than the tables hold
  Morph("no_targets", 1, 0);
  Morph("many_targets", 1, 9);
  AddFrame(Y3DFRAME_DUMMY, "pole");
  Load({MorphFileGroup({"flag", "missing", "sail"}), MorphFileGroup({"missing", "pole"}),
        MorphFileGroup({"no_targets"}), MorphFileGroup({"many_targets"}), MorphFileGroup({}),
        MorphFileGroup({"wide"})});
  // The file's last group first.
  ASSERT_EQ(morph_.groups.size(), 2u);
  EXPECT_EQ(morph_.groups[0].channels, 16u);
  EXPECT_EQ(morph_.groups[0].targets, 2u);
  EXPECT_EQ(morph_.groups[1].frames.size(), 2u);
  EXPECT_EQ(morph_.groups[1].targets, 3u);   // the first frame's
  EXPECT_EQ(morph_.groups[1].channels, 2u);  // the largest
  // Every tick drives the frames, channels beyond 16 excepted.
  morph_.Tick(100);
  Y3D_morph* wide = static_cast<Y3D_morph*>(scene->FindFrame("wide"));
  EXPECT_EQ(wide->GetWeight(17, 0), 0.0f);
  morph_.Clear();
  EXPECT_TRUE(morph_.groups.empty());
}

TEST_F(RmorphTest, AnEasedBlendReachesItsFirstMixAfterOnePeriod) {
  Y3D_morph* flag = Morph("flag", 1, 4);
  S_rmorph_file_group g = MorphFileGroup({"flag"}, 1, 1000);
  g.active_count = 0;  // at least one target is chosen
  Load({g});
  // Period range 1: the period is the base period and no number is drawn for it.
  GameSrand(7);
  const int first_draw = GameRand();
  GameSrand(7);
  morph_.Tick(1);
  S_morph_group& m = morph_.groups[0];
  EXPECT_EQ(m.period, 1000u);
  EXPECT_EQ(m.time, 0u);
  // One target is chosen: target 0 holds all the weight and is busy, so one of
  // the three free ones, drawn first with rand() mod T.
  const uint32_t chosen = static_cast<uint32_t>(first_draw) % 4;
  ASSERT_NE(chosen, 0u);
  EXPECT_FLOAT_EQ(m.deltas[0][0], -1.0f);
  EXPECT_FLOAT_EQ(m.deltas[0][chosen], 1.0f);
  float sum = 0.0f;
  for (uint32_t t = 0; t < 4; ++t) sum += m.weights[0][t] + m.deltas[0][t];
  EXPECT_FLOAT_EQ(sum, 1.0f);
  // The weights follow the cosine ease over the period.
  morph_.Tick(250);
  const float eased = (1.0f - std::cos(0.25f * 3.14159265f)) * 0.5f;
  EXPECT_NEAR(flag->GetWeight(0, chosen), eased, 1e-6f);
  EXPECT_NEAR(flag->GetWeight(0, 0), 1.0f - eased, 1e-6f);
  morph_.Tick(250);
  EXPECT_NEAR(flag->GetWeight(0, chosen), 0.5f, 1e-6f);
  morph_.Tick(499);
  EXPECT_NEAR(flag->GetWeight(0, chosen), 1.0f, 1e-4f);
  morph_.Tick(1);  // the next period starts from the mix reached
  EXPECT_NEAR(m.weights[0][chosen], 1.0f, 1e-6f);
  EXPECT_NEAR(m.weights[0][0], 0.0f, 1e-6f);
}

// Both kinds of morph visual a scene holds ('SMMR' and 'MRPH') are driven.
TEST_F(RmorphTest, RotationHandsEachTargetTheWeightOfTheOneBefore) {
  for (uint32_t type : {Y3DVISUAL_SINGLEMORPH, Y3DVISUAL_MORPH}) {
    morph_.Clear();
    const std::string name = "flag" + std::to_string(type);
    Y3D_morph* flag = Morph(name.c_str(), 2, 3, type);
    Load({MorphFileGroup({name.c_str()}, -1, 400)});
    ASSERT_EQ(morph_.groups.size(), 1u) << name;
    morph_.Tick(1);
    morph_.Tick(400);  // one period: target 0's weight has moved to target 1
    EXPECT_NEAR(flag->GetWeight(0, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(flag->GetWeight(0, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(flag->GetWeight(1, 1), 1.0f, 1e-6f);
    morph_.Tick(200);  // half-way on to target 2, linearly
    EXPECT_NEAR(flag->GetWeight(0, 1), 0.5f, 1e-6f);
    EXPECT_NEAR(flag->GetWeight(0, 2), 0.5f, 1e-6f);
    // Nothing happens for no time.
    morph_.Tick(0);
    morph_.Tick(-5);
    EXPECT_EQ(morph_.groups[0].time, 200u);
  }
}

TEST_F(RmorphTest, TheMissionsFileIsReadThroughTheArchives) {
  TempFolder data("rmorf");
  Morph("flag", 1, 2);
  const std::vector<uint8_t> bytes = WriteRmorphFile({MorphFileGroup({"flag"})});
  data.Write("missions/m/rmorf.bin",
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  dtaResetAll();
  dtaSetDataRoot(data.Str());
  g_game->SetMissionName("m");
  morph_.Load();
  EXPECT_EQ(morph_.groups.size(), 1u);
  morph_.Clear();
  g_game->SetMissionName("none");
  morph_.Load();  // no file: nothing, quietly
  EXPECT_TRUE(morph_.groups.empty());
  dtaResetAll();
  dtaSetDataRoot(".");
}

}  // namespace
