/*
 * Gives a rigid body a mass taken from the volume of its model's box, lets chunk data replace it,
 * and passes the result to the base class as box or wheel parameters, whichever the box_model flag
 * selects. SetFrame resets the parameters, so a chunk has to be read after the frame is set or its
 * values are lost. GameInit applies them before the base class starts.
 */
#include "game/objects/mass_object.h"

#include <algorithm>

#include "game/framework/chunk_file.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"

C_mass_object::C_mass_object() { type = kActorMassObject; }
C_mass_object::~C_mass_object() = default;

bool C_mass_object::SetFrame(Y3D_frame* new_frame) {
  if (!C_rigid_body::SetFrame(new_frame)) return false;
  params = S_mass_object_params{};
  S_vector lo, hi;
  if (LocalBox(lo, hi)) {
    // A box of 2 by 1 by 0.5 holds 1 cubic metre and gets a mass of 50. A volume of 0.01 or less,
    // or of 1000 or more, keeps the default mass of 10.
    const S_vector size = hi - lo;
    const float v = size.x * size.y * size.z;
    if (v > 0.01f && v < 1000.0f) params.mass = kMassObjectDensity * v;
  }
  return true;
}

std::vector<uint8_t> C_mass_object::ChunkBytes() const {
  ByteWriter w;
  w.U8(kMassObjectChunkVersion);
  w.U8(params.box_model);
  w.F32(params.radius);
  w.F32(params.width);
  w.F32(params.mass);
  w.F32(params.friction);
  w.F32(params.rolling_coefficient);
  w.S32(sound_column);
  w.U8(sound_restart);
  w.S32(contact_material);
  return w.Data();
}

void C_mass_object::ReadChunkBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  // Each field is read only when the block still holds it.
  if (r.Has(1)) r.U8();
  r.ReadIfWhole(params.box_model);
  r.ReadIfWhole(params.radius);
  r.ReadIfWhole(params.width);
  r.ReadIfWhole(params.mass);
  r.ReadIfWhole(params.friction);
  r.ReadIfWhole(params.rolling_coefficient);
  if (r.Has(4)) sound_column = r.S32();
  r.ReadIfWhole(sound_restart);
  if (r.Has(4)) contact_material = r.S32();
  // Not a number fails both comparisons: it becomes the least mass.
  if (!(params.mass >= kMassObjectMinMass)) params.mass = kMassObjectMinMass;
  params.mass = std::min(params.mass, kMassObjectMaxMass);
}

bool C_mass_object::SaveToChunk(C_chunk_file* file) {
  if (!file) return false;
  return file->Write(ChunkBytes());
}

bool C_mass_object::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  // 31 bytes: two single bytes, five floats, the sound column, the restart flag and the contact
  // material.
  const std::vector<uint8_t> block = file->ReadUpTo(kMassObjectChunkSize[2]);
  ReadChunkBytes(block.data(), block.size());
  return true;
}

void C_mass_object::CopyFrom(C_actor* other) {
  if (!other || other->type != kActorMassObject) return;
  const auto* source = static_cast<const C_mass_object*>(other);
  // The sound column, restart flag and contact material stay this object's own.
  params = source->params;
}

void C_mass_object::GameInit() {
  if (params.box_model) {
    S_rb_box_params box;
    box.mass = params.mass;
    box.friction = params.friction;
    UpdateBoundVolume(box);
  } else {
    S_rb_wheel_params wheel;
    wheel.radius = params.radius;
    wheel.width = params.width;
    wheel.mass = params.mass;
    wheel.friction = params.friction;
    wheel.rolling_coefficient = params.rolling_coefficient;
    SetMassParams(wheel);
  }
  C_rigid_body::GameInit();
}
