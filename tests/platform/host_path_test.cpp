#include "platform/host_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(HostPath, NormaliseFoldsSeparatorsAndRefusesLeavingTheRoot) {
  struct Case {
    const char* name;
    const char* expect;  // nullptr: refused
  } cases[] = {
      {"tables\\carindex.def", "tables/carindex.def"},
      {"tables//sub\\\\x.bin", "tables/sub/x.bin"},
      {"./a/./b", "a/b"},
      {"a\\", "a"},
      {"", nullptr},
      {"\\abs", nullptr},
      {"/abs", nullptr},
      {"C:\\x", nullptr},
      {"c:x", nullptr},
      {"a\\..\\b", nullptr},
      {"..", nullptr},
      {"\\\\", nullptr},
  };
  for (const auto& c : cases) {
    auto n = host_path::Normalise(c.name);
    if (c.expect) {
      ASSERT_TRUE(n) << c.name;
      EXPECT_EQ(*n, c.expect) << c.name;
    } else {
      EXPECT_FALSE(n) << c.name;
    }
  }
}

TEST(HostPath, ResolvesExistingNamesWithoutCase) {
  fs::path root = fs::temp_directory_path() / ("kavra_host_path_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Tables" / "Menu");
  std::ofstream(root / "Tables" / "Menu" / "Main.MNU") << "x";
  auto r = host_path::Resolve(root.string(), "tables\\menu\\main.mnu");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (root / "Tables" / "Menu" / "Main.MNU").string());
  EXPECT_FALSE(host_path::Resolve(root.string(), "tables\\menu\\other.mnu"));
  EXPECT_FALSE(host_path::Resolve(root.string(), "tables\\..\\tables\\menu\\main.mnu"));
  auto w = host_path::ResolveForWrite(root.string(), "TABLES\\new\\f.bin");
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (root / "Tables" / "new" / "f.bin").string());
  fs::remove_all(root);
}

namespace {

// Moves a folder's modification time `seconds` from now (an hour back by
// default, as if it had not changed for that long), with the fraction of a
// second given.
void Age(const fs::path& folder, int seconds = -3600, long ns = 1) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec += seconds;
  times[0].tv_nsec = ns;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

}  // namespace

// A settled folder is listed once however many names are looked up in it; a
// file created by anyone changes the folder and is found; a folder changed
// lately is listed again on every look-up; a name resolved for writing drops
// the listing of its folder; how long a change counts as late.
TEST(HostPath, FolderListingsAreKeptUntilTheFolderChanges) {
  fs::path root = fs::temp_directory_path() / ("kavra_host_cache_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Data");
  std::ofstream(root / "Data" / "Scene.Y3D") << "x";
  Age(root / "Data");
  Age(root);
  const std::string r = root.string();
  uint64_t before = host_path::FolderListings();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  auto found = host_path::Resolve(r, "DATA\\scene.y3d");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (root / "Data" / "Scene.Y3D").string());
  EXPECT_EQ(host_path::FolderListings() - before, 2u);  // root and Data, once each

  std::ofstream(root / "Data" / "Late.txt") << "y";
  Age(root / "Data", 1);  // changed "now", however long the lines above took
  found = host_path::Resolve(r, "data\\LATE.TXT");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (root / "Data" / "Late.txt").string());
  before = host_path::FolderListings();
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  EXPECT_EQ(host_path::FolderListings() - before, 2u);  // Data is not settled

  Age(root / "Data");
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  before = host_path::FolderListings();
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  EXPECT_EQ(host_path::FolderListings() - before, 0u);
  auto w = host_path::ResolveForWrite(r, "data\\new.bin");
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (root / "Data" / "new.bin").string());
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  EXPECT_EQ(host_path::FolderListings() - before, 1u);

  // A second ago: settled where times have fractions of a second, not where
  // they are whole seconds (which may be steps of two).
  Age(root / "Data", -1, 5000);
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  before = host_path::FolderListings();
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  EXPECT_EQ(host_path::FolderListings() - before, 0u);
  Age(root / "Data", -1, 0);
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  before = host_path::FolderListings();
  EXPECT_FALSE(host_path::Resolve(r, "data\\missing.bin"));
  EXPECT_EQ(host_path::FolderListings() - before, 1u);
  fs::remove_all(root);
}
