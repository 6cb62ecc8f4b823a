// A person's animation states and the notes its animations carry.
#include <cmath>
#include <cstring>

#include "game/framework/item_tables.h"
#include "game/framework/kstring.h"
#include "game/framework/vector_helpers.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/motion_cache.h"
#include "game/navigation/collision_world.h"
#include "game/objects/grenade.h"
#include "game/presentation/effects.h"
#include "game/presentation/sound_table.h"
#include "game/vehicle/car.h"
#include "platform/y3d.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

// While this is false OnAnimNote works with sound level 0, so steps, landings and door slams make
// no sound, and the impact dust of note 82 is skipped with them. The noise of a footstep and the
// swing sound of note 40 do not depend on it.
bool g_anim_note_sounds = true;

namespace {

// The remaps of the calm (1) and on-guard (2) pose families.
struct S_human_pose_remap {
  // A request with no row, such as 5, keeps its own id in both families. Requests 3 and 4 share
  // one replacement, 23 or 36. The new ids stay below 0x200, so the variant bits can still be
  // or-ed onto them.
  int32_t request, calm, guard;
};
constexpr S_human_pose_remap kHumanPoseRemaps[] = {
    {1, 21, 34}, {2, 22, 35},  {3, 23, 36},  {4, 23, 36},  {6, 24, 37},  {7, 25, 38},  {8, 26, 39},
    {9, 27, 40}, {11, 28, 41}, {12, 29, 42}, {17, 30, 43}, {18, 31, 44}, {19, 32, 45}, {20, 33, 46},
};

// The material row's footstep sound id (positive: the ground has one).
constexpr uint32_t kNoteMaterialStepSound = 40;
// Sounds and effects of the notes.
constexpr int32_t kNoteLandingSound = 188;
constexpr int32_t kNoteJumpImpactSound = 187;
constexpr int32_t kNoteDoorSlamSound = 185;
constexpr int32_t kNoteRacingDoorSlamSound = 237;
constexpr uint32_t kNoteImpactDustEffect = 75;

bool HumanAnimIdIn(int32_t id, int32_t lo, int32_t hi) { return id >= lo && id <= hi; }

C_game* HumanAnimGame() { return g_game; }

// A one-shot sound of the sound table at a point, by volume.
void HumanNoteOneShot(C_mission* mission, const S_vector& at, int32_t id, float volume) {
  // The mission is used without a check, so callers test it first. The frame is released here when
  // its sound cannot be built; otherwise it is placed and updated before the mission receives it.
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_SOUND);
  if (!frame) return;
  if (!ConstructSound(&g_sound_table, frame, id)) {
    frame->Release();
    return;
  }
  static_cast<Y3D_sound*>(frame)->SetVolume(volume);
  SetFramePos(frame, at);
  frame->Update();
  mission->AddOneShotSound(frame);
}

}  // namespace

// The variant bit of a stance and weapon.
static uint32_t HumanVariantBit(const C_human& h) {
  // Each bit returned lies above 0x1FF and leaves the base id intact. Crouching is tested first
  // and gives 0x2000 or more, the limit SetAnimState uses to keep crouched states out of the calm
  // family. Standing with kind 2 gives 0x400 when ready and 0x1000 when not.
  const int32_t kind = h.weapon.weapon_kind;
  const bool ready = h.weapon.weapon_ready != 0;
  if (h.move.crouched) {
    if (kind == 2 || kind == 3) return 0x8000;
    if (kind == 1 && ready) return 0x4000;
    return 0x2000;
  }
  if (kind == 2) return ready ? 0x400 : 0x1000;
  if (kind == 3) return ready ? 0x800 : 0x1000;
  if (kind == 1 && ready) return 0x200;
  return 0;
}

