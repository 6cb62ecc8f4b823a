// The racer on the grid, back on the track, as a ghost, and out of the race.
#include "game/racing/racer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/text_db.h"
#include "game/framework/vector_helpers.h"
#include "game/human/player.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_geometry.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

namespace {

constexpr float kRacerMaxHealth = 100.0f;
constexpr float kDriverSeatLoad = 10.0f;
constexpr uint32_t kSettleMs = 20;
constexpr int32_t kRacingDamageKind = 1;  // GetDamage reports the engine
constexpr float kGhostOpacity = 0.4f;
constexpr float kGhostLeastOpacity = 0.2f;
constexpr float kCentreMessageSeconds = 2.0f;

C_mission* RacerMission() { return g_game ? g_game->GetMission() : nullptr; }

Y3D_frame* PrimarySector() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  return scene ? scene->GetPrimarySector() : nullptr;
}

// The start mark: a frame of that name right below the primary sector.
Y3D_frame* FindStartMark(int32_t index) {
  // Start marks and cars belong to the scene's primary sector; without a game or scene there is
  // none, and the callers then leave the frames unlinked.
  Y3D_frame* sector = PrimarySector();
  if (!sector) return nullptr;
  char name[32];
  std::snprintf(name, sizeof name, "start%i", index);
  for (Y3D_frame* child : sector->Children())
    if (child && std::strcmp(child->GetName(), name) == 0) return child;
  return nullptr;
}


// Loads a model into the frame. A null or empty name counts as a failure without asking the cache,
// which is how a racer without a figure row ends up here.
bool LoadModel(Y3D_frame* frame, const char* file) {
  return file && file[0] && g_model_cache.Load(frame, file, 0, nullptr, nullptr) >= 0;
}

// The figure's model file of a player-index row ("walker" -> "walker.y3d").
std::string FigureFile(int32_t row) {
  if (row < 0) return {};
  std::string name = g_game_tables.GetPlayerModel(static_cast<uint32_t>(row));
  // The extension is added only to a name without a dot, so a table entry that already names a
  // file is used as it is.
  if (!name.empty() && name.find('.') == std::string::npos) name += ".y3d";
  return name;
}

// Unlinks and drops a frame the racer made and still holds alone.
void DropFrame(Y3D_frame*& frame) {
  if (!frame) return;
  frame->LinkTo(nullptr, 0);
  frame->Release();
  frame = nullptr;
}

}  // namespace

// The first place earns 10 points, the eighth 1 and the ninth nothing. Place 0, a racer not yet
// placed, is caught before place - 1 could wrap.
uint32_t RacePointsForPlace(uint32_t place) {
  static constexpr uint32_t kPoints[8] = {10, 8, 7, 5, 4, 3, 2, 1};
  return place >= 1 && place <= 8 ? kPoints[place - 1] : 0;
}

C_racer::C_racer() : name(g_profile.Header().name) {}

C_racer::C_racer(uint32_t car) : name("***"), car_id(car) {}

C_racer::~C_racer() = default;

