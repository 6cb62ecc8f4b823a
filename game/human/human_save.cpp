// A person in the mission file's object parameters (class, voice, tuning)
// and in save games (the 382-byte record, its two cars and the inventory).
#include <cstring>

#include "game/framework/chunk_file.h"
#include "game/framework/profile.h"
#include "game/framework/vector_bytes.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Moves a person's state to and from two formats. The scene chunk holds class, voice and tuning,
// and its loader accepts versions 1 to 6, filling or keeping what an older or shorter chunk lacks.
// The save-game stream is strict: actor data, a fixed record, two vehicle references, then the
// inventory, with one accepted version. SaveToBuffer and the record's Read must therefore handle
// the same fields in the same order. LoadFromBuffer first takes the person out of the present
// vehicle, then applies the record and rebuilds seat, pose, HUD and volumes from it, each step
// relying on the ones before.
constexpr uint8_t kHumanChunkVersion = 6;
constexpr uint8_t kHumanSaveVersion = 6;
// Counts from the version byte to the footprint material: 234 bytes of single fields, 20 reserved,
// and two arrays of 16 floats at 64 bytes each. The vehicle references and the inventory follow
// the record and are sized separately.
constexpr int32_t kHumanSaveRecordSize = 382;
constexpr int32_t kHumanSaveReserved = 20;
// The tuning value that GameInit reads as the energy (live and params).
constexpr int32_t kHumanSaveEnergy = 1;
// Input-mode bits of the four wingman indicators.
constexpr uint32_t kHumanWingmanInputBits[4] = {0x10000000u, 0x20000000u, 0x40000000u, 0x80000000u};

// Reads value by value while the chunk holds them; false once one is missing.
class C_human_chunk_reader {
public:
  explicit C_human_chunk_reader(C_chunk_file* file) : file_(file) {}
  bool U8(uint8_t& v) { return Take(&v, 1); }
  // Decodes from a local buffer and assigns only after a full read, so a caller can pass a live
  // field such as human_class and keep its old value when the chunk ends.
  bool S32(int32_t& v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    v = static_cast<int32_t>(ByteReader(b, 4).U32());
    return true;
  }
  bool F32(float& v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    v = ByteReader(b, 4).F32();
    return true;
  }

private:
  // One failure sticks: later calls fail without touching the file, so a loader can chain reads
  // and stop at the first gap. The length is tested first, so with 3 bytes left a four-byte value
  // fails instead of being half consumed.
  bool Take(void* out, uint32_t n) {
    if (!ok_ || file_->BytesLeft() < static_cast<int32_t>(n) || !file_->Read(out, n)) ok_ = false;
    return ok_;
  }
  C_chunk_file* file_;
  bool ok_ = true;
};

// The 64-byte block of versions 1 to 3: p0, a, q[5], r[9]; the five q values
// are scaled by 1 / (1 - a) when a lies strictly between 0 and 1.
void ReadOldHumanBlock(C_human_chunk_reader& in, float params[16]) {
  // The block carries no sixteenth tuning value. Setting it before the first read means it holds
  // even when the block is cut short.
  params[15] = 0.5f;
  float p0 = 0.0f, a = 0.0f;
  if (!in.F32(p0)) return;
  params[0] = p0;
  if (!in.F32(a)) return;
  // With a = 0.2 the factor is 1 / 0.8 = 1.25, so a stored 80 becomes 100. At a = 1 the division
  // would be by zero and above it the sign would flip, so everything outside the open range uses a
  // factor of 1. The value a itself is not kept.
  const float k = a > 0.0f && a < 1.0f ? 1.0f / (1.0f - a) : 1.0f;
  for (int i = 1; i <= 5; ++i) {
    float q = 0.0f;
    if (!in.F32(q)) return;
    params[i] = q * k;
  }
  // The nine words go over as they are (their bits).
  for (int i = 6; i <= 14; ++i)
    if (!in.F32(params[i])) return;
}

// The speed limit below which a car counts as limited (the HUD's limiter).
constexpr float kHumanSaveLimiterSpeed = 800.0f;
// The same bit that SitInCar sets for a limited driver and LeaveCarAt clears; the three places
// have to agree.
constexpr uint32_t kHumanSaveLimiterBit = 0x100u;

