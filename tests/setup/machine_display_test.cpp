// The machine's display source, on reports made here: displays become
// adapters, depths become the dialog's formats, multisampling follows the
// renderer, and a video memory the driver does not tell fails its query.
#include <gtest/gtest.h>

#include "platform/display_query.h"
#include "setup/machine_display_source.h"

namespace {

TEST(MachineDisplaySource, AnswersFromTheReport) {
  S_display_report report;
  report.displays.push_back(
      {"Screen A", {{1024, 768, 60, 32}, {800, 600, 0, 16}, {640, 480, 60, 8}}});
  report.displays.push_back({"Screen B", {{1920, 1080, 75, 32}}});
  report.renderer = "llvmpipe";
  report.driver_version = DriverVersionFromText("4.5 (Core Profile) Mesa 22.3.6");
  report.max_samples = 2;
  MachineDisplaySource source;
  // Handing over a report is not enough at first: the source lists no adapters until Open.
  source.SetReport(report);
  EXPECT_EQ(source.AdapterCount(), 0u) << "nothing before Open";
  ASSERT_TRUE(source.Open());
  ASSERT_EQ(source.AdapterCount(), 2u);
  DisplayAdapterId id;
  ASSERT_TRUE(source.AdapterIdentifier(0, id));
  EXPECT_EQ(id.description, "Screen A (llvmpipe)");
  // Each part of the driver's version takes 16 bits from the top down, here 22, 3, 6 and an empty
  // lowest part.
  EXPECT_EQ(id.driver_version, (uint64_t{22} << 48) | (uint64_t{3} << 32) | (uint64_t{6} << 16));
  EXPECT_FALSE(source.AdapterIdentifier(2, id));

  ASSERT_EQ(source.ModeCount(0), 3u);
  DisplayMode m;
  // A depth of 8 has no format and gives 0, but the mode is still listed, so mode numbers match
  // the report.
  const uint32_t formats[] = {kFormatX8R8G8B8, kFormatR5G6B5, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(source.EnumMode(0, i, m));
    EXPECT_EQ(m.format, formats[i]) << i;
  }
  EXPECT_EQ(m.width, 640u);
  EXPECT_FALSE(source.EnumMode(0, 3, m));

  // The report's limit of 2 samples lets 2 pass and refuses 4.
  EXPECT_TRUE(source.CheckMultiSample(0, kFormatX8R8G8B8, true, 2));
  EXPECT_FALSE(source.CheckMultiSample(0, kFormatX8R8G8B8, false, 4));
  // Starts as true so that the false below must come from the call, whose own result just says
  // that it answered.
  bool wbuffer = true;
  ASSERT_TRUE(source.WBufferCaps(1, wbuffer));
  EXPECT_FALSE(wbuffer);
  uint64_t bytes = 0;
  EXPECT_FALSE(source.VideoMemory(bytes));
  report.video_memory_known = true;
  report.video_memory_bytes = uint64_t{256} << 20;
  // A new report takes effect at once, without a second Open.
  source.SetReport(report);
  ASSERT_TRUE(source.VideoMemory(bytes));
  EXPECT_EQ(bytes, uint64_t{256} << 20);
}

TEST(MachineDisplaySource, DriverVersionsFromTheRenderersText) {
  struct S_case {
    const char* text;
    uint64_t version;
  };
  const auto v = [](uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return (a << 48) | (b << 32) | (c << 16) | d;
  };
  // A version number later in the text wins over the leading one, which counts only when it stands
  // alone, as in "3.3". Parts not given are 0, and 99999999 is cut to 0xFFFF so that it cannot
  // spill into its neighbour.
  for (const S_case& c :
       {S_case{"4.5 (Compatibility Profile) Mesa 22.3.6", v(22, 3, 6, 0)},
        S_case{"4.6.0 NVIDIA 535.104.05", v(535, 104, 5, 0)}, S_case{"3.3", v(3, 3, 0, 0)},
        S_case{"no numbers", 0}, S_case{"", 0}, S_case{"99999999.1", v(0xFFFF, 1, 0, 0)}})
    EXPECT_EQ(DriverVersionFromText(c.text), c.version) << c.text;
}

}  // namespace
