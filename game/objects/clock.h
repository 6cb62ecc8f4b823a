// C_clock: a wall clock (actor type 34) whose hands ("Mala" the hour hand,
// "Velka" the minute hand, "Sekundova" the optional second hand) start at
// the computer's local time and then run on game time. Nothing is saved.
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

inline constexpr uint32_t kClockMinuteMs = 60000;

class C_clock : public C_actor {
public:
  C_clock();
  ~C_clock() override;

  void Update(int32_t dt_ms) override;
  // False without the hour or the minute hand.
  bool SetFrame(Y3D_frame* frame) override;
  void GameInit() override;
  bool SaveToChunk(C_chunk_file*) override { return true; }
  bool LoadFromChunk(C_chunk_file*) override { return true; }
  void CopyFrom(C_actor*) override {}
  int32_t GetSaveSize() override { return 0; }
  bool SaveToBuffer(ByteWriter&) override { return true; }
  bool LoadFromBuffer(ByteReader&) override { return true; }

  Y3D_frame* hour_hand = nullptr;
  Y3D_frame* minute_hand = nullptr;
  Y3D_frame* second_hand = nullptr;
  uint32_t minute_ms = 0;  // game time since the minute hand last moved
  float hour_angle = 0.0f;
  float minute_angle = 0.0f;

private:
  void PoseHands();
};
