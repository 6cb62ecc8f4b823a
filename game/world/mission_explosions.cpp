// Explosions and fire: the blast that damages the actors it reaches, drops
// chandeliers, breaks glass and throws debris, the stones of the debris, the
// splashes on surfaces, and the burning spots the mission keeps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/city/pedestrians.h"
#include "game/framework/actor.h"
#include "game/framework/growable_list.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"
#include "game/objects/bottle.h"
#include "game/objects/glass.h"
#include "game/objects/stone.h"
#include "game/world/fire_effect.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_sound.h"

namespace {

// Works out what a blast or a fire does around a point. Explosion gathers the actors first and
// hits them, then looks up chandeliers and glass near the centre, and last adds the effect,
// stones, mark, sound and light, which do not depend on the damage switch. BlastActor settles
// cover and falloff for one actor, while ThrowStone draws on a ring of pooled stones that
// BuildPools fills. StartFire leaves the same kind of mark and scares pedestrians in the same way.
constexpr uint32_t kExplosionEffect = 7;
constexpr uint32_t kExplosionEffectAlt = 20;
constexpr uint32_t kSplashEffect = 22;
constexpr int32_t kFireStartSound = 21;
constexpr int32_t kScorchMarkKind = 1;
// Actors of these types judge a blast themselves from its centre and radius.
constexpr int32_t kActorType11 = 11;
// Child frames of an actor that may let a blast through: visuals and kind 10.
constexpr uint32_t kFrameKind10 = 10;

// An element without a frame has nothing to drop or break, and one with neither bit 0x40 nor bit
// 0x80 set is passed over as well.
bool ExplosionCarriesFrame(const S_coll_element* element) {
  return element && element->frame && (element->flags & 0xC0) != 0;
}

// Free line of sight from the centre to the point through static geometry.
bool LineIsFree(C_combat_world* combat, const S_vector& centre, const S_vector& point) {
  // The line test takes a start and an offset, not two points, so the test ends at the point
  // itself. A null result means nothing was met.
  const S_vector segment = point - centre;
  S_vector hit(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
  return combat->TestLineStatic(&centre, &segment, &hit, &normal, 0) == nullptr;
}

}  // namespace

void C_mission::Explosion(C_actor* source, const S_vector* centre, float radius, float strength,
                          bool damage_actors, bool alternative_effect, bool debris,
                          int32_t sound_id) {
  if (!centre) return;
  // Copied before the hits, so later steps keep the same centre even if the caller's vector
  // changes meanwhile.
  const S_vector c = *centre;
  const S_game_options& options = MissionOptions(this);

  if (damage_actors) {
    // The hits may change the tick lists; the actors met are taken first.
    std::vector<C_actor*> met;
    // The source is left out here, so its own blast does not hit it through this list.
    for (const std::vector<C_actor*>* list : {&active_actors, &idle_actors})
      for (size_t i = list->size(); i-- > 0;)
        if ((*list)[i] != source) met.push_back((*list)[i]);
    const S_vector reach(radius, radius, radius);
    for (C_actor* actor : met) {
      // An earlier hit in this loop can have removed an actor collected above, so this test comes
      // before its fields are read.
      if (!IsLiveActor(actor)) continue;
      // These two types are hit at any distance, with the full strength and the radius packed into
      // a vector.
      if (actor->type == kActorType11 || actor->type == kActorTrafficCar) {
        actor->Hit(kHitExplosion, &c, &c, &reach, strength, source, 0, nullptr);
      } else if (actor->frame) {
        // Squared lengths are compared, which saves a root. The test is strict, so a radius of 0
        // reaches nobody and BlastActor does not divide by it.
        const float d2 = (actor->frame->GetWorldPos() - c).LengthSquared();
        if (d2 < radius * radius) BlastActor(actor, d2, &c, radius, strength);
      }
    }
    PedestriansReactToExplosion(&c, radius, strength);

    std::vector<S_coll_element*> elements;
    // Chandeliers and glass react only within 0.3 of the radius: a blast of radius 10 drops them
    // up to 3 units away.
    combat->GatherElementsInSphere(&c, 0.3f * radius, kMaterialChandelier, kMaterialChandelier,
                                   elements);
    for (S_coll_element* element : elements) {
      if (!ExplosionCarriesFrame(element) || (element->flags & kCollElementDisabled)) continue;
      // Marked before the frame becomes a loose object, so a second blast does not drop the same
      // chandelier again.
      element->flags |= kCollElementDisabled;
      const S_vector push = Unit(element->frame->GetWorldPos() - c) * 2.0f;
      loose_objects.Add(element->frame, &push, "lustr1.wav", 1);
    }
    elements.clear();
    combat->GatherElementsInSphere(&c, 0.3f * radius, kMaterialGlass, kMaterialGlass, elements);
    for (S_coll_element* element : elements) {
      if (!ExplosionCarriesFrame(element) || (element->flags & kCollElementDisabled)) continue;
      const S_vector to = element->frame->GetWorldPos() - c;
      const S_vector push = Unit(to) * 5.0f;
      // Falls linearly to 0 at the edge of the glass reach. With radius 10 the reach is 3, so a
      // pane 1.5 away gets half the strength. The clamp covers a frame whose origin lies beyond
      // the reach.
      const float left = std::max(0.0f, 1.0f - to.Length() / (0.3f * radius));
      BreakGlassFrame(element->frame, &c, &push, strength * left);
    }
  }

  const S_vector forward(0.0f, 0.0f, 1.0f);
  combat->Emit(alternative_effect ? kExplosionEffectAlt : kExplosionEffect, &c, &forward, 0,
               nullptr);
  if (options.detail_level1 == 2 && debris) {
    const int32_t stones = RandomInt(6) + 8;
    for (int32_t k = 0; k < stones; ++k) ThrowStone(&c, 10.0f, 15.0f);
  }
  AddBlastMark(&c);
  PedestriansFleeFrom(&c);
  if (options.detail_level2 >= 1) PlaySoundId(c, sound_id);
  AddLightFlash(c, 12.0f, 100, 0);
}

void C_mission::BlastActor(C_actor* actor, float squared_distance, const S_vector* centre,
                           float radius, float strength) {
  if (!actor || !actor->frame || !centre) return;
  const S_vector c = *centre;
  const S_vector position = actor->frame->GetWorldPos();
  if (!LineIsFree(combat, c, position)) {
    // Static geometry is in the way: any part of the actor in plain view
    // lets the blast through.
    bool seen = false;
    for (uint32_t k = 0; k < actor->frame->NumChildren() && !seen; ++k) {
      Y3D_frame* child = actor->frame->GetChild(static_cast<int32_t>(k));
      const uint32_t kind = child ? child->GetType() : 0;
      if (kind != Y3DFRAME_VISUAL && kind != kFrameKind10) continue;
      seen = LineIsFree(combat, c, child->GetWorldPos());
    }
    if (!seen) return;
  }
  // Linear falloff: with radius 10 and a squared distance of 25, the distance is 5 and half the
  // strength is left. The squared distance must belong to the same centre, and the radius must not
  // be 0.
  const float f = std::max(0.0f, 1.0f - std::sqrt(squared_distance) / radius);
  const S_vector away = Unit(position - c);
  actor->Hit(kHitExplosion, &away, &c, &c, strength * f, nullptr, 0, nullptr);
}

void C_mission::ThrowStone(const S_vector* from, float min_speed, float max_speed) {
  C_stone* stone = stone_pool[static_cast<size_t>(next_stone)];
  // An empty slot, or a stone still in flight, drops the throw.
  if (!stone || !from || ListContains(registered_actors, static_cast<C_actor*>(stone))) return;
  S_vector dir;
  dir.x = RandomFloat() * 2.0f - 1.0f;
  dir.y = RandomFloat() + 0.3f;
  dir.z = RandomFloat() * 2.0f - 1.0f;
  // With random values from 0 to 1, y starts at 0.3 or more; 0.35 becomes 0.75, so a stone leaves
  // upwards and not almost flat.
  if (dir.y < 0.4f) dir.y += 0.4f;
  dir.Normalize();
  const float speed = min_speed + RandomFloat() * (max_speed - min_speed);
  AddActor(stone);
  // The mission's list holds a reference of its own while the stone flies.
  ++stone->ref_count;
  if (stone->frame) stone->frame->SetOn(true);
  stone->pos = *from;
  const S_vector velocity = dir * speed;
  stone->Throw(&velocity);
  // Only a throw that took place moves the index on; the remainder keeps it inside the pool.
  next_stone = (next_stone + 1) % kStonePoolSize;
}

void C_mission::SplashSurfaceEffect(const S_vector* point, int32_t count) {
  if (!point || MissionOptions(this).detail_level3 != 2) return;
  for (int32_t k = 0; k < count; ++k) {
    const float z = RandomFloat() * 2.0f - 1.0f;
    const float x = RandomFloat() * 2.0f - 1.0f;
    // The fixed 0.5 makes each ray rise; its length lies between 0.1 and 2.1 for random values
    // from 0 to 1.
    const S_vector v = Unit(S_vector(x, 0.5f, z)) * (RandomFloat() * 2.0f + 0.1f);
    const S_vector from = *point + v * 0.5f;
    S_vector hit(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
    void* met = combat->CollTestLine(&from, &v, &hit, &normal, 0xFFFFFFFFu, 0);
    if (!met) {
      const S_vector from2 = from + v;
      // When the rising ray meets nothing, a second one falls from its end, five times as long.
      // For v = (0.6, 0.8, 0) it starts at (0.9, 1.2, 0) from the point and runs by (3, -4, 0).
      const S_vector down(5.0f * v.x, -5.0f * v.y, 5.0f * v.z);
      met = combat->CollTestLine(&from2, &down, &hit, &normal, 0xFFFFFFFFu, 0);
    }
    if (met) combat->Emit(kSplashEffect, &hit, &normal, 0, nullptr);
  }
}

void C_mission::StartFire(const S_vector* position, Y3D_frame* frame, int32_t duration_ms,
                          float radius, int32_t strength, bool damages) {
  if (!position) return;
  // With a frame, the position is in that frame's space. The fire keeps the local position and the
  // frame, while light, mark, sound and pedestrians need the world position.
  const S_vector world = frame ? *position * frame->GetWorldMatrix() : *position;
  auto fire = std::make_unique<C_fire_effect>();
  fire->Start(*position, frame, duration_ms, radius, static_cast<float>(strength), damages);
  fires.push_back(std::move(fire));
  AddLightFlash(world, 10.0f, duration_ms, 1);
  AddBlastMark(&world);
  if (MissionOptions(this).detail_level2 >= 1) PlaySoundId(world, kFireStartSound);
  PedestriansFleeFrom(&world);
}

Y3D_visual* C_mission::AddBlastMark(const S_vector* centre) {
  if (!centre) return nullptr;
  // The mark is projected straight down from one unit above the centre, so it can land on ground
  // at or just below the blast.
  S_vector at = *centre + S_vector(0.0f, 1.0f, 0.0f);
  S_vector down(0.0f, -1.0f, 0.0f);
  const float rotation = RandomFloat() * kMathTwoPi;
  const S_vector size(0.8f, 0.8f, 1.45f);
  return AddMark(&at, &down, rotation, &size, 0.2f, kScorchMarkKind, true, 1.0f, false, false,
                 nullptr);
}

int32_t C_mission::PlaySoundId(const S_vector& at, int32_t sound_id, float volume,
                               Y3D_frame* parent) {
  Y3D_frame* sound = NewMissionFrame(Y3DFRAME_SOUND);
  if (!sound) return -1;
  if (!combat->ConstructSound(sound, sound_id)) {
    sound->Release();
    return -1;
  }
  // A negative volume leaves the one that ConstructSound set up.
  if (volume >= 0.0f) static_cast<Y3D_sound*>(sound)->SetVolume(volume);
  SetFramePos(sound, at);
  if (parent) sound->LinkTo(parent, 0);
  sound->Update();
  return AddOneShotSound(sound);
}
