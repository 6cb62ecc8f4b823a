// What a train's model marks: the marker scan (entries, place rows, interior
// boxes, doors, windows), the use areas built on the entries, the entry
// searches of people getting on and off, the door points for the city's
// pedestrians, the inside of a car drawn while a human is in it, and the lamps.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/city/pedestrians.h"
#include "game/framework/engine_handles.h"
#include "game/human/human.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_light.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"

// One frame shared by all trains: SetInsideWagon links it under the car in use, and FreePeople
// releases it and sets it back to null. While it is null, SetInsideWagon only records the car.
Y3D_frame* g_wagon_inside_frame = nullptr;

namespace {

// Marker kinds.
enum : int32_t { kMarkEntry = 0, kMarkRow = 1, kMarkBox = 2, kMarkDoor = 3, kMarkWindow = 4 };
// Frame kinds that carry markers: visuals and dummies.
constexpr uint32_t kMarkerMask = Y3DMASK_VISUAL | Y3DMASK_DUMMY;

// A marker read from a frame's user text. Boxes and windows leave number and end at 0, and the
// frame pointer is borrowed.
struct S_rail_marker {
  int32_t kind = 0;
  int32_t number = 0;
  int32_t end = 0;  // 0 for S and R, 1 for E and L
  Y3D_frame* frame = nullptr;
};

// "PREFIX" n "_" letter: the number runs to the next underscore (searched
// from the second character on), the letter after it picks the end.
bool ParseNumbered(std::string_view text, std::string_view prefix, char first, char second,
                   int32_t& number, int32_t& end) {
  // With prefix "RAIL_ENTRY", the text "RAIL_ENTRY12_S" leaves "12_S": the underscore is at 2, the
  // number is 12 and the letter S gives end 0. Text after the letter is ignored. Every rejection
  // comes before the outputs are written, so a failed parse leaves them as they were.
  if (text.substr(0, prefix.size()) != prefix) return false;
  const std::string rest(text.substr(prefix.size()));
  const size_t cut = rest.size() > 1 ? rest.find('_', 1) : std::string::npos;
  if (cut == std::string::npos || cut + 1 >= rest.size()) return false;
  const char letter = rest[cut + 1];
  if (letter != first && letter != second) return false;
  number = std::atoi(rest.substr(0, cut).c_str());
  end = letter == first ? 0 : 1;
  return true;
}

bool ReadMarker(Y3D_frame* f, S_rail_marker& m) {
  const std::string_view text = f->GetUserText();
  m.frame = f;
  if (text == "RAIL_COLL") {
    m.kind = kMarkBox;
    return true;
  }
  if (text == "[DEFORM GLASS]") {
    m.kind = kMarkWindow;
    return true;
  }
  // The kind is set before each attempt, so a frame that matches nothing returns false with kind
  // left at kMarkDoor. The caller must drop the marker then.
  m.kind = kMarkEntry;
  if (ParseNumbered(text, "RAIL_ENTRY", 'S', 'E', m.number, m.end)) return true;
  m.kind = kMarkRow;
  if (ParseNumbered(text, "RAIL_ROW", 'S', 'E', m.number, m.end)) return true;
  m.kind = kMarkDoor;
  return ParseNumbered(text, "RAIL_DOOR", 'R', 'L', m.number, m.end);
}

int32_t CollectMarker(Y3D_frame* f, void* context) {
  S_rail_marker m;
  if (ReadMarker(f, m)) static_cast<std::vector<S_rail_marker>*>(context)->push_back(m);
  return 0;
}

// The cars behind the front one are searched for glass alone, so they need no marker parsing.
int32_t CollectWagonGlass(Y3D_frame* f, void* context) {
  if (std::string_view(f->GetUserText()) == "[DEFORM GLASS]")
    static_cast<std::vector<Y3D_frame*>*>(context)->push_back(f);
  return 0;
}

// Drops the height before normalising, so the direction is level even when the two ends of an
// entry differ in height. EntryUnit keeps the slope.
S_vector EntryFlatUnit(S_vector v) {
  v.y = 0.0f;
  RailNormalise(v);
  return v;
}

S_vector EntryUnit(S_vector v) {
  RailNormalise(v);
  return v;
}

C_mission* Mission() { return g_game ? g_game->GetMission() : nullptr; }
Y3D_scene* Scene() { return g_game ? g_game->GetScene() : nullptr; }

}  // namespace

