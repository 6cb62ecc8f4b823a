// Starting another program of the game's own, such as the setup program when
// the settings record is missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ProgramLauncher {
public:
  virtual ~ProgramLauncher() = default;
  // Starts the program with the given arguments (argv[0] is the program name as
  // given) and does not wait for it. False when it could not be started.
  virtual bool Start(std::string_view program, const std::vector<std::string>& arguments) = 0;
};

// The real launcher. A program name is a plain file name of a sibling program
// in the program folder, matched without regard to case, a trailing ".exe"
// dropped ("setup.exe" starts <program folder>/setup). Names with a folder in
// them are refused. The program is started by absolute path with posix_spawn
// (no shell) from a short-lived intermediate process, so the started program
// is never this process's child and leaves no zombie however long the caller
// runs. A missing or non-executable program gives false.
class SpawnLauncher final : public ProgramLauncher {
public:
  bool Start(std::string_view program, const std::vector<std::string>& arguments) override;
};

// For tests: records every start and answers with a set result.
class RecordingLauncher final : public ProgramLauncher {
public:
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
  };
  bool Start(std::string_view program, const std::vector<std::string>& arguments) override {
    started_.push_back({std::string(program), arguments});
    return result_;
  }
  void SetResult(bool result) { result_ = result; }
  const std::vector<Started>& Starts() const { return started_; }

private:
  std::vector<Started> started_;
  bool result_ = true;
};

// The host path a program name maps to, whether or not it exists; empty when
// the name is refused.
std::string SiblingProgramPath(std::string_view program);

// The launcher in use (the real one unless a test installs another); nullptr
// restores the default.
ProgramLauncher& GetProgramLauncher();
void SetProgramLauncher(ProgramLauncher* launcher);
