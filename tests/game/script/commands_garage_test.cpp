// The save commands: AUTOSAVEGAME and AUTOSAVEGAMEFULL save at a checkpoint
// into the slot their text names, and a checkpoint that a loading game's
// restarted programs reach saves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/profile.h"
#include "platform/debug_print.h"
#include "platform/message_box.h"
#include "platform/y3d_frame.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/temp_program_folder.h"

namespace {

class SaveCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(dir.Files().CreateFolder("savegame"));
    boxes.SetEcho(false);
    SetMessageBoxes(&boxes);
    g_profile.Header().number = 0;
    g_profile.SetSkipNextCheckpoint(false);
    g_game->SetMissionName("freeride");
    debug_log::Clear();
  }
  void TearDown() override {
    auto& programs = g_game->GetPrograms();
    programs.erase(std::remove(programs.begin(), programs.end(), &init_end), programs.end());
    g_profile.SetSkipNextCheckpoint(false);
    g_profile.ClearSlotList();
    SetMessageBoxes(nullptr);
    CommandTest::TearDown();
  }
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
    debug_log::Clear();
    RunMission((std::string(c.line) + "\nEND").c_str());
    std::string lines;
    for (const std::string& l : debug_log::Lines()) lines += l + "\n";
    EXPECT_NE(lines.find(c.log), std::string::npos) << lines;
    if (c.slot >= 0) {
      EXPECT_FALSE(Slot(c.slot).empty());
      EXPECT_EQ(g_profile.GetSaveSlot(), c.slot);
    }
  }
  EXPECT_FALSE(dir.Exists("savegame/kavra000.4999"));
  EXPECT_GT(Slot(5).size(), Slot(4).size());  // the crate's record
  EXPECT_TRUE(boxes.Log().empty());
}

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
  g_game->FireNamedEvent("GameInitEnd");
  const std::vector<uint8_t> saved = Slot(3);
  ASSERT_FALSE(saved.empty());

  ASSERT_TRUE(g_profile.LoadGame());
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

}  // namespace
