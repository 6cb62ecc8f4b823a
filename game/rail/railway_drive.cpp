// The train's drive: the per-frame state machine, the speed control, the
// movement along the rail nodes and the look-ahead for curves, stops and
// red lights.
#include <algorithm>
#include <cmath>

#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

C_walk_graph* Graph() { return g_game ? g_game->GetWalkGraph() : nullptr; }

const S_walk_node* Node(int32_t i) {
  C_walk_graph* g = Graph();
  if (!g || i < 0 || static_cast<uint32_t>(i) >= g->GetNodeCount()) return nullptr;
  return &g->GetNodes()[i];
}

// An index that is no node gives the origin instead of an error, so callers must have a valid
// index before they trust a distance.
S_vector NodePos(int32_t i) {
  const S_walk_node* n = Node(i);
  return n ? n->Position() : S_vector(0, 0, 0);
}

// The node's link, scanned from the last to the first, with the backward mark
// as asked; -1 when none (or its target is no node).
int32_t LinkTarget(int32_t node, bool backward) {
  const S_walk_node* n = Node(node);
  if (!n) return -1;
  for (size_t i = n->links.size(); i-- > 0;) {
    const S_walk_link& l = n->links[i];
    if (((l.flags & kRailBackwardLink) != 0) != backward) continue;
    // The first link of the wanted direction decides. If its target is no node the search ends,
    // even when an earlier link would fit.
    return Node(l.target) ? static_cast<int32_t>(l.target) : -1;
  }
  return -1;
}

bool IsStop(int32_t node) {
  const S_walk_node* n = Node(node);
  return n && (n->flags & kRailStopBit) != 0;
}

// Works on a copy, so the argument stays unchanged. A zero vector comes back as (0, 1, 0), which
// keeps the callers free of divisions by zero.
S_vector Unit(S_vector v) {
  RailNormalise(v);
  return v;
}

}  // namespace

// The other states are mostly written straight to drive.state. Going back to driving should pass
// through here, because standing states switch the running noise off and this switches it on
// again.
void C_railway::SetDriveState(int32_t state) {
  if (state == kRailDriving && sounds[0]) sounds[0]->SetOn(true);
  drive.state = state;
}

// ---- the frame's update ----

void C_railway::Update(int32_t dt_ms) {
  if (g_trains_halted) return;
  drive.events = 0;
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  // Without a camera the distance counts as 0 and the train as near.
  const float d2 = camera ? (camera->GetWorldPos() - track.front).LengthSquared() : 0.0f;
  int32_t& p = drive.presence;
  // The turning values last for one update before they settle: a near train that moves away goes
  // 0, 1, 3, and one that comes back goes 3, 2, 0.
  if (d2 >= kRailFarDistanceSq)
    p = p == 1 || p == 3 ? 3 : 1;
  else
    p = p == 1 || p == 3 ? 2 : 0;
  // Riders of a far train stand still, while its doors and its drive go on.
  if (IsNear()) UpdateRiders(dt_ms);
  const int32_t was = doors.state;
  doors.Update(dt_ms);
  if (doors.state == kDoorsOpen && was != kDoorsOpen)
    dbgPrintf("C_railway(%s): the doors are open, %d riders aboard", FrameName(),
              static_cast<int>(riders.size()));
  DriveStep(dt_ms);
}

// The timer reset matters later: unloading and boarding do not advance it, so the wait with open
// doors starts from 0.
void C_railway::StopAtNode() {
  drive.speed = 0.0f;
  drive.target_speed = 0.0f;
  drive.state = kRailArrived;
  drive.state_timer = 0;
}

void C_railway::NormalBraking(int32_t dt_ms) {
  drive.speed -= static_cast<float>(dt_ms) * params.acceleration * 0.001f;
  // The clamp gives an exact 0, which the drive states compare with to tell a standing train from
  // a moving one.
  if (drive.speed <= 0.0f) drive.speed = 0.0f;
}

