// The last steps of a train's start: the cars' lamps and their point lights
// at night, the driver in the locomotive, passengers seated in the cars, and
// the rail nodes beside the traffic lights of road junctions made block
// nodes, where trams wait for the light.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "game/city/traffic_person.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "game/world/game_options.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// A model by its file name: parked by an earlier mission, or loaded.
Y3D_frame* CrewModel(const char* name) {
  if (Y3D_frame* f = g_game ? g_game->TakeStoredFrame(name) : nullptr) return f;
  Y3D_frame* f = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : nullptr;
  // A failed load gives the new frame back at once, so the caller receives either a usable model
  // or null. It has to release a model it decides not to keep, as SeatPassengers does.
  if (f && g_model_cache.Load(f, name, 0, nullptr, nullptr) < 0) {
    f->Release();
    f = nullptr;
  }
  return f;
}

// The user text of the model's "back1" joint, upper-cased.
std::string Back1Text(Y3D_frame* model) {
  Y3D_frame* back = model ? model->FindChildFrame("back1", Y3DMASK_JOINT) : nullptr;
  std::string text = back ? back->GetUserText() : "";
  // The detour through unsigned char matters: toupper is undefined for negative values, which a
  // plain char holds for letters outside ASCII.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Passengers are only seen: their choices draw from the second sequence, so
// the city's own sequence does not move with how many sit in a train.
int SeatRandom(int n) { return n < 1 ? 0 : EffectRand() % n; }

// The model must not be null; a model without one of the joints is left as it is.
void HideTargets(Y3D_frame* model) {
  for (const char* marker : {"targetE", "targetN"})
    if (Y3D_frame* f = model->FindChildFrame(marker, Y3DMASK_JOINT)) f->SetOn(false);
}

}  // namespace

// The driver is set up before the passengers, so it comes ahead of them in the riders list. The
// crossing scan also runs for a pool train, but returns at once while its trail is empty.
void C_railway::SetupCrew() {
  SetupNightLights();
  SetupDriver();
  // A pool train waits hidden for most of a mission: it holds no figures of
  // the city's people meanwhile.
  if (!pooled) SeatPassengers();
  ScanCrossings();
}

void C_railway::SetupNightLights() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  const bool night = mission && mission->night_mission;
  if (!night) {
    SetupLamps();
    return;
  }
  // At the lowest detail the cars stay as they are at night.
  if (!g_game || g_game->GetOptions().detail_level1 < 1) return;
  Y3D_scene* scene = g_game->GetScene();
  // The bound is inclusive because car 0 is the locomotive and wagon i is car i + 1: two wagons
  // give k = 0, 1 and 2.
  for (size_t k = 0; k <= cars.wagon_frames.size(); ++k) {
    Y3D_frame* car = GetWagonFrame(static_cast<int32_t>(k));
    if (!car || !g_y3d_driver) continue;
    Y3D_frame* f = g_y3d_driver->CreateFrame(Y3DFRAME_LIGHT);
    if (!f) continue;
    // The box has to be brought up to date before its middle is read. The middle then serves as
    // the light's position under the car it is linked to; for a box from y = 0 to y = 3 that is
    // 1.5, or 1.0 in a tram.
    car->UpdateHRBoundVol();
    S_vector middle = (car->hr_box.min + car->hr_box.max) * 0.5f;
    if (!metro) middle.y -= 0.5f;
    auto* light = static_cast<Y3D_light*>(f);
    light->SetLightType(1);
    light->SetColor(0.839f, 0.757f, 0.588f);
    light->SetPower(3.0f);
    light->SetRange(1.0f, 10.0f);
    light->SetMode(1);
    SetFramePos(f, middle);
    f->SetOn(true);
    f->LinkTo(car);
    f->Update();
    if (scene && scene->GetPrimarySector()) scene->GetPrimarySector()->AddLight(light);
    // The reference from CreateFrame stays with this list, which has to release it when the train
    // goes.
    lights.push_back(f);
  }
  SetupLamps();
}

