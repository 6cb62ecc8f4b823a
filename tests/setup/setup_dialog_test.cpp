// The settings record in and out of the dialog, the toggle and enable rules,
// the questions and the expert section.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/setup/setup_fixture.h"

namespace {

// Copies the record's fixed-size byte array into a vector, so that it can be compared directly
// with what the store returns, and so that a test can shorten, lengthen or patch it.
std::vector<uint8_t> Bytes(const S_setup_record& r) {
  auto b = r.ToBytes();
  return {b.begin(), b.end()};
}

// Writes the value low byte first: PutU32(b, 2, 1024) sets bytes 2 to 5 to 00 04 00 00. There is
// no bounds check, so the vector must already reach at + 3.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(SetupRecordIn, InvalidStoredValueStartsFromDefaultsAndDetection) {
  auto valid = Bytes(DefaultSetupRecord());
  // One byte less and one byte more than the 63 of a valid record: the length has to match
  // exactly.
  std::vector<uint8_t> shorter(valid.begin(), valid.end() - 1);
  auto longer = valid;
  longer.push_back(0);
  auto v19 = valid;
  // Byte 0 is the low byte of the version and byte 1 stays 0, so the value has the right length
  // and is refused for its version alone.
  v19[0] = 19;
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> stored;
  };
  for (const Case& c : {Case{"missing", std::nullopt}, Case{"62 bytes", shorter},
                        Case{"64 bytes", longer}, Case{"version 19", v19}}) {
    SCOPED_TRACE(c.name);
    SetupFixture f;
    // The "missing" case writes nothing, so the store is still empty when the dialog opens.
    if (c.stored) {
      // A stored value that differs from the defaults in a field detection keeps.
      std::vector<uint8_t> s = *c.stored;
      s[25] = 1;  // triple_buffer
      f.store.PutBytes(s);
    }
    SetupDialog& d = f.Open();
    EXPECT_FALSE(d.RecordFound());
    // Starting from the defaults and changing just the detected fields makes the comparison cover
    // the whole record. Triple buffering stays at its default here, so a dialog that took part of
    // a refused value would fail.
    S_setup_record expected = DefaultSetupRecord();
    expected.width = 1280;  // 128 MB
    expected.height = 1024;
    expected.fullscreen = 0;  // a window below the desktop
    expected.tex_compressed = 0;
    expected.tex_truecolor = 1;
    EXPECT_EQ(Bytes(d.Record()), Bytes(expected));
  }
}

TEST(SetupRecordIn, ValidRecordIsTakenWholeAndWrittenBackUnchanged) {
  SetupFixture f;
  S_setup_record r = DefaultSetupRecord();
  r.width = 1024;
  r.height = 768;
  r.bpp = 16;
  r.refresh = 75;
  r.fullscreen = 1;
  r.language = 2;  // the hidden list keeps it
  r.speakers = 2;
  r.option_float1 = 0.5f;
  r.option_level3 = 4;
  f.store.PutRecord(r);
  SetupDialog& d = f.Open();
  EXPECT_TRUE(d.RecordFound());
  // The list still selects the item of the stored language although it is hidden and cannot be
  // used; visibility and selection are separate.
  EXPECT_EQ(d.SelectedText(kIdLanguage), "Deutch");
  EXPECT_FALSE(d.Control(kIdLanguage)->visible);
  EXPECT_FALSE(d.CanUse(kIdLanguage));
  EXPECT_EQ(d.SelectedText(kIdSpeakers), "Quadrophonic speakers");
  EXPECT_EQ(d.SelectedText(kIdRefresh), "75 Hz");
  ASSERT_TRUE(d.UserClick(kIdSave));
  EXPECT_TRUE(d.Ended());
  EXPECT_EQ(d.Result(), 0);
  // Comparing all the bytes also covers the fields set above that have no expectation of their
  // own, such as option_float1 and option_level3: saving without a change must give the same value
  // back.
  EXPECT_EQ(*f.store.Stored(), Bytes(r));
}