void C_railway::RunningNoiseVolume() {
  if (sounds[0] && sounds[0]->GetType() == Y3DFRAME_SOUND && params.max_speed > 0.0f)
    static_cast<Y3D_sound*>(sounds[0])->SetVolume(drive.speed / params.max_speed);
}

void C_railway::SoundOn(int32_t i, bool on) {
  if (sounds[i]) sounds[i]->SetOn(on);
}

void C_railway::RingBell() {
  Y3D_frame* s = sounds[1];
  // A bell still sounding is not started again.
  if (!s || s->GetType() != Y3DFRAME_SOUND || static_cast<Y3D_sound*>(s)->IsPlaying()) return;
  s->SetOn(true);
}

// The push comes after the movement, so it works with the cars' new places.
void C_railway::Move(int32_t dt_ms) {
  Advance(dt_ms);
  if (IsNear()) PushFront();
}

// One step of the state machine. Most states adjust the speed and then call Move; driving moves
// first with the old speed and sets the new one for the next step. Stops, lights and obstacles
// hold up a driving train only while it is near, so a far one runs through its stations.
void C_railway::DriveStep(int32_t dt_ms) {
  // A negative step becomes 0 here; as an unsigned value it would make the timers jump.
  const uint32_t dt = static_cast<uint32_t>(std::max(0, dt_ms));
  const bool near = IsNear();
  switch (drive.state) {
    case kRailDriving: {
      drive.state_timer += dt;
      doors.Close();
      RunningNoiseVolume();
      UpdateCurveSound();
      Move(dt_ms);
      // Has to follow Move, which renews the braking distance, the next node and the plan that
      // CurveSpeed reads.
      drive.target_speed = CurveSpeed();
      if ((drive.events & kRailPassedStop) && near) {
        StopAtNode();
        return;
      }
      if (near) {
        int32_t kind = 0;
        const float d = DistanceToNextEvent(&kind);
        // Departure sets the timer to 0, so for the first two seconds a leaving train does not
        // start braking for another stop node close by.
        if (kind == kRailEventStop && drive.state_timer > 2000 && d > 0.0f &&
            d <= drive.braking_distance) {
          drive.target_speed = 0.0f;
          drive.state = kRailBrakingForStop;
        } else if (kind == kRailEventRedLight && d > 0.0f) {
          drive.state = kRailRedLight;
        }
      }
      // ObstacleAhead stands first so that it also runs for a far train and uses up a pending stop
      // request. With the order swapped, an old request could stop the train once it comes near.
      if (ObstacleAhead() && near) {
        drive.target_speed = 0.0f;
        drive.state = kRailBlocked;
        drive.state_timer = 0;
        return;
      }
      // The speed moves towards the target by at most this much and never past it: at 3 m/s² and
      // 40 ms the step is 0.12 m/s.
      const float step = static_cast<float>(dt_ms) * params.acceleration * 0.001f;
      if (drive.target_speed > drive.speed)
        drive.speed = std::min(drive.target_speed, drive.speed + step);
      else if (drive.target_speed < drive.speed)
        drive.speed = std::max(drive.target_speed, drive.speed - step);
      return;
    }
    // Lasts a single step, so the stop counts fall once per station and the announcement is
    // started once.
    case kRailArrived:
      SoundOn(0, false);
      SoundOn(2, false);
      dbgPrintf("C_railway(%s): stops at the station before node %d", FrameName(),
                track.trail.empty() ? -1 : track.trail.front());
      OfferUseAreas();
      for (C_rail_rider* r : riders) --r->stops_left;
      if (metro) RingBell();
      drive.state = kRailUnloading;
      return;
    case kRailUnloading:
      doors.Open();
      if (!HasRidersLeaving()) {
        drive.state = kRailBoarding;
        // Called on the change of state, so the pedestrians are invited once per stop and not in
        // each step.
        CallPedestrians();
      }
      return;
    case kRailBoarding:
      doors.Open();
      if (!HasRidersBoarding()) drive.state = kRailDoorsOpen;
      return;
    case kRailDoorsOpen:
      doors.Open();
      // The timer runs in this state alone during a stop, so the ten seconds begin when boarding
      // is over, however long that took.
      if (drive.state_timer > 10000) {
        drive.state_timer = 0;
        drive.state = kRailReady;
      }
      drive.state_timer += dt;
      return;
    case kRailReady:
      // The order of the tests matters: ClaimDeparture records the departure when it agrees, so it
      // must not be asked while somebody is still getting on or off.
      if (rider_uses == 0 && ClaimDeparture(track.trail.empty() ? -1 : track.trail.front()))
        drive.state = kRailDeparting;
      return;
    case kRailDeparting:
      dbgPrintf("C_railway(%s): leaves the station towards node %d", FrameName(),
                track.trail.empty() ? -1 : track.trail.front());
      RingBell();
      doors.Close();
      drive.target_speed = params.max_speed;
      drive.speed = 0.0f;
      // Clears the last movement before the stop, so that nothing reads it as the cars' present
      // motion.
      std::fill(cars.pos_delta.begin(), cars.pos_delta.end(), S_vector(0, 0, 0));
      std::fill(cars.dir_delta.begin(), cars.dir_delta.end(), S_vector(0, 0, 0));
      WithdrawUseAreas();
      drive.state_timer = 0;
      SetDriveState(kRailDriving);
      return;
    // A train still braking drives on as soon as the way is clear and nobody is getting on or off.
    // Once it has come to rest it waits more than five seconds before it looks again, and a car in
    // the way restarts that wait.
    case kRailBlocked:
      if (!metro && drive.speed == 0.0f) OfferUseAreas();
      doors.Close();
      if (drive.speed > 0.0f) {
        RunningNoiseVolume();
        NormalBraking(dt_ms);
        if (drive.speed == 0.0f) {
          drive.state_timer = 0;
        } else if (!ObstacleAhead() && rider_uses == 0) {
          WithdrawUseAreas();
          drive.target_speed = params.max_speed;
          drive.state_timer = 0;
          SetDriveState(kRailDriving);
        }
      } else {
        SoundOn(0, false);
        drive.state_timer += dt;
        if (drive.state_timer > 5000 && !ObstacleAhead()) {
          WithdrawUseAreas();
          drive.target_speed = params.max_speed;
          drive.state_timer = 0;
          SetDriveState(kRailDriving);
        }
      }
      if (!metro && drive.speed == 0.0f) {
        drive.signal_timer += dt;
        // The first bell comes after 200 ms of standing, later ones every 7 s. If the bell is
        // still sounding, one period is taken off and the next try follows a period later.
        if (drive.signal_timer > drive.signal_period) {
          drive.signal_timer -= drive.signal_period;
          Y3D_frame* bell = sounds[1];
          if (bell && bell->GetType() == Y3DFRAME_SOUND &&
              !static_cast<Y3D_sound*>(bell)->IsPlaying()) {
            bell->SetOn(true);
            drive.signal_timer = 0;
            drive.signal_period = 7000;
          }
        }
      }
      // Called at speed 0 as well: the front then stays where it is, but the trail, plan and
      // events are still renewed.
      Move(dt_ms);
      if ((drive.events & kRailPassedStop) && IsNear()) StopAtNode();
      return;
    case kRailBrakingForStop: {
      RunningNoiseVolume();
      int32_t kind = 0;
      const float d = DistanceToNextEvent(&kind);
      if (!(d > 0.0f && kind == kRailEventStop)) {
        StopAtNode();
      } else {
        // The deceleration v²/(2d) is worked out anew in each step, so the train comes to rest at
        // the node and not merely near it. At 10 m/s with 20 m left it is 2.5 m/s², or 0.1 m/s in
        // a step of 40 ms.
        drive.speed -= drive.speed * drive.speed / (2.0f * d) * static_cast<float>(dt_ms) * 0.001f;
        if (drive.speed <= 0.0f) StopAtNode();
      }
      Move(dt_ms);
      if ((drive.events & kRailPassedStop) && IsNear()) StopAtNode();
      return;
    }
    case kRailRedLight: {
      if (!metro && drive.speed == 0.0f) OfferUseAreas();
      if (drive.speed > 0.0f) {
        RunningNoiseVolume();
        NormalBraking(dt_ms);
      } else {
        SoundOn(0, false);
      }
      Move(dt_ms);
      // Normal braking may not be enough before the node; a train that reaches it while the light
      // shows stop is halted on the spot.
      if (drive.events & kRailPassedRedBlock) {
        drive.speed = 0.0f;
        drive.target_speed = 0.0f;
      }
      // The cell is read again in each step, so a change of the light is seen without a new
      // search. Phases 5 to 8 let the train go; phase 9, or no cell at all, keeps it waiting.
      const int32_t phase = drive.light_phase ? *drive.light_phase : -1;
      const uint32_t flags = phase >= 0 && phase < 10 ? kRailLightPhaseFlags[phase] : 0;
      if ((flags & 0x04) && rider_uses == 0) {
        WithdrawUseAreas();
        SetDriveState(kRailDriving);
      }
      return;
    }
    case kRailDriverDown:
      SoundOn(0, false);
      if (drive.speed == 0.0f) OfferUseAreas();
      drive.target_speed = 0.0f;
      if (drive.speed > 0.0f) {
        RunningNoiseVolume();
        NormalBraking(dt_ms);
      } else {
        SoundOn(0, false);
      }
      return;
    case kRailFollowing: {
      C_railway* ahead = train_ahead;
      if (!ahead || ahead == this) return;
      if (!metro && drive.speed == 0.0f) OfferUseAreas();
      Y3D_frame* last =
          ahead->cars.wagon_frames.empty() ? nullptr : ahead->cars.wagon_frames.back();
      // The last wagon's frame gives the place to keep away from; without a frame its computed
      // position serves, and a train without wagons is measured at the locomotive.
      const S_vector last_pos = last                            ? last->GetWorldPos()
                                : ahead->cars.wagon_pos.empty() ? ahead->pos
                                                                : ahead->cars.wagon_pos.back();
      const float d2 = (pos - last_pos).LengthSquared();
      if (drive.speed > 0.0f) {
        RunningNoiseVolume();
        NormalBraking(dt_ms);
        if (drive.speed == 0.0f) drive.state_timer = 0;
        if (d2 > 100.0f) drive.speed = 0.0f;
      }
      if (drive.speed == 0.0f) {
        SoundOn(0, false);
        drive.state_timer += dt;
      }
      Move(dt_ms);
      if ((drive.events & kRailPassedStop) && IsNear()) {
        StopAtNode();
        return;
      }
      // Resumes beyond 50 m, while following begins within 40 m. The gap between the two keeps the
      // train from switching back and forth at one distance.
      if (d2 > 2500.0f && rider_uses == 0) {
        WithdrawUseAreas();
        drive.target_speed = params.max_speed;
        drive.state_timer = 0;
        SetDriveState(drive.resume_state);
      }
      return;
    }
    default: return;
  }
}

