// The chase manager's save block (docs/chase-save.md): the input is the whole
// block, checked and then loaded into a chase manager of a mission that holds
// one car (id 1) and one person (id 2). The read stays within the input, the
// check tells what the load does, a damaged block changes nothing, and what
// was taken saves again as a block of its stated size.
#include <cstdint>

#include "fuzz/support/fuzz_car_model.h"
#include "fuzz/support/fuzz_support.h"
#include "game/ai/car_driver.h"
#include "game/city/chase_manager.h"
#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  Y3D_model* model = fuzz::MakeCarModel();
  auto* car = new C_car;
  if (!car->SetFrame(model)) __builtin_trap();
  car->id = 1;
  auto* person = new C_human;
  person->id = 2;
  {
    C_chase_manager chase;
    ByteReader check(data, size);
    const bool whole = C_chase_manager::CheckBlob(check);
    ByteReader in(data, size);
    const bool loaded = chase.Load(in);
    if (loaded != whole) __builtin_trap();
    if (in.Pos() > size) __builtin_trap();
    if (!loaded && !chase.entries.empty()) __builtin_trap();
    for (const S_chase_entry& e : chase.entries) {
      if (e.car != car) __builtin_trap();
      if (e.driver->current_index > e.driver->waypoints.size()) __builtin_trap();
    }
    ByteWriter out;
    if (!chase.Save(out) || out.Size() != static_cast<size_t>(chase.GetSaveSize()))
      __builtin_trap();
    ByteReader again(out.Data().data(), out.Size());
    if (!C_chase_manager::CheckBlob(again)) __builtin_trap();
    while (!chase.entries.empty()) chase.RemoveCar(chase.entries.back().car);
  }
  person->Release();
  car->Release();
  model->Release();
  return 0;
}
