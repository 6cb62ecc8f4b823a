/*
 * Lets pedestrians hail the car the player drives and turns one of them into a paying passenger.
 * ChooseTaxiHail marks a walker ahead of the car with hailing_taxi, StartTaxiRide turns him
 * towards the car until it stands close by, and BoardTaxi then replaces him with an enemy whose
 * script is filled in with destination, time and fare. That mark is the state the steps share, and
 * CancelTaxiRides clears it for everybody waving. g_taxi_hail_timer holds the wait before the next
 * choice, and each step that changes the situation sets or extends it.
 */
#include "game/city/taxi_passengers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/framework/chunk_file.h"
#include "game/framework/vector_helpers.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/human/anim_player.h"
#include "game/human/player.h"
#include "game/navigation/road_graph.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"

namespace {

constexpr const char* kTaxiModels[] = {"taxi",     "hotrodp4",    "hotrodp5",
                                       "tbirdold", "fordhot",     "phantomtaxi",
                                       "hotrodp2", "fordapicktaxi", "blackdragon"};
constexpr const char* kTaxiWaves[] = {"Mavani01 HPT.y3d", "Mavani02 HPT.y3d", "Mavani03 HPT.y3d"};
constexpr float kTaxiHailNear2 = 400.0f;    // 20 m
constexpr float kTaxiHailFar2 = 8100.0f;    // 90 m
// Measured to either side of the car's heading, since TaxiAngle has no sign: 36 degrees left or
// right, a cone 72 degrees wide.
constexpr float kTaxiHailCone = 0.6283185f;  // π/5
constexpr float kTaxiHailMaxSpeed = 20.0f;
constexpr float kTaxiBoardSpeed = 0.5f;
// Squared metres, so the car must stop within 10 m.
constexpr float kTaxiBoardReach2 = 100.0f;
constexpr float kTaxiTurnRate = 0.003f;  // rad per ms
constexpr float kTaxiFarDestination2 = 250000.0f;  // 500 m
constexpr int kTaxiDestinationTries = 10;

C_mission* TaxiMission() { return g_game ? g_game->GetMission() : nullptr; }

// The car the mission's player drives, or null.
C_car* TaxiPlayerCar(C_human** out_player = nullptr) {
  C_mission* m = TaxiMission();
  C_human* player = m ? AsPlayer(m->GetPlayer()) : nullptr;
  // Written even when there is no player, so the caller gets null and not an old pointer.
  if (out_player) *out_player = player;
  return player ? AsCar(player->car.vehicle) : nullptr;
}

// The unsigned angle between two directions in radians. A vector of zero length gives 0, which
// reads as straight ahead. The clamp is needed because rounding can push the cosine just past 1,
// where acos gives NaN.
float TaxiAngle(const S_vector& a, const S_vector& b) {
  const float la = a.Length(), lb = b.Length();
  if (la <= 0.0f || lb <= 0.0f) return 0.0f;
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.Dot(b) / (la * lb))));
}

// The road route's length from the destination to the pedestrian, or the
// default when the graph has no such route.
float TaxiRouteLength(const S_vector& from, const S_vector& to) {
  const C_road_graph* graph = g_game ? g_game->GetRoadGraph() : nullptr;
  if (!graph) return kTaxiDefaultRoute;
  const uint16_t a = graph->FindNearestPoint(from.x, from.y, from.z);
  const uint16_t b = graph->FindNearestPoint(to.x, to.y, to.z);
  // Tested before kRoadPointBit is added, as the bit is there to tell points from junction nodes
  // in a route and 0xffff means no point.
  if (a == 0xffff || b == 0xffff) return kTaxiDefaultRoute;
  std::vector<uint16_t> route;
  // A route of fewer than two entries has no length to measure, for instance when both ends have
  // the same nearest point, so the default stands in for it.
  if (!graph->FindRoute(a | kRoadPointBit, b | kRoadPointBit, route) || route.size() < 2)
    return kTaxiDefaultRoute;
  float length = 0.0f;
  S_vector prev;
  for (size_t i = 0; i < route.size(); ++i) {
    S_vector at;
    // One entry without a position spoils the sum, so the default is used and not a length that is
    // too short.
    if (!graph->PositionOf(route[i], at.x, at.y, at.z)) return kTaxiDefaultRoute;
    if (i > 0) length += (at - prev).Length();
    prev = at;
  }
  return length;
}

}  // namespace

bool IsTaxiModelName(const char* name) {
  if (!name) return false;
  for (size_t i = std::size(kTaxiModels); i-- > 0;)
    if (strcasecmp(name, kTaxiModels[i]) == 0) return true;
  return false;
}

