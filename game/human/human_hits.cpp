// Hits, damage and death of a person: the damage by hit kind and body part,
// death, and the reaction queued for movement state 6.
#include <algorithm>
#include <cmath>

#include "game/ai/enemy.h"
#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/presentation/speech.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "game/world/combat_world.h"
#include "platform/clock.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

constexpr float kHitsHalfPi = 1.5707964f;
constexpr float kHitsQuarterPi = 0.7853982f;
// Health below this counts as dead, so a tiny rest left by float arithmetic does not keep a person
// alive.
constexpr float kHitsDeadHealth = 0.01f;
constexpr uint32_t kHitsRepeatMs = 200;
constexpr uint8_t kHitsFlinchTag = 1;
constexpr int32_t kHitsPlayerHitEvent = 60004;
constexpr uint32_t kHitsBloodEffect = 0;
constexpr uint32_t kHitsKillEffect = 40;

// The hit animation of a part; front when the hit came from ahead. 0: none.
int32_t HitsReactionAnim(int32_t part, bool crouched, bool big_limb, bool front) {
  struct Row {
    int32_t stand_f, stand_b, crouch_f, crouch_b, big_f, big_b, big_crouch_f, big_crouch_b;
  };
  static const Row kRows[6] = {
      {196, 197, 214, 215, 206, 207, 0, 0}, {198, 199, 216, 217, 208, 209, 0, 0},
      {200, 200, 218, 218, 210, 210, 0, 0}, {201, 201, 219, 219, 211, 211, 0, 0},
      {202, 203, 220, 221, 0, 0, 0, 0},     {204, 205, 222, 223, 212, 213, 224, 225},
  };
  // Rows are parts 1 to 6. A 0 in the table means there is no such animation, and Hit then queues
  // no reaction. Part 1, crouched, hit from the front gives 214.
  if (part < 1 || part > 6) return 0;
  const Row& r = kRows[part - 1];
  if (big_limb) {
    if (crouched) return front ? r.big_crouch_f : r.big_crouch_b;
    return front ? r.big_f : r.big_b;
  }
  if (crouched) return front ? r.crouch_f : r.crouch_b;
  return front ? r.stand_f : r.stand_b;
}

// The flinch overlay of the player by weapon kind; 0 for none.
int32_t HitsFlinchOverlay(int32_t weapon_kind, bool ready, bool from_behind) {
  int32_t id = 0;
  switch (weapon_kind) {
    case 0: id = 226; break;
    case 1: id = ready ? 228 : 226; break;
    case 2: id = ready ? 230 : 234; break;
    case 3: id = ready ? 232 : 234; break;
    default: return 0;
  }
  // The variants lie in pairs, the from_behind one directly after its partner: kind 2 with ready
  // set gives 230, or 231 with from_behind.
  return from_behind ? id + 1 : id;
}

// Lays the flinch overlay of the id over the person, tagged as a flinch.
void HitsPlayFlinch(C_human& h, int32_t id) {
  // An id of 0, an id without a table row and a row without a file all end here quietly, so
  // callers may pass on what HitsFlinchOverlay returned.
  const int32_t row = id > 0 ? FindAnimRow(static_cast<uint32_t>(id)) : -1;
  if (row < 0 || !g_anim_table[row].file) return;
  Y3D_anim_set* set = nullptr;
  g_anim_cache.Get(g_anim_table[row].file, &set, nullptr, nullptr);
  if (!set) return;
  h.anim.anim_player.PlayOverlay(set, 1.0f, 4.0f, 1);
  h.anim.anim_player.overlay_tag = kHitsFlinchTag;
  // Gives back the reference taken from the cache; the returns above leave before there is one to
  // give back.
  set->Release();
}

// Signed horizontal turn from a to b: positive one way, negative the other.
float HitsSideOf(const S_vector& a, const S_vector& b) { return a.z * b.x - a.x * b.z; }

// A hit cuts a car or rail transfer short: its completion runs at once. A
// get-out whose motion still runs skips to 240 ms before the motion's end, the
// model where the person stands.
void HitsEndTransfer(C_human& h) {
  const int32_t transfer = h.car.transfer;
  if (transfer == 2 || transfer == 5) {
    C_anim_player& player = h.anim.anim_player;
    int32_t at_ms = 0, length_ms = 0;
    player.GetTime(&at_ms, &length_ms);
    // With a motion of 1000 ms that stands at 300, skip is 460 and leaves the last 240 ms to play.
    // A motion already inside its last 240 ms gives zero or less and is not touched.
    const int32_t skip = length_ms - at_ms - 240;
    if (player.CurrentMotion() >= 0 && skip > 0) {
      player.Update(skip);
      if (h.frame) {
        // The frame is ticked by the same time as the player, then set back to pos and dir, so
        // FinishTransfer starts with the model where the person stands.
        h.frame->Tick(skip);
        SetFramePos(h.frame, h.pos);
        h.frame->SetDir(h.dir, 0.0f);
        h.frame->Update();
      }
    }
  }
  if (transfer >= 1 && transfer <= 5) h.FinishTransfer();
  // Cleared for other transfer values too, so no transfer outlives the hit.
  h.car.transfer = 0;
  h.car.pending_vehicle = nullptr;
}

}  // namespace

