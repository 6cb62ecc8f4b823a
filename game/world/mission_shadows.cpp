// Least form until actor shadows are built: no template is loaded.
#include "game/world/mission.h"

void C_mission::LoadShadowTemplate(const char*) {}
void C_mission::ApplyShadowTemplate(S_shadow_record&) {}