// ---- the movement ----

void C_railway::Advance(int32_t dt_ms) {
  drive.events = 0;
  // v²/(2a): at 12.5 m/s and 3 m/s² about 26 m. It is taken from the speed before this step's
  // change and sets how far the plan and the curve check look ahead.
  drive.braking_distance =
      params.acceleration > 0.0f ? drive.speed * drive.speed / (2.0f * params.acceleration) : 0.0f;
  if (track.trail.empty()) return;
  S_vector d = NodePos(track.trail.front()) - track.front;
  // Before the first movement no direction is stored; taking the present one makes the angle below
  // 0, so the node does not count as passed by mistake.
  if (track.last_node_dir.LengthSquared() < 1e-16f) track.last_node_dir = d;
  // Nearness alone would miss nodes: at 12.5 m/s a 40 ms step covers 0.5 m and can jump the 0.1 m
  // circle. The node then lies behind, and the direction to it has turned by 90 degrees or more
  // from the stored one.
  const bool passed = d.LengthSquared() < 1e-8f || d.Length() < 0.1f ||
                      d.AngleTo(track.last_node_dir) >= 1.5707964f;
  bool dead_end = false;
  if (passed) {
    const int32_t node = track.trail.front();
    drive.events |= kRailPassedNode;
    if (IsStop(node)) drive.events |= kRailPassedNode | kRailPassedStop;
    if (IsRedLightNode(node)) drive.events |= kRailPassedRedBlock;
    int32_t next = -1;
    // The planned node comes first, so the train takes the same way that the curve check has
    // judged.
    if (!track.plan.empty()) {
      next = track.plan.front();
      track.plan.erase(track.plan.begin());
    } else {
      next = LinkTarget(node, false);
    }
    if (next >= 0) {
      track.trail.insert(track.trail.begin(), next);
      d = NodePos(next) - track.front;
      track.last_node_dir = d;
    } else {
      dead_end = true;
    }
  }
  // One metre more than CurveSpeed looks ahead, so the plan reaches far enough for it unless the
  // track ends or the plan is full.
  PlanAhead(track.trail.front(), drive.braking_distance + 5.0f);
  // Only the next node is kept; the nodes behind are found again through the backward links in
  // each step. The trail is not empty here, so entry 0 is a real node.
  track.trail.resize(1);
  ExtendTrail(track.front);
  // With no node beyond the one reached the train stands on it.
  if (!dead_end) track.front += Unit(d) * (static_cast<float>(dt_ms) * drive.speed * 0.001f);
  // Entry 0 lies ahead of the train, so the search starts at the first node behind. The same k
  // then serves all cars, and each search goes on where the one before ended.
  size_t k = 1;
  track.rear = PointAlongTrail(track.front, params.bogie_distance, k);
  const S_vector old_pos = pos, old_dir = dir;
  PlaceCar(dt_ms, 0, pos, dir, track.front, track.rear);
  if (!cars.pos_delta.empty()) {
    cars.pos_delta[0] = pos - old_pos;
    cars.dir_delta[0] = dir - old_dir;
  }
  S_vector rear = track.rear;
  for (size_t i = 0; i < cars.wagon_pos.size(); ++i) {
    // With the default sizes the next front bogie is (17 - 8) / 2 = 4.5 m behind the last rear
    // one, and its own rear bogie 8 m farther back.
    const S_vector f = PointAlongTrail(rear, (params.car_length - params.bogie_distance) * 0.5f, k);
    const S_vector r = PointAlongTrail(f, params.bogie_distance, k);
    const S_vector wp = cars.wagon_pos[i], wd = cars.wagon_dir[i];
    PlaceCar(dt_ms, static_cast<int32_t>(i) + 1, cars.wagon_pos[i], cars.wagon_dir[i], f, r);
    if (i + 1 < cars.pos_delta.size()) {
      cars.pos_delta[i + 1] = cars.wagon_pos[i] - wp;
      cars.dir_delta[i + 1] = cars.wagon_dir[i] - wd;
    }
    rear = r;
  }
}