// Judged by the item in the shooter's right hand at the moment of the hit. Hit pairs it with the
// distance: below 5 it knocks down, below 3 it kills.
bool C_human::CloseRangeWeapon(C_human* shooter) {
  if (!shooter) return false;
  const uint16_t item = shooter->inventory.GetRightHandItem();
  return (GetItemRecord(item).U32(item_field::kFlags) & 2u) != 0;
}

// Fills the queue with one animation and a closing step of kind 3. It overwrites the steps of a
// running reaction and starts again at index 0, so the latest reaction wins. The call to
// UpdateMovement starts it at once instead of at the next movement step.
void C_human::QueueReaction(int32_t anim_id, int32_t time_ms) {
  move.reaction[0] = S_anim_step{1, anim_id, time_ms, 0, 3};
  move.reaction[1] = S_anim_step{3, 0, 0, 0, 0};
  move.move_state = kMoveReaction;
  move.reaction_index = 0;
  UpdateMovement(1);
}

// Takes a hit in fixed stages: refusals, clean-up, damage by kind, death, then the reaction. False
// means the hit was refused; true means it was taken, even if no animation followed. The clean-up
// runs before the seat test, so seated persons get it as well. Damage is final before the attacker
// is told and before death is decided, and the reaction stage relies on the flags set by the
// damage stage.
bool C_human::Hit(int32_t kind, const S_vector* dir_in, const S_vector* point_in,
                  const S_vector* normal, float damage, C_actor* attacker, int32_t part,
                  Y3D_frame* hit_frame) {
  // 1. Refusals.
  if (kind == 0 && attacker == this) return false;
  if (g_game && g_game->race_manager && !g_game->race_manager->hits_allowed) return false;
  C_mission* mission = HumanMission();
  const bool is_player = IsMissionPlayer(this);
  // Bit 1 of the mission flags shields the player and persons of class 2 from all kinds of hit.
  if (mission && (mission->flags & 1u) && (is_player || human_class == 2)) return false;
  // 2. A person whose script waits for the player's hit hears of it.
  if (C_enemy* enemy = AsEnemy(this);
      enemy && (human_flags & 2u) && attacker && IsMissionPlayer(attacker))
    enemy->SendEvent(kHitsPlayerHitEvent);
  // Direction and point may be null: the direction becomes a zero vector and the point the
  // person's own position.
  S_vector hit_dir = dir_in ? *dir_in : S_vector(0, 0, 0);
  const S_vector hit_point = point_in ? *point_in : pos;
  const S_game_options* options = g_game ? &g_game->GetOptions() : nullptr;

  // 3. A corpse takes one final hit, unless it lies in its first wounded pose.
  if (!alive || live[1] < kHitsDeadHealth) {
    // A negative death_variant marks a body without a wounded pose. The wounded branch below sets
    // anim_state to 147 plus the variant, so variant 4 lies in 151 and is refused while there; in
    // another state the hit plays 154.
    if (body.death_variant < 0 || anim.anim_state - body.death_variant == 147) return false;
    OnDeath();
    move.reaction[0] = S_anim_step{1, body.death_variant + 150, 0, 0, 3};
    move.reaction[1] = S_anim_step{3, 0, 0, 0, 0};
    move.move_state = kMoveReaction;
    move.reaction_index = 0;
    SetAnimState(0.0f, 1, 0);
    return true;
  }

  // 4. Clean-up of the living person.
  if (is_player) g_input_mode &= ~0x3000u;
  // Recorded before the damage is worked out, so a hit that costs no health still names its
  // attacker.
  body.last_attacker = attacker;
  if (carry.carried_box) PutDownBox();
  if (carry.carried_body) PutDownBody();
  weapon.throw_charging = 0;
  anim.anim_player.StopOverlay(4.0f);
  weapon.auto_reload = weapon.fire_held = weapon.weapon_ready = 0;
  ResetLook();
  ResetWeaponParts();
  weapon.reload_wanted = 0;
  // A weapon caught halfway through being put away gets its model brought up to date now, since
  // the hit breaks off that action.
  if (weapon.putting_away) UpdateWeaponModel();
  // What the use action had switched on is undone by hand: its sound, the police's suspect state,
  // the camera look and the hidden weapon models. Without this they would stay as they were,
  // because the action's own ending no longer runs.
  if (is_player && move.move_state == kMoveUseAction && move.use_object) {
    // The timed use action is abandoned.
    g_input_mode &= ~0x1000u;
    if (mission) {
      mission->HoldSound(move.voice_sound, false, 0.001f);
      mission->GetPoliceManager()->SetSuspectArmed(this, false, false);
      mission->GetCamera()->SetLookFlag(false, false);
    }
    move.use_object = nullptr;
    move.timed_move_ms = -1;
    if (weapon.weapon_model) weapon.weapon_model->SetOn(true);
    if (weapon.weapon_model2) weapon.weapon_model2->SetOn(true);
  }

  // 5. Seated in a car.
  if (AsCar(car.vehicle) && car.seat != -1)
    return HitInCar(kind, dir_in, point_in, normal, damage, attacker, part, hit_frame);
  // 6. A transfer in or out of a vehicle ends at once.
  if (car.transfer) HitsEndTransfer(*this);

  // 7. Damage by kind.
  float& health = live[1];
  bool knock_down = false, big_limb = false, melee = false, fall = false, wounded = false;
  switch (kind) {
    case 0: {
      switch (part) {
        case kPartRightArm:
          // A limb hit costs the limb and the body the same reduced amount: 40 on an arm takes 12
          // from both, 40 on a leg takes 20. A head hit of 40 costs 60.
          damage *= 0.3f;
          live[3] -= damage;
          break;
        case kPartLeftArm:
          damage *= 0.3f;
          live[2] -= damage;
          break;
        case kPartRightLeg:
          damage *= 0.5f;
          live[5] -= damage;
          break;
        case kPartLeftLeg:
          damage *= 0.5f;
          live[4] -= damage;
          break;
        case kPartHead: damage *= 1.5f; break;
        default: break;
      }
      health -= damage;
      C_human* shooter = AsHuman(attacker);
      // An attacker that is no person gets a huge distance and so fails the range tests.
      const float apart = shooter ? (shooter->pos - pos).Length() : 1e30f;
      if (shooter && CloseRangeWeapon(shooter) && apart < 5.0f) {
        part = kPartTorso;
        knock_down = true;
        if (apart < 3.0f) health = 0.0f;
      } else if (damage > 80.0f && part >= kPartRightArm && part <= kPartLeftLeg) {
        big_limb = true;
      }
      if (is_player) {
        const float x = RandomFloat() * 800.0f;
        const float y = RandomFloat() * 600.0f;
        g_hud.AddBloodMark(x, y, 64.0f + RandomFloat() * 64.0f);
      }
      // The animation table has no crouched big-hit entry for parts 1 to 5, so a crouching person
      // is knocked down instead.
      if (big_limb && move.crouched && part != kPartHead) knock_down = true;
      // A fatal torso hit on anybody but the player has a one in five chance of leaving a wounded
      // body on the ground, which can take one more hit later.
      if (!knock_down && part == kPartTorso && health < kHitsDeadHealth && !IsMissionPlayer(this) &&
          RandomInt(5) == 0)
        wounded = true;
      // Blood drops fly off the hit along a scattered direction.
      S_vector spray = hit_dir;
      spray.x += 0.3f * RandomFloat();
      spray.y += 0.3f * RandomFloat();
      spray.z += 0.3f * RandomFloat();
      spray.Normalize();
      if (mission && options && options->detail_level1 >= 1)
        mission->drops.Spawn(hit_point + spray * 0.3f, spray * 3.0f, 1.0f, 0, 0);
      // Starts bleeding at 1 health or more but below 30 percent of params[1], for example 20 of
      // 100. The test of params[1] above 0 guards the division, and a bleeding already under way
      // is not restarted.
      if (body.bleed_drops == 0 && !attacker && RandomInt(3) == 0 && health >= 1.0f &&
          params[1] > 0.0f && health / params[1] < 0.3f) {
        body.bleed_drops = 10;
        body.bleed_ms = 500;
      }
      break;
    }
    case 1:
      melee = true;
      health -= damage;
      break;
    case 2:
      health -= damage;
      // Three steps by strength: 120 knocks down, 60 gives a big hit on a random part from 1 to 4,
      // and 30 gives a plain torso reaction.
      if (damage > 100.0f) {
        knock_down = true;
      } else if (damage > 50.0f) {
        big_limb = true;
        part = 1 + RandomInt(4);
      } else {
        part = kPartTorso;
      }
      break;
    case 3:
      health -= damage;
      // Limbs lose the same shares as from kind 0, but all four at once, while health takes the
      // full damage: 20 costs 6 per arm and 10 per leg.
      live[2] -= 0.3f * damage;
      live[3] -= 0.3f * damage;
      live[4] -= 0.5f * damage;
      live[5] -= 0.5f * damage;
      break;
    case 4: {
      health -= damage;
      part = 3 + RandomInt(2);
      const S_vector at = pos + S_vector(0.0f, 0.6f, 0.0f);
      S_vector spray = hit_dir;
      spray.x += 0.3f * RandomFloat();
      spray.y += 0.3f * RandomFloat();
      spray.z += 0.3f * RandomFloat();
      spray.Normalize();
      if (mission && options && options->detail_level1 >= 1)
        mission->drops.Spawn(at, spray * 2.0f, 1.0f, 0, 0);
      if (mission && options && options->detail_level3 >= 1)
        mission->combat->Emit(kHitsBloodEffect, &at, &spray, 0, nullptr);
      break;
    }
    // Costs no health here, though HitInCar does subtract it for a seated person.
    case 5: break;
    case 6:
      fall = true;
      health -= damage;
      break;
    case 7:
      // Kills whatever the damage says. For this kind point_in is read as the direction of the
      // effect, not as a place, and the effect's position is given relative to the frame.
      health = -1.0f;
      knock_down = true;
      if (mission && frame && options && options->detail_level3 >= 1) {
        const S_vector at(0.0f, 1.4f, 0.0f);
        const S_vector along = point_in ? *point_in : S_vector(0.0f, 1.0f, 0.0f);
        mission->combat->Emit(kHitsKillEffect, &at, &along, 0, frame);
      }
      break;
    case 8:
      health -= damage;
      // OnContact passes the contact velocity as direction, so this compares the speed with 3 by
      // squares, without a root.
      if (hit_dir.LengthSquared() <= 9.0f) {
        part = kPartTorso;
      } else {
        knock_down = true;
        // A sideways vector of equal length is added, which throws the person 45 degrees off the
        // car's path: (0, 0, 5) becomes (5, 0, 5) or (-5, 0, 5).
        const S_vector side(hit_dir.z, 0.0f, -hit_dir.x);
        hit_dir += RandomInt(2) ? side : -side;
      }
      break;
    default: health -= damage; break;
  }

  // 8. Attacker bookkeeping.
  if (C_human* by = AsHuman(attacker)) {
    // The attacker hears of the damage after scaling, and before the victim's death is settled.
    if (by->type == kActorEnemy) by->OnHitTarget(kind, damage, this);
    by->weapon.hits_scored += 1.0f;
  }

  // 9. Death.
  const bool died = health < kHitsDeadHealth;
  if (died) {
    StopSpeechOf(this);
    PayForKill(attacker);
    health = 0.0f;
    alive = 0;
    if (kind == 0) body.corpse_blood = 1;
    ClampDropAmmo();
    DropHandItem();
    DropHeldProps();
  }
  // 10. Limb health stays at 0 or above.
  for (int i = 2; i <= 5; ++i)
    if (live[i] < 0.0f) live[i] = 0.0f;
  // Big-hit reactions are meant for limbs; on torso or head the same force becomes a fall.
  if (big_limb && (part == kPartTorso || part == kPartHead)) knock_down = true;
  weapon.fire_held = 0;
  // 11. The player feels it.
  PlayHitFeedback(damage, hit_dir);
  // 12. A wingman's health on the HUD.
  ShowHealthIndicator();

  // 13. No reaction asked for.
  if (anim.no_hit_anim && !died) return true;

  // 14. Hits come in bursts: one reaction per 200 ms and per frame.
  const uint32_t now = GetTickCount();
  // Hits of one mission tick share its time: that is the frame test.
  const int32_t frame_no = static_cast<int32_t>(HumanMissionTime());
  // A further hit in the burst keeps its damage but starts no new animation, unless it kills. The
  // unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // ms. hit_stamped lets the first hit through, when there is no earlier time to compare with.
  if (body.hit_stamped &&
      (now - body.last_hit_tick < kHitsRepeatMs || frame_no == body.last_hit_frame)) {
    if (!died) return true;
    // A fatal hit within a burst plays a death animation in place of a second knock-down.
    if (knock_down) {
      knock_down = false;
      big_limb = true;
    }
  }
  body.last_hit_tick = now;
  body.last_hit_frame = frame_no;
  body.hit_stamped = 1;

  // 15. The reaction on foot (16: riding without a seat takes the last case).
  const bool panic = anim.anim_state >= 61 && anim.anim_state <= 69;
  S_vector facing = dir;
  // The angle between the facing and the direction the hit travels: near 0 it came from behind,
  // near pi from ahead.
  const float a = facing.AngleTo(hit_dir);
  const bool on_foot = !car.vehicle;
  // Seated car passengers have left through HitInCar by now, so this is about riders without a
  // seat and vehicles of type 8.
  const bool riding_open = car.vehicle && (car.seat == -1 || car.vehicle->type == 8);
  if (on_foot && fall) {
    if (!died) {
      anim.anim_state = 0;
      anim.req_anim_state = 103;
      SetAnimState(0.0f, 1, 0);
      int32_t at_ms = 0, length_ms = 0;
      anim.anim_player.GetTime(&at_ms, &length_ms);
      // The timed move ends 250 ms before the animation does, so 1000 ms gives 750. A shorter
      // animation sets no timed move, as the time would be zero or negative.
      if (length_ms > 250) {
        move.timed_move_ms = length_ms - 250;
        move.last_velocity = S_vector(0, 0, 0);
        move.speed_blend = 0.0f;
        move.move_state = kMoveTimed;
      }
      Say(85 + RandomInt(7));
      return true;
    }
    QueueReaction(PickDeathAnim(kPartTorso, move.crouched, facing, facing), 0);
    Say(92 + RandomInt(2));
  } else if (on_foot && wounded) {
    // The body counts as dead but keeps a death_variant of 0 or more, which is what lets a later
    // hit pass the corpse test above. The variants are 0 and 4 standing, 8 and 12 crouched, giving
    // animations 147, 151, 155 and 159.
    dead = 1;
    body.reaction_repeats = 5 + RandomInt(8);
    const bool behind = a >= kHitsHalfPi;
    body.death_variant = move.crouched ? (behind ? 8 : 12) : (behind ? 0 : 4);
    anim.anim_state = 147 + body.death_variant;
    StartCorpseSettle();
    move.reaction[0] = S_anim_step{1, 147 + body.death_variant, 0, 0, 3};
    // A step of kind 2 follows here, where the other queues close with kind 3.
    move.reaction[1] = S_anim_step{2, 0, 0, 0, 0};
    move.move_state = kMoveReaction;
    move.reaction_index = 0;
    UpdateMovement(1);
    Say(94 + RandomInt(3));
  } else if (on_foot && knock_down) {
    KnockDown(hit_dir, died);
  } else if (on_foot && melee) {
    // This return comes before anim_state is cleared, since clearing it would break the running
    // animation.
    if (!died && panic) return FinishHit();
    anim.anim_state = 0;
    if (died) {
      QueueReaction(PickDeathAnim(part, move.crouched, hit_dir, facing), 0);
      Say(92 + RandomInt(2));
    } else {
      int32_t id;
      if (part == kPartHead)
        id = a < kHitsQuarterPi                   ? 205
             : a > 3.0f * kHitsQuarterPi          ? 236
             : HitsSideOf(facing, hit_dir) > 0.0f ? 237
                                                  : 238;
      else
        id = HitsSideOf(facing, hit_dir) > 0.0f ? 240 : 239;
      QueueReaction(id, -250);
      Say(85 + RandomInt(7));
    }
  } else if (on_foot || riding_open) {
    if (!died && panic) return FinishHit();
    // Leg, head and big hits still stop the player; the rest leave the movement state alone, so
    // control is not lost.
    if (IsMissionPlayer(this) && !died && !big_limb && part != kPartRightLeg &&
        part != kPartLeftLeg && part != kPartHead) {
      // The player only flinches with the upper body.
      body.last_flinch =
          HitsFlinchOverlay(weapon.weapon_kind, weapon.weapon_ready, a > kHitsHalfPi);
      HitsPlayFlinch(*this, body.last_flinch);
      return FinishHit();
    }
    anim.anim_state = 0;
    if (died) {
      QueueReaction(PickDeathAnim(part, move.crouched, hit_dir, facing), 0);
      Say(92 + RandomInt(2));
    } else {
      const int32_t id = HitsReactionAnim(part, move.crouched, big_limb, a >= kHitsHalfPi);
      // Some parts have no animation for the case; the person then cries out without a queued
      // reaction.
      if (id) QueueReaction(id, -250);
      const bool leg = part == kPartRightLeg || part == kPartLeftLeg;
      Say(big_limb && leg ? 84 : 85 + RandomInt(7));
    }
  }
  // 17. A dead person struck by a car without a motion track lies at once.
  if (kind == 8 && died && anim.anim_player.motion < 0 && frame &&
      frame->GetType() == Y3DFRAME_MODEL) {
    Y3D_model* model = static_cast<Y3D_model*>(frame);
    if (Y3D_anim_set* set = model->GetAnimation(0))
      model->SetAnimTime(0, static_cast<uint32_t>(static_cast<float>(set->GetLength()) * 0.8f));
  }
  return FinishHit();
}

