// The city of a mission ("city "file"" in mission.txt): a grid of streets
// round the mission's square, described in a few lines and expanded here into
// the statements the other areas read: scene sectors and their visuals,
// scene-object frames (traffic lights, named places), collision quads, road
// and walk graph nodes, AI clusters and city-cache sectors. The expansion is
// plain text parsed by the description's own grammar, so what it makes reads
// like a hand-written mission.txt and is checked the same way.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

struct S_rect {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  bool Holds(float x, float z) const { return x > x0 && x < x1 && z > z0 && z < z1; }
};

// A number as the description would write it: at most three decimals, no
// trailing zeros, the same text on every run.
std::string Num(float v) {
  if (std::fabs(v) < 0.0005f) return "0";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string Q(const std::string& name) { return "\"" + name + "\""; }

// A block that is one of the named places rather than houses.
struct S_place {
  std::string kind;  // park, police, petrol, garage
  std::string name;
  int col = 0, row = 0;
  int spaces = 0;  // garage spaces
  uint32_t line = 0;
};

struct S_station {
  std::string name;
  char side = 'n';  // n, e, s, w
  float at = 0;     // along the side
};

// Points of the railway: a siding leaves the loop at the common node, on the
// inner side; the common node, the loop's next node and the siding's first
// node carry the walk ids id, id + 1 and id + 2.
struct S_points {
  std::string name;
  char side = 'n';
  float at = 0;
  float length = 0;  // of the siding, to its buffer
  int id = 0;
};

class C_city {
public:
  C_city(const S_source& src, const S_y3d_node& root) : src_(src), root_(root) {}

  void Read();
  void Expand();

  // Statements for the mission's blocks, by the block's keyword; "frames"
  // holds scene-object statements that stand where the city statement stood.
  std::map<std::string, std::ostringstream> out;
  std::vector<S_y3d_node> pass_scene;  // the description's own scene statements (materials)
  std::map<std::string, std::vector<S_y3d_node>> pass;  // road, walk, ... given as they stand

private:
  // Reading.
  std::vector<float> Lines(const C_args& a);
  bool IsSquareCell(int i, int j) const;
  bool IsCell(int i, int j) const {
    return i >= 0 && j >= 0 && i + 1 < static_cast<int>(xs_.size()) &&
           j + 1 < static_cast<int>(zs_.size());
  }
  // Streets: x line i between z lines j and j + 1 (north-south), z line j
  // between x lines i and i + 1 (east-west).
  bool XSegment(int i, int j) const;
  bool ZSegment(int i, int j) const;
  bool Crossing(int i, int j) const {
    return XSegment(i, j) || XSegment(i, j - 1) || ZSegment(i, j) || ZSegment(i - 1, j);
  }
  S_rect Cell(int i, int j) const {
    return {xs_[i] + half_, zs_[j] + half_, xs_[i + 1] - half_, zs_[j + 1] - half_};
  }
  const S_place* PlaceAt(int i, int j) const;

  // Writing.
  void Box(std::ostream& o, const std::string& name, float x0, float y0, float z0, float x1,
           float y1, float z1, const std::string& material, float tile = 0);
  void Quad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
            float z2, float x3, float y3, float z3, int material);
  // Collision: walls of a box standing on y0 (facing out), its top when top.
  void SolidBox(float x0, float y0, float z0, float x1, float y1, float z1, int material,
                bool top = true);
  void Floor(float x0, float z0, float x1, float z1, float y, int material);
  // A wall along x (z fixed) or z (x fixed) that blocks from the side given
  // by facing (+1: toward + of the other axis).
  void WallX(float x0, float x1, float z, float y0, float y1, int facing, int material);
  void WallZ(float z0, float z1, float x, float y0, float y1, int facing, int material);
  void Dummy(const std::string& name, const std::string& parent, float x, float y, float z,
             float half = 0, float height = 0);
  void SectorOpen(const std::string& name, const S_rect& r, float y0, float y1);
  void SectorClose() { out["scene"] << "}\n"; }
  void Streets();
  void Blocks();
  void Block(int i, int j);
  // The lot of a block inside its pavement, and the place's forecourt depth.
  S_rect Lot(int i, int j) const {
    const S_rect r = Cell(i, j);
    return {r.x0 + pavement_, r.z0 + pavement_, r.x1 - pavement_, r.z1 - pavement_};
  }
  float Court(const S_place* place) const { return place && place->kind != "park" ? 18.0f : 0.0f; }
  // The building a place stands at the back of its lot.
  static S_rect PlaceBuilding(const S_place& p, const S_rect& lot) {
    const float depth = p.kind == "petrol" ? 14.0f : (lot.z1 - lot.z0) * 0.55f;
    return {lot.x0, lot.z1 - depth, lot.x1, lot.z1};
  }
  void Cluster(int i, int j, const std::string (&corners)[4], const bool (&has)[4]);
  void Place(const S_place& p, const S_rect& r, const std::string& sector);
  void Lights();
  void Walks();
  void Roads();
  void Edges();
  void BridgeDeck(std::ostream& s, const std::string& name, float x0, float x1, float bz, float bw,
                  float rail_h);
  void OpeningBridge(std::ostream& s, float x0, float x1, float bz, float bw, float rail_h);
  void Railway();
  void Siding(const S_points& pt, float x, float y, float z);
  void Spawns();
  void Race();

  const S_source& src_;
  const S_y3d_node& root_;
  std::vector<float> xs_, zs_;
  float half_ = 7, pavement_ = 4, kerb_ = 0.15f;
  S_rect square_;
  std::string square_name_ = "square";
  std::vector<float> heights_;
  std::vector<std::string> facades_;
  std::string asphalt_ = "asphalt", paving_ = "paving", marking_ = "marking", zebra_ = "zebra",
              roof_ = "roof";
  std::vector<S_place> places_;
  float road_speed_ = 13.3f;
  // The sun of the city: colour, power, direction.
  float sun_[7] = {1, 0.95f, 0.85f, 1, -0.3f, -1, 0.4f};
  // The edge: the ring road's outer pavement ends here; beyond, the wall or
  // the quay; the world's outer walls stand at outer_.
  float edge_ = 424, outer_wall_ = 440, harbour_ = 520, channel_ = 60;
  bool harbour_side_[4] = {};  // n e s w
  int bridge_line_ = -1;
  std::string bridge_name_;
  float bridge_opening_ = 0;  // the opening span's length; 0: a fixed bridge
  float rail_ = 430, rail_height_ = 8;
  std::vector<S_station> stations_;
  std::vector<S_points> points_;
  int spawn_traffic_ = 0, spawn_people_ = 0;
  std::string race_name_;
  std::vector<std::pair<int, int>> race_;
  std::vector<std::string> sectors_;  // the city's sectors, lit by its sun
  int lights_ = 0;
};

std::vector<float> C_city::Lines(const C_args& a) {
  std::vector<float> v;
  for (size_t i = 1; i < a.Count(); ++i) v.push_back(a.Float(i));
  if (v.size() < 2 || v.size() > 40) a.Bad("needs 2 to 40 street lines");
  for (size_t i = 1; i < v.size(); ++i)
    if (!(v[i] - v[i - 1] > 2 * (half_ + pavement_) + 4))
      a.Bad("needs its lines in rising order, far enough apart for a block between them");
  return v;
}