// Puts the racer on the grid: reset state, find the start mark, work out the lane, make the car,
// then the figure. The car comes first because the figure sits in it or is linked to its frame. A
// missing mark or model doesn't stop the rest: without a mark the racer stands at the origin, and
// without a car the figure stands on the mark.
void C_racer::Setup(Y3D_anim_set* pose, int32_t index) {
  C_race_manager* race = CurrentRace();
  C_mission* mission = RacerMission();
  // 1.
  pass_target = nullptr;
  pass_side = 0;
  retired = 0;
  lap_timing_armed = 0;
  upside_down_time = 0;
  lap_start = 0;
  result_record.reset();
  best_lap = 0;
  finish_time = 0;
  // The grid index shifts the range: racer 0 gets 100 plus the random part, racer 3 gets 250 plus
  // it.
  lane_keep = static_cast<uint32_t>(RandomInt(600) + 50 * index + 100);
  ghost_count = kGhostNone;
  id = index;
  // 2.
  start_frame = FindStartMark(index);
  const S_vector mark_pos = start_frame ? start_frame->GetPos() : S_vector(0.0f, 0.0f, 0.0f);
  S_quat mark_rot = start_frame ? start_frame->rot : S_quat::MakeIdentity();
  mark_rot.Normalize();
  if (!start_frame) dbgPrintf("C_racer::Setup(%s): no start mark start%i", name.c_str(), index);
  // 3. The lane of the mark across the start of the track.
  lane = 0.5f;
  const S_circuit* circuit = race ? race->circuit : nullptr;
  if (circuit && !circuit->edge_points_a.empty() && !circuit->edge_points_b.empty()) {
    const S_vector a0 = RaceFlat(circuit->edge_points_a.front());
    const S_vector b0 = RaceFlat(circuit->edge_points_b.front());
    const S_vector across = b0 - a0;
    const S_vector m = RaceFlat(mark_pos);
    S_vector at;
    float t = 0.0f, u = 0.0f;
    // The lane is how far across from edge a to edge b the mark lies, found by dropping a
    // perpendicular from it. With a0 (0, 0), b0 (10, 0) and a mark at (3, 4) the lane is 0.3. It
    // isn't clamped, so a mark outside the edges gives a value below 0 or above 1; edges that meet
    // at the start keep 0.5.
    if (IntersectLines(a0, across, m, S_vector(-across.y, across.x, 0.0f), at, t, u)) lane = t;
  }
  // 4. The car: an opponent's alternative model, else the ordinary one.
  Y3D_frame* sector = PrimarySector();
  car = nullptr;
  car_frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (car_frame) {
    char file[96];
    bool loaded = false;
    // The last argument asks for the alternative model, which the player never gets. An opponent
    // whose alternative is missing or fails to load falls through to the ordinary one.
    if (!is_player && g_game_tables.GetCarModelFile(car_id, file, sizeof file, true))
      loaded = LoadModel(car_frame, file);
    if (!loaded && g_game_tables.GetCarModelFile(car_id, file, sizeof file, false))
      loaded = LoadModel(car_frame, file);
    if (!loaded) {
      dbgPrintf("C_racer::Setup(%s): car %u has no model", name.c_str(), car_id);
      car_frame->Release();
      car_frame = nullptr;
    }
  }
  if (car_frame) {
    // 5.
    char frame_name[32];
    std::snprintf(frame_name, sizeof frame_name, "racing_car%u", static_cast<uint32_t>(index));
    car_frame->SetName(frame_name);
    car_frame->SetOn(true);
    if (sector) car_frame->LinkTo(sector, 0);
    SetFramePos(car_frame, mark_pos);
    SetFrameRot(car_frame, mark_rot);
    car_frame->Update();
    remembered_position = mark_pos;
    // 6.
    car = new C_car;
    car->SetTrafficFlag(0);
    car->vehicle.SetSoundsOn(true);
    // When the car refuses the frame, both are given up here and the racer goes on without a car,
    // so later code has to test car before using it.
    if (!car->SetFrame(car_frame)) {
      car->Release();
      car = nullptr;
      DropFrame(car_frame);
    } else {
      // The car's own reference to its frame goes with the car.
      car->SetOwnsFrame(1);
      const S_vector heading = DriverUnit(mark_rot.RotationMatrix().GetRow(2));
      // Moves the car back along its heading by the distance to its front point, so that its nose
      // and not its centre stands on the mark. With front_point.z at 2 the frame ends 2 units
      // behind it.
      SetFramePos(car_frame, car_frame->GetPos() - heading * car->contact.front_point.z);
      car_frame->Update();
      if (mission) mission->AddActor(car);
      car->SetMode(kModeActive);
      car->SetLevel(0);
      if (race && !race->car_damage) car->drive.forced_detail_off |= kRaceNoDamageBit;
      car->vehicle.Settle(kSettleMs);
      // A tank filled first: the starter needs fuel.
      car->vehicle.SetFuel(car->vehicle.drive.tank_size);
      car->vehicle.SetEngineOn(true, false);
      car->SetShowEnergy(kRacingDamageKind);
      // Marks the car as part of the race; Release takes the mark off again.
      car->race.racing = 1;
    }
  }
  // 7. The figure.
  driver_frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!driver_frame) return;
  // The figure object is made before its model is loaded, so the failure below has to release it
  // as well. An opponent has only a frame and no figure object.
  if (is_player) player = new C_player;
  const std::string figure = FigureFile(driver_model);
  if (!LoadModel(driver_frame, figure.c_str())) {
    dbgPrintf("C_racer::Setup(%s): figure %d has no model", name.c_str(), driver_model);
    driver_frame->Release();
    driver_frame = nullptr;
    if (player) player->Release();
    player = nullptr;
    return;
  }
  if (is_player) {
    // 8. The player's figure stands on the mark and sits in the car at once.
    driver_frame->SetName("racing_player");
    driver_frame->SetOn(true);
    if (sector) driver_frame->LinkTo(sector, 0);
    SetFramePos(driver_frame, mark_pos);
    SetFrameRot(driver_frame, mark_rot);
    driver_frame->Update();
    if (!player->SetFrame(driver_frame)) {
      player->Release();
      player = nullptr;
      DropFrame(driver_frame);
      return;
    }
    player->SetOwnsFrame(1);
    player->params[1] = kRacerMaxHealth;
    // Health is capped and never raised: a live value of 150 becomes 100, one of 80 stays 80.
    player->live[1] = std::min(player->live[1], kRacerMaxHealth);
    if (mission) mission->AddActor(player);
    player->SetMode(kModeActive);
    // Comes last, when the figure has its frame and is active. Without a car the player is left
    // standing on the mark.
    if (car) player->SitInCar(car, 0);
    return;
  }
  // 9. An opponent's figure in the driver's seat, posed, at the wheel.
  char frame_name[32];
  std::snprintf(frame_name, sizeof frame_name, "racing_driver%u", static_cast<uint32_t>(index));
  driver_frame->SetName(frame_name);
  driver_frame->SetOn(true);
  ResetVisualsA(driver_frame);
  ResetVisualsB(driver_frame);
  if (car) {
    // Once linked to the car the frame's position is relative to it, so the seat point can be set
    // directly and the figure moves with the car.
    driver_frame->LinkTo(car_frame, 0);
    if (!car->seating.seats.empty()) SetFramePos(driver_frame, car->seating.seats[0].point);
    car->SetDriverFlag(1);
    car->vehicle.SetSeatWeight(0, kDriverSeatLoad);
  } else if (sector) {
    driver_frame->LinkTo(sector, 0);
    SetFramePos(driver_frame, mark_pos);
  }
  driver_frame->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  driver_frame->Update();
  auto* model = static_cast<Y3D_model*>(driver_frame);
  if (pose) {
    model->SetAnimation(pose, 0, 1.0f, 0);
    // The single tick puts the pose onto the model before the animation is stopped, so the figure
    // keeps it without an animation running.
    model->Tick(100);
    model->StopAnimation(0);
  }
  if (car && mission) mission->AttachSteeringWheel(model, car, 0, car->IsDoorless());
  CreateDriver(1);
  if (driver) driver->current_index = 0;
}

