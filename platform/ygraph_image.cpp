/*
 * Plays one media file per object, pairing a player that holds the position with either a picture
 * texture or an audible stream. Open chooses between the two; the playback calls then act on the
 * player and bring the stream in line with it. Objects are reference counted and stay in a shared
 * registry from constructor to destructor, which ServiceMediaImages walks.
 */
#include "platform/ygraph_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine_result.h"
#include "platform/sound_output.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"

namespace {
std::vector<YGraph_image*>& LiveImages() {
  // Never destroyed: objects released while the program's statics go (a
  // world not shut down before exit) still find it.
  static auto* images = new std::vector<YGraph_image*>;
  return *images;
}
}  // namespace

YGraph_image::YGraph_image() { LiveImages().push_back(this); }

YGraph_image::~YGraph_image() {
  Close();
  auto& live = LiveImages();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

int64_t YGraph_image::LiveCount() { return static_cast<int64_t>(LiveImages().size()); }

int32_t YGraph_image::AddRef() { return ++refs_; }

int32_t YGraph_image::Release() {
  // Copied to a local because refs_ is gone after the delete.
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return left < 0 ? 0 : left;
}

int32_t YGraph_image::Open(const char* name, uint32_t) {
  // Closing first means a failed open leaves no old picture or sound behind.
  Close();
  int32_t r = player_.Open(name);
  if (r < 0) return r;
  const S_media_info& info = player_.Info();
  if (info.has_picture)
    picture_ = Y3D_texture::Create(player_.Name(), "", 0, info.width, info.height, 32, false);
  else
    heard_.Open(player_.Name());  // music: heard when a sound output is open
  return yres::kOk;
}

void YGraph_image::Close() {
  player_.Close();
  if (picture_) picture_->Release();
  picture_ = nullptr;
  shown_in_window_ = false;
  heard_.Close();
}

int32_t YGraph_image::Draw(const S_image_rect& rect) {
  rect_ = rect;
  return yres::kOk;
}

int32_t YGraph_image::Play() {
  if (!player_.Play()) return yres::kNotLoaded;
  // The position is read after the player starts, so the sound joins where playback really is.
  heard_.Play(player_.PositionUs());
  ++plays_;
  return yres::kOk;
}

int32_t YGraph_image::Pause() {
  if (!player_.IsOpen()) return yres::kNotLoaded;
  player_.Pause();
  heard_.Pause();
  return yres::kOk;
}

int32_t YGraph_image::Stop() {
  heard_.Pause();
  return player_.Stop() ? yres::kOk : yres::kNotLoaded;
}

int32_t YGraph_image::PlayToEnd() {
  if (!player_.IsOpen()) return yres::kNotLoaded;
  YGraph* graph = GetYGraph();
  if (graph && graph->HasWindow() && picture_) return PlayToEndInWindow(*graph);
  if (player_.State() != kMediaPlaying) Play();
  player_.PlayToEnd();
  return yres::kOk;
}

int32_t YGraph_image::GetState() { return player_.State(); }

int32_t YGraph_image::SetPosition(uint32_t ms) {
  if (!player_.IsOpen()) return yres::kNotLoaded;
  // Widened before multiplying: 5,000,000 ms gives 5,000,000,000 us, which would wrap in 32 bits.
  player_.SetPositionUs(static_cast<uint64_t>(ms) * 1000);
  if (player_.State() == kMediaPlaying) heard_.Play(player_.PositionUs());
  return yres::kOk;
}

int32_t YGraph_image::GetPosition(uint32_t* ms) {
  if (!ms) return yres::kInvalidParam;
  *ms = static_cast<uint32_t>(player_.PositionUs() / 1000);
  return player_.IsOpen() ? yres::kOk : yres::kNotLoaded;
}

int32_t YGraph_image::SetVolume(float volume) {
  // NaN is caught first because clamp's comparisons are false for it and would let it through.
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  heard_.SetVolume(volume_);
  return yres::kOk;
}

int32_t YGraph_image::HasPicture() const { return picture_ ? 1 : 0; }

void ServiceMediaImages() {
  // The loop iterates the registry itself, so GetState must not create or destroy an image.
  for (YGraph_image* image : LiveImages()) image->GetState();
  if (SoundOutput* out = GetSoundOutput()) out->Service();
}
