// The enemy's trait values: its human's current property values.
#include "game/ai/ai_traits.h"

#include "game/human/human.h"

float C_ai_traits::Property(int index) const { return owner ? owner->live[index] : 0.0f; }
