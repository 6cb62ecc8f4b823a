// The enemy's voice: four channels, each calling out lines of one voice
// group now and then until it is no longer asked for. A channel is kept
// alive by asking again every frame (Say); one that was not asked says at
// most one more line. Lines go through the person's own speech (C_human::Say).
#pragma once

#include <cstdint>

class C_human;

// The voice groups: lines first .. first + count - 1 of the voice table.
struct S_voice_group {
  int32_t first = 0;
  int32_t count = 0;
};
inline constexpr int32_t kVoiceGroupCount = 20;
extern const S_voice_group g_voice_groups[kVoiceGroupCount];

// Channel flags and Say's flags.
enum : uint32_t {
  kVoiceActive = 0x1,
  kVoiceOneLine = 0x2,
  kVoiceSpreadDelay = 0x4,  // Say: the delay grows by a random part of its spread
  kVoiceAskedAgain = 0x8,
  kVoiceRefill = 0x10,  // Say: a channel of the group is filled again
  kVoiceExpiring = 0x20,
  kVoiceRefillIdle = 0x40,  // Say: ... only when it has stopped
};
// Priorities from this on are never taken over.
inline constexpr int32_t kVoiceKeepPriority = 666;

struct S_voice_channel {
  uint32_t flags = 0;
  int32_t group = 0;
  int32_t line = 0;  // last line drawn
  uint32_t interval = 0;
  uint32_t spread = 0;
  uint32_t last_time = 0;
  uint32_t next_time = 0;
  int32_t chance = 100;  // percent
  int32_t priority = 0;
};

class C_ai_voice {
public:
  void Init(C_human* speaker);
  // Asks for lines of the group; the channel index used, or -1 when none
  // took the request.
  int32_t Say(int32_t group, uint32_t interval, uint32_t spread, uint32_t delay,
              uint32_t delay_spread, int32_t chance, uint32_t flags);
  void BeginFrame();
  // Channels due speak a line; those not asked since BeginFrame expire.
  void Update();

  uint8_t enabled = 1;
  S_voice_channel channels[4];
  C_human* owner = nullptr;

private:
  void Fill(S_voice_channel& c, int32_t group, uint32_t interval, uint32_t spread, uint32_t delay,
            uint32_t delay_spread, int32_t chance, uint32_t flags, int32_t priority);
};
