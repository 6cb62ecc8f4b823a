// C_elevated_train: a single rail car driving on its own along the rail links
// (actor type 30); it sends the wagon event that the script set on it
// (C_railway::SetWagonEvent).
#pragma once

#include <cstdint>

#include "game/framework/actor.h"
#include "game/rail/railway.h"

// Least form until the elevated train is built: it keeps the plain actor's
// behaviour, not the train's driving.
class C_elevated_train : public C_railway {
public:
  C_elevated_train();
  ~C_elevated_train() override;

  void Update(int32_t dt_ms) override { C_actor::Update(dt_ms); }
  void UpdateLate(int32_t dt_ms) override { C_actor::UpdateLate(dt_ms); }
  bool SetFrame(Y3D_frame* f) override { return C_actor::SetFrame(f); }
  bool SaveToChunk(C_chunk_file* file) override { return C_actor::SaveToChunk(file); }
  bool LoadFromChunk(C_chunk_file* file) override { return C_actor::LoadFromChunk(file); }
  int32_t GetSaveSize() override { return C_actor::GetSaveSize(); }
  bool SaveToBuffer(ByteWriter& out) override { return C_actor::SaveToBuffer(out); }
  bool LoadFromBuffer(ByteReader& in) override { return C_actor::LoadFromBuffer(in); }
  void GameInit() override { C_actor::GameInit(); }
  void GameDone() override { C_actor::GameDone(); }
  void GetVelocity(S_vector* out) override { C_actor::GetVelocity(out); }
};

// Every elevated train plans its way ahead again (a turnout was switched).
void ReplanElevatedTrains();

// The actor as an elevated train (type 30), or null.
inline C_elevated_train* AsElevatedTrain(C_actor* actor) {
  return actor && actor->type == kActorElevatedTrain ? static_cast<C_elevated_train*>(actor)
                                                     : nullptr;
}
inline const C_elevated_train* AsElevatedTrain(const C_actor* actor) {
  return actor && actor->type == kActorElevatedTrain ? static_cast<const C_elevated_train*>(actor)
                                                     : nullptr;
}
