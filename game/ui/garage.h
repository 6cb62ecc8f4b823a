// The garage of the mission: its zones, parking places and 25 cars.
#pragma once

class C_car;

class C_garage {
public:
  bool IsGarageCar(const C_car* car) const;
  void SetupMission();
  // Stores the mission's garage cars and the given car (the player's).
  void StoreCars(C_car* car);
};

extern C_garage g_garage;
