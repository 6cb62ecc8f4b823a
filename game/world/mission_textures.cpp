// The mark textures come from the graphics interface; they are loaded and
// released here, apart from the 3D engine's own texture type.
#include "game/framework/app_globals.h"
#include "game/world/mission.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"

Y3D_texture* LoadMissionTexture(const char* file, const char* alpha, uint32_t flags) {
  Y3D_texture* texture = nullptr;
  if (g_ygraph && g_ygraph->LoadTexture(file, alpha, flags, &texture) < 0) texture = nullptr;
  return texture;
}

void ReleaseMissionTexture(Y3D_texture* texture) {
  if (texture) texture->Release();
}
