// Music streams and city music: the media objects that play the scripts'
// music and the music of the zone the camera is in, their volume fades and
// their looping. The engine volume of a stream is always the profile's music
// volume times the stream's own volume.
#include <cstring>
#include <string>

#include "game/framework/kstring.h"
#include "game/framework/profile.h"
#include "game/shell/game_setup.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/debug_print.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"

namespace {

constexpr char kCityMusicPrefix[] = "city_music_";
// Has to equal the length of the prefix above, without its closing zero.
constexpr size_t kCityMusicPrefixChars = 11;
constexpr int32_t kCityMusicFadeMs = 5000;
constexpr float kCityMusicVolume = 0.5f;

// Read afresh on each call, so a change of the option takes effect the next time a volume is set.
float StreamMusicVolume() { return g_profile.Options().music_volume; }

// Every zone frame named "city_music_" and a two-character code.
int32_t CollectCityMusicFrame(Y3D_frame* frame, void* context) {
  auto* frames = static_cast<std::vector<Y3D_volume*>*>(context);
  if (frame->GetType() != Y3DFRAME_VOLUME) return 0;
  const char* name = frame->GetName();
  // At least 13 characters are needed, which also keeps the reads of the 11-character prefix and
  // the two-character code inside the name.
  if (std::strlen(name) < kCityMusicPrefixChars + 2) return 0;
  if (!EqualNoCase(std::string(name, kCityMusicPrefixChars).c_str(), kCityMusicPrefix)) return 0;
  frames->push_back(static_cast<Y3D_volume*>(frame));
  return 0;
}

}  // namespace

// The pointer goes into the music_streams vector: CreateStream() may move the records and
// DestroyStream() shuffles them, so look it up again after either. An unknown id, such as -1,
// gives null.
S_music_stream* C_mission::FindStreamRecord(int32_t id) {
  for (size_t i = music_streams.size(); i-- > 0;)
    if (music_streams[i].id == id) return &music_streams[i];
  return nullptr;
}

// Returns -1 when sound is off or no image can be made, and then adds no record. The record owns
// the image, which is released when the stream is destroyed.
int32_t C_mission::CreateStream(uint32_t stream_flags) {
  if (g_setup.no_sound) return -1;
  YGraph* graph = GetYGraph();
  YGraph_image* image = graph ? graph->CreateImage() : nullptr;
  if (!image) return -1;
  S_music_stream s;
  s.stream = image;
  s.id = next_stream_id++;
  s.flags = stream_flags;
  s.volume = 1.0f;
  image->SetVolume(StreamMusicVolume() * 1.0f);
  music_streams.push_back(std::move(s));
  return music_streams.back().id;
}

// True means that the record exists and has taken the name, not that the music could be opened.
bool C_mission::OpenStream(const char* file, int32_t id) {
  if (!file) return false;
  // The same music is never held twice: the other holder goes.
  for (size_t i = music_streams.size(); i-- > 0;) {
    if (music_streams[i].id != id && EqualNoCase(music_streams[i].file_name.c_str(), file)) {
      DestroyStream(music_streams[i].id);
      break;
    }
  }
  // Looked up only now, because DestroyStream() above moves the last record into the gap and would
  // leave an earlier pointer on the wrong one.
  S_music_stream* s = FindStreamRecord(id);
  if (!s) return false;
  s->file_name = file;
  if (!s->stream) return true;
  if (s->stream->Open(file, 0) == static_cast<int32_t>(0x80000001u)) {
    // An ".ogg" that is not there may be there as ".mp3"; the record keeps
    // the name it was given.
    std::string other = file;
    if (const size_t ogg = other.find(".ogg"); ogg != std::string::npos) {
      // The dot is kept and the three letters after it are replaced: "a.ogg" becomes "a.mp3".
      other.replace(ogg + 1, 3, "mp3");
      s->stream->Open(other.c_str(), 0);
    }
  }
  return true;
}

// A fade still listed for this id is left alone; UpdateStreamFades() copes with a missing record
// and drops the fade when its time is up.
void C_mission::DestroyStream(int32_t id) {
  for (size_t i = music_streams.size(); i-- > 0;) {
    if (music_streams[i].id != id) continue;
    S_music_stream& s = music_streams[i];
    if (s.stream) {
      s.stream->Stop();
      s.stream->Close();
      s.stream->Release();
      s.stream = nullptr;
    }
    s = std::move(music_streams.back());
    music_streams.pop_back();
    return;
  }
}

