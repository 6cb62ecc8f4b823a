// A car's hits and contacts: the handlers the vehicle calls through its owner
// hooks. Built: the other bodies' contact terms, which bodies count as walls,
// the wheels' water and invisible walls, and the body damage, contact bytes,
// occupants' shares and last attacker of an impact, the body's glass, water
// and invisible walls, the other body's share, shattered glass falling off,
// broken parts torn off, shots finding their part (or the occupant) along
// their ray, whether a point lies ahead of the car, an impact's debris,
// sparks and report to the police, the splash into deep water, barriers
// that puncture the tyres crossing them, city objects knocked over, scrapes
// on dented parts, what the city hears of blows against traffic cars, and
// the model visuals racing colours and mission start resets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/city/barrier.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_car.h"
#include "game/framework/engine_handles.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/objects/box.h"
#include "game/objects/debris.h"
#include "game/objects/glass.h"
#include "game/objects/rigid_body.h"
#include "game/presentation/effects.h"
#include "game/presentation/game_camera.h"
#include "game/vehicle/car.h"
#include "game/vehicle/sphere_contact.h"
#include "game/vehicle/surface_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

namespace {

constexpr uint32_t kWaterSplashEffect = 37;
constexpr int32_t kWaterSplashSound = 236;

C_mission* ContactMission() { return g_game ? g_game->GetMission() : nullptr; }

// The police are after this car.
bool ContactPursued(const C_car& car, C_mission* mission) {
  return car.traffic.police_suspect && mission && mission->GetPoliceManager()->IsActive();
}

// The actor that owns a hit volume, or null (a static element, a volume
// without an actor).
C_actor* ContactActor(const S_coll_hit* element) {
  if (!CollHitIsVolume(element)) return nullptr;
  return static_cast<const S_coll_volume*>(element)->owner;
}

bool ContactIsHuman(int32_t type, bool with_pumper) {
  return type == kActorPlayer || type == kActorCrowd || type == kActorEnemy ||
         (with_pumper && type == kActorPumper);
}

bool GetContactBody(void*, const S_coll_hit* element, const S_vector& point, const S_vector& normal,
                    S_vector* offset, S_vector* velocity, float* mass, S_vector* inertia,
                    float* factor, uint8_t* push) {
  *offset = *velocity = *inertia = S_vector(0, 0, 0);
  C_actor* other = ContactActor(element);
  const auto answer = [&](float m, float f, uint8_t p) {
    *mass = m;
    *factor = f;
    *push = p;
    return true;
  };
  if (!other) return answer(800000.0f, -1.0f, 1);
  const int32_t type = other->GetType();
  if (ContactIsHuman(type, true)) return answer(80.0f, -1.0f, 0);
  switch (type) {
    case kActorCar: {
      const C_vehicle& v = AsCar(other)->vehicle;
      float m = 0.0f;
      v.GetContactTerms(point, normal, offset, velocity, &m, inertia);
      return answer(m, -1.2f, 1);
    }
    case kActorDoor:
    case kActorRailway:
    case kActorAirplane:
    case kActorElevatedTrain: return answer(800000.0f, -1.0f, 1);
    case kActorDog: return answer(30.0f, -1.0f, 0);
    case kActorCarPart:
    case kActorGlass:
    case kActorMassObject: {
      const C_rigid_body* body = AsRigidBody(other);
      float m = 0.0f;
      if (body) body->GetContactTerms(point, normal, offset, velocity, &m, inertia);
      // A body without mass has nothing to push against.
      if (!(m > 0.0f)) return false;
      return answer(m, type == kActorCarPart ? -1.1f : -1.3f, 0);
    }
    case kActorBox: {
      float m = 0.0f;
      static_cast<const C_box*>(other)->GetContactTerms(point, normal, offset, velocity, &m,
                                                        inertia);
      if (!(m > 0.0f)) return false;
      return answer(m, -1.3f, 0);
    }
    default: return false;
  }
}

// The other body takes its share of a two-body contact: people are shoved
// by the car's motion, everyone else by the impulse. A traffic car rammed
// tells the city who did it, and a pursued car's crash is the police's.
void ApplyContactImpulse(void* owner, const S_coll_hit* element, const S_vector& point,
                         const S_vector& impulse, const S_vector& normal, float mass) {
  auto* car = static_cast<C_car*>(owner);
  C_actor* other = ContactActor(element);
  C_mission* mission = ContactMission();
  const bool pursued = ContactPursued(*car, mission);
  float strength = 0.0f;
  if (other && ContactIsHuman(other->GetType(), true)) {
    other->OnContact(car, point, car->vehicle.motion.velocity, normal, mass,
                     static_cast<const S_coll_volume*>(element)->shape);
  } else if (other) {
    if (C_car* rammed = AsCar(other)) {
      if (pursued || car->drive.player_driving) {
        // The closing speed, as far as it runs along the normal.
        const S_vector& v = car->vehicle.motion.velocity;
        const float closing = (v - rammed->vehicle.motion.velocity).Length();
        strength = closing > 0.0f ? std::fabs(std::cos(v.AngleTo(normal))) * closing : 0.0f;
      }
      if (rammed->traffic.traffic_car && !car->seating.seats.empty()) {
        ReportPoliceCarHit(rammed, car->GetSeatOccupant(0), strength);
        ProvokeGangCar(rammed, car, strength);
      }
    }
    other->OnContact(car, point, impulse, normal, mass, 0);
  }
  if (pursued)
    mission->GetPoliceManager()->ReportCarCrash(
        car, element, strength < 0.0001f ? car->vehicle.motion.speed : strength);
}

// A body answered as a wall still hears of it: a person the car drives at,
// a train the car runs into.
void OnRigidContact(void* owner, const S_coll_hit* element, const S_vector& point,
                    const S_vector& velocity, const S_vector& normal) {
  auto* car = static_cast<C_car*>(owner);
  C_actor* other = ContactActor(element);
  if (!other) return;
  const S_vehicle_motion_state& m = car->vehicle.motion;
  const int32_t type = other->GetType();
  if (ContactIsHuman(type, false)) {
    if (m.speed >= 2.0f || std::fabs(m.axis_forward.Dot(normal)) > 0.7f) {
      S_vector away = -normal;
      away.Normalize();
      other->OnContact(car, point, away, normal, m.mass,
                       static_cast<const S_coll_volume*>(element)->shape);
    }
  } else if (type == kActorRailway) {
    S_vector train(0, 0, 0);
    other->GetVelocity(&train);
    const S_vector relative = velocity - train;
    other->OnContact(car, point, relative * std::cos(relative.AngleTo(normal)), normal, m.mass, 0);
  }
}

bool IsRigidContact(void* owner, const S_coll_hit* element, int32_t) {
  const auto* car = static_cast<C_car*>(owner);
  C_actor* other = ContactActor(element);
  if (!other) return false;
  const int32_t type = other->GetType();
  // People are walls to a slow car and bodies of 80 kg to a faster one.
  if (ContactIsHuman(type, false)) return car->vehicle.GetSpeed() < 4.0f;
  switch (type) {
    case kActorDoor:
    case kActorRailway:
    case kActorAirplane:
    case kActorElevatedTrain: return true;
    case kActorCar: return AsCar(other)->vehicle.IsFrozen();
    default: return false;
  }
}

// Debris and sparks where the car hit something: a burst for a blow against
// another body or a surface that sparks, else sparks scraped off along the
// point's motion.
void ImpactEffects(C_mission& mission, float h, const S_vector& point, const S_vector& pv,
                   const C_actor* other, const S_coll_hit* element) {
  const uint32_t material = element && !CollHitIsVolume(element)
                                ? static_cast<const S_coll_element*>(element)->Material()
                                : 0u;
  const float speed = pv.Length();
  if (other || GetSurface(static_cast<uint8_t>(material)).scrape_particle < 0) {
    const int32_t shards = h > 6.0f ? std::min(static_cast<int32_t>(std::floor(h)), 10) : 0;
    mission.debris.Spawn(&point, shards, 0.05f, 0.9f, 6.0f, nullptr);
    if (h > 5.0f) {
      S_debris_sparks sparks;
      sparks.count = std::min(static_cast<int32_t>(std::floor(h)), 15);
      sparks.origin = point;
      sparks.direction = S_vector(0.0f, 1.0f, 0.0f);
      sparks.direction_spread = 1.0f;
      sparks.origin_spread = 0.2f;
      sparks.speed[0] = 6.0f;
      sparks.speed[1] = 10.0f;
      sparks.life[0] = 0.085f;
      sparks.life[1] = 0.2f;
      mission.debris.SpawnSparks(sparks);
    }
  } else if (speed > 2.0f) {
    const float t = std::min(speed / 15.0f, 1.0f);
    S_debris_sparks sparks;
    sparks.count = std::min(static_cast<int32_t>(std::floor(7.0f * t)), 7);
    sparks.origin = point;
    sparks.base_velocity = &pv;
    S_vector d = -pv;
    d.Normalize();
    d.y += 0.5f;
    d.Normalize();
    sparks.direction = d;
    sparks.direction_spread = 1.0f;
    sparks.origin_spread = 0.2f;
    sparks.speed[0] = 4.0f * t + 2.0f;
    sparks.speed[1] = 4.0f * t + 5.0f;
    sparks.life[0] = (1.0f - t) * 0.1f + 0.085f;
    sparks.life[1] = sparks.life[0] + 0.075f;
    mission.debris.SpawnSparks(sparks);
  }
}

void OnImpact(void* owner, const S_vector& impulse, const S_vector&, const S_vector& point, float,
              const S_vector& point_velocity, C_actor* other, const S_coll_hit* element, int32_t) {
  auto* car = static_cast<C_car*>(owner);
  C_vehicle& v = car->vehicle;
  const S_vehicle_motion_state& m = v.motion;
  const float strength = impulse.Length();
  const float h = strength / m.mass;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (mission) ImpactEffects(*mission, h, point, point_velocity, other, element);

  // Mostly horizontal impulses mark the front or the rear.
  const float up_angle = impulse.AngleTo(S_vector(0, 1, 0));
  if (up_angle > 0.78f && up_angle < 2.355f) {
    const float forward_angle = impulse.AngleTo(m.axis_forward);
    uint8_t* bytes = car->contact.contact_bytes;
    if (forward_angle < 0.78f) {
      if (!other) bytes[1] = 1;
      bytes[3] = 1;
    } else if (forward_angle > 2.355f) {
      if (!other) bytes[0] = 1;
      bytes[2] = 1;
    }
  }

  // The occupants' share; a hard landing on the roof kills unprotected
  // occupants outright.
  float t = other ? (h - 4.0f) * 3.71f : (h - 8.3f) * 3.71f;
  const bool deadly_landing =
      !other && impulse.AngleTo(m.axis_up) > 2.7f && !v.params.occupant_protection;
  if (deadly_landing) t = std::fabs(t);
  if (t > 0.0f)
    for (S_car_seat& seat : car->seating.seats)
      if (seat.occupant) seat.pending_damage += deadly_landing ? seat.occupant->live[1] + 1.0f : t;

  // A suspect's crash is the police's business.
  if (ContactPursued(*car, mission)) {
    const float speed = point_velocity.Length();
    const float along = speed > 0.0f && strength > 0.0f
                            ? std::fabs(std::cos(point_velocity.AngleTo(impulse))) * speed
                            : 0.0f;
    mission->GetPoliceManager()->ReportCarCrash(car, element, along);
  }

  // The body, once per frame.
  S_car_body_damage& body = car->damage.body;
  if (strength > body.body_threshold) {
    body.body_health -=
        (strength - strength * body.body_armour * 0.01f) / body.body_divisor * body.body_max_health;
    if (body.body_health < 0.0f) body.body_health = 0.0f;
    body.hit_this_frame = 1;
  }
  if (other) car->damage.last_attacker = other;
  v.damage.damage_word &= ~kDamageMeshChanged;
}

// The context of a torn-off part is its throw impulse, or null.
bool CarPartBrokenHook(void* owner, int32_t part, const S_vector& base, void* impulse) {
  return static_cast<C_car*>(owner)->OnPartBroken(part, base,
                                                  static_cast<const S_vector*>(impulse));
}
bool CarWheelBrokenHook(void* owner, int32_t wheel, const S_vector& base, void*) {
  return static_cast<C_car*>(owner)->OnWheelBroken(wheel, base, nullptr);
}
// Shattered glass falls off as a loose object.
void OnGlassBroken(void* owner, int32_t part, const S_vector& dir, const char* sound) {
  const std::vector<S_deform_part>& parts = static_cast<C_car*>(owner)->vehicle.damage.deform_parts;
  C_mission* mission = ContactMission();
  if (!mission || part < 0 || static_cast<size_t>(part) >= parts.size()) return;
  mission->loose_objects.Add(parts[static_cast<size_t>(part)].frame, &dir,
                             sound ? sound : "lustr1.wav", 1);
}
// The player's car ran into water: the mission hears of it.
void CarWaterEvent(C_car& car) {
  C_mission* mission = ContactMission();
  C_human* driver = car.GetSeatOccupant(0);
  if (!mission || !driver || mission->GetPlayer() != driver || car.alt_update) return;
  mission->failed_request = 1;
  mission->SendStoredEventB();
}

// The car falls into deep water: a splash seen at the car and heard where
// the water was touched when the camera is near, and the occupants of any
// but a traffic car drown.
void CarSplash(C_car& car, const S_vector& point) {
  C_mission* mission = ContactMission();
  if (C_effects* effects = g_game ? g_game->GetEffects() : nullptr) {
    const S_vector at = car.vehicle.motion.position;
    const S_vector ahead(0.0f, 0.0f, 1.0f);
    effects->Emit(kWaterSplashEffect, &at, &ahead, 0, nullptr);
  }
  CarWaterEvent(car);
  if (mission && g_ysnd_driver) {
    Y3D_frame* camera = mission->GetCamera()->GetFrame();
    if (camera && (camera->GetWorldPos() - point).Length() < 30.0f)
      mission->PlaySoundId(point, kWaterSplashSound);
  }
  if (car.traffic.traffic_car) return;
  for (S_car_seat& seat : car.seating.seats)
    if (seat.occupant) seat.pending_damage = seat.occupant->live[1] + 1.0f;
}

// Every whole tyre whose contact point crossed the barrier's line in this
// step bursts; true when one did.
bool PunctureCrossingWheels(C_vehicle& v, const C_barrier& barrier) {
  bool any = false;
  for (size_t i = 0; i < v.wheels.size(); ++i) {
    S_vehicle_wheel* w = v.wheels[i];
    if (!w || (w->flags & (kWheelLost | kWheelPunctured))) continue;
    const S_vector back = w->contact_point - w->ground_velocity * v.motion.step_time;
    if (!barrier.TestLine(w->contact_point, back)) continue;
    w->flags |= kWheelPunctured;
    v.PlayTyreBurstSound(static_cast<int32_t>(i));
    any = true;
  }
  return any;
}

// What the body's contact with an element means for the car: breakable
// glass lets it through, water takes it in, an invisible wall pushes it back
// once per frame; other elements are kept.
const S_coll_hit* FilterPartContact(void* owner, const S_coll_hit* element, const S_vector& point,
                                    const S_vector& normal) {
  auto* car = static_cast<C_car*>(owner);
  C_vehicle& v = car->vehicle;
  S_vehicle_motion_state& m = v.motion;
  const bool volume = CollHitIsVolume(element);
  const uint32_t material = volume ? 0u : static_cast<const S_coll_element*>(element)->Material();
  switch (material) {
    case 41:
      // Glass breaks before a moving car; a plain triangle is only a wall.
      if (m.speed > 0.1f && *static_cast<const uint8_t*>(element) >= 0x40) {
        Y3D_frame* frame = volume ? static_cast<const S_coll_volume*>(element)->frame
                                  : static_cast<const S_coll_element*>(element)->frame;
        const S_vector back = point - m.velocity_dir * 3.0f;
        BreakGlassFrame(frame, &back, &m.velocity, 2.0f);
        return nullptr;
      }
      return element;
    case 40:
      car->contact.in_water = 1;
      CarWaterEvent(*car);
      return element;
    case 31:
      // The car sinks through; the first touch splashes.
      if (car->contact.in_water) return nullptr;
      car->contact.in_water = 1;
      CarSplash(*car, point);
      return nullptr;
    case 43: {
      if (car->contact.contact_seen) return nullptr;
      const float e = normal.Dot(m.com_world - point);
      S_vector hn(normal.x, 0.0f, normal.z);
      hn.Normalize();
      float b = -std::cos(hn.AngleTo(m.velocity)) * m.speed;
      if (e > 0.0f) {
        b -= 6.0f * e;
        if (b > 0.0f) v.AddImpulse(hn * (b * m.mass), m.com_world, 0, S_vector(1, 1, 1));
      } else {
        v.AddImpulse(hn * ((b + 0.5f) * m.mass), m.com_world, 0, S_vector(1, 1, 1));
        if (car->contact.contact_this_frame && v.model) {
          // Pushed in by someone: back out of the wall at once.
          SetFramePos(v.model, v.model->GetPos() - normal * e);
          v.model->Update();
          v.SyncFromFrame();
        }
      }
      car->contact.contact_seen = 1;
      return nullptr;
    }
    default: break;
  }
  if (volume) {
    // A barrier lets the car through and punctures the tyres that cross it.
    C_actor* other = ContactActor(element);
    if (other && other->GetType() == kActorBarrier) {
      return PunctureCrossingWheels(v, *static_cast<const C_barrier*>(other)) ? nullptr : element;
    }
    // An invisible car passes through moving objects.
    return car->contact.invisible ? nullptr : element;
  }
  // A city object gives way to a fast car.
  auto* hit = static_cast<S_coll_element*>(const_cast<S_coll_hit*>(element));
  if ((hit->flags & kCollElementCityObject) && !car->seating.seats.empty() && m.speed > 6.0f) {
    if (C_mission* mission = ContactMission())
      mission->KnockCityObject(hit, point, m.velocity, car->GetSeatOccupant(0));
    return nullptr;
  }
  return element;
}

// Water holds no wheel up (the wheel remembers it stands in water), nor does
// an invisible wall.
const S_coll_hit* FilterWheelContact(void* owner, const S_coll_hit* element, int32_t wheel) {
  if (!element || CollHitIsVolume(element)) return element;
  const uint32_t material = static_cast<const S_coll_element*>(element)->Material();
  if (material == 31) {
    C_vehicle& v = static_cast<C_car*>(owner)->vehicle;
    if (wheel >= 0 && static_cast<size_t>(wheel) < v.wheels.size() &&
        v.wheels[static_cast<size_t>(wheel)])
      v.wheels[static_cast<size_t>(wheel)]->surface = 31;
    return nullptr;
  }
  if (material == 43) return nullptr;
  return element;
}
// A part touched: the scrape it leaves.
void OnPartHit(void* owner, Y3D_frame* frame, int32_t kind, const S_vector& point,
               const S_vector& impulse, bool) {
  if (C_mission* mission = ContactMission())
    mission->CarContactEffect(static_cast<C_car*>(owner), frame, kind, point, impulse);
}
// A mended body stops the effects and sounds its damage left.
void OnBodyRestored(void* owner) {
  auto* car = static_cast<C_car*>(owner);
  C_mission* mission = ContactMission();
  if (!mission) return;
  mission->StopCarContactEffects(car);
  if (car->vehicle.model) mission->StopLinkedSounds(car->vehicle.model);
}

}  // namespace

