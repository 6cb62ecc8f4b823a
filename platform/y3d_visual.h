// Visual frames (kind 1): something drawn. Every visual has a four-letter
// type ('OBJ_', 'LMAP', 'PROJ', ...) and may show a mesh object. Projectors
// ('PROJ') lay a texture onto the visuals around them; morph visuals ('MRPH')
// carry a controller of morph weights. Headless, the values are stored and
// read back; nothing is drawn.
#pragma once

#include <memory>
#include <vector>

#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"

// One level of a lightmap visual's light: width x height texels of red,
// green and blue bytes, row 0 at lightmap coordinate v = 0.
struct S_y3d_lightmap {
  int32_t level = 0;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
using S_y3d_lightmaps = std::vector<S_y3d_lightmap>;

// The lightmap data Y3D_visual::LoadLightmaps reads (docs/y3d-format.md,
// "Lightmap data"); empty when it could not be read back: more than 64
// levels, a side above 4096, or colour bytes that do not fill a level.
std::vector<uint8_t> WriteLightmapData(const S_y3d_lightmaps& maps);

class Y3D_visual : public Y3D_frame {
public:
  uint32_t GetVisualType() const { return visual_type_; }
  // Where the kind and the mesh object are kept (a walk over many visuals
  // asks for that line before it reads them).
  const void* KindAndMeshField() const { return &visual_type_; }
  // The mesh object shown (none when empty).
  Y3D_mesh_object* GetMesh() const { return mesh_object_; }
  // Shows a mesh object (one reference held); flags unused.
  Y3DRESULT SetMeshObject(Y3D_mesh_object* mesh_object, uint32_t set_flags = 0);

  // Opacity 0..1 (values outside are clamped). SetOpacity is the same operation.
  void SetAlpha(float alpha);
  void SetOpacity(float alpha) { SetAlpha(alpha); }
  float GetAlpha() const { return alpha_; }
  // Transparent when its opacity or a material of its mesh is below 1.
  bool IsTransparent() const;

  // Lightmap levels ('LMAP'): LoadLightmaps reads them from an open archive handle at
  // its current position, never past the file offset `end` (-1: the file's
  // end); SetLightmapLevel switches to a level that exists.
  Y3DRESULT LoadLightmaps(int32_t archive_handle, int32_t end = -1);
  bool SetLightmapLevel(int32_t level);
  int32_t GetLightmapLevel() const { return lightmap_level_; }
  const std::vector<int32_t>& LightmapLevels() const { return lightmap_levels_; }
  void SetLightmapLevels(const std::vector<int32_t>& levels);
  // The lightmap pictures LoadLightmaps read (shared by duplicates); none when
  // the visual has only level numbers. SetLightmaps also sets the levels.
  const std::shared_ptr<const S_y3d_lightmaps>& GetLightmapData() const { return lightmaps_; }
  void SetLightmaps(S_y3d_lightmaps maps);
  // The picture of the current level; none without one.
  const S_y3d_lightmap* GetLightmap() const;

  // Keeps the mesh's vertex array in place (non-zero) so that addresses taken
  // through the mesh object stay valid.
  void SetPinned(int32_t pin) { pinned_ = static_cast<uint32_t>(pin); }
  uint32_t IsPinned() const { return pinned_; }
  // The visual's draw-state word (reset to 0 by the game's visual reset).
  void SetDrawWord(int32_t word) { draw_word_ = static_cast<uint32_t>(word); }
  uint32_t GetDrawWord() const { return draw_word_; }
  // Whether projected marks may fit onto this visual.
  void SetReceiveMarks(uint32_t receive) { receive_marks_ = receive; }
  uint32_t GetReceiveMarks() const { return receive_marks_; }
  // The projected texture (one reference held).
  void SetProjectedTexture(Y3D_texture* texture);
  Y3D_texture* GetProjectedTexture() const { return projected_texture_; }
  // Projection on (non-zero) or off.
  void SetProjecting(uint32_t on) { projecting_ = on; }
  uint32_t GetProjecting() const { return projecting_; }
  // Opacity factor of the projected texture.
  void SetProjectionFactor(float factor) { projection_factor_ = factor; }
  float GetProjectionFactor() const { return projection_factor_; }
  // Light level the visual is drawn with (1 = full).
  void SetLightLevel(float level) { light_level_ = level; }
  float GetLightLevel() const { return light_level_; }
  // Colour of the projection.
  void SetProjectionColor(const S_vector& rgb) { projection_color_ = rgb; }
  const S_vector& GetProjectionColor() const { return projection_color_; }
  // Projection mode word (1 marks, 4 lamps).
  void SetProjectionMode(uint32_t mode) { projection_mode_ = mode; }
  uint32_t GetProjectionMode() const { return projection_mode_; }
  // Blend stage word of a mark (0 fresh, 3 settled).
  void SetBlendStage(uint32_t stage) { blend_stage_ = stage; }
  uint32_t GetBlendStage() const { return blend_stage_; }

