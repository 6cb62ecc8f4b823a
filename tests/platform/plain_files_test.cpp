/*
 * Exercises a file layer that takes game-style names, with backslashes and any letter case, and
 * resolves them below one root folder. The disk tests prepare a temporary folder, act through
 * PlainFiles, then check the result on the disk itself, so that a mistake in the layer cannot hide
 * by being read back through the same layer. The final test holds MemoryPlainFiles to the same
 * naming and replacing rules. The program folder and the files in use are process-wide settings,
 * so a test that changes one puts it back before it ends.
 */
#include "platform/plain_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/program_folder.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Keeps the order of the entries, so comparing the result also checks how List sorted them.
std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// A directory iterator gives entries in no fixed order, hence the sort. Names come back as the
// disk spells them, folders included, so a second entry differing in case only would show.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(PlainFiles, GameNamesMatchExistingFilesWithoutCase) {
  TempFolder tmp("files_case");
  tmp.Write("SaveGame/Kavra000.SAV", "profile");
  PlainFiles files(tmp.Str());

  PlainFile f = files.Open("savegame\\kavra000.sav", FileMode::kRead);
  ASSERT_TRUE(f.IsOpen());
  char buf[16] = {};
  // Sixteen bytes are asked for and the 7 of "profile" come back; the zeroed buffer supplies the
  // terminator that the string comparison needs.
  EXPECT_EQ(f.Read(buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "profile");
  EXPECT_EQ(f.Write("x", 1), 0u);  // read-only
  EXPECT_TRUE(f.Close());
  // A second Close has nothing left to commit and reports failure.
  EXPECT_FALSE(f.Close());

  std::vector<uint8_t> all;
  EXPECT_TRUE(files.ReadAll("SAVEGAME/KAVRA000.sav", all));
  EXPECT_EQ(all, fixtures::TextBytes("profile"));
  // The last argument is the largest size accepted: 7 bytes do not fit a limit of 6, and the read
  // fails rather than being cut short.
  EXPECT_FALSE(files.ReadAll("savegame\\kavra000.sav", all, 6));  // larger than allowed
  EXPECT_FALSE(files.ReadAll("savegame", all));                   // a folder
  EXPECT_FALSE(files.Open("savegame", FileMode::kRead).IsOpen());

  // Writing a case variant writes the existing file, not a second one.
  f = files.Open("savegame\\KAVRA000.sav", FileMode::kWrite);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("new", 3), 3u);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(FilesIn(tmp.Path() / "SaveGame"), std::vector<std::string>{"Kavra000.SAV"});
  // Opening with kWrite empties the file first. Had the old bytes stayed, writing 3 over "profile"
  // would have left "newfile".
  EXPECT_EQ(tmp.Read("SaveGame/Kavra000.SAV"), "new");

  // The default files follow the program folder.
  SetProgramFolder(tmp.Str());
  EXPECT_TRUE(GetPlainFiles().Exists("savegame\\kavra000.sav"));
  SetProgramFolder("");
}

TEST(PlainFiles, NamesLeavingTheFolderAreRefused) {
  TempFolder tmp("files_refused");
  fs::create_directories(tmp.Path() / "root" / "savegame");
  // This file lies one level above the root, where the climbing names lead. It exists, so a name
  // wrongly let through would succeed instead of failing for want of a file.
  tmp.Write("outside.sav", "keep");
  PlainFiles files((tmp.Path() / "root").string());
  std::vector<uint8_t> data = fixtures::TextBytes("x");
  // The second name goes down one level and up two, so it ends outside although it starts with a
  // valid folder. A check of the first part alone would miss it.
  for (const char* name : {"..\\outside.sav", "savegame\\..\\..\\outside.sav", "\\outside.sav",
                           "/tmp/x.sav", "C:\\outside.sav", "c:outside.sav", ""}) {
    EXPECT_FALSE(files.Open(name, FileMode::kRead).IsOpen()) << name;
    EXPECT_FALSE(files.Open(name, FileMode::kWrite).IsOpen()) << name;
    EXPECT_FALSE(files.Open(name, FileMode::kReplace).IsOpen()) << name;
    EXPECT_FALSE(files.ReadAll(name, data)) << name;
    EXPECT_FALSE(files.Replace(name, data)) << name;
    EXPECT_FALSE(files.Exists(name)) << name;
    EXPECT_FALSE(files.Delete(name)) << name;
    EXPECT_FALSE(files.CreateFolder(name)) << name;
    // The source exists, so the refusal has to come from the target name.
    EXPECT_FALSE(files.Rename("savegame", name)) << name;
  }
  EXPECT_EQ(tmp.Read("outside.sav"), "keep");
  // The refused calls must leave no trace: a kWrite, kReplace or CreateFolder that created
  // something before judging the name would show up in these listings.
  EXPECT_EQ(FilesIn(tmp.Path()), (std::vector<std::string>{"outside.sav", "root"}));
  EXPECT_EQ(FilesIn(tmp.Path() / "root"), std::vector<std::string>{"savegame"});
}

