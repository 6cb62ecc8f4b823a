#include <cstdio>

int main() {
  std::fprintf(stderr, "setup: the settings dialog is not built yet.\n");
  return 0;
}
