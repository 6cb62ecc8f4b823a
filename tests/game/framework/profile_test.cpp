/*
 * Exercises the player profile: bindings, options, progress, save slots and garage, and above all
 * how profile files are created, read, replaced and kept when damaged. The file tests work in a
 * temporary program folder and record the message boxes, so they can compare bytes on disk with
 * what the player is told. Damaged files are made by writing a hand-built payload through the save
 * stream or by changing the finished file directly. Scanning fills a list, selecting takes an
 * index into that list, and loading reads the file of the selected profile's number.
 */
#include "game/framework/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "game/framework/car_index.h"
#include "game/framework/save_stream.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/objects/door.h"
#include "game/presentation/controls.h"
#include "game/shell/game_startup.h"
#include "game/vehicle/car.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/input_script.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/ygraph.h"
#include "platform/ysnd_driver.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/global_state_fixture.h"
#include "tests/support/temp_program_folder.h"

namespace {

// A profile file built by the test: header, bindings, options, progress.
std::vector<uint8_t> ProfilePayload(int32_t number, const char* name, const C_profile& from) {
  // The order written here is the layout LoadProfile reads: 84 bytes of header, 60 bindings of 12
  // bytes, then options and progress. Number and name are passed in separately, so a test can make
  // a header that disagrees with the file's name.
  ByteWriter out;
  S_profile_header h;
  h.magic = kProfileMagic;
  h.version = kProfileVersion;
  h.number = number;
  h.SetName(name);
  h.Write(out);
  C_profile& p = const_cast<C_profile&>(from);
  for (int32_t n = 0; n < kBindingCount; ++n) p.GetBinding(n).Write(out);
  p.Options().Write(out);
  out.Bytes(p.Progress().data(), p.Progress().size());
  return out.Take();
}

// A failed ASSERT leaves just this helper, not the test that called it; the test then goes on with
// whatever file is there.
void WriteStreamFile(const std::string& name, const std::vector<uint8_t>& payload) {
  C_save_stream s;
  s.SetFormat(kProfileStreamMagic);
  ASSERT_TRUE(s.OpenWrite(name));
  s.Write(payload);
  ASSERT_TRUE(s.Close());
}

// Gives the file as it lies on disk, stream header included, which lets tests compare a backup
// byte for byte with the damaged file.
std::vector<uint8_t> Raw(TempProgramFolder& dir, const std::string& name) {
  std::vector<uint8_t> raw;
  dir.Files().ReadAll(name, raw);
  return raw;
}

class ProfileTest : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    ASSERT_TRUE(dir.Files().CreateFolder("savegame"));
    boxes.SetEcho(false);
    SetMessageBoxes(&boxes);
  }
  void TearDown() override {
    // The service holds a pointer to the boxes member, so it has to be cleared before the fixture
    // object is destroyed.
    SetMessageBoxes(nullptr);
    GlobalStateTest::TearDown();
  }
  TempProgramFolder dir{"profile"};
  HeadlessMessageBoxes boxes;  // what the player is told
  C_profile profile;
};

}  // namespace

TEST(ProfileBindings, NamesAndDefaults) {
  struct Case {
    int32_t n;
    uint32_t text;
  } cases[] = {{0, 301},  {1, 301},  {9, 305},  {10, 307}, {20, 317}, {23, 317},
               {24, 319}, {30, 325}, {31, 343}, {32, 0},   {33, 330}, {56, 342},
               {57, 336}, {58, 310}, {59, 344}, {60, 100}, {-1, 100}};
  // Bindings run from 0 to 59. Number 32 has no name and gives 0, while numbers outside the range,
  // such as 60 and -1, give text 100.
  for (const Case& c : cases) EXPECT_EQ(BindingNameId(c.n), c.text) << c.n;

  EXPECT_EQ(DefaultBinding(20), (S_binding{1, kBindMouse, 768, 0}));
  EXPECT_EQ(DefaultBinding(34), (S_binding{2, kBindDevice, 1, 0}));
  EXPECT_EQ(DefaultBinding(52), (S_binding{0, kBindDevice, 536, 0}));
  EXPECT_EQ(DefaultBinding(32), S_binding{});
  EXPECT_EQ(DefaultBinding(42), S_binding{});

  C_profile p;
  p.ResetBindings(kBindingsAll);
  p.ResetBindings(kBindingsOnFoot);  // a group alone leaves the other as it is
  EXPECT_EQ(p.GetBinding(59), DefaultBinding(59));
  // The zero flag empties the bindings before the named group gets its defaults: binding 0 ends up
  // empty and binding 33 has its default again.
  p.ResetBindings(kBindingsZero | kBindingsDriving);
  EXPECT_EQ(p.GetBinding(0), S_binding{});
  EXPECT_EQ(p.GetBinding(33), DefaultBinding(33));
}

