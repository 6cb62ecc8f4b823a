// C_turnout: a hand-operated rail switch (actor type 24, "Turnout"). Its
// frame is the lever; using it swings the lever to the other end, and when
// the swing ends the rail links of the walk graph are rewired from the common
// node to the other branch (the link out of the common node leads forward,
// the one back to it is marked backward) and the elevated trains replan.
// docs/turnout-format.md gives the scene block and the save block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/world/use_area.h"
#include "platform/math3d.h"

class C_walk_graph;

// The scene parameter block and the save block (after the actor's).
inline constexpr uint32_t kTurnoutChunkSize = 90;
inline constexpr uint32_t kTurnoutSaveSize = 16;
inline constexpr uint8_t kTurnoutSaveVersion = 2;
inline constexpr uint32_t kTurnoutUseCode = 2002;

// Lever states.
enum : int32_t {
  kTurnoutBranch1 = 0,
  kTurnoutBranch2 = 1,
  kTurnoutToBranch1 = 2,
  kTurnoutToBranch2 = 3,
};

// Marks the rail link a -> b backward and b -> a forward (a fresh pair of
// unmarked links); nothing when the pair is missing.
void MarkRailLinkBackward(C_walk_graph& graph, uint32_t a, uint32_t b);

class C_turnout : public C_actor {
public:
  C_turnout();
  ~C_turnout() override;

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

  // The scene parameter block, as the chunk holds it.
  std::vector<uint8_t> ChunkBytes() const;
  void ReadChunkBytes(const uint8_t* data, size_t size);

  // Starts the swing to the other branch; ignored while swinging.
  void Toggle();
  // The walk-graph indices of the three nodes; false unless all exist and
  // differ.
  bool FindNodes(int32_t* common, int32_t* branch1, int32_t* branch2) const;

  // ---- parameters (scene block) ----
  float swing_limit = 0.5f;  // radians: branch 1 at +limit, branch 2 at -limit
  float swing_rate = 0.004f;  // radians per ms
  int32_t sound_id = 133;
  int32_t common_node_id = 123;
  int32_t branch1_node_id = 124;
  int32_t branch2_node_id = 125;
  char rail1_name[32] = "rail1";
  char rail2_name[32] = "rail2";
  uint8_t initial_branch = 0;  // 0 branch 1, else branch 2
  // ---- run time ----
  S_matrix rotation = S_matrix::MakeIdentity();
  S_use_area use_area;
  float angle = 0.0f;
  S_coll_volume volume;
  int32_t state = kTurnoutBranch1;
  Y3D_frame* sound = nullptr;  // held
  Y3D_frame* rail1 = nullptr;  // the scene's, not held
  Y3D_frame* rail2 = nullptr;

private:
  // The link from the common node to the branch that is set goes (or comes
  // back): branch 1 in states 0 and 3, branch 2 in 1 and 2.
  void ToggleSetLink(int32_t for_state);
  void Relink(int32_t branch);
  void ShowRails(int32_t for_state);
  void PlaceVolume();
};

inline C_turnout* AsTurnout(C_actor* actor) {
  return actor && actor->GetType() == kActorTurnout ? static_cast<C_turnout*>(actor) : nullptr;
}
