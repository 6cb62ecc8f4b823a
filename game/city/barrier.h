// The road-block barrier (actor type 31): "barrier.y3d" with a thin box of a
// collision volume across the road and the line the car code tests its
// wheels against.
#pragma once

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "platform/math3d.h"

class C_barrier : public C_actor {
public:
  C_barrier();
  ~C_barrier() override;

  // Set once: the barrier is not updated again.
  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t) override {}
  void UpdateAlt(int32_t) override {}
  bool SetFrame(Y3D_frame* frame) override;
  // A barrier is never saved.
  int32_t GetSaveSize() override { return 0; }
  bool SaveToBuffer(ByteWriter&) override { return true; }
  bool LoadFromBuffer(ByteReader&) override { return true; }
  // Builds the volume from the frame's bounds and puts it into the collision
  // world; GameDone takes it out (and lets a frame of its own go).
  void GameInit() override;
  void GameDone() override;
  // Into the scene and the collision world where it was placed, and out again.
  void Activate();
  void Deactivate();

  // Whether a motion from `from` to `to` crosses the barrier's line, seen
  // from above (x and z only): a wheel driving over it.
  bool TestLine(const S_vector& from, const S_vector& to) const;

  uint8_t owns_frame = 0;  // the pool made the frame: GameDone releases it
  S_coll_volume volume;
  S_matrix inverse = S_matrix::MakeIdentity();
  // The world x and z of the barrier's two ends A and B: A.x, A.z, B.x, B.z.
  float segment[4] = {};

private:
  // The local box, the ends, the inverse matrix and the centre from the
  // frame's current bounds and world matrix.
  void PlaceVolume();
};
