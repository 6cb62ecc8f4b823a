// A person's movement step: the per-frame dispatcher on move_state, the
// ground probe, gravity, the body slide through the collision world,
// landing and the start of a fall, and the choice of a death animation.
#include <cmath>

#include "game/ai/enemy.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/effects.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/sound_table.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "platform/debug_print.h"
#include "platform/y3d.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

constexpr float kMoveGravity = 9.81f;
constexpr float kMoveHalfPi = 1.5707964f;
// Compared with squared lengths, so it stands for a length of 1e-8.
constexpr float kMoveTiny = 1e-16f;
// Material numbers of the ground: death on touch, and the mission's trap.
constexpr uint32_t kMoveDeadlyMaterial = 31;
constexpr uint32_t kMoveTrapMaterial = 40;
// Sounds of the deadly ground (heard within 30 m of the camera) and of the
// end of a timed use action.
constexpr int32_t kMoveDeadlySound = 236;
constexpr float kMoveDeadlySoundRange = 30.0f;
constexpr int32_t kMoveUseDoneSound = 135;
// Skip flags of the ground probe and the body test; object masks of the
// living body (corpse parts are walked through) and of a corpse (no volumes).
constexpr uint32_t kMoveGroundSkip = 0x800000;
// The same bit as kMoveGroundSkip plus 0x80000: bodies other than the mission player's skip one
// more class of geometry.
constexpr uint32_t kMoveOthersSkip = 0x880000;
constexpr uint32_t kMoveLivingMask = 0x80002;
constexpr uint32_t kMoveCorpseMask = 0xffffffffu;

bool MoveCityRunning() { return g_game && g_game->city_cache.IsEnabled(); }

// The material of a hit: a volume has none.
uint32_t MoveHitMaterial(const void* hit) {
  // Null and volumes both give 0, which matches neither special ground material, so callers need
  // not check the hit first.
  return hit && !CollHitIsVolume(hit) ? static_cast<const S_coll_element*>(hit)->Material() : 0;
}

// Effects, sounds and drops go by the options: 0 off, higher levels more.
int32_t MoveEffectLevel() { return g_game ? g_game->GetOptions().detail_level3 : 0; }
int32_t MoveSoundLevel() { return g_game ? g_game->GetOptions().detail_level2 : 0; }

void MoveEmit(uint32_t effect, const S_vector& at, const S_vector& dir) {
  if (g_game && g_game->GetEffects()) g_game->GetEffects()->Emit(effect, &at, &dir, 0, nullptr);
}

}  // namespace

// Touching ground of material 31 kills, once.
void C_human::OnDeadlyGround(bool hud) {
  // The flag set further down makes every later call return here, so the camera change, effect and
  // sound happen once. Health drops to zero, but alive is not touched.
  if (move.deadly_ground) return;
  C_mission* mission = HumanMission();
  const bool player = mission && mission->GetPlayer() == this;
  if (player) mission->GetCamera()->SetMode(6, true);
  if (MoveEffectLevel() > 0) MoveEmit(37, pos, S_vector(0.0f, 0.0f, 1.0f));
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (mission && camera && MoveSoundLevel() > 0) {
    const S_vector at = frame ? frame->GetWorldPos() : pos;
    // Squared distances are compared, 900 for the 30 m range, which spares a square root.
    if ((camera->GetWorldPos() - at).LengthSquared() <=
        kMoveDeadlySoundRange * kMoveDeadlySoundRange)
      mission->PlaySoundId(at, kMoveDeadlySound, 0.6f);
  }
  move.deadly_ground = 1;
  live[1] = 0.0f;
  // MoveStep passes true for ground found by its probe and false for ground the body slid into.
  if (player && hud) g_hud.SetHealth(0);
}

void C_human::SetModelActive(bool on) {
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return;
  Y3D_model* m = static_cast<Y3D_model*>(frame);
  m->SetTimeFactor(on ? 1.0f : 0.0f);
  m->Tick(1);
}

const void* C_human::ContactElement() const {
  const C_collision_world* world = HumanCollisionWorld();
  // contact_element is a bare pointer into the collision tree. MoveStep stores the tree's serial
  // beside it, and a different serial means the pointer may no longer be valid, so no contact is
  // reported.
  if (world && world->TreeSerial() != move.contact_tree) return nullptr;
  return move.contact_element;
}

