// Overtaking: a car ahead that the racer would reach within 2.7 s is passed
// by two detour waypoints round its footprint, taken out and planned afresh
// every frame until the pass is driven through. Angles are atan2(z, x) in
// the ground plane; distances squared over all three axes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/framework/actor.h"
#include "game/racing/race_geometry.h"
#include "game/racing/race_manager.h"
#include "game/racing/racer.h"
#include "game/vehicle/car.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kPassLookSeconds = 2.7f;
constexpr float kDetourReach = 0.7f;
constexpr float kCornerMargin = 0.3f;
constexpr float kExitNear = 8.0f;
constexpr float kPassCloseSquared = 16.0f;  // 4 m
constexpr float kPassFasterRatio = 1.2f;
constexpr float kAheadSlackSquared = 400.0f;
constexpr float kCarBoxGrowth = 1.2f;
constexpr float kPi = std::numbers::pi_v<float>;

// Sectors of an angle in [0, 2 pi): ahead, left, behind, right, or on a
// boundary between two.
enum E_sector { kAhead, kLeft, kBehind, kRight, kBoundary };

E_sector Sector(float a) {
  if (a < kPi / 4 || a > 7 * kPi / 4) return kAhead;
  if (a > kPi / 4 && a < 3 * kPi / 4) return kLeft;
  if (a > 3 * kPi / 4 && a < 5 * kPi / 4) return kBehind;
  if (a > 5 * kPi / 4 && a < 7 * kPi / 4) return kRight;
  return kBoundary;
}

// atan2(z, x) of b less that of a, taken into [0, 2 pi).
float AngleFrom(const S_vector& a, const S_vector& b) {
  float d = std::atan2(b.z, b.x) - std::atan2(a.z, a.x);
  if (d < 0.0f) d += 2 * kPi;
  return d;
}

enum E_plan { kPlanEnd, kPlanSameWay, kPlanOncoming, kPlanCrossing90, kPlanCrossing270 };

// The plan for the other car's bearing (alpha) and the heading difference (beta).
E_plan ChoosePlan(float alpha, float beta) {
  const E_sector row = Sector(alpha);
  const E_sector col = Sector(beta);
  switch (row) {
    case kAhead:
      return col == kLeft ? kPlanCrossing90 : col == kRight ? kPlanEnd : kPlanSameWay;
    case kLeft:
      return col == kAhead ? kPlanSameWay
             : col == kLeft ? kPlanCrossing90
             : col == kBehind ? kPlanOncoming
                              : kPlanEnd;
    case kBehind:
      return col == kAhead ? kPlanEnd
             : col == kLeft ? kPlanCrossing90
             : col == kBehind || col == kBoundary ? kPlanOncoming
                                                  : kPlanCrossing270;
    default:
      return col == kAhead ? kPlanSameWay
             : col == kLeft ? kPlanEnd
             : col == kBehind ? kPlanOncoming
                              : kPlanCrossing270;
  }
}

float Dist2(const S_vector& a, const S_vector& b) { return (a - b).LengthSquared(); }

}  // namespace

void C_racer::MakeDetourWaypoint(const S_vector& point, float speed, const S_vector& previous,
                                 S_driver_waypoint& target) const {
  target = S_driver_waypoint();
  target.lane_points[0] = point;
  target.lane_lengths[0] = (point - previous).Length();
  target.lane = 0;
  target.created[0] = target.created[1] = 1;
  target.speed = speed;
  target.radius = kDetourReach;
  target.special = 1;
}

