// The vehicle's save state: the whole simulation (placement, motion, drive
// train, lights, dented parts, doors and wheels) as one blob of a save game.
// docs/vehicle-save-state.md has the layout.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/framework/vector_bytes.h"
#include "game/vehicle/vehicle.h"
#include "platform/bytes.h"
#include "platform/math3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_types.h"

namespace {

// The entry sizes must equal what SaveState writes for each record: a light is three words, a part
// head is 4 + 2 + 4 + 4 + 4, a seat is 4 + 4 + 4 + 4 + 2, and a wheel is five vectors of 12 bytes
// plus ten words. GetStateSize and CheckState both count with them.
constexpr uint32_t kSaveLightEntry = 12;
constexpr uint32_t kSavePartHead = 18;
constexpr uint32_t kSaveSeatEntry = 18;
constexpr uint32_t kSaveWheelEntry = 100;
// A vertex moved by a squared distance above this is stored.
constexpr float kSaveMovedSquared = 0.0001f;
// The vertex word keeps 14 bits of index and three 6-bit deltas of 2 cm.
constexpr uint32_t kSaveMaxVertexIndex = 0x3FFF;
// Reciprocal of kSaveDeltaMetres below; the two must change together, or dents would grow or
// shrink on each load.
constexpr float kSaveDeltaUnitsPerMetre = 50.0f;
constexpr float kSaveDeltaMetres = 0.02f;
// A car lies on its roof when its up row is this close to straight down.
constexpr float kSaveRoofAngle = 0.52f;

// A displacement in units of 2 cm truncated toward zero, held to the 6-bit
// field's -32..31 so a deep dent keeps its sign (NaN counts as none).
uint32_t SaveDeltaBits(float metres) {
  // 0.13 m is 6.5 units and is kept as 6, which loads as 0.12 m; -0.07 m is -3.5 units and is kept
  // as -3. The field therefore spans -0.64 to 0.62 m. The limits are tested on the float, before
  // the cast, because converting an out-of-range float to an integer is undefined.
  const float u = metres * kSaveDeltaUnitsPerMetre;
  int32_t q = 0;
  if (u != u)
    q = 0;
  else if (u <= -32.0f)
    q = -32;
  else if (u >= 31.0f)
    q = 31;
  else
    q = static_cast<int32_t>(u);
  // The mask keeps the low six bits of the two's complement value, so -3 becomes 61.
  return static_cast<uint32_t>(q) & 0x3Fu;
}

// The 6-bit field sign-extended.
float SaveDeltaMetres(uint32_t bits) {
  // Bit 0x20 is the sign of the field: 61 has it and gives 61 - 64 = -3, thus -0.06 m, while 6
  // lacks it and stays 6.
  const int32_t q = (bits & 0x20u) ? static_cast<int32_t>(bits) - 64 : static_cast<int32_t>(bits);
  return static_cast<float>(q) * kSaveDeltaMetres;
}

// The words of level `level` of a part whose vertices moved from the
// undeformed copy, in ascending vertex order; vertices the 14-bit index
// cannot name are left out. Answers the count; words may be null.
uint32_t SaveMovedVertices(const S_deform_part& part, const S_deform_part* rest, uint32_t level,
                           std::vector<uint32_t>* words) {
  // Without a mesh, an undeformed copy or this level in both of them there is nothing to compare,
  // and the part counts as undented.
  if (!part.mesh || !rest || !rest->mesh) return 0;
  const Y3D_mesh* mesh = part.mesh->GetMesh(level);
  const Y3D_mesh* source = rest->mesh->GetMesh(level);
  if (!mesh || !source) return 0;
  const uint32_t count =
      std::min({mesh->GetVertexCount(), source->GetVertexCount(), kSaveMaxVertexIndex + 1});
  uint32_t moved = 0;
  for (uint32_t n = 0; n < count; ++n) {
    const S_vector d = mesh->Vertices()[n].pos - source->Vertices()[n].pos;
    // The threshold equals a move of 1 cm. Written as a negated test, it also passes over a vertex
    // whose distance is not a number.
    if (!(d.LengthSquared() > kSaveMovedSquared)) continue;
    ++moved;
    if (words)
      words->push_back(n << 18 | SaveDeltaBits(d.x) << 12 | SaveDeltaBits(d.y) << 6 |
                       SaveDeltaBits(d.z));
  }
  return moved;
}

// Whether the undeformed copy stores a second level.
bool SaveHasSecondLevel(const S_deform_part* rest) {
  return rest && rest->mesh && rest->mesh->GetMesh(1);
}

// Undeformed copies share the index of their part. The list may be shorter than the parts, and a
// part past its end has no copy, so no vertices are stored for it.
const S_deform_part* SaveRestOf(const C_vehicle& v, size_t i) {
  return i < v.damage.undeformed_parts.size() ? &v.damage.undeformed_parts[i] : nullptr;
}

// Puts the saved vertex words of one level back on the mesh: undeformed
// position plus the delta. Words naming a vertex the level does not have are
// passed over.
void LoadVertexWords(S_deform_part& part, const S_deform_part* rest, uint32_t level,
                     ByteReader words, uint32_t count) {
  Y3D_mesh* mesh = part.mesh ? part.mesh->GetMesh(level) : nullptr;
  const Y3D_mesh* source = rest && rest->mesh ? rest->mesh->GetMesh(level) : nullptr;
  if (!mesh || !source || count == 0) return;
  // The smaller of the two counts bounds the index, since each word reads the source and writes
  // the mesh at the same place.
  const uint32_t vertices = std::min(mesh->GetVertexCount(), source->GetVertexCount());
  S_y3d_vertex* v = mesh->LockVertices();
  if (!v) return;
  bool moved = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t w = words.U32();
    const uint32_t n = w >> 18;
    // The word has been read already, so passing over it keeps the reader in step with the next
    // one.
    if (n >= vertices) continue;
    v[n].pos = source->Vertices()[n].pos + S_vector(SaveDeltaMetres(w >> 12 & 0x3Fu),
                                                    SaveDeltaMetres(w >> 6 & 0x3Fu),
                                                    SaveDeltaMetres(w & 0x3Fu));
    moved = true;
  }
  // The normals are rebuilt from the locked vertices, so this stands before the unlock. If no word
  // fitted, the mesh was not touched and the work is spared.
  if (moved) RebuildDentNormals(mesh, v, vertices);
  mesh->UnlockVertices();
}

