// The short posture commands the AI and the scripts give (panic, corner
// stand and peek, turning, dodging), the bloody-footprint trigger, the
// obstacle outline and the free-ahead test.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/framework/item_tables.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/navigation/collision_world.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"

namespace {

constexpr float kPosesPi = 3.14159265f;

// Posture commands test this first and do nothing while a box or body is carried. PlayAnim and
// OnSpecialVolume skip it, so those two still take effect on a carrying person.
bool PosesCarrying(const C_human& h) { return h.carry.carried_box || h.carry.carried_body; }

// Requests the state and plays it.
int32_t PosesPlayState(C_human& h, int32_t state) {
  // The request must be stored before SetAnimState, which is given no state number of its own.
  h.anim.req_anim_state = state;
  return h.SetAnimState(0.0f, 1, 0);
}

// The animation runs out as a timed move, so the person stands again at its end.
void PosesRecover(C_human& h) {
  // The timed move ends 250 ms before the clip does, so a 1000 ms clip gives 750. A clip of 250 ms
  // or less leaves the movement untouched, which keeps the timer above zero.
  int32_t time = 0, length = 0;
  h.anim.anim_player.GetTime(&time, &length);
  if (length <= 250) return;
  h.move.timed_move_ms = length - 250;
  h.move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
  h.move.speed_blend = 0.0f;
  h.move.move_state = kMoveTimed;
}

}  // namespace

// The direction is clamped to 0..3 and added to one of two randomly picked bases, giving states
// 47..50 or 51..54. For example, dir 2 with base 51 plays 53.
void C_human::PanicStartle(int32_t dir) {
  if (PosesCarrying(*this)) return;
  const int32_t base = RandomInt(2) == 0 ? 47 : 51;
  PosesPlayState(*this, std::clamp(dir, 0, 3) + base);
}

// Nothing is played directly here: the steps are queued and kMoveReaction is entered at index 0.
// Kind 1 queues states 64 and 65, and 65 is the one StopPanicPose later recognises.
void C_human::StartPanicPose(int32_t kind) {
  if (PosesCarrying(*this)) return;
  kind = std::clamp(kind, 0, 2);
  move.reaction[0] = S_anim_step{1, 61 + 3 * kind, 0, 0, 0};
  move.reaction[1] = S_anim_step{1, 62 + 3 * kind, 0, 0, 0};
  move.reaction[2] = S_anim_step{3, 0, 0, 0, 0};
  move.move_state = kMoveReaction;
  move.reaction_index = 0;
}

void C_human::StopPanicPose() {
  if (PosesCarrying(*this)) return;
  // Only the low nine bits are compared, so higher bits in the word cannot hide a match. The
  // accepted states are the second steps queued by StartPanicPose, so a call during the first step
  // (61, 64 or 67) changes nothing.
  const int32_t state = anim.anim_state & 0x1FF;
  if (state == 62 || state == 65 || state == 68) PosesPlayState(*this, state + 1);
}

void C_human::EndPanicRun() {
  if (PosesCarrying(*this)) return;
  // States 70, 72 and 74 are each followed by their closing state, so 72 goes to 73. In any other
  // state the call has no effect.
  const int32_t state = anim.anim_state & 0x1FF;
  if (state == 70 || state == 72 || state == 74) PosesPlayState(*this, state + 1);
}

// Unlike CornerPeek, this only leaves a request and does not call SetAnimState. True therefore
// means the side was valid, not that the pose is already playing.
bool C_human::CornerStand(int32_t side) {
  if (PosesCarrying(*this)) return false;
  if (side != 0 && side != 1) return false;
  anim.req_anim_state = side == 0 ? 78 : 79;
  return true;
}

// Sides 0 and 1 work standing or crouched, while side 2 needs a crouched person. A refused call
// returns before any state has been changed.
bool C_human::CornerPeek(int32_t side) {
  if (PosesCarrying(*this)) return false;
  int32_t state;
  if (side == 0)
    state = 80;
  else if (side == 1)
    state = 81;
  else if (side == 2 && move.crouched)
    state = 82;
  else
    return false;
  PosesPlayState(*this, state);
  PosesRecover(*this);
  return true;
}

namespace {

// The hand item's fire animation group in its item record.

// The corner-fire state of a side (base, base + 1 standing with group 4,
// base + 4 crouching down); 0 when the weapon or the side has none.
int32_t PosesCornerFireState(const C_human& h, int32_t side, int32_t base) {
  // Weapon kinds 0 and 2 have no corner fire, and they are rejected before the item definition is
  // looked up.
  const int32_t kind = h.weapon.weapon_kind;
  if (kind == 0 || kind == 2) return 0;
  const bool group4 = h.inventory.GetItemDefinition().S32(item_field::kFireAnimGroup) == 4;
  const bool standing = !h.move.crouched;
  // With base 83, side 0 gives 83, or 84 when standing with group 4; side 1 gives 85 or 86; side 2
  // gives 87. Base 88 yields 88..92 the same way, so the two ranges do not overlap. Zero is free
  // to mean no state.
  if (side == 0) return base + (standing && group4 ? 1 : 0);
  if (side == 1) return base + 2 + (standing && group4 ? 1 : 0);
  if (side == 2 && h.move.crouched) return base + 4;
  return 0;
}

}  // namespace

bool C_human::CornerFire(int32_t side) {
  if (PosesCarrying(*this)) return false;
  const int32_t state = PosesCornerFireState(*this, side, 83);
  if (!state) return false;
  PosesPlayState(*this, state);
  PosesRecover(*this);
  weapon.weapon_ready = 1;
  return true;
}

