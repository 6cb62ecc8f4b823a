// The person as a whole: construction, binding to its model, mission start
// and end, activity modes, collision volumes and the references it lets go.
// Each area's operations are in human_<area>.cpp.
#include "game/human/human.h"

#include <cmath>
#include <cstring>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/framework/profile.h"
#include "game/human/human_world.h"
#include "game/navigation/collision_world.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "platform/debug_print.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

// Tuning defaults of a person.
constexpr float kHumanDefaultParams[16] = {0.7f, 100.0f, 20.0f, 20.0f, 20.0f, 20.0f, 0.7f,  1.0f,
                                           0.6f, 0.8f,   0.7f,  1.0f,  1.0f,  0.8f,  80.0f, 0.5f};
// The joints the look code turns.
constexpr const char* kHumanLookJoints[3] = {"back1", "back2", "neck"};
// A person's volumes sit this far above (volume 0) or below (volume 1) their frames.
constexpr float kHumanVolumeLift[2] = {0.8f, -0.3f};

// The index is the position in body.volumes, so it relies on CreateVolumes pushing the body volume
// first and the base volume second. Further volumes get no lift.
float HumanVolumeLift(size_t index) { return index < 2 ? kHumanVolumeLift[index] : 0.0f; }

// The type test guards the cast, and null passes through as null, so callers test the result
// alone.
Y3D_model* HumanModelOf(Y3D_frame* frame) {
  return frame && frame->GetType() == Y3DFRAME_MODEL ? static_cast<Y3D_model*>(frame) : nullptr;
}

// The animation note callback of the model's "notify" part: the person is
// the first actor up the part's owner chain.
int32_t HumanNoteCallback(Y3D_frame* frame, uint32_t, uintptr_t value) {
  // The note may come from a part deep in the model, so the search climbs from the part itself
  // through its parents. A frame with no person above it is ignored.
  for (Y3D_frame* f = frame; f; f = f->GetParent()) {
    if (C_human* human = AsHuman(GetFrameActor(f))) {
      human->OnAnimNote(static_cast<uint32_t>(value));
      return 0;
    }
  }
  return 0;
}

// A sound emitter of the person, hidden, linked to the model at an offset.
Y3D_frame* MakeHumanEmitter(Y3D_frame* model, const S_vector& at) {
  // The caller owns the returned reference and gives it up through ReleaseHumanFrame. Null means
  // the frame could not be made, and users of the emitters test for that.
  Y3D_frame* sound = Y3DNewFrame(Y3DFRAME_SOUND);
  if (!sound) return nullptr;
  sound->SetOn(false);
  SetFramePos(sound, at);
  sound->LinkTo(model, 0);
  sound->Update();
  return sound;
}

// The pointer is taken by reference and nulled, so a second call does nothing. GameDone and the
// destructor rely on this, since both go over the same fields.
void ReleaseHumanFrame(Y3D_frame*& frame, bool unlink) {
  if (!frame) return;
  if (unlink) frame->LinkTo(nullptr, 0);
  frame->Release();
  frame = nullptr;
}

// A model part's name without the model's prefix.
const char* HumanPartNameOf(const Y3D_frame* part) {
  // The cut is at the first dot: "man.r_hand" gives "r_hand", and a name without a dot comes back
  // whole. The result points into the part's own name and must not outlive it.
  const char* name = part->GetName();
  const char* dot = std::strchr(name, '.');
  return dot ? dot + 1 : name;
}

// Null while there is no mission. The world is a member of the mission, so the pointer must not be
// kept beyond it.
C_collision_world* HumanCollWorld() {
  C_mission* m = HumanMission();
  return m ? &m->collision_world : nullptr;
}

}  // namespace

C_human::C_human() {
  type = kActorHuman;
  subtype = 2;
  inventory.Clear();
  // params holds the person's settings and live the working copy; ResetStateWords copies params
  // over live again.
  for (int i = 0; i < 16; ++i) params[i] = live[i] = kHumanDefaultParams[i];
  speech.voice = 12;
}