// The structure of a blob as read by CheckState.
struct S_state_counts {
  uint32_t size = 0;
  uint32_t lights = 0, parts = 0, seats = 0, wheels = 0;
};

}  // namespace

// Must agree byte for byte with what SaveState writes, because the number goes into the head and
// CheckState demands that the sections end exactly there. The vertex words are counted by the same
// function that later produces them, so the meshes must not change between the two.
uint32_t C_vehicle::GetStateSize() const {
  uint64_t size = kStateHeadSize + kSaveLightEntry * lights.lights.size() +
                  kSaveSeatEntry * loads.seats.size() + kSaveWheelEntry * wheels.size();
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    const S_deform_part* rest = SaveRestOf(*this, i);
    uint64_t words = SaveMovedVertices(parts[i], rest, 0, nullptr);
    if (SaveHasSecondLevel(rest)) words += SaveMovedVertices(parts[i], rest, 1, nullptr);
    size += kSavePartHead + 4 * words;
  }
  return static_cast<uint32_t>(size);
}

// Writes the head with fixed offsets, then lights, parts, seats and wheels. The numbers in the
// comments are byte offsets from the start of the blob. CheckState jumps to some of them and
// LoadState reads the fields in the same order, so a field added, dropped or resized here needs
// the same change in both, and a new kStateVersion.
bool C_vehicle::SaveState(ByteWriter& out) const {
  const S_vehicle_motion_state& m = motion;
  const S_vehicle_control_state& c = controls;
  const S_vehicle_drive_state& d = drive;
  out.U32(kStateVersion);
  out.U32(GetStateSize());
  WriteVector(out, m.position);
  S_quat q(1, 0, 0, 0);
  if (model) {
    // The frame's matrix and its separate rotation are brought into line before rot is read.
    // Without a model the identity rotation is stored, which keeps the offsets.
    SyncFrameMatrix(model);
    q = model->rot;
  }
  for (float f : {q.w, q.x, q.y, q.z}) out.F32(f);
  WriteVector(out, m.velocity);
  WriteVector(out, m.spin);
  out.U8(c.handbrake_locks);        // 60
  out.S32(c.freeze_count);          // 61
  out.U32(damage.damage_word);      // 65
  out.U32(lights.light_word);       // 69
  out.U32(lights.light_word_prev);  // 73
  for (float f : {lights.blink_on_time, lights.blink_off_time, lights.blink_timer,
                  lights.indicator_angle, lights.beacon_period, lights.beacon_timer})
    out.F32(f);                         // 77
  // A zero word that holds its place in the layout, like those at 113 and 125 and the byte after
  // steer_direct. LoadState reads and drops them.
  out.U32(0);                           // 101
  out.F32(wheel_state.grip_sum);        // 105
  out.F32(wheel_state.brake_grip_sum);  // 109
  out.U32(0);                           // 113
  out.F32(c.steer_linearity);           // 117
  out.F32(c.clutch_linearity);          // 121
  out.U32(0);                           // 125
  out.U32(m.state_flags);               // 129
  out.U32(m.rest_timer);                // 133
  out.F32(damage.power_factor);         // 137
  out.F32(damage.engine_health);        // 141
  out.F32(damage.gearbox_health);       // 145
  out.S32(d.traction_gear);             // 149
  out.U8(d.abs);                        // 153
  out.U8(c.driver_present);             // 154
  out.U8(visuals.model_visible);        // 155
  out.F32(m.turn_radius);               // 156
  out.F32(m.min_turn_radius);           // 160
  out.F32(c.throttle_prev[0]);          // 164
  out.F32(c.throttle_prev[1]);
  out.F32(c.brake_held);                     // 172
  WriteVector(out, m.com_local);              // 176
  out.U8(sounds.sounds_on);                  // 188
  out.F32(c.handbrake);                      // 189
  for (float f : m.inv_inertia) out.F32(f);  // 193
  out.U8(sounds.camera_inside);              // 205
  out.U8(sounds.camera_inside);              // 206 the set in use follows the camera
  out.F32(d.shift_timer);                    // 207
  out.F32(d.engine_load);                    // 211
  out.F32(c.speed_limit);                    // 215
  out.U8(c.steer_direct);                    // 219
  out.U8(0);
  out.U8(c.brake_direct);
  out.U8(c.clutch_direct);
  out.F32(c.ramp_step);         // 223
  out.U8(d.auto_gearbox);       // 227
  out.F32(d.throttle_used[0]);  // 228
  out.F32(d.throttle_used[1]);
  out.F32(d.engine_revs);                                      // 236
  out.U8(d.wheelspin);                                         // 240
  out.F32(d.wheel_load_torque);                                // 241
  out.S32(d.gear);                                             // 245
  out.S32(d.gear_requested);                                   // 249
  out.F32(m.step_distance);                                    // 253
  out.F32(c.brake);                                            // 257
  out.F32(d.clutch);                                           // 261
  out.F32(c.clutch_pedal);                                     // 265
  out.F32(c.clutch_target);                                    // 269
  out.U32(d.clutch_state);                                     // 273
  out.U8(sounds.stall_request);                                // 277
  out.F32(m.mass);                                             // 278
  out.F32(c.steer_max);                                        // 282
  out.F32(c.steer_target);                                     // 286
  out.F32(c.steer_angle);                                      // 290
  out.F32(c.ackermann_share);                                  // 294
  out.U8(sounds.ignition_on);                                  // 298
  out.F32(m.max_step);                                         // 299
  out.U8(sounds.engine_running);                               // 303
  out.F32(d.fuel);                                             // 304
  out.U8(m.keep_awake);                                        // 308
  out.F32(m.heading_angle);                                    // 309
  out.U32(features);                                           // 313
  out.U32(features_prev);                                      // 317
  WriteVector(out, m.ext_force);                                // 321
  WriteVector(out, m.ext_torque);                               // 333
  out.F32(m.odometer);                                         // 345
  out.U8(sounds.engine_cutout);                                // 349
  out.U8(sounds.engine_cutout_saved);                          // 350
  out.U8(placement.special_collision);                         // 351
  out.U32(static_cast<uint32_t>(lights.lights.size()));        // 352
  out.U32(static_cast<uint32_t>(damage.deform_parts.size()));  // 356
  out.U32(static_cast<uint32_t>(loads.seats.size()));          // 360
  out.U32(static_cast<uint32_t>(wheels.size()));               // 364
  // Stored inverted: 1 means the body volumes were out of the world. LoadState turns it round
  // again.
  out.U8(placement.volumes_registered ? 0 : 1);                // 368

  for (const S_vehicle_light& light : lights.lights) {
    S_vector p(0, 0, 0);
    // The lamp's place is stored in body space, so it does not depend on where the car stands.
    // LoadState uses it to find the lamp again, and must unpack with the same 32 as is given to
    // PackPoint here.
    if (light.frame) p = light.frame->GetWorldPos() * m.body_inverse;
    out.U32(PackPoint(32, &p));
    out.U32(light.flags);
    out.F32(light.health);
  }
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    const S_deform_part& part = parts[i];
    const S_deform_part* rest = SaveRestOf(*this, i);
    std::vector<uint32_t> level0, level1;
    // The words are collected first because their counts stand in the part head, ahead of the
    // words themselves. The condition on the second level has to stay the same as in GetStateSize.
    SaveMovedVertices(part, rest, 0, &level0);
    if (SaveHasSecondLevel(rest)) SaveMovedVertices(part, rest, 1, &level1);
    // Parts are named by a hash and not by position, so LoadState can find the part even if its
    // index has changed.
    out.U32(GetPartNameHash(static_cast<int32_t>(i)));
    out.U16(static_cast<uint16_t>(part.flags));
    out.F32(part.health);
    out.U32(static_cast<uint32_t>(level0.size()));
    out.U32(static_cast<uint32_t>(level1.size()));
    for (uint32_t w : level0) out.U32(w);
    for (uint32_t w : level1) out.U32(w);
  }
  for (const S_vehicle_seat& seat : loads.seats) {
    out.F32(seat.weight);
    // The word after the load marks an entry with a door; no reference is stored.
    out.U32(seat.door ? 1 : 0);
    if (seat.door) {
      out.F32(seat.door->angle);
      out.F32(seat.door->target_angle);
      out.U16(seat.door->flags);
    } else {
      // Ten bytes stand in for two angles and the 16-bit flags, so an entry has 18 bytes with or
      // without a door.
      out.Zeros(10);
    }
  }
  for (const S_vehicle_wheel* w : wheels) {
    // A missing wheel is written with default values, so the n-th entry still belongs to the n-th
    // wheel slot.
    const S_vehicle_wheel none;
    const S_vehicle_wheel& wheel = w ? *w : none;
    WriteVector(out, wheel.suspension_force);
    WriteVector(out, wheel.contact_normal);
    WriteVector(out, wheel.ground_velocity);
    WriteVector(out, wheel.roll_dir);
    WriteVector(out, wheel.tyre_force);
    out.F32(wheel.extension);
    out.F32(wheel.long_grip);
    out.F32(wheel.lat_grip);
    out.S32(wheel.curve_index);
    out.S32(wheel.surface);
    out.F32(wheel.slide_sine);
    out.F32(wheel.spin_angle);
    // Skidding is a passing state and is left out, so a loaded wheel does not begin in a skid.
    out.U32(wheel.flags & ~static_cast<uint32_t>(kWheelSkidding));
    out.F32(wheel.wobble);
    out.F32(wheel.wheel_health);
  }
  return true;
}

