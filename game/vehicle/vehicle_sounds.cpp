// The vehicle's sounds: the sound parameter blocks from the set-up; the
// emitters are a least form until built.
#include "game/vehicle/vehicle.h"

#include <algorithm>

#include "game/vehicle/setup_checker.h"
#include "platform/random.h"
#include "platform/y3d_sound.h"

using namespace setup_units;

namespace {

float g_vehicle_sound_scale = 1.0f;

// The values of one sound block: its names, values and vehicle block, and
// the stored copy's values for replacements.
struct S_sound_block {
  const char (*names)[kSetupNameSize];
  int (*name_index)(int inside_index);
  S_setup_sound_values& values;
  const S_setup_sound_values& stored;
  S_vehicle_sound_params& out;
};

int Inside(int i) { return i; }

}  // namespace

// The emitter rows the engine and drive train play.
enum : int {
  kRowStarter = 0,
  kRowEngineStop = 1,
  kRowFailedStart = 2,
  kRowEngineFirst = 3,  // the engine loops, rows 3 to 19
  kRowEngineLast = 19,
  kRowHandbrake = 23,
  kRowGear = 24,  // and 25, the rarer variant
  kRowSuspensionHit = 28,
};

int32_t C_vehicle::LoadSoundHook(void*, const char*, uint32_t) { return -1; }
bool C_vehicle::LoadSounds(const S_car_setup&) { return true; }
void C_vehicle::RegisterSounds() {}
void C_vehicle::UnregisterSounds() {}

void SetVehicleSoundScale(float scale) { g_vehicle_sound_scale = scale; }

