// Sectors (kind 5) divide the scene: each has a box, lists of the lights and
// sounds that belong to it and a set of numbered parameters. Zones (kind 14)
// and geometry frames (kind 12) carry a closed triangle mesh given through
// Op20; a zone answers whether a point lies inside it.
#pragma once

#include <map>
#include <vector>

#include "platform/y3d_frame.h"

class Y3D_sound_sector : public Y3D_frame {
public:
  // The sector's sound list; each entry holds one reference. Adding a sound
  // twice keeps one entry.
  void AddSound(Y3D_frame* sound);
  void RemoveSound(Y3D_frame* sound);
  const std::vector<Y3D_frame*>& GetSounds() const { return sounds_; }

protected:
  explicit Y3D_sound_sector(uint32_t kind) : Y3D_frame(kind) {}
  ~Y3D_sound_sector() override;
  std::vector<Y3D_frame*> sounds_;
};

// A window from one sector into another: a flat convex polygon of 3 to 32
// points in the owning sector's space. The renderer looks through it both
// ways: from the owner into `to` and back.
struct S_y3d_portal {
  Y3D_frame_handle to;  // the sector on the other side; none once it is gone
  std::vector<S_vector> points;
};

class Y3D_sector : public Y3D_sound_sector {
public:
  static constexpr size_t kMaxPortalPoints = 32;
  static constexpr size_t kMaxPortals = 256;

  // Adds a portal into another sector; false (nothing added) for no sector,
  // this sector, fewer than 3 or more than 32 points, or 256 portals already.
  bool AddPortal(Y3D_sector* to, std::vector<S_vector> points);
  const std::vector<S_y3d_portal>& GetPortals() const { return portals_; }
  void ClearPortals() { portals_.clear(); }

  // The sector's light list; each entry holds one reference and the light
  // lists the sector back.
  void AddLight(Y3D_light* light);
  void RemoveLight(Y3D_light* light);
  const std::vector<Y3D_light*>& GetLights() const { return lights_; }

  // Inside the sector's box (in the sector's space). The scene's primary
  // sector holds every point; a sector without a box holds none.
  bool IsPointInside(const S_vector& point);

  // Numbered parameters: a word each; ids 20 and 21 carry the address of three
  // floats, which are copied at once.
  void SetParam(uint32_t id, Y3D_arg value);
  uintptr_t GetParam(uint32_t id) const;
  S_vector GetParamVector(uint32_t id) const;
  // The sector's list of moving sounds (heard wherever the
  // listener is inside the sector), one reference each.
  void AddMovingSound(Y3D_frame* sound);
  void RemoveMovingSound(Y3D_frame* sound);
  const std::vector<Y3D_frame*>& GetMovingSounds() const { return moving_sounds_; }
  // The sector's sound environment preset (-1 none).
  void SetEnvironment(int32_t preset) { environment = preset; }

  // Values the game writes directly from the scene object file.
  float value_12 = 0, value_13 = 0;
  int32_t value_14 = 0;
  float value_15 = 0, value_16 = 0, value_17 = 0;
  int32_t environment = -1;

  bool IsPrimary() const { return primary_; }

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  friend class Y3D_scene;
  friend class Y3D_light;
  Y3D_sector() : Y3D_sound_sector(Y3DFRAME_SECTOR) {}
  ~Y3D_sector() override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
  void ForgetLight(Y3D_light* light);

  std::vector<Y3D_light*> lights_;
  std::vector<Y3D_frame*> moving_sounds_;
  std::map<uint32_t, uintptr_t> params_;
  std::map<uint32_t, S_vector> param_vectors_;
  std::vector<S_y3d_portal> portals_;
  bool primary_ = false;
  // Inverse of the world matrix it was taken from (point tests), and the
  // layout serial at which inv_of_ last equalled the world matrix.
  S_matrix inv_world_ = S_matrix::MakeIdentity();
  S_matrix inv_of_ = S_matrix::MakeIdentity();
  uint64_t inv_serial_ = 0;
};

class Y3D_volume : public Y3D_frame {
public:
  using Y3D_frame::Op20;
  using Y3D_frame::Op21;
  // Slot 20: the zone's closed mesh (see Y3D_frame::Op20).
  Y3DRESULT Op20(const void* points, uint32_t n, const uint16_t* faces, uint32_t m,
                 uint32_t stride) override;
  // Slot 21: a sound that plays while the listener is inside (one reference).
  Y3DRESULT Op21(Y3D_frame* sound = nullptr) override;
  const std::vector<Y3D_frame*>& GetSounds() const { return sounds_; }

  // Inside the closed mesh when one is given, else inside the own box (in the
  // zone's space).
  bool IsInside(const S_vector& point);
  const std::vector<S_vector>& Points() const { return points_; }
  const std::vector<uint16_t>& Faces() const { return faces_; }

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  explicit Y3D_volume(uint32_t kind) : Y3D_frame(kind) {}
  ~Y3D_volume() override;
  bool OwnBounds(S_y3d_box& out) const override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
  std::vector<S_vector> points_;
  std::vector<uint16_t> faces_;
  std::vector<Y3D_frame*> sounds_;
};
