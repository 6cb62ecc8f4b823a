#include "tests/game/world/combat_fixture.h"

#include <algorithm>

#include "game/framework/item_tables.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"

namespace mission_test {

namespace {
// Copies the vectors by value, so a record stays readable after the caller's own are gone. A null
// pointer is stored as (0, 0, 0) and cannot be told from a real zero vector afterwards. Attacker
// and frame stay plain pointers.
S_taken_hit Taken(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                  float amount, C_actor* attacker, int32_t part, Y3D_frame* frame) {
  const S_vector none(0.0f, 0.0f, 0.0f);
  return {kind,
          dir ? *dir : none,
          point ? *point : none,
          normal ? *normal : none,
          amount,
          attacker,
          part,
          frame};
}
}  // namespace

Target::Target(int32_t actor_type, bool answer_) : answer(answer_) { type = actor_type; }

bool Target::Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                 float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) {
  hits.push_back(Taken(kind, dir, point, normal, amount, attacker, part, hit_frame));
  return answer;
}

Person::Person(int32_t actor_type) { type = actor_type; }

// Answers false to each hit and does not call the C_human version, so a hit adds a record and
// changes nothing else here.
bool Person::Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                 float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) {
  hits.push_back(Taken(kind, dir, point, normal, amount, attacker, part, hit_frame));
  return false;
}

void CombatTest::SetUp() {
  MissionTest::SetUp();
  ASSERT_TRUE(StartMission(false));
  mission->combat = &twin;
  materials.assign(static_cast<size_t>(42) * kMaterialRecordSize, 0);
  g_material_table.Parse(materials);
}

// The twin is a member of this fixture and dies with it, so the mission gets its own services back
// before the base class tears down.
void CombatTest::TearDown() {
  mission->combat = &mission->live_combat;
  MissionTest::TearDown();
}

// Patches the raw record and parses the whole buffer again, so rows set by earlier calls keep
// their values. The row must be 0 to 41, as the copy does not check it.
void CombatTest::SetMaterial(int32_t row, int32_t impact_sound, int32_t hole_kind,
                             int32_t impact_effect) {
  auto put = [&](uint32_t offset, int32_t value) {
    ByteWriter w;
    w.S32(value);
    std::copy(w.Data().begin(), w.Data().end(),
              materials.begin() + static_cast<size_t>(row) * kMaterialRecordSize + offset);
  };
  put(material_field::kImpactSound, impact_sound);
  put(material_field::kHoleKind, hole_kind);
  put(material_field::kImpactEffect, impact_effect);
  g_material_table.Parse(materials);
}

void CombatTest::GiveMarks() {
  for (S_mark& m : mission->marks) {
    if (m.visual) continue;
    m.visual = driver->CreateVisual(Y3DVISUAL_PROJECTOR);
    m.visual->SetOn(false);
  }
  for (Y3D_texture*& t : mission->mark_textures)
    if (!t) t = Y3D_texture::Create("mark.bmp", "", 4, 8, 8, 32, false);
}

void CombatTest::GiveBulletHoles() {
  for (Y3D_visual*& hole : mission->bullet_hole_pool) {
    hole = driver->CreateVisual(Y3DVISUAL_OBJECT);
    hole->SetName(kBulletHoleName);
  }
  Y3D_visual* hole = AddBoxVisual(driver, nullptr, kBulletHoleName, S_vector(-0.05f, -0.05f, 0.0f),
                                  S_vector(0.05f, 0.05f, 0.01f));
  mission->bullet_hole_templates.push_back(hole);
}

Y3D_frame* CombatTest::AddFrame(uint32_t kind, const char* name, const S_vector& at) {
  Y3D_frame* frame = driver->CreateFrame(kind);
  frame->SetName(name);
  frame->LinkTo(g_game->GetScene()->GetPrimarySector());
  frame->Release();
  SetFramePos(frame, at);
  frame->Update();
  return frame;
}

}  // namespace mission_test
