/*
 * Keeps a circuit's racing lines, one row of segments per car class, and improves them while the
 * player drives. Rows come from a save file or are built from the midpoints between the two track
 * edges. TrackLapSegment records where the player's movement crosses each edge line into a work
 * segment, and FinishLapSegment stores that segment when it was driven faster than the kept one.
 * Neighbouring segments share their border point, a rule that the builder, the point sum and the
 * tracker's index all depend on.
 */
#include "game/racing/lap_segments.h"

#include <cmath>
#include <cstdio>

#include "game/framework/car_index.h"
#include "game/navigation/collision_world.h"
#include "game/racing/race_manager.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/plain_files.h"

namespace {

constexpr char kLapSegmentFolder[] = "system";
// Each segment's bytes besides its points: the count and the time.
constexpr size_t kSegmentHeadBytes = 8;
constexpr size_t kPointBytes = 16;  // x, y, z and the speed
// The drop that puts a recorded point on the ground.
constexpr float kGroundRaise = 1.0f;
// The cast starts 1 above the recorded point, so it reaches 9.5 below it.
constexpr float kGroundDrop = 10.5f;

void Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
}

}  // namespace

std::string LapSegmentFileName(int32_t circuit_index, bool mirrored) {
  char name[48];
  // A mirrored circuit has its own file: index 3 gives "ddsegment3.sav", mirrored
  // "ddsegmentm3.sav".
  std::snprintf(name, sizeof name, mirrored ? "system\\ddsegmentm%i.sav" : "system\\ddsegment%i.sav",
                circuit_index);
  return name;
}

bool ParseLapSegments(std::span<const uint8_t> bytes, LapSegmentRows& rows, uint32_t* point_sum,
                      std::string* error) {
  for (LapSegmentRow& row : rows) row.clear();
  ByteReader in(bytes);
  in.U32();  // the version, not checked
  uint64_t sum = 0;
  for (uint32_t r = 0; r < kLapSegmentRowCount; ++r) {
    const uint32_t n = in.U32();
    if (!in.Ok()) {
      Fail(error, "row " + std::to_string(r) + " is cut short");
      break;
    }
    // Checked before reserve: a segment takes at least 8 bytes, so 80 bytes left can announce at
    // most 10.
    if (n > in.Remaining() / kSegmentHeadBytes) {
      Fail(error, "row " + std::to_string(r) + " counts " + std::to_string(n) +
                      " segments, more than the bytes left hold");
      // Marking the reader as failed leads to the common exit below, which empties the rows and
      // returns false.
      in.Fail();
      break;
    }
    LapSegmentRow& row = rows[r];
    row.reserve(n);
    for (uint32_t s = 0; s < n && in.Ok(); ++s) {
      const uint32_t c = in.U32();
      const int32_t time = in.S32();
      if (!in.Ok()) break;
      // Zero would wrap c - 1 in the sum, and a larger count would write past the segment's
      // arrays.
      if (c == 0 || c > kLapSegmentMaxPoints) {
        Fail(error, "segment " + std::to_string(s) + " of row " + std::to_string(r) + " has " +
                        std::to_string(c) + " points (1 to 10 fit)");
        in.Fail();
        break;
      }
      if (c * kPointBytes > in.Remaining()) {
        in.Fail();
        break;
      }
      auto seg = std::make_unique<S_lap_segment>();
      seg->count = c;
      seg->time = time;
      for (uint32_t p = 0; p < c; ++p) {
        seg->points[p].x = in.F32();
        seg->points[p].y = in.F32();
        seg->points[p].z = in.F32();
      }
      // The speeds follow all the points as a block; they are not interleaved with them.
      for (uint32_t p = 0; p < c; ++p) seg->speeds[p] = in.F32();
      // The last point is left out because the next segment repeats it, so a full segment of 10
      // counts 9.
      sum += c - 1;
      row.push_back(std::move(seg));
    }
    if (!in.Ok()) {
      // Fills in the general message only when no more exact reason was stored above.
      if (error && error->empty()) Fail(error, "row " + std::to_string(r) + " is cut short");
      break;
    }
  }
  if (!in.Ok()) {
    for (LapSegmentRow& row : rows) row.clear();
    return false;
  }
  if (point_sum) *point_sum = static_cast<uint32_t>(sum);
  return true;
}

std::vector<uint8_t> SerializeLapSegments(const LapSegmentRows& rows) {
  ByteWriter out;
  out.U32(kLapSegmentFileVersion);
  for (const LapSegmentRow& row : rows) {
    out.U32(static_cast<uint32_t>(row.size()));
    for (const auto& seg : row) {
      const uint32_t c = std::min(seg->count, kLapSegmentMaxPoints);
      out.U32(c);
      out.S32(seg->time);
      for (uint32_t p = 0; p < c; ++p) {
        out.F32(seg->points[p].x);
        out.F32(seg->points[p].y);
        out.F32(seg->points[p].z);
      }
      for (uint32_t p = 0; p < c; ++p) out.F32(seg->speeds[p]);
    }
  }
  return out.Take();
}