// Adds nodes behind until three of them lie farther away than trail_length, so the last car still
// finds a node beyond its rear bogie. On a circuit too small for that, the node limit ends the
// loop.
void C_railway::ExtendTrail(const S_vector& from) {
  int32_t far_nodes = 0;
  while (far_nodes < 3) {
    if (track.trail.size() >= kRailMaxNodes) return;
    const int32_t back = LinkTarget(track.trail.back(), true);
    if (back < 0) return;
    track.trail.push_back(back);
    if ((NodePos(back) - from).Length() > track.trail_length) ++far_nodes;
  }
}

void C_railway::PlanAhead(int32_t node, float distance) {
  float length = 0.0f;
  // Counts the stretches between planned nodes, without the one from the next node to the first of
  // them, so a plan that exists may reach a little farther than asked.
  for (size_t i = 1; i < track.plan.size(); ++i)
    length += (NodePos(track.plan[i]) - NodePos(track.plan[i - 1])).Length();
  if (length > distance) return;
  int32_t at = track.plan.empty() ? node : track.plan.back();
  // The node limit also ends the loop on links that lead in a circle without adding length.
  while (track.plan.size() < kRailMaxNodes && length <= distance) {
    const int32_t next = LinkTarget(at, false);
    if (next < 0) return;
    track.plan.push_back(next);
    length += (NodePos(next) - NodePos(at)).Length();
    at = next;
  }
}