void C_car::InstallVehicleHooks() {
  C_vehicle& v = vehicle;
  v.SetGetContactBodyHook(GetContactBody);
  v.SetApplyContactImpulseHook(ApplyContactImpulse);
  v.SetOnRigidContactHook(OnRigidContact);
  v.SetIsRigidContactHook(IsRigidContact);
  v.SetOnImpactHook(OnImpact);
  v.SetOnPartBrokenHook(CarPartBrokenHook);
  v.SetOnWheelBrokenHook(CarWheelBrokenHook);
  v.SetOnGlassBrokenHook(OnGlassBroken);
  v.SetChangeHook(nullptr);  // filled while the car rests
  v.SetFilterPartContactHook(FilterPartContact);
  v.SetFilterWheelContactHook(FilterWheelContact);
  v.SetOnPartHitHook(OnPartHit);
  v.SetOnBodyRestoredHook(OnBodyRestored);
}

bool C_car::OnContact(C_actor* other, const S_vector& point, const S_vector& push,
                      const S_vector& direction, float, int32_t) {
  // A racer's ghost passes through.
  if (race.ignore_contacts) return true;
  SetMode(kModeActive);
  contact.contact_this_frame = 1;
  if (!other) return true;
  switch (other->GetType()) {
    case kActorPlayer:
    case kActorEnemy: {
      const S_vector& com = vehicle.motion.com_world;
      vehicle.AddForce(push * 500.0f, S_vector(com.x, point.y, com.z), kPushNoLinear,
                       S_vector(1, 0, 1));
      break;
    }
    case kActorCar:
    case kActorRailway:
    case kActorElevatedTrain:
      vehicle.ApplyContactPush(other, 1.2f, point, push, direction, nullptr);
      break;
    case kActorBox: vehicle.ApplyContactPush(other, 1.1f, point, push, direction, nullptr); break;
    default: break;
  }
  return true;
}

