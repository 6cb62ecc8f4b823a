// A car's explosion and its torn-off parts: wheels and loose body parts
// become car part actors; the explosion leaves a burnt-out wreck, a second
// car of the table's wreck model, where the car was.
#include <cmath>
#include <string>

#include "game/city/police_manager.h"
#include "game/framework/actor_world.h"
#include "game/framework/car_index.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/objects/car_part.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/recorder.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// The class code and mass of the part kinds that can be torn off.
struct S_car_part_class {
  int16_t kind;
  float mass;
  uint8_t code;
};
constexpr S_car_part_class kCarPartClasses[] = {
    {kPartBumper, 10.0f, 2}, {kPartMirror, 2.0f, 5}, {kPartLight, 4.0f, 3},
    {kPartWing, 7.0f, 6},    {kPartPlate, 2.0f, 4},  {kPartDoor, 20.0f, 7},
};
constexpr uint8_t kCarPartWheel = 1;
constexpr float kCarWheelMass = 10.0f;

const S_car_part_class* CarPartClassOf(int16_t kind) {
  for (const S_car_part_class& c : kCarPartClasses)
    if (c.kind == kind) return &c;
  return nullptr;
}

C_mission* ExplosionMission() { return g_game ? g_game->GetMission() : nullptr; }

// Every lamp dark, in the order the light code expects its changes.
void CarLightsOff(C_vehicle& v) {
  uint32_t& w = v.lights.light_word;
  w &= ~(kLightIndicatorHold | kLightBrakeAuto | kLightReverseAuto | kLightOn);
  v.NotifyChange();
  w &= ~kLightBeaconLeft;
  v.NotifyChange();
  w &= ~kLightBeaconRight;
  v.NotifyChange();
  v.SetIndicatorLeft(false);
  v.SetIndicatorRight(false);
  w &= ~kLightMain;
  v.NotifyChange();
  if (!(w & kLightBrakeAuto)) w &= ~kLightBrake;
  v.NotifyChange();
  if (!(w & kLightReverseAuto)) w &= ~kLightReverse;
  v.NotifyChange();
}

// The impulse that throws a part at p away from the centre c.
S_vector CarThrowImpulse(const S_vector& p, const S_vector& c) {
  S_vector d = p - c;
  d.Normalize();
  return S_vector(90.0f * d.x, std::fabs(90.0f * d.y), 90.0f * d.z);
}

Y3D_frame* NewModelFrame() {
  return g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : Y3DNewFrame(Y3DFRAME_MODEL);
}

}  // namespace

// ---- torn-off parts ----

bool C_car::SpawnCarPart(Y3D_frame* part_frame, const S_car_part_params& params, uint8_t code,
                         int32_t index) {
  C_mission* mission = ExplosionMission();
  if (!mission) return false;  // nobody would hold the part
  auto* part = new C_car_part;
  if (!part->SetFrame(part_frame)) {
    part->Release();
    return false;
  }
  if (code == kCarPartWheel) {
    part->SetMassParams(params.wheel);
  } else {
    part->UpdateBoundVolume(params.box, params.class_code);
    part->contact_sounds[0] = params.box.mass < 5.0f ? 13 : 7;
    part->contact_sounds[1] = 20;
  }
  mission->AddActor(part);
  // The event goes to the car that lost the part, whichever car was
  // updated last. A body part is named by where it sits on the model (the
  // replaying car may list its parts in another order); a wheel by its index.
  if (replay.recording) {
    part->RecRegister();
    g_recorder.SetActorMode(part, 1);
    const uint32_t at =
        code == kCarPartWheel ? static_cast<uint32_t>(index) : vehicle.PackPartPosition(24, index);
    replay.pending_events.push_back({part, (code & 0xFFu) | at << 8});
  }
  return true;
}

