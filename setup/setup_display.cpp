// The dialog's display operations: video memory, adapters, the mode table,
// the resolution, refresh-rate, depth and antialiasing lists, and the
// automatic detection.
#include <cstdio>

#include "setup/setup_dialog.h"

namespace {

// A range test: the accepted formats are those numbered from the first constant to the last, so it
// depends on how the constants are ordered.
bool KnownFormat(uint32_t format) { return format >= kFormatA8R8G8B8 && format <= kFormatX1R5G5B5; }
bool Is32Bit(uint32_t format) { return format == kFormatA8R8G8B8 || format == kFormatX8R8G8B8; }

struct DetectionRow {
  int max_mb;  // inclusive; the last row takes everything above
  uint32_t width, height, bpp;
  uint8_t tex_low_detail, tex_compressed, tex_truecolor, lightmap_truecolor;
};

// Ordered by rising memory, because Autodetect stops at the first row that fits. The negative
// limit marks the catch-all and has to stay last.
const DetectionRow kDetection[] = {
    {8, 640, 480, 16, 1, 1, 0, 0},    {16, 800, 600, 16, 1, 1, 0, 1},
    {32, 800, 600, 32, 0, 1, 0, 1},   {64, 1024, 768, 32, 0, 1, 0, 1},
    {-1, 1280, 1024, 32, 0, 0, 1, 1},
};

}  // namespace

// Returns 0 only when the query fails; a card reporting less than 1 MB still gives 1, since p
// starts there.
int SetupDialog::GetVideoMemoryMB() {
  uint64_t bytes = 0;
  if (!display_.VideoMemory(bytes)) return 0;
  // The shift drops the fraction of a megabyte before rounding: a report of 127.5 MB becomes 127,
  // then 128, while 129 becomes 256. The bound on p keeps the doubling inside int32_t.
  uint64_t mb = bytes >> 20;
  // Rounded up to a power of two (cards report a little less than they hold).
  int32_t p = 1;
  while (static_cast<uint64_t>(p) < mb && p < (1 << 30)) p <<= 1;
  return p;
}

// Changes the record but no control, and leaves the adapter choice alone. It reads
// video_memory_mb_, which FillAdapterInfo sets, so that must run first; an amount of 0 lands in
// the lowest row.
void SetupDialog::Autodetect() {
  record_.multipass = 0;
  record_.suspend_inactive = 1;
  record_.clip_always = 0;
  record_.antialias = 0;
  record_.fullscreen = 1;
  record_.hw_tnl = 1;
  record_.vsync = 0;
  record_.refresh = 0;
  record_.no_sound = 0;
  record_.sw_mixing = 0;
  const DetectionRow* row = &kDetection[0];
  for (const DetectionRow& r : kDetection) {
    row = &r;
    // The last row never breaks out; the loop simply ends with row pointing at it. So 32 MB stops
    // at 800 x 600 in 32 bits, and 128 MB falls through to 1280 x 1024.
    if (r.max_mb >= 0 && video_memory_mb_ <= r.max_mb) break;
  }
  record_.width = row->width;
  record_.height = row->height;
  record_.bpp = row->bpp;
  record_.tex_low_detail = row->tex_low_detail;
  record_.tex_compressed = row->tex_compressed;
  record_.tex_truecolor = row->tex_truecolor;
  record_.lightmap_truecolor = row->lightmap_truecolor;
}

// Needs the mode table from FillAdapterInfo; with an empty table the record stays unchanged,
// fullscreen included. The largest mode by area stands for the desktop, computed in 64 bits so the
// product cannot overflow.
void SetupDialog::FitNewRecordBelowDesktop() {
  const S_mode_entry* desktop = nullptr;
  for (const S_mode_entry& m : modes_)
    if (!desktop || int64_t{m.width} * m.height > int64_t{desktop->width} * desktop->height)
      desktop = &m;
  if (!desktop) return;
  record_.fullscreen = 0;
  // Both sides must be strictly smaller. On a 1280 x 1024 desktop, 1280 x 960 fails on its width
  // and 1024 x 768 passes.
  auto below = [&](int64_t w, int64_t h) { return w < desktop->width && h < desktop->height; };
  if (below(record_.width, record_.height)) return;
  const S_mode_entry* best = nullptr;
  for (const S_mode_entry& m : modes_)
    if (below(m.width, m.height) &&
        (!best || int64_t{m.width} * m.height > int64_t{best->width} * best->height))
      best = &m;
  // Nothing below it: the desktop's own size, never more.
  if (!best) best = desktop;
  record_.width = static_cast<uint32_t>(best->width);
  record_.height = static_cast<uint32_t>(best->height);
}

