// The vehicle table (tables\vehicles.bin) read through the archives by
// C_car::LoadLevels for the model named by the file's first entry (so that
// the levels are found), each level's blob read into a set-up and applied by
// SetLevel; FindVehicleLevels is also asked for the empty name.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/vehicle/car.h"
#include "game/vehicle/car_setup_record.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile(kVehicleTableFile, data, size);
  // The first entry's name: after the version, the entry count and its size word.
  ByteReader r(data, size);
  r.Skip(12);
  std::string model = r.FixedString(kVehicleNameSize);
  for (char& c : model)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  C_car car;
  car.name = model;
  if (car.LoadLevels())
    for (int32_t level = 0; level < car.GetLevelCount() && level < 8; ++level) car.SetLevel(level);
  std::vector<std::vector<uint8_t>> levels;
  FindVehicleLevels(std::span<const uint8_t>(data, size), "", levels);
  return 0;
}
