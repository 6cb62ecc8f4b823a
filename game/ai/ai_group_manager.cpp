// Least form until the AI groups are built: the blob is an empty group count.
#include "game/ai/ai_group_manager.h"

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
  for (S_ai_group& g : groups)
    if (g.last_alarm_about == actor) g.last_alarm_about = nullptr;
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

void C_ai_group_manager::ShareContact(S_ai_group* group, C_actor*, C_actor*) {
  if (group) ++contacts_shared;
}