TEST(ProfileBindings, FindAndUnbindStayInTheirGroups) {
  C_profile p;
  p.ResetBindings(kBindingsAll);
  const S_binding up{0, kBindKeyboard, 200, 0};  // bound to 0 on foot and 33 driving
  EXPECT_EQ(p.FindBinding(5, up, false, -1), 0);
  EXPECT_EQ(p.FindBinding(0, up, false, -1), -1);  // n itself is skipped; driving is not searched
  // A last argument of 0 or more brings in the driving group and names a binding there to skip; 60
  // lies past the table and skips nothing. Searching from 40 with 33 skipped finds nothing
  // although binding 0 holds the same key, so the on-foot group is not searched in that case.
  EXPECT_EQ(p.FindBinding(0, up, false, 60), 33);
  EXPECT_EQ(p.FindBinding(40, up, false, 60), 33);
  EXPECT_EQ(p.FindBinding(40, up, false, 33), -1);  // m skipped too
  // An empty binding is never a match, even though the driving group has empty ones, such as 42.
  EXPECT_EQ(p.FindBinding(5, S_binding{}, true, 60), -1);

  // Axis directions: 34 is (device, 1, dir 2), 36 is (device, 1, dir 1).
  const S_binding axis1{1, kBindDevice, 1, 0};
  EXPECT_EQ(p.FindBinding(0, axis1, false, 60), 36);
  // With true the direction need not agree: 34 is found for an input of direction 1 although it
  // holds direction 2.
  EXPECT_EQ(p.FindBinding(0, axis1, true, 60), 34);

  p.UnbindInput(40, axis1, false);  // spares the opposite direction
  EXPECT_EQ(p.GetBinding(36), S_binding{});
  EXPECT_EQ(p.GetBinding(34), DefaultBinding(34));
  p.UnbindInput(40, axis1, true);
  EXPECT_EQ(p.GetBinding(34), S_binding{});
  p.UnbindInput(1, up, false);  // the on-foot group only
  EXPECT_EQ(p.GetBinding(0), S_binding{});
  EXPECT_EQ(p.GetBinding(33), DefaultBinding(33));

  // The binding is stored with the opposite direction: 1 goes in and 2 is kept, while the code 7
  // and the last field pass through unchanged.
  p.SetAxisBinding(5, S_binding{1, kBindDevice, 7, 2});
  EXPECT_EQ(p.GetBinding(5), (S_binding{2, kBindDevice, 7, 2}));
  p.SetAxisBinding(5, S_binding{0, kBindKeyboard, 9, 0});  // not a device input: nothing
  EXPECT_EQ(p.GetBinding(5), (S_binding{2, kBindDevice, 7, 2}));
}

TEST(ProfileOptions, ResetGroupsAndCameraFixUps) {
  C_profile p;
  p.ResetOptions(kOptionsAll);
  EXPECT_FLOAT_EQ(p.Options().steer_linearity, 0.2f);
  EXPECT_FLOAT_EQ(p.Options().ff_gains[1], 0.703f);
  EXPECT_FLOAT_EQ(p.Options().music_volume, 1.0f);
  EXPECT_EQ(p.Options().switches[0], 1);
  EXPECT_EQ(p.Options().switches[2], 0);
  p.Options().music_volume = 0.3f;
  p.ResetOptions(kOptionsControls);
  EXPECT_FLOAT_EQ(p.Options().music_volume, 0.3f);

  p.Options().foot_camera_mode = 0;
  p.Options().car_camera_mode = 20;
  // The camera modes are put right even when no option group is asked for. A car mode outside 7 to
  // 15 goes to 7 and not to the nearer limit, so 20 becomes 7 while 15 stays.
  p.ApplyOptions(0);
  EXPECT_EQ(p.Options().foot_camera_mode, 1);
  EXPECT_EQ(p.Options().car_camera_mode, 7);
  p.Options().foot_camera_mode = 3;
  p.Options().car_camera_mode = 15;
  p.ApplyOptions(0);
  EXPECT_EQ(p.Options().foot_camera_mode, 3);
  EXPECT_EQ(p.Options().car_camera_mode, 15);
}

