/*
 * Checks two pieces of process-wide platform state, both put back at the end: cursor visibility,
 * which needs an image as well as a display count of at least zero, and the program folder, which
 * can be replaced and then entered as the working directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/cursor.h"
#include "platform/program_folder.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(Cursor, HiddenByImageOrByDisplayCount) {
  ResetCursorState();
  EXPECT_TRUE(IsCursorVisible());
  ClearCursorImage();
  EXPECT_FALSE(IsCursorVisible());
  RestoreCursorImage();
  EXPECT_EQ(ChangeCursorDisplayCount(false), -1);
  EXPECT_FALSE(IsCursorVisible());
  EXPECT_EQ(ChangeCursorDisplayCount(false), -2);
  EXPECT_EQ(ChangeCursorDisplayCount(true), -1);
  EXPECT_FALSE(IsCursorVisible());  // one show does not undo two hides
  EXPECT_EQ(ChangeCursorDisplayCount(true), 0);
  EXPECT_TRUE(IsCursorVisible());
  ResetCursorState();
}

TEST(ProgramFolder, IsTheExecutablesFolderAndBecomesTheWorkingDirectory) {
  fs::path exe = ExecutablePath();
  EXPECT_EQ(exe.filename(), "test_platform");
  EXPECT_EQ(GetProgramFolder(), exe.parent_path().string());

  TempFolder tmp("program_folder");
  fs::path before = fs::current_path();
  SetProgramFolder(tmp.Str());
  EXPECT_EQ(GetProgramFolder(), tmp.Str());
  EXPECT_TRUE(EnterProgramFolder());
  // The system reports the working directory with links resolved, so the expected path has to be
  // made canonical too.
  EXPECT_EQ(fs::current_path(), fs::canonical(tmp.Path()));
  SetProgramFolder((tmp.Path() / "missing").string());
  EXPECT_FALSE(EnterProgramFolder());
  SetProgramFolder("");
  EXPECT_EQ(GetProgramFolder(), exe.parent_path().string());
  fs::current_path(before);
}
