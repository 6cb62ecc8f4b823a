// The dog's states: wandering, barking, sitting, the chase and the bite, the
// search for the player, being hurt and dying.
#include <algorithm>

#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/objects/dog.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_sound.h"

namespace {

C_mission* DogStateMission() { return g_game ? g_game->GetMission() : nullptr; }

const char* DogName(const C_actor* a) { return a->GetFrame() ? a->GetFrame()->GetName() : ""; }

}  // namespace

// Yields 0 to n - 1. An n below 1 gives 0 before the modulo, so it neither divides by zero nor
// draws from rand_seed.
int32_t C_dog::Random(int32_t n) { return n < 1 ? 0 : RandFrom(rand_seed) % n; }

// Enters a state and sets up what its first tick needs. A non-zero n discards new_state and draws
// a state number from 0 to n - 1 instead, so SetState(kDogRun, 4) may land on any state numbered 0
// to 3. Renumbering the states therefore changes what the dog does at random.
void C_dog::SetState(int32_t new_state, int32_t n) {
  if (n != 0) new_state = Random(n);
  state = new_state;
  switch (state) {
    case kDogRun:
    case kDogWalk:
      ChooseNextNode();
      requested_anim = state == kDogRun ? kDogAnimRun : kDogAnimWalk;
      play_once = motion = 0;
      break;
    case kDogBark:
      requested_anim = kDogAnimBark;
      play_once = 1;
      motion = 0;
      break;
    case kDogSitDown:
      requested_anim = kDogAnimSit;
      play_once = 1;
      motion = 0;
      break;
    case kDogReorient:
      // Set before the nested call, because a draw of run or walk makes ChooseNextNode start from
      // current_node.
      current_node = NearestNode();
      SetState(kDogRun, 2);
      break;
    case kDogChase:
      requested_anim = kDogAnimBreath;
      play_once = motion = 0;
      break;
    case kDogGoToLastSeen:
      // The position is copied out before target is dropped. Without a target, the goal of the
      // last plan stands.
      if (target) goal = target->GetPos();
      target = nullptr;
      requested_anim = kDogAnimBreath;
      play_once = motion = 0;
      // The result can be ignored here: when planning fails path is null, FollowPath returns 2 and
      // UpdateState reorients the dog.
      SetGoal(goal);
      break;
    case kDogStandUp:
      requested_anim = kDogAnimStand;
      play_once = 1;
      motion = 0;
      break;
    case kDogHurt:
      for (int32_t s : {1, 2, 4, 0}) StopSound(s);
      requested_anim = kDogAnimHit;
      play_once = motion = 0;
      break;
    case kDogDying: {
      requested_anim = kDogAnimDeath;
      play_once = motion = 1;
      for (int32_t s : {1, 2, 4, 0}) StopSound(s);
      const int32_t detail = g_game ? g_game->GetOptions().detail_level1 : 0;
      if (detail >= 2) {
        // Counted before the test, so the death that brings the count up to kDogMaxBloodDrops
        // spawns no drop.
        ++blood_drops;
        if (blood_drops < kDogMaxBloodDrops)
          if (C_mission* m = DogStateMission()) {
            const S_vector at = frame ? frame->GetWorldPos() : pos;
            m->drops.Spawn(at + S_vector(0.0f, 0.5f, 0.0f), S_vector(0.0f, -1.0f, 0.01f), 0.45f,
                           7, 1);
          }
        blood_drops = std::min(blood_drops, kDogMaxBloodDrops);
      }
      dbgPrintf("C_dog(%s): dies", DogName(this));
      break;
    }
    case kDogSeated:
      // A draw of 1 keeps the dog seated with the bark overlay. A draw of 0 swaps the state to
      // kDogScratching on the spot, without another SetState call.
      if (Random(2) == 1) {
        StopOverlay();
        // A failed load leaves the length at 0, so the next UpdateSeated ends the sitting at once.
        if (g_anim_cache.Get("Dbark3.Y3D", &overlay, nullptr, nullptr) < 0) overlay = nullptr;
        overlay_length = overlay ? overlay->GetLength() : 0;
        overlay_time = 0;
        overlay_on = 0;
        requested_anim = kDogAnimSitting;
        play_once = motion = 0;
      } else {
        state = kDogScratching;
        requested_anim = kDogAnimScratch;
        play_once = 1;
        motion = 0;
      }
      break;
    default: break;
  }
}

