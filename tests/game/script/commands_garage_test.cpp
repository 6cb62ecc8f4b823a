// The save commands: AUTOSAVEGAME and AUTOSAVEGAMEFULL save at a checkpoint
// into the slot their text names, and a checkpoint that a loading game's
// restarted programs reach saves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/message_box.h"
#include "platform/y3d_frame.h"
#include "tests/game/script/command_fixture.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Runs the save commands in a temporary program folder and judges them by the slot files, the
// debug log and the recorded message boxes. SetUp makes the savegame folder and puts profile, skip
// flag and log into a known state; a test then runs mission text or fires a named program and
// reads the slot back through Slot. Profile, game and log are globals, so what a test leaves in
// them must be undone in TearDown. GarageCommands, further down, does the same for the garage,
// steal and score commands on a placed car and a three-row car table.
class SaveCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(dir.Files().CreateFolder("savegame"));
    boxes.SetEcho(false);
    SetMessageBoxes(&boxes);
    g_profile.Header().number = 0;
    // A load leaves this flag set for the next checkpoint. Left over from another test, it would
    // make the first AUTOSAVEGAME here be skipped.
    g_profile.SetSkipNextCheckpoint(false);
    g_game->SetMissionName("freeride");
    debug_log::Clear();
  }
  void TearDown() override {
    auto& programs = g_game->GetPrograms();
    // The game's list holds the address of a fixture member, so it is taken out before the base
    // class tears the game down. When a test never added it, remove finds nothing and the erase is
    // empty.
    programs.erase(std::remove(programs.begin(), programs.end(), &init_end), programs.end());
    g_profile.SetSkipNextCheckpoint(false);
    g_profile.ClearSlotList();
    // The global points at the boxes member and must not outlive it.
    SetMessageBoxes(nullptr);
    CommandTest::TearDown();
  }
  // Reads the slot's file for profile number 0, the number SetUp writes into the header. The
  // result of ReadAll is dropped, so the tests take an empty vector to mean that nothing was
  // saved.
  std::vector<uint8_t> Slot(int32_t slot) {
    std::vector<uint8_t> raw;
    dir.Files().ReadAll(SaveSlotFileName(0, slot), raw);
    return raw;
  }

  TempProgramFolder dir{"savecommands"};
  HeadlessMessageBoxes boxes;
  C_program init_end;
};

