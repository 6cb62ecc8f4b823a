// The folders' layering, read from the #include lines of the sources: the
// platform layer knows nothing of the game or setup, setup knows only the
// settings record of the game, and the game's base (game/framework) knows only
// the platform layer and itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/build_folders.h"

namespace {

namespace fs = std::filesystem;

struct S_include {
  std::string file;  // relative to the source root
  int line;
  std::string target;
};

std::vector<S_include> IncludesBelow(const std::string& folder) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<S_include> out;
  const fs::path root(SourceFolder());
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    std::smatch m;
    for (int line = 1; std::getline(in, text); ++line)
      if (std::regex_search(text, m, kInclude))
        out.push_back({fs::relative(entry.path(), root).string(), line, m[1]});
  }
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Every include of the folder that the rule refuses, as "file:line -> target".
template <class Allowed>
std::vector<std::string> Refused(const std::string& folder, Allowed allowed) {
  std::vector<std::string> out;
  for (const S_include& inc : IncludesBelow(folder))
    if (!allowed(inc.target))
      out.push_back(inc.file + ":" + std::to_string(inc.line) + " -> " + inc.target);
  return out;
}

TEST(Layering, FoldersIncludeOnlyWhatLiesBelowThem) {
  // Includes of the project's own folders start with one of these; anything
  // else is a file beside the includer or a system header.
  auto own = [](const std::string& t) {
    for (const char* f : {"game/", "platform/", "setup/", "tests/", "tools/"})
      if (StartsWith(t, f)) return true;
    return false;
  };
  EXPECT_EQ(Refused("platform",
                    [&](const std::string& t) { return !own(t) || StartsWith(t, "platform/"); }),
            std::vector<std::string>{});
  EXPECT_EQ(Refused("setup",
                    [&](const std::string& t) {
                      return !own(t) || StartsWith(t, "platform/") || StartsWith(t, "setup/") ||
                             t == "game/framework/setup_record.h";
                    }),
            std::vector<std::string>{});
  EXPECT_EQ(Refused("game/framework",
                    [&](const std::string& t) {
                      return !own(t) || StartsWith(t, "platform/") ||
                             StartsWith(t, "game/framework/");
                    }),
            std::vector<std::string>{});
}

TEST(Layering, TheRulesSeeTheIncludesTheyJudge) {
  // A reader that found nothing would pass every rule.
  bool base_sees_platform = false;
  for (const S_include& inc : IncludesBelow("game/framework"))
    base_sees_platform |= StartsWith(inc.target, "platform/");
  EXPECT_TRUE(base_sees_platform);
  bool setup_sees_record = false;
  for (const S_include& inc : IncludesBelow("setup"))
    setup_sees_record |= inc.target == "game/framework/setup_record.h";
  EXPECT_TRUE(setup_sees_record);
}

}  // namespace