C_human::~C_human() {
  // The animation is stopped while the frame is still held, before the release at the end of this
  // destructor.
  if (Y3D_model* m = HumanModelOf(frame)) m->StopAnimation(0);
  // What GameInit made and no GameDone undid (the person went away mid-mission).
  for (Y3D_frame** f :
       {&sounds.step_sound, &sounds.fire_sound, &sounds.reload_sound, &sounds.pump_sound,
        &sounds.speech_sound, &weapon.weapon_model, &weapon.weapon_model2, &weapon.hand_dummy_l,
        &weapon.hand_dummy_r, &weapon.clip_in_hand})
    ReleaseHumanFrame(*f, true);
  for (Y3D_animation*& a : look.joint_anims) {
    if (a) a->Release();
    a = nullptr;
  }
  // This may run after the vehicle is gone, which is why DestroyVolumes checks IsLiveActor before
  // it looks into the vehicle's rider list.
  DestroyVolumes();
  tracker.FreeList();
  // holds_frame marks the one extra reference taken by GameInit. After a GameDone it is 0, and the
  // reference is not given back twice.
  if (frame && model.holds_frame) frame->Release();
  model.holds_frame = 0;
}

bool C_human::SetFrame(Y3D_frame* new_frame) {
  // A frame that is not a model is refused before anything changes, so the person keeps the frame
  // it had.
  if (!new_frame || new_frame->GetType() != Y3DFRAME_MODEL) return false;
  prefetch_list.Restart();  // the next late step takes the new model's
  if (!C_actor::SetFrame(new_frame)) return false;
  human_class = 0;
  // These are borrowed pointers into the new model, looked up again for each model; either may be
  // null.
  body.target_e = new_frame->FindChildFrame("targetE", Y3DMASK_DUMMY);
  body.target_n = new_frame->FindChildFrame("targetN", Y3DMASK_DUMMY);
  if (body.target_e) body.target_e->SetOn(false);
  if (body.target_n) body.target_n->SetOn(false);
  body.base_joint = new_frame->FindChildFrame("base", Y3DMASK_ANY);
  return true;
}

// live is not copied: the new params take effect in it at the next ResetStateWords.
void C_human::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  if (const C_human* h = AsHuman(other)) {
    for (int i = 0; i < 16; ++i) params[i] = h->params[i];
    human_class = h->human_class;
  }
}

void C_human::GetVelocity(S_vector* out) {
  if (out) *out = move.velocity;
}

// The argument is ignored: whatever the signal, the five emitters play. The type is checked
// because the fields are plain frame pointers.
void C_human::Signal(int32_t) {
  for (Y3D_frame* f : {sounds.step_sound, sounds.fire_sound, sounds.reload_sound, sounds.pump_sound,
                       sounds.speech_sound})
    if (f && f->GetType() == Y3DFRAME_SOUND) static_cast<Y3D_sound*>(f)->Play(0, 1);
}

