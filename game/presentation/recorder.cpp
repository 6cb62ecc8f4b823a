// Least form until the recorder is built: actors register and unregister;
// nothing is recorded or played.
#include "game/presentation/recorder.h"

#include <algorithm>

#include "game/framework/actor.h"

C_recorder g_recorder;

C_recorder::C_recorder() = default;
C_recorder::~C_recorder() = default;

void C_recorder::SetMode(uint32_t new_mode) { mode = new_mode; }

S_rec_track* C_recorder::CreateTrack(uint32_t size1, uint32_t size2, uint32_t size3, int32_t) {
  // An entry larger than a fresh block's room would be written past the block.
  if (!RecEntrySizeFits(size1) || (size2 && !RecEntrySizeFits(size2)) ||
      (size3 && !RecEntrySizeFits(size3)))
    return nullptr;
  S_rec_track* track = new S_rec_track;
  track->entry_size[1] = size1;
  track->entry_size[2] = size2;
  track->entry_size[3] = size3;
  return track;
}

C_actor* C_recorder::RegisterActor(C_actor* actor, uint32_t size1, uint32_t size2, uint32_t size3) {
  if (!actor) return nullptr;
  if (actor->rec_flags & kRecRegistered) return actor;
  S_rec_track* track = CreateTrack(size1, size2, size3, actor->type);
  if (!track) return nullptr;
  track->actor = actor;
  actor->track = track;
  actor->rec_flags |= kRecRegistered;
  play_list.push_back(actor);
  return actor;
}

void C_recorder::UnregisterActor(C_actor* actor, bool) {
  if (!actor) return;
  auto it = std::find(play_list.begin(), play_list.end(), actor);
  if (it != play_list.end()) play_list.erase(it);
  if (actor->rec_flags & kRecRegistered) {
    delete actor->track;
    actor->track = nullptr;
  }
  actor->rec_flags &= ~kRecRegistered;
}

void C_recorder::SetCameraPose(const S_vector& pos, const S_quat& rot) {
  camera_pos = pos;
  camera_rot = rot;
  camera_pose_pending = 1;
}

void C_recorder::AddTrackActor(const char*, C_actor*) {}
void C_recorder::ClearTrackActors() {}
void C_recorder::AdvanceTime(int32_t&) {}
void C_recorder::Tick(int32_t) {}
Y3D_anim_set* C_recorder::GetAnim(int32_t) { return nullptr; }
bool C_recorder::IsPlaying() const { return false; }
void C_recorder::LoadFull(const char*) {}
void C_recorder::LoadTracks(const char*) {}
void C_recorder::Skip() {}
void C_recorder::Unload() {}