// Without the "ridic" dummy or the model the train simply has no driver figure, and driver stays
// out of the riders list.
void C_railway::SetupDriver() {
  Y3D_frame* seat = frame ? frame->FindChildFrame("ridic", Y3DMASK_DUMMY) : nullptr;
  if (!seat) return;
  Y3D_frame* model = CrewModel("pumpar01.Y3D");
  if (!model) return;
  driver.model = model;
  driver.state = kRiderDriver;
  // Each station arrival lowers stops_left for all riders, this one too. Starting at -1 it only
  // moves further below zero and never counts down to 0 as a passenger's does.
  driver.stops_left = -1;
  driver.car = 0;
  driver.current_anim = -1;
  driver.wanted_anim = kRiderAnimDriver;
  model->LinkTo(frame);
  SyncFrameMatrix(seat);
  S_quat q = seat->rot;
  q.Normalize();
  SetFramePos(model, seat->pos);
  SetFrameRot(model, q);
  model->Update();
  HideTargets(model);
  driver.player = std::make_unique<C_anim_player>();
  driver.player->BindFrame(model);
  driver.UpdateAnimation(1);
  // This is the address of a member, not of a heap object like the other entries, so code that
  // frees the riders must leave it out.
  riders.push_back(&driver);
}

// The result is the number of tries, not of people seated. With two wagons it is (1 or 2) x (0 to
// 4) + 3, so 3 to 11; with no wagons SeatRandom gives 0 and the range is 3 to 7.
int32_t C_railway::PassengerAttempts() const {
  return (SeatRandom(params.wagon_count) + 1) * SeatRandom(5) + 3;
}

// Seats the first passengers with models borrowed from a pedestrian source of the city. A try that
// fails is not repeated, so fewer people than attempts may sit down, and without a source nobody
// does.
void C_railway::SeatPassengers() {
  C_traffic_person* source = nullptr;
  // Each match replaces the one before, so the last source in actor order wins, not the nearest.
  // The limit of 1e12 is a squared distance, 1000 km, and hardly excludes anything.
  if (g_game)
    for (C_actor* a : g_game->GetActors())
      if (C_traffic_person* p = AsTrafficPerson(a);
          p && (p->GetPos() - pos).LengthSquared() < 1e12f)
        source = p;
  if (!source || source->params.models.empty()) return;
  // One vertical line through the locomotive finds the floor.
  float floor_y = 0.0f;
  // The line runs from 0.8 m above the locomotive's origin to 0.8 m below it, against its own
  // interior boxes. A hit at y = 10.3 with the origin at 10 gives a floor of 0.3, which is used
  // for every car; with no hit the floor stays at 0.
  if (C_collision_world* world = CollWorld(); world && frame && !floors.empty()) {
    const S_vector origin = frame->GetWorldPos();
    const S_vector from = origin + S_vector(0, 0.8f, 0), down(0, -1.6f, 0);
    S_vector hit, normal;
    if (world->TestLineList(floors[0], &from, &down, &hit, &normal, 2)) floor_y = hit.y - origin.y;
  }
  const int32_t attempts = PassengerAttempts();
  int32_t seated = 0;
  for (int32_t i = 0; i < attempts; ++i) {
    const auto& models = source->params.models;
    const std::string& name = models[static_cast<size_t>(SeatRandom(static_cast<int>(models.size())))].name;
    Y3D_frame* model = CrewModel(name.c_str());
    if (!model) continue;
    const std::string back = Back1Text(model);
    // The third character of the text decides whether the model may sit here. The length test
    // guards the index, and a model with a shorter text or none is accepted.
    if (back.size() >= 4 && (back[2] == 'B' || back[2] == 'D' || back[2] == 'E')) {
      model->Release();
      continue;
    }
    // The draw covers 0 to wagon_count, so the locomotive can get passengers too.
    const int32_t car = SeatRandom(params.wagon_count + 1);
    Y3D_frame* car_frame = GetWagonFrame(car);
    const uint32_t place = places.FindFree(car, nullptr, cars.middle_of_length);
    if (place == kNoPlace || !car_frame) {
      model->Release();
      continue;
    }
    // Reserved only after both checks have passed, so a failed try leaves no place taken, and
    // before the next round, so that FindFree does not offer it again.
    places.Reserve(place, model);
    auto* r = new C_rail_rider;
    r->model = model;
    r->car = static_cast<uint32_t>(car);
    r->place = place;
    // Three to seven stops, counted down by one at each arrival in DriveStep.
    r->stops_left = SeatRandom(5) + 3;
    r->current_anim = -1;
    r->state = kRiderSeated;
    model->LinkTo(car_frame);
    S_vector at = places.GetPosition(place);
    // The place only decides the side: x = -0.83 becomes -0.5, and x = 0 goes to +0.5. The height
    // comes from the floor test instead of the place.
    at.x = at.x < 0.0f ? -0.5f : 0.5f;
    at.y = floor_y;
    SetFramePos(model, at);
    model->SetDir(places.GetNormal(place), 0.0f);
    model->Update();
    HideTargets(model);
    r->player = std::make_unique<C_anim_player>();
    r->player->BindFrame(model);
    // A first letter B gives animation 25 or 26; other models, and those with a short text, use
    // the common sitting one.
    r->wanted_anim = back.size() >= 4 && back[0] == 'B' ? 25 + SeatRandom(2) : kRiderAnimSit;
    r->UpdateAnimation(500);
    riders.push_back(r);
    ++seated;
  }
  dbgPrintf("C_railway::SeatPassengers(%s): %d of %d attempts seated", frame ? frame->GetName() : "",
            seated, attempts);
}