bool C_car::OnWheelBroken(int32_t n, const S_vector& base, const S_vector* impulse) {
  if (n < 0 || static_cast<size_t>(n) >= vehicle.wheels.size()) return false;
  S_vehicle_wheel* w = vehicle.wheels[static_cast<size_t>(n)];
  if (!w || !w->wheel_frame) return false;
  S_car_part_params params;
  params.wheel.radius = w->radius;
  params.wheel.width = w->width;
  params.wheel.mass = kCarWheelMass;
  params.wheel.velocity = impulse ? base + *impulse * (1.0f / kCarWheelMass) : base;
  params.wheel.friction = 0.5f;
  params.wheel.rolling_coefficient = w->set1_roll_coefficient;
  if (!SpawnCarPart(w->wheel_frame, params, kCarPartWheel, n)) return false;
  w->flags |= kWheelLost;
  w->wheel_frame->SetOn(false);
  w->wheel_frame->Update();
  return true;
}

bool C_car::OnPartBroken(int32_t n, const S_vector& base, const S_vector* impulse) {
  std::vector<S_deform_part>& parts = vehicle.damage.deform_parts;
  if (n < 0 || static_cast<size_t>(n) >= parts.size()) return true;
  S_deform_part& part = parts[static_cast<size_t>(n)];
  const S_car_part_class* c = CarPartClassOf(part.kind);
  if (!c || !part.frame) return true;
  S_car_part_params params;
  params.box.mass = c->mass;
  params.box.velocity = impulse ? base + *impulse * (1.0f / c->mass) : base;
  params.box.friction = 0.5f;
  params.class_code = c->code;
  if (!SpawnCarPart(part.frame, params, c->code, n)) return false;
  part.flags |= kPartBroken;
  part.frame->SetOn(false);
  part.frame->Update();
  return true;
}

// ---- the explosion ----

