// The "gamefailed" screen, run when the mission is lost: it shows the reason
// (control 100) and ends the loop with 1277 (restart, control 1000) or 1275
// (leave, control 1002). Keys do nothing; during a free ride only leaving
// is offered.
#pragma once

#include <cstdint>

#include "game/ui/menu_screen.h"

class C_mission_failed_screen : public C_menu_screen {
public:
  explicit C_mission_failed_screen(uint32_t text) : text_id(text) {}
  const char* GetName() override { return "gamefailed"; }
  int32_t OnOpen() override;
  int32_t OnKey(int32_t, uint32_t) override { return 0; }
  int32_t OnCommand(int32_t command) override;
  int32_t WindowClosedCode() const override { return 1275; }

  uint32_t text_id;
};
