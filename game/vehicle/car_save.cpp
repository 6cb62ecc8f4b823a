// The car's save blob: the actor's piece, the vehicle's state and the car's
// own block of fields. docs/vehicle-save-state.md has the layout.
#include <cstdint>

#include "game/framework/actor.h"
#include "game/vehicle/car.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"

// Stores a car as three consecutive pieces, the actor's data, the vehicle's state and a block of
// kCarBlockSize bytes, and restores it from them. The block has no field tags, so saving and
// loading must handle the same fields in the same order and widths. Loading first empties the
// seats, then reads the block through a copy of the reader while the main reader moves on by whole
// pieces. Use and level are applied through their setters once the block has been read. The size
// reported here must cover the same three pieces that are saved.
int32_t C_car::GetSaveSize() {
  return C_actor::GetSaveSize() + static_cast<int32_t>(vehicle.GetStateSize()) +
         static_cast<int32_t>(kCarBlockSize);
}

// Fails only when the actor's piece fails. The numbers beside the fields are byte offsets from the
// version word.
bool C_car::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  vehicle.SaveState(out);
  // Remembered so that the padding at the end can be worked out from the bytes written since here.
  const size_t start = out.Size();
  // Must stay first, because loading compares it before it reads anything else. A change to the
  // field order or widths needs a new version, or old blocks would be misread.
  out.U16(kCarBlockVersion);
  out.U8(drive.freshly_initialised);
  out.U8(seating.use_disabled);
  out.U8(traffic.police_suspect);
  out.U8(drive.broken_motor);
  out.U32(drive.broken_motor_phase_length);
  out.U32(drive.broken_motor_phase_time);
  out.U8(drive.broken_motor_phase);
  out.U32(contact.ahead_test_time);  // 15
  out.U8(contact.ahead_test_state);
  out.U8(drive.forced_steering);  // 20
  out.S32(damage.tank_hits_left);
  out.S32(damage.tank_hit_count);
  out.U8(traffic.offence_reported);  // 29
  out.U8(traffic.traffic_car);
  out.S32(setup.level);  // 31
  // Keeps its four bytes for the layout, though loading reads past the value.
  out.U32(seating.registered_areas);
  out.S32(drive.lock_count);
  out.U8(drive.motor_destroyed);  // 43
  out.U8(drive.destroyed_motor_brake);
  out.U8(owns_model);
  out.U32(traffic.crew_reference);  // 46
  out.U8(contact.contact_bytes[0]);
  out.U8(contact.contact_bytes[1]);
  out.U8(drive.detail_1000_suppressed);  // 52
  out.F32(drive.climb_factor_floor);
  out.F32(drive.climb_factor);
  out.U32(drive.horn_timer);  // 61
  out.S32(damage.burn_timer);
  out.S32(damage.burn_limit);
  out.U8(damage.burning);  // 73
  out.U8(damage.show_damage);
  out.U8(traffic.counted_by_traffic);
  out.U8(seating.must_steal);
  out.U32(drive.forced_detail_on);  // 77
  out.U32(drive.forced_detail_off);
  out.F32(drive.step_cap);  // 85
  out.U8(drive.no_scare[0]);
  out.U8(drive.no_scare[1]);
  out.U8(drive.sleep_request);  // 91
  out.S32(seating.hold_timer);
  out.U8(seating.hold_active);  // 96
  out.U8(drive.headlights_scripted);
  out.U8(contact.invisible);
  const S_car_body_damage& body = damage.body;
  for (float f : {body.body_divisor, body.body_threshold, body.body_max_health, body.body_armour,
                  body.body_health})
    out.F32(f);                 // 99
  out.U8(body.hit_this_frame);  // 119
  // The fields end at offset 119 with one byte, so 120 bytes are used and zeros fill the rest. The
  // fields must not outgrow kCarBlockSize: the subtraction is unsigned and would wrap to a huge
  // count.
  out.Zeros(kCarBlockSize - (out.Size() - start));
  return true;
}