// The kill counts for the player on foot and for a car with the player in seat 0. Hit and HitInCar
// call this while settling a death, so it is reached once per victim.
void C_human::PayForKill(C_actor* attacker) {
  C_mission* mission = HumanMission();
  if (!mission || !mission->pay_kills || !attacker) return;
  const C_car* car_of = AsCar(attacker);
  const bool by_player = IsMissionPlayer(attacker) || (car_of && car_of->GetSeatOccupant(0) &&
                                                       IsMissionPlayer(car_of->GetSeatOccupant(0)));
  if (!by_player) return;
  // Paid onto the score: the kill value for a person of class 4, 500 more
  // for one spawned as an extra.
  if (human_class != 4 && !body.spawned_extra) return;
  // With a kill value of 100, a person of class 4 brings 100 and a spawned extra 600.
  const int32_t value = mission->kill_value + (body.spawned_extra ? 500 : 0);
  mission->SetPlayerHudValue(mission->GetFreerideScore() + value);
}

void C_human::ShowHealthIndicator() {
  if (hud_indicator < 0) return;
  int32_t percent = params[1] > 0.0f ? static_cast<int32_t>(live[1] / params[1] * 100.0f) : 0;
  // The cast cuts off fractions, so 0.5 of 100 would show as 0; a living person shows at least 1.
  if (alive && percent < 1) percent = 1;
  g_hud.SetWingmanHealth(static_cast<uint32_t>(hud_indicator), percent);
}

