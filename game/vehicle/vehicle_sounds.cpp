// The vehicle's sounds: the emitters loaded from the set-up's outside names,
// their traffic sound sectors, the engine's start and stop, the engine loops
// by revs and load, the horn, siren, skid, speed and flat-tyre loops and the
// one-shots; and the sound parameter blocks from the set-up. The outside set
// also plays while the camera is inside the car (the inside set is not
// loaded, so the player's car keeps its sounds in the interior view).
#include "game/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/vehicle/setup_checker.h"
#include "game/vehicle/surface_table.h"
#include "platform/debug_print.h"
#include "platform/math3d.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"

using namespace setup_units;

namespace {

// Multiplied into the volume of the sounds started or updated here. Loops whose volume is set on
// each update follow a change at once; the horn, the siren and the one-shots keep the scale they
// were started with until their next start.
float g_vehicle_sound_scale = 1.0f;

// The values of one sound block: its names, values and vehicle block, and
// the stored copy's values for replacements.
struct S_sound_block {
  // Rows of fixed-size names, as they lie in the set-up. The block's own mapping turns an inside
  // index into a row of this table, so the checks below can use the inside numbering for both
  // blocks.
  const char (*names)[kSetupNameSize];
  int (*name_index)(int inside_index);
  S_setup_sound_values& values;
  const S_setup_sound_values& stored;
  S_vehicle_sound_params& out;
};

int Inside(int i) { return i; }

}  // namespace

void SetVehicleSoundScale(float scale) { g_vehicle_sound_scale = scale; }

