// Least form until the character AI is built: the state words work; the
// enemy perceives and decides nothing. The enemy as a whole; each area's
// operations are in enemy_<area>.cpp.
#include "game/ai/enemy.h"

#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kEnemyUseAreaRise = 1.0f;
constexpr float kEnemyUseAreaRadius2 = 0.7f;

C_mission* EnemyMission() { return g_game ? g_game->GetMission() : nullptr; }

}  // namespace

C_enemy::C_enemy() {
  C_human::type = kActorEnemy;
  voice.Init(this);
}

C_enemy::~C_enemy() = default;

void C_enemy::CreateUseArea() {
  int32_t handler_value = 0;
  C_mission* mission = EnemyMission();
  Y3D_frame* own = C_human::GetFrame();
  if (!mission || !own || !FindEvent(kEventUseAB, &handler_value)) return;
  S_use_area& area = use_ab.area;
  area = S_use_area{};
  area.pos = S_vector{0.0f, kEnemyUseAreaRise, 0.0f};
  area.radius2 = kEnemyUseAreaRadius2;
  area.transform = &own->world_matrix;
  area.owner = this;
  area.payload.words[0] = 1;
  area.payload.words[1] = static_cast<uint32_t>(handler_value);
  area.payload.area = &area;
  mission->use_areas.Add(&area);
  use_ab.listed = 1;
}

void C_enemy::RemoveUseArea() {
  if (!use_ab.listed) return;
  use_ab.listed = 0;
  if (C_mission* mission = EnemyMission()) mission->use_areas.Remove(&use_ab.area);
}
