// The ".y3d" text format: the input is loaded as a model, a scene, an
// animation set and a shadow template through the archive layer (each loader
// refuses the kinds it does not take).
#include "platform/y3d.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("models\\fuzz.y3d", data, size);
  Y3D_driver* driver = Y3DGetDriver();
  auto* model = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
  model->Open("models\\fuzz.y3d", 0x10, nullptr, nullptr);
  model->Release();
  auto* scene = static_cast<Y3D_scene*>(driver->CreateFrame(Y3DFRAME_SCENE));
  scene->Open("models\\fuzz.y3d", 6, nullptr, nullptr);
  scene->Release();
  Y3D_anim_set* set = driver->CreateAnimSet();
  set->Open("models\\fuzz.y3d", 0, nullptr, nullptr);
  set->Release();
  auto* shadow = static_cast<Y3D_shadow*>(driver->CreateFrame(Y3DFRAME_SHADOW));
  shadow->Open("models\\fuzz.y3d", 0, nullptr, nullptr);
  shadow->Release();
  driver->Release();
  return 0;
}
