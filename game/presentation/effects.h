// The particle-effect manager: effect types from "tables\effects.tbl" started
// by type index, each running effect known by an id (-1: none) until it ends
// or is stopped, and the effects placed by the mission's effects.bin, which
// run from GameInit to GameDone. Formats: docs/effects-format.md; emitters and
// particles: effect_emitter.h.
#pragma once

#include <cstdint>
#include <vector>

#include "game/presentation/effect_emitter.h"
#include "game/presentation/effect_records.h"
#include "platform/math3d.h"

class Y3D_frame;
class Y3D_scene;

class C_effects {
public:
  // Loads the effect table.
  C_effects();
  // Frees the types, every instance and the pools.
  ~C_effects();
  C_effects(const C_effects&) = delete;
  C_effects& operator=(const C_effects&) = delete;

  // The scene the effects' frames and particles live in (none: outside any).
  void SetScene(Y3D_scene* scene);

  // Releases the types and reads the table again (none when it is missing).
  void LoadTypes(const char* path = kEffectTableFile);
  // Effect id, or -1 when the index is out of range or nothing was emitted.
  // Variant >= 1 starts only the elements of variant 0 or below or equal to it.
  int32_t Emit(uint32_t type, const S_vector* position, const S_vector* direction, int32_t variant,
               Y3D_frame* parent);
  // Ends the effect at once; ids not running are ignored.
  void Stop(int32_t id);
  bool IsActive(int32_t id) const;
  // Emission on or off; the particles in the air keep moving.
  void SetEnabled(int32_t id, bool on);
  void Tick(int32_t dt_ms);
  // Reads "missions\<mission>\effects.bin"; problems go to the debug output.
  void LoadMissionEffects(const char* mission);
  // A placed effect: position from the matrix's translation row, direction
  // from its second row; it gets no id.
  void AddPlacedEffect(uint32_t type, const S_matrix* matrix, Y3D_frame* parent);
  void GameInit();
  void GameDone();

  const std::vector<S_effect_type*>& Types() const { return types_; }
  size_t RunningCount() const { return running_.size(); }
  size_t PlacedCount() const { return placed_.size(); }
  int32_t LastId() const { return last_id_; }
  bool IsStarted() const { return active_ != 0; }
  // The running effect of the id, or none.
  S_effect_instance* Find(int32_t id) const;
  const std::vector<S_effect_instance*>& Placed() const { return placed_; }

private:
  struct S_running {
    S_effect_instance* instance;
    int32_t id;
  };
  void ClearTypes();
  // An instance of the type with at least one emitter, or none.
  S_effect_instance* CreateInstance(const S_effect_type* type, const S_vector& position,
                                    const S_vector& direction, int32_t variant, Y3D_frame* parent);
  size_t FindIndex(int32_t id) const;

  std::vector<S_running> running_;  // ordered by id
  std::vector<S_effect_type*> types_;
  std::vector<S_effect_instance*> placed_;
  int32_t last_id_ = -1;
  uint8_t active_ = 0;
  Y3D_scene* scene_ = nullptr;
};
