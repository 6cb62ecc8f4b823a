/*
 * Checks how actors are made and told apart: by factory number, by script name and by the helpers
 * that cast a C_actor to its class. The number and name tests go through C_game::CreateActor and
 * compare the type each actor reports. The kind test runs every actor through KindsOf, which uses
 * Note to hold each helper against dynamic_cast and joins the accepted names into one string.
 * Actors from the factory belong to the caller, who ends them with Release or a unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_person.h"
#include "game/framework/actor.h"
#include "game/human/player.h"
#include "game/objects/car_part.h"
#include "game/objects/detector.h"
#include "game/objects/door.h"
#include "game/objects/dropped_item.h"
#include "game/objects/glass.h"
#include "game/objects/pumper.h"
#include "game/vehicle/truck.h"
#include "game/world/game.h"

namespace {

// The table runs through every number from 0 to 39, gaps included, then two far outside it. A
// factory number is not always the type: 36 gives type 4 with subtype 3, a truck that reports
// itself as a car.
TEST(ActorFactory, EveryTypeNumberMakesItsClassOrNothing) {
  struct Case {
    uint32_t number;
    int32_t type;  // 0: the factory makes nothing
    int32_t subtype;
  } cases[] = {
      {0, 0, 0},   {1, 1, 1},   {2, 2, 2},   {3, 0, 0},   {4, 4, 1},    {5, 5, 1},
      {6, 6, 1},   {7, 0, 0},   {8, 8, 1},   {9, 9, 1},   {10, 10, 1},  {11, 0, 0},
      {12, 12, 1}, {13, 0, 0},  {14, 0, 0},  {15, 0, 0},  {16, 0, 0},   {17, 0, 0},
      {18, 18, 1}, {19, 0, 0},  {20, 20, 1}, {21, 21, 1}, {22, 22, 1},  {23, 23, 1},
      {24, 24, 1}, {25, 25, 1}, {26, 0, 0},  {27, 27, 2}, {28, 28, 1},  {29, 29, 1},
      {30, 30, 1}, {31, 31, 1}, {32, 32, 1}, {33, 33, 1}, {34, 34, 1},  {35, 35, 1},
      {36, 4, 3},  {37, 0, 0},  {38, 38, 1}, {39, 0, 0},  {1000, 0, 0}, {0xFFFFFFFF, 0, 0},
  };
  C_game game;
  for (const Case& c : cases) {
    // Read anew for each row, so the check depends only on this actor and not on what else is
    // alive.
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
    // Release returns the references left, so 0 means the last one is gone. After this the pointer
    // may only be looked up, not followed.
    EXPECT_EQ(actor->Release(), 0);
    EXPECT_FALSE(IsLiveActor(actor));
    EXPECT_EQ(g_actor_count, count_before);
  }
  // Type 4 is shared with the plain car of row 4, so the class is confirmed through the helper as
  // well.
  std::unique_ptr<C_actor> truck(game.CreateActor(36));
  EXPECT_NE(AsTruck(truck.get()), nullptr);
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
  // The match covers the whole name: a trailing space, a shortened name or an underscore in place
  // of the space all give -1, as do empty and null. The fallback text is there because streaming a
  // null char pointer is undefined.
  for (const Case& c : cases)
    EXPECT_EQ(FindActorTypeByName(c.name), c.type) << (c.name ? c.name : "null");
  // The sixteen named kinds, in table order; each name made by the factory
  // gives an actor of its own type.
  std::vector<std::string> names;
  C_game game;
  for (const S_actor_kind& kind : ActorKinds()) {
    // Kinds without a script name are skipped, as scripts cannot ask for them.
    if (!kind.script_name) continue;
    names.push_back(kind.script_name);
    // For the named kinds the type doubles as the factory number, which does not hold for every
    // row (36 makes type 4).
    std::unique_ptr<C_actor> actor(game.CreateActor(static_cast<uint32_t>(kind.type)));
    ASSERT_NE(actor, nullptr) << kind.script_name;
    EXPECT_EQ(actor->GetType(), kind.type);
  }
  // Stops the test here on a wrong count, since front() and back() on an empty list are undefined.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names.front(), "Player");
  EXPECT_EQ(names.back(), "Race camera");
}

// The kind helpers that accept the actor, by name, each checked against the
// actor's real class.
template <class T>
void Note(std::string& out, const char* name, C_actor* actor, T* (*as)(C_actor*),
          const T* (*as_const)(const C_actor*)) {
  // dynamic_cast on the next line is the reference answer, null included, so a helper that accepts
  // too much fails just like one that accepts too little. The const overload must agree, and null
  // must give null.
  T* got = as(actor);
  EXPECT_EQ(got, dynamic_cast<T*>(actor)) << name;
  EXPECT_EQ(as_const(actor), got) << name;
  EXPECT_EQ(as(nullptr), nullptr) << name;
  if (got) out += out.empty() ? name : std::string(" ") + name;
}

// The order of the calls fixes the order of the names, and the expected strings rely on it: a
// truck passes AsCar before AsTruck and gives "Car Truck". A new helper needs its own line here to
// be covered.
std::string KindsOf(C_actor* actor) {
  std::string out;
  // The helper's name is given twice because it is overloaded; the parameter types of Note pick
  // the plain and the const version.
  Note<C_human>(out, "Human", actor, AsHuman, AsHuman);
  Note<C_player>(out, "Player", actor, AsPlayer, AsPlayer);
  Note<C_enemy>(out, "Enemy", actor, AsEnemy, AsEnemy);
  Note<C_car>(out, "Car", actor, AsCar, AsCar);
  Note<C_truck>(out, "Truck", actor, AsTruck, AsTruck);
  Note<C_detector>(out, "Detector", actor, AsDetector, AsDetector);
  Note<C_door>(out, "Door", actor, AsDoor, AsDoor);
  Note<C_pumper>(out, "Pumper", actor, AsPumper, AsPumper);
  Note<C_traffic_car>(out, "TrafficCar", actor, AsTrafficCar, AsTrafficCar);
  Note<C_traffic_person>(out, "TrafficPerson", actor, AsTrafficPerson, AsTrafficPerson);
  Note<C_rigid_body>(out, "RigidBody", actor, AsRigidBody, AsRigidBody);
  Note<C_dropped_item>(out, "DroppedItem", actor, AsDroppedItem, AsDroppedItem);
  return out;
}

// Every helper accepts exactly the actors of its class: a bare C_human (type
// 3, made by no factory row) is a human like the player and the enemy.
TEST(ActorKinds, EachHelperAcceptsTheActorsOfItsClass) {
  C_game game;
  struct Case {
    // An empty string means that no helper accepts the actor. Row 12 expects "TrafficCar" alone,
    // so a traffic car must not pass as a C_car.
    uint32_t number;
    const char* kinds;
  } made[] = {
      {1, ""},
      {2, "Human Player"},
      {4, "Car"},
      {5, "Detector"},
      {6, "Door"},
      {8, ""},
      {12, "TrafficCar"},
      {18, "TrafficPerson"},
      {25, "Pumper"},
      {27, "Human Enemy"},
      {32, "RigidBody"},
      {35, "RigidBody"},
      {36, "Car Truck"},
  };
  for (const Case& c : made) {
    std::unique_ptr<C_actor> actor(game.CreateActor(c.number));
    ASSERT_NE(actor, nullptr) << c.number;
    EXPECT_EQ(KindsOf(actor.get()), c.kinds) << c.number;
  }
  // These four are built directly as locals and end with the scope, so they must not be released
  // or handed to a unique_ptr. KindsOf only looks at them.
  C_human human;
  C_car_part part;
  C_glass glass;
  C_dropped_item item;
  EXPECT_EQ(human.GetType(), kActorHuman);
  EXPECT_EQ(KindsOf(&human), "Human");
  EXPECT_EQ(KindsOf(&part), "RigidBody");
  EXPECT_EQ(KindsOf(&glass), "RigidBody");
  EXPECT_EQ(KindsOf(&item), "RigidBody DroppedItem");
}

}  // namespace
