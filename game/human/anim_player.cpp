/*
 * Plays animations on one model's stages and moves its root along motion tracks. Play looks up the
 * track and the set, starts the set alone or as a cross-fade, and fixes the base and matrix that
 * map the track into the world. Update then handles, in this order, finished play-once stages, the
 * fade, the motion, the seam and the overlay; the seam adds to the root the motion step has just
 * written. Motions are held as cache indices, which Play and Update drop first when the cache's
 * epoch has changed.
 */
#include "game/human/anim_player.h"

#include <algorithm>

#include "game/framework/actor.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "platform/y3d_model.h"

namespace {

// Play and Update pass -1 for no motion and rely on null coming back. The pointer must be taken
// again after a load, which may move the records.
const S_track* TrackAt(int32_t index) {
  const S_motion* m = GetMotion(index);
  return m ? &m->track : nullptr;
}

// The "blnd" track's position at time 0, zero when the set has none.
S_vector BlendStart(const Y3D_anim_set* set) {
  S_vector pos(0, 0, 0);
  const int32_t t = set ? set->FindTrack("blnd") : -1;
  if (t >= 0) {
    S_quat rot;
    set->GetTrackPosition(t, 0, &rot, &pos);
  }
  return pos;
}

}  // namespace

// ---- binding ----

void C_anim_player::Bind(C_actor* a, S_anim_record* r, Y3D_frame* frame) {
  actor = a;
  record = r;
  // A frame of another type leaves model null, and then Play returns false and Update returns 2.
  model = frame && frame->GetType() == Y3DFRAME_MODEL ? static_cast<Y3D_model*>(frame) : nullptr;
  Reset();
  // Reset leaves the notify ids alone, so a new binding has to clear them here.
  notify0 = notify1 = -1;
}

void C_anim_player::BindActor(C_actor* a) { Bind(a, nullptr, a ? a->GetFrame() : nullptr); }
void C_anim_player::BindRecord(S_anim_record* r) { Bind(nullptr, r, r ? r->frame : nullptr); }
void C_anim_player::BindFrame(Y3D_frame* frame) { Bind(nullptr, nullptr, frame); }

// With both stage marks cleared, the next Play starts on stage 0 at full weight, without a fade,
// whatever the model still plays. The lift and extra_offset set by the owner survive.
void C_anim_player::Reset() {
  stage0_on = stage0_stop_at_full = stage0_once = 0;
  stage1_on = stage1_stop_at_full = stage1_once = 0;
  fading = 0;
  weight0 = fade_rate = 0;
  main_stage = 0;
  motion = prev_motion = -1;
  motion_epoch = GetMotionCacheEpoch();
  start_fraction = -1.0f;
  seam_on = 0;
  overlay_on = overlay_ramping = overlay_once = 0;
  overlay_item = -1;
  suspended = 0;
}

void C_anim_player::ForgetStaleMotions() {
  const uint32_t epoch = GetMotionCacheEpoch();
  if (motion_epoch == epoch) return;
  // The cache dropped records since the indices were taken: an index may now
  // name another track or none.
  motion = prev_motion = -1;
  motion_epoch = epoch;
}

int32_t C_anim_player::CurrentMotion() const {
  // Changes nothing, unlike ForgetStaleMotions: an index from an older epoch simply reads as -1.
  if (motion < 0 || motion_epoch != GetMotionCacheEpoch() || !GetMotion(motion)) return -1;
  return motion;
}

// ---- the root ----

S_vector C_anim_player::ReadRoot() const {
  // The holder is picked in the same order as in WriteRoot, so the seam step reads and writes the
  // same position.
  if (actor) return actor->GetPos();
  if (record) return record->pos;
  return model ? model->GetPos() : S_vector(0, 0, 0);
}