void C_city::Read() {
  C_args ra(src_, root_);
  for (const S_y3d_node& n : root_.children) {
    C_args a(src_, n);
    const std::string& k = n.key;
    if (k == "street") {
      a.Expect(3, 4);
      half_ = a.Float(0) / 2;
      pavement_ = a.Float(1);
      kerb_ = a.Float(2);
      if (a.Count() == 4) road_speed_ = a.Float(3);
      if (!(half_ >= 2 && half_ <= 20 && pavement_ >= 1 && pavement_ <= 10 && kerb_ >= 0 &&
            kerb_ <= 0.5f))
        a.Bad("needs a carriageway of 4 to 40 m, a pavement of 1 to 10 m and a kerb of 0 to 0.5 m");
    } else if (k == "grid") {
      a.Expect(3, 41);
      if (a.Word(0) == "x")
        xs_ = Lines(a);
      else if (a.Word(0) == "z")
        zs_ = Lines(a);
      else
        a.Bad("names the axis x or z first");
    } else if (k == "square") {
      a.Expect(5, 5);
      square_name_ = a.Text(0);
      square_ = {a.Float(1), a.Float(2), a.Float(3), a.Float(4)};
      if (!(square_.x0 < square_.x1 && square_.z0 < square_.z1)) a.Bad("needs min below max");
    } else if (k == "heights") {
      a.Expect(1, 16);
      heights_.clear();
      for (size_t i = 0; i < a.Count(); ++i) {
        heights_.push_back(a.Float(i));
        if (!(heights_.back() >= 3 && heights_.back() <= 200)) a.Bad("needs heights of 3 to 200 m");
      }
    } else if (k == "facades") {
      a.Expect(1, 16);
      facades_.clear();
      for (size_t i = 0; i < a.Count(); ++i) facades_.push_back(a.Text(i));
    } else if (k == "surfaces") {
      a.Expect(5, 5);
      asphalt_ = a.Text(0);
      paving_ = a.Text(1);
      marking_ = a.Text(2);
      zebra_ = a.Text(3);
      roof_ = a.Text(4);
    } else if (k == "sun") {
      a.Expect(7, 7);
      for (size_t i = 0; i < 7; ++i) sun_[i] = a.Float(i);
    } else if (k == "edge") {
      a.Expect(4, 4);
      edge_ = a.Float(0);
      outer_wall_ = a.Float(1);
      harbour_ = a.Float(2);
      channel_ = a.Float(3);
      if (!(outer_wall_ > edge_ + 8 && harbour_ > edge_ + channel_ + 10 && channel_ >= 20))
        a.Bad("needs the wall beyond the edge, and the harbour's far side beyond the channel");
    } else if (k == "harbour") {
      a.Expect(1, 4);
      for (size_t i = 0; i < a.Count(); ++i) {
        const std::string& side = a.Word(i);
        const size_t at = std::string("nesw").find(side.empty() ? '?' : side[0]);
        if (at == std::string::npos ||
            (side != "north" && side != "east" && side != "south" && side != "west"))
          a.Bad("names the sides north, east, south or west");
        harbour_side_[at] = true;
      }
    } else if (k == "bridge") {
      a.Expect(2, 3);
      bridge_name_ = a.Text(0);
      bridge_line_ = static_cast<int>(a.Whole(1, 0, 39));
      if (a.Count() == 3) bridge_opening_ = a.Float(2);
    } else if (k == "park" || k == "police" || k == "petrol" || k == "garage") {
      a.Expect(k == "garage" ? 4 : 3, k == "garage" ? 4 : 3);
      S_place p;
      p.kind = k;
      p.name = a.Text(0);
      if (!IsPlainName(p.name)) a.Bad("needs a plain name");
      p.col = static_cast<int>(a.Whole(1, 0, 39));
      p.row = static_cast<int>(a.Whole(2, 0, 39));
      if (k == "garage") p.spaces = static_cast<int>(a.Whole(3, 1, 12));
      p.line = n.line;
      for (const S_place& q : places_)
        if (q.col == p.col && q.row == p.row) a.Bad("names a block that holds a place already");
      places_.push_back(p);
    } else if (k == "railway") {
      a.Expect(2, 2, true);
      rail_ = a.Float(0);
      rail_height_ = a.Float(1);
      for (const S_y3d_node& c : n.children) {
        C_args ca(src_, c);
        if (c.key != "station" && c.key != "points")
          ca.Bad("is not a statement of the railway (station, points)");
        ca.Expect(c.key == "station" ? 3 : 5, c.key == "station" ? 3 : 5);
        const std::string name = ca.Text(0);
        if (!IsPlainName(name)) ca.Bad("needs a plain name");
        const std::string& side = ca.Word(1);
        if (side != "north" && side != "east" && side != "south" && side != "west")
          ca.Bad("names the side north, east, south or west");
        if (c.key == "station") {
          stations_.push_back({name, side[0], ca.Float(2)});
          continue;
        }
        S_points pt{name, side[0], ca.Float(2), ca.Float(3),
                    static_cast<int>(ca.Whole(4, 1, 65533))};
        if (!(pt.length >= 50.0f)) ca.Bad("needs a siding of 50 m at least");
        points_.push_back(pt);
      }
    } else if (k == "spawns") {
      a.Expect(2, 2);
      spawn_traffic_ = static_cast<int>(a.Whole(0, 0, 1000));
      spawn_people_ = static_cast<int>(a.Whole(1, 0, 1000));
    } else if (k == "race") {
      a.Expect(1, 1, true);
      race_name_ = a.Text(0);
      if (!IsPlainName(race_name_)) a.Bad("needs a plain name");
      for (const S_y3d_node& c : n.children) {
        C_args ca(src_, c);
        if (c.key != "checkpoint") ca.Bad("is not a statement of a race (checkpoint)");
        ca.Expect(2, 2);
        race_.emplace_back(static_cast<int>(ca.Whole(0, 0, 39)),
                           static_cast<int>(ca.Whole(1, 0, 39)));
      }
      if (race_.size() < 2) a.Bad("needs two checkpoints at least");
    } else if (k == "scene") {
      a.Expect(0, 0, true);
      for (const S_y3d_node& c : n.children) pass_scene.push_back(c);
    } else if (k == "road" || k == "walk" || k == "collision" || k == "cache" || k == "clusters") {
      a.Expect(0, 0, true);
      for (const S_y3d_node& c : n.children) pass[k].push_back(c);
    } else {
      a.Bad("is not a statement of a city");
    }
  }
  if (xs_.empty() || zs_.empty()) ra.Bad("needs the street lines of both axes (grid x, grid z)");
  if (heights_.empty() || facades_.empty()) ra.Bad("needs heights and facades");
  if (!(edge_ > xs_.back() + half_ && edge_ > zs_.back() + half_ && -edge_ < xs_.front() - half_ &&
        -edge_ < zs_.front() - half_))
    ra.Bad("needs its edge beyond the outer streets");
  const int cols = static_cast<int>(xs_.size()) - 1, rows = static_cast<int>(zs_.size()) - 1;
  for (const S_place& p : places_) {
    if (p.col >= cols || p.row >= rows || IsSquareCell(p.col, p.row))
      Fail(src_.path + " line " + std::to_string(p.line) + ": " + p.kind +
           ": names no block of the city");
  }
  if (bridge_line_ >= static_cast<int>(zs_.size())) ra.Bad("the bridge names no street");
  if (!(bridge_opening_ == 0 || (bridge_opening_ >= 8 && bridge_opening_ <= channel_ - 20)))
    ra.Bad("needs an opening span of 8 m up to the channel's width less 20 m");
  for (const auto& [i, j] : race_)
    if (i >= static_cast<int>(xs_.size()) || j >= static_cast<int>(zs_.size()) || !Crossing(i, j))
      ra.Bad("a race checkpoint names no crossing");
  if (!(rail_ > edge_ && rail_ < outer_wall_)) ra.Bad("needs the railway between edge and wall");
}

bool C_city::IsSquareCell(int i, int j) const {
  const float cx = (xs_[i] + xs_[i + 1]) / 2, cz = (zs_[j] + zs_[j + 1]) / 2;
  return square_.Holds(cx, cz);
}

bool C_city::XSegment(int i, int j) const {
  if (i < 0 || j < 0 || i >= static_cast<int>(xs_.size()) || j + 1 >= static_cast<int>(zs_.size()))
    return false;
  return !square_.Holds(xs_[i], (zs_[j] + zs_[j + 1]) / 2);
}

bool C_city::ZSegment(int i, int j) const {
  if (i < 0 || j < 0 || j >= static_cast<int>(zs_.size()) || i + 1 >= static_cast<int>(xs_.size()))
    return false;
  return !square_.Holds((xs_[i] + xs_[i + 1]) / 2, zs_[j]);
}

const S_place* C_city::PlaceAt(int i, int j) const {
  for (const S_place& p : places_)
    if (p.col == i && p.row == j) return &p;
  return nullptr;
}

// ---- writing ----

void C_city::Box(std::ostream& o, const std::string& name, float x0, float y0, float z0, float x1,
                 float y1, float z1, const std::string& material, float tile) {
  o << "visual " << Q(name) << " { boxmesh " << Num(x0) << ' ' << Num(y0) << ' ' << Num(z0) << ' '
    << Num(x1) << ' ' << Num(y1) << ' ' << Num(z1) << ' ' << Q(material);
  if (tile > 0) o << ' ' << Num(tile);
  o << " }\n";
}

void C_city::Quad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                  float z2, float x3, float y3, float z3, int material) {
  out["collision"] << "quad " << Num(x0) << ' ' << Num(y0) << ' ' << Num(z0) << "  " << Num(x1)
                   << ' ' << Num(y1) << ' ' << Num(z1) << "  " << Num(x2) << ' ' << Num(y2) << ' '
                   << Num(z2) << "  " << Num(x3) << ' ' << Num(y3) << ' ' << Num(z3) << "  "
                   << material << "\n";
}

void C_city::Floor(float x0, float z0, float x1, float z1, float y, int material) {
  Quad(x0, y, z0, x0, y, z1, x1, y, z1, x1, y, z0, material);
}

void C_city::WallX(float x0, float x1, float z, float y0, float y1, int facing, int material) {
  if (facing < 0)
    Quad(x0, y0, z, x0, y1, z, x1, y1, z, x1, y0, z, material);
  else
    Quad(x1, y0, z, x1, y1, z, x0, y1, z, x0, y0, z, material);
}

void C_city::WallZ(float z0, float z1, float x, float y0, float y1, int facing, int material) {
  if (facing < 0)
    Quad(x, y0, z1, x, y1, z1, x, y1, z0, x, y0, z0, material);
  else
    Quad(x, y0, z0, x, y1, z0, x, y1, z1, x, y0, z1, material);
}

void C_city::SolidBox(float x0, float y0, float z0, float x1, float y1, float z1, int material,
                      bool top) {
  WallX(x0, x1, z0, y0, y1, -1, material);
  WallX(x0, x1, z1, y0, y1, +1, material);
  WallZ(z0, z1, x0, y0, y1, -1, material);
  WallZ(z0, z1, x1, y0, y1, +1, material);
  if (top) Floor(x0, z0, x1, z1, y1, material);
}

