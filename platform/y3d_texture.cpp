/*
 * Textures that own themselves through a reference count: Create hands out the first reference,
 * the last Release deletes the object, and the destructor calls the hook, lets go of the source
 * and lowers the live count.
 */
#include "platform/y3d_texture.h"

namespace {
int64_t g_live_textures = 0;
Y3D_texture::GoneFn g_gone_hook = nullptr;
}  // namespace

Y3D_texture* Y3D_texture::Create(const std::string& name, const std::string& alpha_name,
                                 uint32_t flags, uint32_t width, uint32_t height,
                                 uint32_t bits_per_pixel, bool has_alpha) {
  auto* t = new Y3D_texture;
  t->name_ = name;
  t->alpha_name_ = alpha_name;
  t->flags_ = flags;
  t->width_ = width;
  t->height_ = height;
  t->bpp_ = bits_per_pixel;
  t->has_alpha_ = has_alpha;
  ++g_live_textures;
  return t;
}

Y3D_texture::~Y3D_texture() {
  if (g_gone_hook) g_gone_hook(this);
  if (source_) source_->Release();
  --g_live_textures;
}

int32_t Y3D_texture::AddRef() { return ++refs_; }

int32_t Y3D_texture::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return left < 0 ? 0 : left;
}

int32_t Y3D_texture::SetSource(Y3D_texture* source) {
  if (source == this) return 0;  // a texture cannot show itself
  // The new source gains its reference before the old one loses its own, so setting the same
  // source again cannot delete it in between.
  if (source) source->AddRef();
  if (source_) source_->Release();
  source_ = source;
  return 0;
}

int64_t Y3D_texture::LiveCount() { return g_live_textures; }

void Y3D_texture::SetGoneHook(GoneFn hook) { g_gone_hook = hook; }
