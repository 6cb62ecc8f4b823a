// The animation player of one engine model: stages 0 and 1 cross-fade
// full-body animations (the newest fades in on the free stage), stage 2
// carries an overlay with its own weight ramp. When an animation has a motion
// track (game/human/motion_cache.h) the player moves the root along it,
// carries the root over from the motion before and spreads the seam between
// them. Embedded by value in its owner, which calls Update once per frame with
// the frame time in ms. It keeps no engine reference beyond a call: sets come
// from g_anim_cache and the model keeps them.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_actor;
class Y3D_anim_set;
class Y3D_frame;
class Y3D_model;

// A figure without an actor (a pedestrian's record): its frame, and the
// position and facing its owner places the frame from.
struct S_anim_record {
  Y3D_frame* frame = nullptr;
  S_vector pos{0, 0, 0};
  S_vector dir{0, 0, 1};
};

// What Play starts.
struct S_play_params {
  const char* file = nullptr;       // animation set name (a table row or any set)
  uint8_t stop_at_full = 0;         // stop this animation when its fade-in completes
  uint8_t sync = 0;                 // start where the animation on the other stage is (relatively)
  uint8_t once = 0;                 // play once, else loop; always once with a motion track
  float fade_rate = 4.0f;           // weight per second of the cross-fade (4: a quarter second)
  float start_fraction = -1;        // start at this fraction of the length; negative: at 0
  uint8_t use_motion = 0;           // look for the motion track of the same stem
  uint8_t load_motion = 0;          // load the track when not cached (else cached ones only)
  const S_vector* scale = nullptr;  // per-axis scale of the motion, or none
  uint8_t continue_motion = 0;      // carry the root over from a motion still running
  int32_t notify = -1;              // caller's id for the stage that gets it
};

// A motion closer to its end than this is not carried over into the next one.
inline constexpr int32_t kMotionCarryMinMs = 100;
// Update reports 1 from this many ms before a motion's end.
inline constexpr int32_t kMotionEndingMs = 250;
// Lift reaches its full height this many ms before the lift stage's end.
inline constexpr int32_t kLiftEndMs = 240;

class C_anim_player {
public:
  C_anim_player() = default;

  // Binds to an actor and its model frame (null: unbound), a record and its
  // frame, or a bare model frame; each clears the state (Reset) and the
  // notify ids.
  void BindActor(C_actor* actor);
  void BindRecord(S_anim_record* record);
  void BindFrame(Y3D_frame* frame);
  // Clears stage, fade, motion, seam and overlay state; keeps the binding and
  // what the model's stages hold.
  void Reset();

  // Starts an animation; true when it started (and when suspended), false
  // when unbound or the set cannot be loaded (a track found stays current).
  bool Play(const S_play_params& params);
  // Advances fades, motion, seam and overlay by dt ms: 2 when unbound, 1 from
  // the frame the current motion enters its last 250 ms, else 0.
  int32_t Update(int32_t dt);
  // Only the cross-fade step, then the model is ticked by 0.
  void UpdateFadeOnly(int32_t dt);
  bool IsBusy() const;
  // Time and length (ms) of the newest full-body animation; 0 and 0 without one.
  void GetTime(int32_t* time, int32_t* length) const;
  // Sets the time of stage `to` at the relative position of stage `from`.
  void SyncStage(int32_t from, int32_t to);
  // Stops every stage of the model.
  void StopAll();
  // Moves the motion's space by the matrix (a train or the owner moved the figure's space).
  void Transform(const S_matrix& matrix);
  // Ends the motion, the one running out and the seam: the owner holds the
  // root from now on (a person put into a car seat, whose position is the
  // car's own space while the motions ran in the world).
  void DropMotion();
  // Lays a set over stage 2 ramping to `target` at `rate` per second (at once
  // for rate <= 0); a play-once overlay (low byte of once) fades out 250 ms
  // before its end.
  void PlayOverlay(Y3D_anim_set* set, float target, float rate, uint32_t once);
  // Fades the overlay out at `rate` per second, or stops it at once (rate <= 0).
  void StopOverlay(float rate);

  Y3D_model* GetModel() const { return model; }
  C_actor* GetActor() const { return actor; }
  // The current motion's record index, or -1 (also when the cache dropped it).
  int32_t CurrentMotion() const;

  // ---- binding ----
  C_actor* actor = nullptr;
  S_anim_record* record = nullptr;
  Y3D_model* model = nullptr;
  // ---- the cross-fade pair ----
  uint8_t stage0_on = 0;
  uint8_t stage0_stop_at_full = 0;
  uint8_t stage0_once = 0;
  uint8_t stage1_on = 0;
  uint8_t stage1_stop_at_full = 0;
  uint8_t stage1_once = 0;
  uint8_t fading = 0;
  float weight0 = 0;    // stage 1 has 1 - weight0
  float fade_rate = 0;  // per second; negative moves toward stage 1
  int32_t main_stage = 0;
  float start_fraction = -1;  // pending start for the next Play; -1 none
  int32_t notify0 = -1;
  int32_t notify1 = -1;
  // ---- the motion ----
  int32_t motion = -1;
  S_vector motion_base{0, 0, 0};
  uint32_t motion_time = 0;
  S_matrix motion_matrix = S_matrix::MakeIdentity();  // translation zero
  int32_t prev_motion = -1;
  float prev_blend = 0;       // weight of the current motion against the previous one
  float prev_blend_rate = 0;  // per ms
  uint32_t prev_motion_time = 0;
  S_vector prev_base{0, 0, 0};
  S_matrix prev_matrix = S_matrix::MakeIdentity();
  // The motion cache's epoch when the indices were taken.
  uint32_t motion_epoch = 0;
  // ---- the seam ----
  uint8_t seam_on = 0;
  float seam_rate = 0;  // per ms
  float seam_progress = 0;
  S_vector seam_offset{0, 0, 0};
  // ---- the overlay (stage 2) ----
  uint8_t overlay_on = 0;
  uint8_t overlay_ramping = 0;
  float overlay_weight = 0;
  float overlay_target = 0;
  float overlay_rate = 0;  // per second; negative fades out
  uint8_t overlay_once = 0;
  int32_t overlay_left = 0;  // ms until a play-once overlay fades out
  uint16_t overlay_tag = 0;  // what the overlay is for (its player's own marks)
  int16_t overlay_item = -1;
  // ---- owner-set ----
  uint8_t suspended = 0;  // every operation returns at once
  S_vector extra_offset{0, 0, 0};
  float lift = 0;  // height added over the animation on lift_stage
  uint8_t lift_falling = 0;
  uint8_t lift_stage = 0;

private:
  void Bind(C_actor* a, S_anim_record* r, Y3D_frame* frame);
  // Drops motion indices taken before the cache last dropped records.
  void ForgetStaleMotions();
  void FadeStep(int32_t dt);
  // The root as its holder keeps it, and writing it back (facing optional).
  S_vector ReadRoot() const;
  void WriteRoot(const S_vector& pos, const S_vector* facing);
  float LiftTerm() const;
};