TEST(PlainFiles, WriteSeekAndReadBack) {
  TempFolder tmp("files_seek");
  PlainFiles files(tmp.Str());
  // Opening for writing creates the file but not the folder it lies in.
  EXPECT_FALSE(files.Open("savegame\\a.sav", FileMode::kWrite).IsOpen());  // no folder yet
  ASSERT_TRUE(files.CreateFolder("savegame"));

  PlainFile f = files.Open("savegame\\a.sav", FileMode::kWrite);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("0123456789", 10), 10u);
  EXPECT_TRUE(f.Seek(2, SeekFrom::kStart));
  // Overwrites in place: "0123456789" becomes "01ab456789", and the position goes from 2 to 4.
  EXPECT_EQ(f.Write("ab", 2), 2u);
  EXPECT_EQ(f.Tell(), 4);
  EXPECT_TRUE(f.Close());

  f = files.Open("savegame\\a.sav", FileMode::kRead);
  ASSERT_TRUE(f.IsOpen());
  // Offsets from the end are negative to go back: 10 - 3 = 7.
  EXPECT_TRUE(f.Seek(-3, SeekFrom::kEnd));
  EXPECT_EQ(f.Tell(), 7);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 8), 3u);  // short at the end
  EXPECT_STREQ(buf, "789");
  // The short read ended at 10, so 8 back is 2, where the overwritten "ab" begins.
  EXPECT_TRUE(f.Seek(-8, SeekFrom::kCurrent));
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "ab45");
  // The position is 6 here; a seek to before the start is refused.
  EXPECT_FALSE(f.Seek(-100, SeekFrom::kCurrent));

  // Moving the open file keeps it open once.
  PlainFile moved = std::move(f);
  // The source must give up the file when moved from, or both objects would close it.
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
}

TEST(PlainFiles, ReplaceIsAllOrNothing) {
  TempFolder tmp("files_replace");
  tmp.Write("savegame/kavra000.sav", "old");
  PlainFiles files(tmp.Str());
  std::vector<uint8_t> all;

  // Streamed: readers see the old file until Close.
  PlainFile f = files.Open("SAVEGAME\\kavra000.sav", FileMode::kReplace);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("new content", 11), 11u);
  // Reading under the same name while the replacement is still open shows that the new bytes are
  // being kept elsewhere.
  ASSERT_TRUE(files.ReadAll("savegame\\kavra000.sav", all));
  EXPECT_EQ(all, fixtures::TextBytes("old"));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(tmp.Read("savegame/kavra000.sav"), "new content");

  // Discarded: the old file stays.
  f = files.Open("savegame\\kavra000.sav", FileMode::kReplace);
  f.Write("dropped", 7);
  // After Discard neither Close nor the destructor may commit what was written.
  f.Discard();
  EXPECT_EQ(tmp.Read("savegame/kavra000.sav"), "new content");

  // A write that fails part-way leaves the old file, streamed or whole.
  std::string big(5000, 'z');
  {
    // The 5000 bytes cannot fit under this limit. The inner scope confines the limit to these two
    // attempts, so the later writes are not affected by it.
    FileSizeLimit limit(1000);
    f = files.Open("savegame\\kavra000.sav", FileMode::kReplace);
    ASSERT_TRUE(f.IsOpen());
    // The result is ignored on purpose: wherever the failure first appears, Close has to report it
    // and must not put the partial file in place.
    f.Write(big.data(), big.size());
    EXPECT_FALSE(f.Close());
    EXPECT_FALSE(files.Replace("savegame\\kavra000.sav", fixtures::TextBytes(big)));
  }
  EXPECT_EQ(tmp.Read("savegame/kavra000.sav"), "new content");

  // A file let go without Close is committed, as a closed stream would be.
  {
    PlainFile g = files.Open("savegame\\kavra001.sav", FileMode::kReplace);
    g.Write("kept", 4);
  }
  EXPECT_EQ(tmp.Read("savegame/kavra001.sav"), "kept");

  EXPECT_TRUE(files.Replace("savegame\\kavra002.sav", fixtures::TextBytes("whole")));
  EXPECT_EQ(tmp.Read("savegame/kavra002.sav"), "whole");
  // Like opening for writing, Replace does not create a missing folder.
  EXPECT_FALSE(files.Replace("nofolder\\x.sav", fixtures::TextBytes("x")));
  EXPECT_FALSE(files.Replace("savegame", fixtures::TextBytes("x")));  // a folder

  // No temporary file is left behind.
  EXPECT_EQ(FilesIn(tmp.Path() / "savegame"),
            (std::vector<std::string>{"kavra000.sav", "kavra001.sav", "kavra002.sav"}));
}