// ---- hits ----

int32_t C_car::ClassifyWheelHit(const S_vehicle_wheel& w, const S_vector& point,
                                bool off_model) const {
  float d;
  if (off_model && w.wheel_frame) {
    const S_vector local = point * w.wheel_frame->GetWorldMatrix().Inverse();
    d = std::sqrt(local.y * local.y + local.z * local.z);  // from the axle
  } else {
    d = (point - w.centre).Length();
  }
  if (d > 0.7f * w.radius) return 1;  // the tyre
  if (d < 0.4f * w.radius) return 2;  // rim and hub
  return 0;
}

namespace {

float HitLoss(float s, float armour) { return s - s * armour * 0.01f; }

// The engine's new power after a loss; it stalls at no health.
void HitEngine(C_vehicle& v, float loss) {
  S_vehicle_damage_state& g = v.damage;
  g.engine_health = std::max(g.engine_health - loss, 0.0f);
  g.damage_word |= kDamageEngine;
  g.power_factor =
      g.min_power_factor + g.engine_health / g.engine_max_health * (1.0f - g.min_power_factor);
  if (g.engine_health <= 0.0f) v.sounds.stall_request = 1;
}

float HitSide(float component) { return component > 0.0f ? 1.0f : -1.0f; }

}  // namespace

