// The item, material, particle emitter and voice tables: loaded whole at
// start-up and kept for the program's life. The readers of each field are the
// subsystems that use it; the offsets below are those the game reads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/framework/def_table.h"

constexpr uint32_t kItemRecordSize = 188;
constexpr uint32_t kMaterialRecordSize = 368;
constexpr uint32_t kParticleRecordSize = 164;
constexpr uint32_t kVoiceRecordSize = 164;

extern const char kItemTableFile[];      // "tables\predmety.def"
extern const char kMaterialTableFile[];  // "tables\materials.def"
extern const char kParticleTableFile[];  // "tables\particles.def"
extern const char kVoiceTableFile[];     // "tables\voices.def"

// Item record (index = item id).
namespace item_field {
constexpr uint32_t kValue4 = 4, kValue8 = 8, kValue12 = 12;
constexpr uint32_t kFlags = 32;      // 0x24 marks a weapon
constexpr uint32_t kModelName = 36;  // zero-terminated text up to the reload group
constexpr uint32_t kModelNameWidth = 40;
constexpr uint32_t kReloadAnimGroup = 76;  // s32, the %i of "gun0%i ... Reload.y3d"
constexpr uint32_t kFireAnimGroup = 80;    // s32, the %i of "gun0%i ... Fire.y3d"
constexpr uint32_t kSoundId = 84;          // fire (or swing) sound
constexpr uint32_t kReloadSound = 88;
constexpr uint32_t kWeaponKind = 92;  // s32: 0 hands .. 7 club
constexpr uint32_t kCapacity = 96;    // magazine capacity
constexpr uint32_t kAmmo2 = 100;      // second ammunition value (spare capacity)
constexpr uint32_t kAiValue108 = 108, kAiValue112 = 112, kAiValue116 = 116, kAiValue136 = 136;
constexpr uint32_t kTriggerValue120 = 120;
// Firing: the shot's reach (f32 m/s of the shot vector, also the AI's range),
// its damage (f32) and the accuracy (f32, 0..1).
constexpr uint32_t kMuzzleSpeed = kAiValue116;
constexpr uint32_t kDamage = kTriggerValue120;
constexpr uint32_t kAccuracy = 124;
constexpr uint32_t kRecoil = 132;      // f32, the spread a shot adds
constexpr uint32_t kActionList = 140;  // {u32 kind, u32 count}, kind 3 ends the list
constexpr uint32_t kActionEntrySize = 8;
constexpr uint32_t kActionListEnd = 3;
// The list fills the record's last 48 bytes: six entries at most.
constexpr uint32_t kMaxActions = (kItemRecordSize - kActionList) / kActionEntrySize;
constexpr uint32_t kWeaponFlags = 0x24;
}  // namespace item_field

// Material record (index = material number; negative means none).
namespace material_field {
constexpr uint32_t kImpactSound = 36;     // s32
// Sounds of thrown objects landing: a grenade or bottle, and the two kinds
// of spent shell cases (s32 sound ids).
constexpr uint32_t kThrownSound = 40;
constexpr uint32_t kShellSound = 44;
constexpr uint32_t kShellSoundSecond = 48;
constexpr uint32_t kHoleKind = 60;        // s32 bullet-hole template and mark kind
constexpr uint32_t kImpactEffect = 64;    // s32, negative for none
constexpr uint32_t kSurfaceValues = 264;  // ten u32, the vehicle surface values
constexpr uint32_t kSurfaceValueCount = 10;
constexpr uint32_t kImpactValue = 304;
}  // namespace material_field

// Particle emitter record: 32 bytes of name, then the emitter parameters.
namespace particle_field {
constexpr uint32_t kName = 0;
constexpr uint32_t kNameWidth = 32;
constexpr uint32_t kParams = 32;
}  // namespace particle_field

// Voice record: 41 u32; word 0 a threshold, words 1 to 40 speech file numbers
// ("%08lu.wav", 0 = none).
constexpr uint32_t kVoiceColumns = 41;
namespace voice_field {
constexpr uint32_t kThreshold = 0;
constexpr uint32_t kSounds = 4;  // kVoiceColumns - 1 u32
}  // namespace voice_field

extern C_def_table g_item_table;
extern C_def_table g_material_table;
extern C_def_table g_particle_table;
extern C_def_table g_voice_table;

// Loads items, materials, particle emitters and voices in this order. A file
// that cannot be read ends the loading with false, leaving it and the later
// tables as they were; true when all four were read.
bool LoadItemTables();
// Empties the four tables.
void FreeItemTables();

// The item record of an id; record 0 for an id out of range, and a record of
// zeros when the table is empty.
C_def_record GetItemRecord(uint32_t id);
// One entry of a weapon's action list.
struct S_item_action {
  uint32_t kind = 0;
  uint32_t count = 0;
};
// The weapon's actions: the entries before the first of kind 3, at most
// item_field::kMaxActions when the record holds no end.
std::vector<S_item_action> GetItemActions(const C_def_record& item);

// The material record, or an empty view for a negative or unknown number.
C_def_record GetMaterialRecord(int32_t material);
// The voice record of a line or voice number n (record n - 2), or an empty
// view for numbers below 2 or past the table.
C_def_record GetVoiceRecord(uint32_t n);
// Speech file number of a line for a voice (column voice + 1), 0 for none.
uint32_t GetVoiceSound(uint32_t line, uint32_t voice);

// Four bit sets of 128 bits each, as 16 consecutive u32.
using S_bit_sets = std::array<uint32_t, 16>;

// Tests bit (n & 0xffff) of one set. Select 0 uses set 0; otherwise an n whose
// bits 0 to 23 lie below 0x10000 uses set 1, bits 16 to 23 equal to 1 set 2,
// equal to 2 set 3, anything else answers false. A bit past 127 answers false.
bool TestBitInSets(const S_bit_sets& sets, uint32_t n, int select);
