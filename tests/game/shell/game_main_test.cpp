// GameMain from the single-instance lock to the end: the start-up and
// shutdown sequences, the start-up failures and their texts, the settings
// record's validity, the data-file locator and the language check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "game/shell/game_main.h"
#include "platform/entry.h"
#include "platform/program_folder.h"
#include "platform/vorpak_writer.h"
#include "platform/y3d_driver.h"
#include "tests/game/shell/shell_fixture.h"

namespace {

Log StartupSequence() {
  Log e = {
      "CreateMutex Kavra Launcher Super Mutex Shit",
      "RemoveStaleTempFiles",
      "RegQueryValue VX3D_setup",
      "SetCursor",
      "dtaSetDtaFirstForce",
  };
  // Creation is tried for every name, b8.dta included, although that archive is absent from the
  // data set and its absence is no error. The key and release loops leave it out because there is
  // no archive to act on.
  for (const char* name : kArchiveNames) e.push_back(std::string("dtaCreate ") + name);
  e.push_back("RegQueryValue VX3D_keys");
  for (const char* name : kArchiveNames)
    if (std::string(name) != "b8.dta") e.push_back(std::string("SetKey ") + name);
  // Both language files are read before the graphics interface is asked for, so a language
  // mismatch ends the start before there is a window. Two bytes are enough for a language code.
  for (const char* file : {"tables\\version.txt", "patch\\version.txt"}) {
    e.push_back(std::string("dtaOpen ") + file);
    e.push_back("dtaRead 2");
    e.push_back("dtaClose");
  }
  e.insert(e.end(), {"GetYGraph", "YGraph::Init 800 600", "LoadString 3",
                     "YGraph::SetCaption Kavra", "YGraph::SetFullScreen2D", "YGraph::Clear",
                     "YGraph::Flip", "YGraph::Clear", "YGraph::Flip", "YGraph::Clear",
                     "YGraph::Flip", "LoadIcon 1", "SetClassIcon", "YSndGetDriver",
                     "YSnd_driver::Init 22050 2066",  // 0x2 | no EAX 0x10 | stereo speakers 0x800
                     "Y3DGetDriver", "Y3D_driver::Init 0"});
  // The first element names std::pair so that the list's type can be deduced; the bare braces
  // after it take that type. The order counts, since the log is compared entry by entry.
  for (auto [state, value] : {std::pair{49, 1},
                              {13, 1},
                              {19, 1},
                              {54, 8},
                              {55, 8},
                              {43, 1},
                              {44, 0},
                              {45, 0},
                              {46, 0},
                              {47, 0},
                              {39, 1},
                              {17, 0},
                              {21, 0},
                              {25, 1},
                              {34, 1},
                              {2, 2}})
    e.push_back("Y3D_driver::SetState " + std::to_string(state) + " " + std::to_string(value));
  // State 21 is written a second time after SetRenderMode, although the list above has already set
  // it. The joystick entries match the two devices the test feeds in: the second is busy, so it
  // gets one extra SetCooperativeLevel call before its properties, and C_controls::Init receives
  // the device count, 2. The master version file is opened again here, this time to choose the
  // language.
  e.insert(e.end(), {"YGraph::SetRenderMode 11 200",
                     "Y3D_driver::SetState 21 0",
                     "C_game::Init",
                     "Y3D_scene::SetCallback 6",
                     "YGraph::SetKeyboardMode 1",
                     "YGraph::SetMouseMode 1",
                     "ShowCursor 0",
                     "CreateJoyBase",
                     "YJoy_base::CreateDevice 0 1",
                     "YJoy_device::SetProperty 3",
                     "YJoy_device::SetProperty 6",
                     "YJoy_device::SetProperty 4",
                     "YJoy_device::SetProperty 5",
                     "YJoy_base::CreateDevice 1 1",
                     "YJoy_device::SetCooperativeLevel 1 2",  // the busy device is shared instead
                     "YJoy_device::SetProperty 3",
                     "YJoy_device::SetProperty 6",
                     "YJoy_device::SetProperty 4",
                     "YJoy_device::SetProperty 5",
                     "C_controls::Init 2",
                     "C_force_feedback::ResetIds",
                     "YGraph::AddDirectory Maps",
                     "C_model_cache::AddDir Models",
                     "C_sound_cache::AddDir Sounds",
                     "C_anim_cache::AddDir Anims",
                     "LoadConsoleFont",
                     "LoadTyres",
                     "BuildSurfaceTable",
                     "LoadCarParticles",
                     "LoadScriptPatches patch\\a1.bin",
                     "LoadScriptPatches patch\\a2.bin",
                     "LoadScriptPatches patch\\a3.bin",
                     "LoadScriptPatches patch\\a4.bin",
                     "BuildAnimIndex",
                     "C_sound_table::Load tables\\sounds.dat",
                     "dtaOpen tables\\version.txt",
                     "dtaRead 2",
                     "dtaClose",
                     "SetLanguage 25966",
                     "ShowLogos logo1 800 600",
                     "ShowLogos logo3 800 600",
                     "ShowLogos logo2 704 400",
                     "ProfileSelect"});
  return e;
}

// The expected order of release. Game data and caches go before the drivers, both joystick devices
// before the base that created them, and the 3D driver before YGraph closes. The archives are
// released only after that, and the mutex comes last, so a second copy cannot get the lock while
// this one is still shutting down.
Log ShutdownSequence() {
  Log e = {"C_profile::ShutdownFree",
           "FreeAnimIndex",
           "FreeTyreTable",
           "ClearSurfaceTable",
           "FreeCarParticles",
           "FreeConsoleFont",
           "C_game::Done",
           "C_model_cache::Clear",
           "C_sound_cache::Clear",
           "C_anim_cache::Clear",
           "ClearMotionCache",
           "FreeScriptPatches",
           "Y3D_driver::Release",
           "YJoy_device::Release",
           "YJoy_device::Release",
           "YJoy_base::Release",
           "YSnd_driver::Release",
           "YGraph::Close"};
  for (const char* name : kArchiveNames)
    if (std::string(name) != "b8.dta") e.push_back(std::string("ReleaseArchive ") + name);
  e.insert(e.end(), {"C_sound_table::Clear", "ReleaseMutex Kavra Launcher Super Mutex Shit"});
  return e;
}

}  // namespace

