// The three sense banks of an enemy and their ranking.
#include "game/ai/ai_senses.h"

#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

uint32_t C_ai_senses::Now() const {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetTime() : 0;
}

float C_ai_senses::Sight() const { return owner ? owner->GetSight() : 0.0f; }
float C_ai_senses::Hearing() const { return owner ? owner->GetHearing() : 0.0f; }

void C_ai_senses::Raise(C_actor* actor, int32_t code) const {
  if (owner) owner->OnEvent(actor, code);
}

void C_ai_senses::SetUp(C_enemy* new_owner) {
  Clear();
  owner = new_owner;
}

// Assigning a fresh contact slot also frees its sample. With lowest and lowest_slot at 0, the
// first newcomer of a bank goes to slot 0 if its value is above zero, and a contact goes there
// whatever its value.
void C_ai_senses::Clear() {
  for (S_ai_seen_slot& s : seen) s = S_ai_seen_slot{};
  for (S_ai_heard_slot& s : heard) s = S_ai_heard_slot{};
  for (S_ai_contact_slot& s : contact) s = S_ai_contact_slot{};
  for (int b = 0; b < 3; ++b) {
    lowest[b] = highest[b] = 0.0f;
    lowest_slot[b] = highest_slot[b] = 0;
  }
}

float C_ai_senses::Value(int32_t bank, int32_t i) const {
  switch (bank) {
    case kBankSeen: return seen[i].value;
    case kBankHeard: return heard[i].value;
    default: return contact[i].value;
  }
}

// Finds the next slot to replace after slot i was filled. Ties go to the higher index: with 0.6 in
// slot 0 and the rest at zero, slot 7 is next, then slot 6. The top only needs a comparison with
// the new value.
void C_ai_senses::RankInsert(int32_t bank, int32_t i) {
  lowest[bank] = 1.0f;
  for (int32_t j = 0; j < kSenseSlots; ++j) {
    if (Value(bank, j) <= lowest[bank]) {
      lowest[bank] = Value(bank, j);
      lowest_slot[bank] = static_cast<uint32_t>(j);
    }
  }
  if (Value(bank, i) >= highest[bank]) {
    highest[bank] = Value(bank, i);
    highest_slot[bank] = static_cast<uint32_t>(i);
  }
}

void C_ai_senses::RankRemove(int32_t bank, int32_t i) {
  // The freed slot is the next one filled.
  lowest[bank] = 0.0f;
  // A lowest of 0 lets any positive newcomer pass the tests in AddSeen and AddHeard and land in
  // this slot.
  lowest_slot[bank] = static_cast<uint32_t>(i);
  if (highest_slot[bank] != static_cast<uint32_t>(i)) return;
  highest[bank] = 0.0f;
  for (int32_t j = 0; j < kSenseSlots; ++j) {
    if (Value(bank, j) >= highest[bank]) {
      highest[bank] = Value(bank, j);
      highest_slot[bank] = static_cast<uint32_t>(j);
    }
  }
}

// For a value changed in place: it may have risen or fallen, so both ends are searched again.
void C_ai_senses::RankUpdate(int32_t bank) {
  // The weakest slot is searched from the top value down, as after an
  // insert: a bank that lost track of it would let a newcomer replace any slot.
  lowest[bank] = 1.0f;
  highest[bank] = 0.0f;
  for (int32_t j = 0; j < kSenseSlots; ++j) {
    const float v = Value(bank, j);
    if (v <= lowest[bank]) {
      lowest[bank] = v;
      lowest_slot[bank] = static_cast<uint32_t>(j);
    }
    if (v >= highest[bank]) {
      highest[bank] = v;
      highest_slot[bank] = static_cast<uint32_t>(j);
    }
  }
}

// RemoveSeen leaves the actor pointer in the freed slot, so the state has to be tested as well.
int32_t C_ai_senses::FindSeen(const C_actor* actor) const {
  for (int32_t i = 0; i < kSenseSlots; ++i)
    if (seen[i].actor == actor && seen[i].state != kSenseFree) return i;
  return -1;
}

// One source can hold several slots, one for each noise kind. With any_kind the kind argument is
// ignored and the first occupied slot of the source is returned.
int32_t C_ai_senses::FindHeard(const C_actor* actor, uint32_t kind, bool any_kind) const {
  for (int32_t i = 0; i < kSenseSlots; ++i) {
    if (heard[i].source != actor) continue;
    if (any_kind ? heard[i].kind != 0 : heard[i].kind == kind) return i;
  }
  return -1;
}

