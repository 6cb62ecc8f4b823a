// The city cache file "missions\<name>\cache.bin" (docs/city-cache-format.md):
// a chunk file of sectors, each naming a frame of the scene and holding the
// models placed in it. The reader is C_city_cache::Load (city_cache.cpp); the
// writer below builds files for tools and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math3d.h"

namespace cache_chunk {
constexpr uint16_t kFile = 500;     // u32 version 1, then sectors
constexpr uint16_t kSector = 1000;  // in kFile
constexpr uint16_t kModel = 2000;   // in kSector
}  // namespace cache_chunk

inline constexpr uint32_t kCityCacheVersion = 1;

struct S_cache_file_model {
  std::string file;  // model file name ("lamp.y3d")
  S_vector pos{0, 0, 0};
  S_quat rot{1, 0, 0, 0};  // written w, x, y, z
  S_vector scale{1, 1, 1};
  float unused = 0.0f;
  S_vector visual_scale{1, 1, 1};
};

struct S_cache_file_sector {
  std::string frame;  // the scene frame of the sector
  float centre_x = 0, centre_z = 0, radius = 0;
  // Four times: corner x, corner z, edge direction x, edge direction z.
  float corners[4][2] = {};
  float edges[4][2] = {};
  std::vector<S_cache_file_model> models;
};

std::vector<uint8_t> WriteCityCacheFile(const std::vector<S_cache_file_sector>& sectors,
                                        uint32_t version = kCityCacheVersion);