void C_city::Dummy(const std::string& name, const std::string& parent, float x, float y, float z,
                   float half, float height) {
  std::ostream& o = out["frames"];
  o << "frame dummy " << Q(name) << " { parent " << Q(parent) << "; pos " << Num(x) << ' ' << Num(y)
    << ' ' << Num(z);
  if (half > 0)
    o << "; box " << Num(-half) << " 0 " << Num(-half) << ' ' << Num(half) << ' ' << Num(height)
      << ' ' << Num(half);
  o << " }\n";
}

void C_city::SectorOpen(const std::string& name, const S_rect& r, float y0, float y1) {
  sectors_.push_back(name);
  out["scene"] << "sector " << Q(name) << " {\n  box " << Num(r.x0) << ' ' << Num(y0) << ' '
               << Num(r.z0) << ' ' << Num(r.x1) << ' ' << Num(y1) << ' ' << Num(r.z1) << "\n";
}

// Carriageways with their lane lines, crossings with their zebras: a sector
// for each street line, which holds the crossings along it when it runs
// north-south.
void C_city::Streets() {
  const int nx = static_cast<int>(xs_.size()), nz = static_cast<int>(zs_.size());
  std::ostream& s = out["scene"];
  const float lane = half_ / 2;
  for (int i = 0; i < nx; ++i) {
    float lo = 1e9f, hi = -1e9f;
    for (int j = 0; j < nz; ++j)
      if (Crossing(i, j) && (XSegment(i, j) || XSegment(i, j - 1))) {
        lo = std::min(lo, zs_[j] - half_);
        hi = std::max(hi, zs_[j] + half_);
      }
    if (lo > hi) continue;
    const std::string name = "street_ns_" + std::to_string(i);
    SectorOpen(name, {xs_[i] - half_, lo, xs_[i] + half_, hi}, -10, 80);
    const float x = xs_[i];
    for (int j = 0; j + 1 < nz; ++j) {
      if (!XSegment(i, j)) continue;
      const float z0 = zs_[j] + half_, z1 = zs_[j + 1] - half_;
      const std::string seg = name + "_" + std::to_string(j);
      Box(s, seg, x - half_, -0.3f, z0, x + half_, 0, z1, asphalt_, 4);
      Box(s, seg + "_centre", x - 0.15f, 0, z0 + 4, x + 0.15f, 0.01f, z1 - 4, marking_);
      Box(s, seg + "_lane_w", x - lane - 0.06f, 0, z0 + 4, x - lane + 0.06f, 0.01f, z1 - 4,
          marking_);
      Box(s, seg + "_lane_e", x + lane - 0.06f, 0, z0 + 4, x + lane + 0.06f, 0.01f, z1 - 4,
          marking_);
      Box(s, seg + "_zebra_s", x - half_, 0, z0 + 0.5f, x + half_, 0.01f, z0 + 3.5f, zebra_, 1);
      Box(s, seg + "_zebra_n", x - half_, 0, z1 - 3.5f, x + half_, 0.01f, z1 - 0.5f, zebra_, 1);
    }
    for (int j = 0; j < nz; ++j)
      if (Crossing(i, j))
        Box(s, name + "_crossing_" + std::to_string(j), x - half_, -0.3f, zs_[j] - half_, x + half_,
            0, zs_[j] + half_, asphalt_, 4);
    SectorClose();
  }
  for (int j = 0; j < nz; ++j) {
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i + 1 < nx; ++i)
      if (ZSegment(i, j)) {
        lo = std::min(lo, xs_[i] + half_);
        hi = std::max(hi, xs_[i + 1] - half_);
      }
    if (lo > hi) continue;
    const std::string name = "street_ew_" + std::to_string(j);
    SectorOpen(name, {lo, zs_[j] - half_, hi, zs_[j] + half_}, -10, 80);
    const float z = zs_[j];
    for (int i = 0; i + 1 < nx; ++i) {
      if (!ZSegment(i, j)) continue;
      const float x0 = xs_[i] + half_, x1 = xs_[i + 1] - half_;
      const std::string seg = name + "_" + std::to_string(i);
      Box(s, seg, x0, -0.3f, z - half_, x1, 0, z + half_, asphalt_, 4);
      Box(s, seg + "_centre", x0 + 4, 0, z - 0.15f, x1 - 4, 0.01f, z + 0.15f, marking_);
      Box(s, seg + "_lane_s", x0 + 4, 0, z - lane - 0.06f, x1 - 4, 0.01f, z - lane + 0.06f,
          marking_);
      Box(s, seg + "_lane_n", x0 + 4, 0, z + lane - 0.06f, x1 - 4, 0.01f, z + lane + 0.06f,
          marking_);
      Box(s, seg + "_zebra_w", x0 + 0.5f, 0, z - half_, x0 + 3.5f, 0.01f, z + half_, zebra_, 1);
      Box(s, seg + "_zebra_e", x1 - 3.5f, 0, z - half_, x1 - 0.5f, 0.01f, z + half_, zebra_, 1);
    }
    SectorClose();
  }
}

void C_city::Blocks() {
  for (int i = 0; i + 1 < static_cast<int>(xs_.size()); ++i)
    for (int j = 0; j + 1 < static_cast<int>(zs_.size()); ++j)
      if (!IsSquareCell(i, j)) Block(i, j);
}

// A block: its pavement (a kerb's height up), then houses on four lots, or
// the place the description puts there. The lamps on its corners come with
// the city cache, near the camera only.
void C_city::Block(int i, int j) {
  const S_rect r = Cell(i, j);
  const std::string name = "block_" + std::to_string(i) + "_" + std::to_string(j);
  std::ostream& s = out["scene"];
  SectorOpen(name, r, -10, 240);
  const S_place* place = PlaceAt(i, j);
  // Places with a forecourt keep it at road level, open to the street south.
  const float court = Court(place);
  const S_rect raised{r.x0, r.z0 + court, r.x1, r.z1};
  const float top = std::max(kerb_, 0.02f);  // a flush pavement still shows over the ground
  Box(s, name + "_pavement", raised.x0, 0, raised.z0, raised.x1, top, raised.z1, paving_, 3);
  if (kerb_ > 0) SolidBox(raised.x0, 0, raised.z0, raised.x1, kerb_, raised.z1, 5);
  if (court > 0) {
    Box(s, name + "_pavement_w", r.x0, 0, r.z0, r.x0 + pavement_, top, r.z0 + court, paving_, 3);
    Box(s, name + "_pavement_e", r.x1 - pavement_, 0, r.z0, r.x1, top, r.z0 + court, paving_, 3);
    Box(s, name + "_forecourt", r.x0 + pavement_, -0.3f, r.z0, r.x1 - pavement_, 0, r.z0 + court,
        asphalt_, 4);
    if (kerb_ > 0) {
      SolidBox(r.x0, 0, r.z0, r.x0 + pavement_, kerb_, r.z0 + court, 5);
      SolidBox(r.x1 - pavement_, 0, r.z0, r.x1, kerb_, r.z0 + court, 5);
    }
  }
  const S_rect inner = Lot(i, j);
  if (place) {
    Place(*place, {inner.x0, r.z0 + court, inner.x1, inner.z1}, name);
  } else {
    // Four lots parted by alleys of 3 m, each a house of its own height.
    const float mx = (inner.x0 + inner.x1) / 2, mz = (inner.z0 + inner.z1) / 2;
    const S_rect lots[4] = {{inner.x0, inner.z0, mx - 1.5f, mz - 1.5f},
                            {mx + 1.5f, inner.z0, inner.x1, mz - 1.5f},
                            {inner.x0, mz + 1.5f, mx - 1.5f, inner.z1},
                            {mx + 1.5f, mz + 1.5f, inner.x1, inner.z1}};
    for (int k = 0; k < 4; ++k) {
      const S_rect& l = lots[k];
      const float h = heights_[static_cast<size_t>(i * 5 + j * 3 + k * 7) % heights_.size()];
      const std::string& facade = facades_[static_cast<size_t>(i + j * 2 + k) % facades_.size()];
      const std::string house = name + "_house_" + std::to_string(k);
      Box(s, house, l.x0, kerb_, l.z0, l.x1, kerb_ + h, l.z1, facade, 6);
      Box(s, house + "_roof", l.x0 - 0.3f, kerb_ + h, l.z0 - 0.3f, l.x1 + 0.3f, kerb_ + h + 0.4f,
          l.z1 + 0.3f, roof_);
      SolidBox(l.x0, kerb_, l.z0, l.x1, kerb_ + h + 0.4f, l.z1, 2);
    }
  }
  // The frame the city cache shows and hides with the lamps (not the block:
  // its houses stay in sight however far).
  s << "frame " << Q(name + "_lamps") << " { }\n";
  SectorClose();
  // Street lamps on the pavement's corners, shown by the city cache.
  std::ostream& c = out["cache"];
  c << "sector " << Q(name + "_lamps") << ' ' << Num(r.x0) << ' ' << Num(r.z0) << ' ' << Num(r.x1)
    << ' ' << Num(r.z1) << " {\n";
  const float in = 1.0f;
  for (const auto& [x, z] : {std::pair{r.x0 + in, r.z0 + in}, std::pair{r.x1 - in, r.z0 + in},
                             std::pair{r.x1 - in, r.z1 - in}, std::pair{r.x0 + in, r.z1 - in}})
    c << "  model \"lamp\" " << Num(x) << ' ' << Num(kerb_) << ' ' << Num(z) << "\n";
  c << "}\n";
}

