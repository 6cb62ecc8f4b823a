// Least form until the weapon trigger is built; its recording replay is whole.
#include "game/objects/weapon_trigger.h"

#include "game/framework/actor_world.h"
#include "game/framework/rec_track.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"

namespace {
constexpr uint32_t kTriggerEntrySize = 16;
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

void C_weapon_trigger::SetItem(int32_t item) { weapon = item; }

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
  if (flags & (kTriggerStartEffect | kTriggerStopEffect)) {
    if (effect_handle >= 0 && effects) effects->Stop(effect_handle);
    effect_handle = -1;
    if ((flags & kTriggerStartEffect) && effects) {
      const S_vector zero(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f);
      effect_handle = effects->Emit(static_cast<uint32_t>(value), &zero, &forward, 0, frame);
    }
    return;
  }
  if (flags & kTriggerChooseWeapon) SetItem(value);
  countdown_ms = -1;
  firing = (flags & kTriggerFiring) ? 1 : 0;
  real_shots = (flags & kTriggerRealShots) ? 1 : 0;
}
