// What the events and the queue ask of the memory and the senses. Least form
// until the tactics and the hunts are built: every relation weighs 1.0 for the
// look-around, no tactic is favoured, and no hunt starts.
#include "game/ai/enemy.h"

// Passes an enemy's questions and events on to its memory, senses and traits, and turns points of
// another person's trail into contacts. Contacts handed in are repacked as trail samples before
// the senses store them.
void C_enemy::MemoryOnEvent(C_actor* source, int32_t code, const S_ai_event_data& data) {
  perception.memory.OnEvent(source, code, std::get_if<float>(&data));
}

int32_t C_enemy::MemoryRelation(const C_actor* actor) const {
  // An actor the memory does not know gives -1, which keeps it apart from kind 0.
  uint32_t kind = 0;
  return perception.memory.GetKind(actor, &kind) ? static_cast<int32_t>(kind) : -1;
}

float C_enemy::RelationWeight(const C_actor*) const { return 1.0f; }

bool C_enemy::Perceives(const C_actor* actor) {
  return perception.senses.IsSeen(actor) || perception.senses.IsHeard(actor, 0, true);
}

void C_enemy::AddContact(std::unique_ptr<S_ai_contact> contact, uint32_t time) {
  // A null contact is ignored.
  if (!contact) return;
  auto sample = std::make_unique<S_trail_sample>();
  sample->pos = contact->position;
  sample->dir = contact->direction;
  sample->time_ms = contact->time;
  sample->flags = contact->word;
  sample->human = contact->human;
  S_ai_contact_slot record = perception.senses.MakeContact(std::move(sample));
  // The sample keeps the time of the contact itself, while the record gets the caller's time.
  record.time = time;
  perception.senses.AddContact(std::move(record));
}

float C_enemy::TacticBias(int32_t) const { return 0.0f; }
float C_enemy::SightSkill() const { return perception.traits.GetSight(); }
void C_enemy::StartHunting(C_actor*, int32_t, int32_t, int32_t, int32_t) {}

std::unique_ptr<S_ai_contact> C_enemy::FindVisibleTrailPoint(C_actor* actor) {
  C_human* human = actor && (actor->type == kActorPlayer || actor->type == kActorEnemy)
                       ? static_cast<C_human*>(actor)
                       : nullptr;
  // Only the player and enemies are searched for a trail; other actors and null give no contact.
  if (!human) return nullptr;
  for (int32_t n = 0; n < kTrailSamples; ++n) {
    std::unique_ptr<S_trail_sample> sample = human->trail.GetRecent(n);
    if (!sample) break;
    // Samples hidden from the eye are skipped, so the first visible one, counting from index 0, is
    // returned; a missing sample ends the search.
    if (SightBlocked(state.eye_position, sample->pos, actor)) continue;
    auto contact = std::make_unique<S_ai_contact>();
    contact->position = sample->pos;
    contact->direction = sample->dir;
    contact->time = sample->time_ms;
    contact->human = human;
    return contact;
  }
  return nullptr;
}
