// The sound output over OpenAL Soft: one source per voice, buffers decoded
// once per file and shared, music streamed through a queue of small buffers.
#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/debug_print.h"
#include "platform/sound_file.h"
#include "platform/sound_output.h"

namespace {

// Sounds longer than this are cut (a sound frame is an effect, not music).
constexpr uint64_t kMaxSoundSeconds = 120;
// At 44100 Hz a buffer of 8192 frames lasts about 0.19 s and four last about 0.74 s. Service has
// to come round more often than that or the music runs dry.
constexpr int kStreamBuffers = 4;
constexpr size_t kStreamBufferFrames = 8192;

// Our engine is left-handed; OpenAL's world is right-handed.
void Put(ALuint source, ALenum what, const S_vector& v) {
  alSource3f(source, what, v.x, v.y, -v.z);
}

ALenum Format(uint32_t channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// Decoded samples as OpenAL takes them: one or two channels.
std::vector<int16_t> Fold(const std::vector<int16_t>& in, uint32_t channels, size_t frames,
                          uint32_t& out_channels) {
  // Mono stays mono because OpenAL places only mono buffers in space; stereo is played without a
  // position.
  out_channels = channels == 1 ? 1 : 2;
  // Cut to the frames really read, since the vector was sized for the frames asked for.
  if (channels <= 2) return std::vector<int16_t>(in.begin(), in.begin() + frames * channels);
  std::vector<int16_t> out(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    // Channels past the second are dropped, not mixed in: with six channels, frame 2 takes samples
    // 12 and 13.
    out[f * 2] = in[f * channels];
    out[f * 2 + 1] = in[f * channels + 1];
  }
  return out;
}

// Owns the device, the context and every OpenAL object made through them. Open has to succeed
// before the other calls are of use. Voices and streams draw their ids from one counter that
// starts at 1, so 0 can mean failure, and calls with an unknown id do nothing. Voices share the
// decoded buffers in buffers_, while each stream owns its source and its four buffers and depends
// on regular calls to Service.
class OpenAlOutput final : public SoundOutput {
public:
  ~OpenAlOutput() override {
    // Sources go before the buffers, because OpenAL refuses to delete a buffer that a source still
    // uses, and both go while the context is still current.
    for (auto& [id, stream] : streams_) DropStream(stream);
    for (auto& [id, voice] : voices_) alDeleteSources(1, &voice.source);
    for (auto& [name, buffer] : buffers_)
      if (buffer) alDeleteBuffers(1, &buffer);
    if (context_) {
      // The context must not be current when it is destroyed, and the device can close only once
      // its context is gone.
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
  }

  bool Open(std::string& why) override {
    // The audio libraries report every back end they try on standard error;
    // the caller says in one line what came of it.
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    // Redirected only when the old descriptor was saved, since it could not be put back otherwise.
    // Descriptor 2 belongs to the whole process, so whatever other threads print meanwhile is lost
    // as well.
    if (saved >= 0 && null >= 0) dup2(null, 2);
    device_ = alcOpenDevice(nullptr);
    // Put back before the first return, so a failed open does not leave standard error silent.
    if (saved >= 0) {
      dup2(saved, 2);
      close(saved);
    }
    if (null >= 0) close(null);
    if (!device_) {
      why = "no audio device";
      return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
      why = "the audio device gives no OpenAL context";
      return false;
    }
    // Gain falls in a straight line from the reference distance to the maximum distance;
    // UpdateVoice sets both for each source.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    return true;
  }

  void SetMasterVolume(float volume) override {
    alListenerf(AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
  }

  void SetListener(const S_vector& pos, const S_vector& forward, const S_vector& up) override {
    alListener3f(AL_POSITION, pos.x, pos.y, -pos.z);
    // Forward first, then up, each with z negated as in Put.
    const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  uint32_t CreateVoice(const std::string& file_name) override {
    const ALuint buffer = Buffer(file_name);
    if (!buffer) return 0;
    S_voice voice;
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(buffer));
    voices_[next_id_] = voice;
    return next_id_++;
  }

  void UpdateVoice(uint32_t id, const S_voice_params& p) override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    const ALuint s = it->second.source;
    // A voice without a position sits at the origin relative to the listener, so distance and
    // direction do not change it.
    alSourcei(s, AL_SOURCE_RELATIVE, p.positional ? AL_FALSE : AL_TRUE);
    if (p.positional) {
      Put(s, AL_POSITION, p.pos);
      Put(s, AL_VELOCITY, p.velocity);
    } else {
      alSource3f(s, AL_POSITION, 0, 0, 0);
      alSource3f(s, AL_VELOCITY, 0, 0, 0);
    }
    // Checked for finiteness first, because clamp passes a NaN through. A bad volume turns to
    // silence and a bad pitch to normal speed.
    alSourcef(s, AL_GAIN, std::isfinite(p.volume) ? std::clamp(p.volume, 0.0f, 1.0f) : 0.0f);
    alSourcef(s, AL_PITCH, std::isfinite(p.pitch) ? std::clamp(p.pitch, 0.1f, 4.0f) : 1.0f);
    alSourcei(s, AL_LOOPING, p.looping ? AL_TRUE : AL_FALSE);
    const float near_range = std::max(p.near_range, 0.01f);
    alSourcef(s, AL_REFERENCE_DISTANCE, near_range);
    // A far range below the near one is lifted to it. With near 10 and far 50, a source at 30
    // plays at gain 1 - 20 / 40 = 0.5.
    alSourcef(s, AL_MAX_DISTANCE, std::max(p.far_range, near_range));
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    if (p.cone) {
      Put(s, AL_DIRECTION, p.dir);
      // The angles come in radians and OpenAL wants degrees: 1.5708 becomes 90.
      alSourcef(s, AL_CONE_INNER_ANGLE, p.cone_inner * 57.29578f);
      alSourcef(s, AL_CONE_OUTER_ANGLE, p.cone_outer * 57.29578f);
    } else {
      // A zero direction makes the source sound equally in all directions, which also undoes an
      // earlier cone.
      alSource3f(s, AL_DIRECTION, 0, 0, 0);
    }
  }

  void StartVoice(uint32_t id, uint32_t position_ms) override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    // Set before playing, so the sound starts at the offset: 1500 ms becomes 1.5 s.
    alSourcef(it->second.source, AL_SEC_OFFSET, static_cast<float>(position_ms) / 1000.0f);
    alSourcePlay(it->second.source);
    // Reading the error also clears it; left standing, it would make the next CreateVoice or
    // OpenStream fail its own check.
    alGetError();  // an offset past a short buffer is no fault
  }

  void StopVoice(uint32_t id) override {
    auto it = voices_.find(id);
    if (it != voices_.end()) alSourceStop(it->second.source);
  }

  void DestroyVoice(uint32_t id) override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    alSourceStop(it->second.source);
    // Only the source goes. The buffer stays in buffers_ for the next voice of the same file.
    alDeleteSources(1, &it->second.source);
    voices_.erase(it);
  }

  uint32_t OpenStream(const std::string& file_name) override {
    S_stream stream;
    stream.reader = std::make_unique<SoundFileReader>();
    if (!stream.reader->Open(file_name)) return 0;
    alGenSources(1, &stream.source);
    alGenBuffers(kStreamBuffers, stream.buffers);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Relative to the listener at the origin, so the music follows the listener about.
    alSourcei(stream.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(stream.source, AL_POSITION, 0, 0, 0);
    streams_[next_id_] = std::move(stream);
    return next_id_++;
  }

  void PlayStream(uint32_t id, uint64_t position_us) override {
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    S_stream& s = it->second;
    // The buffer of a source can be changed only while it is not playing or paused, so the stop
    // comes first. Emptying the queue then frees all four buffers for new data.
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);  // unqueues everything
    // Microseconds to frames: 1500000 at 44100 Hz is frame 66150.
    s.reader->Seek(position_us * s.reader->SampleRate() / 1000000);
    s.ended = false;
    // A short file may fill fewer than four buffers. The flag ended stays false here; Service sets
    // it when its own Fill finds nothing more.
    for (ALuint buffer : s.buffers)
      if (!Fill(s, buffer)) break;
    alSourcePlay(s.source);
    s.playing = true;
  }

  void PauseStream(uint32_t id) override {
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    alSourcePause(it->second.source);
    // Without this, Service would see a source that is not playing but has buffers queued, and
    // start it again.
    it->second.playing = false;
  }

  void SetStreamVolume(uint32_t id, float volume) override {
    auto it = streams_.find(id);
    if (it != streams_.end())
      alSourcef(it->second.source, AL_GAIN,
                std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f);
  }

  void CloseStream(uint32_t id) override {
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    DropStream(it->second);
    streams_.erase(it);
  }

  void Service() override {
    for (auto& [id, s] : streams_) {
      if (!s.playing) continue;
      ALint done = 0;
      alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &done);
      // Each played buffer is taken off the front of the queue, refilled and queued again at the
      // back. After the file's end it is only taken off, so the queue shrinks to nothing.
      while (done-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s.source, 1, &buffer);
        if (!s.ended && !Fill(s, buffer)) s.ended = true;
      }
      ALint state = 0, queued = 0;
      alGetSourcei(s.source, AL_SOURCE_STATE, &state);
      alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
      // OpenAL stops a source whose queue runs out, and new buffers do not restart it. A finished
      // stream has nothing queued and stays stopped.
      if (state != AL_PLAYING && queued > 0) alSourcePlay(s.source);  // ran dry: go on
    }
  }

