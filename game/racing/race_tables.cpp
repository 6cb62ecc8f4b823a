/*
 * Reads and writes the fixed-size circuit and championship records and turns a mission's walk
 * graph into the geometry a race runs on. Championship rounds point at circuits inside the circuit
 * table, so that table is parsed first and has to outlive them. For the geometry, BuildRacePath
 * makes the ring of segments and collects the camera points beside it, and LinkCameraPoints then
 * ties those points to the finished segments. The builders append to the circuit's lists, which
 * the free and clear functions empty between races. The rest looks up standings and intersects
 * lines on the ground plane.
 */
#include "game/racing/race_tables.h"

#include <algorithm>
#include <cmath>

#include "game/navigation/walk_graph.h"
#include "game/racing/racer.h"
#include "platform/bytes.h"

namespace {

constexpr uint32_t kNameWidth = 32;

std::string Text32(ByteReader& in) { return in.FixedString(kNameWidth); }

// Copies at most 31 characters and leaves the rest of the field zero, so the stored text always
// ends in a zero byte; a 40-character name loses its last 9.
void WriteText32(ByteWriter& out, const std::string& text) {
  char field[kNameWidth] = {};
  std::copy_n(text.data(), std::min<size_t>(text.size(), kNameWidth - 1), field);
  for (char c : field) out.U8(static_cast<uint8_t>(c));
}

// Squared length rule of the racing code: tiny is 0, nearly 1 is 1.
float RaceDistance(const S_vector& a, const S_vector& b) {
  // The limits apply to the squared length: a gap of 0.00005 squares to 2.5e-9 and counts as 0,
  // one of 0.001 squares to 1e-6 and goes through the root.
  const float sq = (b - a).LengthSquared();
  if (sq < 1e-8f) return 0.0f;
  if (std::fabs(sq - 1.0f) < 1e-8f) return 1.0f;
  return std::sqrt(sq);
}

}  // namespace

// A record is two 32-byte texts and 18 words, 64 + 72 = 136 bytes, so 272 bytes give two circuits.
// An empty input passes the size check and gives an empty table.
bool ParseCircuits(std::span<const uint8_t> bytes, CircuitTable& out) {
  out.clear();
  if (bytes.size() % kCircuitRecordSize != 0) return false;
  ByteReader in(bytes);
  while (in.Remaining() >= kCircuitRecordSize) {
    // Each circuit has its own allocation, so the pointers that rounds keep stay valid when the
    // table's vector grows or moves.
    auto c = std::make_unique<S_circuit>();
    c->name = Text32(in);
    c->mission = Text32(in);
    c->default_opponents = in.U32();
    c->reserved68 = in.U32();
    for (uint32_t& v : c->first_values) v = in.U32();
    c->reserved100 = in.U32();
    for (uint32_t& v : c->second_values) v = in.U32();
    c->reserved132 = in.U32();
    out.push_back(std::move(c));
  }
  return in.Ok();
}

bool ParseChampionships(std::span<const uint8_t> bytes, const CircuitTable& circuits,
                        ChampionshipTable& out) {
  out.clear();
  if (bytes.size() % kChampionshipRecordSize != 0) return false;
  ByteReader in(bytes);
  while (in.Remaining() >= kChampionshipRecordSize) {
    // The 46 words are six head words, then four arrays of ten: circuit indices from 6, laps from
    // 16, opponents' cars from 26 and their profiles from 36.
    uint32_t w[kChampionshipRecordSize / 4];
    for (uint32_t& v : w) v = in.U32();
    auto ch = std::make_unique<S_championship>();
    ch->identifier = w[0];
    // The cut keeps the reads inside their arrays: with a count of 12, w[26 + 10] would already be
    // a profile and w[36 + 10] would lie past the record.
    ch->opponent_count = std::min(w[1], kMaxChampionshipOpponents);
    for (uint32_t i = 0; i < ch->opponent_count; ++i)
      ch->opponents.push_back({w[26 + i], w[36 + i]});
    ch->car_class_mask = w[3];
    ch->bonus_car = w[4];
    ch->difficulty = w[2];
    const uint32_t rounds = std::min(w[5], kMaxChampionshipRounds);
    for (uint32_t i = 0; i < rounds; ++i) {
      // A dropped round leaves no gap: when the second of three is outside the table, the list
      // holds two rounds and the third moves up to index 1.
      if (w[6 + i] >= circuits.size()) continue;
      auto r = std::make_unique<S_round>();
      r->circuit = circuits[w[6 + i]].get();
      r->laps = w[16 + i];
      ch->rounds.push_back(std::move(r));
    }
    out.push_back(std::move(ch));
  }
  return in.Ok();
}

void SerializeCircuit(const S_circuit& c, ByteWriter& out) {
  WriteText32(out, c.name);
  WriteText32(out, c.mission);
  out.U32(c.default_opponents);
  out.U32(c.reserved68);
  for (uint32_t v : c.first_values) out.U32(v);
  out.U32(c.reserved100);
  for (uint32_t v : c.second_values) out.U32(v);
  out.U32(c.reserved132);
}

