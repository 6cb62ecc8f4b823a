// Projected marks (the ring, volumes, growth, fitting, orientation) and the
// lightness of characters' visuals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "tests/game/world/combat_fixture.h"

namespace mission_test {
namespace {

// Checks the marks a mission projects onto surfaces and the light level it gives to characters'
// visuals. The mark tests fill the ring through GiveMarks, place marks with AddMark or
// AddOrientedMark, and read back the slot, its projector and the collision volumes that the twin
// records as inserted or removed. The lightness tests register visuals with AddDetailVisual and
// then call UpdateLitVisuals, which samples at most one record a call and fades levels by the time
// passed in. The mission clock is set by hand there, so sampling and fading can be driven apart.
class MarkTest : public CombatTest {
protected:
  // Projects straight down from (1, 1, 1) with sides 0.4 and 0.6 and depth 1, the numbers from
  // which the tests derive their expectations. The place and direction are locals because AddMark
  // takes them by pointer and may rewrite them.
  Y3D_visual* Mark(bool volume, bool growing, int32_t kind = 0, Y3D_frame* frame = nullptr) {
    S_vector at(1.0f, 1.0f, 1.0f), down(0.0f, -1.0f, 0.0f);
    const S_vector size(0.4f, 0.6f, 1.0f);
    return mission->AddMark(&at, &down, 0.0f, &size, 0.0f, kind, false, 1.0f, volume, growing,
                            frame);
  }
};

TEST_F(MarkTest, TheHundredAndFirstMarkTakesTheFirstsPlaceAndFreesItsVolume) {
  GiveMarks();
  for (int i = 0; i < kMarkCount; ++i) ASSERT_NE(Mark(true, false), nullptr);
  EXPECT_EQ(twin.inserted.size(), static_cast<size_t>(kMarkCount));
  EXPECT_TRUE(twin.removed.empty());
  const S_coll_volume& volume = mission->marks[0].volume;
  EXPECT_EQ(volume.kind_bits, 0x200001u);
  // The volume sits halfway down the projection, 1 - 1 / 2 = 0.5, and its radius is half of the
  // 0.6 side.
  EXPECT_FLOAT_EQ(volume.centre.y, 0.5f);
  EXPECT_FLOAT_EQ(volume.radius, 0.3f);
  EXPECT_EQ(volume.owner, nullptr);
  EXPECT_EQ(volume.size_word, sizeof(S_coll_volume));

  // The full ring has wrapped to slot 0. The new mark wants no volume, so the old one must leave
  // the collision world rather than stay behind under a reused slot.
  ASSERT_EQ(Mark(false, false), mission->marks[0].visual);
  EXPECT_EQ(twin.removed, std::vector<S_coll_volume*>{&mission->marks[0].volume});
  EXPECT_EQ(mission->marks[0].volume_in_use, 0);
  EXPECT_EQ(mission->next_mark, 1);
}

TEST_F(MarkTest, AKindWithoutItsTextureGivesNoMarkAndAnEmptySlotIsPassed) {
  GiveMarks();
  mission->mark_textures[4]->Release();
  mission->mark_textures[4] = nullptr;
  // Kinds run from 0 to 9, so -1 and 10 fall just outside, and 4 has lost its texture above. A
  // refused kind must not use up a slot, hence the cursor staying at 0.
  for (int32_t kind : {-1, 10, 4}) {
    EXPECT_EQ(Mark(false, false, kind), nullptr);
    EXPECT_EQ(mission->next_mark, 0);
  }
  // A slot without its projector is passed over.
  mission->marks[0].visual->Release();
  mission->marks[0].visual = nullptr;
  // Unlike a refused kind, an empty slot does move the cursor: this call yields nothing, and the
  // next one lands in slot 1.
  EXPECT_EQ(Mark(false, false), nullptr);
  EXPECT_EQ(mission->next_mark, 1);
  Y3D_visual* made = Mark(false, false, 9);
  ASSERT_EQ(made, mission->marks[1].visual);
  EXPECT_TRUE(made->IsOn());
  EXPECT_EQ(made->GetProjectedTexture(), mission->mark_textures[9]);
  EXPECT_EQ(made->GetBlendStage(), 3u);
  EXPECT_EQ(made->GetProjectionMode(), 1u);
  EXPECT_FLOAT_EQ(made->GetProjectionColor().x, g_game->GetScene()->ambient);
}

TEST_F(MarkTest, AGrowingMarkStartsAtATenthAndGrowsOnlyWithItsVolume) {
  GiveMarks();
  Y3D_visual* still = Mark(false, true);
  Y3D_visual* grows = Mark(true, true);
  // Only the two sides start at a tenth, 0.4 to 0.04 and 0.6 to 0.06; the depth is full from the
  // start.
  EXPECT_FLOAT_EQ(still->scale.x, 0.04f);
  EXPECT_FLOAT_EQ(still->scale.y, 0.06f);
  EXPECT_FLOAT_EQ(still->scale.z, 1.0f);
  // Both marks are counted as growing, though the one without a volume never gets larger and stays
  // counted until its slot is reused.
  EXPECT_EQ(mission->growing_marks, 2);
  mission->Tick(3000);
  EXPECT_FLOAT_EQ(still->scale.x, 0.04f);
  EXPECT_NEAR(grows->scale.x, 0.4f, 1e-5f);
  EXPECT_EQ(mission->growing_marks, 1);

  // The ring coming round to a mark that still grows ends its growth.
  for (int i = 2; i < kMarkCount; ++i) Mark(false, false);
  EXPECT_EQ(mission->growing_marks, 1);
  Mark(false, false);
  EXPECT_EQ(mission->growing_marks, 0);
}

TEST_F(MarkTest, AFittedMarkProjectedDownInACornerStandsClearOfBothWalls) {
  GiveMarks();
  S_coll_element west{0, nullptr}, south{0, nullptr};
  // Each wall is given by a point and a normal facing into the room, so the mark starts only 0.2 m
  // from one and 0.3 m from the other.
  twin.AddWall(&west, S_vector(0.0f, 0.0f, 0.0f), S_vector(1.0f, 0.0f, 0.0f));
  twin.AddWall(&south, S_vector(0.0f, 0.0f, 0.0f), S_vector(0.0f, 0.0f, 1.0f));
  S_vector at(0.2f, 1.0f, 0.3f), down(0.0f, -1.0f, 0.0f);
  const S_vector size(0.8f, 0.8f, 1.45f);
  // The fitted place and direction are written back through the pointers, which is why the checks
  // below read the locals; the projector itself must stand at the moved place.
  ASSERT_NE(mission->AddMark(&at, &down, 0.0f, &size, 0.2f, 1, true, 1.0f, false, false, nullptr),
            nullptr);
  EXPECT_GE(at.x, 0.707f - 1e-5f);
  EXPECT_GE(at.z, 0.707f - 1e-5f);
  EXPECT_FLOAT_EQ(at.y, 1.0f);
  // The projection leans into the corner.
  const float third = 1.0f / std::sqrt(3.0f);
  EXPECT_NEAR(down.x, -third, 1e-5f);
  EXPECT_NEAR(down.y, -third, 1e-5f);
  EXPECT_NEAR(down.z, -third, 1e-5f);
  EXPECT_FLOAT_EQ(mission->marks[0].visual->pos.x, at.x);
}

TEST_F(MarkTest, AFootprintTurnsByItsWalkingDirectionAndMarksHideWithTheirFrame) {
  GiveMarks();
  Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "body", S_vector(0.0f, 0.0f, 0.0f));
  S_vector at(0.0f, 0.1f, 0.0f), down(0.0f, -1.0f, 0.0f);
  const S_vector walking(1.0f, 0.0f, 0.0f), size(0.2f, 0.4f, 0.5f);
  Y3D_visual* step = mission->AddOrientedMark(&at, &down, &walking, &size, 0.0f, 6, false, 1.0f,
                                              false, false, body);
  ASSERT_NE(step, nullptr);
  // Each row carries its axis scaled by the size: depth 0.5, length 0.4 and width 0.2. The
  // sideways axis may point either way, so only its magnitude is compared.
  const S_matrix& m = step->GetWorldMatrix();
  // z along the projection, y along the walking direction.
  EXPECT_NEAR(m.GetRow(2).y, -0.5f, 1e-5f);
  EXPECT_NEAR(m.GetRow(1).x, 0.4f, 1e-5f);
  EXPECT_NEAR(std::fabs(m.GetRow(0).z), 0.2f, 1e-5f);

