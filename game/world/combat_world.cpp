// The live services behind C_combat_world: the running mission's collision
// world, the game's particle effects and the global sound table.
#include "game/world/combat_world.h"

#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/effects.h"
#include "game/presentation/sound_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"

// The mission's collision world is looked up through mission_ on each call and no result is kept
// here, so the mission has to outlive this object. The pointer is used without a null test.
S_coll_element* C_live_combat_world::TestLineStatic(const S_vector* from, const S_vector* segment,
                                                    S_vector* out_point, S_vector* out_normal,
                                                    uint32_t flags) {
  return mission_->collision_world.TestLineStatic(from, segment, out_point, out_normal, flags);
}

S_coll_volume* C_live_combat_world::TestLineObjects(const S_vector* from, const S_vector* segment,
                                                    S_vector* out_point, S_vector* out_normal,
                                                    uint32_t flags) {
  return mission_->collision_world.TestLineObjects(from, segment, out_point, out_normal, flags);
}

// The ignore list is kept by the mission's collision world and not by this object. It therefore
// outlasts the call and also affects queries made on that collision world directly.
void C_live_combat_world::SetIgnoredFrames(S_coll_volume** volumes, uint32_t count) {
  mission_->collision_world.SetIgnoredFrames(volumes, count, nullptr);
}

void C_live_combat_world::SetIgnoredFrame(S_coll_volume* volume) {
  mission_->collision_world.SetIgnoredFrame(volume, nullptr);
}

void C_live_combat_world::GatherElementsInSphere(const S_vector* centre, float radius,
                                                 uint32_t material_from, uint32_t material_to,
                                                 std::vector<S_coll_element*>& out) {
  mission_->collision_world.GatherElementsInSphere(centre, radius, material_from, material_to, out);
}

void* C_live_combat_world::CollTestLine(const S_vector* from, const S_vector* segment,
                                        S_vector* out_point, S_vector* out_normal,
                                        uint32_t object_mask, uint32_t element_flags) {
  // The leading :: picks the free function. Without it the name would resolve to this very method,
  // whose parameters match, and the call would recurse without end.
  return ::CollTestLine(from, segment, out_point, out_normal, object_mask, element_flags);
}

void* C_live_combat_world::CollTestLineAndPush(const S_vector* from, const S_vector* segment,
                                               S_vector* out_point, S_vector* out_normal,
                                               uint32_t object_mask, uint32_t element_flags) {
  // Replaces the base class's fallback, which answers with a plain CollTestLine and pushes
  // nothing. The :: is needed here for the same reason as above.
  return ::CollTestLineAndPush(from, segment, out_point, out_normal, object_mask, element_flags);
}

void C_live_combat_world::InsertObject(S_coll_volume* volume) {
  mission_->collision_world.InsertObject(volume);
}

void C_live_combat_world::RemoveObject(S_coll_volume* volume) {
  mission_->collision_world.RemoveObject(volume);
}

int32_t C_live_combat_world::Emit(uint32_t type, const S_vector* position,
                                  const S_vector* direction, int32_t variant, Y3D_frame* parent) {
  // Effects exist only between the game's Init and Done, and a mission may stand without a game,
  // so both links are tested. A caller then gets -1, the same answer as for an effect that was not
  // made.
  C_effects* effects = mission_->game ? mission_->game->GetEffects() : nullptr;
  return effects ? effects->Emit(type, position, direction, variant, parent) : -1;
}

void C_live_combat_world::Stop(int32_t id) {
  // With no effects object left there is nothing to stop, and the id is dropped silently.
  if (C_effects* effects = mission_->game ? mission_->game->GetEffects() : nullptr)
    effects->Stop(id);
}

bool C_live_combat_world::ConstructSound(Y3D_frame* sound, int32_t id) {
  // The member of the same name hides the free function and takes two arguments, so the :: is what
  // lets this three-argument call compile.
  return ::ConstructSound(&g_sound_table, sound, id);
}

int32_t C_live_combat_world::LimbHitTest(const C_human* target, const S_vector* from,
                                         const S_vector* segment, float squared_length) {
  // No target reads as a miss: 0 is also the answer for a segment that meets no limb.
  return target ? target->body.limbs.HitTest(from, segment, squared_length) : 0;
}