TEST(SetupRecordOut, BytesWrittenFollowTheRecordLayout) {
  SetupFixture f;
  S_setup_record stored = DefaultSetupRecord();
  // None of the clicks and selections below touches these three fields. They must come out at
  // bytes 43, 47 and 55 as they went in.
  stored.option_float2 = 0.25f;
  stored.option_level1 = -3;
  stored.option_density = 5;
  f.store.PutRecord(stored);
  SetupDialog& d = f.Open();
  // Change fields of every width through the controls.
  ASSERT_TRUE(d.UserClick(kIdFullscreen));
  // Full screen has to be on by now, because the depth and refresh lists are disabled while the
  // record asks for a window.
  ASSERT_TRUE(f.Select(kIdResolution, "1024 x  768"));
  ASSERT_TRUE(f.Select(kIdDepth, "16"));
  ASSERT_TRUE(f.Select(kIdResolution, "1024 x  768"));  // refresh rates for 16 bits
  ASSERT_TRUE(f.Select(kIdRefresh, "85 Hz"));
  ASSERT_TRUE(f.Select(kIdAntialias, " 4x"));
  ASSERT_TRUE(d.UserClick(kIdTripleBuffer));
  ASSERT_TRUE(d.UserClick(kIdVsync));
  ASSERT_TRUE(f.Select(kIdSpeakers, "5.1 surround sound speakers"));
  // This click leaves no_eax at 0 (byte 30 below), whereas the other boxes clicked here end at 1.
  ASSERT_TRUE(d.UserClick(kIdNoEax));
  ASSERT_TRUE(d.UserClick(kIdExpert));
  ASSERT_TRUE(d.UserClick(kIdClipAlways));
  ASSERT_TRUE(d.UserClick(kIdSave));

  // The expected value is built by hand instead of with ToBytes, so a wrong offset there cannot
  // hide behind itself. The fields follow one another without padding: the version takes bytes 0
  // and 1, the next number starts at 2, and the last one starts at 59 and ends at 62, which gives
  // 63 bytes.
  std::vector<uint8_t> e(63, 0);
  e[0] = 20;
  e[1] = 0;
  PutU32(e, 2, 1024);
  PutU32(e, 6, 768);
  PutU32(e, 10, 16);
  PutU32(e, 14, 85);
  e[18] = 4;                  // antialias
  e[19] = 0;                  // multipass
  e[20] = 1;                  // clip_always
  e[21] = 1;                  // fullscreen
  e[22] = 1;                  // hw_tnl
  e[23] = 1;                  // vsync
  e[24] = 0;                  // tex_low_detail
  e[25] = 1;                  // triple_buffer
  e[26] = 1;                  // lightmap_truecolor
  e[27] = 1;                  // tex_compressed
  e[28] = 0;                  // tex_truecolor
  e[29] = 0;                  // no_sound
  e[30] = 0;                  // no_eax
  e[31] = 1;                  // suspend_inactive
  e[32] = 0;                  // sw_mixing
  e[33] = 3;                  // speakers
  PutU32(e, 34, 0);           // language
  e[38] = 1;                  // wbuffer
  // Floats are stored as their IEEE 754 bits, low byte first. 1.0f has the biased exponent 127,
  // which gives 0x3f800000; 0.25f is 2 to the power -2, exponent 125, which gives 0x3e800000.
  PutU32(e, 39, 0x3f800000);  // 1.0f
  PutU32(e, 43, 0x3e800000);  // 0.25f
  // The conversion to unsigned keeps the two's complement bits: -3 becomes 0xfffffffd, stored as
  // FD FF FF FF.
  PutU32(e, 47, static_cast<uint32_t>(-3));
  PutU32(e, 51, 2);
  PutU32(e, 55, 5);
  PutU32(e, 59, 2);
  // Stops the test before the next line would dereference an empty optional.
  ASSERT_TRUE(f.store.Stored());
  EXPECT_EQ(*f.store.Stored(), e);
}

TEST(SetupRecordOut, FailedWriteIsReportedAndTheDialogStaysOpen) {
  SetupFixture f;
  f.store.memory.SetFailWrites(true);
  SetupDialog& d = f.Open();
  // A true result means that the button could be used, not that the save worked. The outcome is
  // read from Ended, Saved and SaveFailed.
  ASSERT_TRUE(d.UserClick(kIdSave));
  EXPECT_FALSE(d.Ended());
  EXPECT_TRUE(d.SaveFailed());
  EXPECT_FALSE(d.Saved());
  EXPECT_EQ(f.messages.errors,
            std::vector<std::string>{std::string("Setup error|") + kSetupSaveFailedText});
  EXPECT_FALSE(f.store.Stored());

  f.store.memory.SetFailWrites(false);
  // The same dialog can try again once the store accepts writes, without being opened anew.
  ASSERT_TRUE(d.UserClick(kIdSave));
  EXPECT_TRUE(d.Ended());
  EXPECT_TRUE(d.Saved());
  EXPECT_TRUE(IsSetupRecordValid(*f.store.Stored()));
}

