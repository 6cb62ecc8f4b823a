// The profile's garage in the missions: the kept cars placed on the parking
// places of a mission's garage zone at its start, the cars standing in the
// zone taken in at its end (with the screens that make the player give up
// cars and say what came and went), and the script's garage manager.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/ui/hud.h"
#include "game/ui/menu_screen.h"
#include "game/ui/screens/garage_screens.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

constexpr uint32_t kGarageMarkColour = 0xffc0c0c0u;
constexpr uint32_t kGarageIdMarkBits = 0xff00ffffu;  // bits 16..23 masked off
constexpr int32_t kGarageParkingPlaces = 25;
constexpr uint32_t kGarageSettleMs = 40;
constexpr int32_t kGarageRowLimit = 16;
constexpr char kGarageUntouchable[] = "nesahat";

struct S_garage_zone {
  bool exists = false;
  S_vector lo{0, 0, 0}, hi{0, 0, 0};
  // The height is ignored; bounds count as inside.
  bool Contains(const S_vector& p) const {
    return p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z;
  }
};

Y3D_scene* GarageScene() { return g_game ? g_game->GetScene() : nullptr; }
C_mission* GarageMission() { return g_game ? g_game->GetMission() : nullptr; }

// A zone corner by its short name, else by its long one.
Y3D_frame* GarageZoneFrame(const char* corner) {
  Y3D_scene* scene = GarageScene();
  if (!scene) return nullptr;
  char name[48];
  std::snprintf(name, sizeof name, "oblast_garaze_%s", corner);
  if (Y3D_frame* f = scene->FindFrame(name, Y3DMASK_ANY)) return f;
  std::snprintf(name, sizeof name, "watercity.oblast_garaze_%s", corner);
  return scene->FindFrame(name, Y3DMASK_ANY);
}

S_garage_zone GarageZone() {
  S_garage_zone zone;
  Y3D_frame* a = GarageZoneFrame("a");
  Y3D_frame* b = GarageZoneFrame("b");
  if (!a || !b) return zone;
  const S_vector pa = a->GetWorldPos(), pb = b->GetWorldPos();
  zone.exists = true;
  zone.lo = S_vector(std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::min(pa.z, pb.z));
  zone.hi = S_vector(std::max(pa.x, pb.x), std::max(pa.y, pb.y), std::max(pa.z, pb.z));
  return zone;
}

bool GarageHasActor(const std::vector<C_actor*>& list, const C_actor* actor) {
  return actor && std::find(list.begin(), list.end(), actor) != list.end();
}

bool GarageIsCandidate(const std::vector<S_garage_candidate>& list, const C_actor* car) {
  for (const S_garage_candidate& c : list)
    if (c.car == car) return true;
  return false;
}

// The model frame's file name ("models\sedan00.y3d" gives "sedan00").
bool GarageNameHas(const C_actor* car, const char* part) {
  const Y3D_frame* frame = car ? car->GetFrame() : nullptr;
  return frame && std::strstr(frame->GetName(), part) != nullptr;
}

// Switched on, or without a model frame.
bool GarageFrameOn(const C_actor* car) {
  const Y3D_frame* frame = car->GetFrame();
  return !frame || frame->IsOn();
}

// The car actors of the mission's two tick lists.
std::vector<C_car*> GarageMissionCars() {
  std::vector<C_car*> cars;
  C_mission* mission = GarageMission();
  if (!mission) return cars;
  for (const std::vector<C_actor*>* list : {&mission->active_actors, &mission->idle_actors})
    for (C_actor* a : *list)
      if (C_car* car = AsCar(a); car && std::find(cars.begin(), cars.end(), car) == cars.end())
        cars.push_back(car);
  return cars;
}

uint32_t GarageRowOf(const C_actor* car) { return g_game_tables.CarIdOfActor(car) & 0xffffu; }

