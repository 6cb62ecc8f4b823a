/*
 * Holds the one sound output of the process and guards the streams opened on it. Each successful
 * open and each close raises a generation number, and an OutputStream remembers the number its id
 * was issued under. Its calls go through Live, which yields the output only while both still
 * match, so a stale id never reaches a newer output.
 */
#include "platform/sound_output.h"

#include <cstdio>

#include "platform/debug_print.h"

namespace {
SoundOutputFactory g_output_factory = nullptr;
std::unique_ptr<SoundOutput> g_output;
uint32_t g_generation = 1;
std::string g_failure;
}  // namespace

void SetSoundOutputFactory(SoundOutputFactory factory) { g_output_factory = factory; }

bool OpenSoundOutput() {
  if (g_output) return true;
  // Cleared before the factory check, so having no factory leaves an empty reason, unlike a device
  // that failed to open.
  g_failure.clear();
  if (!g_output_factory) return false;
  std::unique_ptr<SoundOutput> output = g_output_factory();
  std::string why = "no sound output";
  if (!output || !output->Open(why)) {
    std::fprintf(stderr, "Game: no sound (%s), the game runs silent\n", why.c_str());
    dbgWarn("YSnd: no sound (%s), the game runs silent", why.c_str());
    g_failure = why;
    return false;
  }
  g_output = std::move(output);
  ++g_generation;
  dbgPrintf("YSnd: sound output open");
  return true;
}

void CloseSoundOutput() {
  if (!g_output) return;
  g_output.reset();
  ++g_generation;
}

SoundOutput* GetSoundOutput() { return g_output.get(); }
const std::string& SoundOutputFailure() { return g_failure; }
uint32_t SoundOutputGeneration() { return g_generation; }

SoundOutput* OutputStream::Live() const {
  return id_ && generation_ == g_generation ? g_output.get() : nullptr;
}

void OutputStream::Open(const std::string& file_name) {
  Close();
  if (!g_output) return;
  // An id of 0 makes Live return null, so later calls on this stream do nothing.
  id_ = g_output->OpenStream(file_name);
  generation_ = g_generation;
}

void OutputStream::Play(uint64_t position_us) {
  if (SoundOutput* out = Live()) out->PlayStream(id_, position_us);
}

void OutputStream::Pause() {
  if (SoundOutput* out = Live()) out->PauseStream(id_);
}

void OutputStream::SetVolume(float volume) {
  if (SoundOutput* out = Live()) out->SetStreamVolume(id_, volume);
}

void OutputStream::Close() {
  if (SoundOutput* out = Live()) out->CloseStream(id_);
  id_ = 0;
}

bool OutputStream::IsHeard() const { return Live() != nullptr; }
