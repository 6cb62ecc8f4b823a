// Running effects: an instance of an effect type holds one emitter per
// element; an emitter spawns particles (engine 'PRTB' visuals) that fly,
// turn, spin, grow, fade and pass through the stages of the element's
// particle records. Instances, emitters, stages and particles come from four
// pools and go back to them, so emitting allocates nothing once the pools
// are warm. Times are milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "game/presentation/effect_records.h"
#include "platform/math3d.h"
#include "platform/y3d_frame_handle.h"

class Y3D_frame;
class Y3D_scene;
class Y3D_visual;
struct S_effect_emitter;

// The particle record fields an emitter keeps for one stage.
struct S_particle_stage {
  int32_t life = 1000;
  int32_t life_spread = 0;
  uint32_t flags = 1;
  S_vector direction{0, 1, 0};
  S_vector cone{0, 0, 0};
  S_vector spin{0, 0, 0};
  S_vector scale_base{1, 1, 1};
  S_vector scale_spread{0, 0, 0};
  float opacity_base = 1.0f;
  float opacity_spread = 0.0f;
  float growth_base = 0.0f;
  float growth_spread = 0.0f;
  float gravity = 9.8f;
};

struct S_particle {
  Y3D_visual* visual = nullptr;  // made once, kept between uses
  S_effect_emitter* emitter = nullptr;
  int32_t stage = 0;
  S_vector velocity{0, 0, 0};  // m/s
  S_quat turn_from{1, 0, 0, 0}, turn_to{1, 0, 0, 0};
  uint8_t turning = 0;
  int32_t life = 0;  // ms left in the stage
  uint32_t flags = 0;
  int32_t stage_life = 0;
  S_vector scale_rate{0, 0, 0};  // a second
  float opacity_rate = 0.0f;     // a second
  float growth = 0.0f;           // velocity growth a second
};

struct S_effect_instance;

struct S_effect_emitter {
  std::vector<S_particle_stage*> stages;  // owned (stage pool)
  Y3D_frame* visual = nullptr;            // the element's frame of the model (a reference)
  Y3D_frame_handle parent;                // none once the frame is gone
  Y3D_scene* scene = nullptr;             // holds the visual; files the particles
  std::vector<S_particle*> particles;     // oldest first
  uint32_t sector_bit = 0;
  S_vector spawn_offset{0, 0, 0}, spawn_box{0, 0, 0};
  S_vector velocity_base{0, 0, 0}, velocity_spread{0, 0, 0};
  float speed_base = 0.0f, speed_spread = 0.0f;
  S_vector scale_base{0, 0, 0}, scale_spread{0, 0, 0};
  float opacity_base = 0.0f, opacity_spread = 0.0f;
  uint32_t burst = 0;
  float rate = 0.0f, rate_start = 0.0f;
  float decay = 0.0f;
  float interval = 0.0f;  // 1000 / rate
  int32_t sustain = 0;
  int32_t elapsed = 0;
  int32_t delay_start = 0;
  int32_t delay = 0;
  int32_t loops = 0;
  int32_t accumulator = 0;
  uint8_t forever = 0;
  uint32_t flags = 0;
};

struct S_effect_instance {
  Y3D_frame_handle parent;  // none once the frame is gone
  std::vector<S_effect_emitter*> emitters;
  uint16_t serial = 0;
  S_vector position{0, 0, 0}, direction{0, 0, 0}, offset{0, 0, 0};
  uint8_t enabled = 1;
  uint8_t position_follows_frame = 0;
  uint8_t direction_follows_frame = 0;
};

// Spawning limits that keep a damaged table from stalling a frame: at most
// this many particles spawned by one emitter in one tick, and alive at once.
inline constexpr uint32_t kMaxParticleSpawnsPerTick = 1000;
inline constexpr size_t kMaxEmitterParticles = 4000;

// The pools.
S_effect_instance* TakeEffectInstance();
// Resets the instance (every emitter reset and pooled) and pools it.
void ReturnEffectInstance(S_effect_instance* instance);
// Frees the instance and everything it holds, bypassing the pools.
void DestroyEffectInstance(S_effect_instance* instance);
// Frees every pooled object (particles release their visuals).
void EmptyEffectPools();
struct S_effect_pool_counts {
  size_t instances, emitters, stages, particles;
};
S_effect_pool_counts EffectPoolCounts();
// Particles spawned since the last reset of the count.
uint64_t ParticlesSpawned();
void ResetParticlesSpawned();

// Takes an emitter from the pool and sets it up from the element: parent,
// visual (a reference added; the scene, when given, holds it too until the
// reset), emission values and one stage per record.
S_effect_emitter* SetUpEmitter(const S_effect_element& element, Y3D_frame* visual,
                               Y3D_frame* parent, Y3D_scene* scene);
// Stages and particles back to their pools, the visual released, fields cleared.
void ResetEmitter(S_effect_emitter* emitter);

// One frame of the instance's emitters; false once none is alive.
bool TickEffectInstance(S_effect_instance& instance, int32_t dt);

// A float of the tables as a whole number of the game: truncated, NaN as 0,
// held inside the 32-bit range.
int32_t EffectWhole(float value);