// Allows 20 s plus the drive at about 13.8 m/s, then goes up to the next whole minute; the fare is
// 200 for each kilometre begun. A route of 3000 m gives 217 s of driving, 237 s in all, so 240 s,
// and a fare of 800. An exact minute or kilometre still moves up a step, so the least is 60 s and
// 200.
S_taxi_fare TaxiFareFor(float route_m) {
  S_taxi_fare f;
  const auto drive = static_cast<int32_t>(route_m * 0.0724637657f);
  f.time_s = ((20 + drive) / 60 + 1) * 60;
  f.fare = (static_cast<int32_t>(route_m) / 1000 + 1) * 200;
  return f;
}

bool FormatTaxiScript(const std::string& format, const std::string& destination,
                      const S_taxi_fare& fare, std::string& out) {
  // Values go to the conversions by position. The first two are the destination, so their zeros
  // are never printed; a script with fewer than nine conversions simply leaves the rest unused.
  const int32_t numbers[9] = {0, 0, fare.time_s, fare.fare, fare.fare, 12, 0, 0, fare.time_s};
  // Cleared before format is read, so out must not be the same string as format or destination.
  out.clear();
  size_t next_arg = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[flags][width]conversion; nothing else is taken.
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
    // The width is held to three digits because the piece is written into a buffer of 1100
    // characters, and 999 still fits.
    size_t width_digits = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j, ++width_digits;
    // Fails on a percent sign with no conversion after it, on too wide a field and on a tenth
    // conversion, for which there is no value.
    if (j >= format.size() || width_digits > 3 || next_arg >= 9) {
      out.clear();
      return false;
    }
    const char conv = format[j];
    const std::string spec = format.substr(i, j - i);
    // The letter has to suit the kind of value at this position; otherwise snprintf would read a
    // number as a string pointer or the reverse. A precision or length modifier fails too, because
    // its character is not an accepted letter.
    const bool is_text = next_arg < 2;
    char piece[1100];
    if (conv == 's' && is_text) {
      std::snprintf(piece, sizeof(piece), (spec + "s").c_str(), destination.c_str());
      // A long name is written whole (the buffer is only for the padding).
      out += std::strlen(piece) >= sizeof(piece) - 1 ? destination : std::string(piece);
    } else if ((conv == 'd' || conv == 'i' || conv == 'u') && !is_text) {
      std::snprintf(piece, sizeof(piece), (spec + conv).c_str(), numbers[next_arg]);
      out += piece;
    } else {
      out.clear();
      return false;
    }
    ++next_arg;
    // Leaves i on the conversion letter, and the loop's own step moves past it.
    i = j;
  }
  return true;
}

// ---- the switches ----

void CheckTaxiCar(C_car* car) {
  g_in_taxi = car && IsTaxiModelName(car->GetModelName()) ? 1 : 0;
}

// Those waving are told to stop only when the switch goes from on to off; switching off twice does
// nothing more.
void SetTaxiDriverEnabled(bool on) {
  const bool was_on = g_taxi_driver_enabled != 0;
  g_taxi_driver_enabled = on ? 1 : 0;
  if (was_on && !on) CancelTaxiRides();
}

void CancelTaxiRides() {
  for (size_t i = g_pedestrians.size(); i-- > 0;)
    if (g_pedestrians[i] && g_pedestrians[i]->hailing_taxi) g_pedestrians[i]->StopWaving();
}

// The pedestrians waving wait for the player's taxi: somebody getting into
// it or breaking into it takes it from them.
void ReleaseTaxiPassengers(C_car* car) {
  if (car && car == TaxiPlayerCar()) CancelTaxiRides();
}

void C_pedestrian::StopWaving() {
  // Only the wave is stopped. An overlay with another tag belongs to something else and plays on,
  // while the hailing mark is cleared in either case.
  if (anim && anim->overlay_tag == kTaxiWaveTag) anim->StopOverlay(4.0f);
  hailing_taxi = 0;
}

// ---- the hail ----

