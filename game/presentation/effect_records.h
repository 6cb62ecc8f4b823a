// The effect definitions of "tables\effects.tbl" and the placed effects of
// "missions\<name>\effects.bin" (docs/effects-format.md): effect types with
// their elements and particle records, read through C_chunk_file and written
// back by the writers below. Times are milliseconds, angles radians.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/kstring.h"
#include "platform/math3d.h"

class C_chunk_file;

inline constexpr const char* kEffectTableFile = "tables\\effects.tbl";
inline constexpr const char* kMissionEffectsFormat = "missions\\%s\\effects.bin";

// Chunk ids of effects.tbl and effects.bin. A type, element or particle record
// reads a sub-chunk of any id it does not know as its parameter block; the
// writer gives the blocks the ids below.
inline constexpr uint16_t kChunkEffectType = 100;
inline constexpr uint16_t kChunkEffectElement = 101;
inline constexpr uint16_t kChunkEffectParticle = 102;
inline constexpr uint16_t kChunkEffectName = 103;
inline constexpr uint16_t kChunkEffectModel = 104;      // in a type
inline constexpr uint16_t kChunkEffectFrame = 105;      // in an element
inline constexpr uint16_t kChunkEffectVelocity = 107;   // in an element
inline constexpr uint16_t kChunkEffectGravity = 107;    // in a particle record
inline constexpr uint16_t kChunkEffectScale = 108;      // element and particle record
inline constexpr uint16_t kChunkEffectBurst = 109;      // in an element
inline constexpr uint16_t kChunkEffectFollow = 110;     // in a type
inline constexpr uint16_t kChunkEffectBlock = 106;      // the parameter block as written
inline constexpr uint16_t kChunkPlacedEffects = 100;    // root of effects.bin
inline constexpr uint16_t kChunkPlacedEffect = 1000;    // one placed effect
inline constexpr uint16_t kChunkPlacedEffectFrame = 1;  // its parent frame's name, as written

// Sizes of the parameter blocks.
inline constexpr uint32_t kEffectTypeBlockSize = 24;
inline constexpr uint32_t kEffectElementBlockSize = 80;
inline constexpr uint32_t kEffectParticleBlockSize = 72;

// Element flags.
inline constexpr uint32_t kElementRenderFlag = 0x1;  // the visual's first render flag
inline constexpr uint32_t kElementFaceMotion = 0x2;  // particles face along their motion
inline constexpr uint32_t kElementUseDirection =
    0x4;  // particles start along the instance direction
inline constexpr uint32_t kElementParentVelocity =
    0x8;  // velocities and stage directions in parent space
inline constexpr uint32_t kElementParentSpawn = 0x10;  // spawn offset and box in parent space

// Stage flags of a particle record.
inline constexpr uint32_t kStageGravity = 0x2;
inline constexpr uint32_t kStageHidden = 0x8;
inline constexpr uint32_t kStageSpin = 0x10;
inline constexpr uint32_t kStageStill = 0x20;

// The definitions share a base with a kind (1 type, 2 element, 3 particle
// record) and a name.
struct S_effect_record {
  explicit S_effect_record(uint32_t k) : kind(k) {}
  virtual ~S_effect_record() = default;
  uint32_t kind;
  C_string name;
};

// One stage of a particle's life (chunk 102).
struct S_particle_record : S_effect_record {
  S_particle_record() : S_effect_record(3) {}
  S_vector direction{0, 1, 0};
  S_vector cone{0, 0, 0};
  S_vector spin{0, 0, 0};  // radians a second about x, y, z
  int32_t life = 1000;
  int32_t life_spread = 0;
  S_vector scale_base{1, 1, 1};
  S_vector scale_spread{0, 0, 0};
  float opacity_base = 1.0f;
  float opacity_spread = 0.0f;
  float growth_base = 0.0f;
  float growth_spread = 0.0f;
  uint32_t flags = 1;
  float gravity = 9.8f;
};

// How particles leave one visual frame of the effect's model (chunk 101).
struct S_effect_element : S_effect_record {
  S_effect_element() : S_effect_record(2) {}
  ~S_effect_element() override;
  S_effect_element(const S_effect_element&) = delete;
  S_effect_element& operator=(const S_effect_element&) = delete;

  C_string frame_name;
  std::vector<S_particle_record*> records;  // owned, in file order
  S_vector spawn_offset{0, 0, 0};
  S_vector spawn_box{0, 0, 0};
  S_vector velocity_base{0, 0, 0};
  S_vector velocity_spread{0, 0, 0};
  float speed_base = 1.0f;
  float speed_spread = 0.0f;
  S_vector scale_base{1, 1, 1};
  S_vector scale_spread{0, 0, 0};
  float opacity_base = 1.0f;
  float opacity_spread = 0.0f;
  float rate = 0.0f;     // particles a second
  float decay = 0.0f;    // rate lost a second once sustain has passed
  float sustain = 0.0f;  // ms
  float loops = 0.0f;    // -1 forever
  float delay = 0.0f;    // ms before each restart
  uint32_t burst = 0;
  uint32_t sector_bit = 0;
  float variant = 0.0f;
  uint32_t flags = 0;
};

// An effect type (chunk 100): a model whose visual frames the elements use.
struct S_effect_type : S_effect_record {
  S_effect_type() : S_effect_record(1) {}
  ~S_effect_type() override;
  S_effect_type(const S_effect_type&) = delete;
  S_effect_type& operator=(const S_effect_type&) = delete;

  std::vector<S_effect_element*> elements;  // owned, in file order
  S_vector offset{0, 0, 0};                 // added to every instance's position
  S_vector second{0, 0, 0};                 // read and kept, not used
  C_string model;
  uint8_t direction_follows_frame = 0;
  uint8_t position_follows_frame = 0;
};

// Reads the sub-chunks of an element or a particle record; the file stands
// inside the chunk, which the caller leaves.
void ReadEffectElement(C_chunk_file& file, S_effect_element& element);
void ReadParticleRecord(C_chunk_file& file, S_particle_record& record);
// Reads the sub-chunks of a type chunk.
void ReadEffectType(C_chunk_file& file, S_effect_type& type);

// The effect table with every field of every type.
std::vector<uint8_t> WriteEffectTable(const std::vector<S_effect_type*>& types);

// One effect of effects.bin: its placement (the translation row gives the
// position, the second row the direction), type index and parent frame name
// (empty: none).
struct S_placed_effect_def {
  S_matrix matrix = S_matrix::MakeIdentity();
  uint32_t type = 0;
  std::string frame;
};
std::vector<uint8_t> WriteMissionEffects(const std::vector<S_placed_effect_def>& effects);