void SerializeChampionship(const S_championship& ch, const CircuitTable& circuits,
                           ByteWriter& out) {
  uint32_t w[kChampionshipRecordSize / 4] = {};
  w[0] = ch.identifier;
  // Both counts come from the lists themselves, cut to ten, and not from opponent_count. Unused
  // array entries stay 0 from the initialiser.
  w[1] = std::min<uint32_t>(static_cast<uint32_t>(ch.opponents.size()), kMaxChampionshipOpponents);
  w[2] = ch.difficulty;
  w[3] = ch.car_class_mask;
  w[4] = ch.bonus_car;
  w[5] = std::min<uint32_t>(static_cast<uint32_t>(ch.rounds.size()), kMaxChampionshipRounds);
  for (uint32_t i = 0; i < w[5]; ++i) {
    // A circuit that isn't in the table ends with index equal to the table's size, which
    // ParseChampionships drops when it reads the record with the same table.
    uint32_t index = 0;
    while (index < circuits.size() && circuits[index].get() != ch.rounds[i]->circuit) ++index;
    w[6 + i] = index;
    w[16 + i] = ch.rounds[i]->laps;
  }
  for (uint32_t i = 0; i < w[1]; ++i) {
    w[26 + i] = ch.opponents[i].car_id;
    w[36 + i] = ch.opponents[i].profile;
  }
  for (uint32_t v : w) out.U32(v);
}

// Follows the graph from the start node, one segment per chain node, and sorts each node's
// neighbours into camera points, the side node and the next chain node. It ends at a dead end or
// at a node already taken, then closes the segments into a ring.
void BuildRacePath(const C_walk_graph& graph, S_circuit& circuit) {
  const int32_t start = graph.GetNodeById(kRacePathStartNodeId);
  if (start < 0) return;
  const S_walk_node* nodes = graph.GetNodes();
  const uint32_t count = graph.GetNodeCount();
  std::vector<uint8_t> taken(count, 0);
  int32_t previous = -1;
  int32_t current = start;
  S_race_segment* last = nullptr;
  while (current >= 0) {
    taken[static_cast<uint32_t>(current)] = 1;
    const S_walk_node& node = nodes[current];
    int32_t side = -1, next = -1;
    for (const S_walk_link& link : node.links) {
      const int32_t target = link.target;
      // Skipping the node just left keeps the walk going forward. The start has no such node, so
      // in a ring both neighbours qualify there and the later link in the list sets the direction.
      if (target == previous || link.target >= count) continue;
      const S_walk_node& t = nodes[target];
      // The camera flag is tested before the link count, so a flagged neighbour never becomes a
      // side node or part of the chain. Several chain nodes can touch the same point, so it is
      // added only once.
      if ((t.flags & kRaceCameraPointFlag) != 0) {
        const bool known = std::any_of(circuit.camera_points.begin(), circuit.camera_points.end(),
                                       [&](const auto& p) { return p->node == link.target; });
        if (!known) {
          auto point = std::make_unique<S_camera_point>();
          point->node = link.target;
          circuit.camera_points.push_back(std::move(point));
        }
      } else if (t.LinkCount() == 1) {
        side = target;
      } else {
        next = target;
      }
    }
    auto seg = std::make_unique<S_race_segment>();
    seg->chain_node = static_cast<uint32_t>(current);
    seg->side_node = side;
    const S_vector at = node.Position();
    // Half way across the track: a chain node at x = 0 and a side node at x = 10 give a mid point
    // at x = 5. Without a side node all three points are the chain node's.
    seg->mid_point = side >= 0 ? at + (nodes[side].Position() - at) * 0.5f : at;
    seg->chain_point = at;
    seg->side_point = side >= 0 ? nodes[side].Position() : at;
    if (side >= 0 && !nodes[side].links.empty())
      seg->split_point = (nodes[side].links[0].flags & kRaceSplitLinkFlag) ? 1 : 0;
    seg->index = static_cast<uint32_t>(circuit.race_path.size());
    seg->previous = last;
    if (last) last->next = seg.get();
    last = seg.get();
    circuit.race_path.push_back(std::move(seg));
    previous = current;
    // A chain that comes back to a node already on the path ends there.
    current = (next >= 0 && !taken[static_cast<uint32_t>(next)]) ? next : -1;
  }
  // The path has at least one segment here, because the start node was found. A single segment
  // becomes its own neighbour and gets length 0.
  S_race_segment* first = circuit.race_path.front().get();
  last->next = first;
  first->previous = last;
  // Measured only now, because the last segment's length runs to the first one across the closing
  // link.
  for (auto& s : circuit.race_path) s->length = RaceDistance(s->mid_point, s->next->mid_point);
}

