/*
 * Answers questions about display hardware from a table held in memory. Open and Close only switch
 * a flag, and each query that names an adapter goes through Adapter(), which gives null while the
 * source is closed or the index is past the end. A closed source therefore looks like a machine
 * without adapters. VideoMemory is apart from this: it reads the table directly and works without
 * Open.
 */
#include "setup/display_source.h"

DisplayTable DefaultDisplayTable() {
  DisplayTableAdapter a;
  a.id.description = "Kavra headless display adapter";
  // Four 16-bit fields packed from high to low: 6, 14, 10 and 1 read as version 6.14.10.1.
  a.id.driver_version = (uint64_t{6} << 48) | (uint64_t{14} << 32) | (uint64_t{10} << 16) | 1;
  const uint32_t sizes[][2] = {{640, 480},  {800, 600},   {1024, 768}, {1152, 864},
                               {1280, 960}, {1280, 1024}, {1600, 1200}};
  // 2 formats x 7 sizes x 3 rates give 42 modes, grouped by format, then by size.
  for (uint32_t format : {kFormatR5G6B5, kFormatX8R8G8B8})
    for (const auto& s : sizes)
      for (uint32_t hz : {60u, 75u, 85u}) a.modes.push_back({{s[0], s[1], hz, format}, true});
  const uint32_t all =
      kSamples2Windowed | kSamples4Windowed | kSamples2Fullscreen | kSamples4Fullscreen;
  a.multisample[kFormatR5G6B5] = all;
  a.multisample[kFormatX8R8G8B8] = all;
  DisplayTable t;
  t.adapters.push_back(a);
  t.video_memory_bytes = uint64_t{128} << 20;
  return t;
}

bool TableDisplaySource::Open() {
  // An unavailable table returns before the counter, so open_count_ counts successful opens only.
  if (!table_.available) return false;
  open_ = true;
  ++open_count_;
  return true;
}

void TableDisplaySource::Close() { open_ = false; }

// The pointer leads into the table's own vector, so it holds only until the adapters are changed
// through Table().
const DisplayTableAdapter* TableDisplaySource::Adapter(uint32_t adapter) const {
  if (!open_ || adapter >= table_.adapters.size()) return nullptr;
  return &table_.adapters[adapter];
}

uint32_t TableDisplaySource::AdapterCount() {
  return open_ ? static_cast<uint32_t>(table_.adapters.size()) : 0;
}

bool TableDisplaySource::AdapterIdentifier(uint32_t adapter, DisplayAdapterId& out) {
  const DisplayTableAdapter* a = Adapter(adapter);
  if (!a || !a->identifier_ok) return false;
  out = a->id;
  return true;
}

uint32_t TableDisplaySource::ModeCount(uint32_t adapter) {
  const DisplayTableAdapter* a = Adapter(adapter);
  return a ? static_cast<uint32_t>(a->modes.size()) : 0;
}

bool TableDisplaySource::EnumMode(uint32_t adapter, uint32_t index, DisplayMode& out) {
  const DisplayTableAdapter* a = Adapter(adapter);
  // An unreadable mode still counts in ModeCount, so a caller has to go on to the next index after
  // a false here.
  if (!a || index >= a->modes.size() || !a->modes[index].readable) return false;
  out = a->modes[index].mode;
  return true;
}

bool TableDisplaySource::CheckMultiSample(uint32_t adapter, uint32_t format, bool windowed,
                                          uint32_t samples) {
  const DisplayTableAdapter* a = Adapter(adapter);
  if (!a) return false;
  auto it = a->multisample.find(format);
  if (it == a->multisample.end()) return false;
  // The bit stays 0 for sample counts other than 2 and 4, so 8 samples are refused whatever the
  // table holds. For 4 samples in full screen the bit is 0x20, which the default mask 0x3C
  // contains.
  uint32_t bit = 0;
  if (samples == 2) bit = windowed ? kSamples2Windowed : kSamples2Fullscreen;
  if (samples == 4) bit = windowed ? kSamples4Windowed : kSamples4Fullscreen;
  return bit != 0 && (it->second & bit) != 0;
}

bool TableDisplaySource::WBufferCaps(uint32_t adapter, bool& wbuffer) {
  const DisplayTableAdapter* a = Adapter(adapter);
  if (!a || !a->caps_ok) return false;
  wbuffer = a->wbuffer;
  return true;
}

bool TableDisplaySource::VideoMemory(uint64_t& bytes) {
  // Tests whether a value is present, not its size: a stored 0 is a successful answer of 0 bytes.
  if (!table_.video_memory_bytes) return false;
  bytes = *table_.video_memory_bytes;
  return true;
}
