/*
 * Fires a weapon from a frame under the control of recorded track entries. ReplayAnim turns the
 * current entry into state (weapon, firing, real shots) or starts and stops a lasting effect, and
 * UpdateLate acts on that state, pacing the shots with a countdown. SetWeapon prepares the sound
 * and the muzzle effect number that each shot then uses.
 */
#include "game/objects/weapon_trigger.h"

#include <cctype>
#include <cstdlib>

#include "game/framework/actor_world.h"
#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/rec_track.h"
#include "game/presentation/sound_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_sound.h"

namespace {
constexpr uint32_t kTriggerEntrySize = 16;
constexpr float kTriggerFlashRange = 7.0f;
constexpr int32_t kTriggerFlashMs = 50;
constexpr uint32_t kTriggerTenPellets = 0x02;
constexpr uint32_t kTriggerActionNoDelay = 1;
constexpr int32_t kTriggerPellets = 10;
// The frame's text starts with the muzzle effect number; no digits: 0.
int32_t TriggerLeadingNumber(const char* text) {
  int32_t n = 0;
  // Once n reaches 100000 further digits are read but dropped, which keeps the number from
  // overflowing: "1234567" gives 123456, and "12ab" gives 12. The cast is needed because isdigit
  // is undefined for negative char values.
  for (; text && std::isdigit(static_cast<unsigned char>(*text)); ++text)
    if (n < 100000) n = n * 10 + (*text - '0');
  return n;
}
C_mission* TriggerMission() { return g_game ? g_game->GetMission() : nullptr; }
enum : uint32_t {
  kTriggerStartEffect = 0x1,
  kTriggerStopEffect = 0x2,
  kTriggerFiring = 0x1000,
  kTriggerChooseWeapon = 0x2000,
  kTriggerRealShots = 0x8000,
};
}  // namespace

C_weapon_trigger::C_weapon_trigger() { type = kActorWeaponTrigger; }
C_weapon_trigger::~C_weapon_trigger() = default;

bool C_weapon_trigger::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame || !C_actor::SetFrame(new_frame)) return false;
  effect_handle = -1;
  return true;
}

void C_weapon_trigger::GameInit() {
  C_actor::GameInit();
  firing = 0;
  // With -1 here the SetWeapon(0) below gets past its same-weapon test and really loads item 0.
  // The sound frame must exist by then, as SetWeapon fills it.
  weapon = -1;
  countdown_ms = -1;
  shot_sound = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_SOUND) : nullptr;
  if (shot_sound) {
    shot_sound->SetOn(false);
    SetFramePos(shot_sound, S_vector(0.0f, 0.0f, 0.0f));
    if (frame) shot_sound->LinkTo(frame, 0);
    shot_sound->Update();
  }
  SetWeapon(0);
  SetTransient(1);
}

void C_weapon_trigger::GameDone() {
  C_actor::GameDone();
  if (shot_sound) {
    shot_sound->SetOn(false);
    shot_sound->LinkTo(nullptr);
    shot_sound->Release();
    shot_sound = nullptr;
  }
  C_mission* mission = TriggerMission();
  // A lasting effect started by ReplayAnim is held only by its handle, so it is stopped before the
  // handle is cleared.
  if (effect_handle >= 0 && mission) mission->combat->Stop(effect_handle);
  effect_handle = -1;
}

void C_weapon_trigger::SetWeapon(int32_t item) {
  if (item == weapon) return;
  weapon = item;
  if (shot_sound) {
    shot_sound->SetOn(false);
    const C_def_record record = GetItemRecord(static_cast<uint32_t>(item));
    ConstructSound(&g_sound_table, shot_sound, record.S32(item_field::kSoundId));
  }
  if (frame) {
    C_mission* mission = TriggerMission();
    // A text starting with 12 gives effect 12, or 13 on a night mission.
    effect_id = TriggerLeadingNumber(frame->GetUserText()) + (mission && mission->night_mission ? 1 : 0);
  }
}