void C_anim_player::WriteRoot(const S_vector& pos, const S_vector* facing) {
  if (actor) {
    actor->SetPos(pos);
    if (facing) actor->SetDir(*facing);
  } else if (record) {
    record->pos = pos;
    if (facing) record->dir = *facing;
  } else if (model) {
    model->pos = pos;
    model->flags = (model->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
    model->Update();
    if (facing) model->SetDir(*facing, 0.0f);
  }
}

float C_anim_player::LiftTerm() const {
  if (lift == 0.0f || !model) return 0.0f;
  const Y3D_anim_set* set = model->GetAnimation(lift_stage);
  if (!set) return 0.0f;
  const uint32_t length = set->GetLength();
  // An animation no longer than the lift's end margin is lifted fully at once.
  float r = 1.0f;
  // A set of 1240 ms divides by 1000: at 500 ms the ratio is 0.5 and a lift of 2 gives 1. The
  // length test also keeps the unsigned subtraction from wrapping.
  if (length > static_cast<uint32_t>(kLiftEndMs))
    r = static_cast<float>(model->GetAnimTime(lift_stage)) /
        static_cast<float>(length - static_cast<uint32_t>(kLiftEndMs));
  if (r > 1.0f) r = 1.0f;
  // A falling lift runs the other way, from full height down to 0.
  return lift * (lift_falling ? 1.0f - r : r);
}

// ---- Play ----

bool C_anim_player::Play(const S_play_params& params) {
  if (suspended) return true;
  if (!model) return false;
  ForgetStaleMotions();

  // The motion still running becomes the previous one when it has time left
  // to blend out.
  const S_track* current = TrackAt(motion);
  const S_track* prev = nullptr;
  prev_motion = -1;
  // Signed 64-bit arithmetic, because the unsigned difference would wrap if the time were past the
  // end. The minimum also keeps the division for the rate away from zero.
  if (params.continue_motion && current &&
      static_cast<int64_t>(current->length) - motion_time >= kMotionCarryMinMs) {
    prev_motion = motion;
    prev = current;
    prev_motion_time = motion_time;
    prev_blend = 0.0f;
    // Reaches 1 just as the previous motion runs out: 400 ms left give 0.0025 per ms.
    prev_blend_rate = 1.0f / static_cast<float>(current->length - motion_time);
    prev_base = motion_base;
    // The lift is fixed into the old base, because a new track sets lift to 0 and Update adds none
    // when only the previous motion is left; the root would otherwise drop.
    prev_base.y += LiftTerm();
    prev_matrix = motion_matrix;
  }

  // The motion track of the same stem.
  const S_track* track = nullptr;
  uint8_t once = params.once;
  // If no track is found below, there is no current motion, and the previous one carries the root
  // to its end alone.
  motion = -1;
  if (params.use_motion && params.file) {
    const std::string name = TrackNameOf(params.file);
    const int32_t index =
        params.load_motion ? LoadMotionFile(name.c_str()) : FindMotion(name.c_str());
    // Loading may have moved the records.
    prev = TrackAt(prev_motion);
    track = TrackAt(index);
    if (track) {
      motion = index;
      extra_offset = S_vector(0, 0, 0);
      lift = 0.0f;
      // The new track is based where the previous one will end, not where the root is now; the
      // blend in Update bridges the time until then.
      if (prev)
        motion_base = prev->positions.back().RotateByMatrix(prev_matrix) + prev_base;
      else
        motion_base = model->GetPos();
      motion_time = 0;
      model->Update();
      motion_matrix = model->GetWorldMatrix();
      // Only rotation and scale are kept, since motion_base supplies the position and it would
      // otherwise count twice.
      motion_matrix.SetPos(S_vector(0, 0, 0));
      if (params.scale) {
        motion_matrix.m[0][0] *= params.scale->x;
        motion_matrix.m[1][1] *= params.scale->y;
        motion_matrix.m[2][2] *= params.scale->z;
      }
      // Motion time stops at the track's end, so the set must not loop on past it.
      once = 1;
    }
  }

  Y3D_anim_set* set = nullptr;
  g_anim_cache.Get(params.file, &set, nullptr, nullptr);
  if (!set) return false;
  set->play_mode = once ? 1 : 2;

  // With nothing to fade from, the set starts at full weight and fading stays 0, so FadeStep
  // leaves it alone.
  if (!stage0_on && !stage1_on) {
    model->SetAnimation(set, 0, 1.0f, 0);
    model->SetAnimWeight(1, 0.0f);
    weight0 = 1.0f;
    stage0_on = 1;
    stage0_stop_at_full = params.stop_at_full;
    // Freed when it ends, as on the cross-fade stages.
    stage0_once = once;
    fading = 0;
    main_stage = 0;
    notify0 = params.notify;
  } else {
    // Both stages are taken while a cross-fade runs, and the new set needs a free one: at weight0
    // 0.7 stage 1 is stopped and takes the new set.
    if (stage0_on && stage1_on) {
      // The weaker one goes; at an even split, stage 0.
      if (weight0 > 0.5f) {
        model->StopAnimation(1);
        stage1_on = 0;
      } else {
        model->StopAnimation(0);
        stage0_on = 0;
      }
    }
    if (stage0_on) {
      model->SetAnimation(set, 1, 0.0f, 0);
      // The new set is on stage 1, so weight0 has to fall, hence the negated rate: from 0.95 at 4
      // per second it takes about 240 ms.
      weight0 = 0.95f;
      model->SetAnimWeight(0, 0.95f);
      model->SetAnimWeight(1, 0.05f);
      fade_rate = -params.fade_rate;
      stage1_on = 1;
      stage1_stop_at_full = params.stop_at_full;
      stage1_once = once;
      main_stage = 1;
      notify1 = params.notify;
      if (params.sync) SyncStage(0, 1);
    } else {
      model->SetAnimation(set, 0, 0.0f, 0);
      // The mirror case: weight0 is the share of stage 0, where the new set now is, so it rises
      // with the plain rate.
      weight0 = 0.05f;
      model->SetAnimWeight(0, 0.05f);
      model->SetAnimWeight(1, 0.95f);
      fade_rate = params.fade_rate;
      stage0_on = 1;
      stage0_stop_at_full = params.stop_at_full;
      stage0_once = once;
      main_stage = 0;
      notify0 = params.notify;
      if (params.sync) SyncStage(1, 0);
    }
    fading = 1;
  }

  float fraction = params.start_fraction;
  // A start pending on the player overrides the parameter for one Play only; 0 or less counts as
  // none. Under sync it is used up without effect.
  if (start_fraction > 0.0f) {
    fraction = start_fraction;
    start_fraction = -1.0f;
  }
  if (!params.sync && fraction >= 0.0f) {
    model->Tick(0);
    const float length = static_cast<float>(set->GetLength());
    // A fraction of 0.25 of a 2000 ms set starts at 500 ms.
    model->SetAnimTime(main_stage, static_cast<int32_t>(length * fraction));
  }

  // The seam: the new base already stands at the previous track's end, so
  // what is left to spread is where the new animation's root starts.
  seam_on = 0;
  // The seam lasts as long as the previous motion has left, and runs even when the new set has no
  // track of its own.
  if (prev && prev->length > prev_motion_time) {
    seam_on = 1;
    seam_progress = 0.0f;
    seam_rate = 1.0f / static_cast<float>(prev->length - prev_motion_time);
    const S_vector start = track ? track->start : BlendStart(set);
    // The new root would begin at start away from the base; the negated vector, turned into the
    // world, takes that away as the seam progresses. A start of (0, 0, 0.5) gives (0, 0, -0.5)
    // before the rotation.
    const S_vector offset = -start;
    if (prev->has_directions)
      seam_offset = offset.RotateByMatrix(model->GetWorldMatrix());
    else
      seam_offset = offset.RotateByMatrix(motion_matrix);
  }

  // Balances the Get above; the stage that plays the set does not depend on this reference.
  set->Release();
  return true;
}

// ---- Update ----

void C_anim_player::FadeStep(int32_t dt) {
  if (!fading) return;
  // The rate is per second and dt in ms: 50 ms at rate 4 take weight0 from 0.05 to 0.25.
  weight0 += static_cast<float>(dt) * 0.001f * fade_rate;
  if (weight0 >= 1.0f) {
    weight0 = 1.0f;
    fading = 0;
    // The end of the fade also ends the previous motion, even if its own blend had time left.
    prev_motion = -1;
    if (stage1_on) {
      model->StopAnimation(1);
      stage1_on = 0;
    }
    // With stop_at_full the stage that has just won stops too, so neither stage is left on and the
    // next Play starts without a fade.
    if (stage0_stop_at_full) {
      model->StopAnimation(0);
      stage0_on = 0;
    }
  } else if (weight0 <= 0.0f) {
    weight0 = 0.0f;
    fading = 0;
    prev_motion = -1;
    if (stage0_on) {
      model->StopAnimation(0);
      stage0_on = 0;
    }
    if (stage1_stop_at_full) {
      model->StopAnimation(1);
      stage1_on = 0;
    }
  }
  model->SetAnimWeight(0, weight0);
  model->SetAnimWeight(1, 1.0f - weight0);
}

int32_t C_anim_player::Update(int32_t dt) {
  if (suspended) return 0;
  if (!model) return 2;
  ForgetStaleMotions();
  // A negative dt would turn into a huge unsigned step.
  if (dt < 0) dt = 0;
  const uint32_t step = static_cast<uint32_t>(dt);
  int32_t result = 0;

  // Play-once stages the engine has finished.
  if (stage0_on && stage0_once && !model->IsAnimationRunning(0)) {
    model->StopAnimation(0);
    stage0_on = fading = stage0_once = 0;
    prev_motion = -1;
  }
  if (stage1_on && stage1_once && !model->IsAnimationRunning(1)) {
    model->StopAnimation(1);
    stage1_on = fading = stage1_once = 0;
    prev_motion = -1;
  }

  FadeStep(dt);

  // The motion.
  bool wrote = false;
  const S_track* current = TrackAt(motion);
  const S_track* prev = TrackAt(prev_motion);
  // The previous motion runs out alone after a Play that found no track. No facing is written, so
  // the holder's direction stays as it is.
  if (!current && prev) {
    prev_motion_time = std::min(prev_motion_time + step, prev->length);
    const S_vector p = SampleTrackPosition(*prev, prev_motion_time).RotateByMatrix(prev_matrix) +
                       prev_base + extra_offset;
    WriteRoot(p, nullptr);
    wrote = true;
    if (prev_motion_time >= prev->length) prev_motion = -1;
  } else if (current) {
    // The time stops at the end but the motion stays current, so the root is held at the last
    // sample, and IsBusy stays true, until the motion is replaced or dropped.
    motion_time = std::min(motion_time + step, current->length);
    const float lift_y = LiftTerm();
    S_vector root = SampleTrackPosition(*current, motion_time).RotateByMatrix(motion_matrix) +
                    motion_base + extra_offset;
    root.y += lift_y;
    if (prev) {
      // prev_blend is the share of the current motion: if 400 ms were left at Play, a step of 100
      // ms puts the root a quarter of the way onto the new path.
      prev_blend += static_cast<float>(dt) * prev_blend_rate;
      const bool blended = prev_blend >= 1.0f;
      if (blended) prev_blend = 1.0f;
      prev_motion_time = std::min(prev_motion_time + step, prev->length);
      S_vector q = SampleTrackPosition(*prev, prev_motion_time).RotateByMatrix(prev_matrix) +
                   prev_base + extra_offset;
      // Both paths get the same lift, or the blend would weaken it.
      q.y += lift_y;
      root = q * (1.0f - prev_blend) + root * prev_blend;
      if (blended) prev_motion = -1;
    }
    S_vector facing;
    const bool turn = current->has_directions != 0;
    if (turn) facing = SampleTrackDirection(*current, motion_time).RotateByMatrix(motion_matrix);
    WriteRoot(root, turn ? &facing : nullptr);
    wrote = true;
    // Signed, because a track under 250 ms gives a negative bound and so reports 1 from its first
    // frame; a 1000 ms track does so once past 750 ms.
    if (static_cast<int64_t>(motion_time) > static_cast<int64_t>(current->length) - kMotionEndingMs)
      result = 1;
  }

  // The seam, spread over the root. A root not written this frame already
  // holds what earlier frames added: it gets only this frame's share.
  if (seam_on) {
    const float before = seam_progress;
    seam_progress += static_cast<float>(dt) * seam_rate;
    if (seam_progress >= 1.0f) {
      seam_progress = 1.0f;
      // From the next frame on the base contains the whole offset. This frame's root came from the
      // old base, so the full share is still added below.
      motion_base += seam_offset;
      seam_on = 0;
    }
    // If progress goes from 0.3 to 0.5, a root written this frame gets 0.5 of the offset, while
    // one left alone gets 0.2, as it already holds the 0.3.
    const float share = wrote ? seam_progress : seam_progress - before;
    WriteRoot(ReadRoot() + seam_offset * share, nullptr);
  }

  // The overlay's ramp.
  if (overlay_on && overlay_ramping) {
    overlay_weight += static_cast<float>(dt) * 0.001f * overlay_rate;
    if (overlay_rate < 0.0f) {
      if (overlay_weight <= overlay_target) {
        model->StopAnimation(2);
        overlay_on = overlay_ramping = 0;
        // Only a fade-out that completes here refreshes the weapon model; StopOverlay with a rate
        // of 0 or less does not.
        if (C_human* human = AsPlayerOrEnemy(actor); human && human->weapon.putting_away)
          human->UpdateWeaponModel();  // the put-away is over
      } else {
        model->SetAnimWeight(2, overlay_weight);
      }
    } else {
      if (overlay_weight >= overlay_target) {
        overlay_weight = overlay_target;
        overlay_ramping = 0;
      }
      model->SetAnimWeight(2, overlay_weight);
    }
  }
  if (overlay_once && overlay_on) {
    overlay_left -= dt;
    // StopOverlay clears overlay_once, so the fade is started just once; from full weight, rate 4
    // takes the 250 ms that PlayOverlay set aside.
    if (overlay_left < 1) StopOverlay(4.0f);
  }
  return result;
}

void C_anim_player::UpdateFadeOnly(int32_t dt) {
  if (suspended || !model) return;
  // This step can still complete the fade, which stops a stage and drops the previous motion.
  FadeStep(dt < 0 ? 0 : dt);
  model->Tick(0);
}

// ---- queries and small operations ----

bool C_anim_player::IsBusy() const {
  if (suspended) return false;
  // A looping overlay counts as busy only while it ramps, a play-once one for as long as it is on.
  return fading || CurrentMotion() >= 0 || (overlay_on && (overlay_ramping || overlay_once));
}

void C_anim_player::GetTime(int32_t* time, int32_t* length) const {
  int32_t t = 0, l = 0;
  if (model) {
    if (const Y3D_anim_set* set = model->GetAnimation(main_stage)) {
      t = model->GetAnimTime(main_stage);
      l = static_cast<int32_t>(std::min<uint32_t>(set->GetLength(), INT32_MAX));
    }
  }
  if (time) *time = t;
  if (length) *length = l;
}

void C_anim_player::SyncStage(int32_t from, int32_t to) {
  if (!model) return;
  const Y3D_anim_set* src = model->GetAnimation(from);
  const Y3D_anim_set* dst = model->GetAnimation(to);
  if (!src || !dst) return;
  const uint64_t l = src->GetLength();
  const int32_t t = model->GetAnimTime(from);
  // Refuses a time outside the source set, and a length of 0 that would divide by zero; the target
  // stage then keeps its time.
  if (l == 0 || t < 0 || static_cast<uint64_t>(t) > l) return;
  // Multiplies before dividing, in 64 bits, to keep precision without overflow: 250 of 1000 ms on
  // a 600 ms set gives 150.
  const uint64_t to_time = static_cast<uint64_t>(dst->GetLength()) * static_cast<uint64_t>(t) / l;
  model->SetAnimTime(to, static_cast<int32_t>(std::min<uint64_t>(to_time, INT32_MAX)));
}

void C_anim_player::StopAll() {
  if (!model) return;
  // Stops the model's stages only; the player's own marks, such as stage0_on and overlay_on, stay
  // as they were.
  for (int32_t s = 0; s < Y3D_model::kStages; ++s) model->StopAnimation(s);
}

void C_anim_player::Transform(const S_matrix& matrix) {
  if (!model) return;
  motion_base = motion_base * matrix;
  prev_base = prev_base * matrix;
  model->Update();
  // Read anew from the model, which must therefore already stand in the new space when this is
  // called.
  motion_matrix = model->GetWorldMatrix();
  motion_matrix.SetPos(S_vector(0, 0, 0));
}

void C_anim_player::DropMotion() {
  motion = prev_motion = -1;
  seam_on = 0;
}

// ---- the overlay ----

void C_anim_player::PlayOverlay(Y3D_anim_set* set, float target, float rate, uint32_t once) {
  if (suspended || !set || !model) return;
  // The marks are cleared on each start, so a caller that uses them has to set them after this
  // call.
  overlay_tag = 0;
  overlay_item = -1;
  // Only the low byte decides: 0x100 loops, 0x101 plays once.
  set->play_mode = (once & 0xff) ? 1 : 2;
  if (rate > 0.0f) {
    model->SetAnimation(set, 2, 0.0f, 0);
    overlay_weight = 0.0f;
    overlay_target = target;
    overlay_rate = rate;
    overlay_ramping = 1;
  } else {
    model->SetAnimation(set, 2, target, 0);
    // A later fade-out starts from the weight the stage has.
    overlay_weight = target;
    overlay_ramping = 0;
  }
  overlay_once = static_cast<uint8_t>(once & 0xff);
  overlay_on = 1;
  if (overlay_once) {
    const int32_t length = static_cast<int32_t>(std::min<uint32_t>(set->GetLength(), INT32_MAX));
    // Leaves room for the fade-out: a 1000 ms set begins to fade after 750 ms, a 200 ms one after
    // 100.
    overlay_left = length < kMotionEndingMs ? length / 2 : length - kMotionEndingMs;
  }
}

void C_anim_player::StopOverlay(float rate) {
  if (suspended || !overlay_on || !model) return;
  overlay_item = -1;
  if (rate > 0.0f) {
    // The sign tells Update to fade out from the weight reached so far: from 0.5 at rate 4 it
    // takes 125 ms. The overlay stays on until then.
    overlay_rate = -rate;
    overlay_target = 0.0f;
    overlay_ramping = 1;
  } else {
    model->StopAnimation(2);
    overlay_on = overlay_ramping = 0;
  }
  // Ends the countdown; otherwise Update would call this again on each frame of the fade.
  overlay_once = 0;
}