// ---- the scan ----

void C_railway::ScanWagonFrames() {
  // Everything from an earlier scan goes first, so the scan can be repeated. The floor lists are
  // emptied before the boxes because they point at volumes the boxes own.
  entries.clear();
  places.Free();
  windows.Clear();
  doors.Free();
  doors.Init();
  for (std::vector<S_coll_volume*>& floor : floors) floor.clear();
  boxes.clear();
  if (!frame) return;
  std::vector<S_rail_marker> markers;
  frame->EnumFrames(CollectMarker, &markers, kMarkerMask);
  while (!markers.empty()) {
    // Copied rather than referenced, because the erase on the next line destroys the element. Each
    // pass takes at least one marker off the list, which ends the loop.
    const S_rail_marker f = markers.front();
    markers.erase(markers.begin());
    switch (f.kind) {
      case kMarkEntry:
      case kMarkRow: {
        // Entries and rows come as two markers with the same kind and number. The search does not
        // compare the ends, so the model has to supply one S and one E for each number.
        auto g = std::find_if(markers.begin(), markers.end(), [&](const S_rail_marker& m) {
          return m.kind == f.kind && m.number == f.number;
        });
        // A marker without a partner has already left the list and adds nothing.
        if (g == markers.end()) break;
        const S_vector fp = f.frame->GetPos(), gp = g->frame->GetPos();
        if (f.kind == kMarkEntry) {
          // The first field receives the E position and the second the S position, whichever of
          // the two the enumeration met first.
          AddEntry(f.end == 0 ? S_rail_entry{gp, fp} : S_rail_entry{fp, gp});
        } else {
          S_place_row row;
          row.start = f.end == 0 ? fp : gp;
          row.end = f.end == 0 ? gp : fp;
          places.AddRow(row);
        }
        markers.erase(g);
        break;
      }
      case kMarkBox: AddInteriorBox(f.frame); break;
      case kMarkDoor: {
        // The front model's leaf is added first, then the same leaf in each wagon. Wagons are
        // searched by the name after the first dot: "tram.door1" looks for "door1", and a name
        // without a dot is used whole.
        doors.AddLeaf(f.frame, f.end == 0);
        const std::string name = f.frame->GetName();
        const size_t dot = name.find('.');
        const std::string part = dot == std::string::npos ? name : name.substr(dot + 1);
        for (Y3D_frame* wagon : cars.wagon_frames)
          if (Y3D_frame* leaf = wagon ? wagon->FindChildFrame(part.c_str()) : nullptr)
            doors.AddLeaf(leaf, f.end == 0);
        break;
      }
      case kMarkWindow: windows.Add({kPaneWhole, f.frame, 0, nullptr, nullptr}); break;
      default: break;
    }
  }
  // Wagons contribute only their glass here. Entries and rows come from the front model alone, and
  // the entry searches place them on a car through that car's matrix. Pane car numbers are i + 1
  // because 0 is the front car, as in GetWagonFrame.
  for (size_t i = 0; i < cars.wagon_frames.size(); ++i) {
    Y3D_frame* wagon = cars.wagon_frames[i];
    if (!wagon) continue;
    std::vector<Y3D_frame*> glass;
    wagon->EnumFrames(CollectWagonGlass, &glass, kMarkerMask);
    for (Y3D_frame* pane : glass)
      windows.Add({kPaneWhole, pane, static_cast<int32_t>(i) + 1, nullptr, nullptr});
  }
}