void C_city::Place(const S_place& p, const S_rect& r, const std::string& sector) {
  std::ostream& s = out["scene"];
  const float y = kerb_;
  const float mx = (r.x0 + r.x1) / 2;
  if (p.kind == "park") {
    Box(s, p.name + "_lawn", r.x0, y, r.z0, r.x1, y + 0.05f, r.z1, "grass", 4);
    // Trees in a ring round the middle, and a pond.
    const float cx = mx, cz = (r.z0 + r.z1) / 2;
    const float rx = (r.x1 - r.x0) * 0.35f, rz = (r.z1 - r.z0) * 0.35f;
    for (int k = 0; k < 8; ++k) {
      const float a = static_cast<float>(k) * 0.785398f;
      const float tx = cx + rx * std::cos(a), tz = cz + rz * std::sin(a);
      const std::string t = p.name + "_tree_" + std::to_string(k);
      Box(s, t + "_trunk", tx - 0.3f, y, tz - 0.3f, tx + 0.3f, y + 3, tz + 0.3f, "bench");
      Box(s, t + "_crown", tx - 2, y + 3, tz - 2, tx + 2, y + 7, tz + 2, "grass", 2);
      SolidBox(tx - 0.3f, y, tz - 0.3f, tx + 0.3f, y + 3, tz + 0.3f, 4, false);
    }
    Box(s, p.name + "_pond", cx - 8, y, cz - 5, cx + 8, y + 0.1f, cz + 5, "water", 4);
    Dummy(p.name, sector, cx, y, cz);
    return;
  }
  // The building at the back of the lot; the forecourt before it.
  const float height = p.kind == "police" ? 16.0f : p.kind == "garage" ? 6.0f : 5.0f;
  const std::string facade = p.kind == "police"   ? "police"
                             : p.kind == "garage" ? "concrete"
                                                  : "plaster";
  const S_rect b = PlaceBuilding(p, r);
  Box(s, p.name, b.x0, y, b.z0, b.x1, y + height, b.z1, facade, 6);
  Box(s, p.name + "_roof", b.x0 - 0.3f, y + height, b.z0 - 0.3f, b.x1 + 0.3f, y + height + 0.4f,
      b.z1 + 0.3f, roof_);
  SolidBox(b.x0, y, b.z0, b.x1, y + height + 0.4f, b.z1, 2);
  Dummy(p.name + "_door", sector, mx, y, b.z0 - 1, 1.5f, 3);
  const float court_z = (r.z0 + b.z0) / 2;
  if (p.kind == "police") {
    for (int k = 0; k < 2; ++k)
      Dummy(p.name + "_car_" + std::to_string(k + 1), sector, mx + (k ? 6.0f : -6.0f), 0, r.z0 + 8);
  } else if (p.kind == "garage") {
    const float w = (r.x1 - r.x0) / static_cast<float>(p.spaces);
    for (int k = 0; k < p.spaces; ++k) {
      const float x = r.x0 + w * (static_cast<float>(k) + 0.5f);
      Dummy(p.name + "_space_" + std::to_string(k + 1), sector, x, 0, r.z0 + 9, 1.4f, 2);
      Box(s, p.name + "_bay_" + std::to_string(k + 1), x - w / 2 + 0.05f, 0, r.z0 + 2,
          x - w / 2 + 0.2f, 0.01f, r.z0 + 16, marking_);
    }
  } else {  // petrol: pumps under a canopy, the shop behind
    Box(s, p.name + "_canopy", r.x0 + 6, 5, r.z0 + 3, r.x1 - 6, 5.6f, b.z0 - 3, "roof");
    for (int k = 0; k < 4; ++k) {
      const float x = r.x0 + 10 + (r.x1 - r.x0 - 20) * static_cast<float>(k) / 3.0f;
      const std::string pump = p.name + "_pump_" + std::to_string(k + 1);
      Box(s, pump + "_body", x - 0.5f, 0, court_z - 0.8f, x + 0.5f, 1.8f, court_z + 0.8f, "police");
      Box(s, pump + "_post", x - 0.15f, 1.8f, court_z - 0.15f, x + 0.15f, 5, court_z + 0.15f,
          "pole");
      SolidBox(x - 0.5f, 0, court_z - 0.8f, x + 0.5f, 1.8f, court_z + 0.8f, 2);
      Dummy(pump, sector, x + 2, 0, court_z);
    }
  }
}

// A traffic light on the right-hand corner before every crossing where three
// or four streets meet, facing the cars that come; lights facing along x and
// along z switch apart.
void C_city::Lights() {
  const int nx = static_cast<int>(xs_.size()), nz = static_cast<int>(zs_.size());
  std::ostream& f = out["frames"];
  const float off = half_ + 1.0f;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j) {
      const bool arm[4] = {XSegment(i, j), ZSegment(i, j), XSegment(i, j - 1), ZSegment(i - 1, j)};
      if (arm[0] + arm[1] + arm[2] + arm[3] < 3) continue;
      const float x = xs_[i], z = zs_[j];
      // From the north arm cars come south: the light on their right (west).
      struct S_spot {
        float dx, dz;
        const char* rot;
      };
      const S_spot spots[4] = {{-off, off, "1 0 0 0"},
                               {off, off, "0.7071068 0 -0.7071068 0"},
                               {off, -off, "0 0 1 0"},
                               {-off, -off, "0.7071068 0 0.7071068 0"}};
      const std::string parent = "street_ns_" + std::to_string(i);
      for (int k = 0; k < 4; ++k) {
        if (!arm[k]) continue;
        f << "frame model \"light_" << i << "_" << j << "_"
          << "nesw"[k] << "\" { model \"semafor\"; parent " << Q(parent) << "; pos "
          << Num(x + spots[k].dx) << ' ' << Num(kerb_) << ' ' << Num(z + spots[k].dz) << "; rot "
          << spots[k].rot << " }\n";
        ++lights_;
      }
    }
}

// The walk graph: a node on each pavement corner by a crossing, linked round
// the blocks, over the zebras and across the square; a node in every park.
void C_city::Walks() {
  const int nx = static_cast<int>(xs_.size()), nz = static_cast<int>(zs_.size());
  std::ostream& w = out["walk"];
  const float off = half_ + 2.0f;
  // Quadrants: 0 north-east, 1 south-east, 2 south-west, 3 north-west, each
  // the corner of the cell it lies in.
  const int qdx[4] = {0, 0, -1, -1}, qdz[4] = {0, -1, -1, 0};
  const float qsx[4] = {1, 1, -1, -1}, qsz[4] = {1, -1, -1, 1};
  static const char* const kQuadrant[4] = {"ne", "se", "sw", "nw"};
  auto node = [&](int i, int j, int q) {
    return "pave_" + std::to_string(i) + "_" + std::to_string(j) + "_" + kQuadrant[q];
  };
  auto has = [&](int i, int j, int q) {
    return i >= 0 && j >= 0 && i < nx && j < nz && Crossing(i, j) && IsCell(i + qdx[q], j + qdz[q]);
  };
  auto square = [&](int i, int j, int q) { return IsSquareCell(i + qdx[q], j + qdz[q]); };
  int people = 0, count = 0;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j)
      for (int q = 0; q < 4; ++q) {
        if (!has(i, j, q)) continue;
        const float y = square(i, j, q) ? 0.0f : kerb_;
        const float x = xs_[i] + qsx[q] * off, z = zs_[j] + qsz[q] * off;
        w << "node " << Q(node(i, j, q)) << ' ' << Num(x) << ' ' << Num(y) << ' ' << Num(z)
          << " 0x1 { width 300 }\n";
        if (spawn_people_ && count++ % spawn_people_ == 0)
          Dummy("pedestrian_spawn_" + std::to_string(++people),
                square(i, j, q)
                    ? square_name_
                    : "block_" + std::to_string(i + qdx[q]) + "_" + std::to_string(j + qdz[q]),
                x, y, z);
      }
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j) {
      if (!Crossing(i, j)) continue;
      // Over the arms: north between NW and NE, east between NE and SE, ...
      const bool arm[4] = {XSegment(i, j), ZSegment(i, j), XSegment(i, j - 1), ZSegment(i - 1, j)};
      const int ends[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
      for (int k = 0; k < 4; ++k) {
        const int a = ends[k][0], b = ends[k][1];
        if (!has(i, j, a) || !has(i, j, b)) continue;
        if (arm[k] || (square(i, j, a) && square(i, j, b)))
          w << "link " << Q(node(i, j, a)) << ' ' << Q(node(i, j, b)) << "\n";
      }
    }
  // Along the cells' sides: cell (i, j) has its corners at the crossings
  // round it.
  for (int i = 0; i + 1 < nx; ++i)
    for (int j = 0; j + 1 < nz; ++j) {
      const std::string c[4] = {node(i, j, 0), node(i + 1, j, 3), node(i + 1, j + 1, 2),
                                node(i, j + 1, 1)};
      const bool h[4] = {has(i, j, 0), has(i + 1, j, 3), has(i + 1, j + 1, 2), has(i, j + 1, 1)};
      for (int k = 0; k < 4; ++k)
        if (h[k] && h[(k + 1) % 4]) w << "link " << Q(c[k]) << ' ' << Q(c[(k + 1) % 4]) << "\n";
      Cluster(i, j, c, h);
      const S_place* p = PlaceAt(i, j);
      if (p && p->kind == "park") {
        const S_rect r = Cell(i, j);
        w << "node " << Q(p->name + "_middle") << ' ' << Num((r.x0 + r.x1) / 2) << ' ' << Num(kerb_)
          << ' ' << Num((r.z0 + r.z1) / 2) << " 0x2 { width 400 }\n";
        for (int k = 0; k < 4; ++k)
          if (h[k]) w << "link " << Q(p->name + "_middle") << ' ' << Q(c[k]) << "\n";
      }
    }
}