// The player loaded into a car: the HUD's limiter bit from the car's speed
// limit. The limiter shown is the player's own: another person's car leaves it.
void ShowLoadedCarLimiter(const C_human* h, const C_car* c) {
  // Runs after SitInCar, which sets the limit when the person drives: 16 is below 800 and sets the
  // bit, 1000 is above it and clears it.
  if (!c || !IsMissionPlayer(h)) return;
  if (c->vehicle.controls.speed_limit < kHumanSaveLimiterSpeed)
    g_input_mode |= kHumanSaveLimiterBit;
  else
    g_input_mode &= ~kHumanSaveLimiterBit;
}

// Null without a game or a mission, so callers test the result before use.
C_game_camera* HumanSaveCamera() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetCamera() : nullptr;
}

}  // namespace

// Writes the newest layout: 1 + 4 + 4 + 16 * 4 = 73 bytes. A change of order or count needs a new
// version number and its own case in LoadFromChunk, since nothing but the version tells the
// layouts apart.
void C_human::WriteSceneParams(ByteWriter& w) const {
  w.U8(kHumanChunkVersion);
  w.S32(human_class);
  w.S32(speech.voice);
  for (float p : params) w.F32(p);
}

// A null file, or one not open for writing, counts as success with nothing written. Otherwise the
// bytes are gathered first and go out in a single Write.
bool C_human::SaveToChunk(C_chunk_file* file) {
  if (!file || !file->IsWriting()) return true;
  ByteWriter w;
  WriteSceneParams(w);
  return file->Write(w.Data().data(), static_cast<uint32_t>(w.Size()));
}

// Returns true on every path, so an empty, short or unknown chunk is not an error. Values go
// straight into the person as they are read: a chunk that ends early leaves the first ones new and
// the rest as they were. Versions 1 and 2 do not touch the class, and those before 6 do not touch
// the voice.
bool C_human::LoadFromChunk(C_chunk_file* file) {
  if (!file || file->BytesLeft() < 1) return true;
  C_human_chunk_reader in(file);
  uint8_t version = 0;
  in.U8(version);
  switch (version) {
    case 1: {
      int32_t dropped = 0;
      // Version 1 has two extra integers before the block. Both must be consumed, or every float
      // after them would be read from the wrong place.
      if (in.S32(dropped) && in.S32(dropped)) ReadOldHumanBlock(in, params);
      break;
    }
    case 2: ReadOldHumanBlock(in, params); break;
    case 3:
      if (in.S32(human_class)) ReadOldHumanBlock(in, params);
      break;
    case 4:
      if (!in.S32(human_class)) break;
      // Version 4 stores 15 values, already in their final scale, so the last one gets the same
      // default as in the old block.
      params[15] = 0.5f;
      // The read sits in the loop condition, so the first missing value ends the loop and the
      // remaining entries keep what they had.
      for (int i = 0; i < 15 && in.F32(params[i]); ++i) {
      }
      break;
    case 5:
      if (!in.S32(human_class)) break;
      for (int i = 0; i < 16 && in.F32(params[i]); ++i) {
      }
      break;
    case 6:
      if (!in.S32(human_class) || !in.S32(speech.voice)) break;
      for (int i = 0; i < 16 && in.F32(params[i]); ++i) {
      }
      break;
    default: break;
  }
  return true;
}

// Has to match what SaveToBuffer appends for the same state, so anything written there outside the
// record needs a term here too.
int32_t C_human::GetSaveSize() {
  return C_actor::GetSaveSize() + ActorRefSize(car.vehicle) + ActorRefSize(car.pending_vehicle) +
         inventory.GetSaveSize() + kHumanSaveRecordSize;
}

