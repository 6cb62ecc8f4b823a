// The mission difference file "diff\<name>": a chunk file that adds or
// replaces frames of a loaded scene, puts actors on frames and brings extra
// programs. The reader is C_mission::SaveLoadDiff (mission_diff.cpp); the
// writer below builds files for tools and tests. docs/difference-file.md gives
// the layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/framework/chunk_writer.h"
#include "platform/math3d.h"

namespace diff_chunk {
constexpr uint16_t kRoot = 1234;
constexpr uint16_t kFrame = 100;
constexpr uint16_t kFrameActor = 200;  // an actor on the last frame read
constexpr uint16_t kSceneActor = 400;  // an actor on a frame of the scene
constexpr uint16_t kPrograms = 500;    // one child chunk per script definition
}  // namespace diff_chunk

// The placement that starts every frame chunk.
struct S_diff_frame {
  uint32_t kind = 0;
  S_vector pos{0, 0, 0};
  S_vector scale{1, 1, 1};
  S_quat rot{1, 0, 0, 0};  // written w, x, y, z
  std::string name;
  std::string parent;
};

struct S_diff_light {
  uint32_t light_type = 1;
  S_vector dir{0, 0, 1};
  float power = 1.0f;
  bool on = true;
  float range_near = 1.0f, range_far = 10.0f;
  float cone_inner = 0.5f, cone_outer = 1.0f;
  uint32_t mode = 1;
  std::vector<std::string> sectors;
};

struct S_diff_sound {
  std::string file;
  uint32_t sound_type = 1;
  bool on = false;
  float range[4] = {1, 50, 1, 0};
  float cone_inner = 6.2831855f, cone_outer = 6.2831855f;
  float volume = 1.0f;
  uint32_t loop = 0;
  uint8_t extra = 0;           // looping on when non-zero
  uint32_t last = 0x3F800000;  // pitch factor bits (1.0)
};

class C_diff_writer {
public:
  C_diff_writer() { w_.Begin(diff_chunk::kRoot); }
  void Light(const S_diff_frame& frame, const S_diff_light& light);
  void Sound(const S_diff_frame& frame, const S_diff_sound& sound);
  void Model(const S_diff_frame& frame, std::string_view file);
  // A frame of any other kind: no tail.
  void Frame(const S_diff_frame& frame);
  // An actor on the frame of the last frame chunk, with its saved state.
  void FrameActor(uint32_t type, std::span<const uint8_t> state = {});
  void SceneActor(uint32_t type, std::string_view frame_name);
  // One definition chunk (id 1) per program, each a name and its text.
  void Programs(const std::vector<std::pair<std::string, std::string>>& programs);
  C_chunk_writer& Raw() { return w_; }
  std::vector<uint8_t> Take() { return w_.Take(); }

private:
  void Head(const S_diff_frame& frame);
  void Text(std::string_view s);
  C_chunk_writer w_;
};
