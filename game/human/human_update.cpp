// A person's per-frame update: Update runs the weapon's action list and a
// few timers; UpdateLate runs everything else in its fixed order.
#include <cmath>

#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/input_mode.h"
#include "game/human/motion_cache.h"
#include "game/navigation/collision_world.h"
#include "game/presentation/game_camera.h"
#include "platform/prefetch.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

namespace {

// The end kind of weapon action lists.
constexpr int32_t kUpdateActionEnd = 3;
// The overlay id of the looping shotgun reload.
constexpr int16_t kUpdateLoopedReload = 12;

// The model's sector follows its hips.
void UpdateSector(C_human& h) {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene && h.frame && h.body.base_joint)
    scene->SetFrameSector(h.frame, h.body.base_joint->GetWorldPos());
}

// Lays the named animation over the person (the model keeps its own reference).
void UpdatePlayOverlay(C_human& h, const char* file, float weight, float rate, uint32_t once) {
  Y3D_anim_set* set = nullptr;
  g_anim_cache.Get(file, &set, nullptr, nullptr);
  if (!set) return;
  h.anim.anim_player.PlayOverlay(set, weight, rate, once);
  set->Release();
}

// The guard pose of a weapon kind held ready without firing; null for none.
const char* UpdateGuardFile(int32_t weapon_kind) {
  switch (weapon_kind) {
    case 0:
    case 5: return "boj HPT box kryt.y3d";
    case 6: return "boj HPT nuz kryt.y3d";
    case 7: return "boj HPT basb kryt.y3d";
    default: return nullptr;
  }
}

}  // namespace

void C_human::Update(int32_t dt_ms) {
  // 1. Frozen: the late update counts down.
  if (move.frozen_ms > 0) return;
  // 2. A seat action waits for its time.
  if (car.pending_seat_action > 99) {
    car.pending_seat_ms -= dt_ms;
    if (car.pending_seat_ms <= 0) RunPendingSeatAction();
  }
  const S_weapon_action* actions = weapon.weapon_actions;
  auto current_kind = [&]() {
    return actions ? actions[weapon.weapon_action_index].kind : kUpdateActionEnd;
  };
  // 3. The looping reload stops with the list.
  if (!weapon.auto_reload && anim.anim_player.overlay_item == kUpdateLoopedReload &&
      current_kind() == kUpdateActionEnd)
    anim.anim_player.StopOverlay(4.0f);
  // 4. A timed use action that something else ended.
  if (move.use_object && move.move_state != kMoveUseAction) {
    g_input_mode &= ~0x1000u;
    if (C_mission* m = HumanMission()) {
      m->HoldSound(move.voice_sound, false, 0.001f);
      m->GetPoliceManager()->SetSuspectArmed(this, false, false);
      m->GetCamera()->SetLookFlag(false, false);
    }
    move.use_object = nullptr;
    move.timed_move_ms = -1;
    if (weapon.weapon_model) weapon.weapon_model->SetOn(true);
    if (weapon.weapon_model2) weapon.weapon_model2->SetOn(true);
  }
  // 5. The hit ratio over a five-second window.
  if (weapon.ratio_timer_ms >= 0) {
    weapon.ratio_timer_ms -= dt_ms;
    weapon.hit_ratio = weapon.hits_scored / weapon.shots_fired;
    if (weapon.ratio_timer_ms < 0) {
      weapon.ratio_timer_ms = 5000;
      weapon.shots_fired = weapon.shots_fired - weapon.shots_window + 1.0f;
      weapon.shots_window = weapon.shots_fired;
      weapon.hits_scored = weapon.hits_scored - weapon.hits_window + 1.0f;
      weapon.hits_window = weapon.hits_scored;
    }
  }
  // 6 to 8. The weapon's action list, the end of a reload, continuous fire.
  RunWeaponActions(dt_ms);
  // 9. The swing of a blow meets what it strikes.
  if (weapon.melee_active) MeleeHitTest(dt_ms);
}

