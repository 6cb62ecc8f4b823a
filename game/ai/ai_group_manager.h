// AI groups: enemies that belong together. The running mission holds them
// (C_mission::ai_groups).
#pragma once

#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;
class C_actor;

struct S_ai_group {
  int32_t id = 0;
  std::vector<C_actor*> members;
  std::vector<C_actor*> cars;
  // A member tells the group of the actor with an alarm value. Least form
  // until the groups are built: the last alarm is kept.
  void Alarm(C_actor* from, C_actor* about, float value);
  C_actor* last_alarm_about = nullptr;
  float last_alarm_value = 0.0f;
  int32_t alarms = 0;
};

class C_ai_group_manager {
public:
  S_ai_group* FindGroup(int32_t id);
  // A member's contact of the target reaches the enemy as event 11. Least
  // form until the groups are built: counted.
  void ShareContact(S_ai_group* group, C_actor* enemy, C_actor* target);
  int32_t contacts_shared = 0;
  void ForgetActor(C_actor* actor);
  void GameInit();
  void GameDone();
  // Size of the group blob; never 0.
  int32_t GetSaveSize() const;
  bool SaveToBuffer(ByteWriter& out) const;
  bool LoadFromBuffer(ByteReader& in);
  // Appends the actor to the release list that the group update processes.
  void Release(C_actor* actor);
  void Update();

  std::vector<S_ai_group> groups;
  std::vector<C_actor*> release_list;
};
