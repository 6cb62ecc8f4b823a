/*
 * Writes scene chunks by pairing each Begin with an End around the values or a caller's body.
 * Nested chunks land inside whichever chunk is open, so a body must close each one it opens.
 */
#include "tests/support/scene_builder.h"

using namespace scene_object_chunk;

namespace fixtures {

void SceneBuilder::F32s(uint16_t id, std::initializer_list<float> values) {
  Begin(id);
  for (float v : values) Out().F32(v);
  End();
}

void SceneBuilder::U32s(uint16_t id, std::initializer_list<uint32_t> values) {
  Begin(id);
  for (uint32_t v : values) Out().U32(v);
  End();
}

void SceneBuilder::Record(uint32_t type, std::string_view name, const std::function<void()>& body,
                          uint32_t visual_type) {
  BeginFrameRecord();
  if (type) FrameType(type);
  if (visual_type) VisualType(visual_type);
  Name(name);
  if (body) body();
  End();
}

void SceneBuilder::ObjectRecord(const std::function<void()>& body) {
  Begin(kObject);
  // Called without a check, unlike in Record: an empty function throws std::bad_function_call
  // here.
  body();
  End();
}

void SceneBuilder::Scroller(uint16_t flags, float u_rate, float v_rate, uint32_t n,
                            std::string_view stored) {
  Begin(kScroller);
  Out().U16(flags);
  Out().F32(u_rate);
  Out().F32(v_rate);
  // Written as given, not taken from stored, so the two can disagree.
  Out().U32(n);
  Out().Bytes(stored.data(), stored.size());
  End();
}

}  // namespace fixtures