// For each point leading to a qualifying road node it walks the train's whole circuit, takes the
// nearest rail node and makes it a block node if it is close and heads the same way as the road.
void C_railway::ScanCrossings() {
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  C_road_graph* roads = g_game ? g_game->GetRoadGraph() : nullptr;
  if (!graph || !roads || track.trail.empty()) return;
  S_walk_node* nodes = graph->GetNodes();
  const uint32_t count = graph->GetNodeCount();
  const int32_t start = track.trail.front();
  if (start < 0 || static_cast<uint32_t>(start) >= count) return;
  // An earlier train on the same circuit has already marked this node; scanning again would enter
  // its block nodes in the global list twice.
  if (nodes[start].flags & kRailScannedBit) return;
  auto first_link = [&](int32_t n, bool backward) {
    for (const S_walk_link& l : nodes[n].links)
      if (((l.flags & kRailBackwardLink) != 0) == backward && l.target < count) return int32_t(l.target);
    return int32_t(-1);
  };
  int32_t found = 0;
  for (size_t rn = 0; rn < roads->nodes.size(); ++rn) {
    const S_road_node& road = roads->nodes[rn];
    if (road.extra_12 == 0.0f) continue;
    const S_vector road_pos(road.x, road.y, road.z);
    for (uint16_t ref : road.first_point) {
      if (ref == kRoadNone) continue;
      // The index is in the low 15 bits, so 0x8005 means point 5. The test against kRoadNone must
      // come before the mask.
      const size_t pi = ref & 0x7fffu;
      if (pi >= roads->points.size()) continue;
      const S_road_point& rp = roads->points[pi];
      const S_vector point(rp.x, rp.y, rp.z);
      nodes[start].flags |= kRailScannedBit;
      // A track that never comes back to its start (a lasso) ends after as
      // many steps as the graph has nodes.
      int32_t nearest = start;
      float best = (nodes[start].Position() - point).Length();
      int32_t at = first_link(start, false);
      for (uint32_t steps = 0; at >= 0 && at != start && steps < count; ++steps) {
        nodes[at].flags |= kRailScannedBit;
        const float d = (nodes[at].Position() - point).Length();
        if (d < best) {
          best = d;
          nearest = at;
        }
        at = first_link(at, false);
      }
      // The node behind gives the direction of travel at the nearest node. Without one, or with
      // the track 6 m or more from the road point, the light does not concern this track.
      const int32_t prev = first_link(nearest, true);
      if (prev < 0 || best >= 6.0f) continue;
      // Compares the way from the road point to the junction with the way the rails run. Within
      // 0.5 rad, about 29 degrees, the train is approaching the junction; a track crossing it or
      // coming from the other side gives a larger angle.
      const float angle =
          (road_pos - point).AngleTo(nodes[nearest].Position() - nodes[prev].Position());
      if (angle > -0.5f && angle < 0.5f) {
        // Flag and list entry belong together: IsRedLightNode looks at the flag first and then
        // needs an entry for the same rail node.
        nodes[nearest].flags |= kRailBlockBit;
        g_rail_block_nodes.push_back({static_cast<int32_t>(rn), nearest});
        ++found;
      }
    }
  }
  if (found) dbgPrintf("C_railway::ScanCrossings: %d block nodes at road junctions", found);
}
