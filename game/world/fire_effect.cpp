/*
 * Runs one burning spot from ignition to burn-out. Start stores the place, the duration and the
 * damage settings, then asks the mission's combat services for a particle effect and, for longer
 * fires, a looping sound. Tick counts the time down, fades the sound and deals damage at
 * intervals; a hit is worth the seconds left times the strength, so 3000 ms left at strength 2
 * gives 6. When Tick returns false the sound and effect have been ended, while Stop ends the sound
 * alone.
 */
#include "game/world/fire_effect.h"

#include <algorithm>
#include <vector>

#include "game/city/pedestrians.h"
#include "game/framework/actor.h"
#include "game/framework/vector_helpers.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {
constexpr uint32_t kFireEffectType = 21;
constexpr int32_t kFireSoundId = 20;
// Fires this long or longer burn with a sound, which fades out over as long.
constexpr int32_t kFireSoundMs = 2000;

C_mission* Mission() { return g_game ? g_game->GetMission() : nullptr; }
}  // namespace

C_fire_effect::C_fire_effect() = default;

C_fire_effect::~C_fire_effect() {
  // An owner that forgot to stop the spot leaves no sound behind.
  if (sound) Stop();
}

// Worked out afresh on each call, so a fire on a moving frame hurts where the frame is now.
S_vector C_fire_effect::WorldPosition() const {
  return frame ? position * frame->GetWorldMatrix() : position;
}

void C_fire_effect::Start(const S_vector& at, Y3D_frame* on, int32_t duration_ms, float radius,
                          float power, bool hurts) {
  position = at;
  frame = on;
  remaining_ms = duration_ms;
  // Kept squared so that Tick can compare it with squared distances and needs no square root.
  squared_radius = radius * radius;
  strength = power;
  damages = hurts ? 1 : 0;
  damage_interval = RandomInt(100) + 450;
  damage_timer = 0;

  C_mission* mission = Mission();
  // Without a mission the countdown is already set and Tick still works; there is just no effect
  // or sound.
  if (!mission) return;
  const S_vector forward(0.0f, 0.0f, 1.0f);
  effect_id = mission->combat->Emit(kFireEffectType, &position, &forward, 0, frame);

  if (duration_ms < kFireSoundMs) return;
  Y3D_frame* made = NewMissionFrame(Y3DFRAME_SOUND);
  if (!made) return;
  if (!mission->combat->ConstructSound(made, kFireSoundId)) {
    made->Release();
    // The new sound frame is not stored yet, so its reference has to be given back here or it
    // would leak.
    return;
  }
  sound = static_cast<Y3D_sound*>(made);
  const S_vector p = WorldPosition();
  SetFramePos(sound, p);
  if (Y3D_scene* scene = MissionScene(mission)) scene->SetFrameSector(sound, p);
  sound->SetLooping(1);
  sound->Update();
  sound->SetOn(true);
}

bool C_fire_effect::Tick(int32_t dt_ms) {
  remaining_ms -= dt_ms;
  C_mission* mission = Mission();
  // The test is strict: a fire with exactly 0 ms left lives until the next tick that takes time
  // off.
  if (remaining_ms < 0) {
    if (sound) {
      sound->SetOn(false);
      sound->LinkTo(nullptr, 0);
      sound->Release();
      // Cleared so that neither Stop nor the destructor releases the same reference again.
      sound = nullptr;
    }
    if (effect_id >= 0 && mission) mission->combat->Stop(effect_id);
    return false;
  }
  // The factor is 1/2000, matching kFireSoundMs: 1000 ms left gives volume 0.5. Changing one means
  // changing the other.
  if (sound && remaining_ms < kFireSoundMs)
    sound->SetVolume(std::max(0.0f, static_cast<float>(remaining_ms) * 0.0005f));
  if (!damages) return true;

  damage_timer += dt_ms;
  if (damage_timer <= damage_interval) return true;
  // Subtracting keeps the surplus: with an interval of 500, a timer of 510 carries 10 over. One
  // tick deals one round of hits at most, and a long tick leaves the rest for later ones.
  damage_timer -= damage_interval;

  S_vector point = WorldPosition();
  // The actor that owns the burning frame is left out of the radius search and hit separately
  // below, at its own position, so it is not hit twice.
  C_actor* burning = GetFrameActor(frame);
  // A dying fire hurts less.
  const float damage = static_cast<float>(remaining_ms) * 0.001f * strength;
  if (mission) {
    std::vector<C_actor*> near;
    for (const std::vector<C_actor*>* list : {&mission->active_actors, &mission->idle_actors}) {
      for (size_t i = list->size(); i-- > 0;) {
        C_actor* actor = (*list)[i];
        if (actor == burning || !actor->frame) continue;
        if ((actor->frame->GetWorldPos() - point).LengthSquared() < squared_radius)
          near.push_back(actor);
      }
    }
    // The hits may change the lists; the actors met stand apart.
    for (C_actor* actor : near)
      if (IsLiveActor(actor))
        actor->Hit(kHitFire, &point, &point, &point, damage, nullptr, 0, nullptr);
  }
  // Tested again because the hits just dealt may have ended this actor.
  if (burning && IsLiveActor(burning)) {
    S_vector at;
    burning->GetWorldPos(&at);
    burning->Hit(kHitFire, &at, &at, &at, damage, nullptr, 0, nullptr);
  }
  PedestriansReactToFire(&point, squared_radius, damage);
  return true;
}

// Safe to call repeatedly, since the sound pointer is cleared. The time left and the particle
// effect are not touched.
void C_fire_effect::Stop() {
  if (!sound) return;
  sound->Play(0, 1);
  sound->LinkTo(nullptr, 0);
  sound->Release();
  sound = nullptr;
}
