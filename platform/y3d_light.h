// Lights (kind 2) and cameras (kind 3). Their settings are stored and read
// back; lights also feed the scene's light level at a point (Y3D_scene::GetLightLevelAt).
#pragma once

#include <vector>

#include "platform/y3d_frame.h"

class Y3D_light : public Y3D_frame {
public:
  // Light types: 1 point, 2 spot, 3 directional, 4 ambient.
  void SetLightType(uint32_t type) { light_type = type; }
  void SetColor(float r, float g, float b) { color = S_vector(r, g, b); }
  void SetPower(float p) { power = p; }
  // Full strength up to near, fading to nothing at far.
  void SetRange(float near_range, float far_range) {
    range_near = near_range;
    range_far = far_range;
  }
  // Inner and outer cone angles of a spot, radians.
  void SetCone(float inner, float outer) {
    cone_inner = inner;
    cone_outer = outer;
  }
  // Mode word: 0x1 lights the scene, 0x10 casts onto dynamic objects,
  // 0x40 old-style range fall-off.
  void SetMode(uint32_t m) { mode = m; }
  // The three floats at the address are read at once (the light's own
  // direction vector, independent of its frame).
  void SetDir(const S_vector* dir) {
    if (dir) this->dir = *dir;
  }
  using Y3D_frame::SetDir;

  // The sectors whose light lists hold this light.
  const std::vector<Y3D_sector*>& GetSectors() const { return sectors_; }
  // Strength at a world point (0 when switched off), for the scene's light level.
  float StrengthAt(const S_vector& point);
  // Every light alive (the scene's light level looks through them).
  static const std::vector<Y3D_light*>& All();

  uint32_t light_type = 1;
  S_vector color{1, 1, 1};
  float power = 1;
  float range_near = 1, range_far = 10;
  float cone_inner = 0.5f, cone_outer = 1.0f;
  uint32_t mode = 0;
  S_vector dir{0, 0, 1};

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  friend class Y3D_sector;
  Y3D_light();
  ~Y3D_light() override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
  std::vector<Y3D_sector*> sectors_;
};

class Y3D_camera : public Y3D_frame {
public:
  void SetRange(float near_clip, float far_clip) {
    range_near = near_clip;
    range_far = far_clip;
  }
  // Field of view in radians.
  void SetFov(float f) { fov = f; }
  void SetAspect(float a) { aspect = a; }
  // The camera's backdrop mode word.
  void SetBackdropMode(uint32_t word) { backdrop_mode = word; }
  // Orthographic projection on (non-zero) or off.
  void SetOrthographic(uint32_t on) { orthographic = on; }

  float range_near = 0.05f, range_far = 250;
  float fov = 1.5707964f;
  float aspect = 4.0f / 3.0f;
  uint32_t backdrop_mode = 0;
  uint32_t orthographic = 0;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_camera() : Y3D_frame(Y3DFRAME_CAMERA) {}
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
};