// Can be called repeatedly: the flag lets Close run once for each successful Open.
void SetupDialog::ReleaseD3D() {
  if (d3d_open_) display_.Close();
  d3d_open_ = false;
}

// Closes an earlier display session before opening a new one, so it can be run again. If opening
// fails, the adapter list stays empty and d3d_open_ stays false.
bool SetupDialog::EnumAdapters() {
  ResetContent(kIdAdapter);
  ReleaseD3D();
  if (!display_.Open()) return false;
  d3d_open_ = true;

  uint32_t count = display_.AdapterCount();
  // Read as a signed byte, so a stored 255 becomes -1 and falls back to adapter 0, as does an
  // ordinal beyond the count.
  int8_t wanted = static_cast<int8_t>(record_.adapter);
  if (wanted < 0 || static_cast<uint32_t>(wanted) >= count) record_.adapter = 0;

  int remembered = -1;
  for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
    DisplayAdapterId id;
    // Skipped adapters make list positions differ from ordinals, hence the ordinal is kept as item
    // data and the position is remembered separately.
    if (!display_.AdapterIdentifier(ordinal, id)) continue;
    int pos = AddString(kIdAdapter, id.description, ordinal);
    if (ordinal == record_.adapter) remembered = pos;
  }
  SetCurSel(kIdAdapter, remembered >= 0 ? remembered : 0);
  FillAdapterInfo();

  bool wbuffer = false;
  // When the capability query itself fails, support is assumed.
  wbuffer_supported_ = display_.WBufferCaps(record_.adapter, wbuffer) ? wbuffer : true;
  return true;
}

// Rebuilds everything that depends on the adapter: memory size, driver version, mode table,
// resolution list and, through FillRefreshRates, the rates. Expects record_.adapter to be settled
// already.
bool SetupDialog::FillAdapterInfo() {
  ResetContent(kIdResolution);
  if (!d3d_open_) return false;

  DisplayAdapterId id;
  bool identified = display_.AdapterIdentifier(record_.adapter, id);
  video_memory_mb_ = GetVideoMemoryMB();

  if (identified) {
    // Four 16-bit parts, highest first: 0x0006000E000A1234 yields 6, 14, 10 and 4660.
    uint64_t v = id.driver_version;
    SetControlText(kIdDriverVersion,
                   FormatSetupText(CodeString(2), {static_cast<long long>((v >> 48) & 0xFFFF),
                                                   static_cast<long long>((v >> 32) & 0xFFFF),
                                                   static_cast<long long>((v >> 16) & 0xFFFF),
                                                   static_cast<long long>(v & 0xFFFF)}));
  } else {
    SetControlText(kIdDriverVersion, "");
  }
  char vram[64];
  std::snprintf(vram, sizeof vram, "VRAM: %iMB", video_memory_mb_);
  SetControlText(kIdVideoMemory, vram);

  modes_.clear();
  uint32_t mode_count = display_.ModeCount(record_.adapter);
  // The limit counts distinct sizes, not raw modes, because repeated sizes are merged below.
  for (uint32_t i = 0; i < mode_count && modes_.size() < kMaxModeEntries; ++i) {
    DisplayMode m;
    if (!display_.EnumMode(record_.adapter, i, m) || !KnownFormat(m.format)) continue;
    uint32_t caps = Is32Bit(m.format) ? 2 : 1;
    if (display_.CheckMultiSample(record_.adapter, m.format, true, 2)) caps |= kSamples2Windowed;
    if (display_.CheckMultiSample(record_.adapter, m.format, true, 4)) caps |= kSamples4Windowed;
    if (display_.CheckMultiSample(record_.adapter, m.format, false, 2)) caps |= kSamples2Fullscreen;
    if (display_.CheckMultiSample(record_.adapter, m.format, false, 4)) caps |= kSamples4Fullscreen;
    bool merged = false;
    // The same size turns up once per format and refresh rate. Its bits are combined, so 1024 x
    // 768 in 16 and 32 bits becomes one entry with depth bits 1 | 2 = 3. A sample bit therefore
    // means that at least one of the formats supports it.
    for (S_mode_entry& e : modes_) {
      if (e.width == static_cast<int32_t>(m.width) && e.height == static_cast<int32_t>(m.height)) {
        e.caps |= caps;
        merged = true;
        break;
      }
    }
    if (!merged)
      modes_.push_back({static_cast<int32_t>(m.width), static_cast<int32_t>(m.height), caps});
  }

  for (size_t i = 0; i < modes_.size(); ++i) {
    const S_mode_entry& e = modes_[i];
    char text[64];
    // Padding to four places makes text order agree with numeric order, as a space sorts before a
    // digit: " 640" comes before "1024".
    std::snprintf(text, sizeof text, "%4d x %4d", e.width, e.height);
    // The item data is the index into modes_, which FillDepthAndAA uses to get back to the entry
    // whatever the list order.
    int pos = AddString(kIdResolution, text, static_cast<int64_t>(i));
    if (e.width == static_cast<int32_t>(record_.width) &&
        e.height == static_cast<int32_t>(record_.height))
      SetCurSel(kIdResolution, pos);
  }
  FillRefreshRates();
  return true;
}

