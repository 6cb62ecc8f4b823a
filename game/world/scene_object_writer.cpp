// The writer of the scene object file; the reader is scene_object_file.cpp.
#include <initializer_list>

#include "game/script/script_definition.h"
#include "game/world/scene_object_format.h"

using namespace scene_object_chunk;

// The top chunk opened here stays open until Take, so every later chunk nests below it. Nothing
// may call End once more than it called Begin, or the rest would land beside the top chunk.
C_scene_object_writer::C_scene_object_writer() { chunks_.Begin(kTop); }

// Writes one chunk holding only the bare values, with no count, so the order of the caller's list
// is the file layout. Six values, as in DummyBox, make 24 bytes of content.
void C_scene_object_writer::Floats(uint16_t id, std::initializer_list<float> values) {
  chunks_.Begin(id);
  for (float v : values) chunks_.Out().F32(v);
  chunks_.End();
}

void C_scene_object_writer::Version(int16_t major, int16_t minor) {
  chunks_.Begin(kVersion);
  chunks_.Out().S16(major);
  chunks_.Out().S16(minor);
  chunks_.End();
}

void C_scene_object_writer::CameraFov(float fov) { Floats(kCameraFov, {fov}); }

void C_scene_object_writer::CameraFar(float far_range) { Floats(kCameraFar, {far_range}); }

void C_scene_object_writer::Fog(float start, float end) { Floats(kFog, {start, end}); }

// No count goes in: only the chunk's length tells how many pairs follow. Three pairs take 24
// bytes, and an empty list still writes the chunk.
void C_scene_object_writer::Weather(const std::vector<std::pair<uint32_t, uint32_t>>& parameters) {
  chunks_.Begin(kWeather);
  for (const auto& [parameter, value] : parameters) {
    chunks_.Out().U32(parameter);
    chunks_.Out().U32(value);
  }
  chunks_.End();
}

void C_scene_object_writer::BeginFrames() { chunks_.Begin(kFrames); }

// Stays open so that the calls for name, position and the like fall inside it; End must close it
// before the next record begins.
void C_scene_object_writer::BeginFrameRecord() { chunks_.Begin(kFrameRecord); }

void C_scene_object_writer::FrameType(uint32_t type) {
  chunks_.Begin(kFrameType);
  chunks_.Out().U32(type);
  chunks_.End();
}

void C_scene_object_writer::VisualType(uint32_t type) {
  chunks_.Begin(kVisualType);
  chunks_.Out().U32(type);
  chunks_.End();
}

void C_scene_object_writer::Name(std::string_view name) { chunks_.String(kName, name); }

void C_scene_object_writer::Position(const S_vector& pos) {
  Floats(kPosition, {pos.x, pos.y, pos.z});
}

// The real part w goes first.
void C_scene_object_writer::Rotation(const S_quat& rot) {
  Floats(kRotation, {rot.w, rot.x, rot.y, rot.z});
}

void C_scene_object_writer::Scale(const S_vector& scale) {
  Floats(kScale, {scale.x, scale.y, scale.z});
}

// The parent's name uses the same chunk id as the frame's own name; only the enclosing kParent
// chunk tells the two apart.
void C_scene_object_writer::Parent(std::string_view name) {
  chunks_.Begin(kParent);
  chunks_.String(kName, name);
  chunks_.End();
}

// The chunk has no content; its presence is the whole message.
void C_scene_object_writer::Hidden() { chunks_.Chunk(kHidden, {}); }

void C_scene_object_writer::DummyBox(const S_vector& min, const S_vector& max) {
  Floats(kDummyBox, {min.x, min.y, min.z, max.x, max.y, max.z});
}

void C_scene_object_writer::ModelFile(std::string_view name) { chunks_.String(kModelFile, name); }

bool C_scene_object_writer::Lightmaps(const S_y3d_lightmaps& maps) {
  // The data is built before any chunk is opened, so a failure leaves the file as it was.
  const std::vector<uint8_t> data = WriteLightmapData(maps);
  if (data.empty()) return false;
  chunks_.Chunk(kLightmap, data);
  return true;
}

void C_scene_object_writer::BeginObjects() { chunks_.Begin(kObjects); }

// Writes no kObjectParams chunk at all, which differs from passing an empty block to the overload
// below.
void C_scene_object_writer::Object(std::string_view frame, uint32_t actor_type) {
  chunks_.Begin(kObject);
  chunks_.String(kObjectFrame, frame);
  chunks_.Begin(kObjectType);
  chunks_.Out().U32(actor_type);
  chunks_.End();
  chunks_.End();
}

void C_scene_object_writer::Object(std::string_view frame, uint32_t actor_type,
                                   std::span<const uint8_t> params) {
  chunks_.Begin(kObject);
  chunks_.String(kObjectFrame, frame);
  chunks_.Begin(kObjectType);
  chunks_.Out().U32(actor_type);
  chunks_.End();
  chunks_.Chunk(kObjectParams, params);
  chunks_.End();
}

void C_scene_object_writer::BeginPrograms() { chunks_.Begin(kPrograms); }

void C_scene_object_writer::Program(std::string_view name, std::string_view text) {
  chunks_.Begin(kProgram);
  // The definition is written straight into the open chunk, so its bytes count towards the chunk's
  // length.
  WriteScriptDefinition(chunks_.Out(), name, text);
  chunks_.End();
}
