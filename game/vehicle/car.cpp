// The car as a whole: construction, binding to a model, mission start and
// end, the shadow and the answers for materials and velocity. Each area's
// operations are in car_<area>.cpp.
#include "game/vehicle/car.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/framework/actor_world.h"
#include "game/framework/car_index.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/ui/hud.h"
#include "game/vehicle/model_frames.h"
#include "game/vehicle/truck.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

// RegisterSector fills this list with plain pointers and takes no reference, so an entry does not
// keep its sector alive.
std::vector<Y3D_frame*> g_sector_registry;
std::vector<Y3D_frame*> g_sector_registry_2;

namespace {

constexpr char kShadowModel[] = "cars low shadow.Y3D";
constexpr uint32_t kModelNameMax = 31;  // the name field holds 32 bytes with its zero

// Null while no game runs; the callers here test for it.
C_mission* Mission() { return g_game ? g_game->GetMission() : nullptr; }
Y3D_scene* Scene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

// A marker frame's value is kept; the frame leaves the model.
void TakeOut(Y3D_frame* model, Y3D_frame* marker) {
  // The extra reference keeps the marker alive while it is unlinked and removed from the model's
  // parts. The final Release may destroy it, so callers read its position and box before calling
  // this.
  marker->AddRef();
  marker->LinkTo(nullptr);
  if (model && model->GetType() == Y3DFRAME_MODEL)
    static_cast<Y3D_model*>(model)->RemovePart(marker);
  marker->Release();
}

// Under a parent the scale comes from the world matrix, which includes the parents' scaling; a
// frame without a parent has just its own.
float YScale(Y3D_frame* frame) {
  if (frame->GetParent()) return frame->GetWorldMatrix().GetScale().y;
  return frame->scale.y;
}

}  // namespace

