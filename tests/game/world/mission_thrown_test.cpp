// Shell cases from their two pools and thrown grenades.
#include <gtest/gtest.h>

#include "game/objects/grenade.h"
#include "game/objects/shell_case.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_visual.h"
#include "tests/game/world/combat_fixture.h"

namespace mission_test {
namespace {

class ThrownTest : public CombatTest {
protected:
  template <size_t N>
  void FillPool(std::array<C_shell_case*, N>& pool) {
    for (C_shell_case*& shell : pool) {
      shell = new C_shell_case;
      ASSERT_TRUE(shell->SetFrame(driver->CreateVisual(Y3DVISUAL_OBJECT)));
    }
  }
  bool Registered(const C_actor* actor) const {
    for (const C_actor* a : mission->registered_actors)
      if (a == actor) return true;
    return false;
  }
};

TEST_F(ThrownTest, CasesComeFromTheirPoolInTurnAndTheHundredAndFirstReusesTheFirst) {
  FillPool(mission->shell_pool);
  FillPool(mission->shell_pool_small);
  Y3D_frame* gun = AddFrame(Y3DFRAME_DUMMY, "gun", S_vector(1.0f, 2.0f, 3.0f));
  Y3D_frame* ejector = gun;
  const S_vector right(1.0f, 0.0f, 0.0f);

  g_game->GetOptions().SetLevel1(0);
  mission->EjectShellCase(&ejector, &right, false, true);
  EXPECT_EQ(mission->next_shell, 0);
  EXPECT_FALSE(Registered(mission->shell_pool[0]));

  g_game->GetOptions().SetLevel1(1);
  for (int i = 0; i < kShellPoolSize; ++i) mission->EjectShellCase(&ejector, &right, false, true);
  EXPECT_EQ(mission->next_shell, 0);
  C_shell_case* first = mission->shell_pool[0];
  EXPECT_TRUE(Registered(first));
  EXPECT_EQ(first->ref_count, 2);
  EXPECT_FLOAT_EQ(first->pos.z, 3.0f);
  EXPECT_FLOAT_EQ(first->dir.x, 1.0f);
  // (right + 0.3 x (r1, r2, r3)) x 3: along +x, up to 0.9 off in each axis.
  EXPECT_GE(first->flight_dir.x * first->flight_speed, 3.0f);
  EXPECT_LE(first->flight_dir.y * first->flight_speed, 0.9f);

  // Whether it landed or not, the first case flies again, still held once.
  mission->EjectShellCase(&ejector, &right, false, true);
  EXPECT_EQ(mission->next_shell, 1);
  EXPECT_EQ(first->ref_count, 2);

  // The second pool wraps after 30; its cases know their pool.
  for (int i = 0; i < kSmallShellPoolSize; ++i)
    mission->EjectShellCase(&ejector, &right, true, false);
  EXPECT_EQ(mission->next_small_shell, 0);
  EXPECT_EQ(mission->shell_pool_small[0]->second_kind, 1);
  EXPECT_FLOAT_EQ(mission->shell_pool_small[0]->bounce_factor, 0.2f);

  // CARTRIDGE_INVALIDATE takes every pooled case out of the scene.
  mission->shell_pool_small[3]->frame->LinkTo(gun);
  mission->HideShellCases();
  EXPECT_EQ(mission->shell_pool_small[3]->frame->GetParent(), nullptr);
}

TEST_F(ThrownTest, GrenadesOfEachKindCarryTheirFuseAndBlast) {
  struct Case {
    int32_t kind;
    uint8_t fuse, contact, explosive, incendiary;
  };
  const Case cases[] = {
      {kGrenadeTimed, 1, 0, 1, 0},
      {kGrenadeContact, 0, 1, 1, 0},
      {kMolotovTimed, 1, 0, 0, 1},
      {kMolotovContact, 0, 1, 0, 1},
      {7, 0, 0, 0, 0},  // any kind with a model of its own, without values
  };
  const S_vector at(0.0f, 1.5f, 2.0f), velocity(0.0f, 3.0f, 4.0f);
  for (const Case& c : cases) {
    Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "grenade", S_vector(0.0f, 0.0f, 0.0f));
    C_grenade* g = mission->ThrowGrenade(c.kind, &at, &velocity, true, model);
    ASSERT_NE(g, nullptr) << c.kind;
    EXPECT_TRUE(Registered(g));
    EXPECT_EQ(g->frame, model);
    EXPECT_FLOAT_EQ(model->GetWorldPos().z, 2.0f);
    EXPECT_FLOAT_EQ(g->flight_speed, 5.0f);
    EXPECT_EQ(g->fuse_on, c.fuse);
    EXPECT_EQ(g->fuse_ms, c.fuse ? 5000 : 0);
    EXPECT_EQ(g->explode_on_contact, c.contact);
    EXPECT_EQ(g->explosive, c.explosive);
    EXPECT_FLOAT_EQ(g->explosion_radius, c.explosive ? 15.0f : 0.0f);
    EXPECT_FLOAT_EQ(g->explosion_strength, c.explosive ? 400.0f : 0.0f);
    EXPECT_EQ(g->incendiary, c.incendiary);
    EXPECT_EQ(g->fire_ms, c.incendiary ? 5000 : 0);
    EXPECT_FLOAT_EQ(g->fire_radius, c.incendiary ? 2.5f : 0.0f);
    EXPECT_FLOAT_EQ(g->fire_strength, c.incendiary ? 50.0f : 0.0f);
  }

  // Not thrown: it lies unarmed where it is.
  Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "grenade", S_vector(0.0f, 0.0f, 0.0f));
  C_grenade* lying = mission->ThrowGrenade(kGrenadeTimed, &at, &velocity, false, model);
  ASSERT_NE(lying, nullptr);
  EXPECT_EQ(lying->fuse_on, 0);
  EXPECT_FLOAT_EQ(lying->flight_speed, 0.0f);

  // Without a model only kinds 0 to 3 have one, and it must load.
  const int32_t live = Y3D_object::LiveCount();
  EXPECT_EQ(mission->ThrowGrenade(4, &at, &velocity, true, nullptr), nullptr);
  EXPECT_EQ(mission->ThrowGrenade(-1, &at, &velocity, true, nullptr), nullptr);
  EXPECT_EQ(mission->ThrowGrenade(kGrenadeTimed, &at, &velocity, true, nullptr), nullptr);
  EXPECT_EQ(Y3D_object::LiveCount(), live);
}

}  // namespace
}  // namespace mission_test