// Lets go of what Setup made. The car and the player's figure were handed to the mission as
// actors, so only the pointers are dropped here; an opponent's frame belongs to the racer and is
// released. player is cleared last because it decides which of the two cases applies to
// driver_frame.
void C_racer::Release() {
  C_mission* mission = RacerMission();
  if (car) car->race.racing = 0;
  car = nullptr;
  if (driver_frame) {
    if (mission) {
      // The mission is told while the pointer is still set; DropFrame clears it.
      mission->DetachSteeringWheel(static_cast<Y3D_model*>(driver_frame));
      mission->ForgetFrameState(driver_frame);
    }
    // The player's figure keeps its frame: it goes with the figure.
    if (player)
      driver_frame = nullptr;
    else
      DropFrame(driver_frame);
  }
  if (car_frame) {
    if (mission) mission->ForgetFrameState(car_frame);
    car_frame = nullptr;  // the car's: it goes with the car
  }
  driver.reset();
  player = nullptr;
  start_frame = nullptr;
}

// Puts the car back in the middle of the track at the progress it had reached. It finds the
// stretch of edge a at that progress, takes the matching stretch of edge b and uses the point half
// way between them. Whenever a crossing is missing it returns before anything has moved, so the
// racer stays where it is.
void C_racer::PlaceOnTrack() {
  C_race_manager* race = CurrentRace();
  // 1.
  if (ghost_count != kGhostNone || !race || !race->race_started || !car || done) return;
  const S_circuit* circuit = race->circuit;
  if (!circuit || !race_segment || !race_segment->previous) return;
  const std::vector<S_vector>& ea = circuit->edge_points_a;
  const std::vector<S_vector>& eb = circuit->edge_points_b;
  const size_t n = ea.size();
  if (n < 2) return;
  // 2. The reset line at the racer's progress between the two cross-lines.
  const S_race_segment& s = *race_segment;
  const S_race_segment& p = *race_segment->previous;
  // race_segment is the cross-line ahead and its previous the one behind. With section_fraction
  // 0.25, back is 0.75: between a line behind at 100 and one ahead at 140 the reset line lies at
  // 110.
  const float back = 1.0f - section_fraction;
  const S_vector r0 = RaceFlat(s.chain_point + (p.chain_point - s.chain_point) * back);
  const S_vector r1 = RaceFlat(s.side_point + (p.side_point - s.side_point) * back);
  const S_vector p0 = RaceFlat(p.chain_point), p1 = RaceFlat(p.side_point);
  // Edge segment k runs from point k - 1 to point k; k = n closes the ring.
  auto edge = [&](const std::vector<S_vector>& line, size_t k, S_vector& from, S_vector& to) {
    // k starts at 1. With five points, k = 5 runs from point 4 back to point 0 and k = 6 is
    // refused; the second edge can be shorter than the first, so the caller checks the result for
    // it.
    if (k > line.size() || line.empty()) return false;
    from = RaceFlat(line[k - 1]);
    to = RaceFlat(line[k == line.size() ? 0 : k]);
    return true;
  };
  // 3. The edge segment crossing the previous cross-line.
  size_t k = 1;
  S_vector from, to, at;
  for (; k <= n; ++k) {
    edge(ea, k, from, to);
    // Finds where edge a passes the cross-line behind the racer, strictly between both ends.
    // Starting the next search there keeps it from picking an earlier part of the track that also
    // crosses the reset line.
    if (IntersectSegments(from, to - from, p0, p1 - p0, at, 0.0f, 1.0f, 0.0f, 1.0f)) break;
  }
  if (k > n) return;
  // 4./5. From there, the first one crossing the reset line.
  for (; k <= n; ++k) {
    edge(ea, k, from, to);
    S_vector a_at;
    // The edge has to cross within this stretch, but may meet the reset line up to one line length
    // beyond either end, since the edge need not run between the chain and side nodes.
    if (!IntersectSegments(from, to - from, r0, r1 - r0, a_at, 0.0f, 1.0f, -1.0f, 2.0f)) continue;
    S_vector b_from, b_to, b_at;
    float t1 = 0.0f, t2 = 0.0f;
    // The same k is used on both edges, so their points are expected to run in step. The crossing
    // with edge b has no range limits; only parallel lines or a missing stretch fail.
    if (!edge(eb, k, b_from, b_to) || !IntersectLines(r0, r1 - r0, b_from, b_to - b_from, b_at, t1, t2))
      return;  // no crossing with the second edge: the racer stays
    const S_vector mid = (a_at + b_at) * 0.5f;
    const S_vector flat_dir = DriverUnit(S_vector(to.x - from.x, 0.0f, to.y - from.y));
    // The flat vectors hold the ground plane in x and y, so their y becomes the world's z. The
    // height is the car's own.
    const S_vector position(mid.x, car->GetPos().y, mid.y);
    // The heading follows edge a, with the car's present vertical component mixed in before it is
    // made a unit vector again.
    const S_vector direction = DriverUnit(S_vector(flat_dir.x, car->GetDir().y, flat_dir.z));
    PutCarAt(position, direction);
    // The driver goes on from the point at the end of this stretch, which is point 0 on the
    // closing one.
    if (driver) driver->current_index = static_cast<uint32_t>(k == n ? 0 : k);
    dbgPrintf("C_racer::PlaceOnTrack(%s): back at (%.1f, %.1f, %.1f)", name.c_str(), position.x,
              position.y, position.z);
    return;
  }
}