// Turns the person so that one of four fall animations fits the hit's direction, then queues it.
// The caller settles health and the alive flag first, because died picks between lying still and
// the survivor's animation.
void C_human::KnockDown(const S_vector& from_dir, bool died) {
  S_vector facing = dir;
  S_vector flat(from_dir.x, 0.0f, from_dir.z);
  const float fa = facing.AngleTo(flat);
  int32_t first = 0;
  if (fa < kHitsQuarterPi) {
    facing = flat;
    first = died ? (RandomInt(2) ? 113 : 112) : 114;
  } else if (fa > 3.0f * kHitsQuarterPi) {
    facing = -flat;
    first = 106;
  } else if (HitsSideOf(facing, flat) > 0.0f) {
    // The new facing stands at a right angle to the hit, so the side fall runs exactly along it: a
    // hit along (1, 0, 0) gives a facing of (0, 0, 1).
    facing = S_vector(-flat.z, 0.0f, flat.x);
    first = 107;
  } else {
    facing = S_vector(flat.z, 0.0f, -flat.x);
    first = 108;
  }
  move.reaction[0] = S_anim_step{1, first, 0, 0, 0};
  // Falls 106 to 108 need a second animation, 109 or 110 for the dead and 111 for survivors; 112
  // to 114 are complete in one.
  if (first >= 106 && first <= 108) {
    const int32_t second = died ? (RandomInt(2) ? 110 : 109) : 111;
    move.reaction[1] = S_anim_step{1, second, 0, 0, 0};
    move.reaction[2] = S_anim_step{3, 0, 0, 0, 0};
  } else {
    move.reaction[1] = S_anim_step{3, 0, 0, 0, 0};
  }
  facing.Normalize();
  SetDir(facing);
  // The model is turned before UpdateMovement starts the fall, so its first pose already has the
  // new facing.
  if (frame) {
    frame->SetDir(facing, 0.0f);
    frame->Update();
  }
  move.move_state = kMoveReaction;
  move.reaction_index = 0;
  UpdateMovement(1);
  Say(died ? 92 + RandomInt(2) : 85 + RandomInt(7));
}