void C_dog::ForgetActor(const C_actor* actor) {
  // Clears the bare pointer before it can be used again. A chase that finds target null gives up
  // on its next tick.
  if (target == actor) target = nullptr;
  if (path) path->ForgetActor(actor);
}

void C_dog::GiveUp() {
  StopOverlay();
  target = nullptr;
  current_node = NearestNode();
  SetState(kDogRun, 4);
}

// Chooses between chasing the player, walking to where he was last seen and giving up. Returns
// false only after GiveUp. The timer restarts whatever the outcome, and a player who is dead or in
// a car is not considered.
bool C_dog::DecideAttack() {
  attack_timer = 0;
  attack_limit = kDogAttackMs;
  C_mission* m = DogStateMission();
  C_actor* player = m ? m->GetPlayer() : nullptr;
  C_human* h = AsHuman(player);
  if (h && !h->GetCar() && !h->IsDead()) {
    const S_vector eye = pos + dir * 0.5f + S_vector(0.0f, 0.55f, 0.0f);
    // The line of sight runs from the eye to the player's chest.
    const S_vector chest = player->GetPos() + S_vector(0.0f, kDogSightChest, 0.0f);
    const S_vector sight = chest - eye;
    const float d = sight.Length();
    // This close no line of sight is needed, but a route still is: if SetGoal fails, control falls
    // through to GiveUp.
    if (d < kDogChaseAtOnce) {
      target = player;
      if (SetGoal(player->GetPos())) {
        StopOverlay();
        SetState(kDogChase);
        dbgPrintf("C_dog(%s): chases %s", DogName(this), DogName(player));
        return true;
      }
    } else if (d < params.sight_range) {
      C_collision_world* w = CollWorld();
      S_coll_volume* own[2] = {&sphere_volume, &box_volume};
      // The dog's own volumes are left out of the test, or the line could stop on the dog itself.
      // The setting belongs to the shared collision world, so it is cleared straight after.
      if (w) w->SetIgnoredFrames(own, volumes_in ? 2u : 0u, nullptr);
      void* hit = CollTestLineGrid(w, &eye, &sight, nullptr, nullptr, 2, 0);
      if (w) w->SetIgnoredFrame(nullptr, nullptr);
      // Meeting the player himself is seeing him.
      const bool clear =
          !hit || (CollHitIsVolume(hit) && static_cast<S_coll_volume*>(hit)->owner == player);
      if (clear) {
        target = player;
        if (SetGoal(player->GetPos())) {
          StopOverlay();
          SetState(kDogChase);
          dbgPrintf("C_dog(%s): sees %s %.1f m away and chases him", DogName(this),
                    DogName(player), d);
          return true;
        }
      } else if (target) {
        // The view is blocked but a target is still held; SetState takes its position as the goal
        // before letting go of it.
        SetState(kDogGoToLastSeen);
        return true;
      }
    }
  }
  GiveUp();
  return false;
}

void C_dog::UpdateChase(int32_t dt_ms) {
  if (!target) {
    GiveUp();
    return;
  }
  const S_vector at = target->GetPos();
  // Plans anew only once the target is more than 0.3 from the planned goal. A target that shifted
  // by 0.2 keeps the present path, which saves a search on each tick.
  if ((at - goal).Length() > 0.3f && !SetGoal(at)) {
    target = nullptr;
    attack_timer = 0;
    attack_limit = kDogLostTargetMs;
    SetState(kDogReorient);
    return;
  }
  if ((at - pos).Length() < kDogBiteReach) {
    // The probe runs from 0.5 to 1.2 ahead of the dog at a height of 0.55, to find out whether
    // something stands between it and the bite.
    const S_vector from = pos + facing * 0.5f + S_vector(0.0f, 0.55f, 0.0f);
    const S_vector along = facing * 0.7f;
    C_collision_world* w = CollWorld();
    S_coll_volume* own[2] = {&sphere_volume, &box_volume};
    if (w) w->SetIgnoredFrames(own, volumes_in ? 2u : 0u, nullptr);
    void* hit = CollTestLineGrid(w, &from, &along, nullptr, nullptr, kCollNoObjects, 0);
    if (w) w->SetIgnoredFrame(nullptr, nullptr);
    if (!hit)
      state = kDogTurnToBite;
    else
      GiveUp();
    return;
  }
  int32_t r = FollowPath(dt_ms);
  // Reaching the end of the path during a chase means planning again to the target; if that fails
  // it is handled like a lost path.
  if (r == 1 && !SetGoal(at)) r = 2;
  if (r == 2) {
    target = nullptr;
    attack_timer = 0;
    attack_limit = kDogLostTargetMs;
    GiveUp();
  }
}