void C_railway::AddInteriorBox(Y3D_frame* m) {
  // Allocated on its own because the volume keeps pointers to the box's matrices and the floor
  // lists keep a pointer to the volume. Moving the owning pointer into boxes leaves those
  // addresses unchanged.
  auto box = std::make_unique<S_rail_box>();
  S_coll_volume& v = box->volume;
  v.shape = kVolumeOrientedBox;
  v.kind_bits = 0;
  v.frame = m;
  v.owner = this;
  // A marker with a parent uses its world scale, so scaling higher up counts too. A box edge at -1
  // with scale 2 becomes -2.
  const S_vector s = m->GetParent() ? m->GetWorldMatrix().GetScale() : m->scale;
  v.box_min = S_vector(m->box.min.x * s.x, m->box.min.y * s.y, m->box.min.z * s.z);
  v.box_max = S_vector(m->box.max.x * s.x, m->box.max.y * s.y, m->box.max.z * s.z);
  v.radius = std::max({s.x, s.y, s.z});
  v.centre = m->GetPos();
  // The box carries the scale; its matrix only places and turns it.
  const S_vector kept = m->scale;
  // The scale is set to 1 just long enough to copy the matrix. With it left in, an edge at 1 with
  // scale 2 would count it twice and land at 4. The second sync gives the frame its own matrix
  // back.
  m->SetScale(S_vector(1, 1, 1));
  SyncFrameMatrix(m);
  box->matrix = m->local_matrix;
  m->SetScale(kept);
  SyncFrameMatrix(m);
  box->inverse = box->matrix.Inverse();
  v.local_to_world = &box->matrix;
  v.world_to_local = &box->inverse;
  C_collision_world* world = CollWorld();
  for (std::vector<S_coll_volume*>& floor : floors) {
    if (world)
      world->MoveObjectToList(&v, floor);
    else
      floor.push_back(&v);
  }
  boxes.push_back(std::move(box));
}

// ---- use areas ----

void C_railway::BuildUseAreas() {
  // The mission holds the addresses of the areas, so they must be taken out before the assigns
  // below replace them. The new areas are not registered here; OfferUseAreas does that.
  WithdrawUseAreas();
  const size_t n = entries.size(), cars_n = cars.wagon_frames.size() + 1;
  // One flat table, car by car: with 3 entries, entry 1 of car 2 is at 2 * 3 + 1 = 7. Slots of a
  // car without a model never reach fill, which sets the owner, and AddAreas passes over areas
  // without one.
  boarding_areas.assign(cars_n * n, S_use_area());
  exit_areas.assign(cars_n * n, S_use_area());
  for (size_t k = 0; k < cars_n; ++k) {
    Y3D_frame* f = GetWagonFrame(static_cast<int32_t>(k));
    // A car without its model offers no areas.
    if (!f) continue;
    f->Update();
    // The areas keep this pointer, so their car-space positions follow the car as it moves, and
    // the frame must outlive them.
    const S_matrix* w = &f->GetWorldMatrix();
    // Only the front car of a train that is not a metro gets the tram cab codes.
    const bool cab = k == 0 && !metro;
    for (size_t j = 0; j < n; ++j) {
      auto fill = [&](S_use_area& a, const S_vector& at, uint32_t code) {
        a.pos = at + S_vector(0, 1, 0);
        a.radius2 = 0.8f;
        a.transform = w;
        a.flags = 0;
        a.frame = nullptr;
        a.owner = this;
        a.filter = 0;
        a.payload.words[0] = 1;
        a.payload.words[1] = code;
        a.payload.words[2] = 0;
        // The payload points back at its own area, so the vectors must not be copied or resized
        // once filled.
        a.payload.area = &a;
      };
      fill(boarding_areas[k * n + j], entries[j].outside, cab ? kTramCabUseBoard : kRailUseBoard);
      fill(exit_areas[k * n + j], entries[j].inside, cab ? kTramCabUseLeave : kRailUseLeave);
    }
  }
}