void ChooseTaxiHail() {
  // Set before any check, so a refusal below also waits before the next attempt: 500, 1024, 1548
  // or 2072 ms.
  g_taxi_hail_timer = 500 + 524 * RandomInt(4);
  C_mission* mission = TaxiMission();
  C_human* player = nullptr;
  C_car* car = TaxiPlayerCar(&player);
  if (!mission || !car || !car->GetFrame()) return;
  if (g_hud.IsShown(kHudTimer)) return;
  // Seat 0 is the driver's; a player riding as a passenger is not hailed.
  if (player->car.seat != 0 || car->vehicle.GetSpeed() > kTaxiHailMaxSpeed) return;
  if (mission->taxi_points.empty()) return;
  C_police_manager* police = mission->GetPoliceManager();
  if (police->IsActive() && police->GetPursuerCount(player) != 0) return;
  for (int32_t seat = 1; seat < car->GetSeatCount(); ++seat)
    if (car->GetSeatOccupant(seat)) return;
  int waving = 0;
  for (const C_pedestrian* p : g_pedestrians) waving += p && p->hailing_taxi ? 1 : 0;
  // One pedestrian already waving still lets a second start, but with two the choice is put off
  // for longer.
  if (waving > 1) {
    g_taxi_hail_timer += kTaxiBusyDelayMs;
    return;
  }
  const S_vector at = car->GetFrame()->GetWorldPos();
  S_vector ahead = car->GetFrame()->GetWorldDir();
  ahead.Normalize();
  // Takes the first pedestrian that fits, counted from the end of the list, not the nearest one.
  for (size_t i = g_pedestrians.size(); i-- > 0;) {
    C_pedestrian* p = g_pedestrians[i];
    if (!p || !p->model || p->role == kPedestrianPolice || p->role == kPedestrianPoliceB ||
        p->role == kPedestrianArmed || !p->active || p->dead || p->fleeing || !p->owner ||
        p->awaited_car || p->hailing_taxi || p->anim_state != kPedestrianAnimWalk ||
        p->opacity < 1.0f || !p->on_pavement)
      continue;
    const S_vector to = p->model->GetWorldPos() - at;
    const float d2 = to.LengthSquared();
    if (!(d2 > kTaxiHailNear2 && d2 < kTaxiHailFar2) || TaxiAngle(ahead, to) >= kTaxiHailCone)
      continue;
    // The mark makes him a hailer, not the animation: if the wave cannot be loaded he still waits
    // for the car.
    p->hailing_taxi = 1;
    g_taxi_hail_timer += kTaxiBusyDelayMs;
    const S_vector w = p->model->GetWorldPos();
    dbgPrintf("ChooseTaxiHail: a pedestrian at (%.1f, %.1f, %.1f), %.0f m ahead, waves at %s", w.x,
              w.y, w.z, std::sqrt(d2), car->GetFrame()->GetName());
    Y3D_anim_set* wave = nullptr;
    g_anim_cache.Get(kTaxiWaves[RandomInt(3)], &wave, nullptr, nullptr);
    if (wave && p->anim) {
      p->anim->PlayOverlay(wave, 0.9f, 0.0f, 0);
      // StopWaving knows the wave by this tag, so without it the overlay would not be stopped.
      p->anim->overlay_tag = kTaxiWaveTag;
    }
    // Gives back the reference taken from the cache, whether or not the wave was played.
    if (wave) wave->Release();
    return;
  }
}

// ---- the waving pedestrian and the boarding ----

