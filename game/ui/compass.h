// The compass target shown by the HUD.
#pragma once

// Stores the compass target (an actor or a frame, or null).
void SetCompassTarget(const void* target);
const void* GetCompassTarget();