namespace {

void AddAreas(std::vector<S_use_area>& areas) {
  C_mission* mission = Mission();
  if (!mission) return;
  for (S_use_area& a : areas)
    if (a.owner) mission->use_areas.Add(&a);
}

void RemoveAreas(std::vector<S_use_area>& areas) {
  C_mission* mission = Mission();
  if (!mission) return;
  for (S_use_area& a : areas) mission->use_areas.Remove(&a);
}

}  // namespace

void C_railway::RegisterUseAreas() { AddAreas(boarding_areas); }
void C_railway::UnregisterUseAreas() { RemoveAreas(boarding_areas); }
void C_railway::RegisterUseAreas2() { AddAreas(exit_areas); }
void C_railway::UnregisterUseAreas2() { RemoveAreas(exit_areas); }

// Offers one side only: the exits if the player's vehicle is this train, the boarding areas
// otherwise. It does not take down the other set; WithdrawUseAreas does. Without a player nothing
// changes, the flag included.
void C_railway::OfferUseAreas() {
  C_mission* mission = Mission();
  C_actor* player = mission ? mission->GetPlayer() : nullptr;
  if (!player) return;
  const C_human* human = AsHuman(player);
  if (human && human->car.vehicle == this)
    RegisterUseAreas2();
  else
    RegisterUseAreas();
  use_areas_offered = 1;
}

// Takes out both sets, since the flag does not say which one was offered.
void C_railway::WithdrawUseAreas() {
  UnregisterUseAreas();
  UnregisterUseAreas2();
  use_areas_offered = 0;
}

// ---- entry queries ----

Y3D_frame* C_railway::GetWagonFrame(int32_t car) const {
  // Car 0 is the train's own frame and car n is wagon_frames[n - 1]. With two wagons, car 2 gives
  // wagon_frames[1] and car 3 gives null. A valid number can still give null, so callers check.
  if (car == 0) return frame;
  if (car < 0 || static_cast<size_t>(car) > cars.wagon_frames.size()) return nullptr;
  return cars.wagon_frames[static_cast<size_t>(car) - 1];
}

bool C_railway::GetEntryPoint(int32_t entry, int32_t car, S_vector* point, S_vector* dir) const {
  if (entry < 0 || static_cast<size_t>(entry) >= entries.size()) return false;
  Y3D_frame* f = GetWagonFrame(car);
  if (!f) return false;
  const S_matrix& w = f->GetWorldMatrix();
  const S_rail_entry& e = entries[static_cast<size_t>(entry)];
  const S_vector o = e.outside * w;
  if (point) *point = o;
  // Points from the outside end to the inside one, in world space and level.
  if (dir) *dir = EntryFlatUnit(e.inside * w - o);
  return true;
}

bool C_railway::FindEntry(const C_human* human, S_vector* pos_out, S_vector* dir_out,
                          int32_t* car) const {
  if (!human) return false;
  const int32_t t = human->GetType();
  // The two searches answer in different spaces: the inside one in car space, the outside one in
  // the world. The inside search also leaves *car untouched.
  if ((t == kActorPlayer || t == kActorHuman || t == kActorEnemy) && human->car.vehicle)
    return FindEntryInside(human, pos_out, dir_out);
  return FindEntryOutside(human, pos_out, dir_out, car);
}