// Cuts one log into three stretches that meet without overlap: a slice includes the entry it
// starts with and stops before the one it ends with. C_mission::GameInit therefore opens the
// second stretch and is not in StartupSequence. A call added anywhere in the run makes one of the
// three comparisons fail.
TEST_F(ShellTest, StartupAndShutdownRunInTheirOrder) {
  WriteDataSet();
  StoreRecord(DefaultSetupRecord());
  // Each line describes one input device. The busy one makes the start-up take its fallback of
  // sharing the device, which would otherwise not show in the log.
  Feed("device name=Pad\ndevice name=Wheel type=6 busy=1\n");
  EXPECT_EQ(GameMain(nullptr), kExitOk);

  EXPECT_EQ(shell_.Slice("CreateMutex", "C_mission::GameInit"), StartupSequence());
  // The main menu's quit, then the write-back, then shutdown.
  EXPECT_EQ(shell_.Slice("C_mission::GameInit", "C_profile::ShutdownFree"),
            Log({"C_mission::GameInit",
                 // GameInit renders the scene once (its callback draws)
                 "DrawDebugLines", "ClearDebugLines", "C_hud::Draw", "DrawTextConsoles",
                 "YGraph::ResetTimer", "RunMenu mainmenu 1", "C_game::CloseMission",
                 "RegSetValue VX3D_setup 63"}));
  EXPECT_EQ(shell_.Slice("C_profile::ShutdownFree"), ShutdownSequence());

  // GetYGraph still gives the interface object after shutdown, so its caption can be read; it is
  // the game's own pointer g_ygraph that must be null by then.
  EXPECT_EQ(GetYGraph()->GetCaption(), "Kavra");
  EXPECT_FALSE(IsCursorVisible());
  // The display count starts at 0 and the single ShowCursor 0 lowers it to -1; the cursor is
  // hidden while the count is below zero. A second hide, or a show at shutdown, would change the
  // number.
  EXPECT_EQ(CursorDisplayCount(), -1);
  EXPECT_NE(LastWindowIcon().icon, nullptr);
  EXPECT_TRUE(boxes_.Log().empty());
  for (const char* line :
       {"GameStartup: data archives registered (no b8.dta)", "GameStartup: sound on",
        "GameStartup: language 'en', 2 input devices", "GameShutdown: done"})
    EXPECT_TRUE(debug_log::Contains(line)) << line;
  // The live counts catch objects that were never released, and the null checks catch pointers
  // left dangling after release.
  EXPECT_EQ(YJoy_device::LiveCount(), 0);
  EXPECT_EQ(ysnd_test::LiveDrivers(), 0);
  EXPECT_EQ(g_ygraph, nullptr);
  for (auto* a : g_archives) EXPECT_EQ(a, nullptr);
}

