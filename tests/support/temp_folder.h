// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class TempFolder {
public:
  explicit TempFolder(std::string_view tag = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }
  // Writes a file below the folder (creating its folders); returns its path.
  std::filesystem::path Write(const std::string& relative, std::string_view content) const;
  // The file's content, empty when it cannot be read.
  std::string Read(const std::string& relative) const;

private:
  std::filesystem::path path_;
};