// Checks the set-up's sound values and converts them from percentages to the revs and speeds that
// the update methods compare with. It reads the top speed, idle revs and maximum revs from the
// vehicle, so those must be set first. The first check that returns false ends the function with
// false, and values written before it stay written.
bool C_vehicle::ApplySoundParams(S_car_setup& s, bool keep) {
  const C_setup_checker check(model_name, keep);
  const S_car_setup& stored = setup;
  const float top = params.top_speed;
  const S_vehicle_drive_state& d = drive;
  // Percent of the revs from idle to maximum, and of the top speed.
  const auto revs = [&](float v) {
    // With idle at 15 and maximum at 115 revs per second, 40 percent gives 15 + 100 * 0.4 = 55.
    // The cap matters because the check lets a percentage run slightly over 100.
    return std::min(d.idle_revs + (d.max_revs - d.idle_revs) * v * 0.01f, d.max_revs);
  };
  const auto speed = [&](float v) { return std::min(v * 0.01f * top, top); };
  // The small excess over 100 here, and over 1 for volumes, tolerates rounding in the set-up. The
  // setters cut the result back, so it does not reach the vehicle's block.
  const auto percent = [](float v) { return v >= 0.0f && v <= 100.001f; };
  const auto volume = [](float v) { return v >= 0.0f && v <= 1.001f; };

  // Collision bounds as impulses, in both blocks.
  const float impulse = kKmh * s.mass;
  // The bounds grow with the mass, so a heavier car needs a proportionally larger impulse to reach
  // the same level in PlayCollisionSound. They are copied without a check, unlike the values
  // below.
  for (int k = 0; k < kSetupCollisions; ++k) {
    sounds.inside_params.collision_bounds[k] = s.inside.collision_bound[k] * impulse;
    sounds.inside_params.collision_skip[k] = s.inside.collision_skip[k];
    sounds.outside_params.collision_bounds[k] = s.outside.collision_bound[k] * impulse;
    sounds.outside_params.collision_skip[k] = s.outside.collision_skip[k];
  }

  // The order matters: index 0 is the inside block and 1 the outside one, and the simple loop and
  // the flat tyre's pitch below test that index. The entries hold references, so writes go
  // straight to the vehicle's blocks.
  S_sound_block blocks[2] = {
      {s.inside_names, Inside, s.inside, stored.inside, sounds.inside_params},
      {s.outside_names, OutsideName, s.outside, stored.outside, sounds.outside_params},
  };
  for (int b = 0; b < 2; ++b) {
    S_sound_block& blk = blocks[b];
    S_setup_sound_values& v = blk.values;
    const S_setup_sound_values& old = blk.stored;
    S_vehicle_sound_params& out = blk.out;
    // A sound counts as present when its name has a first character. The values of an absent sound
    // are neither checked nor written, so a set-up may leave them unfilled.
    const auto named = [&](int inside_index) { return blk.names[blk.name_index(inside_index)][0]; };
    // A pitch pair: the low at least 0.5 and below the high, the high at most 2.
    const auto pitches = [&](const char* what, float& low, float& high, float old_low,
                             float old_high, float& out_low, float& out_high) {
      // The high value is looked at only after the low one has passed. A high of 2.005 is accepted
      // and stored as 2.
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
      // The set-up gives revs per minute and the engine state uses revs per second: 900 becomes
      // 15.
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
      // The upper end has no set-up value of its own. UpdateSpeedSound caps the speed at it, so
      // the pitch reaches its high value at top speed.
      out.speed_high = top;
    }
    // The simple loop has a name only among the outside ones, so it is handled on the second pass
    // alone.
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
    // Only the first two groups have in-gear flags. This array has two entries, so the index must
    // stay below 2, which the test at the end of the band loop ensures.
    const uint8_t* in_gear[2] = {v.in_gear_only_1, v.in_gear_only_2};
    const int first_name[3] = {kSoundBandGroup1, kSoundBandGroup2, kSoundBandGroup3};
    for (int g = 0; g < 3; ++g) {
      S_setup_band_values& bv = *groups[g];
      const S_setup_band_values& ob = *old_groups[g];
      S_vehicle_band_params& bo = out.band_group[g];
      for (int i = 0; i < kSetupBands; ++i) {
        if (!named(first_name[g] + i)) continue;
        // Taking idle 15 and maximum 115, a band from 20 to 60 percent with its fades at 30 and 50
        // is stored as 35 to 75, fading in until 45 and out from 65. Equal bounds pass these
        // checks, so UpdateEngineSound has to guard its divisions. A fade-in end under the low
        // bound passes too and simply means no fade-in, since the band is stopped below its low
        // bound.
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
    // The speeds are shares of the top speed: at a top speed of 50 the loop starts at 0.5, is at
    // full volume from 15 and reaches its highest pitch at 30.
    out.flat_speed_low = top * 0.01f;
    out.flat_speed_high = top * 0.6f;
    out.flat_fade_in_end = top * 0.3f;
    out.flat_volume = 1.0f;
  }
  return true;
}

// ---- the emitters ----

std::vector<Y3D_frame*> g_traffic_sound_sectors;

// Null and repeated sectors are ignored, so RegisterSounds does not add an emitter to one sector
// twice in a pass. The list keeps plain pointers and takes no reference, so it must not outlive
// the sectors.
void AddTrafficSectorSound(Y3D_frame* sector) {
  if (!sector) return;
  if (std::find(g_traffic_sound_sectors.begin(), g_traffic_sound_sectors.end(), sector) ==
      g_traffic_sound_sectors.end())
    g_traffic_sound_sectors.push_back(sector);
}

// Only the list is emptied; emitters already added stay in their sectors. UnregisterSounds walks
// this same list, so it has to run before the clear to have any effect.
void ClearTrafficSectorSounds() { g_traffic_sound_sectors.clear(); }

namespace {

// The emitter rows (kVehicleSoundRows of them).
enum : int {
  // These numbers index the vehicle's emitter array, and up to 29 they are also the positions of
  // the names in the set-up's outside table. Changing one moves both, so LoadSounds, RowSetup and
  // the players must agree.
  kRowStarter = 0,
  kRowEngineStop = 1,
  kRowFailedStart = 2,
  kRowSimple = 3,      // the engine loop of the simple model
  kRowBandGroup1 = 4,  // three groups of five bands: 4-8, 9-13, 14-18
  kRowIdle = 19,
  kRowEngineLast = 19,
  kRowSpeed = 20,
  kRowHorn = 21,
  kRowSiren = 22,
  kRowHandbrake = 23,
  kRowGear = 24,  // and 25, the rarer variant
  kRowSkid = 26,
  kRowSuspensionHit = 28,
  kRowTyreBurst = 29,
  // Group B holds a second variant of the same four levels. PlayCollisionSound adds the level to
  // both bases and chooses between them.
  kRowCollisionA = 30,  // four levels
  kRowCollisionB = 34,
  kRowDoorOpens = 38,
  kRowDoorCloses = 39,
  kRowFlatTyre = 40,
};

constexpr char kFlatTyreSound[] = "PNEU_PUNC.WAV";
// The only open flag that LoadSound passes on to the cache; other bits are masked off there.
constexpr uint32_t kSoundOpenLoopFlag = 8;

// How a row is loaded: its open flags, ranges, whether it loops and whether
// it sits at the engine point.
struct S_sound_row_setup {
  uint32_t open_flags;
  float range[4];
  bool loop;
  bool placed;
};

// The row number alone decides the set-up. Rows 0 to 19 sit at the engine point. The idle loop,
// horn, siren and row 27 loop without the open flag, which is why the flag and the looping are
// worked out separately.
S_sound_row_setup RowSetup(int row) {
  const bool engine = row <= kRowIdle;
  const bool loop_flag = row == kRowSimple || (row >= kRowBandGroup1 && row < kRowIdle) ||
                         row == kRowSpeed || row == kRowSkid || row == kRowFlatTyre;
  const bool loops = (row >= kRowSimple && row <= kRowSiren) || row == kRowSkid || row == 27 ||
                     row == kRowFlatTyre;
  S_sound_row_setup setup{
      loop_flag ? kSoundOpenLoopFlag : 0u, {4.0f, 50.0f, 0.3f, 0.2f}, loops, engine};
  // The four range values are near range, far range, near volume and far volume. The siren gets a
  // far range of 110 instead of 50 and is louder at both ends; the flat tyre changes only the two
  // distances.
  if (row == kRowSiren) {
    setup.range[1] = 110.0f;
    setup.range[2] = 0.45f;
    setup.range[3] = 0.37f;
  } else if (row == kRowFlatTyre) {
    setup.range[0] = 6.0f;
    setup.range[1] = 30.0f;
  }
  return setup;
}

// The emitter's file is the named one: the cache opens it under one of its
// folders, so the name may follow a folder.
bool SameSoundFile(const char* loaded, const char* name) {
  const std::string_view l(loaded), n(name);
  if (l == n) return true;
  // The loaded name must be strictly longer here, which also keeps the index of the character
  // before the match from running below zero. For example SOUNDS\HORN.WAV matches HORN.WAV, but
  // AIRHORN.WAV does not, as an R stands before the match. Case counts.
  if (l.size() <= n.size() || l.substr(l.size() - n.size()) != n) return false;
  const char before = l[l.size() - n.size() - 1];
  return before == '\\' || before == '/';
}

// The cast holds because LoadSound creates the rows as sound frames. The row number is not
// checked, and the result is null for a row without a sound.
Y3D_sound* Row(S_vehicle_sound_state& s, int row) { return static_cast<Y3D_sound*>(s.sounds[row]); }

bool Playing(Y3D_sound* sound) { return sound && sound->IsPlaying(); }

// Does not look at the vehicle's sounds_on flag, so a caller that must respect it has to test it
// first.
void PlayAt(Y3D_sound* sound, float volume) {
  if (!sound) return;
  sound->SetOn(true);
  sound->SetVolume(volume);
}

void StopSound(Y3D_sound* sound) {
  if (sound) sound->SetOn(false);
}

// The rule of every looping row: a playing row is stopped below 0.01 and
// otherwise follows pitch and volume; a silent one starts above 0.01.
void PlayLoop(Y3D_sound* sound, float volume, float pitch, float scale) {
  if (!sound) return;
  // The gap between the two tests keeps a loop from switching on and off: at exactly 0.01 a
  // playing loop goes on and a silent one stays silent. Both test the volume before the scale, so
  // a loop can start while the engine's fade-in still holds the scale near zero.
  if (sound->IsPlaying()) {
    if (volume < 0.01f) {
      StopSound(sound);
      return;
    }
  } else if (!(volume > 0.01f)) {
    return;
  } else {
    sound->SetOn(true);
  }
  sound->SetFrequency(pitch);
  sound->SetVolume(scale * volume);
}

// The share of the way from low to high (0 when they meet).
float SoundShare(float x, float low, float high) {
  // The result is not limited to 0 to 1, so callers keep x inside the bounds. From 35 to 75, an x
  // of 45 gives 0.25.
  return high != low ? (x - low) / (high - low) : 0.0f;
}

}  // namespace

int32_t C_vehicle::LoadSoundHook(void* emitter, const char* file_name, uint32_t flags) {
  return g_sound_cache.Load(static_cast<Y3D_frame*>(emitter), file_name, flags, nullptr, nullptr);
}

// Brings one row in line with a name: an empty name removes the emitter, the same file leaves it
// untouched, and another file is loaded into the existing emitter. Returns 0 on success, -1 when
// no frame can be made, or else the loader's own result.
int32_t C_vehicle::LoadSound(const char* name, Y3D_frame*& row, uint32_t open_flags,
                             float near_range, float far_range, float near_volume, float far_volume,
                             bool loop, bool placed) {
  // Needs a non-null row. The release comes after the last use of the frame, and the row is then
  // cleared because the rest of the code takes null to mean no sound.
  const auto drop = [&row] {
    row->LinkTo(nullptr);
    StopSound(static_cast<Y3D_sound*>(row));
    row->Release();
    row = nullptr;
  };
  if (!name || !*name) {
    if (row) drop();
    return 0;
  }
  if (!row) {
    row = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_SOUND) : Y3DNewFrame(Y3DFRAME_SOUND);
    if (!row) return -1;
  } else {
    // Returns before the settings below, so the emitter keeps its volume, ranges, link and
    // position. New ranges for the same file are therefore not applied.
    if (SameSoundFile(static_cast<Y3D_sound*>(row)->GetFileName(), name)) return 0;
    StopSound(static_cast<Y3D_sound*>(row));
  }
  const int32_t result = LoadSoundHook(row, name, open_flags & kSoundOpenLoopFlag);
  // An emitter that held another file before is dropped as well, so a failed load leaves the row
  // empty and not playing the old sound.
  if (result != 0) {
    drop();
    return result;
  }
  auto* sound = static_cast<Y3D_sound*>(row);
  StopSound(sound);
  sound->SetVolume(1.0f);
  sound->SetLoop(0);
  if (loop) sound->SetLooping(1);
  sound->SetSoundType(1);
  // Both cone angles are a full turn, so the sound carries equally in all directions.
  sound->SetCone(kMathTwoPi, kMathTwoPi);
  sound->SetRange(near_range, far_range, near_volume, far_volume);
  // Linked to the car's model, the emitter moves with the car, and a position written to it is
  // relative to the body.
  sound->LinkTo(model, 0);
  // A locked frame keeps its own position. The position is written straight into the frame, so the
  // flags that mark it as written must be changed by hand.
  if (placed && !(sound->flags & Y3DFF_LOCKED)) {
    sound->pos = engine_point;
    sound->flags = (sound->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
  }
  sound->Update();
  return 0;
}

// Needs the drive state, since the speed loop depends on the wheel circumference. A sound that
// fails to load leaves its row empty and does not stop the others; the result is true either way.
bool C_vehicle::LoadSounds(const S_car_setup& s) {
  for (int row = 0; row < kVehicleSoundRows; ++row) {
    // Rows 30 to 39 skip the spare name 30.
    const char* name = row == kRowFlatTyre    ? kFlatTyreSound
                       : row < kRowCollisionA ? s.outside_names[row]
                                              : s.outside_names[row + 1];
    // The speed loop needs a driven wheel.
    if (row == kRowSpeed && !(drive.drive_wheel_circumference > 0.01f)) continue;
    // A name that fills its bytes without a zero is cut to them.
    char bounded[sizeof kFlatTyreSound > kSetupNameSize ? sizeof kFlatTyreSound
                                                        : kSetupNameSize + 1] = {};
    // At most one byte less than the buffer is copied, and the buffer starts out zeroed, so the
    // copy ends in a zero.
    std::memcpy(bounded, name, strnlen(name, sizeof bounded - 1));
    const S_sound_row_setup row_setup = RowSetup(row);
    LoadSound(bounded, sounds.sounds[row], row_setup.open_flags, row_setup.range[0],
              row_setup.range[1], row_setup.range[2], row_setup.range[3], row_setup.loop,
              row_setup.placed);
  }
  const auto emitters = std::count_if(std::begin(sounds.sounds), std::end(sounds.sounds),
                                      [](const Y3D_frame* f) { return f != nullptr; });
  dbgPrintf("C_vehicle::LoadSounds(%s): %d emitters", model_name.c_str(),
            static_cast<int>(emitters));
  return true;
}

// Adds the emitters that exist now, so it belongs after LoadSounds and after the sectors have been
// collected. The total counts each emitter once per sector, so 60 joins in 2 sectors are logged as
// 30 emitters. A non-zero total also means the list is not empty, so the division holds.
void C_vehicle::RegisterSounds() {
  int joined = 0;
  for (size_t i = g_traffic_sound_sectors.size(); i-- > 0;) {
    auto* sector = static_cast<Y3D_sound_sector*>(g_traffic_sound_sectors[i]);
    for (Y3D_frame* f : sounds.sounds)
      if (f) {
        sector->AddSound(f);
        ++joined;
      }
  }
  if (joined)
    dbgPrintf("C_vehicle::RegisterSounds(%s): %d emitters in %d traffic sound sectors",
              model_name.c_str(), joined / static_cast<int>(g_traffic_sound_sectors.size()),
              static_cast<int>(g_traffic_sound_sectors.size()));
}

// Has to run before ReleaseSounds, which clears the rows and would leave nothing here to take out
// of the sectors.
void C_vehicle::UnregisterSounds() {
  for (size_t i = g_traffic_sound_sectors.size(); i-- > 0;) {
    auto* sector = static_cast<Y3D_sound_sector*>(g_traffic_sound_sectors[i]);
    for (Y3D_frame* f : sounds.sounds)
      if (f) sector->RemoveSound(f);
  }
}

void C_vehicle::ReleaseSounds() {
  for (Y3D_frame*& f : sounds.sounds) {
    if (!f) continue;
    f->LinkTo(nullptr);
    f->Release();
    f = nullptr;
  }
}

// ---- the engine's start and stop, and the drive train's one-shot sounds ----

void C_vehicle::SetSoundsOn(bool on) {
  // Only the change from on to off silences the emitters. Switching on starts nothing by itself;
  // the loops come back through their updates.
  if (!on && sounds.sounds_on) StopSounds();
  sounds.sounds_on = on ? 1 : 0;
}

void C_vehicle::StopSounds() {
  for (Y3D_frame* f : sounds.sounds)
    if (f) static_cast<Y3D_sound*>(f)->Play(0, 1);
}

// Starting takes repeated calls with true: the first sets ignition_on and plays the starter, and
// later ones wait until the sound is nearly over and then set engine_running. With sounds off, one
// call does both. A call with false stops everything at once.
void C_vehicle::EngineStartStop(bool on) {
  S_vehicle_sound_state& s = sounds;
  Y3D_sound* starter = Row(s, kRowStarter);
  Y3D_sound* stop = Row(s, kRowEngineStop);
  // A new start is refused while the starter or stop sound still plays, so ignition_on stays 0 and
  // the call has to be repeated.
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
          // Kept at zero during the wait, so UpdateEngineSound begins its fade-in from silence
          // when the engine runs.
          s.sound_fade_time = 0.0f;
          return;
        }
    s.engine_running = 1;
    return;
  }
  if (!s.ignition_on) return;
  // This silences all the vehicle's emitters, the horn and siren included, so the stop sound must
  // be started after it.
  StopSounds();
  if (s.sounds_on) PlayAt(stop, g_vehicle_sound_scale);
  dbgPrintf("C_vehicle::EngineStartStop(%s): the engine stops%s", model_name.c_str(),
            Playing(stop) ? ", its stop sound plays" : "");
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
  // Repeated calls stay silent while the latch is set. It is set even when nothing was played.
  if (row && !row->IsPlaying() && !sounds.handbrake_sound_latch) PlayAt(row, g_vehicle_sound_scale);
  sounds.handbrake_sound_latch = 1;
}

