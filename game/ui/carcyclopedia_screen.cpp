/*
 * Runs the car encyclopedia: cars picked by a mask are browsed as a list, and the chosen one is
 * rebuilt as a model on a turntable. OnOpen loads the car info, fills the list, finds the scene's
 * frames and saves the game camera's state; OnClose undoes the loading and the camera change.
 * Keys, mouse and commands only change entry, variant, angle, speed and blend. ShowCar turns entry
 * and variant into a model and texts, while OnTick applies angle and blend to the scene and picks
 * up a new list selection.
 */
#include "game/ui/carcyclopedia_screen.h"

#include <algorithm>
#include <cmath>

#include "game/framework/car_index.h"
#include "game/framework/engine_handles.h"
#include "game/framework/frame_tree.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/presentation/game_camera.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_control.h"
#include "game/vehicle/car_view_model.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/ygraph.h"

namespace {

// The encyclopedia's own availability bit, added to the profile's car mask.
constexpr uint32_t kCarcAlwaysShown = 0x2000000;
constexpr int32_t kCarcCameraMode = 24;
constexpr float kCarcFov = 1.0471976f;  // 60 degrees
constexpr float kCarcDegToRad = 0.017453292f;

Y3D_scene* CarcScene() { return g_game ? g_game->GetScene() : nullptr; }

C_game_camera* CarcGameCamera() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetCamera() : nullptr;
}

// Without a driver the frame is made directly, so callers still have to check for null.
Y3D_frame* CarcNewModelFrame() {
  return g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : Y3DNewFrame(Y3DFRAME_MODEL);
}

// The frame under the turntable, or under the scene's primary sector.
void CarcLinkModel(Y3D_frame* frame, Y3D_frame* turntable) {
  Y3D_scene* scene = CarcScene();
  Y3D_frame* parent = turntable;
  // With neither a turntable nor a scene the frame stays unlinked.
  if (!parent && scene) parent = scene->GetPrimarySector();
  if (parent) frame->LinkTo(parent);
}

// Along +x with +y up.
void CarcFaceX(Y3D_frame* frame) { frame->SetDir(S_vector(1.0f, 0.0f, 0.0f), 0.0f); }

bool CarcIsKey(int32_t key, std::initializer_list<int32_t> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

C_carcyclopedia_screen::~C_carcyclopedia_screen() { ReleaseModel(); }

// Unlinks the frame from its parent before dropping the reference. Clearing the pointer makes a
// second call harmless, which matters because OnClose and the destructor both come here.
void C_carcyclopedia_screen::ReleaseModel() {
  if (!model) return;
  model->LinkTo(nullptr);
  model->Release();
  model = nullptr;
}

// Row 1 stands in for an empty list, the same fallback ShowCar uses.
uint32_t C_carcyclopedia_screen::ShownRow() const {
  return cars.empty() ? 1u : cars[static_cast<size_t>(std::clamp(entry, 0, LastEntry()))];
}

int32_t C_carcyclopedia_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  g_game_tables.LoadCarInfo();
  // Remembered so that OnClose frees the car info once for this load.
  car_info_taken_ = true;

  g_game_tables.ListCarsByInfoMask(g_profile.GetCarMask() + kCarcAlwaysShown, cars);
  // names gets one item per row of cars in the same order, so an index in the list control is also
  // a valid entry.
  names.clear();
  for (uint32_t row : cars) names.push_back(g_game_tables.GetCarModel(row));
  SetControlItems(kCarcList, &names);

  info_mode = 0;
  entry = 0;
  variant = 0;
  Y3D_scene* scene = CarcScene();
  turntable = scene ? scene->FindFrame("NGon02", Y3DMASK_ANY) : nullptr;
  // A screen opened again may still hold a model; it goes before the pointer is overwritten.
  ReleaseModel();
  model = CarcNewModelFrame();
  if (model) {
    CarcLinkModel(model, turntable);
    SetFramePos(model, S_vector(0.0f, 0.0f, 0.0f));
    CarcFaceX(model);
    model->Update();
  }

  angle = 0.0f;
  speed = kIdleSpeed;
  roof_hidden = 0;
  ShowCar();

  if (C_game_camera* camera = CarcGameCamera()) {
    // The state is pushed before the mode changes, so the pop in OnClose brings back the earlier
    // mode. The flag ties the pop to a push that really happened.
    camera->PushState();
    camera->SetMode(kCarcCameraMode, true);
    camera_pushed_ = true;
  }
  blend = 1.0f;

  viewpoint_a = scene ? scene->FindFrame("autosalon", Y3DMASK_ANY) : nullptr;
  viewpoint_b = scene ? scene->FindFrame("autosalon2", Y3DMASK_ANY) : nullptr;
  Y3D_camera* scene_camera = scene ? scene->GetCamera() : nullptr;
  // The camera starts at viewpoint A, which is what blend 1 means, so the first tick does not make
  // it jump.
  if (viewpoint_a && scene_camera) {
    SetFramePos(scene_camera, viewpoint_a->GetWorldPos());
    scene_camera->SetDir(viewpoint_a->GetWorldDir(), 0.0f);
    scene_camera->SetRange(1.0f, 500.0f);
    g_hud.SetCameraFov(scene_camera, kCarcFov);
    scene_camera->Update();
  }
  SetInfoMode(0);
  dbgPrintf("C_carcyclopedia_screen: %zu car%s to show", cars.size(), cars.size() == 1 ? "" : "s");
  return 0;
}