bool C_railway::FindEntryOutside(const C_human* human, S_vector* pos_out, S_vector* dir_out,
                                 int32_t* car_out) const {
  Y3D_frame* hf = human->GetFrame();
  const S_vector at = hf ? hf->GetWorldPos() : human->pos;
  const uint32_t car = NearestCar(at);
  Y3D_frame* f = GetWagonFrame(static_cast<int32_t>(car));
  // Written before the checks, so the caller gets the car number even when no entry is found.
  if (car_out) *car_out = static_cast<int32_t>(car);
  if (entries.empty() || !f) return false;
  const S_matrix& w = f->GetWorldMatrix();
  const S_rail_entry* best = nullptr;
  // Starting from the reach limit makes one comparison do two jobs: an entry must be within reach
  // and nearer than the best so far. At equal distance the earlier entry wins.
  float best_d = kRailEntryReachSq;
  for (const S_rail_entry& e : entries) {
    const float d = (e.outside * w - at).LengthSquared();
    if (d < best_d) {
      best = &e;
      best_d = d;
    }
  }
  if (!best) return false;
  const S_vector o = best->outside * w;
  if (pos_out) *pos_out = o;
  if (dir_out) *dir_out = EntryUnit(best->inside * w - o);
  return true;
}

bool C_railway::FindEntryInside(const C_human* human, S_vector* pos_out, S_vector* dir_out) const {
  // Compared with the entries without a matrix, so the position counts as car space. Adding the
  // direction favours the door being faced: at x = 0 facing +x, doors at 1.2 and -1.0 are measured
  // from 1, giving 0.2 and 2.0, so the farther door ahead wins.
  const S_vector at = human->pos + human->dir;
  const S_rail_entry* best = nullptr;
  float best_d = kRailEntryReachSq;
  for (const S_rail_entry& e : entries) {
    const float d = (e.inside - at).LengthSquared();
    if (d < best_d) {
      best = &e;
      best_d = d;
    }
  }
  if (!best) return false;
  if (pos_out) *pos_out = best->inside;
  if (dir_out) *dir_out = EntryUnit(best->outside - best->inside);
  return true;
}

bool C_railway::FindNearestEntryOnWagon(const S_vector& world_pos, S_vector* pos_out,
                                        S_vector* dir_out, uint32_t* car_out) const {
  const uint32_t car = NearestCar(world_pos);
  Y3D_frame* f = GetWagonFrame(static_cast<int32_t>(car));
  if (!f) return false;
  const S_matrix& w = f->GetWorldMatrix();
  const S_rail_entry* best = nullptr;
  float best_d = kRailEntryReachSq;
  for (const S_rail_entry& e : entries) {
    // Only entries on the car's positive x side count; one at exactly 0 is skipped.
    if (!(e.outside.x > 0.0f)) continue;
    const float d = (e.outside * w - world_pos).LengthSquared();
    if (d < best_d) {
      best = &e;
      best_d = d;
    }
  }
  if (!best) return false;
  const S_vector o = best->outside * w;
  if (pos_out) *pos_out = o;
  if (dir_out) *dir_out = EntryFlatUnit(best->inside * w - o);
  // Unlike FindEntryOutside, the car number is written only on success.
  if (car_out) *car_out = car;
  return true;
}

// Works wholly in car space. The direction points out of the car and is level.
bool C_railway::FindNearestEntry(const S_vector& local_pos, S_vector* pos_out,
                                 S_vector* dir_out) const {
  const S_rail_entry* best = nullptr;
  float best_d = kRailEntryReachSq;
  for (const S_rail_entry& e : entries) {
    if (!(e.inside.x > 0.0f)) continue;
    const float d = (e.inside - local_pos).LengthSquared();
    if (d < best_d) {
      best = &e;
      best_d = d;
    }
  }
  if (!best) return false;
  if (pos_out) *pos_out = best->inside;
  if (dir_out) *dir_out = EntryFlatUnit(best->outside - best->inside);
  return true;
}

bool C_railway::CanBoard() const {
  switch (drive.state) {
    case kRailArrived:
    case kRailUnloading:
    case kRailBoarding:
    case kRailDoorsOpen: return true;
    case kRailBlocked:
    case kRailRedLight:
    case kRailDriverDown:
    // Held up on the way, a tram can be boarded only at a complete stop, and a metro not at all.
    case kRailFollowing: return !metro && drive.speed == 0.0f;
    default: return false;
  }
}

