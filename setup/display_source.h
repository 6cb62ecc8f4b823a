// What the setup program learns about the display hardware: adapters, their
// display modes, multisampling, the W-buffer capability and the video memory.
// The program asks through DisplaySource; on this machine the answers come
// from a table (by default one headless adapter), and tests give their own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Display formats the program knows; modes in any other format are ignored.
constexpr uint32_t kFormatA8R8G8B8 = 21;
constexpr uint32_t kFormatX8R8G8B8 = 22;
constexpr uint32_t kFormatR5G6B5 = 23;
constexpr uint32_t kFormatX1R5G5B5 = 24;

// Multisample support bits, per check that succeeds (the layout of
// S_mode_entry::caps).
constexpr uint32_t kSamples2Windowed = 0x04;
constexpr uint32_t kSamples4Windowed = 0x08;
constexpr uint32_t kSamples2Fullscreen = 0x10;
constexpr uint32_t kSamples4Fullscreen = 0x20;

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;  // Hz; 0 when the adapter does not say
  uint32_t format = 0;
};

struct DisplayAdapterId {
  std::string description;
  uint64_t driver_version = 0;  // product, version, sub-version, build: 16 bits each, high to low
};

class DisplaySource {
public:
  virtual ~DisplaySource() = default;
  // Opens the display interface; false when no display devices can be used.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual uint32_t AdapterCount() = 0;
  virtual bool AdapterIdentifier(uint32_t adapter, DisplayAdapterId& out) = 0;
  virtual uint32_t ModeCount(uint32_t adapter) = 0;
  // False when the mode cannot be read (the mode is then skipped).
  virtual bool EnumMode(uint32_t adapter, uint32_t index, DisplayMode& out) = 0;
  virtual bool CheckMultiSample(uint32_t adapter, uint32_t format, bool windowed,
                                uint32_t samples) = 0;
  // The hardware device's W-buffer capability; false when the capabilities
  // cannot be read.
  virtual bool WBufferCaps(uint32_t adapter, bool& wbuffer) = 0;
  // Local video memory of the primary display driver, in bytes; false on failure.
  virtual bool VideoMemory(uint64_t& bytes) = 0;
};

// A table of display hardware; every failure the program meets can be
// described in it.
struct DisplayTableMode {
  DisplayMode mode;
  bool readable = true;
};

struct DisplayTableAdapter {
  DisplayAdapterId id;
  bool identifier_ok = true;
  std::vector<DisplayTableMode> modes;
  // Per format: the multisample checks that succeed (kSamples* bits).
  std::map<uint32_t, uint32_t> multisample;
  bool caps_ok = true;
  bool wbuffer = true;
};

struct DisplayTable {
  bool available = true;
  std::vector<DisplayTableAdapter> adapters;
  std::optional<uint64_t> video_memory_bytes;  // nullopt: the query fails
};

// The headless machine: one adapter with the usual resolutions from 640 x 480
// to 1600 x 1200 in 16 and 32 bits at 60, 75 and 85 Hz, 2 and 4 samples,
// W-buffer, and 128 MB of video memory.
DisplayTable DefaultDisplayTable();

class TableDisplaySource final : public DisplaySource {
public:
  explicit TableDisplaySource(DisplayTable table) : table_(std::move(table)) {}

  bool Open() override;
  void Close() override;
  uint32_t AdapterCount() override;
  bool AdapterIdentifier(uint32_t adapter, DisplayAdapterId& out) override;
  uint32_t ModeCount(uint32_t adapter) override;
  bool EnumMode(uint32_t adapter, uint32_t index, DisplayMode& out) override;
  bool CheckMultiSample(uint32_t adapter, uint32_t format, bool windowed,
                        uint32_t samples) override;
  bool WBufferCaps(uint32_t adapter, bool& wbuffer) override;
  bool VideoMemory(uint64_t& bytes) override;

  DisplayTable& Table() { return table_; }
  bool IsOpen() const { return open_; }
  int OpenCount() const { return open_count_; }

private:
  const DisplayTableAdapter* Adapter(uint32_t adapter) const;

  DisplayTable table_;
  bool open_ = false;
  int open_count_ = 0;
};
