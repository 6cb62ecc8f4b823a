/*
 * Holds what a visual draws with (a counted mesh object and projected texture, opacity,
 * lightmaps), counts the triangles a projector covers, and keeps a morph's weights and moves.
 * LoadLightmaps parses a whole set before handing it to SetLightmaps, which lists the levels and
 * selects the first; GetLightmap then looks up the selected one. CopyContents shares the mesh
 * object, texture and lightmaps with its source instead of cloning them.
 */
#include "platform/y3d_visual.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/vorpak.h"

namespace {
constexpr uint32_t kMaxLightmapLevels = 64;
constexpr uint32_t kMaxLightmapSide = 4096;
}  // namespace

Y3D_visual::Y3D_visual(uint32_t visual_type)
    : Y3D_frame(Y3DFRAME_VISUAL), visual_type_(visual_type) {}

Y3D_visual::~Y3D_visual() {
  if (mesh_object_) mesh_object_->Release();
  if (projected_texture_) projected_texture_->Release();
}

Y3DRESULT Y3D_visual::SetMeshObject(Y3D_mesh_object* mesh_object, uint32_t) {
  // Taking the new reference first keeps the object alive when the same one is set again.
  if (mesh_object) mesh_object->AddRef();
  if (mesh_object_) mesh_object_->Release();
  mesh_object_ = mesh_object;
  MarkBoundsStale();
  return Y3D_OK;
}

void Y3D_visual::SetAlpha(float alpha) {
  if (!(alpha >= 0.0f)) alpha = 0.0f;  // NaN too
  alpha_ = std::min(alpha, 1.0f);
}

// Opacity below 1 settles it; otherwise one transparent material is enough, looking only at
// material 0 of each face group of mesh 0.
bool Y3D_visual::IsTransparent() const {
  if (alpha_ < 1.0f) return true;
  if (!mesh_object_) return false;
  const Y3D_mesh* m = mesh_object_->GetMesh(0);
  if (!m) return false;
  for (uint32_t i = 0; i < m->GetFaceGroupCount(); ++i) {
    const Y3D_material* mat = m->GetFaceGroup(i)->GetMaterial(0);
    if (mat && mat->IsTransparent()) return true;
  }
  return false;
}

void Y3D_visual::SetProjectedTexture(Y3D_texture* texture) {
  if (texture) texture->AddRef();
  if (projected_texture_) projected_texture_->Release();
  projected_texture_ = texture;
}

void Y3D_visual::SetLightmapLevels(const std::vector<int32_t>& levels) {
  lightmap_levels_ = levels;
  // -1 marks that no level is selected.
  lightmap_level_ = levels.empty() ? -1 : levels.front();
}

void Y3D_visual::SetLightmaps(S_y3d_lightmaps maps) {
  std::vector<int32_t> levels;
  // The level numbers are gathered before maps is moved from below.
  for (const S_y3d_lightmap& m : maps) levels.push_back(m.level);
  lightmaps_ = maps.empty() ? nullptr : std::make_shared<const S_y3d_lightmaps>(std::move(maps));
  SetLightmapLevels(levels);
}

const S_y3d_lightmap* Y3D_visual::GetLightmap() const {
  if (!lightmaps_) return nullptr;
  // Null is also the answer when the selected level came from SetLightmapLevels alone, which adds
  // no picture. Of two maps with the same level, the first wins.
  for (const S_y3d_lightmap& m : *lightmaps_)
    if (m.level == lightmap_level_) return &m;
  return nullptr;
}

bool Y3D_visual::SetLightmapLevel(int32_t level) {
  if (std::find(lightmap_levels_.begin(), lightmap_levels_.end(), level) == lightmap_levels_.end())
    return false;
  lightmap_level_ = level;
  return true;
}

// Lightmap data: u32 count (at most 64), then per level s32 level number,
// u16 width, u16 height and width x height x 3 bytes of colour (red, green,
// blue), kept for the renderer.
std::vector<uint8_t> WriteLightmapData(const S_y3d_lightmaps& maps) {
  // An empty result means the set was refused: a valid set without levels still gives the count
  // word.
  if (maps.size() > kMaxLightmapLevels) return {};
  ByteWriter w;
  w.U32(static_cast<uint32_t>(maps.size()));
  for (const S_y3d_lightmap& m : maps) {
    // LoadLightmaps works out the colour bytes from the sides, so they must agree here: 2 x 3
    // texels need exactly 18 bytes, or every later record would be read out of place.
    if (m.width > kMaxLightmapSide || m.height > kMaxLightmapSide ||
        m.rgb.size() != size_t(m.width) * m.height * 3)
      return {};
    w.S32(m.level);
    w.U16(static_cast<uint16_t>(m.width));
    w.U16(static_cast<uint16_t>(m.height));
    for (uint8_t c : m.rgb) w.U8(c);
  }
  return w.Data();
}