int32_t C_ai_senses::FindContact(const C_actor* actor) const {
  for (int32_t i = 0; i < kSenseSlots; ++i)
    if (contact[i].actor == actor && contact[i].state != kSenseFree) return i;
  return -1;
}

void C_ai_senses::AddSeen(const S_ai_seen_slot& r) {
  const int32_t i = FindSeen(r.actor);
  if (i < 0) {
    // The event goes out before the test for room, so the owner learns of the actor even when the
    // bank refuses it.
    Raise(r.actor, 3);
    if (!(r.value > lowest[kBankSeen])) return;
    const uint32_t at = lowest_slot[kBankSeen];
    seen[at] = r;
    seen[at].state = kSenseNew;
    seen[at].first_time = r.last_time;
    seen[at].change = 0.0f;
    RankInsert(kBankSeen, static_cast<int32_t>(at));
    return;
  }
  S_ai_seen_slot& s = seen[i];
  // Needs the old value, so it comes before the assignment below. With change 0, a rise from 0.4
  // to 0.8 gives 0.4 / 4 = 0.1; a further report of 0.8 lets it decay to 0.3 / 4 = 0.075.
  s.change = (3.0f * s.change + r.value - s.value) / 4.0f;
  s.value = r.value;
  s.state = kSenseRefreshed;
  s.last_time = r.last_time;
  RankUpdate(kBankSeen);
}

void C_ai_senses::RemoveSeen(C_actor* actor) {
  const int32_t i = FindSeen(actor);
  if (i < 0) return;
  Raise(actor, 4);
  seen[i].state = kSenseFree;
  RankRemove(kBankSeen, i);
  // What went out of sight is remembered where it was last.
  C_human* human = AsHuman(actor);
  // Only the player and enemies leave a contact behind; other actors just lose their seen slot.
  if (!human || (actor->type != kActorPlayer && actor->type != kActorEnemy)) return;
  std::unique_ptr<S_trail_sample> sample = human->trail.GetRecent(0);
  if (!sample) return;
  S_ai_contact_slot record = MakeContact(std::move(sample));
  if (record.value > 0.0f) AddContact(std::move(record));
}

void C_ai_senses::AddHeard(const S_ai_heard_slot& r) {
  const int32_t i = FindHeard(r.source, r.kind, false);
  if (i < 0) {
    // Only kinds 1 and 2 raise an event, and only when this source has no slot of that kind yet; a
    // repeated sound just refreshes its slot.
    if (r.kind == 1) Raise(r.source, 6);
    if (r.kind == 2) Raise(r.source, 5);
    if (!(r.value > lowest[kBankHeard])) return;
    const uint32_t at = lowest_slot[kBankHeard];
    heard[at] = r;
    heard[at].change = 0.0f;
    RankInsert(kBankHeard, static_cast<int32_t>(at));
    return;
  }
  S_ai_heard_slot& s = heard[i];
  s.change = (3.0f * s.change + r.value - s.value) / 4.0f;
  s.value = r.value;
  s.time = r.time;
  s.position = r.position;
  RankUpdate(kBankHeard);
}

void C_ai_senses::RemoveHeard(const C_actor* source, uint32_t kind) {
  const int32_t i = FindHeard(source, kind, false);
  if (i < 0) return;
  heard[i].kind = 0;
  RankRemove(kBankHeard, i);
}

void C_ai_senses::AddContact(S_ai_contact_slot&& r) {
  const int32_t i = FindContact(r.actor);
  if (i < 0) {
    // Unlike the other two banks there is no test against the lowest value: a new contact always
    // replaces the weakest slot.
    const uint32_t at = lowest_slot[kBankContact];
    r.first_time = r.time;
    r.change = 0.0f;
    contact[at] = std::move(r);  // the old sample goes
    RankInsert(kBankContact, static_cast<int32_t>(at));
    return;
  }
  S_ai_contact_slot& s = contact[i];
  s.change = (3.0f * s.change + r.value - s.value) / 4.0f;
  s.time = r.time;
  s.sample = std::move(r.sample);
  RankUpdate(kBankContact);
}

// Frees the sample at once, but the actor pointer stays, which is why FindContact also checks the
// state.
void C_ai_senses::RemoveContact(const C_actor* actor) {
  const int32_t i = FindContact(actor);
  if (i < 0) return;
  contact[i].state = kSenseFree;
  contact[i].sample.reset();
  RankRemove(kBankContact, i);
}

