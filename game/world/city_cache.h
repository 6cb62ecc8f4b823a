// The city cache: street objects shown only near the camera (the mission's
// "cache.bin", docs/city-cache-format.md). The file lists cache sectors, each
// tied to a frame of the scene and holding the models placed in it; every
// frame the sectors the camera comes near are shown and those it leaves
// hidden, sharing a pool of copies of each model between all sectors. The
// game holds it (C_game::city_cache); each mission load refills it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math3d.h"

class C_chunk_file;
class Y3D_frame;
class Y3D_scene;

inline constexpr uint16_t kCacheNone = 0xffff;
// The mission flag that widens the ranges of showing and hiding sectors.
inline constexpr uint32_t kMissionWideCacheFlag = 0x200;

struct S_cache_instance {
  uint16_t sector = 0;          // its own sector's index
  uint16_t model = kCacheNone;  // model entry
  uint16_t copy = kCacheNone;   // the copy it shows (kept while hidden)
  S_vector pos{0, 0, 0};
  S_quat rot{1, 0, 0, 0};
  S_vector scale{1, 1, 1};
  float unused = 0.0f;             // read from the file, not used
  uint8_t placed = 1;              // 0 once knocked over, until ResetView
  S_vector visual_scale{1, 1, 1};  // given to the copy's visuals
};

struct S_cache_sector {
  Y3D_frame* frame = nullptr;  // the scene's frame of the sector
  uint8_t shown = 0;
  std::vector<Y3D_frame*> visuals;  // its visual children, last child first
  float centre[2] = {0, 0};         // map x, z
  float radius = 0.0f;
  float corners[4][2] = {};
  float edges[4][2] = {};
  std::vector<S_cache_instance> instances;
};

struct S_cache_copy {
  Y3D_frame* frame = nullptr;  // a model frame, one reference
  uint8_t in_use = 0;
};

struct S_cache_model {
  std::string name;
  std::vector<S_cache_copy> copies;  // copy 0 is the model as loaded
};

class C_city_cache {
public:
  // Load's results.
  enum : int32_t {
    kLoadOk = 0,
    kLoadNotACache = 1,   // the top chunk is not 500
    kLoadBadVersion = 2,  // the version is not 1
    kLoadNoFrame = 3,     // a sector's frame is not in the scene
    kLoadNoModel = 4,     // a model did not load (after a message box)
    kLoadDamaged = 5,     // a chunk cut short, or more sectors or models than fit
  };
  ~C_city_cache();

  // Reads an open cache file over the scene; enabled on success only.
  int32_t Load(C_chunk_file* file, Y3D_scene* scene);
  // Disabled, and every sector, model and copy freed.
  void Clear();
  bool IsEnabled() const { return enabled != 0; }
  // Every instance placed again and every sector hidden; the next tick
  // updates at once.
  void ResetView();
  void Tick(uint32_t dt_ms);
  // A model's copy frame; none for kCacheNone or an index the cache lacks.
  Y3D_frame* GetCopyFrame(uint16_t model, uint16_t copy) const;
  // A knocked-over instance leaves its sector until ResetView: false for none
  // or one that is not placed.
  bool RemoveInstance(S_cache_instance* instance);
  size_t ShownSectors() const;

  // Whether the camera point (map x, z) is within d of the sector; every
  // test accepts equality.
  static bool IsSectorNear(const S_cache_sector& sector, const float c[2], float d);

  std::vector<S_cache_sector> sectors;
  std::vector<S_cache_model> models;
  uint32_t prune_cursor = 0;  // the model examined next by the pruning step
  uint8_t enabled = 0;        // set by a successful Load, cleared by Clear
  uint32_t accumulated_ms = 0;
  S_vector last_camera{0, -1000, 0};

private:
  void GatherCollisionFrames();
  // The model entry of a file name, loaded on first use; kCacheNone when the
  // model does not load.
  uint16_t FindModel(const std::string& name);
  bool ReadSector(C_chunk_file& file, int32_t* result);
  void ShowSector(size_t index);
  void HideSector(size_t index);
  // Fades in the visuals of a copy that is not tiny.
  void StartFades(Y3D_frame* copy);

  Y3D_scene* scene_ = nullptr;
};