// A new car of the id on a model frame of its own (named as its entry's car
// before the car binds it), started in the mission.
C_car* GarageMakeCar(uint32_t car_id, const char* file, const char* name) {
  Y3D_frame* frame =
      g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) return nullptr;
  if (g_model_cache.Load(frame, file, 0, nullptr, nullptr) < 0)
    dbgPrintf("C_profile::SpawnGarageCars: model \"%s\" did not load", file);
  frame->SetName(name);
  C_car* car = AsCar(g_game->CreateActor(kActorCar));
  if (!car || !car->SetFrame(frame)) {
    if (car) car->Release();
    frame->Release();
    return nullptr;
  }
  LinkFrameToActor(frame, car);
  // The scene holds the frame from here (linked below).
  if (Y3D_scene* scene = GarageScene()) frame->LinkTo(scene->GetPrimarySector());
  frame->Release();
  g_game->AddActor(car, 1);
  if (C_mission* mission = GarageMission()) mission->AddActor(car);  // its GameInit
  // GameInit applied level 0 (and loaded and registered the sounds with it);
  // the id's level goes on top, and only when it is another one: applying a
  // level again reloads and re-registers every sound for nothing.
  const auto level = static_cast<int32_t>(car_id >> 24);
  if (level != car->GetLevel()) car->SetLevel(level);
  return car;
}

// Takes everybody out of the car at its frame.
void GarageEmptySeats(C_car* car) {
  for (int32_t seat = 0; seat < car->GetSeatCount(); ++seat)
    if (C_human* human = car->GetSeatOccupant(seat)) human->LeaveCarAt(car->GetFrame());
}

bool GarageSeatTaken(C_car* car) {
  for (int32_t seat = 0; seat < car->GetSeatCount(); ++seat)
    if (car->GetSeatOccupant(seat)) return true;
  return false;
}

}  // namespace

void C_profile::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  if (last_stolen_car_ == actor) last_stolen_car_ = nullptr;
  if (protected_car_ == actor) protected_car_ = nullptr;
  for (S_garage_slot& g : garage_)
    if (g.actor == actor) g.actor = nullptr;
}

void C_profile::SpawnGarageCars() {
  show_garage_request_ = 0;
  add_last_stolen_request_ = 0;
  Y3D_scene* scene = GarageScene();
  if (!scene || !g_game || !GarageZoneFrame("a")) return;
  int32_t parking = 0;
  int32_t placed = 0;
  for (int32_t i = 0; i < kGarageSlots; ++i) {
    S_garage_slot& slot = garage_[i];
    if (slot.car_id == 0) continue;
    Y3D_frame* place = nullptr;
    while (!place && parking < kGarageParkingPlaces) {
      char name[16];
      std::snprintf(name, sizeof name, "park%02d", static_cast<int>(parking++));
      place = scene->FindFrame(name, Y3DMASK_ANY);
    }
    if (!place) break;
    if (slot.actor) continue;  // still in the world: keeps its car and its place

    char file[64];
    if (!g_game_tables.GetCarModelFile(slot.car_id, file, sizeof file, false)) continue;
    char name[16];
    std::snprintf(name, sizeof name, "g_car_%d", static_cast<int>(i));
    C_car* car = AsCar(g_game->TakeStoredActor(file, kActorCar));
    const bool reused = car != nullptr;
    if (!car) car = GarageMakeCar(slot.car_id, file, name);
    if (!car) continue;
    Y3D_frame* frame = car->GetFrame();
    car->GetVehicle().SyncToFrame(0);
    frame->LinkTo(scene->GetPrimarySector());
    const S_vector ahead = place->GetWorldDir();
    frame->UpdateHRBoundVol();
    SetFramePos(frame, place->GetWorldPos() + ahead * frame->hr_sphere.radius);
    frame->SetDir(ahead, 0.0f);
    frame->SetName(name);
    frame->Update();
    // The simulation takes the new placement (a new car's GameInit read its
    // frame before it was placed).
    car->GetVehicle().AfterPlacement();
    if (reused) {
      frame->Release();  // the registry's reference: the scene holds it now
      car->SetSpeed(0.0f, 0);
      g_game->AddActor(car, 1);
      if (C_mission* mission = GarageMission()) mission->AddActorNoActivate(car);
    }
    car->GetVehicle().Settle(kGarageSettleMs);
    slot.actor = car;
    g_hud.AddMapMark(car, static_cast<int32_t>(kGarageMarkColour));
    ++placed;
  }
  if (placed)
    dbgPrintf("C_profile::SpawnGarageCars: %d garage car%s placed", placed, placed == 1 ? "" : "s");
}