void C_human::PrefetchTick() const {
  // The list first: its lines are the ones a walk would reach last.
  if (!prefetch_list.Empty()) {
    prefetch_list.Ask();
    PrefetchTickFields();
    return;
  }
  PrefetchObject(this);
  PrefetchFrameTree(frame);
  for (const S_coll_volume* v : body.volumes) PrefetchObject(v);
}

void C_human::PrefetchTickList() const {
  prefetch_list.AskEntries();
  PrefetchObject(&trail.newest);
}

void C_human::PrefetchTickFields() const {
  // A tick on foot reads about half of the person's lines; the rest (the
  // list's unused entries, the inventory's slots, the trail's older samples,
  // the limbs, the corpse's use areas) waits for a tick that needs it
  // instead of crowding the caches at every tick.
  const auto span = [](const void* from, const void* to) {
    PrefetchBytes(from, static_cast<size_t>(static_cast<const char*>(to) -
                                            static_cast<const char*>(from)));
  };
  span(this, &prefetch_list.entries);
  span(&human_flags, &inventory.belt);
  span(&human_class, &trail);
  // The newest sample, which the trail reads at every tick (its index came
  // in with the list).
  if (trail.newest >= 0) PrefetchObject(&trail.samples[trail.newest % kTrailSamples]);
  span(&trail.newest, &body.limbs);
  span(&body.volumes, &body.corpse_areas);
  span(&body.spawned_extra, reinterpret_cast<const char*>(this) + sizeof(C_human));
}

void C_human::GatherPrefetchList() {
  if (!prefetch_list.Gather(frame)) return;
  bool fits = true;
  for (const S_coll_volume* v : body.volumes)
    if (v) fits = prefetch_list.AddBytes(v, sizeof(S_coll_volume)) && fits;
  // A volume left out would be asked for by nobody: walk instead.
  if (!fits) {
    prefetch_list.Clear();
    return;
  }
  const auto add_list = [this](const auto& v) {
    prefetch_list.AddBytes(v.data(), v.size() * sizeof(v[0]));
  };
  add_list(body.volumes);
  if (const Y3D_model* m = anim.anim_player.model) m->GatherTickLines(prefetch_list);
  add_list(body.ignore_list);
  add_list(body.extra_ignores);
  add_list(tracker.entries);
}