// Walks the structure of a blob without touching the car, so LoadState can refuse it before
// anything has changed. The reader is passed by value, and the caller's own position stays where
// it was.
bool C_vehicle::CheckState(ByteReader in) {
  const size_t start = in.Pos();
  if (!in.Has(kStateHeadSize)) return false;
  if (in.U32() != kStateVersion) return false;
  const uint32_t size = in.U32();
  // The blob lies within the bytes given, and every section within the blob.
  if (size < kStateHeadSize || size > in.Remaining() + 8) return false;
  ByteReader blob(in.Data() + start, size);
  // The gears index the per-gear tables.
  blob.Skip(245);
  for (int k = 0; k < 2; ++k)
    if (const int32_t gear = blob.S32(); gear < -1 || gear > kVehicleGearSlots - 2) return false;
  blob.Seek(0);
  // The four section counts start at 352; the single byte after them is the volume flag at 368,
  // which ends the head.
  blob.Skip(352);
  const uint32_t light_count = blob.U32();
  const uint32_t part_count = blob.U32();
  const uint32_t seat_count = blob.U32();
  const uint32_t wheel_count = blob.U32();
  blob.U8();
  const auto fits = [&](uint32_t count, uint32_t entry) {
    // The count is compared with a quotient, so a huge one is refused before it is multiplied:
    // with 100 bytes left and entries of 12, at most 8 pass. The skip then moves on to the next
    // section.
    return blob.Ok() && count <= blob.Remaining() / entry && blob.Skip(size_t{count} * entry);
  };
  if (!fits(light_count, kSaveLightEntry)) return false;
  for (uint32_t i = 0; i < part_count; ++i) {
    if (!blob.Has(kSavePartHead)) return false;
    // Steps over the key, the flags and the health, 4 + 2 + 4 bytes, to the two word counts.
    blob.Skip(10);
    const uint32_t a = blob.U32();
    const uint32_t b = blob.U32();
    if (!fits(a, 4) || !fits(b, 4)) return false;
  }
  if (!blob.Ok() || seat_count > blob.Remaining() / kSaveSeatEntry) return false;
  // A seat's load is a mass: a negative or broken one would spoil the centre of mass.
  for (uint32_t i = 0; i < seat_count; ++i) {
    const float load = blob.F32();
    // A NaN fails the first comparison because of the negation; infinity passes it and is caught
    // by the second.
    if (!(load >= 0.0f) || !std::isfinite(load)) return false;
    blob.Skip(kSaveSeatEntry - 4);
  }
  if (!fits(wheel_count, kSaveWheelEntry)) return false;
  // The sections must fill the stated size exactly. Leftover bytes mean that the counts and the
  // size disagree, and the blob is refused.
  return blob.Ok() && blob.AtEnd();
}

