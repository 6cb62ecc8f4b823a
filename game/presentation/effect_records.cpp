/*
 * Turns effect definitions into chunk data and back. Reading descends through nested levels, from
 * type to element to particle record, and each level walks its own sub-chunks with the same
 * helper. The structs start out with defaults, so a sub-chunk that is absent or too short leaves
 * its fields as they were. The writers mirror that nesting, and both sides must keep the same
 * field order, since the values inside a parameter block carry no tags.
 */
#include "game/presentation/effect_records.h"

#include <cstdint>
#include <vector>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/vector_bytes.h"
#include "platform/bytes.h"

namespace {

// Reads n bytes of the current chunk into the buffer; a chunk too short for
// its record gives nothing, and the record keeps what it had.
bool ReadEffectBlock(C_chunk_file& file, std::vector<uint8_t>& buffer, uint32_t n) {
  // The buffer is sized and zeroed afresh, so a caller can share one vector among its sub-chunks
  // without old bytes showing through. Bytes beyond n stay unread and are left to LeaveChunk.
  buffer.assign(n, 0);
  return file.BytesLeft() >= static_cast<int32_t>(n) && file.Read(buffer.data(), n);
}

// Walks the sub-chunks of the chunk the file stands in. The body answers
// whether it left the chunk itself (strings do).
template <class Body>
void EachEffectSubChunk(C_chunk_file& file, Body body) {
  while (file.BytesLeft() > 0) {
    uint16_t id = 0;
    if (!file.ReadChunk(id)) break;
    // A body that returns true has already closed its sub-chunk; leaving once more would step out
    // of the enclosing chunk and lose the remaining siblings.
    if (!body(id)) file.LeaveChunk();
  }
}

}  // namespace

// The element owns its records through raw pointers, which is why the header deletes copying: a
// copy would free them twice.
S_effect_element::~S_effect_element() {
  for (S_particle_record* r : records) delete r;
}

S_effect_type::~S_effect_type() {
  for (S_effect_element* e : elements) delete e;
}

void ReadParticleRecord(C_chunk_file& file, S_particle_record& p) {
  std::vector<uint8_t> b;
  EachEffectSubChunk(file, [&](uint16_t id) {
    switch (id) {
      case kChunkEffectName: file.ReadString(p.name); return true;
      // Id 107 means gravity here but velocity inside an element, so an id has a meaning only
      // together with the level being read.
      case kChunkEffectGravity:
        if (ReadEffectBlock(file, b, 4)) p.gravity = ByteReader(b.data(), b.size()).F32();
        return false;
      case kChunkEffectScale:
        if (ReadEffectBlock(file, b, 24)) {
          ByteReader r(b.data(), b.size());
          p.scale_base = ReadVector(r);
          p.scale_spread = ReadVector(r);
        }
        return false;
      // Every other id lands here, so a new kind of sub-chunk needs its own case above, or a
      // payload of 72 bytes or more would overwrite these fields. The block holds three vectors
      // and nine 4-byte values: 36 + 36 = 72 bytes.
      default:
        if (ReadEffectBlock(file, b, kEffectParticleBlockSize)) {
          ByteReader r(b.data(), b.size());
          p.direction = ReadVector(r);
          p.cone = ReadVector(r);
          p.spin = ReadVector(r);
          p.life = r.S32();
          p.life_spread = r.S32();
          // The block carries just the x part of the scale, and y and z keep their values. The
          // scale sub-chunk sets x too, so whichever of the two comes later in the file decides
          // it.
          p.scale_base.x = r.F32();
          p.scale_spread.x = r.F32();
          p.opacity_base = r.F32();
          p.opacity_spread = r.F32();
          p.growth_base = r.F32();
          p.growth_spread = r.F32();
          p.flags = r.U32();
        }
        return false;
    }
  });
}

