// What an enemy perceives: three banks of eight slots (humans seen, sounds
// heard, remembered contacts), each kept ranked by value so that a full bank
// replaces its weakest slot. New and lost entries reach the enemy as AI
// events. A contact slot owns its trail sample; Clear frees them.
#pragma once

#include <cstdint>
#include <memory>

#include "game/human/position_trail.h"
#include "platform/math3d.h"

class C_actor;
class C_enemy;

inline constexpr int32_t kSenseSlots = 8;
// Bank numbers of the ranking arrays.
enum : int32_t { kBankSeen = 0, kBankHeard = 1, kBankContact = 2 };
// How long a heard sound stays true for IsHeard.
inline constexpr uint32_t kHeardForgetMs = 4000;

// Slot states (seen and contact banks).
enum : uint32_t { kSenseFree = 0, kSenseNew = 1, kSenseRefreshed = 2 };

struct S_ai_seen_slot {
  uint32_t first_time = 0;
  uint32_t last_time = 0;
  uint32_t state = kSenseFree;
  C_actor* actor = nullptr;
  float value = 0.0f;
  float change = 0.0f;  // smoothed
};

struct S_ai_heard_slot {
  S_vector position{0.0f, 0.0f, 0.0f};
  uint32_t time = 0;
  uint32_t kind = 0;  // 0 free, 1..4 the noise kind
  C_actor* source = nullptr;
  float value = 0.0f;
  float change = 0.0f;
};

struct S_ai_contact_slot {
  uint32_t first_time = 0;
  uint32_t time = 0;
  uint32_t state = kSenseFree;
  std::unique_ptr<S_trail_sample> sample;  // owned
  C_actor* actor = nullptr;
  float value = 0.0f;
  float change = 0.0f;
};

class C_ai_senses {
public:
  C_ai_senses() = default;
  C_ai_senses(const C_ai_senses&) = delete;
  C_ai_senses& operator=(const C_ai_senses&) = delete;

  // Stores the owner; every slot and ranking zero.
  void SetUp(C_enemy* new_owner);
  // As SetUp, keeping the owner.
  void Clear();

  void AddSeen(const S_ai_seen_slot& r);
  void RemoveSeen(C_actor* actor);
  // Called by the noise list for a sound loud enough to hear.
  void AddHeard(const S_ai_heard_slot& r);
  void RemoveHeard(const C_actor* source, uint32_t kind);
  // Takes over r's sample.
  void AddContact(S_ai_contact_slot&& r);
  void RemoveContact(const C_actor* actor);
  // A record of the sample at the mission time: state 1, value 1.0.
  S_ai_contact_slot MakeContact(std::unique_ptr<S_trail_sample> sample) const;

  // Slot index or -1.
  int32_t FindSeen(const C_actor* actor) const;
  int32_t FindHeard(const C_actor* actor, uint32_t kind, bool any_kind) const;
  int32_t FindContact(const C_actor* actor) const;

  bool IsSeen(const C_actor* actor) const;
  // A sound older than 4000 ms frees its slot and answers false.
  bool IsHeard(const C_actor* actor, uint32_t kind, bool any_kind);
  bool IsContactFresh(const C_actor* actor, uint32_t time) const;
  // Out arguments may be null.
  bool GetContact(const C_actor* actor, S_vector* pos, S_vector* dir, uint32_t* time,
                  uint32_t* pose_flags) const;
  bool GetHeard(const C_actor* actor, uint32_t kind, S_vector* pos, uint32_t* time) const;
  // The actor leaves every bank, without events.
  void ForgetActor(const C_actor* actor);
  // The weakest and strongest slot of each bank found again (after a load).
  void Rerank();

  S_ai_seen_slot seen[kSenseSlots];
  S_ai_heard_slot heard[kSenseSlots];
  S_ai_contact_slot contact[kSenseSlots];
  C_enemy* owner = nullptr;
  float lowest[3] = {0.0f, 0.0f, 0.0f};
  float highest[3] = {0.0f, 0.0f, 0.0f};
  uint32_t lowest_slot[3] = {0, 0, 0};
  uint32_t highest_slot[3] = {0, 0, 0};

private:
  float Value(int32_t bank, int32_t i) const;
  void RankInsert(int32_t bank, int32_t i);
  void RankRemove(int32_t bank, int32_t i);
  void RankUpdate(int32_t bank);
  // The owner's event handler; nothing without an owner.
  void Raise(C_actor* actor, int32_t code) const;
  uint32_t Now() const;
  float Sight() const;
  float Hearing() const;
};
