// The crowd's contacts and hits, handed to the pedestrian they met.
// Least form until the crowd is built: it is no obstacle to sweeps and
// offers no outline to path planning.
#include "game/city/crowd.h"

#include <cfloat>
#include <cmath>

#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/human/body_limbs.h"
#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "game/world/combat_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

C_mission* CrowdMission() { return g_game ? g_game->GetMission() : nullptr; }

// The walking pedestrian whose body holds the contact point.
C_pedestrian* CrowdPedestrianAt(const S_vector& point) {
  C_pedestrian* best = nullptr;
  float best_d = 4.0f;  // within 2 m of the body's middle
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    if (!p->active || !p->model) continue;
    const float d = (p->pos + S_vector(0, 0.9f, 0) - point).LengthSquared();
    if (d < best_d) {
      best_d = d;
      best = p;
    }
  }
  return best;
}

bool CrowdPoliceRole(const C_pedestrian& p) {
  return p.role == kPedestrianPolice || p.role == kPedestrianPoliceB;
}

}  // namespace

C_crowd::C_crowd() { type = kActorCrowd; }
C_crowd::~C_crowd() = default;

bool C_crowd::OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                        const S_vector&, float, int32_t) {
  C_pedestrian* p = CrowdPedestrianAt(point);
  if (!p) return false;
  p->StopWaving();
  C_mission* m = CrowdMission();
  C_police_manager* police = m ? m->GetPoliceManager() : nullptr;
  C_car* car = AsCar(other);
  C_actor* driver = car ? car->GetSeatOccupant(0) : nullptr;
  if (police && CrowdPoliceRole(*p)) police->ReportPoliceAttacked(car ? driver : other);
  // Out of sight and 20 m off, a touched pedestrian just goes.
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (!p->in_camera_sector && camera &&
      !((camera->GetWorldPos() - p->model->GetWorldPos()).LengthSquared() < 400.0f)) {
    p->Despawn();
    return true;
  }
  const S_vector at = p->pos + S_vector(0, 1.0f, 0);
  const bool armed = p->role == kPedestrianArmed;
  p->React(5, vec, 5, other, vec.Length() * 4.2f);
  if (vec.LengthSquared() > 25.0f && m) m->PlaySoundId(at, 184, -1.0f, nullptr);
  // The record of an armed figure may be gone: it became an enemy.
  if (car && !armed && p->Health() <= 0.0f && police && police->IsActive() && driver)
    police->CountWitness(driver);
  return true;
}

bool C_crowd::Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                  float amount, C_actor* attacker, int32_t, Y3D_frame* hit_frame) {
  C_pedestrian* p = nullptr;
  for (Y3D_frame* f = hit_frame; f && !p; f = f->GetParent()) p = FindPedestrianByFrame(f);
  if (!p || !dir || !point) return false;
  p->StopWaving();
  S_vector direction = *dir;
  direction.Normalize();
  C_mission* m = CrowdMission();
  if (kind == 1) {
    // A knife or a bat from behind, outside a series of blows, kills.
    if (C_human* h = AsHuman(attacker); h && h->weapon.melee_combo == -1 && h->GetFrame()) {
      const uint16_t item = h->inventory.GetRightHandItem();
      const S_vector forward = p->model->GetWorldMatrix().GetRow(2);
      const S_vector facing = h->GetFrame()->GetWorldMatrix().GetRow(2);
      if ((item == 3 || item == 4) && forward.AngleTo(facing) < 1.2566371f &&
          forward.AngleTo(p->model->GetWorldPos() - h->GetFrame()->GetWorldPos()) < 0.9424779f)
        amount = p->Health() + 1.0f;
    }
    const bool police_role = CrowdPoliceRole(*p);
    p->React(1, direction, 5, attacker, amount);
    if (m && g_game->GetOptions().detail_level3 >= 1 && normal)
      m->combat->Emit(0, point, normal, 0, nullptr);
    if (m && police_role) m->GetPoliceManager()->ReportPoliceAttacked(attacker);
    return true;
  }
  S_body_limbs limbs;
  limbs.Build(p->model);
  const int32_t part = limbs.HitTest(point, dir, FLT_MAX);
  if (part == 0) return false;
  p->React(kind, direction, part, attacker, amount);
  return true;
}