// The AI clusters: a block's pavement corners are one cluster, whose
// passages stand at the outer corners of its houses (or of its place's
// building), a metre out from both walls at chest height: the corners the
// enemies take cover at and plan their way round. The park has none.
void C_city::Cluster(int i, int j, const std::string (&corners)[4], const bool (&has)[4]) {
  if (IsSquareCell(i, j)) return;
  const S_place* place = PlaceAt(i, j);
  if (place && place->kind == "park") return;
  S_rect b = Lot(i, j);
  if (place) b = PlaceBuilding(*place, {b.x0, Cell(i, j).z0 + Court(place), b.x1, b.z1});
  std::ostream& o = out["clusters"];
  o << "cluster {\n  nodes";
  int named = 0;
  for (int k = 0; k < 4; ++k)
    if (has[k]) {
      o << ' ' << Q(corners[k]);
      ++named;
    }
  if (!named) o << ' ' << Q(corners[0]);  // never: every block has its corners
  o << "\n";
  // Corners south-west, south-east, north-east, north-west; the walls'
  // outward directions, side 0 the one along z (south or north).
  const float y = kerb_ + 1.0f, out_by = 1.0f;
  const float cx[4] = {b.x0, b.x1, b.x1, b.x0}, cz[4] = {b.z0, b.z0, b.z1, b.z1};
  const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    const float tx = -sx[k] * 0.7071068f, tz = sz[k] * 0.7071068f;  // side 0 minus side 1
    o << "  passage " << Num(cx[k] + sx[k] * out_by) << ' ' << Num(y) << ' '
      << Num(cz[k] + sz[k] * out_by) << " 2 0.785 { side0 0 " << Num(sz[k]) << "; side1 "
      << Num(sx[k]) << " 0; through " << Num(tx) << ' ' << Num(tz) << " }\n";
  }
  o << "}\n";
}

// The road graph: a node on every crossing, a chain along every street
// between two of them; the bridge leads on to the mole. A node holds four
// links, so a crossing of four streets has one chain a street: the two
// lanes each way are the chains' lane table (docs/traffic-params.md), two
// driving lanes of a quarter of the carriageway each, for the traffic to
// take by its turns.
void C_city::Roads() {
  const int nx = static_cast<int>(xs_.size()), nz = static_cast<int>(zs_.size());
  std::ostream& r = out["road"];
  r << "lanes 2 " << Num(half_ / 2) << " 2 " << Num(half_ / 2) << "\n";
  auto node = [](int i, int j) { return "road_" + std::to_string(i) + "_" + std::to_string(j); };
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j)
      if (Crossing(i, j))
        r << "node " << Q(node(i, j)) << ' ' << Num(xs_[i]) << " 0 " << Num(zs_[j]) << ' '
          << Num(road_speed_) << "\n";
  int spawned = 0, count = 0;
  auto spawn = [&](float x, float z, const char* rot, const std::string& parent) {
    if (spawn_traffic_ && count++ % spawn_traffic_ == 0) {
      out["frames"] << "frame dummy \"traffic_spawn_" << ++spawned << "\" { parent " << Q(parent)
                    << "; pos " << Num(x) << " 0 " << Num(z) << "; rot " << rot << " }\n";
    }
  };
  const float lane = half_ / 4;  // the middle of the outer lane's inner half
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j + 1 < nz; ++j)
      if (XSegment(i, j)) {
        const float zm = (zs_[j] + zs_[j + 1]) / 2;
        r << "chain " << Q(node(i, j)) << ' ' << Q(node(i, j + 1)) << ' ' << Num(road_speed_)
          << " { point " << Num(xs_[i]) << " 0 " << Num(zm) << " }\n";
        spawn(xs_[i] + lane, zm, "1 0 0 0", "street_ns_" + std::to_string(i));
      }
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i + 1 < nx; ++i)
      if (ZSegment(i, j)) {
        const float xm = (xs_[i] + xs_[i + 1]) / 2;
        r << "chain " << Q(node(i, j)) << ' ' << Q(node(i + 1, j)) << ' ' << Num(road_speed_)
          << " { point " << Num(xm) << " 0 " << Num(zs_[j]) << " }\n";
        spawn(xm, zs_[j] - lane, "0.7071068 0 0.7071068 0", "street_ew_" + std::to_string(j));
      }
  if (bridge_line_ >= 0) {
    const float z = zs_[bridge_line_];
    const float far = edge_ + channel_ + 10;
    const std::string end = bridge_name_ + "_end";
    r << "node " << Q(end) << ' ' << Num(far) << " 0 " << Num(z) << ' ' << Num(road_speed_) << "\n";
    if (bridge_opening_ > 0) {
      // The opening span's node, with the bridge's word for its light: cars
      // wait at the points 5 m before either end of the span while it is closed.
      const std::string span = bridge_name_ + "_span";
      const float mid = edge_ + channel_ / 2, reach = bridge_opening_ / 2 + 5;
      r << "node " << Q(span) << ' ' << Num(mid) << " 0 " << Num(z) << ' ' << Num(road_speed_)
        << " { lights }\n";
      r << "chain " << Q(node(nx - 1, bridge_line_)) << ' ' << Q(span) << ' ' << Num(road_speed_)
        << " { point " << Num(mid - reach) << " 0 " << Num(z) << " }\n";
      r << "chain " << Q(span) << ' ' << Q(end) << ' ' << Num(road_speed_) << " { point "
        << Num(mid + reach) << " 0 " << Num(z) << " }\n";
    } else {
      r << "chain " << Q(node(nx - 1, bridge_line_)) << ' ' << Q(end) << ' ' << Num(road_speed_)
        << " { point " << Num((edge_ + far) / 2) << " 0 " << Num(z) << " }\n";
    }
  }
}

