// C_bridge: the bridge and steamboat set piece (actor type 20, "Bridge").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_bridge : public C_actor {
public:
  C_bridge();
  ~C_bridge() override;

  void Shutdown(int32_t flag1, int32_t flag2);
  // The two story figures on the steamboats' decks, shown or taken away.
  void ShowDeckFigures(bool on);

  uint8_t deck_figures = 0;  // 1 while the figures are asked for
};