// The ignores stay set on the shared world until replaced. A caller must follow its query with
// SetIgnoredFrame(nullptr, nullptr), as the tests below do, or the next query would look straight
// through this person.
void C_human::ApplyCollisionIgnores() {
  C_collision_world* world = HumanCollisionWorld();
  if (!world) return;
  body.ignore_list.clear();
  for (size_t i = body.volumes.size(); i-- > 0;) body.ignore_list.push_back(body.volumes[i]);
  // Others' volumes the person may pass through (an AI person's bump list).
  for (size_t i = body.extra_ignores.size(); i-- > 0;)
    body.ignore_list.push_back(body.extra_ignores[i]);
  world->SetIgnoredFrames(body.ignore_list.data(), static_cast<uint32_t>(body.ignore_list.size()),
                          nullptr);
}

void* C_human::TestBody(const S_vector& from, const S_vector& motion, S_vector* out_pos,
                        S_vector* out_hit) {
  C_collision_world* world = HumanCollisionWorld();
  // The placement puts the frame at the position each frame, so the body
  // starts where the caller says.
  const S_vector& feet = from;
  S_coll_body b;
  // The lowest sphere has its centre 0.405 m up with a radius of 0.4, so it starts 5 mm clear of
  // the ground instead of touching it.
  b.radii[0] = 0.4f;
  b.centres[0] = feet + S_vector(0.0f, 0.405f, 0.0f);
  if (alive) {
    b.radii[1] = 0.25f;
    b.radii[2] = 0.35f;
    // Standing, the centres lie 0.405, 0.955 and 1.405 m above the feet and the top sphere ends at
    // 1.755. Crouched, the third centre drops to 1.005 and the top to 1.355, which lets the person
    // pass under lower ceilings.
    b.centres[1] = b.centres[0] + S_vector(0.0f, move.crouched ? 0.3f : 0.55f, 0.0f);
    b.centres[2] = b.centres[0] + S_vector(0.0f, move.crouched ? 0.6f : 1.0f, 0.0f);
  } else {
    S_vector forward = dir;
    if (frame) forward = frame->GetWorldMatrix().GetRow(2);
    forward.Normalize();
    // A corpse is three equal spheres in a row along the frame's forward axis, reaching 0.9 m to
    // either side of the middle, so it slides as a lying body.
    b.radii[1] = b.radii[2] = 0.4f;
    b.centres[1] = b.centres[0] + forward * 0.5f;
    b.centres[2] = b.centres[0] - forward * 0.5f;
  }
  // The extra 15 mm downwards exceeds the 5 mm clearance, so even a level motion meets the floor
  // and counts as supported by it.
  b.body_motion = motion - S_vector(0.0f, 0.015f, 0.0f);
  b.skip_flags = IsMissionPlayer(this) ? kMoveGroundSkip : kMoveOthersSkip;
  b.object_mask = alive ? kMoveLivingMask : kMoveCorpseMask;
  void* hit = nullptr;
  if (world) {
    ApplyCollisionIgnores();
    hit = world->TestHumanBody(b);
    world->SetIgnoredFrame(nullptr, nullptr);
  }
  // After a hit the centre is lowered by the sphere's radius to give the position of the feet.
  // Without one the caller's motion is applied as asked, leaving out the extra 15 mm.
  if (out_pos) *out_pos = hit ? b.final_centre - S_vector(0.0f, 0.4f, 0.0f) : from + motion;
  // Written only on a hit; callers must look at the returned pointer before they read it.
  if (out_hit && hit) *out_hit = b.contact_point;
  return hit;
}

