// C_airplane: a propeller airplane moved by script along the walk graph
// (actor type 22, "Airplane"). It stands until AIRPLANE_START: a taxi rolls
// to the start node and stops past the node whose id follows it; a start in
// flight, or AIRPLANE_START2 after a taxi, flies the rest of the path, at
// whose end the airplane vanishes (mode 2). Speeds are m/s, times ms.
// Parameters and save block: docs/airplane-format.md.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

class C_walk_graph;
class Y3D_frame;

inline constexpr uint8_t kAirplaneChunkVersion = 1;
inline constexpr uint32_t kAirplaneChunkSize = 69;
inline constexpr uint8_t kAirplaneSaveVersion = 2;
inline constexpr int32_t kAirplaneSaveSize = 124;
inline constexpr float kAirplaneWingRadius = 0.9f;
inline constexpr float kAirplaneProbeRadius = 2.7f;
inline constexpr float kAirplanePushSpeed = 5.0f;
inline constexpr float kAirplaneHitReach = 1.6f;
inline constexpr float kAirplanePitch = -0.24f;
inline constexpr float kAirplaneSoundFadeMs = 6000.0f;
// A leg shorter than this counts as done: its fraction is 1.
inline constexpr float kAirplaneMinLeg = 1e-4f;

enum : int32_t { kAirplaneStanding = 0, kAirplaneTaxiing = 1, kAirplaneFlying = 2 };

// The scene parameters (69 bytes in the actor's chunk).
struct S_airplane_params {
  float acceleration = 5.0f;
  float flight_speed = 25.0f;
  float initial_speed = 0.0f;
  float propeller_switch_speed = 5.0f;
  float taxi_speed = 9.0f;
  float bank_factor = 1.0f;
  float sound_factor_rest = 0.8f;
  float sound_factor_flight = 1.5f;
  uint32_t sound_ids[3] = {130, 131, 132};
  float initial_spin = 0.01f;
  float max_spin = 0.1f;
  float spin_rate = 0.015f;
  float wing_strength = 400.0f;
  uint32_t damaged_effect = 9;
  uint32_t destroyed_effect = 6;
};

class C_airplane : public C_actor {
public:
  C_airplane();
  ~C_airplane() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  void UpdateAlt(int32_t) override {}
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  void OnModeChange() override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  int32_t GetMaterial(Y3D_frame*) override { return 19; }

  // Script operations: a taxi (speed not above 0) or a flight from the node
  // with that id; take-off; both wings below 0.01; the HUD's damage bar.
  void Start(int32_t node_id, float speed);
  void Start2();
  bool IsDestroyed() const;
  void ShowDamage(bool show);

  // The chunk's bytes and their reading (a short block keeps the defaults).
  std::vector<uint8_t> ChunkBytes() const;
  void ReadChunkBytes(const uint8_t* data, size_t size);

  // Wing tips and nose in the world, by the model's rotation.
  void GetHitPoints(S_vector& wing0, S_vector& wing1, S_vector& nose) const;
  void AdvanceNode();
  void FlightStep(int32_t dt_ms);
  void TurnPropellers(int32_t dt_ms);
  void ApplyPropellerVisibility();
  void UpdateDamageEffects();
  void SetEngineSound(int32_t n);
  void UpdateEngineSounds(int32_t dt_ms);

  S_airplane_params params;
  int32_t flight_state = kAirplaneStanding;
  float speed = 0.0f;
  float leg_fraction = 0.0f;
  S_quat pitch_rot{1, 0, 0, 0};
  S_quat rot{1, 0, 0, 0};
  S_quat init_orientation{1, 0, 0, 0};
  S_quat leg_start{1, 0, 0, 0};
  S_quat leg_target{1, 0, 0, 0};
  // Walk-graph node indices, -1 for none.
  int32_t target_node = -1;
  int32_t previous_node = -1;
  std::vector<Y3D_frame*> static_propellers;
  std::vector<Y3D_frame*> propeller_discs;
  float propeller_angle = 0.0f;
  float spin = 0.0f;
  S_vector propeller_axis{0.0f, 0.0f, 1.0f};
  Y3D_frame* sounds[3] = {};
  int32_t fading_sound = -1;
  int32_t current_sound = -1;
  float fading_volume = 0.0f;
  float current_volume = 0.0f;
  uint8_t discs_shown = 0;
  uint8_t statics_shown = 1;
  uint8_t damage_shown = 0;
  S_coll_volume wing_volumes[2];
  S_coll_volume box_volumes[4];
  uint8_t box_present[4] = {};
  uint8_t volumes_in = 0;
  int32_t start_node_id = 666;
  float wing_strength[2] = {400.0f, 400.0f};
  int32_t effect_ids[2] = {-1, -1};
  int32_t effect_kinds[2] = {0, 0};
  Y3D_frame* box_dummies[4] = {};
  S_matrix box_matrices[4];
  S_matrix box_inverses[4];

private:
  C_walk_graph* Graph() const;
  // The next node of a node: its lowest-numbered link not marked blocked.
  int32_t NextNode(int32_t node) const;
  S_vector NodePos(int32_t node) const;
  void CreateSounds();
  void ReleaseSounds();
  void PlaceBoxVolume(int32_t i);
  void RemoveVolumes();
};
