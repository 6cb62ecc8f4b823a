/*
 * Scans the name once and refuses it at the first forbidden character or ".." element.
 */
#include "game/framework/safe_name.h"

bool IsSafeDataName(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  size_t element_start = 0;
  // The extra step at name.size() closes the last element, so "a\.." is refused while "a..b"
  // passes.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (name.substr(element_start, i - element_start) == "..") return false;
      element_start = i + 1;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == ':' || c == '*' || c == '?') return false;
  }
  return true;
}