void ReadEffectElement(C_chunk_file& file, S_effect_element& e) {
  std::vector<uint8_t> b;
  EachEffectSubChunk(file, [&](uint16_t id) {
    switch (id) {
      case kChunkEffectParticle: {
        auto* record = new S_particle_record;
        // The nested read consumes the record's sub-chunks but not the record chunk itself, hence
        // the false below, which lets the walker leave it.
        ReadParticleRecord(file, *record);
        e.records.push_back(record);
        return false;
      }
      case kChunkEffectName: file.ReadString(e.name); return true;
      case kChunkEffectFrame: file.ReadString(e.frame_name); return true;
      case kChunkEffectVelocity:
        if (ReadEffectBlock(file, b, 24)) {
          ByteReader r(b.data(), b.size());
          e.velocity_base = ReadVector(r);
          e.velocity_spread = ReadVector(r);
        }
        return false;
      case kChunkEffectScale:
        if (ReadEffectBlock(file, b, 24)) {
          ByteReader r(b.data(), b.size());
          e.scale_base = ReadVector(r);
          e.scale_spread = ReadVector(r);
        }
        return false;
      case kChunkEffectBurst:
        if (ReadEffectBlock(file, b, 4)) e.burst = ByteReader(b.data(), b.size()).U32();
        return false;
      default:
        // Two vectors and fourteen 4-byte values: 24 + 56 = 80 bytes. The variant stays a float
        // here and is turned into a whole number when an instance is created.
        if (ReadEffectBlock(file, b, kEffectElementBlockSize)) {
          ByteReader r(b.data(), b.size());
          e.spawn_offset = ReadVector(r);
          e.spawn_box = ReadVector(r);
          e.speed_base = r.F32();
          e.speed_spread = r.F32();
          e.scale_base.x = r.F32();
          e.scale_spread.x = r.F32();
          e.opacity_base = r.F32();
          e.opacity_spread = r.F32();
          e.rate = r.F32();
          e.decay = r.F32();
          e.sustain = r.F32();
          e.loops = r.F32();
          e.delay = r.F32();
          e.sector_bit = r.U32();
          e.variant = r.F32();
          e.flags = r.U32();
        }
        return false;
    }
  });
}

void ReadEffectType(C_chunk_file& file, S_effect_type& t) {
  std::vector<uint8_t> b;
  EachEffectSubChunk(file, [&](uint16_t id) {
    switch (id) {
      case kChunkEffectElement: {
        auto* element = new S_effect_element;
        ReadEffectElement(file, *element);
        t.elements.push_back(element);
        return false;
      }
      case kChunkEffectName: file.ReadString(t.name); return true;
      case kChunkEffectModel: file.ReadString(t.model); return true;
      case kChunkEffectFollow:
        if (ReadEffectBlock(file, b, 2)) {
          // Direction comes first and position second, the order in which WriteEffectTable puts
          // out the two bytes.
          t.direction_follows_frame = b[0];
          t.position_follows_frame = b[1];
        }
        return false;
      default:
        if (ReadEffectBlock(file, b, kEffectTypeBlockSize)) {
          ByteReader r(b.data(), b.size());
          t.offset = ReadVector(r);
          t.second = ReadVector(r);
        }
        return false;
    }
  });
}

// ---- writers ----