// Moves the car, stops and repairs it, and turns it into a ghost that is locked and doesn't
// collide. TickGhost undoes the lock, the contacts and the opacity when the ghost time is over, so
// a change to one of them here needs its counterpart there.
void C_racer::PutCarAt(const S_vector& position, const S_vector& direction) {
  if (!car) return;
  // 1.
  car->vehicle.SyncToFrame(0);
  if (Y3D_frame* f = car->GetFrame()) {
    SetFramePos(f, position);
    f->SetDir(direction, 0.0f);
    f->Update();
  }
  car->AfterPlacement();
  // The car keeps its own copy of position and direction beside the frame's, and both have to
  // agree after the jump.
  car->pos = position;
  car->dir = direction;
  // 2.
  car->SetSpeed(0.0f, 0);
  car->Repair(1);
  car->AddLock(true);
  car->race.ignore_contacts = 1;
  car->vehicle.SetCollisions(false, false);
  car->SetExtraFrames(kGhostOpacity);
  // 3.
  ghost_time = 0;
  ghost_step = kGhostStepMs;
  ghost_count = 0;
  // 4.
  C_mission* mission = RacerMission();
  // Only a camera that already follows this car is set on it again; an opponent's reset leaves the
  // player's view alone.
  if (mission && mission->GetCamera()->links.car == car) mission->GetCamera()->SetCar(car);
}

