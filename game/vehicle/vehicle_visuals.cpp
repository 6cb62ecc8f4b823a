// The vehicle's visual updates; least form until built.
#include "game/vehicle/vehicle.h"

void C_vehicle::UpdateStrips() {}
void C_vehicle::UpdateSteering(float) {}
void C_vehicle::UpdateWheelSpin(float) {}
void C_vehicle::EndTyreTrack(S_vehicle_wheel& w) { w.flags &= ~kWheelTrackOn; }
// Least form until the scrape effects are built: nothing emitted.
bool C_vehicle::EmitScrapeEffect(int32_t, const S_vector&, uint8_t) { return false; }
