// Least form until the world objects are built: the shared slot list lives
// while any part does.
#include "game/objects/car_part.h"

C_car_part** g_car_parts_resting = nullptr;
int32_t g_car_parts_alive = 0;

C_car_part::C_car_part() {
  type = kActorCarPart;
  if (g_car_parts_alive++ == 0) g_car_parts_resting = new C_car_part*[15]();
}

C_car_part::~C_car_part() {
  if (--g_car_parts_alive <= 0) {
    g_car_parts_alive = 0;
    delete[] g_car_parts_resting;
    g_car_parts_resting = nullptr;
  }
}
