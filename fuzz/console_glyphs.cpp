// The text console's glyph table (fnt_matrix.bin) held in memory: the font is
// loaded and a console showing every character value is drawn, upright and
// right-aligned.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/presentation/text_console.h"
#include "platform/texture_writer.h"

// Takes the same bytes down two paths: mounted as the glyph file for the font loader, and parsed
// directly into an array so that the writer can be checked. The check compares two outputs of the
// writer, not output with input, so an input that the writer would lay out differently is no
// failure. Drawing then uses the loaded font. Both consoles are locals registered by address, so
// they must be unregistered before the function returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitScreen();
  static const std::vector<uint32_t> white(4, 0xFFFFFFFFu);
  static const std::vector<uint8_t> bitmap = WriteBmp24(2, 2, white);
  fuzz::MountFiles({{kConsoleGlyphFile, std::vector<uint8_t>(data, data + size)},
                    {kConsoleFontTexture, bitmap}});
  LoadConsoleFont();
  S_console_glyph glyphs[256];
  ParseConsoleGlyphs(data, size, glyphs);
  S_console_glyph again[256];
  const std::vector<uint8_t> written = WriteConsoleGlyphs(glyphs);
  ParseConsoleGlyphs(written.data(), written.size(), again);
  if (WriteConsoleGlyphs(again) != written) __builtin_trap();
  C_text_console console;
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  console.AddLine(all);
  console.AddLine(all, 10, 20, 30);
  C_text_console right = console;
  right.right_aligned = 1;
  right.newest_first = 1;
  RegisterTextConsole(&console, kConsoleAlwaysDrawn);
  RegisterTextConsole(&right, kConsoleAlwaysDrawn);
  DrawTextConsoles();
  UnregisterTextConsole(&right);
  UnregisterTextConsole(&console);
  FreeConsoleFont();
  return 0;
}
