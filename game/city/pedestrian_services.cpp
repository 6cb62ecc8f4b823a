// What the rest of the game asks of the pedestrians: reactions to blasts,
// fire and danger, the police's use of police-type figures, lookups by
// model, new pedestrians from figures others hand over, getting on trains,
// and giving up a car that somebody else takes.
#include <cmath>
#include <numbers>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_visual.h"

namespace {

constexpr float kServicesPi = std::numbers::pi_v<float>;
// Of the flight broadcasts, this many are written to the log.
constexpr int32_t kLoggedFlights = 3;
// A recruited policeman's pistol.
constexpr uint16_t kPoliceItem = 8;
constexpr uint32_t kPoliceRounds = 6;
constexpr uint32_t kPoliceSpare = 30;
constexpr float kPoliceHuntRange = 200.0f;

C_mission* ServicesMission() { return g_game ? g_game->GetMission() : nullptr; }

int32_t g_ped_logged_flights = 0;
// Of the drivers who walk off from their cars, this many are written to the log.
constexpr int32_t kLoggedWalkOffs = 3;
int32_t g_ped_logged_walk_offs = 0;

bool PedPoliceRole(const C_pedestrian& p) {
  return p.role == kPedestrianPolice || p.role == kPedestrianPoliceB;
}

// A record that adopted a figure but found no way to walk: the figure stays
// where it stands, the record goes.
void DropAdoptedRecord(C_pedestrian* p) {
  Y3D_frame* figure = p->model;
  UnlinkFrameActor(figure);
  if (figure->GetType() == Y3DFRAME_MODEL)
    static_cast<Y3D_model*>(figure)->SetJointAnim("neck", nullptr);
  if (p->neck_anim) p->neck_anim->Release();
  p->neck_anim = nullptr;
  // The pointers are cleared so that deleting the record finds no figure to take down with it.
  p->model = nullptr;
  p->anim_record.frame = nullptr;
  // Gives back the reference that the callers add after AdoptModel. The caller's own reference
  // stays, so call this only after that AddRef.
  figure->Release();
  delete p;
}

}  // namespace

void PedestriansLookAtSuspect() {
  C_mission* m = ServicesMission();
  C_actor* player = m ? m->player : nullptr;
  if (!player || !player->GetFrame()) return;
  Y3D_frame* neck = player->GetFrame()->FindChildFrame("neck");
  const S_vector at = player->GetPos();
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active || !p->model || p->look_target) continue;
    // 625 is 25 metres squared, which saves a square root. Pedestrians that already look at
    // something keep their target.
    if ((p->pos - at).LengthSquared() < 625.0f) p->look_target = neck;
  }
}