bool C_vehicle::ApplySoundParams(S_car_setup& s, bool keep) {
  const C_setup_checker check(model_name, keep);
  const S_car_setup& stored = setup;
  const float top = params.top_speed;
  const S_vehicle_drive_state& d = drive;
  // Percent of the revs from idle to maximum, and of the top speed.
  const auto revs = [&](float v) {
    return std::min(d.idle_revs + (d.max_revs - d.idle_revs) * v * 0.01f, d.max_revs);
  };
  const auto speed = [&](float v) { return std::min(v * 0.01f * top, top); };
  const auto percent = [](float v) { return v >= 0.0f && v <= 100.001f; };
  const auto volume = [](float v) { return v >= 0.0f && v <= 1.001f; };

  // Collision bounds as impulses, in both blocks.
  const float impulse = kKmh * s.mass;
  for (int k = 0; k < kSetupCollisions; ++k) {
    sounds.inside_params.collision_bounds[k] = s.inside.collision_bound[k] * impulse;
    sounds.inside_params.collision_skip[k] = s.inside.collision_skip[k];
    sounds.outside_params.collision_bounds[k] = s.outside.collision_bound[k] * impulse;
    sounds.outside_params.collision_skip[k] = s.outside.collision_skip[k];
  }

  S_sound_block blocks[2] = {
      {s.inside_names, Inside, s.inside, stored.inside, sounds.inside_params},
      {s.outside_names, OutsideName, s.outside, stored.outside, sounds.outside_params},
  };
  for (int b = 0; b < 2; ++b) {
    S_sound_block& blk = blocks[b];
    S_setup_sound_values& v = blk.values;
    const S_setup_sound_values& old = blk.stored;
    S_vehicle_sound_params& out = blk.out;
    const auto named = [&](int inside_index) { return blk.names[blk.name_index(inside_index)][0]; };
    // A pitch pair: the low at least 0.5 and below the high, the high at most 2.
    const auto pitches = [&](const char* what, float& low, float& high, float old_low,
                             float old_high, float& out_low, float& out_high) {
      return check.Value(what, low, low >= 0.5f && low < high, old_low, [&](float x) {
        out_low = x;
      }) && check.Value(what, high, high >= low && high <= 2.01f, old_high, [&](float x) {
        out_high = std::min(x, 2.0f);
      });
    };

    if (named(kSoundIdle)) {
      if (!check.Value("idle revs_high", v.idle_revs_high, percent(v.idle_revs_high),
                       old.idle_revs_high, [&](float x) { out.idle_revs_high = revs(x); }) ||
          !check.Value("idle volume", v.idle_volume, volume(v.idle_volume), old.idle_volume,
                       [&](float x) { out.idle_volume = std::min(x, 1.0f); }))
        return false;
      out.idle_revs_low = s.idle_rpm / 60.0f;
    }
    if (named(kSoundSpeed)) {
      if (!pitches("speed pitch", v.speed_pitch_low, v.speed_pitch_high, old.speed_pitch_low,
                   old.speed_pitch_high, out.speed_pitch_low, out.speed_pitch_high) ||
          !check.Value("speed_low", v.speed_low, percent(v.speed_low), old.speed_low,
                       [&](float x) { out.speed_low = speed(x); }) ||
          !check.Value("speed_fade_in_end", v.speed_fade_in_end, percent(v.speed_fade_in_end),
                       old.speed_fade_in_end, [&](float x) { out.speed_fade_in_end = speed(x); }) ||
          !check.Value("speed volume", v.speed_volume, volume(v.speed_volume), old.speed_volume,
                       [&](float x) { out.speed_volume = std::min(x, 1.0f); }))
        return false;
      out.speed_high = top;
    }
    if (b == 1 && s.outside_names[kOutsideSimpleLoop][0]) {
      if (!pitches("outside_simple_pitch", s.outside_simple_pitch_low, s.outside_simple_pitch_high,
                   stored.outside_simple_pitch_low, stored.outside_simple_pitch_high,
                   out.simple_pitch_low, out.simple_pitch_high) ||
          !check.Value("outside_simple_fade_revs", s.outside_simple_fade_revs,
                       percent(s.outside_simple_fade_revs), stored.outside_simple_fade_revs,
                       [&](float x) { out.simple_fade_revs = revs(x); }) ||
          !check.Value("outside_simple_volume", s.outside_simple_volume,
                       volume(s.outside_simple_volume), stored.outside_simple_volume,
                       [&](float x) { out.simple_volume = std::min(x, 1.0f); }))
        return false;
    }
    // The band records of the three engine groups, each by its own name.
    S_setup_band_values* groups[3] = {&v.band_group_1, &v.band_group_2, &v.band_group_3};
    const S_setup_band_values* old_groups[3] = {&old.band_group_1, &old.band_group_2,
                                                &old.band_group_3};
    const uint8_t* in_gear[2] = {v.in_gear_only_1, v.in_gear_only_2};
    const int first_name[3] = {kSoundBandGroup1, kSoundBandGroup2, kSoundBandGroup3};
    for (int g = 0; g < 3; ++g) {
      S_setup_band_values& bv = *groups[g];
      const S_setup_band_values& ob = *old_groups[g];
      S_vehicle_band_params& bo = out.band_group[g];
      for (int i = 0; i < kSetupBands; ++i) {
        if (!named(first_name[g] + i)) continue;
        if (!pitches("band pitch", bv.pitch_low[i], bv.pitch_high[i], ob.pitch_low[i],
                     ob.pitch_high[i], bo.pitch_low[i], bo.pitch_high[i]) ||
            !check.Value("band revs_low", bv.revs_low[i], percent(bv.revs_low[i]), ob.revs_low[i],
                         [&](float x) { bo.revs_low[i] = revs(x); }) ||
            !check.Value("band revs_high", bv.revs_high[i],
                         bv.revs_high[i] >= bv.revs_low[i] && bv.revs_high[i] <= 100.001f,
                         ob.revs_high[i], [&](float x) { bo.revs_high[i] = revs(x); }) ||
            !check.Value("band fade_in_end", bv.fade_in_end[i], percent(bv.fade_in_end[i]),
                         ob.fade_in_end[i], [&](float x) { bo.fade_in_end[i] = revs(x); }) ||
            !check.Value(
                "band fade_out_start", bv.fade_out_start[i],
                bv.fade_out_start[i] >= bv.fade_in_end[i] && bv.fade_out_start[i] <= 100.001f,
                ob.fade_out_start[i], [&](float x) { bo.fade_out_start[i] = revs(x); }) ||
            !check.Value("band volume_full_load", bv.volume_full_load[i],
                         volume(bv.volume_full_load[i]), ob.volume_full_load[i],
                         [&](float x) { bo.volume_full_load[i] = std::min(x, 1.0f); }) ||
            !check.Value("band volume_zero_load", bv.volume_zero_load[i],
                         volume(bv.volume_zero_load[i]), ob.volume_zero_load[i],
                         [&](float x) { bo.volume_zero_load[i] = std::min(x, 1.0f); }))
          return false;
        if (g < 2) bo.in_gear_only[i] = in_gear[g][i];
      }
    }
    // The flat tyre's loop has fixed values.
    out.flat_pitch_low = 0.55f;
    out.flat_pitch_high = b == 0 ? 1.3f : 1.4f;
    out.flat_speed_low = top * 0.01f;
    out.flat_speed_high = top * 0.6f;
    out.flat_fade_in_end = top * 0.3f;
    out.flat_volume = 1.0f;
  }
  return true;
}

