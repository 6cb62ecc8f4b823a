// Least form until speech is built: no slot ever speaks.
#include "game/presentation/speech.h"

int32_t FindFreeSpeechSlot() { return kSpeechSlots - 1; }
bool IsSpeaking(int32_t) { return false; }
void PauseSpeech(bool) {}
void ResetSpeech() {}
void ResetSpeechSlots() {}
void SetSpeakerHuman(int32_t, C_human*) {}
void Speak(int32_t, int32_t, int32_t, int32_t) {}
void StopSpeechOf(C_actor*) {}
void StopSpeechSlot(int32_t) {}
void UpdateSpeech(int32_t) {}
