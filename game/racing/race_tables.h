// The racing mode's circuits and championships: the two definition tables
// ("tables\circuits.def", 136-byte records; "tables\championship.def",
// 184-byte records; docs/race-tables-format.md), the race path, edge lines and
// camera points a circuit builds from the mission's walk graph, and the rounds'
// places. The race manager owns every record here; a circuit's path lives only
// while its race mission runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math3d.h"

class ByteWriter;
class C_racer;
class C_walk_graph;

inline constexpr char kCircuitTableFile[] = "tables\\circuits.def";
inline constexpr char kChampionshipTableFile[] = "tables\\championship.def";
inline constexpr uint32_t kCircuitRecordSize = 136;
inline constexpr uint32_t kChampionshipRecordSize = 184;
inline constexpr uint32_t kCircuitValueCount = 7;
// Rounds and opponents a championship record has room for.
inline constexpr uint32_t kMaxChampionshipRounds = 10;
inline constexpr uint32_t kMaxChampionshipOpponents = 10;
// Standing and place entries: 20 opponents and the player.
inline constexpr uint32_t kStandingCount = 21;
// Walk-graph node ids a circuit mission marks its lines with.
inline constexpr uint16_t kRacePathStartNodeId = 636;
inline constexpr uint16_t kEdgeLineAStartId = 2;
inline constexpr uint16_t kEdgeLineBStartId = 3;
// A node flag that makes a neighbour of the racing line a camera point.
inline constexpr uint16_t kRaceCameraPointFlag = 0x08;
// Bit of the side node's first link's flags that marks a split point.
inline constexpr uint16_t kRaceSplitLinkFlag = 0x80;

// States of championships, rounds and circuits.
enum : uint32_t { kRaceStateDone = 0, kRaceStateOpen = 1, kRaceStateLocked = 2 };

// A best lap or race time. A new record is the placeholder below until filled.
struct S_time_record {
  std::string name = "kavra test driver";  // at most 31 characters
  uint32_t time_ms = 100;
  uint32_t car_id = 0;
};
using TimeRecordPtr = std::shared_ptr<S_time_record>;

// One cross-line of the race path (a ring while built).
struct S_race_segment {
  uint32_t chain_node = 0;  // walk-node index on the racing line
  int32_t side_node = -1;   // the node beside it with one link; -1 none
  S_vector mid_point{0.0f, 0.0f, 0.0f};
  // The cross-line's two ends: the chain node's and the side node's
  // positions (the chain node's twice without a side node).
  S_vector chain_point{0.0f, 0.0f, 0.0f};
  S_vector side_point{0.0f, 0.0f, 0.0f};
  S_race_segment* next = nullptr;
  S_race_segment* previous = nullptr;
  uint32_t index = 0;
  uint32_t split_point = 0;
  uint32_t split_time = 0;  // ms
  float length = 0.0f;      // to the next segment's mid point
};

struct S_camera_point {
  uint32_t node = 0;
  const S_race_segment* before = nullptr;
  const S_race_segment* after = nullptr;
};

struct S_circuit {
  std::string name;     // display name
  std::string mission;  // folder under "missions\"
  std::vector<std::unique_ptr<S_race_segment>> race_path;
  uint32_t state = kRaceStateLocked;
  std::vector<TimeRecordPtr> best_laps;  // at most 12 when added, fastest first
  uint32_t default_opponents = 0;
  uint32_t reserved68 = 0, reserved100 = 0, reserved132 = 0;  // kept as read
  std::array<uint32_t, kCircuitValueCount> first_values{};
  std::array<uint32_t, kCircuitValueCount> second_values{};
  std::vector<uint32_t> edge_line_a;  // walk-node indices
  std::vector<uint32_t> edge_line_b;
  std::vector<S_vector> edge_points_a;  // their positions, while the race runs
  std::vector<S_vector> edge_points_b;
  std::vector<std::unique_ptr<S_camera_point>> camera_points;
};

struct S_opponent_entry {
  uint32_t car_id = 0;
  uint32_t profile = 0;
};

struct S_standing {
  C_racer* racer = nullptr;
  uint32_t points = 0;
};

struct S_round {
  S_circuit* circuit = nullptr;
  uint8_t places_assigned = 0;
  uint32_t state = kRaceStateLocked;
  std::array<uint32_t, kStandingCount> places{};  // opponents, then the player
  uint32_t laps = 3;
  std::vector<TimeRecordPtr> results;  // at most 10 when added, fastest first
};

struct S_championship {
  std::array<S_standing, kStandingCount> standings{};
  uint32_t identifier = 0;
  std::vector<std::unique_ptr<S_round>> rounds;
  std::vector<S_opponent_entry> opponents;
  uint32_t state = kRaceStateLocked;
  uint32_t difficulty = 1;
  uint32_t opponent_count = 0;  // at most kMaxChampionshipOpponents
  uint32_t car_class_mask = 0;
  uint32_t bonus_car = 0;
};

using CircuitTable = std::vector<std::unique_ptr<S_circuit>>;
using ChampionshipTable = std::vector<std::unique_ptr<S_championship>>;

// The records of a circuits file; false (table empty) when the size is not a
// multiple of the record size.
bool ParseCircuits(std::span<const uint8_t> bytes, CircuitTable& out);
// The records of a championship file over the circuit table; false (table
// empty) for a wrong size. Counts above the record's room are cut to it, and a
// round on a circuit outside the table is dropped.
bool ParseChampionships(std::span<const uint8_t> bytes, const CircuitTable& circuits,
                        ChampionshipTable& out);
// One record each, in the files' layout.
void SerializeCircuit(const S_circuit& circuit, ByteWriter& out);
// The round's circuit is written as its index in the table.
void SerializeChampionship(const S_championship& championship, const CircuitTable& circuits,
                           ByteWriter& out);

// The racing line from node 636, its ring, lengths and camera points. Nothing
// without such a node. A chain that comes back to a node already taken ends.
void BuildRacePath(const C_walk_graph& graph, S_circuit& circuit);
// The line from the node with the id; -1 when there is none, else its length.
int32_t BuildEdgeLine(const C_walk_graph& graph, uint16_t id, std::vector<uint32_t>& out);
void LinkCameraPoints(const C_walk_graph& graph, S_circuit& circuit);
void FreeRacePath(S_circuit& circuit);
void FreeCameraPoints(S_circuit& circuit);
void ClearEdgeLines(S_circuit& circuit);
inline S_race_segment* GetFirstSegment(const S_circuit& circuit) {
  return circuit.race_path.empty() ? nullptr : circuit.race_path.front().get();
}

void SetRoundState(S_round& round, uint32_t state);
// Ignored for an index of 21 or more.
void SetRoundPlace(S_round& round, uint32_t index, uint32_t place);
uint32_t GetStandingPoints(const std::array<S_standing, kStandingCount>& standings,
                           const C_racer* racer);
// 1-based; 0 when absent.
uint32_t GetStandingPlace(const std::array<S_standing, kStandingCount>& standings,
                          const C_racer* racer);

// 2D intersection of p1 + t1 d1 and p2 + t2 d2 over (x, y) of the vectors.
bool IntersectLines(const S_vector& p1, const S_vector& d1, const S_vector& p2, const S_vector& d2,
                    S_vector& point, float& t1, float& t2);
// The same, only inside the open parameter ranges.
bool IntersectSegments(const S_vector& p1, const S_vector& d1, const S_vector& p2,
                       const S_vector& d2, S_vector& point, float t1_low, float t1_high,
                       float t2_low, float t2_high);
