// The programs these tests start keep their single-instance lock in a runtime
// folder of this test run alone, so a game running elsewhere under the same
// user cannot make them stop early. They see no display either (setup reads
// the display when there is one): a test that wants a window gives the
// display kept in KAVRA_TEST_DISPLAY.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class RuntimeDir {
public:
  RuntimeDir() {
    char pattern[] = "/tmp/kavra-test-run-XXXXXX";
    if (const char* made = ::mkdtemp(pattern)) {
      path_ = made;
      ::setenv("XDG_RUNTIME_DIR", made, 1);
    }
    if (const char* display = std::getenv("DISPLAY"); display && !std::getenv("KAVRA_TEST_DISPLAY"))
      ::setenv("KAVRA_TEST_DISPLAY", display, 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  ~RuntimeDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

private:
  std::string path_;
};

const RuntimeDir g_runtime_dir;

}  // namespace