void C_human::GameInit() {
  // 1. The base part.
  model.first_model.clear();
  C_actor::GameInit();
  C_mission* mission = HumanMission();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;

  // 2. The person holds its model; the scene no longer lists it. Where the
  // scene let go of the placement too, the model goes back where it hung.
  body.base_joint = frame ? frame->FindChildFrame("base", Y3DMASK_ANY) : nullptr;
  body.limbs.Build(frame);
  if (frame) {
    // The flag keeps the count right when GameInit runs again without a GameDone between: one
    // AddRef here, one Release there.
    if (!model.holds_frame) frame->AddRef();
    model.holds_frame = 1;
    // The parent is read before RemoveFrame, because the removal may unlink the frame and the old
    // place would then be unknown.
    Y3D_frame* parent = frame->GetParent();
    if (scene) scene->RemoveFrame(frame);
    if (parent && !frame->GetParent()) frame->LinkTo(parent, 0);
    ResetVisualsA(frame);
    ResetVisualsB(frame);
  }

  // 3. The state words.
  ResetStateWords();

  // 4. The joint animations of the look code.
  Y3D_model* model_frame = HumanModelOf(frame);
  for (int i = 0; i < 3; ++i) {
    // A joint animation left from an earlier start is released before its pointer is overwritten.
    // The person keeps its own reference until GameDone or the destructor.
    if (look.joint_anims[i]) look.joint_anims[i]->Release();
    look.joint_anims[i] = new Y3D_animation();
    if (model_frame) model_frame->SetJointAnim(kHumanLookJoints[i], look.joint_anims[i]);
  }

  // 5. Look and reaction sequence.
  look.look_moving = 0;
  look.look_back1 = look.look_back2 = look.look_neck = S_vector(0.0f, 0.0f, 1.0f);
  look.look_target_frame = nullptr;
  look.look_flags = 0;
  move.reaction_index = 0;
  move.reaction[0].kind = 3;

  // 6. The collision volumes.
  CreateVolumes();

  // 7. The sound emitters.
  if (frame) {
    const bool is_player = mission && mission->GetPlayer() == this;
    sounds.step_sound = MakeHumanEmitter(frame, S_vector(0.0f, is_player ? 1.5f : 0.1f, 0.0f));
    sounds.fire_sound = MakeHumanEmitter(frame, S_vector(0.0f, 1.0f, 0.0f));
    if (sounds.fire_sound) static_cast<Y3D_sound*>(sounds.fire_sound)->sound_flags = 96;
    sounds.reload_sound = MakeHumanEmitter(frame, S_vector(0.0f, 1.0f, 0.0f));
    sounds.pump_sound = MakeHumanEmitter(frame, S_vector(0.0f, 1.0f, 0.0f));
    sounds.speech_sound = MakeHumanEmitter(frame, S_vector(0.0f, 1.7f, 0.0f));
    if (sounds.speech_sound) {
      Y3D_sound* s = static_cast<Y3D_sound*>(sounds.speech_sound);
      const S_profile_options& o = g_profile.Options();
      s->SetSoundType(1);
      s->SetRange(7.0f, 15.0f, 1.0f, 0.0f);
      // Speech is scaled relative to the general sound volume, with a floor of 0.05. With both
      // options at 0.5 this gives 0.05 + 0.475 / 0.51, about 0.98. The added 0.01 keeps the
      // division defined at sound volume 0.
      s->SetVolume(0.05f + 0.95f * o.speech_volume / (o.sound_volume + 0.01f));
      s->SetLoop(Y3D_arg(0u));
    }
  }

  // 8. The limbs of the hit test; 9. the note callback.
  body.limbs.Build(frame);
  if (frame)
    if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
      notify->SetCallback(HumanNoteCallback, 0x200);

  // 10, 11. Replacements and weapon words.
  anim.anim_overrides.clear();
  weapon.weapon_ready = weapon.throw_charging = weapon.fire_held = 0;
  move.crouched = 0;
  weapon.melee_combo = 0;
  weapon.weapon_kind = 0;
  move.ground_material = 0;
  weapon.weapon_blend = 0.5f;

  // 12. The shadow.
  AttachShadow();

  // 13, 14. Weapon models and the hand joints.
  if (frame) {
    for (Y3D_frame** w : {&weapon.weapon_model, &weapon.weapon_model2}) {
      // A weapon model from an earlier start is unlinked and released first, as the new frame
      // overwrites its pointer.
      ReleaseHumanFrame(*w, true);
      *w = Y3DNewFrame(Y3DFRAME_MODEL);
      if (*w) (*w)->SetName("weapon");
    }
    // The model's own gun joint is preferred and the hand is the fallback. If both are missing the
    // joint stays null, and the loop below makes no dummy for that hand.
    weapon.gun_joint_r = frame->FindChildFrame("gun1", Y3DMASK_ANY);
    if (!weapon.gun_joint_r) weapon.gun_joint_r = frame->FindChildFrame("r_hand", Y3DMASK_ANY);
    weapon.gun_joint_l = frame->FindChildFrame("gun2", Y3DMASK_ANY);
    if (!weapon.gun_joint_l) weapon.gun_joint_l = frame->FindChildFrame("l_hand", Y3DMASK_ANY);
    for (auto [joint, dummy] : {std::pair{weapon.gun_joint_l, &weapon.hand_dummy_l},
                                std::pair{weapon.gun_joint_r, &weapon.hand_dummy_r}}) {
      // Releasing comes before the joint test, so a hand without a joint ends with a null dummy
      // rather than an old one.
      ReleaseHumanFrame(*dummy, true);
      if (!joint) continue;
      *dummy = Y3DNewFrame(Y3DFRAME_JOINT);
      if (!*dummy) continue;
      SetFramePos(*dummy, S_vector(0.0f, 0.0f, 0.0f));
      (*dummy)->LinkTo(joint, 0);
      (*dummy)->Update();
    }
  }

  // 15. The weapon actions and the inventory.
  ResetWeaponsAndInventory();

  // 16. Onto the ground found within 5 m below 1 m above the feet.
  PlaceOnGround();

  // 17. The base joint's light level.
  if (mission && body.base_joint)
    mission->AddDetailVisual(this, body.base_joint, 0, S_vector(0.0f, 1.0f, 0.0f));

  // 18. Tracker, trail and the replay words.
  tracker.Bind(this);
  trail.Clear();
  record.replay_toggle = 1;
  record.replay_active = 0;
  record.replay_blend = 1.0f;
  record.replay_counter = 0;
  record.blend_running = 0;
  if (frame)
    dbgPrintf("C_human::GameInit(%s): %zu volumes, hands %s and %s, ground material %d at %.2f",
              frame->GetName(), body.volumes.size(),
              weapon.gun_joint_r ? HumanPartNameOf(weapon.gun_joint_r) : "none",
              weapon.gun_joint_l ? HumanPartNameOf(weapon.gun_joint_l) : "none",
              move.ground_material, static_cast<double>(pos.y));
}

