// A person's speech lines, reuse and put-down.
#include <cstdio>
#include <string>

#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/player.h"
#include "game/objects/dropped_item.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"

namespace {

// Lines above this priority keep the speaker silent until it is reset.
constexpr uint32_t kSpeechLockPriority = 500;

// The box's body: its mass and friction.
constexpr float kPutDownBoxMass = 10.0f;
constexpr float kPutDownBoxFriction = 0.45f;
// Animation state of laying a carried body down.
constexpr int32_t kAnimPutDownBody = 168;

// The mission's active speech groups; every group while no mission runs.
uint16_t HumanSpeechGroupMask() {
  const C_mission* m = HumanMission();
  return m ? m->scream_mask : 0xffff;
}

}  // namespace

// Parking keeps the bones, emitters and weapon models, so that Reactivate
// brings the person back without rebuilding them.
void C_human::Deactivate() {
  C_mission* mission = HumanMission();
  if (frame) frame->SetOn(false);
  if (mission)
    for (S_use_area& area : body.corpse_areas) mission->use_areas.Remove(&area);
  if (!model.first_model.empty()) {
    const std::string first = model.first_model;
    ChangeModel(first.c_str());
    model.first_model.clear();
  }
  if (mission && body.base_joint) mission->RemoveDetailVisual(body.base_joint);
  if (mission && frame) mission->DetachFrameEffect(frame, 0);
  anim.anim_player.StopAll();
  ResetLook();
  DestroyVolumes();
  ResetWeaponParts();
  weapon.reload_wanted = 0;
  anim.anim_overrides.clear();
  car.vehicle = nullptr;
  car.pending_vehicle = nullptr;
}

void C_human::Reactivate() {
  // 1, 2. Alive where the frame stands.
  alive = 1;
  dead = 0;
  in_current_sector = 0;
  if (frame) {
    frame->SetOn(true);
    pos = frame->GetPos();
    dir = frame->GetDir();
  }
  mode = kModeActive;
  // 3. The state words, a longer corpse time than at mission start.
  ResetStateWords();
  body.corpse_timer = 1500;
  AttachShadow();
  anim.anim_overrides.clear();
  // 4, 5. Parking destroyed the volumes: a person without them could be
  // neither hit nor touched.
  ResetWeaponsAndInventory();
  if (body.volumes.empty()) CreateVolumes();
  PlaceOnGround();
  // 6.
  if (body.base_joint) {
    if (C_mission* mission = HumanMission())
      mission->AddDetailVisual(this, body.base_joint, 0, S_vector(0.0f, 1.0f, 0.0f));
    tracker.Bind(this);
    trail.Clear();
  }
}

void C_human::Say(int32_t line) {
  // 1. Silenced, no emitter, another group, or no such row.
  if (speech.shut_up || !sounds.speech_sound) return;
  if (!(HumanSpeechGroupMask() & speech.speech_groups)) return;
  const uint32_t row_index = static_cast<uint32_t>(line) - 2u;
  if (row_index >= g_voice_table.Count()) return;
  const C_def_record row = g_voice_table.Record(row_index);
  const uint32_t priority = row.U32(voice_field::kThreshold * 4);
  Y3D_sound* sound = static_cast<Y3D_sound*>(sounds.speech_sound);
  // 2. A playing line gives way only to a strictly higher priority.
  const uint32_t current = static_cast<uint32_t>(speech.speech_priority);
  if (sound->IsPlaying(0) && priority <= current) return;
  // 3. A locking line keeps the person silent, playing or not.
  if (speech.speech_priority > static_cast<int32_t>(kSpeechLockPriority)) return;
  // 4. This voice has no such line.
  const uint32_t number =
      GetVoiceSound(static_cast<uint32_t>(line), static_cast<uint32_t>(speech.voice));
  if (number == 0) return;
  // 5. The priority rises even when the file then fails to load.
  speech.speech_priority = static_cast<int32_t>(priority);
  char file[24];
  std::snprintf(file, sizeof(file), "%08lu.wav", static_cast<unsigned long>(number));
  sound->Play(0, 1);
  if (g_sound_cache.Load(sound, file, 0, nullptr, nullptr) < 0) return;
  // 6. At the head, a 3D point that fades out by 30 m.
  SetFramePos(sound, S_vector(0.0f, 1.7f, 0.0f));
  if (Y3D_frame* f = GetFrame()) sound->LinkTo(f, 0);
  sound->Update();
  sound->SetSoundType(1);
  sound->SetRange(1.0f, 30.0f, 0.4f, 0.3f);
  const S_profile_options& o = g_profile.Options();
  sound->SetVolume(o.speech_volume / (o.sound_volume + 0.01f) * 0.95f + 0.05f);
  sound->SetLooping(0);
  sound->Play(1, 1);
}

void C_human::PutDownBox() {
  if (!carry.carried_box || PutBoxInCar()) return;
  auto* box = static_cast<Y3D_frame*>(carry.carried_box);
  // Into the scene where it is, then a body of its own.
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene) {
    box->LinkTo(scene->GetPrimarySector(), 1);
    scene->SetFrameSector(box, box->GetWorldPos());
  }
  auto* item = new C_dropped_item;
  if (item->SetFrame(box)) {
    S_rb_box_params params;
    params.mass = kPutDownBoxMass;
    params.velocity = dir;
    params.friction = kPutDownBoxFriction;
    item->UpdateBoundVolume(params);
    item->item.item = 0;
    item->item.ammo = static_cast<uint32_t>(carry.carried_box_id);
    // The mission takes over the new actor's reference.
    if (C_mission* m = HumanMission())
      m->AddActor(item);
    else
      item->Release();
  } else {
    item->Release();
  }
  TakeBox(nullptr);
  carry.carried_box = nullptr;
  carry.carried_box_id = 0;
}

void C_human::PutDownBody() {
  if (!carry.carried_body) return;
  if (!CarryBody(nullptr)) carry.carried_body = nullptr;
  anim.anim_state = 0;
  anim.req_anim_state = kAnimPutDownBody;
  SetAnimState(0.0f, 1, 0);
  anim.req_anim_state = kAnimPutDownBody;
  const int32_t length = SetAnimState(0.0f, 1, 0);
  if (length > 250) {
    move.timed_move_ms = length - 250;
    move.last_velocity = S_vector(0.0f, 0.0f, 0.0f);
    move.speed_blend = 0.0f;
    move.move_state = kMoveTimed;
  }
}

void C_human::ResetPose() {
  SetCrouch(false);
  weapon.weapon_ready = 0;
  weapon.fire_held = 0;
  if (alive) {
    anim.anim_state = 0;
    anim.req_anim_state = 1;
    SetAnimState(0.0f, 1, 0);
  }
  ResetLook();
  // The player's body seen whole again.
  if (C_player* player = AsPlayer(this)) {
    player->fade.body_fade = 1.0f;
    player->SetFade(1.0f);
  }
}
