// The "carcyclopedia" screen: the car encyclopedia over the showroom mission.
// The car shown stands on the turntable "NGon02" of the scene and turns; the
// scene camera moves between the viewpoints "autosalon2" and "autosalon".
#pragma once

#include <cstdint>
#include <vector>

#include "game/ui/menu_screen.h"

class Y3D_frame;

// Control ids of "carcyclopedia.mnu".
enum : int32_t {
  kCarcBrowseHelp = 1,  // shown outside info mode
  kCarcInfoHelp = 2,    // shown in info mode
  kCarcDragArea = 3,
  kCarcList = 20,
  kCarcName = 50,
  kCarcVariant = 51,
  kCarcDescription = 52,
  kCarcVariantHint = 102,  // enabled when the car has more than one variant
};

class C_carcyclopedia_screen : public C_menu_screen {
public:
  static constexpr float kIdleSpeed = 16.666666f;  // degrees per second

  ~C_carcyclopedia_screen() override;
  const char* GetName() override { return "carcyclopedia"; }
  int32_t OnOpen() override;
  int32_t OnClose() override;
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnMouse(int32_t x, int32_t y, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnCommand(int32_t command) override;
  void OnTick(int32_t ms) override;

  // Loads the car of the entry and variant onto the turntable.
  void ShowCar();

  int32_t entry = 0;
  int32_t variant = 0;
  Y3D_frame* model = nullptr;  // "CarcCar", owned
  Y3D_frame* turntable = nullptr;
  Y3D_frame* viewpoint_a = nullptr;
  Y3D_frame* viewpoint_b = nullptr;
  float angle = 0.0f;  // degrees, 0..360
  float blend = 1.0f;  // 0 at viewpoint B, 1 at viewpoint A
  float speed = kIdleSpeed;
  uint8_t info_mode = 0;
  std::vector<uint32_t> cars;      // car table rows, in table order
  std::vector<const char*> names;  // for the list control
  uint8_t roof_hidden = 0;

private:
  void ReleaseModel();
  void SetInfoMode(uint8_t mode);
  void Step(int32_t delta);  // entry moves by the keys' rules
  int32_t LastEntry() const { return cars.empty() ? 0 : static_cast<int32_t>(cars.size()) - 1; }
  uint32_t ShownRow() const;

  bool camera_pushed_ = false;
  bool car_info_taken_ = false;
  int32_t last_x_ = 0, last_y_ = 0;
  bool have_last_ = false;
};
