// Least form until the car driver is built.
#include "game/ai/car_driver.h"

C_car_driver::C_car_driver() = default;
C_car_driver::~C_car_driver() = default;

void C_car_driver::AttachCar(C_car* new_car) { car = new_car; }
void C_car_driver::Update(int32_t) {}
