// Least form until the attendant is built.
#include "game/objects/pumper.h"

C_pumper::C_pumper() { type = kActorPumper; }
C_pumper::~C_pumper() = default;

bool PumperCanWork(int32_t number) {
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_actor* a = g_actor_list[i];
    if (a->type == kActorPumper && static_cast<C_pumper*>(a)->number == number)
      return !static_cast<C_pumper*>(a)->busy;
  }
  return false;
}