void C_car::HitByShot(const S_vector& dir, const S_vector& point, float s, Y3D_frame* hit_frame) {
  C_vehicle& v = vehicle;
  S_vehicle_motion_state& m = v.motion;
  contact.no_material = 0;
  v.AddImpulse(dir * (s * 2.0f), S_vector(m.com_world.x, point.y, m.com_world.z), kPushNoLinear,
               S_vector(1, 0, 1));
  if (v.features & kFeatureDamage) {
    std::vector<S_deform_part>& parts = v.damage.deform_parts;
    for (size_t i = parts.size(); i-- > 0;) {
      S_deform_part& part = parts[i];
      if (part.frame != hit_frame || (part.flags & kPartBroken)) continue;
      part.health = std::max(part.health - HitLoss(s, part.armour), 0.0f);
      part.flags |= kPartHitThisFrame;
      v.damage.damage_word |= kDamageTookDamage;
      if (part.kind == kPartGlass) {
        v.DamageGlass(static_cast<int32_t>(i), dir);
      } else if (part.health <= 0.0f && v.hooks.on_part_broken) {
        S_vector throw_dir = dir * 40.0f;
        const S_vector r = part.frame->GetWorldPos() - m.com_world;
        v.hooks.on_part_broken(this, static_cast<int32_t>(i), m.velocity - m.spin.Cross(r),
                               &throw_dir);
      }
      break;
    }
  }
  Y3D_frame* parent = hit_frame->GetParent();
  for (size_t i = 0; i < v.wheels.size(); ++i) {
    S_vehicle_wheel* w = v.wheels[i];
    if (!w || (w->flags & kWheelLost)) continue;
    const bool on_wheel = w->wheel_frame == hit_frame;
    if (!on_wheel && !(parent && (w->hub_frame == parent || w->wheel_frame == parent))) continue;
    switch (ClassifyWheelHit(*w, point, !on_wheel)) {
      case 1:
        if (!(w->flags & kWheelPunctured)) {
          w->flags |= kWheelPunctured;
          v.PlayTyreBurstSound(static_cast<int32_t>(i));
        }
        break;
      case 2:
        w->wheel_health -= HitLoss(s, w->wheel_armour);
        w->flags |= kWheelDamagedThisFrame;
        v.damage.damage_word |= kDamageTookDamage;
        if (w->wheel_health < 0.0f && v.hooks.on_wheel_broken) {
          const S_vector r = w->centre - m.com_world;
          v.hooks.on_wheel_broken(this, static_cast<int32_t>(i), m.velocity - m.spin.Cross(r),
                                  nullptr);
        }
        break;
      default: break;
    }
  }
  // Shots passing close to the tank count down to a fire.
  S_car_damage_state& d = damage;
  if (d.tank_hits_left > 0 && d.tank_half_height > 0.0f && v.model) {
    const S_vector tank = d.tank_point * v.model->GetWorldMatrix();
    S_vector line = dir;
    line.Normalize();
    if ((tank - point).Cross(line).Length() < d.tank_half_height && d.tank_hits_left-- == 1) {
      d.burning = 1;
      d.burn_limit = GameRand() % 100;  // a burst tank blows up within a tenth of a second
    }
  }
  m.keep_awake = 1;
}

