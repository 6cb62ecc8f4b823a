/*
 * Holds the one driver of the process and maps kind and type numbers to the classes that implement
 * them. The driver's creation methods and code without a driver share the same two factory
 * functions, Y3DNewFrame and Y3DNewVisual. Two file-level values let tests force failures: one
 * sets the answer of the next Init, the other limits how many mesh-related objects can still be
 * made. They lie outside the driver object, so they outlive it.
 */
#include "platform/y3d_driver.h"

#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"

namespace {
Y3D_driver* g_driver = nullptr;
Y3DRESULT g_next_init_result = Y3D_OK;

// Kinds that have no class of their own: plain frames.
class Y3D_plain_frame : public Y3D_frame {
public:
  explicit Y3D_plain_frame(uint32_t kind) : Y3D_frame(kind) {}
};
}  // namespace

Y3D_frame* Y3DNewFrame(uint32_t kind) {
  switch (kind) {
    case Y3DFRAME_NULL:
    case Y3DFRAME_DUMMY:
    case Y3DFRAME_JOINT: return new Y3D_plain_frame(kind);
    case Y3DFRAME_VISUAL: return Y3DNewVisual(Y3DVISUAL_OBJECT);
    case Y3DFRAME_LIGHT: return new Y3D_light();
    case Y3DFRAME_CAMERA: return new Y3D_camera();
    case Y3DFRAME_SOUND: return new Y3D_sound();
    case Y3DFRAME_SECTOR: return new Y3D_sector();
    case Y3DFRAME_MODEL: return new Y3D_model();
    case Y3DFRAME_GEOMETRY:
    case Y3DFRAME_VOLUME: return new Y3D_volume(kind);
    case Y3DFRAME_SCENE: return new Y3D_scene();
    case Y3DFRAME_SHADOW: return new Y3D_shadow();
    case Y3DFRAME_PARTICLE: return new Y3D_particle();
    default: return nullptr;
  }
}

// Types without a class of their own become a plain Y3D_visual that keeps the type number; only 0
// yields null.
Y3D_visual* Y3DNewVisual(uint32_t visual_type) {
  if (visual_type == 0) return nullptr;
  if (visual_type == Y3DVISUAL_PROJECTOR) return new Y3D_projector();
  if (visual_type == Y3DVISUAL_MORPH || visual_type == Y3DVISUAL_SINGLEMORPH)
    return new Y3D_morph(visual_type);
  return new Y3D_visual(visual_type);
}

// The first caller takes the reference the new object starts with, so AddRef is needed only on
// later calls. Each call needs its own Release.
Y3D_driver* Y3DGetDriver() {
  if (g_driver)
    g_driver->AddRef();
  else
    g_driver = new Y3D_driver();
  return g_driver;
}

Y3D_driver* Y3DPeekDriver() { return g_driver; }

// Clearing the pointer lets a later Y3DGetDriver build a fresh driver instead of returning a
// destroyed one.
Y3D_driver::~Y3D_driver() {
  if (g_driver == this) g_driver = nullptr;
}

void Y3D_driver::FailNextInit(Y3DRESULT code) { g_next_init_result = code; }

Y3DRESULT Y3D_driver::Init(uint32_t) {
  Y3DRESULT r = g_next_init_result;
  // The code is used up by one call, so an Init after a forced failure can succeed.
  g_next_init_result = Y3D_OK;
  if (Y3D_FAILED(r)) return r;
  initialized_ = true;
  return Y3D_OK;
}

Y3DRESULT Y3D_driver::SetState(uint32_t state, Y3D_arg value) {
  if (state >= kStates) return Y3DERR_INVALIDPARAM;
  states_[state] = value.Bits();
  return Y3D_OK;
}

uintptr_t Y3D_driver::GetState(uint32_t state) const {
  // An index of 64 or more reads as 0, the same as a state that was not set.
  return state < kStates ? states_[state] : 0;
}

void Y3D_driver::Tick(int32_t dt_ms) {
  // Zero and negative steps are ignored, for the clock and the sounds alike.
  if (dt_ms <= 0) return;
  time_ms_ += static_cast<uint32_t>(dt_ms);
  Y3D_sound::AdvanceAll(dt_ms);
}

Y3D_frame* Y3D_driver::CreateFrame(uint32_t kind) { return Y3DNewFrame(kind); }
namespace {
// One count shared by all the creations that ask MayCreate. Set to 2, it lets two through and
// refuses the third and later ones; a negative value sets no limit. Frames, animations and
// animation sets do not use it.
int32_t g_mesh_creations_left = -1;
// False once the creations a test allowed are used up.
bool MayCreate() {
  if (g_mesh_creations_left < 0) return true;
  if (g_mesh_creations_left == 0) return false;
  --g_mesh_creations_left;
  return true;
}
}  // namespace

void Y3D_driver::FailMeshCreationsAfter(int32_t count) { g_mesh_creations_left = count; }
Y3D_visual* Y3D_driver::CreateVisual(uint32_t visual_type) {
  // The count is taken before the type is looked at, so a request for type 0 uses one up too.
  return MayCreate() ? Y3DNewVisual(visual_type) : nullptr;
}
Y3D_material* Y3D_driver::CreateMaterial() { return MayCreate() ? new Y3D_material() : nullptr; }
Y3D_mesh* Y3D_driver::CreateMesh() { return MayCreate() ? new Y3D_mesh() : nullptr; }
Y3D_face_group* Y3D_driver::CreateFaceGroup() {
  return MayCreate() ? new Y3D_face_group() : nullptr;
}
Y3D_mesh_object* Y3D_driver::CreateMeshObject() {
  return MayCreate() ? new Y3D_mesh_object() : nullptr;
}
Y3D_animation* Y3D_driver::CreateAnimation() { return new Y3D_animation(); }
Y3D_anim_set* Y3D_driver::CreateAnimSet() { return new Y3D_anim_set(); }

Y3D_frame* Y3D_driver::FindFrame(Y3D_scene* scene, const char* name) {
  return scene ? scene->FindFrame(name, Y3DMASK_ANY) : nullptr;
}