void C_racer::UpdateOvertaking() {
  C_car_driver* d = driver.get();
  if (!d || !car) return;
  std::vector<S_driver_waypoint>& list = d->waypoints;
  C_car* ahead = AsCar(d->obstacle);
  // 1. The car to pass: the nearer of the one ahead and the one being passed.
  if (ahead) {
    C_car* before = pass_target;
    if (!pass_target || Dist2(car->GetPos(), pass_target->GetPos()) >=
                            Dist2(car->GetPos(), ahead->GetPos()))
      pass_target = ahead;
    if (pass_target != before) d->ignored_actor_1 = pass_target;
  }
  // 2. The driver's own way out of a block comes first.
  if (d->secondary_flags & kDriverRecoveryPoints) return;
  // 3. Not overtaking.
  if (pass_side == 0) {
    if (rebuild_request) {
      BuildWaypoints(start_lane);
      rebuild_request = 0;
    }
    if (!ahead) return;
    const float distance = (ahead->GetPos() - car->GetPos()).Length();
    const float closing = (car->vehicle.motion.velocity - ahead->vehicle.motion.velocity).Length();
    if (closing * closing < 1e-8f || closing == 0.0f) return;
    if (distance / closing >= kPassLookSeconds || list.empty()) return;
    if (d->current_index >= list.size()) d->current_index = 0;
    passed_count = 0;
    detour_index = entry_index = static_cast<int32_t>(d->current_index);
    PlanOvertaking(ahead);
    pass_start_distance = Dist2(car->GetPos(), ahead->GetPos());
    return;
  }
  // 4. Overtaking: the detour comes out and is planned again.
  const size_t at = static_cast<size_t>(std::max(detour_index, 0));
  if (at + 2 <= list.size()) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at),
               list.begin() + static_cast<std::ptrdiff_t>(at + 2));
    if (at < list.size())
      list[at].lane_lengths[0] =
          (list[at].Point() - list[static_cast<size_t>(PrevIndex(static_cast<int32_t>(at)))].Point())
              .Length();
  }
  if (rebuild_request) {
    BuildWaypoints(start_lane);
    rebuild_request = 0;
  }
  if (!pass_target || list.empty() ||
      static_cast<int64_t>(d->current_index) > static_cast<int64_t>(detour_index) + 1) {
    EndOvertaking();
    return;
  }
  d->current_index = static_cast<uint32_t>(detour_index);
  if (ahead || Dist2(car->GetPos(), pass_target->GetPos()) <= kPassCloseSquared ||
      skip_count != 0 ||
      car->vehicle.GetSpeed() >= kPassFasterRatio * pass_target->vehicle.GetSpeed())
    PlanOvertaking(pass_target);
  else
    EndOvertaking();
}

void C_racer::PlanOvertaking(C_car* ahead) {
  C_car_driver* d = driver.get();
  if (!d || !car || !ahead || d->waypoints.empty()) return;
  std::vector<S_driver_waypoint>& list = d->waypoints;
  const int32_t n = static_cast<int32_t>(list.size());
  // 1.
  blocked_sides = 0;
  pass_target = ahead;
  // 2. Planned again while the chosen side is found blocked (a plan ends
  // when both of its sides are).
  for (int attempt = 0; attempt < 3; ++attempt) {
    const S_vector h = ahead->GetDir();
    const float alpha = AngleFrom(h, ahead->GetPos() - car->GetPos());
    const float beta = AngleFrom(h, car->GetDir());
    switch (ChoosePlan(alpha, beta)) {
      case kPlanSameWay: PassSameWay(ahead); break;
      case kPlanOncoming: PassOncoming(ahead); break;
      case kPlanCrossing90: PassCrossing90(ahead); break;
      case kPlanCrossing270: PassCrossing270(ahead); break;
      default: EndOvertaking(); return;
    }
    if (pass_side == 0) return;  // the plan ended the pass
    // 4. Past the waypoints that lie before the exit point.
    const S_vector exit = detour_exit.Point();
    for (int32_t guard = 0; guard < n; ++guard) {
      const int32_t c = static_cast<int32_t>(d->current_index) % n;
      const S_vector& w = list[static_cast<size_t>(c)].Point();
      const S_vector& next = list[static_cast<size_t>(NextIndex(c))].Point();
      const bool before_exit = (next - w).Dot(w - exit) < 0.0f || Dist2(w, exit) < kExitNear * kExitNear;
      if (!before_exit ||
          Dist2(car->GetPos(), w) - Dist2(car->GetPos(), ahead->GetPos()) >= kAheadSlackSquared)
        break;
      d->current_index = static_cast<uint32_t>(NextIndex(c));
      ++passed_count;
    }
    // 5. The waypoints before which the exit and the entry lie.
    auto walk = [&](int32_t from, const S_vector& p) {
      int32_t i = std::clamp(from, 0, n - 1);
      for (int32_t guard = 0; guard < n; ++guard) {
        const S_vector& w = list[static_cast<size_t>(i)].Point();
        const S_vector& next = list[static_cast<size_t>(NextIndex(i))].Point();
        if (!((next - w).Dot(w - p) < 0.0f)) break;
        i = NextIndex(i);
      }
      return i;
    };
    const int32_t exit_index = walk(entry_index, exit);
    entry_index = walk(entry_index, detour_entry.Point());
    // 6.
    TestTrackEdges(detour_entry.Point(), entry_index);
    TestTrackEdges(exit, exit_index);
    TestCarsAt(detour_entry.Point());
    TestCarsAt(exit);
    // 7.
    if ((blocked_sides & static_cast<uint32_t>(pass_side)) == 0) break;
  }
  if ((blocked_sides & static_cast<uint32_t>(pass_side)) != 0) {
    EndOvertaking();
    return;
  }
  // 3. The detour goes in at the current waypoint: entry, exit, then the line.
  d->ignored_actor_1 = d->obstacle;
  const size_t at = std::min<size_t>(d->current_index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), detour_exit);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), detour_entry);
  d->current_index = static_cast<uint32_t>(at);
  resume_index = static_cast<int32_t>(at) + 2;
  d->way_checks_enabled = 0;
  detour_index = static_cast<int32_t>(at);
  const size_t resume = static_cast<size_t>(resume_index) % list.size();
  list[resume].lane_lengths[0] = (list[resume].Point() - detour_exit.Point()).Length();
  const size_t before = static_cast<size_t>(PrevIndex(static_cast<int32_t>(at)));
  list[at].lane_lengths[0] = (list[at].Point() - list[before].Point()).Length();
  // 4. Waypoints already reached are skipped, at most two.
  skip_count = 0;
  const float r = list[d->current_index].radius;
  const S_vector& velocity = car->vehicle.motion.velocity;
  for (int k = 0; k < 2; ++k) {
    const S_vector front = *car->GetEndPoint(true);
    const S_vector& w = list[d->current_index].Point();
    const S_vector from = k == 0 ? car->GetPos() : front;
    const bool reached = (front - w).Length() <= r;
    const bool behind = (w - from).Dot(velocity) < 0.0f;
    if (!reached && !behind) break;
    d->current_index = static_cast<uint32_t>(NextIndex(static_cast<int32_t>(d->current_index)));
    ++skip_count;
  }
}

