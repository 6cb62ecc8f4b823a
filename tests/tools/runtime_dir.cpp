// The programs these tests start keep their single-instance lock in a runtime
// folder of this test run alone, so a game running elsewhere under the same
// user cannot make them stop early.
#include <stdlib.h>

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