// GameInit's steps that Reactivate runs again.
void C_human::ResetStateWords() {
  car.vehicle = car.pending_vehicle = nullptr;
  move.move_state = kMoveStanding;
  car.transfer = 0;
  anim.anim_player.BindActor(this);
  anim.req_anim_state = 1;
  // Changes made to live during play are lost here; a lasting change has to go into params.
  for (int i = 0; i < 16; ++i) live[i] = params[i];
  anim.anim_state = 0;
  anim.pose_mode = kPoseNormal;
  move.velocity = S_vector(0.0f, 0.0f, 0.0f);
  move.turn_rate = move.fall_speed = move.speed_blend = 0.0f;
  // For the millisecond fields set to -1 here, 0 is not the resting value. ForgetActor likewise
  // puts carry_release_ms back to -1 once no corpse is carried.
  anim.idle_timer_ms = anim.anim_remaining_ms = -1;
  body.death_variant = -1;
  hud_indicator = -1;
  speech.speech_priority = -1;
  carry.carry_release_ms = -1;
  move.frozen_ms = -1;
  weapon.pump_ms = -1;
  car.pending_seat_ms = -1;
  weapon.melee_overlay_ms = -1;
  body.corpse_timer = 500;
  weapon.guard_overlay = weapon.melee_active = weapon.sniper_view = 0;
  weapon.last_shot_ms = 0;
  weapon.fire_target = nullptr;
  anim.root_moved = 0;
  body.bleed_drops = 0;
  anim.footprints_left = 0;
  pedestrian_link = nullptr;
  carry.carried_box = carry.carried_body = nullptr;
  carry.carried_corpse = nullptr;
  human_flags = 0;
  move.sample_ms = 0;
  anim.last_step_ms = 0;
  move.contact_element = nullptr;
  anim.no_hit_anim = 0;
  weapon.fire_behind = weapon.reload_running = weapon.reloading = weapon.auto_reload = 0;
  body.last_hit_tick = 0;
  body.last_hit_frame = 0;
  anim.idle_enabled = 0;
  body.volumes_partial = body.corpse_blood = body.corpse_settling = 0;
  move.use_object = nullptr;
  weapon.part_anim = 0;
  weapon.clip_in_hand = nullptr;
  body.last_attacker = nullptr;
  move.deadly_ground = weapon.putting_away = 0;
  car.no_fuel_car = nullptr;
  car.pending_seat_action = 0;
  car.speed_limited = body.spawned_extra = body.disposable = 0;
  car.last_vehicle = nullptr;
  weapon.weapon_detached = weapon.reload_wanted = 0;
  speech.shut_up = 0;
  weapon.melee_press_ms = 0;
  car.counted_car = car.used_car = nullptr;
  car.seat_state = car.seat_timer_ms = car.seat_pose_channel = 0;
  car.seat_pose_length = 0.0f;
  move.sample_pos = pos;
  move.move_ratio = 1.0f;
  move.airborne = 1;
  use_area_enabled = 1;
  speech.speech_groups = 1;
  // The counts start at 1, not 0, so hits divided by shots is 1 before the first shot instead of 0
  // / 0.
  weapon.shots_fired = weapon.hits_scored = weapon.shots_window = weapon.hits_window = 1.0f;
  weapon.ratio_timer_ms = 5000;
  car.seat_aim_blend = 0.5f;
}

void C_human::AttachShadow() {
  C_mission* mission = HumanMission();
  // The result is kept as a flag: OnModeChange reads it to avoid attaching a second effect and to
  // know whether there is one to detach. Without a mission or frame it is 0.
  frame_effect = mission && frame && mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr);
  record.record_word = 0;
}

void C_human::ResetWeaponsAndInventory() {
  weapon.weapon_actions = kWeaponIdleActions;
  weapon.weapon_action_index = weapon.weapon_action_ms = 0;
  inventory.Clear();
  inventory.SetEightSlots(true, nullptr);
  // Only the player hears about rounds and room.
  inventory.show_messages = type == kActorPlayer ? 1 : 0;
  UpdateWeaponModel();
  SetModelActive(true);
}