// Each case breaks one thing in an otherwise complete installation. All must end with
// kExitStartFailed, exactly one box without an owner window, and no trace of C_game::Init or the
// shutdown sequence.
TEST_F(ShellTest, StartupFailuresShowTheirTextAndEndWithoutShutdown) {
  struct Case {
    const char* what;
    std::function<void(ShellTest&)> arrange;
    const char* text;
  };
  const Case cases[] = {
      {"two archives missing: the last one is named",
       [](ShellTest& t) {
         std::filesystem::remove(t.prog_.Path() / "a3.dta");
         std::filesystem::remove(t.prog_.Path() / "a9.dta");
       },
       "error: #3075\r\nFile  \"a9.dta\"  not found..."},
      // A damaged archive is not called missing.
      {"an archive damaged",
       [](ShellTest& t) {
         std::filesystem::remove(t.prog_.Path() / "a5.dta");
         t.prog_.Write("a5.dta", "not an archive at all, just some words");
       },
       "error: #3075\r\nFile  \"a5.dta\"  is damaged (not an archive)..."},
      {"an archive cut short",
       [](ShellTest& t) {
         std::filesystem::remove(t.prog_.Path() / "a5.dta");
         std::string error;
         ASSERT_TRUE(vorpak_writer::WriteArchive(
             (t.prog_.Path() / "a5.dta").string(),
             {{"tables/big.txt", std::vector<uint8_t>(500, 'x')}}, {}, &error));
         // The archive's one entry is 500 bytes long, so in a file cut to 300 bytes it must reach
         // past the end wherever it starts. This is a different damage from the case above, where
         // the file is no archive at all, and it has its own text.
         std::filesystem::resize_file(t.prog_.Path() / "a5.dta", 300);
       },
       "error: #3075\r\nFile  \"a5.dta\"  is damaged (entry 0 (tables/big.txt) lies outside the "
       "file)..."},
      {"languages differ", [](ShellTest& t) { t.prog_.Write("patch/version.txt", "de"); },
       "error: #7453\r\nMaster data:\t'en'\n\rPatch data:\t'de'"},
      {"patch language missing",
       [](ShellTest& t) { std::filesystem::remove(t.prog_.Path() / "patch/version.txt"); },
       "error: #7453\r\nMaster data:\t'en'\n\rPatch data:\t'?\?'"},
      {"no graphics interface", [](ShellTest&) { ygraph_test::SetAvailable(false); },
       "error: #4103\r\nYGraph not found..."},
      {"graphics out of memory", [](ShellTest&) { ygraph_test::SetInitResult(yres::kOutOfMemory); },
       "error: #4202\r\nOut of memory..."},
      {"no 3D hardware", [](ShellTest&) { Y3D_driver::FailNextInit(yres::kNo3dHardware); },
       "error: #5645\r\nNo 3D hardware..."},
      {"unknown 3D code",
       [](ShellTest&) { Y3D_driver::FailNextInit(static_cast<int32_t>(0x80001234u)); },
       "error: 0x80001234\r\nUnknown graph init error..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NextCase();
    WriteDataSet();
    StoreRecord(DefaultSetupRecord());
    // The change comes after the data set and the record are written, because it removes or
    // replaces files that WriteDataSet has just made.
    c.arrange(*this);
    // Counted after StoreRecord, which writes to the same store, so that the later comparison sees
    // only what GameMain wrote. A failed start must not write the settings back.
    const int writes = store_.WriteCount();
    EXPECT_EQ(GameMain(nullptr), kExitStartFailed);
    // An ASSERT and not an EXPECT, since the lines below index the first box and would read past
    // the end of an empty log.
    ASSERT_EQ(boxes_.Log().size(), 1u);
    EXPECT_EQ(boxes_.Log()[0].text, c.text);
    EXPECT_EQ(boxes_.Log()[0].caption, "Init error");
    EXPECT_EQ(boxes_.Log()[0].icon, BoxIcon::kError);
    EXPECT_EQ(boxes_.Log()[0].owner, nullptr);
    EXPECT_EQ(store_.WriteCount(), writes);
    EXPECT_TRUE(shell_.Only({"C_profile::ShutdownFree", "C_game::Init"}).empty());
  }
}

// A failure after the archives are open must still release them although the normal shutdown does
// not run. The count is 13 because b8.dta was never opened.
TEST_F(ShellTest, DifferingLanguagesReleaseTheArchives) {
  WriteDataSet("en", "cz");
  StoreRecord(DefaultSetupRecord());
  GameMain(nullptr);
  EXPECT_EQ(shell_.Only({"ReleaseArchive"}).size(), 13u);
  for (auto* a : g_archives) EXPECT_EQ(a, nullptr);
}

// For a known code the number shown is the context plus the low part of the code: 0x8000000A with
// context 8810 gives 8810 + 10 = 8820. The cases take in 0x80000015, which still has a text, and
// 0x80000016, which has none and is shown whole in hexadecimal.
TEST_F(ShellTest, EngineErrorTexts) {
  EXPECT_EQ(EngineErrorText(static_cast<int32_t>(0x80000001u), 4200), "error: #4201\r\nNo file...");
  EXPECT_EQ(EngineErrorText(static_cast<int32_t>(0x8000000Au), 8810),
            "error: #8820\r\nFile corupted...");
  EXPECT_EQ(EngineErrorText(static_cast<int32_t>(0x80000015u), 5630),
            "error: #5651\r\nOut of limit...");
  // Outside the table: the whole code, leading zeros included, whatever the context.
  EXPECT_EQ(EngineErrorText(0x12, 4200), "error: 0x00000012\r\nUnknown graph init error...");
  EXPECT_EQ(EngineErrorText(static_cast<int32_t>(0x80000016u), 1),
            "error: 0x80000016\r\nUnknown graph init error...");
}

// Unlike a graphics failure, a sound failure does not end the start: its box is shown, the driver
// is released and the run continues without sound.
TEST_F(ShellTest, FailedSoundIsShownAndTheGameRunsSilent) {
  WriteDataSet();
  StoreRecord(DefaultSetupRecord());
  ysnd_test::SetInitResult(yres::kGeneric);
  GameMain(nullptr);
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{"error: #8815\r\nGeneric..."});
  EXPECT_TRUE(debug_log::Contains("GameStartup: sound off"));
  EXPECT_EQ(StoredRecord().size(), 63u);  // the run went on to its normal end
  EXPECT_EQ(ysnd_test::LiveDrivers(), 0);
}

