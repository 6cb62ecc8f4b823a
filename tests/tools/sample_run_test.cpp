// The README's run on the sample data set, in a program folder of its own:
// tools/play_sample.sh makes the data set with make_sample_data, the settings
// record with setup, and plays the demo input script in Game, which saves at
// the free ride's checkpoint and loads the save back. Then the same data set
// broken on purpose: each break is told to the player, ends with its exit
// code, and nothing saved is lost.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/framework/setup_record.h"
#include "game/shell/game_startup.h"
#include "game/vehicle/car_view_model.h"
#include "game/vehicle/vehicle.h"
#include "platform/settings_store.h"
#include "platform/vorpak.h"
#include "platform/vorpak_writer.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "tests/support/build_folders.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class SampleRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Game", "setup", "make_sample_data"}) {
      const fs::path built = fs::path(BuildFolder()) / program;
      ASSERT_TRUE(fs::exists(built)) << built << " is not built";
      fs::copy_file(built, prog_.Path() / program);
    }
  }

  // Runs a command line in the program folder with its output in a file; the exit code.
  int Run(const std::string& command, const std::string& output) {
    const std::string line =
        "cd '" + prog_.Str() + "' && " + command + " </dev/null >'" + output + "' 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Play(const std::string& output) {
    return Run(std::string("'") + SourceFolder() + "/tools/play_sample.sh' .", output);
  }
  std::string Read(const std::string& file) const { return prog_.Read(file); }

  // The data set's keys, as the tool stored them.
  S_archive_key KeyOf(const char* archive) {
    FileSettingsStore store((prog_.Path() / "registry").string());
    std::vector<uint8_t> bytes;
    S_archive_key keys[kArchiveCount];
    EXPECT_TRUE(store.Read(kSetupKeyPath, kArchiveKeysValueName, bytes) &&
                ParseArchiveKeys(bytes, keys));
    for (int i = 0; i < kArchiveCount; ++i)
      if (std::string(kArchiveNames[i]) == archive) return keys[i];
    return {};
  }

  // Makes the data set in the program folder and opens its archives.
  void OpenDataSet() {
    const std::string desc = std::string(SourceFolder()) + "/tools/sample_data";
    ASSERT_EQ(Run("./make_sample_data '" + desc + "' .", "make.out"), 0) << Read("make.out");
    dtaResetAll();
    for (int i = 0; i < kArchiveCount; ++i) {
      vorpak_archive* archive = dtaCreate((prog_.Path() / kArchiveNames[i]).c_str());
      ASSERT_NE(archive, nullptr) << kArchiveNames[i];
      const S_archive_key key = KeyOf(kArchiveNames[i]);
      archive->SetKey(key.key1, key.key2);
    }
  }

  TempFolder prog_{"samplerun"};
};

// Each line found after the one before it.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found + line.size();
  }
}

}  // namespace

