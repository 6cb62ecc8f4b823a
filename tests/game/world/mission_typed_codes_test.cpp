// The typed-code matcher and the film-music list.
#include <gtest/gtest.h>

#include <string>

#include "game/human/player.h"
#include "game/objects/bridge.h"
#include "game/ui/hud.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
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
  EXPECT_FALSE(Type(mission, "KVNONE"));
  // The stored text never holds the plain characters.
  Type(mission, "KV");
  EXPECT_NE(mission->typed_chars[0], 'K');
}

// "KVFLAGB" toggles its flag bit and gives the player big hands, or back.
TEST_F(MissionTest, TheBigHandsCodeReachesThePlayer) {
  auto* p = new C_player;
  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  Y3D_frame* hand = Y3DNewFrame(Y3DFRAME_JOINT);
  hand->SetName("r_hand");
  hand->LinkTo(model);
  hand->Release();
  ASSERT_TRUE(p->SetFrame(model));
  p->SetOwnsFrame(1);
  mission->player = p;
  Type(mission, "KVFLAGB");
  EXPECT_EQ(mission->flags, 0x2u);
  EXPECT_FLOAT_EQ(hand->scale.x, 2.0f);
  Type(mission, "KVFLAGB");
  EXPECT_EQ(mission->flags, 0u);
  EXPECT_FLOAT_EQ(hand->scale.x, 1.0f);
  mission->player = nullptr;
  p->Release();
}

// "KVFLAGD" toggles its flag bit and hands the new state to every bridge.
TEST_F(MissionTest, TheDeckFiguresCodeReachesEveryBridge) {
  C_bridge* bridges[2] = {new C_bridge, new C_bridge};
  for (C_bridge* b : bridges) g_game->AddActor(b, 0);
  AddSceneActor("other");
  for (uint8_t expected : {1, 0}) {
    EXPECT_TRUE(Type(mission, "KVFLAGD"));
    EXPECT_EQ(mission->flags, expected ? 0x8u : 0u);
    for (C_bridge* b : bridges) EXPECT_EQ(b->deck_figures, expected);
  }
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

// In a city mission the far camera and the wide cache ranges come and go.
TEST_F(MissionTest, FarCameraOnlyInCityMissions) {
  auto* camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
  g_game->GetScene()->SetCamera(camera);
  g_game->GetOptions().view_distance = 250.0f;
  camera->SetRange(0.1f, 250.0f);
  EXPECT_TRUE(Type(mission, "kvfar"));
  EXPECT_EQ(mission->flags & kMissionWideCacheFlag, 0u) << "no city cache";
  EXPECT_EQ(camera->range_far, 250.0f);
  g_game->city_cache.enabled = 1;
  Type(mission, "kvfar");
  EXPECT_NE(mission->flags & kMissionWideCacheFlag, 0u);
  EXPECT_EQ(camera->range_far, 600.0f);
  EXPECT_EQ(camera->range_near, 0.1f);
  Type(mission, "kvfar");
  EXPECT_EQ(mission->flags & kMissionWideCacheFlag, 0u);
  EXPECT_EQ(camera->range_far, 250.0f);
  g_game->city_cache.enabled = 0;
  g_game->GetScene()->SetCamera(nullptr);
  camera->Release();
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