bool C_human::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  const size_t start = out.Size();
  out.U8(kHumanSaveVersion);
  WriteVector(out, pos);
  WriteVector(out, dir);
  out.S32(anim.anim_state);
  out.S32(anim.pose_mode);
  out.S32(car.seat);
  out.U8(move.crouched);
  out.U8(weapon.weapon_ready);
  out.U8(anim.left_side);
  out.U8(weapon.fire_held);
  WriteVector(out, weapon.aim_point);
  out.S32(weapon.throw_start_ms);
  out.U8(weapon.throw_charging);
  out.S32(weapon.melee_press_ms);
  out.S32(weapon.melee_combo);
  out.U8(weapon.guard_overlay);
  out.U8(weapon.sniper_view);
  out.F32(weapon.weapon_blend);
  out.U8(look.look_moving);
  WriteVector(out, look.look_back1);
  WriteVector(out, look.look_back2);
  WriteVector(out, look.look_neck);
  // Only the low 16 bits are stored, and they come back unsigned, so these two states must stay
  // within 0 to 65535.
  out.U16(static_cast<uint16_t>(move.move_state));
  out.U16(static_cast<uint16_t>(car.transfer));
  out.F32(move.fall_speed);
  WriteVector(out, move.velocity);
  out.F32(move.turn_rate);
  WriteVector(out, move.last_velocity);
  out.F32(move.speed_blend);
  WriteVector(out, move.ground_normal);
  out.S32(move.timed_move_ms);
  out.S32(body.corpse_timer);
  out.S32(body.death_variant);
  out.S32(body.reaction_repeats);
  out.S32(weapon.last_shot_ms);
  out.S32(anim.root_moved);
  WriteVector(out, anim.root_start);
  out.S32(car.rail_place);
  out.S32(anim.idle_timer_ms);
  out.S32(anim.anim_remaining_ms);
  // Reserved: zeros, never memory left over.
  out.Zeros(kHumanSaveReserved);
  for (float v : live) out.F32(v);
  for (float v : params) out.F32(v);
  out.S32(move.ground_material);
  out.S32(hud_indicator);
  out.S32(hud_indicator_value);
  out.S32(body.bleed_drops);
  out.S32(body.bleed_ms);
  out.S16(anim.footprints_total);
  out.S16(anim.footprints_left);
  out.U8(anim.footprint_material);
  // Catches a field added or dropped without adjusting the constant. The bytes appended so far
  // stay in the buffer, so its content is not usable after a false.
  if (out.Size() - start != static_cast<size_t>(kHumanSaveRecordSize)) return false;
  WriteActorRef(out, car.vehicle);
  WriteActorRef(out, car.pending_vehicle);
  return inventory.Save(out);
}

namespace {

// The record as read, applied only once it was read whole.
struct S_human_save_record {
  S_vector pos, dir, aim_point, look_back1, look_back2, look_neck, velocity, last_velocity,
      ground_normal, root_start;
  int32_t anim_state = 0, pose_mode = 0, seat = -1, throw_start_ms = 0, melee_press_ms = 0,
          melee_combo = 0, timed_move_ms = 0, corpse_timer = 0, death_variant = 0,
          reaction_repeats = 0, last_shot_ms = 0, root_moved = 0, rail_place = 0, idle_timer_ms = 0,
          anim_remaining_ms = 0, ground_material = 0, hud_indicator = -1, hud_indicator_value = -1,
          bleed_drops = 0, bleed_ms = 0;
  uint8_t crouched = 0, weapon_ready = 0, left_side = 0, fire_held = 0, throw_charging = 0,
          guard_overlay = 0, sniper_view = 0, look_moving = 0, footprint_material = 0;
  uint16_t move_state = 0, transfer = 0;
  float weapon_blend = 0, fall_speed = 0, turn_rate = 0, speed_blend = 0;
  float live[16] = {}, params[16] = {};
  int16_t footprints_total = 0, footprints_left = 0;

  // The values are not tested one by one; the closing Ok() answers for all of them. A different
  // version is refused after its first byte, because saves, unlike scene chunks, are not
  // converted.
  bool Read(ByteReader& in) {
    if (in.U8() != kHumanSaveVersion) return false;
    pos = ReadVector(in);
    dir = ReadVector(in);
    anim_state = in.S32();
    pose_mode = in.S32();
    seat = in.S32();
    crouched = in.U8();
    weapon_ready = in.U8();
    left_side = in.U8();
    fire_held = in.U8();
    aim_point = ReadVector(in);
    throw_start_ms = in.S32();
    throw_charging = in.U8();
    melee_press_ms = in.S32();
    melee_combo = in.S32();
    guard_overlay = in.U8();
    sniper_view = in.U8();
    weapon_blend = in.F32();
    look_moving = in.U8();
    look_back1 = ReadVector(in);
    look_back2 = ReadVector(in);
    look_neck = ReadVector(in);
    move_state = in.U16();
    transfer = in.U16();
    fall_speed = in.F32();
    velocity = ReadVector(in);
    turn_rate = in.F32();
    last_velocity = ReadVector(in);
    speed_blend = in.F32();
    ground_normal = ReadVector(in);
    timed_move_ms = in.S32();
    corpse_timer = in.S32();
    death_variant = in.S32();
    reaction_repeats = in.S32();
    last_shot_ms = in.S32();
    root_moved = in.S32();
    root_start = ReadVector(in);
    rail_place = in.S32();
    idle_timer_ms = in.S32();
    anim_remaining_ms = in.S32();
    in.Skip(kHumanSaveReserved);
    for (float& v : live) v = in.F32();
    for (float& v : params) v = in.F32();
    ground_material = in.S32();
    hud_indicator = in.S32();
    hud_indicator_value = in.S32();
    bleed_drops = in.S32();
    bleed_ms = in.S32();
    footprints_total = in.S16();
    footprints_left = in.S16();
    footprint_material = in.U8();
    return in.Ok();
  }
};

}  // namespace

