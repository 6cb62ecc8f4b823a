// The enemy's voice channels.
#include "game/ai/ai_voice.h"

#include "game/ai/action_queue.h"
#include "game/framework/item_tables.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"

const S_voice_group g_voice_groups[kVoiceGroupCount] = {
    {21, 3}, {37, 5}, {45, 6}, {15, 2}, {33, 4},  {6, 3},   {9, 3},   {2, 4},   {70, 5},  {75, 4},
    {66, 4}, {61, 5}, {79, 5}, {94, 3}, {150, 2}, {139, 6}, {145, 2}, {147, 3}, {152, 3}, {155, 3},
};

namespace {

// Priority of a group when it takes a channel over: the first word of the
// voice table's row group - 2, -1 when there is no such row (either end).
int32_t TakeoverPriority(int32_t group) {
  const int64_t row = static_cast<int64_t>(group) - 2;
  if (row < 0 || row >= static_cast<int64_t>(g_voice_table.Count())) return -1;
  return g_voice_table.Record(static_cast<uint32_t>(row)).S32(voice_field::kThreshold * 4);
}

}  // namespace

void C_ai_voice::Init(C_human* speaker) {
  enabled = 1;
  owner = speaker;
  for (S_voice_channel& c : channels) c = S_voice_channel{};
}

void C_ai_voice::Fill(S_voice_channel& c, int32_t group, uint32_t interval, uint32_t spread,
                      uint32_t delay, uint32_t delay_spread, int32_t chance, uint32_t flags,
                      int32_t priority) {
  c.interval = interval;
  c.spread = spread;
  if (flags & kVoiceSpreadDelay)
    delay += static_cast<uint32_t>(RandomInt(static_cast<int>(delay_spread))) + 2 * delay_spread;
  c.next_time = AiClock() + delay;
  c.flags = kVoiceActive | kVoiceAskedAgain | (flags & kVoiceOneLine);
  c.group = group;
  c.chance = chance;
  c.priority = priority;
}

int32_t C_ai_voice::Say(int32_t group, uint32_t interval, uint32_t spread, uint32_t delay,
                        uint32_t delay_spread, int32_t chance, uint32_t flags) {
  const int32_t priority = static_cast<int32_t>(flags);
  // 1. The group has a channel: one that runs or has spoken (one never
  // filled holds no group, though its word reads 0).
  for (int32_t i = 0; i < 4; ++i) {
    S_voice_channel& c = channels[i];
    if (c.group != group || !((c.flags & kVoiceActive) || c.line != 0)) continue;
    c.flags |= kVoiceAskedAgain;
    if (c.flags & kVoiceExpiring) c.flags &= ~(kVoiceOneLine | kVoiceExpiring);
    const bool refill =
        (flags & kVoiceRefill) || ((flags & kVoiceRefillIdle) && !(c.flags & kVoiceActive));
    if (!refill) return i;
    Fill(c, group, interval, spread, delay, delay_spread, chance, flags, priority);
    return i;
  }
  // 2. A free channel.
  for (int32_t i = 0; i < 4; ++i) {
    if (channels[i].flags & kVoiceActive) continue;
    Fill(channels[i], group, interval, spread, delay, delay_spread, chance, flags, priority);
    return i;
  }
  // 3. The channel of lowest priority, when the group's priority reaches it.
  int32_t lowest = -1;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t p = channels[i].priority;
    if (p < kVoiceKeepPriority && (lowest < 0 || p < channels[lowest].priority)) lowest = i;
  }
  if (lowest < 0) return -1;
  const int32_t table_priority = TakeoverPriority(group);
  if (channels[lowest].priority > table_priority) return -1;
  Fill(channels[lowest], group, interval, spread, delay, delay_spread, chance, flags,
       table_priority);
  return lowest;
}

void C_ai_voice::BeginFrame() {
  for (S_voice_channel& c : channels) c.flags &= ~kVoiceAskedAgain;
}

void C_ai_voice::Update() {
  const uint32_t t = AiClock();
  for (S_voice_channel& c : channels) {
    if (!(c.flags & (kVoiceOneLine | kVoiceAskedAgain))) c.flags |= kVoiceOneLine | kVoiceExpiring;
    if (!(c.flags & kVoiceActive) || !(t > c.next_time)) continue;
    c.last_time = t;
    const S_voice_group g =
        c.group >= 0 && c.group < kVoiceGroupCount ? g_voice_groups[c.group] : S_voice_group{};
    int32_t line = g.first + RandomInt(g.count);
    // Never the same line twice in a row: the next of the group instead.
    if (line == c.line && g.count > 0) line = line + 1 < g.first + g.count ? line + 1 : g.first;
    if (enabled && owner && RandomInt(101) < c.chance) owner->Say(line);
    c.line = line;
    if (c.flags & kVoiceOneLine)
      c.flags &= ~kVoiceActive;
    else
      c.next_time = t + c.interval - c.spread / 2 +
                    static_cast<uint32_t>(RandomInt(static_cast<int>(c.spread)));
  }
}
