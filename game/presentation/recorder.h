// The cut-scene player and actor track recorder, and the actor tracks it
// keeps (the entry layout inside the blocks belongs to the actor base).
#pragma once

#include <cstdint>
#include <vector>

class C_actor;
class Y3D_anim_set;

struct S_rec_track {
  uint8_t* current = nullptr;
  uint8_t* next = nullptr;
  uint8_t* last_anim_entry = nullptr;
  uint8_t* reserved = nullptr;
  uint8_t* last_data_entry = nullptr;
  int32_t end_time = -666;
  uint8_t* first_block = nullptr;
  uint8_t* current_block = nullptr;
  char name[36] = {};
  uint32_t entry_size[4] = {8, 0, 0, 0};
  uint32_t finished = 0;
  C_actor* actor = nullptr;
};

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

  uint32_t mode = kRecorderOff;
  uint32_t clock = 0;
  uint32_t play_time = 0;
  std::vector<C_actor*> play_list;
};

extern C_recorder g_recorder;
