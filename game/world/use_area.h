// Use areas: small zones in which the player on foot can use something (a car
// seat, a door, a train, a weapon lying on the ground). Their owners register
// them with the mission's C_use_area_list; the player asks which are within
// reach, nearest first. Each weapon lying on the ground is a use area with its
// own model frame, kept in save games as a "load_wpn" record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;
class Y3D_frame;
struct S_use_area;

// What a use offers (16 bytes in the original's records). Word 0 holds in its
// low 16 bits the kind (1 a use entry) or the id of an item lying in the area;
// word 1 is the use code, the id the excluded list names; word 2 belongs to
// the creator. A dropped weapon keeps its inventory item here (item id,
// loaded and spare ammunition). The last member points back to the area.
struct S_use_payload {
  uint32_t words[3] = {};
  S_use_area* area = nullptr;

  uint16_t Kind() const { return static_cast<uint16_t>(words[0] & 0xFFFF); }
  uint32_t Id() const { return words[1]; }
};

enum : uint32_t {
  kUseAreaListFrees = 0x1,          // the list frees the record when removing it
  kUseAreaListReleasesFrame = 0x2,  // the list unlinks and releases the frame then
  kUseAreaDroppedWeapon = kUseAreaListFrees | kUseAreaListReleasesFrame,
};

// Owned by its creator unless kUseAreaListFrees says otherwise; a record the
// list frees must come from new.
struct S_use_area {
  S_vector pos{0.0f, 0.0f, 0.0f};       // local to the transform when there is one
  float radius2 = 0.0f;                 // squared reach, in the ground plane
  const S_matrix* transform = nullptr;  // for areas that move with their owner
  uint32_t flags = 0;
  Y3D_frame* frame = nullptr;
  C_actor* owner = nullptr;  // the actor the area belongs to (none for dropped weapons)
  uintptr_t filter = 0;      // 0 matches every query, otherwise only the same value
  uint8_t marker = 0;        // 0 for dropped weapons
  S_use_payload payload;

  // The area's position in the world.
  S_vector WorldPos() const { return transform ? pos * *transform : pos; }
};

class C_use_area_list {
public:
  C_use_area_list() = default;
  ~C_use_area_list();
  C_use_area_list(const C_use_area_list&) = delete;
  C_use_area_list& operator=(const C_use_area_list&) = delete;

  // Appends unless already listed; the record's index.
  int32_t Add(S_use_area* area);
  // Removes a listed record (the last takes its place), releasing its frame
  // and freeing it as its flags say; an unlisted record is ignored.
  void Remove(S_use_area* area);
  // Removes every record.
  void Clear();

  // True when any area is within reach of the position. The direction is not
  // used.
  bool FindNearest(const S_vector& pos, const S_vector* dir, uintptr_t filter) const;
  // Appends the payloads of the areas within reach, nearest first.
  void Collect(const S_vector& pos, const S_vector* dir, std::vector<S_use_payload>& out,
               uintptr_t filter) const;

  int32_t AddExcluded(uint32_t id);
  void RemoveExcluded(uint32_t id);
  void ClearExcluded() { excluded_.clear(); }
  bool IsExcluded(uint32_t id) const;

  const std::vector<S_use_area*>& Areas() const { return areas_; }
  const std::vector<uint32_t>& Excluded() const { return excluded_; }

  // Within reach: less than 1.5 m above or below and inside the radius in the
  // ground plane. Gives the squared ground distance.
  static bool InReach(const S_use_area& area, const S_vector& pos, float* ground_d2);

private:
  bool Offered(const S_use_area& area, uintptr_t filter) const;

  std::vector<S_use_area*> areas_;
  std::vector<uint32_t> excluded_;
};

// ---- dropped weapons in save games ----
// The record of one weapon lying on the ground (48 bytes): payload words 0
// to 3 (the weapon id in the low 16 bits of word 0; word 3 is stored as 0, it
// pointed back to the area), the world position and rotation of the weapon's
// frame, and the squared reach.
struct S_dropped_weapon {
  uint32_t payload[4] = {};
  S_vector pos{0.0f, 0.0f, 0.0f};
  S_quat rot{1.0f, 0.0f, 0.0f, 0.0f};
  float radius2 = 0.0f;

  uint16_t WeaponId() const { return static_cast<uint16_t>(payload[0] & 0xFFFF); }
};
inline constexpr uint32_t kDroppedWeaponRecordSize = 48;
inline constexpr float kDroppedItemRadius2 = 0.5f;

// The weapons to save: the listed dropped weapons (flags 3, marker 0, weapon
// id above 1), last first, then the dropped-item actors holding a weapon,
// last first, put on the ground below them.
std::vector<S_dropped_weapon> CollectDroppedWeapons(const C_use_area_list& list);
// The block: u32 count, then the records.
void WriteDroppedWeapons(ByteWriter& out, const std::vector<S_dropped_weapon>& weapons);
// False when the block is cut short (its count is bounded by the bytes there).
bool ReadDroppedWeapons(ByteReader& in, std::vector<S_dropped_weapon>& out);
// Lays each weapon whose id is in the item table down again: a "load_wpn"
// model frame from the weapon's model and a use area the list owns.
void RestoreDroppedWeapons(C_use_area_list& list, const std::vector<S_dropped_weapon>& weapons);

// The block of the list as the mission saves and loads it.
int32_t DroppedWeaponsSaveSize(const C_use_area_list& list);
bool DroppedWeaponsSave(ByteWriter& out, const C_use_area_list& list);
bool DroppedWeaponsLoad(ByteReader& in, C_use_area_list& list);