TEST_F(ShellTest, NoSoundWantedCreatesNoDriver) {
  WriteDataSet();
  S_setup_record r = DefaultSetupRecord();
  r.no_sound = 1;
  StoreRecord(r);
  GameMain(nullptr);
  // The filter matches the beginning of an entry, so this rules out YSndGetDriver as well as the
  // driver's own calls: with no_sound set the interface is not even asked for.
  EXPECT_TRUE(shell_.Only({"YSnd"}).empty());
  EXPECT_EQ(ysnd_test::InitCalls(), 0u);
}

// A record counts as valid only if it is exactly 63 bytes long and has the right version. Anything
// else starts setup.exe without arguments and ends the run with kExitNoSettings.
TEST_F(ShellTest, InvalidSettingsStartSetupAndWriteNothing) {
  const auto valid = DefaultSetupRecord().ToBytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool store;
  };
  std::vector<uint8_t> v19(valid.begin(), valid.end());
  // The version is the record's first byte. Everything else stays valid, so only the version can
  // be the reason for the refusal.
  v19[0] = 19;
  std::vector<uint8_t> longer(valid.begin(), valid.end());
  longer.push_back(0);
  const Case cases[] = {
      {"missing", {}, false},
      {"62 bytes", std::vector<uint8_t>(valid.begin(), valid.end() - 1), true},
      {"64 bytes", longer, true},
      {"version 19", v19, true},
      {"empty", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NextCase();
    WriteDataSet();
    // The case marked as missing writes nothing at all, which sets it apart from the last case,
    // where a value exists but has no bytes.
    if (c.store) store_.Write(kSetupKeyPath, kSetupValueName, c.bytes);
    const int writes = store_.WriteCount();
    EXPECT_EQ(GameMain(nullptr), kExitNoSettings);
    ASSERT_EQ(launcher_.Starts().size(), 1u);
    EXPECT_EQ(launcher_.Starts()[0].program, "setup.exe");
    EXPECT_TRUE(launcher_.Starts()[0].arguments.empty());
    EXPECT_EQ(store_.WriteCount(), writes);
    // The settings are checked before the cursor is set and before the data files are set up, so
    // neither call may appear.
    EXPECT_TRUE(shell_.Only({"dtaSetDtaFirstForce", "SetCursor"}).empty());
    EXPECT_TRUE(boxes_.Log().empty());
    // The lock must be free again by the time GameMain returns, or the start after setup would
    // take itself for a second copy.
    EXPECT_FALSE(locks_.IsHeld(kSingleInstanceName));
  }
}