// Applies to riders without a seat on a truck; others are left alone. The person is first made a
// pedestrian again, in position, collision, camera and hunts, and then takes the damage and the
// fall.
void C_human::FallFromTruck(const S_vector& impact_dir, float damage) {
  C_truck* truck = AsTruck(car.vehicle);
  if (!truck || car.seat != -1) return;
  C_mission* mission = HumanMission();
  // Off the truck where the body is now.
  if (frame) {
    // Read from the frame because the truck has carried it along. The facing loses its y part so
    // the person stands upright after a tilted truck.
    const S_vector at = frame->GetWorldPos();
    const S_vector facing = frame->GetWorldDir();
    pos = at;
    dir = S_vector(facing.x, 0.0f, facing.z);
    PlaceInWorld(false);
  }
  // The local truck pointer stays valid for the calls below, which still need its rider list and
  // volumes.
  car.vehicle = car.pending_vehicle = nullptr;
  truck->RemoveRider(this);
  if (mission) {
    if (C_collision_world* world = HumanCollisionWorld())
      for (size_t i = body.volumes.size(); i-- > 0;)
        world->MoveObjectToGrid(body.volumes[i], truck->rider_volumes);
    frame_effect = frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr);
    if (IsMissionPlayer(this)) mission->GetCamera()->SetRideFrame(nullptr);
    // The hunts on the person learn that it is on foot again.
    mission->hunts.UpdateTargetSighting(this, nullptr, 0);
  }
  live[1] -= damage;
  const bool died = live[1] < kHitsDeadHealth;
  if (died) {
    StopSpeechOf(this);
    live[1] = 0.0f;
    alive = 0;
    DropHandItem();
    DropHeldProps();
  }
  KnockDown(impact_dir, died);
}

