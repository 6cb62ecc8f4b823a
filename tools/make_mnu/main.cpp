// Compiles the readable form of menu definition files into .mnu files, and
// prints a .mnu file back in that form (docs/mnu-format.md).
//
//   make_mnu SOURCE.txt OUT_FOLDER    every `menu "name" { ... }` of the
//                                     source becomes OUT_FOLDER/name.mnu
//   make_mnu --text FILE.mnu          prints the file as one menu block
//
// The source is checked whole before anything is written. Exit codes: 0
// done, 1 a bad source or file, or a failed write (message on standard
// error), 2 bad command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/ui/menu/mnu_file.h"
#include "game/ui/menu/mnu_text.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMaxSourceSize = 4u << 20;

int Usage(FILE* out, int code) {
  std::fprintf(out,
               "usage: make_mnu SOURCE.txt OUT_FOLDER\n"
               "       make_mnu --text FILE.mnu\n");
  return code;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "make_mnu: %s\n", text.c_str());
  return 1;
}

bool ReadFile(const fs::path& path, uintmax_t limit, std::string& out, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = path.string() + ": no such file";
    return false;
  }
  if (fs::file_size(path, ec) > limit) {
    error = path.string() + ": too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    error = path.string() + ": cannot be read";
    return false;
  }
  out = text.str();
  return true;
}

int Compile(const fs::path& source, const fs::path& folder) {
  std::string text, error;
  if (!ReadFile(source, kMaxSourceSize, text, error)) return Fail(error);
  if (text.find('\0') != std::string::npos) return Fail(source.string() + ": holds a zero byte");
  std::vector<S_mnu_menu> menus;
  if (!CompileMnuText(text, menus, error)) return Fail(source.string() + " " + error);
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const S_mnu_menu& menu : menus) {
    const std::vector<uint8_t> bytes = SerializeMnu(menu.records);
    const fs::path out = folder / (menu.name + ".mnu");
    const fs::path temp = folder / (menu.name + ".mnu.tmp");
    {
      std::ofstream file(temp, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      if (!file) return Fail(temp.string() + ": cannot be written");
    }
    fs::rename(temp, out, ec);
    if (ec) return Fail(out.string() + ": cannot be written (" + ec.message() + ")");
  }
  std::printf("make_mnu: %zu menu%s written to %s\n", menus.size(), menus.size() == 1 ? "" : "s",
              folder.string().c_str());
  return 0;
}

int PrintText(const fs::path& file) {
  std::string bytes, error;
  if (!ReadFile(file, kMaxMnuFileSize, bytes, error)) return Fail(error);
  std::vector<S_mnu_record> records;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!ParseMnu({data, bytes.size()}, records, &error)) return Fail(file.string() + ": " + error);
  std::string name = file.stem().string();
  if (!IsMnuName(name)) name = "menu";
  std::printf("menu \"%s\" {\n%s}\n", name.c_str(), MnuRecordsToText(records).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))
    return Usage(stdout, 0);
  if (argc == 3 && std::string(argv[1]) == "--text") return PrintText(argv[2]);
  if (argc == 3 && argv[1][0] != '-') return Compile(argv[1], argv[2]);
  return Usage(stderr, 2);
}