// The corpse-part volumes (kind bit 2) of everyone are left out.
void C_human::PlaceOnGround() {
  // corpse-part volumes (kind bit 2) of everyone are left out.
  if (C_collision_world* world = HumanCollWorld()) {
    // The person's own volumes must be ignored, or the ray could stop on the person itself.
    world->SetIgnoredFrames(body.volumes.data(), static_cast<uint32_t>(body.volumes.size()),
                            nullptr);
    // For pos.y = 3 the ray runs from 4 down to -1, so ground up to 1 m above the feet or 4 m
    // below them is found.
    const S_vector from = pos + S_vector(0.0f, 1.0f, 0.0f);
    const S_vector down(0.0f, -5.0f, 0.0f);
    S_vector hit_point;
    void* hit = world->TestLine(&from, &down, &hit_point, nullptr, 2, 0);
    // The ignore list is set on the shared world, so it is cleared at once; later tests by others
    // would otherwise miss these volumes.
    world->SetIgnoredFrame(nullptr, nullptr);
    // With no ground in reach the person stays where it was placed and keeps its ground material.
    if (hit) {
      pos = hit_point;
      if (frame) {
        SetFramePos(frame, hit_point);
        frame->Update();
      }
      // The hit is untyped and may be a volume or a static element. Only an element has a
      // material, and casting a volume to one would read the wrong memory.
      if (!CollHitIsVolume(hit))
        move.ground_material = static_cast<int32_t>(static_cast<S_coll_element*>(hit)->Material());
    }
  }
}

// Undoes GameInit roughly in stages: what hangs on the vehicle, the mission or the first model
// goes while the frame is still held, and the frame reference goes last.
void C_human::GameDone() {
  C_mission* mission = HumanMission();
  // 1. A rider on a truck bed: its volumes go from the truck's list back
  // into the world's grid.
  if (car.vehicle && car.vehicle->GetType() == kActorCar && car.vehicle->GetSubtype() == 3 &&
      car.seat == -1) {
    C_collision_world* world = HumanCollWorld();
    // This must come before DestroyVolumes, which takes a volume out of the world by its cell and
    // then deletes it.
    if (std::vector<S_coll_volume*>* list = TruckRiderVolumes(car.vehicle); list && world)
      for (size_t i = body.volumes.size(); i-- > 0;)
        world->MoveObjectToGrid(body.volumes[i], *list);
  }
  // 2. The first model comes back.
  if (!model.first_model.empty()) {
    // The name is copied because ChangeModel may alter first_model while it is still reading the
    // string passed to it.
    const std::string first = model.first_model;
    ChangeModel(first.c_str());
    model.first_model.clear();
  }
  // 3. The clip in the hand.
  ReleaseHumanFrame(weapon.clip_in_hand, true);
  // 4. The corpse's use areas.
  if (mission)
    for (S_use_area& area : body.corpse_areas) mission->use_areas.Remove(&area);
  // 5. The base part puts the frame back.
  C_actor::GameDone();
  // 6. Light level, shadow and animations.
  if (mission) {
    if (body.base_joint) mission->RemoveDetailVisual(body.base_joint);
    if (frame) mission->DetachFrameEffect(frame, 0);
  }
  // Cleared so that a later mode change does not detach the effect a second time.
  frame_effect = 0;
  anim.anim_player.StopAll();
  // 7. The scene lists the model again; the joint animations go.
  Y3D_model* model_frame = HumanModelOf(frame);
  if (frame) {
    frame->SetOn(true);
    if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr) scene->AddFrame(frame);
  }
  for (int i = 0; i < 3; ++i) {
    // The model lets go of the joint animation before the person releases it, so it is not left
    // pointing at a freed one.
    if (model_frame) model_frame->SetJointAnim(kHumanLookJoints[i], nullptr);
    if (look.joint_anims[i]) look.joint_anims[i]->Release();
    look.joint_anims[i] = nullptr;
  }
  // 8. Volumes; 9. emitters.
  DestroyVolumes();
  for (Y3D_frame** f : {&sounds.step_sound, &sounds.fire_sound, &sounds.reload_sound,
                        &sounds.pump_sound, &sounds.speech_sound}) {
    if (*f) (*f)->SetOn(false);
    ReleaseHumanFrame(*f, true);
  }
  // 10. The note callback.
  if (frame)
    if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
      notify->SetCallback(nullptr, 0x200);
  // 11. Weapon models and hand dummies. targetE and targetN belong to the
  // model (SetFrame took no reference to them).
  for (Y3D_frame** f :
       {&weapon.weapon_model, &weapon.weapon_model2, &weapon.hand_dummy_l, &weapon.hand_dummy_r})
    ReleaseHumanFrame(*f, true);
  // The gun joints were looked up in the model without taking a reference, so they are nulled and
  // not released, unlike the dummies above.
  weapon.gun_joint_l = weapon.gun_joint_r = nullptr;
  weapon.bolt_frame = weapon.muzzle_frame = weapon.part_frame = nullptr;
  for (Y3D_frame*& h : weapon.hit_points) h = nullptr;
  weapon.hit_point_count = 0;
  // 12. Replacements; the tracker's cluster list.
  anim.anim_overrides.clear();
  tracker.FreeList();
  // 13. The pedestrian this person stood in for walks again.
  ReturnPedestrianOfEnemy(this);
  // The extra reference GameInit took.
  if (frame && model.holds_frame) frame->Release();
  // Tells the destructor that the extra reference is already gone.
  model.holds_frame = 0;
}

