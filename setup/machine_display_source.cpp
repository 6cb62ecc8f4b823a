/*
 * Answers display questions from one report about the real machine. Probe or SetReport fills the
 * report, and Open then succeeds only if it lists at least one display. AdapterCount is 0 until
 * then, and the per-adapter calls check their index against it, so they fail on a closed source
 * without a test of their own. VideoMemory needs only the report.
 */
#include "setup/machine_display_source.h"

bool MachineDisplaySource::Probe(std::string& why) {
  probed_ = QueryDisplays(report_, why);
  return probed_;
}

bool MachineDisplaySource::Open() {
  open_ = probed_ && !report_.displays.empty();
  return open_;
}

uint32_t MachineDisplaySource::AdapterCount() {
  return open_ ? static_cast<uint32_t>(report_.displays.size()) : 0;
}

bool MachineDisplaySource::AdapterIdentifier(uint32_t adapter, DisplayAdapterId& out) {
  if (adapter >= AdapterCount()) return false;
  out.description = report_.displays[adapter].name;
  // A display "A" with renderer "B" is shown as "A (B)".
  if (!report_.renderer.empty()) out.description += " (" + report_.renderer + ")";
  out.driver_version = report_.driver_version;
  return true;
}

uint32_t MachineDisplaySource::ModeCount(uint32_t adapter) {
  return adapter < AdapterCount() ? static_cast<uint32_t>(report_.displays[adapter].modes.size())
                                  : 0;
}

bool MachineDisplaySource::EnumMode(uint32_t adapter, uint32_t index, DisplayMode& out) {
  // ModeCount is 0 for a closed source or a bad adapter, so this one test also guards the
  // displays[adapter] access below.
  if (index >= ModeCount(adapter)) return false;
  const S_display_mode_info& m = report_.displays[adapter].modes[index];
  out.width = m.width;
  out.height = m.height;
  out.refresh = m.refresh;
  // A depth the game does not use gets a format the dialog skips.
  out.format = m.bits == 32   ? kFormatX8R8G8B8
               : m.bits == 16 ? kFormatR5G6B5
               : m.bits == 15 ? kFormatX1R5G5B5
                              : 0;
  return true;
}

// Format and windowed flag play no part. A max_samples of 2 allows 2 samples and refuses 4.
bool MachineDisplaySource::CheckMultiSample(uint32_t adapter, uint32_t, bool, uint32_t samples) {
  return adapter < AdapterCount() && (samples == 2 || samples == 4) &&
         static_cast<uint32_t>(report_.max_samples) >= samples;
}

bool MachineDisplaySource::WBufferCaps(uint32_t adapter, bool& wbuffer) {
  if (adapter >= AdapterCount()) return false;
  // Succeeds with false: the answer is a known "no W-buffer", not capabilities that could not be
  // read.
  wbuffer = false;
  return true;
}

bool MachineDisplaySource::VideoMemory(uint64_t& bytes) {
  if (!report_.video_memory_known) return false;
  bytes = report_.video_memory_bytes;
  return true;
}
