// A car's set-up levels from the vehicle table, and the set-up it runs with
// in its scene chunk.
#include "game/vehicle/car.h"

#include "game/framework/chunk_file.h"
#include "game/framework/comp_block.h"
#include "game/framework/data_files.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"

namespace {

constexpr uint32_t kChunkVersion = 1;

}  // namespace

bool C_car::LoadLevels() {
  setup.levels.clear();
  std::vector<uint8_t> file;
  if (!ReadDataFile(kVehicleTableFile, file)) return false;
  std::vector<std::vector<uint8_t>> blobs;
  switch (FindVehicleLevels(file, name, blobs)) {
    case E_vehicle_table_result::kOk: break;
    case E_vehicle_table_result::kBadVersion: return false;
    case E_vehicle_table_result::kDamaged:
      dbgError("C_car::LoadLevels(%s): %s is damaged", name.c_str(), kVehicleTableFile);
      return false;
  }
  for (const std::vector<uint8_t>& blob : blobs) {
    S_car_level level;
    ReadCarSetup(*this, blob, level.setup);
    level.damage = damage.body;
    setup.levels.push_back(std::move(level));
  }
  if (!blobs.empty())
    dbgPrintf("C_car::LoadLevels(%s): %zu set-up levels", name.c_str(), blobs.size());
  return true;
}

// The level is applied as stored: its idle torque word (byte 28 of the
// blob) is not rewritten from the vehicle's previous torque values, so a
// level gives the same car whichever level was applied before.
bool C_car::SetLevel(int32_t level) {
  if (static_cast<uint32_t>(level) >= setup.levels.size()) return false;
  S_car_level& l = setup.levels[static_cast<size_t>(level)];
  vehicle.UnregisterSounds();
  // The level's idle torque is applied as stored: taking it from the peak
  // torque in force makes the engine pull at idle so that a braking car
  // creeps on, and makes a level depend on the one applied before it.
  const bool applied = vehicle.ApplyParams(l.setup, C_vehicle::kApplyReloadSounds);
  vehicle.RegisterSounds();
  if (!applied) return false;
  const float health = damage.body.body_health;
  damage.body = l.damage;
  damage.body.body_health = health;
  setup.level = level;
  UpdatePowerRatio();
  return true;
}

// First-gear drive force per kilogram at the peak torque, from the largest
// driven wheel's radius; 0 for a vehicle without mass or driven wheel.
void C_car::UpdatePowerRatio() {
  const S_vehicle_drive_state& d = vehicle.drive;
  const float divisor = vehicle.motion.mass * d.drive_wheel_radius;
  setup.power_ratio = divisor > 0.0f ? d.gear_ratio[2] * d.torque_peak / divisor : 0.0f;
}

// ---- the scene chunk ----

std::vector<uint8_t> C_car::SetupChunk() {
  const std::vector<uint8_t> blob = WriteCarSetup(*this, vehicle.setup);
  const std::vector<uint8_t> packed = CompPack(blob);
  ByteWriter w;
  w.U32(kChunkVersion);
  w.U32(static_cast<uint32_t>(packed.size()));
  w.Bytes(packed);
  return w.Take();
}

bool C_car::ApplySetupChunk(std::span<const uint8_t> chunk) {
  ByteReader r(chunk);
  if (r.U32() != kChunkVersion || !r.Ok()) return false;
  const uint32_t packed_size = r.U32();
  if (!r.Ok() || packed_size > r.Remaining()) return false;
  const auto packed = r.Bytes(packed_size);
  std::unique_ptr<uint8_t[]> blob;
  uint32_t size = 0;
  if (!CompUnpack(packed.data(), packed_size, blob, size) || size != kCarSetupBlobSize)
    return false;
  // The damage values come back only with a set-up the vehicle takes.
  const S_car_body_damage kept = damage.body;
  S_car_setup s;
  ReadCarSetup(*this, std::span<const uint8_t>(blob.get(), size), s);
  if (!vehicle.ApplyParams(s, 0)) {
    damage.body = kept;
    return false;
  }
  return true;
}

bool C_car::SaveToChunk(C_chunk_file* file) {
  const std::vector<uint8_t> chunk = SetupChunk();
  if (file && file->IsWriting() && !file->Write(chunk.data(), static_cast<uint32_t>(chunk.size())))
    return false;
  return true;
}

bool C_car::LoadFromChunk(C_chunk_file* file) {
  if (!file) return false;
  // Each word only while the chunk still holds it; a short read leaves 0.
  auto word = [&](ByteWriter& into) {
    uint8_t b[4] = {};
    if (file->BytesLeft() >= 4) file->Read(b, 4);
    into.Bytes(b, 4);
    return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  };
  ByteWriter chunk;
  if (word(chunk) != kChunkVersion) return false;
  const uint32_t packed_size = word(chunk);
  if (file->BytesLeft() < 0 || packed_size > static_cast<uint32_t>(file->BytesLeft())) return false;
  if (packed_size > 0) {
    std::vector<uint8_t> packed(packed_size);
    if (!file->Read(packed.data(), packed_size)) return false;
    chunk.Bytes(packed);
  }
  return ApplySetupChunk(chunk.Data());
}

void C_car::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  C_car* car = AsCar(other);
  if (!car) return;
  S_car_setup s;
  car->vehicle.GetSetup(s);
  vehicle.ApplyParams(s, 0);
}
