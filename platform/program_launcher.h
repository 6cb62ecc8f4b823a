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
  // given). False when it could not be started.
  virtual bool Start(std::string_view program, const std::vector<std::string>& arguments) = 0;
};

// The real launcher. A program name is a plain file name of a sibling program
// in the program folder, matched without regard to case, a trailing ".exe"
// dropped ("setup.exe" starts <program folder>/setup). Names with a folder in
// them are refused. The program is started by absolute path with posix_spawn
// (no shell). A missing or non-executable program gives false.
//
// Detached, the program is started from a short-lived intermediate process,
// so it is never this process's child, is not waited for and leaves no zombie
// however long the caller runs. In the foreground, it is this process's child
// in its process group, and Start returns once it has ended: a program started
// from a terminal can read from it only this way.
class SpawnLauncher final : public ProgramLauncher {
public:
  enum class Mode {
    kDetect,  // the foreground when standard input is a terminal that
              // this process has in its foreground, else detached
    kDetached,
    kForeground,
  };
  explicit SpawnLauncher(Mode mode = Mode::kDetect) : mode_(mode) {}
  bool Start(std::string_view program, const std::vector<std::string>& arguments) override;

private:
  Mode mode_;
};

// True when standard input is a terminal and this process is in its
// foreground process group (a person at the terminal is talking to it).
bool InTerminalForeground();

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