void C_dog::UpdateBite(int32_t dt_ms) {
  // Turns toward goal, the target's position at the last plan, and waits here tick after tick
  // until the dog faces it.
  if (!TurnToward(dt_ms, goal)) return;
  state = kDogBite;
  requested_anim = kDogAnimAttack;
  play_once = 1;
  ++bites;
  // Draws 1 and 2 bite and 0 misses, yet bites, the animation and the sound go ahead either way.
  if (Random(3) != 0 && target) {
    target->Hit(4, &facing, nullptr, nullptr, params.bite_damage, this, 0, nullptr);
    dbgPrintf("C_dog(%s): bites %s", DogName(this), DogName(target));
  }
  if (!SoundPlays(4)) {
    RebuildSound(4);
    StartSound(4);
  }
}

void C_dog::UpdateSeated(int32_t dt_ms) {
  if (!overlay_on && overlay) {
    anim.PlayOverlay(overlay, 0.9f, 4.0f, 0);
    overlay_on = 1;
  }
  // A negative dt_ms counts as 0; cast to unsigned it would become huge and end the sitting at
  // once.
  overlay_time += static_cast<uint32_t>(std::max(dt_ms, 0));
  if (overlay_time >= overlay_length) {
    StopOverlay();
    SetState(kDogStandUp);
  }
}

void C_dog::UpdateState(int32_t dt_ms) {
  switch (state) {
    case kDogRun:
    case kDogWalk: {
      const int32_t r = FollowPath(dt_ms);
      if (r == 1) SetState(kDogRun, 4);
      else if (r == 2) SetState(kDogReorient);
      break;
    }
    case kDogBark:
      if (AnimAtEnd()) SetState(kDogRun, 2);
      break;
    case kDogSitDown:
      if (AnimAtEnd()) SetState(kDogSeated);
      break;
    case kDogChase: UpdateChase(dt_ms); break;
    case kDogBite:
      if (AnimAtEnd()) {
        if (Y3D_frame* s = sounds[4]; s && s->GetType() == Y3DFRAME_SOUND &&
                                      !static_cast<Y3D_sound*>(s)->IsPlaying())
          static_cast<Y3D_sound*>(s)->Play(0, 1);
        // A null target also leads to kDogChase, where UpdateChase gives up.
        SetState(target && target->IsDead() ? kDogSitDown : kDogChase);
      }
      break;
    case kDogTurnToBite: UpdateBite(dt_ms); break;
    case kDogGoToLastSeen: {
      const int32_t r = FollowPath(dt_ms);
      // target was cleared on entering this state, so a blocked view now ends in GiveUp and not in
      // another search.
      if (r == 1) DecideAttack();
      else if (r == 2) SetState(kDogReorient);
      break;
    }
    case kDogInitial: SetState(kDogRun, 2); break;
    case kDogStandUp:
      if (AnimAtEnd()) SetState(kDogRun, 2);
      break;
    case kDogHurt:
      if (AnimAtEnd()) DecideAttack();
      break;
    case kDogDying:
      // The mode test lets OnDeath run once, since SetMode then holds the dog.
      if (mode != kModeHeld && AnimAtEnd(true)) {
        OnDeath();
        SetMode(kModeHeld);
      }
      break;
    case kDogSeated: UpdateSeated(dt_ms); break;
    case kDogScratching:
      if (AnimAtEnd()) SetState(kDogStandUp);
      break;
    default: break;
  }
}

void C_dog::Update(int32_t dt_ms) {
  UpdateState(dt_ms);
  if (path && state != kDogDying) {
    // Checks the path from the position UpdateState has just left the dog at. A dying dog is
    // excluded, because GiveUp would bring it back to a living state.
    const int32_t r = path->Follow(pos, false, &follower);
    if (r == 2) path->NextCorner();
    else if (r == 3) GiveUp();
  }
  ApplyAnim(0.0f);
  // The first tick only applies the requested animation; time starts to advance it from the
  // second.
  if (updated_once) {
    if (anim.IsBusy()) anim.Update(dt_ms);
    if (frame) frame->Tick(dt_ms);
  }
  updated_once = 1;
}