void BuildLapSegmentRow(std::span<const S_vector> edge_a, std::span<const S_vector> edge_b,
                        LapSegmentRow& row) {
  row.clear();
  auto mid = [&](size_t j) {
    const S_vector& a = edge_a[j];
    // Where the second edge is shorter, the midpoint falls on the first edge itself.
    const S_vector& b = j < edge_b.size() ? edge_b[j] : a;
    return a + (b - a) * 0.5f;
  };
  auto seg = std::make_unique<S_lap_segment>();
  auto add = [&](const S_vector& p) {
    seg->points[seg->count] = p;
    seg->speeds[seg->count] = kEdgeLineSpeed;
    ++seg->count;
  };
  for (size_t j = 0; j < edge_a.size(); ++j) {
    add(mid(j));
    // A full segment is closed and the next one begins with the same midpoint. 20 edge points give
    // segments of 10, 10 and 3 points, the closing point included; less one each, that is 9 + 9 +
    // 2 = 20.
    if (seg->count == kLapSegmentMaxPoints) {
      row.push_back(std::move(seg));
      seg = std::make_unique<S_lap_segment>();
      add(mid(j));
    }
  }
  // Closes the loop at the first midpoint. There is room, since a full segment was just replaced;
  // without edges the row still gets one segment, at the origin.
  add(edge_a.empty() ? S_vector(0.0f, 0.0f, 0.0f) : mid(0));
  row.push_back(std::move(seg));
}

uint32_t GetCarClassRow(uint32_t car_id) {
  // Only the low 16 bits are compared with the car count; an id beyond the table falls back to row
  // 0.
  if ((car_id & 0xffffu) >= g_game_tables.CarCount()) return 0;
  return g_game_tables.GetCar(car_id).class_row;
}

// ---- the manager's rows and tracker ----

namespace {

LapSegmentRow* RowOf(LapSegmentRows& rows, int32_t row) {
  return row >= 0 && static_cast<uint32_t>(row) < kLapSegmentRowCount
             ? &rows[static_cast<size_t>(row)]
             : nullptr;
}

}  // namespace

bool C_race_manager::LoadLapSegments() {
  if (!circuit) return false;
  const std::string name = LapSegmentFileName(GetCircuitIndex(), mirror != 0);
  std::vector<uint8_t> bytes;
  if (!GetPlainFiles().ReadAll(name, bytes, kMaxLapSegmentFile)) return false;
  uint32_t sum = 0;
  std::string why;
  // Parses straight into lap_rows, so the former rows are gone whatever the result.
  if (!ParseLapSegments(bytes, lap_rows, &sum, &why)) {
    dbgPrintf("%s: %s; the racing lines are built again", name.c_str(), why.c_str());
    return false;
  }
  if (sum / kLapSegmentRowCount != circuit->edge_line_a.size()) {
    dbgPrintf("%s: %u line points for %zu edge points; the racing lines are built again",
              name.c_str(), sum / kLapSegmentRowCount, circuit->edge_line_a.size());
    return false;
  }
  return true;
}

bool C_race_manager::SaveLapSegments() const {
  if (!circuit) return false;
  GetPlainFiles().CreateFolder(kLapSegmentFolder);
  const std::string name = LapSegmentFileName(GetCircuitIndex(), mirror != 0);
  if (GetPlainFiles().Replace(name, SerializeLapSegments(lap_rows))) return true;
  dbgPrintf("%s could not be written", name.c_str());
  return false;
}

void C_race_manager::BuildLapSegments() {
  // Static because the references below need an object to bind to when there is no circuit.
  static const std::vector<S_vector> kNone;
  const std::vector<S_vector>& a = circuit ? circuit->edge_points_a : kNone;
  const std::vector<S_vector>& b = circuit ? circuit->edge_points_b : kNone;
  for (LapSegmentRow& row : lap_rows) BuildLapSegmentRow(a, b, row);
}

void C_race_manager::ClearLapSegments() {
  for (LapSegmentRow& row : lap_rows) row.clear();
}

int32_t C_race_manager::GetPlayerClassRow() const {
  return static_cast<int32_t>(GetCarClassRow(player.car_id));
}