// The result is 0 unless an idle variant (ids 2 to 4) was started; then it is a time based on the
// animation's length, or 1 for a short one. A return of 0 therefore does not tell whether a new
// animation began.
int32_t C_human::SetAnimState(float start_fraction, uint8_t use_variants, uint8_t play_once) {
  // 1. The base id, the variant and the idle-variant flag.
  const int32_t id = anim.req_anim_state & 0x1FF;
  // The mask drops variant bits that step 2 of an earlier call or-ed into the request, so the
  // variant is worked out afresh from the present stance and weapon.
  anim.req_anim_state = id;
  const bool locomotion = HumanAnimIdIn(id, 5, 20);
  const uint32_t variant = id <= 93 && use_variants ? HumanVariantBit(*this) : 0;
  const bool idle_variant = HumanAnimIdIn(id, 2, 4);
  // 2. Carrying changes the stance variants away.
  if (!carry.carried_box && !carry.carried_body)
    anim.req_anim_state |= static_cast<int32_t>(variant);
  int32_t request = anim.req_anim_state;
  // The test is purely numeric: with id 1 and 3 playing, the difference is 2 and the whole playing
  // state, bits included, becomes the request. With id 1 and 5 playing, the difference is 4 and
  // nothing is held. A remaining time of -1 turns the hold off.
  const int32_t playing = anim.anim_state & 0x1FF;
  // 3. An idle variant with time left is not cut short by a plain stand.
  if (anim.anim_remaining_ms >= 0 && id < playing && playing - id < 4) request = anim.anim_state;
  // 4. Pose families.
  int32_t base = request & 0x1FF;
  // Base and bits are split so that a pose family can change one without the other; they are
  // joined again before step 5.
  uint32_t bits = static_cast<uint32_t>(request) & ~0x1FFu;
  if (anim.pose_mode == kPoseCalm && bits < 0x2000) {
    for (const S_human_pose_remap& r : kHumanPoseRemaps) {
      if (r.request != base) continue;
      base = r.calm;
      // Request 0x206 becomes plain 24, and 0x1006 becomes 24 with 0x800, which is 0x818. The bits
      // change only when a row matched, so a request outside the table keeps its variant.
      if (bits == 0x200) bits = 0;
      if (bits == 0x1000) bits = 0x800;
      break;
    }
  } else if (anim.pose_mode == kPoseOnGuard && (bits == 0x200 || bits == 0x400 || bits == 0x800)) {
    // Only the standing, weapon-ready variants reach this loop, and they keep their bits: 0x207
    // turns into 38 with 0x200, which is 0x226.
    for (const S_human_pose_remap& r : kHumanPoseRemaps)
      if (r.request == base) {
        base = r.guard;
        break;
      }
  } else if (anim.pose_mode == kPosePanic) {
    if (HumanAnimIdIn(base, 1, 4)) {
      // What plays now decides the next pose: 61, 64 and 67 each lead to the id after them, while
      // 62, 65 and 68 hold themselves so that a repeated request does not restart them. With
      // anything else playing, the requested id stands.
      if (playing == 61)
        base = 62;
      else if (playing == 64)
        base = 65;
      else if (playing == 67)
        base = 68;
      else if (playing == 62 || playing == 65 || playing == 68)
        base = playing;
    } else if (base == 5) {
      // The random pick is made only when neither 70 nor 72 is playing; otherwise repeated
      // requests would flip between the two.
      base = playing == 70 || playing == 72 ? playing : (RandomInt(2) ? 72 : 70);
    } else if (base == 7) {
      base = 74;
    }
  }
  // The comparison below covers the variant bits too, so readying a weapon or crouching can start
  // a new animation under the same base id.
  const int32_t new_state = base | static_cast<int32_t>(bits);
  // 5. The state that plays is not restarted.
  if (new_state == anim.anim_state) return 0;
  // 6. Weapon back in both hands; the player climbing out of a wreck hands
  // the camera back; a get-out's body volume is filed again.
  if (weapon.weapon_detached) ReattachWeapon();
  if (playing == 303 && base != 303 && IsMissionPlayer(this))
    HumanMission()->GetCamera()->SetCar(nullptr);
  if (body.volumes_partial) {
    body.volumes_partial = 0;
    FileVolumes(2);
  }
  // 7. Idle timers.
  anim.idle_timer_ms = id == 1 ? 5000 + RandomInt(5000) : -1;
  if (!idle_variant) anim.anim_remaining_ms = -1;
  // 8. Consecutive walks lead with the other foot.
  if (locomotion) {
    // The flag flips at each new state requested with ids 5 to 20. If it was clear, the caller's
    // start fraction is used; if it was set, the animation starts halfway through at 0.5.
    const bool was_set = (human_flags & 1) != 0;
    human_flags ^= 1;
    if (was_set) start_fraction = 0.5f;
  }
  // 9. The new state; a carried corpse follows.
  anim.anim_state = new_state;
  // The corpse's pose comes from the carrier's request, not from the remapped state, and is set
  // before the file lookup, so it changes even if the carrier has no file for this state.
  if (carry.carried_corpse) CarriedCorpseAnim();
  // 10. The file: the person's replacements, else the table.
  const S_anim_override* over = nullptr;
  // Searching from the back lets the newest replacement win. The id must match in full, so a
  // replacement for a plain state does not serve its armed variants. An empty list skips the loop,
  // because i is tested before it is decremented.
  for (size_t i = anim.anim_overrides.size(); i-- > 0;)
    if (anim.anim_overrides[i].id == static_cast<uint32_t>(new_state)) {
      over = &anim.anim_overrides[i];
      break;
    }
  if (over) {
    anim.anim_file = over->file;
  } else {
    const int32_t row = FindAnimRow(static_cast<uint32_t>(new_state));
    // The state is already stored at this point, so asking again for a state without a file ends
    // at step 5.
    if (row < 0 || !g_anim_table[row].file) return 0;
    anim.anim_file = g_anim_table[row].file;
  }
  // Only the first '?' is replaced, and only in the person's own string, so the table's name keeps
  // its mark for the next lookup.
  if (const size_t q = anim.anim_file.find('?'); q != std::string::npos)
    anim.anim_file[q] = anim.left_side ? 'L' : 'R';
  // 11. Play.
  S_play_params p;
  p.file = anim.anim_file.c_str();
  p.once = play_once;
  p.fade_rate = 4.0f;
  p.start_fraction = start_fraction;
  p.use_motion = 1;
  p.continue_motion = 1;
  // The vector is declared outside the branches because p.scale holds its address until Play has
  // run. The four scaled motions do not set p.notify; the other states pass their full id.
  S_vector scale(1.0f, 1.0f, 1.0f);
  if (base == 104 || base == 105) {
    scale = S_vector(anim.motion_scale[1], anim.motion_scale[0], 1.0f);
    p.scale = &scale;
  } else if (base == 304 || base == 305) {
    scale = S_vector(anim.motion_scale[0], 1.0f, 1.0f);
    p.scale = &scale;
  } else {
    p.notify = new_state;
  }
  C_anim_player& player = anim.anim_player;
  player.Play(p);
  // 12. Root motion: the animation carries the person.
  if (player.CurrentMotion() >= 0) {
    // Speed and velocity are cleared so that nothing left from ordinary movement is added to what
    // the animation does.
    move.speed_blend = 0.0f;
    move.velocity = S_vector(0.0f, 0.0f, 0.0f);
    move.move_state = kMoveRootMotion;
    player.StopOverlay(4.0f);
    anim.root_moved = 0;
    // Motions in this list leave root_moved at 0 and root_start untouched. For the others the
    // position is recorded now, before the motion has moved the person.
    const bool seat_motion = HumanAnimIdIn(base, 246, 319) || base == 104 || base == 105 ||
                             base == 304 || base == 305 || base == 320 || base == 321;
    if (!seat_motion) {
      anim.root_moved = 1;
      anim.root_start = pos;
    }
    const bool jump = HumanAnimIdIn(base, 94, 96) || HumanAnimIdIn(base, 98, 101) ||
                      HumanAnimIdIn(base, 106, 114);
    S_vector end_offset, second_offset;
    // The track shares the animation's name up to the first dot, so "Jump.Y3D" would give
    // "Jump.tck". A name without a dot is kept whole and still gets the extension.
    const size_t dot = anim.anim_file.find('.');
    const std::string track = anim.anim_file.substr(0, dot) + ".tck";
    if (jump && frame && GetMotionOffsets(track.c_str(), &end_offset, &second_offset)) {
      // The landing is fitted to the terrain the motion ends on.
      S_vector landing = (-end_offset).RotateByMatrix(frame->GetWorldMatrix());
      // The probe starts 0.2 above the person's position so that it does not begin in the ground
      // underfoot.
      const S_vector from = pos + S_vector(0.0f, 0.2f, 0.0f);
      S_vector hit, normal;
      float extra = 0.0f;
      if (CollTestLineGrid(CollWorld(), &from, &landing, &hit, &normal, 2, 0) && normal.y > 0.0f) {
        // Capping normal.y at 1 keeps rounding from pushing acos out of its range, which would
        // give NaN. The limit below is 45 degrees; steeper surfaces leave the landing as the track
        // has it.
        const float angle = std::acos(std::fmin(1.0f, normal.y));
        if (angle < 0.7853982f) {
          const S_vector along = hit - pos;
          const float reach =
              std::sqrt(second_offset.Dot(second_offset)) - std::sqrt(along.Dot(along));
          // The slope is extended over the distance left beyond the hit. With a second offset 5
          // long, a hit 3 away and a 30 degree slope, reach is 2 and k about 1.15, so landing.y
          // and extra both get about 1.35. The cap of 4 limits the rise on long reaches.
          const float k = std::fmin(std::tan(angle) * reach, 4.0f);
          landing.y += k + 0.2f;
          extra = k + 0.2f;
        }
      }
      player.lift = GroundOffsetAll(pos + landing) + extra;
      player.lift_falling = 0;
      player.lift_stage = static_cast<uint8_t>(player.main_stage);
    }
  } else if (move.move_state == kMoveRootMotion) {
    // Only someone still in root motion is returned to standing; other move states carry on under
    // the new animation.
    move.move_state = kMoveStanding;
  }
  // 13. Idle variants count their time down.
  if (!idle_variant) return 0;
  int32_t time = 0, length = 0;
  player.GetTime(&time, &length);
  // A length of 1000 leaves 720 to count down and returns 976. At 280 or less the full length is
  // kept and 1 is returned, so the remaining time cannot go below zero here.
  if (length > 280) {
    anim.anim_remaining_ms = length - 280;
    return length - 24;
  }
  anim.anim_remaining_ms = length;
  return 1;
}