// Reads from the handle's current position up to end, or to the end of the file when end is
// negative or past it. The visual changes only after every level has been read, so a failed load
// keeps the old lightmaps, though the handle may have moved.
Y3DRESULT Y3D_visual::LoadLightmaps(int32_t handle, int32_t end) {
  if (visual_type_ != Y3DVISUAL_LIGHTMAP) return Y3DERR_UNSUPPORTED;
  int32_t start = dtaSeek(handle, 0, 1);
  if (start < 0) return Y3DERR_INVALIDPARAM;
  int32_t size = dtaSeek(handle, 0, 2);
  if (size < 0 || dtaSeek(handle, start, 0) != start) return Y3DERR_FILESYSTEM;
  if (end >= 0 && end < size) size = end;
  int64_t at = start;
  auto read = [&](void* buf, int32_t n) {
    // The limit is checked before reading, so a record never runs into data beyond end; a short
    // read fails as well.
    if (at + n > size || dtaRead(handle, buf, n) != n) return false;
    at += n;
    return true;
  };
  uint8_t head[4];
  if (!read(head, 4)) return Y3DERR_FILECORRUPTED;
  uint32_t count = ByteReader(head, 4).U32();
  if (count > kMaxLightmapLevels) return Y3DERR_FILECORRUPTED;
  S_y3d_lightmaps maps;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t rec[8];
    if (!read(rec, 8)) return Y3DERR_FILECORRUPTED;
    ByteReader r(rec, 8);
    S_y3d_lightmap map;
    map.level = r.S32();
    map.width = r.U16();
    map.height = r.U16();
    if (map.width > kMaxLightmapSide || map.height > kMaxLightmapSide) return Y3DERR_FILECORRUPTED;
    const int64_t texels = int64_t(map.width) * map.height * 3;
    // Checked before the resize, so a corrupt size allocates nothing. At the largest sides, 4096 x
    // 4096 x 3 = 50331648 bytes, which still fits the int32_t length of the read.
    if (at + texels > size) return Y3DERR_FILECORRUPTED;
    map.rgb.resize(static_cast<size_t>(texels));
    // A level with a zero side has no texels and is kept with empty colour data.
    if (texels && !read(map.rgb.data(), static_cast<int32_t>(texels))) return Y3DERR_FILECORRUPTED;
    maps.push_back(std::move(map));
  }
  SetLightmaps(std::move(maps));
  return Y3D_OK;
}

bool Y3D_visual::OwnBounds(S_y3d_box& out) const {
  if (mesh_object_ && mesh_object_->HasMesh() && mesh_object_->GetMesh(0)->GetVertexCount()) {
    out = mesh_object_->Bounds();
    return true;
  }
  return Y3D_frame::OwnBounds(out);
}

Y3DRESULT Y3D_visual::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_VISUAL) return Y3DERR_INVALIDPARAM;
  const auto* v = static_cast<const Y3D_visual*>(source);
  // The two counted pointers go through their setters, which keep the reference counts right; this
  // one also marks the bounds stale.
  SetMeshObject(v->mesh_object_);
  alpha_ = v->alpha_;
  lightmap_levels_ = v->lightmap_levels_;
  lightmaps_ = v->lightmaps_;
  lightmap_level_ = v->lightmap_level_;
  pinned_ = v->pinned_;
  draw_word_ = v->draw_word_;
  receive_marks_ = v->receive_marks_;
  SetProjectedTexture(v->projected_texture_);
  projecting_ = v->projecting_;
  projection_mode_ = v->projection_mode_;
  blend_stage_ = v->blend_stage_;
  projection_factor_ = v->projection_factor_;
  light_level_ = v->light_level_;
  projection_color_ = v->projection_color_;
  render_flags = v->render_flags;
  return Y3D_OK;
}

// ---- projector ----

