// The cut-scene player and actor track recorder, and the actor tracks it
// keeps (game/framework/rec_track.h: the blocks and the entry layout belong
// to the actor base).
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/rec_track.h"
#include "platform/math3d.h"

class C_actor;
class Y3D_anim_set;

enum : uint32_t { kRecorderOff = 0, kRecorderRecord = 1, kRecorderPlay = 2 };

class C_recorder {
public:
  C_recorder();
  ~C_recorder();
  C_recorder(const C_recorder&) = delete;
  C_recorder& operator=(const C_recorder&) = delete;

  void SetMode(uint32_t mode);
  uint32_t GetMode() const { return mode; }
  uint32_t GetPlayTime() const { return play_time; }
  // A new track with kind-1 entries of size1 and kinds 2 and 3 of size2 and
  // size3 (0: unused); none when a size cannot be recorded.
  S_rec_track* CreateTrack(uint32_t size1, uint32_t size2, uint32_t size3, int32_t actor_type);
  // Unless registered: a track for the actor, record flag 0x10, listed.
  // Returns the actor, or null when no track could be made.
  C_actor* RegisterActor(C_actor* actor, uint32_t size1, uint32_t size2, uint32_t size3);
  void UnregisterActor(C_actor* actor, bool free_track);
  void AddTrackActor(const char* name, C_actor* actor);
  void ClearTrackActors();
  void AdvanceTime(int32_t& dt_ms);
  void Tick(int32_t dt_ms);
  Y3D_anim_set* GetAnim(int32_t index);
  bool IsPlaying() const;
  void LoadFull(const char* path);
  void LoadTracks(const char* path);
  void Skip();
  void Unload();

  // A seeking actor's camera pose for the recorder to apply.
  void SetCameraPose(const S_vector& pos, const S_quat& rot);

  uint32_t mode = kRecorderOff;
  uint32_t clock = 0;
  uint32_t play_time = 0;
  std::vector<C_actor*> play_list;
  uint8_t camera_pose_pending = 0;
  S_vector camera_pos{0.0f, 0.0f, 0.0f};
  S_quat camera_rot{1.0f, 0.0f, 0.0f, 0.0f};
};

extern C_recorder g_recorder;
