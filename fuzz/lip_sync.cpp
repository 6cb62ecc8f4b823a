// A lip-sync table: the input is the file of line 1, spoken by a head with a
// morph; the slot is ticked until it is free again.
#include "fuzz/support/fuzz_support.h"
#include "game/presentation/speech.h"
#include "platform/y3d.h"
#include "platform/y3d_visual.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("tables\\dat\\00000001.dat", data, size);
  Y3D_frame* head = Y3DNewFrame(Y3DFRAME_MODEL);
  auto* morph = static_cast<Y3D_morph*>(Y3DNewVisual(Y3DVISUAL_SINGLEMORPH));
  morph->SetCounts(3, 5);
  morph->SetName("base");
  morph->LinkTo(head, 0);
  SetSpeakerFrame(0, head);
  Speak(0, 1, 0, 0);
  for (int i = 0; i < 4000 && SpeechSlot(0).state != kSpeechFree; ++i) TickSpeech(40);
  ReleaseSpeech();
  morph->Release();
  head->Release();
  return 0;
}
