// The ".y3d" text format: the input is loaded as a model, a scene, an
// animation set and a shadow template through the archive layer (each loader
// refuses the kinds it does not take). A scene that loads is ticked and
// gathered for drawing, as the renderer would (portals, lights, morphs,
// particles). The statement tree of a text that parses is turned into
// nested records and back.
#include "platform/y3d.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/scene_view.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_text_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("models\\fuzz.y3d", data, size);
  Y3D_driver* driver = Y3DGetDriver();
  auto* model = static_cast<Y3D_model*>(driver->CreateFrame(Y3DFRAME_MODEL));
  model->Open("models\\fuzz.y3d", 0x10, nullptr, nullptr);
  model->Release();
  auto* scene = static_cast<Y3D_scene*>(driver->CreateFrame(Y3DFRAME_SCENE));
  if (Y3D_SUCCEEDED(scene->Open("models\\fuzz.y3d", 6, nullptr, nullptr))) {
    scene->Tick(250);
    scene->Update();
    S_scene_view view;
    BuildSceneView(*scene, S_view_settings{}, view);
  }
  scene->Release();
  Y3D_anim_set* set = driver->CreateAnimSet();
  set->Open("models\\fuzz.y3d", 0, nullptr, nullptr);
  set->Release();
  auto* shadow = static_cast<Y3D_shadow*>(driver->CreateFrame(Y3DFRAME_SHADOW));
  shadow->Open("models\\fuzz.y3d", 0, nullptr, nullptr);
  shadow->Release();
  driver->Release();
  Y3D_text_tree tree;
  if (Y3D_SUCCEEDED(
          Y3DParseText(std::string_view(reinterpret_cast<const char*>(data), size), tree))) {
    S_y3d_doc doc;
    tree.ToDoc(doc);
    Y3D_text_tree::FromDoc(doc).ToDoc(doc);
  }
  return 0;
}
