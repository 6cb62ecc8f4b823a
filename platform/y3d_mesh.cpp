/*
 * Holds the mesh data of a model and shares its parts by reference count: a mesh object keeps one
 * mesh per detail level, a mesh keeps face groups, a group keeps a material and a material keeps a
 * texture. Each holder adds a reference when it takes a part and releases it when it swaps the
 * part or dies. Vertices and groups are filled in first, then Build checks the face indices
 * against the vertices and marks the mesh built. Copying a mesh object duplicates vertices and
 * faces but goes on sharing materials.
 */
#include "platform/y3d_mesh.h"

#include <algorithm>

// ---- material ----

Y3D_material::~Y3D_material() {
  if (texture_) texture_->Release();
}

// The texture is shared, not duplicated, and goes through SetTexture so that the reference counts
// stay right.
void Y3D_material::CopyFrom(const Y3D_material* other) {
  if (!other || other == this) return;
  flags = other->flags;
  color = other->color;
  color2 = other->color2;
  alpha = other->alpha;
  scroll = other->scroll;
  name_ = other->name_;
  SetTexture(other->texture_);
}

void Y3D_material::SetTexture(Y3D_texture* texture) {
  // The new reference comes before the release: setting the same texture again takes a count of 1
  // to 2 and back to 1, where the other order would destroy it at 0.
  if (texture) texture->AddRef();
  if (texture_) texture_->Release();
  texture_ = texture;
}

// ---- face group ----

Y3D_face_group::~Y3D_face_group() {
  if (material_) material_->Release();
}

// Replaces all faces with n zeroed triangles, three indices each, so n = 2 gives 6 entries. Above
// the limit it returns null and keeps the old faces; for n = 0 the pointer may be null too.
uint16_t* Y3D_face_group::AllocFaces(uint32_t n) {
  if (n > 65535) return nullptr;
  faces_.assign(static_cast<size_t>(n) * 3, 0);
  return faces_.data();
}

uint16_t* Y3D_face_group::GetFaces(uint32_t* face_count) {
  if (face_count) *face_count = GetFaceCount();
  return faces_.data();
}

const uint16_t* Y3D_face_group::GetFaces(uint32_t* face_count) const {
  if (face_count) *face_count = GetFaceCount();
  return faces_.data();
}

void Y3D_face_group::SetMaterial(Y3D_material* material) {
  if (material) material->AddRef();
  if (material_) material_->Release();
  material_ = material;
}

// ---- mesh ----

Y3D_mesh::~Y3D_mesh() {
  for (Y3D_face_group* g : groups_) g->Release();
}

bool Y3D_mesh::SetVertices(const S_y3d_vertex* vertices, uint32_t count) {
  // Face indices are 16 bits wide, so 65536 vertices, numbered 0 to 65535, are the most they can
  // reach.
  if (count > 65536 || (count && !vertices)) return false;
  vertices_.assign(vertices, vertices + count);
  // Colours and lightmap coordinates belong to the vertices they were given for.
  if (colors_.size() != count) colors_.clear();
  if (lightmap_uvs_.size() != count) lightmap_uvs_.clear();
  // The faces were checked against the old vertex count, so Build has to run again.
  built_ = false;
  ComputeBounds();
  return true;
}

bool Y3D_mesh::SetColors(const uint32_t* argb, uint32_t count) {
  // A count of zero drops the colours; any other count must match the vertices one to one.
  if (count && (count != vertices_.size() || !argb)) return false;
  colors_.assign(argb, argb + count);
  return true;
}

bool Y3D_mesh::SetLightmapUVs(const S_vector2* uv, uint32_t count) {
  if (count && (count != vertices_.size() || !uv)) return false;
  lightmap_uvs_.assign(uv, uv + count);
  return true;
}

S_y3d_vertex* Y3D_mesh::LockVertices(uint32_t) {
  locked_ = true;
  return vertices_.empty() ? nullptr : vertices_.data();
}

void Y3D_mesh::UnlockVertices() {
  if (!locked_) return;
  locked_ = false;
  // Written vertices may have moved the bounds.
  ComputeBounds();
}

void Y3D_mesh::AddFaceGroup(Y3D_face_group* group, uint32_t) {
  if (!group) return;
  group->AddRef();
  groups_.push_back(group);
  built_ = false;
}

Y3D_face_group* Y3D_mesh::GetFaceGroup(uint32_t index) const {
  return index < groups_.size() ? groups_[index] : nullptr;
}