void C_vehicle::PlayGearSound() {
  if (!(features & kFeatureDetailedSounds)) return;
  S_vehicle_sound_state& s = sounds;
  // Tests the variant chosen last time, before a new one is drawn, so a gear sound still playing
  // is not overlapped by the other variant.
  if (Playing(Row(s, kRowGear + s.gear_sound_variant))) return;
  // Remainders 80 to 99 choose the second variant, which is 20 of the 100 possible values.
  s.gear_sound_variant = GameRand() % 100 > 79 ? 1 : 0;
  PlayAt(Row(s, kRowGear + s.gear_sound_variant), g_vehicle_sound_scale);
}

void C_vehicle::PlaySuspensionHit() {
  PlayAt(Row(sounds, kRowSuspensionHit), g_vehicle_sound_scale);
}

// Silences the loops but leaves engine_running set, so the next UpdateEngineSound starts them
// again. The starter and stop sounds are not touched.
void C_vehicle::PauseEngineSounds() {
  for (int row = kRowSimple; row <= kRowEngineLast; ++row)
    if (Y3D_sound* sound = Row(sounds, row)) sound->Play(0, 1);
}

// ---- the engine loops ----

void C_vehicle::UpdateEngineSound(float dt) {
  S_vehicle_sound_state& s = sounds;
  if (!s.engine_running) return;
  const bool first = s.sound_fade_time == 0.0f;
  // The fade-in lasts 0.3 seconds and the factor below turns it into 0 to 1: after 0.03 seconds
  // the scale is a tenth of the full one.
  s.sound_fade_time = std::min(s.sound_fade_time + dt, 0.3f);
  const float scale = g_vehicle_sound_scale * s.sound_fade_time * 3.3333333f;
  const S_vehicle_drive_state& d = drive;
  const S_vehicle_sound_params& p = s.outside_params;
  // Held just under the maximum, so a band whose upper bound is 100 percent is not stopped by the
  // range test at full revs.
  const float revs = std::max(d.idle_revs, std::min(d.engine_revs, d.max_revs - 0.001f));

  if (!(features & kFeatureDetailedSounds)) {
    if (Y3D_sound* row = Row(s, kRowSimple)) {
      float v = p.simple_volume;
      // The simple loop rises from silence at idle, while the idle loop below falls as the revs
      // climb, so the two cross over. Unlike the bands, it is kept running even at zero volume.
      if (revs < p.simple_fade_revs) v *= SoundShare(revs, d.idle_revs, p.simple_fade_revs);
      const float pitch = p.simple_pitch_low + (p.simple_pitch_high - p.simple_pitch_low) *
                                                   SoundShare(revs, d.idle_revs, d.max_revs);
      if (!row->IsPlaying()) row->SetOn(true);
      row->SetFrequency(pitch);
      row->SetVolume(scale * v);
    }
  } else {
    const bool reverse = d.gear < 0;
    // The groups of the other direction fall silent.
    for (int g = 0; g < 3; ++g) {
      // The third group belongs to reverse and the first two to neutral and the forward gears. The
      // groups not in use must be stopped here because the loop below skips them.
      if ((g == 2) == reverse) continue;
      for (int i = 0; i < kVehicleSoundBands; ++i)
        StopSound(Row(s, kRowBandGroup1 + g * kVehicleSoundBands + i));
    }
    const float load = d.engine_load;
    for (int g = 0; g < 3; ++g) {
      if ((g == 2) != reverse) continue;
      const S_vehicle_band_params& b = p.band_group[g];
      for (int i = 0; i < kVehicleSoundBands; ++i) {
        Y3D_sound* row = Row(s, kRowBandGroup1 + g * kVehicleSoundBands + i);
        if (!row) continue;
        if (revs < b.revs_low[i] || revs > b.revs_high[i] ||
            (g < 2 && b.in_gear_only[i] && d.gear == 0)) {
          StopSound(row);
          continue;
        }
        // The second group follows the load in reverse. With volumes of 0.2 at zero load and 1 at
        // full load, a load of 0.25 gives 0.4 in the first group and 0.8 in the second.
        const float share = g == 1 ? 1.0f - load : load;
        float v = b.volume_zero_load[i] + (b.volume_full_load[i] - b.volume_zero_load[i]) * share;
        if (v > 0.01f) {
          // In a band from 35 to 75 with fades at 45 and 65, revs of 40 and of 70 both halve the
          // volume. The unequal tests prevent a division by zero when a fade has no width.
          if (revs < b.fade_in_end[i] && b.fade_in_end[i] != b.revs_low[i])
            v *= (revs - b.revs_low[i]) / (b.fade_in_end[i] - b.revs_low[i]);
          else if (revs > b.fade_out_start[i] && b.revs_high[i] != b.fade_out_start[i])
            v *= 1.0f - (revs - b.fade_out_start[i]) / (b.revs_high[i] - b.fade_out_start[i]);
        }
        const float pitch = b.pitch_low[i] + (b.pitch_high[i] - b.pitch_low[i]) *
                                                 SoundShare(revs, b.revs_low[i], b.revs_high[i]);
        PlayLoop(row, v, pitch, scale);
      }
    }
  }

  // The idle loop is loudest at idle and gone at its upper bound; its pitch stays.
  if (Y3D_sound* row = Row(s, kRowIdle)) {
    if (revs < p.idle_revs_low || revs > p.idle_revs_high) {
      StopSound(row);
    } else {
      // With bounds of 15 and 35, revs of 20 give 15 / 20, or 0.75 of the idle volume. Equal
      // bounds would divide by zero, so they give the full volume.
      const float v =
          p.idle_revs_high != p.idle_revs_low
              ? (p.idle_revs_high - revs) / (p.idle_revs_high - p.idle_revs_low) * p.idle_volume
              : p.idle_volume;
      if (row->IsPlaying()) {
        if (v < 0.01f)
          StopSound(row);
        else
          row->SetVolume(scale * v);
      } else if (v > 0.01f) {
        row->SetOn(true);
        row->SetVolume(scale * v);
      }
    }
  }
  if (first) {
    int loops = 0;
    for (int row = kRowSimple; row <= kRowEngineLast; ++row) loops += Playing(Row(s, row));
    dbgPrintf(
        "C_vehicle::UpdateEngineSound(%s): the engine starts to sound, engine loops playing: %d "
        "(%s model)",
        model_name.c_str(), loops, (features & kFeatureDetailedSounds) ? "detailed" : "simple");
  }
}

