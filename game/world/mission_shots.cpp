// Shots and bullet flight: FireShot resolves each bullet against the static
// geometry at once and queues it; UpdateShots moves the queued bullets at
// 300 m/s, finds the moving objects on the way, hits them and ends each bullet
// with its hole, mark, effect and sound.
#include <cmath>
#include <cstring>
#include <vector>

#include "game/city/pedestrians.h"
#include "game/framework/actor.h"
#include "game/framework/item_tables.h"
#include "game/framework/kstring.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/objects/glass.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"

namespace {

// A skip list longer than this means the collision world does not skip what
// it is told to; the bullet then ends rather than asking again for ever.
constexpr size_t kMaxSkipped = 64;

// Sound ids of bullet impacts on people and cars.
constexpr int32_t kSoundHitPerson = 25;
constexpr int32_t kSoundHitCar = 26;

// Holes are known by their frame name alone, compared without regard to case.
bool IsBulletHole(const Y3D_frame* frame) {
  return frame && EqualNoCase(frame->GetName(), kBulletHoleName);
}

// Whether the static element carries its engine frame in its second field.
bool ShotCarriesFrame(const S_coll_element* element) {
  return element && (element->flags & 0xC0) != 0;
}

// The impact sound of a material row, -1 for a number the table lacks.
int32_t MaterialSound(int32_t material) {
  C_def_record row = MaterialRow(material);
  return row.Valid() ? row.S32(material_field::kImpactSound) : -1;
}

}  // namespace

// Full damage up to a third of the range, then a straight fall to nothing near 99% of it. With
// damage 60 and range 100, a distance of 30 gives 60, 66 gives 60 * (1 - 33 / 66) = 30, and 100
// gives 0.
float ShotDamageAt(float damage, float distance, float range) {
  if (distance > range) return 0.0f;
  if (3.0f * distance <= range) return damage;
  // At the range itself the factor would be 1 - 0.67 / 0.66, below nothing.
  const float factor = 1.0f - (distance - 0.33f * range) / (0.66f * range);
  return factor > 0.0f ? damage * factor : 0.0f;
}

