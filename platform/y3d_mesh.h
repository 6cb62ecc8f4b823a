// The engine's mesh family: materials, face groups, meshes and mesh objects
// (textures are YGraph's Y3D_texture, platform/y3d_texture.h). A visual shows a mesh object; a mesh
// object holds at most two levels of detail (meshes); a mesh holds 32-byte vertices and face groups
// of 16-bit index triples, each group with one material.
#pragma once

#include <string>
#include <vector>

#include "platform/y3d_object.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_types.h"

// Material flags (Y3D_material::flags). The renderer draws by them; the
// game reads and raises the animated-texture bit.
inline constexpr uint32_t Y3DMAT_TWO_SIDED = 0x10;      // both faces drawn
inline constexpr uint32_t Y3DMAT_ADDITIVE = 0x20;       // added to what is behind
inline constexpr uint32_t Y3DMAT_ALPHA_BLEND = 0x40;    // blended by the texture's alpha
inline constexpr uint32_t Y3DMAT_UNLIT = 0x80;          // its own colour, no lighting
inline constexpr uint32_t Y3DMAT_ANIMATED = 0x4000000;  // an animated texture

class Y3D_material : public Y3D_object {
public:
  Y3D_material() = default;

  // Public fields the game reads and raises: flag 0x4000000 marks an animated
  // texture; alpha below 1 makes the material transparent.
  uint32_t flags = 0;
  S_vector color{1, 1, 1};   // SetDiffuseColor
  S_vector color2{1, 1, 1};  // SetAmbientColor
  float alpha = 1;
  // Texture units a second the texture coordinates move by (a scrolling
  // surface: water, a belt); (0, 0) stands still.
  S_vector2 scroll{0, 0};

  // The diffuse colour and the second (ambient) colour.
  void SetDiffuseColor(const S_vector& rgb) { color = rgb; }
  void SetAmbientColor(const S_vector& rgb) { color2 = rgb; }
  // Copies colours, alpha, flags, scroll, name and texture (one reference).
  void CopyFrom(const Y3D_material* other);
  Y3D_texture* GetTextureRef() const { return texture_; }
  // Holds one reference to the texture; none clears it.
  void SetTexture(Y3D_texture* texture);
  const char* GetName() const { return name_.c_str(); }
  void SetName(const char* name) { name_ = name ? name : ""; }
  bool IsTransparent() const { return alpha < 1.0f; }

private:
  ~Y3D_material() override;
  std::string name_;
  Y3D_texture* texture_ = nullptr;
};

class Y3D_face_group : public Y3D_object {
public:
  Y3D_face_group() = default;
  // Makes room for n faces (three 16-bit indices each, zeroed) and returns
  // them; n above 65535 is refused with none.
  uint16_t* AllocFaces(uint32_t n);
  // The index triples, and their count through face_count.
  uint16_t* GetFaces(uint32_t* face_count = nullptr);
  const uint16_t* GetFaces(uint32_t* face_count = nullptr) const;
  uint32_t GetFaceCount() const { return static_cast<uint32_t>(faces_.size() / 3); }
  // The group's material for index 0; none for any other index.
  Y3D_material* GetMaterial(uint32_t index = 0) const { return index == 0 ? material_ : nullptr; }
  // Holds one reference to the material; none clears it.
  void SetMaterial(Y3D_material* material);

private:
  ~Y3D_face_group() override;
  std::vector<uint16_t> faces_;
  Y3D_material* material_ = nullptr;
};

class Y3D_mesh : public Y3D_object {
public:
  Y3D_mesh() = default;
  // Option word; bit 0x08 marks a mesh whose vertices still need welding
  // (the game clears it for meshes it builds itself).
  uint32_t flags = 0x08;

  // Copies count vertices (at most 65536); false when refused.
  bool SetVertices(const S_y3d_vertex* vertices, uint32_t count);
  uint32_t GetVertexCount() const { return static_cast<uint32_t>(vertices_.size()); }
  // The vertex array for reading and writing until UnlockVertices (flags unused).
  S_y3d_vertex* LockVertices(uint32_t lock_flags = 0);
  void UnlockVertices();
  const std::vector<S_y3d_vertex>& Vertices() const { return vertices_; }
  // Optional per-vertex colours (0xAARRGGBB) and lightmap coordinates, one
  // per vertex when given; none (empty) draws white and takes the texture
  // coordinates for the lightmap. Refused (false) when the count is not the
  // vertex count; a count of 0 removes them.
  bool SetColors(const uint32_t* argb, uint32_t count);
  const std::vector<uint32_t>& Colors() const { return colors_; }
  bool SetLightmapUVs(const S_vector2* uv, uint32_t count);
  const std::vector<S_vector2>& LightmapUVs() const { return lightmap_uvs_; }
  // Holds one reference to the group (flags unused).
  void AddFaceGroup(Y3D_face_group* group, uint32_t add_flags = 0);
  Y3D_face_group* GetFaceGroup(uint32_t index) const;
  uint32_t GetFaceGroupCount() const { return static_cast<uint32_t>(groups_.size()); }
  // Checks every index against the vertices and computes the bounds;
  // Y3DERR_INVALIDPARAM when an index lies outside.
  Y3DRESULT Build();
  bool IsBuilt() const { return built_; }
  // Box of the vertex positions (valid after Build or SetVertices).
  const S_y3d_box& Bounds() const { return bounds_; }
  // A deep copy (vertices, groups and their materials shared by reference).
  Y3D_mesh* Clone() const;

private:
  ~Y3D_mesh() override;
  void ComputeBounds();
  std::vector<S_y3d_vertex> vertices_;
  std::vector<uint32_t> colors_;
  std::vector<S_vector2> lightmap_uvs_;
  std::vector<Y3D_face_group*> groups_;
  S_y3d_box bounds_;
  bool built_ = false;
  bool locked_ = false;
};

class Y3D_mesh_object : public Y3D_object {
public:
  Y3D_mesh_object() = default;
  static constexpr uint32_t kMaxLevels = 2;

  // Two (u, v) shifts the renderer adds to the texture coordinates of the
  // first and the second texture; the game scrolls water and belts with them.
  S_vector2 tex_offset[2] = {{0, 0}, {0, 0}};

  // Puts a mesh at a level of detail (0 or 1), holding one reference.
  Y3DRESULT SetMesh(Y3D_mesh* mesh, uint32_t level);
  Y3D_mesh* GetMesh(uint32_t level) const { return level < kMaxLevels ? meshes_[level] : nullptr; }
  // Face group i of level 0.
  Y3D_face_group* GetGroup(uint32_t index) const;
  // 0 answers the mesh object itself, 1 the address of level 0's
  // vertex array (none without a mesh); other values none.
  uintptr_t GetAddress(uint32_t what);
  // Becomes a deep copy of another mesh object (own vertices, so it can be
  // dented without touching the source).
  Y3DRESULT CopyFrom(const Y3D_mesh_object* source);
  // Makes the meshes ready for drawing (builds any not yet built).
  Y3DRESULT BuildMeshes();
  // Box of level 0 (zero without a mesh).
  S_y3d_box Bounds() const;
  bool HasMesh() const { return meshes_[0] != nullptr; }

private:
  ~Y3D_mesh_object() override;
  Y3D_mesh* meshes_[kMaxLevels] = {nullptr, nullptr};
};
