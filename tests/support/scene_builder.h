// Scene object files (scene2.bin) built by tests in memory, on the game's
// writer (game/world/scene_object_format.h): its calls for the chunks it
// writes, and raw chunks with the format's ids for the rest, for short or
// damaged chunks and for chunks in unusual orders.
//
//   fixtures::SceneBuilder b;  // the top chunk is open
//   b.BeginFrames();
//   b.Record(Y3DFRAME_DUMMY, "Box", [&] { b.Position({1, 2, 3}); });
//   b.End();
//   std::vector<uint8_t> bytes = b.Take();
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>

#include "game/world/scene_object_format.h"

namespace fixtures {

class SceneBuilder : public C_scene_object_writer {
public:
  // ---- raw chunks ----
  void Begin(uint16_t id) { Chunks().Begin(id); }
  void Chunk(uint16_t id, std::span<const uint8_t> contents) { Chunks().Chunk(id, contents); }
  void String(uint16_t id, std::string_view text) { Chunks().String(id, text); }
  ByteWriter& Out() { return Chunks().Out(); }
  // A chunk holding the values.
  void F32s(uint16_t id, std::initializer_list<float> values);
  void U32s(uint16_t id, std::initializer_list<uint32_t> values);

  // ---- records ----
  // A frame record: type 0 selects a frame of the scene and writes no type
  // chunk, another type creates one (with visual_type for type 1, when not
  // 0); body writes the record's other chunks.
  void Record(uint32_t type, std::string_view name, const std::function<void()>& body = {},
              uint32_t visual_type = 0);
  // An object record whose chunks body writes, in any order.
  void ObjectRecord(const std::function<void()>& body);
  // A texture scroller: the visual's name stored as the bytes of stored
  // (a zero included or not) after the length n, which may lie.
  void Scroller(uint16_t flags, float u_rate, float v_rate, uint32_t n, std::string_view stored);
};

}  // namespace fixtures
