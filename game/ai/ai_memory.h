// An enemy's memory of the actors it perceived or dealt with: one entry per
// actor with its relationship, the damage and alarm of the current episode of
// contact, when it was last seen, heard and met, and four scores that the
// reaction chooser reads. Entries come only from AI events.
#pragma once

#include <cstdint>
#include <vector>

class C_actor;
class C_enemy;

// Relationship kinds.
enum : uint32_t { kRelFriend = 0, kRelHostile = 1, kRelSuspect = 2, kRelNeutral = 3 };
// The episode count of an entry that remembers a body.
inline constexpr uint32_t kMemoryBody = 666;
// The best-entry queries never take a score at or below this.
inline constexpr float kMemoryNoScore = -666.0f;

struct S_ai_memory_entry {
  C_actor* actor = nullptr;
  uint32_t episodes = 0;  // 666: a body
  uint32_t kind = kRelNeutral;
  float damage_dealt = 0.0f;
  float damage_taken = 0.0f;
  float alarm = 0.0f;
  uint32_t episode_start = 0;  // 0: no episode running
  uint32_t episode_end = 0;    // 0: open-ended
  uint32_t last_event = 0;
  uint32_t last_seen = 0;
  uint32_t last_heard = 0;
  uint32_t last_contact = 0;
  uint32_t seen_armed = 0;
  uint32_t seen_shooting = 0;
  uint32_t next_update = 0;
  float damage_rate = 0.0f;
  float smoothed_rate = 0.0f;
  float threat_factor = 0.0f;
  float interest = 0.0f;
  float hostility = 0.0f;
  float fear = 0.0f;

  bool Running() const { return episode_start != 0; }
  bool IsBody() const { return episodes == kMemoryBody; }
};

class C_ai_memory {
public:
  // Stores the owner and removes every entry.
  void SetUp(C_enemy* new_owner);
  void Clear() { entries.clear(); }
  // Refresh from the senses (each entry every 250 ms) and the scores.
  void Update();
  // data: the damage or alarm amount of codes 0, 1 and 2 (null: 0), else unused.
  void OnEvent(C_actor* actor, int32_t code, const float* data);
  S_ai_memory_entry* Find(const C_actor* actor);
  const S_ai_memory_entry* Find(const C_actor* actor) const;
  bool GetKind(const C_actor* actor, uint32_t* kind) const;
  S_ai_memory_entry* BestHostile();
  const S_ai_memory_entry* BestHostile() const;
  S_ai_memory_entry* BestFear();
  S_ai_memory_entry* BestBody();
  float TopInterest() const;
  // Removes the actor's last entry.
  void Forget(const C_actor* actor);
  // Closes the episodes of actors the enemy lost touch with.
  void ForgetStale();
  // The relationship of a new entry: the enemy's behaviour class against
  // the other's (0 for the player, its own for an enemy, -1 for anyone else).
  static uint32_t Relationship(int32_t own_class, int32_t other_class);

  std::vector<S_ai_memory_entry> entries;
  C_enemy* owner = nullptr;

private:
  void StartEpisode(S_ai_memory_entry& e, uint32_t t, uint32_t end);
  void CloseEpisode(S_ai_memory_entry& e) const;
  void Refresh(S_ai_memory_entry& e, uint32_t t);
  void Score(S_ai_memory_entry& e, uint32_t t) const;
  uint32_t Now() const;
};