// What the exit line says is what happened: setup named as it is here, and
// said to have started only when it did.
TEST_F(ShellTest, WithoutSettingsTheExitLineSaysWhatBecameOfSetup) {
  for (const bool started : {true, false}) {
    SCOPED_TRACE(started);
    NextCase();
    WriteDataSet();
    launcher_.SetResult(started);
    EXPECT_EQ(GameMain(nullptr), kExitNoSettings);
    if (started) {
      EXPECT_EQ(ExitNote(),
                "no valid settings record: setup was started to make one; start the game again "
                "after it");
    } else {
      EXPECT_EQ(ExitNote(), "no valid settings record, and setup could not be started from " +
                                GetProgramFolder() + ": run it there");
      EXPECT_TRUE(debug_log::Contains("GameMain: setup could not be started from "));
      // The failed launch must be the last line logged, and at error level.
      EXPECT_EQ(debug_log::Levels().back(), LogLevel::kError);
    }
  }
  // Without the data as well, the data is what is missing: setup is not started.
  NextCase();
  EXPECT_EQ(GameMain(nullptr), kExitStartFailed);
  // ab.dta is the last name in kArchiveNames, and with every archive missing the last one is
  // named. The stored settings are absent here too, which shows that the archives are looked for
  // before the record is judged.
  EXPECT_TRUE(launcher_.Starts().empty());
  ASSERT_EQ(boxes_.Log().size(), 1u);
  EXPECT_EQ(boxes_.Log()[0].text, "error: #3075\r\nFile  \"ab.dta\"  not found...");
  EXPECT_EQ(boxes_.Log()[0].caption, "Init error");
}

TEST_F(ShellTest, SecondCopyEndsAtOnceAndSaysWhy) {
  WriteDataSet();
  StoreRecord(DefaultSetupRecord());
  // Makes the name look taken by another process, so that GameMain finds the lock held on its
  // first call.
  locks_.HoldElsewhere(kSingleInstanceName);
  prog_.Write("savegame/.kavra-tmp-99999999-1", "left by a crash");
  EXPECT_EQ(GameMain(nullptr), kExitAlreadyRunning);
  // Nothing of the running copy's is touched, its temporary files included.
  EXPECT_EQ(shell_.log, Log({"CreateMutex Kavra Launcher Super Mutex Shit"}));
  EXPECT_TRUE(launcher_.Starts().empty());
  EXPECT_TRUE(boxes_.Log().empty());
  // The whole list is compared, not just searched, so any further line from a second copy fails
  // the test.
  EXPECT_EQ(debug_log::Lines(),
            std::vector<std::string>{"GameMain: another copy of the game is already running"});
  EXPECT_TRUE(std::filesystem::exists(prog_.Path() / "savegame/.kavra-tmp-99999999-1"));
}

