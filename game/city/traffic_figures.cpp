// The people in the traffic's cars: the seated driver and passenger figures
// with their poses and the steering wheel, the HUD map mark of each car, the
// roadside stop where the driver gets out and walks off, and the pedestrian
// who gets into a stopped car and drives it on.
#include <algorithm>
#include <cstring>
#include <string>

#include "game/ai/car_driver.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_later.h"
#include "game/framework/car_index.h"
#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

namespace {

constexpr char kFallbackFigure[] = "czena06.y3d";
constexpr uint32_t kGangFigureClass = 0x20;
// The map mark colours (alpha, red, green, blue).
constexpr uint32_t kPoliceMark = 0xFF009FFFu;
constexpr uint32_t kGangMark = 0xFFFF9F00u;
constexpr uint32_t kTrafficMark = 0xFFB0E0B0u;
constexpr int32_t kWheelStage = 2;
constexpr float kSeatLoad = 10.0f;
constexpr float kMinStopDistance = 25.0f;
// Figure distances of the detail levels, squared: level 1, level 2, others.
constexpr float kFigureDistanceSq[3] = {10000.0f, 19600.0f, 3600.0f};
constexpr char kGetOutFallback[] = "AutoSmVys FL.y3d";
constexpr float kGetOutAhead = 1.2f;
constexpr float kGetOutSide = 1.7f;
constexpr uint32_t kLoggedStops = 4;

C_mission* FigureMission() { return g_game ? g_game->GetMission() : nullptr; }

void DetachWheel(Y3D_frame* figure) {
  if (C_mission* m = FigureMission(); m && figure)
    m->DetachSteeringWheel(static_cast<Y3D_model*>(figure));
}

void AttachWheel(Y3D_frame* figure, C_car* car) {
  if (C_mission* m = FigureMission();
      m && figure && car && figure->GetType() == Y3DFRAME_MODEL)
    m->AttachSteeringWheel(static_cast<Y3D_model*>(figure), car, kWheelStage, false);
}

// Takes a figure off the wheel and out of the car, and drops the slot's
// reference.
void DropFigure(Y3D_frame*& figure) {
  if (!figure) return;
  DetachWheel(figure);
  figure->LinkTo(nullptr, 0);
  figure->Release();
  figure = nullptr;
}

// The file of an animation of the table, or null.
const char* AnimFile(int32_t id) {
  const int32_t row = id > 0 ? FindAnimRow(static_cast<uint32_t>(id)) : -1;
  return row >= 0 && g_anim_table ? g_anim_table[row].file : nullptr;
}

// A figure's model file: a player-index record whose class meets the mask,
// drawn at random, else the fallback figure.
std::string PickFigure(uint32_t mask) {
  std::vector<uint32_t> rows;
  if (mask == 0 || g_game_tables.CollectPlayerIndex(mask, rows) == 0) return kFallbackFigure;
  std::string name = g_game_tables.GetPlayerModel(rows[static_cast<size_t>(GameRand()) % rows.size()]);
  if (name.empty()) return kFallbackFigure;
  if (name.find('.') == std::string::npos) name += ".y3d";
  return name;
}

// Loads a figure, seats it in the car's seat and poses it; null when the
// model does not load.
Y3D_frame* LoadFigure(C_car& car, Y3D_frame* car_frame, const std::string& file, const char* name,
                      int32_t seat, Y3D_anim_set* pose) {
  Y3D_frame* figure = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!figure) return nullptr;
  if (g_model_cache.Load(figure, file.c_str(), 0, nullptr, nullptr) < 0) {
    figure->Release();
    return nullptr;
  }
  figure->SetName(name);
  ResetVisualsA(figure);
  ResetVisualsB(figure);
  figure->SetOn(true);
  figure->LinkTo(car_frame, 0);
  if (static_cast<size_t>(seat) < car.seating.seats.size())
    SetFramePos(figure, car.seating.seats[static_cast<size_t>(seat)].point);
  figure->SetDir(S_vector(0, 0, 1), 0.0f);
  figure->Update();
  if (pose) {
    Y3D_model* model = static_cast<Y3D_model*>(figure);
    model->SetAnimation(pose, 0, 1.0f, 0);
    model->Tick(100);
    model->StopAnimation(0);
  }
  return figure;
}

