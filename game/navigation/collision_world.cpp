// Least form until the collision subsystem is built: nothing is loaded and
// every query misses.
#include "game/navigation/collision_world.h"

C_collision_world::C_collision_world() = default;
C_collision_world::~C_collision_world() = default;

int32_t C_collision_world::LoadTree(const char*, int32_t) {
  querying_actor = nullptr;
  return 0;
}

void C_collision_world::Clear() { ClearGrid(); }
void C_collision_world::ClearGrid() {}
void C_collision_world::EndFrame() {}

void C_collision_world::InsertObject(S_coll_volume*) {}
void C_collision_world::RemoveObject(S_coll_volume* volume) {
  if (volume) volume->cell = nullptr;
}
void C_collision_world::UpdateObject(S_coll_volume*) {}

void C_collision_world::SetIgnoredFrame(S_coll_volume*, void*) {}
void C_collision_world::SetIgnoredFrames(S_coll_volume**, uint32_t, void*) {}

S_coll_element* C_collision_world::TestLineStatic(const S_vector*, const S_vector*, S_vector*,
                                                  S_vector*, uint32_t) {
  return nullptr;
}
S_coll_volume* C_collision_world::TestLineObjects(const S_vector*, const S_vector*, S_vector*,
                                                  S_vector*, uint32_t) {
  return nullptr;
}
void C_collision_world::GatherElementsInSphere(const S_vector*, float, uint32_t, uint32_t,
                                               std::vector<S_coll_element*>&) {}
int32_t C_collision_world::GetFrameElements(Y3D_frame*, std::vector<S_coll_element*>& out) {
  return static_cast<int32_t>(out.size());
}

void* CollTestLine(const S_vector*, const S_vector*, S_vector*, S_vector*, uint32_t, uint32_t) {
  return nullptr;
}