TEST_F(ShellTest, TemporaryFilesOfAnEarlierCrashGoAtStart) {
  WriteDataSet();
  StoreRecord(DefaultSetupRecord());
  // Process 99999999 cannot exist; this process runs.
  const std::string mine = ".kavra-tmp-" + std::to_string(::getpid()) + "-1";
  for (const std::string& name : {std::string(".kavra-tmp-99999999-1"), mine})
    prog_.Write("savegame/" + name, "half a save");
  // Ends the run at the profile screen; the clean-up has long been done by then.
  shell_.profile_select = false;
  EXPECT_EQ(GameMain(nullptr), kExitOk);
  EXPECT_FALSE(std::filesystem::exists(prog_.Path() / "savegame/.kavra-tmp-99999999-1"));
  EXPECT_TRUE(std::filesystem::exists(prog_.Path() / "savegame" / mine));
  EXPECT_TRUE(debug_log::Contains("GameMain: removed 1 temporary file left by an earlier run"));
}

// The search passes over a root that does not exist and one without the folder, then takes the
// third root although the fourth has the file too. Folder and file names match in any case, and
// the result keeps the spelling found on disk.
TEST_F(ShellTest, MissingA1IsFoundOnTheFirstVolumeThatHasIt) {
  WriteDataSet();
  std::filesystem::remove(prog_.Path() / "a1.dta");
  StoreRecord(DefaultSetupRecord());
  TempFolder empty{"vol"}, second{"vol"}, third{"vol"};
  std::string error;
  std::vector<vorpak_writer::Entry> entries = {{"readme.txt", {'h', 'i'}}};
  std::filesystem::create_directories(second.Path() / "kavragame");
  ASSERT_TRUE(vorpak_writer::WriteArchive((second.Path() / "kavragame" / "A1.DTA").string(),
                                          entries, {}, &error))
      << error;
  std::filesystem::create_directories(third.Path() / "KavraGame");
  ASSERT_TRUE(vorpak_writer::WriteArchive((third.Path() / "KavraGame" / "a1.dta").string(), entries,
                                          {}, &error));
  shell_.volume_roots = {(prog_.Path() / "no such volume").string(), empty.Str(), second.Str(),
                         third.Str()};

  GameMain(nullptr);
  EXPECT_TRUE(boxes_.Log().empty());
  const std::string found = (second.Path() / "kavragame" / "A1.DTA").lexically_normal().string();
  // The slice starts at the last archive name, so it also shows that the volumes are searched only
  // after all names have been tried in the program folder. The archive is then created from its
  // full path.
  EXPECT_EQ(shell_.Slice("dtaCreate ab.dta", "RegQueryValue VX3D_keys"),
            Log({"dtaCreate ab.dta", "OpenFile " + found, "dtaCreate " + found}));
}