// ---- the late step's loops ----

void C_vehicle::UpdateHornSound(bool on) {
  // May be called each step with the same value: a horn already playing is neither restarted nor
  // given a new volume.
  Y3D_sound* row = Row(sounds, kRowHorn);
  if (!on)
    StopSound(row);
  else if (!Playing(row))
    PlayAt(row, g_vehicle_sound_scale);
}

void C_vehicle::UpdateSirenSound(bool on) {
  Y3D_sound* row = Row(sounds, kRowSiren);
  if (!on)
    StopSound(row);
  else if (!Playing(row))
    PlayAt(row, g_vehicle_sound_scale);
}

// The loudest wheel sets the level. It is kept in the motion state and smoothed there, even when
// no skid sound is loaded.
void C_vehicle::UpdateSkidSound(float dt) {
  const S_vehicle_drive_state& d = drive;
  const S_vehicle_motion_state& m = motion;
  float level_max = 0.0f;
  for (size_t i = wheels.size(); i-- > 0;) {
    const S_vehicle_wheel* w = wheels[i];
    if (!w || !(w->flags & kWheelTouching)) continue;
    if (!GetSurface(static_cast<uint8_t>(w->surface)).tyre_sound) continue;
    float level = 0.0f;
    if (w->flags & kWheelLocked) {
      level = 1.0f;
    } else if (w->slide_sine > w->skid_full_angle) {
      level = 1.0f;
    } else if (w->slide_sine > w->skid_start_angle) {
      // With start 0.2 and full 0.6, a slide of 0.3 gives 0.25. This branch is reached only when
      // the slide lies above the start and not above the full value, so the divisor is positive.
      level = (w->slide_sine - w->skid_start_angle) / (w->skid_full_angle - w->skid_start_angle);
    }
    const float ground = w->ground_velocity.Dot(w->ground_velocity);
    // The value is the squared ground speed, so the fade applies below a speed of 2: at 1 the
    // level is quartered. It comes before the wheelspin test, so a wheel spinning on a standing
    // car is not muted by it.
    if (ground < 4.0f) level *= ground * 0.25f;
    // A wheel spun by the engine: the road speed it is turned at against
    // the car's.
    const float ratio =
        d.gear >= -1 && d.gear + 1 < kVehicleGearSlots ? d.gear_ratio[d.gear + 1] : 0.0f;
    // Gear -1 uses slot 0 of the ratios. A gear outside the table gets a ratio of 0, which skips
    // this test and its division.
    if ((w->flags & kWheelSpinning) && ratio != 0.0f) {
      // Engine revs of 60, a ratio of 10 and a circumference of 2 give a road speed of 12.
      const float road = d.engine_revs / ratio * d.drive_wheel_circumference;
      const float start = params.wheelspin_start_speed, full = params.wheelspin_full_speed;
      if (road > m.speed + start) {
        float spin = 1.0f;
        if (!(road > m.speed + full)) spin = full != 0.0f ? (road - m.speed - start) / full : 1.0f;
        level = std::max(level, spin);
      }
    }
    level_max = std::max(level_max, level);
    if (level_max > 0.99999f) {
      level_max = 1.0f;
      break;
    }
  }
  float& skid = motion.skid_level;
  const float rise = dt * params.skid_rise_rate;
  // Only the rise is limited: with a step of 0.02 and a rate of 5 the level gains at most 0.1 per
  // call. A fall, or a rise smaller than that, is taken at once.
  if (level_max - skid >= rise)
    skid += rise;
  else
    skid = level_max;
  if (skid >= 0.99999f) skid = 1.0f;
  Y3D_sound* row = Row(sounds, kRowSkid);
  if (skid < 0.01f) {
    StopSound(row);
  } else if (row) {
    if (!row->IsPlaying()) row->SetOn(true);
    row->SetVolume(g_vehicle_sound_scale * skid);
  }
}

