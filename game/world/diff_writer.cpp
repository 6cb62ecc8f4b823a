// Writer of the mission difference file; see diff_format.h.
#include "game/world/diff_format.h"

#include "game/script/script_definition.h"

// Strings are counted, not terminated: "lamp" becomes the count 4 and then its four bytes. An
// empty string is just the count 0.
void C_diff_writer::Text(std::string_view s) {
  ByteWriter& o = w_.Out();
  o.U32(static_cast<uint32_t>(s.size()));
  o.Bytes(s.data(), s.size());
}

// Must run inside an open frame chunk and before any tail. The fields carry no tags, so their
// order is the format: 4 bytes of kind, 24 of position and scale, 16 of rotation with w first,
// then the two counted names.
void C_diff_writer::Head(const S_diff_frame& f) {
  ByteWriter& o = w_.Out();
  o.U32(f.kind);
  for (float v : {f.pos.x, f.pos.y, f.pos.z, f.scale.x, f.scale.y, f.scale.z}) o.F32(v);
  for (float v : {f.rot.w, f.rot.x, f.rot.y, f.rot.z}) o.F32(v);
  Text(f.name);
  Text(f.parent);
}

void C_diff_writer::Frame(const S_diff_frame& frame) {
  w_.Begin(diff_chunk::kFrame);
  Head(frame);
  w_.End();
}

void C_diff_writer::Light(const S_diff_frame& frame, const S_diff_light& l) {
  w_.Begin(diff_chunk::kFrame);
  Head(frame);
  // The tail follows the parent name directly, with nothing to mark where it starts. Moving a
  // field or changing its width shifts everything after it.
  ByteWriter& o = w_.Out();
  o.U32(l.light_type);
  for (float v : {l.dir.x, l.dir.y, l.dir.z, l.power}) o.F32(v);
  o.U8(l.on ? 1 : 0);
  for (float v : {l.range_near, l.range_far, l.cone_inner, l.cone_outer}) o.F32(v);
  o.U32(l.mode);
  o.U32(static_cast<uint32_t>(l.sectors.size()));
  for (const std::string& s : l.sectors) {
    // Sector names carry their terminating zero after the counted bytes.
    Text(s);
    // The zero is not part of the count: "yard" takes the count 4 and then five bytes.
    o.U8(0);
  }
  w_.End();
}

void C_diff_writer::Sound(const S_diff_frame& frame, const S_diff_sound& s) {
  w_.Begin(diff_chunk::kFrame);
  Head(frame);
  ByteWriter& o = w_.Out();
  Text(s.file);
  o.U32(s.sound_type);
  o.U8(s.on ? 1 : 0);
  for (float v : s.range) o.F32(v);
  o.F32(s.cone_inner);
  o.F32(s.cone_outer);
  o.F32(s.volume);
  o.U32(s.loop);
  o.U8(s.extra);
  o.U32(s.last);
  w_.End();
}

void C_diff_writer::Model(const S_diff_frame& frame, std::string_view file) {
  w_.Begin(diff_chunk::kFrame);
  Head(frame);
  Text(file);
  w_.End();
}

void C_diff_writer::FrameActor(uint32_t type, std::span<const uint8_t> state) {
  w_.Begin(diff_chunk::kFrameActor);
  w_.Out().U32(type);
  // No length is written for the state, so its end can be told only from the end of the chunk.
  w_.Out().Bytes(state);
  w_.End();
}

void C_diff_writer::SceneActor(uint32_t type, std::string_view frame_name) {
  w_.Begin(diff_chunk::kSceneActor);
  w_.Out().U32(type);
  Text(frame_name);
  w_.End();
}

// Each program is a chunk nested in the outer one, so the inner End must come before the next
// Begin. An empty list still writes the outer chunk.
void C_diff_writer::Programs(const std::vector<std::pair<std::string, std::string>>& programs) {
  w_.Begin(diff_chunk::kPrograms);
  for (const auto& [name, text] : programs) {
    // The reader takes every child chunk whatever its id.
    w_.Begin(1);
    WriteScriptDefinition(w_.Out(), name, text);
    w_.End();
  }
  w_.End();
}
