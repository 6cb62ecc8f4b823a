// A car's set-up blob (a level of vehicles.bin, the contents of the car's
// scene chunk): read by ReadCarSetup into a set-up and the car's damage
// values, applied to the vehicle, and written back. What the writer makes
// from a read blob reads back to the same blob.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/vehicle/car.h"
#include "game/vehicle/car_setup_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  const std::span<const uint8_t> blob(data, size);
  S_car_setup setup;
  S_setup_car_damage damage;
  DecodeCarSetup(blob, setup, damage);
  const std::vector<uint8_t> written = EncodeCarSetup(setup, damage, size > 1992 ? data[1992] : 0);
  if (written.size() != kCarSetupBlobSize) __builtin_trap();
  S_car_setup again;
  S_setup_car_damage damage_again;
  DecodeCarSetup(written, again, damage_again);
  if (EncodeCarSetup(again, damage_again, written[1992]) != written) __builtin_trap();

  C_car car;
  S_car_setup read;
  ReadCarSetup(car, blob, read);
  car.vehicle.ApplyParams(read, 0);
  WriteCarSetup(car, read);
  return 0;
}