void C_vehicle::UpdateSpeedSound() {
  if (!(features & kFeatureDetailedSounds)) return;
  Y3D_sound* row = Row(sounds, kRowSpeed);
  if (!row) return;
  const S_vehicle_sound_params& p = sounds.outside_params;
  // Capped so that the pitch share below cannot exceed 1 when the car goes faster than its top
  // speed, as it may downhill.
  const float s = std::min(motion.velocity.Length(), p.speed_high);
  if (s < p.speed_low) {
    StopSound(row);
    return;
  }
  float v = 1.0f;
  // With a low of 20 and a fade-in end of 30, a speed of 25 gives half volume.
  if (s < p.speed_fade_in_end && p.speed_fade_in_end != p.speed_low)
    v = (s - p.speed_low) / (p.speed_fade_in_end - p.speed_low);
  const float pitch = p.speed_pitch_low + (p.speed_pitch_high - p.speed_pitch_low) *
                                              SoundShare(s, p.speed_low, p.speed_high);
  PlayLoop(row, v, pitch, g_vehicle_sound_scale);
}

void C_vehicle::UpdateFlatTyreSound(bool on) {
  Y3D_sound* row = Row(sounds, kRowFlatTyre);
  if (!on) {
    StopSound(row);
    return;
  }
  if (!(features & kFeatureDetailedSounds) || !row) return;
  const S_vehicle_sound_params& p = sounds.outside_params;
  // Only movement along the car's axis counts, in either direction, so reversing sounds the same
  // as driving forward and a purely sideways slide is silent.
  const float s = std::min(std::fabs(motion.velocity.Dot(motion.axis_forward)), p.flat_speed_high);
  if (s < p.flat_speed_low) {
    StopSound(row);
    return;
  }
  float v = 1.0f;
  if (s < p.flat_fade_in_end && p.flat_fade_in_end != p.flat_speed_low)
    v = (s - p.flat_speed_low) / (p.flat_fade_in_end - p.flat_speed_low);
  const float pitch = 0.55f + (1.4f - 0.55f) * SoundShare(s, p.flat_speed_low, p.flat_speed_high);
  PlayLoop(row, v, pitch, g_vehicle_sound_scale);
}

