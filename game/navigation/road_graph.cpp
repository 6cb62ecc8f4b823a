/*
 * Keeps a road network as nodes with four links each, joined by chains of points, and finds routes
 * over it. Nodes and points name each other by 16-bit references in which one bit tells a point
 * from a node; PointOf and NodeOf turn them into checked indices. Load reads the records, then
 * rebuilds link targets, lengths and angles by walking the chains. Routing picks the node at the
 * end of a point's chain, searches over the node links and fills the points back in. Nearest-point
 * search needs the order SortPointsByX makes. Chain walks are capped by the point count, so looped
 * data cannot hang them.
 */
#include "game/navigation/road_graph.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "game/ai/car_driver.h"
#include "game/framework/chunk_file.h"
#include "platform/bytes.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

// Speeds near 60 km/h are lowered for traffic.
constexpr float kRetunedSpeed = 16.666f;
constexpr float kTrafficSpeed = 13.3f;

// The window is 1 m/s either side: 17.0 becomes 13.3, while 15.6 is 1.066 away and stays. The
// lowered value lies outside the window itself, so a graph that is saved and loaded again is not
// lowered twice.
float RetuneSpeed(float v) { return std::fabs(v - kRetunedSpeed) < 1.0f ? kTrafficSpeed : v; }

float Distance(float ax, float ay, float az, float bx, float by, float bz) {
  const float dx = bx - ax, dy = by - ay, dz = bz - az;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool ReadU32(C_chunk_file* file, uint32_t& v) {
  uint8_t b[4];
  if (!file->Read(b, 4)) return false;
  v = ByteReader(b, 4).U32();
  return true;
}

// n records of the given size, read whole; false when they do not fit in
// what is left of the chunk (or file) before the reserve.
bool ReadBlock(C_chunk_file* file, uint32_t n, uint32_t size, uint32_t reserve,
               std::vector<uint8_t>& out) {
  // A chunk may claim more than the file holds: both ends bound the count.
  const int64_t chunk_left = file->BytesLeft();
  const int64_t file_left = static_cast<int64_t>(file->FileSize()) - file->Tell();
  const int64_t left = chunk_left < file_left ? chunk_left : file_left;
  // Computed in 64 bits, because a 32-bit count from the file times the record size could wrap to
  // a small number and pass the test below.
  const uint64_t need = static_cast<uint64_t>(n) * size + reserve;
  // A negative remainder must be caught before the cast, which would turn it into a huge unsigned
  // value.
  if (left < 0 || need > static_cast<uint64_t>(left)) return false;
  out.resize(static_cast<size_t>(n) * size);
  return out.empty() || file->Read(out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace

// An entry counts as used when its element 6 is non-zero. DropEmptyLinks closes a link that has no
// such entry.
bool S_road_link::HasEntries() const {
  for (const auto& e : entries)
    if (e[6] != 0) return true;
  return false;
}

// Field order and widths must mirror WriteRoadNode, and one call must consume exactly
// kRoadNodeSize bytes: ReadRecords reads the records back to back, so a difference would shift
// every record after the first.
S_road_node ReadRoadNode(ByteReader& in) {
  S_road_node n;
  n.x = in.F32();
  n.y = in.F32();
  n.z = in.F32();
  n.extra_12 = in.F32();
  n.speed = in.F32();
  for (uint16_t& p : n.first_point) p = in.U16();
  for (S_road_link& l : n.links) {
    l.target = in.U16();
    l.extra_2 = in.U16();
    l.length = in.F32();
    l.angular_gap = in.F32();
    l.extra_12 = in.U32();
    for (auto& e : l.entries) in.Read(e, sizeof e);
    l.extra_48 = in.U32();
  }
  return n;
}

void WriteRoadNode(ByteWriter& out, const S_road_node& n) {
  out.F32(n.x);
  out.F32(n.y);
  out.F32(n.z);
  out.F32(n.extra_12);
  out.F32(n.speed);
  for (uint16_t p : n.first_point) out.U16(p);
  for (const S_road_link& l : n.links) {
    out.U16(l.target);
    out.U16(l.extra_2);
    out.F32(l.length);
    out.F32(l.angular_gap);
    out.U32(l.extra_12);
    for (const auto& e : l.entries) out.Bytes(e, sizeof e);
    out.U32(l.extra_48);
  }
}

// A record takes 24 bytes, four floats and four 16-bit references. The two end nodes are read only
// to keep the layout, as far as Load is concerned: DeriveLinks resets them and works them out
// again.
S_road_point ReadRoadPoint(ByteReader& in) {
  S_road_point p;
  p.x = in.F32();
  p.y = in.F32();
  p.z = in.F32();
  p.speed = in.F32();
  p.neighbour_a = in.U16();
  p.neighbour_b = in.U16();
  p.end_node_a = in.U16();
  p.end_node_b = in.U16();
  return p;
}

void WriteRoadPoint(ByteWriter& out, const S_road_point& p) {
  out.F32(p.x);
  out.F32(p.y);
  out.F32(p.z);
  out.F32(p.speed);
  out.U16(p.neighbour_a);
  out.U16(p.neighbour_b);
  out.U16(p.end_node_a);
  out.U16(p.end_node_b);
}

C_road_graph::C_road_graph() = default;
C_road_graph::~C_road_graph() = default;

void C_road_graph::Clear() {
  nodes.clear();
  points.clear();
}

// Nodes can use index 0x7fff, but points stop one short of it, because 0x7fff with the point bit
// set is the same value as kRoadNone.
uint16_t C_road_graph::NodeRef(size_t i) {
  return i <= 0x7fff ? static_cast<uint16_t>(i) : kRoadNone;
}

// Gives -1 for kRoadNone, for a node reference and for an index past the end, so callers can test
// for "a usable point" with one comparison.
int32_t C_road_graph::PointOf(uint16_t ref) const {
  if (ref == kRoadNone || !(ref & kRoadPointBit)) return -1;
  const uint32_t i = ref & 0x7fffu;
  return i < points.size() ? static_cast<int32_t>(i) : -1;
}

int32_t C_road_graph::NodeOf(uint16_t ref) const {
  if (ref & kRoadPointBit) return -1;
  return ref < nodes.size() ? static_cast<int32_t>(ref) : -1;
}

// Also serves as the validity test for a reference of either kind. On false x, y and z keep their
// old values.
bool C_road_graph::PositionOf(uint16_t ref, float& x, float& y, float& z) const {
  if (const int32_t p = PointOf(ref); p >= 0) {
    x = points[p].x, y = points[p].y, z = points[p].z;
    return true;
  }
  if (const int32_t n = NodeOf(ref); n >= 0) {
    x = nodes[n].x, y = nodes[n].y, z = nodes[n].z;
    return true;
  }
  return false;
}

// ---- reading and writing ----

bool C_road_graph::ReadRecords(C_chunk_file* file, std::vector<S_road_node>& out_nodes,
                               std::vector<S_road_point>& out_points) const {
  // The layout is a node count, the nodes, a point count and the points. Records are appended to
  // the output vectors, and a false result may leave some behind, so Load clears the graph on
  // failure and Append reads into temporaries.
  std::vector<uint8_t> block;
  uint32_t n = 0, m = 0;
  // The node records must leave room for the point count behind them.
  if (!ReadU32(file, n) || !ReadBlock(file, n, kRoadNodeSize, 4, block)) return false;
  std::vector<S_road_node> new_nodes;
  // ReadBlock has already shown that n records fit in the file, so a corrupt count cannot cause a
  // huge reservation here.
  new_nodes.reserve(n);
  ByteReader nr(block.data(), block.size());
  for (uint32_t i = 0; i < n; ++i) new_nodes.push_back(ReadRoadNode(nr));
  if (!ReadU32(file, m) || !ReadBlock(file, m, kRoadPointSize, 0, block)) return false;
  ByteReader pr(block.data(), block.size());
  const size_t old_points = out_points.size();
  out_points.reserve(old_points + m);
  for (uint32_t i = 0; i < m; ++i) out_points.push_back(ReadRoadPoint(pr));
  out_nodes.insert(out_nodes.end(), new_nodes.begin(), new_nodes.end());
  return nr.Ok() && pr.Ok();
}

bool C_road_graph::Load(C_chunk_file* file) {
  uint32_t version = 0;
  // A wrong version is refused before Clear, so the graph held so far survives it; a failure in
  // the records further down leaves the graph empty.
  if (!file || !ReadU32(file, version) || version != kRoadGraphVersion) return false;
  Clear();
  if (!ReadRecords(file, nodes, points)) {
    Clear();
    return false;
  }
  for (S_road_node& n : nodes) n.speed = RetuneSpeed(n.speed);
  for (S_road_point& p : points) p.speed = RetuneSpeed(p.speed);
  // Must come before DeriveLinks, which skips links whose target is kRoadNone. In the other order,
  // links without entries would get a target again from their chain.
  DropEmptyLinks();
  DeriveLinks();
  return true;
}

// The order must match what Load and ReadRecords expect. It writes the graph as it stands in
// memory, with lowered speeds and derived targets, not the values first read.
void C_road_graph::Serialize(ByteWriter& out) const {
  out.U32(kRoadGraphVersion);
  out.U32(static_cast<uint32_t>(nodes.size()));
  for (const S_road_node& n : nodes) WriteRoadNode(out, n);
  out.U32(static_cast<uint32_t>(points.size()));
  for (const S_road_point& p : points) WriteRoadPoint(out, p);
}

bool C_road_graph::Save(C_chunk_file* file) const {
  if (!file || !file->IsWriting()) return false;
  ByteWriter out;
  Serialize(out);
  return file->Write(out.Data().data(), static_cast<uint32_t>(out.Size()));
}

// Adds a second graph behind this one. Its references count from its own first node and point, so
// each is shifted by the old sizes: with 10 nodes present, its node 3 becomes node 13. Reading
// goes into temporaries first, so a failed read leaves the graph unchanged. Speeds and link
// lengths are taken as stored.
bool C_road_graph::Append(C_chunk_file* file) {
  uint32_t version = 0;
  if (!file || !ReadU32(file, version) || version != kRoadGraphVersion) return false;
  const size_t old_nodes = nodes.size(), old_points = points.size();
  std::vector<S_road_node> new_nodes;
  std::vector<S_road_point> new_points;
  if (!ReadRecords(file, new_nodes, new_points)) return false;
  // A reference moved past what 15 bits can name names nothing.
  auto move = [&](uint16_t& ref) {
    if (ref == kRoadNone) return;
    const bool point = (ref & kRoadPointBit) != 0;
    const uint32_t index = (ref & 0x7fffu) + static_cast<uint32_t>(point ? old_points : old_nodes);
    if (point)
      ref = index < 0x7fffu ? static_cast<uint16_t>(index | kRoadPointBit) : kRoadNone;
    else
      ref = index <= 0x7fffu ? static_cast<uint16_t>(index) : kRoadNone;
  };
  for (S_road_node& n : new_nodes) {
    for (uint16_t& r : n.first_point) move(r);
    // Targets name nodes of the appended graph too.
    for (S_road_link& l : n.links)
      if (!(l.target & kRoadPointBit)) move(l.target);
  }
  for (S_road_point& p : new_points) {
    move(p.neighbour_a);
    move(p.neighbour_b);
  }
  nodes.insert(nodes.end(), new_nodes.begin(), new_nodes.end());
  points.insert(points.end(), new_points.begin(), new_points.end());
  return true;
}

// ---- derived data ----

void C_road_graph::DropEmptyLinks() {
  for (S_road_node& n : nodes)
    for (S_road_link& l : n.links)
      if (l.target != kRoadNone && !l.HasEntries()) l.target = kRoadNone;
}

// The reference beyond a chain's first point, seen from the node. It lets OrderLinks measure a
// direction along the road between the first and second point. The result is kRoadNone when the
// chain has no second step or the reference names nothing.
uint16_t C_road_graph::FarNeighbour(uint16_t node, const S_road_point& first) const {
  if (first.neighbour_a == kRoadNone || first.neighbour_b == kRoadNone) return kRoadNone;
  const uint16_t far = first.neighbour_a == node ? first.neighbour_b : first.neighbour_a;
  float x, y, z;
  return PositionOf(far, x, y, z) ? far : kRoadNone;
}

// Walks each open link's chain from its node to the far node, and takes target and length from
// what it meets. With points 10 m and 30 m along a straight 50 m road the length is 10 + 20 + 20 =
// 50.
void C_road_graph::DeriveLinks() {
  for (S_road_point& p : points) p.end_node_a = p.end_node_b = kRoadNone;
  std::vector<uint32_t> walked;
  // A chain linked at both ends is walked twice and the later walk overwrites the earlier one.
  // Between nodes 2 and 5, node 5 goes first and node 2 last, so the points end up with end_node_a
  // 2 and end_node_b 5.
  for (size_t ni = nodes.size(); ni-- > 0;) {
    const uint16_t n = NodeRef(ni);
    for (int j = 3; j >= 0; --j) {
      S_road_node& node = nodes[ni];
      const int32_t first = PointOf(node.first_point[j]);
      if (first < 0 || node.links[j].target == kRoadNone) continue;
      walked.clear();
      uint32_t cur = static_cast<uint32_t>(first);
      uint16_t prev = n;
      uint16_t end = kRoadNone;
      float length = Distance(node.x, node.y, node.z, points[cur].x, points[cur].y, points[cur].z);
      // A chain that loops back into itself never reaches a node: it is
      // cut after as many steps as there are points, as an open end.
      for (size_t steps = 0; steps < points.size(); ++steps) {
        S_road_point& p = points[cur];
        p.end_node_a = n;
        walked.push_back(cur);
        uint16_t next = p.neighbour_a;
        // The two neighbours have no fixed order along the road, so the way forward is whichever
        // one the walk did not come from.
        if (next == prev || next == kRoadNone) next = p.neighbour_b;
        if (next == prev || next == kRoadNone) break;
        float x, y, z;
        if (!PositionOf(next, x, y, z)) break;
        length += Distance(p.x, p.y, p.z, x, y, z);
        if (const int32_t np = PointOf(next); np >= 0) {
          // Stored with the point bit, because it is compared with neighbour references on the
          // next step.
          prev = static_cast<uint16_t>(cur | kRoadPointBit);
          cur = static_cast<uint32_t>(np);
          continue;
        }
        end = next;
        // The far node is known only now, so the points passed on the way were kept in walked to
        // be given it together.
        for (uint32_t w : walked) points[w].end_node_b = end;
        break;
      }
      // A chain that ends without a node leaves end at kRoadNone, which closes the link; its
      // length is then the part walked.
      node.links[j].target = end;
      node.links[j].length = length;
    }
  }
  for (size_t ni = nodes.size(); ni-- > 0;) OrderLinks(ni);
}

// Puts the node's links in order (connected first) and gives them their
// angular gaps around the node.
void C_road_graph::OrderLinks(size_t ni) {
  S_road_node& node = nodes[ni];
  const uint16_t n = NodeRef(ni);
  struct S_slot {
    S_road_link link;
    uint16_t first;
  };
  S_slot slots[4];
  int count = 0;
  // Each link moves together with its first point, since both arrays share the index. Connected
  // links keep their order and the closed ones follow in reverse: if only links 1 and 3 are
  // connected, the new order is 1, 3, 2, 0.
  for (int j = 0; j < 4; ++j)
    if (node.links[j].target != kRoadNone) slots[count++] = {node.links[j], node.first_point[j]};
  for (int j = 3; j >= 0; --j)
    if (node.links[j].target == kRoadNone) slots[count++] = {node.links[j], node.first_point[j]};
  for (int j = 0; j < 4; ++j) {
    node.links[j] = slots[j].link;
    node.first_point[j] = slots[j].first;
  }

  const int32_t p0 = PointOf(node.first_point[0]);
  if (p0 < 0) return;
  // Directions in the x/z plane: link 0 arriving at the node, the others
  // leaving it.
  auto direction = [&](int32_t p, bool arriving, float& dx, float& dz) {
    const S_road_point& pt = points[p];
    // The segment past the first point is preferred for the direction; the line between node and
    // first point is used only when there is no such segment.
    const uint16_t far = FarNeighbour(n, pt);
    float fx, fy, fz;
    if (far == kRoadNone || !PositionOf(far, fx, fy, fz)) {
      dx = arriving ? node.x - pt.x : pt.x - node.x;
      dz = arriving ? node.z - pt.z : pt.z - node.z;
    } else {
      dx = arriving ? pt.x - fx : fx - pt.x;
      dz = arriving ? pt.z - fz : fz - pt.z;
    }
  };
  float d0x, d0z;
  direction(p0, true, d0x, d0z);
  const float h0 = std::atan2(d0z, d0x);
  float angle[4] = {};
  int last = 0;
  for (int j = 1; j < 4; ++j) {
    const int32_t p = PointOf(node.first_point[j]);
    if (p < 0) break;
    float dx, dz;
    direction(p, false, dx, dz);
    // The turn from the way link 0 enters the node to the way this link leaves it, wrapped to
    // between -pi and pi. Straight on is 0, and a turn back into link 0 would be pi or -pi.
    float a = h0 - std::atan2(dz, dx);
    if (a < -kPi) a += kTwoPi;
    if (a > kPi) a -= kTwoPi;
    angle[j] = a;
    last = j;
  }
  // Insertion sort keeps equal angles in their order.
  for (int j = 2; j <= last; ++j)
    for (int k = j; k > 1 && angle[k] < angle[k - 1]; --k) {
      std::swap(angle[k], angle[k - 1]);
      std::swap(node.links[k], node.links[k - 1]);
      std::swap(node.first_point[k], node.first_point[k - 1]);
    }
  node.links[0].angular_gap = 0.0f;
  if (last == 0) {
    node.links[0].angular_gap = kTwoPi;
    return;
  }
  // Each gap is the angle to the link before it around the node, with link 0 itself at -pi and pi,
  // so the gaps add up to a full circle. At a square crossing the angles are -pi/2, 0 and pi/2,
  // and all four gaps come out as pi/2.
  node.links[1].angular_gap = angle[1] + kPi;
  for (int j = 2; j <= last; ++j) node.links[j].angular_gap = angle[j] - angle[j - 1];
  node.links[0].angular_gap = kPi - angle[last];
}

// Sorts the points for FindNearestPoint and renames references to match. Each swap rewrites
// references across the whole graph, which is why a selection sort suits it: it makes at most one
// swap per position.
void C_road_graph::SortPointsByX() {
  const size_t m = points.size();
  bool sorted = true;
  for (size_t i = 1; i < m && sorted; ++i) sorted = !(points[i].x < points[i - 1].x);
  if (sorted) return;
  // Exchanges two names in one pass. When b is kRoadNone the second branch must not run, or every
  // empty reference would turn into a.
  auto swap_refs = [](uint16_t& ref, uint16_t a, uint16_t b) {
    if (ref == a)
      ref = b;
    else if (ref == b && b != kRoadNone)
      ref = a;
  };
  for (size_t i = 0; i + 1 < m; ++i) {
    size_t k = i;
    for (size_t j = i + 1; j < m; ++j)
      if (points[j].x < points[k].x) k = j;
    if (k == i) continue;
    std::swap(points[i], points[k]);
    // Only points below 0x7fff can be named by a reference: one moved past
    // that is named by none.
    if (i >= 0x7fff) continue;
    const uint16_t ri = static_cast<uint16_t>(i | kRoadPointBit);
    const uint16_t rk = k < 0x7fff ? static_cast<uint16_t>(k | kRoadPointBit) : kRoadNone;
    for (S_road_point& p : points) {
      swap_refs(p.neighbour_a, ri, rk);
      swap_refs(p.neighbour_b, ri, rk);
    }
    for (S_road_node& n : nodes)
      for (uint16_t& r : n.first_point) swap_refs(r, ri, rk);
  }
}

// ---- queries ----

uint16_t C_road_graph::FindNearestPoint(float x, float y, float z) const {
  // 0xffff answers "none", so the points from there on cannot be named.
  const size_t m = points.size() < 0xffff ? points.size() : 0xffff;
  if (m == 0) return kRoadNone;
  size_t start;
  if (x < points[0].x) {
    start = 0;
  } else if (x > points[m - 1].x) {
    start = m - 1;
  } else {
    // Narrows down to two neighbouring points around x. The body runs at least once, because with
    // a single point lo equals hi from the start and mid would otherwise have no value.
    size_t lo = 0, hi = m - 1, mid;
    do {
      mid = (lo + hi) / 2;
      if (x < points[mid].x)
        hi = mid;
      else
        lo = mid;
    } while (hi - lo > 1);
    start = mid;
  }
  uint16_t best = kRoadNone;
  float best_d = 3.4e38f;
  auto consider = [&](size_t i) {
    const S_road_point& p = points[i];
    const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
    // The points are sorted by x, so once the x distance alone exceeds the best distance, the
    // points further out this way cannot win. With a best of 5 m (25 squared), a point 6 m off in
    // x gives 36 and ends the scan.
    if (dx * dx > best_d) return false;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < best_d) {
      best_d = d;
      best = static_cast<uint16_t>(i);
    }
    return true;
  };
  for (size_t i = start + 1; i-- > 0;)
    if (!consider(i)) break;
  for (size_t i = start + 1; i < m; ++i)
    if (!consider(i)) break;
  // A plain point index without the point bit, the form AppendDriveWaypoints takes.
  return best;
}

// Walks from r away from its neighbour `from`, up to the first node. A node passed as r is
// returned at once; an open end, a bad reference or an endless loop gives kRoadNone.
uint16_t C_road_graph::FollowChainToNode(uint16_t r, uint16_t from) const {
  if (r != kRoadNone && !(r & kRoadPointBit)) return r;
  if (r == kRoadNone || from == kRoadNone) return kRoadNone;
  for (size_t steps = 0; steps < points.size(); ++steps) {
    const int32_t p = PointOf(r);
    if (p < 0) return kRoadNone;
    const uint16_t next =
        points[p].neighbour_a == from ? points[p].neighbour_b : points[p].neighbour_a;
    if (next == kRoadNone) return kRoadNone;
    if (!(next & kRoadPointBit)) return NodeOf(next) >= 0 ? next : kRoadNone;
    from = r;
    r = next;
  }
  return kRoadNone;
}

// Two links of a node may lead to the same target. With r given the shorter one wins; with
// kRoadNone the first does. For links 1 (80 m) and 3 (50 m) that means 3 and 1. The value of r
// matters in no other way.
int32_t C_road_graph::FindLinkTo(uint16_t n, uint16_t target, uint16_t r) const {
  if (NodeOf(n) < 0) return -1;
  const S_road_node& node = nodes[n];
  int32_t found = -1;
  for (int32_t j = 0; j < 4; ++j) {
    if (node.links[j].target != target) continue;
    if (found < 0 || r == kRoadNone || node.links[j].length < node.links[found].length) found = j;
  }
  return found;
}

// ---- routes and waypoints ----

uint16_t C_road_graph::Neighbour(uint16_t p, int32_t side) const {
  // Side 0 means neighbour_a and any other side neighbour_b, the same coding GetPointNode returns.
  const int32_t i = PointOf(p);
  if (i < 0) return kRoadNone;
  return side == 0 ? points[i].neighbour_a : points[i].neighbour_b;
}

// The node reached from point `from` by way of `next`. The length is a sum of squared segments,
// not the square of the road length: segments of 3 and 4 give 25, not 49. It is only good for
// comparison with other such sums.
uint16_t C_road_graph::ChainEnd(uint16_t from, uint16_t next, float& length_sq) const {
  length_sq = 0.0f;
  // The results of PositionOf go untested here because the loop below checks both references
  // before each call.
  auto d2 = [this](uint16_t a, uint16_t b) {
    float ax, ay, az, bx, by, bz;
    PositionOf(a, ax, ay, az);
    PositionOf(b, bx, by, bz);
    const float dx = bx - ax, dy = by - ay, dz = bz - az;
    return dx * dx + dy * dy + dz * dz;
  };
  float x, y, z;
  for (size_t steps = 0; steps <= points.size(); ++steps) {
    if (PointOf(from) < 0 || !PositionOf(next, x, y, z)) return kRoadNone;
    length_sq += d2(from, next);
    if (!(next & kRoadPointBit)) return next;
    const S_road_point& p = points[PointOf(next)];
    const uint16_t after = p.neighbour_a == from ? p.neighbour_b : p.neighbour_a;
    from = next;
    next = after;
  }
  return kRoadNone;
}

// Picks the end of p's chain to drive to or, when arriving, to come from, and the side of p it
// lies on. Where only one end can be reached, that end is taken without a link test. Otherwise the
// links decide: if only b has a link to a, leaving goes to a (side 0) and arriving comes from b
// (side 1). With links both ways the smaller sum wins, and a tie goes to a.
uint16_t C_road_graph::GetPointNode(uint16_t p, int32_t& side, bool arriving) const {
  const int32_t pi = PointOf(p);
  if (pi < 0) return kRoadNone;
  float la = 0.0f, lb = 0.0f;
  const uint16_t a = ChainEnd(p, points[pi].neighbour_a, la);
  const uint16_t b = ChainEnd(p, points[pi].neighbour_b, lb);
  if (a == kRoadNone && b == kRoadNone) return kRoadNone;
  if (a == kRoadNone) {
    side = 1;
    return b;
  }
  if (b == kRoadNone) {
    side = 0;
    return a;
  }
  int32_t o = FindLinkTo(b, a, p);  // driving from b towards a
  int32_t r = FindLinkTo(a, b, p);  // and from a towards b
  if (arriving) std::swap(o, r);
  if (o < 0 && r < 0) return kRoadNone;
  if (o < 0 || (r >= 0 && lb < la)) {
    side = 1;
    return b;
  }
  side = 0;
  return a;
}

// Spreads out from s in sweeps, lowering node costs by link length and remembering the previous
// node. It returns false when s equals g, so callers handle that case themselves. The output is
// replaced only on success.
bool C_road_graph::FindNodeRoute(uint16_t s, uint16_t g, std::vector<uint16_t>& out) const {
  if (s == g || NodeOf(s) < 0 || NodeOf(g) < 0) return false;
  struct S_entry {
    uint16_t previous = kRoadNone;
    float cost = 1e10f;
  };
  const size_t n = nodes.size();
  std::vector<S_entry> scratch(n);
  std::vector<uint8_t> queued(n, 0);
  std::vector<uint16_t> frontier{s}, next;
  scratch[s].cost = 0.0f;
  float best = 1e10f;
  // Link lengths come from the file: a negative one would lower costs
  // forever. Without one, no node needs more sweeps than there are nodes.
  for (size_t sweep = 0; !frontier.empty(); ++sweep) {
    if (sweep > n) return false;
    next.clear();
    // Cleared before the sweep expands its nodes, so that a node whose cost drops during the sweep
    // can be queued again for the next one.
    for (uint16_t v : frontier) queued[v] = 0;
    for (uint16_t v : frontier) {
      for (const S_road_link& l : nodes[v].links) {
        const uint16_t t = l.target;
        if (NodeOf(t) < 0) continue;
        const float c = scratch[v].cost + l.length;
        // Links that cost no less than the best way to g so far are cut off. The negated form also
        // rejects a length that is not a number.
        if (!(c < best) || !(c < scratch[t].cost)) continue;
        if (!queued[t]) {
          queued[t] = 1;
          next.push_back(t);
        }
        scratch[t].cost = c;
        scratch[t].previous = v;
        if (t == g) {
          best = c;
          break;
        }
      }
    }
    frontier.swap(next);
  }
  if (scratch[g].previous == kRoadNone) return false;
  std::vector<uint16_t> route{g};
  for (uint16_t v = g; v != s;) {
    v = scratch[v].previous;
    if (v == kRoadNone || route.size() > n) return false;
    route.push_back(v);
  }
  out.assign(route.rbegin(), route.rend());
  return true;
}

// Gives kRoadNone rather than the way back, so a chain never turns round at its open end.
uint16_t C_road_graph::NextAlong(uint16_t p, uint16_t previous) const {
  const int32_t i = PointOf(p);
  if (i < 0) return kRoadNone;
  const S_road_point& pt = points[i];
  if (pt.neighbour_a != previous && pt.neighbour_a != kRoadNone) return pt.neighbour_a;
  return pt.neighbour_b != previous ? pt.neighbour_b : kRoadNone;
}

// Appends p, then the references from next on, up to and including stop or the first node. With
// stop as kRoadNone only a node ends it, and running out of road gives false, with the part walked
// so far left in out.
bool C_road_graph::CollectChain(uint16_t p, uint16_t next, uint16_t stop,
                                std::vector<uint16_t>& out) const {
  out.push_back(p);
  if (p == stop) return true;
  uint16_t previous = p;
  for (size_t steps = 0; steps <= points.size(); ++steps) {
    float x, y, z;
    if (!PositionOf(next, x, y, z)) return false;
    out.push_back(next);
    if (next == stop || !(next & kRoadPointBit)) return true;
    const uint16_t after = NextAlong(next, previous);
    previous = next;
    next = after;
  }
  return false;
}

// Joins three parts: from its point to a node, node to node, and from the last node out to the
// destination point. The output includes both ends, and may hold a partial route when the result
// is false.
bool C_road_graph::FindRoute(uint16_t from, uint16_t to, std::vector<uint16_t>& out) const {
  float x, y, z;
  if (!PositionOf(from, x, y, z) || !PositionOf(to, x, y, z)) return false;
  out.clear();
  const bool from_point = (from & kRoadPointBit) != 0, to_point = (to & kRoadPointBit) != 0;
  int32_t sf = 0, st = 0;
  const uint16_t nf = from_point ? GetPointNode(from, sf, false) : from;
  uint16_t nt = to_point ? GetPointNode(to, st, true) : to;
  if (nf == kRoadNone || nt == kRoadNone) return false;

  // Adds a reference; meeting the start again drops the way round. True
  // once the destination is reached.
  auto emit = [&](uint16_t r) {
    if (r == from) out.clear();
    out.push_back(r);
    return r == to;
  };
  if (from_point) {
    std::vector<uint16_t> chain;
    if (!CollectChain(from, Neighbour(from, sf), to, chain)) return false;
    out = chain;
    if (out.back() == to) return true;
  } else if (emit(from)) {
    return true;
  }

  if (nf != nt && from_point && to_point) {
    // Both points on the one chain between nf and nt: no node route.
    float l;
    const uint16_t ef = ChainEnd(from, Neighbour(from, 1 - sf), l);
    const uint16_t et = ChainEnd(to, Neighbour(to, 1 - st), l);
    // Take a chain N1, P1, P2, P3, N2, going from P1 (which leaves by N1) to P3 (arrived at from
    // N2). The target node becomes N1 and the side flips, so the last part runs P1, P2, P3.
    // Meeting P1 again makes emit drop the trip to N1, which leaves P1, P2, P3.
    if (ef == nt && et == nf) {
      nt = nf;
      st = 1 - st;
    }
  }

  if (nf != nt) {
    std::vector<uint16_t> route;
    if (!FindNodeRoute(nf, nt, route)) return false;
    for (size_t i = 0; i + 1 < route.size(); ++i) {
      const uint16_t u = route[i], v = route[i + 1];
      const int32_t m = FindLinkTo(u, v, kRoadNone);
      if (m < 0) return false;
      // A link without points joins its nodes directly.
      if (PointOf(nodes[u].first_point[m]) >= 0) {
        std::vector<uint16_t> chain;
        const uint16_t first = nodes[u].first_point[m];
        if (!CollectChain(first, NextAlong(first, u), kRoadNone, chain) || chain.back() != v)
          return false;
        // The chain ends with v itself, which is added once after this block, whether or not the
        // link has points.
        chain.pop_back();
        for (uint16_t r : chain)
          if (emit(r)) return true;
      }
      if (emit(v)) return true;
    }
  }
  if (!out.empty() && out.back() == to) return true;
  if (!to_point) return false;
  std::vector<uint16_t> chain;
  if (!CollectChain(to, Neighbour(to, st), kRoadNone, chain) || chain.back() != nt) return false;
  // The chain was collected from the destination outwards, so it is added backwards. Its last
  // element, the node nt, is skipped because the route already ends with it.
  for (size_t i = chain.size() - 1; i-- > 0;) emit(chain[i]);
  return true;
}

// Starts a drive at point p towards one of the two nodes at its chain's ends. It appends p, the
// points on the way and that node, and changes nothing on failure.
bool C_road_graph::AppendDriveWaypoints(uint16_t p, const S_vector& heading,
                                        std::vector<S_driver_waypoint>& out) const {
  // p is a point index: one that a reference cannot name is no point.
  if (p >= 0x7fff) return false;
  const int32_t pi = PointOf(static_cast<uint16_t>(p | kRoadPointBit));
  if (pi < 0) return false;
  const uint16_t pref = static_cast<uint16_t>(pi | kRoadPointBit);
  const S_road_point& pt = points[pi];
  // FollowChainToNode walks away from its second argument, so passing neighbour_a finds the node
  // on the b side, and the other way round.
  const uint16_t nb = FollowChainToNode(pref, pt.neighbour_a);
  const uint16_t na = FollowChainToNode(pref, pt.neighbour_b);
  if (nb == kRoadNone || na == kRoadNone) return false;
  const int32_t lb = FindLinkTo(nb, na, pref), la = FindLinkTo(na, nb, pref);
  if (lb < 0 && la < 0) return false;
  // The walk below sets out from the chosen node over that node's own link, so a node without a
  // link to the other end cannot be chosen. If both have one, the side closer in angle to the
  // heading wins, and a tie goes to a.
  bool to_a;
  if (lb < 0) {
    to_a = true;
  } else if (la < 0) {
    to_a = false;
  } else {
    float ax = pt.x, ay = pt.y, az = pt.z, bx = pt.x, by = pt.y, bz = pt.z;
    PositionOf(pt.neighbour_a, ax, ay, az);
    PositionOf(pt.neighbour_b, bx, by, bz);
    const S_vector da(ax - pt.x, ay - pt.y, az - pt.z), db(bx - pt.x, by - pt.y, bz - pt.z);
    to_a = !(heading.AngleTo(da) > heading.AngleTo(db));
  }
  const uint16_t o = to_a ? na : nb;
  const int32_t own = to_a ? la : lb;
  // The records carry the other end's link towards o; when that end has
  // none, o's own link.
  const int32_t driven = to_a ? (lb >= 0 ? lb : la) : (la >= 0 ? la : lb);
  // The waypoints keep this pointer into nodes, so it stays valid only until the node vector is
  // reloaded, cleared or grown; reordering a node's links would make it mean a different link.
  const S_road_link* link = &nodes[to_a ? (lb >= 0 ? nb : na) : (la >= 0 ? na : nb)].links[driven];

  // From o along its link's chain up to p; the chain may end at the other
  // node without passing p (of two links, the shorter was chosen).
  std::vector<uint16_t> before{o};
  uint16_t previous = o, r = nodes[o].first_point[own];
  for (size_t steps = 0;; ++steps) {
    if (r == pref) break;
    const int32_t ri = PointOf(r);
    if (ri < 0 || steps >= points.size()) return false;
    before.push_back(r);
    const S_road_point& q = points[ri];
    const uint16_t next =
        (q.neighbour_a & kRoadPointBit) && q.neighbour_a != kRoadNone && q.neighbour_a != previous
            ? q.neighbour_a
            : q.neighbour_b;
    previous = r;
    r = next;
  }
  S_driver_waypoint w;
  w.point_word = pref;
  w.road_link = link;
  out.push_back(w);
  // The chain was gathered from the node towards p, so it is written backwards: for o, q1, q2 the
  // waypoints read p, q2, q1, o.
  for (size_t i = before.size(); i-- > 0;) {
    w.point_word = before[i];
    out.push_back(w);
  }
  return true;
}

// Extends a drive by link j of node n, adding its points and the node at its far end. It needs at
// least one waypoint already in out, and leaves out alone when it fails.
bool C_road_graph::AppendLinkWaypoints(uint16_t n, int32_t j,
                                       std::vector<S_driver_waypoint>& out) const {
  if (out.empty() || NodeOf(n) < 0 || j < 0 || j > 3) return false;
  const S_road_link* link = &nodes[n].links[j];
  const uint16_t first = nodes[n].first_point[j];
  if (PointOf(first) < 0) return false;
  std::vector<uint16_t> chain;
  if (!CollectChain(first, NextAlong(first, n), kRoadNone, chain)) return false;
  // The last waypoint so far switches to the new link, so that it carries the road that leaves it
  // instead of the one that led there.
  out.back().road_link = link;
  for (uint16_t r : chain) {
    S_driver_waypoint w;
    w.point_word = r;
    w.road_link = link;
    out.push_back(w);
  }
  return true;
}
