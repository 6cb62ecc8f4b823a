// Least form until the elevated train is built.
#include "game/rail/elevated_train.h"

C_elevated_train::C_elevated_train() { type = kActorElevatedTrain; }
C_elevated_train::~C_elevated_train() = default;

// Least form until the elevated train plans its own way: it has no plan to redo.
void ReplanElevatedTrains() {}
