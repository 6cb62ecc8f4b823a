// Least form until the human subsystem is built.
#include "game/human/waypoint_tracker.h"

void S_waypoint_tracker::Bind(C_human* human) {
  owner = human;
  flags = 0;
}