// The fades go together with the streams, so none is left running for an id that no longer exists.
void C_mission::DestroyAllStreams() {
  for (size_t i = music_streams.size(); i-- > 0;) {
    S_music_stream& s = music_streams[i];
    s.file_name.clear();
    if (!s.stream) continue;
    s.stream->Close();
    s.stream->Release();
    s.stream = nullptr;
  }
  music_streams.clear();
  stream_fades.clear();
  film_music.clear();
}

// The image still belongs to the record, so the caller must not release it.
YGraph_image* C_mission::FindStream(int32_t id) {
  S_music_stream* s = FindStreamRecord(id);
  return s ? s->stream : nullptr;
}

// Changes the record only. The engine hears of it at the next ApplyMusicVolume().
void C_mission::SetStreamVolume(int32_t id, float volume) {
  if (S_music_stream* s = FindStreamRecord(id)) s->volume = volume;
}

void C_mission::SetStreamLoop(int32_t id, bool loop) {
  S_music_stream* s = FindStreamRecord(id);
  if (!s) return;
  if (loop)
    s->flags |= kStreamLoop;
  else
    s->flags &= ~kStreamLoop;
}

// Brings streams in line with a changed profile volume without altering their own volumes.
void C_mission::ApplyMusicVolume() {
  const float music_volume = StreamMusicVolume();
  for (S_music_stream& s : music_streams)
    if (s.stream) s.stream->SetVolume(music_volume * s.volume);
}

// Only playing streams are touched. When the music volume is below 0.1 they stop at once instead
// of fading.
void C_mission::FadeOutAllStreams(int32_t duration_ms) {
  const float music_volume = StreamMusicVolume();
  for (S_music_stream& s : music_streams) {
    if (!s.stream || s.stream->GetState() != kMediaPlaying) continue;
    if (music_volume < 0.1f)
      s.stream->Stop();
    else
      FadeStream(s.id, s.volume, 0.0f, duration_ms);
  }
}

// A stream has at most one fade: a new one replaces the old and starts from the given volume, not
// from where the old one had got to. A duration below 1 does nothing and leaves a running fade in
// place.
void C_mission::FadeStream(int32_t id, float start, float end, int32_t duration_ms) {
  if (duration_ms < 1) return;
  // The fade clock counts in 16 bits.
  if (duration_ms > 32767) duration_ms = 32767;
  for (size_t i = stream_fades.size(); i-- > 0;) {
    if (stream_fades[i].id != id) continue;
    stream_fades[i] = stream_fades.back();
    stream_fades.pop_back();
    break;
  }
  YGraph_image* image = FindStream(id);
  if (!image) return;
  image->SetVolume(StreamMusicVolume() * start);
  S_stream_fade fade;
  fade.id = id;
  fade.start = start;
  fade.end = end;
  fade.elapsed = 0;
  fade.duration = static_cast<int16_t>(duration_ms);
  stream_fades.push_back(fade);
}

// A fade from 0 to 0.5 over 5000 ms stands at 0.125 after 1250 ms; with a music volume of 0.8 the
// engine gets 0.1. The stream's own volume follows along, so ApplyMusicVolume() and a later fade
// start from the right value.
void C_mission::UpdateStreamFades(int32_t dt_ms) {
  const float music_volume = StreamMusicVolume();
  for (size_t i = 0; i < stream_fades.size();) {
    S_stream_fade& f = stream_fades[i];
    // The clock counts in 16 bits; it stops at its top so that a long frame
    // cannot wrap it below the duration.
    const int32_t elapsed = static_cast<int32_t>(f.elapsed) + dt_ms;
    f.elapsed = static_cast<int16_t>(elapsed > 32767 ? 32767 : (elapsed < 0 ? 0 : elapsed));
    S_music_stream* s = FindStreamRecord(f.id);
    if (f.elapsed < f.duration) {
      if (s && s->stream) {
        const float v = f.start + (f.end - f.start) * static_cast<float>(f.elapsed) /
                                      static_cast<float>(f.duration);
        s->stream->SetVolume(music_volume * v);
        s->volume = v;
      }
      ++i;
      continue;
    }
    if (s && s->stream) {
      // A fade down to silence stops the stream, while one that rises or stays level does not. The
      // record's volume is left as it was at the last step.
      if (f.end < 0.005f && f.end < f.start) {
        s->stream->Stop();
        // The city stream being faded out has no further use, so it is destroyed and its id
        // cleared. The pointer s is invalid from here on.
        if (f.id == previous_city_stream) {
          DestroyStream(f.id);
          previous_city_stream = -1;
        }
      } else {
        s->volume = f.end;
        s->stream->SetVolume(music_volume * f.end);
      }
    }
    // The last fade takes this place and i is not advanced, so the moved fade still gets its step
    // in this call.
    stream_fades[i] = stream_fades.back();
    stream_fades.pop_back();
  }
}

