// Least form until music streams are built: no stream plays.
#include "game/world/mission.h"

void C_mission::UpdateStreamFades(int32_t) {}
void C_mission::UpdateLoopingStreams() {}
void C_mission::CheckCityMusic() {}
void C_mission::FindCityMusicFrames() { city_music_frames.clear(); }
void C_mission::DestroyAllStreams() {
  music_streams.clear();
  stream_fades.clear();
  film_music.clear();
}
