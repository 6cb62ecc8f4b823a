// Least form until the pedestrians are built.
#include "game/city/traffic_person.h"

C_traffic_person::C_traffic_person() { type = kActorTrafficPerson; }
C_traffic_person::~C_traffic_person() = default;

void C_traffic_person::Tick(int32_t) {}
