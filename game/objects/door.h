// C_door: a swinging door (actor type 6, "Door"): a model frame that turns
// about its own up axis between closed (angle 0) and its opening angle, with
// a use area, a moving collision volume that follows the leaf and sounds.
// A door whose frame is a child of another door's frame is that door's wing
// and swings with it. The scene's parameter chunk is described in
// docs/door-chunk.md. It is ticked only while it swings (mode 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/world/use_area.h"

enum : int32_t { kDoorOpen = 0, kDoorClosed = 1, kDoorOpening = 2, kDoorClosing = 3 };

// door_flags bits.
enum : uint32_t {
  kDoorInitialised = 0x01,
  kDoorNoVolume = 0x02,
  kDoorNoUseArea = 0x04,
  kDoorSilent = 0x08,
  kDoorWasReversed = 0x10,
  kDoorWasLocked = 0x20,
  kDoorAreaListed = 0x40,
};

// Use codes of the door's area: closed, open, closed or closing after a load.
inline constexpr uint32_t kDoorUseClosed = 2000;
inline constexpr uint32_t kDoorUseOpen = 2001;
inline constexpr uint32_t kDoorUseRestored = 2002;

inline constexpr uint32_t kDoorChunkVersion = 8;
inline constexpr uint8_t kDoorBlobVersion = 1;
inline constexpr int32_t kDoorBlobSize = 12;
// A sound name field of the chunk: up to 16 characters, zero-padded.
inline constexpr size_t kDoorSoundField = 16;
inline constexpr uint32_t kDoorLockedSoundPauseMs = 1000;

class C_door : public C_actor {
public:
  C_door();
  ~C_door() override;

  void Update(int32_t dt_ms) override;
  void UpdateAlt(int32_t dt_ms) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  void OnModeChange() override;
  // A glass part is knocked out; the door takes no damage.
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  bool GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame* unused) override;

  // The chunk's bytes (version 8) and their reading: versions 5 to 8, each
  // field only while the block holds it; any other version reads nothing more.
  std::vector<uint8_t> ChunkBytes() const;
  void ReadChunkBytes(const uint8_t* data, size_t size);

  // Switches the use area on or off (nothing for a door without one).
  void EnableUse(bool on);
  int32_t GetState() const { return door_state; }
  // new_state 2 opens, 3 closes; with act_on_master the topmost door of a
  // double door acts and tells its wing. A locked door only sounds.
  void Open(int32_t new_state, C_actor* user, int32_t ignored, bool act_on_master);
  // Poses the leaf at once at that share (0..1) of max_angle; the state is open.
  void SetOpenPose(float factor);
  // The use code carried by the area.
  uint32_t UseCode() const { return use_area.payload.words[1]; }

  int32_t door_state = kDoorClosed;
  float door_angle = 0.0f;
  S_coll_volume volume;
  S_matrix inv_world_matrix = S_matrix::MakeIdentity();
  S_quat initial_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  uint32_t door_flags = 0;
  C_door* wing = nullptr;
  C_door* master = nullptr;
  // ---- set-up (the scene chunk); reversed and locked are state too ----
  uint8_t no_volume = 0;
  uint8_t auto_direction = 1;
  uint8_t reversed = 0;
  float max_angle = 1.5707964f;
  uint8_t open_at_start = 0;
  uint8_t locked = 0;
  float open_speed = 0.004f;   // rad per ms
  float close_speed = 0.004f;  // rad per ms
  std::string open_sound = "d_woodop.wav";
  std::string close_sound = "d_woodcl.wav";
  std::string locked_sound = "d_woodlo.wav";
  uint8_t keep_sector = 0;
  // ----
  uint32_t locked_sound_ms = 0;
  S_vector swing_normal{0.0f, 0.0f, 1.0f};
  S_vector outline_point{0.0f, 0.0f, 0.0f};
  S_use_area use_area;
  // Cleared by the mission at its start.
  int32_t state_words[3] = {};

private:
  void PlayDoorSound(const std::string& name);
  void PoseLeaf();
  // Pose, inverse matrix and volume after the angle changed.
  void RefreshLeaf();
  void SetUseCode(uint32_t code) { use_area.payload.words[1] = code; }
  void ListArea(bool on);
  void SetSectorFrom(const S_vector& point);
};

// The actor as a door (type 6), or null.
inline C_door* AsDoor(C_actor* actor) {
  return actor && actor->type == kActorDoor ? static_cast<C_door*>(actor) : nullptr;
}
inline const C_door* AsDoor(const C_actor* actor) {
  return actor && actor->type == kActorDoor ? static_cast<const C_door*>(actor) : nullptr;
}

// A fixed name field of n bytes as a text: up to its first zero byte, never
// past the field (a field filled to the end has no terminator).
std::string FixedFieldText(const uint8_t* field, size_t n);
