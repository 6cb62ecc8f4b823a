// The train's queries and support operations: the train ahead on the same
// track and the stop behind it, the curve squeal, the contact time of a body
// with the train's swept path, the switch-off and the outline for path
// planning.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_sound.h"

namespace {

const S_walk_node* RailNode(int32_t i) {
  C_walk_graph* g = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!g || i < 0 || static_cast<uint32_t>(i) >= g->GetNodeCount()) return nullptr;
  return &g->GetNodes()[i];
}

// The target of the node's first link without the backward mark; -1 none.
int32_t FirstForward(int32_t node) {
  // The first forward link decides alone: if its target is not a valid node the answer is -1, and
  // later links are not tried.
  const S_walk_node* n = RailNode(node);
  if (!n) return -1;
  for (const S_walk_link& l : n->links)
    if ((l.flags & kRailBackwardLink) == 0) return RailNode(l.target) ? l.target : -1;
  return -1;
}

}  // namespace

// Follows the forward links from this train's front node and takes the first train whose own front
// node lies on the way. With no trail yet it leaves train_ahead null, so UpdateLate asks again at
// the next update.
void C_railway::FindTrainAhead() {
  if (track.trail.empty()) return;
  const int32_t q = track.trail.front();
  int32_t s = FirstForward(q);
  // The walk visits each node at most once more than the graph holds, so a
  // track that loops without passing q again still ends.
  C_walk_graph* g = g_game ? g_game->GetWalkGraph() : nullptr;
  const uint32_t limit = g ? g->GetNodeCount() + 1 : 0;
  // On a closed line the walk ends on coming back to q, and at a dead end on -1. Without a graph
  // the limit is 0 and no step is made.
  for (uint32_t steps = 0; s >= 0 && s != q && steps < limit; ++steps) {
    for (C_railway* t : g_all_trains)
      if (!t->track.trail.empty() && t->track.trail.front() == s) {
        train_ahead = t;
        return;
      }
    s = FirstForward(s);
  }
  // Pointing at itself means that no train was found. It stops UpdateLate from repeating the walk
  // each time, and CheckTrainAhead treats it as nothing ahead.
  if (!train_ahead) train_ahead = this;
}

void C_railway::CheckTrainAhead() {
  C_railway* ahead = train_ahead;
  // A train already following is left out, as otherwise the line that saves the state would
  // overwrite it with the following state.
  if (!ahead || ahead == this || drive.state == kRailFollowing || !frame) return;
  Y3D_frame* last = nullptr;
  // Searches from the back for the last wagon that has a frame; a train without one is measured to
  // its locomotive.
  for (size_t i = ahead->cars.wagon_frames.size(); i-- > 0 && !last;)
    last = ahead->cars.wagon_frames[i];
  if (!last) last = ahead->frame;
  if (!last) return;
  // The square of 40 m: a gap of 30 m gives 900 and starts the following, one of 50 m gives 2500
  // and does not.
  if ((frame->GetPos() - last->GetPos()).LengthSquared() < 1600.0f) {
    drive.resume_state = drive.state;
    SetDriveState(kRailFollowing);
  }
}

void C_railway::UpdateCurveSound() {
  if (track.trail.size() < 2 || track.plan.empty() || !frame) return;
  const S_walk_node* a = RailNode(track.trail[0]);
  const S_walk_node* b = RailNode(track.trail[1]);
  const S_walk_node* c = RailNode(track.plan[0]);
  if (!a || !b || !c) return;
  // The squeal belongs to the bend itself, so the front car must be within 5 m of the node.
  if ((frame->GetPos() - a->Position()).LengthSquared() >= 25.0f) return;
  // The angle lies between the way into the node and the way out of it, so straight track gives 0.
  // About 10 to 80 degrees squeals: a bend of 30 degrees is 0.52 and lies inside the limits.
  const float angle = (a->Position() - b->Position()).AngleTo(c->Position() - a->Position());
  Y3D_frame* s = sounds[2];
  if (!(angle > 0.17f && angle < 1.4007964f) || !s || s->GetType() != Y3DFRAME_SOUND) return;
  auto* squeal = static_cast<Y3D_sound*>(s);
  squeal->SetVolume(1.0f);
  if (!squeal->IsPlaying()) squeal->SetOn(true);
  squeal->Update();
}

