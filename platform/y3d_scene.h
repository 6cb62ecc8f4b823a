// The scene (kind 13): the root of everything drawn. It holds three fixed
// frames (the primary sector that loose frames link to, a backdrop sector
// for far scenery and a secondary root for frames kept out of the sectors),
// the active camera, the frames added to it, extra frames, the weather
// parameters and the callback that draws over each rendered frame.
//
// Headless, Render draws nothing: it counts what would be drawn (visible
// visuals, lights, shadows, emitters) and calls the callback with event 2.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "platform/y3d_frame.h"
#include "platform/y3d_sector_index.h"

struct S_y3d_render_stats {
  uint32_t renders = 0;    // Render calls so far
  uint32_t visuals = 0;    // visible visuals in the last render
  uint32_t triangles = 0;  // their level-0 triangles
  uint32_t lights = 0;     // lights switched on
  uint32_t shadows = 0;    // shadows linked and switched on
  uint32_t particles = 0;  // emitters switched on
  Y3D_camera* camera = nullptr;
  std::vector<Y3D_frame*> drawn;  // the visible visuals of the last render (no references)
};

class Y3D_scene : public Y3D_frame {
public:
  // Empties the scene, then loads a scene file (docs/y3d-format.md) into it.
  // Progress goes to the callback (event 8) when open_flags has 0x04; a
  // missing file leaves the scene empty and answers Y3DERR_NOFILE.
  Y3DRESULT Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                 void* context) override;
  // Empties the scene: every frame below the fixed frames is unlinked, the
  // added and extra frames and the camera are released, the weather reset.
  void Close();
  // Calls the callback (event 2) once and records what would be drawn (with
  // no renderer installed: a renderer keeps its own counts).
  Y3DRESULT Render();
  const S_y3d_render_stats& GetRenderStats() const { return stats_; }
  // Scene callback and the mask of the events it takes (bit 2: drawing).
  void SetCallback(Y3D_SCENE_CALLBACK callback, uint32_t mask);
  // Moves the scene's own animations (models animated by the scene file).
  void Tick(int32_t dt_ms) override;

  // The active camera (one reference held); none clears it.
  void SetCamera(Y3D_camera* camera);
  Y3D_camera* GetCamera() const { return camera_; }
  // The sector the active camera is in (none without a camera).
  Y3D_sector* GetCurrentSector() const;
  void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
  void GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
  // Until SetViewport is called the scene is drawn over the whole screen.
  bool HasViewport() const { return viewport_set_; }

  Y3D_sector* GetPrimarySector() const { return primary_; }
  Y3D_sector* GetBackdropSector() const { return backdrop_; }
  Y3D_frame* GetSecondaryRoot() const { return secondary_; }

  // The scene takes its own reference to the frame; a frame without a parent
  // is linked to the primary sector. Adding a frame twice changes nothing.
  void AddFrame(Y3D_frame* frame);
  // Drops the scene's reference; a frame hanging in the sectors (its parent a
  // sector or a fixed frame) is unlinked too.
  void RemoveFrame(Y3D_frame* frame);
  bool HasFrame(const Y3D_frame* frame) const;
  // Extra frames: dummies whose boxes the scene keeps apart (the inside of a
  // car, where no weather falls); one reference each.
  void AddExtraFrame(Y3D_frame* frame);
  void RemoveExtraFrame(Y3D_frame* frame);
  const std::vector<Y3D_frame*>& GetExtraFrames() const { return extra_; }

  // The first frame of the scene (depth first from the scene itself, then
  // the camera) of a kind in the mask whose name matches the pattern.
  Y3D_frame* FindFrame(const char* name_pattern, uint32_t mask = Y3DMASK_ANY);
  // Files the frame in the deepest sector whose box holds the point: a frame
  // without a parent, or whose parent is a sector or a fixed frame, is linked
  // there keeping its world placement; a frame below anything else stays
  // where it is. Sectors themselves are never moved.
  void SetFrameSector(Y3D_frame* frame, const S_vector& point);
  // SetFrameSector with the frame's fresh world position.
  void UpdateFrame(Y3D_frame* frame);
  // The deepest sector holding the point (the primary sector at least); the
  // first of overlapping siblings in the order of the frames. Asks the
  // scene's sector index, so a frame that stays in its sector costs a few
  // comparisons however many frames the scene holds.
  Y3D_sector* FindSector(const S_vector& point);

  // Casts a ray from `from` along `dir` (its length is the ray's length)
  // against the triangles of the visible visuals: the whole scene when frame
  // is none, only frame's subtree when it is given, or everything but frame's
  // subtree with Y3DRAY_SKIP_FRAME; Y3DRAY_IGNORE_ALPHA sees through
  // transparent visuals. The nearest hit is reported.
  bool RayTest(const S_vector& from, const S_vector& dir, Y3D_frame* frame, uint32_t ray_flags,
               S_y3d_ray_hit* hit);

  // Weather: numbered parameters (0 "ON", 10 "MAX_CNT", ...), a word each.
  void ResetWeather();
  void SetWeatherParam(uint32_t id, Y3D_arg value);
  // The weather parameter as last set (0 when never set).
  uintptr_t GetWeatherParam(uint32_t id) const;
  // The light level at a point, 0..1: the ambient level plus the
  // strength of every light switched on in the scene that reaches the point.
  // The sector, option word and visual are accepted and not used.
  float GetLightLevelAt(const S_vector& point, Y3D_sector* sector = nullptr, uint32_t options = 0,
                        Y3D_visual* visual = nullptr);
  // The fog range (start, end).
  void SetFogRange(float start, float end) {
    fog_start = start;
    fog_end = end;
  }
  // Animated models the scene file asked to play; the scene ticks them.
  void AddAnimatedModel(Y3D_model* model);
  // Particle emitters of the scene file; the scene ticks them (one reference
  // each).
  void AddEmitter(Y3D_particle* emitter);

  float fog_start = 0, fog_end = 0;
  float ambient = 0.2f;
  S_vector back_color{0, 0, 0};  // the three-float value of the scene file's chunk 3200

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_scene();
  ~Y3D_scene() override;
  void CountDrawn(Y3D_frame* f);
  void RayWalk(Y3D_frame* f, const S_vector& from, const S_vector& dir, float len, Y3D_frame* skip,
               uint32_t ray_flags, S_y3d_ray_hit& best, bool& found);

  Y3D_sector* primary_ = nullptr;
  Y3D_sector* backdrop_ = nullptr;
  Y3D_frame* secondary_ = nullptr;
  Y3D_camera* camera_ = nullptr;
  // Added frames in the order of adding; a removed one leaves a null until
  // the list is compacted. added_at_ says where each one stands.
  std::vector<Y3D_frame*> added_;
  std::unordered_map<const Y3D_frame*, size_t> added_at_;
  size_t added_gaps_ = 0;
  std::vector<Y3D_frame*> extra_;
  std::vector<Y3D_model*> animated_;
  std::vector<Y3D_particle*> emitters_;
  std::map<uint32_t, uintptr_t> weather_;
  Y3D_SCENE_CALLBACK callback_ = nullptr;
  uint32_t callback_mask_ = 0;
  int32_t viewport_[4] = {0, 0, 800, 600};
  bool viewport_set_ = false;
  S_y3d_render_stats stats_;
  Y3D_sector_index sectors_;
};
