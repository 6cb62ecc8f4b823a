// Least form until the racing championship is built.
#include "game/racing/race_camera.h"

C_race_camera::C_race_camera() { type = kActorRaceCamera; }
C_race_camera::~C_race_camera() = default;