namespace {

// The pedestrian becomes an enemy on a copy of its figure, running the
// passenger's script; false when the enemy could not take the copy.
bool BoardTaxi(C_pedestrian& p, C_mission& mission) {
  Y3D_frame* figure = p.model;
  if (!figure || !g_y3d_driver) return false;
  // A woman's figure: its "back1" code begins with B.
  const Y3D_frame* back = figure->FindChildFrame("back1");
  const char* code = back ? back->GetUserText() : "";
  // The length is tested along with the letter, so a missing or short code counts as not a woman.
  const bool woman = std::strlen(code) >= 3 && code[0] == 'B';
  // The enemy gets a figure of its own because the pedestrian is despawned after boarding and must
  // not share his model with it.
  Y3D_frame* copy = g_y3d_driver->CreateFrame(Y3DFRAME_MODEL);
  if (!copy) return false;
  mission.DetachFrameEffect(figure, 0);
  copy->Duplicate(figure);
  copy->SetName(figure->GetName());
  mission.AttachFrameEffect(copy, 0, p.gender == 1 ? 3 : 2, nullptr, nullptr);
  SetFramePos(copy, figure->pos);
  S_quat rot = figure->rot;
  rot.Normalize();
  SetFrameRot(copy, rot);
  // Position and rotation were copied as local values, so the copy needs the same parent to stand
  // in the same place.
  copy->LinkTo(figure->GetParent());
  copy->Update();
  copy->SetOn(true);
  auto* enemy = new C_enemy;
  if (!enemy->SetFrame(copy)) {
    enemy->Release();
    // The effect's record keeps no pointer to the copy that goes.
    mission.DetachFrameEffect(copy, 0);
    copy->LinkTo(nullptr);
    copy->Release();
    return false;
  }
  // From here the frame goes with the enemy. Until then it is this function's to release, as the
  // failure branch does.
  enemy->SetOwnsFrame(1);
  // Voices 29 to 31 for a woman, 26 to 28 otherwise.
  enemy->speech.voice = (woman ? 29 : 26) + RandomInt(3);
  enemy->human_class = 128;
  C_chunk_file file;
  // Without the script file the passenger still boards, but has no text to run.
  if (file.Open(kTaxiScriptFile)) {
    enemy->ReadDefinition(file);
    if (enemy->GetText()[0]) {
      const S_vector from = figure->GetWorldPos();
      const std::vector<Y3D_frame*>& points = mission.taxi_points;
      Y3D_frame* destination = nullptr;
      // Up to ten draws for a point more than 500 m away. If none is that far, the last one drawn
      // is used, so a small map still gives a ride.
      for (int tries = 0; tries < kTaxiDestinationTries && !points.empty(); ++tries) {
        destination = points[static_cast<size_t>(RandomInt(static_cast<int>(points.size())))];
        if (destination && (destination->GetWorldPos() - from).LengthSquared() > kTaxiFarDestination2)
          break;
      }
      const float route =
          destination ? TaxiRouteLength(destination->GetWorldPos(), from) : kTaxiDefaultRoute;
      const S_taxi_fare fare = TaxiFareFor(route);
      std::string text;
      if (!FormatTaxiScript(enemy->GetText(), destination ? destination->GetName() : "", fare,
                            text))
        dbgPrintf("BoardTaxi: %s holds a conversion it may not; the passenger runs no script",
                  kTaxiScriptFile);
      // When formatting failed the text is empty, so the raw script with its conversions is not
      // left on the enemy.
      enemy->SetText(text.c_str());
      dbgPrintf("BoardTaxi(%s): to %s, %d s, fare %d", figure->GetName(),
                destination ? destination->GetName() : "", fare.time_s, fare.fare);
    }
    file.Close();
  }
  mission.AddActor(enemy);
  mission.hunts.SetTaxiPassenger(enemy);
  mission.taxi_passenger = enemy;
  return true;
}

}  // namespace

void C_pedestrian::StartTaxiRide(int32_t dt_ms) {
  C_mission* mission = TaxiMission();
  C_car* car = TaxiPlayerCar();
  // The car can go or change hands while he waves, so this is checked on every call and he gives
  // up.
  if (!mission || !car || !car->GetFrame() || !model) {
    StopWaving();
    return;
  }
  const S_vector car_at = car->GetFrame()->GetWorldPos();
  const S_vector at = model->GetWorldPos();
  const float turn = kTaxiTurnRate * static_cast<float>(dt_ms);
  // A flat vector: its y holds the world's z, which is why to.y goes into the z of dir below.
  const S_vector2 to(car_at.x - at.x, car_at.z - at.z);
  const float a = AngleBetween2D(to, S_vector2(dir.x, dir.z));
  // Faces the car exactly once the rest of the turn is no more than this step, so he does not
  // swing past it. At 40 ms a step is 0.12 rad. The fixed 0.01 covers a very short or zero step.
  if (std::fabs(a) <= turn || std::fabs(a) < 0.01f) {
    dir = S_vector(to.x, 0.0f, to.y);
    dir.Normalize();
    anim_request = 1;
  } else if (a > 0.0f) {
    anim_request = 9;
    RotateYFlat(dir, -turn);
  } else {
    anim_request = 8;
    RotateYFlat(dir, turn);
  }
  model->SetDir(dir, 0.0f);
  model->Update();
  SetAnim();
  model->Tick(dt_ms);
  if (anim && anim->IsBusy()) anim->Update(dt_ms);

  if (car->vehicle.GetSpeed() < kTaxiBoardSpeed && (car_at - at).LengthSquared() < kTaxiBoardReach2) {
    const bool boarded = BoardTaxi(*this, *mission);
    dbgPrintf("C_pedestrian::StartTaxiRide: the pedestrian at (%.1f, %.1f, %.1f) %s %s", at.x, at.y,
              at.z, boarded ? "boards" : "could not board", car->GetFrame()->GetName());
    // Done even when boarding failed: everybody stops waving, and the timer below is replaced by
    // the long pause, not added to.
    CancelTaxiRides();
    g_taxi_hail_timer = kTaxiRidePauseMs;
    Despawn();  // the record may be gone now
    return;
  }
  // Compared squared to spare the root. Despawn stays the last action here too, since the record
  // may not outlive it.
  if (camera_distance_sq > despawn_distance * despawn_distance) Despawn();
}
