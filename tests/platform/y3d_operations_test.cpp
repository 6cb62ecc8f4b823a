// The list of engine operations in docs/engine-operations.md against the
// engine, 2D and input headers: every listed operation must be declared on its
// class or a base class (or, without a class, anywhere in the headers); every
// numbered slot a class still declares must be listed; and a slot listed as
// renamed is no longer declared under its number on that class.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
// g++ 12 warns inside <regex> when built with the sanitizers; the warning is the library's own.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/build_folders.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string StripComments(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 1;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct ClassInfo {
  std::string base;
  std::set<std::string> members;
};

// Classes of the headers with the names they declare as functions.
void ScanHeader(const std::string& text, std::map<std::string, ClassInfo>& classes,
                std::set<std::string>& free) {
  static const std::regex class_re(R"(class\s+(Y\w+)\s*(?::\s*public\s+(\w+))?\s*\{)");
  static const std::regex fn_re(R"(([A-Za-z_]\w*)\s*\()");
  std::string outside = text;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), class_re);
       it != std::sregex_iterator(); ++it) {
    size_t open = static_cast<size_t>(it->position(0) + it->length(0)) - 1;
    int depth = 0;
    size_t close = open;
    for (size_t i = open; i < text.size(); ++i) {
      if (text[i] == '{') ++depth;
      if (text[i] == '}' && --depth == 0) {
        close = i;
        break;
      }
    }
    ClassInfo& info = classes[(*it)[1]];
    info.base = (*it)[2];
    std::string body = text.substr(open, close - open);
    for (auto f = std::sregex_iterator(body.begin(), body.end(), fn_re);
         f != std::sregex_iterator(); ++f)
      info.members.insert((*f)[1]);
    std::fill(outside.begin() + static_cast<std::ptrdiff_t>(it->position(0)),
              outside.begin() + static_cast<std::ptrdiff_t>(close), ' ');
  }
  for (auto f = std::sregex_iterator(outside.begin(), outside.end(), fn_re);
       f != std::sregex_iterator(); ++f)
    free.insert((*f)[1]);
}

bool Declares(const std::map<std::string, ClassInfo>& classes, std::string cls,
              const std::string& name) {
  for (int guard = 0; guard < 16 && !cls.empty(); ++guard) {
    auto it = classes.find(cls);
    if (it == classes.end()) return false;
    if (it->second.members.count(name)) return true;
    cls = it->second.base;
  }
  return false;
}

bool IsSlotName(const std::string& name) {
  static const std::regex slot_re(R"(Op\d+)");
  return std::regex_match(name, slot_re);
}

}  // namespace

TEST(Y3DOperations, ListAndHeadersAgree) {
  const fs::path root = SourceFolder();
  std::map<std::string, ClassInfo> classes;
  std::set<std::string> free;
  for (const auto& e : fs::directory_iterator(root / "platform")) {
    const std::string name = e.path().filename().string();
    const bool engine =
        name.rfind("y3d", 0) == 0 || name.rfind("ygraph", 0) == 0 || name.rfind("yjoy", 0) == 0;
    if (engine && e.path().extension() == ".h")
      ScanHeader(StripComments(ReadAll(e.path())), classes, free);
  }
  ASSERT_TRUE(classes.count("Y3D_frame"));
  ASSERT_TRUE(classes.count("YGraph"));

  // "- `Class::Name` (slot `OpNN`...)" or "(also slot `OpNN`)": our name and
  // the slot number it stands for.
  const std::string doc = ReadAll(root / "docs" / "engine-operations.md");
  static const std::regex entry_re(
      R"(^- `([A-Za-z0-9_]+)(?:::([A-Za-z0-9_]+))?`(?: \((?:also )?slot `(Op\d+)`)?)",
      std::regex::multiline);
  size_t listed = 0;
  std::set<std::string> listed_names;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), entry_re);
       it != std::sregex_iterator(); ++it) {
    ++listed;
    const std::string first = (*it)[1], second = (*it)[2], slot = (*it)[3];
    if (second.empty()) {
      EXPECT_TRUE(free.count(first)) << first << " is listed but not declared";
      continue;
    }
    listed_names.insert(first + "::" + second);
    EXPECT_TRUE(classes.count(first)) << "class " << first << " is listed but not declared";
    EXPECT_TRUE(Declares(classes, first, second))
        << first << "::" << second << " is listed but not declared";
    if (!slot.empty() && classes.count(first)) {
      EXPECT_FALSE(classes.at(first).members.count(slot))
          << first << "::" << slot << " is listed as " << second << " but still declared";
    }
  }
  // The list holds every operation the game calls (about 175) and the helpers.
  EXPECT_GE(listed, 175u);

  // A slot still called by its number is one whose meaning depends on the frame
  // kind; each class that declares one says here what it means there.
  for (const auto& [cls, info] : classes) {
    for (const std::string& member : info.members) {
      if (IsSlotName(member)) {
        EXPECT_TRUE(listed_names.count(cls + "::" + member))
            << cls << "::" << member << " is declared but not listed";
      }
    }
  }
}
