// Cars an enemy's program locked: the enemy's death unlocks them again.
#include "game/ai/enemy.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"

void C_enemy::RememberLockedCar(C_car* car, bool full) {
  if (full)
    car_locks.fully_locked_car = car;
  else
    car_locks.locked_car = car;
}

// Undoes each kind of lock by its own means, a drive lock count or a use count, then clears both
// pointers so that a second call changes nothing.
void C_enemy::ReleaseCarLocks() {
  if (C_car* car = car_locks.locked_car) car->drive.lock_count--;
  if (C_car* car = car_locks.fully_locked_car) car->GetVehicle().ChangeUseCount(false);
  car_locks = S_enemy_car_locks{};
}

// Drops the pointers without unlocking, so ReleaseCarLocks won't touch that car later.
void C_enemy::ForgetLockedCar(const C_actor* actor) {
  if (car_locks.locked_car == actor) car_locks.locked_car = nullptr;
  if (car_locks.fully_locked_car == actor) car_locks.fully_locked_car = nullptr;
}
