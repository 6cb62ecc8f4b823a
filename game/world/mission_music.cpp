// Least form until music streams are built: no stream plays; the streams a
// loaded save game recreated are released with the mission.
#include "game/world/mission.h"
#include "platform/ygraph_image.h"

void C_mission::UpdateStreamFades(int32_t) {}
void C_mission::UpdateLoopingStreams() {}
void C_mission::CheckCityMusic() {}
void C_mission::FindCityMusicFrames() { city_music_frames.clear(); }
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