// The request's segment gives both the direction and the reach of the shot. Static geometry is
// resolved here, once per bullet; moving objects are left to UpdateShots, since they may have
// moved by the time the bullet arrives.
bool C_mission::FireShot(S_shot_request request) {
  const S_game_options& options = MissionOptions(this);
  Y3D_scene* scene = MissionScene(this);
  const float length = request.segment.Length();
  const S_vector d = Unit(request.segment);

  // The whistle of a bullet passing close by the camera.
  if (options.detail_level2 == 2 && scene && scene->GetCamera()) {
    const S_vector c = scene->GetCamera()->GetWorldPos();
    // t is how far along the shot the camera lies, and p is the point of the line nearest to it.
    // The test wants t above 12, which also rules out shots heading away, and a miss distance
    // under 10.
    const float t = c.Dot(d) - request.origin.Dot(d);
    const S_vector p = request.origin + d * t;
    if (t > 12.0f && (p - c).LengthSquared() < 100.0f) {
      for (size_t i = whiz_sounds.size(); i-- > 0;) {
        S_whiz_sound& whiz = whiz_sounds[i];
        if (!whiz.sound || whiz.ms >= 0 || whiz.sound->IsPlaying(0)) continue;
        // At 300 m/s a metre takes 3.3333 ms, so a bullet passing 30 m down the line gets a delay
        // of 100 ms.
        whiz.ms = static_cast<int32_t>(std::lround(t * 3.3333f));
        SetFramePos(whiz.sound, p);
        whiz.sound->Update();
        whiz.sound->LinkTo(nullptr, 0);
        scene->SetFrameSector(whiz.sound, whiz.sound->GetWorldPos());
      }
    }
  }

  // The segment is cut at the first static hit, but the range keeps the full length, so the damage
  // falls off by the reach of the shot and not by the distance to the wall. With length 100 and a
  // wall at 40, the segment is 40 long and ShotDamageAt still works with 100.
  auto queue = [&](const S_vector& segment, float damage) {
    S_flying_shot shot;
    shot.origin = request.origin;
    shot.range = length;
    shot.position = request.origin;
    shot.damage = damage;
    shot.shooter = request.shooter;
    S_vector point(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
    S_coll_element* element =
        combat->TestLineStatic(&request.origin, &segment, &point, &normal, 0x600000);
    shot.segment = element ? point - request.origin : segment;
    if (element) {
      shot.static_hit = 1;
      shot.static_element = element;
      shot.hit_point = point;
      shot.hit_normal = normal;
      shot.material = static_cast<uint8_t>(element->Material());
      shot.impact_sound = MaterialSound(shot.material);
      if ((shot.material == kMaterialChandelier || shot.material == kMaterialGlass) &&
          ShotCarriesFrame(element))
        shot.breakable_frame = element->frame;
    }
    shots_in_flight.push_back(shot);
  };

  if (request.pellets < 2) {
    queue(request.segment, request.damage);
  } else {
    // The damage is shared out: 8 pellets of a shot worth 40 carry 5 each. A count below 2, zero
    // included, fires one bullet with all of it.
    const int32_t n = request.pellets;
    const float damage = request.damage / static_cast<float>(n);
    // a is perpendicular to d; the spread shrinks for steep shots.
    S_vector a(-d.y * (d.x + d.z), d.x * d.x + d.z * d.z, d.y * (d.x - d.z));
    S_vector b = a.Cross(d);
    // The spread is 5% of the length along each axis: a level shot of length 100 scatters its
    // pellets up to 5 units either way at the far end. Straight up or down, a and b are zero and
    // the pellets share one line.
    a *= 0.05f * length;
    b *= 0.05f * length;
    for (int32_t k = 0; k < n; ++k) {
      const float r1 = RandomFloat() * 2.0f - 1.0f;
      const float r2 = RandomFloat() * 2.0f - 1.0f;
      queue(d * length + a * r2 + b * r1, damage);
    }
  }

  if (request.muzzle_effect >= 1 && options.detail_level3 >= 1) {
    const S_vector zero(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f);
    combat->Emit(static_cast<uint32_t>(request.muzzle_effect), &zero, &forward, 0,
                 request.muzzle_frame);
  }
  // Noise and panic belong to the shot as a whole, so they are raised once whatever the number of
  // pellets.
  noise.Add(request.origin, 50.0f, 1.0f, kNoiseShot, request.shooter);
  PedestriansFleeFrom(&request.origin);
  return true;
}

// Each bullet is moved one step and the step is tested against the moving objects. It then either
// stays queued for the next tick or ends, and an ended bullet leaves its marks and sound and is
// taken out of the queue.
void C_mission::UpdateShots(int32_t dt) {
  if (shots_in_flight.empty()) return;
  const S_game_options& options = MissionOptions(this);
  Y3D_scene* scene = MissionScene(this);
  std::vector<S_coll_volume*> skipped;

  for (size_t i = 0; i < shots_in_flight.size();) {
    // A hit may fire shots of its own (the queue grows) or forget the
    // shooter (its entry changes): the shot is read by value, its shooter
    // from the queue whenever it is passed on.
    const S_flying_shot shot = shots_in_flight[i];
    auto shooter = [this, i] { return shots_in_flight[i].shooter; };
    const S_vector old = shot.position;
    const S_vector d = Unit(shot.segment);
    const float segment2 = shot.segment.LengthSquared();
    S_vector now = old + d * (static_cast<float>(dt) * kBulletSpeed);
    // The bullet is held at the end of its segment, so it cannot pass through the static hit found
    // by FireShot.
    if ((now - shot.origin).LengthSquared() > segment2) now = shot.origin + shot.segment;
    shots_in_flight[i].position = now;
    const S_vector step = now - old;
    // The added 1 absorbs rounding in the squared lengths. For a segment of 40, a position at
    // 39.99 gives about 1599.2 + 1 against 1600 and counts as arrived.
    const bool reached = (now - shot.origin).LengthSquared() + 1.0f > segment2;

    C_human* shooter_human = AsPlayerOrEnemy(shooter());
    skipped.clear();
    S_vector point(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
    C_actor* owner = nullptr;
    Y3D_frame* hit_frame = nullptr;
    bool object_hit = false;
    bool holes_allowed = false;
    bool met_hole = false;  // the ray met a bullet hole
    bool stays = false;
    float damage = shot.damage;

    for (;;) {
      // The list starts with the shooter's own body volumes, so that the bullet does not stop on
      // the person who fired it.
      if (skipped.empty() && shooter_human) skipped = shooter_human->body.volumes;
      if (!skipped.empty())
        combat->SetIgnoredFrames(skipped.data(), static_cast<uint32_t>(skipped.size()));
      S_coll_volume* hit = combat->TestLineObjects(&old, &step, &point, &normal, 1);
      // The ignore list is state held by the collision world; it is cleared here, before Hit or a
      // later test can run with it.
      combat->SetIgnoredFrame(nullptr);
      if (!hit && !reached) {
        stays = true;
        break;
      }
      // The distance is taken to the end of this step, not to the point of the hit.
      damage = ShotDamageAt(shot.damage, (now - shot.origin).Length(), shot.range);
      owner = hit ? hit->owner : nullptr;
      if (!owner || owner == shooter()) break;
      // A volume met again was not skipped: the bullet ends here.
      bool met_again = false;
      for (S_coll_volume* v : skipped) met_again = met_again || v == hit;
      if (met_again || skipped.size() >= kMaxSkipped) {
        owner = nullptr;
        break;
      }
      Y3D_frame* element_frame = hit->frame;
      const int32_t type = owner->type;
      bool result = false;
      if (C_human* target = AsPlayerOrEnemy(owner)) {
        if (reached && (now - point).LengthSquared() <= 1.0f) {
          owner = nullptr;
          break;
        }
        if (shooter_human && !C_human::CanHurt(shooter_human, target)) {
          owner = nullptr;
          break;
        }
        // The volume is only a first test. A limb of 0 means that the ray met the volume but
        // missed the body, so the volume is skipped and the search goes on behind it.
        const int32_t limb = combat->LimbHitTest(target, &old, &step, step.LengthSquared());
        if (limb != 0) {
          // The hit counts whatever the person makes of it.
          owner->Hit(kHitBullet, &d, &point, &normal, damage, shooter(), limb, nullptr);
          if (options.detail_level3 >= 1) combat->Emit(0, &point, &normal, 0, nullptr);
          result = true;
        }
      } else if (type == kActorCrowd || type == kActorGulls) {
        // These two get the whole step and its starting point in place of the direction and the
        // hit point.
        result = owner->Hit(kHitBullet, &step, &old, &point, damage, shooter(), 0, element_frame);
      } else if (type == kActorRailway || (type == kActorDetector && element_frame &&
                                           element_frame->GetType() == Y3DFRAME_DUMMY)) {
        result = owner->Hit(kHitBullet, &d, &point, &normal, damage, shooter(), 0, element_frame);
      } else {
        S_y3d_ray_hit ray;
        // Without a frame of its own the element has nothing to meet.
        if (scene && element_frame && scene->RayTest(old, step, element_frame, 0, &ray) &&
            ray.frame) {
          // The ray test against the engine frame replaces the collision world's point and normal,
          // so that a hole sits on the visible surface.
          point = old + Unit(step) * ray.distance;
          normal = ray.normal;
          hit_frame = ray.frame;
          met_hole = IsBulletHole(hit_frame);
          // A hole is linked below the object it marks, so its parent is the part really hit. No
          // second hole is put on top of it.
          if (met_hole && hit_frame->GetParent()) hit_frame = hit_frame->GetParent();
          result = owner->Hit(kHitBullet, &d, &point, &normal, damage, shooter(), 0, hit_frame);
          holes_allowed = result && type != kActorDog;
        }
      }
      if (!owner) break;
      if (result) {
        object_hit = true;
        break;
      }
      // The object did not take the hit, so the same step is tested again without this volume and
      // can reach what stands behind it.
      skipped.push_back(hit);
    }
    if (stays) {
      ++i;
      continue;
    }

    // The ending: what the bullet leaves behind.
    const bool marks_possible =
        !shot.breakable_frame && bullet_hole_pool[static_cast<size_t>(next_bullet_hole)];
    if (marks_possible && !object_hit && shot.static_hit) {
      C_def_record row = MaterialRow(shot.material);
      const int32_t kind = row.Valid() ? row.S32(material_field::kHoleKind) : -1;
      if (options.detail_level1 >= 1 && kind >= 0 && kind <= 9) {
        // The mark is lifted slightly off the surface so that the two do not lie in the same
        // plane.
        S_vector at = shot.hit_point + shot.hit_normal * 0.005f;
        S_vector facing = -shot.hit_normal;
        const float rotation = RandomFloat() * kMathTwoPi;
        const S_vector size(0.04f, 0.04f, 0.01f);
        Y3D_frame* on =
            ShotCarriesFrame(shot.static_element) ? shot.static_element->frame : nullptr;
        AddMark(&at, &facing, rotation, &size, 0.002f, kind, false, 1.0f, false, false, on);
      }
      const int32_t effect = row.Valid() ? row.S32(material_field::kImpactEffect) : -1;
      if (effect >= 0 && options.detail_level3 >= 1)
        combat->Emit(static_cast<uint32_t>(effect), &shot.hit_point, &shot.hit_normal, 0, nullptr);
    } else if (marks_possible && object_hit && holes_allowed && !met_hole &&
               options.detail_level1 >= 1 && !bullet_hole_templates.empty()) {
      // holes_allowed is set only where hit_frame is set too, so both the owner and the frame are
      // known here.
      const int32_t material = owner->GetMaterial(hit_frame);
      if (material >= 0) {
        int32_t kind = MaterialRow(material).S32(material_field::kHoleKind);
        if (kind < 0 || static_cast<size_t>(kind) >= bullet_hole_templates.size()) kind = 0;
        // The pool is used as a ring: when every slot has been used, the oldest hole is taken from
        // its object and placed anew. It is positioned under the primary sector first and then
        // linked to the hit frame, which makes it follow the object.
        Y3D_visual* hole = bullet_hole_pool[static_cast<size_t>(next_bullet_hole)];
        hole->LinkTo(nullptr, 0);
        hole->Duplicate(bullet_hole_templates[static_cast<size_t>(kind)]);
        if (scene) hole->LinkTo(scene->GetPrimarySector(), 0);
        SetFramePos(hole, point + normal * 0.02f);
        hole->SetDir(normal, 0.0f);
        hole->Update();
        hole->LinkTo(hit_frame, 1);
        next_bullet_hole = (next_bullet_hole + 1) % kBulletHolePoolSize;
      }
    }
    if (!object_hit) {
      S_coll_element* element = shot.static_element;
      if (element && (element->flags & kCollElementCityObject) &&
          !(element->flags & kCollElementDisabled)) {
        // The vertical part is made positive, so the object is thrown upward even by a shot from
        // above: a direction of (0.6, -0.8, 0) gives (6, 8, 0).
        const S_vector velocity(d.x * 10.0f, std::fabs(d.y) * 10.0f, d.z * 10.0f);
        KnockCityObject(element, shot.hit_point, velocity, shooter());
      }
      if (shot.breakable_frame && element && !(element->flags & kCollElementDisabled)) {
        if (shot.material == kMaterialChandelier) {
          // The flag makes the check above fail for later bullets, so one chandelier is not
          // dropped twice.
          element->flags |= kCollElementDisabled;
          loose_objects.Add(shot.breakable_frame, &d, "lustr1.wav", 1);
        } else if (shot.material == kMaterialGlass) {
          const S_vector push = Unit(step) * 5.0f;
          BreakGlassFrame(shot.breakable_frame, &old, &push, damage);
        }
      }
    }
    int32_t impact_sound = shot.impact_sound;
    if (object_hit) {
      // A moving object replaces the sound chosen for the wall behind it; -1 means silence.
      switch (owner->type) {
        case kActorPlayer:
        case kActorEnemy: impact_sound = kSoundHitPerson; break;
        case kActorCar: impact_sound = kSoundHitCar; break;
        case kActorCarPart:
        case kActorGlass:
        case kActorPhysObject:
        case kActorMassObject:
        case kActorDroppedItem: impact_sound = MaterialSound(owner->GetMaterial(hit_frame)); break;
        default: impact_sound = -1; break;
      }
    }
    if (impact_sound >= 0) {
      for (Y3D_sound* sound : sound_pool) {
        if (!sound || sound->IsPlaying(0)) continue;
        if (combat->ConstructSound(sound, impact_sound)) {
          SetFramePos(sound, now);
          if (scene) scene->SetFrameSector(sound, sound->GetWorldPos());
          sound->Update();
          sound->Play(1, 1);
        }
        // One idle sound is tried and no more, even when it cannot be constructed. With all of
        // them busy the impact is silent.
        break;
      }
    }
    // The last bullet takes this slot and i stays put, so that bullet is handled next, in the same
    // tick. It may be one that was queued during the hit.
    shots_in_flight[i] = shots_in_flight.back();
    shots_in_flight.pop_back();
  }
}

// Works on the bullet holes: those hanging below the frame are unlinked but stay in the pool,
// ready to be used again.
void C_mission::StopLinkedSounds(Y3D_frame* frame) {
  if (!frame) return;
  for (Y3D_visual* hole : bullet_hole_pool)
    if (hole && hole != frame && IsFrameBelow(hole->GetParent(), frame)) hole->LinkTo(nullptr, 0);
}