// ---- one-shots placed where they happen ----

namespace {

// Plays a one-shot and moves it to a body point (unless its frame is locked).
void PlayAtPoint(Y3D_sound* sound, const S_vector& point) {
  // The point is in body coordinates, as the emitter is linked to the model. A locked emitter
  // still plays, but from where it stands.
  if (!sound) return;
  PlayAt(sound, g_vehicle_sound_scale);
  if (sound->flags & Y3DFF_LOCKED) return;
  sound->pos = point;
  sound->flags = (sound->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
}

}  // namespace

void C_vehicle::PlayTyreBurstSound(int32_t wheel) {
  if (!sounds.sounds_on) return;
  Y3D_sound* row = Row(sounds, kRowTyreBurst);
  // A wheel number out of range, or an empty wheel slot, still gives the sound, from the emitter's
  // current position.
  const S_vehicle_wheel* w =
      wheel >= 0 && static_cast<size_t>(wheel) < wheels.size() ? wheels[wheel] : nullptr;
  if (!w) {
    PlayAt(row, g_vehicle_sound_scale);
    return;
  }
  PlayAtPoint(row, w->mount);
}

void C_vehicle::PlayDoorSound(int32_t door, bool opening) {
  if (!sounds.sounds_on) return;
  Y3D_sound* row = Row(sounds, opening ? kRowDoorOpens : kRowDoorCloses);
  // The door number is an index into the seats, and a seat may have no door. The sound then plays
  // without being moved.
  const S_vehicle_door* d = door >= 0 && static_cast<size_t>(door) < loads.seats.size()
                                ? loads.seats[static_cast<size_t>(door)].door
                                : nullptr;
  if (!d) {
    PlayAt(row, g_vehicle_sound_scale);
    return;
  }
  PlayAtPoint(row, d->hinge);
}

void C_vehicle::PlayCollisionSound(float strength, bool drive_contact) {
  const S_vehicle_sound_params& p = sounds.outside_params;
  // The strength is an impulse on the scale ApplySoundParams gives the bounds; at or below the
  // first one nothing plays. With bounds of 100, 300, 600 and 1000, a strength of 450 gives level
  // 1.
  if (!(strength > p.collision_bounds[0])) return;
  const int level = strength < p.collision_bounds[1]   ? 0
                    : strength < p.collision_bounds[2] ? 1
                    : strength < p.collision_bounds[3] ? 2
                                                       : 3;
  // The set-up can mute single levels for drive contacts; other contacts of the same strength
  // still sound.
  if (p.collision_skip[level] && drive_contact) return;
  Y3D_sound* a = Row(sounds, kRowCollisionA + level);
  Y3D_sound* b = Row(sounds, kRowCollisionB + level);
  if (a && b) {
    Y3D_sound* picked = GameRand() < 16383 ? a : b;
    Y3D_sound* other = picked == a ? b : a;
    // If the drawn variant is already playing, the hit stays silent and the other variant is not
    // tried.
    if (picked->IsPlaying()) return;
    // The other variant is not cut short in its first 800 ms.
    if (other->IsPlaying() && other->GetPosition() < 800) return;
    PlayAt(picked, g_vehicle_sound_scale);
    return;
  }
  // Reached when at least one variant is missing. With neither loaded the pointer is null, which
  // both helpers accept.
  Y3D_sound* only = a ? a : b;
  if (!Playing(only)) PlayAt(only, g_vehicle_sound_scale);
}