TEST_F(SampleRunTest, TheDemoRunPlaysOnAFreshMachineAndTheDataSetIsMadeOnlyWhenStale) {
  ASSERT_EQ(Play("first.out"), 0) << Read("first.out");
  const std::string first = Read("first.out");
  EXPECT_NE(first.find("make_sample_data: 14 archives"), std::string::npos) << first;
  EXPECT_EQ(fs::file_size(prog_.Path() / "registry/Software/Varlowen Kelmtides/Kavra/VX3D_setup"),
            63u);

  const std::string log = Read("run.log");
  // Every line of the log has its time and level; what a demo that goes well
  // does is told at the level info, and nothing of it as an error.
  {
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (info|warning|error) +\S.*)");
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(l, m, line)) << l;
      EXPECT_EQ(m[1], "info") << l;
    }
  }
  // A mission without placed effects (the menu, the tutorial, the showroom)
  // simply has no effects.bin.
  EXPECT_NE(log.find("C_effects::LoadMissionEffects(missions\\00menu\\effects.bin): no file, the "
                     "mission places no effects"),
            std::string::npos);
  // The car particle table: row 0 empty, dust and smoke made from their model.
  EXPECT_EQ(log.find("has no emission interval"), std::string::npos) << log;
  EXPECT_NE(log.find("LoadCarParticles: 3 entries, 2 emitters"), std::string::npos) << log;
  ExpectInOrder(log, {
                         "GameStartup: data archives registered\n",
                         // The effect table: the fire and the smoke puff.
                         "C_effects::LoadTypes(tables\\effects.tbl): 2 effect types",
                         "LoadTyres: 2 tyre types",
                         "C_sound_table::Load: 2 sounds",
                         // The language records, then the fonts and textures they name.
                         "C_hud::LoadLanguage: tables\\lang_en.def read, tables\\lang_cz.def read",
                         "GameStartup: language 'en'",
                         "ShowLogos(logo1): logo1.avi, 2000 ms",
                         "ShowLogos(logo2): logo2.avi, 3000 ms",
                         "C_hud::LoadResources: 4 of 4 fonts, 10 of 10 textures",
                         "C_game::LoadMission(00menu): 1 actors, 2 programs",
                         // The menus' camera stands at the menu scene's start.
                         "SetMenuCamera: the camera placed at camera_start",
                         // No profile yet: the name entry opens over the
                         // profile screen, and the new profile is played.
                         "C_menu_screen::PushScreen(profilecreate) over profileselect",
                         "C_profile_select_screen: profile \"Player\" created",
                         "C_profile_select_screen: profile \"Player\" chosen",
                         "RunMenu(profileselect): answer 16 (play)",
                         "GameStartup: done\n",
                         "C_game::FireNamedEvent(GameInitStart): ran to END",
                         // The options: a preset of the picture, a controls page.
                         "C_menu_screen::PushScreen(optionsb) over mainmenu",
                         "C_menu_screen::PushScreen(optionsa) over optionsb",
                         "C_options_screen: preset 2",
                         "C_menu_screen::PushScreen(optionsc1) over optionsb",
                         // A key binding's capture opens, and Escape keeps the binding.
                         "C_menu_screen::PushScreen(waitforvid) over optionsc1",
                         "C_controls_options_screen: page 3",
                         // Free ride: the city by day, at its first start.
                         "C_menu_screen::PushScreen(freeride) over mainmenu",
                         "C_menu_screen::PushScreen(freeridetrack) over freeride",
                         "C_free_ride_screen: map 29, car 23, options 0x0",
                         "C_menu_screen::PushScreen(freeridestart) over freeride",
                         "RunMenu(mainmenu): answer 29 (free ride)",
                         "GameMain: main menu result 29 (free ride)",
                         "C_game::LoadMission(freeride): walk graph: 368 nodes, 1266 links",
                         "C_game::LoadMission(freeride): road graph: 102 nodes, 178 points",
                         // The sedan's model binds to its simulation.
                         "C_vehicle::BindModel(sedan_1): 4 wheels, 2 seats, 2 doors, 6 lamps, 6 "
                         "parts",
                         // The city cache of the kerbs west of the square.
                         "C_city_cache::Load: 74 sectors, 2 models, 292 objects",
                         "C_game::LoadMission(freeride): 34 actors, 6 programs",
                         "C_collision_world::LoadTree(missions\\freeride\\tree.klz): 3744 "
                         "triangles (0 disabled), 8 solids, 120 x 120 cells, moving-object grid "
                         "60 x 60",
                         // The free ride's start: the car the screen chose is not
                         // in the data set's car table, so the player ("Tavio")
                         // starts on foot at the start point.
                         "StartFreeRide: car 23 has no model: the player starts on foot",
                         "StartFreeRide: the player at vorak_1",
                         // GameInitStart loads the square's difference file
                         // and starts the program it brings.
                         "C_mission::SaveLoadDiff(square.chg): 3 frames, 1 actors, 1 programs",
                         // Its program rings the bell at the crate it added.
                         "C_mission::PlaySoundAt(bell.wav): one-shot sound 0, 1200 ms",
                         "C_game::FireNamedEvent(CrateCheck): a difference-file program ran",
                         "C_game::FireNamedEvent(GameInitStart): ran to END",
                         // The free ride's fire and the smoke puff over the lamp.
                         "C_effects::LoadMissionEffects(missions\\freeride\\effects.bin): 2 "
                         "placed effects",
                         // The square's and the city's clusters: a passage at
                         // every outer corner of a block's houses.
                         "C_ai_clusters::Load(Missions\\freeride\\clusters.seg): 73 clusters "
                         "(passages 285, actor spots 2, spheres 1)",
                         // ---- Props: the post clock takes the (manual) clock's
                         // local time; the grass tuft scatters its copies.
                         "C_clock::GameInit(clock_1): the hands at 12:00, a second hand",
                         "C_hanging_chain::GameInit(grass_1): 8 elements in a disc of 2.0 m",
                         // ---- end of props
                         // The sedan finds its set-up levels by its model's name.
                         "C_car::LoadLevels(SEDAN): 2 set-up levels",
                         // Its sounds from its level's names, and the flat tyre's;
                         // init_start.scr names the square their traffic sound sector.
                         "C_vehicle::LoadSounds(sedan_1): 4 emitters",
                         "C_vehicle::RegisterSounds(sedan_1): 4 emitters in 1 traffic sound "
                         "sectors",
                         // Mission start lets it fall onto the ground for 20 ms of clock.
                         "C_vehicle::Settle(sedan_1): 19 steps in 20 ms, time up",
                         // The truck east of the square finds its tagged frames.
                         "C_truck::GameInit(truck_1): 1 shake parts, 1 flaps, a rider spot, 1 "
                         "deck boxes",
                         // The person by the fountain takes its volumes and hands from
                         // its skeleton and is set down on the paving.
                         "C_human::GameInit(walker_1): 2 volumes, hands r_hand and l_hand, "
                         "ground material 1 at 0.00",
                         // The city traffic's two sedans wait in their pool, each
                         // with a driver and a passenger seated.
                         "C_traffic_car::GameInit: 2 cars in 1 pools, 4 figures seated",
                         // The walk's and the front seats' get-in and get-out
                         // tracks, of all the animation table's.
                         // ---- Pedestrians: the population makes its twelve
                         // figures of three models at once; eight may walk.
                         "C_traffic_person::GameInit(pedestrians): 12 pedestrians of 2 models (12 "
                         "loaded), 8 at once",
                         // ---- end of pedestrians
                         "C_mission::GameInit: motion preload, 5 of 578 tracks in the cache, 5 "
                         "kept",
                         // The city's crossings: a light before every street
                         // where three or four meet.
                         "C_mission::GameInit: 328 traffic lights",
                         // The flag's weights wander by its morph group.
                         "C_rmorph::Load(missions\\freeride\\rmorf.bin): 1 group\n",
                         // The sedan GameInitStart keeps in the garage stands on
                         // the zone's parking place.
                         "C_profile::SpawnGarageCars: 1 garage car placed",
                         // Only a right count of the crates greets, and only the
                         // script patch makes the greeting welcome.
                         "C_game::FireNamedEvent(Welcome): ran to END",
                         "C_game::FireNamedEvent(Greeting): ran to END",
                         // The free ride's start is a checkpoint: the game is saved
                         // with every actor, the sedan already on its way.
                         "CheckpointSave: checkpoint 5000 saved to savegame\\kavra000.000 with "
                         "every actor, text 2203 shown",
                         // The person by the fountain takes the pistol into its
                         // hand: its slide and its muzzle are found.
                         "C_human::UpdateWeaponModel(walker_1): item 2 (kind 1) in hand, "
                         "bolt found, muzzle flash 1",
                         // The player takes one too.
                         "C_human::UpdateWeaponModel(Tavio): item 2 (kind 1) in hand, "
                         "bolt found, muzzle flash 1",
                         // The person by the fountain is seated at the sedan's wheel
                         // at once (HUMAN_FORCE_SETTOCAR): the driver's pose, and the
                         // engine's start sequence runs.
                         "C_human::SitInCar(walker_1): seat 0 of sedan_1, pose 246, engine "
                         "starting",
                         // The second sedan blows up: the table's wreck takes its
                         // place, its wheels, bumper and doors fly off and its
                         // windows break where they are.
                         "C_car::Explode(SEDAN) at (-40.0, ",
                         "C_car::Explode(SEDAN): wreck \"sedan_wreck.y3d\", 4 wheels and 3 parts "
                         "thrown off, 2 panes broken",
                         "C_game::FireNamedEvent(CarBlast): ran to END",
                         // The parcel is delivered to its dock and keeps no number.
                         "C_mission::MoveBox(7): parcel put down at parcel_dock, 0 of the "
                         "number left",
                         // SETCITYTRAFFICVISIBLE shows pedestrians and traffic.
                         "C_mission::ShowCityLife(1): pedestrians and traffic shown",
                         // After the opening shot the camera follows the player.
                         "C_game_camera::Unlock: back to mode 1",
                         "C_game::FireNamedEvent(GameInitEnd): ran to END",
                         // The kerbs and street lamps near the camera are shown,
                         // the far ones stay away.
                         "C_mission::GameInit: city cache, 17 of 74 sectors shown",
                         // ---- Pedestrians: the first pass puts people on the
                         // square's and the city's walkways near the camera.
                         "C_traffic_person::Update: pedestrian walks at (",
                         "in the first pass",
                         // ---- end of pedestrians
                         // The passer-by and the guard by the fountain see the
                         // player in the first second: their memories take him,
                         // each by its kind (the guard is the police's).
                         "C_ai_memory(civilian_1): Tavio remembered as neutral (event 3)",
                         "C_ai_memory(guard_1): Tavio remembered as suspect (event 3)",
                         // CAR_SETSPEED started its engine: its idle loop sounds.
                         "C_vehicle::UpdateEngineSound(sedan_1): the engine starts to sound, "
                         "engine loops playing: 1",
                         // The first tick finds the camera in the square's
                         // music zone; its ".ogg" is found as ".mp3".
                         "C_mission::CheckCityMusic: zone city_music_01, stream 0 plays "
                         "sounds\\music\\city_music_01.ogg (4000 ms)",
                         // The passer-by's own command (ENEMY_TALK in
                         // civilian.scr) has it say its greeting itself.
                         "Speak(15): line 1010 by civilian_1, voice 1200 ms, 10 mouth frames",
                         // ---- Pedestrians: the shot sends the people about
                         // the square running from it.
                         "PedestriansFleeFrom: ",
                         " pedestrians run from the danger at (1.7, 1.0, -9.8)",
                         // ---- end of pedestrians
                         // The demo's fire key raises the player's pistol and
                         // fires it once from its muzzle.
                         "C_human::Fire(Tavio): item 2 fired from (1.72, 1.00, -9.83), 1 "
                         "pellet, 7 rounds left",
                         // ---- Props: the shot breaks the pane in its way; its
                         // cracked model falls in two pieces, and the one that
                         // breaks at once flies apart in shards.
                         "SwapToDamagedModel(pane_1): \"pane_c1.y3d\" in 2 pieces",
                         "C_glass::Break(pane_1.crack_left): options 0x3, stage 1",
                         // ---- end of props
                         // The shot frightens the passer-by and the sedan's
                         // driver: each chooses to hide (panic, sub-state 1).
                         "C_enemy::ChooseState(civilian_1): state 4, sub-state 1 (panic)",
                         "C_enemy::ChooseState(walker_1): state 4, sub-state 1 (panic)",
                         // The guard's own program, run frame by frame, takes its
                         // pistol once its WAIT of half a second is over.
                         "C_human::UpdateWeaponModel(guard_1): item 2 (kind 1) in hand, "
                         "bolt found, muzzle flash 1",
                         // Its next command eases the hunting police cars off.
                         "POLICE_SPEED_FACTOR(Guard): hunting police cars drive at 0.80 of "
                         "their speed",
                         // POLICEMANAGER_ON (init_end.scr): the police take the
                         // demo's shot for a crime and send for units.
                         "police: units sent after a suspect wanted at pursuit state 3 "
                         "(offence 1)",
                         // The city traffic puts its first sedan on the road
                         // graph's lane south of the station.
                         "C_traffic_car::SpawnCar: sedan on the road at (",
                         // The pause menu loads it back from the list of saves;
                         // the restarted checkpoint does not save over it.
                         "C_menu_screen::PushScreen(loadgame) over gamemenu",
                         "C_load_game_screen: save slot 0 shown: Health 100 %, saved",
                         "C_load_game_screen: save slot 0 chosen",
                         "RunMenu(gamemenu): answer 19 (load a game)",
                         // They ran and spawned their particles until the mission closed.
                         "C_effects::GameDone: 2 placed effects, ",
                         // The wreck rests on its collision spheres where the car stood.
                         "C_car::GameDone(aaaaa): the body at (-40.00, -0.1",
                         // The demo's keys ran the player toward the station,
                         // the pistol still raised from the shot, turned him a
                         // quarter with the mouse and walked him on with the run
                         // key held (tools/demo_input.txt).
                         "C_player::GameDone(Tavio): at (0.02, 0.01, -4.60), facing (-1.00, "
                         "0.00, -0.00), running by default",
                         // Both traffic sedans drove until the mission closed.
                         "C_traffic_car::GameDone: 2 cars placed, 0 taken off, 0 junctions "
                         "passed, 51 m driven, 0 roadside stops, 0 drivers got out",
                         "CheckpointSave: checkpoint 5000 reached while a saved game loads, not "
                         "saved",
                         // The sedan comes back where and as fast as it was saved.
                         "C_car::LoadFromBuffer(sedan_1): the body at (8.00, 0.11, -8.00), "
                         "5.56 m/s",
                         // The traffic manager has its record; its cars none.
                         "LoadGame: savegame\\kavra000.000 loaded (mission \"freeride\", 28 actor "
                         "records)",
                         // The loaded game's keys (80 ms frames) take the player
                         // to the garage sedan's left door: the use button seats
                         // him at its wheel and full throttle climbs through the
                         // gears.
                         "RunMenu(itempickup): answer 169",
                         "C_player::LogDrive(Tavio): g_car_0 in gear 1 at ",
                         // A traffic sedan pulls over at the kerb on the road up
                         // the hill, another drives through a crossing of the city.
                         "C_traffic_car::Tick: a sedan pulls over to the kerb ",
                         "C_traffic_car::Tick: car 1 drove through node 1 at ",
                         "C_player::LogDrive(Tavio): g_car_0 in gear 2 at ",
                         // Above 61 km/h he is speeding: the police are called.
                         "police: units sent after a suspect wanted at pursuit state 1 "
                         "(offence 2)",
                         "C_player::LogDrive(Tavio): g_car_0 in gear 3 at ",
                         // With the gas off, just under the limit, his car runs
                         // into a policeman on the pavement: the police are
                         // attacked, and the man is sent after him on foot.
                         "police: units sent after a suspect wanted at pursuit state 3 "
                         "(offence 9): 1 on foot",
                         // Standing at the kerb, its driver gets out and walks off.
                         // ---- Pedestrians: he walks round his car as a pedestrian.
                         "SpawnPedestrianFromCar: the driver walks off round the car from (",
                         // ---- end of pedestrians
                         "C_traffic_car::Tick: the driver of a sedan got out at the kerb and "
                         "walks off",
                         // Then the drive west and south round the square at about
                         // 40 km/h, among the traffic and the people crossing,
                         // with the police cars after him; at the square's
                         // south-east corner the brake stops him (the fastest he
                         // drove since he got in).
                         "C_player::LogDrive(Tavio): g_car_0 in gear 2 at 41.",
                         "C_player::LogDrive(Tavio): g_car_0 braked to a stop from 62.8 km/h, top "
                         "gear 3",
                         "RunMenu(gamemenu): answer 33 (leave the mission)",
                         "RunFrameLoop: 1598 frames",
                         "left from the pause menu",
                         // The HUD drew the dashboard and the radar while he was at
                         // the wheel, the status panel, the clock of TIMERON, the
                         // police's symbol and escape bar, the wingman of
                         // WINGMAN_SETINDICATOR and the centred line of
                         // SUBTITLE_ADD.
                         " frames drawn with dashboard, status panel, clock, radar, police "
                         "symbol, police bar, wingmen, timed texts\n",
                         // The mission's end takes it back into the garage, with
                         // the one more the loaded game's start kept.
                         "C_profile::StoreGarageCars: 2 cars in the garage",
                         // The wheel the demo plugs in took the steering as he
                         // sat down: the car drove its force-feedback effects
                         // until the mission freed them.
                         "ReleaseCarForceFeedback: the driving effects freed after 212 frames at "
                         "the wheel, 4 starts",
                         // The drive ended at the square's south-east corner.
                         "C_player::GameDone(Tavio): at (130.84, 0.11, -105.08), facing (0.98, "
                         "0.00, 0.20), running by default",
                         // The sedan rests on its springs until CAR_SETSPEED in
                         // init_end.scr sends it off; loaded again, it rolls on
                         // until it stands, then chases the player (below).
                         "C_car::GameDone(sedan_1): the body at (-128.07, 0.10, -135.63)",
                         "GameMain: main menu result 17 (tutorial)",
                         "C_game::LoadMission(tutorial): 6 actors, 2 programs",
                         "C_collision_world::LoadTree(missions\\tutorial\\tree.klz): 10 "
                         "triangles (0 disabled), 1 solids, 8 x 8 cells, moving-object grid 4 x 4",
                         // The teacher's view: the script locks the camera on a
                         // frame and gives the player's view back: the racing
                         // car the race set-up seated him in (mode 7).
                         "C_game_camera::Lock: 1 saved states, the camera stands at (0.00, "
                         "3.00, -4.00)",
                         "C_game_camera::Unlock: back to mode 7",
                         "C_game::FireNamedEvent(GameInitEnd): ran to END",
                         // After the race (below) the closing shot: a recorded
                         // cut-scene (records\yard.rep) that plays until the
                         // mission closes: the crate's track and the sedan's.
                         "RunScriptRace: place 3, result 0",
                         "C_recorder::LoadFull(records\\yard.rep): 2 tracks, 3 camera keys, 0 "
                         "tracks dropped",
                         // The cut-scene's speech event says line 1010: its
                         // voice, its mouth table and its subtitle.
                         "Speak(0): line 1010 by nobody, voice 1200 ms, 10 mouth frames, "
                         "subtitle shown",
                         // The lesson's end rings the bell of the data set and
                         // fades the screen out.
                         "C_mission::PlaySoundAt(bell.wav): one-shot sound 0, 1200 ms",
                         "RunFrameLoop: 20 frames,",
                         "the mission ended",
                         "C_recorder::Unload: 2 tracks let go at ",
                         // The sedan was replayed, not driven, along its track:
                         // parked since the mission's first frame, the cut-scene
                         // woke it, so it showed its track's revs and gear.
                         "C_car::GameDone(sedan_4): the body at (-4.00, 0.00, 10.80)",
                         "C_car::GameDone(sedan_4): 13 frames replayed, the last sample in gear 1 "
                         "at 3000 rpm",
                         // The car encyclopedia over the showroom: the sedan's
                         // page, its model posed on the turntable (hubs let down,
                         // wheels in axle pairs), turned by itself and by the
                         // mouse, and left with Escape.
                         "GameMain: main menu result 25 (car encyclopedia)",
                         "GameMain: mission \"autosalon\" loaded",
                         "C_carcyclopedia_screen: sedan00.y3d posed on the turntable, 2 axle "
                         "pairs",
                         "C_carcyclopedia_screen: 1 car to show",
                         "C_carcyclopedia_screen: left with the car turned to 52 degrees",
                         "RunMenu(carcyclopedia): answer -1",
                         // The credits roll until a key ends it.
                         "GameMain: main menu result 23 (credits)",
                         "ShowCredits: 5 lines, 3 frames, ended by a key",
                         "C_menu_screen::PushScreen(exityesno) over mainmenu",
                         "GameMain: main menu result 24 (quit)",
                         "GameMain: settings written back",
                         "GameShutdown: done",
                         // (the race's own loop counts none: 20 of these are the
                         // tutorial's closing shot after its race)
                         "GameMain: the game ended after 4 missions and 4180 frames of play",
                     });
  // ---- Police road block: the first free-ride map, the crossroads
  // (missions/freeitaly), played after the credits. The wanted man
  // (suspect.scr) becomes the police's suspect with his escape countdown
  // armed, takes his sedan's wheel and, while a support car is on its way,
  // shoots the man by the road out of its window (pursuit state 3), then
  // drives north; a second support car hunts him by car from behind. Once
  // the hunts mark him for road blocks, the road north of the crossing is
  // blocked as he comes within 200 m of it: cars in their lanes, barriers and
  // a policeman on every lane, who hunt him. He turns off east; beyond 200 m
  // the block is released, and at the road's end the hunt cars leave play.
  ExpectInOrder(log, {
                         "GameMain: main menu result 28 (free ride in Italy)",
                         "C_game::LoadMission(freeitaly): 3 actors, 1 programs",
                         "C_police_manager: road-block pools of ",
                         "C_human::SitInCar(suspect_1): seat 0 of sedan_1",
                         "C_enemy::PullTrigger(suspect_1): opens fire with item 2 at victim_1",
                         "C_human::Fire(suspect_1): item 2 fired out of seat 0 of sedan_1 from (",
                         "police: units sent after a suspect wanted at pursuit state 3 (offence 1)",
                         "C_hunt_manager: hunt 1 on suspect_1, kind 0, state 0, 2 members",
                         "police: a support car with 2 policemen at (0.0, 0.0, -",
                         " on suspect_1, kind 6, state 6, 8 members",
                         "C_police_manager: a road block at road point 13, 1",
                         "C_police_manager: the road block at road point 13 is released, "
                         "suspect_1 200.",
                         "M7_ZASTAVZKURVENEPOLISE(Suspect): the hunt cars leave play",
                         "RunFrameLoop: 2126 frames",
                     });
  {
    // Built 150 to 200 m off, across all eight lanes: at least one barrier
    // among the cars (how many of each the draws decide).
    const std::regex built(
        R"(a road block at road point 13, (1[5-9]\d|200)\.\d m from suspect_1: [1-8] cars, )"
        R"([1-6] barriers, 8 policemen)");
    EXPECT_TRUE(std::regex_search(log, built)) << log;
  }
  // ---- end of police road block
  // ---- Doors and detectors: the detector by the player's start counts him
  // within 3 m in its program, opens the gate at the fence for him and stops;
  // the gate swings open to its 1.4 rad, before the game is loaded back.
  ExpectInOrder(log, {
                         "C_door::Open(gate_1): swings open",
                         "C_detector::Update(gate_watch): program GateWatch stopped at command 10 "
                         "of 10, signal 1",
                         "C_door::Update(gate_1): open at 1.40 rad",
                         "C_menu_screen::PushScreen(loadgame) over gamemenu",
                     });
  // ---- end of doors and detectors
  // ---- Taxi passengers and the use key at a door: after the tutorial the
  // demo rides free in the city by night, the taxi rank. The player opens the
  // office door with the use key and takes the taxi at the kerb; up the
  // street the pedestrian waves at it and boards when it stops beside her,
  // her script filled in with the stand, its 60 s and its fare of 200 (a
  // route of 60 m); she walks to it and gets in beside him, and at the stand
  // she pays the fare into the free ride's score and gets out.
  ExpectInOrder(log, {
                         "GameMain: main menu result 17 (tutorial)",
                         "C_free_ride_screen: map 30, car 23, options 0x0",
                         "GameMain: main menu result 30 (free ride at night)",
                         "C_game::LoadMission(freeridenoc): 3 actors, 1 programs",
                         "C_car::LoadLevels(TAXI): 2 set-up levels",
                         "C_player::UseEntry(Tavio): the use key at the door office_door (closed)",
                         "C_door::Open(office_door): swings open",
                         "C_door::Update(office_door): open at 1.57 rad",
                         "ChooseTaxiHail: a pedestrian at (4.",
                         " m ahead, waves at taxi_1",
                         "BoardTaxi(p_traff_elem): to taxi_point1, 60 s, fare 200",
                         ") boards taxi_1",
                         "C_enemy::Execute(p_traff_elem): USECAR, seated in taxi_1",
                         "FREERIDE_SCOREADD(TaxiPassenger): the score is 200",
                         "C_enemy::Execute(p_traff_elem): USECAR, gets out of taxi_1",
                         "RunMenu(gamemenu): answer 33 (leave the mission)",
                         " frames drawn with dashboard, status panel, clock, radar\n",
                         "GameMain: main menu result 25 (car encyclopedia)",
                     });
  // ---- end of taxi passengers
  // ---- Hunts: the police's support car hunts the player as soon as he is
  // wanted (a hunt by car, the chase driving it); in the loaded game his car
  // runs into a policeman, the man sent on foot hunts him, and police cars
  // of the road-block pool hunt him through the chase.
  ExpectInOrder(log, {
                         "C_chase_manager::AddCar(road_bl_C_",
                         "C_hunt_manager: hunt 0 on Tavio, kind 4, state 4, 2 members",
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_hunt_manager: hunt 1 on Tavio, kind 0, state 1, 1 members",
                         "police: units sent after a suspect wanted at pursuit state 3 (offence "
                         "9): 1 on foot",
                         "C_chase_manager::AddCar(road_bl_C_",
                         "C_hunt_manager: hunt 2 on Tavio, kind 0",
                     });
  // ---- end of hunts
  // ---- Police units: POLICEMANAGER_ON fills the road-block pools (the
  // police car model of the data set comes up in 6 of 16 draws, the other
  // models are not in it), POLICE_SUPPORT (init_end.scr) puts a pooled car
  // with two policemen on the nearest road about 60 m from the player, and
  // the demo's shot sends for more units while two of the 36 are out.
  ExpectInOrder(log, {
                         "C_police_manager: road-block pools of 6 cars, 8 barriers, 36 policemen",
                         "police: a support car with 2 policemen at (42.0, 0.0, 25.0), 53 m from "
                         "Tavio",
                         "police: units sent after a suspect wanted at pursuit state 3 (offence "
                         "1): 0 on foot, 0 cars, 34 policemen idle",
                     });
  // ---- end of police units
  // The red sedan (free ride, "CarCrash") races over a road-block barrier,
  // which punctures the tyres that cross it, into the station's front wall on
  // its way from the save: its front contact spheres dent the bumper, which
  // takes the blow first, and the body loses health once a frame.
  ExpectInOrder(log, {
                         "C_car::LoadFromBuffer(sedan_3): the body at (-12.00, 0.11, 24.00), "
                         "6.94 m/s",
                         "C_car::GameDone(sedan_3): the body at (-11.95, 0.08, 31.49), 0.00 m/s, "
                         "asleep",
                         "C_car::GameDone(sedan_3): body health 65 of 100, 1 parts worn, 0 "
                         "broken off, 2 tyres flat",
                     });
  // ---- racing ----
  // The tutorial's GameInitStart makes a script race ready: the manager reads
  // the circuit and championship tables and writes the record files a fresh
  // machine lacks. The race set-up builds the yard's ring from the walk
  // graph, gives the race cameras the stretches of the camera points nearest
  // to them, builds the racing lines from the edge lines (no file yet) and
  // puts the four racers on the grid: the first opponent, in car 43 which
  // the data set lacks, stands there without a car. The lesson's detector
  // (race.scr) runs the race: the damage screen, the lights, the carless
  // racer drops out at the start, the two others drive their laps on the
  // racing line round the player's car standing on the grid, are ranked and
  // finish; the player drives into the ford, which fails the mission and so
  // retires him on the last place left. The race's end shows its results,
  // where he goes on; the race's clean-up writes the racing lines.
  ExpectInOrder(log,
                {
                    "GameMain: main menu result 17 (tutorial)",
                    "C_race_manager: 1 circuit, 1 championship, progress written anew",
                    "StartScriptRace: 2 laps on \"Yard Loop\", 3 opponents",
                    "C_game_camera::AssignRaceCameras: 2 race cameras (2, 3], (8, 9]",
                    "RaceInit: \"Yard Loop\", 12 segments, edge lines 12 and 12, 2 camera points",
                    "C_racer::Setup(Nilo Varga): car 43 has no model",
                    "RaceInit: racing lines built, 4 racers on the grid",
                    "RunMenu(damageanddifficulty): answer -1",
                    "C_race_manager: the race starts, 4 racers",
                    "C_racer::Retire(Nilo Varga): place 4",
                    "C_race_manager: Nilo Varga drops out at the start",
                    "C_race_manager: Otto Brisk completes lap 1 of 2 in position 1 at 0:13.861",
                    "C_race_manager: Ruben Castell completes lap 1 of 2 in position 2 at 0:18.509",
                    "C_race_manager: Otto Brisk completes lap 2 of 2 in position 1 at 0:19.090",
                    "C_racer::Finish(Otto Brisk): place 1, 0:19.090",
                    "C_race_manager: Ruben Castell completes lap 2 of 2 in position 2 at 0:24.900",
                    "C_racer::Finish(Ruben Castell): place 2, 0:24.900",
                    "C_racer::Retire(Tavio Brenzo): place 3",
                    "RaceFinished: mode 3, place 3, retired",
                    "RunMenu(singleraceresults): answer 47 (continue)",
                    "RunScriptRace: place 3, result 0",
                    "RaceDone: \"Yard Loop\", the racing lines written to system\\ddsegment0.sav",
                    "GameMain: main menu result 25 (car encyclopedia)",
                });
  // The racing menus after the crossroads: a single race on the yard loop with
  // the sedan (the only car of the data set, unlocked by the garage) against
  // the circuit's two opponents, hard, its start screen with the best laps the
  // script race set on the yard, the opponents' screen looked at. The race's
  // pause menu opens over the lights and the race goes on; the player drives
  // his three laps round the ring and finishes second: the podium. Its
  // difference file sets up the steps, its cut-scene (records\recordrace.rep)
  // brings the three drivers and their cars there by their names, the cars
  // replayed at idle, and when it ends the figures and cars go.
  ExpectInOrder(log, {
                         "GameMain: main menu result 23 (credits)",
                         "GameMain: main menu result 28 (free ride in Italy)",
                         "GameMain: main menu result 21 (racing)",
                         "C_race_manager: 1 circuit, 1 championship, progress read",
                         "C_menu_screen::PushScreen(singlerace) over racing",
                         "C_circuit_select_screen: circuit \"Yard Loop\" chosen",
                         "C_car_maker_select_screen: 1 of 20 maker groups offered",
                         "C_menu_screen::PushScreen(selectcarmodel) over selectcarmanufacturer",
                         "C_car_model_select_screen: car 1 chosen",
                         "C_single_race_screen: car 1, 2 opponents",
                         "C_menu_screen::PushScreen(selectopponents) over singlerace",
                         "C_race_options_screen: difficulty 3, car damage on",
                         "C_single_race_start_screen: 5 best laps of \"Yard Loop\", 3 racers",
                         "RunMenu(racing): answer 44 (race)",
                         "RunRaceMenu: code 44, mode 3, 3 laps on \"Yard Loop\"",
                         "C_game::LoadMission(tutorial): 6 actors, 2 programs",
                         "RaceInit: racing lines read, 3 racers on the grid",
                         "RunMenu(gamemenuracing): answer 36 (on with the race)",
                         "C_race_manager: the race starts, 3 racers",
                         "C_race_manager: Player completes lap 1 of 3 in position 2 at 0:12.901",
                         "C_race_manager: Player completes lap 3 of 3 in position 2 at 0:24.769",
                         "C_racer::Finish(Player): place 2, 0:24.769",
                         "RaceFinished: mode 3, place 2",
                         "RunMenu(singleraceresults): answer 47 (continue)",
                         "CreatePodium: 6 of 6 podium figures and cars",
                         "C_mission::SaveLoadDiff(difrace.chg): 4 frames, 0 actors, 0 programs",
                         "C_recorder::LoadFull(records\\recordrace.rep): 6 tracks, 3 camera keys, 0 "
                         "tracks dropped",
                         "StartPodium: records\\recordrace.rep plays",
                         "C_recorder::Unload: 6 tracks let go at ",
                         "C_car::GameDone(FMVcar01): the body at (12.00, 0.02, 16.00)",
                         "C_car::GameDone(FMVcar01): 82 frames replayed, the last sample in gear 1 "
                         "at 600 rpm",
                         "C_car::GameDone(FMVcar02): the body at (8.00, 0.02, 16.50)",
                         "C_car::GameDone(FMVcar03): the body at (16.00, 0.02, 16.50)",
                         "RaceDone: \"Yard Loop\", the racing lines written to system\\ddsegment0.sav",
                     });
  // Then the yard cup's round with the sedan of the cup's class: its
  // qualification of two laps alone, accepted, runs the race on the same
  // mission at once; the rival's car 43 is not in the data set, so he stays
  // on the grid and the player wins the round and, with it, the cup: its
  // results, the standings accepted, its bonus car (the sedan), and the
  // championship's movie, a mission of its own that runs without the race
  // while its cut-scene plays. Then the racing menu's championship screen,
  // and back to the main menu.
  ExpectInOrder(log, {
                         "C_championship_screen: championship 0 chosen, 1 round",
                         "C_round_select_screen: round 1 on \"Yard Loop\", 1 laps",
                         "C_championship_race_screen: 0 best race times, 2 in the standings, no "
                         "car yet",
                         "C_champ_car_maker_select_screen: 1 maker group of the class",
                         "C_championship_race_screen: 0 best race times, 2 in the standings, ready "
                         "to race",
                         "RunMenu(racing): answer 43 (qualification)",
                         "RunRaceMenu: code 43, mode 2, 2 laps on \"Yard Loop\"",
                         "RaceInit: racing lines read, 1 racer on the grid",
                         "C_racer::Finish(Player): place 1, 0:18.577",
                         "RaceFinished: mode 2, place 1",
                         "RunMenu(singleraceresults): answer 47 (continue)",
                         "C_racer::Setup(Ivo Marten): car 43 has no model",
                         "RaceInit: racing lines read, 2 racers on the grid",
                         "C_racer::Finish(Player): place 1, 0:12.901",
                         "RaceFinished: mode 3, place 1",
                         "RaceFinished: championship 0 won, bonus car 1",
                         "RunMenu(singleraceresults): answer 47 (continue)",
                         "RunMenu(championshipresults): answer 51 (accept the standings)",
                         "C_bonus_car_screen: Kavra Sedan unlocked",
                         "RunMenu(bonus_car): answer 52",
                         "C_game::LoadMission(fmvchamp): 1 actors, 1 programs",
                         "C_collision_world::LoadTree(missions\\fmvchamp\\tree.klz): 2 triangles",
                         "C_recorder::LoadFull(records\\fmvchamp.rep): 1 tracks, 3 camera keys, 0 "
                         "tracks dropped",
                         "C_recorder: the camera path ended at 3035 ms",
                         "RunRaceLoop: 76 frames",
                         "C_car::GameDone(champion_car): 75 frames replayed, the last sample in "
                         "gear 3 at 4200 rpm",
                         "C_menu_screen::PushScreen(championship) over racing",
                         "RunMenu(racing): answer 39 (leave racing)",
                         "GameMain: main menu result 24 (quit)",
                     });
  // The races of the racing menus run on the tutorial's yard, whose lesson
  // program leaves them alone: its closing shot and the mission's end belong
  // to the lesson's own race only.
  size_t closing_shots = 0;
  for (size_t at = log.find("LoadFull(records\\yard.rep)"); at != std::string::npos;
       at = log.find("LoadFull(records\\yard.rep)", at + 1))
    ++closing_shots;
  EXPECT_EQ(closing_shots, 1u);
  // The crate by sedan_2, shoved by its blast, slides and rests.
  ExpectInOrder(log, {"C_box::Update(crate_4): came to rest at ("});
  // The player's pistol throws out a spent case: it bounces on the paving
  // beside him and comes to rest, back to its pool.
  ExpectInOrder(log, {"C_human::Fire(Tavio): item 2 fired from (",
                      "C_shell_case::Update: a case of the first pool came to rest at (1.",
                      "RunFrameLoop: 1598 frames"});
  // ENEMY_BLOCK and ENEMY_UNBLOCK (free ride, GameInitEnd): the person by the
  // fountain stops and goes on before it takes the sedan's wheel.
  ExpectInOrder(log, {
                         "C_enemy::Block(walker_1): state 666, the AI stops",
                         "C_enemy::Unblock(walker_1): state 0, the AI runs again",
                         "C_human::SitInCar(walker_1): seat 0 of sedan_1",
                     });
  // 100 s into the loaded game the sedan's driver (walker_1, chaser.scr)
  // hands it to the chase, which drives it after the player's car across the
  // city; it chases on when the mission ends, still by the square's
  // south-west corner, the player's car at the square's south-east one.
  ExpectInOrder(log, {
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_chase_manager::AddCar(sedan_1): pursues a target, flags 0x101",
                         "C_player::GameDone(Tavio): at (130.84, 0.11, -105.08)",
                         "C_chase_manager::Done: sedan_1 still chasing (state 1, mode 1)",
                         "C_car::GameDone(sedan_1): the body at (-128.07, 0.10, -135.63)",
                     });
  // The free ride's people come back from the save with their AI: the
  // guard's memory, state and queued actions (its blob of the save game).
  ExpectInOrder(log, {
                         "C_enemy::LoadFromBuffer(guard_1): main state 0, 0 remembered, 0 "
                         "queued actions",
                     });
  // ---- Enemy AI (free ride, the square's far corners): the gunman, told
  // the gangster is after him (gunman.scr), turns to the fight, takes stock
  // of the pistol in his hand, gathers a crew against him and opens fire; the
  // gangster panics. The driver of car_group.scr makes an AI group with its car and gets in
  // at the wheel; his mate follows him aboard and their car trip sets off.
  ExpectInOrder(log, {
                         "C_enemy::ChooseState(gunman_1): state 3, sub-state 0 (fight)",
                         "C_enemy::ChooseWeapon(gunman_1): item 2 in hand, 8 rounds and 0 spare",
                         "C_ai_car_crews::JoinCrew(gunman_1): a crew gathers against gangster_1",
                         "C_enemy::PullTrigger(gunman_1): opens fire with item 2 at gangster_1",
                         "C_enemy::ChooseState(gangster_1): state 4",
                         "LoadGame: savegame\\kavra000.000 loaded",
                     });
  ExpectInOrder(log, {
                         "): car sedan_5 added, 2 members, 1 cars",
                         "C_enemy::Execute(driver_2): USECAR, seated in sedan_5",
                         "C_ai_car_trips::Send(driver_2): sedan_5 with 1 riders drives to "
                         "(-108.0, 84.0)",
                         "LoadGame: savegame\\kavra000.000 loaded",
                     });
  // ---- AI commands: 105 s into the loaded game, the trip long over, the
  // driver gets out, reads his mate's state and hostility and disbands the
  // group over three frames (car_group.scr).
  ExpectInOrder(log, {
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_chase_manager::Tick(sedan_5): the chase ends, arrived (state 1)",
                         "GROUP_DISBAND(CarGroup): group 1 let go, 2 members and 1 cars",
                         "RunFrameLoop: 1598 frames",
                     });
  // ---- end of AI commands
  // ---- end of enemy AI
  // The tram west of the square (free ride) stands on its loop 2 m before the
  // station: it stops there, and in the loaded game it stops again, keeps its
  // doors open 10 s and leaves.
  ExpectInOrder(log, {
                         "C_railway::GameInit(tram_1): 1 wagons, 1 of them with a model, next "
                         "node 97",
                         "C_railway(tram_1): stops at the station before node 98",
                         "C_railway::LoadFromBuffer(tram_1): drive state 0 at 0.00 m/s, next "
                         "node 97",
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_railway(tram_1): stops at the station before node 98",
                         "C_railway(tram_1): leaves the station towards node 98",
                         "RunFrameLoop: 1598 frames",
                     });
  // ---- rail: the tram's markers, doors and people ----
  // The tram and its wagon read their markers; at the station the doors swing
  // open and the city's pedestrians are called to the doors on the +x side.
  ExpectInOrder(log, {
                         "C_railway::ScanWagonFrames(tram_1): 2 entries, 16 places, 4 door "
                         "leaves, 2 windows",
                         "C_railway(tram_1): stops at the station before node 98",
                         "C_railway(tram_1): calls the pedestrians to 4 doors",
                         "C_railway(tram_1): the doors are open, 5 riders aboard",
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_railway(tram_1): calls the pedestrians to 4 doors",
                         "C_railway(tram_1): the doors are open, 7 riders aboard",
                         "C_railway(tram_1): leaves the station towards node 98",
                     });
  // ---- end of rail ----
  // ---- World objects V: the dog west of the square sees the player come
  // within its sight and runs after him; the gulls take the hill's loop for
  // their area; init_end.scr starts the airplane in flight on the runway's
  // first node and it flies to the runway's end, where it vanishes; the save
  // brings it back on its way and it flies to the end again.
  ExpectInOrder(log, {
                         "C_dog::GameInit(dog_1): at node 801, provoked",
                         "C_dog(dog_1): sees Tavio ",
                         "C_dog::LoadFromBuffer(dog_1): state 12, health 100, at node 801",
                     });
  ExpectInOrder(log, {
                         "C_gulls::GameInit(gulls_1): 4 outline planes, 5 birds",
                         "C_airplane::GameInit(plane_1): 1 propellers, 1 discs, 1 box volumes",
                         "C_airplane::Start(plane_1): node 901, in flight at 25.0 m/s",
                         "C_airplane(plane_1): the path ends at (165.0, 12.0, 30.1)",
                         "C_airplane::LoadFromBuffer(plane_1): flight state 2 at 25.00 m/s, next "
                         "node 901",
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_airplane(plane_1): the path ends at (",
                         "RunFrameLoop: 1598 frames",
                     });
  // ---- end of world objects V
  // ---- The gas-station attendant: he stands at his home node by the
  // petrol station's shop, the pump's marker and camera found; the save
  // brings him back idling there.
  ExpectInOrder(log, {
                         "C_pumper::GameInit(pumper_1): attendant 0 at node 666, pump node 667, "
                         "pumping 4000 ms, a pump and a camera",
                         "C_pumper::LoadFromBuffer(pumper_1): state ",
                         "LoadGame: savegame\\kavra000.000 loaded",
                     });
  // ---- end of the gas-station attendant
  // ---- The harbour bridge: its western leaf carries the bridge actor, which
  // finds its second leaf, the six warning lights and the barrier and sails
  // the two steamboats of tables\parnik.def; at the start it has already
  // opened once for boat 1 (the boats sail the first minute at once), and
  // after the load it comes down again with the road open.
  ExpectInOrder(log, {
                         "C_bridge(harbour_bridge1): a steamboat asks to pass, the road is closed",
                         "C_bridge(harbour_bridge1): open",
                         "C_bridge::GameInit(harbour_bridge1): bridge 1, a second leaf, 6 "
                         "lights, a barrier, two steamboats",
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_bridge(harbour_bridge1): down, the road is open",
                     });
  // ---- end of the harbour bridge
  // ---- rail III: the tram's passengers ----
  // The tram starts with pedestrians' figures seated in its cars (the free
  // ride's population gives the models); they ride through its stations.
  ExpectInOrder(log, {
                         "C_railway::SeatPassengers(tram_1): 5 of 5 attempts seated",
                         "C_railway(tram_1): the doors are open, 5 riders aboard",
                         "C_railway::SeatPassengers(tram_1): 7 of 7 attempts seated",
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_railway(tram_1): the doors are open, 7 riders aboard",
                     });
  // ---- end of rail III ----
  // ---- rail IV: the ring line's points, the elevated train and the line
  // manager. The manager builds its pool at the start. The player pulls the
  // lever beside his start and the points of the city's ring line swing to
  // the siding (the loaded game has them on the loop again). On the viaduct
  // the elevated train drives into the east station and stands there 10 s;
  // once the player waits at the square's south-east corner the manager puts
  // its tram on the east line, 150 m away, and the tram drives to its stop.
  ExpectInOrder(log, {
                         "C_rail_line_manager::GameInit: 2 trains, 5 lines, 10 passengers",
                         "RunMenu(itempickup): answer 169",
                         "C_turnout(points_lever_1): set to branch 2",
                         "C_rail_line_manager::GameInit: 2 trains, 5 lines, 10 passengers",
                         "LoadGame: savegame\\kavra000.000 loaded",
                         "C_elevated_train(el_1): stops at the station of node ",
                         "C_elevated_train(el_1): leaves towards node ",
                         "C_rail_line_manager: Salina0 put on line 3 at node ",
                         "C_railway(Salina0): stops at the station before node ",
                         "RunFrameLoop: 1598 frames",
                     });
  // ---- end of rail IV ----
  EXPECT_NE(
      first.find("The demo ended after 4 missions and 4180 frames of play (the log above is "),
      std::string::npos)
      << first;
  // The data set lacks nothing that the game already reads.
  for (const char* word :
       {"no clip", "missing", "failed", "cannot", "damaged", "no program", "no archive keys"})
    EXPECT_EQ(log.find(word), std::string::npos) << word << "\n" << log;
  // Headless nothing is drawn: no renderer is made.
  EXPECT_EQ(log.find("the 3D scene"), std::string::npos) << log;
  // The profile chosen on the profile screen is written back at the end, and
  // the checkpoint's save stays.
  EXPECT_TRUE(fs::exists(prog_.Path() / "savegame" / "kavra000.sav"));
  EXPECT_TRUE(fs::exists(prog_.Path() / "savegame" / "kavra000.000"));

  // A second run keeps the data set; a stale stamp or a lost archive makes it again.
  ASSERT_EQ(Play("second.out"), 0) << Read("second.out");
  EXPECT_EQ(Read("second.out").find("make_sample_data:"), std::string::npos);
  prog_.Write("sample_data.stamp", "an older data set\n");
  ASSERT_EQ(Play("stale.out"), 0) << Read("stale.out");
  EXPECT_NE(Read("stale.out").find("make_sample_data: 14 archives"), std::string::npos);
  fs::remove(prog_.Path() / "a1.dta");
  ASSERT_EQ(Play("lost.out"), 0) << Read("lost.out");
  EXPECT_NE(Read("lost.out").find("make_sample_data: 14 archives"), std::string::npos);
}

