// The models the traffic's test cars and their people load, written into a
// test's data folder (the test adds "models" to the model cache): the seated
// test car as "testcar10.y3d" (the traffic's own) and "testcar00.y3d" (the
// car that takes a traffic car's place), and bare figures for the drivers
// and the police ("czena06", "pol01", "pol11").
#pragma once

#include <string>

#include "platform/y3d_writer.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/car_model.h"
#include "tests/support/temp_folder.h"

namespace traffic_test {

inline void WriteTrafficModels(TempFolder& data) {
  Y3D_writer car("model");
  fixtures::WriteCarParts(car.Root(), human_car_test::SeatedCarParts());
  data.Write("models/testcar10.y3d", car.Text());
  data.Write("models/testcar00.y3d", car.Text());
  for (const char* name : {"czena06", "pol01", "pol11"})
    data.Write(std::string("models/") + name + ".y3d", fixtures::FigureModelText());
}

}  // namespace traffic_test