  Y3D_visual* other = Mark(false, false);
  mission->HideMarksOf(body);
  EXPECT_FALSE(step->IsOn());
  EXPECT_TRUE(other->IsOn());
}

class LightnessTest : public CombatTest {
protected:
  void SetUp() override {
    CombatTest::SetUp();
    Y3D_scene* scene = g_game->GetScene();
    camera = static_cast<Y3D_camera*>(driver->CreateFrame(Y3DFRAME_CAMERA));
    camera->LinkTo(scene->GetPrimarySector());
    scene->SetCamera(camera);
    // The sector keeps the camera alive after this release, and the raw pointer stays usable while
    // it is linked.
    camera->Release();
    scene->ambient = 0.2f;
    // A clock that is not 0 tells a sampled record (1000) from one never sampled (0).
    mission->time_ms = 1000;
  }
  // A character with a visual, standing at x.
  std::unique_ptr<Target> Character(float x, Y3D_visual** visual) {
    auto owner = std::make_unique<Target>(kActorPlain);
    owner->frame = AddFrame(Y3DFRAME_DUMMY, "character", S_vector(x, 0.0f, 0.0f));
    owner->in_current_sector = 1;
    *visual = driver->CreateVisual(Y3DVISUAL_OBJECT);
    (*visual)->LinkTo(owner->frame);
    (*visual)->Release();
    owner->frame->Update();
    return owner;
  }
  Y3D_camera* camera = nullptr;
};

TEST_F(LightnessTest, OnlyVisualsOfTheLitKindsAreTakenAndEachOnce) {
  Y3D_visual* body = nullptr;
  auto owner = Character(1.0f, &body);
  Y3D_visual* projector = driver->CreateVisual(Y3DVISUAL_PROJECTOR);
  projector->LinkTo(owner->frame);
  projector->Release();
  const S_vector none(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(mission->AddDetailVisual(owner.get(), nullptr, 0, none), -1);
  // The return value is the record's index: adding the same visual again gives the old index, and
  // -1 means that nothing was added.
  EXPECT_EQ(mission->AddDetailVisual(owner.get(), body, 0, none), 0);
  EXPECT_EQ(mission->AddDetailVisual(owner.get(), body, 0, none), 0);
  EXPECT_EQ(mission->AddDetailVisual(owner.get(), projector, 0, none), -1);
  // Bit 0 takes any frame and drives the whole tree below it.
  EXPECT_EQ(mission->AddDetailVisual(owner.get(), owner->frame, 1, none), 1);
  ASSERT_EQ(mission->lit_visuals.size(), 2u);
  EXPECT_FLOAT_EQ(mission->lit_visuals[0].level, 1.0f);
  EXPECT_EQ(mission->lit_visuals[0].sample_time, 0u);

  mission->RemoveDetailVisual(body);
  ASSERT_EQ(mission->lit_visuals.size(), 1u);
  EXPECT_EQ(mission->lit_visuals[0].visual, owner->frame);
  // An owner that goes leaves no record behind.
  mission->ForgetActor(owner.get(), false);
  EXPECT_TRUE(mission->lit_visuals.empty());
}

TEST_F(LightnessTest, OneVisualIsSampledPerFrameNearTheCameraAndFadesInAFifthOfASecond) {
  Y3D_visual *a = nullptr, *b = nullptr, *far = nullptr, *tree = nullptr;
  auto owner_a = Character(1.0f, &a);
  auto owner_b = Character(2.0f, &b);
  auto owner_far = Character(41.0f, &far);
  auto owner_tree = Character(3.0f, &tree);
  const S_vector none(0.0f, 0.0f, 0.0f);
  // The order of adding fixes the indices used below: 0 and 1 are near, 2 is 41 m away and 3 is a
  // whole tree.
  for (auto [owner, visual] :
       {std::pair{owner_a.get(), a}, std::pair{owner_b.get(), b}, std::pair{owner_far.get(), far}})
    mission->AddDetailVisual(owner, visual, 0, none);
  mission->AddDetailVisual(owner_tree.get(), owner_tree->frame, 1, none);
  std::vector<S_lit_visual>& lit = mission->lit_visuals;

  // A step of 0 ms samples without fading, so each call shows just the cursor's work. A record
  // that cannot be sampled still uses up its call.
  mission->UpdateLitVisuals(0);
  EXPECT_FLOAT_EQ(lit[0].target, 0.2f);
  EXPECT_EQ(lit[0].sample_time, 1000u);
  EXPECT_FLOAT_EQ(lit[1].target, 1.0f);
  mission->UpdateLitVisuals(0);
  EXPECT_FLOAT_EQ(lit[1].target, 0.2f);
  mission->UpdateLitVisuals(0);
  EXPECT_EQ(lit[2].sample_time, 0u) << "41 m from the camera";
  mission->UpdateLitVisuals(0);
  EXPECT_EQ(lit[3].sample_time, 1000u);
  EXPECT_FLOAT_EQ(lit[3].target, 1.0f) << "a whole tree is never sampled";
  // Back at the first, sampled less than 250 ms ago: passed, the cursor moves on.
  owner_a->frame->SetOn(true);
  // The gap is exactly 250 ms, and it still counts as too recent: the sample time stays at 1000.
  mission->time_ms = 1250;
  mission->UpdateLitVisuals(0);
  EXPECT_EQ(lit[0].sample_time, 1000u);
  EXPECT_EQ(mission->lit_visual_cursor, 1);

  // From 1.0 to 0.2 in 200 ms, and not before.
  for (int i = 0; i < 19; ++i) mission->UpdateLitVisuals(10);
  EXPECT_GT(lit[0].level, 0.2f + 1e-3f);
  mission->UpdateLitVisuals(10);
  EXPECT_NEAR(lit[0].level, 0.2f, 1e-6f);
  EXPECT_NEAR(a->GetLightLevel(), 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(lit[2].level, 1.0f);
  EXPECT_FLOAT_EQ(tree->GetLightLevel(), 1.0f);
}

}  // namespace
}  // namespace mission_test
