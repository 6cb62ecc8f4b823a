// Scrape marks that cars leave on what they rub against.
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/y3d_visual.h"

void C_mission::StopCarContactEffects(const C_actor* car) {
  if (!car) return;
  for (S_contact_slot& slot : contact_slots) {
    if (!slot.visual || slot.car != car) continue;
    slot.visual->LinkTo(nullptr, 0);
    slot.visual->SetOn(false);
  }
}
