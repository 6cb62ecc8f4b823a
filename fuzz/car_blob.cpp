// A car's save blob (docs/vehicle-save-state.md): the input is the whole blob
// (the actor's part, the vehicle blob, the car block), read by
// C_car::LoadFromBuffer into a car bound to a small car model. The read
// stays within the input, and a blob taken is written again as one that
// loads.
#include <cstdint>

#include "fuzz/support/fuzz_car_model.h"
#include "fuzz/support/fuzz_support.h"
#include "game/vehicle/car.h"
#include "platform/bytes.h"
#include "platform/y3d_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  Y3D_model* model = fuzz::MakeCarModel();
  auto* car = new C_car;
  if (!car->SetFrame(model)) __builtin_trap();
  ByteReader in(data, size);
  if (car->LoadFromBuffer(in)) {
    if (in.Pos() > size) __builtin_trap();
    ByteWriter out;
    if (!car->SaveToBuffer(out) || out.Size() != static_cast<size_t>(car->GetSaveSize()))
      __builtin_trap();
    ByteReader again(out.Data().data(), out.Size());
    if (!car->LoadFromBuffer(again) || !again.AtEnd()) __builtin_trap();
  }
  car->Release();
  model->Release();
  return 0;
}
