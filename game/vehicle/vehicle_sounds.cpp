// The vehicle's sounds; least form until built.
#include "game/vehicle/vehicle.h"

namespace {
float g_vehicle_sound_scale = 1.0f;
}

int32_t C_vehicle::LoadSoundHook(void*, const char*, uint32_t) { return -1; }

void SetVehicleSoundScale(float scale) { g_vehicle_sound_scale = scale; }
