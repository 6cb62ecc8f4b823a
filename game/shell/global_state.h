// The game's process-wide state put back to what a fresh process has: one call
// that empties the world container (closing its mission and releasing what it
// owns: actors, programs, the scene, registries and caches), resets the globals
// of every subsystem (the HUD, profile, controls, recorder, tables, texts,
// switches, densities, the settings record) and leaves the engine handles none.
//
// It releases what the globals own, never what the engine handles point to:
// whoever made a driver releases it, before or after the call. Registries kept
// by objects' own constructors and destructors (the actor list and count, the
// rigid bodies, the resting car parts) empty as those objects go, and the
// mission's diagnostic trace belongs to whoever installed it; none of them is
// touched. Tests call it between cases (tests/support/global_state_fixture.h).
#pragma once

void ResetGlobalState();
