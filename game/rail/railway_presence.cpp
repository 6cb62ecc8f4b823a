// The train's late update: the near/far switch that the tick decided, then
// the frames and collision volumes of the cars, the riders and the attached
// frames brought to where the movement put them. A far train only moves its
// frames. A train of the line manager's pool is put on a line and taken off
// it again here too.
#include <algorithm>

#include "game/framework/vector_helpers.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

Y3D_scene* PresenceScene() { return g_game ? g_game->GetScene() : nullptr; }

void PlaceFrame(Y3D_frame* f, const S_vector& at, const S_vector& d) {
  if (!f) return;
  SetFramePos(f, at);
  f->SetDir(d, 0.0f);
  if (Y3D_scene* scene = PresenceScene()) scene->SetFrameSector(f, f->GetWorldPos());
  f->Update();
}

}  // namespace

void C_railway::UpdateLate(int32_t) {
  if (g_trains_halted) return;
  if (drive.presence == 2) ComeNear();
  if (drive.presence == 1) GoFar();
  if (IsNear())
    PlaceNear();
  else
    PlaceFar();
  if (!train_ahead) FindTrainAhead();
  CheckTrainAhead();
}

void C_railway::ComeNear() {
  if (drive.state == kRailDriving && sounds[0]) sounds[0]->SetOn(true);
  if (frame) frame->SetOn(true);
  C_collision_world* world = CollWorld();
  for (S_coll_volume& v : cars.volumes) {
    if (!metro) g_hud.AddTrainMark(&v, -256);
    if (world && !v.cell) world->InsertObject(&v);
  }
  for (Y3D_frame* w : cars.wagon_frames)
    if (w) w->SetOn(true);
  for (S_rail_attached& a : attached)
    if (a.frame) a.frame->SetOn(true);
}

void C_railway::GoFar() {
  SoundOn(0, false);
  SoundOn(2, false);
  if (frame) frame->SetOn(false);
  C_collision_world* world = CollWorld();
  for (S_coll_volume& v : cars.volumes) {
    if (!metro) g_hud.RemoveTrainMark(&v);
    if (world && v.cell) world->RemoveObject(&v);
  }
  for (Y3D_frame* w : cars.wagon_frames)
    if (w) w->SetOn(false);
  for (S_rail_attached& a : attached)
    if (a.frame) a.frame->SetOn(false);
  for (S_coll_volume* v : rider_volumes) {
    if (world && v->cell) world->RemoveObject(v);
    delete v;
  }
  rider_volumes.clear();
  // Only the seated passengers and the driver stay; a shot driver is alive
  // again when the train comes back.
  for (size_t i = 0; i < riders.size();) {
    C_rail_rider* r = riders[i];
    if (r->state == kRiderDeadDriver) {
      Y3D_frame* seat = frame ? frame->FindChildFrame("ridic", Y3DMASK_DUMMY) : nullptr;
      if (seat && r->model) {
        SyncFrameMatrix(seat);
        SetFramePos(r->model, seat->pos);
        SetFrameRot(r->model, seat->rot);
        r->model->Update();
      }
      r->state = kRiderDriver;
      r->wanted_anim = kRiderAnimDriver;
    }
    if (r->state == kRiderSeated || r->state == kRiderDriver) {
      ++i;
      continue;
    }
    places.Release(r->place, r->model);
    riders.erase(riders.begin() + static_cast<std::ptrdiff_t>(i));
    r->ReleaseResources();
    if (r->model) {
      r->model->LinkTo(nullptr, 0);
      r->model->Release();
      r->model = nullptr;
    }
    if (r != &driver) delete r;
  }
  if (drive.state == kRailDriverDown) {
    drive.state = drive.resume_state;
    UnregisterUseAreas();
    UnregisterUseAreas2();
    use_areas_offered = 0;
  }
  rider_uses = 0;
}

