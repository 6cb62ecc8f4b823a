// Least form until the vehicle subsystem is built: the car keeps its seats and
// state words; nothing is simulated. The car as a whole and the vehicle tables;
// each area's operations are in car_<area>.cpp.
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
  damage.tank_hits[0] = GameRand() % 5 + 5;
}

C_car::~C_car() = default;

void C_car::Signal(int32_t code) { vehicle.SetSoundsOn(code == 123); }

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
