#include "platform/host_path.h"

#include <gtest/gtest.h>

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