void C_human::OnModeChange() {
  C_mission* mission = HumanMission();
  // Active returns from its case. Idle and held break out to the shared end, which detaches the
  // shadow; an unknown mode changes nothing.
  switch (mode) {
    case kModeActive:
      FileVolumes(0);
      if (C_enemy* enemy = AsEnemy(this); enemy && use_area_enabled && enemy->FindEvent(60000))
        enemy->CreateUseArea();
      // The shadow is attached when none is present, so entering the active mode twice does not
      // stack two. A person in a vehicle gets none.
      if (!frame_effect && !car.vehicle && mission && frame)
        frame_effect = mission->AttachFrameEffect(frame, 0, 0, nullptr, nullptr) ? 1 : 0;
      return;
    // A dead person keeps its bit 2 volumes filed, so the corpse can still be found; a living one
    // is taken out completely.
    case kModeIdle: UnfileVolumes(dead != 0); break;
    case kModeHeld: {
      Y3D_model* model_frame = HumanModelOf(frame);
      if (dead && model_frame) {
        // The death animation shows its last pose at once.
        if (!car.vehicle && !car.pending_vehicle) {
          for (int32_t stage = 0; stage < 2; ++stage) {
            Y3D_anim_set* set = model_frame->GetAnimation(stage);
            // A stage at half weight or less does not dominate the pose, so its remaining time is
            // not played out.
            if (!set || model_frame->GetAnimWeight(stage) <= 0.5f) continue;
            const int32_t length = static_cast<int32_t>(set->GetLength());
            const int32_t time = model_frame->GetAnimTime(stage);
            // A set 1200 ms long standing at 900 is ticked by 300. Tick advances the whole model,
            // which is why the second stage reads its time after the first has been finished.
            if (time < length) model_frame->Tick(length - time);
          }
        }
        Y3D_frame* back = model_frame->FindChildFrame("back1", Y3DMASK_ANY);
        const S_vector at =
            (back ? back->GetWorldPos() : model_frame->GetWorldPos()) + S_vector(0.0f, 0.5f, 0.0f);
        const uint32_t ids[2] = {kUseCorpseA, kUseCorpseB};
        for (int i = 0; i < 2; ++i) {
          // The mission receives pointers to areas stored inside this person, so they have to be
          // taken out again; GameDone does so.
          S_use_area& area = body.corpse_areas[i];
          area = S_use_area{};
          area.pos = at;
          area.radius2 = 0.7f;
          area.owner = this;
          area.payload.words[0] = 1;
          area.payload.words[1] = ids[i];
          area.payload.area = &area;
          if (mission) mission->use_areas.Add(&area);
        }
        SetModelActive(false);
      }
      UnfileVolumes(dead != 0);
      break;
    }
    default: return;
  }
  if (frame_effect) {
    if (mission && frame) mission->DetachFrameEffect(frame, 0);
    frame_effect = 0;
  }
}