// Rebuilds the shown car from entry and variant, first forcing both into range; callers may
// therefore step past the end and leave the correction to this method. The old model is released
// and a new frame made each time.
void C_carcyclopedia_screen::ShowCar() {
  uint32_t car = 1;
  if (!cars.empty()) {
    entry = std::clamp(entry, 0, LastEntry());
    const uint32_t row = cars[static_cast<size_t>(entry)];
    // The link value is the highest variant of the row. With a link of 2 the variants are 0, 1 and
    // 2, and a step to 3 starts again at 0. A variant kept from another car is reset here too if
    // this car lacks it.
    if (variant < 0 || static_cast<uint32_t>(variant) > g_game_tables.GetCarInfoLink(row))
      variant = 0;
    car = MakeCarId(row, static_cast<uint32_t>(variant));
  }
  EnableControl(kCarcVariantHint, g_game_tables.GetCarInfoLink(car) != 0);
  SetControlText(kCarcName, g_game_tables.GetCarModel(car));
  SetControlTextId(kCarcVariant, static_cast<int32_t>(g_game_tables.GetCarInfoValue(car, 0)));
  if (const S_car_info* info = g_game_tables.GetCarInfo(car))
    SetControlTextId(kCarcDescription, static_cast<int32_t>(info->DescriptionText()));

  char file[64];
  // A failed lookup leaves an empty name, so the frame is still made and placed but nothing is
  // loaded into it.
  if (!g_game_tables.GetCarModelFile(car, file, sizeof file, false)) file[0] = '\0';
  ReleaseModel();
  model = CarcNewModelFrame();
  if (model) {
    CarcLinkModel(model, turntable);
    if (file[0] && g_model_cache.Load(model, file, 0, nullptr, nullptr) < 0)
      dbgPrintf("C_carcyclopedia_screen: model \"%s\" did not load", file);
    SetFramePos(model, S_vector(0.0f, -0.01f, 0.0f));
    CarcFaceX(model);
    model->Update();
    model->SetName("CarcCar");
    const int32_t pairs = SetupCarViewModel(model);
    SetFrameTreeVisible(model, roof_hidden != 0);
    dbgPrintf("C_carcyclopedia_screen: %s posed on %s, %d axle pairs", file[0] ? file : "no model",
              turntable ? "the turntable" : "the floor", static_cast<int>(pairs));
  }
  // Writing the entry back keeps the list control equal to it; otherwise OnTick would take the
  // difference for a new selection.
  SetControlInt(kCarcList, entry);
}

void C_carcyclopedia_screen::SetInfoMode(uint8_t mode) {
  info_mode = mode;
  ShowControl(kCarcBrowseHelp, mode == 0);
  ShowControl(kCarcInfoHelp, mode != 0);
}

// Steps through cars and variants only outside info mode, because OnTick polls some of the same
// key codes there to move the camera and the turntable. The keys of the second chain work in both
// modes.
int32_t C_carcyclopedia_screen::OnKey(int32_t key, uint32_t) {
  const int32_t last = LastEntry();
  if (!info_mode) {
    if (CarcIsKey(key, {72, 200})) {
      if (entry != 0) --entry;
      ShowCar();
    } else if (CarcIsKey(key, {80, 208})) {
      if (entry < last) ++entry;
      ShowCar();
    } else if (CarcIsKey(key, {75, 203})) {
      // Stepping back from variant 0 wraps to the last one, for example from 0 to 2 when the link
      // is 2. The forward step has no check because ShowCar wraps it.
      if (variant == 0)
        variant = static_cast<int32_t>(g_game_tables.GetCarInfoLink(ShownRow()));
      else
        --variant;
      ShowCar();
    } else if (CarcIsKey(key, {77, 205})) {
      ++variant;
      ShowCar();
    }
  }
  if (key == 1) {
    Close(-1);
  } else if (CarcIsKey(key, {28, 35, 57, 156})) {
    SetInfoMode(info_mode ? 0 : 1);
  } else if (key == 46) {
    roof_hidden = roof_hidden ? 0 : 1;
    if (model) SetFrameTreeVisible(model, roof_hidden != 0);
  } else if (CarcIsKey(key, {71, 199})) {
    entry = 0;
    ShowCar();
  } else if (CarcIsKey(key, {79, 207})) {
    entry = last;
    ShowCar();
  } else if (CarcIsKey(key, {73, 201})) {
    entry = entry > 1 ? entry - 1 : 0;
    ShowCar();
  } else if (CarcIsKey(key, {81, 209})) {
    entry = entry < last ? entry + 1 : last;
    ShowCar();
  }
  return 0;
}

