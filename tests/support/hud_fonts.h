// HUD fonts for tests: generated fonts put into g_hud directly or written as
// the files LoadFonts reads, language records, and a small rasteriser that
// turns YGraph's record of screen draws into a picture (written as a PPM for a
// person to look at).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/ui/hud/font_atlas.h"
#include "game/ui/hud/language_record.h"
#include "platform/ygraph.h"

namespace fixtures {

// The generated font as font n of g_hud with every character mapped to its
// own glyph; no texture (glyph quads draw untextured).
void InstallHudFont(int font, const S_font_style& style = {});

// Every character its own glyph.
S_language_record PlainLanguageRecord(char first, char second, const char* suffix = "");

// A picture in ARGB words, rows from the top.
struct S_picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t At(uint32_t x, uint32_t y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Fills the recorded triangle draws (lists and strips of screen vertices)
// into a picture of the size on a black background: colours times the
// texture's texel (textures found by name, white without one), blended by
// alpha. Lines are left out.
S_picture RasteriseDraws(const std::deque<S_ygraph_call>& calls, uint32_t width, uint32_t height,
                         const std::map<std::string, const S_picture*>& textures);
// A binary PPM (P6) of the picture's colours.
std::string PpmOf(const S_picture& picture);

}  // namespace fixtures
