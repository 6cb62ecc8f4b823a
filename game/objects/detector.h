// C_detector: a scene trigger with its own script program (actor type 5,
// "Detector"). The program runs every frame while the detector is ticked
// (mode 0); it may wait to be used (a use area) or hit (hit boxes), count the
// people around, take hit events (60005) or stop and serve other programs as
// a store of commands. Waiting costs nothing per frame (mode 1). The scene
// chunk and the save blob are described in docs/detector-chunk.md.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/script/program.h"
#include "game/world/use_area.h"
#include "platform/y3d_types.h"

class C_detector;

inline constexpr uint8_t kDetectorChunkVersion = 1;
inline constexpr uint8_t kDetectorBlobVersion = 1;
inline constexpr int32_t kDetectorBlobSize = 12;
// The event a hit sends while DETECTOR_CREATEDYNCOLL's boxes are on.
inline constexpr int32_t kDetectorHitEvent = 60005;
// Squared reach of the use area in the ground plane.
inline constexpr float kDetectorUseReach = 1.5f;
// Kind bits of the hit boxes: one per "DYNB" frame, or the whole frame.
inline constexpr uint32_t kDetectorBoxKind = 0x4000;
inline constexpr uint32_t kDetectorFrameBoxKind = 0x4002;

// The detector's program: the detector's own commands on top of the base
// executor.
class C_detector_program : public C_program {
public:
  explicit C_detector_program(C_detector* detector) : detector(detector) {}
  void Execute(uint32_t elapsed_ms) override;
  C_detector* detector;
};

// One hit box: its volume and the matrices the volume points to.
struct S_detector_hit_box {
  S_coll_volume volume;
  S_matrix matrix = S_matrix::MakeIdentity();
  S_matrix inverse = S_matrix::MakeIdentity();
};

class C_detector : public C_actor {
public:
  C_detector();
  ~C_detector() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  // Ends a wait for a hit, or sends event 60005 while the hit boxes are on;
  // false when the detector takes no hits now.
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  std::vector<S_command>* GetProgram() override { return &program.commands; }
  // The chunk's bytes: version 1, the kind mask, the program's definition.
  std::vector<uint8_t> ChunkBytes() const;

  // A human uses the detector: a program waiting for that goes on.
  void Use();
  bool GetSignal() const { return signal != 0; }
  // The signal; a detector with a signal is kept in save games.
  void SetSignal(bool on) {
    signal = on ? 1 : 0;
    transient = 0;
  }

  // ---- the detector's commands (detector_commands.cpp) ----
  // DETECTOR_INRANGE: players and enemies sharing a kind bit within radius.
  int32_t CountInRange(float radius) const;
  // Use area at the frame; restricted to the detector's sector or anywhere.
  void StartWaitForUse(uint32_t use_code, bool restrict_to_sector);
  void StopWaitForUse();
  // One box per "DYNB" dummy below the frame, else one round the frame.
  void CreateHitVolumes(bool whole_frame);
  void EraseHitVolumes();
  size_t HitVolumeCount() const { return hit_boxes.size(); }

  C_detector_program program;
  uint32_t kind_mask = 0;
  uint8_t signal = 0;
  uint8_t waiting_for_use = 0;
  uint8_t waiting_for_hit = 0;
  uint8_t hit_volume_on = 0;
  uint8_t area_listed = 0;
  S_use_area use_area;
  std::vector<std::unique_ptr<S_detector_hit_box>> hit_boxes;

private:
  void AddHitBox(Y3D_frame* box_frame, const S_y3d_box& box, uint32_t kind_bits);
};

// The actor as a detector (type 5), or null.
inline C_detector* AsDetector(C_actor* actor) {
  return actor && actor->type == kActorDetector ? static_cast<C_detector*>(actor) : nullptr;
}
inline const C_detector* AsDetector(const C_actor* actor) {
  return actor && actor->type == kActorDetector ? static_cast<const C_detector*>(actor) : nullptr;
}
