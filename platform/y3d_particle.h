// Particle emitters (kind 17) and shadows (kind 15).
//
// An emitter keeps numbered parameters (a word each: counts, times, the bits
// of floats or addresses, stored as given and never followed) and counts what
// it emits when ticked. A shadow is the copy of a shadow template (opened
// from a shadow file) that hangs under the frame casting it.
#pragma once

#include <string>
#include <vector>

#include "platform/y3d_frame.h"

// The emitter's parameters (words; "float" ones hold a float's bits). The
// others are stored and read back only.
namespace y3d_particle_param {
inline constexpr uint32_t kInterval = 0;   // ms between particles
inline constexpr uint32_t kLife = 1;       // ms a particle lives (0: 1000)
inline constexpr uint32_t kMaxAlive = 2;   // particles alive at most (0: 64; 512 at most)
inline constexpr uint32_t kFlags = 3;      // bit 0: drawn additively
inline constexpr uint32_t kSizeStart = 4;  // float: side in metres at birth (0: 0.5)
inline constexpr uint32_t kSizeEnd = 5;    // float: side at the end of life (0: as at birth)
inline constexpr uint32_t kOpacity = 6;    // float: opacity at birth, fading to 0 (0: 1)
inline constexpr uint32_t kVelocity = 13;  // floats 13..15: speed at birth, emitter space, m/s
inline constexpr uint32_t kSpread = 16;    // floats 16..18: at most this much more or less, m/s
inline constexpr uint32_t kEmitNow = 20;   // particles to emit at the next Tick
inline constexpr uint32_t kAccel = 24;     // floats 24..26: world acceleration, m/s2
}  // namespace y3d_particle_param

// One particle alive: when and where it was born and how fast it left.
struct S_y3d_live_particle {
  uint32_t born = 0;                         // the emitter's elapsed time at its birth
  uint32_t serial = 0;                       // its number since the last restart
  S_vector pos{0, 0, 0}, velocity{0, 0, 0};  // world space
};

class Y3D_particle : public Y3D_frame {
public:
  static constexpr uint32_t kParams = 32;
  static constexpr uint32_t kMostAlive = 512;
  // Parameters 0..31 (y3d_particle_param names the ones the emitter uses).
  void SetParam(uint32_t id, Y3D_arg value);
  uintptr_t GetParam(uint32_t id) const;
  float GetParamFloat(uint32_t id) const;
  // Restarts the emitter (its counters back to zero, no particle alive).
  void Restart();
  // Emits the particles of parameter 20 (which goes back to 0); without
  // parameter 20, one particle per whole interval of elapsed time. New
  // particles start at the emitter's world position as its world matrix
  // stands (the caller keeps it current); particles older than their life
  // go, and the oldest go beyond the most alive.
  void Tick(int32_t dt_ms) override;
  // The shape the particles take: the mesh object of the visual it duplicated.
  Y3D_mesh_object* GetShape() const { return shape_; }
  // Gives the particles a shape of their own (one reference held; none clears it).
  void SetShape(Y3D_mesh_object* shape);
  // The particles alive, oldest first.
  const std::vector<S_y3d_live_particle>& Live() const { return live_; }
  // Where a live particle is now, its side and its opacity (0 once its life
  // is over).
  S_vector PositionOf(const S_y3d_live_particle& p) const;
  float SizeOf(const S_y3d_live_particle& p) const;
  float OpacityOf(const S_y3d_live_particle& p) const;
  uint32_t LifeMs() const;

  uint32_t emitted = 0;  // particles emitted since the last restart
  uint32_t elapsed = 0;  // milliseconds ticked since the last restart
  uint32_t restarts = 0;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_particle() : Y3D_frame(Y3DFRAME_PARTICLE) {}
  ~Y3D_particle() override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
  void Emit(uint32_t count, uint32_t dt_ms);
  uintptr_t params_[kParams] = {};
  uint32_t carry_ = 0;
  Y3D_mesh_object* shape_ = nullptr;
  std::vector<S_y3d_live_particle> live_;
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