bool C_human::LoadFromBuffer(ByteReader& in) {
  // 1.
  if (!C_actor::LoadFromBuffer(in)) return false;
  // 2. A person in a vehicle now leaves it for the state the save gives.
  if (car.vehicle) {
    if (IsMissionPlayer(this)) {
      C_game_camera* camera = HumanSaveCamera();
      // Only the player has aiming, look flags and a camera tied to the vehicle. They are released
      // while car.vehicle still names the old one, since the record is about to replace it.
      if (AsCar(car.vehicle)) {
        SetAiming(false);
        if (C_player* player = AsPlayer(this)) player->use.look_around = 0;
        if (camera) {
          camera->SetLookFlag(false, false);
          camera->SelectCarMode(false);
          camera->SetCar(nullptr);
        }
      } else if (car.vehicle->type == kActorRailway && camera) {
        camera->SetRideFrame(nullptr);
      }
    }
    Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
    // The frame goes back under the primary sector, so the position set below is not taken
    // relative to a vehicle the frame may have been linked to.
    if (frame && scene && scene->GetPrimarySector()) frame->LinkTo(scene->GetPrimarySector());
  }
  // 3. The record, whole, or nothing of it.
  S_human_save_record r;
  if (!r.Read(in)) return false;
  C_actor* vehicle = ReadActorRef(in);
  C_actor* pending = ReadActorRef(in);
  // Asked again because Read only covered the record. Until this test passes, no field of the
  // record has reached the person.
  if (!in.Ok()) return false;
  pos = r.pos;
  dir = r.dir;
  // The saved animation goes in as a request with the current state at 0, and the SetAnimState
  // call after place() starts it.
  anim.anim_state = 0;
  anim.req_anim_state = r.anim_state;
  anim.pose_mode = r.pose_mode;
  car.seat = r.seat;
  move.crouched = r.crouched;
  weapon.weapon_ready = r.weapon_ready;
  anim.left_side = r.left_side;
  weapon.fire_held = r.fire_held;
  weapon.aim_point = r.aim_point;
  weapon.throw_start_ms = r.throw_start_ms;
  weapon.throw_charging = r.throw_charging;
  weapon.melee_press_ms = r.melee_press_ms;
  weapon.melee_combo = r.melee_combo;
  weapon.guard_overlay = r.guard_overlay;
  weapon.sniper_view = r.sniper_view;
  weapon.weapon_blend = r.weapon_blend;
  look.look_moving = r.look_moving;
  look.look_back1 = r.look_back1;
  look.look_back2 = r.look_back2;
  look.look_neck = r.look_neck;
  move.move_state = r.move_state;
  car.transfer = r.transfer;
  move.fall_speed = r.fall_speed;
  move.velocity = r.velocity;
  move.turn_rate = r.turn_rate;
  move.last_velocity = r.last_velocity;
  move.speed_blend = r.speed_blend;
  move.ground_normal = r.ground_normal;
  move.timed_move_ms = r.timed_move_ms;
  body.corpse_timer = r.corpse_timer;
  body.death_variant = r.death_variant;
  body.reaction_repeats = r.reaction_repeats;
  weapon.last_shot_ms = r.last_shot_ms;
  anim.root_moved = r.root_moved;
  anim.root_start = r.root_start;
  car.rail_place = r.rail_place;
  anim.idle_timer_ms = r.idle_timer_ms;
  anim.anim_remaining_ms = r.anim_remaining_ms;
  std::memcpy(live, r.live, sizeof live);
  std::memcpy(params, r.params, sizeof params);
  move.ground_material = r.ground_material;
  hud_indicator = r.hud_indicator;
  hud_indicator_value = r.hud_indicator_value;
  body.bleed_drops = r.bleed_drops;
  body.bleed_ms = r.bleed_ms;
  anim.footprints_total = r.footprints_total;
  anim.footprints_left = r.footprints_left;
  anim.footprint_material = r.footprint_material;
  // Provisional: the steps below seat the person in this vehicle, or clear the pointer when it
  // cannot be used.
  car.vehicle = vehicle;
  car.pending_vehicle = pending;
  // Not part of the save, and the old pointer belongs to where the person stood before loading.
  move.contact_element = nullptr;
  // Reads pos and dir at the time of the call, so it is run again whenever a later step changes
  // them.
  auto place = [this] {
    if (!frame) return;
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    frame->Update();
  };
  place();
  SetAnimState(0.0f, 1, 0);
  // 4. The vehicle the person was in.
  if (C_car* in_car = AsCar(car.vehicle)) {
    // Overwrites some of what was just loaded, such as the movement state and the requested
    // animation, with the values of a seated person.
    SitInCar(in_car, car.seat);
    ShowLoadedCarLimiter(this, in_car);
  } else if (car.vehicle && car.vehicle->type == kActorRailway) {
    // Boarded again, then placed where the save had it in the wagon.
    const S_vector saved_pos = pos, saved_dir = dir;
    car.pending_vehicle = car.vehicle;
    FinishRailTransition(true);
    pos = saved_pos;
    dir = saved_dir;
    place();
  } else {
    // Neither a car nor a railway, so the person continues on foot.
    car.vehicle = nullptr;
  }
  // 5. A transfer was saved: getting in ends seated, getting out beside the car.
  C_car* const transfer_car = AsCar(car.pending_vehicle);
  if (transfer_car) {
    // Cleared here, while the local transfer_car keeps the car for the last step.
    car.pending_vehicle = nullptr;
    if (car.transfer == 1) {
      car.vehicle = transfer_car;
      transfer_car->GetVehicle().ChangeUseCount(false);
      transfer_car->GetVehicle().SetDoorOpen(car.seat, 0.0f, true);
      SitInCar(transfer_car, car.seat);
      ShowLoadedCarLimiter(this, transfer_car);
    } else {
      car.transfer = 0;
      car.vehicle = nullptr;
      S_vector side(1.0f, 0.0f, 0.0f);
      if (Y3D_frame* car_frame = transfer_car->GetFrame())
        side = side.RotateByNormMatrix(car_frame->GetWorldMatrix());
      // The offset is one unit along the car's own x axis, turned round when the seat's flag is
      // clear. For an unrotated car and a person at x = 10 that gives 9 with a clear flag and 11
      // otherwise.
      if (transfer_car->IsSeatFlagClear(car.seat)) side = side * -1.0f;
      pos = pos + side;
      place();
    }
  }
  // 6.
  if (!inventory.Load(in)) return false;
  UpdateWeaponModel();
  // 7. The wingman indicator the person had.
  if (hud_indicator >= 0 && hud_indicator < 4) {
    g_hud.SetWingmanIndicator(static_cast<uint32_t>(hud_indicator), hud_indicator_value);
    g_input_mode |= kHumanWingmanInputBits[hud_indicator];
    const float maximum = params[kHumanSaveEnergy];
    // Energy 45 of a maximum of 60 gives 75. A maximum of 0 gives 0 instead of a division by zero.
    const float ratio = maximum != 0.0f ? live[kHumanSaveEnergy] / maximum * 100.0f : 0.0f;
    // A saved value that is no number, or far out, shows as 0 or 100.
    int32_t percent = ratio > 0.0f ? (ratio < 100.0f ? static_cast<int32_t>(ratio) : 100) : 0;
    // Truncation turns 0.3 percent into 0, which would show a living person as having no health
    // left.
    if (!IsDead() && percent < 1) percent = 1;
    g_hud.SetWingmanHealth(static_cast<uint32_t>(hud_indicator), percent);
  }
  // 8. Dead on foot: a corpse at once.
  if (!car.vehicle && live[kHumanSaveEnergy] < 0.01f) SetDead();
  // 9.
  if (mode != kModeActive && body.volumes_filed)
    UnfileVolumes(false);
  else if (mode == kModeActive && !body.volumes_filed)
    FileVolumes(0);
  // 10. The car the person was in, or was getting into or out of.
  if (AsCar(car.vehicle))
    g_profile.SetLastStolenCar(car.vehicle);
  else if (transfer_car)
    g_profile.SetLastStolenCar(transfer_car);
  return true;
}
