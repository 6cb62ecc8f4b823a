#include "platform/host_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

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
      {"Missions\\Dir12\\File1234.bin", "Missions/Dir12/File1234.bin"},
      {"longelement\\.\\anotherlongone//", "longelement/anotherlongone"},
      {"longelement\\..\\anotherlongone", nullptr},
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

// A name's key, as a plain reading of the rules: elements between
// separators, empty and "." ones dropped, ".." refused, folded to lower case.
namespace {
std::optional<std::string> PlainKey(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
    return std::nullopt;
  std::string out, element;
  auto flush = [&] {
    if (element == "..") return false;
    if (!element.empty() && element != ".") out += (out.empty() ? "" : "/") + element;
    element.clear();
    return true;
  };
  for (char c : name) {
    if (c == '\0') return std::nullopt;
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else {
      element += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
  }
  if (!flush() || out.empty()) return std::nullopt;
  return out;
}
}  // namespace

TEST(HostPath, KeysOfNamesAreTheirNormalisedLowerCaseForm) {
  // Names of every length over an alphabet of separators, dots, both cases,
  // the letters' neighbours, a zero and bytes past ASCII.
  const char alphabet[] = {'a',
                           'B',
                           'Z',
                           'z',
                           '@',
                           '[',
                           '`',
                           '{',
                           '.',
                           '.',
                           '\\',
                           '/',
                           '\0',
                           static_cast<char>(0xC3),
                           static_cast<char>(0xDA),
                           '7'};
  uint32_t state = 7;
  std::string key;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    std::string name(static_cast<size_t>((state >> 16) % 41), ' ');
    for (char& c : name) {
      state = state * 1103515245u + 12345u;
      c = alphabet[(state >> 16) % sizeof alphabet];
    }
    const std::optional<std::string> want = PlainKey(name);
    const bool ok = host_path::KeyInto(name, key);
    ASSERT_EQ(ok, want.has_value()) << i;
    if (ok) ASSERT_EQ(key, *want) << i;
    const std::optional<std::string> normalised = host_path::Normalise(name);
    ASSERT_EQ(normalised.has_value(), ok) << i;
    if (ok) ASSERT_EQ(host_path::Key(*normalised), key) << i;
  }
}