// ---- the city's pedestrians ----

void C_railway::CallPedestrians() {
  std::vector<S_door_point> doors_out;
  for (size_t k = 0; k <= cars.wagon_frames.size(); ++k) {
    Y3D_frame* f = GetWagonFrame(static_cast<int32_t>(k));
    if (!f) continue;
    const S_matrix& w = f->GetWorldMatrix();
    // The car's matrix without its position, so that directions are turned but not shifted.
    S_matrix r = w;
    r.SetPos(S_vector(0, 0, 0));
    for (size_t j = 0; j < entries.size(); ++j) {
      const S_rail_entry& e = entries[j];
      // Keeps doors whose way in runs towards negative x: outside 1.5 and inside 0.8 give -0.7 and
      // pass, while the mirrored door gives 0.7 and is skipped.
      if (!(e.inside.x - e.outside.x < 0.0f)) continue;
      S_vector d = e.inside - e.outside;
      d.y = 0.0f;
      // Too short to normalise, so the way in becomes straight along negative x, the side the test
      // above let through.
      if (d.LengthSquared() < 1e-8f)
        d = S_vector(-1, 0, 0);
      else
        RailNormalise(d);
      doors_out.push_back(
          {static_cast<int32_t>(k), static_cast<int32_t>(j), e.outside * w, d.RotateByMatrix(r)});
    }
  }
  dbgPrintf("C_railway(%s): calls the pedestrians to %d doors", frame ? frame->GetName() : "",
            static_cast<int>(doors_out.size()));
  if (!doors_out.empty()) PedestriansBoardTrain(this, doors_out);
}

// ---- the inside of a car ----

void C_railway::SetInsideWagon(bool on, Y3D_frame* car_frame) {
  // Recorded before any check, so it is right even when there is no shared frame to link.
  inside_wagon = on ? car_frame : nullptr;
  Y3D_frame* dummy = g_wagon_inside_frame;
  Y3D_scene* scene = Scene();
  if (!dummy) return;
  if (!on) {
    dummy->LinkTo(nullptr, 0);
    if (scene) scene->RemoveExtraFrame(dummy);
    return;
  }
  if (!car_frame) return;
  // The bounds are refreshed before the copy, so the shared frame takes on the car's current
  // extent.
  car_frame->UpdateHRBoundVol();
  dummy->box = car_frame->hr_box;
  dummy->LinkTo(car_frame, 0);
  if (scene) scene->AddExtraFrame(dummy);
}

// ---- lamps ----

