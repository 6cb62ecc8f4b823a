/*
 * Holds the English texts and turns an id into text ready to show. LoadSetupString asks whichever
 * source is in use and treats empty text as missing. SetupCodeString builds on it and adds a
 * fallback, so its callers get a string rather than a failure. FormatSetupText then fills numbers
 * into such texts without trusting their format.
 */
#include "setup/setup_strings.h"

#include <cstdio>

namespace {

// Slot 0 is an unused null, so an id indexes the table directly; the order of the entries is
// therefore their numbering.
const char* const kTable[kSetupLastString + 1] = {
    nullptr,
    " Display ",
    "Driver version: %d.%02d.%02d.%04d",
    "Resolution",
    "Fullscene antialiasing",
    "Autodetect",
    "Exit",
    "Save and exit",
    " Expert settings ",
    "Hardware Transform&Lighting",
    "Suspend when inactive",
    "     Fullscreen ",
    "Triple buffering",
    "Vertical synchronization",
    "Refresh rate",
    "Bit depth",
    "Multipass rendering",
    "Clip always",
    "W Buffer",
    " Texture quality/size ",
    "Truecolor",
    "Low detail",
    "Compressed",
    " Lightmap quality/size ",
    "     Sound ",
    "Software mixing only",
    "Disable EAX",
    "Open expert settings...",
    "Close expert settings...",
    "Default",
    "Stereo headphones",
    "Stereo speakers",
    "Quadrophonic speakers",
    "5.1 surround sound speakers",
    " OFF",
    "Setup error",
    "DirectX : Display devices could not be enumerated.",
    "Selecting truecolor textures is only recommended\n\rfor video cards with 64MB video RAM or "
    "above.\n\rContinue?",
    "Warning",
    "Discard changes ?!",
    "Setup",
};

// The copies used when the table cannot give a string that code needs; the
// speakers text differs from the table's spelling.
const char* FallbackText(int id) {
  if (id == 32) return "Quadraphonic speakers";
  // Ids outside these give null, which SetupCodeString turns into an empty string.
  if (id == 2 || (id >= 29 && id <= 39)) return kTable[id];
  return nullptr;
}

}  // namespace

const char* SetupStringText(int id) {
  if (id < kSetupFirstString || id > kSetupLastString) return nullptr;
  return kTable[id];
}

bool BuiltInSetupStrings::Load(int id, std::string& out) {
  const char* text = SetupStringText(id);
  if (!text || !*text) return false;
  out = text;
  return true;
}

// On failure out keeps its old value. Longer text is cut to 1023 characters, leaving room for the
// terminator in a 1024-character buffer.
bool LoadSetupString(SetupStringSource& source, int id, std::string& out) {
  std::string text;
  if (!source.Load(id, text) || text.empty()) return false;
  if (text.size() > kSetupStringBufferChars - 1) text.resize(kSetupStringBufferChars - 1);
  out = std::move(text);
  return true;
}

std::string SetupCodeString(SetupStringSource& source, int id) {
  std::string text;
  if (LoadSetupString(source, id, text)) return text;
  const char* fallback = FallbackText(id);
  return fallback ? fallback : "";
}

// Arguments are used up in order. "%d.%02d.%04d" with 4, 9 and 904 gives "4.09.0904"; with only
// the 4 it gives "4.%02d.%04d".
std::string FormatSetupText(const std::string& format, std::initializer_list<long long> args) {
  std::string out;
  auto arg = args.begin();
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    size_t j = i + 1;
    bool zero = false;
    if (j < format.size() && format[j] == '0') {
      zero = true;
      ++j;
    }
    int width = 0;
    // Stops once the width has three digits, so it stays at 999 or less and cannot overflow.
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 100) {
      width = width * 10 + (format[j] - '0');
      ++j;
    }
    bool conversion =
        j < format.size() && (format[j] == 'd' || format[j] == 'i' || format[j] == 'u');
    if (!conversion || arg == args.end()) {
      // Not one we format: keep the text as it stands.
      out.append(format, i, j - i);
      // Resumes at the character after the copied part, which is then handled as ordinary text; j
      // is at least i + 1, so the loop moves on.
      i = j;
      continue;
    }
    char buf[128];
    // The width goes in as an argument, so the format given to snprintf is one of two fixed
    // strings. Output longer than 127 characters is cut.
    std::snprintf(buf, sizeof buf, zero ? "%0*lld" : "%*lld", width, *arg);
    out += buf;
    ++arg;
    i = j + 1;
  }
  return out;
}
