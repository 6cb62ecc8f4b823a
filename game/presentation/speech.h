// Speech with lip-sync and subtitles, in 16 speech slots.
#pragma once

#include <cstdint>

class C_actor;
class C_human;

inline constexpr int32_t kSpeechSlots = 16;

// The highest slot whose speaker is free; 15 when all are busy.
int32_t FindFreeSpeechSlot();
bool IsSpeaking(int32_t slot);
void PauseSpeech(bool pause);
void ResetSpeech();
void ResetSpeechSlots();
void SetSpeakerHuman(int32_t slot, C_human* human);
void Speak(int32_t slot, int32_t voice, int32_t flag, int32_t option);
void StopSpeechOf(C_actor* actor);
void StopSpeechSlot(int32_t slot);
void UpdateSpeech(int32_t dt_ms);