TEST(PlainFiles, DeleteRenameAndFolders) {
  TempFolder tmp("files_ops");
  tmp.Write("SaveGame/kavra000.sav", "a");
  tmp.Write("SaveGame/kavra001.sav", "b");
  PlainFiles files(tmp.Str());

  EXPECT_TRUE(files.Delete("savegame\\KAVRA000.SAV"));
  EXPECT_FALSE(files.Exists("savegame\\kavra000.sav"));
  // Deleting what is already gone counts as a failure, so a caller can tell whether a file was
  // really removed.
  EXPECT_FALSE(files.Delete("savegame\\kavra000.sav"));  // missing
  EXPECT_FALSE(files.Delete("savegame"));                // a folder

  EXPECT_TRUE(files.Rename("savegame\\kavra001.sav", "savegame\\kavra005.sav"));
  EXPECT_EQ(tmp.Read("SaveGame/kavra005.sav"), "b");
  EXPECT_FALSE(files.Rename("savegame\\kavra001.sav", "savegame\\kavra006.sav"));  // gone
  tmp.Write("SaveGame/kavra007.sav", "c");
  // The target is compared without case. On a disk that tells case apart, a plain rename would
  // succeed and leave two files that the game's names cannot distinguish.
  EXPECT_FALSE(files.Rename("savegame\\kavra005.sav", "savegame\\KAVRA007.SAV"));  // taken
  EXPECT_EQ(tmp.Read("SaveGame/kavra007.sav"), "c");
  EXPECT_FALSE(files.Rename("savegame", "savegame\\inner"));  // into itself

  EXPECT_TRUE(files.CreateFolder("savegame"));  // exists (as "SaveGame")
  // Creates each missing level. The first part finds the existing "SaveGame", while the new levels
  // keep the spelling given.
  EXPECT_TRUE(files.CreateFolder("SAVEGAME\\Race\\Times"));
  EXPECT_TRUE(fs::is_directory(tmp.Path() / "SaveGame" / "Race" / "Times"));
  EXPECT_FALSE(files.CreateFolder("savegame\\kavra005.sav"));  // a file
  // A file in the middle of the path cannot serve as a folder.
  EXPECT_FALSE(files.CreateFolder("savegame\\kavra005.sav\\x"));
  // A single entry shows that neither "savegame" nor "SAVEGAME" created a second folder.
  EXPECT_EQ(FilesIn(tmp.Path()), std::vector<std::string>{"SaveGame"});
}