bool C_car::Explode(int32_t) {
  C_mission* mission = ExplosionMission();
  C_vehicle& v = vehicle;
  const S_vector centre = v.motion.com_world;
  dbgPrintf("C_car::Explode(%s) at (%.1f, %.1f, %.1f)", name.c_str(), centre.x, centre.y, centre.z);

  // 1.-4. Dark, the blast, the kick and the debris.
  CarLightsOff(v);
  if (mission) {
    mission->Explosion(this, &centre, 10.0f, 200.0f, true, true, true, 183);
    if (mission->score_shown) mission->SetPlayerHudValue(mission->freeride_score + 100);
  }
  v.AddImpulse(S_vector(0.0f, v.motion.mass, 0.0f), centre, 0, S_vector(1.0f, 1.0f, 1.0f));
  if (mission) mission->debris.Spawn(&centre, 30, 0.1f, 0.5f, 10.0f, nullptr);

  // 5. The wreck.
  C_car* wreck = nullptr;
  Y3D_frame* wreck_frame = nullptr;
  Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr;
  // The table may name the wreck without its extension, as scene files
  // name models.
  const char* wreck_name = g_game_tables.GetWreckModel(name.c_str());
  std::string wreck_file = wreck_name ? wreck_name : "";
  if (!wreck_file.empty() && wreck_file.find('.') == std::string::npos) wreck_file += ".y3d";
  const char* wreck_model = wreck_file.empty() ? nullptr : wreck_file.c_str();
  Y3D_frame* model = v.model;
  if (wreck_model && model && mission) {
    wreck = new C_car;
    wreck_frame = NewModelFrame();
  }
  bool built = false;
  if (wreck && wreck_frame &&
      g_model_cache.Load(wreck_frame, wreck_model, 0, nullptr, nullptr) >= 0) {
    wreck_frame->SetName("aaaaa");
    if (scene && scene->GetPrimarySector()) wreck_frame->LinkTo(scene->GetPrimarySector());
    S_quat rot = S_quat::Make(model->GetWorldMatrix());
    rot.Normalize();
    SetFramePos(wreck_frame, model->GetWorldPos());
    SetFrameRot(wreck_frame, rot);
    wreck_frame->Update();
    wreck->vehicle.vehicle_options = kVehicleNoTracks | kVehicleAnyModel;
    built = wreck->SetFrame(wreck_frame);
  }
  if (!built) {
    if (wreck_model) dbgPrintf("C_car::Explode(%s): no wreck \"%s\"", name.c_str(), wreck_model);
    if (wreck) wreck->Release();
    if (wreck_frame) {
      wreck_frame->LinkTo(nullptr);
      wreck_frame->Release();
    }
    wreck = nullptr;
    wreck_frame = nullptr;
  } else {
    S_car_setup s;
    v.GetSetup(s);
    wreck->vehicle.ApplyParams(s, 0);
    wreck->vehicle.SetSoundsOn(false);
    mission->AddActor(wreck);
    // Its mission start turned the sounds on again: a wreck stays silent.
    wreck->sounds_allowed = 0;
    wreck->vehicle.SetSoundsOn(false);
    wreck->dead = 1;
    wreck->ShowShadow(false);
    ShowShadow(false);
    wreck->vehicle.drive.fuel = 0.0f;
    wreck->owns_model = 1;
    for (C_car* c : {this, wreck}) {
      c->damage.body.body_health = 0.0f;
      c->vehicle.damage.engine_health = 0.0f;
      c->vehicle.damage.gearbox_health = 0.0f;
    }
    wreck->vehicle.SetVelocity(v.motion.velocity);
    wreck->vehicle.SetAngularVelocity(v.motion.spin);
    wreck->drive.freshly_initialised = 0;
    // Made in play: a save game does not keep it.
    wreck->SetTransient(1);

    // 6. Wheels and loose parts fly; glass breaks where it is.
    int32_t wheels_off = 0, parts_off = 0, panes = 0;
    for (size_t i = v.wheels.size(); i-- > 0;) {
      S_vehicle_wheel* w = v.wheels[i];
      if (!w || (w->flags & kWheelLost)) continue;
      const S_vector at = w->wheel_frame ? w->wheel_frame->GetWorldPos() : w->centre;
      const S_vector impulse = CarThrowImpulse(at, centre);
      OnWheelBroken(static_cast<int32_t>(i), S_vector(0.0f, 0.0f, 0.0f), &impulse);
      wheels_off += (w->flags & kWheelLost) ? 1 : 0;
    }
    std::vector<S_deform_part>& parts = v.damage.deform_parts;
    for (size_t i = parts.size(); i-- > 0;) {
      if ((parts[i].flags & kPartBroken) || !parts[i].frame) continue;
      const S_vector impulse = CarThrowImpulse(parts[i].frame->GetWorldPos(), centre);
      if (parts[i].kind == kPartGlass) {
        v.DamageGlass(static_cast<int32_t>(i), impulse * 0.1f);
        ++panes;
      } else {
        OnPartBroken(static_cast<int32_t>(i), S_vector(0.0f, 0.0f, 0.0f), &impulse);
        parts_off += (parts[i].flags & kPartBroken) ? 1 : 0;
      }
      parts[i].health = 0.0f;
    }
    dbgPrintf(
        "C_car::Explode(%s): wreck \"%s\", %d wheels and %d parts thrown off, %d panes "
        "broken",
        name.c_str(), wreck_model, wheels_off, parts_off, panes);

    // 7. The car itself: dark, silent, reset, hidden and asleep.
    CarLightsOff(v);
    sounds_allowed = 0;
    v.SetSoundsOn(false);
    Reset(0);
    ShowShadow(false);
    if (mission->GetCamera()->links.car == this) mission->GetCamera()->SetCar(wreck);
    if (model) {
      model->SetOn(false);
      model->Update();
    }
    // The wreck keeps its own reference to its frame.
    wreck_frame->Release();
    if (!traffic.traffic_car) drive.sleep_request = 1;
    mission->GetPoliceManager()->AddDisposableActor(wreck);
  }

  // 8. Occupants burn with the car.
  for (size_t i = seating.seats.size(); i-- > 0;) {
    C_human* occupant = seating.seats[i].occupant;
    if (AsPlayerOrEnemy(occupant)) occupant->BurnInCar(wreck);
  }

  // 9. Dead, the engine stopped at once.
  v.damage.engine_health = 0.0f;
  dead = 1;
  v.SetEngineOn(false, true);
  damage.burning = 0;
  return true;
}