TEST(ProfileOptions, GammaRamp) {
  auto flat = MakeGammaRamp(0.0f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(flat[i], i * 256) << i;
  auto bright = MakeGammaRamp(1.0f);  // (i / 255) ^ (1/3)
  EXPECT_EQ(bright[0], 0);
  EXPECT_EQ(bright[255], 255 * 256);
  // For entry 32 the cube root of 32 / 255 is about 0.5007; times 255 and rounded that is 128,
  // stored as 128 * 256 = 32768.
  EXPECT_EQ(bright[32],
            static_cast<int>(std::pow(32.0f / 255.0f, 1.0f / 3.0f) * 255.0f + 0.5f) * 256);
  // Values from a damaged profile stay inside the ramp.
  for (float g : {-0.5f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()}) {
    // The highest entry is 255 * 256 = 65280. Converting a NaN or an infinite float to an integer
    // is undefined in C++, so such values have to be caught before the conversion.
    for (uint16_t v : MakeGammaRamp(g)) ASSERT_LE(v, 255 * 256);
  }
}

TEST_F(ProfileTest, CreateScanAndNumbers) {
  EXPECT_TRUE(profile.CreateProfile("Ann"));
  // Names are compared without regard to case, so "ann" is refused while "Ann" exists. Creating a
  // profile also selects it, which is why Header() describes Bob next.
  EXPECT_FALSE(profile.CreateProfile("ann"));
  EXPECT_TRUE(profile.CreateProfile("Bob"));
  EXPECT_EQ(profile.Header().number, 1);
  EXPECT_STREQ(profile.Header().name, "Bob");

  // Profiles 0, 1 and 3 on disk: the next one gets number 2.
  WriteStreamFile(ProfileFileName(3), ProfilePayload(3, "Cid", profile));
  // The file for number 3 was written without the profile's knowledge; the scan puts it in the
  // list, and the lowest free number is then 2.
  profile.ScanProfiles();
  ASSERT_EQ(profile.NumProfiles(), 3);
  EXPECT_TRUE(profile.CreateProfile("Dee"));
  EXPECT_EQ(profile.Header().number, 2);

  C_profile other;
  other.ScanProfiles();
  ASSERT_EQ(other.NumProfiles(), 4);
  EXPECT_STREQ(other.GetProfiles()[0].name, "Ann");
  EXPECT_STREQ(other.GetProfiles()[2].name, "Dee");
  // SelectProfile takes a list index, not a profile number. The two agree here because numbers 0
  // to 3 are all present and listed in order.
  other.SelectProfile(3);
  EXPECT_STREQ(other.Header().name, "Cid");
  other.SelectProfile(4);  // out of range: nothing
  EXPECT_STREQ(other.Header().name, "Cid");

  // A long name keeps 31 characters.
  EXPECT_TRUE(profile.CreateProfile(std::string(40, 'x')));
  EXPECT_EQ(std::string(profile.Header().name), std::string(31, 'x'));
}

TEST_F(ProfileTest, ANewProfileIsNeverWrittenOverAnUnreadFile) {
  // Profile 0's file is too short to be listed; a folder holds name 1.
  dir.Folder().Write("savegame/kavra000.sav", "tiny");
  ASSERT_TRUE(dir.Files().CreateFolder("savegame\\kavra001.sav"));
  // The scan lists neither entry, so a number chosen from the list alone would be 0 and the new
  // profile would replace the unread file. An existing file therefore blocks its number even when
  // it is not listed.
  profile.ScanProfiles();
  ASSERT_EQ(profile.NumProfiles(), 0);
  EXPECT_EQ(profile.NextProfileNumber(), 1) << "a folder is no profile: its write will fail";
  EXPECT_FALSE(profile.CreateProfile("Ann"));
  EXPECT_EQ(dir.Folder().Read("savegame/kavra000.sav"), "tiny");
  ASSERT_TRUE(std::filesystem::remove(dir.Folder().Path() / "savegame" / "kavra001.sav"));
  EXPECT_TRUE(profile.CreateProfile("Ann"));
  EXPECT_EQ(profile.Header().number, 1);
  EXPECT_EQ(dir.Folder().Read("savegame/kavra000.sav"), "tiny");
  EXPECT_TRUE(profile.NameTaken("ANN"));
  EXPECT_FALSE(profile.NameTaken("Bob"));
}

TEST_F(ProfileTest, ThirtyThirdProfileIsRefused) {
  for (int i = 0; i < kMaxProfiles; ++i)
    ASSERT_TRUE(profile.CreateProfile("p" + std::to_string(i)));
  EXPECT_FALSE(profile.CreateProfile("one too many"));
  EXPECT_EQ(profile.NumProfiles(), kMaxProfiles);
  // The refusal has to come before a file is written, or a profile that is not in the list would
  // be left on disk.
  EXPECT_FALSE(dir.Exists("savegame/kavra032.sav"));
}

TEST_F(ProfileTest, ScanTakesTheNumberFromTheFileName) {
  // A header claiming another number must not send saves elsewhere.
  WriteStreamFile(ProfileFileName(4), ProfilePayload(77, "Eve", profile));
  dir.Folder().Write("savegame/kavra005.sav", "short");
  // The scan merely replaces the header's number with the one from the file name. LoadProfile is
  // stricter and treats a number that disagrees as damage, as the field checks further down show
  // with 5 in the file of profile 0.
  profile.ScanProfiles();
  ASSERT_EQ(profile.NumProfiles(), 1);
  EXPECT_EQ(profile.GetProfiles()[0].number, 4);
}

TEST_F(ProfileTest, DeleteRemovesProfileAndSlotFiles) {
  ASSERT_TRUE(profile.CreateProfile("Ann"));
  ASSERT_TRUE(profile.CreateProfile("Bob"));
  ASSERT_TRUE(profile.CreateProfile("Cid"));
  // Slot files end in 000 to 599 in either letter case, and backups in .bak or a number and .bak.
  // The 600 file and those of profile 1 are there to catch a pattern that deletes too much.
  for (const char* f : {"savegame/kavra000.000", "savegame/KAVRA000.599", "savegame/kavra000.bak",
                        "savegame/kavra000.2.bak", "savegame/kavra000.17.bak",
                        "savegame/kavra001.000", "savegame/kavra001.bak", "savegame/kavra000.600"})
    dir.Folder().Write(f, "x");
  profile.DeleteProfile(0);
  for (const char* gone :
       {"savegame/kavra000.sav", "savegame/kavra000.000", "savegame/KAVRA000.599",
        "savegame/kavra000.bak", "savegame/kavra000.2.bak", "savegame/kavra000.17.bak"})
    EXPECT_FALSE(dir.Exists(gone)) << gone;
  EXPECT_TRUE(dir.Exists("savegame/kavra000.600"));  // not a slot
  EXPECT_TRUE(dir.Exists("savegame/kavra001.bak"));
  EXPECT_TRUE(dir.Exists("savegame/kavra001.sav"));
  EXPECT_TRUE(dir.Exists("savegame/kavra001.000"));
  ASSERT_EQ(profile.NumProfiles(), 2);  // the others keep their order
  EXPECT_STREQ(profile.GetProfiles()[0].name, "Bob");
  EXPECT_STREQ(profile.GetProfiles()[1].name, "Cid");
  // The argument is a list index: after the first deletion Bob is at 0 with number 1 and Cid at 1
  // with number 2. Cid goes first, then Bob, and the third call meets an empty list.
  profile.DeleteProfile(1);
  profile.DeleteProfile(0);  // no slot files at all: fine
  profile.DeleteProfile(0);  // out of range: nothing
  EXPECT_EQ(profile.NumProfiles(), 0);
}

TEST_F(ProfileTest, SaveAndLoadRoundTrip) {
  ASSERT_TRUE(profile.CreateProfile("Ann"));
  // False here means that the defaults are in use, not that the file is damaged, so no backup is
  // made.
  EXPECT_FALSE(profile.LoadProfile());  // a new profile starts from the defaults
  EXPECT_FALSE(dir.Exists("savegame/kavra000.bak"));
  EXPECT_EQ(profile.GetBinding(0), DefaultBinding(0));
  EXPECT_EQ(profile.GetCarUnlockMask(), 1u);

  // The arguments are number, kind, code, the last field and then the direction, which is a
  // different order from S_binding: the result is {0, kBindMouse, 4, 1}.
  profile.SetBinding(3, kBindMouse, 4, 1, 0);
  profile.Options().music_volume = 0.25f;
  profile.Options().car_camera_mode = 9;
  profile.Progress()[155] = 0xAB;
  profile.SetFlags(0x40);
  profile.SetFreerideLevel(3);
  profile.SetCarMask(0x5);
  profile.SetSkipNextCheckpoint(true);
  ASSERT_TRUE(profile.SaveProfile());
  auto raw = Raw(dir, "savegame/kavra000.sav");
  // The stream header takes 24 bytes. The payload of 1052 is 84 of profile header, 720 of bindings
  // and 248 of options and progress.
  EXPECT_EQ(raw.size(), 24u + 1052u);

  C_profile back;
  back.ScanProfiles();
  back.SelectProfile(0);
  ASSERT_TRUE(back.LoadProfile());
  EXPECT_EQ(back.GetBinding(3), (S_binding{0, kBindMouse, 4, 1}));
  EXPECT_EQ(back.GetBinding(59), DefaultBinding(59));
  EXPECT_FLOAT_EQ(back.Options().music_volume, 0.25f);
  EXPECT_EQ(back.Options().car_camera_mode, 9);
  EXPECT_EQ(back.Progress()[155], 0xAB);
  // SetFlags adds to the mask, so the default bit 1 remains: 0x1 | 0x40 = 0x41.
  EXPECT_EQ(back.GetCarUnlockMask(), 0x41u);
  EXPECT_EQ(back.GetFreerideLevel(), 3u);
  EXPECT_EQ(back.GetCarMask(), 0x5u);
  EXPECT_STREQ(back.Header().name, "Ann");
  // The request to skip a checkpoint was set before the save but is not restored by loading; it
  // lasts only as long as the object.
  EXPECT_FALSE(back.GetSkipNextCheckpoint());
}

TEST_F(ProfileTest, Binding29FixUpOnLoad) {
  struct Case {
    const char* what;
    S_binding b29;
    int32_t other;  // another binding set equal to b29 (-1 none)
    bool key19_elsewhere;
    S_binding expected;
  } cases[] = {
      {"unique stays", {0, kBindKeyboard, 77, 0}, -1, false, {0, kBindKeyboard, 77, 0}},
      {"duplicate on foot", {0, kBindKeyboard, 77, 0}, 5, false, {0, kBindKeyboard, 19, 0}},
      {"duplicate driving", {0, kBindKeyboard, 77, 0}, 45, false, {0, kBindKeyboard, 19, 0}},
      {"key 19 taken", {0, kBindKeyboard, 77, 0}, 45, true, S_binding{}},
  };
  for (const Case& c : cases) {
    C_profile p;
    p.Reset();
    // Binding 29 must not share its input with another binding after a load. If it does, it moves
    // to key 19, or becomes empty when that key is in use as well. Here 19 is both a binding
    // index, emptied below, and a key code, which the last row puts on binding 2.
    p.Bindings()[29] = c.b29;
    p.Bindings()[19] = S_binding{};
    if (c.other >= 0) p.Bindings()[c.other] = c.b29;
    if (c.key19_elsewhere) p.Bindings()[2] = S_binding{0, kBindKeyboard, 19, 0};
    WriteStreamFile(ProfileFileName(0), ProfilePayload(0, "Ann", p));
    // A new C_profile has number 0, so it can load this file without a scan or a selection.
    C_profile back;
    ASSERT_TRUE(back.LoadProfile()) << c.what;
    EXPECT_EQ(back.GetBinding(29), c.expected) << c.what;
  }
}

TEST_F(ProfileTest, EveryDamagedProfileIsKeptAndThePlayerIsToldOnce) {
  profile.Reset();
  // The extra flag makes the saved mask differ from the default one. Loaded data that survived the
  // failed read would show up as 0x81 instead of 1.
  profile.SetFlags(0x80);
  auto payload = ProfilePayload(0, "Ann", profile);
  payload.push_back(0);  // one byte after the progress block
  std::vector<std::vector<uint8_t>> damaged;
  C_profile p;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The trailing byte alone makes the file damaged. Its value changes with each round, so the
    // three backups have different contents and can be told apart below.
    payload.back() = static_cast<uint8_t>(round);
    WriteStreamFile(ProfileFileName(0), payload);
    damaged.push_back(Raw(dir, "savegame/kavra000.sav"));
    EXPECT_FALSE(p.LoadProfile());
    EXPECT_EQ(p.GetCarUnlockMask(), 1u);  // the defaults
    // The damaged file is moved away rather than copied, which leaves its name free for the
    // defaults saved next.
    EXPECT_FALSE(dir.Exists("savegame/kavra000.sav"));
    ASSERT_TRUE(p.SaveProfile());
    // Loading the defaults just saved finds nothing wrong and says nothing.
    EXPECT_TRUE(p.LoadProfile());
  }
  // Defaults never land on a backup, and a later damage never takes the place of one.
  EXPECT_EQ(Raw(dir, "savegame/kavra000.bak"), damaged[0]);
  EXPECT_EQ(Raw(dir, "savegame/kavra000.2.bak"), damaged[1]);
  EXPECT_EQ(Raw(dir, "savegame/kavra000.3.bak"), damaged[2]);
  ASSERT_EQ(boxes.Log().size(), 3u);
  EXPECT_EQ(boxes.Log()[1].text,
            "The profile savegame\\kavra000.sav was damaged and could not be read. It has been "
            "kept as savegame\\kavra000.2.bak, and the profile starts again from its default "
            "settings.");
  EXPECT_EQ(boxes.Log()[1].icon, BoxIcon::kWarning);
  EXPECT_TRUE(debug_log::Contains("C_profile: The profile savegame\\kavra000.sav was damaged"));

  // A backup that cannot be made is said as well.
  std::filesystem::create_directories(dir.Folder().Path() / "savegame" / "kavra000.4.bak");
  WriteStreamFile(ProfileFileName(0), payload);
  // The three rounds used .bak, .2.bak and .3.bak, and a folder blocks the fourth name. Filling
  // the numbers from 5 to the limit leaves no name free, so the damaged file cannot be kept.
  for (int n = 5; n <= kMaxProfileBackups; ++n)
    dir.Folder().Write("savegame/kavra000." + std::to_string(n) + ".bak", "x");
  EXPECT_FALSE(p.LoadProfile());
  EXPECT_TRUE(p.ReadFoundDamage());
  EXPECT_EQ(p.DamagedKeptAs(), "");
  EXPECT_NE(boxes.Log().back().text.find("and no copy of it could be kept"), std::string::npos);
}

