/*
 * Holds a graph of walk nodes joined by directed links, and reads, writes, edits and searches it.
 * The first node_count_ slots of nodes_ are live and the rest are spare. Removals fill the gap
 * with the last element, so node and link indices held across an edit can go stale; SortByX
 * restores the order by x that FindNearestNode depends on. The sweep searches share SweepFrom,
 * which leaves costs and predecessors in scratch_ for Route to trace back, so a cost or goal
 * callback must not start another search on the same graph. Long walks are split into legs along
 * the road graph, each searched by FindPath again.
 */
#include "game/navigation/walk_graph.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/framework/chunk_file.h"
#include "game/navigation/road_graph.h"
#include "game/world/game.h"
#include "platform/bytes.h"

namespace {

// The depth-first search: its first cost bound, and how deep and how long it
// may look (a route is at most this many links; the links tried in all).
constexpr float kDepthFirstBound = 666666.0f;
constexpr uint32_t kDepthFirstMaxDepth = 100;
// Counts every link looked at, including skipped ones. Reaching it ends the search but keeps the
// best route found so far.
constexpr uint32_t kDepthFirstMaxSteps = 100000;
// Starting value of the best goal cost in the sweeps: a route that costs this much or more is not
// found.
constexpr float kUnreached = 1e10f;

bool ReadWalkU32(C_chunk_file* file, uint32_t& v) {
  uint8_t b[4];
  if (!file->Read(b, 4)) return false;
  v = ByteReader(b, 4).U32();
  return true;
}

// n records of the given size, read whole; false when they do not fit in
// what is left of the chunk (or file).
bool ReadWalkBlock(C_chunk_file* file, uint32_t n, uint32_t size, std::vector<uint8_t>& out) {
  // Both limits matter: with 120 bytes left in the chunk but only 100 in the file, 100 is what may
  // be read.
  const int64_t chunk_left = file->BytesLeft();
  const int64_t file_left = static_cast<int64_t>(file->FileSize()) - file->Tell();
  const int64_t left = chunk_left < file_left ? chunk_left : file_left;
  // The product is taken in 64 bits so that a huge count cannot wrap to a small size, and it is
  // checked before the resize so that a damaged count allocates nothing.
  const uint64_t need = static_cast<uint64_t>(n) * size;
  if (left < 0 || need > static_cast<uint64_t>(left)) return false;
  out.resize(static_cast<size_t>(need));
  // Zero records is a success without a read, which is the normal case for a node with no links.
  return out.empty() || file->Read(out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace

C_walk_graph::C_walk_graph() = default;

C_walk_graph::~C_walk_graph() = default;

// Also gives the node memory back and drops the road guard, so the next FindPath may use the roads
// again.
void C_walk_graph::Clear() {
  nodes_.clear();
  nodes_.shrink_to_fit();
  node_count_ = 0;
  road_guard_ = 0;
}

// Grows the slots in whole steps of growth_step_, which must be above zero or the loop would not
// end. It does not touch node_count_. The resize can move the nodes, so references into nodes_ do
// not survive a call.
void C_walk_graph::ReserveNodes(uint32_t n) {
  size_t capacity = nodes_.size();
  if (capacity >= n) return;
  while (capacity < n) capacity += growth_step_;
  nodes_.resize(capacity);
}

// Neither index is checked; callers pass live nodes.
float C_walk_graph::Distance(uint32_t a, uint32_t b) const {
  const S_walk_node &p = nodes_[a], &q = nodes_[b];
  const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A road graph set on this object wins over the game's. The result is null when there is neither,
// so callers test it.
const C_road_graph* C_walk_graph::RoadGraph() const {
  if (road_graph) return road_graph;
  return g_game ? g_game->GetRoadGraph() : nullptr;
}

// ---- the file ----

bool C_walk_graph::ReadNodes(C_chunk_file* file, uint32_t n, uint32_t first_target) {
  // Subtracting from the limit instead of adding to n keeps the test right for an n near the top
  // of 32 bits.
  if (n > kWalkMaxNodes - node_count_) return false;
  std::vector<uint8_t> block;
  if (!ReadWalkBlock(file, n, kWalkNodeSize, block)) return false;
  // Everything is read into a local array first, so a failure at any later point leaves the nodes
  // already in the graph untouched.
  std::vector<S_walk_node> read(n);
  ByteReader in(block.data(), block.size());
  std::vector<uint8_t> link_counts(n);
  for (uint32_t i = 0; i < n; ++i) {
    S_walk_node& node = read[i];
    node.x = in.F32();
    node.y = in.F32();
    node.z = in.F32();
    node.flags = in.U16();
    node.id = in.U16();
    node.width_cm = in.U16();
    node.inner_extent = in.U8();
    node.outer_extent = in.U8();
    node.attributes = in.U32();
    node.file_link_word = in.U32();
    node.file_link_capacity = in.U8();
    link_counts[i] = in.U8();
  }
  if (!in.Ok()) return false;
  // The links follow all the node records, in node order, with no counts of their own; the counts
  // saved from the records tell how many belong to each node.
  for (uint32_t i = 0; i < n; ++i) {
    if (!ReadWalkBlock(file, link_counts[i], kWalkLinkSize, block)) return false;
    ByteReader lr(block.data(), block.size());
    read[i].links.resize(link_counts[i]);
    for (S_walk_link& l : read[i].links) {
      l.target = lr.U16();
      l.flags = lr.U16();
      l.length = lr.F32();
      // A link to no node would send every search out of the array.
      if (l.target >= n) return false;
      // File targets count from the block's own first node. Appended to 100 nodes, a target of 3
      // becomes 103.
      l.target = static_cast<uint16_t>(l.target + first_target);
    }
  }
  ReserveNodes(node_count_ + n);
  for (uint32_t i = 0; i < n; ++i) nodes_[node_count_ + i] = std::move(read[i]);
  node_count_ += n;
  return true;
}

// The old graph is gone even when the load fails: the result is either the whole file or an empty
// graph.
bool C_walk_graph::Load(C_chunk_file* file) {
  Clear();
  uint32_t magic = 0, n = 0;
  if (!file || !ReadWalkU32(file, magic) || magic != kWalkGraphMagic) return false;
  if (!ReadWalkU32(file, n) || !ReadNodes(file, n, 0)) {
    Clear();
    return false;
  }
  return true;
}

// Unlike Load, a failure keeps the present graph. The new nodes go after the old ones with no
// links between the two sets and no sorting, so SortByX is needed before FindNearestNode is used.
bool C_walk_graph::Append(C_chunk_file* file) {
  uint32_t magic = 0, n = 0;
  if (!file || !ReadWalkU32(file, magic) || magic != kWalkGraphMagic) return false;
  return ReadWalkU32(file, n) && ReadNodes(file, n, node_count_);
}

// Writes the layout ReadNodes expects: all node records, then all links. The link count takes one
// byte, so a node must not hold more than 255 links.
void C_walk_graph::Serialize(ByteWriter& out) const {
  out.U32(kWalkGraphMagic);
  out.U32(node_count_);
  for (uint32_t i = 0; i < node_count_; ++i) {
    const S_walk_node& n = nodes_[i];
    out.F32(n.x);
    out.F32(n.y);
    out.F32(n.z);
    out.U16(n.flags);
    out.U16(n.id);
    out.U16(n.width_cm);
    out.U8(n.inner_extent);
    out.U8(n.outer_extent);
    out.U32(n.attributes);
    out.U32(n.file_link_word);
    out.U8(n.file_link_capacity);
    out.U8(static_cast<uint8_t>(n.links.size()));
  }
  for (uint32_t i = 0; i < node_count_; ++i)
    for (const S_walk_link& l : nodes_[i].links) {
      out.U16(l.target);
      out.U16(l.flags);
      out.F32(l.length);
    }
}

// Clears both exclusion bits on nodes and links alike, which opens excluded nodes to
// FindNearestNode and the depth-first search again.
void C_walk_graph::ResetExclusions() {
  constexpr uint16_t keep = static_cast<uint16_t>(~(kWalkExcludedA | kWalkExcluded));
  for (uint32_t i = 0; i < node_count_; ++i) {
    nodes_[i].flags &= keep;
    for (S_walk_link& l : nodes_[i].links) l.flags &= keep;
  }
}

// ---- edits ----

int32_t C_walk_graph::LinkIndex(uint32_t a, uint32_t b) const {
  // Only a is used as an index and must be live; b is merely compared, so a stale value just gives
  // -1. With duplicate links the first one counts.
  const std::vector<S_walk_link>& links = nodes_[a].links;
  for (size_t i = 0; i < links.size(); ++i)
    if (links[i].target == b) return static_cast<int32_t>(i);
  return -1;
}

// Takes constant time but changes the order: removing index 0 from targets {5, 7, 9} leaves {9,
// 7}. A loop that removes must look at the same index again.
void C_walk_graph::RemoveLinkAt(uint32_t n, uint32_t i) {
  std::vector<S_walk_link>& links = nodes_[n].links;
  links[i] = links.back();
  links.pop_back();
}

// The type comes from the flags of both ends together. Rail and walking bits must not mix, and at
// least one of them must be present, or no link is possible. Among walking links 0x10 outranks
// 0x2, which outranks the rest: ends with 0x1 and 0x2 give type 2.
bool C_walk_graph::LinkType(uint32_t a, uint32_t b, uint16_t& type) const {
  if (a >= node_count_ || b >= node_count_) return false;
  const uint16_t fa = nodes_[a].flags, fb = nodes_[b].flags, c = fa | fb;
  const bool rail = (c & kWalkRailBits) != 0, walking = (c & kWalkWalkingBits) != 0;
  if (rail == walking) return false;
  if (rail)
    type = 4;
  else if (c & 0x10)
    type = 16;
  else if (c & 0x2)
    type = 2;
  else
    type = 1;
  return true;
}

// Returns the new node count, not the index: the node is at the result minus one. A full graph
// returns the count unchanged, which is how SplitLink notices the failure.
uint32_t C_walk_graph::AddNode(float x, float y, float z, uint16_t flags) {
  if (node_count_ >= kWalkMaxNodes) return node_count_;
  ReserveNodes(node_count_ + 1);
  S_walk_node& n = nodes_[node_count_];
  n.x = x;
  n.y = y;
  n.z = z;
  n.flags = flags;
  n.id = 0;
  n.links.clear();
  return ++node_count_;
}

uint32_t C_walk_graph::RemoveNode(uint32_t k) {
  if (k >= node_count_) return node_count_;
  const uint32_t last = node_count_ - 1;
  // Links to k must go before the renumbering below, or they would end up pointing at the node
  // that takes over its slot.
  for (uint32_t i = 0; i < node_count_; ++i) {
    if (i == k) continue;
    for (int32_t j; (j = LinkIndex(i, k)) >= 0;) RemoveLinkAt(i, static_cast<uint32_t>(j));
  }
  // The last node is about to move into slot k. With 10 nodes and k = 3, links to 9 become links
  // to 3; this covers links the last node has to itself too.
  for (uint32_t i = 0; i < node_count_; ++i) {
    if (i == k) continue;
    for (S_walk_link& l : nodes_[i].links)
      if (l.target == last) l.target = static_cast<uint16_t>(k);
  }
  nodes_[k].links.clear();
  if (k != last) {
    nodes_[k] = nodes_[last];
    nodes_[last].links.clear();
  }
  return --node_count_;
}

// Puts a node halfway between a and b and replaces their direct links with links through it. If
// only one direction existed, both exist afterwards, the missing one with the plain type.
void C_walk_graph::SplitLink(uint32_t a, uint32_t b) {
  uint16_t type = 0;
  if (a == b || !LinkType(a, b, type)) return;
  const int32_t ab = LinkIndex(a, b), ba = LinkIndex(b, a);
  // Only a link that is there is split; a node with all its links taken
  // keeps them.
  if (ab < 0 && ba < 0) return;
  // An end that already links to the other loses one link and gains one, so only an end without
  // such a link needs a free place.
  if ((ab < 0 && nodes_[a].LinkCount() >= kWalkMaxLinks) ||
      (ba < 0 && nodes_[b].LinkCount() >= kWalkMaxLinks))
    return;
  // The flags are copied now because the links that hold them are removed below. They go on the
  // links leaving a and b, so a blocked direction keeps its bit on its first half; the links
  // leaving the middle node get the plain type.
  const uint16_t flags_ab = ab >= 0 ? nodes_[a].links[ab].flags : type;
  const uint16_t flags_ba = ba >= 0 ? nodes_[b].links[ba].flags : type;
  // These references are good only until AddNode, which can move the node array, so the midpoint
  // is worked out first.
  const S_walk_node &na = nodes_[a], &nb = nodes_[b];
  const float mx = (na.x + nb.x) * 0.5f, my = (na.y + nb.y) * 0.5f, mz = (na.z + nb.z) * 0.5f;
  const uint32_t before = node_count_;
  if (AddNode(mx, my, mz, type) == before) return;
  const uint32_t m = node_count_ - 1;
  if (ab >= 0) RemoveLinkAt(a, static_cast<uint32_t>(ab));
  if (const int32_t i = LinkIndex(b, a); i >= 0) RemoveLinkAt(b, static_cast<uint32_t>(i));
  const uint16_t m16 = static_cast<uint16_t>(m);
  nodes_[a].links.push_back({m16, flags_ab, Distance(a, m)});
  nodes_[m].links.push_back({static_cast<uint16_t>(a), type, Distance(m, a)});
  nodes_[b].links.push_back({m16, flags_ba, Distance(b, m)});
  nodes_[m].links.push_back({static_cast<uint16_t>(b), type, Distance(m, b)});
}

// Whether a links to b decides between removing and adding. Adding needs a valid type and a free
// place at both ends, and gives both directions the same type and length.
void C_walk_graph::ToggleLink(uint32_t a, uint32_t b) {
  if (a == b || a >= node_count_ || b >= node_count_) return;
  if (const int32_t i = LinkIndex(a, b); i >= 0) {
    RemoveLinkAt(a, static_cast<uint32_t>(i));
    if (const int32_t j = LinkIndex(b, a); j >= 0) RemoveLinkAt(b, static_cast<uint32_t>(j));
    return;
  }
  uint16_t type = 0;
  if (!LinkType(a, b, type)) return;
  if (nodes_[a].LinkCount() >= kWalkMaxLinks || nodes_[b].LinkCount() >= kWalkMaxLinks) return;
  const float length = Distance(a, b);
  nodes_[a].links.push_back({static_cast<uint16_t>(b), type, length});
  nodes_[b].links.push_back({static_cast<uint16_t>(a), type, length});
}

// Recomputes the types of k's links after its flags changed. When a type differs, only the blocked
// bit is carried over, separately for each direction. A pair that no longer allows a link loses
// both directions.
void C_walk_graph::RefreshLinks(uint32_t k) {
  if (k >= node_count_) return;
  for (uint32_t i = 0; i < nodes_[k].links.size();) {
    const uint32_t t = nodes_[k].links[i].target;
    uint16_t type = 0;
    if (LinkType(k, t, type)) {
      S_walk_link& l = nodes_[k].links[i];
      if (l.flags != type) {
        l.flags = static_cast<uint16_t>(type | (l.flags & kWalkLinkBlocked));
        if (const int32_t r = LinkIndex(t, k); r >= 0) {
          S_walk_link& back = nodes_[t].links[r];
          back.flags = static_cast<uint16_t>(type | (back.flags & kWalkLinkBlocked));
        }
      }
      ++i;
    } else {
      // The last link moves into place i, so i is not advanced here.
      RemoveLinkAt(k, i);
      // LinkType also refuses a target outside the graph, and such a target has no back link to
      // look for.
      if (t < node_count_)
        if (const int32_t r = LinkIndex(t, k); r >= 0) RemoveLinkAt(t, static_cast<uint32_t>(r));
    }
  }
}

// Works only when both directions are linked. Without two_way, repeated calls swap the open side:
// from fully open, the first call blocks a to b, the second opens it and blocks b to a, the third
// blocks a to b again.
void C_walk_graph::SetLinkDirection(uint32_t a, uint32_t b, bool two_way) {
  if (a >= node_count_ || b >= node_count_) return;
  const int32_t ab = LinkIndex(a, b), ba = LinkIndex(b, a);
  if (ab < 0 || ba < 0) return;
  uint16_t& fab = nodes_[a].links[ab].flags;
  uint16_t& fba = nodes_[b].links[ba].flags;
  if (two_way) {
    fab &= static_cast<uint16_t>(~kWalkLinkBlocked);
    fba &= static_cast<uint16_t>(~kWalkLinkBlocked);
  } else if (fab & kWalkLinkBlocked) {
    fab &= static_cast<uint16_t>(~kWalkLinkBlocked);
    fba |= kWalkLinkBlocked;
  } else {
    fab |= kWalkLinkBlocked;
    fba &= static_cast<uint16_t>(~kWalkLinkBlocked);
  }
}

// For use after k has moved: sets its links to the straight-line distance and copies that to the
// back links, so both directions agree.
void C_walk_graph::UpdateLinkLengths(uint32_t k) {
  if (k >= node_count_) return;
  for (S_walk_link& l : nodes_[k].links) {
    l.length = Distance(k, l.target);
    if (const int32_t r = LinkIndex(l.target, k); r >= 0)
      nodes_[l.target].links[r].length = l.length;
  }
}

uint32_t C_walk_graph::ClearLinkMarks() {
  for (uint32_t i = 0; i < node_count_; ++i)
    for (S_walk_link& l : nodes_[i].links) l.flags &= static_cast<uint16_t>(~kWalkLinkMark);
  return node_count_;
}

// Gives the first marked link in node order, or -1 in both results when no link is marked.
void C_walk_graph::FindMarkedLink(int32_t& node, int32_t& target) const {
  node = target = -1;
  for (uint32_t i = 0; i < node_count_; ++i)
    for (const S_walk_link& l : nodes_[i].links)
      if (l.flags & kWalkLinkMark) {
        node = static_cast<int32_t>(i);
        target = l.target;
        return;
      }
}

void C_walk_graph::SortByX() {
  const uint32_t n = node_count_;
  bool sorted = true;
  // Equal x values count as sorted, so a graph already in order keeps its node indices.
  for (uint32_t i = 1; i < n && sorted; ++i) sorted = !(nodes_[i].x < nodes_[i - 1].x);
  if (sorted) return;
  // The selection sort's swaps, made on a table of where each node went;
  // the links are renumbered once at the end.
  std::vector<uint32_t> at(n);  // at[position] = old index of the node there
  for (uint32_t i = 0; i < n; ++i) at[i] = i;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    uint32_t best = i;
    for (uint32_t j = i + 1; j < n; ++j)
      if (nodes_[at[j]].x < nodes_[at[best]].x) best = j;
    std::swap(at[i], at[best]);
  }
  // The inverse of at. Nodes with x of 5, 3, 1 give at = {2, 1, 0}; old node 2 is now first, so
  // new_index[2] = 0, and a link to old node 0 becomes a link to 2.
  std::vector<uint16_t> new_index(n);
  std::vector<S_walk_node> sorted_nodes(nodes_.size());
  for (uint32_t i = 0; i < n; ++i) {
    new_index[at[i]] = static_cast<uint16_t>(i);
    sorted_nodes[i] = std::move(nodes_[at[i]]);
  }
  // The spare slots are carried over as well, so the reserved capacity stays.
  for (size_t i = n; i < nodes_.size(); ++i) sorted_nodes[i] = std::move(nodes_[i]);
  nodes_.swap(sorted_nodes);
  for (uint32_t i = 0; i < n; ++i)
    for (S_walk_link& l : nodes_[i].links) l.target = new_index[l.target];
}

// ---- queries ----

uint32_t C_walk_graph::GetLinkCount() const {
  // Counts directed links, so a two-way connection counts twice.
  uint32_t count = 0;
  for (uint32_t i = 0; i < node_count_; ++i) count += nodes_[i].LinkCount();
  return count;
}

// Ids need not be unique: AddNode gives 0 to every new node, and the first match wins.
int32_t C_walk_graph::GetNodeById(uint16_t id) const {
  for (uint32_t i = 0; i < node_count_; ++i)
    if (nodes_[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

// Needs the nodes in order of x. A binary search finds a starting node beside p, then the scan
// runs outwards both ways until the x distance alone exceeds the best found. Returns -1 when no
// node shares a bit with mask, is not excluded and is far enough away.
int32_t C_walk_graph::FindNearestNode(const S_vector& p, float min_distance, uint16_t mask) const {
  const uint32_t n = node_count_;
  if (n == 0) return -1;
  // Distances are compared squared. A minimum of 2 gives 4.001, which leaves out a node exactly 2
  // away; zero or a negative minimum admits a node at p itself.
  const float threshold = min_distance > 0.0f ? min_distance * min_distance + 0.001f : min_distance;
  uint32_t start;
  if (p.x < nodes_[0].x) {
    start = 0;
  } else if (p.x > nodes_[n - 1].x) {
    start = n - 1;
  } else {
    uint32_t lo = 0, hi = n - 1, mid;
    do {
      mid = (lo + hi) / 2;
      if (p.x < nodes_[mid].x)
        hi = mid;
      else
        lo = mid;
    } while (hi - lo > 1);
    // The last mid is one of the two neighbours around p. Either will do, since one loop takes it
    // and everything below, the other everything above.
    start = mid;
  }
  float best = 3.4e38f;
  int32_t result = -1;
  // False once the x distance alone rules out the rest of that direction.
  auto consider = [&](uint32_t i) {
    const S_walk_node& node = nodes_[i];
    if (!(node.flags & mask) || (node.flags & kWalkExcluded)) return true;
    const float dx = p.x - node.x, dy = p.y - node.y, dz = p.z - node.z;
    // The full squared distance is never less than dx squared, and x only gets further away in
    // this direction, so no later node can win.
    if (dx * dx > best) return false;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d >= threshold && d < best) {
      best = d;
      result = static_cast<int32_t>(i);
    }
    return true;
  };
  for (uint32_t i = start + 1; i-- > 0;)
    if (!consider(i)) break;
  for (uint32_t i = start + 1; i < n; ++i)
    if (!consider(i)) break;
  return result;
}

// ---- routes ----

void C_walk_graph::ResetScratch() {
  // The entries are indexed by node, so a changed node count needs new arrays; otherwise the old
  // memory is reused and reset.
  if (scratch_.size() != node_count_) {
    scratch_ = std::vector<S_walk_search_entry>(node_count_);
    queued_ = std::vector<uint8_t>(node_count_, 0);
    return;
  }
  for (S_walk_search_entry& e : scratch_) e = S_walk_search_entry{};
  std::fill(queued_.begin(), queued_.end(), 0);
}

// Follows the predecessors from end to start and reverses them. A missing predecessor, or a chain
// longer than the graph has nodes, fails and leaves out as it was.
bool C_walk_graph::Route(uint32_t start, uint32_t end, std::vector<uint32_t>& out) const {
  std::vector<uint32_t> back{end};
  for (uint32_t v = end; v != start;) {
    v = scratch_[v].previous;
    if (v >= node_count_ || back.size() > node_count_) return false;
    back.push_back(v);
  }
  out.assign(back.rbegin(), back.rend());
  return true;
}

// Lowers costs in waves from start: each sweep tries the links of the nodes whose cost dropped in
// the one before. best refers to the caller's variable, which visit may lower during the search,
// so later routes are cut off as soon as a goal is known. That cut is valid only for costs that
// are not negative. True means the sweeps finished, not that a goal was reached.
template <class CostFn, class VisitFn>
bool C_walk_graph::SweepFrom(uint32_t start, uint16_t mask, const float& best, const CostFn& cost,
                             const VisitFn& visit) {
  ResetScratch();
  scratch_[start].cost = 0.0f;
  std::vector<uint32_t> frontier{start}, next;
  // Only sweeps that lower a cost count: the last one, which only finds
  // that nothing is left to do, does not.
  uint32_t sweeps = 0;
  while (!frontier.empty()) {
    next.clear();
    // Unmarked before any link is tried, so a node of this sweep can be queued for the next one if
    // its cost drops again.
    for (uint32_t v : frontier) queued_[v] = 0;
    bool relaxed = false;
    for (uint32_t v : frontier) {
      const std::vector<S_walk_link>& links = nodes_[v].links;
      for (uint32_t i = 0; i < links.size(); ++i) {
        const S_walk_link& l = links[i];
        if (!Admits(l, mask)) continue;
        const uint32_t t = l.target;
        const float c = scratch_[v].cost + cost(v, t, i);
        // Strict comparison: of two routes with equal cost the first found stays, and a cycle of
        // zero-cost links cannot keep the search going.
        if (!(c < best) || !(c < scratch_[t].cost)) continue;
        relaxed = true;
        scratch_[t].cost = c;
        scratch_[t].previous = static_cast<uint16_t>(v);
        const E_sweep_visit then = visit(t, c);
        if (then == E_sweep_visit::kSkip) continue;
        if (!queued_[t]) {
          queued_[t] = 1;
          next.push_back(t);
        }
        if (then == E_sweep_visit::kQueueAndLeaveNode) break;
      }
    }
    // Too many sweeps fail the search even if a route to the goal was already recorded.
    if (relaxed && ++sweeps > kWalkMaxSweeps) return false;
    frontier.swap(next);
  }
  return true;
}

bool C_walk_graph::Sweep(uint32_t start, uint32_t goal, std::vector<uint32_t>& out,
                         const WalkCostFn* cost, uint16_t mask) {
  float best = kUnreached;
  const auto link_cost = [&](uint32_t a, uint32_t b, uint32_t i) {
    return cost ? (*cost)(a, b, i) : nodes_[a].links[i].length;
  };
  const auto visit = [&](uint32_t t, float c) {
    // Reaching the goal sets the limit for all further routes and drops the remaining links of the
    // current node. With straight-line lengths, no detour from that node beats its direct link.
    if (t != goal) return E_sweep_visit::kQueue;
    best = c;
    return E_sweep_visit::kQueueAndLeaveNode;
  };
  if (!SweepFrom(start, mask, best, link_cost, visit)) return false;
  // The predecessor of a node that was not reached; without this test an unreachable goal would
  // have to be caught in Route.
  if (scratch_[goal].previous == 0xffff) return false;
  return Route(start, goal, out);
}

bool C_walk_graph::FindPath(uint32_t start, uint32_t goal, std::vector<uint32_t>& out,
                            uint16_t mask) {
  if (start >= node_count_ || goal >= node_count_) return false;
  if (start == goal) {
    out.assign(1, start);
    return true;
  }
  const S_walk_node &s = nodes_[start], &g = nodes_[goal];
  const float dx = g.x - s.x, dy = g.y - s.y, dz = g.z - s.z;
  const C_road_graph* road = RoadGraph();
  // Only long walks go by road, and not while a road walk is already being built, as its legs call
  // this method again. The road result is final: when it fails, no plain sweep follows.
  if (!road_guard_ && dx * dx + dy * dy + dz * dz > kWalkRoadSearchDistanceSq && road &&
      !road->nodes.empty())
    return FindPathAlongRoads(start, goal, out, mask);
  return Sweep(start, goal, out, nullptr, mask);
}

bool C_walk_graph::FindPathWithCost(uint32_t start, uint32_t goal, std::vector<uint32_t>& out,
                                    const WalkCostFn& cost, uint16_t mask) {
  // An empty function would throw when called. Unlike FindPath, a search with its own cost never
  // goes by road.
  if (!cost || start >= node_count_ || goal >= node_count_) return false;
  if (start == goal) {
    out.assign(1, start);
    return true;
  }
  return Sweep(start, goal, out, &cost, mask);
}

// Finds the cheapest node that goal accepts. Verdict 1 or 2 accepts the node, 2 making the route
// stop one node short of it; 3 closes the node, and other values let the search pass through. The
// start itself is not offered as a goal, and goal may be asked about a node again each time its
// cost drops.
bool C_walk_graph::FindPathToGoal(uint32_t start, const WalkGoalFn& goal,
                                  std::vector<uint32_t>& out, const WalkCostFn& cost,
                                  uint16_t mask) {
  if (!goal || !cost || start >= node_count_) return false;
  float best = kUnreached;
  int64_t found = -1;
  bool include_goal = true;
  const auto visit = [&](uint32_t t, float c) {
    const int32_t verdict = goal(t);
    if (verdict == 3) return E_sweep_visit::kSkip;
    if (verdict == 1 || verdict == 2) {
      found = t;
      best = c;
      if (verdict == 2) include_goal = false;
    }
    return E_sweep_visit::kQueue;
  };
  if (!SweepFrom(start, mask, best, cost, visit)) return false;
  if (found < 0) return false;
  std::vector<uint32_t> route;
  if (!Route(start, static_cast<uint32_t>(found), route)) return false;
  if (!include_goal) route.pop_back();
  out = std::move(route);
  return true;
}

// Shared by all levels of one depth-first search: bound is the cost of the best route so far,
// steps the links tried in total, and on_path marks the nodes from the start to the current one.
struct C_walk_graph::S_depth_search {
  const WalkGoalFn& goal;
  const WalkCostFn& cost;
  float bound = kDepthFirstBound;
  uint32_t steps = 0;
  std::vector<uint8_t> on_path;
};

// Tries each link of a and returns true if a route through it beat the bound. Every success lowers
// the bound, so a later find replaces route only when it is cheaper. If 0 to 1 costs 5 and 1 to
// goal 7 costs 6, the inner call returns {1, 7} with bound 11 and the outer one makes it {0, 1,
// 7}.
bool C_walk_graph::SearchGoalStep(S_depth_search& s, uint32_t a, float cost, uint32_t depth,
                                  std::vector<uint32_t>& route) {
  bool found = false;
  s.on_path[a] = 1;
  for (uint32_t i = 0; i < nodes_[a].links.size() && s.steps < kDepthFirstMaxSteps; ++i) {
    ++s.steps;
    const S_walk_link l = nodes_[a].links[i];
    const uint32_t t = l.target;
    // Nodes on the way here are not entered again: a cycle of free links
    // would never end.
    if ((l.flags & kWalkLinkSkip) || s.on_path[t] || (nodes_[t].flags & kWalkExcluded)) continue;
    const float c = cost + s.cost(a, t, i);
    switch (s.goal(t)) {
      case 0:
        // The start is at depth 0 and the deepest call at 99, whose own link can be the hundredth.
        if (c <= s.bound && depth + 1 < kDepthFirstMaxDepth) {
          std::vector<uint32_t> rest;
          if (SearchGoalStep(s, t, c, depth + 1, rest)) {
            route.assign(1, a);
            route.insert(route.end(), rest.begin(), rest.end());
            found = true;
          }
        }
        break;
      case 1:
        if (c < s.bound) {
          route = {a, t};
          s.bound = c;
          found = true;
        }
        break;
      case 2:
        if (c < s.bound) {
          route = {a};
          s.bound = c;
          found = true;
        }
        break;
      default: break;
    }
  }
  // Unmarked on the way out, so that other branches may pass through this node.
  s.on_path[a] = 0;
  return found;
}

// Appends the route to what out already holds, where the other searches replace it.
bool C_walk_graph::SearchGoalDepthFirst(uint32_t start, const WalkGoalFn& goal,
                                        std::vector<uint32_t>& out, const WalkCostFn& cost) {
  if (!goal || !cost || start >= node_count_) return false;
  S_depth_search s{goal, cost, kDepthFirstBound, 0, std::vector<uint8_t>(node_count_, 0)};
  std::vector<uint32_t> route;
  if (!SearchGoalStep(s, start, 0.0f, 0, route)) return false;
  out.insert(out.end(), route.begin(), route.end());
  return true;
}

bool C_walk_graph::FindPathAlongRoads(uint32_t start, uint32_t goal, std::vector<uint32_t>& out,
                                      uint16_t mask) {
  out.clear();
  const C_road_graph* road = RoadGraph();
  if (!road || start >= node_count_ || goal >= node_count_) return false;
  // The walks between road points are plain searches, however far apart.
  struct S_guard {
    uint8_t& flag;
    uint8_t before;
    ~S_guard() { flag = before; }
  } guard{road_guard_, road_guard_};
  road_guard_ = 1;
  const S_walk_node &s = nodes_[start], &g = nodes_[goal];
  const uint16_t r1 = road->FindNearestPoint(s.x, s.y, s.z);
  const uint16_t r2 = road->FindNearestPoint(g.x, g.y, g.z);
  if (r1 == kRoadNone || r2 == kRoadNone) return false;
  int32_t side = 0;
  const uint16_t n1 = road->GetPointNode(static_cast<uint16_t>(r1 | kRoadPointBit), side, false);
  const uint16_t n2 = road->GetPointNode(static_cast<uint16_t>(r2 | kRoadPointBit), side, false);
  if (n1 == kRoadNone || n2 == kRoadNone) return false;
  std::vector<uint16_t> route{n1};
  if (n1 != n2 && !road->FindNodeRoute(n1, n2, route)) return false;

  // The minimum of -1 admits a node exactly at the road position. A reference without a position
  // gives -1, like a position with no suitable node.
  auto nearest = [&](uint16_t ref) {
    float x, y, z;
    if (!road->PositionOf(ref, x, y, z)) return -1;
    return FindNearestNode(S_vector(x, y, z), -1.0f, mask);
  };
  std::vector<uint32_t> part;
  // Appends the walk from the last node reached to w, without repeating it.
  auto walk_to = [&](uint32_t from, uint32_t to) {
    if (!FindPath(from, to, part, mask)) return false;
    for (size_t i = 1; i < part.size(); ++i)
      if (part[i] != out.back()) out.push_back(part[i]);
    return true;
  };
  // The walk runs from start to the node nearest the first road reference, on through one node per
  // reference, then to goal. If a later leg fails, out still holds the legs before it.
  int32_t w = nearest(route[0]);
  if (w < 0 || !FindPath(start, static_cast<uint32_t>(w), out, mask)) return false;
  for (size_t i = 1; i < route.size(); ++i) {
    const int32_t next = nearest(route[i]);
    if (next < 0 || !walk_to(static_cast<uint32_t>(w), static_cast<uint32_t>(next))) return false;
    w = next;
  }
  return walk_to(static_cast<uint32_t>(w), goal);
}