// The language reveals whether the archives opened: both version files say "de" but lie in keyed
// archives. With the keys the start reads "de" twice; without them it reads neither file, and the
// two unknowns agree and become "en".
TEST_F(ShellTest, ArchiveKeysComeFromTheSettingsStore) {
  // Keyed archives: the master data in a8 and the patch data in ab, each
  // locked with the pair of its index.
  auto keyed = [&](int index, const char* file) {
    std::string error;
    const S_archive_key& k = TestKeys()[index];
    std::filesystem::remove_all(prog_.Path() / kArchiveNames[index]);
    ASSERT_TRUE(vorpak_writer::WriteArchive((prog_.Path() / kArchiveNames[index]).string(),
                                            {{file, {'d', 'e'}}},
                                            vorpak_writer::KeyPair{k.key1, k.key2}, &error))
        << error;
  };
  const std::vector<uint8_t> good = ArchiveKeysBytes(TestKeys());
  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> stored;
    const char* language;
  };
  const Case cases[] = {
      {"keys stored", good, "SetLanguage 25701"},
      // Without keys the files of keyed archives are missing ("??" and "??" read as "en").
      {"no keys", std::nullopt, "SetLanguage 25966"},
      {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), "SetLanguage 25966"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NextCase();
    WriteDataSet(nullptr, nullptr);
    keyed(0, "tables/version.txt");
    keyed(13, "patch/version.txt");
    // The other tests find archive keys in the store without writing them, so the store is emptied
    // here first. The settings record must be stored after this, or it would be lost as well.
    store_.Clear();
    StoreRecord(DefaultSetupRecord());
    if (c.stored) store_.Write(kSetupKeyPath, kArchiveKeysValueName, *c.stored);
    GameMain(nullptr);
    EXPECT_TRUE(boxes_.Log().empty());
    EXPECT_EQ(shell_.Only({"SetLanguage"}), Log({c.language}));
    // An empty optional is unequal to any vector, so missing keys and keys one byte short both
    // count as not good. Short data is refused as a whole: no archive gets a key, not even those
    // whose pair is complete.
    EXPECT_EQ(shell_.Only({"SetKey"}).size(), c.stored == good ? 13u : 0u);
    EXPECT_EQ(debug_log::Contains("GameStartup: no archive keys in the settings store"),
              c.stored != good);
    // Failures later on say that the archives are locked.
    EXPECT_EQ(g_archives_locked, c.stored != good);
    EXPECT_EQ(debug_log::Contains("GameStartup: data archives registered (no b8.dta), some stay "
                                  "locked"),
              c.stored != good);
  }
}

// A file in the program folder is returned under the name asked for, while one on a volume is
// returned with its full path as spelled on disk.
TEST_F(ShellTest, LocateDataFileLooksInTheProgramFolderFirst) {
  prog_.Write("logo1.avi", "x");
  TempFolder volume{"vol"};
  volume.Write("KavraGame/logo1.avi", "y");
  volume.Write("KavraGame/logo2.bik", "y");
  shell_.volume_roots = {volume.Str()};
  std::string path;
  EXPECT_TRUE(LocateDataFile("logo1.avi", path));
  EXPECT_EQ(path, "logo1.avi");
  EXPECT_TRUE(LocateDataFile("LOGO2.BIK", path));
  EXPECT_EQ(path, (volume.Path() / "KavraGame" / "logo2.bik").string());
  EXPECT_FALSE(LocateDataFile("logo3.avi", path));
  // A folder of that name is not a file.
  std::filesystem::create_directories(volume.Path() / "KavraGame" / "logo3.avi");
  EXPECT_FALSE(LocateDataFile("logo3.avi", path));
  EXPECT_FALSE(LocateDataFile("../outside.avi", path));
}

// SetLanguage takes the two letters as one number, the first in the high byte: "de" is 100 * 256 +
// 101 = 25701. Capitals are folded to lower case, and a line end after the code does no harm
// because only two bytes are read.
TEST_F(ShellTest, LanguageComesFromTheMasterVersionFile) {
  struct Case {
    const char* master;
    const char* patch;
    const char* set_language;
  };
  const Case cases[] = {
      {"DE", "DE", "SetLanguage 25701"},  // "de"
      {"cz\r\n", "cz", "SetLanguage 25466"},
      {nullptr, nullptr, "SetLanguage 25966"},  // "??" equals "??": "en"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set_language);
    NextCase();
    WriteDataSet(c.master, c.patch);
    StoreRecord(DefaultSetupRecord());
    GameMain(nullptr);
    EXPECT_TRUE(boxes_.Log().empty());
    EXPECT_EQ(shell_.Only({"SetLanguage"}), Log({c.set_language}));
  }
}

// Leaving at the profile screen skips the main menu and the settings write that follows it, but
// still goes through shutdown and counts as a normal end.
TEST_F(ShellTest, QuitAtTheProfileScreenShutsDownWithoutWriteBack) {
  WriteDataSet();
  StoreRecord(DefaultSetupRecord());
  shell_.profile_select = false;
  const int writes = store_.WriteCount();
  EXPECT_EQ(GameMain(nullptr), kExitOk);
  EXPECT_EQ(store_.WriteCount(), writes);
  EXPECT_EQ(shell_.Only({"RunMenu", "C_profile::ShutdownFree"}), Log({"C_profile::ShutdownFree"}));
}
