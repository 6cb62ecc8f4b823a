// The registries of parked, held and keyed objects.
#include <gtest/gtest.h>

#include "game/ai/enemy.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "tests/support/world_fixture.h"

namespace {

// OnModel leaves the test holding one reference to an actor whose GameInit has run. The frame is
// set before GameInit, and the model has its file name by then, because the registry looks parked
// entries up by that name.
class RegistryTest : public fixtures::WorldTest {
protected:
  // An actor of the class on a model frame loaded from the file name.
  template <class T>
  T* OnModel(const char* frame_name, const char* file) {
    auto* model = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, frame_name));
    model->SetFileName(file);
    T* actor = new T;
    actor->SetFrame(model);
    actor->GameInit();
    return actor;
  }
  // Parked actors are released by ClearRegistries; the rest by the test.
  void Done(C_actor* a) {
    // GameDone comes first, since Release may destroy the actor.
    a->GameDone();
    a->Release();
  }
};

TEST_F(RegistryTest, StoreActorRefusesWhatCannotBeParked) {
  C_car* car = OnModel<C_car>("car1", "Models\\taxi.y3d");
  C_player* player = OnModel<C_player>("hero", "Models\\hero.y3d");
  C_car* players_car = OnModel<C_car>("car2", "Models\\taxi.y3d");
  // Ties car2 to the player, so the table can show that his vehicle is refused as he is.
  player->car.vehicle = players_car;
  mission->player = player;
  C_actor* no_frame = new C_actor;
  C_actor* dummy = new C_actor;
  dummy->SetFrame(AddFrame(Y3DFRAME_DUMMY, "crate"));
  dummy->GameInit();
  // The rows run in order against one registry: the last row is refused only because the row
  // before it has already parked the same car.
  struct Case {
    C_actor* actor;
    bool ok;
  } cases[] = {{nullptr, false},     {no_frame, false}, {dummy, false}, {player, false},
               {players_car, false}, {car, true},       {car, false}};
  for (const Case& c : cases) EXPECT_EQ(g_game->StoreActor(c.actor, 0), c.ok);
  ASSERT_EQ(g_game->GetParked().size(), 1u);
  // The folder is dropped from the key: "Models\\taxi.y3d" is kept as "taxi.y3d".
  EXPECT_EQ(g_game->GetParked()[0].model_name, "taxi.y3d");
  EXPECT_EQ(car->last_reset_flags, 2);
  // Cleared before the player is released, so that the mission keeps no pointer to him.
  mission->player = nullptr;
  // The parked car is left out because the registry now owns the test's reference. no_frame never
  // had a GameInit, so it gets only a Release.
  for (C_actor* a : {static_cast<C_actor*>(player), static_cast<C_actor*>(players_car), dummy})
    Done(a);
  no_frame->Release();
}

TEST_F(RegistryTest, StoringACarResetsItAndEmptiesItsSeats) {
  C_car* car = OnModel<C_car>("car1", "taxi.y3d");
  car->seating.seats.resize(2);
  // Both humans live on the stack and end with this body, while the parked car lives on in the
  // registry; a seat left filled would point at a dead object.
  C_human driver_man, passenger;
  car->seating.seats[0].occupant = &driver_man;
  car->seating.seats[1].occupant = &passenger;
  // Without this move the position check at the end would pass even if storing reset nothing.
  SetFramePos(car->GetFrame(), S_vector(50, 0, 50));  // moved in play
  ASSERT_TRUE(g_game->StoreActor(car, 1));
  EXPECT_EQ(car->GetSeatOccupant(0), nullptr);
  EXPECT_EQ(car->GetSeatOccupant(1), nullptr);
  EXPECT_EQ(car->GetFrame()->GetPos(), car->init_pos);  // back at its initial pose
}

TEST_F(RegistryTest, TakeStoredActorReturnsTheLastParkedOfThatModelAndType) {
  C_car* first = OnModel<C_car>("c1", "Models\\Taxi.y3d");
  C_car* second = OnModel<C_car>("c2", "Models\\taxi.y3d");
  C_car* other = OnModel<C_car>("c3", "Models\\bus.y3d");
  C_enemy* thug = OnModel<C_enemy>("e1", "Models\\thug.y3d");
  for (C_actor* a : {static_cast<C_actor*>(first), static_cast<C_actor*>(second),
                     static_cast<C_actor*>(other), static_cast<C_actor*>(thug)})
    ASSERT_TRUE(g_game->StoreActor(a, 0));
  // These values are set after parking, so the checks below can only pass through what
  // TakeStoredActor does itself. The fuel setting is an amount, not a percentage: 30 with a tank
  // of 60 gives 30, where a percentage would give 18.
  second->SetMode(kModeHeld);
  second->setup.fuel_setting = 30.0f;
  second->vehicle.drive.tank_size = 60.0f;
  thug->state.main_state = 5;

  // Model name and type must both match, and case is ignored in the name. A failed lookup removes
  // nothing, as the later calls still find their actors.
  EXPECT_EQ(g_game->TakeStoredActor("TAXI.Y3D", kActorEnemy), nullptr);  // wrong type
  EXPECT_EQ(g_game->TakeStoredActor("van.y3d", kActorCar), nullptr);
  EXPECT_EQ(g_game->TakeStoredActor("TAXI.Y3D", kActorCar), second);
  EXPECT_EQ(second->GetMode(), kModeActive);  // unlocked
  EXPECT_EQ(second->vehicle.drive.fuel, 30.0f);
  EXPECT_EQ(g_game->TakeStoredActor("taxi.y3d", kActorCar), first);
  EXPECT_EQ(g_game->TakeStoredActor("taxi.y3d", kActorCar), nullptr);
  EXPECT_EQ(g_game->TakeStoredActor("thug.y3d", kActorEnemy), thug);
  EXPECT_EQ(thug->state.main_state, 0u);  // state reset
  EXPECT_TRUE(thug->IsAlive());
  // Four were parked and three taken. The bus stays for the registry to release, so it is missing
  // from the loop below.
  EXPECT_EQ(g_game->GetParked().size(), 1u);
  for (C_actor* a :
       {static_cast<C_actor*>(first), static_cast<C_actor*>(second), static_cast<C_actor*>(thug)})
    Done(a);
}

