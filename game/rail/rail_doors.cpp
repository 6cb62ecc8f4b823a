// Door leaves turning with the doors' angle; window panes cracking, breaking
// and being restored.
#include "game/rail/rail_doors.h"

#include "game/framework/engine_handles.h"
#include "game/objects/loose_objects.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"

void C_rail_doors::Init() {
  axis = S_vector(0, 1, 0);
  angle = 0.0f;
  speed = 1.0f;
  max_angle = kDoorOpenAngle;
  state = kDoorsClosed;
}

// Moves the angle by the time passed and stops exactly on the end of the swing: at speed 1 a 16 ms
// step adds 0.016 rad, so a full opening takes about 1571 ms. An order reversed halfway goes on
// from the current angle. The frames turn only when Apply runs.
void C_rail_doors::Update(int32_t dt_ms) {
  const float step = static_cast<float>(dt_ms) * 0.001f * speed;
  if (state == kDoorsClosing) {
    angle -= step;
    if (angle <= 0.0f) {
      angle = 0.0f;
      state = kDoorsClosed;
    }
  } else if (state == kDoorsOpening) {
    angle += step;
    if (angle >= kDoorOpenAngle) {
      angle = kDoorOpenAngle;
      state = kDoorsOpen;
    }
  }
}

void C_rail_doors::Apply() {
  // Opposite signs about one axis make the two leaf groups mirror each other.
  first_rotation = S_quat::Make(axis, -angle);
  second_rotation = S_quat::Make(axis, angle);
  for (Y3D_frame* f : first_leaves)
    if (f) SetFrameRot(f, first_rotation);
  for (Y3D_frame* f : second_leaves)
    if (f) SetFrameRot(f, second_rotation);
}

void C_rail_doors::Free() {
  first_leaves.clear();
  second_leaves.clear();
}

namespace {

Y3D_visual* AsVisual(Y3D_frame* f) {
  return f && f->GetType() == Y3DFRAME_VISUAL ? static_cast<Y3D_visual*>(f) : nullptr;
}

Y3D_face_group* FirstGroup(Y3D_mesh_object* mesh) { return mesh ? mesh->GetGroup(0) : nullptr; }

}  // namespace

void S_rail_window::Hit(const S_vector&, Y3D_material* crack_material) {
  Y3D_visual* visual = AsVisual(pane);
  if (state == kPaneWhole) {
    Y3D_mesh_object* own = visual ? visual->GetMesh() : nullptr;
    Y3D_mesh_object* copy = g_y3d_driver ? g_y3d_driver->CreateMeshObject() : nullptr;
    // Without both meshes the pane stays whole.
    if (!own || !copy) {
      if (copy) copy->Release();
      return;
    }
    // own is non-null only if visual and pane are, so both are used unchecked from here. The added
    // reference keeps the pane's own mesh alive while the visual shows the copy; Restore gives it
    // back.
    own->AddRef();
    own_mesh = own;
    copy->CopyFrom(own);
    // The face group holds its own reference to whichever material it shows.
    if (Y3D_face_group* g = FirstGroup(copy); g && crack_material) g->SetMaterial(crack_material);
    cracked = copy;
    state = kPaneCracked;
    visual->SetMeshObject(copy, 0);
    pane->SetOn(false);
  } else if (state == kPaneCracked) {
    C_mission* mission = g_game ? g_game->GetMission() : nullptr;
    // The pane falls from where it is: the hit point is no push.
    if (mission && pane) mission->loose_objects.Add(pane, nullptr, "lustr1.wav", 1);
    // The copy and the own mesh stay held in the broken state too, until Restore.
    state = kPaneBroken;
    if (pane) pane->SetOn(false);
  }
}

void S_rail_window::Restore(Y3D_material* material) {
  state = kPaneWhole;
  if (cracked) {
    // The visual goes back to its own mesh before the references on both meshes are dropped.
    // cracked is set for cracked and broken panes alike, so both are undone here.
    if (Y3D_visual* visual = AsVisual(pane)) visual->SetMeshObject(own_mesh, 0);
    if (Y3D_face_group* g = FirstGroup(cracked); g && material) g->SetMaterial(material);
    cracked->Release();
    if (own_mesh) own_mesh->Release();
    cracked = own_mesh = nullptr;
  }
  if (pane) pane->SetOn(true);
}

C_rail_windows::~C_rail_windows() { Clear(); }

void C_rail_windows::InitCrackMaterial() {
  if (panes.empty()) return;
  Y3D_visual* visual = AsVisual(panes.front().pane);
  Y3D_face_group* g = FirstGroup(visual ? visual->GetMesh() : nullptr);
  material = g ? g->GetMaterial() : nullptr;
  Y3D_material* made = g_y3d_driver ? g_y3d_driver->CreateMaterial() : nullptr;
  // A failed creation keeps the crack material of an earlier call, which is released only once its
  // successor is ready.
  if (!made) return;
  if (material) made->CopyFrom(material);
  Y3D_texture* texture = nullptr;
  // A texture that does not load leaves a plain copy.
  if (g_ygraph && g_ygraph->LoadTexture("2ft19r.bmp", "2ft19r+.bmp", 4, &texture) >= 0 && texture) {
    made->SetTexture(texture);
    texture->Release();
  }
  if (crack_material) crack_material->Release();
  crack_material = made;
}

void C_rail_windows::Clear() {
  // Restore needs material, and the cracked copies may still show crack_material, so both are
  // dropped only after the panes. A second call, such as the destructor's, finds nothing left to
  // do.
  for (S_rail_window& w : panes) w.Restore(material);
  panes.clear();
  if (crack_material) crack_material->Release();
  crack_material = nullptr;
  material = nullptr;
}