// The common end of the reaction branches: applies the animation state chosen there and reports
// the hit as taken.
bool C_human::FinishHit() {
  SetAnimState(0.0f, 1, 0);
  return true;
}

// The short form of Hit for a person in a car seat: no limbs, no knock-down, no drop of the hand
// item. Hit has done the clean-up already.
bool C_human::HitInCar(int32_t kind, const S_vector*, const S_vector*, const S_vector*,
                       float damage, C_actor* attacker, int32_t, Y3D_frame*) {
  float& health = live[1];
  // Other kinds cost a seated person no health, though the attacker is still told and the person
  // still cries out.
  if (kind == 0 || kind == 5) health -= damage;
  if (C_human* by = AsHuman(attacker); by && by->type == kActorEnemy)
    by->OnHitTarget(kind, damage, this);
  if (health < kHitsDeadHealth && alive) {
    health = 0.0f;
    alive = 0;
    C_car* seated_in = AsCar(car.vehicle);
    // Tells the car that nobody steers it any more; a dead passenger leaves the flag alone.
    if (seated_in && car.seat == 0 && !alt_update) seated_in->seating.driver_dead = 1;
    int32_t id;
    // Seat state 2 comes first and overrides the driver's and passengers' animations.
    if (car.seat_state == 2)
      id = seated_in && seated_in->IsSeatFlagClear(car.seat) ? 269 : 270;
    else if (car.seat == 0)
      id = 266;
    else
      id = weapon.weapon_kind == 2 || weapon.weapon_kind == 3 ? 268 : 267;
    anim.req_anim_state = id;
    SetAnimState(0.0f, 1, 1);
    move.move_state = kMoveCorpse;
    int32_t at_ms = 0, length_ms = 0;
    // Has to follow SetAnimState, so that the length is that of the death animation. Both timers
    // start from it.
    anim.anim_player.GetTime(&at_ms, &length_ms);
    car.seat_timer_ms = length_ms;
    body.corpse_timer = length_ms;
    PayForKill(attacker);
    ClampDropAmmo();
  }
  Say(85 + RandomInt(7));
  ShowHealthIndicator();
  return true;
}