TEST_F(RegistryTest, ParkedFramesAreKeptOnceAndTakenBackByModelName) {
  auto* a = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "ped1"));
  a->SetFileName("Models\\Ped.y3d");
  auto* b = static_cast<Y3D_model*>(AddFrame(Y3DFRAME_MODEL, "ped2"));
  b->SetFileName("ped.y3d");
  C_car* car = OnModel<C_car>("c1", "ped.y3d");  // an actor entry of the same name
  a->AddRef();
  b->AddRef();  // the registry releases what it still holds at the end
  // Storing returns the entry's index. The second call finds the frame already listed and gives
  // back 0 again instead of adding an entry.
  EXPECT_EQ(g_game->StoreFrame(a), 0);
  EXPECT_EQ(g_game->StoreFrame(a), 0);
  ASSERT_TRUE(g_game->StoreActor(car, 0));
  // Frames and actors share one list: a is at 0, the car at 1, so b lands at 2.
  EXPECT_EQ(g_game->StoreFrame(b), 2);
  EXPECT_EQ(g_game->GetParked().size(), 3u);
  // The search runs from the end, so b comes before a, although a was stored first.
  EXPECT_EQ(g_game->TakeStoredFrame("PED.Y3D"), b);
  EXPECT_EQ(g_game->TakeStoredFrame("ped.y3d"), a);
  EXPECT_EQ(g_game->TakeStoredFrame("ped.y3d"), nullptr);  // only the actor entry is left
  EXPECT_EQ(g_game->GetParked().size(), 1u);
  // Taking a frame hands its reference back, so these calls balance the AddRef calls above.
  a->Release();
  b->Release();
}

TEST_F(RegistryTest, KeyedFramesKeepTheFirstFrameOfAKeyPair) {
  Y3D_frame* f1 = AddFrame(Y3DFRAME_DUMMY, "k1");
  Y3D_frame* f2 = AddFrame(Y3DFRAME_DUMMY, "k2");
  Y3D_frame* f3 = AddFrame(Y3DFRAME_DUMMY, "k3");
  // One extra reference per frame for the registry to own; the frames outlive its release and can
  // still be read afterwards.
  for (Y3D_frame* f : {f1, f2, f3}) f->AddRef();
  S_keyed_frame* e = g_game->StoreKeyedFrame(1, 2, f1);
  ASSERT_NE(e, nullptr);
  // The existing entry is returned, so f2 is not stored and its extra reference stays with the
  // test, which releases it below.
  EXPECT_EQ(g_game->StoreKeyedFrame(1, 2, f2)->frame, f1);  // not replaced
  // The order within a pair counts: (2, 1) is a new entry beside (1, 2).
  g_game->StoreKeyedFrame(2, 1, f3);
  EXPECT_EQ(g_game->GetKeyed().size(), 2u);
  EXPECT_EQ(g_game->TakeKeyedFrame(1, 3), nullptr);
  EXPECT_EQ(g_game->TakeKeyedFrame(1, 2), f1);
  EXPECT_EQ(g_game->TakeKeyedFrame(1, 2), nullptr);
  f1->Release();
  f2->Release();
  // f3 is the one frame still keyed, so clearing must drop exactly one reference from it.
  int32_t refs = f3->ref_count;
  g_game->ClearRegistries();
  EXPECT_EQ(f3->ref_count, refs - 1);
  EXPECT_TRUE(g_game->GetKeyed().empty());
}

TEST_F(RegistryTest, HeldActorsComeBackThroughUnholdOrEndThroughRelease) {
  C_car* car = OnModel<C_car>("c1", "taxi.y3d");
  car->seating.seats.resize(1);
  C_human rider;
  car->seating.seats[0].occupant = &rider;
  C_player* player = OnModel<C_player>("hero", "hero.y3d");
  mission->player = player;
  // Set by hand so that the kModeActive check after UnholdActor shows a real change.
  car->SetMode(kModeHeld);

  // The mission's player cannot be held, and neither can an actor that is held already.
  EXPECT_FALSE(g_game->HoldActor(player));
  EXPECT_TRUE(g_game->HoldActor(car));
  EXPECT_FALSE(g_game->HoldActor(car));
  EXPECT_EQ(car->GetSeatOccupant(0), nullptr);
  EXPECT_EQ(car->last_reset_flags, 2);
  EXPECT_TRUE(g_game->UnholdActor(car));
  EXPECT_EQ(car->GetMode(), kModeActive);
  EXPECT_FALSE(g_game->UnholdActor(car));

  // An actor that was let go can be held again, which sets up the second way out.
  EXPECT_TRUE(g_game->HoldActor(car));
  EXPECT_TRUE(g_game->ReleaseHeldActor(car));  // runs its GameDone
  EXPECT_EQ(car->GetFrame()->GetUserData(), nullptr);
  EXPECT_FALSE(g_game->ReleaseHeldActor(car));
  mission->player = nullptr;
  // ReleaseHeldActor has already run GameDone, so calling Done here would run it twice; only the
  // test's own reference is left to drop.
  car->Release();
  Done(player);
}

}  // namespace