// Puts a checked blob onto this car. The move is made as by any other caller, SyncToFrame before
// and AfterPlacement after it, and the remaining fields are read afterwards because AfterPlacement
// resets several of them. Entries for lamps, parts, seats or wheels the car lacks are read and
// dropped, so the reader stays in step. Answers false, with the car unchanged, if CheckState
// refuses the blob.
bool C_vehicle::LoadState(ByteReader in) {
  if (!CheckState(in)) return false;
  in.Skip(8);
  const S_vector saved_position = ReadVector(in);
  S_quat saved_rot;
  saved_rot.w = in.F32();
  saved_rot.x = in.F32();
  saved_rot.y = in.F32();
  saved_rot.z = in.F32();
  const S_vector saved_velocity = ReadVector(in);
  const S_vector saved_spin = ReadVector(in);

  S_vehicle_motion_state& m = motion;
  SyncToFrame(0x1);
  if (model) {
    SetFramePos(model, saved_position);  // a locked frame keeps its place
    // Normalized because the rotation comes from stored floats and SetFrameRot is meant to get a
    // pure rotation.
    saved_rot.Normalize();
    SetFrameRot(model, saved_rot);
    model->Update();
    const S_matrix& world = model->GetWorldMatrix();
    // A car on its roof comes back on its wheels, heading kept.
    if (world.GetRow(1).AngleTo(S_vector(0, -1, 0)) < kSaveRoofAngle) {
      m.axis_forward = world.GetRow(2);
      // Up is flipped and the other axes are rebuilt around it with cross products. With up (0,
      // -1, 0) and forward (0, 0, 1), up becomes (0, 1, 0), right (1, 0, 0), and forward is (0, 0,
      // 1) again. A tilt within the limit, about 30 degrees, is not levelled out.
      m.axis_up = -world.GetRow(1);
      m.axis_right = m.axis_up.Cross(m.axis_forward);
      m.axis_forward = m.axis_right.Cross(m.axis_up);
      m.axis_up.Normalize();
      m.axis_forward.Normalize();
      SetFrameDir(model, m.axis_forward, m.axis_up);
      model->Update();
    }
  }
  AfterPlacement();
  // The saved velocity and spin are in world axes, so they are set after AfterPlacement, which
  // would otherwise turn them by the new rotation.
  m.velocity = saved_velocity;
  // Below a squared speed of 1e-8, that is 0.0001 per second, the car counts as standing, and its
  // direction is set to zero a few lines below instead of to the normalized remnant.
  m.speed = m.velocity.LengthSquared() < 1e-8f ? 0.0f : m.velocity.Length();
  m.velocity_dir = m.velocity;
  m.velocity_dir.Normalize();
  if (m.speed == 0.0f) m.velocity_dir = S_vector(0, 0, 0);
  m.spin = saved_spin;

  S_vehicle_control_state& c = controls;
  S_vehicle_drive_state& d = drive;
  c.handbrake_locks = in.U8();
  c.freeze_count = in.S32();
  damage.damage_word = in.U32();
  lights.light_word = in.U32();
  lights.light_word_prev = in.U32();
  // The order of this list must match the one in SaveState, as the fields carry no names in the
  // blob.
  for (float* f : {&lights.blink_on_time, &lights.blink_off_time, &lights.blink_timer,
                   &lights.indicator_angle, &lights.beacon_period, &lights.beacon_timer})
    *f = in.F32();
  in.U32();
  wheel_state.grip_sum = in.F32();
  wheel_state.brake_grip_sum = in.F32();
  in.U32();
  c.steer_linearity = in.F32();
  c.clutch_linearity = in.F32();
  in.U32();
  m.state_flags = in.U32();
  m.rest_timer = in.U32();
  damage.power_factor = in.F32();
  damage.engine_health = in.F32();
  damage.gearbox_health = in.F32();
  d.traction_gear = in.S32();
  d.abs = in.U8();
  c.driver_present = in.U8();
  visuals.model_visible = in.U8();
  m.turn_radius = in.F32();
  m.min_turn_radius = in.F32();
  c.throttle_prev[0] = in.F32();
  c.throttle_prev[1] = in.F32();
  c.brake_held = in.F32();
  m.com_local = ReadVector(in);
  sounds.sounds_on = in.U8();
  c.handbrake = in.F32();
  for (float& f : m.inv_inertia) f = in.F32();
  sounds.camera_inside = in.U8();
  in.U8();  // the set in use follows camera_inside at the next engine-sound update
  d.shift_timer = in.F32();
  d.engine_load = in.F32();
  c.speed_limit = in.F32();
  c.steer_direct = in.U8();
  in.U8();
  c.brake_direct = in.U8();
  c.clutch_direct = in.U8();
  c.ramp_step = in.F32();
  d.auto_gearbox = in.U8();
  d.throttle_used[0] = in.F32();
  d.throttle_used[1] = in.F32();
  d.engine_revs = in.F32();
  d.wheelspin = in.U8();
  d.wheel_load_torque = in.F32();
  // Both gears index tables, and CheckState has already held them to the allowed range.
  d.gear = in.S32();
  d.gear_requested = in.S32();
  m.step_distance = in.F32();
  c.brake = in.F32();
  d.clutch = in.F32();
  c.clutch_pedal = in.F32();
  c.clutch_target = in.F32();
  d.clutch_state = in.U32();
  sounds.stall_request = in.U8();
  m.mass = in.F32();
  c.steer_max = in.F32();
  c.steer_target = in.F32();
  c.steer_angle = in.F32();
  c.ackermann_share = in.F32();
  sounds.ignition_on = in.U8();
  // A sub-step outside the settable 5..50 ms would stall or skip the step.
  if (const float max_step = in.F32(); max_step >= 0.005f && max_step <= 0.05f)
    m.max_step = max_step;
  sounds.engine_running = in.U8();
  d.fuel = in.F32();
  m.keep_awake = in.U8();
  m.heading_angle = in.F32();
  features = in.U32();
  features_prev = in.U32();
  m.ext_force = ReadVector(in);
  m.ext_torque = ReadVector(in);
  m.odometer = in.F32();
  sounds.engine_cutout = in.U8();
  sounds.engine_cutout_saved = in.U8();
  // Switched through the setter, so the volumes in the world stay the ones
  // the flag names.
  const uint8_t special = in.U8();
  const uint32_t light_count = in.U32();
  const uint32_t part_count = in.U32();
  const uint32_t seat_count = in.U32();
  const uint32_t wheel_count = in.U32();
  const uint8_t volumes_off = in.U8();
  // The box set is chosen first and the registration second. AfterPlacement has registered a car
  // with a model, so the switch swaps the boxes in the world, and the next call takes them out if
  // they were off when saved. The second volume is passed its own present state and so stays as it
  // is. A car without special boxes ignores the request.
  SetSpecialCollision(special != 0);
  SetCollisions(volumes_off == 0, placement.second_registered != 0);

  // Lights: each entry goes to the lamp nearest its packed point.
  for (uint32_t i = 0; i < light_count; ++i) {
    const uint32_t packed = in.U32();
    const uint32_t flags = in.U32();
    const float health = in.F32();
    S_vector p;
    UnpackPoint(&p, 32, packed);
    S_vehicle_light* best = nullptr;
    float best_d = 1e11f;
    for (S_vehicle_light& light : lights.lights) {
      if (!light.frame) continue;
      // Measured in body space at the new placement, as in SaveState, so both points compare
      // directly. On equal distance the earlier lamp wins, and lamps without a frame cannot be
      // chosen.
      const float dist = (light.frame->GetWorldPos() * m.body_inverse - p).LengthSquared();
      if (dist < best_d) {
        best_d = dist;
        best = &light;
      }
    }
    if (best) {
      // Whether a lamp belongs to a projector pair is the binding's to say.
      best->flags = (flags & ~kLampOfPair) | (best->flags & kLampOfPair);
      best->health = health;
    }
  }

  // Parts by their name keys; entries beyond the car's parts are passed over.
  std::vector<S_deform_part>& parts = damage.deform_parts;
  for (uint32_t i = 0; i < part_count; ++i) {
    const uint32_t key = in.U32();
    const uint16_t flags = in.U16();
    const float health = in.F32();
    const uint32_t a = in.U32();
    const uint32_t b = in.U32();
    // Both word lists are cut out as readers of their own, which moves the main reader to the next
    // entry before any of the tests below can leave this one.
    ByteReader words0 = in.Sub(size_t{a} * 4);
    ByteReader words1 = in.Sub(size_t{b} * 4);
    if (i >= parts.size()) continue;
    const int32_t found = FindPartByNameHash(key);
    if (found < 0) continue;
    S_deform_part& part = parts[static_cast<size_t>(found)];
    const S_deform_part* rest = SaveRestOf(*this, static_cast<size_t>(found));
    part.flags = static_cast<int16_t>(flags);
    // Glass gets its look through DamageGlass after the saved flags are in place. The health is
    // written further down, so the saved value stands whatever the call did to it.
    if (part.kind == kPartGlass) DamageGlass(found, S_vector(0, 1, 0));
    // A broken part other than the body is hidden, as its frame would otherwise still show. The
    // body carries the flag without vanishing.
    if ((part.flags & kPartBroken) && part.kind != kPartBody && part.frame)
      part.frame->SetOn(false);
    part.health = health;
    LoadVertexWords(part, rest, 0, words0, a);
    if (SaveHasSecondLevel(rest)) LoadVertexWords(part, rest, 1, words1, b);
    // Done last, once visibility and vertices of the part are settled.
    if (part.frame) part.frame->Update();
  }

  for (uint32_t i = 0; i < seat_count; ++i) {
    const float load = in.F32();
    in.U32();  // the door comes from the binding, never from the file
    const float angle = in.F32();
    const float target = in.F32();
    const uint16_t door_flags = in.U16();
    if (i >= loads.seats.size()) continue;
    S_vehicle_seat& seat = loads.seats[i];
    // Set directly and not through SetSeatWeight: the mass, the centre of mass and the inverse
    // inertia have already been read from the head.
    seat.weight = load;
    if (seat.door) {
      seat.door->angle = angle;
      seat.door->target_angle = target;
      seat.door->flags = door_flags;
    }
  }

  for (uint32_t i = 0; i < wheel_count; ++i) {
    // The entry is read whole into a temporary, so its 100 bytes are consumed even when the car
    // has no wheel in that slot.
    S_vehicle_wheel saved;
    saved.suspension_force = ReadVector(in);
    saved.contact_normal = ReadVector(in);
    saved.ground_velocity = ReadVector(in);
    saved.roll_dir = ReadVector(in);
    saved.tyre_force = ReadVector(in);
    saved.extension = in.F32();
    saved.long_grip = in.F32();
    saved.lat_grip = in.F32();
    saved.curve_index = in.S32();
    saved.surface = in.S32();
    saved.slide_sine = in.F32();
    saved.spin_angle = in.F32();
    saved.flags = in.U32();
    saved.wobble = in.F32();
    saved.wheel_health = in.F32();
    if (i >= wheels.size() || !wheels[i]) continue;
    S_vehicle_wheel& w = *wheels[i];
    w.suspension_force = saved.suspension_force;
    w.contact_normal = saved.contact_normal;
    w.ground_velocity = saved.ground_velocity;
    w.roll_dir = saved.roll_dir;
    w.tyre_force = saved.tyre_force;
    w.extension = saved.extension;
    w.long_grip = saved.long_grip;
    w.lat_grip = saved.lat_grip;
    w.curve_index = saved.curve_index;
    w.surface = saved.surface;
    w.slide_sine = saved.slide_sine;
    w.spin_angle = saved.spin_angle;
    w.flags = saved.flags;
    w.wobble = saved.wobble;
    w.wheel_health = saved.wheel_health;
    // The spring force is not in the blob but follows from the extension: 0.05 at a rate of 30000
    // gives 1500.
    w.spring_force = w.extension * w.spring_rate;
    if (w.hub_frame) {
      // The hub hangs below its mount by the extension: a mount at height 0.3 and an extension of
      // 0.05 put it at 0.25. AfterPlacement took the wheel centres before this, so centre and
      // contact point are worked out again below.
      SetFramePos(w.hub_frame, S_vector(w.mount.x, w.mount.y - w.extension, w.mount.z));
      w.hub_frame->Update();
    }
    if (w.wheel_frame) w.centre = w.wheel_frame->GetWorldPos();
    w.contact_point = w.centre - m.axis_up * w.radius;
    // The lost flag alone does not hide anything; the frame has to be switched off to match it.
    if ((w.flags & kWheelLost) && w.wheel_frame) w.wheel_frame->SetOn(false);
  }
  // CheckState has measured the sections already, so this confirms that the reads above kept to
  // the same layout.
  return in.Ok();
}