// Replaces police-type pedestrians who can reach and see the suspect by armed enemies, and sends
// them on one hunt. With cone set the reach depends on the facing. The new enemies are added to
// list, which may already hold others; the hunt is made for the whole list, even when nobody was
// recruited here.
void RecruitPolicePedestrians(C_actor* suspect, int32_t kind, std::vector<C_actor*>& list,
                              bool vehicle_known, float r, bool cone) {
  C_mission* m = ServicesMission();
  if (!g_pedestrians_active || !m || !suspect || !suspect->GetFrame()) return;
  const S_vector target = suspect->GetFrame()->GetWorldPos();
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    // Despawn removes records without owner, so the list can shrink during the loop. Counting down
    // with this second check keeps the index inside it.
    if (i >= g_pedestrians.size()) continue;
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active || p->dead || p->reserved || !PedPoliceRole(*p) || !p->model) continue;
    const S_vector from = p->model->GetWorldPos();
    const S_vector d = target - from;
    const float t = d.Length();
    float reach = r;
    if (cone) {
      // Only what lies before its eyes: less the farther off the facing.
      S_vector forward = p->model->GetWorldMatrix().GetRow(2);
      forward.Normalize();
      const float a = d.AngleTo(forward);
      // With r = 60 the reach is 60 straight ahead, 35 at 60 degrees (0.5 x 50 + 10) and about 10
      // just short of 90 degrees; from there on it is 0.
      reach = a < kServicesPi * 0.5f ? std::cos(a) * (r - 10.0f) + 10.0f : 0.0f;
    }
    if (!(reach > t)) continue;
    if (t > 1.0f) {
      // The line starts 1.2 metres up and keeps the offset d, so it also ends 1.2 metres above the
      // suspect's position and does not scrape along the ground. Within a metre no line is tested.
      const S_vector eye = from + S_vector(0, 1.2f, 0);
      if (CollTestLineGrid(CollWorld(), &eye, &d, nullptr, nullptr, kCollNoObjects, 0x100000))
        continue;
    }
    Y3D_frame* copy = CopyPedestrianFigure(*p, true);
    if (!copy) continue;
    auto* enemy = new C_enemy;
    enemy->speech.voice = 10 + RandomInt(2);
    if (!enemy->SetFrame(copy)) {
      enemy->Release();
      // CopyPedestrianFigure moved the effect to the copy. It is taken off before the copy goes
      // and put back on the pedestrian, who stays in service.
      m->DetachFrameEffect(copy, 0);
      copy->LinkTo(nullptr);
      copy->Release();
      m->AttachFrameEffect(p->model, 0, p->gender == 1 ? 3 : 2, nullptr, nullptr);
      continue;
    }
    enemy->SetOwnsFrame(1);
    enemy->human_class = 4;
    enemy->params[kPedAiSetting2] = 0.9f;
    enemy->params[kPedAiSetting3] = 1.0f;
    enemy->params[kPedAiSetting4] = 0.6f;
    enemy->params[kPedAiSetting5] = 1.0f;
    m->AddActor(enemy);
    S_inventory_item gun;
    gun.item = kPoliceItem;
    gun.ammo = kPoliceRounds;
    gun.spare = kPoliceSpare;
    enemy->inventory.AddItem(gun, false);
    enemy->UpdateWeaponModel();
    list.push_back(enemy);
    // As with the armed passer-by, only a record with an owner outlives Despawn and may be linked.
    // The reservation is set before Despawn, and p must not be used after it.
    if (p->owner) enemy->pedestrian_link = p;
    p->reserved = 1;
    p->Despawn();
    m->GetPoliceManager()->AddDisposableActor(enemy);
  }
  if (!list.empty())
    m->hunts.CreateHunt(suspect, kind, list, vehicle_known, &kPoliceHuntRange);
}

void PedestriansReactToExplosion(const S_vector* point, float radius, float amount) {
  C_collision_world* world = CollWorld();
  // Written so that a NaN radius is refused along with 0 and below; the radius divides the
  // distance further down.
  if (!g_pedestrians_active || !point || !(radius > 0.0f)) return;
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    // React can turn an armed pedestrian into an enemy and delete its record, so the index is
    // checked again here.
    if (i >= g_pedestrians.size()) continue;
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active) continue;
    const S_vector v = p->pos - *point;
    if (v.LengthSquared() > radius * radius) continue;
    if (world && p->model && world->TestLineStatic(point, &v, nullptr, nullptr, 0)) {
      // Behind a wall: still hit when any part of the figure is in the open.
      bool open = false;
      for (Y3D_frame* child : p->model->Children()) {
        const S_vector to = child->GetWorldPos() - *point;
        if (!world->TestLineStatic(point, &to, nullptr, nullptr, 0)) {
          open = true;
          break;
        }
      }
      if (!open) continue;
    }
    S_vector dir = v;
    dir.Normalize();
    // The harm falls off evenly with distance: at 4 metres from a blast of radius 10 and amount
    // 100 it is 60. Type 2 makes React knock the figure down, or an armed one turn on its
    // attacker's side of the fight as an enemy.
    p->React(2, dir, 5, nullptr, std::max(0.0f, 1.0f - v.Length() / radius) * amount);
  }
}

