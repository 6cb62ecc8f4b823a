// The application shell on the platform doubles: every call it makes through
// its services is logged as one line ("C_game::Tick 83"), the settings store,
// locks, launcher and message boxes are the in-memory ones, a manual clock
// moves only with the input script, the program folder is a temporary one and
// the game's globals start and end fresh.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/shell/frame_loop.h"
#include "game/shell/game_resources.h"
#include "game/shell/game_setup.h"
#include "game/shell/game_startup.h"
#include "game/shell/shell_services.h"
#include "game/ui/menu_screen.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_loading.h"
#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/debug_print.h"
#include "platform/engine_result.h"
#include "platform/input_script.h"
#include "platform/message_box.h"
#include "platform/named_lock.h"
#include "platform/plain_files.h"
#include "platform/program_launcher.h"
#include "platform/settings_store.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/ygraph.h"
#include "platform/yjoy.h"
#include "platform/ysnd_driver.h"
#include "tests/support/global_state_fixture.h"
#include "tests/support/temp_folder.h"

using Log = std::vector<std::string>;

class RecordingShell : public C_shell_services {
public:
  Log log;

  void Note(const char* call, std::string_view text = {}, int64_t a = kNoArg,
            int64_t b = kNoArg) override {
    std::string line = call;
    if (!text.empty()) line += " " + std::string(text);
    if (a != kNoArg) line += " " + std::to_string(a);
    if (b != kNoArg) line += " " + std::to_string(b);
    log.push_back(line);
  }

  // ---- scripted answers ----
  std::vector<std::string> volume_roots;
  std::vector<int> exit_codes;
  std::set<std::string> failing_missions;
  std::function<void(const std::string&)> on_load;  // after a mission "loaded"
  std::function<void(int frame)> on_tick;           // after each C_game::Tick
  std::map<std::string, std::deque<int32_t>> menu_answers;
  bool profile_select = true;
  std::deque<bool> profile_reselect;
  bool recorder_playing = false;
  bool typed_match = false;
  bool load_game_ok = true;              // what C_profile::LoadGame answers
  bool load_game_stops_mission = false;  // a failed load whose saved mission did not load
  Y3D_scene* scene = nullptr;
  int ticks = 0;

  std::string load_failure;  // why the last LoadMission failed

  std::string MissionLoadFailure() override { return load_failure; }
  std::vector<std::string> VolumeRoots() override { return volume_roots; }
  void ExitProcess(int code) override {
    Note("ExitProcess", {}, code);
    exit_codes.push_back(code);
  }
  int32_t LoadMission(const char* name, uint8_t, uint8_t) override {
    Note("C_game::LoadMission", name);
    load_failure.clear();
    if (failing_missions.count(name)) {
      load_failure = std::string("missions\\") + name + "\\scene2.bin is missing";
      return 1;
    }
    g_game->SetMissionName(name);
    g_game->SetMissionLoaded(true);
    if (on_load) on_load(name);
    return 0;
  }
  // The real tree load; a damaged tree's reason replaces the scripted one.
  int32_t LoadTree(const char* path, int32_t flag) override {
    const int32_t r = C_shell_services::LoadTree(path, flag);
    if (r != 0) load_failure = LastMissionLoadFailure();
    return r;
  }
  bool MissionGameInit() override {
    if (C_mission* m = g_game->GetMission()) m->end_state = 0;
    return C_shell_services::MissionGameInit();
  }
  void GameTick(int32_t dt_ms) override {
    C_shell_services::GameTick(dt_ms);
    ++ticks;
    if (on_tick) on_tick(ticks);
  }
  // Answers as scripted; the screen is the loop's, so it goes here.
  int32_t RunMenu(C_menu_screen* screen, uint8_t draw_game, int32_t) override {
    const std::string name = screen->GetName();
    // The whole stack goes, as the menu loop deletes it.
    for (C_menu_screen* s = screen; s;) {
      C_menu_screen* below = s->parent;
      delete s;
      s = below;
    }
    Note("RunMenu", name, draw_game);
    auto& answers = menu_answers[name];
    if (!answers.empty()) {
      int32_t a = answers.front();
      answers.pop_front();
      return a;
    }
    return name == "mainmenu" ? 24 : name == "gamemenu" ? 33 : -1;
  }
  bool ProfileSelect() override {
    Note("ProfileSelect");
    return profile_select;
  }
  bool ProfileReselect() override {
    Note("ProfileReselect");
    if (profile_reselect.empty()) return false;
    bool r = profile_reselect.front();
    profile_reselect.pop_front();
    return r;
  }
  bool RecorderIsPlaying() override { return recorder_playing; }
  bool ProfileLoadGame() override {
    Note("C_profile::LoadGame");
    if (!load_game_ok && load_game_stops_mission) g_game->GetMission()->running = 0;
    return load_game_ok;
  }
  bool MissionMatchTypedCode(char typed) override {
    Note("C_mission::MatchTypedCode", {}, typed);
    return typed_match;
  }
  Y3D_scene* GameScene() override { return scene ? scene : C_shell_services::GameScene(); }

