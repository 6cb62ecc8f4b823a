// The car index, the player index and the car encyclopedia: the first byte
// picks the file, the rest is its contents, read through the archives as the
// game reads them; the lookups then walk every record.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/car_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  if (size < 1) return 0;
  const uint8_t which = data[0] % 3;
  const char* names[] = {kCarIndexFile, kPlayerIndexFile, kCarInfoFile};
  fuzz::MountFile(names[which], data + 1, size - 1);
  C_game_tables tables;
  tables.Load();
  tables.LoadCarInfo();
  std::vector<uint32_t> list;
  for (uint32_t i = 0; i < tables.CarCount() && i < 64; ++i) {
    const uint32_t id = MakeCarId(i, i & 3);
    char file[64];
    tables.GetCarModelFile(id, file, sizeof file, (i & 1) != 0);
    const char* model = tables.GetCarModel(id);
    if (model) {
      tables.FindCar(model);
      tables.CarIdOfModelFile(model);
      tables.GetWreckModel(model);
      tables.GetCarParam(model);
      tables.GetCarTime(model);
    }
    uint32_t index = 0, middle = 0, variant = 0;
    tables.SplitCarId(id, &index, &middle, &variant);
    uint32_t checked = id;
    tables.ValidateCarId(checked);
    tables.GetCarInfoValue(id, i & 7);
    tables.GetCarInfoLink(id);
  }
  tables.ListCars(1, list);
  tables.ListCarsByMask(0xFFFFFFFF, list);
  tables.ListCarInfo(0xFFFFFFFF, list);
  for (uint32_t i = 0; i < tables.PlayerCount() && i < 64; ++i)
    if (const char* model = tables.GetPlayerModel(i)) tables.GetPlayerValue(model);
  tables.ListPlayers(0xFFFFFFFF, list);
  tables.FreeCarInfo();
  return 0;
}