void PedestriansReactToFire(const S_vector* point, float squared_radius, float amount) {
  if (!g_pedestrians_active || !point) return;
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    if (i >= g_pedestrians.size()) continue;
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active) continue;
    const S_vector v = p->pos - *point;
    // The caller passes the radius already squared, so 5 metres comes in as 25. Unlike a blast,
    // fire does the full amount anywhere inside and is not stopped by walls.
    if (v.LengthSquared() <= squared_radius) p->React(3, v, 5, nullptr, amount);
  }
}

C_pedestrian* FindPedestrianByFrame(const Y3D_frame* model) {
  if (!model) return nullptr;
  for (size_t i = g_pedestrians.size(); i-- > 0;)
    if (g_pedestrians[i]->model == model) return g_pedestrians[i];
  return nullptr;
}

void PedestriansFleeFrom(const S_vector* point) {
  if (!point) return;
  // Stored before the loop, because Flee reads it to decide who has to turn back.
  g_pedestrian_danger_point = *point;
  int32_t started = 0;
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    p->StopWaving();
    if (!p->active || p->dead) continue;
    const uint8_t was = p->fleeing;
    p->Flee();
    // Counts only those who begin to flee now, so an alarm among people already running adds
    // nothing to the log.
    if (!was && p->fleeing) ++started;
  }
  if (started > 0 && g_ped_logged_flights < kLoggedFlights) {
    ++g_ped_logged_flights;
    dbgPrintf("PedestriansFleeFrom: %d pedestrians run from the danger at (%.1f, %.1f, %.1f)",
              started, point->x, point->y, point->z);
  }
}

// Sets no danger point of its own: Flee judges the direction by the one last stored.
void PedestrianAtFrameFlee(Y3D_frame* model) {
  C_pedestrian* p = FindPedestrianByFrame(model);
  if (!p) return;
  p->StopWaving();
  if (p->active && !p->dead) p->Flee();
}

void PedestriansBoardTrain(C_railway* railway, const std::vector<S_door_point>& doors) {
  if (!railway || doors.empty()) return;
  for (size_t e = doors.size(); e-- > 0;) {
    const S_door_point& entry = doors[e];
    C_pedestrian* best = nullptr;
    // The search starts at 15 metres squared and narrows with each find, so the nearest candidate
    // wins and each door takes one passenger at most.
    float best_d = 225.0f;
    // The door's direction is turned round to point at the platform side. A candidate must stand
    // within 1.3 radians, about 74 degrees, of it, which leaves out people beside or behind the
    // door, and within 2 metres of its height.
    const S_vector out = -entry.dir;
    for (size_t i = g_pedestrians.size(); i-- > 0;) {
      C_pedestrian* p = g_pedestrians[i];
      if (!p->active || p->dead || p->fleeing || !p->owner || p->path_mode >= 0 || PedPoliceRole(*p) ||
          p->role == kPedestrianArmed || p->head_prop || !p->model)
        continue;
      const float d = (p->pos - entry.point).LengthSquared();
      if (!(d < best_d) || !(std::fabs(p->pos.y - entry.point.y) < 2.0f)) continue;
      if (!(out.AngleTo(p->pos - entry.point) < 1.3f)) continue;
      best_d = d;
      best = p;
    }
    if (!best) continue;
    if (best->base_visual) best->base_visual->SetOpacity(1.0f);
    C_mission* m = ServicesMission();
    if (m) m->DetachFrameEffect(best->model, 0);
    Y3D_frame* copy = Y3DNewFrame(Y3DFRAME_MODEL);
    // The effect has already been taken off the original, so a failed copy must give it back
    // before the next door is tried.
    if (!copy || copy->Duplicate(best->model) < 0) {
      if (copy) copy->Release();
      if (m) m->AttachFrameEffect(best->model, 0, best->gender == 1 ? 3 : 2, nullptr, nullptr);
      continue;
    }
    if (m) m->AttachFrameEffect(copy, 0, best->gender == 1 ? 3 : 2, nullptr, nullptr);
    SetFramePos(copy, best->model->GetPos());
    S_vector facing = best->model->GetWorldDir();
    facing.Normalize();
    copy->SetDir(facing, 0.0f);
    copy->LinkTo(best->model->GetParent(), 0);
    copy->Update();
    // The original leaves the street only once the railway has accepted the copy, so a refusal
    // loses nobody: the effect returns to the original and the copy is unlinked. The local
    // reference is released either way, so the railway has to hold its own.
    if (railway->BoardPedestrian(copy, entry.car, entry.entry)) {
      best->Despawn();
    } else {
      if (m) {
        m->DetachFrameEffect(copy, 0);
        m->AttachFrameEffect(best->model, 0, best->gender == 1 ? 3 : 2, nullptr, nullptr);
      }
      copy->LinkTo(nullptr);
    }
    copy->Release();
  }
}

