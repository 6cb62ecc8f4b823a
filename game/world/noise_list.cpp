/*
 * Keeps recent noises in reused slots and works out which of them an enemy hears. Add writes the
 * slots and frees stale ones, while Hear only reads them and passes the outcome to the enemy's
 * senses. Slots hold bare actor pointers that Hear hands on, so ForgetActor has to run before a
 * source is destroyed.
 */
#include "game/world/noise_list.h"

#include <algorithm>

#include "game/ai/enemy.h"
#include "platform/y3d_frame.h"

void C_noise_list::Add(const S_vector& position, float range, float loudness, int32_t kind,
                       C_actor* source) {
  const uint32_t now = clock ? *clock : 0;
  if (now > sweep_time) {
    sweep_time = now + kNoiseLifeMs;
    for (S_noise_slot& slot : slots) {
      // A sweep at 5000 keeps a noise of 3000, aged exactly 2000; the next sweep comes with the
      // first Add after 7000.
      if (now - slot.time > kNoiseLifeMs) {
        slot.kind = kNoiseFree;
        slot.source = nullptr;
      }
    }
  }
  S_noise_slot* slot = nullptr;
  for (int32_t i = kNoiseSlotCount; i-- > 0;) {
    if (slots[i].kind == kind && slots[i].source == source) {
      slot = &slots[i];
      break;
    }
  }
  if (!slot) {
    written = (written + 1) % kNoiseSlotCount;
    slot = &slots[written];
    slot->kind = kind;
    slot->source = source;
  }
  slot->position = position;
  slot->time = now;
  slot->loudness = loudness;
  slot->range = range;
}

void C_noise_list::Hear(C_enemy* enemy) const {
  if (!enemy) return;
  S_vector at = enemy->frame ? enemy->frame->GetWorldPos() : enemy->pos;
  // Hearing 0.5 gives a threshold of 0.55. Loudness 1 with range 20 at distance 5 gives 1 - 5 * 1
  // / 20 = 0.75, which is heard.
  const float threshold = 1.05f - enemy->GetHearing();
  for (const S_noise_slot& slot : slots) {
    if (slot.kind == kNoiseFree || slot.source == enemy) continue;
    const float distance = (slot.position - at).Length();
    const float level = slot.loudness - distance * slot.loudness / slot.range;
    if (threshold < level) {
      S_ai_heard_slot heard;
      heard.position = slot.position;
      heard.time = slot.time;
      heard.kind = static_cast<uint32_t>(slot.kind);
      heard.source = slot.source;
      heard.value = std::min(level, 1.0f);
      enemy->perception.senses.AddHeard(heard);
    } else {
      enemy->perception.senses.RemoveHeard(slot.source, static_cast<uint32_t>(slot.kind));
    }
  }
}

void C_noise_list::Clear() {
  for (S_noise_slot& slot : slots) slot = S_noise_slot{};
  written = 0;
  sweep_time = 0;
}

void C_noise_list::ForgetActor(C_actor* actor) {
  if (!actor) return;
  // Runs through all slots, as one actor can hold a slot for each kind.
  for (S_noise_slot& slot : slots) {
    if (slot.source != actor) continue;
    slot.kind = kNoiseFree;
    slot.source = nullptr;
  }
}
