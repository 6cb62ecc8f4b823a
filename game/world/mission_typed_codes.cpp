// Typed codes and small mission services; the matcher is a least form until
// it is built.
#include "game/human/player.h"
#include "game/world/game.h"
#include "game/world/mission.h"

void C_mission::RefreshPlayers() {
  if (!running || !game) return;
  for (C_actor* actor : game->GetActors())
    if (C_player* p = AsPlayer(actor)) p->ApplySteeringOption();
}

bool C_mission::MatchTypedCode(char) { return false; }
