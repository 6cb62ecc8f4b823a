#include "platform/y3d_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/vorpak.h"

namespace {

std::vector<Y3D_sound*>& Registry() {
  static std::vector<Y3D_sound*> sounds;
  return sounds;
}

// Reads exactly n bytes at an absolute position of an open file.
bool ReadAt(int32_t h, int64_t at, void* buf, int32_t n) {
  if (at < 0 || at > INT32_MAX) return false;
  if (dtaSeek(h, static_cast<int32_t>(at), 0) != at) return false;
  return dtaRead(h, buf, n) == n;
}

Y3DRESULT ParseMedia(int32_t h, S_y3d_media_info& out) {
  const int32_t size = dtaSeek(h, 0, 2);
  if (size < 0) return Y3DERR_FILESYSTEM;
  uint8_t head[16];
  if (size < 12 || !ReadAt(h, 0, head, 12)) return Y3DERR_FILECORRUPTED;
  if (std::memcmp(head, "Y3DMEDIA", 8) == 0) {
    if (size < 16 || !ReadAt(h, 0, head, 16)) return Y3DERR_FILECORRUPTED;
    ByteReader r(head + 8, 8);
    out.length_ms = r.U32();
    out.width = r.U16();
    out.height = r.U16();
    return Y3D_OK;
  }
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return Y3DERR_FILECORRUPTED;
  uint32_t byte_rate = 0;
  bool have_fmt = false;
  int64_t at = 12;
  // A bounded walk over the chunks: every step moves forward by at least 8 bytes.
  for (int guard = 0; guard < 4096 && at + 8 <= size; ++guard) {
    uint8_t ch[8];
    if (!ReadAt(h, at, ch, 8)) return Y3DERR_FILECORRUPTED;
    ByteReader r(ch + 4, 4);
    const uint32_t len = r.U32();
    const int64_t body = at + 8;
    if (body + int64_t(len) > size) return Y3DERR_FILECORRUPTED;
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      if (len < 16) return Y3DERR_FILECORRUPTED;
      uint8_t fmt[16];
      if (!ReadAt(h, body, fmt, 16)) return Y3DERR_FILECORRUPTED;
      ByteReader f(fmt, 16);
      f.Skip(8);
      byte_rate = f.U32();
      if (byte_rate == 0) return Y3DERR_FILECORRUPTED;
      have_fmt = true;
    } else if (std::memcmp(ch, "data", 4) == 0) {
      if (!have_fmt) return Y3DERR_FILECORRUPTED;
      out.length_ms = static_cast<uint32_t>(uint64_t(len) * 1000 / byte_rate);
      return Y3D_OK;
    }
    at = body + len + (len & 1);
  }
  return Y3DERR_FILECORRUPTED;
}

}  // namespace

Y3DRESULT Y3DReadMediaInfo(const char* file_name, S_y3d_media_info& out) {
  out = S_y3d_media_info();
  if (!file_name || !*file_name) return Y3DERR_NOFILE;
  int32_t h = dtaOpen(file_name, 0);
  if (h < 0) return Y3DERR_NOFILE;
  Y3DRESULT r = ParseMedia(h, out);
  dtaClose(h);
  if (Y3D_FAILED(r)) out = S_y3d_media_info();
  return r;
}

Y3D_sound::Y3D_sound() : Y3D_frame(Y3DFRAME_SOUND) {
  flags &= ~Y3DFF_ON;  // a new sound is silent until switched on
  Registry().push_back(this);
}

Y3D_sound::~Y3D_sound() {
  auto& reg = Registry();
  reg.erase(std::remove(reg.begin(), reg.end(), this), reg.end());
}

Y3DRESULT Y3D_sound::Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback, void* context) {
  playing_ = false;
  position_ms_ = 0;
  S_y3d_media_info info;
  Y3DRESULT r = Y3DReadMediaInfo(file_name, info);
  if (Y3D_FAILED(r)) {
    file_name_.clear();
    length_ms_ = 0;
    if (callback && (open_flags & Y3DOPEN_REPORT)) {
      std::string msg = std::string("Failed to open sound: ") + (file_name ? file_name : "");
      callback(Y3DLOAD_MESSAGE, Y3D_arg(msg.c_str()), 0, context);
    }
    return r;
  }
  file_name_ = file_name;
  open_flags_ = open_flags;
  length_ms_ = info.length_ms;
  return Y3D_OK;
}

void Y3D_sound::SetPosition(uint32_t ms) { position_ms_ = std::min(ms, length_ms_); }

bool Y3D_sound::IsPlaying(int32_t) const { return playing_; }

void Y3D_sound::Play(int32_t on, int32_t rewind) {
  if (on) {
    flags |= Y3DFF_ON;
    if (!playing_ && length_ms_ > 0) playing_ = true;
  } else {
    flags &= ~Y3DFF_ON;
    playing_ = false;
    if (rewind) position_ms_ = 0;
  }
}

void Y3D_sound::SetOn(bool on) { Play(on ? 1 : 0, 1); }

void Y3D_sound::Advance(int32_t dt_ms) {
  if (!playing_ || dt_ms <= 0) return;
  uint64_t p = uint64_t(position_ms_) + uint32_t(dt_ms);
  if (p < length_ms_) {
    position_ms_ = static_cast<uint32_t>(p);
  } else if (loop) {
    position_ms_ = static_cast<uint32_t>(p % length_ms_);
  } else {
    playing_ = false;
    position_ms_ = 0;
  }
}

void Y3D_sound::AdvanceAll(int32_t dt_ms) {
  for (Y3D_sound* s : Registry()) s->Advance(dt_ms);
}

Y3DRESULT Y3D_sound::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_SOUND) return Y3DERR_INVALIDPARAM;
  const auto* s = static_cast<const Y3D_sound*>(source);
  file_name_ = s->file_name_;
  open_flags_ = s->open_flags_;
  length_ms_ = s->length_ms_;
  position_ms_ = 0;
  playing_ = false;
  loop = s->loop;
  volume = s->volume;
  loop_word = s->loop_word;
  user_value = s->user_value;
  sound_flags = s->sound_flags;
  sound_type = s->sound_type;
  frequency = s->frequency;
  pitch_factor = s->pitch_factor;
  cone_inner = s->cone_inner;
  cone_outer = s->cone_outer;
  std::copy(std::begin(s->range), std::end(s->range), std::begin(range));
  return Y3D_OK;
}