TEST_F(SaveCommands, ACheckpointSavesIntoTheSlotItsTextNames) {
  // A plain actor of the level: only a full save takes it along.
  C_actor* crate = g_game->CreateActor(kActorPlain);
  ASSERT_TRUE(crate->SetFrame(AddFrame(Y3DFRAME_DUMMY, "crate")));
  g_game->AddActor(crate, 0);

  struct Case {
    const char* line;
    int32_t slot;     // -1: nothing saved
    const char* log;  // the run's line
  };
  // The slot is the text number less 5000: 5003 gives slot 3 and the extension .003, 5599 gives
  // slot 599. Without a second operand the run also shows text 2203; a second operand of 0 leaves
  // that out.
  const Case cases[] = {
      {"AUTOSAVEGAME 5003", 3, "checkpoint 5003 saved to savegame\\kavra000.003, text 2203 shown"},
      {"AUTOSAVEGAME 5004, 0", 4, "checkpoint 5004 saved to savegame\\kavra000.004\n"},
      {"AUTOSAVEGAMEFULL 5005", 5,
       "checkpoint 5005 saved to savegame\\kavra000.005 with every actor, text 2203 shown"},
      {"AUTOSAVEGAMEFULL 5599, 0", 599, "checkpoint 5599 saved to savegame\\kavra000.599 with"},
      // Slots outside 0 to 599 would never be listed or loaded again.
      {"AUTOSAVEGAME 4999", -1, "checkpoint 4999 names no save slot"},
      {"AUTOSAVEGAME 5600", -1, "checkpoint 5600 names no save slot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Without this, a line logged by an earlier case could satisfy the search.
    debug_log::Clear();
    RunMission((std::string(c.line) + "\nEND").c_str());
    std::string lines;
    // Each line gets a newline, so the expected text of case 5004, which ends in one, also proves
    // that nothing about a shown text follows.
    for (const std::string& l : debug_log::Lines()) lines += l + "\n";
    EXPECT_NE(lines.find(c.log), std::string::npos) << lines;
    if (c.slot >= 0) {
      EXPECT_FALSE(Slot(c.slot).empty());
      EXPECT_EQ(g_profile.GetSaveSlot(), c.slot);
    }
  }
  // A refused number must not end up as a file extension either.
  EXPECT_FALSE(dir.Exists("savegame/kavra000.4999"));
  EXPECT_GT(Slot(5).size(), Slot(4).size());  // the crate's record
  // A number that names no slot is only logged; it raises no message box.
  EXPECT_TRUE(boxes.Log().empty());
}

// Slot 3 is saved first, as the old file that must survive. The folder put in the place of slot 4
// holds a child folder, so it is not empty and cannot be cleared away like an empty one.
TEST_F(SaveCommands, AFailedSaveIsToldAndKeepsTheOldFile) {
  RunMission("AUTOSAVEGAME 5003\nEND");
  const std::vector<uint8_t> before = Slot(3);
  ASSERT_FALSE(before.empty());
  // The slot's name is taken by a folder: the save cannot take its place.
  std::filesystem::create_directories(dir.Folder().Path() / "savegame" / "kavra000.004" / "x");
  RunMission("AUTOSAVEGAME 5004\nEND");
  ASSERT_EQ(boxes.Log().size(), 1u);
  EXPECT_EQ(boxes.Log()[0].text,
            "The game could not be saved to savegame\\kavra000.004: the folder cannot be written "
            "to or the disk is full. The previous save is kept.");
  EXPECT_TRUE(debug_log::Contains("CheckpointSave: The game could not be saved"));
  EXPECT_EQ(Slot(3), before);
}

TEST_F(SaveCommands, ACheckpointThatALoadingGameRestartsSavesNothing) {
  // The checkpoint lies in GameInitEnd, which the load's own start of the
  // mission runs again: the file being loaded must not change under it.
  Compile(init_end, "AUTOSAVEGAME 5003\nEND");
  init_end.name = "GameInitEnd";
  g_game->AddProgram(&init_end);
  // Outside a load the checkpoint saves as usual, which makes the file that LoadGame then reads.
  g_game->FireNamedEvent("GameInitEnd");
  const std::vector<uint8_t> saved = Slot(3);
  ASSERT_FALSE(saved.empty());

  ASSERT_TRUE(g_profile.LoadGame());
  // A save during the load would have written the slot anew; the bytes must be the same as before.
  EXPECT_EQ(Slot(3), saved);
  EXPECT_TRUE(debug_log::Contains(
      "CheckpointSave: checkpoint 5003 reached while a saved game loads, not saved"));
  EXPECT_TRUE(debug_log::Contains(
      "LoadGame: savegame\\kavra000.003 loaded (mission \"freeride\", 0 actor records)"));

  // After the load the first checkpoint reached is skipped, the next saves.
  debug_log::Clear();
  g_game->FireNamedEvent("GameInitEnd");
  EXPECT_TRUE(debug_log::Contains("checkpoint 5003 skipped, the first after a load"));
  g_game->FireNamedEvent("GameInitEnd");
  EXPECT_TRUE(debug_log::Contains("checkpoint 5003 saved to savegame\\kavra000.003"));
}

// The garage, steal, free-ride car and score commands on the profile and the
// mission.
class GarageCommands : public vehicle_test::VehicleWorldTest {
protected:
  void SetUp() override {
    VehicleWorldTest::SetUp();
    std::vector<uint8_t> rows;
    // The order of the names sets the line numbers counted from 0: none 0, sedan 1, van 2.
    for (const char* name : {"none", "sedan", "van"}) {
      S_car_record r{};
      std::snprintf(r.name, sizeof r.name, "%s", name);
      // Letters count from bit 0, so C is bit 2, which is 0x4.
      r.steal_bits = std::string(name) == "van" ? 0x4u : 0x0u;  // letter C
      r.unlock_bits = 0x10u;
      const std::vector<uint8_t> bytes = CarRecordBytes(r);
      rows.insert(rows.end(), bytes.begin(), bytes.end());
    }
    g_game_tables.ParseCarIndex(rows);
    g_profile.ClearGarage();
    g_profile.SetStealMask(0);
    g_profile.SetCarMask(0);
  }
  void TearDown() override {
    // The programs hold the car in act[0], so they go before the base class takes the world down.
    programs_.clear();
    g_profile.ClearGarage();
    // The profile would otherwise keep a pointer to a car of the world that is ending.
    g_profile.SetProtectedCar(nullptr);
    g_profile.SetStealMask(0);
    g_profile.SetCarMask(0);
    g_profile.ClearFlags(~0u);
    g_profile.show_garage_request_ = 0;
    g_profile.add_last_stolen_request_ = 0;
    g_game_tables.ParseCarIndex({});
    VehicleWorldTest::TearDown();
  }
  // Compiles the text into a new program with the car in act[0] and four floats, then runs it
  // through Restart. Each program sits behind a unique_ptr, so the returned reference stays valid
  // when a later call grows the vector.
  C_program& Run(C_actor* car, const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(1);
    p.DimFlt(4);
    p.SetAct(0, car);
    EXPECT_EQ(p.CompileText(text), 0) << text;
    p.Restart();
    return p;
  }
  std::vector<std::unique_ptr<C_program>> programs_;
};

TEST_F(GarageCommands, TheGarageTheMasksAndTheScore) {
  C_car& van = PlaceCar(S_vector(0, 0.3f, 0));
  van.name = "van";
  C_program& p = Run(&van,
                     "GARAGE_ADDCARIDX 1, 2\n"
                     "GARAGE_ADDCAR 0\n"
                     "GARAGE_ENABLESTEAL c\n"
                     "GARAGE_CANSTEAL 0, 0\n"
                     "FREERIDE_ENABLECAR B\n"
                     "FREERIDE_ENABLECAR 7\n"
                     "GETCARLINENUMFROMTABLE 0, 1\n"
                     "GARAGE_SHOW\n"
                     "GARAGE_ADDLASTSTOLEN\n"
                     "GARAGE_NEZAHAZUJ 0\n"
                     "LET flt[2] = 2.6\n"
                     "FREERIDE_SCORESET flt[2]\n"
                     "FREERIDE_SCOREADD 10\n"
                     "FREERIDE_SCOREADD -0.4\n"
                     "FREERIDE_SCOREGET 3\n"
                     "END\n");
  const S_garage_slot* g = g_profile.Garage();
  EXPECT_EQ(g[0].car_id, MakeCarId(1, 2));
  EXPECT_EQ(g[0].actor, nullptr);
  EXPECT_EQ(g[1].actor, &van);
  EXPECT_EQ(g_profile.GetCarUnlockMask(), 0x10u);
  EXPECT_EQ(p.flt[0], 1.0f) << "letter C lets the van be stolen";
  // B sets bit 1 (0x2) and 7 falls back to bit 0 (0x1), together 0x3.
  EXPECT_EQ(g_profile.GetCarMask(), 0x3u) << "B, and bit 0 for any other character";
  EXPECT_EQ(p.flt[1], 2.0f);
  EXPECT_EQ(g_profile.show_garage_request_, 1);
  EXPECT_EQ(g_profile.add_last_stolen_request_, 1);
  EXPECT_EQ(g_profile.GetProtectedCar(), &van);
  // 2.6 + 0.5 cut to 3, + 10, + (-0.4 + 0.5 = 0.1 cut to 0).
  EXPECT_EQ(p.flt[3], 13.0f);

  Run(&van, "GARAGE_DELCAR 0\nEND\n");
  // Deleting empties entry 1 in place; entry 0 stays where it was.
  EXPECT_EQ(g_profile.Garage()[1].car_id, 0u) << "the van's entry is emptied";
  EXPECT_EQ(g_profile.Garage()[0].car_id, MakeCarId(1, 2));
  // The mission forgets a car that goes.
  mission->ForgetActor(&van, false);
  EXPECT_EQ(g_profile.GetProtectedCar(), nullptr);
}

}  // namespace
