/*
 * Builds 16-bit PCM WAVE bytes in memory, and decodes sound files through libsndfile, which pulls
 * its bytes from a ByteSource by way of callbacks. Opening hands the source to a heap-allocated
 * state whose address is the callbacks' user pointer, so source, read position and decoder handle
 * live and die together. Read and Seek then work in frames, one sample per channel, and do nothing
 * without an open sound.
 */
#include "platform/sound_file.h"

#include <sndfile.h>

#include <algorithm>

#include "platform/bytes.h"

std::vector<uint8_t> WriteWavBytes(uint32_t sample_rate, uint16_t channels,
                                   const std::vector<int16_t>& samples) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  ByteWriter w;
  // The RIFF size leaves out its own 8-byte head: 4 for "WAVE", 24 for the "fmt " chunk and 8 for
  // the "data" head make 36. Two channels at 44100 Hz give a byte rate of 176400 and 4 bytes per
  // frame.
  w.Bytes("RIFF", 4);
  w.U32(36 + data_bytes);
  w.Bytes("WAVE", 4);
  w.Bytes("fmt ", 4);
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(channels);
  w.U32(sample_rate);
  w.U32(sample_rate * channels * 2);  // byte rate
  w.U16(static_cast<uint16_t>(channels * 2));
  w.U16(16);
  w.Bytes("data", 4);
  w.U32(data_bytes);
  for (int16_t s : samples) w.S16(s);
  return w.Take();
}

// libsndfile reads through these calls from the byte source.
struct SoundFileReader::S_state {
  std::unique_ptr<ByteSource> source;
  sf_count_t pos = 0;
  SNDFILE* file = nullptr;

  static sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<S_state*>(user)->source->Size());
  }
  static sf_count_t SeekTo(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<S_state*>(user);
    const auto size = static_cast<sf_count_t>(s->source->Size());
    sf_count_t to = whence == SEEK_SET   ? offset
                    : whence == SEEK_CUR ? s->pos + offset
                                         : size + offset;
    // Positions stay within the source, so ReadSome never starts outside it: in 100 bytes, a seek
    // to 120 lands on 100.
    s->pos = std::clamp<sf_count_t>(to, 0, size);
    return s->pos;
  }
  static sf_count_t ReadSome(void* out, sf_count_t count, void* user) {
    auto* s = static_cast<S_state*>(user);
    const auto size = static_cast<sf_count_t>(s->source->Size());
    const sf_count_t n = std::clamp<sf_count_t>(size - s->pos, 0, std::max<sf_count_t>(count, 0));
    // A failed read leaves pos where it was and looks like the end of the data to libsndfile.
    if (n == 0 || !s->source->ReadAt(static_cast<uint64_t>(s->pos), out, static_cast<size_t>(n)))
      return 0;
    s->pos += n;
    return n;
  }
  static sf_count_t WriteNone(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user) { return static_cast<S_state*>(user)->pos; }
};

SoundFileReader::SoundFileReader() = default;
SoundFileReader::~SoundFileReader() { Close(); }

bool SoundFileReader::Open(const std::string& game_name) {
  auto file = std::make_unique<ArchiveFileSource>();
  // A file that cannot be opened leaves the current sound open; OpenSource closes it before trying
  // the new one.
  if (!file->Open(game_name.c_str())) return false;
  return OpenSource(std::move(file));
}

bool SoundFileReader::OpenSource(std::unique_ptr<ByteSource> source) {
  Close();
  static SF_VIRTUAL_IO io = {S_state::Length, S_state::SeekTo, S_state::ReadSome,
                             S_state::WriteNone, S_state::Tell};
  auto state = std::make_unique<S_state>();
  state->source = std::move(source);
  SF_INFO info{};
  state->file = sf_open_virtual(&io, SFM_READ, &info, state.get());
  if (!state->file) return false;
  if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 ||
      info.samplerate > 192000 || info.frames < 0) {
    // The handle must be closed while state still exists, because libsndfile holds a pointer to
    // it.
    sf_close(state->file);
    return false;
  }
  channels_ = static_cast<uint32_t>(info.channels);
  rate_ = static_cast<uint32_t>(info.samplerate);
  frames_ = static_cast<uint64_t>(info.frames);
  state_ = std::move(state);
  return true;
}

void SoundFileReader::Close() {
  if (state_ && state_->file) sf_close(state_->file);
  state_.reset();
  channels_ = rate_ = 0;
  frames_ = 0;
}

size_t SoundFileReader::Read(int16_t* out, size_t frames) {
  if (!state_ || !out || frames == 0) return 0;
  const sf_count_t n = sf_readf_short(state_->file, out, static_cast<sf_count_t>(frames));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

bool SoundFileReader::Seek(uint64_t frame) {
  if (!state_) return false;
  // A frame past the end is cut to the end.
  return sf_seek(state_->file, static_cast<sf_count_t>(std::min(frame, frames_)), SEEK_SET) >= 0;
}