// Follows the first link that doesn't lead straight back, so the link order at the start node sets
// the direction. A ring 4, 7, 9 back to 4 gives three entries, the start not repeated. The indices
// are appended and the result is the whole size of out, so out should come in empty.
int32_t BuildEdgeLine(const C_walk_graph& graph, uint16_t id, std::vector<uint32_t>& out) {
  const int32_t start = graph.GetNodeById(id);
  if (start < 0) return -1;
  const S_walk_node* nodes = graph.GetNodes();
  const uint32_t count = graph.GetNodeCount();
  std::vector<uint8_t> taken(count, 0);
  int32_t previous = -1;
  int32_t current = start;
  while (current >= 0 && !taken[static_cast<uint32_t>(current)]) {
    taken[static_cast<uint32_t>(current)] = 1;
    out.push_back(static_cast<uint32_t>(current));
    int32_t next = -1;
    for (const S_walk_link& link : nodes[current].links) {
      if (link.target == previous || link.target >= count) continue;
      next = link.target;
      break;
    }
    previous = current;
    current = next;
  }
  return static_cast<int32_t>(out.size());
}

// Gives a camera point the two path segments its links lead to. A point without exactly two links,
// or with one leading off the path, keeps both pointers null.
void LinkCameraPoints(const C_walk_graph& graph, S_circuit& circuit) {
  const S_walk_node* nodes = graph.GetNodes();
  auto segment_at = [&](uint32_t node) -> const S_race_segment* {
    for (const auto& s : circuit.race_path)
      if (s->chain_node == node) return s.get();
    return nullptr;
  };
  for (auto& point : circuit.camera_points) {
    const S_walk_node& node = nodes[point->node];
    if (node.LinkCount() != 2) continue;
    const S_race_segment* a = segment_at(node.links[0].target);
    const S_race_segment* b = segment_at(node.links[1].target);
    if (!a || !b) continue;
    // The order of the node's links doesn't matter: before gets the segment with the lower index.
    if (b->index < a->index) std::swap(a, b);
    point->before = a;
    point->after = b;
  }
}

// Racers and camera points hold plain pointers to these segments, so whoever frees the path has to
// drop those too, as RaceDone does.
void FreeRacePath(S_circuit& circuit) { circuit.race_path.clear(); }
void FreeCameraPoints(S_circuit& circuit) { circuit.camera_points.clear(); }
void ClearEdgeLines(S_circuit& circuit) {
  circuit.edge_line_a.clear();
  circuit.edge_line_b.clear();
  circuit.edge_points_a.clear();
  circuit.edge_points_b.clear();
}

// The circuit follows its round only to open or done. Locking a round leaves the circuit's state
// alone, so a circuit already open stays open.
void SetRoundState(S_round& round, uint32_t state) {
  round.state = state;
  if ((state == kRaceStateOpen || state == kRaceStateDone) && round.circuit)
    round.circuit->state = state;
}

void SetRoundPlace(S_round& round, uint32_t index, uint32_t place) {
  if (index < kStandingCount) round.places[index] = place;
}

uint32_t GetStandingPoints(const std::array<S_standing, kStandingCount>& standings,
                           const C_racer* racer) {
  // Unused entries hold a null racer, so the first test keeps a null argument from matching one of
  // them. A result of 0 means no points or no entry.
  for (const S_standing& s : standings)
    if (s.racer && s.racer == racer) return s.points;
  return 0;
}

// The place is simply the position in the array, so it means something only when the standings are
// already in order.
uint32_t GetStandingPlace(const std::array<S_standing, kStandingCount>& standings,
                          const C_racer* racer) {
  for (uint32_t i = 0; i < kStandingCount; ++i)
    if (standings[i].racer && standings[i].racer == racer) return i + 1;
  return 0;
}

// Solves for t1 with the cross product of the directions as divisor. From (0, 0) along (4, 0) and
// from (1, -1) along (0, 2), det is 8, t1 = 2 / 8 = 0.25, the point is (1, 0) and t2 = 0.5. For
// parallel lines it returns false and leaves the outputs as they were.
bool IntersectLines(const S_vector& p1, const S_vector& d1, const S_vector& p2, const S_vector& d2,
                    S_vector& point, float& t1, float& t2) {
  const float det = d1.x * d2.y - d1.y * d2.x;
  if (std::fabs(det) <= 1e-8f) return false;
  if (d2.x == 0.0f && d2.y == 0.0f) return false;
  t1 = (d2.x * (p1.y - p2.y) - d2.y * (p1.x - p2.x)) / det;
  point = S_vector(p1.x + t1 * d1.x, p1.y + t1 * d1.y, 0.0f);
  // From the larger component of d2: the smaller may be a rounding away
  // from 0, which would make t2 anything.
  t2 = std::fabs(d2.x) >= std::fabs(d2.y) ? (point.x - p2.x) / d2.x : (point.y - p2.y) / d2.y;
  return true;
}

bool IntersectSegments(const S_vector& p1, const S_vector& d1, const S_vector& p2,
                       const S_vector& d2, S_vector& point, float t1_low, float t1_high,
                       float t2_low, float t2_high) {
  S_vector at;
  float t1 = 0, t2 = 0;
  if (!IntersectLines(p1, d1, p2, d2, at, t1, t2)) return false;
  // The ranges are open, so a crossing exactly on a limit is refused; the negated form refuses a
  // NaN parameter too. The caller's point is written only on success.
  if (!(t1_low < t1 && t1 < t1_high && t2_low < t2 && t2 < t2_high)) return false;
  point = at;
  return true;
}