TEST(PlainFiles, ListsMatchingEntriesSorted) {
  TempFolder tmp("files_list");
  // The names differ in case, extension and digit count to separate the patterns below. The last
  // has the form of the layer's own temporary files, which even "*" must not list.
  for (const char* name : {"kavra000.sav", "KAVRA001.SAV", "kavra000.001", "kavra000.599",
                           "mrtimes.sav", "kavra0001.sav", ".kavra-tmp-1-1"})
    tmp.Write(std::string("savegame/") + name, "12345");
  fs::create_directories(tmp.Path() / "savegame" / "sub");
  PlainFiles files(tmp.Str());

  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"kavra???.sav", {"KAVRA001.SAV", "kavra000.sav"}},
      {"kavra000.*", {"kavra000.001", "kavra000.599", "kavra000.sav"}},
      {"*.SAV", {"KAVRA001.SAV", "kavra000.sav", "kavra0001.sav", "mrtimes.sav"}},
      {"*",
       {"KAVRA001.SAV", "kavra000.001", "kavra000.599", "kavra000.sav", "kavra0001.sav",
        "mrtimes.sav", "sub"}},
      {"x*", {}},
      {"", {}},
  };
  std::vector<FolderEntry> entries;
  for (const auto& c : cases) {
    // The same vector serves all cases, so List has to replace its content, not add to it. A
    // pattern without matches, such as "x*", still succeeds and gives an empty list.
    ASSERT_TRUE(files.List("SAVEGAME", c.pattern, entries)) << c.pattern;
    EXPECT_EQ(Names(entries), c.names) << c.pattern;
  }
  ASSERT_TRUE(files.List("savegame", "s*", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].is_folder);
  ASSERT_TRUE(files.List("savegame", "mrtimes.sav", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].is_folder);
  EXPECT_EQ(entries[0].size, 5u);

  ASSERT_TRUE(files.List("", "*", entries));
  EXPECT_EQ(Names(entries), std::vector<std::string>{"savegame"});
  // Unlike a pattern that matches nothing, a folder that is missing, is really a file or lies
  // outside the root makes List fail.
  EXPECT_FALSE(files.List("missing", "*", entries));
  EXPECT_FALSE(files.List("savegame\\mrtimes.sav", "*", entries));
  EXPECT_FALSE(files.List("..", "*", entries));
}