uint32_t C_race_manager::GetRowLapTime(uint32_t row) const {
  // The largest value, so an invalid row cannot pass for a fast lap.
  if (row >= kLapSegmentRowCount) return 0xFFFFFFFFu;
  uint32_t sum = 0;
  for (const auto& seg : lap_rows[row])
    if (seg->time != -1) sum += static_cast<uint32_t>(seg->time);
  return sum;
}

void C_race_manager::ResetLapTracker() {
  S_lap_tracker& t = lap_tracker;
  t.segment = t.point = 0;
  t.work = S_lap_segment();
  const LapSegmentRow* row = RowOf(lap_rows, GetPlayerClassRow());
  // The copy brings the point count and the heights along; tracking overwrites just x, z and the
  // speeds.
  if (row && !row->empty()) t.work = *row->front();
  t.work.time = 0;
}

bool C_race_manager::TrackLapSegment(uint32_t dt, const S_vector& p, const S_vector& v,
                                     float speed) {
  S_lap_tracker& t = lap_tracker;
  // Time runs on before any test, so steps without a crossing count as well.
  t.work.time += static_cast<int32_t>(dt);
  const LapSegmentRow* row = RowOf(lap_rows, GetPlayerClassRow());
  if (!circuit || !row || row->empty() || circuit->edge_points_a.empty()) return false;
  const std::vector<S_vector>& ea = circuit->edge_points_a;
  const std::vector<S_vector>& eb = circuit->edge_points_b;
  // A crossing takes one point; a lap's points bound the loop.
  size_t budget = 2;
  for (const auto& seg : *row) budget += seg->count;
  bool crossed = false;
  while (budget-- > 0) {
    // Nine edges a segment, because the tenth point belongs to the next one too: point 3 of
    // segment 2 is edge 21. With 20 edges, point 2 of segment 2 is 20 and wraps to 0, the closing
    // point.
    size_t c = t.point + 9u * t.segment;
    if (c >= ea.size()) c = 0;
    if (c >= eb.size()) break;
    const S_vector& a = ea[c];
    const S_vector& b = eb[c];
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float det = v.x * dz - v.z * dx;
    // The movement is parallel to the edge line, or there is none; dividing by det would be
    // meaningless.
    if (std::fabs(det) < 1e-8f) break;
    // The fraction of the step v at which the path meets the line, in the x-z plane. From (0, 0)
    // with v (0, 2) and an edge from (-5, 1) to (5, 1), det is -20 and s is -10 / -20 = 0.5.
    const float s = ((a.x - p.x) * dz - dx * (a.z - p.z)) / det;
    if (!(s > 0.0f && s < 1.0f)) break;
    const float x = p.x + s * v.x, z = p.z + s * v.z;
    float u;
    if (b.x != a.x)
      u = (x - a.x) / dx;
    else if (b.z != a.z)
      u = (z - a.z) / dz;
    else
      break;
    // u runs from 0 at a to 1 at b; passing up to a fifth of the width outside either end still
    // counts.
    if (!(u > -0.2f && u < 1.2f)) break;
    if (t.point >= t.work.count) break;
    t.work.points[t.point].x = x;
    t.work.points[t.point].z = z;
    t.work.speeds[t.point] = speed;
    ++t.point;
    crossed = true;
    // This moves on to the next segment and resets the point, so the next pass tests the same
    // border line again and gives it to that segment as its first point.
    if (t.point >= t.work.count) FinishLapSegment(t.segment);
  }
  return crossed;
}

void C_race_manager::FinishLapSegment(uint32_t s) {
  LapSegmentRow* row = RowOf(lap_rows, GetPlayerClassRow());
  if (!row || row->empty()) return;
  S_lap_tracker& t = lap_tracker;
  // Compared unsigned, so a kept time of -1 is the largest value and loses to a real time.
  if (s < row->size() && line_recording &&
      static_cast<uint32_t>(t.work.time) < static_cast<uint32_t>((*row)[s]->time)) {
    S_lap_segment& kept = *(*row)[s];
    kept = t.work;
    C_mission* mission = g_game ? g_game->GetMission() : nullptr;
    for (uint32_t i = 0; mission && i < kept.count; ++i) {
      const S_vector from = kept.points[i] + S_vector(0.0f, kGroundRaise, 0.0f);
      const S_vector down(0.0f, -kGroundDrop, 0.0f);
      S_vector hit = from;
      // Without a hit the point keeps its recorded place; the raised start is not stored.
      if (mission->collision_world.TestLineGrid(&from, &down, &hit, nullptr, 0xFFFFFFFFu, 0))
        kept.points[i] = hit;
    }
  }
  // After the last segment the tracker returns to the first, so laps follow each other without a
  // reset.
  t.segment = s + 1 >= row->size() ? 0 : s + 1;
  t.point = 0;
  t.work = *(*row)[t.segment];
  t.work.time = 0;
}