// Plays a door animation on the figure; its length in ms (0 when it did not
// start).
int32_t PlayDoorAnim(S_traffic_slot& s, Y3D_frame* figure, const char* file) {
  s.door_anim.BindFrame(figure);
  S_play_params p;
  p.file = file;
  p.once = 1;
  p.fade_rate = 4.0f;
  p.use_motion = 1;
  p.load_motion = 1;
  if (!file || !s.door_anim.Play(p)) return 0;
  int32_t time = 0, length = 0;
  s.door_anim.GetTime(&time, &length);
  return std::max(length - time, 0);
}

}  // namespace

// ---- seated figures and the map mark (mission start) ----

void C_traffic_car::SeatFigures(S_traffic_slot& slot, const S_traffic_car_kind& kind,
                                Y3D_anim_set* const seated[2]) {
  C_car& car = *slot.car;
  const bool two = car.GetSeatCount() > 1;
  std::string files[2];
  // A parked car taken from the store may have served another kind.
  car.police_model = slot.police || IsPoliceModel(car.GetModelName()) ? 1 : 0;
  car.traffic.gang_crew = slot.gang;
  if (slot.police) {
    files[0] = "pol01.y3d";
    files[1] = "pol11.y3d";
  } else {
    uint32_t mask = g_game_tables.GetCarParam(kind.name);
    if (slot.gang) mask = kGangFigureClass;
    files[0] = PickFigure(mask);
    if (two) files[1] = PickFigure(mask);
  }
  slot.driver_model = LoadFigure(car, slot.car_frame, files[0],
                                 slot.police ? "trf_car_driver1" : "trf_car_driver", 0, seated[0]);
  if (two) {
    slot.passenger_model =
        LoadFigure(car, slot.car_frame, files[1], "trf_car_driver2", 1, seated[1]);
    slot.second_figure = slot.passenger_model;
  }
  uint32_t colour = kTrafficMark;
  if (slot.police)
    colour = kPoliceMark;
  else if (slot.gang)
    colour = kGangMark;
  g_hud.AddMapMark(&car, static_cast<int32_t>(colour));
}

void C_traffic_car::ReleaseFigures(S_traffic_slot& slot) {
  if (slot.passenger_model == slot.second_figure) slot.passenger_model = nullptr;
  DropFigure(slot.passenger_model);
  DropFigure(slot.second_figure);
  DropFigure(slot.driver_model);
  DropFigure(slot.door_figure);
  slot.door_anim.BindFrame(nullptr);
  if (slot.car) g_hud.RemoveMapMark(slot.car);
}

void C_traffic_car::ShowFigures(S_traffic_slot& s, bool stopped) {
  Y3D_frame* figure = s.passenger_model ? s.passenger_model : s.driver_model;
  if (!figure || !s.car_frame) return;
  const int32_t level = g_traffic_detail == 1 ? 0 : g_traffic_detail == 2 ? 1 : 2;
  const bool near =
      (s.car_frame->GetWorldPos() - camera_pos).LengthSquared() < kFigureDistanceSq[level];
  const bool on = near && !stopped;
  if (figure->IsOn() != on) figure->SetOn(on);
}

// ---- roadside stops ----

