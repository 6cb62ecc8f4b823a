// Particle emitters (kind 17) and shadows (kind 15).
//
// An emitter keeps numbered parameters (a word each: counts, times, the bits
// of floats or addresses, stored as given and never followed) and counts what
// it emits when ticked. A shadow is the copy of a shadow template (opened
// from a shadow file) that hangs under the frame casting it.
#pragma once

#include <string>

#include "platform/y3d_frame.h"

class Y3D_particle : public Y3D_frame {
public:
  static constexpr uint32_t kParams = 32;
  // Parameters 0..31. The emitter uses 0 (interval in ms between particles)
  // and 20 (particles to emit at the next Tick); the rest are stored.
  void SetParam(uint32_t id, Y3D_arg value);
  uintptr_t GetParam(uint32_t id) const;
  // Restarts the emitter (its counters back to zero).
  void Restart();
  // Emits the particles of parameter 20 (which goes back to 0); without
  // parameter 20, one particle per whole interval of elapsed time.
  void Tick(int32_t dt_ms) override;
  // The shape the particles take: the mesh object of the visual it duplicated.
  Y3D_mesh_object* GetShape() const { return shape_; }

  uint32_t emitted = 0;  // particles emitted since the last restart
  uint32_t elapsed = 0;  // milliseconds ticked since the last restart
  uint32_t restarts = 0;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_particle() : Y3D_frame(Y3DFRAME_PARTICLE) {}
  ~Y3D_particle() override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
  uintptr_t params_[kParams] = {};
  uint32_t carry_ = 0;
  Y3D_mesh_object* shape_ = nullptr;
};

class Y3D_shadow : public Y3D_frame {
public:
  // Loads a shadow template file (docs/y3d-format.md).
  Y3DRESULT Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                 void* context) override;
  // Slot 21: detaches the shadow from what it was cast onto (its receivers
  // are forgotten and counted as a reset).
  Y3DRESULT Op21(Y3D_frame* unused = nullptr) override;
  const char* GetFileName() const { return file_name_.c_str(); }
  void SetFileName(const char* name) { file_name_ = name ? name : ""; }

  // Template values.
  S_vector color{0, 0, 0};
  float intensity = 0.5f;
  float length = 10;
  S_vector size{1, 1, 1};
  S_vector offset{0, 0, 0};
  uint32_t resets = 0;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_shadow() : Y3D_frame(Y3DFRAME_SHADOW) {}
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
  std::string file_name_;
};