TEST(PlainFiles, WildcardMatching) {
  // The last case needs the star to back off: stopping at the first "0" of "kavra001.sav" leaves
  // "?" on the second "0" and "." facing "1". The star has to take "avra0" for the rest to fit.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"", "", true},
      {"*", "", true},
      {"?", "", false},
      {"abc", "ABC", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*b*c", "aXbYc", true},
      {"a*b", "ab", true},
      {"*a", "bbb", false},
      {"*.sav", "x.sav.bak", false},
      {"*.sav*", "x.sav.bak", true},
      {"**?", "a", true},
      {"k*0?.s*", "kavra001.sav", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // Many stars against a long non-matching name finish at once.
  EXPECT_FALSE(MatchWildcard("*a*a*a*a*a*a*a*a*b", std::string(5000, 'a')));
}

TEST(PlainFiles, TemporaryFilesOfProcessesThatNoLongerRunGo) {
  TempFolder tmp("files_stale");
  // 99999999 is above every process number the system gives; process 1 and
  // this process run.
  const std::string mine = ".kavra-tmp-" + std::to_string(::getpid()) + "-1";
  // The second name lies two folders down, so the search has to go into subfolders.
  const std::vector<std::string> stale = {"savegame/.kavra-tmp-99999999-1",
                                          "savegame/deep/er/.kavra-tmp-99999999-2"};
  // These stay for different reasons: the process runs, the process number is missing or not a
  // number, the final number is missing, the name is an ordinary one, or the file lies outside the
  // folder searched.
  const std::vector<std::string> kept = {"savegame/.kavra-tmp-1-1",      "savegame/" + mine,
                                         "savegame/.kavra-tmp-x-1",      "savegame/.kavra-tmp--1",
                                         "savegame/.kavra-tmp-99999999", "savegame/kavra000.sav",
                                         "other/.kavra-tmp-99999999-3"};
  for (const auto& name : stale) tmp.Write(name, "x");
  for (const auto& name : kept) tmp.Write(name, "x");
  // A folder of a stale name, and a link to a stale file elsewhere, stay.
  fs::create_directories(tmp.Path() / "savegame" / ".kavra-tmp-99999999-4");
  fs::create_symlink(tmp.Path() / "other" / ".kavra-tmp-99999999-3",
                     tmp.Path() / "savegame" / ".kavra-tmp-99999999-5");
  PlainFiles files(tmp.Str());

  // The count covers the two stale files only; the folder and the link created above are not
  // included.
  EXPECT_EQ(files.RemoveStaleTemporaryFiles("SaveGame"), 2);
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(tmp.Path() / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(tmp.Path() / name)) << name;
  EXPECT_TRUE(fs::is_directory(tmp.Path() / "savegame" / ".kavra-tmp-99999999-4"));
  // Looks at the link itself. That its target also survived is covered by the loop over the kept
  // names.
  EXPECT_TRUE(fs::is_symlink(tmp.Path() / "savegame" / ".kavra-tmp-99999999-5"));
  EXPECT_EQ(files.RemoveStaleTemporaryFiles("savegame"), 0);
  // A missing or refused folder counts as nothing to remove, not as an error.
  EXPECT_EQ(files.RemoveStaleTemporaryFiles("missing"), 0);
  EXPECT_EQ(files.RemoveStaleTemporaryFiles(".."), 0);
}

// The in-memory twin keeps the naming rules and the replace-at-close rule,
// with no disk in the loop.
TEST(MemoryPlainFiles, SameRulesInMemory) {
  MemoryPlainFiles files;
  EXPECT_TRUE(files.Put("SaveGame\\Kavra000.SAV", fixtures::TextBytes("profile")));
  EXPECT_FALSE(files.Put("..\\out.sav", fixtures::TextBytes("x")));
  std::vector<uint8_t> out;
  ASSERT_TRUE(files.ReadAll("savegame/kavra000.sav", out));
  EXPECT_EQ(out, fixtures::TextBytes("profile"));
  EXPECT_FALSE(files.ReadAll("savegame/kavra000.sav", out, 3));  // larger than asked
  // The stored name says "SaveGame", yet a folder comes back spelled as it was asked for.
  EXPECT_EQ(files.Find("SAVEGAME"), "SAVEGAME");                 // a folder: a file below it

  PlainFile f = files.Open("savegame\\kavra000.sav", FileMode::kRead);
  ASSERT_TRUE(f.IsOpen());
  char buf[16];
  // Leads to 7 - 4 = 3, so the read returns "file" and ends at 7. The buffer is not zeroed here,
  // hence the comparison by explicit length.
  EXPECT_TRUE(f.Seek(-4, SeekFrom::kEnd));
  EXPECT_EQ(f.Read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "file");
  EXPECT_EQ(f.Tell(), 7);
  EXPECT_EQ(f.Write("x", 1), 0u);
  f.Close();

  // A replacement takes the old file's place only at Close; a discarded one never.
  PlainFile w = files.Open("savegame\\kavra000.sav", FileMode::kReplace);
  EXPECT_EQ(w.Write("new", 3), 3u);
  ASSERT_TRUE(files.ReadAll("savegame\\kavra000.sav", out));
  EXPECT_EQ(out, fixtures::TextBytes("profile"));
  w.Discard();
  ASSERT_TRUE(files.ReadAll("savegame\\kavra000.sav", out));
  EXPECT_EQ(out, fixtures::TextBytes("profile"));
  w = files.Open("savegame\\kavra000.sav", FileMode::kReplace);
  w.Write("new", 3);
  EXPECT_TRUE(w.Close());
  ASSERT_TRUE(files.ReadAll("SAVEGAME\\KAVRA000.SAV", out));
  EXPECT_EQ(out, fixtures::TextBytes("new"));

  EXPECT_TRUE(files.Replace("savegame\\kavra001.sav", fixtures::TextBytes("b")));
  EXPECT_FALSE(files.Rename("savegame\\kavra001.sav", "savegame\\KAVRA000.sav"));  // taken
  EXPECT_TRUE(files.Rename("savegame\\kavra001.sav", "savegame\\kavra001.bak"));
  std::vector<FolderEntry> list;
  ASSERT_TRUE(files.List("savegame", "*.sav", list));
  // The stored spelling survived a replacement made under a lower-case name, and the renamed
  // ".bak" no longer matches.
  EXPECT_EQ(Names(list), std::vector<std::string>{"Kavra000.SAV"});
  ASSERT_TRUE(files.List("", "*", list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].is_folder);
  EXPECT_FALSE(files.List("missing", "*", list));
  EXPECT_TRUE(files.Delete("savegame\\kavra001.bak"));
  EXPECT_FALSE(files.Delete("savegame\\kavra001.bak"));
  // Neither the replacements nor the refused rename left an extra entry.
  EXPECT_EQ(files.FileCount(), 1u);

  // Installed as the files in use, the game's own readers see it.
  SetPlainFiles(&files);
  ASSERT_TRUE(GetPlainFiles().ReadAll("savegame\\kavra000.sav", out));
  EXPECT_EQ(out, fixtures::TextBytes("new"));
  // The installed object is local to this test, so the global pointer to it has to be cleared
  // before it goes.
  SetPlainFiles(nullptr);
}