TEST(SetupRecordOut, ExitAsksOnlyAfterAChange) {
  SetupFixture f;
  f.store.PutRecord(DefaultSetupRecord());
  SetupDialog& d = f.Open();
  // The record in the dialog still equals the stored one, so Exit ends at once, with -1 where a
  // save gives 0.
  ASSERT_TRUE(d.UserClick(kIdExit));
  EXPECT_TRUE(d.Ended());
  EXPECT_EQ(d.Result(), -1);
  EXPECT_TRUE(f.messages.questions.empty());

  SetupFixture g;
  g.store.PutRecord(DefaultSetupRecord());
  SetupDialog& e = g.Open();
  ASSERT_TRUE(e.UserClick(kIdTripleBuffer));
  // The answers are used in order: No for the first click on Exit, Yes for the second.
  g.messages.answers = {false, true};
  ASSERT_TRUE(e.UserClick(kIdExit));
  EXPECT_FALSE(e.Ended());  // No keeps the dialog
  ASSERT_TRUE(e.UserClick(kIdExit));
  EXPECT_TRUE(e.Ended());
  EXPECT_EQ(e.Result(), -1);
  // The question appears twice, so answering No does not count as having been asked.
  EXPECT_EQ(g.messages.questions,
            (std::vector<std::string>{"Warning|Discard changes ?!", "Warning|Discard changes ?!"}));
  // Writes leaves out the test's own PutRecord, so 0 means that the dialog wrote nothing.
  EXPECT_EQ(g.store.Writes(), 0);
  EXPECT_EQ(*g.store.Stored(), Bytes(DefaultSetupRecord()));
}

TEST(SetupRecordOut, ExitComparesWithAnyStored63ByteValue) {
  // A fresh machine: the detected settings differ from the defaults.
  SetupFixture f;
  SetupDialog& d = f.Open();
  ASSERT_TRUE(d.UserClick(kIdExit));
  EXPECT_EQ(f.messages.questions.size(), 1u);

  // A version 19 value is not taken, but Exit compares with it as stored.
  SetupFixture g;
  S_setup_record old = DefaultSetupRecord();
  old.version = 19;
  g.store.PutRecord(old);
  SetupDialog& e = g.Open();
  // Puts the refused bytes into the dialog's record by hand. Exit then finds no difference from
  // the store and asks nothing; a comparison with the defaults would see another version and ask.
  e.MutableRecord() = old;
  ASSERT_TRUE(e.UserClick(kIdExit));
  EXPECT_TRUE(e.Ended());
  EXPECT_TRUE(g.messages.questions.empty());
}

TEST(SetupRules, HardwareTransformAndMultipassExcludeEachOther) {
  SetupFixture f;
  f.store.PutRecord(DefaultSetupRecord());  // hw_tnl on
  SetupDialog& d = f.Open();
  EXPECT_FALSE(d.CanUse(kIdMultipass));  // the expert section starts closed
  // Multipass and hw_tnl belong to the expert section, whose controls refuse clicks until it is
  // open.
  ASSERT_TRUE(d.UserClick(kIdExpert));

  ASSERT_TRUE(d.UserClick(kIdMultipass));
  EXPECT_EQ(d.Record().multipass, 1);
  EXPECT_EQ(d.Record().hw_tnl, 0);
  // The rule must reach the box as well as the record, or the dialog would show a setting that is
  // not saved.
  EXPECT_FALSE(f.Checked(kIdHwTnl));

  // Any other toggle goes on with multipass while hw_tnl is off...
  ASSERT_TRUE(d.UserClick(kIdTripleBuffer));
  EXPECT_EQ(d.Record().multipass, 1);
  // ...and turning hw_tnl on clears multipass.
  ASSERT_TRUE(d.UserClick(kIdHwTnl));
  EXPECT_EQ(d.Record().hw_tnl, 1);
  EXPECT_EQ(d.Record().multipass, 0);
  EXPECT_FALSE(f.Checked(kIdMultipass));

  // Multipass off again leaves hw_tnl as it is.
  ASSERT_TRUE(d.UserClick(kIdMultipass));
  ASSERT_TRUE(d.UserClick(kIdMultipass));
  EXPECT_EQ(d.Record().multipass, 0);
  // The first of the two clicks cleared hw_tnl, and the second does not bring it back: the pair
  // goes from 0/1 to 1/0 to 0/0 (multipass/hw_tnl).
  EXPECT_EQ(d.Record().hw_tnl, 0);
}