// Expects a name ending in two characters, a dot and a three-letter extension. For
// "cars\poli01.Y3D" the fifth character from the end gives variant 1, cutting six characters
// leaves "cars\poli", and the name becomes "POLI". A text shorter than six characters leaves the
// name empty, and a character that is no digit leaves variant 0.
void ParseCarModelName(const char* file_name, std::string& name, uint32_t& variant) {
  const std::string text = file_name ? file_name : "";
  name.clear();
  variant = 0;
  if (text.size() >= 5) {
    const char digit = text[text.size() - 5];
    if (digit >= '0' && digit <= '9') variant = static_cast<uint32_t>(digit - '0');
  }
  if (text.size() < 6) return;
  const std::string cut = text.substr(0, text.size() - 6);
  const size_t slash = cut.find_last_of("\\/");
  name = slash == std::string::npos ? cut : cut.substr(slash + 1);
  if (name.size() > kModelNameMax) name.resize(kModelNameMax);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Compares exactly, so it needs the upper-case name that ParseCarModelName delivers.
bool IsPoliceModel(const std::string& name) {
  return name == "POLCAD" || name == "POLI" || name == "POLIMFOR" || name == "POLIMTUD";
}

C_car::C_car() {
  type = kActorCar;
  vehicle.owner = this;
  vehicle.placement.actor = this;
  // Drawn once per car and copied into tank_hits_left at each GameInit, so the same car keeps its
  // number from mission to mission. A draw of 37 gives 37 % 5 + 5 = 7; the range is 5 to 9 for
  // draws that are not negative.
  damage.tank_hit_count = GameRand() % 5 + 5;
}

C_car::~C_car() {
  // The global pointer and the map mark refer to this car and must not outlive it.
  if (g_current_car == this) g_current_car = nullptr;
  g_hud.RemoveMapMark(this);
  // The model frame's actor cell goes with the car's vehicle, unless another
  // actor took the frame since.
  if (Y3D_frame* model = vehicle.model) {
    const C_actor* linked = GetFrameActor(model);
    if (!linked || linked == this) UnlinkFrameActor(model);
  }
}

// ---- binding a model ----

bool C_car::SetFrame(Y3D_frame* new_frame) {
  shadow = nullptr;
  prefetch_tree.Restart();  // the next late step takes the new model's
  if (!C_actor::SetFrame(new_frame)) return false;
  damage.body = S_car_body_damage{};
  damage.body.body_health = 100.0f;
  if (!vehicle.BindModel(new_frame)) return false;
  InstallVehicleHooks();

  // Reference points for AI and traffic.
  contact.front_point = contact.rear_point = S_vector(0, 0, 0);
  contact.front_point_world = contact.rear_point_world = S_vector(0, 0, 0);
  Y3D_frame* front = new_frame->FindChildFrame("AI00", Y3DMASK_DUMMY);
  Y3D_frame* rear = new_frame->FindChildFrame("AI01", Y3DMASK_DUMMY);
  // Both markers are required unless the vehicle's options allow any model. In that case the
  // points stay at zero, even when one of the two was found.
  if ((!front || !rear) && !(vehicle.vehicle_options & kVehicleAnyModel)) return false;
  if (front && rear) {
    // The markers' positions are carried through the body frame's transform here, while the frames
    // still exist.
    contact.front_point = model_frames::Through(vehicle.body_frame, front->GetPos());
    contact.rear_point = model_frames::Through(vehicle.body_frame, rear->GetPos());
    TakeOut(new_frame, front);
    TakeOut(new_frame, rear);
  }

  // One seat per door entry of the vehicle, where the model marks it. Areas
  // of the seats before go out of the list first: it points into them.
  RemoveSeatAreas();
  seating.seats.clear();
  // A seat is added for each door entry, marked or not, so that a seat's index always equals its
  // door's index. The "SM" mark is tried first and gives variant 1; "LG" is the fallback and gives
  // variant 0.
  for (int32_t n = 0; n < vehicle.GetDoorCount(); ++n) {
    S_car_seat seat;
    const std::string n_text = std::to_string(n);
    uint8_t variant = 1;
    Y3D_frame* mark = new_frame->FindChildFrame(("SM" + n_text + "*").c_str(), 0x10020);
    if (!mark) {
      variant = 0;
      mark = new_frame->FindChildFrame(("LG" + n_text + "*").c_str(), 0x10020);
    }
    if (mark) {
      seat.exists = 1;
      // A mark right below the model is in the model's own coordinates.
      seat.point = mark->GetParent() == new_frame
                       ? mark->GetPos()
                       : model_frames::Through(mark->GetParent(), mark->GetPos());
      seat.variant = variant;
      TakeOut(new_frame, mark);
    }
    seating.seats.push_back(seat);
  }
  // Each seat's door point and get-in motion, from the get-in animation its
  // door calls for (a car whose first door entry has no door is an open car).
  const bool open_car = !vehicle.loads.seats.empty() && !vehicle.loads.seats[0].door;
  // Runs after all seats are in the list, as GetSeatMotion writes straight into its elements. A
  // seat whose door query fails keeps its default door point and motion.
  for (int32_t n = GetSeatCount(); n-- > 0;) {
    uint8_t right = 0, usable = 0, large = 0, open = 0;
    if (!QueryDoor(n, &right, &usable, &large, &open)) continue;
    const int32_t anim =
        C_human::GetCarAnimId(right != 0, usable != 0, large != 0, open != 0, false, open_car);
    S_car_seat& seat = seating.seats[static_cast<size_t>(n)];
    GetSeatMotion(static_cast<uint32_t>(n) | 0x80000000u, static_cast<uint32_t>(anim),
                  &seat.door_point, &seat.motion);
  }

  const char* file_name = new_frame->GetType() == Y3DFRAME_MODEL
                              ? static_cast<Y3D_model*>(new_frame)->GetFileName()
                              : "";
  // Sets the name that the police test below and the shadow's table lookup in ShowShadow use.
  ParseCarModelName(file_name, name, colour_variant);
  police_model = IsPoliceModel(name) ? 1 : 0;

  damage.fuel_point = S_vector(0, 0, 0);
  if (Y3D_frame* fuel = new_frame->FindChildFrame("FUEL", Y3DMASK_DUMMY)) {
    damage.fuel_point = fuel->GetPos();
    TakeOut(new_frame, fuel);
  }
  damage.tank_point = S_vector(0, 0, 0);
  damage.tank_half_height = 0.0f;
  if (Y3D_frame* tank = new_frame->FindChildFrame("TANK", Y3DMASK_DUMMY)) {
    damage.tank_point = tank->GetPos();
    // Half the box's height in the marker's own units, scaled to the world. A box from 0.1 to 0.5
    // with scale 2 gives 0.4 * 0.5 * 2 = 0.4. It has to be computed before the marker is taken
    // out, because the scale depends on its parent.
    damage.tank_half_height = std::abs(tank->box.max.y - tank->box.min.y) * 0.5f * YScale(tank);
    TakeOut(new_frame, tank);
  }
  return true;
}

// ---- mission start and end ----

void C_car::GameInit() {
  C_mission* mission = Mission();
  vehicle.SetSoundsOn(false);
  C_actor::GameInit();
  // No level is in force until SetLevel(0) below, which needs the levels loaded here.
  setup.level = -1;
  LoadLevels();
  // Cleared so that ShowShadow(true) further down really attaches; it does nothing while this is
  // set.
  shadow_attached = 0;
  contact.in_water = 0;
  drive.forced_steering = 0;
  seating.registered_areas = 0;
  // A draw of 250 gives (50 - 100) * 0.01 = -0.5; for draws that are not negative the value lies
  // between -1.00 and 0.99.
  drive.forced_steering_value = static_cast<float>(GameRand() % 200 - 100) * 0.01f;

  RegisterSeatAreas();
  // The first two doors keep the angle they have; this limit applies from the third on.
  for (int32_t n = 2; n < GetSeatCount(); ++n) vehicle.SetDoorMaxAngle(n, 1.54f);

  seating.enabled_areas = 0xffffffffu;
  SetLevel(0);
  drive.climb_factor = drive.climb_factor_floor = 1.0f;
  // The vehicle keeps its own position and direction, which must match the actor's before the
  // vehicle starts.
  vehicle.motion.position = pos;
  vehicle.motion.axis_forward = dir;
  UpdatePowerRatio();
  // The vehicle's immediate control bytes join with the controls.
  vehicle.GameInit();
  vehicle.SetFuel(1000.0f);

  // A reference, so each change below lands in the vehicle's own light word. NotifyChange follows
  // each step, after the word has its new value.
  uint32_t& lights = vehicle.lights.light_word;
  lights = (lights | 0x8 | 0x800 | 0x8000) & ~0x80u;
  vehicle.NotifyChange();
  lights &= ~0x10u;
  vehicle.NotifyChange();
  lights &= ~0x20u;
  vehicle.NotifyChange();
  vehicle.SetProjector(0xffffffffu, S_vector(15.0f, 15.0f, 15.0f));
  // Without a mission the car starts as by day, with the mode bits cleared.
  if (mission && mission->night_mission)
    lights |= kLightModeMask;
  else
    lights &= ~kLightModeMask;
  vehicle.NotifyChange();

  for (S_car_seat& seat : seating.seats) {
    seat.occupant = nullptr;
    seat.pending_damage = 0.0f;
  }

  // Keeps a shadow that already exists and otherwise makes one, still hidden.
  MakeShadow();

  std::fill(std::begin(contact.contact_bytes), std::end(contact.contact_bytes), 0);
  drive.motor_destroyed = drive.destroyed_motor_brake = 0;
  // Must be cleared before ShowShadow, which does not switch on the shadow of a dead car.
  dead = 0;
  damage.burning = 0;
  damage.burn_timer = 0;
  drive.lock_count = 0;
  damage.tank_hits_left = damage.tank_hit_count;
  drive.freshly_initialised = 1;
  traffic.police_suspect = 0;
  seating.use_disabled = 0;
  traffic.offence_reported = 0;
  drive.broken_motor = 0;
  ShowShadow(true);
  replay.pending_events.clear();
  replay.recording = (rec_flags & kRecRecording) ? 1 : 0;
  // Comes before the body's health is refilled further down, so the full value is what remains.
  vehicle.ResetDamage(0);
  if (frame) {
    ResetVisualsA(frame);
    ResetVisualsB(frame);
    frame->Update();
    // The point handed over lies one unit above the frame's origin, not at the origin itself.
    if (Y3D_scene* scene = Scene())
      scene->SetFrameSector(frame, frame->GetWorldPos() + S_vector(0.0f, 1.0f, 0.0f));
  }

  // Refilled from the body's maximum, which need not be the 100 that SetFrame starts with.
  damage.body.body_health = damage.body.body_max_health;
  seating.must_steal = 0;
  damage.show_damage = 0;
  drive.no_scare[0] = drive.no_scare[1] = 0;
  drive.sleep_request = 0;
  contact.in_water = 0;
  contact.invisible = 0;
  seating.hold_timer = 0;
  seating.hold_active = 0;
  drive.swerve_request = 0;
  drive.forced_detail_on = drive.forced_detail_off = 0;
  drive.headlights_scripted = 0;
  damage.last_attacker = nullptr;
  drive.step_cap = 1000.0f;
  drive.time_scale = 1.0f;
  damage.energy_display = 3;
  // Starts at the present position, so the first comparison with it does not see a jump from the
  // place of an earlier mission.
  drive.previous_position = pos;

  // All doors start shut, whatever state they were left in.
  for (int32_t d = vehicle.GetDoorCount(); d-- > 0;) {
    vehicle.SetDoorOpen(d, 0.0f, true);
    vehicle.SetDoorSpeed(d, 2.0f);
  }

  contact.obstacle_point = S_vector(0.0f, -900000.0f, 0.0f);
  contact.no_material = 0;
  traffic.marked_time = 0;
  damage.burn_limit = 0;
  contact.contact_seen = 0;
  contact.ahead_test_time = 0;
  contact.ahead_test_state = 0;
  drive.broken_motor_phase_length = drive.broken_motor_phase_time = 0;
  drive.broken_motor_phase = 0;
  drive.age = 1000;
  contact.obstacle_flag = 0;
  // The explosion's global block joins with the explosion.
  drive.detail_1000_suppressed = 0;
  traffic.crew_reference = 0;
  drive.in_tunnel = 0;
  traffic.counted_by_traffic = 0;
  drive.player_driving = 0;
  drive.horn_timer = 0;
  drive.forced_visible = 0;
  contact.contact_this_frame = 0;
  sounds_allowed = 1;

  // Gives each car a different reading: a draw of 1000 gives 1000 * 150 + 251000 = 401000.
  vehicle.motion.odometer = static_cast<float>(GameRand()) * 150.0f + 251000.0f;
  vehicle.SetSoundsOn(true);
}

// What the mission left of a damaged car: its body's health, the parts that
// lost health or came off, and the flat tyres. An undamaged car says nothing.
void C_car::LogDamage() const {
  const S_car_body_damage& body = damage.body;
  int32_t hurt = 0, broken = 0, flat = 0;
  for (const S_deform_part& part : vehicle.damage.deform_parts) {
    // A part that came off counts as broken and not also as worn, so the two numbers can be added.
    if (part.flags & kPartBroken)
      ++broken;
    else if (part.health < part.max_health)
      ++hurt;
  }
  for (const S_vehicle_wheel* w : vehicle.wheels)
    if (w && (w->flags & kWheelPunctured)) ++flat;
  // Silent when the body has its full health and no part or tyre was counted.
  if (!(body.body_health < body.body_max_health) && hurt + broken + flat == 0) return;
  dbgPrintf(
      "C_car::GameDone(%s): body health %.0f of %.0f, %d parts worn, %d broken off, %d "
      "tyres flat",
      vehicle.model_name.c_str(), body.body_health, body.body_max_health, hurt, broken, flat);
}

// Takes down what GameInit and the mission built. The two log lines come first, while the vehicle
// still holds its motion, damage and replay data.
void C_car::GameDone() {
  const S_vehicle_motion_state& m = vehicle.motion;
  dbgPrintf("C_car::GameDone(%s): the body at (%.2f, %.2f, %.2f), %.2f m/s, %s",
            vehicle.model_name.c_str(), m.position.x, m.position.y, m.position.z, m.speed,
            (m.state_flags & kVehicleAwake) ? "awake" : "asleep");
  LogDamage();
  if (replay.replayed_frames) {
    // A cut-scene's car: the sample it was shown by last.
    dbgPrintf("C_car::GameDone(%s): %u frames replayed, the last sample in gear %d at %.0f rpm",
              vehicle.model_name.c_str(), replay.replayed_frames,
              (replay.steering_and_gear >> 8) - 1,
              static_cast<float>(replay.revolutions) / 65535.0f * vehicle.drive.max_revs * 60.0f);
    replay.replayed_frames = 0;
  }
  vehicle.SetSoundsOn(false);
  vehicle.GameDone();
  C_actor::GameDone();
  RemoveSeatAreas();
  seating.registered_areas = 0;
  setup.levels.clear();
  // Detaches the effect from the mission before the shadow frame it was given is released below.
  ShowShadow(false);
  if (shadow) {
    shadow->LinkTo(nullptr);
    // Gives back the reference that MakeShadow took; the null lets the next GameInit make a new
    // shadow.
    shadow->Release();
    shadow = nullptr;
  }
  for (int32_t d = vehicle.GetDoorCount(); d-- > 0;) vehicle.SetDoorOpen(d, 0.0f, true);
  // A car that owns its model gives it up here. Clearing both pointers keeps the destructor from
  // reaching for the released frame.
  if (owns_model && frame) {
    UnlinkFrameActor(frame);
    frame->LinkTo(nullptr);
    if (vehicle.model == frame) {
      vehicle.model->Release();
      vehicle.model = nullptr;
    }
    frame = nullptr;
  }
  g_hud.RemoveMapMark(this);
  if (g_current_car == this) g_current_car = nullptr;
  // The traffic manager's count of its cars is lowered by the traffic code.
  traffic.counted_by_traffic = 0;
}

// ---- the shadow ----

void C_car::MakeShadow() {
  if (shadow) return;
  Y3D_scene* scene = Scene();
  Y3D_frame* loaded = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!loaded) return;
  Y3D_frame* box = nullptr;
  if (scene && g_model_cache.Load(loaded, kShadowModel, 0, nullptr, nullptr) == 0)
    box = loaded->FindChildFrame("Box01", Y3DMASK_VISUAL);
  if (box) {
    box->LinkTo(scene->GetPrimarySector());
    // The car's own reference. The box has to survive both its removal from the loaded model and
    // that model's release at the end.
    box->AddRef();
    // Hidden until ShowShadow(true) switches it on.
    box->SetOn(false);
    const S_vector& size = vehicle.GetBoxSize(false);
    // Width and length follow the vehicle's box, while the height stays at 1. The matrix is
    // brought up to date right after, before the box leaves its model.
    box->SetScale(S_vector(size.x, 1.0f, size.z));
    SyncFrameMatrix(box);
    box->Update();
    static_cast<Y3D_model*>(loaded)->RemovePart(box);
    shadow = box;
  }
  // Reached with or without a box, so the temporary model is released either way.
  loaded->Release();
}

