// Least form until the pedestrians are built: the switches are kept.
#include "game/city/pedestrians.h"

float g_pedestrian_density = 1.0f;
float g_pedestrian_police_factor = 1.0f;
float g_traffic_density = 1.0f;
float g_traffic_police_factor = 1.0f;
uint8_t g_pedestrians_active = 0;
uint8_t g_taxi_driver_enabled = 0;

void C_pedestrian::React(int32_t) {}
void C_pedestrian::StartTaxiRide() {}

void CancelTaxiRides() {}
float g_horn_level = 0.0f;

void CheckTaxiCar(C_car*) {}
void ReleaseTaxiPassengers(C_car*) {}
int32_t g_taxi_passenger_lines = 0;
void TaxiPassengerSay(Y3D_frame*) { ++g_taxi_passenger_lines; }
void ClearPedestrians() {}
void FreePedestrians() {}
void PedestriansFleeFrom(const S_vector*) {}
void PedestriansReactToExplosion(const S_vector*, float, float) {}
void PedestriansReactToNoise(const S_vector*, float, float) {}
// Least form until the pedestrian services are built: nobody looks.
void PedestriansLookAtSuspect() {}
void SetPedestriansActive(bool on) { g_pedestrians_active = on ? 1 : 0; }
void SetTaxiDriverEnabled(bool on) {
  g_taxi_driver_enabled = on ? 1 : 0;
  if (!on) CancelTaxiRides();
}
void SpawnPedestrianAtFrame(Y3D_frame*, int32_t) {}