bool C_car::Hit(int32_t kind, const S_vector* dir_in, const S_vector* point_in,
                const S_vector* normal, float s, C_actor* attacker, int32_t part,
                Y3D_frame* hit_frame) {
  C_vehicle& v = vehicle;
  S_vehicle_motion_state& m = v.motion;
  S_vehicle_damage_state& g = v.damage;
  S_car_body_damage& body = damage.body;
  const S_vector dir = dir_in ? *dir_in : S_vector(0, 0, 0);
  const S_vector point = point_in ? *point_in : m.com_world;
  const bool damages = (v.features & kFeatureDamage) != 0;
  switch (kind) {
    case 0: {
      // Without the frame hit, a ray along the shot against the car's own
      // frames finds it; nothing found leaves the car as it is.
      Y3D_frame* hit = hit_frame;
      if (!hit && frame) {
        Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
        S_y3d_ray_hit ray;
        if (scene && scene->RayTest(point - dir, dir, frame, 0, &ray)) hit = ray.frame;
      }
      if (!hit) break;
      // The frame holding the part hit: the first that carries an actor or
      // is a model. Not the car's own: an occupant takes the shot.
      Y3D_frame* holder = hit;
      while (holder && holder != frame && !GetFrameActor(holder) &&
             holder->GetType() != Y3DFRAME_MODEL)
        holder = holder->GetParent();
      if (holder && holder != frame) {
        contact.no_material = 1;
        C_actor* inside = GetFrameActor(holder);
        if (inside && inside != this)
          inside->Hit(0, dir_in, point_in, normal, s, attacker, part, hit);
        // A gang's crew shot at gives chase; a traffic driver dies.
        if (traffic.gang_crew)
          ProvokeGangCar(this, attacker, 1000.0f);
        else
          KillTrafficDriver(this, holder);
        return true;
      }
      HitByShot(dir, point, s, hit);
      SetMode(kModeActive);
      break;
    }
    case 1: {
      S_vector u = dir;
      u.Normalize();
      S_vector throw_dir = dir * 10.0f;
      v.Deform(point, u, 0.37f, s * 350.0f, kDeformIgnoreThresholds, &throw_dir);
      v.AddImpulse(u * (s * 20.0f), point, kPushNoLinear, S_vector(1, 0, 1));
      if (damages && !body.hit_this_frame) {
        const float x = 4.0f * m.mass;
        body.body_health = std::max(body.body_health - HitLoss(x, body.body_armour) /
                                                           body.body_divisor * body.body_max_health,
                                    0.0f);
        body.hit_this_frame = 1;
      }
      m.keep_awake = 1;
      break;
    }
    case 2: {
      S_vector u = m.com_world - point;
      u.Normalize();
      const S_vector impulse = u * (s * 18.0f);
      const S_vector at = m.com_world + m.axis_up * (0.25f * HitSide(impulse.Dot(m.axis_up))) -
                          m.axis_forward * (0.6f * HitSide(impulse.Dot(m.axis_forward))) -
                          m.axis_right * (0.4f * HitSide(impulse.Dot(m.axis_right)));
      v.AddImpulse(impulse, at, 0, S_vector(1, 1, 1));
      std::vector<S_deform_part>& parts = g.deform_parts;
      for (size_t i = 0; i < parts.size(); ++i) {
        S_deform_part& part = parts[i];
        if (part.kind != kPartGlass || (part.flags & kPartBroken)) continue;
        if (!(part.flags & kPartHitThisFrame)) {
          part.flags |= kPartHitThisFrame;
          part.health = std::max(part.health - HitLoss(s, part.armour), 0.0f);
          g.damage_word |= kDamageTookDamage;
        }
        v.DamageGlass(static_cast<int32_t>(i), dir * (s * 0.05f));
      }
      if (damages) {
        HitEngine(v, HitLoss(s, g.engine_armour));
        g.gearbox_health = std::max(g.gearbox_health - HitLoss(s, g.gearbox_armour), 0.0f);
        g.damage_word |= kDamageGearbox;
      }
      const float x = 10.0f * impulse.Length();
      body.body_health = std::max(body.body_health - HitLoss(x, body.body_armour) /
                                                         body.body_divisor * body.body_max_health,
                                  0.0f);
      body.hit_this_frame = 1;
      m.keep_awake = 1;
      break;
    }
    case 3:
      if (damages) {
        g.engine_health -= HitLoss(s, g.engine_armour);
        if (g.engine_health < 0.1f) g.engine_health = 0.0f;
        body.body_health -= HitLoss(s, body.body_armour);
        if (body.body_health < 0.1f) body.body_health = 0.0f;
      }
      break;
    default: break;
  }
  if (kind >= 1 && kind <= 3) SetMode(kModeActive);
  // Whoever hits a traffic car is the city's business.
  if (traffic.traffic_car && attacker) {
    ReportPoliceCarHit(this, attacker, 1000.0f);
    ProvokeGangCar(this, attacker, 1000.0f);
  }
  return true;
}

