/*
 * Stands in as one actor for all pedestrians, passing what strikes the crowd on to the single
 * pedestrian concerned. Contacts pick the nearest pedestrian, and hits find theirs by the model
 * frame that was struck; both end in the pedestrian's own reaction, with attacks on police
 * reported to the police manager. Sweeps are tested against every standing pedestrian's predicted
 * movement, but only while a global switch is on. The pedestrians themselves live in a shared
 * global list, whose empty and inactive slots are skipped.
 */
#include "game/city/crowd.h"

#include <cfloat>
#include <cmath>

#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/human/body_limbs.h"
#include "game/human/human.h"
#include "game/world/combat_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Weapons whose blow from behind fells a pedestrian at once.
constexpr uint16_t kCrowdStealthWeaponA = 3;
constexpr uint16_t kCrowdStealthWeaponB = 4;
constexpr float kCrowdBehindFacing = 1.2566371f;  // 2π/5
constexpr float kCrowdBehindBearing = 0.9424779f;  // 3π/10
constexpr int32_t kCrowdContactType = 5;
constexpr int32_t kCrowdNoPart = 5;
constexpr float kCrowdContactStrength = 4.2f;
// A contact point farther than this from every pedestrian touched none.
constexpr float kCrowdContactReach2 = 4.0f;

C_mission* CrowdMission() { return g_game ? g_game->GetMission() : nullptr; }

float CrowdAngle(const S_vector& a, const S_vector& b) {
  const float la = a.Length(), lb = b.Length();
  // A zero vector has no direction and yields 0. The clamp below keeps rounding from pushing the
  // cosine past 1, where acos gives NaN.
  if (la <= 0.0f || lb <= 0.0f) return 0.0f;
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.Dot(b) / (la * lb))));
}

S_vector CrowdUnit(S_vector v) {
  v.Normalize();
  return v;
}

// The seat-0 occupant of a car, or null.
C_actor* CrowdDriverOf(C_actor* car_actor) {
  C_car* car = AsCar(car_actor);
  return car ? car->GetSeatOccupant(0) : nullptr;
}

// Must hold before an actor is cast to C_human, as Hit does with its attacker.
bool CrowdIsHuman(const C_actor* a) {
  return a && (a->type == kActorPlayer || a->type == kActorEnemy);
}

}  // namespace

C_crowd::C_crowd() { type = kActorCrowd; }
C_crowd::~C_crowd() = default;

void C_crowd::GameInit() {
  C_actor::GameInit();
  transient = 1;  // not saved with the game
}

// Height is ignored, and the search starts from the squared reach, so a pedestrian 2 units away or
// more is never chosen. With nobody in reach the contact is refused.
bool C_crowd::OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                        const S_vector&, float, int32_t) {
  C_pedestrian* touched = nullptr;
  float best = kCrowdContactReach2;
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    if (!p || !p->active || !p->model) continue;
    S_vector d = p->pos - point;
    d.y = 0.0f;
    if (d.LengthSquared() < best) {
      best = d.LengthSquared();
      touched = p;
    }
  }
  return ContactPedestrian(other, vec, touched);
}

bool C_crowd::ContactPedestrian(C_actor* other, const S_vector& velocity, C_pedestrian* p) {
  if (!p) return false;
  p->StopWaving();
  C_mission* mission = CrowdMission();
  C_police_manager* police = mission ? mission->GetPoliceManager() : nullptr;
  const bool by_car = other && other->type == kActorCar;
  if (police && p->PoliceType()) {
    // For a car the driver is blamed; an empty car leaves nobody to report. This comes before the
    // quiet removal below, so an attack out of sight is reported too.
    C_actor* culprit = by_car ? CrowdDriverOf(other) : other;
    if (culprit) police->ReportPoliceAttacked(culprit);
  }
  // Out of sight and away from the camera: off the street without a fuss.
  if (!p->in_camera_sector && p->camera_distance_sq >= kCrowdQuietRemoval2) {
    p->Despawn();
    return true;
  }
  // The strength grows with the speed of the contact: a velocity of 10 gives 42.
  p->React(kCrowdContactType, velocity, kCrowdNoPart, other,
           velocity.Length() * kCrowdContactStrength);
  if (velocity.LengthSquared() > kCrowdLoudContact2 && mission)
    mission->PlaySoundId(p->pos + S_vector(0.0f, 1.0f, 0.0f), kCrowdContactSound);
  // Health is read after React, so that a death caused by this very contact is counted.
  if (by_car && p->Health() <= 0.0f && police && police->IsActive())
    if (C_actor* driver = CrowdDriverOf(other)) police->CountWitness(driver);
  return true;
}

