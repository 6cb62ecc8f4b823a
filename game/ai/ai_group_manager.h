// AI groups: enemies that belong together pass alarms to each other a second
// late, ask whether a fellow member sees an actor, and keep the group's cars
// with a value each. The mission holds the manager (C_mission::ai_groups);
// ids start at 1 and are never reused, 0 means no group.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_car;
struct S_ai_car_crew;

// Member modes: 1 raises no alarms; 2 neither hears alarms nor asks for contacts.
inline constexpr int32_t kGroupMemberNoAlarms = 1;
inline constexpr int32_t kGroupMemberDeaf = 2;
// An alarm reaches the other members this long after it is raised.
inline constexpr uint32_t kGroupAlarmDelayMs = 1000;
// Released actors are switched off beyond this squared distance from the camera (150 m).
inline constexpr float kGroupReleaseDistance2 = 22500.0f;

struct S_ai_group_member {
  C_actor* actor = nullptr;  // an enemy
  int32_t mode = 0;
};

// An alarm waiting for its time (20 bytes in the original layout; not saved).
struct S_ai_group_alarm {
  int32_t kind = 1;  // 1: alarm
  uint32_t due = 0;  // mission ms
  float value = 0.0f;
  C_actor* reporter = nullptr;
  C_actor* source = nullptr;
};

struct S_ai_group {
  int32_t id = 0;
  int32_t words[3] = {};  // kept with the group in saves
  std::vector<S_ai_group_member> members;
  std::vector<C_actor*> alarmed;  // sources the group already spread
  std::vector<S_ai_group_alarm> pending;
  std::vector<C_actor*> cars;     // car actors
  std::vector<float> car_values;  // one per car

  // A new member drops the alarms still pending; the actor's group id
  // becomes the group's. An actor already a member is left alone.
  void AddMember(C_actor* actor, int32_t mode);
  // Every entry of the actor; its group id stays.
  void RemoveMember(C_actor* actor);
  // Only a member that may raise alarms is heard; the alarm falls due in 1 s.
  void Alarm(C_actor* reporter, C_actor* source, float value);
  // A script's order about the target: it reaches the group as an alarm, due
  // in 1 s.
  void PostOrder(C_actor* enemy, C_actor* target, float value) { Alarm(enemy, target, value); }
  // Due alarms about a source not yet known reach every other member that
  // hears alarms as AI event 1; the rest are dropped.
  void UpdateAlarms(uint32_t now);
  // The first member (the reporter included) that sees the actor gives its
  // position; the reporter gets it as a contact (AI event 11). False when
  // none sees it or the reporter may not ask.
  bool ReportContact(C_actor* reporter, C_actor* actor);
  bool IsAlarmTarget(const C_actor* actor) const;
  bool CanRaiseAlarm(const C_actor* actor) const;
  // 1.0 for a car the group does not hold.
  float GetCarValue(const C_actor* car) const;
  void AddCar(C_actor* car, float value);
  // The car a crew of this group's leader takes: a free car of the group,
  // else the nearest free car around within 50 m (null: none).
  C_car* FindCar(const S_ai_car_crew& crew) const;

private:
  const S_ai_group_member* FindMember(const C_actor* actor) const;
};

class C_ai_group_manager {
public:
  // counter + 1: the id of a new empty group.
  int32_t NewGroup();
  S_ai_group* FindGroup(int32_t id);
  // False for id 0 and for an id no group has.
  bool GroupHasCars(int32_t id);
  // The actor is switched off once the camera is more than 150 m away.
  void AddToRelease(C_actor* actor);
  // Every reference to the actor goes; a group left without members goes too.
  void ForgetActor(C_actor* actor);
  void GameInit();
  void GameDone();
  // Once a frame: the controls' unlock, the alarms, the release list.
  void Update();
  // The save blob: counter, groups (members, alarmed sources, cars by frame
  // name), release list. Load starts from GameDone; names that no longer
  // resolve are dropped; a damaged blob loads nothing and answers false.
  int32_t GetSaveSize() const;
  bool Save(ByteWriter& out) const;
  bool Load(ByteReader& in);

  uint32_t controls_unlock_time = 0xFFFFFFFFu;  // mission ms; -1: none
  int32_t id_counter = 0;
  std::vector<S_ai_group> groups;
  std::vector<C_actor*> release_list;
};
