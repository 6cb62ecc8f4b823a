// The display source of this machine: its displays and their modes as SDL
// reports them (platform/display_query.h), one adapter per display. Modes of
// 32 and 24 bits count as X8R8G8B8, 16 bits as R5G6B5, 15 bits as X1R5G5B5;
// multisampling is what the OpenGL renderer takes (2 and 4 samples, windowed
// and full screen alike); OpenGL has no W-buffer. The video memory is known
// when the driver tells it; otherwise its query fails and the dialog takes
// the lowest detection row.
#pragma once

#include <string>

#include "platform/display_query.h"
#include "setup/display_source.h"

class MachineDisplaySource final : public DisplaySource {
public:
  // Reads the machine once; false with the reason when it has no display
  // (the caller then uses the headless table).
  bool Probe(std::string& why);

  bool Open() override;
  void Close() override { open_ = false; }
  uint32_t AdapterCount() override;
  bool AdapterIdentifier(uint32_t adapter, DisplayAdapterId& out) override;
  uint32_t ModeCount(uint32_t adapter) override;
  bool EnumMode(uint32_t adapter, uint32_t index, DisplayMode& out) override;
  bool CheckMultiSample(uint32_t adapter, uint32_t format, bool windowed,
                        uint32_t samples) override;
  bool WBufferCaps(uint32_t adapter, bool& wbuffer) override;
  bool VideoMemory(uint64_t& bytes) override;

  // The report the source answers from (tests give their own).
  void SetReport(const S_display_report& report) {
    report_ = report;
    probed_ = true;
  }

private:
  S_display_report report_;
  bool probed_ = false;
  bool open_ = false;
};