// Clearing anim_state makes the next SetAnimState load its file again instead of stopping at the
// state that plays. This happens even for a null file name. A null replacement only removes the
// person's override and brings the table's file back.
void C_human::ChangeAnim(const char* file, const char* replacement) {
  anim.anim_state = 0;
  if (!file || !g_anim_table) return;
  for (const S_anim_table_entry* e = g_anim_table; e->file; ++e) {
    if (!EqualNoCase(e->file, file)) continue;
    // Walking backwards keeps the remaining indexes valid while entries are erased. Old overrides
    // of this id go first, so at most one is left after the push. Only the first table row with
    // this file is handled.
    for (size_t i = anim.anim_overrides.size(); i-- > 0;)
      if (anim.anim_overrides[i].id == e->id)
        anim.anim_overrides.erase(anim.anim_overrides.begin() + static_cast<ptrdiff_t>(i));
    if (replacement) anim.anim_overrides.push_back({replacement, e->id});
    return;
  }
}

void C_human::SkipToNote(uint32_t value) {
  Y3D_model* m = anim.anim_player.GetModel();
  Y3D_anim_set* set = m ? m->GetAnimation(anim.anim_player.main_stage) : nullptr;
  if (!set) return;
  const int32_t track = set->FindTrack("notify");
  if (track < 0) return;
  // Keys that cannot be read or carry another value are passed over. For a match, the player and
  // then the model are given the key's time. Without an animation set or a "notify" track nothing
  // moves.
  for (uint32_t i = 0; i < set->GetKeyCount(track); ++i) {
    uint32_t time = 0, key_value = 0;
    if (!set->GetKey(track, i, &time, &key_value) || key_value != value) continue;
    anim.anim_player.Update(static_cast<int32_t>(time));
    m->Tick(static_cast<int32_t>(time));
  }
}