// Counts the ghost steps and fades the car in. A step ends when the time exceeds ghost_step, not
// when it reaches it, and the time left over is dropped before the next step. The player's HUD
// gets the count before it goes up, so it starts with 0.
void C_racer::TickGhost(uint32_t dt) {
  ghost_time += dt;
  if (ghost_time > ghost_step) {
    ghost_time -= ghost_step;
    if (is_player) g_hud.SetRaceStart(ghost_count);
    ++ghost_count;
    if (ghost_count == kGhostSteps && car) {
      // The last step gives back what PutCarAt took: contacts, collisions, full opacity and the
      // lock. Setting kGhostNone lets PlaceOnTrack act again.
      car->race.ignore_contacts = 0;
      car->vehicle.SetCollisions(true, false);
      car->SetExtraFrames(1.0f);
      car->AddLock(false);
      ghost_count = kGhostNone;
    } else {
      ghost_time = 0;
      ghost_step = kGhostStepMs;
    }
  }
  const float opacity =
      kGhostLeastOpacity + (1.0f - kGhostLeastOpacity) *
                               static_cast<float>(ghost_time + kGhostStepMs * ghost_count) /
                               static_cast<float>(kGhostStepMs * kGhostSteps);
  if (car) car->SetExtraFrames(std::min(opacity, 1.0f));
}

// Takes the racer out of the race. With how = 0 it only clears the retired mark. A racer that is
// already done, by finishing or by retiring, keeps its place and nothing changes.
uint8_t C_racer::Retire(uint8_t how) {
  // 1.
  if (done) return done;
  retired = how;
  if (how == 0) return 0;
  C_race_manager* race = CurrentRace();
  // Read before done is set below: if this racer is the player, the flag would otherwise be its
  // own and hide its message. Once the player is out, other retirements aren't announced.
  const bool quiet = race && race->player.done;
  // 2. The last place not yet taken by an earlier retiree.
  done = 1;
  if (race) {
    // Searches from the back for the first slot not held by an earlier retiree. With six racers
    // the first to retire gets place 6; when the list then has that racer last, the next gets 5.
    // This racer's own mark is already set, so it has to be let through by name.
    for (uint32_t i = race->racers_in_race; i-- > 0;) {
      const C_racer* r = race->racers[i];
      if (!r) continue;
      if (r == this || !r->retired) {
        place = i + 1;
        break;
      }
    }
    // 3.
    race->SortRaceList();
  }
  dbgPrintf("C_racer::Retire(%s): place %u", name.c_str(), place);
  // 4.
  if (!quiet) {
    char text[128];
    std::snprintf(text, sizeof text, "%u %s %s", place, name.c_str(),
                  g_text_db.GetText(kTextRetired));
    g_hud.ShowCenterMessage(text, kCentreMessageSeconds);
  }
  // The racer no longer counts as part of the way along its section.
  section_fraction = 0.0f;
  return done;
}