// The world's edge: past the ring road's outer pavement a walled strip for
// the railway, or the quay with the harbour beyond it; on the harbour sides
// the railway runs on a viaduct over the water.
void C_city::Edges() {
  std::ostream& s = out["scene"];
  const float lo = -outer_wall_, hi = outer_wall_;
  const float gx0 = harbour_side_[3] ? -edge_ : lo, gx1 = harbour_side_[1] ? edge_ : hi;
  const float gz0 = harbour_side_[2] ? -edge_ : lo, gz1 = harbour_side_[0] ? edge_ : hi;
  const float fx0 = harbour_side_[3] ? -harbour_ : lo, fx1 = harbour_side_[1] ? harbour_ : hi;
  const float fz0 = harbour_side_[2] ? -harbour_ : lo, fz1 = harbour_side_[0] ? harbour_ : hi;
  SectorOpen("city_edge", {fx0, fz0, fx1, fz1}, -20, 120);
  const float ox0 = xs_.front() - half_, ox1 = xs_.back() + half_;
  const float oz0 = zs_.front() - half_, oz1 = zs_.back() + half_;
  // The ring road's outer pavement.
  const float top = std::max(kerb_, 0.02f);
  Box(s, "outer_pavement_n", ox0 - pavement_, 0, oz1, ox1 + pavement_, top, oz1 + pavement_,
      paving_, 3);
  Box(s, "outer_pavement_s", ox0 - pavement_, 0, oz0 - pavement_, ox1 + pavement_, top, oz0,
      paving_, 3);
  Box(s, "outer_pavement_w", ox0 - pavement_, 0, oz0, ox0, top, oz1, paving_, 3);
  Box(s, "outer_pavement_e", ox1, 0, oz0, ox1 + pavement_, top, oz1, paving_, 3);
  if (kerb_ > 0) {
    SolidBox(ox0 - pavement_, 0, oz1, ox1 + pavement_, kerb_, oz1 + pavement_, 5);
    SolidBox(ox0 - pavement_, 0, oz0 - pavement_, ox1 + pavement_, kerb_, oz0, 5);
    SolidBox(ox0 - pavement_, 0, oz0, ox0, kerb_, oz1, 5);
    SolidBox(ox1, 0, oz0, ox1 + pavement_, kerb_, oz1, 5);
  }
  // The ground under all of it but the square, which has its own.
  Floor(gx0, gz0, gx1, square_.z0, 0, 1);
  Floor(gx0, square_.z1, gx1, gz1, 0, 1);
  Floor(gx0, square_.z0, square_.x0, square_.z1, 0, 1);
  Floor(square_.x1, square_.z0, gx1, square_.z1, 0, 1);
  // The strip beyond the outer pavement, where the railway runs on the ground.
  const float in = edge_;
  if (!harbour_side_[0]) Box(s, "strip_n", gx0, -0.3f, in, gx1, 0, hi, "gravel", 4);
  if (!harbour_side_[2]) Box(s, "strip_s", gx0, -0.3f, lo, gx1, 0, -in, "gravel", 4);
  if (!harbour_side_[3]) Box(s, "strip_w", lo, -0.3f, gz0, -in, 0, gz1, "gravel", 4);
  if (!harbour_side_[1]) Box(s, "strip_e", in, -0.3f, gz0, hi, 0, gz1, "gravel", 4);
  // Walls where the city ends on land, 8 m high.
  const float wall = 8;
  if (!harbour_side_[0]) {
    Box(s, "wall_n", fx0, 0, hi, fx1, wall, hi + 1, "stone", 4);
    WallX(fx0, fx1, hi, -6, wall, -1, 2);
  }
  if (!harbour_side_[2]) {
    Box(s, "wall_s", fx0, 0, lo - 1, fx1, wall, lo, "stone", 4);
    WallX(fx0, fx1, lo, -6, wall, +1, 2);
  }
  if (!harbour_side_[3]) {
    Box(s, "wall_w", lo - 1, 0, fz0, lo, wall, fz1, "stone", 4);
    WallZ(fz0, fz1, lo, -6, wall, +1, 2);
  }
  if (!harbour_side_[1]) {
    Box(s, "wall_e", hi, 0, fz0, hi + 1, wall, fz1, "stone", 4);
    WallZ(fz0, fz1, hi, -6, wall, -1, 2);
  }
  // The harbour: water 1.5 m below the quay, its floor 6 m below, a railing
  // along the quay and a breakwater at its far side. On the east the channel
  // has a mole beyond it, which the bridge reaches.
  const float rail_h = 1.2f;
  const float bz = bridge_line_ >= 0 ? zs_[bridge_line_] : 0;
  const float bw = half_ + pavement_;
  for (int side = 0; side < 4; ++side) {
    if (!harbour_side_[side]) continue;
    const std::string n = std::string("harbour_") + "nesw"[side];
    const bool along_x = side == 0 || side == 2;  // the quay runs along x
    const float sign = side == 0 || side == 1 ? 1.0f : -1.0f;
    const float q = sign * edge_, far = sign * harbour_;
    const float a0 = along_x ? fx0 : fz0, a1 = along_x ? fx1 : fz1;
    const float w0 = std::min(q, far), w1 = std::max(q, far);
    if (along_x) {
      Box(s, n + "_water", a0, -3, w0, a1, -1.5f, w1, "water", 8);
      Floor(a0, w0, a1, w1, -6, 3);
      Box(s, n + "_breakwater", a0, -6, far - (sign > 0 ? 0 : 2), a1, 2, far + (sign > 0 ? 2 : 0),
          "stone", 4);
      WallX(a0, a1, far, -6, 4, sign > 0 ? -1 : 1, 2);
      Box(s, n + "_railing", std::max(a0, gx0), 0, q - 0.05f, std::min(a1, gx1), rail_h, q + 0.05f,
          "pole");
      WallX(std::max(a0, gx0), std::min(a1, gx1), q, 0, rail_h, sign > 0 ? -1 : 1, 6);
    } else {
      const bool mole = side == 1 && bridge_line_ >= 0;
      const float mole_x = edge_ + channel_;
      const float water_far = mole ? sign * mole_x : far;
      Box(s, n + "_water", std::min(q, water_far), -3, a0, std::max(q, water_far), -1.5f, a1,
          "water", 8);
      Floor(std::min(q, far), a0, std::max(q, far), a1, -6, 3);
      Box(s, n + "_breakwater", far - (sign > 0 ? 0 : 2), -6, a0, far + (sign > 0 ? 2 : 0), 2, a1,
          "stone", 4);
      WallZ(a0, a1, far, -6, 4, sign > 0 ? -1 : 1, 2);
      // The quay's railing, parted where the bridge leaves.
      const float r0 = std::max(a0, gz0), r1 = std::min(a1, gz1);
      const float cut0 = mole ? bz - bw : r1, cut1 = mole ? bz + bw : r1;
      for (const auto& [z0, z1] : {std::pair{r0, cut0}, std::pair{cut1, r1}}) {
        if (z1 - z0 < 0.5f) continue;
        Box(s, n + (z0 == r0 ? "_railing" : "_railing_2"), q - 0.05f, 0, z0, q + 0.05f, rail_h, z1,
            "pole");
        WallZ(z0, z1, q, 0, rail_h, sign > 0 ? -1 : 1, 6);
      }
      if (mole) {
        Box(s, "mole", mole_x, -6, a0, far, 0, a1, "stone", 4);
        Floor(mole_x, a0, far, a1, 0, 1);
        for (const auto& [z0, z1] : {std::pair{a0, bz - bw}, std::pair{bz + bw, a1}}) {
          Box(s, z0 == a0 ? "mole_railing" : "mole_railing_2", mole_x - 0.05f, 0, z0,
              mole_x + 0.05f, rail_h, z1, "pole");
          WallZ(z0, z1, mole_x, 0, rail_h, +1, 6);
        }
        // The bridge over the channel: a deck at road level and its railings.
        const std::string b = bridge_name_;
        if (bridge_opening_ > 0) {
          OpeningBridge(s, edge_, mole_x, bz, bw, rail_h);
        } else {
          BridgeDeck(s, b, edge_, mole_x, bz, bw, rail_h);
        }
        Dummy(b + "_middle", "city_edge", (edge_ + mole_x) / 2, 0, bz);
      }
    }
  }
  Railway();
  SectorClose();
}

// A fixed stretch of the bridge: its deck at road level with the centre line
// and the railings, and their collision.
void C_city::BridgeDeck(std::ostream& s, const std::string& n, float x0, float x1, float bz,
                        float bw, float rail_h) {
  Box(s, n, x0, -0.8f, bz - bw, x1, 0, bz + bw, asphalt_, 4);
  Box(s, n + "_centre", x0 + 1, 0, bz - 0.15f, x1 - 1, 0.01f, bz + 0.15f, marking_);
  Box(s, n + "_railing_s", x0, 0, bz - bw - 0.1f, x1, rail_h, bz - bw, "pole");
  Box(s, n + "_railing_n", x0, 0, bz + bw, x1, rail_h, bz + bw + 0.1f, "pole");
  Floor(x0, bz - bw, x1, bz + bw, 0, 1);
  WallX(x0, x1, bz - bw, 0, rail_h, +1, 6);
  WallX(x0, x1, bz + bw, 0, rail_h, -1, 6);
}

// A bridge that opens: fixed approaches from the quay and from the mole, and
// in the middle a span of two leaves hinged at its ends (frames NAME1, the
// western one, and NAME2), which the bridge actor (docs/steamboat-routes.md)
// swings up for the steamboats: their decks and railings are collision boxes
// of the leaves, which turn with them. Red lights blink at both ends of the
// span while the road is closed ("watercity.RED1" to "RED6"), and the barrier
// "watercity.nadparnik2" stands across it meanwhile.
void C_city::OpeningBridge(std::ostream& s, float x0, float x1, float bz, float bw, float rail_h) {
  const std::string& b = bridge_name_;
  const float half = bridge_opening_ / 2, mid = (x0 + x1) / 2;
  const float a = mid - half, e = mid + half;
  BridgeDeck(s, b + "_west", x0, a, bz, bw, rail_h);
  BridgeDeck(s, b + "_east", e, x1, bz, bw, rail_h);
  std::ostream& c = out["collision"];
  for (int k = 0; k < 2; ++k) {
    const std::string leaf = b + std::to_string(k + 1);
    const float hinge = k == 0 ? a : e;
    const float l0 = k == 0 ? 0.0f : -half, l1 = k == 0 ? half : 0.0f;  // along x from the hinge
    s << "frame " << Q(leaf) << " {\n  pos " << Num(hinge) << " 0 " << Num(bz) << "\n";
    Box(s, leaf + "_deck", l0, -0.8f, -bw, l1, 0, bw, asphalt_, 4);
    Box(s, leaf + "_railing_s", l0, 0, -bw - 0.1f, l1, rail_h, -bw, "pole");
    Box(s, leaf + "_railing_n", l0, 0, bw, l1, rail_h, bw + 0.1f, "pole");
    s << "}\n";
    const float w0 = hinge + l0, w1 = hinge + l1;
    const auto obox = [&](float y0, float z0, float y1, float z1, int material) {
      c << "obox " << Num(w0) << ' ' << Num(y0) << ' ' << Num(z0) << ' ' << Num(w1) << ' '
        << Num(y1) << ' ' << Num(z1) << ' ' << material << " { frame " << Q(leaf) << " }\n";
    };
    obox(-0.8f, bz - bw, 0, bz + bw, 1);
    obox(0, bz - bw - 0.1f, rail_h, bz - bw, 6);
    obox(0, bz + bw, rail_h, bz + bw + 0.1f, 6);
  }
  for (int i = 0; i < 6; ++i) {
    const float x = i < 3 ? a - 1 : e + 1;
    const float z = bz + (i % 3 == 0 ? -bw - 0.3f : i % 3 == 1 ? 0.0f : bw + 0.3f);
    const float y = i % 3 == 1 ? 5.0f : rail_h + 0.3f;  // the middle ones over the road
    s << "visual \"watercity.RED" << i + 1 << "\" { pos " << Num(x) << ' ' << Num(y) << ' ' << Num(z)
      << "; boxmesh -0.2 -0.2 -0.2 0.2 0.2 0.2 \"bridge_lamp\" }\n";
  }
  out["frames"] << "frame dummy \"watercity.nadparnik2\" { parent \"city_edge\"; pos " << Num(mid)
                << " 0 " << Num(bz) << "; box " << Num(-half) << " 0 " << Num(-bw) << ' ' << Num(half)
                << " 1.5 " << Num(bw) << " }\n";
}

