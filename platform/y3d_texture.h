// A texture of the engine: what YGraph::LoadTexture gives, what 2D drawing
// selects with YGraph::SetTexture and what materials and projectors take.
// Reference counted: the loader's reference is dropped with Release. Headless a
// texture keeps its file's size and depth, not its pixels.
#pragma once

#include <cstdint>
#include <string>

class Y3D_texture {
public:
  // A texture with one reference.
  static Y3D_texture* Create(const std::string& name, const std::string& alpha_name, uint32_t flags,
                             uint32_t width, uint32_t height, uint32_t bits_per_pixel,
                             bool has_alpha);

  int32_t AddRef();
  // Drops one reference; the texture goes with the last. Returns the count left.
  int32_t Release();
  int32_t GetRefCount() const { return refs_; }

  const std::string& GetName() const { return name_; }
  const std::string& GetAlphaName() const { return alpha_name_; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  uint32_t GetBitsPerPixel() const { return bpp_; }
  bool HasAlpha() const { return has_alpha_; }

  // Shows another picture through this texture (a media object's picture on a
  // model); holds a reference to it until replaced or the texture goes. Null
  // clears it. Returns 0.
  int32_t SetSource(Y3D_texture* source);
  Y3D_texture* GetSource() const { return source_; }

  // Textures alive in the process (tests check for leaks).
  static int64_t LiveCount();
  // Called with every texture as it goes (the window drops its copy of the
  // picture); null for none.
  using GoneFn = void (*)(const Y3D_texture*);
  static void SetGoneHook(GoneFn hook);

private:
  Y3D_texture() = default;
  ~Y3D_texture();
  Y3D_texture(const Y3D_texture&) = delete;
  Y3D_texture& operator=(const Y3D_texture&) = delete;

  int32_t refs_ = 1;
  std::string name_, alpha_name_;
  uint32_t flags_ = 0, width_ = 0, height_ = 0, bpp_ = 0;
  bool has_alpha_ = false;
  Y3D_texture* source_ = nullptr;
};