TEST_F(SampleRunTest, TheSampleSedanBindsFullyAndTakesEachOfItsLevels) {
  ASSERT_NO_FATAL_FAILURE(OpenDataSet());
  auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  model->SetName("sedan_1");
  ASSERT_GE(model->Open("models\\sedan00.y3d", 0, nullptr, nullptr), 0);
  {
    C_vehicle sedan;
    ASSERT_TRUE(sedan.BindModel(model));
    EXPECT_EQ(sedan.GetWheelCount(), 4);
    EXPECT_EQ(sedan.GetDoorCount(), 2);
    EXPECT_EQ(sedan.doors.doors.size(), 2u);
    EXPECT_EQ(sedan.lights.lights.size(), 6u);
    EXPECT_EQ(sedan.collisions.coll_nodes.size(), 1u);
    std::vector<uint8_t> table;
    ASSERT_TRUE(dtaReadWhole("tables\\vehicles.bin", table));
    std::vector<std::vector<uint8_t>> levels;
    ASSERT_EQ(FindVehicleLevels(table, "SEDAN", levels), E_vehicle_table_result::kOk);
    ASSERT_EQ(levels.size(), 2u);
    for (const std::vector<uint8_t>& blob : levels) {
      S_car_setup s;
      S_setup_car_damage damage;
      DecodeCarSetup(blob, s, damage);
      EXPECT_TRUE(sedan.ApplyParams(s, 0)) << s.mass;
    }
  }
  model->Release();
  dtaResetAll();
}

