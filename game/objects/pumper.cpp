// Least form until the attendant is built.
#include "game/objects/pumper.h"

C_pumper::C_pumper() { type = kActorPumper; }
C_pumper::~C_pumper() = default;

int32_t C_pumper::CheckService(C_car*) { return service_answer; }
void C_pumper::Serve(C_car*) { ++services_started; }

bool PumperCanWork(int32_t number) {
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    const C_pumper* pumper = AsPumper(g_actor_list[i]);
    if (pumper && pumper->number == number) return !pumper->busy;
  }
  return false;
}
