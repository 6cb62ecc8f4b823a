// The vehicle blob of a car's save: the input is the blob, read by
// C_vehicle::LoadState into a vehicle bound to a small car model (a lamp, a
// dented bumper, a door, four wheels). The load answers as the structure
// check does, and a blob taken is written again as one that checks whole.
#include <cstdint>

#include "fuzz/support/fuzz_car_model.h"
#include "fuzz/support/fuzz_support.h"
#include "game/vehicle/vehicle.h"
#include "platform/bytes.h"
#include "platform/y3d_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  Y3D_model* model = fuzz::MakeCarModel();
  {
    C_vehicle vehicle;
    if (!vehicle.BindModel(model)) __builtin_trap();
    const bool whole = C_vehicle::CheckState(ByteReader(data, size));
    if (vehicle.LoadState(ByteReader(data, size)) != whole) __builtin_trap();
    if (whole) {
      ByteWriter out;
      vehicle.SaveState(out);
      if (out.Size() != vehicle.GetStateSize() ||
          !C_vehicle::CheckState(ByteReader(out.Data().data(), out.Size())))
        __builtin_trap();
    }
  }
  model->Release();
  return 0;
}