S_ai_contact_slot C_ai_senses::MakeContact(std::unique_ptr<S_trail_sample> sample) const {
  S_ai_contact_slot r;
  r.time = Now();
  r.state = kSenseNew;
  // The actor is read from the sample before the move on the next line empties the pointer.
  r.actor = sample ? sample->human : nullptr;
  r.sample = std::move(sample);
  r.value = 1.0f;
  return r;
}

bool C_ai_senses::IsSeen(const C_actor* actor) const {
  const int32_t i = FindSeen(actor);
  // Better sight lowers the bar: with sight 0.8 the value must exceed 0.25. Without an owner sight
  // is 0 and the bar is 1.05.
  return i >= 0 && seen[i].value > 1.05f - Sight();
}

bool C_ai_senses::IsHeard(const C_actor* actor, uint32_t kind, bool any_kind) {
  const int32_t i = FindHeard(actor, kind, any_kind);
  if (i < 0) return false;
  // A sound heard at 10000 still counts at 14000 and is dropped at 14001.
  if (heard[i].time + kHeardForgetMs < Now()) {
    // The slot's own kind is passed, because with any_kind the argument may name another one.
    RemoveHeard(actor, heard[i].kind);
    return false;
  }
  return heard[i].value > 1.05f - Hearing();
}

bool C_ai_senses::IsContactFresh(const C_actor* actor, uint32_t time) const {
  const int32_t i = FindContact(actor);
  // Measured from the time of the record, not of its trail sample: a contact recorded at 4200 is
  // fresh at 5000 and no longer at 5200.
  return i >= 0 && contact[i].value > 1.0f - Sight() && time - contact[i].time < 1000;
}

bool C_ai_senses::GetContact(const C_actor* actor, S_vector* pos, S_vector* dir, uint32_t* time,
                             uint32_t* pose_flags) const {
  // An enemy with this flag gets the actor's present position and the current time without any
  // contact slot. The answer is true even for a null actor or one without a frame, with the
  // position then at the origin.
  if (owner && (owner->state.behaviour_flags & kEnemyKnowsAll)) {
    Y3D_frame* f = actor ? actor->GetFrame() : nullptr;
    if (pos) *pos = f ? f->GetWorldPos() : S_vector(0.0f, 0.0f, 0.0f);
    if (dir) *dir = EnemyUnitAxis(f ? f->GetWorldDir() : S_vector(0.0f, 0.0f, 1.0f));
    if (time) *time = Now();
    if (pose_flags) *pose_flags = 0;
    return true;
  }
  const int32_t i = FindContact(actor);
  // A contact from MakeContact has value 1.0, so it passes with any sight above 0 and fails at
  // exactly 0. On failure the out arguments stay untouched.
  if (i < 0 || !(contact[i].value > 1.0f - Sight()) || !contact[i].sample) return false;
  const S_trail_sample& s = *contact[i].sample;
  if (pos) *pos = s.pos;
  if (dir) *dir = s.dir;
  // The time the trail sample was taken, which can be earlier than the slot's own time.
  if (time) *time = s.time_ms;
  if (pose_flags) *pose_flags = s.flags;
  return true;
}

// Does not look at the sound's age: a sound past kHeardForgetMs is still reported until IsHeard
// drops it or its slot is reused.
bool C_ai_senses::GetHeard(const C_actor* actor, uint32_t kind, S_vector* pos,
                           uint32_t* time) const {
  const int32_t i = FindHeard(actor, kind, false);
  if (i < 0 || !(heard[i].value > 1.0f - Hearing())) return false;
  if (pos) *pos = heard[i].position;
  if (time) *time = heard[i].time;
  return true;
}

void C_ai_senses::ForgetActor(const C_actor* actor) {
  // Unused slots hold a null actor, so null would match them.
  if (!actor) return;
  for (int32_t i = 0; i < kSenseSlots; ++i) {
    if (seen[i].actor == actor) {
      // Freed slots that still carry the pointer match too, so no bank keeps it afterwards. The
      // slot is wiped before RankRemove so that the search for the strongest sees 0 here.
      seen[i] = S_ai_seen_slot{};
      RankRemove(kBankSeen, i);
    }
    if (heard[i].source == actor) {
      heard[i] = S_ai_heard_slot{};
      RankRemove(kBankHeard, i);
    }
    if (contact[i].actor == actor) {
      contact[i] = S_ai_contact_slot{};
      RankRemove(kBankContact, i);
    }
  }
}

// Needed after slots were written directly, since the Add and Remove methods rely on the stored
// rankings.
void C_ai_senses::Rerank() {
  for (int32_t b = 0; b < 3; ++b) RankUpdate(b);
}