// Leads from world coordinates into the car's own; a car without a frame answers with the
// identity.
S_matrix C_car::GetInvMatrix() const {
  Y3D_frame* f = GetFrame();
  return f ? f->GetWorldMatrix().Inverse() : S_matrix::MakeIdentity();
}

// The flag shadow_attached pairs each attach with one detach, so repeated calls with the same
// value do nothing. It is set even when there is no shadow or mission, and a dead car's shadow is
// attached without being switched on.
void C_car::ShowShadow(bool on) {
  C_mission* mission = Mission();
  if (on && !shadow_attached) {
    if (shadow) {
      if (!dead) shadow->SetOn(true);
      if (mission && frame)
        mission->AttachFrameEffect(frame, 1, 4, shadow, g_game_tables.FindCarByModel(name.c_str()));
    }
    shadow_attached = 1;
  } else if (!on && shadow_attached) {
    if (mission && frame) mission->DetachFrameEffect(frame, 1);
    if (shadow) shadow->SetOn(false);
    shadow_attached = 0;
  }
}

// ---- answers ----

void C_car::GetVelocity(S_vector* out) {
  if (out) *out = vehicle.motion.velocity;
}

// The answer is -1 while materials are switched off, 24 for glass, 18 for the roof, 19 for a wheel
// and 20 for the rest of the car, a null or unknown part included. Parts that broke off are passed
// over, and a part of another kind falls through to the wheels and then to 20.
int32_t C_car::GetMaterial(Y3D_frame* part) {
  if (contact.no_material) return -1;
  const std::vector<S_deform_part>& parts = vehicle.damage.deform_parts;
  for (size_t i = parts.size(); i-- > 0;) {
    const S_deform_part& p = parts[i];
    if (p.frame != part || (p.flags & kPartBroken)) continue;
    if (p.kind == kPartGlass) return 24;
    if (p.kind == kPartRoof) return 18;
  }
  for (const S_vehicle_wheel* w = vehicle.wheel_chain; w; w = w->next)
    if (part && w->wheel_frame == part) return 19;
  return 20;
}

// Clears the car's plain pointers to an actor, so that none is followed once the actor is gone.
// Recorded events naming the actor are dropped whole, and a truck also clears its riders.
void C_car::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  if (damage.last_attacker == actor) damage.last_attacker = nullptr;
  if (race.car_ahead == actor) race.car_ahead = nullptr;
  std::erase_if(replay.pending_events,
                [&](const S_car_record_event& e) { return e.actor == actor; });
  for (S_car_seat& seat : seating.seats)
    if (seat.occupant && static_cast<const C_actor*>(seat.occupant) == actor)
      seat.occupant = nullptr;
  if (subtype == kTruckSubtype) static_cast<C_truck*>(this)->ForgetRider(actor);
}

// Code 123 allows the sounds; every other code silences the car.
void C_car::Signal(int32_t code) {
  const bool on = code == 123;
  vehicle.SetSoundsOn(on);
  sounds_allowed = on ? 1 : 0;
}

// ---- registries of the vehicle code ----

void RegisterSector(Y3D_frame* sector) {
  if (std::find(g_sector_registry.begin(), g_sector_registry.end(), sector) ==
      g_sector_registry.end())
    g_sector_registry.push_back(sector);
}
