// A temporary program folder for the duration of a test: the plain files and
// the program folder both point into it, and are restored afterwards.
#pragma once

#include <string>

#include "platform/plain_files.h"
#include "platform/program_folder.h"
#include "tests/support/temp_folder.h"

class TempProgramFolder {
public:
  explicit TempProgramFolder(std::string_view tag = "program")
      : folder_(tag), files_(folder_.Str()) {
    SetProgramFolder(folder_.Str());
    SetPlainFiles(&files_);
  }
  ~TempProgramFolder() {
    SetPlainFiles(nullptr);
    SetProgramFolder("");
  }
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  const TempFolder& Folder() const { return folder_; }
  PlainFiles& Files() { return files_; }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(folder_.Path() / relative);
  }

private:
  TempFolder folder_;
  PlainFiles files_;
};