// Clears whatever still points at an actor that is going away. Fields are compared by address, so
// references to other actors stay.
void C_human::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  for (C_actor** p :
       {&car.vehicle, &car.pending_vehicle, &car.last_vehicle, &car.counted_car, &car.used_car,
        &car.no_fuel_car, &body.last_attacker, &move.use_object, &carry.carried_corpse})
    if (*p == actor) *p = nullptr;
  // These two have types of their own and cannot go through the list of C_actor pointers above.
  if (carry.carried_box == actor) carry.carried_box = nullptr;
  if (carry.carried_body == actor) carry.carried_body = nullptr;
  // A look target inside the actor's model goes with it.
  // A look or fire target inside the actor's model goes with it.
  for (Y3D_frame_handle* held : {&look.look_target_frame, &weapon.fire_target})
    if (Y3D_frame* target = *held; target && actor->GetFrame())
      for (const Y3D_frame* f = target; f; f = f->GetParent())
        if (f == actor->GetFrame()) {
          *held = nullptr;
          // Ends the climb for this target; the other held frame is still checked.
          break;
        }
  // Runs whichever actor was forgotten: with no corpse carried, no release may stay pending.
  if (carry.carried_corpse == nullptr) carry.carry_release_ms = -1;
}

C_car* C_human::GetCar() const { return AsCar(car.vehicle); }

// Volume 0 follows the model frame with radius 0.3, and volume 1 follows the base joint with
// radius 1.2. This order is what HumanVolumeLift counts on. Volumes from an earlier call are
// destroyed first.
void C_human::CreateVolumes() {
  DestroyVolumes();
  C_collision_world* world = HumanCollWorld();
  const uint32_t kinds[2] = {kHumanVolumeBody, kHumanVolumeBase};
  const float radii[2] = {0.3f, 1.2f};
  Y3D_frame* frames[2] = {frame, body.base_joint};
  for (int i = 0; i < 2; ++i) {
    S_coll_volume* v = new S_coll_volume();
    v->shape = kHumanVolumeShape;
    v->kind_bits = kinds[i];
    v->radius = radii[i];
    v->frame = frames[i];
    v->owner = this;
    // The centre starts at the frame itself; UpdateVolumes adds the lift later. A base joint at
    // height 1.0 gives 1.0 here and 0.7 after the first update.
    if (frames[i]) v->centre = frames[i]->GetWorldPos();
    body.volumes.push_back(v);
    body.volume_frames.push_back(frames[i]);
    if (world) world->InsertObject(v);
  }
  // Without "base" the person has no volumes at all.
  if (!body.base_joint) {
    // Both volumes exist by now, the second without a frame, so the pair is destroyed and
    // volumes_filed stays 0.
    DestroyVolumes();
    return;
  }
  body.volumes_filed = 1;
}

// The order is the rule: the rider list, the world and the mission drop their pointers to a volume
// before it is deleted.
void C_human::DestroyVolumes() {
  body.volumes_filed = 0;
  C_collision_world* world = HumanCollWorld();
  // A truck's rider list keeps no pointer to them.
  if (!body.volumes.empty() && IsLiveActor(car.vehicle))
    if (std::vector<S_coll_volume*>* list = TruckRiderVolumes(car.vehicle))
      for (S_coll_volume* v : body.volumes) std::erase(*list, v);
  for (size_t i = body.volumes.size(); i-- > 0;) {
    S_coll_volume* v = body.volumes[i];
    // cell is set while the world has the volume filed, so one that was already taken out is not
    // removed again.
    if (world && v->cell) world->RemoveObject(v);
    if (C_mission* m = HumanMission()) m->ForgetVolume(v);
    delete v;
  }
  body.volumes.clear();
  // volume_frames runs parallel to volumes, so the two are emptied together.
  body.volume_frames.clear();
  body.ignore_list.clear();
}

// Takes the volumes out of the world but keeps the objects, so that FileVolumes can put them back.
// volumes_filed becomes 0 even when the bit 2 volumes stay for a corpse; UpdateVolumes has a
// branch for that state.
void C_human::UnfileVolumes(bool keep_corpse) {
  body.volumes_filed = 0;
  C_collision_world* world = HumanCollWorld();
  C_mission* mission = HumanMission();
  for (size_t i = body.volumes.size(); i-- > 0;) {
    S_coll_volume* v = body.volumes[i];
    if (keep_corpse && (v->kind_bits & 2)) continue;
    if (world && v->cell) world->RemoveObject(v);
    if (mission) mission->ForgetVolume(v);
  }
}

// `which` selects the volumes: 0 takes the bit 2 ones plus, for a living person, the rest; 1 takes
// bit 2 and 2 takes bit 1, both for the living alone. A dead person with 0 thus files its bit 2
// volumes. In a vehicle nothing changes, not even the flag.
void C_human::FileVolumes(int32_t which) {
  if (car.vehicle) return;
  body.volumes_filed = 1;
  C_collision_world* world = HumanCollWorld();
  const bool living = alive != 0;
  for (size_t i = body.volumes.size(); i-- > 0;) {
    S_coll_volume* v = body.volumes[i];
    bool take = false;
    switch (which) {
      case 0: take = (v->kind_bits & 2) || living; break;
      case 1: take = (v->kind_bits & 2) && living; break;
      case 2: take = (v->kind_bits & 1) && living; break;
      default: break;
    }
    // The cell test keeps a volume that is already filed from being inserted twice.
    if (take && world && !v->cell) world->InsertObject(v);
  }
}

