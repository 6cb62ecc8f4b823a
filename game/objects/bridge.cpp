// Least form until the bridge is built.
#include "game/objects/bridge.h"

C_bridge::C_bridge() { type = kActorBridge; }
C_bridge::~C_bridge() = default;

void C_bridge::Shutdown(int32_t, int32_t) {}

// Kept for the boats; nothing is shown until they sail.
void C_bridge::ShowDeckFigures(bool on) { deck_figures = on ? 1 : 0; }