uint32_t Y3D_projector::FitToSurface(uint32_t fit_flags, Y3D_visual* surface) {
  // Reset first, so that the early returns leave no counts from an earlier fit.
  fit_triangles = 0;
  fit_surfaces = 0;
  if (!surface || !surface->GetMesh()) return 0;
  const Y3D_mesh* mesh = surface->GetMesh()->GetMesh(0);
  if (!mesh) return 0;
  // Surface space -> projector space, where the projection fills the unit box.
  S_matrix to_proj = surface->GetWorldMatrix() * GetWorldMatrix().Inverse();
  const auto& verts = mesh->Vertices();
  for (uint32_t g = 0; g < mesh->GetFaceGroupCount(); ++g) {
    uint32_t n = 0;
    const uint16_t* f = static_cast<const Y3D_face_group*>(mesh->GetFaceGroup(g))->GetFaces(&n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint16_t a = f[i * 3], b = f[i * 3 + 1], c = f[i * 3 + 2];
      // A face that names a vertex beyond the mesh is left out of the count.
      if (a >= verts.size() || b >= verts.size() || c >= verts.size()) continue;
      S_vector p[3] = {verts[a].pos * to_proj, verts[b].pos * to_proj, verts[c].pos * to_proj};
      // With this bit only triangles whose normal has a negative z in projector space count;
      // degenerate ones, with a zero normal, drop out.
      if (fit_flags & 0x10) {
        S_vector nrm = (p[1] - p[0]).Cross(p[2] - p[0]);
        if (!(nrm.z < 0.0f)) continue;
      }
      bool overlap = true;
      // Compares the triangle's bounding box with the unit box, axis by axis. An x range of 0.6 to
      // 0.9 is outside, -2 to 2 overlaps though no corner is inside, and touching 0.5 counts. A
      // slanted triangle near a corner may count without meeting the box.
      for (int axis = 0; axis < 3 && overlap; ++axis) {
        auto comp = [axis](const S_vector& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
        float lo = std::min({comp(p[0]), comp(p[1]), comp(p[2])});
        float hi = std::max({comp(p[0]), comp(p[1]), comp(p[2])});
        if (hi < -0.5f || lo > 0.5f) overlap = false;
      }
      if (overlap) ++fit_triangles;
    }
  }
  fit_surfaces = fit_triangles ? 1 : 0;
  return fit_triangles;
}

// ---- morph ----

bool Y3D_morph::SetCounts(uint32_t channels, uint32_t targets) {
  // Refused counts leave the morph as it was; accepted ones, even if unchanged, reset all weights
  // and moves.
  if (channels > 64 || targets > 64) return false;
  channels_ = channels;
  targets_ = targets;
  weights_.assign(static_cast<size_t>(channels) * targets, 0.0f);
  moves_.assign(static_cast<size_t>(channels) * targets, {});
  return true;
}

bool Y3D_morph::SetTargetMoves(uint32_t channel, uint32_t target,
                               std::vector<S_y3d_morph_move> moves) {
  if (channel >= channels_ || target >= targets_ || moves.size() > 65536) return false;
  // Slots run target by target within a channel: with 3 targets, channel 2 and target 1 use slot 2
  // * 3 + 1 = 7. Weights use the same layout.
  moves_[static_cast<size_t>(channel) * targets_ + target] = std::move(moves);
  return true;
}

const std::vector<S_y3d_morph_move>& Y3D_morph::GetTargetMoves(uint32_t channel,
                                                               uint32_t target) const {
  // Static, so the reference returned for an index out of range stays valid.
  static const std::vector<S_y3d_morph_move> kNone;
  if (channel >= channels_ || target >= targets_) return kNone;
  return moves_[static_cast<size_t>(channel) * targets_ + target];
}

void Y3D_morph::SetWeight(uint32_t channel, uint32_t target, float weight) {
  if (channel >= channels_ || target >= targets_) return;
  weights_[static_cast<size_t>(channel) * targets_ + target] = weight;
}

float Y3D_morph::GetWeight(uint32_t channel, uint32_t target) const {
  if (channel >= channels_ || target >= targets_) return 0.0f;
  return weights_[static_cast<size_t>(channel) * targets_ + target];
}

Y3DRESULT Y3D_morph::CopyContents(const Y3D_frame* source) {
  Y3DRESULT r = Y3D_visual::CopyContents(source);
  if (Y3D_FAILED(r)) return r;
  const auto* v = static_cast<const Y3D_visual*>(source);
  // Only the two morph codes lead to the cast. From another kind of visual the shared part is
  // copied, and this morph keeps its own counts, weights and moves.
  if (v->GetVisualType() == Y3DVISUAL_MORPH || v->GetVisualType() == Y3DVISUAL_SINGLEMORPH) {
    const auto* m = static_cast<const Y3D_morph*>(v);
    channels_ = m->channels_;
    targets_ = m->targets_;
    weights_ = m->weights_;
    moves_ = m->moves_;
  }
  return Y3D_OK;
}
