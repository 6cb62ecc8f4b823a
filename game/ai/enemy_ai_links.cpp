// Least form until the perception memory, the senses, the skills and the
// tactics are built: what the events and the queue ask of them. The memory
// keeps the last code it heard; nothing is perceived; every relation weighs
// 1.0; contacts are let go.
#include "game/ai/enemy.h"

void C_enemy::MemoryOnEvent(C_actor* source, int32_t code, const S_ai_event_data&) {
  if (!source || source == this) return;
  state.last_event = code;
  ++state.events_taken;
}

int32_t C_enemy::MemoryRelation(const C_actor*) const { return -1; }
float C_enemy::RelationWeight(const C_actor*) const { return 1.0f; }
bool C_enemy::Perceives(const C_actor*) const { return false; }
void C_enemy::AddContact(std::unique_ptr<S_ai_contact>, uint32_t) {}
float C_enemy::TacticBias(int32_t) const { return 0.0f; }
float C_enemy::SightSkill() const { return 1.0f; }
void C_enemy::StartHunting(C_actor*, int32_t, int32_t, int32_t, int32_t) {}