// Finds the first node farther than r from p and places the point between it and the node before,
// in proportion to their distances from p. With 6 m and 10 m and r = 8 m that is halfway. The
// result is exact when p lies on the line of that stretch and close to it in a bend.
S_vector C_railway::PointAlongTrail(const S_vector& p, float r, size_t& k) const {
  const std::vector<int32_t>& t = track.trail;
  if (t.empty()) return p;
  if (k >= t.size()) k = t.size() - 1;
  // If no node is far enough the last one is used, and the formula below runs on past it:
  // distances of 2 m and 6 m with r = 8 m give 1.5 times the stretch.
  size_t found = t.size() - 1;
  for (size_t i = k; i < t.size(); ++i)
    if ((NodePos(t[i]) - p).Length() > r + 0.001f) {
      found = i;
      break;
    }
  // The point is still on the stretch that p stands on, so it lies straight towards that node and
  // k stays.
  if (found == k) return p + Unit(NodePos(t[found]) - p) * r;
  const S_vector a = NodePos(t[found - 1]), b = NodePos(t[found]);
  const float da = (a - p).Length(), db = (b - p).Length();
  // Guards the division when both nodes are equally far from p.
  if (db - da >= 1e-8f) {
    k = found;
    return a + (b - a) * ((r - da) / (db - da));
  }
  return b;
}