  // Particle seed and sector mask (written by the effects code).
  uint32_t seed = 0;
  uint32_t sector_mask = 0;
  uint32_t render_flags = 0;

protected:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  explicit Y3D_visual(uint32_t visual_type);
  ~Y3D_visual() override;
  bool OwnBounds(S_y3d_box& out) const override;
  Y3DRESULT CopyContents(const Y3D_frame* source) override;

  uint32_t visual_type_;
  Y3D_mesh_object* mesh_object_ = nullptr;
  float alpha_ = 1;
  int32_t lightmap_level_ = -1;
  std::vector<int32_t> lightmap_levels_;
  std::shared_ptr<const S_y3d_lightmaps> lightmaps_;
  uint32_t pinned_ = 0, draw_word_ = 0, receive_marks_ = 0;
  Y3D_texture* projected_texture_ = nullptr;
  uint32_t projecting_ = 0, projection_mode_ = 0, blend_stage_ = 0;
  float projection_factor_ = 1, light_level_ = 1;
  S_vector projection_color_{1, 1, 1};
};

// 'PROJ': a projector that lays its texture onto the surfaces in its box.
class Y3D_projector : public Y3D_visual {
public:
  // Gives the projector its texture (one reference held); same as
  // SetProjectedTexture.
  void SetTexture(Y3D_texture* texture) { SetProjectedTexture(texture); }
  // Fits the projection onto a surface visual. Counts the surface's
  // triangles that reach into the projector's unit box (placed and scaled by
  // the projector's world matrix) and returns that count (0: nothing fits).
  // Fit flags 16: keep the previous fit's counts added (ignored otherwise).
  uint32_t FitToSurface(uint32_t fit_flags, Y3D_visual* surface);
  // The two counts of the last fit: triangles and distinct surfaces fitted.
  uint32_t fit_triangles = 0, fit_surfaces = 0;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  Y3D_projector() : Y3D_visual(Y3DVISUAL_PROJECTOR) {}
};

// How far one vertex of level 0 moves at a target's full weight.
struct S_y3d_morph_move {
  uint16_t vertex = 0;
  S_vector offset{0, 0, 0};
};

// 'MRPH': morph visual; its controller holds a weight per channel and target.
// A head morph ('SMMR') is the same class under its own type.
// Each target may move vertices of the mesh: drawn, a vertex sits at its own
// position plus every move of it times its target's weight.
class Y3D_morph : public Y3D_visual {
public:
  uint32_t GetChannelCount() const { return channels_; }
  uint32_t GetTargetCount() const { return targets_; }
  // Weight of target t in channel c; outside the counts nothing happens.
  void SetWeight(uint32_t channel, uint32_t target, float weight);
  float GetWeight(uint32_t channel, uint32_t target) const;
  // Sizes the controller (at most 64 channels and 64 targets); weights reset
  // to 0 and the targets' moves are dropped.
  bool SetCounts(uint32_t channels, uint32_t targets);
  // The vertex moves of target t in channel c (at most 65536); false outside
  // the counts.
  bool SetTargetMoves(uint32_t channel, uint32_t target, std::vector<S_y3d_morph_move> moves);
  const std::vector<S_y3d_morph_move>& GetTargetMoves(uint32_t channel, uint32_t target) const;

private:
  friend Y3D_frame* Y3DNewFrame(uint32_t);
  friend Y3D_visual* Y3DNewVisual(uint32_t);
  explicit Y3D_morph(uint32_t visual_type = Y3DVISUAL_MORPH) : Y3D_visual(visual_type) {}
  Y3DRESULT CopyContents(const Y3D_frame* source) override;
  uint32_t channels_ = 0, targets_ = 0;
  std::vector<float> weights_;
  std::vector<std::vector<S_y3d_morph_move>> moves_;  // by channel, then target
};