// Treats the body and the path as spheres of radius a and b, with v as the body's motion over one
// unit of path time. No contact gives 1000, so the caller has to compare the result with the end
// of the path.
float PathContactTime(const S_vector& p, const S_vector& v, float a,
                      const std::vector<S_timed_point>& path, float b) {
  float best = 1000.0f;
  if (path.size() < 2) return best;
  const float r2 = (a + b) * (a + b);
  for (size_t i = 1; i < path.size(); ++i) {
    const S_timed_point& q = path[i - 1];
    const S_timed_point& e = path[i];
    const float span = e.time - q.time;
    // Both are taken at the start of this stretch, so the body has already moved for q.time. The
    // subtraction leaves a single moving point to test against the joined radius.
    const S_vector d0 = q.pos - (p + v * q.time);
    const S_vector dv = (e.pos - q.pos) - v * span;
    float s = 0.0f;
    if (d0.LengthSquared() > r2) {
      const float qa = dv.LengthSquared();
      if (qa <= 0.0f) continue;
      const float qb = 2.0f * dv.Dot(d0);
      const float qc = d0.LengthSquared() - r2;
      const float disc = qb * qb - 4.0f * qa * qc;
      if (disc < 0.0f) continue;
      s = (-qb - std::sqrt(disc)) / (2.0f * qa);
    }
    // Turns the share of the stretch into path time: s = 0.5 on a stretch from 0.4 to 0.6 gives
    // 0.5.
    const float tau = s * span + q.time;
    if (tau >= 0.0f) {
      if (tau < best)
        best = tau;
      else
        return best;
    }
  }
  return best;
}

// Acts on the held mode alone. The sounds are released for good and their slots set to null, which
// the sound code checks for, while the volumes and frames are only taken out of the world and
// hidden.
void C_railway::OnModeChange() {
  if (mode != kModeHeld) return;
  for (Y3D_frame*& s : sounds) {
    if (!s) continue;
    s->LinkTo(nullptr, 0);
    s->SetOn(false);
    s->Release();
    s = nullptr;
  }
  C_collision_world* world = CollWorld();
  for (size_t c = 0; c < cars.volumes.size(); ++c) {
    S_coll_volume& v = cars.volumes[c];
    if (!metro) g_hud.RemoveTrainMark(&v);
    if (world && v.cell) world->RemoveObject(&v);
    // Volume 0 belongs to the locomotive, whose frame is kept apart from the wagons.
    Y3D_frame* f = c == 0 ? frame : GetWagonFrame(static_cast<int32_t>(c));
    if (f) f->SetOn(false);
  }
}

// Gives the corners of each car's box, widened by 0.5 and seen from above, in world x and z. Two
// wagons make 4 + 2 * 4 = 12 points; a wagon without a frame is left out.
bool C_railway::GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame*) {
  if (!frame) return false;
  struct Car {
    S_matrix m;
    float x0, x1, z0, z1, y;
  };
  auto car = [](Y3D_frame* f, Car* c) {
    if (!f) return false;
    // The box is read just below, so it has to be brought up to date first.
    f->UpdateHRBoundVol();
    c->m = f->GetWorldMatrix();
    c->x0 = f->hr_box.min.x - 0.5f;
    c->x1 = f->hr_box.max.x + 0.5f;
    c->z0 = f->hr_box.min.z - 0.5f;
    c->z1 = f->hr_box.max.z + 0.5f;
    c->y = f->hr_box.min.y;
    return true;
  };
  auto add = [&](const Car& c, float x, float z) {
    const S_vector w = S_vector(x, c.y, z) * c.m;
    out.push_back(S_vector2(w.x, w.z));
  };
  Car loco;
  car(frame, &loco);
  std::vector<Car> wagons;
  for (Y3D_frame* w : cars.wagon_frames) {
    Car c;
    if (car(w, &c)) wagons.push_back(c);
  }
  add(loco, loco.x0, loco.z0);
  add(loco, loco.x0, loco.z1);
  add(loco, loco.x1, loco.z1);
  for (const Car& c : wagons) {
    add(c, c.x0, c.z1);
    add(c, c.x1, c.z1);
  }
  for (size_t i = wagons.size(); i-- > 0;) {
    add(wagons[i], wagons[i].x1, wagons[i].z0);
    add(wagons[i], wagons[i].x0, wagons[i].z0);
  }
  add(loco, loco.x1, loco.z0);
  return true;
}
