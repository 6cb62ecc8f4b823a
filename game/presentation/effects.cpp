/*
 * Loads the effect types and keeps two sets of live instances built from them. Emitted effects go
 * into running_ under rising ids, by which callers find, stop or switch them; placed effects come
 * from the mission file, have no id and stay until GameDone or destruction. Both kinds are built
 * by CreateInstance and advanced by Tick. running_ must stay sorted by id, because lookups use a
 * binary search.
 */
#include "game/presentation/effects.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

// The 3D driver's running serial, given to every particle of an instance.
uint16_t g_effect_serial = 0;

}  // namespace

C_effects::C_effects() { LoadTypes(); }

C_effects::~C_effects() {
  for (const S_running& r : running_) DestroyEffectInstance(r.instance);
  running_.clear();
  for (S_effect_instance* i : placed_) DestroyEffectInstance(i);
  placed_.clear();
  EmptyEffectPools();
  ClearTypes();
}

void C_effects::SetScene(Y3D_scene* scene) { scene_ = scene; }

void C_effects::ClearTypes() {
  for (S_effect_type* t : types_) delete t;
  types_.clear();
}

// The old types go first, so a file that does not open leaves the list empty. Reading stops at the
// first chunk that is not a type, and the types read up to then are kept.
void C_effects::LoadTypes(const char* path) {
  ClearTypes();
  C_chunk_file file;
  if (!file.Open(path)) return;
  uint16_t id = 0;
  while (file.ReadChunk(id)) {
    if (id != kChunkEffectType) break;
    auto* type = new S_effect_type;
    ReadEffectType(file, *type);
    types_.push_back(type);
    file.LeaveChunk();
  }
  file.Close();
  dbgPrintf("C_effects::LoadTypes(%s): %zu effect types", path, types_.size());
}

void C_effects::GameInit() {
  active_ = 0;
  // With -1 here the first Emit returns id 0. GameDone empties running_ before ids start over,
  // which keeps the list sorted.
  last_id_ = -1;
  if (types_.empty()) LoadTypes();
  ResetParticlesSpawned();
  active_ = 1;
}

// Does nothing unless GameInit has run since the last call. The types stay loaded, so the next
// GameInit need not read the table again.
void C_effects::GameDone() {
  if (!active_) return;
  if (!placed_.empty() || ParticlesSpawned() != 0)
    dbgPrintf("C_effects::GameDone: %zu placed effects, %" PRIu64 " particles spawned",
              placed_.size(), ParticlesSpawned());
  for (const S_running& r : running_) DestroyEffectInstance(r.instance);
  running_.clear();
  last_id_ = -1;
  for (S_effect_instance* i : placed_) DestroyEffectInstance(i);
  placed_.clear();
  EmptyEffectPools();
  active_ = 0;
}

void C_effects::LoadMissionEffects(const char* mission) {
  char path[300];
  std::snprintf(path, sizeof(path), kMissionEffectsFormat, mission ? mission : "");
  C_chunk_file file;
  if (!file.Open(path)) {
    // Most missions place no effects and have no file: that is no error.
    dbgPrintf("C_effects::LoadMissionEffects(%s): no file, the mission places no effects", path);
    return;
  }
  uint16_t id = 0;
  if (!file.ReadChunk(id) || id != kChunkPlacedEffects) {
    dbgError("Effects.bin - Error: different versions (%s)", path);
    return;
  }
  size_t added = 0;
  while (file.BytesLeft() > 0) {
    if (!file.ReadChunk(id)) break;
    // Matrix and type index: 16 * 4 + 4 = 68 bytes.
    uint8_t block[68];
    if (id != kChunkPlacedEffect || !file.Read(block, sizeof(block))) {
      dbgError("Effects.bin - Error: error in chunks.. (%s, at byte %d)", path, file.Tell());
      break;
    }
    ByteReader r(block, sizeof(block));
    S_matrix m;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) m(row, col) = r.F32();
    const uint32_t type = r.U32();
    Y3D_frame* frame = nullptr;
    // Bytes left after the fixed part mean a parent frame name follows; its chunk id is not
    // checked. The lookup needs SetScene to have been called before, and a name that is not found
    // still places the effect, just without a parent.
    if (file.BytesLeft() > 0 && file.ReadChunk()) {
      C_string name = file.ReadString();
      if (scene_ && !name.IsEmpty()) frame = scene_->FindFrame(name.c_str(), Y3DMASK_ANY);
    }
    // AddPlacedEffect returns nothing and may refuse the effect, so growth of the list is what
    // tells whether it was added.
    const size_t before = placed_.size();
    AddPlacedEffect(type, &m, frame);
    added += placed_.size() - before;
    file.LeaveChunk();
  }
  dbgPrintf("C_effects::LoadMissionEffects(%s): %zu placed effects", path, added);
}