// Looping is done by polling: a stream that has ended is wound back and played again, so a pause
// lasts until the next call.
void C_mission::UpdateLoopingStreams() {
  for (size_t i = music_streams.size(); i-- > 0;) {
    S_music_stream& s = music_streams[i];
    if (!(s.flags & kStreamLoop) || !s.stream) continue;
    if (s.stream->GetState() == kMediaEnded) {
      s.stream->SetPosition(0);
      s.stream->Play();
    }
  }
}

void C_mission::FindCityMusicFrames() {
  city_music_frames.clear();
  Y3D_scene* scene = MissionScene(this);
  Y3D_sector* sector = scene ? scene->GetPrimarySector() : nullptr;
  if (sector) sector->EnumFrames(CollectCityMusicFrame, &city_music_frames, Y3DMASK_VOLUME);
}

// The current stream becomes the previous one and fades out over five seconds; an older one still
// fading is cut off. Forgetting the zone lets CheckCityMusic() start music again even if the
// camera has not left it.
void C_mission::StopCityMusic() {
  current_city_zone = nullptr;
  if (previous_city_stream >= 0) DestroyStream(previous_city_stream);
  previous_city_stream = current_city_stream;
  if (S_music_stream* s = FindStreamRecord(current_city_stream)) {
    // Without this, UpdateLoopingStreams() would start the music again if it ended during the
    // fade.
    s->flags &= ~kStreamLoop;
    FadeStream(current_city_stream, s->volume, 0.0f, kCityMusicFadeMs);
  }
  current_city_stream = -1;
}

// Switching on only stores the flag and starts no music.
void C_mission::SetCityMusic(bool off) {
  city_music_off = off ? 1 : 0;
  if (off) StopCityMusic();
}

// Music changes only when the camera enters a different zone. Outside all zones the last music
// plays on. Where zones overlap, the one latest in the list wins.
void C_mission::CheckCityMusic() {
  if (city_music_frames.empty()) return;
  // Script music has priority.
  for (const S_music_stream& s : music_streams)
    if (s.id != current_city_stream && s.id != previous_city_stream && s.stream &&
        s.stream->GetState() == kMediaPlaying)
      return;
  Y3D_scene* scene = MissionScene(this);
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  if (!camera) return;
  const S_vector point = camera->GetWorldPos();
  Y3D_volume* zone = nullptr;
  for (size_t i = city_music_frames.size(); i-- > 0;)
    if (city_music_frames[i]->IsInside(point)) {
      zone = city_music_frames[i];
      break;
    }
  if (!zone || zone == current_city_zone) return;
  // Noted before the stream is made, so a zone whose music fails to start is not tried again on
  // each call.
  current_city_zone = zone;
  const char* name = zone->GetName();
  std::string code;
  if (std::strlen(name) >= kCityMusicPrefixChars + 2) code.assign(name + kCityMusicPrefixChars, 2);
  const std::string path = "sounds\\music\\city_music_" + code + ".ogg";
  // Two zones with the same code share their music, which then carries on without a break.
  if (const S_music_stream* s = FindStreamRecord(current_city_stream); s && s->file_name == path)
    return;
  // At most two city streams exist, one coming in and one going out, so the older one has to go
  // before the current takes its place.
  if (previous_city_stream >= 0) DestroyStream(previous_city_stream);
  previous_city_stream = current_city_stream;
  if (FindStreamRecord(previous_city_stream)) {
    SetStreamLoop(previous_city_stream, false);
    FadeStream(previous_city_stream, kCityMusicVolume, 0.0f, kCityMusicFadeMs);
  }
  // The flag also keeps this stream out of save games. If creation fails the id is -1, and the
  // lookups below find nothing to play.
  current_city_stream = CreateStream(kStreamCityMusic);
  OpenStream(path.c_str(), current_city_stream);
  if (YGraph_image* image = FindStream(current_city_stream)) {
    image->Play();
    SetStreamLoop(current_city_stream, true);
    // Sets the volume to 0 at once, replacing the full volume CreateStream() gave the image.
    FadeStream(current_city_stream, 0.0f, kCityMusicVolume, kCityMusicFadeMs);
    dbgPrintf("C_mission::CheckCityMusic: zone %s, stream %d plays %s (%u ms)", name,
              current_city_stream, path.c_str(), image->GetLengthMs());
  }
}