// At 32 MB the answer decides whether the setting goes on. At exactly 64 MB there is no question:
// the queued No is never used and the setting still becomes 1.
TEST(SetupRules, TruecolorTexturesAskBelow64MB) {
  struct Case {
    uint64_t mb;
    bool answer;
    bool asked;
    uint8_t truecolor;
  };
  for (const Case& c :
       {Case{32, false, true, 0}, Case{32, true, true, 1}, Case{64, false, false, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.mb << " " << c.answer);
    DisplayTable table = DefaultDisplayTable();
    // Shifting by 20 turns megabytes into bytes: 32 becomes 33,554,432.
    table.video_memory_bytes = c.mb << 20;
    SetupFixture f(table);
    f.store.PutRecord(DefaultSetupRecord());
    SetupDialog& d = f.Open();
    f.messages.answers = {c.answer};
    ASSERT_TRUE(d.UserClick(kIdTexTruecolor));
    EXPECT_EQ(f.messages.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      // The text is compared exactly, including the line breaks, which are written as \n\r in this
      // order.
      EXPECT_EQ(
          f.messages.questions[0],
          "Warning|Selecting truecolor textures is only recommended\n\rfor video cards with 64MB "
          "video RAM or above.\n\rContinue?");
    }
    EXPECT_EQ(d.Record().tex_truecolor, c.truecolor);
    EXPECT_EQ(f.Checked(kIdTexTruecolor), c.truecolor == 1);
  }
}

TEST(SetupRules, FullscreenAndSoundEnableTheirControls) {
  SetupFixture f;
  f.store.PutRecord(DefaultSetupRecord());  // windowed, sound on
  SetupDialog& d = f.Open();
  for (int id : {kIdVsync, kIdRefresh, kIdDepth}) EXPECT_FALSE(f.Enabled(id)) << id;
  for (int id : {kIdSpeakers, kIdSwMixing, kIdNoEax}) EXPECT_TRUE(f.Enabled(id)) << id;
  // A click on a disabled control returns false, which is how a caller learns that it was refused.
  EXPECT_FALSE(d.UserClick(kIdVsync));

  ASSERT_TRUE(d.UserClick(kIdFullscreen));
  // The box stands for sound being on while the record stores the opposite, so clicking it off
  // sets no_sound to 1.
  ASSERT_TRUE(d.UserClick(kIdSound));
  EXPECT_EQ(d.Record().fullscreen, 1);
  EXPECT_EQ(d.Record().no_sound, 1);
  for (int id : {kIdVsync, kIdRefresh, kIdDepth}) EXPECT_TRUE(f.Enabled(id)) << id;
  for (int id : {kIdSpeakers, kIdSwMixing, kIdNoEax}) EXPECT_FALSE(f.Enabled(id)) << id;
  // The list still holds its items while it is disabled; it is the selection that is refused.
  EXPECT_FALSE(f.Select(kIdSpeakers, "Stereo headphones"));
  EXPECT_TRUE(d.UserClick(kIdVsync));
  EXPECT_EQ(d.Record().vsync, 1);
}

TEST(SetupRules, ExpertSectionStartsClosedAndToggles) {
  SetupFixture f;
  SetupDialog& d = f.Open();
  EXPECT_FALSE(d.ExpertOpen());
  // While the section is closed the window is shorter by exactly the section's height.
  EXPECT_EQ(d.WindowHeight(), kDialogHeightPx - kExpertSectionPx);
  EXPECT_EQ(d.Control(kIdExpert)->text, "Open expert settings...");
  EXPECT_FALSE(d.CanUse(kIdHwTnl));
  ASSERT_TRUE(d.UserClick(kIdExpert));
  EXPECT_TRUE(d.ExpertOpen());
  EXPECT_EQ(d.WindowHeight(), kDialogHeightPx);
  EXPECT_EQ(d.Control(kIdExpert)->text, "Close expert settings...");
  EXPECT_TRUE(d.CanUse(kIdHwTnl));
  EXPECT_FALSE(d.CanUse(kIdLanguage));  // never shown
}
