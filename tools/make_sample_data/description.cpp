/*
 * Loads small text files from one folder, parses them into statement trees and hands out checked
 * values, ending the process at the first failure. ReadText checks the path and the size, Parse
 * puts the syntax header in front of that text and runs the loader on it, and C_args then reads
 * one statement's values by index. The checks report through Bad or Fail, which do not return, so
 * the code after a check can rely on what it tested.
 */
#include "tools/make_sample_data/description.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace sample_data {

namespace {

// Description files are small; anything larger is a mistake.
constexpr uintmax_t kMaxDescriptionFile = 4u << 20;

}  // namespace

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run.
void Fail(const std::string& text) {
  std::fprintf(stderr, "make_sample_data: %s\n", text.c_str());
  std::exit(1);
}

// ---- reading description files ----

std::string C_description::ReadText(const std::string& relative) const {
  // Description files name each other inside the description folder only.
  const fs::path rel(relative);
  // A ".." is refused wherever it stands, so "a/../b.txt" fails although it would stay inside the
  // folder.
  if (relative.empty() || rel.is_absolute() ||
      std::any_of(rel.begin(), rel.end(), [](const fs::path& part) { return part == ".."; }))
    Fail(relative + ": not a file inside the description folder");
  const fs::path path = root_ / relative;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) Fail(relative + ": no such file");
  // On an error file_size returns the largest uintmax_t, so a size that cannot be read ends here
  // too.
  if (fs::file_size(path, ec) > kMaxDescriptionFile) Fail(relative + ": larger than 4 MiB");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) Fail(relative + ": cannot be read");
  return text.str();
}

S_source C_description::Parse(const std::string& relative) const {
  S_source source{relative, {}};
  // The header shares line 1 with the file's first line, so line numbers
  // stay those of the file.
  const std::string text = "y3d 1 description;" + ReadText(relative);
  if (text.find('\0') != std::string::npos) Fail(relative + ": holds a zero byte");
  std::string error;
  if (Y3D_FAILED(Y3DParseText(text, source.doc, &error))) Fail(relative + " " + error);
  return source;
}

std::string Where(const S_source& src, const S_y3d_node& n) {
  return src.path + " line " + std::to_string(n.line) + ": " + n.key;
}

// ---- values ----

void C_args::Bad(const std::string& why) const { Fail(Where(src_, node_) + ": " + why); }

void C_args::Expect(size_t lo, size_t hi, bool block) const {
  if (node_.args.size() < lo || node_.args.size() > hi)
    Bad(lo == hi ? "needs " + std::to_string(lo) + " values"
                 : "needs " + std::to_string(lo) + " to " + std::to_string(hi) + " values");
  if (node_.block && !block) Bad("takes no { block }");
}

const std::string& C_args::Text(size_t i) const {
  // The index is tested first, so a missing value is reported instead of read past the end;
  // messages count values from 1.
  if (i >= node_.args.size() || node_.args[i].kind != S_y3d_value::kString)
    Bad("value " + std::to_string(i + 1) + " must be a quoted text");
  return node_.args[i].text;
}

const std::string& C_args::Word(size_t i) const {
  if (i >= node_.args.size() || node_.args[i].kind != S_y3d_value::kWord)
    Bad("value " + std::to_string(i + 1) + " must be a word");
  return node_.args[i].text;
}

double C_args::Number(size_t i) const {
  if (!IsNumber(i)) Bad("value " + std::to_string(i + 1) + " must be a number");
  return node_.args[i].number;
}

float C_args::Float(size_t i) const {
  const double v = Number(i);
  // The limit lies just under the largest float, about 3.4e38, so the cast below cannot overflow.
  if (!std::isfinite(v) || std::fabs(v) > 3.0e38)
    Bad("value " + std::to_string(i + 1) + " is out of range");
  return static_cast<float>(v);
}

int64_t C_args::Whole(size_t i, int64_t lo, int64_t hi) const {
  const double v = Number(i);
  // The floor comparison refuses fractions (2.5 against 2) and also NaN, which is unequal to
  // itself; infinities fail the range test.
  if (v != std::floor(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
    Bad("value " + std::to_string(i + 1) + " must be a whole number from " + std::to_string(lo) +
        " to " + std::to_string(hi));
  return static_cast<int64_t>(v);
}

// ---- names ----

std::string GameName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string LowerName(std::string name) {
  name = GameName(std::move(name));
  // Changes ASCII letters alone, whatever the locale: "Maps\Lamp.TGA" gives "maps/lamp.tga".
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 31) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return true;
}

bool IsWordsName(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' ||
      name.find("  ") != std::string::npos)
    return false;
  // Spaces count towards the 31 characters, since each becomes one '_' before the plain test.
  std::string joined = name;
  for (char& c : joined)
    if (c == ' ') c = '_';
  return IsPlainName(joined);
}

}  // namespace sample_data