// The railway loop round the district: on the ground in the walled strips,
// on a viaduct over the harbour, ramps between the two; a platform and a
// dummy for each station; rail nodes in the walk graph.
void C_city::Railway() {
  std::ostream& s = out["scene"];
  const float r = rail_;
  // The loop's corners counter-clockwise from the south-west, and for each
  // side (n e s w) whether it is raised.
  auto raised = [&](int side) { return harbour_side_[side]; };
  struct S_run {
    char side;
    float ax, az, bx, bz;  // from a to b
  };
  const S_run runs[4] = {
      {'s', -r, -r, r, -r}, {'e', r, -r, r, r}, {'n', r, r, -r, r}, {'w', -r, r, -r, -r}};
  // The rail nodes of each run by their distance along it, linked in the
  // loop's travel order once all are known.
  struct S_rail_point {
    float along;
    float x, y, z;
    bool stop = false;
    const S_points* points = nullptr;
  };
  std::vector<S_rail_point> loop;
  const float ramp = 100;
  for (const S_run& run : runs) {
    std::vector<S_rail_point> here;
    auto rail_node = [&](float x, float y, float z) {
      here.push_back({std::fabs(x - run.ax) + std::fabs(z - run.az), x, y, z});
      return &here.back();
    };
    const int side = static_cast<int>(std::string("nesw").find(run.side));
    const int to_side = static_cast<int>(std::string("nesw").find(run.side == 's'   ? 'e'
                                                                  : run.side == 'e' ? 'n'
                                                                  : run.side == 'n' ? 'w'
                                                                                    : 's'));
    const int from_side = static_cast<int>(std::string("nesw").find(run.side == 's'   ? 'w'
                                                                    : run.side == 'e' ? 's'
                                                                    : run.side == 'n' ? 'e'
                                                                                      : 'n'));
    const bool up = raised(side);
    // A ground run climbs to meet a raised one at either end.
    const float ya = up || raised(from_side) ? rail_height_ : 0;
    const float yb = up || raised(to_side) ? rail_height_ : 0;
    const float dx = run.bx - run.ax, dz = run.bz - run.az;
    const float len = std::fabs(dx) + std::fabs(dz);
    const float ux = dx / len, uz = dz / len;
    const std::string name = std::string("railway_") + run.side;
    // The level part and the ramps, from a to b.
    const float s0 = ya > 0 && !up ? ramp : 0, s1 = yb > 0 && !up ? len - ramp : len;
    const float y = up ? rail_height_ : 0;
    auto at = [&](float d, float& x, float& z) {
      x = run.ax + ux * d;
      z = run.az + uz * d;
    };
    float x0, z0, x1, z1;
    at(s0, x0, z0);
    at(s1, x1, z1);
    const float hw = 2;
    auto bed = [&](const std::string& n, float xa, float za, float xb, float zb, float yl) {
      const float lx = std::min(xa, xb) - (uz != 0 ? hw : 0),
                  hx = std::max(xa, xb) + (uz != 0 ? hw : 0);
      const float lz = std::min(za, zb) - (ux != 0 ? hw : 0),
                  hz = std::max(za, zb) + (ux != 0 ? hw : 0);
      Box(s, n, lx, yl - (up ? 0.8f : 0.3f), lz, hx, yl, hz, up ? "concrete" : "gravel", 4);
      const float o = 0.72f;
      for (int k = 0; k < 2; ++k) {
        const float side_off = k ? o : -o;
        Box(s, n + (k ? "_rail_b" : "_rail_a"), lx + (uz != 0 ? hw + side_off - 0.04f : 0), yl,
            lz + (ux != 0 ? hw + side_off - 0.04f : 0), (uz != 0 ? lx + hw + side_off + 0.04f : hx),
            yl + 0.15f, (ux != 0 ? lz + hw + side_off + 0.04f : hz), "pole");
      }
    };
    bed(name, x0, z0, x1, z1, y);
    // A ramp down from a raised corner starts on the corner.
    if (s0 > 0) rail_node(run.ax, rail_height_, run.az);
    rail_node(run.ax + ux * s0, y, run.az + uz * s0);
    if (up) {
      // Piers every 40 m down to the harbour's floor, none on the bridge.
      for (float d = 20; d < len; d += 40) {
        float px, pz;
        at(d, px, pz);
        if (bridge_line_ >= 0 && run.side == 'e' &&
            std::fabs(pz - zs_[bridge_line_]) < half_ + pavement_ + 2)
          continue;
        Box(s, name + "_pier_" + std::to_string(static_cast<int>(d)), px - 1, -6, pz - 1, px + 1,
            y - 0.8f, pz + 1, "concrete");
      }
    }
    // Ramps: a sloped bed made as steps of 10 m.
    for (int end = 0; end < 2; ++end) {
      const bool has = end ? (yb > 0 && !up) : (ya > 0 && !up);
      if (!has) continue;
      for (int k = 0; k < 10; ++k) {
        const float d0 = end ? len - ramp + k * 10.0f : k * 10.0f;
        float sx0, sz0, sx1, sz1;
        at(d0, sx0, sz0);
        at(d0 + 10, sx1, sz1);
        const float frac = end ? (k + 1) / 10.0f : (10 - k) / 10.0f;
        bed(name + "_ramp_" + std::to_string(end) + "_" + std::to_string(k), sx0, sz0, sx1, sz1,
            rail_height_ * frac);
        if (k == 0 || k == 9) continue;
        Box(s, name + "_ramp_pier_" + std::to_string(end) + "_" + std::to_string(k),
            (sx0 + sx1) / 2 - 1, -0.3f, (sz0 + sz1) / 2 - 1, (sx0 + sx1) / 2 + 1,
            rail_height_ * frac - 0.8f, (sz0 + sz1) / 2 + 1, "concrete");
      }
      if (end) rail_node(run.ax + ux * (len - ramp), 0, run.az + uz * (len - ramp));
    }
    // Stations on this side: a platform on the inner side and its dummy.
    for (const S_station& st : stations_) {
      if (st.side != run.side) continue;
      const bool along_x = run.side == 'n' || run.side == 's';
      const float inner = along_x ? (run.az > 0 ? -1.0f : 1.0f) : (run.ax > 0 ? -1.0f : 1.0f);
      const float cx = along_x ? st.at : run.ax + inner * 4.5f;
      const float cz = along_x ? run.az + inner * 4.5f : st.at;
      const float hx = along_x ? 30.0f : 2.5f, hz = along_x ? 2.5f : 30.0f;
      const float py = up ? rail_height_ : 0;
      Box(s, st.name + "_platform", cx - hx, py - (up ? 0.8f : 0.3f), cz - hz, cx + hx, py + 1,
          cz + hz, "concrete", 3);
      Box(s, st.name + "_shelter", cx - (along_x ? 8 : 0.5f), py + 1, cz - (along_x ? 0.5f : 8),
          cx + (along_x ? 8 : 0.5f), py + 4, cz + (along_x ? 0.5f : 8), "glass");
      if (!up) SolidBox(cx - hx, 0, cz - hz, cx + hx, 1, cz + hz, 5);
      Dummy(st.name, "city_edge", cx, py + 1, cz, 2, 3);
      // A node where the platform begins, then the stop in its middle.
      const float sx = along_x ? st.at : run.ax, sz = along_x ? run.az : st.at;
      rail_node(sx - ux * 30.0f, py, sz - uz * 30.0f);
      rail_node(sx, py, sz)->stop = true;
    }
    for (const S_points& pt : points_) {
      if (pt.side != run.side) continue;
      const bool along_x = run.side == 'n' || run.side == 's';
      const float py = up ? rail_height_ : 0;
      rail_node(along_x ? pt.at : run.ax, py, along_x ? run.az : pt.at)->points = &pt;
    }
    std::stable_sort(here.begin(), here.end(),
                     [](const S_rail_point& a, const S_rail_point& b) { return a.along < b.along; });
    loop.insert(loop.end(), here.begin(), here.end());
  }
  // The nodes in travel order, stations of type 0xc; each link "oneway" (the
  // way back is the marked link a train builds its track behind it with).
  // At points the link from the common node is left out: the turnout adds
  // the one to the branch it is set to.
  std::ostream& w = out["walk"];
  auto node_name = [](size_t i) { return "rail_" + std::to_string(i + 1); };
  std::vector<int> ids(loop.size(), 0);
  for (size_t i = 0; i < loop.size(); ++i)
    if (loop[i].points) {
      ids[i] = loop[i].points->id;
      ids[(i + 1) % loop.size()] = loop[i].points->id + 1;
    }
  for (size_t i = 0; i < loop.size(); ++i) {
    const S_rail_point& p = loop[i];
    w << "node " << Q(node_name(i)) << ' ' << Num(p.x) << ' ' << Num(p.y) << ' ' << Num(p.z)
      << (p.stop ? " 0xc" : " 0x4");
    if (ids[i]) w << " { id " << ids[i] << " }";
    w << "\n";
  }
  for (size_t i = 0; i < loop.size(); ++i)
    if (!loop[i].points)
      w << "link " << Q(node_name(i)) << ' ' << Q(node_name((i + 1) % loop.size())) << " oneway\n";
  for (size_t i = 0; i < loop.size(); ++i)
    if (loop[i].points) Siding(*loop[i].points, loop[i].x, loop[i].y, loop[i].z);
}

