// Least form until the recorder's easing is built: no easing.
#include "game/presentation/ease.h"

float EaseInOut(float u, float, float) { return u; }
