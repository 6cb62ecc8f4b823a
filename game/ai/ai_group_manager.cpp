// Least form until the AI groups are built: the blob is an empty group count.
#include "game/ai/ai_group_manager.h"

#include <algorithm>

#include "game/ai/enemy.h"
#include "platform/bytes.h"

S_ai_group* C_ai_group_manager::FindGroup(int32_t id) {
  for (size_t i = groups.size(); i-- > 0;)
    if (groups[i].id == id) return &groups[i];
  return nullptr;
}
int32_t C_ai_group_manager::NewGroup() {
  int32_t id = 0;
  for (const S_ai_group& g : groups) id = g.id > id ? g.id : id;
  groups.push_back({});
  groups.back().id = id + 1;
  return id + 1;
}
void S_ai_group::AddMember(C_actor* actor, int32_t) {
  if (!actor || std::find(members.begin(), members.end(), actor) != members.end()) return;
  members.push_back(actor);
  if (C_enemy* e = AsEnemy(actor)) e->state.group_id = id;
}
void S_ai_group::RemoveMember(C_actor* actor) { std::erase(members, actor); }
void S_ai_group::AddCar(C_actor* car, float) {
  if (car && std::find(cars.begin(), cars.end(), car) == cars.end()) cars.push_back(car);
}
void S_ai_group::PostOrder(C_actor*, C_actor*, float) { ++orders; }
void S_ai_group::Alarm(C_actor*, C_actor* about, float value) {
  last_alarm_about = about;
  last_alarm_value = value;
  ++alarms;
}

void C_ai_group_manager::ForgetActor(C_actor* actor) {
  for (S_ai_group& g : groups) {
    if (g.last_alarm_about == actor) g.last_alarm_about = nullptr;
    std::erase(g.members, actor);
    std::erase(g.cars, actor);
  }
}
void C_ai_group_manager::GameInit() {}
void C_ai_group_manager::GameDone() {
  groups.clear();
  release_list.clear();
}
int32_t C_ai_group_manager::GetSaveSize() const { return 4; }
bool C_ai_group_manager::SaveToBuffer(ByteWriter& out) const {
  out.U32(0);
  return true;
}
bool C_ai_group_manager::LoadFromBuffer(ByteReader& in) {
  in.U32();
  return in.Ok();
}
void C_ai_group_manager::Release(C_actor* actor) { release_list.push_back(actor); }
void C_ai_group_manager::Update() { release_list.clear(); }