// ---- obstacles ----

namespace {

// The earliest fraction 0..1 at which a sphere moving from p along m comes
// within r of q lowers t; a start within reach gives 0.
void ObstacleSweep(const S_vector& q, const S_vector& p, const S_vector& m, float r, float& t) {
  const S_vector d = q - p;
  const float c = d.Dot(d) - r * r;
  if (c <= 0.0f) {
    t = std::min(t, 0.0f);
    return;
  }
  const float a = m.Dot(m);
  if (a < 1e-12f) return;
  const float b = -2.0f * d.Dot(m);
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return;
  const float root = (-b - std::sqrt(disc)) / (2.0f * a);
  if (root >= 0.0f && root <= 1.0f) t = std::min(t, root);
}

}  // namespace

bool C_car::TestObstacle(C_actor*, float sx, float sy, float sz, float mx, float my, float mz,
                         float r, float* out_f, C_actor** out_hit) {
  if (out_hit) *out_hit = this;
  const C_vehicle& v = vehicle;
  if (v.params.brake_total < 0.0001f) return false;  // a car that cannot stop stops nobody
  const S_vehicle_motion_state& m = v.motion;
  const S_vector p(sx, sy, sz), motion(mx, my, mz);
  S_vector dir = m.velocity;
  dir.Normalize();
  const S_vector look = dir * (6.0f * m.speed + 0.1f);
  float t = 2.0f;
  if (contact.obstacle_flag) ObstacleSweep(contact.obstacle_flag_point, p, motion, r + 0.9f, t);
  if (motion.Length() + look.Length() + 4.0f >= (p - m.position).Length()) {
    if (contact.obstacle_point.y > -100000.0f)
      ObstacleSweep(contact.obstacle_point, p, motion - look, r + 1.2f, t);
    const S_matrix world = v.model ? v.model->GetWorldMatrix() : S_matrix::MakeIdentity();
    ObstacleSweep(contact.front_point * world, p, motion, r + 0.9f, t);
    for (const S_vector& from : {m.position, contact.rear_point * world}) {
      const float f = PredictSphereContact(p, motion, r, from, look, 0.9f);
      if (f >= 0.0f && f <= 1.0f) t = std::min(t, f);
    }
  }
  if (out_f) *out_f = t;
  return t >= 0.0f;
}