bool C_traffic_car::StartRoadsideStop(S_traffic_slot& s) {
  C_car_driver& d = *s.driver;
  S_traffic_route& r = s.route;
  if (!s.Ordinary() || s.door_anim_getting_in || s.no_roadside_stop) return false;
  if ((d.lane_options & kLaneChangePark) || (d.state_flags & kDriverLaneChange)) return false;
  const size_t c = d.current_index;
  std::vector<S_driver_waypoint>& w = d.waypoints;
  if (c == 0 || c >= w.size() || r.lanes.size() != w.size()) return false;
  S_driver_waypoint& cur = w[c];
  if (cur.lane != w[c - 1].lane) return false;
  if (!IsRoadPoint(cur.point_word) || !IsRoadPoint(w[c - 1].point_word) || !cur.road_link)
    return false;
  const S_traffic_waypoint& lanes = r.lanes[c];
  if (cur.lane + 1 >= lanes.lane_count) return false;
  if (LaneType(*cur.road_link, lanes.lane_map[cur.lane + 1]) != kLaneKerb) return false;
  const float dist = (s.car_frame->GetWorldPos() - cur.Point()).Length();
  if (!(dist > kMinStopDistance)) return false;
  d.lane_change_distance =
      std::max(static_cast<float>(GameRand() % 40 + 20) * dist * 0.01f, kMinStopDistance);
  ++cur.lane;
  d.lane_options |= kLaneChangePark;
  roadside_stop_timer = 0;
  if (++counts.roadside_stops <= kLoggedStops)
    dbgPrintf("C_traffic_car::Tick: a %s pulls over to the kerb %.0f m ahead",
              params.kinds[static_cast<size_t>(s.kind)].name, dist);
  return true;
}

void C_traffic_car::GiveUpRoadsideStop(S_traffic_slot& s) {
  C_car_driver& d = *s.driver;
  const size_t c = d.current_index;
  if (c < d.waypoints.size() && d.waypoints[c].lane > 0) --d.waypoints[c].lane;
  d.lane_options &= ~kLaneChangePark;
}

void C_traffic_car::DriverGetsOut(S_traffic_slot& s) {
  Y3D_frame* driver = s.driver_model;
  Y3D_frame* copy = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!copy) return;
  if (copy->Duplicate(driver) != Y3D_OK) {
    copy->Release();
    return;
  }
  // The copy stands where the seated driver sits, then leaves the car's
  // frame for the scene, keeping its place in the world.
  copy->SetName(driver->GetName());
  copy->pos = driver->pos;
  copy->rot = driver->rot;
  copy->LinkTo(driver->GetParent(), 0);
  copy->Update();
  ResetVisualsA(copy);
  ResetVisualsB(copy);
  driver->SetOn(false);
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene) {
    copy->LinkTo(scene->GetPrimarySector(), 1);
    copy->Update();
  }
  copy->SetOn(true);
  s.door_figure = copy;
  C_car& car = *s.car;
  const char* file = AnimFile(C_human::DoorAnimId(car, 0, true));
  s.door_anim_left = PlayDoorAnim(s, copy, file ? file : kGetOutFallback);
  s.door_anim_getting_in = 0;
  car.vehicle.SetDoorOpen(0, 1.0f, false);
  s.door_anim_running = 1;
  car.SetDoorDisabled(0, true);
  car.vehicle.ChangeUseCount(true);
}

bool C_traffic_car::StepDoorAnim(S_traffic_slot& s, uint32_t dt) {
  C_car& car = *s.car;
  s.door_anim.Update(static_cast<int32_t>(dt));
  s.door_anim_left -= static_cast<int32_t>(dt);
  if (s.door_anim_left > 0) {
    // The open door keeps other cars off the figure's way.
    S_vector start;
    const int32_t id = C_human::DoorAnimId(car, 0, !s.door_anim_getting_in);
    if (car.GetSeatMotion(0, static_cast<uint32_t>(id), &start, nullptr))
      car.contact.obstacle_point = start;
    return true;
  }
  s.door_anim_running = 0;
  car.vehicle.SetDoorOpen(0, 0.0f, false);
  if (!s.door_anim_getting_in) {
    // The driver walks off as a pedestrian: first to one side of the car,
    // then to the other.
    const S_vector pos = s.car_frame->GetWorldPos();
    const S_vector forward = car.vehicle.motion.axis_forward;
    S_vector side(forward.z, 0.0f, -forward.x);
    side.Normalize();
    const float reach = kGetOutAhead + car.vehicle.GetAxlePoint(false).z;
    const S_vector p = pos + forward * reach;
    Y3D_frame* figure = s.door_figure;
    s.door_figure = nullptr;
    s.door_anim.BindFrame(nullptr);
    if (figure) {
      SpawnPedestrianFromCar(figure, p - side * kGetOutSide, p + side * kGetOutSide);
      figure->Release();  // the scene's link (and the pedestrian) hold it now
    }
    car.SetSeatOccupant(nullptr, 0, 0.0f);
    DetachWheel(s.driver_model);
    car.MarkTime();
    g_traffic_stopped_cars.push_back(&s);
    ++counts.figures_out;
    if (counts.figures_out <= kLoggedStops)
      dbgPrintf("C_traffic_car::Tick: the driver of a %s got out at the kerb and walks off",
                params.kinds[static_cast<size_t>(s.kind)].name);
  } else {
    if (s.passenger_model) {
      s.passenger_model->LinkTo(s.car_frame, 0);
      if (!car.seating.seats.empty()) SetFramePos(s.passenger_model, car.seating.seats[0].point);
      s.passenger_model->SetDir(S_vector(0, 0, 1), 0.0f);
      s.passenger_model->Update();
    }
    s.door_anim.BindFrame(nullptr);
    AttachWheel(s.passenger_model, &car);
    car.vehicle.SetEngineOn(true, false);
    ++counts.figures_in;
  }
  car.SetDoorDisabled(0, false);
  car.vehicle.ChangeUseCount(false);
  return true;
}