namespace {

struct S_lamp_context {
  C_railway* train;
  Y3D_frame* car;
};

int32_t SetupLamp(Y3D_frame* f, void* context) {
  const S_lamp_context& c = *static_cast<S_lamp_context*>(context);
  std::string text = f->GetUserText();
  // Lamp texts match in any case, unlike the marker texts of the scan.
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  C_mission* mission = Mission();
  const bool night = mission && mission->night_mission;
  if (text == "RAIL_LIGHT_ON") {
    f->SetOn(night);
  } else if (text == "RAIL_LIGHT_OFF") {
    f->SetOn(!night);
  } else if (text == "RAIL_PROJECTOR") {
    const int32_t detail = g_game ? g_game->GetOptions().detail_level1 : 0;
    // Projectors need both night and a detail level above 1. Otherwise the marker frame is
    // switched off and nothing is created.
    if (!night || detail <= 1) {
      f->SetOn(false);
      return 0;
    }
    Y3D_visual* v = g_y3d_driver ? g_y3d_driver->CreateVisual(Y3DVISUAL_PROJECTOR) : nullptr;
    if (!v) return 0;
    SyncFrameMatrix(f);
    const S_matrix& w = c.car->GetWorldMatrix();
    // The projector is linked beside the car, not under it, so its pose is worked out through the
    // car's matrix. The entry in attached keeps the car-space pose and the car along with it.
    SetFramePos(v, f->GetPos() * w);
    S_quat q = f->rot.RotateByMatrix(w);
    q.Normalize();
    SetFrameRot(v, q);
    v->SetScale(S_vector(4.0f, 10.0f, 9.0f));
    v->SetProjectionColor(S_vector(1.0f, 1.0f, 1.0f));
    v->SetProjectionMode(4);
    v->LinkTo(c.car->GetParent(), 0);
    Y3D_texture* texture = nullptr;
    if (g_ygraph && g_ygraph->LoadTexture("railprojector.bmp", nullptr, 0, &texture) >= 0 &&
        texture) {
      static_cast<Y3D_projector*>(v)->SetTexture(texture);
      // Gives up the reference from loading once the projector has been given the texture. If
      // loading fails, the projector is still switched on without one.
      texture->Release();
    }
    v->SetProjecting(1);
    v->SetOn(true);
    v->Update();
    // The created visual is kept here until FreePeople unlinks and releases it. Nothing checks for
    // an earlier projector, so running SetupLamps again adds another.
    c.train->attached.push_back({f->GetPos(), f->rot, v, c.car});
  }
  return 0;
}

}  // namespace

void C_railway::SetupLamps() {
  for (size_t k = 0; k <= cars.wagon_frames.size(); ++k) {
    Y3D_frame* car = GetWagonFrame(static_cast<int32_t>(k));
    if (!car) continue;
    S_lamp_context context{this, car};
    car->EnumFrames(SetupLamp, &context, Y3DMASK_ANY);
  }
}

// ---- release ----

void C_railway::FreePeople(bool park_models) {
  // Must come before the clears: the mission still holds the addresses of these areas.
  WithdrawUseAreas();
  boarding_areas.clear();
  exit_areas.clear();
  windows.Clear();
  for (S_rail_attached& a : attached) {
    if (!a.frame) continue;
    a.frame->LinkTo(nullptr, 0);
    a.frame->Release();
  }
  attached.clear();
  for (Y3D_frame* light : lights) {
    if (auto* sector = light->GetType() == Y3DFRAME_LIGHT && Scene() ? Scene()->GetPrimarySector()
                                                                      : nullptr)
      sector->RemoveLight(static_cast<Y3D_light*>(light));
    light->LinkTo(nullptr, 0);
    light->Release();
  }
  lights.clear();
  C_collision_world* world = CollWorld();
  for (C_rail_rider* r : riders) {
    if (r->model) {
      r->model->LinkTo(nullptr, 0);
      // A parked model is handed to the game's store instead of being released.
      if (park_models && g_game)
        g_game->StoreFrame(r->model);
      else
        r->model->Release();
    }
    r->ReleaseResources();
    // The driver is a member of the train, so its resources are released but the object itself is
    // not deleted.
    if (r != &driver) delete r;
  }
  riders.clear();
  for (S_coll_volume* v : rider_volumes) {
    // A volume with a cell is still in the collision world and has to leave it before it is
    // deleted.
    if (world && v->cell) world->RemoveObject(v);
    delete v;
  }
  rider_volumes.clear();
  // The floor lists go before the boxes whose volumes they point at.
  floors.clear();
  boxes.clear();
  places.Free();
  doors.Free();
  entries.clear();
  if (g_wagon_inside_frame) {
    // Taken out of the scene and unlinked before the release, then set to null so later calls do
    // not touch a released frame.
    if (Y3D_scene* scene = Scene()) scene->RemoveExtraFrame(g_wagon_inside_frame);
    g_wagon_inside_frame->LinkTo(nullptr, 0);
    g_wagon_inside_frame->Release();
    g_wagon_inside_frame = nullptr;
  }
  inside_wagon = nullptr;
  rider_uses = 0;
}