namespace {

// Grows the box by a sphere of radius r moving from a along d.
void ReachAlong(S_vector& lo, S_vector& hi, const S_vector& a, const S_vector& d, float r) {
  const S_vector b = a + d;
  lo = S_vector(std::min({lo.x, a.x - r, b.x - r}), std::min({lo.y, a.y - r, b.y - r}),
                std::min({lo.z, a.z - r, b.z - r}));
  hi = S_vector(std::max({hi.x, a.x + r, b.x + r}), std::max({hi.y, a.y + r, b.y + r}),
                std::max({hi.z, a.z + r, b.z + r}));
}

}  // namespace

// Every point TestObstacle sweeps against, with its look ahead.
uint8_t C_car::ObstacleReach(S_vector& lo, S_vector& hi) {
  const C_vehicle& v = vehicle;
  if (v.params.brake_total < 0.0001f) return kReachNone;
  const S_vehicle_motion_state& m = v.motion;
  S_vector dir = m.velocity;
  dir.Normalize();
  const S_vector look = dir * (6.0f * m.speed + 0.1f);
  const S_vector none(0, 0, 0);
  lo = hi = m.position;
  if (contact.obstacle_flag) ReachAlong(lo, hi, contact.obstacle_flag_point, none, 0.9f);
  if (contact.obstacle_point.y > -100000.0f) ReachAlong(lo, hi, contact.obstacle_point, look, 1.2f);
  const S_matrix world = v.model ? v.model->GetWorldMatrix() : S_matrix::MakeIdentity();
  ReachAlong(lo, hi, contact.front_point * world, none, 0.9f);
  ReachAlong(lo, hi, m.position, look, 0.9f);
  ReachAlong(lo, hi, contact.rear_point * world, look, 0.9f);
  const bool finite = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) &&
                      std::isfinite(hi.x) && std::isfinite(hi.y) && std::isfinite(hi.z);
  return finite ? kReachBox : kReachAnywhere;
}