// Every field is checked against its range on load: a profile with one field
// out of it, with bytes flipped in the middle (which garble every word after
// them) or cut in half is kept as .bak, the player is warned and the log says
// what of the file did not read.
TEST_F(ProfileTest, AProfileWithAFieldOutOfItsRangeIsKeptAndTold) {
  profile.Reset();
  const auto good = ProfilePayload(0, "Ann", profile);
  WriteStreamFile(ProfileFileName(0), good);
  const auto good_raw = Raw(dir, "savegame/kavra000.sav");
  // Options begin after 84 bytes of header and 60 * 12 bytes of bindings. The messages count from
  // the start of the file, 24 bytes more: sound volume is at payload offset 804 + 32 = 836 and is
  // reported at byte 860.
  constexpr size_t kOptions = 84 + 720;
  // Returns a copy of the good payload with a few bytes replaced, so each case has one bad field
  // and a stream that is intact around it.
  auto field = [&](size_t at, std::vector<uint8_t> bytes) {
    auto p = good;
    std::copy(bytes.begin(), bytes.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
    return p;
  };
  std::vector<uint8_t> flipped = good_raw;
  // These bytes are flipped in the finished file, behind the stream's back, unlike the field
  // cases, which are wrapped in a proper stream after the change.
  for (size_t i = good_raw.size() / 2; i < good_raw.size() / 2 + 64; ++i) flipped[i] ^= 0xFF;
  // Numbers are stored low byte first. Bytes 0, 0, 0x80, 0x7F are the float infinity, and 0xC0 in
  // the third place makes a NaN, which compares false with both limits and would slip through a
  // test for too small or too large. For binding 4 the message names the start of the record, 84 +
  // 4 * 12 + 24 = 156, though the changed kind lies 4 bytes further on.
  const struct {
    const char* what;
    std::vector<uint8_t> payload;  // empty: raw is the file
    std::vector<uint8_t> raw;
    const char* says;
  } cases[] = {
      {"profile number", field(8, {5, 0, 0, 0}), {}, "the profile number at byte 32 is 5"},
      {"binding kind", field(84 + 12 * 4 + 4, {9, 0}), {}, "binding 4 at byte 156 (kind 9"},
      {"sound volume",
       field(kOptions + 32, {0, 0, 0x80, 0x7F}),
       {},
       "the option sound volume at byte 860 is inf, outside 0 to 1"},
      {"gain not a number",
       field(kOptions + 64, {0, 0, 0xC0, 0x7F}),
       {},
       "force-feedback gain 2 at byte 892 is nan"},
      {"car camera",
       field(kOptions + 52, {40, 0, 0, 0}),
       {},
       "the option car camera at byte 880 is 40, outside 7 to 15"},
      {"crosshair", field(kOptions + 84, {3, 0, 0, 0}), {}, "crosshair at byte 912 is 3"},
      {"switch", field(kOptions + 89, {2}), {}, "the option switch at byte 917 is 2"},
      {"flipped bytes", {}, flipped, " at byte "},
      {"cut in half",
       {},
       std::vector<uint8_t>(good_raw.begin(), good_raw.begin() + good_raw.size() / 2),
       "the file is cut short at byte "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied so that the .bak name is free for each case; with an older backup in
    // place the damaged file would be kept under the next number.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Folder().Path() / "savegame"))
      std::filesystem::remove(entry.path());
    if (!c.payload.empty())
      WriteStreamFile(ProfileFileName(0), c.payload);
    else
      dir.Folder().Write("savegame/kavra000.sav", std::string(c.raw.begin(), c.raw.end()));
    const auto damaged = Raw(dir, "savegame/kavra000.sav");
    boxes.ClearLog();
    C_profile p;
    EXPECT_FALSE(p.LoadProfile());
    EXPECT_EQ(p.GetBinding(0), DefaultBinding(0));
    EXPECT_EQ(Raw(dir, "savegame/kavra000.bak"), damaged);
    ASSERT_EQ(boxes.Log().size(), 1u);
    EXPECT_EQ(boxes.Log()[0].icon, BoxIcon::kWarning);
    EXPECT_NE(p.Damage().find(c.says), std::string::npos) << p.Damage();
    EXPECT_TRUE(
        debug_log::Contains("C_profile: savegame\\kavra000.sav does not read: " + p.Damage()));
  }
}

TEST_F(ProfileTest, TruncatedAndMutatedProfilesFailCleanly) {
  profile.Reset();
  WriteStreamFile(ProfileFileName(0), ProfilePayload(0, "Ann", profile));
  const auto raw = Raw(dir, "savegame/kavra000.sav");
  // The file has to be written again for each attempt, because a load that finds damage moves it
  // away.
  auto put = [&](const std::vector<uint8_t>& bytes) {
    dir.Folder().Write("savegame/kavra000.sav", std::string(bytes.begin(), bytes.end()));
  };
  // Truncations, through the stream header and every record.
  for (size_t len = 0; len < raw.size(); len += (len < 130 ? 1 : 7)) {
    // Cuts go byte by byte beyond the end of the profile header at 24 + 84 = 108, then in steps of
    // 7. As 7 does not divide the 12 bytes of a binding, the later cuts fall at different places
    // within a record.
    put(std::vector<uint8_t>(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(len)));
    C_profile p;
    EXPECT_FALSE(p.LoadProfile()) << len;
    EXPECT_EQ(p.GetBinding(0), DefaultBinding(0));
  }
  // Random byte flips: a load either succeeds or falls back to the defaults.
  GameSrand(1234);
  for (int iter = 0; iter < 300; ++iter) {
    auto bytes = raw;
    // One to four bytes change, each by a nonzero value. Two changes can hit the same byte and
    // cancel out, so a successful load is allowed; the camera limits below must hold either way.
    int flips = 1 + GameRand() % 4;
    for (int f = 0; f < flips; ++f)
      bytes[GameRand() % bytes.size()] ^= static_cast<uint8_t>(1 + GameRand() % 255);
    put(bytes);
    C_profile q;
    if (!q.LoadProfile()) {
      EXPECT_EQ(q.GetCarUnlockMask(), 1u);
    }
    EXPECT_GE(q.Options().foot_camera_mode, 1);
    EXPECT_LE(q.Options().car_camera_mode, 15);
  }
}

TEST_F(ProfileTest, FailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(profile.CreateProfile("Ann"));
  ASSERT_TRUE(profile.SaveProfile());
  const auto before = Raw(dir, "savegame/kavra000.sav");
  profile.SetFlags(0x100);
  {
    // The file needs 1076 bytes, so a limit of 200 stops the write partway. The limit ends with
    // this block, before the later saves that have to succeed.
    FileSizeLimit limit(200);
    EXPECT_FALSE(profile.SaveProfile());
  }
  EXPECT_EQ(Raw(dir, "savegame/kavra000.sav"), before);
  // A missing save folder is made; a file in its place stops the save.
  std::filesystem::remove_all(dir.Folder().Path() / "savegame");
  EXPECT_TRUE(profile.SaveProfile());
  std::filesystem::remove_all(dir.Folder().Path() / "savegame");
  dir.Folder().Write("savegame", "a file where the folder would be");
  EXPECT_FALSE(profile.SaveProfile());
  // The write-back at the end of the game tells the player, and the log.
  debug_log::Clear();
  // Earlier steps may have left messages in the log, so the one from the shutdown is counted from
  // here.
  const size_t told = boxes.Log().size();
  profile.ShutdownFree();
  ASSERT_EQ(boxes.Log().size(), told + 1);
  EXPECT_EQ(boxes.Log().back().text,
            "The profile could not be saved to savegame\\kavra000.sav: the folder cannot be "
            "written to or the disk is full. The file keeps its previous contents.");
  EXPECT_TRUE(debug_log::Contains("C_profile: The profile could not be saved"));
  std::filesystem::remove(dir.Folder().Path() / "savegame");
  // Ann's file went with the folder, but her entry is still in the list and holds number 0, so Bob
  // gets number 1.
  EXPECT_TRUE(profile.CreateProfile("Bob"));  // makes the folder again
  EXPECT_TRUE(dir.Exists("savegame/kavra001.sav"));
}

TEST(ProfileMarks, AddedOnceAndRemovedInOrder) {
  C_profile p;
  // The second 22 adds nothing, and the first one keeps its place.
  for (uint32_t id : {11u, 22u, 33u, 22u}) p.AddMark(id);
  EXPECT_EQ(p.GetMarks(), (std::vector<uint32_t>{11, 22, 33}));
  p.RemoveMark(11);
  p.RemoveMark(99);  // not listed: nothing
  EXPECT_EQ(p.GetMarks(), (std::vector<uint32_t>{22, 33}));
  p.ClearMarks();
  EXPECT_TRUE(p.GetMarks().empty());
}

TEST(ProfileSlots, NewSlotRules) {
  C_profile p;
  for (int32_t slot : {1, 2, 4}) p.NewSlot(slot);
  EXPECT_EQ(p.GetSlots().size(), 3u);
  // A number above 99999 asks for the lowest free slot. With 1, 2 and 4 listed the first call
  // gives 3 and the next gives 5.
  p.NewSlot(100000);
  EXPECT_EQ(p.GetSaveSlot(), 3);
  EXPECT_EQ(p.GetSlots().size(), 4u);
  p.NewSlot(100000);
  EXPECT_EQ(p.GetSaveSlot(), 5);
  p.NewSlot(2);  // listed: selected, nothing added
  EXPECT_EQ(p.GetSaveSlot(), 2);
  EXPECT_EQ(p.GetSlots().size(), 5u);
  p.NewSlot(99999);  // not above 99999: a slot of that number
  EXPECT_EQ(p.GetSaveSlot(), 99999);
  EXPECT_EQ(p.GetCurrentSlot().magic, 0u);
  // SelectSlot takes a list index: index 0 is slot 1. Index 17 is past the end and leaves the
  // selection as it was.
  p.SelectSlot(0);
  EXPECT_EQ(p.GetSaveSlot(), 1);
  p.SelectSlot(17);
  EXPECT_EQ(p.GetSaveSlot(), 1);
}

TEST(ProfileMasks, Letters) {
  C_profile p;
  p.EnableSteal('A');
  p.EnableSteal('z');
  p.EnableCar('C');
  p.EnableCar('#');
  // Letters map to bits 0 to 25 whatever their case, so 'z' gives bit 25. The '#' is no letter and
  // lands on bit 0, the same as 'A'.
  EXPECT_EQ(p.GetStealMask(), 1u | (1u << 25));
  EXPECT_EQ(p.GetCarMask(), (1u << 2) | 1u);
}

namespace {

void WriteSlotFile(int32_t profile, int32_t slot, uint32_t version, bool with_info) {
  ByteWriter out;
  // The last header field is the checkpoint's text id, 5000 plus the slot number; the listing
  // depends on finding that text.
  S_slot_header h{kSlotMagic, version, 77, 0, 0, 5000u + static_cast<uint32_t>(slot)};
  h.Write(out);
  if (with_info)
    S_slot_info{static_cast<uint32_t>(slot), 0, 0x0C1E05, 0x07E80311, 64, 123456, 0, 9}.Write(out);
  C_save_stream s;
  s.SetFormat(kSaveGameStreamMagic);
  ASSERT_TRUE(s.OpenWrite(SaveSlotFileName(profile, slot)));
  const uint8_t* p = out.Data().data();
  s.Write(p, S_slot_header::kSize);
  if (with_info) s.Write(p + S_slot_header::kSize, S_slot_info::kSize);
  ASSERT_TRUE(s.Close());
}

}  // namespace

TEST_F(ProfileTest, SlotListingNeedsTheCheckpointText) {
  // Text 5003 is the one left out on purpose. Texts 5004 and 5599 exist, so slot 4 is dropped for
  // its version alone, and slot 599 for belonging to another profile or being too short.
  ASSERT_TRUE(g_text_db.Parse(
      BuildTextDb({{5001, "Bridge"}, {5002, "Harbour"}, {5004, "Church"}, {5599, "End"}})));
  profile.Header().number = 2;
  WriteSlotFile(2, 1, kSlotVersion, true);
  WriteSlotFile(2, 2, kSlotVersion, false);
  WriteSlotFile(2, 3, kSlotVersion, true);            // no text 5003: not listed
  WriteSlotFile(2, 4, 15, true);                      // another version: not listed
  WriteSlotFile(1, 5599 - 5000, kSlotVersion, true);  // another profile's
  dir.Folder().Write("savegame/kavra002.599", "tiny");
  profile.ScanSaveSlots();
  ASSERT_EQ(profile.GetSlots().size(), 2u);
  EXPECT_EQ(profile.GetSlots()[0].slot, 1u);  // the number comes from the file name
  EXPECT_EQ(profile.GetSlots()[1].slot, 2u);
  EXPECT_EQ(profile.GetSlots()[1].checkpoint_text, 5002u);

  S_slot_header h;
  S_slot_info info;
  EXPECT_TRUE(profile.ReadSlotInfo(0, &h, &info));
  EXPECT_EQ(info.play_ms, 123456u);
  EXPECT_EQ(info.steal_mask, 9u);
  // ReadSlotInfo takes a list index. When the info is missing it returns false but still fills the
  // header and zeroes the info; for an index past the list, as in the last call, the header is
  // zeroed too.
  EXPECT_FALSE(profile.ReadSlotInfo(1, &h, &info));  // header only
  EXPECT_EQ(h.version, kSlotVersion);
  EXPECT_EQ(info.play_ms, 0u);
  EXPECT_FALSE(profile.ReadSlotInfo(2, &h, &info));
  EXPECT_EQ(h.version, 0u);
}

TEST(ProfileGarage, CarsAndUnlockBits) {
  S_car_record none{}, sedan{}, truck{};
  std::snprintf(none.name, sizeof none.name, "none");
  std::snprintf(sedan.name, sizeof sedan.name, "sedan");
  sedan.unlock_bits = 0x10;
  sedan.steal_bits = 0x4;
  std::snprintf(truck.name, sizeof truck.name, "truck");
  truck.unlock_bits = 0x20;
  std::vector<uint8_t> table;
  for (const S_car_record* r : {&none, &sedan, &truck}) {
    auto b = CarRecordBytes(*r);
    table.insert(table.end(), b.begin(), b.end());
  }
  // The position in this table is the car's index: 0 none, 1 sedan, 2 truck.
  g_game_tables.ParseCarIndex(table);

  C_profile p;
  // A new profile has bit 0 of the unlock mask set. Clearing it leaves just what the garage adds:
  // 0x10 for the sedan and 0x20 for the truck.
  p.ClearFlags(~0u);
  p.AddGarageCar(1, 2);
  p.AddGarageCar(2, 0);
  EXPECT_EQ(p.Garage()[0].car_id, MakeCarId(1, 2));
  EXPECT_EQ(p.Garage()[1].car_id, 2u);
  EXPECT_EQ(p.GetCarUnlockMask(), 0x30u);
  for (int i = 2; i < kGarageSlots; ++i) p.AddGarageCar(2, 0);
  p.ClearFlags(~0u);
  p.AddGarageCar(1, 0);  // a full garage takes nothing but still unlocks
  EXPECT_EQ(p.GetCarUnlockMask(), 0x10u);
  // The car is found by its name without regard to case. The sedan in slot 0 is the sole one,
  // since the full garage refused the second.
  EXPECT_EQ(p.RemoveGarageCar("SEDAN", 0), 1u);
  EXPECT_EQ(p.Garage()[0].car_id, 0u);

  EXPECT_FALSE(p.CanStealCar("sedan"));
  // 'C' stands for bit 2, value 4, which is the sedan's steal bit. The truck has no steal bits, so
  // no letter enables it.
  p.EnableSteal('C');
  EXPECT_TRUE(p.CanStealCar("sedan"));
  EXPECT_FALSE(p.CanStealCar("truck"));
  // The car table is global and this test has no fixture to restore it, so it is emptied by hand.
  g_game_tables.ParseCarIndex({});
}

// Only a car goes into the garage, and only once; any other actor is left out.
TEST(ProfileGarage, TakesACarActorOnceAndNothingElse) {
  C_profile p;
  C_car car;
  car.name = "sedan";
  C_door door;
  C_actor plain;
  for (C_actor* other : {static_cast<C_actor*>(nullptr), static_cast<C_actor*>(&door), &plain})
    p.AddGarageActor(other);
  for (int i = 0; i < kGarageSlots; ++i) EXPECT_EQ(p.Garage()[i].actor, nullptr) << i;
  // The first call stores the actor in slot 0; the second finds it there and leaves slot 1 empty.
  p.AddGarageActor(&car);
  p.AddGarageActor(&car);
  EXPECT_EQ(p.GarageSlotOf(&car), 0);
  EXPECT_EQ(p.Garage()[1].actor, nullptr);
}

TEST(ProfileOptions, ApplyGroupsReachTheirServices) {
  ygraph_test::Reset();
  ysnd_test::Reset();
  g_ysnd_driver = YSndGetDriver();
  C_profile p;
  p.ResetOptions(kOptionsAll);
  p.Options().sound_volume = 0.49f;
  p.Options().gamma = 1.0f;

  p.ApplyOptions(kOptionsSound);
  ASSERT_FALSE(ysnd_test::VolumeLog().empty());
  EXPECT_FLOAT_EQ(ysnd_test::VolumeLog().back(), 0.49f);
  // Entry 32 of a ramp at gamma 1 is 32768, so a 0 here shows that the sound group did not touch
  // the graphics.
  EXPECT_EQ(GetYGraph()->GetGammaRamp().red[32], 0);  // group 4 not asked for

  p.ApplyOptions(kOptionsVehicleSound | kOptionsControls);
  EXPECT_EQ(GetYGraph()->GetGammaRamp().green[32], MakeGammaRamp(1.0f)[32]);

  g_controls.SetAxisScales(1.0f, 2.0f, 3.0f);
  p.ApplyBindings();
  // ApplyBindings sets the axis scales anew: the third goes from the 3 set above to 400.
  EXPECT_FLOAT_EQ(g_controls.AxisScales()[2], 400.0f);

  // The driver is released before the global pointer is cleared, and both test services are reset
  // so that later tests do not see this one's volume log and ramp.
  g_ysnd_driver->Release();
  g_ysnd_driver = nullptr;
  ygraph_test::Reset();
  ysnd_test::Reset();
}
