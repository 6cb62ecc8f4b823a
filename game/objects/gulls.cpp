// Least form until the world objects are built.
#include "game/objects/gulls.h"

C_gulls::C_gulls() { type = kActorGulls; }
C_gulls::~C_gulls() = default;