private:
  struct S_voice {
    ALuint source = 0;
  };
  // The flag playing records what the caller asked for, not the state of the source; ended means
  // the reader has no more frames.
  struct S_stream {
    std::unique_ptr<SoundFileReader> reader;
    ALuint source = 0;
    ALuint buffers[kStreamBuffers] = {};
    bool playing = false, ended = false;
  };

  // Decodes a file once; 0 for a file that does not decode.
  ALuint Buffer(const std::string& file_name) {
    // A failed file is remembered as 0, so it is not opened again and the message appears once.
    auto found = buffers_.find(file_name);
    if (found != buffers_.end()) return found->second;
    // A reference into the map, so the assignments below, failures included, are what later calls
    // find.
    ALuint& buffer = buffers_[file_name];
    SoundFileReader reader;
    if (!reader.Open(file_name)) {
      dbgPrintf("YSnd: %s is no sound that decodes; it stays silent", file_name.c_str());
      return buffer = 0;
    }
    // At 44100 Hz the cut comes at 5292000 frames, which also bounds the memory taken below.
    const uint64_t frames =
        std::min<uint64_t>(reader.Frames(), kMaxSoundSeconds * reader.SampleRate());
    std::vector<int16_t> samples(static_cast<size_t>(frames) * reader.Channels());
    const size_t got = reader.Read(samples.data(), static_cast<size_t>(frames));
    uint32_t channels = 0;
    const std::vector<int16_t> pcm = Fold(samples, reader.Channels(), got, channels);
    if (pcm.empty()) return buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, Format(channels), pcm.data(), static_cast<ALsizei>(pcm.size() * 2),
                 static_cast<ALsizei>(reader.SampleRate()));
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      buffer = 0;
    }
    return buffer;
  }

  // Fills one buffer from the stream and queues it; false at the file's end.
  bool Fill(S_stream& s, ALuint buffer) {
    const uint32_t channels = s.reader->Channels();
    std::vector<int16_t> samples(kStreamBufferFrames * channels);
    const size_t got = s.reader->Read(samples.data(), kStreamBufferFrames);
    // The buffer is left out of the queue, and the callers take the false as the end of the file.
    if (got == 0) return false;
    uint32_t out_channels = 0;
    const std::vector<int16_t> pcm = Fold(samples, channels, got, out_channels);
    // A buffer's data can be replaced only while no source has it queued; PlayStream empties the
    // queue first and Service unqueues the buffer.
    alBufferData(buffer, Format(out_channels), pcm.data(), static_cast<ALsizei>(pcm.size() * 2),
                 static_cast<ALsizei>(s.reader->SampleRate()));
    alSourceQueueBuffers(s.source, 1, &buffer);
    return true;
  }

  void DropStream(S_stream& s) {
    // Stop, detach, delete the source, then its buffers: a buffer still queued could not be
    // deleted.
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alDeleteSources(1, &s.source);
    alDeleteBuffers(kStreamBuffers, s.buffers);
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::map<std::string, ALuint> buffers_;
  std::map<uint32_t, S_voice> voices_;
  std::map<uint32_t, S_stream> streams_;
  uint32_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<SoundOutput> CreateOpenAlOutput() { return std::make_unique<OpenAlOutput>(); }