// ---- the engine's start and stop, and the drive train's one-shot sounds ----

namespace {

Y3D_sound* Row(S_vehicle_sound_state& s, int row) { return static_cast<Y3D_sound*>(s.sounds[row]); }

bool Playing(Y3D_sound* sound) { return sound && sound->IsPlaying(); }

void PlayAt(Y3D_sound* sound, float volume) {
  if (!sound) return;
  sound->SetOn(true);
  sound->SetVolume(volume);
}

}  // namespace

void C_vehicle::SetSoundsOn(bool on) {
  if (!on && sounds.sounds_on) StopSounds();
  sounds.sounds_on = on ? 1 : 0;
}

void C_vehicle::StopSounds() {
  for (Y3D_frame* f : sounds.sounds)
    if (f) static_cast<Y3D_sound*>(f)->Play(0, 1);
}

void C_vehicle::EngineStartStop(bool on) {
  S_vehicle_sound_state& s = sounds;
  Y3D_sound* starter = Row(s, kRowStarter);
  Y3D_sound* stop = Row(s, kRowEngineStop);
  const bool free = !s.sounds_on || (!Playing(starter) && !Playing(stop));
  if (on) {
    if (!s.ignition_on && !s.engine_running && free) {
      if (s.sounds_on && starter) {
        starter->SetPosition(0);
        PlayAt(starter, g_vehicle_sound_scale);
      }
      s.ignition_on = 1;
    }
    if (!s.ignition_on) return;
    // The engine runs from 300 ms before the starter (or stop) sound ends.
    if (s.sounds_on)
      for (Y3D_sound* row : {starter, stop})
        if (Playing(row) && row->GetLength() > 300 && row->GetLength() - row->GetPosition() > 300) {
          s.sound_fade_time = 0.0f;
          return;
        }
    s.engine_running = 1;
    return;
  }
  if (!s.ignition_on) return;
  StopSounds();
  if (s.sounds_on) PlayAt(stop, g_vehicle_sound_scale);
  for (Y3D_sound* row : {starter, stop})
    if (row) row->SetPosition(0);
  s.engine_running = s.ignition_on = s.stall_request = 0;
}

void C_vehicle::PlayFailedStartSound() {
  Y3D_sound* row = Row(sounds, kRowFailedStart);
  if (!Playing(row)) PlayAt(row, g_vehicle_sound_scale);
}

void C_vehicle::PlayHandbrakeSound() {
  Y3D_sound* row = Row(sounds, kRowHandbrake);
  if (row && !row->IsPlaying() && !sounds.handbrake_sound_latch) PlayAt(row, g_vehicle_sound_scale);
  sounds.handbrake_sound_latch = 1;
}

void C_vehicle::PlayGearSound() {
  if (!(features & kFeatureDetailedSounds)) return;
  S_vehicle_sound_state& s = sounds;
  if (Playing(Row(s, kRowGear + s.gear_sound_variant))) return;
  s.gear_sound_variant = GameRand() % 100 > 79 ? 1 : 0;
  PlayAt(Row(s, kRowGear + s.gear_sound_variant), g_vehicle_sound_scale);
}

void C_vehicle::PlaySuspensionHit() {
  PlayAt(Row(sounds, kRowSuspensionHit), g_vehicle_sound_scale);
}

void C_vehicle::PauseEngineSounds() {
  for (int row = kRowEngineFirst; row <= kRowEngineLast; ++row)
    if (Y3D_sound* sound = Row(sounds, row)) sound->Play(0, 1);
}

void C_vehicle::UpdateEngineSound(float dt) {
  if (!sounds.engine_running) return;
  sounds.sound_fade_time = std::min(sounds.sound_fade_time + dt, 0.3f);
}

// Least forms until the collision, tyre and door sounds are built.
void C_vehicle::PlayCollisionSound(float, uint8_t) {}
void C_vehicle::PlayTyreBurstSound() {}
void C_vehicle::PlayDoorSound(int32_t, bool) {}
