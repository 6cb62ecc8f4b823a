// C_elevated_train: a single rail car driving on its own along the rail
// links of the walk graph (actor type 30). It stands 10 s at each stop node,
// waits behind another elevated train, pushes cars and people off its track,
// and at the end of its track (or against what it cannot push) sends the
// script the event set by "WAGON_SETEVENT" and switches itself off (mode 2).
// Nodes are walk-graph indices; docs/elevated-train-format.md gives the save
// block.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "platform/math3d.h"

class C_program;

inline constexpr uint8_t kElevatedSaveVersion = 1;
inline constexpr uint32_t kElevatedSaveFixedSize = 95;
// Time a train stands at a stop node.
inline constexpr uint32_t kElevatedStopMs = 10000;

class C_elevated_train : public C_actor {
public:
  C_elevated_train();
  ~C_elevated_train() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  void UpdateAlt(int32_t) override {}
  bool SaveToChunk(C_chunk_file*) override { return true; }
  bool LoadFromChunk(C_chunk_file*) override { return true; }
  void CopyFrom(C_actor*) override {}
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;

  // The program that hears the end of the track, and its event.
  void SetWagonEvent(C_program* program, int32_t event);
  // Id of the node ahead, 0 when the train is not on the track yet.
  int32_t GetLastNode() const;
  static bool IsStopNode(int32_t node);
  // Metres to the next stop node along the route and the plan; -1 when none.
  float DistanceToNextStop() const;
  void PlanAhead(int32_t node, float distance);
  void ExtendTrail(const S_vector& point);
  S_vector PointAlongTrail(const S_vector& p, float d, size_t& index) const;
  void PlaceCar(int32_t dt_ms, const S_vector& front, const S_vector& rear, S_vector& position,
                S_vector& direction);
  static void CollectWheels(Y3D_frame* frame, std::vector<Y3D_frame*>& out);
  // The program goes away: the train stops naming it.
  void ForgetProgram(const C_program* program);
  // Another elevated train goes away.
  void ForgetTrain(const C_actor* train);

  S_vector last_dir{0, 0, 0};
  std::vector<int32_t> route;  // the node ahead, then the nodes behind
  float trail_length = 0.0f;
  S_vector front_point{0, 0, 0};
  S_vector rear_point{0, 0, 0};
  std::vector<int32_t> plan;  // after the node ahead, in travel order
  float sway_phase = 0.0f;
  S_vector pos_delta{0, 0, 0}, dir_delta{0, 0, 0};
  float target_speed = 0.0f;
  float speed = 0.0f;
  uint8_t at_stop = 0;
  uint32_t stop_timer = 0;
  S_coll_volume volume;
  S_matrix collision_matrix = S_matrix::MakeIdentity();
  uint8_t plan_open = 1;
  std::vector<Y3D_frame*> wheels;  // the model's, not held
  float inv_wheel_radius = 0.0f;
  float bogie_distance = 5.2f;
  float car_length = 9.4f;
  float max_speed = 5.0f;
  float acceleration = 0.5f;
  C_program* event_program = nullptr;
  int32_t event_number = 0;
  Y3D_frame* sound = nullptr;  // held
  int32_t startup_frames = 0;
  C_elevated_train* waiting_for = nullptr;

private:
  const char* FrameName() const;
  void Finish();
  void RefreshVolume();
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