void* C_human::TestBodyOnVehicle(const S_vector& from, const S_vector& motion, S_vector* out_pos,
                                 S_vector* out_hit) {
  C_collision_world* world = HumanCollisionWorld();
  std::vector<S_coll_volume*>* parts = nullptr;
  // Only a person with seat -1 on a car gets a list of volumes. In other cases nothing is tested
  // and the motion counts as free.
  if (car.vehicle && car.vehicle->GetType() == kActorCar && car.seat == -1)
    parts = TruckRiderVolumes(car.vehicle);
  void* hit = nullptr;
  S_coll_body b;
  if (world && parts) {
    // The spheres start from the frame's own position, not from the caller's; from serves when
    // there is no frame and as the base of an unhindered result.
    const S_vector local = frame ? frame->GetPos() : from;
    const float lifts[3] = {0.4f, 1.15f, 1.4f};
    const float radii[3] = {0.4f, 0.35f, 0.35f};
    for (int i = 0; i < 3; ++i) {
      b.radii[i] = radii[i];
      b.centres[i] = local + S_vector(0.0f, lifts[i], 0.0f);
    }
    b.body_motion = motion - S_vector(0.0f, 0.015f, 0.0f);
    b.skip_flags = kCollNoStatic;
    b.object_mask = 2;
    ApplyCollisionIgnores();
    hit = world->TestHumanVolume(b, *parts);
    world->SetIgnoredFrame(nullptr, nullptr);
  }
  if (out_pos) *out_pos = hit ? b.final_centre - S_vector(0.0f, 0.4f, 0.0f) : from + motion;
  if (out_hit && hit) *out_hit = b.contact_point;
  return hit;
}

int32_t C_human::PickDeathAnim(int32_t part, bool crouched, const S_vector& facing,
                               const S_vector& hit_dir) {
  // Front means that the facing and the hit direction are less than 90 degrees apart.
  const bool front = facing.AngleTo(hit_dir) < kMoveHalfPi;
  if (!crouched) {
    // The two groups start three apart, so RandomInt(3) picks from 131 to 133 or from 134 to 136.
    // Part 6 has its own set: 139 half the time, otherwise 137 or 138.
    if (part != 6) return (front ? 131 : 134) + RandomInt(3);
    return RandomInt(2) != 0 ? 139 : (front ? 137 : 138);
  }
  if (part != 6) return (front ? 140 : 142) + RandomInt(2);
  return RandomInt(2) != 0 ? 146 : (front ? 144 : 145);
}