// Turns a collision into damage by speed. Up to 3 it does no harm; above that, damage is (speed -
// 2.5) * 4.2, so a speed of 10 costs 31.5. The return value says whether the contact was handled.
bool C_human::OnContact(C_actor* other, const S_vector& point, const S_vector& v,
                        const S_vector& extra, float, int32_t) {
  if (!other) return false;
  float s = v.Length();
  switch (other->type) {
    case kActorCar: {
      if (car.vehicle) return false;
      if (s <= 3.0f) {
        // A slow car pushes the person aside, unless a motion is running that the push would
        // disturb.
        if (anim.anim_player.motion < 0) PushOutOfCar(other, point, v);
      } else {
        Hit(8, &v, &point, &extra, (s - 2.5f) * 4.2f, other, 0, nullptr);
      }
      if (s > 5.0f) PlayContactSound();
      // Whoever drove sees what the car did.
      C_mission* mission = HumanMission();
      C_car* by = AsCar(other);
      // Runs after Hit, so alive already shows whether this collision killed.
      if (!alive && mission && mission->GetPoliceManager()->IsActive() && by &&
          by->GetSeatOccupant(0))
        mission->GetPoliceManager()->CountWitness(by->GetSeatOccupant(0));
      return true;
    }
    case kActorRailway:
    case kActorAirplane:
    case kActorElevatedTrain: {
      if (s < 1e-8f)
        s = 0.0f;
      else if (std::fabs(s - 1.0f) < 1e-8f)
        s = 1.0f;
      if (s <= 3.0f) return false;
      // An elevated train asks for more than the health that is left, so the blow is fatal at any
      // speed above 3.
      const float damage = other->type == kActorElevatedTrain ? live[1] + 1.0f : (s - 2.5f) * 4.2f;
      Hit(2, &v, &point, &extra, damage, other, 0, nullptr);
      break;
    }
    default: return false;
  }
  if (s > 5.0f) PlayContactSound();
  return true;
}

void C_human::PlayContactSound() {
  C_mission* mission = HumanMission();
  if (mission && g_game && g_game->GetOptions().detail_level2 > 1)
    mission->PlaySoundId(pos + S_vector(0.0f, 1.0f, 0.0f), 184);
}