void C_profile::StoreGarageCars(const std::vector<C_actor*>& keep) {
  const S_garage_zone zone = GarageZone();
  C_mission* mission = GarageMission();
  const bool screens = mission && mission->script_ended;

  // 2. The candidates: the garage's own, the zone's cars, the last stolen car.
  std::vector<S_garage_candidate> candidates;
  for (int32_t i = 0; i < kGarageSlots; ++i) {
    const S_garage_slot& g = garage_[i];
    const uint32_t id = g.car_id & kGarageIdMarkBits;
    if (C_car* car = AsCar(g.actor)) {
      if (GarageHasActor(keep, car) || car->IsUsable(1)) candidates.push_back({id, car, i});
    } else if (g.car_id != 0 && !g.actor) {
      candidates.push_back({id, nullptr, i});
    }
  }
  for (C_car* car : GarageMissionCars()) {
    if (!zone.Contains(car->GetFrame() ? car->GetFrame()->GetWorldPos() : S_vector()) ||
        !GarageFrameOn(car) || GarageNameHas(car, kGarageUntouchable) || !car->IsUsable(1) ||
        GarageIsCandidate(candidates, car))
      continue;
    const uint32_t row = GarageRowOf(car);
    if (row == 57 || row == 58 || row == 61) continue;
    candidates.push_back({g_game_tables.CarIdOfActor(car), car, -1});
  }
  if (show_garage_request_ || add_last_stolen_request_) {
    C_car* stolen = AsCar(last_stolen_car_);
    if (stolen && stolen->mode != kModeHeld && stolen->IsUsable(1) &&
        !GarageIsCandidate(candidates, stolen)) {
      const uint32_t row = GarageRowOf(stolen);
      if (row != 43 && row != 57 && row != 58 && row != 61)
        candidates.push_back({g_game_tables.CarIdOfActor(stolen), stolen, -1});
    }
  }

  // 3. Too many: the player gives up cars, one a screen.
  std::vector<int32_t> given_up;
  if (screens) {
    const int32_t limit = show_garage_request_ ? kGarageRowLimit - 1 : kGarageRowLimit;
    g_game_tables.LoadCarInfo();
    while (static_cast<int32_t>(candidates.size() - given_up.size()) > limit) {
      const size_t before = given_up.size();
      RunMenu(new C_garage_end_screen(candidates, given_up, keep), true);
      if (given_up.size() == before) break;  // the loop ended without a choice
    }
    g_game_tables.FreeCarInfo();
  }

  // 4. Given-up cars leave the garage; the keep list's never do.
  for (int32_t i : given_up) {
    S_garage_candidate& c = candidates[static_cast<size_t>(i)];
    if (GarageHasActor(keep, c.car)) continue;
    if (c.entry >= 0) garage_[c.entry].car_id = 0;
    c = S_garage_candidate{};
    c.entry = -2;  // blank
  }
  std::erase_if(candidates, [](const S_garage_candidate& c) { return c.entry == -2; });

  // 5. The garage's cars leave the world, parked for the next mission.
  for (S_garage_slot& g : garage_) {
    C_car* car = AsCar(g.actor);
    if (!car || GarageHasActor(keep, car)) continue;
    GarageEmptySeats(car);
    if (mission) mission->RemoveActor(car);
    g_hud.RemoveMapMark(car);
    if (mission) mission->ForgetActor(car, false);
    if (g_game && !g_game->IsOnlyInMainList(car)) {
      car->SetMode(kModeHeld);
      g_game->RemoveActor(car);
      // The registry keeps the frame out of the scene, which goes with the
      // mission, until the next garage takes the car back.
      Y3D_frame* frame = car->GetFrame();
      if (frame) {
        frame->AddRef();
        frame->LinkTo(nullptr);
      }
      if (!g_game->StoreActor(car, 1)) {
        car->GameDone();
        car->Release();
        if (frame) frame->Release();
      }
    }
    g.actor = nullptr;
  }

  // 6. New cars take the free entries in order.
  std::vector<int32_t> free_entries;
  for (int32_t i = 0; i < kGarageSlots; ++i) free_entries.push_back(i);
  for (const S_garage_candidate& c : candidates)
    if (c.entry >= 0) std::erase(free_entries, c.entry);
  size_t next = 0;
  for (const S_garage_candidate& c : candidates) {
    if (c.entry != -1 || next >= free_entries.size()) continue;
    S_garage_slot& g = garage_[free_entries[next++]];
    g.car_id = c.car_id & kGarageIdMarkBits;
    g.actor = GarageHasActor(keep, c.car) ? c.car : nullptr;
    UnlockCar(g.car_id);
  }

  // 7. What came and went.
  if (screens && show_garage_request_) {
    std::vector<uint32_t> came, went;
    for (int32_t i = 0; i < kGarageSlots; ++i) {
      if (garage_[i].car_id == garage_second_ids_[i]) continue;
      if (garage_[i].car_id) came.push_back(garage_[i].car_id);
      if (garage_second_ids_[i]) went.push_back(garage_second_ids_[i]);
    }
    for (size_t k = came.size(); k-- > 0;) {
      auto at = std::find(went.begin(), went.end(), came[k]);
      if (at == went.end()) continue;
      went.erase(at);
      came.erase(came.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (!came.empty() || !went.empty()) {
      g_game_tables.LoadCarInfo();
      RunMenu(new C_garage_summary_screen(came, went), true);
      g_game_tables.FreeCarInfo();
    }
    for (int32_t i = 0; i < kGarageSlots; ++i) garage_second_ids_[i] = garage_[i].car_id;
  }

  int32_t entries = 0;
  for (const S_garage_slot& g : garage_) entries += g.car_id != 0;
  dbgPrintf("C_profile::StoreGarageCars: %d car%s in the garage", static_cast<int>(entries),
            entries == 1 ? "" : "s");

  // 8. The waiting text again, over whatever the screens left.
  ShowMissionWaitingText();

  show_garage_request_ = 0;
  add_last_stolen_request_ = 0;
  last_stolen_car_ = nullptr;
}

void C_profile::RunGarageManager() {
  const S_garage_zone zone = GarageZone();
  std::vector<S_garage_candidate> candidates;
  for (int32_t i = 0; i < kGarageSlots; ++i) {
    const S_garage_slot& g = garage_[i];
    if (g.actor) {
      if (GarageFrameOn(g.actor)) candidates.push_back({g.car_id, g.actor, i});
    } else if (g.car_id != 0) {
      candidates.push_back({g.car_id, nullptr, i});
    }
  }
  const bool whole_world = !GarageZoneFrame("a");
  for (C_car* car : GarageMissionCars()) {
    if (car->IsDead() || !GarageFrameOn(car)) continue;
    const S_vector at = car->GetFrame() ? car->GetFrame()->GetWorldPos() : S_vector();
    if (!whole_world && !zone.Contains(at)) continue;
    if (GarageNameHas(car, kGarageUntouchable) || GarageIsCandidate(candidates, car)) continue;
    candidates.push_back({0, car, -1});
  }

  std::vector<int32_t> marked;
  int32_t focus_id = 0;
  g_game_tables.LoadCarInfo();
  int32_t result;
  do {
    result =
        RunMenu(new C_garage_manager_screen(candidates, marked, focus_id, protected_car_), true);
  } while (result == kGarageRunAgain);
  g_game_tables.FreeCarInfo();

  if (marked.empty()) return;
  g_hud.FadeScreen(false, 300, 0xffffffffu);
  for (int32_t i : marked) {
    const S_garage_candidate& c = candidates[static_cast<size_t>(i)];
    if (c.car) {
      ScrapGarageCar(c.car);
    } else if (c.entry >= 0) {
      garage_[c.entry] = S_garage_slot{};  // a kept car not in the world
    }
  }
}

void C_profile::ScrapGarageCar(C_actor* actor) {
  C_car* car = AsCar(actor);
  if (!car || GarageSeatTaken(car)) return;
  const int32_t slot = GarageSlotOf(car);
  C_mission* mission = GarageMission();
  car->Reset(0);
  car->SetMode(kModeHeld);
  if (Y3D_frame* frame = car->GetFrame()) frame->SetOn(false);
  if (mission) mission->ForgetActor(car, false);
  if (slot < 0) return;  // not a garage car: stays in the world like that
  if (mission) mission->RemoveActor(car);
  g_hud.RemoveMapMark(car);
  car->GameDone();
  if (g_game) g_game->RemoveActor(car);
  car->Release();
  garage_[slot] = S_garage_slot{};
}