// Enumerates the display's modes again because modes_ keeps no rates. The result depends on the
// record's adapter, size and depth, so the list goes stale when one of them changes.
bool SetupDialog::FillRefreshRates() {
  ResetContent(kIdRefresh);
  AddString(kIdRefresh, CodeString(29), 0);
  if (!d3d_open_) return false;

  int remembered = 0;
  uint32_t mode_count = display_.ModeCount(record_.adapter);
  for (uint32_t i = 0; i < mode_count; ++i) {
    DisplayMode m;
    if (!display_.EnumMode(record_.adapter, i, m) || !KnownFormat(m.format)) continue;
    uint32_t depth = Is32Bit(m.format) ? 32 : 16;
    if (depth != record_.bpp || m.width != record_.width || m.height != record_.height ||
        m.refresh == 0)
      continue;
    char text[32];
    std::snprintf(text, sizeof text, "%u Hz", m.refresh);
    int pos = AddString(kIdRefresh, text, m.refresh);
    if (m.refresh == record_.refresh) remembered = pos;
  }
  SetCurSel(kIdRefresh, remembered);
  // Position 0 is treated as the entry without a fixed rate. A stored 85 when only 60 and 75 are
  // offered is thus reset to 0.
  if (remembered == 0) record_.refresh = 0;
  return true;
}

// An index of -1 looks the mode up by the record's size; other values are positions in the
// resolution list. Without a matching mode it returns false, leaving the depth list empty and
// antialiasing with its first entry alone.
bool SetupDialog::FillDepthAndAA(int index) {
  ResetContent(kIdDepth);
  ResetContent(kIdAntialias);
  AddString(kIdAntialias, CodeString(34), 0);

  const S_mode_entry* entry = nullptr;
  if (index == -1) {
    for (const S_mode_entry& e : modes_)
      if (e.width == static_cast<int32_t>(record_.width) &&
          e.height == static_cast<int32_t>(record_.height)) {
        entry = &e;
        break;
      }
  } else {
    int64_t data = GetItemData(kIdResolution, index);
    if (data >= 0 && data < static_cast<int64_t>(modes_.size()))
      entry = &modes_[static_cast<size_t>(data)];
  }
  if (!entry) return false;

  // Sample support is tracked separately for windowed and fullscreen use, so switching between
  // them calls for refilling this list.
  bool fullscreen = record_.fullscreen != 0;
  uint32_t bit2 = fullscreen ? kSamples2Fullscreen : kSamples2Windowed;
  uint32_t bit4 = fullscreen ? kSamples4Fullscreen : kSamples4Windowed;
  if (!(record_.antialias != 0 && (entry->caps & bit2) && (entry->caps & bit4)))
    SetCurSel(kIdAntialias, 0);

  bool has16 = entry->caps & 1;
  bool has32 = entry->caps & 2;
  if (has16) AddString(kIdDepth, "16", 16);
  if (has32) AddString(kIdDepth, "32", 32);
  // A size offered in a single depth forces the record to that depth. FillRefreshRates filters on
  // bpp, so the matching rates depend on this value too.
  if (has16 && !has32 && record_.bpp == 32) record_.bpp = 16;
  if (has32 && !has16 && record_.bpp == 16) record_.bpp = 32;
  // Position 1 is "32" only when both depths are listed; a lone depth sits at position 0.
  SetCurSel(kIdDepth, (has16 && has32 && record_.bpp != 16) ? 1 : 0);

  if (entry->caps & bit2) {
    int pos = AddString(kIdAntialias, " 2x", 2);
    if (record_.antialias == 2) SetCurSel(kIdAntialias, pos);
  }
  if (entry->caps & bit4) {
    int pos = AddString(kIdAntialias, " 4x", 4);
    if (record_.antialias == 4) SetCurSel(kIdAntialias, pos);
  }
  return true;
}
