// Common ground of the racing mode's tests on the shell's doubles: a world
// with its scene, the circuits written into the program folder's tables, and
// the race manager and replay recorder gone again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "game/racing/race_manager.h"
#include "game/racing/race_replay.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "tests/game/shell/shell_fixture.h"

class RaceShellTest : public ShellTest {
public:
  void SetUp() override {
    ShellTest::SetUp();
    StartGame();
    // A mission loaded while another runs ends that one first, as the game's
    // own load closes the mission before it.
    shell_.on_load = [](const std::string&) {
      if (C_mission* m = g_game->GetMission(); m && m->running) m->GameDone();
    };
  }
  void TearDown() override {
    g_game->race_manager.reset();
    g_race_replay.SetReplayMode(false, false);
    ShellTest::TearDown();
  }
  static C_race_manager& race() { return *g_game->race_manager; }
  // A circuit of each mission with the default opponents, named after it.
  void WriteCircuits(std::initializer_list<const char*> missions, uint32_t opponents) {
    ByteWriter circuits;
    for (const char* m : missions) {
      S_circuit c;
      c.name = m;
      c.mission = m;
      c.default_opponents = opponents;
      SerializeCircuit(c, circuits);
    }
    prog_.Write("tables/circuits.def", std::string(circuits.Data().begin(), circuits.Data().end()));
  }
};
