/*
 * Entry point that prints a notice to stderr and returns 0.
 */
#include <cstdio>

#include "platform/entry.h"

int WinMain(InstanceHandle, InstanceHandle, const char*, int) {
  std::fprintf(stderr, "Game: start-up is not built yet.\n");
  return 0;
}
