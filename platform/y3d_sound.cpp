/*
 * Opens sounds, keeps their play state and moves their positions on by elapsed milliseconds. A
 * sound enters a shared registry when constructed and leaves it when destroyed; AdvanceAll runs
 * over that registry. Play, Open and SetPosition change only the sound's own state, which
 * SyncVoice later carries to the output.
 */
#include "platform/y3d_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_source.h"
#include "platform/media_file.h"

namespace {

std::vector<Y3D_sound*>& SoundRegistry() {
  // Never destroyed: objects released while the program's statics go (a
  // world not shut down before exit) still find it.
  static auto* sounds = new std::vector<Y3D_sound*>;
  return *sounds;
}

}  // namespace

Y3D_sound::Y3D_sound() : Y3D_frame(Y3DFRAME_SOUND) {
  flags &= ~Y3DFF_ON;  // a new sound is silent until switched on
  SoundRegistry().push_back(this);
}

Y3D_sound::~Y3D_sound() {
  DropVoice();
  auto& reg = SoundRegistry();
  reg.erase(std::remove(reg.begin(), reg.end(), this), reg.end());
}

Y3DRESULT Y3D_sound::Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                          void* context) {
  // Reset before the file is tried, so a failed Open also leaves the sound stopped at the start.
  playing_ = false;
  position_ms_ = 0;
  S_media_info info;
  ArchiveFileSource file;
  Y3DRESULT r =
      file_name && file.Open(file_name) ? ReadMediaInfo(file, file_name, info) : Y3DERR_NOFILE;
  if (Y3D_FAILED(r)) {
    file_name_.clear();
    length_ms_ = 0;
    if (callback && (open_flags & Y3DOPEN_REPORT)) {
      std::string msg = std::string("Failed to open sound: ") + (file_name ? file_name : "");
      // The text belongs to msg, so the pointer is good only until the callback returns.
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
    // A sound of zero length never starts, which also keeps the modulo in Advance from dividing by
    // zero.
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
  // Summed in 64 bits so that a large position and step cannot wrap.
  uint64_t p = uint64_t(position_ms_) + uint32_t(dt_ms);
  if (p < length_ms_) {
    position_ms_ = static_cast<uint32_t>(p);
  } else if (loop) {
    // The overshoot carries over: at 900 of 1000 ms, a step of 250 lands on 150.
    position_ms_ = static_cast<uint32_t>(p % length_ms_);
  } else {
    playing_ = false;
    position_ms_ = 0;
  }
}

// All positions move before any voice is matched to them. Neither pass may create or destroy a
// sound, as that would change the vector being walked.
void Y3D_sound::AdvanceAll(int32_t dt_ms) {
  for (Y3D_sound* s : SoundRegistry()) s->Advance(dt_ms);
  for (Y3D_sound* s : SoundRegistry()) s->SyncVoice();
}

Y3DRESULT Y3D_sound::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_SOUND) return Y3DERR_INVALIDPARAM;
  const auto* s = static_cast<const Y3D_sound*>(source);
  file_name_ = s->file_name_;
  open_flags_ = s->open_flags_;
  length_ms_ = s->length_ms_;
  // A copy starts stopped and rewound. The voice members are not copied, so two sounds never share
  // a voice.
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