namespace {

// The other car's footprint corners grown by the margin, in the world:
// (-x, front), (+x, front), (-x, rear), (+x, rear).
void WorldCorners(C_car& other, float margin, S_vector out[4]) {
  other.GetCorners(margin, out);
  if (Y3D_frame* f = other.GetFrame()) {
    const S_matrix& m = f->GetWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = out[i] * m;
  }
}

// The other car's heading test value: the side of it the racer is on
// (across) or how far ahead of it (along), per metre of its heading.
float SideValue(const S_vector& m, const S_vector& t, const S_vector& h, bool along) {
  float d = along ? (m.x - t.x) * h.x + (m.z - t.z) * h.z : h.x * (m.z - t.z) - h.z * (m.x - t.x);
  const float len = std::sqrt(h.x * h.x + h.z * h.z);
  if (len > 1e-8f) d /= len;
  return d;
}

struct S_plan_sides {
  int32_t first, second;  // the default side, the alternative
};

}  // namespace

// The four plans share one shape: both sides blocked end the pass; the test
// value and the blocked sides choose a code; the code's two corners become
// the detour.
namespace {

void PassWith(C_racer& r, C_car* target, int32_t low_code, int32_t high_code, bool along,
              bool low_when_negative) {
  C_car_driver* d = r.driver.get();
  if (!d || !target || !r.car || d->waypoints.empty()) return;
  const std::vector<S_driver_waypoint>& list = d->waypoints;
  const size_t at = std::min<size_t>(static_cast<size_t>(std::max(r.detour_index, 0)), list.size() - 1);
  // 1.
  const float speed = std::max(list[at].speed, target->vehicle.GetSpeed());
  // 2. The margin is the racer's own width and a little.
  S_vector own[4];
  r.car->GetCorners(0.0f, own);
  const float margin = std::fabs(own[1].x - own[0].x) + kCornerMargin;
  S_vector c[4];
  WorldCorners(*target, margin, c);
  // 3.
  const uint32_t low = static_cast<uint32_t>(low_code), high = static_cast<uint32_t>(high_code);
  if ((r.blocked_sides & low) && (r.blocked_sides & high)) {
    r.EndOvertaking();
    return;
  }
  // 4./5.
  const float value = SideValue(r.car->GetPos(), target->GetPos(), target->GetDir(), along);
  const bool value_picks_low = low_when_negative ? value < 0.0f : value > 0.0f;
  const int32_t code =
      (value_picks_low && !(r.blocked_sides & low)) || (r.blocked_sides & high) ? low_code
                                                                                : high_code;
  // 6. Each code's two corners.
  int first = 0, second = 0;
  switch (code) {
    case kPassAlongLeft: first = 2, second = 0; break;
    case kPassAlongRight: first = 3, second = 1; break;
    case kPassOncomingLeft: first = 0, second = 2; break;
    case kPassOncomingRight: first = 1, second = 3; break;
    case kPassRearLeftToRight: first = 2, second = 3; break;
    case kPassFrontLeftToRight: first = 0, second = 1; break;
    case kPassRearRightToLeft: first = 3, second = 2; break;
    case kPassFrontRightToLeft: first = 1, second = 0; break;
    default: break;
  }
  r.pass_side = code;
  const S_vector& previous = list[static_cast<size_t>(r.PrevIndex(static_cast<int32_t>(at)))].Point();
  r.MakeDetourWaypoint(c[first], speed, previous, r.detour_entry);
  r.MakeDetourWaypoint(c[second], speed, c[first], r.detour_exit);
}

}  // namespace