void C_human::UpdateMovement(int32_t dt_ms) {
  const bool overlay_busy = anim.anim_player.overlay_on && anim.anim_player.overlay_ramping;
  switch (move.move_state) {
    case kMoveStanding:
      // A person at rest on firm ground leaves here without any collision work. One marked
      // airborne gets a small fall speed and runs on through the cases below into a full step.
      if (move.fall_speed <= 1e-8f) {
        if (!move.airborne) return;
        move.fall_speed = 0.05f;
      }
      [[fallthrough]];
    case kMoveFalling:
      // The player who has dropped below -30 in the city is given 60, which passes the limit of 50
      // just below, so the fall kills at once instead of going on.
      if (IsMissionPlayer(this) && MoveCityRunning() && move.fall_speed > 10.0f && frame &&
          frame->GetWorldPos().y < -30.0f)
        move.fall_speed = 60.0f;
      // Starting from the 3.0 that MoveStep sets when nothing is underfoot, gravity takes about
      // 4.8 s to reach this speed. The alive test keeps the death from running twice.
      if (move.fall_speed > 50.0f && alive) {
        if (C_mission* m = HumanMission()) m->StopSpeechOf(this);
        live[1] = 0.0f;
        // Dead at once, so the tick does not report the death again.
        alive = 0;
        dead = 1;
        OnDeath();
        SetMode(kModeHeld);
      }
      [[fallthrough]];
    case kMoveWalking: {
      if (weapon.melee_active && !overlay_busy) weapon.melee_active = 0;
      MoveStep(dt_ms);
      move.sample_ms = static_cast<int16_t>(move.sample_ms + dt_ms);
      const int32_t every = type == kActorPlayer ? 100 : 500;
      if (move.sample_ms >= every) {
        // Compares the way really covered since the last sample with the way the present velocity
        // would have given.
        const float covered = (pos - move.sample_pos).Length();
        const float desired = move.velocity.Length() * static_cast<float>(move.sample_ms) * 0.001f;
        // Averaging with the old value smooths the ratio. A blocked person goes from 1 to 0.5 to
        // 0.25 in two samples, and below 0.3 MoveStep stops probing ahead. No wanted motion counts
        // as unhindered, which also avoids dividing by zero.
        move.move_ratio = desired < 1e-8f ? 1.0f : (covered / desired + move.move_ratio) * 0.5f;
        move.sample_pos = pos;
        move.sample_ms = 0;
      }
      return;
    }
    case kMoveTimed:
      move.timed_move_ms -= dt_ms;
      if (move.timed_move_ms < 1) {
        move.move_state = kMoveStanding;
        weapon.melee_active = 0;
        // Walking on or off a rail vehicle ends here.
        if (car.transfer == 3 || car.transfer == 4) FinishTransfer();
      }
      // This moves pos with no collision test, so last_velocity must be right when the state is
      // entered; the hard landing in MoveStep sets it to zero for that reason.
      if (move.last_velocity.LengthSquared() >= kMoveTiny)
        pos += move.last_velocity * (static_cast<float>(dt_ms) * 0.001f);
      return;
    case kMoveReaction:
      // The reaction is a small script of at most five entries: kind 0 waits, 1 plays an
      // animation, 2 leaves the person wounded and 3 ends it. An entry that has finished waiting
      // lets the next one run in the same call.
      while (move.reaction_index >= 0 && move.reaction_index < 5) {
        S_anim_step& step = move.reaction[move.reaction_index];
        if (step.kind == 0) {
          step.time_ms -= dt_ms;
          if (step.time_ms > 0) return;
        } else if (step.kind == 1) {
          anim.req_anim_state = step.anim_id;
          SetAnimState(0.0f, step.variant, static_cast<uint8_t>(step.flags & 1));
          // move_state is read after SetAnimState because starting the animation may have changed
          // it; under root motion the entry is not turned into a wait.
          if ((step.flags & 2) && move.move_state != kMoveRootMotion) {
            int32_t time = 0, length = 0;
            anim.anim_player.GetTime(&time, &length);
            // The entry is rewritten in place as a wait for the animation's length: with time_ms 0
            // and a length of 1200, the next calls count down 1200 ms.
            step.time_ms += length;
            step.kind = 0;
            return;
          }
          // The animation plays from this frame on: the next entry runs at the
          // next call, or once a motion that moves the body has ended.
          ++move.reaction_index;
          return;
        } else if (step.kind == 2) {
          move.move_state = kMoveWounded;
          anim.req_anim_state = body.death_variant + 149;
          // One time in four the wounded person lies for 2000 ms or more; otherwise the timer is
          // already spent and the next call goes straight on.
          move.timed_move_ms = RandomInt(4) != 0 ? 0 : 2000 + RandomInt(2000);
          return;
        } else if (step.kind == 3) {
          if (alive) {
            move.move_state = kMoveStanding;
            anim.req_anim_state = 1;
            SetAnimState(0.0f, 1, 0);
          } else {
            move.move_state = kMoveCorpse;
          }
          return;
        }
        ++move.reaction_index;
      }
      // Ran past the five entries: the sequence ends as kind 3 would.
      move.move_state = alive ? kMoveStanding : kMoveCorpse;
      return;
    case kMoveWounded:
      move.timed_move_ms -= dt_ms;
      if (move.timed_move_ms > 0) return;
      // Each repeat plays an animation and comes back to kMoveWounded through the kind 2 entry.
      // With 2 repeats the test passes twice; the third time it reads 0 and leaves -1, which is
      // why the other branch sets it back to 0.
      if (body.reaction_repeats-- != 0) {
        move.reaction[0] = S_anim_step{1, body.death_variant + 148, 0, 0, 3};
        move.reaction[1] = S_anim_step{2, 0, 0, 0, 0};
      } else {
        body.reaction_repeats = 0;
        OnDeath();
        move.move_state = kMoveCorpse;
        move.reaction[0] = S_anim_step{1, body.death_variant + 150, 0, 0, 3};
        // The kind 3 entry is what finally leaves the person in kMoveCorpse once the last
        // animation has played, provided alive is clear by then.
        move.reaction[1] = S_anim_step{3, 0, 0, 0, 0};
      }
      move.move_state = kMoveReaction;
      move.reaction_index = 0;
      SetAnimState(0.0f, 1, 0);
      return;
    case kMoveCorpse:
      body.corpse_timer -= dt_ms;
      if (body.corpse_timer > 0) return;
      SetMode(kModeHeld);
      // A corpse that bled leaves a drop under its back.
      if (body.corpse_blood && MoveEffectLevel() > 1 && frame) {
        C_mission* m = HumanMission();
        if (Y3D_frame* back = frame->FindChildFrame("back2", Y3DMASK_ANY); m && back)
          m->drops.Spawn(back->GetWorldPos() + S_vector(0.0f, 0.5f, 0.0f),
                         S_vector(0.0f, -1.0f, 0.01f), 0.5f, 7, 1);
      }
      return;
    case kMoveUseAction:
      move.timed_move_ms -= dt_ms;
      if (move.timed_move_ms <= 0) {
        move.move_state = kMoveStanding;
        g_input_mode &= ~0x1000u;
        if (C_mission* m = HumanMission()) {
          m->HoldSound(move.voice_sound, false, 0.001f);
          m->GetPoliceManager()->SetSuspectArmed(this, false, false);
          m->GetCamera()->SetLookFlag(false, false);
          // The sound of the finished action, a metre up, going with the person.
          if (frame) m->PlaySoundId(S_vector(0.0f, 1.0f, 0.0f), kMoveUseDoneSound, -1.0f, frame);
        }
        if (weapon.weapon_model) weapon.weapon_model->SetOn(true);
        if (weapon.weapon_model2) weapon.weapon_model2->SetOn(true);
        // A car broken into is open now.
        if (C_car* broken = AsCar(move.use_object)) broken->riders.locked = 0;
        // Cleared last, because the car check just above still reads it.
        move.use_object = nullptr;
      } else if (IsMissionPlayer(this)) {
        // The player's HUD shows how far the action has come.
        const float total = static_cast<float>(move.use_total);
        // With a total of 4000 ms and 1000 left this shows 0.75. A total of zero shows a full bar
        // instead of dividing by it.
        g_hud.SetActionProgress(total > 0.0f ? 1.0f - static_cast<float>(move.timed_move_ms) / total
                                             : 1.0f);
      }
      return;
    case kMoveJump:
      if (weapon.melee_active && !overlay_busy) weapon.melee_active = 0;
      MoveStep(dt_ms);
      return;
    case kMoveSeated: UpdateSeated(dt_ms); return;
    default: return;  // 0, 4 (root motion) and above 11
  }
}