// ---- a point ahead of the car ----

C_car* C_car::IsPointAhead(const S_vector& point, float distance) {
  const S_vehicle_motion_state& m = vehicle.motion;
  if (distance <= 0.0f) {
    // For people on foot, once per frame: a car with every wheel down on a
    // road surface is no danger.
    const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
    const uint32_t now = mission ? mission->GetTime() : 0;
    if (!contact.ahead_test_state || contact.ahead_test_time != now) {
      bool on_road = true;
      for (const S_vehicle_wheel* w : vehicle.wheels)
        if (w && (w->flags & kWheelTouching) && !(w->flags & kWheelLost) && w->surface != 1 &&
            w->surface != 10)
          on_road = false;
      contact.ahead_test_time = now;
      contact.ahead_test_state = on_road ? 2 : 1;
    }
    if (contact.ahead_test_state == 2) return nullptr;
  }
  const S_vector front = *GetEndPoint(true), rear = *GetEndPoint(false);
  const S_vector to_front = point - front, to_rear = point - rear;
  const S_vector d = to_front.Dot(to_front) <= to_rear.Dot(to_rear) ? to_front : to_rear;
  if (std::fabs(d.y) > 4.0f) return nullptr;
  const float limit = distance > 0.0f ? distance : 1.8f * m.speed;
  const float length = d.Length();
  if (length > limit) return nullptr;
  const S_vector& travel = m.speed > 1.0f ? m.velocity : m.axis_forward;
  const float angle = d.AngleTo(travel);
  if (angle > 1.6f) return nullptr;
  return length * std::sin(angle) < 2.0f ? this : nullptr;
}

// ---- the model's visuals ----

namespace {

template <class Op>
void CarEachVisual(Y3D_frame* frame, const Op& op) {
  if (!frame) return;
  const std::vector<Y3D_frame*>& children = frame->Children();
  for (size_t i = children.size(); i-- > 0;) CarEachVisual(children[i], op);
  if (frame->GetType() == Y3DFRAME_VISUAL) op(static_cast<Y3D_visual*>(frame));
}

}  // namespace

void C_car::SetExtraFrames(const S_vector& colour) {
  const std::vector<S_deform_part>& parts = vehicle.damage.deform_parts;
  CarEachVisual(vehicle.model, [&](Y3D_visual* v) {
    const uint32_t kind = v->GetVisualType();
    if (kind != Y3DVISUAL_OBJECT && kind != Y3DFourCC("SNGM")) return;
    for (const S_deform_part& part : parts)
      if (part.frame == v && (part.flags & kPartBroken)) return;
    for (const S_vehicle_wheel* w : vehicle.wheels)
      if (w && w->wheel_frame == v && (w->flags & kWheelLost)) return;
    v->SetProjectionColor(colour);
  });
}

void C_car::ResetModelVisuals() {
  CarEachVisual(vehicle.model, [](Y3D_visual* v) { v->SetDrawWord(0); });
}
