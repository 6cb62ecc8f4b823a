// tools/build_progress.sh, the filter of tools/run.sh: fed ninja's lines one
// at a time through a pipe, it shows each tenth of the way before the next
// line comes, as a build that takes minutes would need.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/build_folders.h"

namespace {

class Filter {
public:
  explicit Filter(const char* tty) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      const std::string script = std::string(SourceFolder()) + "/tools/build_progress.sh";
      ::execl("/bin/bash", "bash", script.c_str(), tty, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Filter() {
    Close();
    if (from_ >= 0) ::close(from_);
  }
  void Feed(const std::string& line) {
    ASSERT_EQ(::write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // What the filter printed within a few seconds, up to and including `until`.
  std::string ReadUntil(const std::string& until) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got_.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) break;
      got_.append(buf, static_cast<size_t>(n));
    }
    const size_t at = got_.find(until);
    if (at == std::string::npos) return got_;
    std::string out = got_.substr(0, at + until.size());
    got_.erase(0, at + until.size());
    return out;
  }
  // Ends the input; the rest of what it prints.
  std::string Finish() {
    Close();
    std::string rest = ReadUntil("\x01never");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return rest;
  }

private:
  void Close() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string got_;
};

TEST(BuildProgress, EachTenthShowsBeforeTheNextLineComes) {
  Filter filter("0");
  filter.Feed("-- Configuring done\n");
  for (int step = 1; step <= 20; ++step) {
    filter.Feed("[" + std::to_string(step) + "/20] Building CXX object game/x" +
                std::to_string(step) + ".cpp.o\n");
    if (step % 2 == 0) {
      const std::string said = "  built " + std::to_string(step) + " of 20 steps\n";
      EXPECT_EQ(filter.ReadUntil(said), said) << step;
    }
  }
  filter.Feed("ninja: no work to do\n");
  EXPECT_EQ(filter.Finish(), "");
}

TEST(BuildProgress, OnATerminalOneLineCountsUp) {
  Filter filter("1");
  filter.Feed("[3/40] Building CXX object platform/ygraph.cpp.o\n");
  const std::string first = "\r\033[K  [3/40] Building CXX object platform/ygraph.cpp.o";
  EXPECT_EQ(filter.ReadUntil(first), first);
  filter.Feed("[40/40] Linking CXX executable Game\n");
  const std::string last = "\r\033[K  [40/40] Linking CXX executable Game";
  EXPECT_EQ(filter.ReadUntil(last), last);
  EXPECT_EQ(filter.Finish(), "\r\033[K");  // the line is cleared at the end
}

}  // namespace
