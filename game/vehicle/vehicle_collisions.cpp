// The body's contacts with the world during a sub-step; least form until
// the collision tree's tests are built: the body touches nothing.
#include "game/vehicle/vehicle.h"

bool C_vehicle::CollideParts(std::vector<S_vehicle_coll_node>&, S_vector&, S_vector&, float&,
                             S_vector&, S_vehicle_body_test&, int32_t) {
  return false;
}
