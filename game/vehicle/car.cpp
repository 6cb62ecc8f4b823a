// Least form until the vehicle subsystem is built: the car keeps its seats and
// state words; nothing is simulated.
#include "game/vehicle/car.h"

#include <algorithm>

#include "platform/random.h"

std::vector<Y3D_frame*> g_sector_registry;
std::vector<Y3D_frame*> g_sector_registry_2;

namespace {
std::vector<Y3D_frame*> g_traffic_sound_sectors;
}

C_car::C_car() {
  type = kActorCar;
  vehicle.owner = this;
  tank_hits[0] = GameRand() % 5 + 5;
}

C_car::~C_car() = default;

void C_car::Signal(int32_t code) { vehicle.SetSoundsOn(code == 123); }

void C_car::AfterPlacement() {}
void C_car::EnableUse(bool) {}
void C_car::Explode(int32_t) {}
float C_car::GetDamage() const { return 0.0f; }
int32_t C_car::GetLevelCount() const { return 0; }
int32_t C_car::GetLevel() const { return level; }
bool C_car::SetLevel(int32_t) { return false; }

C_human* C_car::GetSeatOccupant(int32_t seat) const {
  if (seat < 0 || static_cast<size_t>(seat) >= seats.size()) return nullptr;
  return seats[seat].occupant;
}

void C_car::GetWheelFlags(uint8_t* flags, int32_t wheel_count) const {
  for (int32_t i = 0; flags && i < wheel_count; ++i) flags[i] = 0;
}
void C_car::SetWheelFlags(const uint8_t*, int32_t) {}
bool C_car::IsUsable(int32_t) const { return true; }
bool C_car::Repair(int32_t) { return true; }
void C_car::Reset(int32_t flags) { last_reset_flags = flags; }
void C_car::SetDoorDisabled(int32_t door, bool disabled) {
  if (door < 0 || door > 31) return;
  door_disabled_mask =
      disabled ? door_disabled_mask | (1u << door) : door_disabled_mask & ~(1u << door);
}

void C_car::SetSeatOccupant(C_human* human, int32_t seat, int32_t) {
  if (seat < 0 || static_cast<size_t>(seat) >= seats.size()) return;
  seats[seat].occupant = human;
}

int32_t C_car::SetShowEnergy(int32_t value) {
  int32_t previous = show_energy;
  show_energy = value;
  return previous;
}

void C_car::SetSpeed(float speed, int32_t) { vehicle.speed = speed; }

void RegisterSector(Y3D_frame* sector) {
  if (std::find(g_sector_registry.begin(), g_sector_registry.end(), sector) ==
      g_sector_registry.end())
    g_sector_registry.push_back(sector);
}

void AddTrafficSectorSound(Y3D_frame* sound) {
  if (std::find(g_traffic_sound_sectors.begin(), g_traffic_sound_sectors.end(), sound) ==
      g_traffic_sound_sectors.end())
    g_traffic_sound_sectors.push_back(sound);
}

void ClearTrafficSectorSounds() { g_traffic_sound_sectors.clear(); }

void BuildSurfaceTable() {}
void ClearSurfaceTable() {}
bool LoadTyres() { return false; }
void FreeTyreTable() {}
void LoadCarParticles() {}
void FreeCarParticles() {}
void CreateCarForceFeedback() {}
void ReleaseCarForceFeedback() {}
void SetCarForceFeedbackGains(float, float, float, float, float) {}