// Casts a ray from the car's centre towards the person against the car's own frame, and moves the
// person outward if it hits. Dodge follows in any case, even without a scene or a hit.
void C_human::PushOutOfCar(C_actor* car_actor, const S_vector& point, const S_vector& v) {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* car_frame = car_actor->GetFrame();
  if (scene && car_frame) {
    const S_vector from = car_frame->GetWorldPos();
    const S_vector to_person = pos - from;
    S_y3d_ray_hit ray;
    // The length test keeps a person exactly at the car's centre out, where there is no direction
    // to normalize.
    if (to_person.LengthSquared() > 1e-8f && scene->RayTest(from, to_person, car_frame, 0, &ray) &&
        ray.distance > 0.8f) {
      S_vector unit = to_person;
      unit.Normalize();
      const S_vector moved = pos + unit * (ray.distance - 0.8f);
      if ((moved - from).LengthSquared() > to_person.LengthSquared()) {
        pos = moved;
        // The ground height may differ at the new place, so y is corrected after the move and
        // before the frame is set.
        pos.y += GroundOffset(pos);
        if (frame) {
          SetFramePos(frame, pos);
          frame->Update();
        }
      }
    }
  }
  Dodge(&point.x, &v);
}

// Takes the body out of the systems that track a living person: effects, collision volumes,
// police, camera and car use. It sets dead but not alive, which the caller has settled.
void C_human::OnDeath() {
  move.velocity = move.last_velocity = S_vector(0, 0, 0);
  move.speed_blend = 0.0f;
  C_mission* mission = HumanMission();
  if (frame_effect) {
    if (mission && frame) mission->DetachFrameEffect(frame, 0);
    frame_effect = 0;
  }
  ResetLook();
  UnfileVolumes(true);
  anim.anim_player.StopOverlay(4.0f);
  if (mission) mission->GetPoliceManager()->RemoveSuspect(this);
  if (mission && IsMissionPlayer(this)) mission->GetCamera()->SetMode(6, true);
  if (mission && body.base_joint) mission->RemoveDetailVisual(body.base_joint);
  car.counted_car = nullptr;
  // The use count is given back before the pointer is cleared; with the pointer null, a second
  // call cannot give it back twice.
  if (C_car* used = AsCar(car.used_car)) used->GetVehicle().ChangeUseCount(false);
  car.used_car = nullptr;
  dead = 1;
}

// The body's centre and the step it takes along dir while the sweep runs.
uint8_t C_human::ObstacleReach(S_vector& lo, S_vector& hi) {
  if (car.vehicle) return kReachNone;
  const S_vector from = pos + S_vector(0.0f, 1.0f, 0.0f);
  const S_vector to = from + dir * 0.1f;
  lo = S_vector(std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z)) -
       S_vector(0.7f, 0.7f, 0.7f);
  hi = S_vector(std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z)) +
       S_vector(0.7f, 0.7f, 0.7f);
  const bool finite = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) &&
                      std::isfinite(hi.x) && std::isfinite(hi.y) && std::isfinite(hi.z);
  // Broken coordinates give no usable box, so the person is reported as reachable anywhere instead
  // of being missed.
  return finite ? kReachBox : kReachAnywhere;
}

// Sweeps a sphere of radius r from (sx, sy, sz) along (mx, my, mz) against the person's sphere of
// 0.7. Both move, so it solves for one point with the relative step w against the summed radius.
bool C_human::TestObstacle(C_actor*, float sx, float sy, float sz, float mx, float my, float mz,
                           float r, float* out_t, C_actor** out_hit) {
  if (car.vehicle) return false;
  const float reach = r + 0.7f;
  const S_vector centre = pos + S_vector(0.0f, 1.0f, 0.0f);
  const S_vector p(sx, sy, sz);
  const S_vector w = dir * 0.1f - S_vector(mx, my, mz);
  const S_vector c = centre - p;
  float t = 0.0f;
  // Spheres that overlap at the start skip the equation and report a hit at t = 0.
  if (c.LengthSquared() > reach * reach) {
    // |c + w t|^2 = reach^2, the earlier root.
    const float aa = w.LengthSquared();
    // Without relative motion the gap cannot close, and the division below would be by zero.
    if (aa <= 0.0f) return false;
    const float bb = 2.0f * c.Dot(w);
    const float cc = c.LengthSquared() - reach * reach;
    const float disc = bb * bb - 4.0f * aa * cc;
    if (disc < 0.0f) return false;
    // With r 0.3, the person 5 ahead facing away and a sweep step of 10, w is -9.9 and t is 4 /
    // 9.9, about 0.40. Values above 1 are not rejected here, so the caller has to compare t with
    // its own step.
    t = (-bb - std::sqrt(disc)) / (2.0f * aa);
  }
  // Written before the sign test, so out_t can hold a negative time when the result is false;
  // check the result first.
  if (out_t) *out_t = t;
  if (t < 0.0f) return false;
  if (out_hit) *out_hit = this;
  return true;
}
