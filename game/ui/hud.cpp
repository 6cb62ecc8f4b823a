// Least forms of the HUD's drawing until it is built: nothing draws.
#include "game/ui/hud.h"

void C_hud::Draw() {}
void C_hud::DrawMapScreen(int32_t) {}