void SpawnPedestrianAtFrame(Y3D_frame* frame, int32_t look_ahead) {
  if (!frame) return;
  auto* p = new C_pedestrian;
  // A failed adoption ends before the reference is added, so here the record is deleted without
  // releasing the frame. After AddRef, DropAdoptedRecord has to do the undoing.
  if (!p->AdoptModel(frame)) {
    delete p;
    return;
  }
  frame->AddRef();  // the record's own reference, released with the record
  if (!p->SpawnAtFrame(true, look_ahead != 0)) DropAdoptedRecord(p);
}

// Makes a pedestrian of a driver's figure and sends it round the car by way of two points. On
// failure the caller still holds its own reference to the figure. The result is that of the first
// NextWaypoint, so false can also come back after the record was made.
bool SpawnPedestrianFromCar(Y3D_frame* figure, const S_vector& p1, const S_vector& p2) {
  if (!figure) return false;
  SetFramePos(figure, figure->GetPos() + S_vector(0, 0.5f, 0));
  figure->Update();
  auto* p = new C_pedestrian;
  if (!p->AdoptModel(figure)) {
    delete p;
    return false;
  }
  figure->AddRef();
  if (!p->SpawnAtFrame(true, false)) {
    DropAdoptedRecord(p);
    return false;
  }
  // The points go in backwards, p1 in slot 1 and p2 in slot 0, with path_mode 2. They are set
  // after SpawnAtFrame and before NextWaypoint, which needs them to choose where to walk.
  p->path_points[0] = p2;
  p->path_points[1] = p1;
  p->path_mode = 2;
  p->to_node_after_path = 0;
  if (g_ped_logged_walk_offs < kLoggedWalkOffs) {
    ++g_ped_logged_walk_offs;
    dbgPrintf("SpawnPedestrianFromCar: the driver walks off round the car from (%.1f, %.1f, %.1f)",
              p->pos.x, p->pos.y, p->pos.z);
  }
  return p->NextWaypoint();
}

// Sends away the pedestrians who were waiting for or walking to this car, after somebody else has
// taken it. Each is matched by its awaited_car pointer and keeps walking as an ordinary
// pedestrian.
void ReleaseCarBoarders(C_car* car) {
  if (!car) return;
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active || p->dead || p->awaited_car != car) continue;
    // Back round the car the way it came.
    if (p->path_mode == 0) {
      // The route back depends on how far it had come. In mode 0 slot 2 is copied to slot 0 and
      // the mode set to 2; in mode 1 only slot 0 changes; in other modes the mode drops to 0.
      p->path_points[0] = p->path_points[2];
      p->path_mode = 2;
    } else if (p->path_mode == 1) {
      p->path_points[0] = p->path_points[2];
    } else {
      p->path_mode = 0;
    }
    // Cleared before NextWaypoint, so the next step is chosen without the car.
    p->awaited_car = nullptr;
    p->NextWaypoint();
  }
}