S_effect_instance* C_effects::CreateInstance(const S_effect_type* type, const S_vector& position,
                                             const S_vector& direction, int32_t variant,
                                             Y3D_frame* parent) {
  if (!type || type->elements.empty() || type->model.IsEmpty()) return nullptr;
  Y3D_frame* model =
      g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : Y3DNewFrame(Y3DFRAME_MODEL);
  if (!model) return nullptr;
  if (g_model_cache.Load(model, type->model.c_str(), 0, nullptr, nullptr) < 0) {
    model->Release();
    return nullptr;
  }
  S_effect_instance* inst = TakeEffectInstance();
  inst->parent = parent;
  inst->position = position;
  inst->direction = direction;
  inst->offset = type->offset;
  inst->position_follows_frame = type->position_follows_frame;
  inst->direction_follows_frame = type->direction_follows_frame;
  // The 16-bit serial wraps from 65535 to 0, so it is no lasting identity.
  inst->serial = g_effect_serial++;
  for (const S_effect_element* el : type->elements) {
    if (el->frame_name.IsEmpty()) continue;
    const int32_t element_variant = EffectWhole(el->variant);
    // Filters only when both sides name a variant. With elements of variants 0, 1 and 2, a request
    // for 2 takes the first and the last, while a request for 0 takes all three.
    if (variant >= 1 && element_variant > 0 && element_variant != variant) continue;
    Y3D_frame* visual = model->FindChildFrame(el->frame_name.c_str(), Y3DMASK_VISUAL);
    if (!visual || el->records.empty()) continue;
    inst->emitters.push_back(SetUpEmitter(*el, visual, parent, scene_));
  }
  // Drops the creation reference; the visuals in use live on through the references SetUpEmitter
  // added.
  model->Release();
  if (inst->emitters.empty()) {
    ReturnEffectInstance(inst);
    return nullptr;
  }
  return inst;
}

int32_t C_effects::Emit(uint32_t type, const S_vector* position, const S_vector* direction,
                        int32_t variant, Y3D_frame* parent) {
  if (type >= types_.size()) return -1;
  const S_vector zero(0, 0, 0);
  S_effect_instance* inst = CreateInstance(types_[type], position ? *position : zero,
                                           direction ? *direction : zero, variant, parent);
  if (!inst) return -1;
  if (last_id_ == INT32_MAX) {  // ids would wrap: nothing more is started
    ReturnEffectInstance(inst);
    return -1;
  }
  // Ids only rise, so appending keeps running_ in order for FindIndex.
  const int32_t id = ++last_id_;
  running_.push_back({inst, id});
  return id;
}

void C_effects::AddPlacedEffect(uint32_t type, const S_matrix* matrix, Y3D_frame* parent) {
  if (type >= types_.size() || !matrix) return;
  const S_matrix& m = *matrix;
  const S_vector position(m(3, 0), m(3, 1), m(3, 2));
  const S_vector direction(m(1, 0), m(1, 1), m(1, 2));
  // Variant 0 lets the elements of every variant take part.
  if (S_effect_instance* inst = CreateInstance(types_[type], position, direction, 0, parent))
    placed_.push_back(inst);
}

void C_effects::Tick(int32_t dt) {
  // The result is ignored: a placed effect keeps its entry even when none of its emitters is
  // alive.
  for (S_effect_instance* i : placed_) TickEffectInstance(*i, dt);
  if (last_id_ == -1) return;
  // Closes gaps in place without changing the order. If ids 3, 5 and 8 run and 5 ends, 8 moves to
  // slot 1 and the list shrinks to two. Filling the gap from the end instead could break the
  // sorting.
  size_t kept = 0;
  for (size_t i = 0; i < running_.size(); ++i) {
    if (!TickEffectInstance(*running_[i].instance, dt)) {
      ReturnEffectInstance(running_[i].instance);
      continue;
    }
    running_[kept++] = running_[i];
  }
  running_.resize(kept);
}

// Finds the first id not below the wanted one, then checks for equality; the list size means not
// found. With ids 3, 5 and 8, looking for 6 ends at slot 2, where 8 differs, so 3 is returned.
size_t C_effects::FindIndex(int32_t id) const {
  size_t lo = 0, hi = running_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (running_[mid].id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < running_.size() && running_[lo].id == id ? lo : running_.size();
}

// Null for an unknown, finished or stopped id. Do not keep the pointer across Tick or Stop, which
// may hand the instance back to the pool for reuse.
S_effect_instance* C_effects::Find(int32_t id) const {
  const size_t i = FindIndex(id);
  return i < running_.size() ? running_[i].instance : nullptr;
}

void C_effects::Stop(int32_t id) {
  const size_t i = FindIndex(id);
  if (i >= running_.size()) return;
  ReturnEffectInstance(running_[i].instance);
  // Erasing shifts the later entries down and so preserves the id order.
  running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool C_effects::IsActive(int32_t id) const { return Find(id) != nullptr; }

void C_effects::SetEnabled(int32_t id, bool on) {
  if (S_effect_instance* inst = Find(id)) inst->enabled = on ? 1 : 0;
}
