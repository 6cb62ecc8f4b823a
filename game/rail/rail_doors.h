// The door leaves of a train, which swing open and shut together about their
// vertical axes (angle in radians, 1 rad/s, open at pi/2), and its breakable
// window panes, which crack at the first hit and shatter at the second. The
// frames are the train's model parts; neither record owns them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class Y3D_frame;
class Y3D_material;
class Y3D_mesh_object;

// Door states.
enum : int32_t {
  kDoorsClosed = 0,
  kDoorsOpen = 1,
  kDoorsClosing = 2,
  kDoorsOpening = 3,
};
inline constexpr float kDoorOpenAngle = 1.5707964f;

class C_rail_doors {
public:
  void Init();
  void AddLeaf(Y3D_frame* frame, bool first) { (first ? first_leaves : second_leaves).push_back(frame); }
  void Open() {
    if (state != kDoorsOpen) state = kDoorsOpening;
  }
  void Close() {
    if (state != kDoorsClosed) state = kDoorsClosing;
  }
  void Update(int32_t dt_ms);
  // Turns every leaf to the current angle (the "_R" leaves one way, the "_L" the other).
  void Apply();
  void Free();

  std::vector<Y3D_frame*> first_leaves;   // marked "_R"
  std::vector<Y3D_frame*> second_leaves;  // marked "_L"
  int32_t state = kDoorsClosed;
  S_vector axis{0, 1, 0};
  S_quat first_rotation = S_quat::MakeIdentity();
  S_quat second_rotation = S_quat::MakeIdentity();
  float angle = 0.0f;
  float speed = 1.0f;
  float max_angle = kDoorOpenAngle;
};

// Window states.
enum : int32_t {
  kPaneBroken = 0,
  kPaneWhole = 1,
  kPaneCracked = 2,
};

struct S_rail_window {
  int32_t state = kPaneWhole;
  Y3D_frame* pane = nullptr;  // a visual
  int32_t car = -1;           // 0 the locomotive, i wagon i
  Y3D_mesh_object* cracked = nullptr;   // the copy shown while cracked
  Y3D_mesh_object* own_mesh = nullptr;  // the pane's mesh, remembered while cracked

  // A whole pane cracks (shows a copy of its mesh with the crack material), a
  // cracked one falls out as a loose object; a broken one ignores hits.
  void Hit(const S_vector& point, Y3D_material* crack_material);
  // Whole again, showing its own mesh with the material given back.
  void Restore(Y3D_material* material);
};

class C_rail_windows {
public:
  C_rail_windows() = default;
  ~C_rail_windows();
  C_rail_windows(const C_rail_windows&) = delete;
  C_rail_windows& operator=(const C_rail_windows&) = delete;

  void Add(const S_rail_window& window) { panes.push_back(window); }
  // A copy of the first pane's material with the crack texture.
  void InitCrackMaterial();
  // Every pane whole and shown again; the panes and the crack material go.
  void Clear();

  std::vector<S_rail_window> panes;
  Y3D_material* material = nullptr;        // the first pane's, not held
  Y3D_material* crack_material = nullptr;  // held
};
