// Least form until music streams are built: no stream plays.
#include "game/world/mission.h"
#include "platform/ygraph_image.h"

void C_mission::UpdateStreamFades(int32_t) {}
void C_mission::UpdateLoopingStreams() {}
void C_mission::CheckCityMusic() {}
void C_mission::FindCityMusicFrames() { city_music_frames.clear(); }
void C_mission::DestroyAllStreams() {
  // A loaded save game gives the streams their images: they go with them.
  for (S_music_stream& s : music_streams) {
    if (!s.stream) continue;
    s.stream->Close();
    s.stream->Release();
    s.stream = nullptr;
  }
  music_streams.clear();
  stream_fades.clear();
  film_music.clear();
}
