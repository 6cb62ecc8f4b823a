// The physical object whose mass follows its volume (actor type 35): a scene
// object with parameters in its chunk (docs/mass-object-chunk.md), 50 kg per
// cubic metre of its model's box, either body model.
#pragma once

#include <cstdint>
#include <vector>

#include "game/objects/rigid_body.h"

inline constexpr uint8_t kMassObjectChunkVersion = 2;
// Size of the chunk's fields for versions 0, 1 and 2.
inline constexpr uint32_t kMassObjectChunkSize[3] = {22, 26, 31};
inline constexpr float kMassObjectMinMass = 0.01f;
inline constexpr float kMassObjectMaxMass = 100000.0f;
inline constexpr float kMassObjectDensity = 50.0f;

struct S_mass_object_params {
  uint8_t box_model = 1;
  float radius = 1.0f;
  float width = 1.0f;
  float mass = 10.0f;
  float friction = 0.5f;
  float rolling_coefficient = 0.01f;
};

class C_mass_object : public C_rigid_body {
public:
  C_mass_object();
  ~C_mass_object() override;

  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  void GameInit() override;

  // The chunk's bytes (version 2) and their reading; a short block keeps the
  // defaults of the fields it does not hold. The mass is clamped after.
  std::vector<uint8_t> ChunkBytes() const;
  void ReadChunkBytes(const uint8_t* data, size_t size);

  S_mass_object_params params;
};
