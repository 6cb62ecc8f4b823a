// EMITPARTICLE and STOPPARTICLE: effects started under a frame into a flt
// variable, the detail level that allows them, and stopping by that variable.
#include <gtest/gtest.h>

#include <string>

#include "game/presentation/effects.h"
#include "platform/y3d_scene.h"
#include "tests/game/script/command_fixture.h"

namespace {

class ParticleCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    Y3D_writer model("model");
    model.Root().Block("material", {"m"});
    model.Root().Frame("visual", "flame").BoxMesh({-0.1f, 0, -0.1f}, {0.1f, 0.2f, 0.1f}, "m");
    data_.Write("models/fx.y3d", model.Text());
    // Types 0..90, each a flame that lives a second.
    std::vector<S_effect_type*> types;
    for (int i = 0; i <= 90; ++i) {
      auto* t = new S_effect_type;
      t->model = "fx.y3d";
      auto* e = new S_effect_element;
      e->frame_name = "flame";
      e->burst = 1;
      e->records.push_back(new S_particle_record);
      t->elements.push_back(e);
      types.push_back(t);
    }
    const std::vector<uint8_t> table = WriteEffectTable(types);
    for (S_effect_type* t : types) delete t;
    data_.Write("tables/effects.tbl", std::string(table.begin(), table.end()));
    effects = g_game->GetEffects();
    effects->LoadTypes();
    effects->GameInit();
    AddFrame(Y3DFRAME_DUMMY, "torch");
  }

  C_effects* effects = nullptr;
};

TEST_F(ParticleCommands, AnEffectStartsUnderItsFrameAndStopsByItsVariable) {
  C_program& p = RunMission(
      "DIM_FRM 2\nDIM_FLT 3\nFINDFRAME 0, \"torch\"\nLET flt[0] = 7\nLET flt[2] = 7\n"
      "EMITPARTICLE 0, 3, 0\nEMITPARTICLE 0, 4\nEMITPARTICLE 1, 4, 2\nEND");
  EXPECT_FLOAT_EQ(p.flt[0], 0.0f);
  EXPECT_FLOAT_EQ(p.flt[2], 7.0f);  // frm[1] holds no frame: nothing started
  ASSERT_TRUE(effects->IsActive(0));
  EXPECT_EQ(effects->Find(0)->parent.Get(), scene->FindFrame("torch"));
  EXPECT_TRUE(effects->IsActive(1));  // started without a variable for its id
  RunKeeping(p, "STOPPARTICLE 0\nSTOPPARTICLE 9\nEND");
  EXPECT_FALSE(effects->IsActive(0));
  EXPECT_TRUE(effects->IsActive(1));
}

TEST_F(ParticleCommands, DetailLevelZeroStartsOnlyEffectNinety) {
  g_game->GetOptions().detail_level3 = 0;
  C_program& p = RunMission(
      "DIM_FRM 1\nDIM_FLT 2\nFINDFRAME 0, \"torch\"\nLET flt[0] = 5\nLET flt[1] = 5\n"
      "EMITPARTICLE 0, 3, 0\nEMITPARTICLE 0, 90, 1\nEND");
  EXPECT_FLOAT_EQ(p.flt[0], 5.0f);
  EXPECT_FLOAT_EQ(p.flt[1], 0.0f);
  EXPECT_EQ(effects->RunningCount(), 1u);
}

}  // namespace