void C_railway::PlaceCar(int32_t dt_ms, int32_t car, S_vector& position, S_vector& direction,
                         const S_vector& f, const S_vector& r) {
  // A standing car keeps its place, direction and rocking phase, so its movement for the step
  // comes out as zero.
  if (drive.speed < 1e-8f) return;
  const float ratio = params.max_speed > 0.0f ? drive.speed / params.max_speed : 0.0f;
  // A train not set up yet (a save read into it first) has no sway.
  float none = 0.0f;
  float& phase =
      static_cast<size_t>(car) < cars.sway.size() ? cars.sway[static_cast<size_t>(car)] : none;
  // At max_speed the phase grows by 12 rad/s, a full swing in about half a second; slower trains
  // rock more slowly.
  phase += static_cast<float>(dt_ms) * ratio * 12.0f / 1000.0f;
  if (phase > 6.2831855f) phase -= 6.2831855f;
  Y3D_frame* cf = car == 0 ? frame
                  : static_cast<size_t>(car) <= cars.wagon_frames.size()
                      ? cars.wagon_frames[static_cast<size_t>(car) - 1]
                      : nullptr;
  const S_vector x = cf ? Unit(cf->GetWorldMatrix().GetRow(0)) : S_vector(0, 0, 0);
  const float s = std::sin(phase + 1.5707964f) * 0.03f * ratio;
  // The two ends shift by the same amount to opposite sides, at most 3 cm at max_speed. The car
  // therefore turns a little about its middle while its position stays on the track. Without a
  // frame the side axis is zero and the car does not rock.
  const S_vector f2 = f + x * s, r2 = r - x * s;
  direction = Unit(f2 - r2);
  position = (f2 + r2) * 0.5f;
}

// ---- look-ahead ----