void C_human::UpdateVolumes() {
  C_collision_world* world = HumanCollWorld();
  if (!body.volumes_filed) {
    // The corpse case: UnfileVolumes left the bit 2 volumes in the world, and they must follow the
    // body although the flag says unfiled.
    if (car.vehicle || !dead) return;
    for (size_t i = 0; i < body.volumes.size(); ++i) {
      S_coll_volume* v = body.volumes[i];
      if (!(v->kind_bits & 2) || !v->frame) continue;
      v->centre = v->frame->GetWorldPos() + S_vector(0.0f, HumanVolumeLift(i), 0.0f);
      if (world) world->UpdateObject(v);
    }
    return;
  }
  if (car.vehicle) {
    const bool rail = car.vehicle->GetType() == kActorRailway;
    const bool truck_bed =
        car.vehicle->GetType() == kActorCar && car.vehicle->GetSubtype() == 3 && car.seat == -1;
    Y3D_frame* carrier = car.vehicle->GetFrame();
    // In other vehicles the centres are left as they were.
    if (!(rail || truck_bed) || !carrier) return;
    // The vehicle carries them: centres in its space.
    const S_matrix inverse = carrier->GetWorldMatrix().Inverse();
    for (size_t i = 0; i < body.volumes.size(); ++i) {
      S_coll_volume* v = body.volumes[i];
      if (!v->frame) continue;
      // The lift is added in world space before the transform, so it stays vertical when the
      // vehicle tilts. The world's grid is not updated, as these centres are in the vehicle's
      // space.
      v->centre = (v->frame->GetWorldPos() + S_vector(0.0f, HumanVolumeLift(i), 0.0f)) * inverse;
    }
    return;
  }
  for (size_t i = 0; i < body.volumes.size(); ++i) {
    S_coll_volume* v = body.volumes[i];
    // volumes_partial stops the bit 1 volumes from following while the others keep moving.
    if (((v->kind_bits & 1) && body.volumes_partial) || !v->frame) continue;
    v->centre = v->frame->GetWorldPos() + S_vector(0.0f, HumanVolumeLift(i), 0.0f);
    if (world) world->UpdateObject(v);
  }
}

// The order matters: the player sets up the animation, Tick poses the model, and the volumes then
// read the new frame positions. Swapped, they would trail one step behind.
void C_human::AdvanceCarried(int32_t dt_ms) {
  if (anim.anim_player.IsBusy()) anim.anim_player.Update(dt_ms);
  if (frame) frame->Tick(dt_ms);
  UpdateVolumes();
}

namespace {
// Height of the ground relative to the point. For a point at 2 the ray runs from 3 to -3, and
// ground at 1.5 gives -0.5. No ground gives 0, the same as ground exactly at the point, so callers
// cannot tell the two apart.
float HumanGroundOffset(const S_vector& point, uint32_t mask) {
  const S_vector from = point + S_vector(0.0f, 1.0f, 0.0f);
  const S_vector down(0.0f, -6.0f, 0.0f);
  S_vector hit;
  return CollTestLine(&from, &down, &hit, nullptr, mask, 0) ? hit.y - point.y : 0.0f;
}
}  // namespace

// Differs from GroundOffsetAll in the mask alone: kCollNoObjects here, 0 there.
float C_human::GroundOffset(const S_vector& point) const {
  return HumanGroundOffset(point, kCollNoObjects);
}
float C_human::GroundOffsetAll(const S_vector& point) const { return HumanGroundOffset(point, 0); }

// Ready means alive and standing, walking or seated, with no tagged overlay animation running.
bool C_human::IsReady() const {
  if (!alive) return false;
  if (move.move_state != kMoveStanding && move.move_state != kMoveWalking &&
      move.move_state != kMoveSeated)
    return false;
  // An overlay with tag 0 does not count as busy, so the person is still ready while it plays.
  return !anim.anim_player.overlay_on || anim.anim_player.overlay_tag == 0;
}

// The script's reset of a person is the pose reset.
void C_human::Reset() { ResetPose(); }