// ---- a pedestrian gets in ----

bool BoardTrafficCar(Y3D_frame* figure, C_car* car) {
  if (!figure || !car) return false;
  S_traffic_slot* slot = nullptr;
  for (size_t i = g_traffic_slots.size(); i-- > 0 && !slot;)
    if (g_traffic_slots[i]->car == car) slot = g_traffic_slots[i];
  if (!slot || !slot->driver) return false;
  auto stopped = std::find(g_traffic_stopped_cars.begin(), g_traffic_stopped_cars.end(), slot);
  auto taken = std::find(g_traffic_taken_cars.begin(), g_traffic_taken_cars.end(), car);
  if (stopped != g_traffic_stopped_cars.end())
    g_traffic_stopped_cars.erase(stopped);
  else if (taken != g_traffic_taken_cars.end())
    g_traffic_taken_cars.erase(taken);
  else
    return false;
  S_traffic_slot& s = *slot;
  s.door_anim_getting_in = 1;
  s.driverless = 0;
  if (s.passenger_model == s.second_figure) s.second_figure = nullptr;
  DropFigure(s.passenger_model);
  figure->AddRef();
  s.passenger_model = figure;
  car->SetSeatOccupant(nullptr, 0, 0.0f);
  car->vehicle.SetSeatWeight(0, kSeatLoad);
  // The stop is over: the car goes back from the kerb into its lane.
  C_car_driver& d = *s.driver;
  d.lane_options &= ~kLaneChangePark;
  d.secondary_flags &= ~kDriverParked;
  for (size_t i : {static_cast<size_t>(d.current_index), static_cast<size_t>(d.current_index) - 1})
    if (i < d.waypoints.size() && d.waypoints[i].lane > 0) --d.waypoints[i].lane;
  uint8_t right = 0;
  if (!car->QueryDoor(0, &right, nullptr, nullptr, nullptr)) return true;
  const int32_t id = C_human::DoorAnimId(*car, 0, false);
  S_vector start, motion;
  if (car->GetSeatMotion(0, static_cast<uint32_t>(id), &start, &motion)) {
    SetFramePos(figure, start);
    S_vector facing(motion.x, 0.0f, motion.z);
    if (facing.LengthSquared() > 1e-8f) figure->SetDir(facing, 0.0f);
    figure->Update();
  }
  s.door_anim_left = PlayDoorAnim(s, figure, AnimFile(id));
  if (s.door_anim_left > 0) car->vehicle.SetDoorOpen(0, 1.0f, false);
  // Without a get-in motion the person is seated at the next tick.
  s.door_anim_running = 1;
  car->SetDoorDisabled(0, true);
  car->vehicle.ChangeUseCount(true);
  car->SetDriverFlag(1);
  return true;
}
