// C_car: the game object of every drivable car (actor type 4); it embeds its
// simulation object C_vehicle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/vehicle/vehicle.h"

class C_human;

struct S_car_seat {
  C_human* occupant = nullptr;
};

// The fields of a car, grouped by area; each area's operations live in their
// own file (car_<area>.cpp). The fields other subsystems use so far; the full
// set joins its area as the vehicle subsystem is built.

// Seats and their use areas (car_seats.cpp).
struct S_car_seat_state {
  std::vector<S_car_seat> seats;
  uint32_t door_disabled_mask = 0;
  uint8_t must_steal = 0;
};

// Set-up levels from the vehicle table (car_setup.cpp).
struct S_car_setup_state {
  int32_t level = 0;
  float mass = 0.0f;
  // The car's own fuel setting, handed to the vehicle when it comes back into use.
  float fuel_setting = 0.0f;
};

// Driving: the controls and special driving modes of the per-frame update.
struct S_car_drive_state {
  float steering = 0.0f;
  float max_steering = 0.0f;
  float speed_limit = 1000.0f;
  int32_t lock_counter = 0;
  int32_t axis_word = 0;
  uint8_t destroy_motor = 0;
  uint8_t broken_motor = 0;
  uint8_t main_light = 0;
};

// Damage, burning and explosion (car_explosion.cpp).
struct S_car_damage_state {
  int32_t tank_hits[2] = {};
  int32_t damage_mask = 0;
  int32_t show_energy = 0;
  uint8_t damage_display = 0;
};

// Hits and contacts.
struct S_car_contact_state {
  uint8_t in_water = 0;
  uint8_t invisible = 0;
};

class C_car : public C_actor {
public:
  // Type 4, no frame.
  C_car();
  ~C_car() override;

  // ---- the car as a whole (car.cpp) ----
  // Code 123 switches the vehicle sounds on, any other code off.
  void Signal(int32_t code) override;
  C_vehicle& GetVehicle() { return vehicle; }
  void SetStateFlag(uint8_t value) { state_flag = value; }
  // ---- seats (car_seats.cpp) ----
  void EnableUse(bool disabled);
  int32_t GetSeatCount() const { return static_cast<int32_t>(seating.seats.size()); }
  C_human* GetSeatOccupant(int32_t seat) const;
  void SetDoorDisabled(int32_t door, bool disabled);
  void SetSeatOccupant(C_human* human, int32_t seat, int32_t flag);
  // ---- commands and queries (car_commands.cpp) ----
  void AfterPlacement();
  float GetDamage() const;
  void GetWheelFlags(uint8_t* flags, int32_t wheel_count) const;
  void SetWheelFlags(const uint8_t* flags, int32_t wheel_count);
  bool IsUsable(int32_t test_flags) const;
  bool Repair(int32_t flag);
  // Resets the simulation and the seats; the registries pass 2.
  void Reset(int32_t flags);
  int32_t SetShowEnergy(int32_t value);
  // Speed along the heading in m/s; refreshes the seats' use areas.
  void SetSpeed(float speed, int32_t refresh);
  // ---- explosion (car_explosion.cpp) ----
  void Explode(int32_t flag);
  // ---- set-up levels (car_setup.cpp) ----
  int32_t GetLevelCount() const;
  int32_t GetLevel() const;
  bool SetLevel(int32_t level);
  float GetFuelSetting() const { return setup.fuel_setting; }

  // ---- fields of the car as a whole ----
  C_vehicle vehicle;
  std::string name;
  uint32_t colour_variant = 0;
  uint8_t state_flag = 0;
  uint8_t delete_at_mission_end = 0;
  int32_t last_reset_flags = -1;
  // ---- fields by area ----
  S_car_seat_state seating;
  S_car_setup_state setup;
  S_car_drive_state drive;
  S_car_damage_state damage;
  S_car_contact_state contact;
};

// The actor as a car (type 4, trucks included), or null.
inline C_car* AsCar(C_actor* actor) {
  return actor && actor->type == kActorCar ? static_cast<C_car*>(actor) : nullptr;
}
inline const C_car* AsCar(const C_actor* actor) {
  return actor && actor->type == kActorCar ? static_cast<const C_car*>(actor) : nullptr;
}

// Sector frames that vehicle sounds use.
extern std::vector<Y3D_frame*> g_sector_registry;
extern std::vector<Y3D_frame*> g_sector_registry_2;
void RegisterSector(Y3D_frame* sector);
void AddTrafficSectorSound(Y3D_frame* sound);
void ClearTrafficSectorSounds();

void BuildSurfaceTable();
void ClearSurfaceTable();
bool LoadTyres();
void FreeTyreTable();
void LoadCarParticles();
void FreeCarParticles();
void CreateCarForceFeedback();
void ReleaseCarForceFeedback();
void SetCarForceFeedbackGains(float overall, float conditions, float jolt, float road,
                              float engine);