// The carried pose that matches the carrier's request; play_once for the
// pick-up and the throw-down.
static const char* CarriedCorpseFile(int32_t request, uint8_t* once) {
  *once = 0;
  // The cases are base ids, so the caller must mask off the variant bits. Any request not listed
  // gets the standing pose, so a file name is returned for every input.
  switch (request) {
    case 6:
    case 17:
    case 18: return "NoseniMrtvolyMrtWalk.Y3D";
    case 7:
    case 19:
    case 20: return "NoseniMrtvolyMrtBack.Y3D";
    case 8: return "NoseniMrtvolyMrtLeft.Y3D";
    case 9: return "NoseniMrtvolyMrtRight.Y3D";
    case 11: return "NoseniMrtvolyMrtStrafL.Y3D";
    case 12: return "NoseniMrtvolyMrtStrafR.Y3D";
    case 167: *once = 1; return "NoseniMrtvolyMrtNahozeni.Y3D";
    case 168: *once = 1; return "NoseniMrtvolyMrtShozeni.Y3D";
    default: return "NoseniMrtvolyMrtStat.Y3D";
  }
}

void C_human::CarriedCorpseAnim() {
  C_human* corpse = AsHuman(carry.carried_corpse);
  if (!carry.carried_body || !corpse) return;
  const int32_t state = anim.req_anim_state & 0x1FF;
  uint8_t once = 0;
  const char* file = CarriedCorpseFile(state, &once);
  // Thrown onto the shoulder the body follows its motion track.
  corpse->PlayAnim(file, once, state == 167 ? 1 : 0);
}

