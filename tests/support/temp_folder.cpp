/*
 * Creates a uniquely named folder, reads and writes files below it in binary, and deletes the tree
 * on destruction.
 */
#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view tag) {
  static unsigned counter = 0;
  fs::path base = fs::temp_directory_path();
  for (;;) {
    path_ = base / ("kavra_" + std::string(tag) + "_" + std::to_string(::getpid()) + "_" +
                    std::to_string(++counter));
    std::error_code ec;
    // False when the folder already exists, so the loop goes on to the next number and never
    // adopts a leftover folder.
    if (fs::create_directory(path_, ec)) break;
  }
}

TempFolder::~TempFolder() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempFolder::Write(const std::string& relative, std::string_view content) const {
  fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the content is flushed before the
  // path is returned.
  std::ofstream(p, std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

std::string TempFolder::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