// Uses the second range of states and omits PosesRecover, so no timed move is set up to end the
// pose as CornerFire does.
bool C_human::CornerFireHold(int32_t side) {
  if (PosesCarrying(*this)) return false;
  const int32_t state = PosesCornerFireState(*this, side, 88);
  if (!state) return false;
  PosesPlayState(*this, state);
  weapon.weapon_ready = 1;
  return true;
}

// Timers, velocity, fall and throw charge are cleared before the name is checked, so even a null
// name or a failed Play, which return 0, stops the current movement. On success the result is the
// clip length reported by the player.
int32_t C_human::PlayAnim(const char* name, uint8_t once, uint8_t with_motion) {
  anim.idle_timer_ms = anim.anim_remaining_ms = -1;
  move.velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.speed_blend = 0.0f;
  move.airborne = 0;
  move.fall_speed = 0.0f;
  weapon.throw_charging = 0;
  // The input mode is global, so its bit may be cleared only for the mission player; another
  // person's animation must not touch it.
  if (IsMissionPlayer(this)) g_input_mode &= ~0x1000u;
  S_play_params play;
  play.file = name;
  play.once = once;
  play.use_motion = play.load_motion = with_motion;
  play.fade_rate = 4.0f;
  if (!name || !anim.anim_player.Play(play)) return 0;
  // The full-body animation owns the person while its main stage plays.
  C_anim_player& player = anim.anim_player;
  // Root motion is entered only when the main stage really holds an animation. Otherwise the
  // previous move state stays, although the length is still returned.
  if (player.model && player.model->GetAnimation(player.main_stage))
    move.move_state = kMoveRootMotion;
  int32_t time = 0, length = 0;
  player.GetTime(&time, &length);
  return length;
}

void C_human::SetOnFoot() {
  if (PosesCarrying(*this)) return;
  move.move_state = kMoveStanding;
}

void C_human::StartTurn() {
  if (PosesCarrying(*this)) return;
  PosesPlayState(*this, 10);
  // Both the current and the last velocity are zeroed, so no earlier movement is left in either
  // while turning.
  move.velocity = move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.speed_blend = 0.0f;
}

// Chooses by the angle between facing and dir: under 45 degrees gives 324, over 135 gives 322, and
// the sides between give 326 or 328. The state is only requested here, not played.
void C_human::Dodge(const float* point, const S_vector* dir) {
  if (PosesCarrying(*this) || !point || !dir) return;
  const int32_t playing = anim.anim_state & 0x1FF;
  // These eight states are the ones this method can request, the four bases and each base plus
  // one, so a dodge in progress is not restarted.
  if (playing >= 322 && playing <= 329) return;
  const S_vector& facing = GetDir();
  const float a = facing.AngleTo(*dir);
  int32_t state;
  if (a < kPosesPi / 4.0f) {
    state = 324;
  } else if (a > 3.0f * kPosesPi / 4.0f) {
    state = 322;
  } else {
    // Signed horizontal angle from the facing to dir.
    const float side = facing.z * dir->x - facing.x * dir->z;
    // Facing (0,0,1) with dir (1,0,0) gives side = 1 and therefore state 328; the opposite dir
    // gives 326.
    state = side > 0.0f ? 328 : 326;
  }
  // The side test mixes the facing's x with the direction's z; kept as the
  // dodge animations were tuned with it.
  if (facing.x * (pos.z - point[2]) - dir->z * (pos.x - point[0]) < 0.0f) ++state;
  anim.req_anim_state = state;
}

void C_human::OnSpecialVolume(S_coll_volume*) {
  C_game* game = g_game;
  if (!game || game->GetOptions().detail_level3 < 2) return;
  // A trail still running is not refilled: with 4 prints left, the total becomes 4 and the
  // material stays as it was. Only an exhausted trail starts again at 10.
  if (anim.footprints_left == 0) {
    anim.footprints_left = 10;
    anim.footprint_material = 6;
  }
  anim.footprints_total = anim.footprints_left;
}

// Appends four points 0.7 from the centre along the x and z axes without clearing what the list
// already holds. They come as opposite pairs, not in order around the outline.
bool C_human::GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame*) {
  const S_vector at = frame ? frame->GetWorldPos() : pos;
  out.push_back(S_vector2(at.x + 0.7f, at.z));
  out.push_back(S_vector2(at.x - 0.7f, at.z));
  out.push_back(S_vector2(at.x, at.z + 0.7f));
  out.push_back(S_vector2(at.x, at.z - 0.7f));
  return true;
}

bool C_human::IsFreeAhead() const {
  // A person without a frame has no position to test from and counts as unobstructed.
  if (!frame) return true;
  // The line starts 1.5 above the frame's origin, so it runs above obstacles lower than that.
  const S_vector from = frame->GetWorldPos() + S_vector(0.0f, 1.5f, 0.0f);
  S_vector ahead = frame->GetWorldDir();
  S_vector hit, normal;
  return CollTestLineGrid(CollWorld(), &from, &ahead, &hit, &normal, 2, 0x80000) == nullptr;
}

// A vehicle counts as used as soon as a person is using it as an object, sits in it or has it
// pending, so it is reported before boarding is complete. A null object or absent mission gives
// false.
bool IsVehicleUsedByHuman(const C_actor* object) {
  const C_mission* mission = HumanMission();
  if (!object || !mission) return false;
  const std::vector<C_actor*>& actors = mission->registered_actors;
  for (auto it = actors.rbegin(); it != actors.rend(); ++it) {
    const C_actor* a = *it;
    const C_human* h = AsPlayerOrEnemy(a);
    if (!h) continue;
    if (h->move.use_object == object || h->car.vehicle == object ||
        h->car.pending_vehicle == object)
      return true;
  }
  return false;
}