void C_human::UpdateLate(int32_t dt_ms) {
  if (prefetch_list.Due()) GatherPrefetchList();
  // 1. Frozen.
  if (move.frozen_ms > 0) {
    move.frozen_ms -= dt_ms;
    return;
  }
  // 2.
  if (weapon.melee_overlay_ms >= 0) weapon.melee_overlay_ms -= dt_ms;
  // 3. The recorder drives the person.
  if (rec_flags & (kRecReplaying | kRecReplayRequested)) {
    Update(dt_ms);
    UpdateSector(*this);
    if (weapon.weapon_kind >= 1 && weapon.weapon_kind <= 3 && weapon.fire_held) Fire();
    return;
  }
  // 4. A carried corpse follows its carrier.
  if (carry.carried_corpse) {
    if (C_human* corpse = AsHuman(carry.carried_corpse)) corpse->AdvanceCarried(dt_ms);
    if (!carry.carried_body) {
      carry.carry_release_ms -= dt_ms;
      if (carry.carry_release_ms <= 0) carry.carried_corpse = nullptr;
    }
  }
  // 5. Bookkeeping for the AI.
  trail.Add(this);
  tracker.Update();
  // 6. The walking speed ramps up over 250 ms and fades when stopped.
  if (move.move_state != kMoveJump) {
    if (!car.vehicle && !car.pending_vehicle) {
      if (move.velocity.LengthSquared() < 1e-16f) {
        if (move.speed_blend > 0.0f) {
          move.speed_blend = std::fmax(move.speed_blend - static_cast<float>(dt_ms) * 0.004f, 0.0f);
          move.move_state = kMoveWalking;
        }
      } else {
        move.last_velocity = move.velocity;
        move.speed_blend = std::fmin(move.speed_blend + static_cast<float>(dt_ms) * 0.004f, 1.0f);
        move.velocity *= move.speed_blend;
      }
    } else {
      C_actor* v = car.vehicle ? car.vehicle : car.pending_vehicle;
      if (v->GetType() == kActorCar && car.seat != -1) {
        move.speed_blend = 0.0f;
        move.velocity = S_vector(0.0f, 0.0f, 0.0f);
      }
    }
  }
  // 7. Turning.
  if (std::fabs(move.turn_rate) > 1e-8f)
    RotateY(dir, static_cast<float>(dt_ms) * move.turn_rate * 0.001f);
  // 8. The movement step.
  UpdateMovement(dt_ms);
  // 9. The moving parts of the weapon.
  if (weapon.part_anim) UpdateWeaponPart(static_cast<uint32_t>(dt_ms));
  // 10. The pump action plays once its time is up.
  if (weapon.pump_ms > 0) {
    weapon.pump_ms -= dt_ms;
    if (weapon.pump_ms <= 0) UpdatePlayOverlay(*this, "gun08 stoj Pump.y3d", 1.0f, 4.0f, 1);
  }
  // 11. The requested animation state.
  if (!(rec_flags & kRecReplaying)) SetAnimState(0.0f, 1, 0);
  // 12. The end of a one-shot animation.
  if (anim.anim_player.IsBusy() && anim.anim_player.Update(dt_ms) == 1) {
    const S_anim_step& step =
        move.reaction[move.reaction_index >= 0 && move.reaction_index < 5 ? move.reaction_index
                                                                          : 0];
    if (step.kind == 3) {
      if (!alive) {
        move.move_state = kMoveCorpse;
        anim.anim_state = anim.req_anim_state = 0;
      } else {
        if ((anim.anim_state & 0x1FF) != 104 && (anim.req_anim_state & 0x1FF) != 105)
          move.airborne = 1;
        if (car.transfer == 0) {
          // Thrown out of a car (306..315): no longer a suspect with a weapon.
          const int32_t state = anim.anim_state & 0x1FF;
          if (state >= 306 && state <= 315)
            if (C_mission* m = HumanMission())
              m->GetPoliceManager()->SetSuspectArmed(this, false, false);
          move.move_state = kMoveStanding;
          anim.anim_state = 0;
          anim.req_anim_state = 1;
          SetAnimState(0.0f, 1, 0);
        } else {
          FinishTransfer();
        }
      }
    } else {
      move.move_state = kMoveReaction;
    }
  }
  if (!anim.anim_player.IsBusy() && move.move_state == kMoveRootMotion)
    move.move_state = kMoveStanding;
  // A car transition without an animation to wait for completes at once.
  if (!anim.anim_player.IsBusy() && alive &&
      (car.transfer == 1 || car.transfer == 2 || car.transfer == 5 || car.transfer == 6))
    FinishTransfer();
  // 13. The model's own time.
  if (!(rec_flags & kRecRegistered) && frame &&
      !(IsSeated() && !anim.anim_player.IsBusy() && car.seat_timer_ms < 0))
    frame->Tick(dt_ms);
  UpdateSeatPose(dt_ms);
  // 14. Seated with a full-body animation: only the facing.
  if (car.seat != -1 && move.move_state == kMoveRootMotion) {
    if (frame) {
      S_vector flat(dir.x, 0.0f, dir.z);
      flat.Normalize();
      frame->SetDir(flat, 0.0f);
      frame->Update();
    }
    return;
  }
  // 15. On foot or riding without a seat.
  if (body.bleed_drops > 0) {
    body.bleed_ms -= dt_ms;
    if (body.bleed_ms <= 0) {
      --body.bleed_drops;
      body.bleed_ms = 500 + RandomInt(2000);
      C_mission* mission = HumanMission();
      if (mission && frame && g_game->GetOptions().detail_level3 >= 2)
        mission->drops.Spawn(frame->GetWorldPos() + S_vector(0.0f, 0.5f, 0.0f),
                             S_vector(0.0f, -1.0f, 0.01f), 0.5f, 0, 0);
    }
  }
  if (Y3D_frame* target = look.look_target_frame.Get())
    LookAt(target->GetWorldPos() + S_vector(0.0f, 1.7f, 0.0f));
  if (look.look_moving) UpdateLook(dt_ms);
  // Root motion is checked against the world.
  if (anim.root_moved == 1) {
    S_vector result;
    const S_vector motion = pos - anim.root_start;
    const S_vector start = anim.root_start;
    const void* hit =
        car.vehicle ? TestBodyOnVehicle(start, motion, &result) : TestBody(start, motion, &result);
    if (hit) {
      const S_vector correction = result - pos;
      pos = result;
      anim.anim_player.extra_offset += correction;
    }
    anim.root_start = pos;
    if (anim.anim_player.motion < 0 && anim.anim_player.prev_motion < 0) {
      anim.root_moved = 0;
      move.fall_speed = 0.01f;
    }
  }
  // Bare hands and melee weapons held ready show their guard.
  if (const char* guard = UpdateGuardFile(weapon.weapon_kind);
      guard && !IsSeated() && weapon.weapon_ready && !anim.anim_player.overlay_on &&
      move.move_state != kMoveTimed && !weapon.fire_held) {
    UpdatePlayOverlay(*this, guard, 0.8f, 4.0f, 0);
    weapon.guard_overlay = 1;
  }
  if (weapon.weapon_kind >= 1 && weapon.weapon_kind <= 3 && weapon.fire_held) Fire();
  // Placement of the model.
  if (frame && !body.corpse_settling) {
    S_vector flat(dir.x, 0.0f, dir.z);
    if (flat.LengthSquared() < 1e-16f)
      flat = std::fabs(dir.x) >= std::fabs(dir.z) ? S_vector(dir.x < 0 ? -1.0f : 1.0f, 0, 0)
                                                  : S_vector(0, 0, dir.z < 0 ? -1.0f : 1.0f);
    flat.Normalize();
    SetFramePos(frame, pos);
    frame->SetDir(flat, 0.0f);
    frame->Update();
  } else if (frame && (anim.anim_state & 0x1FF) >= 147 && (anim.anim_state & 0x1FF) <= 162) {
    // A settling body that crawls still follows its position, and its track's
    // facing when the track carries one.
    SetFramePos(frame, pos);
    const S_motion* crawl = GetMotion(anim.anim_player.CurrentMotion());
    if (crawl && crawl->track.has_directions && dir.LengthSquared() > 1e-16f)
      frame->SetDir(dir, 0.0f);
    frame->Update();
  }
  UpdateSector(*this);
  if (alive) {
    if (anim.idle_timer_ms > 0 && !look.look_target_frame.Get()) {
      anim.idle_timer_ms -= dt_ms;
      if (anim.idle_timer_ms < 0 && anim.idle_enabled) {
        anim.req_anim_state = 2 + RandomInt(3);
        SetAnimState(0.0f, 1, 0);
      }
    }
    if (anim.anim_remaining_ms >= 0) anim.anim_remaining_ms -= dt_ms;
  }
  UpdateVolumes();
  // The corpse settles onto uneven ground; a crawling body keeps stepping.
  if (!alive) {
    const int32_t state = anim.anim_state & 0x1FF;
    const bool crawling = state >= 147 && state <= 162;
    if (crawling || (move.move_state != kMoveRootMotion && body.corpse_settling))
      StepCorpseSettle(dt_ms);
    else if (move.move_state != kMoveRootMotion)
      StartCorpseSettle();
  }
}
