// C_traffic_person: a pedestrian population (actor type 18, "Traffic_person").
// Its scene parameters (pedestrian_params.h) name the models its records are
// made of; GameInit makes all records at once, shuffled and hidden. The one
// population the mission selects spawns records near the camera, one every
// 113 ms up to its maximum; records despawn by themselves far from the
// camera. The static Tick updates every walking pedestrian, owned or not.
#pragma once

#include <cstdint>
#include <memory>

#include "game/city/pedestrian_params.h"
#include "game/framework/actor.h"

class C_pedestrian;

class C_traffic_person : public C_actor {
public:
  C_traffic_person();
  ~C_traffic_person() override;

  // ---- actor operations ----
  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t) override {}
  void UpdateAlt(int32_t) override {}
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  // Takes the other population's parameters but its maximum.
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;

  // The population tick of every walking pedestrian; the mission calls it
  // once a frame after the actors' updates.
  static void Tick(int32_t dt_ms);

  // Not walking, a model, not handed over, and a police-type record only up
  // to the police limit.
  bool Eligible(int32_t index) const;

  // ---- fields ----
  S_pedestrian_params params;
  uint8_t selected = 0;  // set by the mission's selection; only then it spawns
  std::unique_ptr<C_pedestrian[]> records;
  int32_t active_count = 0;
  int32_t total = 0;
  uint32_t spawn_accumulator = 0;  // ms
  int32_t max_persons = 0;         // at the mission's density, from GameInit
  int32_t round_robin = 0;
  int32_t police_limit = -1;  // highest index a police-type record spawns at
};

// The actor as a pedestrian population (type 18), or null.
inline C_traffic_person* AsTrafficPerson(C_actor* actor) {
  return actor && actor->type == kActorTrafficPerson ? static_cast<C_traffic_person*>(actor)
                                                     : nullptr;
}
inline const C_traffic_person* AsTrafficPerson(const C_actor* actor) {
  return actor && actor->type == kActorTrafficPerson ? static_cast<const C_traffic_person*>(actor)
                                                     : nullptr;
}
