/*
 * Plays a logo clip: the file is located as .avi or else .bik, opened in an image from g_ygraph,
 * drawn into the rectangle LogoRect works out, played and released.
 */
#include "game/shell/logo_clips.h"

#include <string>

#include "game/shell/game_startup.h"
#include "platform/debug_print.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"

namespace {
std::string ClipName(const char* name, const char* extension) {
  // A name that already ends in a dot gets no second one: "x" and "x." both give "x.avi".
  std::string file = name;
  if (file.empty() || file.back() != '.') file += '.';
  return file + extension;
}
}  // namespace

S_logo_rect LogoRect(int32_t w, int32_t h, float native_width, float native_height) {
  const float aspect = native_width > 0.0f ? native_height / native_width : 0.75f;
  // c is the height of both bars together. A 1280x720 clip on 800x600 has aspect 0.5625, so c =
  // 600 * (1 - 0.75) = 150, giving y 75 and height 450.
  const auto c = static_cast<int32_t>(static_cast<float>(h) * (1.0f - aspect * 1.3333334f));
  S_logo_rect rect{0, c / 2, w, h - c};
  // The wider case must be tested first, as such a screen is also more than twice as wide as high.
  if (w > 3 * h) {
    rect.x = w / 3;
    rect.width = w / 3;
  } else if (w > 2 * h) {
    rect.width = w / 2;
  }
  return rect;
}

bool ShowLogos(const char* name, float native_width, float native_height) {
  if (!name || !g_ygraph) return false;
  const std::string avi = ClipName(name, "avi"), bik = ClipName(name, "bik");
  std::string path;
  bool avi_first = LocateDataFile(avi.c_str(), path);
  if (!avi_first && !LocateDataFile(bik.c_str(), path)) {
    dbgPrintf("ShowLogos(%s): no clip %s or %s", name, avi.c_str(), bik.c_str());
    return false;
  }
  YGraph_image* image = g_ygraph->CreateImage();
  if (!image) return false;
  if (image->Open(path.c_str(), 0) < 0) {
    // Only an .avi that was found but did not open gets a second try as .bik; otherwise path
    // already names the .bik.
    if (!avi_first || !LocateDataFile(bik.c_str(), path) || image->Open(path.c_str(), 0) < 0) {
      dbgError("ShowLogos(%s): %s cannot be played", name, path.c_str());
      image->Release();
      return false;
    }
  }
  const S_logo_rect r = LogoRect(g_ygraph->GetScreenWidth(), g_ygraph->GetScreenHeight(),
                                 native_width, native_height);
  image->Draw(S_image_rect{r.x, r.y, r.width, r.height});
  image->Play();
  image->PlayToEnd();
  dbgPrintf("ShowLogos(%s): %s, %u ms", name, path.c_str(),
            static_cast<unsigned>(image->GetLengthMs()));
  image->Release();
  return true;
}
