/*
 * Runs particle effects made of instances, emitters, stages and particles, and recycles all four
 * through pools. SetUpEmitter copies an element's settings and records into an emitter;
 * TickEffectInstance then spawns particles, moves them, steps them through their stages and winds
 * the emitter down, returning false once nothing is left to do. A finished instance goes back to
 * the pools through ReturnEffectInstance or is freed by DestroyEffectInstance, never both. The
 * pools and the spawn counter are file-wide and have no lock, so calls must not run at the same
 * time on several threads.
 */
#include "game/presentation/effect_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/framework/vector_helpers.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

namespace {

// A pool owns the objects in it, and an object is in a pool only while nothing else uses it.
// Particles are the exception to a full reset: they keep their visual.
struct S_effect_pools {
  std::vector<S_effect_instance*> instances;
  std::vector<S_effect_emitter*> emitters;
  std::vector<S_particle_stage*> stages;
  std::vector<S_particle*> particles;
};

S_effect_pools g_effect_pools;
uint64_t g_particles_spawned = 0;

// Base ± spread with one draw: r of 0..1 mapped to -1..1.
float EffectSigned() { return 2.0f * RandomFloat() - 1.0f; }

// Compared with a squared length, so vectors shorter than 1e-8 count as zero.
constexpr float kEffectTinySq = 1e-16f;

bool EffectIsZero(const S_vector& v) { return v.LengthSquared() < kEffectTinySq; }

// A ms count grown by dt, held below the 32-bit limit.
int32_t EffectAddMs(int32_t value, int32_t dt) {
  const int64_t sum = int64_t{value} + dt;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

Y3D_frame* EffectParent(const S_effect_emitter& e) { return e.parent.Get(); }

void ReleaseParticleVisual(S_particle* p) {
  if (p->visual) p->visual->LinkTo(nullptr);
}

void PoolParticle(S_particle* p) {
  ReleaseParticleVisual(p);
  // The visual is saved across the reset so that the next spawn can reuse it instead of making a
  // new one.
  Y3D_visual* keep = p->visual;
  *p = S_particle{};
  p->visual = keep;
  g_effect_pools.particles.push_back(p);
}

void FreeParticle(S_particle* p) {
  if (p->visual) {
    p->visual->LinkTo(nullptr);
    p->visual->Release();
  }
  delete p;
}

// ---- stages and particle motion ----

void SetUpStage(S_particle& p, int32_t s) {
  S_effect_emitter& e = *p.emitter;
  const S_particle_stage& t = *e.stages[static_cast<size_t>(s)];
  Y3D_frame* parent = EffectParent(e);
  Y3D_visual* v = p.visual;
  p.stage = s;
  const float life_f =
      static_cast<float>(t.life) + EffectSigned() * static_cast<float>(t.life_spread);
  // A stage without time takes its targets at once and turns at once.
  const int32_t life = std::max(0, EffectWhole(life_f));
  p.life = p.stage_life = life;

  p.turning = 0;
  // A stage with neither direction nor cone leaves the velocity alone.
  if (!EffectIsZero(t.direction) || !EffectIsZero(t.cone)) {
    S_vector dir = t.direction;
    if (!EffectIsZero(t.cone)) {
      const float r1 = EffectSigned();
      const float r2 = EffectSigned();
      // The cone vector gives one sideways axis and its cross product with the direction gives the
      // other, so two draws spread the result around the direction.
      dir = dir + t.cone * r1 + dir.Cross(t.cone) * r2;
    }
    dir.Normalize();
    if ((e.flags & kElementParentVelocity) && parent)
      dir = dir.RotateByMatrix(parent->GetWorldMatrix());
    S_vector vel = p.velocity;
    vel.Normalize();
    // A change of more than about 18 degrees (cosine 0.95) is spread over the stage; a smaller one
    // is applied at once, where the jump hardly shows.
    if (vel.Dot(dir) < 0.95f && life > 0) {
      p.turn_from.SetDir(vel, 0.0f);
      p.turn_to.SetDir(dir, 0.0f);
      p.turning = 1;
    } else {
      // Only the heading changes; the speed is carried over.
      p.velocity = dir * p.velocity.Length();
    }
  }

  v->SetOn((t.flags & kStageHidden) == 0);

  // One draw serves all three axes, so they grow or shrink together.
  const float rs = EffectSigned();
  const S_vector target(std::max(0.0f, t.scale_base.x + rs * t.scale_spread.x),
                        std::max(0.0f, t.scale_base.y + rs * t.scale_spread.y),
                        std::max(0.0f, t.scale_base.z + rs * t.scale_spread.z));
  const float opacity_target =
      std::clamp(t.opacity_base + EffectSigned() * t.opacity_spread, 0.0f, 1.0f);
  if (life > 0) {
    const float secs = static_cast<float>(life) * 0.001f;
    // Rates are per second: going from scale 1 to 3 in 500 ms gives 2 / 0.5 = 4.
    p.scale_rate = (target - v->scale) / secs;
    p.opacity_rate = (opacity_target - v->GetAlpha()) / secs;
  } else {
    // Without time there is nothing to divide by, so the targets are set directly and the rates
    // cleared.
    v->SetScale(target);
    v->SetAlpha(opacity_target);
    p.scale_rate = S_vector(0, 0, 0);
    p.opacity_rate = 0.0f;
  }
  p.growth = t.growth_base + EffectSigned() * t.growth_spread;
}

// Moves one particle on by dt ms within its present stage. Life stops at 0 and the caller decides
// what follows, so time beyond the stage's end is not passed on to the next one.
void UpdateParticle(S_particle& p, int32_t dt) {
  const S_effect_emitter& e = *p.emitter;
  const S_particle_stage& t = *e.stages[static_cast<size_t>(p.stage)];
  Y3D_visual* v = p.visual;
  p.life = std::max(0, p.life - dt);
  if (p.turning && p.stage_life > 0) {
    const float speed = p.velocity.Length();
    // The fraction of the stage already spent: 400 ms with 100 ms left gives 0.75.
    const float f = static_cast<float>(p.stage_life - p.life) / static_cast<float>(p.stage_life);
    const S_quat q = S_quat::Slerp(p.turn_from, p.turn_to, f);
    // The rotations were built from headings, so turning the +Z axis by the blend gives the new
    // heading. The speed is measured beforehand and put back.
    p.velocity = q.Rotate(S_vector(0, 0, 1)) * speed;
  }
  const float secs = static_cast<float>(dt) * 0.001f;
  // A still stage holds the position only; growth and gravity below go on changing the velocity.
  const S_vector m = (t.flags & kStageStill) ? S_vector(0, 0, 0) : p.velocity * secs;
  if (e.flags & kElementFaceMotion) {
    S_vector facing = m;
    facing.Normalize();
    v->SetDir(facing, 0.0f);
  }
  if (t.flags & kStageSpin) {
    S_quat rot = v->rot;
    const float* spin[3] = {&t.spin.x, &t.spin.y, &t.spin.z};
    static const S_vector kAxes[3] = {S_vector(1, 0, 0), S_vector(0, 1, 0), S_vector(0, 0, 1)};
    // Spin values are rates per second, applied axis by axis on top of the present rotation.
    for (int axis = 0; axis < 3; ++axis)
      if (*spin[axis] != 0.0f) rot = rot * S_quat::Make(kAxes[axis], secs * *spin[axis]);
    rot.Normalize();
    SetFrameRot(v, rot);
  }
  if (p.scale_rate.x != 0.0f || p.scale_rate.y != 0.0f || p.scale_rate.z != 0.0f)
    v->SetScale(v->scale + p.scale_rate * secs);
  if (p.opacity_rate != 0.0f)
    v->SetAlpha(std::clamp(v->GetAlpha() + secs * p.opacity_rate, 0.0f, 1.0f));
  // The step uses the velocity from before this tick's growth and gravity, which take effect on
  // the next move.
  SetFramePos(v, v->pos + m);
  v->Update();
  // Growth is relative to the speed: 0.5 over 100 ms multiplies the velocity by 1.05.
  p.velocity += p.velocity * (p.growth * secs);
  if (t.flags & kStageGravity) p.velocity.y -= secs * t.gravity;
}

bool InitParticle(S_particle& p, uint16_t seed, const S_vector& base, const S_vector& d,
                  S_effect_emitter& e, int32_t age) {
  if (!p.visual) p.visual = Y3DNewVisual(Y3DVISUAL_PARTICLE);
  if (p.visual) p.visual->seed = seed;
  // The code below reads stage 0 and copies the emitter's visual, so both must exist; on false the
  // caller takes the particle back into the pool.
  if (!p.visual || e.stages.empty() || !e.visual) {
    p.life = 0x7fffffff;
    return false;
  }
  Y3D_visual* v = p.visual;
  Y3D_frame* parent = EffectParent(e);
  v->Duplicate(e.visual);
  v->SetName("TeloVo");
  v->sector_mask = (1u << (e.sector_bit & 31)) | 0x100u;

  // Scale and opacity must be set before SetUpStage, which measures its rates from them.
  const float rs = EffectSigned();
  v->SetScale(e.scale_base + e.scale_spread * rs);
  v->SetAlpha(e.opacity_base + EffectSigned() * e.opacity_spread);

  // An element without a velocity of its own takes the direction passed in by the instance.
  if (EffectIsZero(e.velocity_base))
    p.velocity = d;
  else if ((e.flags & kElementParentVelocity) && parent)
    p.velocity = e.velocity_base.RotateByMatrix(parent->GetWorldMatrix());
  else
    p.velocity = e.velocity_base;

  // The stage may replace the heading, so it goes before the spread and speed factor, which are
  // then added on top of its result.
  SetUpStage(p, 0);

  S_vector s = e.velocity_spread;
  if ((e.flags & kElementParentVelocity) && parent) s = s.RotateByMatrix(parent->GetWorldMatrix());
  p.velocity.x += EffectSigned() * s.x;
  p.velocity.y += EffectSigned() * s.y;
  p.velocity.z += EffectSigned() * s.z;
  p.velocity *= e.speed_base + EffectSigned() * e.speed_spread;

  S_vector offset = e.spawn_offset;
  S_vector box = e.spawn_box;
  box.x *= EffectSigned();
  box.y *= EffectSigned();
  box.z *= EffectSigned();
  if ((e.flags & kElementParentSpawn) && parent) {
    offset = offset.RotateByMatrix(parent->GetWorldMatrix());
    box = box.RotateByMatrix(parent->GetWorldMatrix());
  }
  SetFramePos(v, base + offset + box);

  v->SetOn((e.stages[0]->flags & kStageHidden) == 0);
  v->render_flags = (v->render_flags & ~1u) | (e.flags & kElementRenderFlag);
  if (e.flags & kElementFaceMotion) {
    S_vector facing = p.velocity;
    facing.Normalize();
    v->SetDir(facing, 0.0f);
  }
  // Filed in the sectors by its world position, kept there as it flies.
  if (e.scene) e.scene->SetFrameSector(v, v->pos);
  v->Update();
  // A particle due earlier in the tick is moved on by its age, so several spawned together do not
  // start in one clump.
  if (age != 0) UpdateParticle(p, age);
  return true;
}

void SpawnParticle(S_effect_instance& inst, S_effect_emitter& e, int32_t age) {
  // At the limit the spawn is dropped, not put off.
  if (e.particles.size() >= kMaxEmitterParticles) return;
  S_particle* p;
  if (!g_effect_pools.particles.empty()) {
    p = g_effect_pools.particles.back();
    g_effect_pools.particles.pop_back();
  } else {
    p = new S_particle;
  }
  p->emitter = &e;
  p->flags = e.flags;
  Y3D_frame* parent = inst.parent.Get();
  S_vector d = (e.flags & kElementUseDirection) ? inst.direction : S_vector(0, 0, 0);
  if (parent && inst.direction_follows_frame && !EffectIsZero(inst.direction))
    d = inst.direction.RotateByMatrix(parent->GetWorldMatrix());
  S_vector base = inst.position + inst.offset;
  if (parent && inst.position_follows_frame) {
    const S_matrix& w = parent->GetWorldMatrix();
    // The offset is only rotated by the parent, while the position is multiplied by its whole
    // matrix.
    base = inst.offset.RotateByMatrix(w) + inst.position * w;
  }
  if (!InitParticle(*p, inst.serial, base, d, e, age)) {
    PoolParticle(p);
    return;
  }
  e.particles.push_back(p);
  ++g_particles_spawned;
}

// Puts the emitter back to its start values. Setting elapsed to 0 also lets the burst fire again;
// the loop count is the caller's business.
void RestartEmitter(S_effect_emitter& e) {
  e.elapsed = 0;
  e.rate = e.rate_start;
  e.interval = e.rate_start != 0.0f ? 1000.0f / e.rate_start : 0.0f;
  e.delay = e.delay_start;
  e.accumulator = 0;
}

}  // namespace

// Converts to a whole number for any float: NaN, the one value unequal to itself, gives 0, and
// values out of range give the nearest limit. The tests come before the cast because casting such
// values is undefined.
int32_t EffectWhole(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

S_effect_instance* TakeEffectInstance() {
  if (g_effect_pools.instances.empty()) return new S_effect_instance;
  S_effect_instance* inst = g_effect_pools.instances.back();
  g_effect_pools.instances.pop_back();
  return inst;
}

// The stages, particles and visual must be handed back before the assignment, which wipes the
// lists and pointers that lead to them.
void ResetEmitter(S_effect_emitter* e) {
  for (S_particle_stage* s : e->stages) {
    *s = S_particle_stage{};
    g_effect_pools.stages.push_back(s);
  }
  for (S_particle* p : e->particles) PoolParticle(p);
  if (e->visual) {
    if (e->scene) e->scene->RemoveFrame(e->visual);
    e->visual->Release();
  }
  *e = S_effect_emitter{};
  g_effect_pools.emitters.push_back(e);
}

void ReturnEffectInstance(S_effect_instance* inst) {
  // The emitters are pooled first because the next assignment drops the list of them.
  for (S_effect_emitter* e : inst->emitters) ResetEmitter(e);
  *inst = S_effect_instance{};
  g_effect_pools.instances.push_back(inst);
}

void DestroyEffectInstance(S_effect_instance* inst) {
  for (S_effect_emitter* e : inst->emitters) {
    for (S_particle_stage* s : e->stages) delete s;
    for (S_particle* p : e->particles) FreeParticle(p);
    if (e->visual) {
      if (e->scene) e->scene->RemoveFrame(e->visual);
      e->visual->Release();
    }
    delete e;
  }
  delete inst;
}

// Pooled particles still own a visual and need FreeParticle; pooled emitters were emptied by
// ResetEmitter, so a plain delete is enough.
void EmptyEffectPools() {
  for (S_effect_instance* i : g_effect_pools.instances) delete i;
  for (S_effect_emitter* e : g_effect_pools.emitters) delete e;
  for (S_particle_stage* s : g_effect_pools.stages) delete s;
  for (S_particle* p : g_effect_pools.particles) FreeParticle(p);
  g_effect_pools = S_effect_pools{};
}

S_effect_pool_counts EffectPoolCounts() {
  return {g_effect_pools.instances.size(), g_effect_pools.emitters.size(),
          g_effect_pools.stages.size(), g_effect_pools.particles.size()};
}

uint64_t ParticlesSpawned() { return g_particles_spawned; }
void ResetParticlesSpawned() { g_particles_spawned = 0; }

S_effect_emitter* SetUpEmitter(const S_effect_element& el, Y3D_frame* visual, Y3D_frame* parent,
                               Y3D_scene* scene) {
  S_effect_emitter* e;
  if (!g_effect_pools.emitters.empty()) {
    e = g_effect_pools.emitters.back();
    g_effect_pools.emitters.pop_back();
  } else {
    e = new S_effect_emitter;
  }
  e->parent = parent;
  e->visual = visual;
  e->scene = scene;
  // The emitter takes its own reference, which ResetEmitter or DestroyEffectInstance gives back.
  if (visual) visual->AddRef();
  if (visual && scene) scene->AddFrame(visual);
  e->spawn_offset = el.spawn_offset;
  e->spawn_box = el.spawn_box;
  e->burst = el.burst;
  e->rate = e->rate_start = el.rate;
  // The interval is the ms between two particles: a rate of 40 per second gives 25. A rate of 0
  // skips the division.
  e->interval = el.rate != 0.0f ? 1000.0f / el.rate : 0.0f;
  e->decay = el.decay;
  e->sustain = EffectWhole(el.sustain);
  e->loops = EffectWhole(el.loops);
  e->forever = e->loops == -1;
  e->delay_start = EffectWhole(el.delay);
  // The first run starts without a wait; delay_start is applied by RestartEmitter for the later
  // ones.
  e->delay = -1;
  e->elapsed = 0;
  e->accumulator = 0;
  e->velocity_base = el.velocity_base;
  e->velocity_spread = el.velocity_spread;
  e->speed_base = el.speed_base;
  e->speed_spread = el.speed_spread;
  e->scale_base = el.scale_base;
  e->scale_spread = el.scale_spread;
  e->opacity_base = el.opacity_base;
  e->opacity_spread = el.opacity_spread;
  e->sector_bit = el.sector_bit;
  e->flags = el.flags;
  // The records are copied by value, so the stages do not depend on the element afterwards.
  for (const S_particle_record* r : el.records) {
    S_particle_stage* s;
    if (!g_effect_pools.stages.empty()) {
      s = g_effect_pools.stages.back();
      g_effect_pools.stages.pop_back();
    } else {
      s = new S_particle_stage;
    }
    s->life = r->life;
    s->life_spread = r->life_spread;
    s->flags = r->flags;
    s->direction = r->direction;
    s->cone = r->cone;
    s->spin = r->spin;
    s->scale_base = r->scale_base;
    s->scale_spread = r->scale_spread;
    s->opacity_base = r->opacity_base;
    s->opacity_spread = r->opacity_spread;
    s->growth_base = r->growth_base;
    s->growth_spread = r->growth_spread;
    s->gravity = r->gravity;
    e->stages.push_back(s);
  }
  return e;
}

// Each emitter goes through three steps: spawn, move the older particles, then wind down. A
// disabled instance skips only the spawning, so its particles still live out their time.
bool TickEffectInstance(S_effect_instance& inst, int32_t dt) {
  bool alive = false;
  for (S_effect_emitter* ep : inst.emitters) {
    S_effect_emitter& e = *ep;
    size_t fresh = 0;
    const size_t before = e.particles.size();
    if (inst.enabled) {
      if (e.delay > 0) e.delay -= dt;
      // The burst waits for the delay, so a restart's burst comes once.
      if (e.elapsed == 0 && e.burst != 0 && e.delay <= 0) {
        const uint32_t n = std::min(e.burst, kMaxParticleSpawnsPerTick);
        for (uint32_t j = 0; j < n; ++j) SpawnParticle(inst, e, 0);
      } else if (e.rate > 0.0f && e.delay <= 0) {
        e.accumulator = EffectAddMs(e.accumulator, dt);
        const float due = static_cast<float>(e.accumulator) / e.interval;
        if (due >= 1.0f) {
          uint32_t n;
          // Beyond the cap the left-over time is thrown away, so a long pause does not leave a
          // backlog that floods the following ticks.
          if (!(due <= static_cast<float>(kMaxParticleSpawnsPerTick))) {
            n = kMaxParticleSpawnsPerTick;
            e.accumulator = 0;
          } else {
            n = static_cast<uint32_t>(due);
            // The remainder is kept for the next tick: 60 ms at an interval of 25 gives two
            // particles and leaves 10 ms.
            e.accumulator =
                EffectWhole(static_cast<float>(e.accumulator) - static_cast<float>(n) * e.interval);
          }
          for (uint32_t j = 0; j < n; ++j)
            SpawnParticle(inst, e, EffectWhole(static_cast<float>(j) * e.interval));
        }
      }
      // Spawning only appends, so the fresh particles are the last ones in the vector.
      fresh = e.particles.size() - before;
    }

    // The particles that were there before this tick move; the fresh ones
    // were placed for their age already.
    size_t kept = 0;
    const size_t old_count = e.particles.size() - fresh;
    for (size_t i = 0; i < old_count; ++i) {
      S_particle* p = e.particles[i];
      UpdateParticle(*p, dt);
      if (p->life <= 0) {
        if (static_cast<size_t>(p->stage) + 1 < e.stages.size()) {
          // The stage sets a new life, so the particle stays in the list even though its life had
          // reached 0.
          SetUpStage(*p, p->stage + 1);
        } else {
          PoolParticle(p);
          continue;
        }
      }
      // Survivors slide down over the gaps in their old order; the erase below then closes the
      // hole between them and the fresh ones.
      e.particles[kept++] = p;
    }
    if (kept != old_count) {
      e.particles.erase(e.particles.begin() + static_cast<std::ptrdiff_t>(kept),
                        e.particles.begin() + static_cast<std::ptrdiff_t>(old_count));
    }

    if (e.delay <= 0) {
      e.elapsed = EffectAddMs(e.elapsed, dt);
      if (e.elapsed > e.sustain && e.rate > 0.0f) {
        // Decay is the loss of rate per second: a rate of 50 with decay 100 falls to 40 after 100
        // ms, and the interval grows from 20 to 25 ms.
        e.rate -= static_cast<float>(dt) * e.decay * 0.001f;
        if (e.rate > 0.0f) e.interval = 1000.0f / e.rate;
      }
      // An emitter with a burst and no rate arrives here in its first tick past the delay.
      if (!(e.rate > 0.0f)) {
        // Loops counts the runs including the present one: 3 goes to 2 and then 1, and the third
        // run is the last.
        if (e.forever || e.loops > 1) {
          if (!e.forever) --e.loops;
          RestartEmitter(e);
          alive = true;
        }
        // After the last run the emitter only waits for its remaining particles to expire.
        if (!e.particles.empty()) alive = true;
      } else {
        alive = true;
      }
    }
    // A pending delay keeps the instance alive; it counts down only while the instance is enabled.
    if (e.delay > 0) alive = true;
  }
  return alive;
}