void C_weapon_trigger::UpdateLate(int32_t dt_ms) {
  if (!firing || !frame) return;
  // The shot comes on the tick after the countdown drops below zero, and the overshoot is not
  // carried over. With an interval of 100 and ticks of 40 ms it goes 60, 20, -20, and the fourth
  // tick fires.
  if (countdown_ms >= 0) {
    countdown_ms -= dt_ms;
    return;
  }
  const C_def_record item = GetItemRecord(static_cast<uint32_t>(weapon < 0 ? 0 : weapon));
  int32_t interval = 0;
  // The wait between shots is the sum of the low 16 bits of each action's count, leaving out
  // actions of kind 1.
  for (const S_item_action& a : GetItemActions(item))
    if (a.kind != kTriggerActionNoDelay) interval += static_cast<int32_t>(a.count & 0xFFFFu);
  countdown_ms = interval;
  if (shot_sound) {
    auto* sound = static_cast<Y3D_sound*>(shot_sound);
    // A sound still running from the last shot is rewound instead of started again, so fast fire
    // is heard shot by shot.
    if (sound->IsPlaying(0))
      sound->SetPosition(0);
    else
      sound->Play(1, 1);
  }
  C_mission* mission = TriggerMission();
  if (!mission) return;
  const S_vector at = frame->GetWorldPos();
  mission->AddLightFlash(at, kTriggerFlashRange, kTriggerFlashMs, 0);
  if (real_shots) {
    // Row 2 is the frame's z axis; normalizing removes any scale, so the segment's length is
    // exactly the muzzle speed.
    S_vector d = frame->GetWorldMatrix().GetRow(2);
    d.Normalize();
    S_shot_request shot;
    shot.origin = at;
    shot.segment = d * item.F32(item_field::kMuzzleSpeed);
    shot.damage = item.F32(item_field::kDamage);
    shot.muzzle_effect = effect_id;
    shot.muzzle_frame = frame;
    shot.pellets = (item.U32(item_field::kFlags) & kTriggerTenPellets) ? kTriggerPellets : 1;
    mission->FireShot(shot);
  } else if (effect_id >= 1) {
    const S_vector zero(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f);
    mission->combat->Emit(static_cast<uint32_t>(effect_id), &zero, &forward, 0, frame);
  }
}

bool C_weapon_trigger::RecRegister() {
  if (C_actor_world* world = ActorWorld())
    world->RegisterRecordedActor(this, kTriggerEntrySize, 0, 0);
  return true;
}

void C_weapon_trigger::ReplayAnim(int32_t) {
  if (!track || !track->current) return;
  ByteReader entry(track->current, kTriggerEntrySize);
  entry.Skip(8);
  const int32_t value = entry.S32();
  const uint32_t flags = entry.U32();
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  C_combat_world* effects = mission ? mission->combat : nullptr;
  // Effect bits take the whole entry: weapon and firing state stay as they are. A start also stops
  // the running effect first, since only one handle is kept.
  if (flags & (kTriggerStartEffect | kTriggerStopEffect)) {
    if (effect_handle >= 0 && effects) effects->Stop(effect_handle);
    effect_handle = -1;
    if ((flags & kTriggerStartEffect) && effects) {
      const S_vector zero(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f);
      effect_handle = effects->Emit(static_cast<uint32_t>(value), &zero, &forward, 0, frame);
    }
    return;
  }
  if (flags & kTriggerChooseWeapon) SetWeapon(value);
  // A negative countdown makes the next UpdateLate shoot at once if firing is set. Flags 0xB000
  // choose the weapon, start firing and ask for real shots; 0x2000 alone chooses it and ends the
  // firing.
  countdown_ms = -1;
  firing = (flags & kTriggerFiring) ? 1 : 0;
  real_shots = (flags & kTriggerRealShots) ? 1 : 0;
}
