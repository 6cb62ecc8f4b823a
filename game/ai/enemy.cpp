// The enemy as a whole: construction, the program's owner, mission start and
// end, the resets other managers use, and its use area. Each area's
// operations are in enemy_<area>.cpp.
#include "game/ai/enemy.h"

#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kEnemyUseAreaRise = 1.0f;
constexpr float kEnemyUseAreaRadius2 = 0.7f;
constexpr uint32_t kEnemyStartControlFlags = 16;

C_mission* EnemyMission() { return g_game ? g_game->GetMission() : nullptr; }

uint32_t EnemyClock() {
  C_mission* mission = EnemyMission();
  return mission ? mission->GetTime() : 0;
}

// A unit vector along v; one too short for that keeps the sign of its first
// non-zero component as a unit axis ((0, 0, 1) when all are zero).
S_vector UnitOrAxis(const S_vector& v) {
  const float len2 = v.x * v.x + v.y * v.y + v.z * v.z;
  if (len2 >= 1e-8f) {
    const float len = std::sqrt(len2);
    return S_vector(v.x / len, v.y / len, v.z / len);
  }
  if (v.x != 0.0f) return S_vector(v.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
  if (v.y != 0.0f) return S_vector(0.0f, v.y > 0.0f ? 1.0f : -1.0f, 0.0f);
  if (v.z != 0.0f) return S_vector(0.0f, 0.0f, v.z > 0.0f ? 1.0f : -1.0f);
  return S_vector(0.0f, 0.0f, 1.0f);
}

}  // namespace

S_vector EnemyUnitAxis(const S_vector& v) { return UnitOrAxis(v); }

C_enemy::C_enemy() {
  C_human::type = kActorEnemy;
  voice.Init(this);
}

C_enemy::~C_enemy() {
  // While still an enemy: the mission forgets its volumes by asking every actor.
  DestroyVolumes();
  perception.senses.Clear();
}

int32_t C_enemy::BehaviourClass(int32_t character_class) {
  switch (character_class) {
    case 2: return 0;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 64: return 6;
    default: return 1;
  }
}

bool C_enemy::SetFrame(Y3D_frame* new_frame) {
  SetOwner(this);
  return C_human::SetFrame(new_frame);
}

void C_enemy::CopyFrom(C_actor* other) {
  C_enemy* from = AsEnemy(other);
  C_human::CopyFrom(other);
  CopyText(from);
}

void C_enemy::GameInit() {
  // 1. The human, then the program compiled for its enemy.
  C_human::GameInit();
  SetOwner(this);
  Compile();
  // 2. How it judges others.
  state.kind = BehaviourClass(human_class);
  // 3. Perception.
  perception.memory.Clear();
  perception.sight.Reset(this);
  perception.senses.SetUp(this);
  perception.traits.SetUp(this);
  perception.memory.SetUp(this);
  // 4. The state words.
  body_pose.move_point = body_pose.move_aim = S_vector(0.0f, 0.0f, 0.0f);
  state.behaviour_flags = kEnemyStartControlFlags;
  for (uint32_t& w : body_pose.move_words) w = 0;
  state.main_state = state.sub_state = state.state_flags = 0;
  state.enemy_flags = 1;
  state.hunt_id = 0;
  state.state_priority = 0.0f;
  state.argument = {};
  // 5. It starts looking along its frame's forward axis.
  body_pose.look_point = frame ? UnitOrAxis(frame->GetDir()) : S_vector(0.0f, 0.0f, 1.0f);
  // 6. No actions; ids start again.
  actions.Clear(true);
  // 7. The use area, only for a program that answers the player's use.
  CreateUseArea();
  // 8. Hits by the player raise event 60004 in a program that handles it.
  if (FindEvent(kEventHitFromPlayer)) human_flags |= 2u;
  // 9. The head.
  FindNeck();
  // 10. The memory learns of the start.
  OnEvent(this, 10);
  // 11. Action step and stance.
  executor.driver_flags = 0;
  for (uint32_t& w : body_pose.stance_words) w = 0;
  const uint32_t timing[4] = {2000, 1000, 1000, 2000};
  for (int i = 0; i < 4; ++i) body_pose.stance_timing[i] = timing[i];
  const uint32_t now = EnemyClock();
  body_pose.stance_due[0] = now + 2000 + static_cast<uint32_t>(RandomInt(2000));
  body_pose.stance_due[1] = body_pose.stance_due[0] + 1000 + static_cast<uint32_t>(RandomInt(1000));
  // 12. Reactions.
  arms.presets.clear();
  arms.current_preset = kEnemyNoPreset;
  arms.preset_word = 0;
  dialect.rail_vehicle = nullptr;
  perception.hostility_gain = perception.fear_gain = perception.interest_gain = S_ai_ramp{};
  voice.Init(this);
  // 13. Looks ahead, eight inventory slots, no group, crew, threat or target.
  ResetLook();
  inventory.SetEightSlots(true, nullptr);
  state.group_id = 0;
  state.crew_key = nullptr;
  state.crew_refresh_ms = now;
  obstacles.obstacle_volume = nullptr;
  obstacles.bumps.Clear();
  state.tactic_word = 0;
  state.panic_source = state.fight_target = nullptr;
  // 14. Tactics, the weapon block and the presets.
  tactics.Init(this);
  arms = S_enemy_arms{};
  CopyWeaponParams();
}

void C_enemy::FindNeck() {
  body_pose.neck = nullptr;
  if (!frame) return;
  body_pose.neck = frame->FindChildFrame("Neck");
  if (!body_pose.neck) body_pose.neck = frame->FindChildFrame("neck");
}

void C_enemy::OnModelChanged() { FindNeck(); }

void C_enemy::GameDone() {
  ReleaseCornerClaims();
  actions.Clear(false);
  tactics.Free();
  perception.senses.Clear();
  C_human::GameDone();
  C_program::Clear();
  RemoveUseArea();
}

void C_enemy::ResetAI() {
  perception.memory.Clear();
  perception.sight.Reset(this);
  perception.senses.Clear();
  perception.senses.SetUp(this);
  perception.traits.SetUp(this);
  perception.memory.SetUp(this);
  tactics.Init(this);
  actions.Clear(true);
  executor.driver_flags = 0;
  for (int i = 0; i < 3; ++i) body_pose.stance_words[i] = 0;
  state.main_state = state.sub_state = state.state_flags = 0;
  state.enemy_flags = 1;
  state.argument = {};
  state.state_priority = 0.0f;
  state.group_id = 0;
  SetCrouch(false);
  ResetLook();
  obstacles.obstacle_volume = nullptr;
  obstacles.bumps.Clear();
}

void C_enemy::ResetStance() {
  SetCrouch(false);
  ResetLook();
  trail.Clear();
}

void C_enemy::SuspendReactions(bool on) {
  state.enemy_flags = on ? state.enemy_flags | 2u : state.enemy_flags & ~2u;
}

void C_enemy::CreateUseArea() {
  int32_t handler_value = 0;
  C_mission* mission = EnemyMission();
  Y3D_frame* own = C_human::GetFrame();
  if (use_ab.listed || !mission || !own || !FindEvent(kEventUseAB, &handler_value)) return;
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