int32_t C_human::GetCarAnimId(bool right_side, bool front_seat, bool big_car, bool,
                              bool getting_out, bool racing_car) {
  // Racing cars ignore seat row and car size: left in is 316, left out 317, right in 318, right
  // out 319. For other cars the parts add up: right, rear, big and getting out give 271 + 1 + 2 +
  // 4 + 16 = 294. SetAnimState counts all these ids as seat motions.
  if (racing_car) return 316 + (getting_out ? 1 : 0) + (right_side ? 2 : 0);
  return 271 + (right_side ? 1 : 0) + (front_seat ? 0 : 2) + (big_car ? 4 : 0) +
         (getting_out ? 16 : 0);
}

// The speech line of a cue note at a police suspect level; 0 for none.
int32_t HumanSpeechCueLine(uint32_t note, int32_t level) {
  // Notes 95 to 97 give 0 at level 0 or above 3, and the caller then says nothing. Note 98 has the
  // same line at every level.
  switch (note) {
    case 95: return level == 1 ? 152 : level == 2 ? 155 : level == 3 ? 162 : 0;
    case 96: return level == 1 ? 153 : level == 2 || level == 3 ? 156 : 0;
    case 97: return level == 1 ? 154 : level == 2 ? 157 : level == 3 ? 163 : 0;
    case 98: return 136;
    default: return 0;
  }
}

