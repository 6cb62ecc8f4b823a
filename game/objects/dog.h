// C_dog: a guard dog (actor type 21, "Dog"). It wanders the walk graph's
// nodes of type 0x0002, barks, sits and scratches; once provoked it looks for
// the player every 2 s (4 s after losing him), chases him along planned
// paths and bites (one bite in three misses). It bleeds, loses its head to a
// blast, and cars and trains that touch it take 100 health. Distances are
// metres, times ms. Parameters and save block: docs/dog-format.md.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/framework/actor.h"
#include "game/human/anim_player.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/path_planner.h"

class C_dog;
class C_walk_graph;
class Y3D_anim_set;

inline constexpr uint8_t kDogChunkVersion = 1;
inline constexpr uint32_t kDogChunkSize = 46;
inline constexpr uint8_t kDogSaveVersion = 6;
inline constexpr int32_t kDogSaveSize = 100;
inline constexpr uint32_t kDogAttackMs = 2000;
inline constexpr uint32_t kDogLostTargetMs = 4000;
inline constexpr uint32_t kDogBleedMs = 2000;
inline constexpr uint32_t kDogGroundSnapMs = 200;
inline constexpr float kDogBiteReach = 1.3f;
inline constexpr float kDogChaseAtOnce = 5.0f;
inline constexpr float kDogContactDamage = 100.0f;
inline constexpr uint8_t kDogMaxBloodDrops = 10;  // a drop is made while the count stays below
inline constexpr uint32_t kDogAvoidMs = 3000;
// Height above the player's feet that the dog's sight line aims at.
inline constexpr float kDogSightChest = 1.2f;

enum : int32_t {
  kDogRun = 0,
  kDogWalk = 1,
  kDogBark = 2,
  kDogSitDown = 3,
  kDogReorient = 5,
  kDogChase = 6,
  kDogBite = 7,
  kDogTurnToBite = 8,
  kDogGoToLastSeen = 10,
  kDogInitial = 12,
  kDogStandUp = 13,
  kDogHurt = 14,
  kDogDying = 15,
  kDogSeated = 16,
  kDogScratching = 17,
};

// The dog's animations, by index.
enum : int32_t {
  kDogAnimBreath = 0,
  kDogAnimWalk = 1,
  kDogAnimRun = 2,
  kDogAnimSit = 3,
  kDogAnimStand = 4,
  kDogAnimHit = 5,
  kDogAnimDeath = 6,
  kDogAnimSitting = 7,
  kDogAnimBark = 8,
  kDogAnimAttack = 11,
  kDogAnimScratch = 12,
  kDogAnimCount = 13,
};
extern const char* const kDogAnimFiles[kDogAnimCount];

struct S_dog_params {
  float walk_speed = 1.0f;
  float run_speed = 5.5f;
  float acceleration = 4.0f;
  float max_health = 100.0f;
  uint32_t sound_ids[5] = {127, 127, 126, 129, 128};
  float bite_damage = 40.0f;
  float sight_range = 20.0f;
  uint8_t aggressive = 1;
};

// What path following asks of the dog.
class C_dog_follower : public C_path_follower {
public:
  explicit C_dog_follower(C_dog* dog) : dog_(dog) {}
  C_actor* FollowerActor() override;
  S_vector FollowerPosition() override;
  S_vector FollowerFacing() override;
  void FollowerVolumes(std::vector<S_coll_volume*>& out) override;
  float MoveRatio() override { return 1.0f; }
  const void* ContactElement() override { return contact_; }
  void SetContactElement(const void* element) override { contact_ = element; }
  bool WalkTo(S_vector&, uint32_t, bool, uint32_t, bool, bool) override { return false; }
  bool TryClimb() override { return false; }
  void UseActor(C_actor*, int32_t) override {}
  void RememberObstacle(C_actor*, S_coll_volume*, bool, uint32_t, float) override {}
  void SendEvent(C_actor*, int32_t, C_actor*) override {}
  void QueueFreeAction() override {}

private:
  C_dog* dog_;
  const void* contact_ = nullptr;
};

class C_dog : public C_actor {
public:
  C_dog();
  ~C_dog() override;

  // Preloads the dog's motion files.
  static void LoadAnims();

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  void OnDeath() override;
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  void OnSpecialVolume(S_coll_volume* volume) override;

  std::vector<uint8_t> ChunkBytes() const;
  void ReadChunkBytes(const uint8_t* data, size_t size);