// The siding of points: 40 m along the loop it leaves it for a track 5 m
// inside, which ends at a buffer; the frames "NAME_main" and "NAME_siding"
// show the rails of the way the points are set.
void C_city::Siding(const S_points& pt, float x, float y, float z) {
  std::ostream& s = out["scene"];
  std::ostream& w = out["walk"];
  // Travel runs counter-clockwise: along -x on the north, +z on the east, +x
  // on the south and -z on the west; inside is toward the middle.
  const float ux = pt.side == 'n' ? -1.0f : pt.side == 's' ? 1.0f : 0.0f;
  const float uz = pt.side == 'e' ? 1.0f : pt.side == 'w' ? -1.0f : 0.0f;
  const float ix = pt.side == 'e' ? -1.0f : pt.side == 'w' ? 1.0f : 0.0f;
  const float iz = pt.side == 'n' ? -1.0f : pt.side == 's' ? 1.0f : 0.0f;
  const float off = 5.0f, turn = 40.0f;
  const float ax = x + ux * turn + ix * off, az = z + uz * turn + iz * off;
  const float bx = x + ux * pt.length + ix * off, bz = z + uz * pt.length + iz * off;
  w << "node " << Q(pt.name + "_siding_1") << ' ' << Num(ax) << ' ' << Num(y) << ' ' << Num(az)
    << " 0x4 { id " << pt.id + 2 << " }\n";
  w << "node " << Q(pt.name + "_siding_2") << ' ' << Num(bx) << ' ' << Num(y) << ' ' << Num(bz)
    << " 0x4\n";
  w << "link " << Q(pt.name + "_siding_1") << ' ' << Q(pt.name + "_siding_2") << " oneway\n";
  // The rails: the main one past the common node, and the siding's in steps
  // of 5 m out to its own straight bed and buffer.
  auto bar = [&](std::ostream& o, const std::string& n, float xa, float za, float xb, float zb) {
    Box(o, n, std::min(xa, xb) - 0.04f, y, std::min(za, zb) - 0.04f, std::max(xa, xb) + 0.04f,
        y + 0.16f, std::max(za, zb) + 0.04f, "pole");
  };
  s << "frame " << Q(pt.name + "_main") << " {\n";
  bar(s, pt.name + "_main_rail", x, z, x + ux * turn, z + uz * turn);
  s << "}\n";
  s << "frame " << Q(pt.name + "_siding") << " {\n";
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * 5.0f, f = static_cast<float>(k) / 8.0f;
    bar(s, pt.name + "_siding_rail_" + std::to_string(k), x + ux * a + ix * off * f,
        z + uz * a + iz * off * f, x + ux * (a + 5) + ix * off * f, z + uz * (a + 5) + iz * off * f);
  }
  s << "}\n";
  const float lx = std::min(ax, bx) - (uz != 0 ? 2.0f : 0.0f), hx = std::max(ax, bx) + (uz != 0 ? 2.0f : 0.0f);
  const float lz = std::min(az, bz) - (ux != 0 ? 2.0f : 0.0f), hz = std::max(az, bz) + (ux != 0 ? 2.0f : 0.0f);
  Box(s, pt.name + "_siding_bed", lx, y - 0.3f, lz, hx, y, hz, "gravel", 4);
  Box(s, pt.name + "_buffer", bx - 1.0f, y, bz - 1.0f, bx + 1.0f, y + 1.2f, bz + 1.0f, "concrete");
}

void C_city::Race() {
  if (race_.empty()) return;
  int k = 0;
  for (const auto& [i, j] : race_)
    Dummy(race_name_ + "_checkpoint_" + std::to_string(++k), "street_ns_" + std::to_string(i),
          xs_[i], 0, zs_[j], half_, 5);
}

void C_city::Expand() {
  Streets();
  Blocks();
  Edges();
  Lights();
  Walks();
  Roads();
  Race();
  // The city's own sun, lighting every sector the city made.
  std::ostream& s = out["scene"];
  s << "light \"city_sun\" { lighttype 3; color " << Num(sun_[0]) << ' ' << Num(sun_[1]) << ' '
    << Num(sun_[2]) << "; power " << Num(sun_[3]) << "; dir " << Num(sun_[4]) << ' ' << Num(sun_[5])
    << ' ' << Num(sun_[6]) << "; sectors";
  for (const std::string& n : sectors_) s << ' ' << Q(n);
  s << " }\n";
}

std::vector<S_y3d_node> ParseGenerated(const S_source& ms, const S_y3d_node& at,
                                       const std::string& text, const std::string& what) {
  S_y3d_doc doc;
  std::string error;
  if (Y3D_FAILED(Y3DParseText("y3d 1 description;" + text, doc, &error)))
    Fail(Where(ms, at) + ": the city's " + what + " does not read back: " + error);
  std::function<void(std::vector<S_y3d_node>&)> place = [&](std::vector<S_y3d_node>& v) {
    for (S_y3d_node& n : v) {
      n.line = at.line;
      place(n.children);
    }
  };
  place(doc.body);
  return std::move(doc.body);
}

}  // namespace

void ExpandCity(const C_description& desc, const std::string& folder, S_source& ms) {
  std::vector<S_y3d_node>& body = ms.doc.body;
  size_t at = body.size();
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i].key != "city") continue;
    if (at != body.size()) Fail(Where(ms, body[i]) + ": given twice");
    at = i;
  }
  if (at == body.size()) return;
  const S_y3d_node statement = body[at];
  C_args a(ms, statement);
  a.Expect(1, 1);
  const std::string file = a.Text(0);
  if (!IsPlainName(file.substr(0, file.find('.'))) || file.find('/') != std::string::npos)
    a.Bad("needs a file name of the mission's folder");
  const S_source src = desc.Parse(folder + file);
  if (src.doc.body.size() != 1 || src.doc.body[0].key != "city")
    Fail(src.path + ": holds one city { ... } statement");
  C_city city(src, src.doc.body[0]);
  city.Read();
  city.Expand();

  // The frames stand where the city statement stood.
  std::vector<S_y3d_node> frames =
      ParseGenerated(ms, statement, city.out["frames"].str(), "frames");
  body.erase(body.begin() + static_cast<std::ptrdiff_t>(at));
  body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), frames.begin(), frames.end());
  // The rest joins the mission's own blocks (made when it has none).
  auto block = [&](const std::string& key, const std::vector<S_y3d_value>& args) -> S_y3d_node& {
    for (S_y3d_node& n : body)
      if (n.key == key) return n;
    S_y3d_node n;
    n.key = key;
    n.args = args;
    n.block = true;
    n.line = statement.line;
    body.push_back(n);
    return body.back();
  };
  S_y3d_node& scene = block("scene", {});
  std::vector<S_y3d_node> head = city.pass_scene;
  scene.children.insert(scene.children.begin(), head.begin(), head.end());
  for (S_y3d_node& n : ParseGenerated(ms, statement, city.out["scene"].str(), "scene"))
    scene.children.push_back(std::move(n));
  S_y3d_value cell, grid;
  cell.number = 8;
  grid.number = 16;
  for (const std::string key : {"collision", "road", "walk", "cache", "clusters"}) {
    std::vector<S_y3d_node> made = ParseGenerated(ms, statement, city.out[key].str(), key);
    std::vector<S_y3d_node>& given = city.pass[key];
    if (made.empty() && given.empty()) continue;
    S_y3d_node& b = block(key, key == "collision" ? std::vector<S_y3d_value>{cell, grid}
                                                  : std::vector<S_y3d_value>{});
    for (S_y3d_node& n : made) b.children.push_back(std::move(n));
    for (S_y3d_node& n : given) b.children.push_back(std::move(n));
  }
}

}  // namespace sample_data