void C_racer::PassSameWay(C_car* t) {
  PassWith(*this, t, kPassAlongRight, kPassAlongLeft, false, true);
}
void C_racer::PassOncoming(C_car* t) {
  PassWith(*this, t, kPassOncomingLeft, kPassOncomingRight, false, false);
}
void C_racer::PassCrossing270(C_car* t) {
  PassWith(*this, t, kPassRearLeftToRight, kPassFrontLeftToRight, true, true);
}
void C_racer::PassCrossing90(C_car* t) {
  PassWith(*this, t, kPassFrontRightToLeft, kPassRearRightToLeft, true, false);
}

void C_racer::EndOvertaking() {
  C_car_driver* d = driver.get();
  // 1.
  pass_side = 0;
  pass_target = nullptr;
  if (!d) return;
  d->way_checks_enabled = 1;
  d->ignored_actor_1 = nullptr;
  std::vector<S_driver_waypoint>& list = d->waypoints;
  if (list.empty() || !car) {
    d->current_index = 0;
    return;
  }
  const int32_t n = static_cast<int32_t>(list.size());
  const int32_t from = std::clamp(detour_index, 0, n - 1);
  d->current_index = static_cast<uint32_t>(from);
  // 2. The nearest to the front among the waypoints passed during the pass.
  const S_vector front = *car->GetEndPoint(true);
  int32_t best = from;
  float best_d = Dist2(list[static_cast<size_t>(from)].Point(), front);
  int32_t i = PrevIndex(from);
  for (uint32_t k = 0; k < passed_count && k < static_cast<uint32_t>(n); ++k) {
    const float dd = Dist2(list[static_cast<size_t>(i)].Point(), front);
    if (dd < best_d) {
      best_d = dd;
      best = i;
    }
    i = PrevIndex(i);
  }
  d->current_index = static_cast<uint32_t>(best);
  // 3. One the front has passed already is left behind.
  const S_vector& cur = list[static_cast<size_t>(best)].Point();
  const S_vector& next = list[static_cast<size_t>(NextIndex(best))].Point();
  if ((cur - front).Dot(cur - next) > 0.0f) d->current_index = static_cast<uint32_t>(NextIndex(best));
}

void C_racer::TestTrackEdges(const S_vector& p, int32_t a) {
  C_race_manager* race = CurrentRace();
  const S_circuit* circuit = race ? race->circuit : nullptr;
  if (!circuit || !driver || a < 0 || static_cast<size_t>(a) >= driver->waypoints.size()) return;
  const int32_t b = PrevIndex(a);
  const S_vector from = RaceFlat(driver->waypoints[static_cast<size_t>(a)].Point());
  const S_vector way = RaceFlat(p) - from;
  auto crosses = [&](const std::vector<S_vector>& line) {
    if (static_cast<size_t>(a) >= line.size() || b < 0 || static_cast<size_t>(b) >= line.size())
      return false;
    const S_vector e0 = RaceFlat(line[static_cast<size_t>(a)]);
    const S_vector e1 = RaceFlat(line[static_cast<size_t>(b)]);
    S_vector at;
    return IntersectSegments(from, way, e0, e1 - e0, at, -0.1f, 1.1f, 0.0f, 1.0f);
  };
  if (crosses(circuit->edge_points_a) || crosses(circuit->edge_points_b))
    blocked_sides |= static_cast<uint32_t>(pass_side);
}

void C_racer::TestCarsAt(const S_vector& p) {
  if (!car) return;
  S_vector own[4];
  car->GetCorners(0.0f, own);
  const float grow = kCarBoxGrowth * std::fabs(own[1].x - own[0].x);
  for (C_actor* actor : g_actor_list) {
    C_car* other = AsCar(actor);
    if (!other || other == car || other == pass_target || !other->GetFrame()) continue;
    // The point in the other car's frame: across along its first axis,
    // along its third (a car's frame only turns and scales, so this is the
    // inverse matrix's x and z without inverting it).
    const S_matrix& m = other->GetFrame()->GetWorldMatrix();
    const S_vector d = p - m.GetPos();
    const S_vector ax = m.GetRow(0), az = m.GetRow(2);
    const float lx = ax.LengthSquared(), lz = az.LengthSquared();
    if (lx <= 0.0f || lz <= 0.0f) continue;
    const float qx = d.Dot(ax) / lx, qz = d.Dot(az) / lz;
    // Its footprint, grown across and along.
    S_vector box[4];
    other->GetCorners(0.0f, box);
    if (qx >= box[0].x - grow && qx <= box[1].x + grow && qz >= box[2].z - grow &&
        qz <= box[0].z + grow) {
      blocked_sides |= static_cast<uint32_t>(pass_side);
      return;
    }
  }
}