void C_human::MoveStep(int32_t dt_ms) {
  const float s = static_cast<float>(dt_ms) * 0.001f;
  // The state at entry is kept because landing changes move.move_state midway. The later steps
  // must still judge by how the person arrived, or a landing could start a new fall.
  const int32_t mode = move.move_state;
  bool unsupported = true;
  bool ground = false;

  // 1. The displacement of this step.
  S_vector d = move.velocity * s;
  // Without a velocity of its own the body coasts on the last one, scaled by speed_blend.
  if (move.velocity.LengthSquared() < kMoveTiny) d = move.last_velocity * (move.speed_blend * s);

  C_collision_world* world = HumanCollisionWorld();
  const bool in_vehicle = car.vehicle != nullptr;
  // 2. Standing still on firm ground needs no probe.
  if (move.airborne || d.LengthSquared() >= kMoveTiny || mode == kMoveFalling) {
    ApplyCollisionIgnores();
    const S_vector down(0.0f, -1.5f, 0.0f);
    // The line starts 0.5 m above the feet and is 1.5 m long, so it finds ground down to 1 m below
    // them and also ground slightly higher, such as a step.
    S_vector from = pos + S_vector(0.0f, 0.5f, 0.0f);
    S_vector hit_point, hit_normal;
    void* hit = nullptr;
    if (in_vehicle) {
      std::vector<S_coll_volume*>* parts = nullptr;
      if (car.vehicle->GetType() == kActorCar && car.seat == -1)
        parts = TruckRiderVolumes(car.vehicle);
      if (world && parts)
        hit = world->TestLineList(*parts, &from, &down, &hit_point, &hit_normal, 0);
    } else if (world) {
      // Probe ahead of a free step; without a step (the normalisation would
      // turn it straight up) right under the feet.
      if (move.move_ratio >= 0.3f && d.LengthSquared() >= kMoveTiny) {
        // Looking 0.3 m ahead finds an edge before the feet are over it. A person held back, with
        // a ratio below 0.3, is probed in place, since the point ahead may lie beyond the
        // obstacle.
        S_vector ahead = d;
        ahead.Normalize();
        from += ahead * 0.3f;
      }
      world->querying_actor = this;
      hit = CollTestLineGrid(world, &from, &down, &hit_point, &hit_normal, kMoveLivingMask,
                             kMoveGroundSkip);
      world->querying_actor = nullptr;
      // A surface tilted by more than 1 rad, about 57 degrees, is a wall and not ground. The
      // vehicle branch has no such limit.
      if (hit && hit_normal.AngleTo(S_vector(0.0f, 1.0f, 0.0f)) > 1.0f) hit = nullptr;
    }
    if (world) world->SetIgnoredFrame(nullptr, nullptr);
    if (hit) {
      // 5. Ground under the feet.
      ground = true;
      const uint32_t material = MoveHitMaterial(hit);
      if (material == kMoveDeadlyMaterial) OnDeadlyGround(true);
      // Cleared here and set again by the body test in step 9, so a step too small to reach that
      // test leaves no old contact behind.
      move.contact_element = nullptr;
      move.ground_material = static_cast<int32_t>(material);
      move.ground_normal = hit_normal;
      // The player in the water: the mission fails.
      if (material == kMoveTrapMaterial && IsMissionPlayer(this)) {
        C_mission* m = HumanMission();
        m->failed_request = 1;
        m->SendStoredEventB();
        g_hud.SetHealth(0);
      }
      if (in_vehicle) {
        move.airborne = 0;
      } else {
        const bool moving_ground =
            CollHitIsVolume(hit) || (static_cast<S_coll_element*>(hit)->flags & 0x10000);
        // A volume or flagged element may move away, so standing on one counts as airborne. That
        // keeps UpdateMovement and the condition above from skipping the probe while the person
        // stands still.
        move.airborne = moving_ground ? 1 : 0;
      }
      // Supported while the feet are within 0.3 m of the ground.
      const float above = pos.y - hit_point.y;
      // Squaring makes the test work both ways: ground up to 0.3 m above or below the feet
      // supports the person.
      if (above * above < 0.09f) unsupported = false;
      // With a gap of more than 0.4 m any slower fall speed, also the negative one of a rising
      // jump, is raised to 3 so that the body drops to the ground quickly.
      if (above > 0.4f && move.fall_speed < 3.0f) move.fall_speed = 3.0f;
    } else {
      // 6. Nothing under the feet.
      move.airborne = 1;
      if (move.fall_speed < 3.0f) move.fall_speed = 3.0f;
    }
  }

  // 7. The step follows the ground plane.
  if (mode != kMoveJump && d.LengthSquared() >= kMoveTiny) {
    const S_vector& n = move.ground_normal;
    // The double cross product removes the part of d along the normal, and rescaling keeps the
    // speed. On a 45 degree descent a level 0.1 becomes 0.05 forward and 0.05 down, then about
    // 0.071 of each.
    S_vector along = n.Cross(d.Cross(n));
    const float length = along.Length();
    if (length > 0.0f) along = along * (d.Length() / length);
    d = along;
  }

  // 8. Gravity.
  move.fall_speed += s * kMoveGravity;
  d.y -= move.fall_speed * s;

  if (d.LengthSquared() < kMoveTiny) return;
  // 9. The body slides along d (at least 0.1 m while standing or falling).
  S_vector t = d;
  // A step of a few millimetres could miss the floor, so the test reaches 0.1 m. If that is free,
  // only the real step d is applied further down, not the longer one.
  if ((mode == kMoveStanding || mode == kMoveFalling) && d.Length() < 0.1f) {
    t.Normalize();
    t = t * 0.1f;
  }
  S_vector result, touched;
  void* hit = in_vehicle ? TestBodyOnVehicle(pos, t, &result, &touched)
                         : TestBody(pos, t, &result, &touched);
  move.contact_element = hit;
  // The serial must be stored together with the pointer, as ContactElement compares it before
  // handing the pointer out.
  if (world) move.contact_tree = world->TreeSerial();
  if (hit && MoveHitMaterial(hit) == kMoveDeadlyMaterial) {
    OnDeadlyGround(false);
    move.contact_element = nullptr;
  }

  if (!hit) {
    // 11. Free: the whole step.
    pos += d;
  } else {
    // 10. Landing, sliding and contacts.
    const float d_length = d.Length();
    // A falling body has landed when the probe saw ground, when the step was tiny, or when the
    // slide kept under a fifth of it: a 0.2 m step that moved less than 0.04 m. Otherwise it
    // brushed something and falls on.
    const bool landed = mode == kMoveFalling &&
                        (ground || d_length <= 0.01f || (result - pos).Length() < 0.2f * d_length);
    if (mode == kMoveFalling && landed) {
      move.move_state = kMoveStanding;
      if (move.fall_speed > 5.5f) {
        move.velocity = S_vector(0.0f, 0.0f, 0.0f);
        move.speed_blend = 0.0f;
        if (alive) {
          anim.req_anim_state = 1;
          SetAnimState(0.0f, 1, 0);
        }
        // A fall that began as a jump gets 10 m/s of allowance. An ordinary fall at 9 hurts for (9
        // - 2) * 10 = 70, while after a jump harm starts above 18, and 20 gives (20 - 12) * 10 =
        // 80.
        const float h = move.jump_fall ? 10.0f : 0.0f;
        if (move.fall_speed > h + 8.0f) {
          const S_vector at = pos;
          const S_vector along = dir;
          Hit(6, &along, &at, nullptr, (move.fall_speed - (h + 2.0f)) * 10.0f, nullptr, 5, nullptr);
        } else {
          anim.req_anim_state = 103;
          SetAnimState(0.0f, 1, 0);
          int32_t time = 0, length = 0;
          anim.anim_player.GetTime(&time, &length);
          if (length > 250) {
            // The landing holds the person until 250 ms before the animation's end: a length of
            // 900 gives 650 ms in kMoveTimed. Shorter animations do not hold at all.
            move.timed_move_ms = length - 250;
            move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
            move.speed_blend = 0.0f;
            move.move_state = kMoveTimed;
          }
        }
        // Dust and the thud of a landing.
        if (in_current_sector && MoveEffectLevel() > 1)
          MoveEmit(75, pos, S_vector(0.0f, 1.0f, 0.0f));
        if (sounds.step_sound && ConstructSound(&g_sound_table, sounds.step_sound, 192)) {
          if (!sounds.step_sound->IsOn()) sounds.step_sound->SetOn(true);
          static_cast<Y3D_sound*>(sounds.step_sound)->SetVolume(1.0f);
        }
        // This reads the speed of the impact, so it has to come before fall_speed is zeroed below.
        PlayLandingFeedback(move.fall_speed);
      } else if (alive) {
        anim.req_anim_state = 1;
        SetAnimState(0.0f, 1, 0);
      }
    }
    if (mode == kMoveStanding) {
      // A standing person takes only the height from the slide, so resting on a slope does not
      // make the body creep sideways.
      result.x = pos.x;
      result.z = pos.z;
    }
    // A fall that only grazed something keeps its speed and goes on accelerating; every other
    // contact ends the downward motion.
    if (!(mode == kMoveFalling && !landed)) move.fall_speed = 0.0f;
    pos = result;
    // Any contact ends a jump, without the landing animation or harm, which are reserved for the
    // falling state.
    if (move.move_state == kMoveJump) move.move_state = kMoveStanding;
    if (CollHitIsVolume(hit)) {
      S_coll_volume* v = static_cast<S_coll_volume*>(hit);
      C_actor* other = v->owner;
      const float impact = live[14];
      if (other && (other->GetType() == kActorCar || other->GetType() == kActorBridge)) {
        if (!car.vehicle) other->OnContact(this, touched, dir, -dir, impact, 0);
      } else if (other && (other->GetType() == kActorBottle || other->GetType() == 14)) {
        S_vector push = dir;
        push.Normalize();
        other->OnContact(this, touched, push * 10.0f, dir, impact, 0);
      } else if (C_enemy* enemy = AsEnemy(other); enemy && IsMissionPlayer(this)) {
        // The player walked into an AI person.
        enemy->OnEvent(this, kAiEventInTheWay);
      }
    }
  }

  // 12. The start of a fall.
  if (unsupported && !(mode == kMoveJump && move.fall_speed < 10.0f) &&
      !(move.fall_speed <= 2.0f) && mode != kMoveFalling) {
    // Remembered for the landing, where it raises the speed at which the fall begins to hurt.
    move.jump_fall = mode == kMoveJump ? 1 : 0;
    // Someone carrying a box or body keeps state 1 instead of the falling animation.
    anim.req_anim_state = carry.carried_box || carry.carried_body ? 1 : 102;
    SetAnimState(0.0f, 1, 0);
    move.move_state = kMoveFalling;
  }
}