void Y3D_mesh::ComputeBounds() {
  bounds_ = S_y3d_box();
  if (vertices_.empty()) return;
  // Starting from a real vertex keeps the origin out of the box unless the mesh reaches it.
  bounds_.min = bounds_.max = vertices_[0].pos;
  for (const S_y3d_vertex& v : vertices_) {
    bounds_.min.x = std::min(bounds_.min.x, v.pos.x);
    bounds_.min.y = std::min(bounds_.min.y, v.pos.y);
    bounds_.min.z = std::min(bounds_.min.z, v.pos.z);
    bounds_.max.x = std::max(bounds_.max.x, v.pos.x);
    bounds_.max.y = std::max(bounds_.max.y, v.pos.y);
    bounds_.max.z = std::max(bounds_.max.z, v.pos.z);
  }
}

// Refuses a mesh whose faces point past its vertices: with 4 vertices index 3 passes and 4 fails.
// On failure the bounds and the built mark stay as they were.
Y3DRESULT Y3D_mesh::Build() {
  const size_t n = vertices_.size();
  for (const Y3D_face_group* g : groups_) {
    uint32_t count = 0;
    const uint16_t* f = g->GetFaces(&count);
    for (uint32_t i = 0; i < count * 3; ++i)
      if (f[i] >= n) return Y3DERR_INVALIDPARAM;
  }
  ComputeBounds();
  built_ = true;
  return Y3D_OK;
}

Y3D_mesh* Y3D_mesh::Clone() const {
  auto* m = new Y3D_mesh();
  m->flags = flags;
  m->vertices_ = vertices_;
  m->colors_ = colors_;
  m->lightmap_uvs_ = lightmap_uvs_;
  for (Y3D_face_group* g : groups_) {
    auto* ng = new Y3D_face_group();
    uint32_t count = 0;
    const uint16_t* src = static_cast<const Y3D_face_group*>(g)->GetFaces(&count);
    uint16_t* dst = ng->AllocFaces(count);
    if (count) std::copy(src, src + count * 3, dst);
    // The clone's group takes its own reference to the same material, so a change to that material
    // shows in both meshes.
    ng->SetMaterial(g->GetMaterial(0));
    // No AddRef here: the list takes over the reference the new group was created with.
    m->groups_.push_back(ng);
  }
  m->bounds_ = bounds_;
  m->built_ = built_;
  return m;
}

// ---- mesh object ----

Y3D_mesh_object::~Y3D_mesh_object() {
  for (Y3D_mesh*& m : meshes_)
    if (m) {
      m->Release();
      m = nullptr;
    }
}

// A null mesh empties the level.
Y3DRESULT Y3D_mesh_object::SetMesh(Y3D_mesh* mesh, uint32_t level) {
  if (level >= kMaxLevels) return Y3DERR_INVALIDPARAM;
  if (mesh) mesh->AddRef();
  if (meshes_[level]) meshes_[level]->Release();
  meshes_[level] = mesh;
  return Y3D_OK;
}

Y3D_face_group* Y3D_mesh_object::GetGroup(uint32_t index) const {
  return meshes_[0] ? meshes_[0]->GetFaceGroup(index) : nullptr;
}

uintptr_t Y3D_mesh_object::GetAddress(uint32_t what) {
  if (what == 0) return reinterpret_cast<uintptr_t>(this);
  if (what == 1 && meshes_[0]) return reinterpret_cast<uintptr_t>(meshes_[0]->LockVertices());
  return 0;
}

Y3DRESULT Y3D_mesh_object::CopyFrom(const Y3D_mesh_object* source) {
  if (!source) return Y3DERR_INVALIDPARAM;
  if (source == this) return Y3D_OK;
  for (uint32_t i = 0; i < kMaxLevels; ++i) {
    Y3D_mesh* copy = source->meshes_[i] ? source->meshes_[i]->Clone() : nullptr;
    SetMesh(copy, i);
    // SetMesh added its own reference, so the one from Clone is given back and the object is left
    // as sole owner.
    if (copy) copy->Release();
  }
  return Y3D_OK;
}

// Skips levels already built and stops at the first failure; levels built before it stay built.
Y3DRESULT Y3D_mesh_object::BuildMeshes() {
  for (Y3D_mesh* m : meshes_)
    if (m && !m->IsBuilt()) {
      Y3DRESULT r = m->Build();
      if (Y3D_FAILED(r)) return r;
    }
  return Y3D_OK;
}

// Level 0 alone decides the bounds; without it the box is a default one.
S_y3d_box Y3D_mesh_object::Bounds() const {
  return meshes_[0] ? meshes_[0]->Bounds() : S_y3d_box();
}