void C_human::OnAnimNote(uint32_t value) {
  if (type != kActorPlayer && type != kActorEnemy) return;
  C_mission* mission = HumanMission();
  C_game* game = HumanAnimGame();
  const bool is_player = IsMissionPlayer(this);
  // The notes' sounds follow the sound option, and are silent while an
  // animation is skipped ahead.
  const int32_t sound_level = game && g_anim_note_sounds ? game->GetOptions().detail_level2 : 0;
  const int32_t effect_level = game ? game->GetOptions().detail_level3 : 0;
  const int32_t playing = anim.anim_state & 0x1FF;
  const S_vector above = pos + S_vector(0.0f, 1.0f, 0.0f);
  switch (value) {
    case 1:
    case 2: {
      const uint32_t now = HumanMissionTime();
      // Both feet share one timer, so notes that come close together count as one step. After a
      // step at 1000, a note at 1250 is dropped with its noise and footprint, and one at 1300
      // counts. A stored 0 means no step yet.
      if (anim.last_step_ms != 0 && now - anim.last_step_ms < 300) return;
      anim.last_step_ms = now;
      const float speed_factor = live[7] != 0.0f ? live[7] : 1.0f;
      const float speed = std::sqrt(move.velocity.Dot(move.velocity));
      // Moving at speed_factor gives 0.42, raised to the floor of 0.5; twice that speed gives
      // 0.83, and from about 2.4 times it stays at 1.
      const float loudness = std::fmin(1.0f, std::fmax(0.5f, speed / speed_factor * 0.416667f));
      Y3D_frame* foot = frame ? frame->FindChildFrame(value == 1 ? "r_foot" : "l_foot") : nullptr;
      const S_vector foot_pos = foot ? foot->GetWorldPos() : (frame ? frame->GetWorldPos() : pos);
      const int32_t step_id = GetMaterialRecord(move.ground_material).S32(kNoteMaterialStepSound);
      Y3D_scene* scene = game ? game->GetScene() : nullptr;
      Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
      bool camera_near = false;
      if (camera) {
        const S_vector d = camera->GetWorldPos() - foot_pos;
        // 625 is 25 squared, which saves a square root. Without a camera the step is silent, but
        // its noise and footprint still follow.
        camera_near = d.Dot(d) <= 625.0f;
      }
      // The player's steps need sound level 1, other people's level 2. ConstructSound stands last
      // so that the step sound is rebuilt only once the other conditions hold.
      if (sound_level >= (is_player ? 1 : 2) && sounds.step_sound && step_id > 0 && camera_near &&
          ConstructSound(&g_sound_table, sounds.step_sound, step_id)) {
        sounds.step_sound->SetOn(true);
        static_cast<Y3D_sound*>(sounds.step_sound)->SetVolume(loudness);
      }
      // The noise is added whatever the sound option or the camera distance, so those settings do
      // not change it. Its second argument runs from 5 to 10.
      if (mission) mission->noise.Add(foot_pos, loudness * 10.0f, 0.5f, 1, this);
      if (anim.footprints_left > 0 && mission && frame) {
        // The count drops before the opacity is worked out. With a total of 10, the first print
        // gets 11/10, capped at 1, and the last gets 2/10.
        --anim.footprints_left;
        S_vector at = foot_pos + S_vector(0.0f, 0.2f, 0.0f);
        S_vector down(0.0f, -1.0f, 0.0f);
        const S_vector up = frame->GetWorldDir();
        const S_vector size(0.08f, 0.16f, 0.5f);
        const float total = anim.footprints_total > 0 ? anim.footprints_total : 1.0f;
        const float opacity = std::fmin(1.0f, (anim.footprints_left + 2) / total);
        mission->AddOrientedMark(&at, &down, &up, &size, 0.0f, anim.footprint_material, true,
                                 opacity, false, false, nullptr);
      }
      return;
    }
    case 8:
    case 82: {
      if (sound_level <= 1 || !mission) return;
      const bool soft = HumanAnimIdIn(playing, 98, 101);
      if (value == 8) {
        HumanNoteOneShot(mission, above, kNoteLandingSound, soft ? 0.5f : 1.0f);
        return;
      }
      HumanNoteOneShot(mission, above, kNoteJumpImpactSound, soft ? 0.3f : 1.0f);
      if (in_current_sector && effect_level > 1 && game && game->GetEffects() && frame) {
        Y3D_frame* back = frame->FindChildFrame("back2");
        const S_vector at = back ? back->GetWorldPos() : above;
        const S_vector up(0.0f, 1.0f, 0.0f);
        game->GetEffects()->Emit(kNoteImpactDustEffect, &at, &up, 0, nullptr);
      }
      return;
    }
    case 80: {
      if (!mission || sound_level < (is_player ? 1 : 2)) return;
      const bool racing = IsRacingCar(car.vehicle) || IsRacingCar(car.pending_vehicle);
      HumanNoteOneShot(mission, above, racing ? kNoteRacingDoorSlamSound : kNoteDoorSlamSound,
                       1.0f);
      return;
    }
    case 22:
    case 24: {
      if (!CarDoorsAnimated()) return;
      // The first of the three links that is a car is used, the pending one before the current and
      // the last. A negative seat has no door to move.
      C_car* door_car = AsCar(car.pending_vehicle);
      if (!door_car) door_car = AsCar(car.vehicle);
      if (!door_car) door_car = AsCar(car.last_vehicle);
      if (door_car && car.seat >= 0)
        door_car->GetVehicle().SetDoorOpen(car.seat, value == 22 ? 1.0f : 0.0f, false);
      return;
    }
    case 26:
    case 27: weapon.fire_held = weapon.fire_behind = value == 26 ? 1 : 0; return;
    case 30:
    case 31:
    case 32: {
      if (weapon.weapon_kind != 2 && weapon.weapon_kind != 3) return;
      Y3D_frame* dummy = weapon.hand_dummy_l;
      if (value == 30) {
        if (dummy && !weapon.auto_reload && weapon.weapon_model) dummy->Op20(weapon.weapon_model);
        return;
      }
      if (dummy) dummy->Op21();
      // The flag makes the next change of state in SetAnimState call ReattachWeapon, so an
      // animation cut short here does not leave the weapon out of the hands.
      weapon.weapon_detached = 1;
      if (value == 32 && weapon.weapon_model && weapon.gun_joint_l)
        weapon.weapon_model->LinkTo(weapon.gun_joint_l, 1);
      return;
    }
    case 33: {
      if (weapon.weapon_kind == 0 || weapon.auto_reload || !weapon.hand_dummy_l ||
          !weapon.weapon_model)
        return;
      Y3D_frame* w = weapon.weapon_model;
      SetFramePos(w, S_vector(0.0f, 0.0f, 0.0f));
      SetFrameDir(w, S_vector(0.0f, 0.0f, 1.0f), S_vector(0.0f, 1.0f, 0.0f));
      if (weapon.gun_joint_r) w->LinkTo(weapon.gun_joint_r, 0);
      w->Update();
      if (weapon.weapon_kind == 2 || weapon.weapon_kind == 3) weapon.hand_dummy_l->Op20(w);
      return;
    }
    case 36:
      if (weapon.putting_away) UpdateWeaponModel();
      return;
    case 40: {
      if (weapon.hit_point_count <= 0) return;
      weapon.melee_active = 1;
      // The previous positions are set to the present ones, so that the swing is measured from
      // here and not from where an earlier one ended. At most four points are used.
      for (int32_t i = 0; i < weapon.hit_point_count && i < 4; ++i)
        if (weapon.hit_points[i]) weapon.hit_point_prev[i] = weapon.hit_points[i]->GetWorldPos();
      if (Y3D_frame* s = sounds.fire_sound) {
        SetFramePos(s, S_vector(0.0f, move.crouched ? 0.8f : 1.3f, 1.0f));
        s->Update();
        const int32_t swing = GetItemRecord(inventory.hand.item).S32(item_field::kSoundId);
        if (ConstructSound(&g_sound_table, s, swing)) static_cast<Y3D_sound*>(s)->Play(1, 1);
      }
      return;
    }
    case 41: {
      if (!weapon.weapon_model || !mission) return;
      Y3D_frame* thrown = Y3DNewFrame(Y3DFRAME_MODEL);
      if (!thrown) return;
      if (Y3D_FAILED(thrown->Duplicate(weapon.weapon_model))) {
        thrown->Release();
        return;
      }
      // The direction is normalised in a copy: the grenade starts one unit ahead of the weapon,
      // while ThrowGrenade still gets the unchanged aim_point.
      S_vector aim = weapon.aim_point;
      aim.Normalize();
      const S_vector start = weapon.weapon_model->GetWorldPos() + aim;
      const int32_t kind = inventory.hand.item == 15 ? kGrenadeTimed : kMolotovContact;
      if (C_grenade* g = mission->ThrowGrenade(kind, &start, &weapon.aim_point, true, thrown))
        g->SetOwnsFrame(1);  // the grenade takes the copy
      else
        thrown->Release();
      // The slot is emptied only after its item has chosen the grenade kind, and before
      // UpdateWeaponModel, which then finds the hand empty.
      inventory.hand = S_inventory_item{};
      UpdateWeaponModel();
      return;
    }
    case 53: {
      C_anim_player& p = anim.anim_player;
      // A running fade jumps to its end weight: 1 for a positive rate, otherwise 0.
      if (p.fading) p.weight0 = p.fade_rate > 0.0f ? 1.0f : 0.0f;
      return;
    }
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
      // Note 75 starts its part even when no reload is wanted; the other four need reload_wanted.
      if (weapon.reload_wanted || value == 75) StartWeaponPart(static_cast<int32_t>(value));
      return;
    case 95:
    case 96:
    case 97:
    case 98: {
      C_human* suspect = mission ? AsHuman(mission->GetPlayer()) : nullptr;
      // If the mission has no human player, this person's own level is used. Without a mission the
      // level is 0, so notes 95 to 97 stay silent while 98 still speaks.
      if (!suspect) suspect = this;
      const int32_t level = mission ? mission->GetPoliceManager()->GetSuspectLevel(suspect) : 0;
      if (const int32_t line = HumanSpeechCueLine(value, level)) Say(line);
      return;
    }
    default: return;
  }
}