// The encyclopedia's pose lets the hubs down from the top of their travel,
// where the model has them, and lifts the body: each sedan then stands on the
// turntable with its wheels up in the body and clear of its sides.
TEST_F(SampleRunTest, TheSampleSedansStandOnTheirWheelsInTheEncyclopedia) {
  ASSERT_NO_FATAL_FAILURE(OpenDataSet());
  for (const char* file : {"models\\sedan00.y3d", "models\\sedan01.y3d", "models\\truck00.y3d"}) {
    auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
    ASSERT_GE(model->Open(file, 0, nullptr, nullptr), 0) << file;
    model->SetName("CarcCar");
    SetFramePos(model, S_vector(0, 0, 0));
    model->Update();
    EXPECT_EQ(SetupCarViewModel(model), 2) << file;
    Y3D_frame* body = model->FindPart("BODY");
    ASSERT_NE(body, nullptr) << file;
    body->UpdateHRBoundVol();
    const float sill = body->GetWorldPos().y + body->hr_box.min.y;
    const float side = body->hr_box.max.x;
    for (const char* name : {"WHL0", "WHR0", "WHL1", "WHR1"}) {
      Y3D_frame* wheel = model->FindPart(name);
      ASSERT_NE(wheel, nullptr) << file << " " << name;
      wheel->UpdateHRBoundVol();
      const S_y3d_box& box = wheel->hr_box;
      const float radius = box.max.y;
      const S_vector centre = wheel->GetWorldPos();
      EXPECT_NEAR(centre.y - radius, 0.0f, 0.01f) << file << " " << name << " on the floor";
      EXPECT_LT(sill - (centre.y - radius), radius)
          << file << " " << name << ": more than half the wheel shows below the body";
      EXPECT_GT(std::fabs(centre.x) + box.max.x, side)
          << file << " " << name << ": the wheel is inside the body's side";
    }
    model->Release();
  }
  dtaResetAll();
}

