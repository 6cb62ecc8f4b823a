// The mission-change request that the script's "CHANGE_MISSION" writes and
// the frame loop reads. The frame loop itself comes with the application shell.
#include "game/framework/frame_loop.h"

#include <cstring>

bool g_mission_change = false;
char g_next_mission[kMissionNameSize] = {};
char g_entry_frame_name[kMissionNameSize] = {};
C_actor* g_player_car = nullptr;
C_actor* g_player = nullptr;
S_vector g_carried_pos{0.0f, 0.0f, 0.0f};
S_vector g_carried_dir{0.0f, 0.0f, 1.0f};
S_vector g_carried_up{0.0f, 1.0f, 0.0f};
float g_carried_speed = 0.0f;

namespace {

// Cut to 31 characters: the request's names have a fixed size.
void CopyName(char (&out)[kMissionNameSize], const char* name) {
  size_t n = name ? strnlen(name, kMissionNameSize - 1) : 0;
  if (n) std::memcpy(out, name, n);
  out[n] = '\0';
}

}  // namespace

std::string MissionTreePath(const char* mission) {
  return std::string("missions\\") + (mission ? mission : "") + "\\tree.klz";
}

void SetNextMission(const char* name) { CopyName(g_next_mission, name); }
void SetEntryFrameName(const char* name) { CopyName(g_entry_frame_name, name); }
