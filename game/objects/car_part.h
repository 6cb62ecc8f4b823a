// A part torn off a car (actor type 17); made by the vehicle code. It shows a
// copy of the car's part and falls as a rigid body (a wheel rolls). At most
// 15 parts lie at rest in a mission: the 16th to come to rest removes the
// part that has rested longest.
#pragma once

#include <cstdint>

#include "game/objects/rigid_body.h"

inline constexpr int32_t kCarPartsResting = 15;
// Recorder entry sizes of a part's track.
inline constexpr uint32_t kCarPartEntrySize = 36;

class C_car_part : public C_rigid_body {
public:
  // The first part alive creates the shared list of 15 resting slots; every
  // part counts itself.
  C_car_part();
  ~C_car_part() override;

  // The frame is the car's own part: the car part shows a copy of it where
  // the part is, and the car keeps its own (switched off). False when the
  // copy cannot be made or bound.
  bool SetFrame(Y3D_frame* part) override;
  void GameInit() override;
  void GameDone() override;
  void OnModeChange() override;
  bool RecRegister() override;
  int32_t RecordSample(int32_t time_ms) override;
  void ReplayAnim(int32_t time_ms) override;
  void ReplayStep(int32_t dt_ms) override;
  // The box model with the creator's extra word (the class code) kept; the
  // contact sound follows the mass (13 from 5 kg, else 7) and the part
  // reports material 20 when pushed.
  void UpdateBoundVolume(const S_rb_box_params& params, uint32_t extra_word);

  uint32_t extra_word = 0;
  // Sound column and contact material the creator chose (mirrors the base's).
  int32_t contact_sounds[2] = {};
  // The copy this part shows; released with the part.
  Y3D_frame* copy = nullptr;
  int32_t last_entry_ms = -100000;
};

// The resting car parts, oldest first (15 slots while any part is alive).
extern C_car_part** g_car_parts_resting;
extern int32_t g_car_parts_resting_count;
extern int32_t g_car_parts_alive;

// Pose entries of boxes and car parts: {time, 1, position, rotation}; the
// replay interpolates between the bracketing entries.
int32_t WritePoseSample(C_actor* actor, int32_t time_ms, bool repeat_last);
void ReplayPoseStep(C_actor* actor);
