// The 3D driver: initialisation, render states, the engine clock and the
// creation of every engine object. Y3DGetDriver gives the one driver of the
// process (a second call adds a reference; Release drops it).
#pragma once

#include "platform/y3d_object.h"
#include "platform/y3d_types.h"

// The render states the renderer reads (the others are kept only). Textures
// and lightmaps take theirs when they are uploaded, once per load.
namespace y3d_state {
inline constexpr uint32_t kFilter = 2;               // 0 nearest, 1 linear, 2 and above mipmapped
inline constexpr uint32_t kWBuffer = 4;              // 1: depth linear in the distance
inline constexpr uint32_t kTrueColorTextures = 17;   // 0: textures in 16 bits a texel
inline constexpr uint32_t kViewFactor = 20;          // float: level-of-detail distance factor
inline constexpr uint32_t kLowDetailTextures = 21;   // 1: textures at half their size
inline constexpr uint32_t kCompressedTextures = 25;  // 1: textures compressed by the driver
inline constexpr uint32_t kTrueColorLightmaps = 34;  // 0: lightmaps in 16 bits a texel
}  // namespace y3d_state

class Y3D_driver : public Y3D_object {
public:
  static constexpr uint32_t kStates = 64;

  // Initialises the driver (flags unused); Y3D_OK, or the code a test asked for.
  Y3DRESULT Init(uint32_t init_flags);
  bool IsInitialized() const { return initialized_; }
  // Render states 0..63: a word each (a float's bits where a state takes a float).
  Y3DRESULT SetState(uint32_t state, Y3D_arg value);
  uintptr_t GetState(uint32_t state) const;
  // Moves the engine clock: every playing sound advances by dt.
  void Tick(int32_t dt_ms);
  uint32_t GetTime() const { return time_ms_; }

  // A new frame of a kind (1 visual 'OBJ_', 2 light, 3 camera, 4 sound,
  // 5 sector, 6 dummy, 7 joint, 9 model, 12 geometry, 13 scene, 14 zone,
  // 15 shadow, 17 particle emitter, 0 plain); none for any other kind. The
  // caller holds the one reference.
  Y3D_frame* CreateFrame(uint32_t kind);
  // A new visual of a four-letter type ('PROJ' gives a Y3D_projector, 'MRPH'
  // a Y3D_morph); none for type 0.
  Y3D_visual* CreateVisual(uint32_t visual_type);
  Y3D_material* CreateMaterial();
  Y3D_mesh* CreateMesh();
  Y3D_face_group* CreateFaceGroup();
  Y3D_mesh_object* CreateMeshObject();
  Y3D_animation* CreateAnimation();
  Y3D_anim_set* CreateAnimSet();
  // The frame of that name in the scene, any kind (Y3D_scene::FindFrame).
  Y3D_frame* FindFrame(Y3D_scene* scene, const char* name);

  // Makes the next Init answer this code (tests of start-up failures).
  static void FailNextInit(Y3DRESULT code);
  // After this many more visuals, materials, meshes, face groups and mesh
  // objects, those creations fail (none made) until set again; -1 never
  // fails (tests of engine failures).
  static void FailMeshCreationsAfter(int32_t count);

private:
  friend Y3D_driver* Y3DGetDriver();
  Y3D_driver() = default;
  ~Y3D_driver() override;

  bool initialized_ = false;
  uintptr_t states_[kStates] = {};
  uint32_t time_ms_ = 0;
};

// The driver of the process, created on the first call.
Y3D_driver* Y3DGetDriver();
// The driver if one exists, without a reference (the renderer reads its states).
Y3D_driver* Y3DPeekDriver();

// Creation without a driver at hand (the engine's own loaders and copies).
Y3D_frame* Y3DNewFrame(uint32_t kind);
Y3D_visual* Y3DNewVisual(uint32_t visual_type);
