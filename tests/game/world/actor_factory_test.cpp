#include <gtest/gtest.h>

#include <memory>

#include "game/framework/actor.h"
#include "game/vehicle/truck.h"
#include "game/world/game.h"

namespace {

TEST(ActorFactory, EveryTypeNumberMakesItsClassOrNothing) {
  struct Case {
    uint32_t number;
    int32_t type;  // 0: the factory makes nothing
    int32_t subtype;
  } cases[] = {
      {0, 0, 0},   {1, 1, 1},   {2, 2, 1},   {3, 0, 0},   {4, 4, 1},    {5, 5, 1},
      {6, 6, 1},   {7, 0, 0},   {8, 8, 1},   {9, 9, 1},   {10, 10, 1},  {11, 0, 0},
      {12, 12, 1}, {13, 0, 0},  {14, 0, 0},  {15, 0, 0},  {16, 0, 0},   {17, 0, 0},
      {18, 18, 1}, {19, 0, 0},  {20, 20, 1}, {21, 21, 1}, {22, 22, 1},  {23, 23, 1},
      {24, 24, 1}, {25, 25, 1}, {26, 0, 0},  {27, 27, 1}, {28, 28, 1},  {29, 29, 1},
      {30, 30, 1}, {31, 31, 1}, {32, 32, 1}, {33, 33, 1}, {34, 34, 1},  {35, 35, 1},
      {36, 4, 3},  {37, 0, 0},  {38, 38, 1}, {39, 0, 0},  {1000, 0, 0}, {0xFFFFFFFF, 0, 0},
  };
  C_game game;
  for (const Case& c : cases) {
    int32_t count_before = g_actor_count;
    C_actor* actor = game.CreateActor(c.number);
    if (c.type == 0) {
      EXPECT_EQ(actor, nullptr) << c.number;
      continue;
    }
    ASSERT_NE(actor, nullptr) << c.number;
    EXPECT_EQ(actor->GetType(), c.type) << c.number;
    EXPECT_EQ(actor->GetSubtype(), c.subtype) << c.number;
    // Listed and counted by the base constructor, reference 1, no frame,
    // registered nowhere else.
    EXPECT_EQ(g_actor_count, count_before + 1);
    EXPECT_TRUE(IsLiveActor(actor));
    EXPECT_EQ(actor->ref_count, 1);
    EXPECT_EQ(actor->GetFrame(), nullptr);
    EXPECT_TRUE(game.GetActors().empty());
    EXPECT_EQ(actor->Release(), 0);
    EXPECT_FALSE(IsLiveActor(actor));
    EXPECT_EQ(g_actor_count, count_before);
  }
  std::unique_ptr<C_actor> truck(game.CreateActor(36));
  EXPECT_NE(dynamic_cast<C_truck*>(truck.get()), nullptr);
}

TEST(ActorFactory, ScriptNamesMapToTheirTypesIgnoringCase) {
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {
      {"Player", 2},
      {"enemy", 27},
      {"CAR", 4},
      {"Detector", 5},
      {"Door", 6},
      {"Railway", 8},
      {"Box", 9},
      {"Bottle", 10},
      {"Traffic_person", 18},
      {"traffic_car", 12},
      {"Bridge", 20},
      {"Dog", 21},
      {"Airplane", 22},
      {"Turnout", 24},
      {"Pumper", 25},
      {"Race camera", 28},
      {"rACE CAMERA", 28},
      {"Race_camera", -1},
      {"Human", -1},
      {"Car ", -1},
      {"Ca", -1},
      {"", -1},
      {nullptr, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindActorTypeByName(c.name), c.type) << (c.name ? c.name : "null");
  EXPECT_STREQ(kActorTypeNames[0].name, "Player");
  EXPECT_STREQ(kActorTypeNames[15].name, "Race camera");
}

}  // namespace