// Returns false and marks the reader as failed when the vehicle state or the car block is refused.
// By then the seats are already empty and the actor's piece has been read, so a failed load does
// not leave the car as it was.
bool C_car::LoadFromBuffer(ByteReader& in) {
  // Goes through SetSeatOccupant so that weights, driver state, horn and use areas are reset along
  // with the occupants. It comes before the block because that call also clears forced_steering,
  // which the block then restores.
  for (int32_t n = 0; n < GetSeatCount(); ++n) SetSeatOccupant(nullptr, n, 0.0f);
  if (!C_actor::LoadFromBuffer(in)) return false;
  if (!vehicle.LoadState(in)) {
    dbgError("C_car::LoadFromBuffer(%s): the vehicle state is damaged, not loaded",
             vehicle.model_name.c_str());
    in.Fail();
    return false;
  }
  // The second word of the vehicle state serves as its length. Reading it through a copy leaves
  // the main reader in place, so the skip counts from where the state begins.
  ByteReader size_word = in;
  size_word.Skip(4);
  in.Skip(size_word.U32());

  ByteReader block = in;
  // The size test comes first, so the version is not read from a block that is too short.
  if (!block.Has(kCarBlockSize) || block.U16() != kCarBlockVersion) {
    dbgError("C_car::LoadFromBuffer(%s): the car block is damaged or of another version",
             vehicle.model_name.c_str());
    in.Fail();
    return false;
  }
  drive.freshly_initialised = block.U8();
  // Held back until the whole block has been read, because EnableUse also takes areas off the
  // list.
  const uint8_t use_disabled = block.U8();
  traffic.police_suspect = block.U8();
  drive.broken_motor = block.U8();
  drive.broken_motor_phase_length = block.U32();
  drive.broken_motor_phase_time = block.U32();
  drive.broken_motor_phase = block.U8();
  contact.ahead_test_time = block.U32();
  contact.ahead_test_state = block.U8();
  drive.forced_steering = block.U8();
  damage.tank_hits_left = block.S32();
  damage.tank_hit_count = block.S32();
  traffic.offence_reported = block.U8();
  traffic.traffic_car = block.U8();
  const int32_t level = block.S32();
  // The mask says which areas this car put into the list; the file's word
  // would name areas that are not there (or list one twice).
  block.U32();
  drive.lock_count = block.S32();
  drive.motor_destroyed = block.U8();
  drive.destroyed_motor_brake = block.U8();
  owns_model = block.U8();
  traffic.crew_reference = block.U32();
  contact.contact_bytes[0] = block.U8();
  contact.contact_bytes[1] = block.U8();
  drive.detail_1000_suppressed = block.U8();
  drive.climb_factor_floor = block.F32();
  drive.climb_factor = block.F32();
  drive.horn_timer = block.U32();
  damage.burn_timer = block.S32();
  damage.burn_limit = block.S32();
  damage.burning = block.U8();
  damage.show_damage = block.U8();
  traffic.counted_by_traffic = block.U8();
  seating.must_steal = block.U8();
  drive.forced_detail_on = block.U32();
  drive.forced_detail_off = block.U32();
  // A cap below the shortest sub-step would stall the car's step.
  if (const float cap = block.F32(); cap >= 0.005f) drive.step_cap = cap;
  drive.no_scare[0] = block.U8();
  drive.no_scare[1] = block.U8();
  drive.sleep_request = block.U8();
  seating.hold_timer = block.S32();
  seating.hold_active = block.U8();
  drive.headlights_scripted = block.U8();
  contact.invisible = block.U8();
  S_car_body_damage& body = damage.body;
  // The pointers follow the order in which the five floats were saved; a change to one list must
  // be made in the other.
  for (float* f : {&body.body_divisor, &body.body_threshold, &body.body_max_health,
                   &body.body_armour, &body.body_health})
    *f = block.F32();
  body.hit_this_frame = block.U8();

  // A non-zero value takes the registered areas off the list now. Zero only clears the flag, and
  // UpdateSeatAreas adds missing areas later.
  EnableUse(use_disabled != 0);
  SetLevel(level);  // -1 (no levels) keeps the level the car has
  // The main reader moves by the full block size, padding included, however many fields were read
  // through the copy.
  in.Skip(kCarBlockSize);
  // Run for a held car only after the fields are in place, so the handler sees the loaded values.
  if (mode == kModeHeld) OnModeChange();
  const S_vehicle_motion_state& m = vehicle.motion;
  dbgPrintf("C_car::LoadFromBuffer(%s): the body at (%.2f, %.2f, %.2f), %.2f m/s",
            vehicle.model_name.c_str(), m.position.x, m.position.y, m.position.z, m.speed);
  return in.Ok();
}
