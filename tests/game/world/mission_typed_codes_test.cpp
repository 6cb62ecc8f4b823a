// The typed-code matcher and the film-music list.
#include <gtest/gtest.h>

#include <string>

#include "game/human/player.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/world/mission_fixture.h"

namespace mission_test {
namespace {

// Feeds the characters; the answer of the last one.
bool Type(C_mission* m, const std::string& text) {
  bool last = false;
  for (char c : text) last = m->MatchTypedCode(c);
  return last;
}

TEST_F(MissionTest, TypedCodesMatchOnlyFromTheStartOfTheRun) {
  EXPECT_FALSE(Type(mission, "k"));  // one character: not yet true
  EXPECT_TRUE(Type(mission, "v"));
  EXPECT_TRUE(Type(mission, "flag"));
  EXPECT_TRUE(Type(mission, "c"));  // the whole code ran
  EXPECT_EQ(mission->flags, 0x4u);
  EXPECT_EQ(mission->typed_chars[0], 0);
  // A character that starts no code empties the buffer at once.
  EXPECT_FALSE(Type(mission, "x"));
  EXPECT_EQ(mission->typed_chars[0], 0);
  // Inside a longer run the code is not found: "KVK" starts no code.
  EXPECT_FALSE(Type(mission, "kvkvflagc"));
  EXPECT_EQ(mission->flags, 0x4u);
  // A code without an action gives false.
  EXPECT_FALSE(Type(mission, "KVFAR"));
  // The stored text never holds the plain characters.
  Type(mission, "KV");
  EXPECT_NE(mission->typed_chars[0], 'K');
}

TEST_F(MissionTest, HealthRefillRunsOncePerMissionRun) {
  C_player* player = new C_player;
  g_game->AddActor(player, 0);
  ASSERT_TRUE(StartMission(false));
  mission->player = player;
  player->live[1] = 5.0f;
  EXPECT_TRUE(Type(mission, "kvmed"));
  EXPECT_FLOAT_EQ(player->live[1], player->params[1]);
  EXPECT_EQ(g_hud.status.health, 100);
  player->live[1] = 5.0f;
  Type(mission, "kvmed");
  EXPECT_FLOAT_EQ(player->live[1], 5.0f);
  ASSERT_TRUE(mission->GameDone());
}

TEST_F(MissionTest, FilmMusicListKeepsEachIdOnce) {
  EXPECT_EQ(mission->AddFilmMusic(7), 0);
  EXPECT_EQ(mission->AddFilmMusic(9), 1);
  EXPECT_EQ(mission->AddFilmMusic(7), 0);
  EXPECT_EQ(mission->GetFilmMusic(1), 9);
  EXPECT_EQ(mission->GetFilmMusic(2), -1);  // the list's length
  EXPECT_EQ(mission->GetFilmMusic(-1), -1);
  mission->StopFilmMusic();
  EXPECT_TRUE(mission->film_music.empty());
}

}  // namespace
}  // namespace mission_test