  // ---- behaviour (dog_behaviour.cpp) ----
  // With n not 0 the state is RandomInt(n) instead.
  void SetState(int32_t new_state, int32_t n = 0);
  bool DecideAttack();
  void GiveUp();
  // The dog's animation events: paw steps (1, 2, 4, 5) and the bark (90).
  void OnAnimNote(uint32_t code);
  // 0 to n - 1 (0 for n below 1) from the dog's own sequence of the game's
  // generator, so that a dog in a scene moves no other actor's choices.
  int32_t Random(int32_t n);
  // The actor goes away: no target, no obstacle of the path keeps it.
  void ForgetActor(const C_actor* actor);

  // ---- moving and paths (dog_paths.cpp) ----
  bool TurnToward(int32_t dt_ms, const S_vector& target);
  bool MoveToward(int32_t dt_ms, const S_vector& target);
  bool TestMove(S_vector& move);
  void GroundSnap();
  bool SetGoal(const S_vector& point);
  bool Replan();
  // 0 going on, 1 arrived (or re-planned), 2 failed.
  int32_t FollowPath(int32_t dt_ms);
  void ChooseNextNode();
  int32_t NearestNode() const;
  void AvoidLink(uint32_t a, uint32_t b, uint32_t link);
  bool IsAvoided(uint32_t a, uint32_t b) const;

  S_dog_params params;
  uint8_t paw_prints_on = 0;
  Y3D_frame* sounds[5] = {};
  int32_t state = kDogInitial;
  S_vector facing{0.0f, 0.0f, 1.0f};
  float health = 100.0f;
  float current_speed = 0.0f;
  int32_t applied_anim = 0;
  int32_t requested_anim = 0;
  uint8_t play_once = 0;
  uint8_t motion = 0;
  uint8_t started = 0;
  uint8_t overlay_on = 0;
  uint8_t updated_once = 0;
  C_anim_player anim;
  Y3D_anim_set* overlay = nullptr;
  uint32_t overlay_time = 0;
  uint32_t overlay_length = 0;
  uint32_t bleed_timer = 0;
  uint32_t bleed_limit = kDogBleedMs;
  S_coll_volume sphere_volume;
  S_coll_volume box_volume;
  uint8_t volumes_in = 0;
  S_vector goal{0.0f, 0.0f, 0.0f};
  S_vector ground_normal{0.0f, 1.0f, 0.0f};
  S_matrix world_inverse = S_matrix::MakeIdentity();
  S_matrix world_copy = S_matrix::MakeIdentity();
  // Walk-graph node indices, -1 for none.
  int32_t current_node = -1;
  int32_t previous_node = -1;
  uint32_t snap_timer = 0;
  uint32_t attack_timer = 0;
  uint32_t attack_limit = kDogAttackMs;
  C_actor* target = nullptr;
  std::unique_ptr<C_ai_path> path;
  std::vector<S_blocked_link> avoid;
  uint8_t blood_drops = 0;
  uint8_t paw_total = 10;
  uint8_t paw_count = 10;
  uint8_t provoked = 0;
  uint8_t head_lost = 0;
  int32_t bites = 0;
  uint32_t rand_seed = 1;  // the dog's sequence; 1 again at GameInit
  C_dog_follower follower{this};

private:
  void ApplyAnim(float progress);
  // The animation played to its end: its time + 250 ms past its length
  // (the death: its time at its length).
  bool AnimAtEnd(bool exact = false) const;
  void UpdateState(int32_t dt_ms);
  void UpdateChase(int32_t dt_ms);
  void UpdateBite(int32_t dt_ms);
  void UpdateSeated(int32_t dt_ms);
  void Bleed(const S_vector& at, const S_vector& velocity, float size);
  void LoseHead(const S_vector* direction);
  void StopOverlay();
  void CreateSounds();
  void RebuildSound(int32_t n);
  void StartSound(int32_t n);
  void StopSound(int32_t n);
  bool SoundPlays(int32_t n) const;
  void ReleaseSounds();
  void RemoveVolumes();
  void PlaceModel();
  C_walk_graph* Graph() const;
  S_vector NodePos(int32_t node) const;
};

// The actor as a dog (type 21), or null.
inline C_dog* AsDog(C_actor* actor) {
  return actor && actor->type == kActorDog ? static_cast<C_dog*>(actor) : nullptr;
}