  // The lines from the first that starts with `from` up to, not including,
  // the first after it that starts with `to` (to the end when empty).
  Log Slice(const std::string& from, const std::string& to = {}) const {
    auto starts = [](const std::string& line, const std::string& p) {
      return line.compare(0, p.size(), p) == 0;
    };
    auto b = std::find_if(log.begin(), log.end(), [&](auto& l) { return starts(l, from); });
    if (b == log.end()) return {};
    auto e = to.empty() ? log.end()
                        : std::find_if(b + 1, log.end(), [&](auto& l) { return starts(l, to); });
    return Log(b, e);
  }
  // Only the lines that start with one of the prefixes.
  Log Only(std::initializer_list<const char*> prefixes) const {
    Log out;
    for (const auto& l : log)
      for (const char* p : prefixes)
        if (l.rfind(p, 0) == 0) {
          out.push_back(l);
          break;
        }
    return out;
  }
};

class ShellTest : public fixtures::GlobalStateTest {
public:
  void SetUp() override {
    GlobalStateTest::SetUp();
    clock_.SetReadStep(0);
    SetClock(&clock_);
    ygraph_test::Reset();
    GetInputFeed().Reset();
    ysnd_test::Reset();
    yjoy_test::SetCreateFails(false);
    ResetCursorState();
    dtaResetAll();
    dtaSetDataRoot(prog_.Str());
    boxes_.SetEcho(false);
    SetMessageBoxes(&boxes_);
    SetSettingsStore(&store_);
    SetNamedLocks(&locks_);
    SetProgramLauncher(&launcher_);
    // The profile and save files live in the program folder of the test.
    std::filesystem::create_directories(prog_.Path() / "savegame");
    SetPlainFiles(&files_);
    SetShellServices(&shell_);
    SetProgramResources(&GameResources());
    debug_log::Clear();
  }

  void TearDown() override {
    if (g_y3d_driver) g_y3d_driver->Release();
    for (YJoy_device* d : g_input_devices) d->Release();
    if (g_yjoy_base) g_yjoy_base->Release();
    if (g_ysnd_driver) g_ysnd_driver->Release();
    GlobalStateTest::TearDown();
    dtaResetAll();
    if (scene_) scene_->Release();
    scene_ = nullptr;
    dtaSetDataRoot(".");
    SetMessageBoxes(nullptr);
    SetSettingsStore(nullptr);
    SetNamedLocks(nullptr);
    SetProgramLauncher(nullptr);
    SetPlainFiles(nullptr);
    ygraph_test::Reset();
    GetInputFeed().Reset();
    ysnd_test::Reset();
    SetClock(nullptr);
  }

  // A fresh start for the next case of a table: doubles, program folder and globals.
  void NextCase() {
    TearDown();
    shell_ = RecordingShell();
    boxes_ = HeadlessMessageBoxes();
    store_.Clear();
    locks_ = MemoryNamedLocks();
    launcher_ = RecordingLauncher();
    scene_ = nullptr;
    for (const auto& entry : std::filesystem::directory_iterator(prog_.Path()))
      std::filesystem::remove_all(entry);
    SetUp();
  }

  // The 13 required archives as folders, without "b8.dta", both language
  // files and the data set's keys in the settings store.
  void WriteDataSet(const char* master = "en", const char* patch = "en") {
    for (const char* name : kArchiveNames)
      if (std::string(name) != "b8.dta") std::filesystem::create_directories(prog_.Path() / name);
    if (master) prog_.Write("tables/version.txt", master);
    if (patch) prog_.Write("patch/version.txt", patch);
    store_.Write(kSetupKeyPath, kArchiveKeysValueName, ArchiveKeysBytes(TestKeys()));
  }
  // Key pairs of the test data sets: a different pair for every archive.
  static const S_archive_key (&TestKeys())[kArchiveCount] {
    static S_archive_key keys[kArchiveCount];
    for (int i = 0; i < kArchiveCount; ++i)
      keys[i] = {0x1000u + static_cast<uint32_t>(i), 0xABC00u + static_cast<uint32_t>(i)};
    return keys;
  }
  void StoreRecord(const S_setup_record& record) {
    auto bytes = record.ToBytes();
    store_.Write(kSetupKeyPath, kSetupValueName, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  std::vector<uint8_t> StoredRecord() {
    std::vector<uint8_t> out;
    store_.Read(kSetupKeyPath, kSetupValueName, out);
    return out;
  }
  static void Feed(std::string_view text) {
    S_input_script script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, script, error)) << error;
    GetInputFeed().SetScript(std::move(script));
  }
  // A scene for the frame loop and mission changes, with its callback.
  Y3D_scene* MakeScene() {
    scene_ = static_cast<Y3D_scene*>(Y3DNewFrame(Y3DFRAME_SCENE));
    shell_.scene = scene_;
    return scene_;
  }
  // The graphics, a scene and the game's own init, as the main menu finds them.
  void StartGame() {
    InitGraphics();
    MakeScene();
    g_game->Init();
  }
  // The shell's graphics as start-up leaves them.
  static void InitGraphics() {
    g_ygraph = GetYGraph();
    S_ygraph_init init = MakeYGraphInit(g_setup, nullptr);
    ASSERT_EQ(g_ygraph->Init(&init), 0);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_.Log()) out.push_back(b.text);
    return out;
  }

  ManualClock clock_;  // the fixture's state is open to the table lambdas of the tests
  TempFolder prog_{"shell"};
  PlainFiles files_{prog_.Str()};
  RecordingShell shell_;
  HeadlessMessageBoxes boxes_;
  MemorySettingsStore store_;
  MemoryNamedLocks locks_;
  RecordingLauncher launcher_;
  Y3D_scene* scene_ = nullptr;
};
