// Least form until the airplane is built.
#include "game/objects/airplane.h"

C_airplane::C_airplane() { type = kActorAirplane; }
C_airplane::~C_airplane() = default;

void C_airplane::Start(int32_t node_id, float speed_ms) {
  target_node = node_id;
  speed = speed_ms;
  flight_state = 1;
}
void C_airplane::Start2() { flight_state = 2; }