void C_railway::PlaceNear() {
  for (Y3D_frame* s : sounds)
    if (s && s->GetType() == Y3DFRAME_SOUND && static_cast<Y3D_sound*>(s)->IsPlaying()) s->Update();
  PlaceFrame(frame, pos, dir);
  for (size_t i = 0; i < cars.wagon_frames.size(); ++i)
    PlaceFrame(cars.wagon_frames[i], cars.wagon_pos[i], cars.wagon_dir[i]);
  PlaceVolumes();
  C_collision_world* world = CollWorld();
  if (world)
    for (S_coll_volume& v : cars.volumes)
      if (v.cell) world->UpdateObject(&v);
  // The spheres of people walking to the doors go with them.
  for (S_coll_volume* v : rider_volumes) {
    if (!v->frame) continue;
    const bool owned = std::any_of(riders.begin(), riders.end(),
                                   [&](const C_rail_rider* r) { return r->model == v->frame; });
    if (!owned) continue;
    v->centre = v->frame->hr_sphere.centre * v->frame->GetWorldMatrix();
    if (world && v->cell) world->UpdateObject(v);
  }
  doors.Apply();
  for (S_rail_attached& a : attached) {
    if (!a.frame || !a.car) continue;
    const S_matrix& w = a.car->GetWorldMatrix();
    SetFramePos(a.frame, a.pos * w);
    S_quat q = a.rot.RotateByMatrix(w);
    q.Normalize();
    SetFrameRot(a.frame, q);
    a.frame->Update();
  }
}

void C_railway::PlaceFar() {
  PlaceFrame(frame, pos, dir);
  for (size_t i = 0; i < cars.wagon_frames.size(); ++i)
    PlaceFrame(cars.wagon_frames[i], cars.wagon_pos[i], cars.wagon_dir[i]);
}

// ---- a line's train ----

void C_railway::PlaceOnLine(int32_t node, const S_vector& direction) {
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!graph || node < 0 || static_cast<uint32_t>(node) >= graph->GetNodeCount()) return;
  dir = direction;
  RailNormalise(dir);
  pos = graph->GetNodes()[node].Position() - dir * (params.bogie_distance * 0.5f);
  track.front = pos + dir * (params.bogie_distance * 0.5f);
  track.rear = pos - dir * (params.bogie_distance * 0.5f);
  track.last_node_dir = S_vector(0, 0, 0);
  track.trail.clear();
  track.plan.clear();
  drive.speed = 0.0f;
  drive.target_speed = params.max_speed;
  drive.state_timer = 10000;
  drive.stop_request = 0;
  drive.light_phase = nullptr;
  drive.resume_state = kRailDriving;
  cars.push_velocity = S_vector(0, 0, 0);
  std::fill(cars.pos_delta.begin(), cars.pos_delta.end(), S_vector(0, 0, 0));
  std::fill(cars.dir_delta.begin(), cars.dir_delta.end(), S_vector(0, 0, 0));
  SetDriveState(kRailDriving);
  StartRoute(node);
}

void C_railway::JoinLine() {
  Y3D_scene* scene = PresenceScene();
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  const bool far =
      camera && (camera->GetWorldPos() - track.front).LengthSquared() >= kRailFarDistanceSq;
  // Ticked from the first list, where the manager puts it: no mode change
  // for the mission to carry out.
  mode = kModeActive;
  if (!far && !IsNear()) ComeNear();
  if (far && IsNear()) GoFar();
  drive.presence = far ? 3 : 0;
  if (IsNear())
    PlaceNear();
  else
    PlaceFar();
  train_ahead = nullptr;
  if (std::find(g_all_trains.begin(), g_all_trains.end(), this) == g_all_trains.end())
    g_all_trains.push_back(this);
}

void C_railway::LeaveLine() {
  WithdrawUseAreas();
  doors.Close();
  if (drive.presence != 3) GoFar();
  drive.presence = 3;
  track.trail.clear();
  track.plan.clear();
  drive.speed = 0.0f;
  drive.state = kRailDriving;
  rider_uses = 0;
  train_ahead = nullptr;
  std::erase(g_all_trains, this);
  for (C_railway* t : g_all_trains) t->ForgetTrain(this);
  // Idle: the city's people take no notice of a train that is not there. It
  // is in no tick list, so the mission has no mode change to carry out.
  mode = kModeIdle;
}
