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

S_ai_group* C_ai_group_manager::NewGroup() {
  int32_t id = 0;
  for (const S_ai_group& g : groups) id = std::max(id, g.id);
  groups.push_back(S_ai_group{});
  groups.back().id = id + 1;
  return &groups.back();
}

void S_ai_group::AddMember(C_actor* member, int32_t) {
  if (!member || std::find(members.begin(), members.end(), member) != members.end()) return;
  members.push_back(member);
  if (C_enemy* e = AsEnemy(member)) e->state.group_id = id;
}