bool C_crowd::Hit(int32_t kind, const S_vector* dir, const S_vector* point,
                  const S_vector* normal, float amount, C_actor* attacker, int32_t,
                  Y3D_frame* hit_frame) {
  C_pedestrian* p = FindPedestrianByFrame(hit_frame);
  if (!p) return false;
  p->StopWaving();
  const S_vector direction = dir ? *dir : S_vector(0.0f, 0.0f, 0.0f);
  if (kind == kHitBlow) {
    if (CrowdIsHuman(attacker) && p->model && attacker->GetFrame()) {
      auto* human = static_cast<C_human*>(attacker);
      const uint16_t item = human->inventory.GetRightHandItem();
      const S_vector forward = p->model->GetWorldDir();
      const S_vector facing = attacker->GetFrame()->GetWorldDir();
      const S_vector bearing = p->model->GetWorldPos() - attacker->GetFrame()->GetWorldPos();
      // Both angles are taken from the pedestrian's forward direction: the attacker must face
      // within 72 degrees of it, and the line from attacker to pedestrian must lie within 54. One
      // point more than the remaining health makes the blow exceed it, so 60 becomes 61.
      if (human->weapon.melee_combo == -1 &&
          (item == kCrowdStealthWeaponA || item == kCrowdStealthWeaponB) &&
          CrowdAngle(forward, facing) < kCrowdBehindFacing &&
          CrowdAngle(forward, bearing) < kCrowdBehindBearing)
        amount = p->Health() + 1.0f;
    }
    p->React(kHitBlow, direction, kCrowdNoPart, attacker, amount);
    C_mission* mission = CrowdMission();
    if (mission && point && normal && mission->game && mission->game->GetOptions().detail_level3 >= 1)
      mission->combat->Emit(0, point, normal, 0, nullptr);
    if (mission && p->PoliceType() && attacker)
      mission->GetPoliceManager()->ReportPoliceAttacked(attacker);
    return true;
  }
  if (!point || !p->model) return false;
  S_body_limbs limbs;
  limbs.Build(p->model);
  // Unlike a blow, other hits must strike a limb; part 0 is a miss and leaves the pedestrian
  // alone.
  const int32_t part = limbs.HitTest(point, &direction, FLT_MAX);
  if (part == 0) return false;
  p->React(kind, direction, part, attacker, amount);
  return true;
}

uint8_t g_crowd_blocks_sweeps = 0;

// Treats sweeper and pedestrian as spheres and solves for the time their centres are one combined
// radius apart. With radius 1, distance 5 and a closing speed of 2, a = 4, b = -20 and c = 24 give
// t = 2. The earliest time wins, and no upper bound is applied, so the caller must compare it with
// its own step.
bool C_crowd::TestObstacle(C_actor*, float sx, float sy, float sz, float mx, float my, float mz,
                           float r, float* out_f, C_actor**) {
  if (!g_crowd_blocks_sweeps) return false;
  const S_vector s(sx, sy, sz), m(mx, my, mz);
  const float rho2 = (r + kCrowdBodyRadius) * (r + kCrowdBodyRadius);
  bool found = false;
  float best = 0.0f;
  for (const C_pedestrian* p : g_pedestrians) {
    if (!p || !p->active || !p->model || p->dead || p->lying) continue;
    S_vector own;
    // The pedestrian's own movement is estimated from its animation, since walking into the sweep
    // matters as much as being swept.
    if (p->anim_state == 5)
      own = CrowdUnit(p->dir) * 20.0f;
    else if (p->anim_state == kPedestrianAnimWalk)
      own = CrowdUnit(p->dir) * 7.0f;
    else if (!p->anim || !p->anim->IsBusy())
      own = CrowdUnit(p->dir) * 0.1f;
    else
      own = p->motion_offset;
    const S_vector rel = p->pos + S_vector(0.0f, 0.7f, 0.0f) - s;
    const S_vector v = own - m;
    float t;
    const float c = rel.LengthSquared() - rho2;
    // Already overlapping, so contact is immediate.
    if (c <= 0.0f) {
      t = 0.0f;
    } else {
      const float a = v.LengthSquared();
      // Apart and without relative movement they never meet, and the division below would be by
      // zero.
      if (a <= 0.0f) continue;
      const float b = 2.0f * rel.Dot(v);
      const float disc = b * b - 4.0f * a * c;
      if (disc < 0.0f) continue;
      t = (-b - std::sqrt(disc)) / (2.0f * a);
    }
    // Both roots have the same sign here, so a negative one means the two are moving apart.
    if (t < 0.0f) continue;
    if (!found || t < best) best = t;
    found = true;
  }
  if (found && out_f) *out_f = best;
  return found;
}

// Appends a diamond on the ground plane without clearing the list. The corners come in opposite
// pairs, not in order around the edge.
bool C_crowd::GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame* frame) {
  if (!frame) return false;
  const S_vector at = frame->GetWorldPos();
  out.emplace_back(at.x + kCrowdOutline, at.z);
  out.emplace_back(at.x - kCrowdOutline, at.z);
  out.emplace_back(at.x, at.z + kCrowdOutline);
  out.emplace_back(at.x, at.z - kCrowdOutline);
  return true;
}