int32_t C_carcyclopedia_screen::OnCommand(int32_t command) {
  if (command != kCarcDragArea) return 0;
  float a = 0.0f, b = 0.0f;
  GetControlPair(kCarcDragArea, a, b);
  speed = a;
  angle += a;
  blend += b;
  return 0;
}

int32_t C_carcyclopedia_screen::OnMouse(int32_t x, int32_t y, int32_t wheel, uint32_t buttons,
                                        int32_t ms) {
  // The first event has no earlier position, so it counts as no movement instead of a jump from 0,
  // 0.
  const int32_t dx = have_last_ ? x - last_x_ : 0;
  const int32_t dy = have_last_ ? y - last_y_ : 0;
  last_x_ = x;
  last_y_ = y;
  have_last_ = true;
  const float s = static_cast<float>(ms) / 1000.0f;
  C_menu_control* drag = FindControl(kCarcDragArea);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Dragging turns the car one degree per pixel and moves the camera: 100 pixels up add 0.5 to
  // blend, towards viewpoint A. The speed is kept from the last movement, so 4 pixels in 20 ms
  // leave the car spinning at 200 degrees per second.
  if ((buttons & 1u) && drag && drag->HitTest(fx, fy)) {
    angle += static_cast<float>(dx);
    blend -= static_cast<float>(dy) * 0.005f;
    // A frame without time keeps the speed (no division by zero).
    if (s > 0.0f) speed = static_cast<float>(dx) / s;
  } else {
    angle += s * speed;
    // The speed eases back to the idle speed. At 100 ms k is 0.2, so 100 becomes 100 * 0.8 + 16.67
    // * 0.2 = 83.3; from 500 ms on k is 1 and the idle speed is reached at once.
    const float k = std::min(2.0f * s, 1.0f);
    speed = speed * (1.0f - k) + kIdleSpeed * k;
  }
  C_menu_control* list = FindControl(kCarcList);
  // The wheel scrolls the list even when the pointer is elsewhere; over the list this forwarding
  // is left out.
  if (wheel != 0 && list && !list->HitTest(fx, fy)) list->OnClick(x, y, wheel, buttons, ms);
  return 0;
}

void C_carcyclopedia_screen::OnTick(int32_t ms) {
  const float s = static_cast<float>(ms) / 1000.0f;
  if (info_mode && g_ygraph) {
    if (g_ygraph->IsKeyDown(200)) blend -= 0.2f * s;
    if (g_ygraph->IsKeyDown(208)) blend += 0.2f * s;
    if (g_ygraph->IsKeyDown(205)) {
      speed = 100.0f;
      angle += 10.0f * s;
    }
    if (g_ygraph->IsKeyDown(203)) {
      speed = -100.0f;
      angle -= 10.0f * s;
    }
  }
  // Takes off or adds a single turn per tick, so 370 becomes 10 and -30 becomes 330.
  if (angle > 360.0f) angle -= 360.0f;
  if (angle < 0.0f) angle += 360.0f;
  if (turntable) {
    const float a = angle * kCarcDegToRad;
    // Angle 0 faces -z and 90 faces +x.
    turntable->SetDir(S_vector(std::sin(a), 0.0f, -std::cos(a)), 0.0f);
    turntable->Update();
  }
  Y3D_scene* scene = CarcScene();
  Y3D_camera* scene_camera = scene ? scene->GetCamera() : nullptr;
  if (viewpoint_a && viewpoint_b) {
    // Input handlers add to blend without limits, so it is clamped here before use. At 0.25 the
    // camera stands a quarter of the way from viewpoint B to A.
    blend = std::clamp(blend, 0.0f, 1.0f);
    if (scene_camera) {
      const S_vector pos =
          viewpoint_b->GetWorldPos() * (1.0f - blend) + viewpoint_a->GetWorldPos() * blend;
      const S_vector dir =
          viewpoint_b->GetWorldDir() * (1.0f - blend) + viewpoint_a->GetWorldDir() * blend;
      SetFramePos(scene_camera, pos);
      scene_camera->SetDir(dir, 0.0f);
      scene_camera->Update();
    }
  }
  if (!cars.empty()) {
    const int32_t selected = GetControlInt(kCarcList);
    // A selection made in the list control shows up as a difference from entry. Values outside the
    // list are ignored.
    if (selected != entry && selected >= 0 && selected <= LastEntry()) {
      entry = selected;
      ShowCar();
    }
  }
}

int32_t C_carcyclopedia_screen::OnClose() {
  dbgPrintf("C_carcyclopedia_screen: left with the car turned to %.0f degrees", angle);
  if (car_info_taken_) {
    g_game_tables.FreeCarInfo();
    car_info_taken_ = false;
  }
  ReleaseModel();
  if (camera_pushed_) {
    if (C_game_camera* camera = CarcGameCamera()) camera->PopState(false);
    camera_pushed_ = false;
  }
  return 0;
}
