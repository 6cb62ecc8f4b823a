#include "platform/entry.h"

int main(int, char**) {
  static int instance_tag;
  return WinMain(&instance_tag, nullptr, "", 1);
}
