// The city pedestrians: population switches, reactions and taxi rides.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_car;
class Y3D_frame;

extern float g_pedestrian_density;
extern float g_pedestrian_police_factor;
extern float g_traffic_density;
extern float g_traffic_police_factor;
extern uint8_t g_pedestrians_active;
extern uint8_t g_taxi_driver_enabled;
// The horn heard by pedestrians and traffic: a horn switched on raises it to 1000.
extern float g_horn_level;

class C_pedestrian {
public:
  // A killed pedestrian reports its model name to the mission's kill events.
  void React(int32_t event);
  void StartTaxiRide();
};

void CancelTaxiRides();
void CheckTaxiCar(C_car* car);
// The taxi passengers waiting for the car let it go.
void ReleaseTaxiPassengers(C_car* car);
// The taxi passenger of the car says a line; counted in g_taxi_passenger_lines
// until the taxi rides are built.
void TaxiPassengerSay(Y3D_frame* car_object);
extern int32_t g_taxi_passenger_lines;
void ClearPedestrians();
void FreePedestrians();
void PedestriansFleeFrom(const S_vector* point);
void PedestriansReactToExplosion(const S_vector* centre, float radius, float strength);
void PedestriansReactToNoise(const S_vector* point, float squared_radius, float strength);
void SetPedestriansActive(bool on);
// The pedestrians near the player turn to look at him (he shows a gun).
void PedestriansLookAtSuspect();
void SetTaxiDriverEnabled(bool on);
void SpawnPedestrianAtFrame(Y3D_frame* frame, int32_t flag);