TEST_F(SampleRunTest, WhatGoesWrongIsToldWithItsExitCodeAndNothingSavedIsLost) {
  ASSERT_EQ(Play("make.out"), 0) << Read("make.out");
  // The freeride mission's archive with its scene object file cut short.
  const S_archive_key key = KeyOf("a0.dta");
  std::vector<vorpak_writer::Entry> freeride, freeride_whole;
  {
    dtaResetAll();
    vorpak_archive* archive = dtaCreate((prog_.Path() / "a0.dta").c_str());
    ASSERT_NE(archive, nullptr);
    archive->SetKey(key.key1, key.key2);
    for (const char* name : {"missions/freeride/scene.y3d", "missions/freeride/scene2.bin"}) {
      vorpak_writer::Entry e{name, {}};
      ASSERT_TRUE(dtaReadWhole(name, e.bytes)) << name;
      freeride.push_back(e);
    }
    // Every file of the mission, for the cases that damage one of them.
    for (const char* file : {"cache.bin", "check.bin", "clusters.seg", "effects.bin", "rmorf.bin",
                             "road.bin", "tree.klz"}) {
      vorpak_writer::Entry e{std::string("missions/freeride/") + file, {}};
      if (dtaReadWhole(e.name.c_str(), e.bytes)) freeride_whole.push_back(e);
    }
    freeride_whole.insert(freeride_whole.end(), freeride.begin(), freeride.end());
    dtaResetAll();
    ASSERT_GT(freeride[1].bytes.size(), 40u);
    freeride[1].bytes.resize(freeride[1].bytes.size() - 13);
  }
  // The whole mission with one file damaged.
  auto damaged_free_ride = [&](const char* file,
                               const std::function<void(std::vector<uint8_t>&)>& how) {
    std::vector<vorpak_writer::Entry> entries = freeride_whole;
    bool found = false;
    for (vorpak_writer::Entry& e : entries)
      if (e.name == std::string("missions/freeride/") + file) {
        how(e.bytes);
        found = true;
      }
    EXPECT_TRUE(found) << file;
    return [entries, key](const fs::path& prog) {
      std::string error;
      ASSERT_TRUE(vorpak_writer::WriteArchive((prog / "a0.dta").string(), entries,
                                              vorpak_writer::KeyPair{key.key1, key.key2}, &error))
          << error;
    };
  };
  const fs::path keys = prog_.Path() / "registry/Software/Varlowen Kelmtides/Kavra/VX3D_keys";
  const std::string demo_save = Read("savegame/kavra000.000");
  ASSERT_GT(demo_save.size(), 100u);
  const std::string demo_profile = Read("savegame/kavra000.sav");
  // The keys of the menus (tools/demo_input.txt): without a profile one is
  // made (its name entry opens by itself: OK), then played; on the main menu
  // Up from the intro to quit, or Down to load game (3) or free ride (4);
  // Escape and Enter twice leave a mission.
  const std::string play = "frame\nframe key=DOWN\nframe key=ENTER\nframe key=ENTER\n";
  const std::string quit_keys = "frame key=UP\nframe key=ENTER\nframe key=ENTER\n";
  const std::string quit = play + quit_keys;
  // The free-ride screen: up to the map, down to the city by day, down to
  // start, and the first start variant.
  const std::string free_ride_screens =
      "frame key=UP repeat=3\nframe key=ENTER\nframe key=DOWN repeat=4\nframe key=ENTER\n"
      "frame key=DOWN repeat=3\nframe key=ENTER\nframe key=DOWN\nframe key=ENTER\n";
  const std::string choose_free_ride =
      play + "frame key=DOWN repeat=4\nframe key=ENTER\n" + free_ride_screens;
  const std::string free_ride = choose_free_ride +
                                "frame repeat=3\nframe key=ESC\nframe key=ENTER\nframe "
                                "key=ENTER\n" +
                                quit_keys;

  struct Case {
    const char* what;
    std::function<void(const fs::path& prog)> brk;
    std::string input;
    int exit_code;
    std::vector<std::string> log;   // in order
    std::vector<std::string> told;  // what the player reads on standard error
    std::function<void(const fs::path& prog)> after;
  };
  const Case cases[] = {
      {"an archive missing",
       [](const fs::path& prog) { fs::rename(prog / "ac.dta", prog / "ac.old"); },
       quit,
       1,
       {"GameStartup: error: #3075\r\nFile  \"ac.dta\"  not found..."},
       {"File  \"ac.dta\"  not found...", "Game: start-up failed (exit code 1); the log: "},
       nullptr},
      {"an archive damaged",
       [](const fs::path& prog) { std::ofstream(prog / "ac.dta") << std::string(200, '?'); },
       quit,
       1,
       {"vorpak: archive ./ac.dta refused: not an archive",
        "GameStartup: error: #3075\r\nFile  \"ac.dta\"  is damaged (not an archive)..."},
       {"File  \"ac.dta\"  is damaged (not an archive)..."},
       nullptr},
      {"the archives locked: no keys in the settings store",
       [&](const fs::path&) { fs::remove(keys); },
       // The menus are locked too: they close at once, and the menu mission
       // is missing when the main menu comes back.
       choose_free_ride + quit_keys,
       3,
       {"GameStartup: no archive keys in the settings store (0 bytes)",
        "GameStartup: data archives registered, some stay locked",
        "RunMenu(mainmenu): answer -1 (no choice)", "GameMain: mission \"00menu\" failed to load",
        "GameShutdown: done"},
       {"The main menu could not be loaded, so the game ends: missions\\00menu\\scene2.bin is "
        "missing. The data archives are locked: the settings store holds no matching keys for "
        "them.",
        "Game: a mission the run needs did not load (exit code 3)"},
       nullptr},
      {"a truncated scene2.bin: the menu comes back",
       [&](const fs::path& prog) {
         std::string error;
         ASSERT_TRUE(vorpak_writer::WriteArchive((prog / "a0.dta").string(), freeride,
                                                 vorpak_writer::KeyPair{key.key1, key.key2},
                                                 &error))
             << error;
       },
       choose_free_ride + "frame repeat=5\n" + quit_keys,
       0,
       {"GameMain: main menu result 29",
        "C_game::LoadMission(freeride): missions\\freeride\\scene2.bin is damaged",
        "GameMain: mission \"freeride\" failed to load", "GameMain: main menu result 24 (quit)",
        "GameMain: settings written back", "GameShutdown: done"},
       {"The mission freeride could not be loaded: missions\\freeride\\scene2.bin is damaged "
        "(a chunk is cut short)."},
       nullptr},
      // 64 bytes flipped in the middle of the free ride's scene, and its
      // collision tree cut in half: the mission is not played, and says why.
      {"a damaged scene.y3d: the menu comes back",
       damaged_free_ride("scene.y3d",
                         [](std::vector<uint8_t>& b) {
                           for (size_t i = b.size() / 2; i < b.size() / 2 + 64; ++i) b[i] ^= 0xFF;
                         }),
       choose_free_ride + "frame repeat=5\n" + quit_keys,
       0,
       {"GameMain: main menu result 29",
        "C_game::LoadMission(freeride): missions\\freeride\\scene.y3d is damaged: line ",
        "GameMain: mission \"freeride\" failed to load", "GameMain: main menu result 24 (quit)",
        "GameShutdown: done"},
       {"The mission freeride could not be loaded: missions\\freeride\\scene.y3d is damaged: "
        "line "},
       nullptr},
      {"a tree.klz cut in half: the menu comes back",
       damaged_free_ride("tree.klz", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }),
       choose_free_ride + "frame repeat=5\n" + quit_keys,
       0,
       {"GameMain: main menu result 29",
        "C_collision_world::LoadTree(missions\\freeride\\tree.klz)", "nothing loaded",
        "GameMain: mission \"freeride\" failed to load", "GameMain: main menu result 24 (quit)",
        "GameShutdown: done"},
       {"The mission freeride could not be loaded: missions\\freeride\\tree.klz is damaged: "},
       nullptr},
      {"a corrupt save",
       // The demo's save cut short: its header still lists it.
       [&](const fs::path& prog) {
         std::ofstream(prog / "savegame" / "kavra000.000", std::ios::binary)
             << demo_save.substr(0, 100);
       },
       play + "frame key=DOWN repeat=3\nframe key=ENTER\nframe key=ENTER\n" + quit_keys,
       0,
       {"C_load_game_screen: save slot 0 chosen", "GameMain: main menu result 19",
        "LoadGame: savegame\\kavra000.000 could not be loaded", "GameMain: main menu result 24",
        "GameMain: settings written back", "GameShutdown: done"},
       {"The saved game savegame\\kavra000.000 could not be loaded: the mission block at byte 80 "
        "is cut short. The game goes on as it was."},
       [](const fs::path& prog) {
         EXPECT_EQ(fs::file_size(prog / "savegame" / "kavra000.000"), 100u);
       }},
      {"a damaged profile, with one kept from before",
       [](const fs::path& prog) {
         std::ofstream(prog / "savegame" / "kavra000.sav") << std::string(300, 'P');
         std::ofstream(prog / "savegame" / "kavra000.bak") << "kept before";
       },
       // The damaged file is listed by its header: chosen, it is found damaged.
       "frame key=ENTER\n" + quit_keys,
       0,
       {"C_profile: The profile savegame\\kavra000.sav was damaged", "GameShutdown: done"},
       {"The profile savegame\\kavra000.sav was damaged and could not be read. It has been kept "
        "as savegame\\kavra000.2.bak, and the profile starts again from its default settings."},
       [](const fs::path& prog) {
         EXPECT_EQ(fs::file_size(prog / "savegame" / "kavra000.2.bak"), 300u);
         EXPECT_EQ(fs::file_size(prog / "savegame" / "kavra000.bak"), 11u);
         EXPECT_GT(fs::file_size(prog / "savegame" / "kavra000.sav"), 1000u);  // the defaults
       }},
      // Read-only stops the writes of a user; the names taken by folders stop
      // root's as well. No profile can be made: the player is told and
      // closes the window.
      {"a savegame folder that cannot be written",
       [](const fs::path& prog) {
         fs::create_directories(prog / "savegame" / "kavra000.000" / "x");
         fs::create_directories(prog / "savegame" / "kavra000.sav" / "x");
         fs::permissions(prog / "savegame", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "frame\nframe key=DOWN\nframe key=ENTER\nframe\nquit\n",
       0,
       {"C_profile_select_screen: profile \"Player\" not created (its file cannot be written)",
        "C_profile: The profile could not be saved to savegame\\kavra000.sav",
        "RunMenu(profileselect): window closed, answer 15 (quit)", "GameShutdown: done"},
       {"The profile could not be saved to savegame\\kavra000.sav"},
       [](const fs::path& prog) { fs::permissions(prog / "savegame", fs::perms::owner_all); }},
      // The demo's profile is played; a folder in the way of the checkpoint's save.
      {"a save game that cannot be written",
       [&](const fs::path& prog) {
         std::ofstream(prog / "savegame" / "kavra000.sav", std::ios::binary) << demo_profile;
         fs::create_directories(prog / "savegame" / "kavra000.000" / "x");
       },
       "frame key=ENTER\nframe key=DOWN repeat=4\nframe key=ENTER\n" + free_ride_screens +
           "frame repeat=3\nframe key=ESC\nframe key=ENTER\nframe key=ENTER\n" + quit_keys,
       0,
       {"CheckpointSave: The game could not be saved to savegame\\kavra000.000",
        "GameShutdown: done"},
       {"The game could not be saved to savegame\\kavra000.000: the folder cannot be written to "
        "or the disk is full. The previous save is kept."},
       [](const fs::path& prog) {
         EXPECT_TRUE(fs::is_directory(prog / "savegame" / "kavra000.000"));
       }},
      {"a temporary file a crash left",
       [](const fs::path& prog) {
         std::ofstream(prog / "savegame" / ".kavra-tmp-99999999-1") << "half a save";
       },
       quit,
       0,
       {"GameMain: removed 1 temporary file left by an earlier run", "GameShutdown: done"},
       {},
       [](const fs::path& prog) {
         EXPECT_FALSE(fs::exists(prog / "savegame" / ".kavra-tmp-99999999-1"));
       }},
  };
  TempFolder kept_folder{"samplekept"};
  const fs::path& kept = kept_folder.Path();
  for (const char* archive : {"a0.dta", "ac.dta"})
    fs::copy_file(prog_.Path() / archive, kept / archive);
  fs::copy_file(keys, kept / "VX3D_keys");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* archive : {"a0.dta", "ac.dta"})
      fs::copy_file(kept / archive, prog_.Path() / archive, fs::copy_options::overwrite_existing);
    fs::remove(prog_.Path() / "ac.old");
    fs::copy_file(kept / "VX3D_keys", keys, fs::copy_options::overwrite_existing);
    fs::remove_all(prog_.Path() / "savegame");
    fs::create_directories(prog_.Path() / "savegame");
    c.brk(prog_.Path());
    prog_.Write("case.txt", c.input);
    EXPECT_EQ(Run("./Game --headless --log case.log --input case.txt", "case.out"), c.exit_code)
        << Read("case.out");
    ExpectInOrder(Read("case.log"), c.log);
    for (const std::string& told : c.told)
      EXPECT_NE(Read("case.out").find(told), std::string::npos) << told << "\n" << Read("case.out");
    if (c.told.empty()) {
      EXPECT_EQ(Read("case.out"), "");
    }
    if (c.after) c.after(prog_.Path());
    fs::remove(prog_.Path() / "case.log");
  }
}
