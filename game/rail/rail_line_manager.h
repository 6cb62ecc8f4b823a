// C_rail_line_manager: the trams and metro trains of the mission's rail
// lines (actor type 38, no script name). At the start it builds a pool of
// trains it owns (never registered with the mission), finds the rail lines
// (closed loops from each stop node), marks the nodes where the lines wait
// at road junctions' lights and builds a pool of passengers; every interval
// it puts a free train on the free line nearest to the camera, at a node
// beyond the camera's radius, and takes back trains that stayed far from the
// camera. A train on a line is ticked from the mission's first tick list;
// the manager's save blob carries the lines' trains
// (docs/elevated-train-format.md).
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"

class C_railway;
class C_rail_rider;

// The scene parameter block, and the save block's version.
inline constexpr uint32_t kLineManagerChunkSize = 9;
inline constexpr uint8_t kLineManagerSaveVersion = 1;
// A node with this id keeps its line free of traffic-light nodes.
inline constexpr uint16_t kLineNoBlocksId = 999;

// One rail line: a loop of rail nodes in travel order, from the stop node
// that started it.
struct S_rail_line {
  std::vector<int32_t> nodes;
  C_railway* train = nullptr;  // the pool train on the line, none when free
  uint8_t no_blocks = 0;
  uint32_t timer_ms = 0;  // since the train was given
};

extern std::vector<C_railway*> g_line_trains;  // trams first, in creation order
extern std::vector<S_rail_line*> g_rail_lines;
extern std::vector<C_rail_rider*> g_line_riders;
extern int32_t g_line_rider_count;

// The target of the node's last link without (next) or with (previous) the
// backward mark; -1 when none.
int32_t NextRailNode(int32_t node);
int32_t PrevRailNode(int32_t node);

class C_rail_line_manager : public C_actor {
public:
  C_rail_line_manager();
  ~C_rail_line_manager() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t) override {}
  bool SetFrame(Y3D_frame* f) override {
    frame = f;
    return true;
  }
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor*) override {}
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  // Nothing changes unless the whole blob reads and fits the mission's lines
  // and pool.
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;

  // The scene parameter block, as the chunk holds it.
  std::vector<uint8_t> ChunkBytes() const;
  void ReadChunkBytes(const uint8_t* data, size_t size);

  // Among the free lines, the node nearest to the camera within the radius;
  // the line's index, or -1.
  int32_t FindNearestLineNode(int32_t* node) const;
  // The first node along the line (forward or back) farther than the radius
  // from the camera; -1 when the walk comes back or ends.
  int32_t FindNodeBeyondRadius(bool forward, int32_t start) const;
  C_railway* FindFreeTrain() const;
  // The line's train leaves it: out of the tick list, forgotten, off the
  // track and hidden again.
  void ReleaseTrain(S_rail_line& line);

  int32_t train_count = 1;
  uint32_t interval_ms = 5000;
  float radius = 130.0f;
  uint32_t timer_ms = 0;

private:
  void BuildTrains(const char* model, const char* name_format, int32_t wagons);
  void AssignTrain();
  void ReleaseFarTrains(uint32_t dt);
  // The train runs on the line from the node: in the list of trains, shown
  // when near and ticked from the mission's first tick list.
  void StartTrain(S_rail_line& line, C_railway* train);
  void FindLines();
  void MarkLineBlocks();
  void BuildRiders();
};