float C_railway::DistanceToNextEvent(int32_t* kind) const {
  if (kind) *kind = 0;
  if (track.trail.empty()) return -1.0f;
  const int32_t next = track.trail.front();
  const float d = (NodePos(next) - track.front).Length();
  if (kind) {
    // A stop node counts as a stop even if it is a block node too. The const_cast is needed
    // because the light test stores the phase cell it finds.
    if (IsStop(next))
      *kind = kRailEventStop;
    else if (const_cast<C_railway*>(this)->IsRedLightNode(next))
      *kind = kRailEventRedLight;
  }
  return d;
}

bool C_railway::IsRedLightNode(int32_t node) {
  const S_walk_node* n = Node(node);
  if (!n || (n->flags & kRailBlockBit) == 0) return false;
  for (const S_rail_block_node& b : g_rail_block_nodes) {
    if (b.rail_node != node) continue;
    // More than a query: the cell stored here is the one the red-light state later watches. Phases
    // 0 to 4 count as stop. Phase 9 does not, so an arriving train passes on it while a waiting
    // one stays.
    drive.light_phase = LightPhaseCell();
    const int32_t phase = drive.light_phase ? *drive.light_phase : -1;
    if (phase >= 0 && phase < 10 && (kRailLightPhaseFlags[phase] & 0x01)) return true;
  }
  return false;
}

float C_railway::CurveSpeed() const {
  const float look = drive.braking_distance + 4.0f;
  if (track.trail.empty()) return std::max(5.0f, params.max_speed);
  const int32_t next = track.trail.front();
  float walked = (NodePos(next) - track.front).Length();
  size_t k = 0;
  // k becomes the number of planned nodes needed to cover the look-ahead; the bends up to the last
  // of them count.
  while (k < track.plan.size() && walked < look) {
    const S_vector from = k == 0 ? NodePos(next) : NodePos(track.plan[k - 1]);
    walked += (NodePos(track.plan[k]) - from).Length();
    ++k;
  }
  float c = 1.0f;
  if (k == 1) {
    c = Unit(NodePos(next) - track.front)
            .Dot(Unit(NodePos(track.plan[0]) + S_vector(0, 0.5f, 0) - NodePos(next)));
  } else if (k >= 2) {
    // The cosine of the turn at b: 1 when straight on, 0 for a right angle, negative when the
    // track doubles back.
    auto turn = [](const S_vector& a, const S_vector& b, const S_vector& c2) {
      return Unit(b - a).Dot(Unit(c2 - b));
    };
    c = turn(track.trail.size() > 1 ? NodePos(track.trail[1]) : track.front, NodePos(next),
             NodePos(track.plan[0]));
    // The bends multiply, so several gentle ones slow the train like a sharp one. Two of 20
    // degrees give 0.94 x 0.94 = 0.88, which allows a tram 8.8 m/s and a metro 13.2 m/s.
    for (size_t i = 1; i < k; ++i)
      c *= turn(i == 1 ? NodePos(next) : NodePos(track.plan[i - 2]), NodePos(track.plan[i - 1]),
                NodePos(track.plan[i]));
  }
  // Above 0.9865, a single turn of about 9 degrees, the track counts as straight. The floor of 5
  // m/s keeps the train moving in the sharpest bend, where the product may be 0 or less.
  float v = c > 0.9865f ? params.max_speed : c * (metro ? 15.0f : 10.0f);
  return std::max(5.0f, v);
}

// Agreeing also records the departure, so ask only when the train will really leave. A refusal
// leaves the stored time as it is and does not lengthen the wait.
bool C_railway::ClaimDeparture(int32_t node) {
  if (node < 0) return true;
  const uint32_t now = timeGetTime();
  for (S_rail_departure& d : g_rail_departures) {
    if (d.rail_node != node) continue;
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x100 is 512 ms. Exactly 60000 ms is still refused.
    if (now - d.time <= kRailDepartureSpacingMs) return false;
    d.time = now;
    return true;
  }
  g_rail_departures.push_back({node, now});
  return true;
}