namespace {

void WriteNameChunk(C_chunk_writer& w, uint16_t id, const C_string& text) {
  // An empty name writes no chunk at all; on reading, the field then simply stays as constructed.
  if (!text.IsEmpty()) w.String(id, text.c_str());
}

void WriteParticleRecord(C_chunk_writer& w, const S_particle_record& p) {
  w.Begin(kChunkEffectParticle);
  WriteNameChunk(w, kChunkEffectName, p.name);
  // The block first: its x scale values are then overwritten by chunk 108's
  // whole vectors, as the reader meets them.
  w.Begin(kChunkEffectBlock);
  ByteWriter& o = w.Out();
  WriteVector(o, p.direction);
  WriteVector(o, p.cone);
  WriteVector(o, p.spin);
  o.S32(p.life);
  o.S32(p.life_spread);
  o.F32(p.scale_base.x);
  o.F32(p.scale_spread.x);
  o.F32(p.opacity_base);
  o.F32(p.opacity_spread);
  o.F32(p.growth_base);
  o.F32(p.growth_spread);
  o.U32(p.flags);
  w.End();
  w.Begin(kChunkEffectGravity);
  w.Out().F32(p.gravity);
  w.End();
  w.Begin(kChunkEffectScale);
  WriteVector(w.Out(), p.scale_base);
  WriteVector(w.Out(), p.scale_spread);
  w.End();
  w.End();
}

void WriteEffectElement(C_chunk_writer& w, const S_effect_element& e) {
  w.Begin(kChunkEffectElement);
  WriteNameChunk(w, kChunkEffectName, e.name);
  WriteNameChunk(w, kChunkEffectFrame, e.frame_name);
  w.Begin(kChunkEffectBlock);
  ByteWriter& o = w.Out();
  WriteVector(o, e.spawn_offset);
  WriteVector(o, e.spawn_box);
  o.F32(e.speed_base);
  o.F32(e.speed_spread);
  o.F32(e.scale_base.x);
  o.F32(e.scale_spread.x);
  o.F32(e.opacity_base);
  o.F32(e.opacity_spread);
  o.F32(e.rate);
  o.F32(e.decay);
  o.F32(e.sustain);
  o.F32(e.loops);
  o.F32(e.delay);
  o.U32(e.sector_bit);
  o.F32(e.variant);
  o.U32(e.flags);
  w.End();
  w.Begin(kChunkEffectVelocity);
  WriteVector(w.Out(), e.velocity_base);
  WriteVector(w.Out(), e.velocity_spread);
  w.End();
  // Comes after the block so that the full vectors have the last word on scale; the block alone
  // would lose y and z.
  w.Begin(kChunkEffectScale);
  WriteVector(w.Out(), e.scale_base);
  WriteVector(w.Out(), e.scale_spread);
  w.End();
  w.Begin(kChunkEffectBurst);
  w.Out().U32(e.burst);
  w.End();
  // Records go out in vector order because their position is what tells the stages apart, and
  // reading appends them in the same order.
  for (const S_particle_record* r : e.records) WriteParticleRecord(w, *r);
  w.End();
}

}  // namespace

// Types stand side by side at the top level, with no root chunk around them. A type's place in the
// vector becomes the index that Emit and placed effects use, so reordering the vector changes
// which effect they refer to.
std::vector<uint8_t> WriteEffectTable(const std::vector<S_effect_type*>& types) {
  C_chunk_writer w;
  for (const S_effect_type* t : types) {
    w.Begin(kChunkEffectType);
    WriteNameChunk(w, kChunkEffectName, t->name);
    WriteNameChunk(w, kChunkEffectModel, t->model);
    w.Begin(kChunkEffectFollow);
    w.Out().U8(t->direction_follows_frame);
    w.Out().U8(t->position_follows_frame);
    w.End();
    w.Begin(kChunkEffectBlock);
    WriteVector(w.Out(), t->offset);
    WriteVector(w.Out(), t->second);
    w.End();
    for (const S_effect_element* e : t->elements) WriteEffectElement(w, *e);
    w.End();
  }
  return w.Take();
}

std::vector<uint8_t> WriteMissionEffects(const std::vector<S_placed_effect_def>& effects) {
  C_chunk_writer w;
  w.Begin(kChunkPlacedEffects);
  for (const S_placed_effect_def& e : effects) {
    w.Begin(kChunkPlacedEffect);
    // Sixteen floats, row by row, and the type index make 64 + 4 = 68 bytes, the fixed part that
    // LoadMissionEffects reads in one go.
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) w.Out().F32(e.matrix(row, col));
    w.Out().U32(e.type);
    // Left out when empty; the loader notices this by finding no bytes left in the chunk.
    if (!e.frame.empty()) w.String(kChunkPlacedEffectFrame, e.frame);
    w.End();
  }
  w.End();
  return w.Take();
}
