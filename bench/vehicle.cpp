// The per-frame cost of the vehicle: the drive train alone (64 weightless
// cars with the engine running, each stepped by a 33 ms frame under changing
// throttle, so the gearbox, the automatic clutch and launch control all take
// turns), one car's physics sub-step on the ground, and a frame of 50 cars
// driving on a flat yard of the mission's collision world; the per-frame
// presentation of 50 cars: engine loops, the late step's sounds, lamps,
// wheels, strips and particles; and a truck's late step with its shaking
// parts and flaps; the player's car's force feedback, a frame of a car
// replayed from a cut-scene's track, and a frame of 10, 100 and 500 cars
// driven by the computer round their loops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/car_driver.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/tree_klz.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/vehicle/car.h"
#include "game/vehicle/car_particles.h"
#include "game/vehicle/surface_table.h"
#include "game/vehicle/truck.h"
#include "game/vehicle/tyre_table.h"
#include "game/vehicle/vehicle.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/heap_pages.h"
#include "platform/sound_file.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/support/car_model.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr int kCars = 64;

// The built-in saloon's drive train in simulation units.
void FillDriveTrain(C_vehicle& v) {
  S_vehicle_drive_state& d = v.drive;
  d.idle_revs = 550.0f / 60.0f;
  d.max_revs = 4600.0f / 60.0f;
  d.plateau_start_revs = 2800.0f / 60.0f;
  d.plateau_end_revs = 3200.0f / 60.0f;
  d.power_revs = 4200.0f / 60.0f;
  d.torque_idle = 80.0f;
  d.torque_peak = 240.0f;
  d.torque_power = 236.0f;
  d.torque_at_max_revs = 160.0f;
  d.engine_braking = 100.0f;
  d.engine_inertia = 0.24f;
  const float f = d.idle_revs / d.max_revs * d.engine_braking;
  d.idle_throttle = f / (f + d.torque_idle);
  d.clutch_capacity = 340.0f;
  d.clutch_release_rate = 4.0f;
  d.clutch_engage_rate = 1.0f / 0.6f;
  d.launch_revs = d.idle_revs;
  d.launch_band_low = d.idle_revs;
  d.launch_band_high = d.plateau_start_revs;
  d.gear_count = 4;
  const float ratios[] = {14.0f, 14.0f, 14.0f, 9.8f, 6.5f, 4.5f};
  for (int i = 0; i < 6; ++i) d.gear_ratio[i] = ratios[i];
  for (int g = 1; g <= 4; ++g) {
    d.upshift_revs[g + 1] = d.idle_revs + (d.max_revs - d.idle_revs) * 0.75f;
    d.downshift_revs[g + 1] = g == 1 ? 0.0f : d.idle_revs + (d.max_revs - d.idle_revs) * 0.2f;
  }
  d.drive_wheel_radius = 0.33f;
  d.drive_wheel_circumference = 6.28318501f * 0.33f;
  d.tank_size = 50.0f;
  d.fuel_use = 0.001f;
  d.auto_gearbox = 1;
  d.drive_contact = 1;
  d.wheel_load_torque = 2000.0f;
  v.motion.mass = 1400.0f;
  v.motion.gravity = 10.0f;
  v.SetSoundsOn(false);
  v.SetFuel(50.0f);
  v.SetEngineOn(true, true);
  v.controls.driver_present = 1;
  v.motion.state_flags = kVehicleAwake;
  v.motion.weight_force = S_vector(0, 0, 0);  // floats: no ground here
}

void BM_DriveTrainStep(benchmark::State& state) {
  std::vector<std::unique_ptr<C_vehicle>> cars;
  for (int i = 0; i < kCars; ++i) {
    cars.push_back(std::make_unique<C_vehicle>());
    FillDriveTrain(*cars.back());
  }
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < kCars; ++i) {
      C_vehicle& v = *cars[static_cast<size_t>(i)];
      // A wheel speed that follows the engine, and a throttle that comes and goes.
      v.motion.speed = v.drive.engine_revs * v.drive.drive_wheel_circumference /
                       v.drive.gear_ratio[v.drive.gear + 1];
      v.SetThrottle(((frame + i) / 30) % 2 ? 0.9f : 0.0f);
      v.SetBrake(((frame + i) / 45) % 3 == 0 ? 0.6f : 0.0f);
      v.Step(33);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_DriveTrainStep);

// ---- cars on a yard ----

namespace fs = std::filesystem;

constexpr int kYardCars = 50;
constexpr float kYardHalf = 500.0f;  // a 1 km square floor
constexpr float kYardQuad = 10.0f;   // in quads of 10 m

// A car model of dummies: body, centre box, a seat, four wheels under their
// hubs, the two reference points and two exhausts.
Y3D_model* MakeBenchCar(const std::string& name) {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  parts.push_back({"dummy", "EXHAUST1", "", S_vector(0.4f, 0.3f, -2.2f)});
  parts.push_back({"dummy", "EXHAUST2", "", S_vector(-0.4f, 0.3f, -2.2f)});
  return fixtures::MakeTestCarModel(name.c_str(), parts);
}

// The game with a mission whose collision tree is one flat floor, and cars
// standing on it in rows, engines running, each with a driver.
struct Yard {
  fs::path dir;
  std::vector<std::unique_ptr<C_vehicle>> cars;
  std::vector<Y3D_model*> models;

  Yard() {
    g_y3d_driver = Y3DGetDriver();
    g_game->Init();
    C_tree_klz_layout b;
    for (float x = -kYardHalf; x < kYardHalf; x += kYardQuad)
      for (float z = -kYardHalf; z < kYardHalf; z += kYardQuad)
        b.AddQuad({x, 0, z}, {x, 0, z + kYardQuad}, {x + kYardQuad, 0, z + kYardQuad},
                  {x + kYardQuad, 0, z});
    ByteWriter w;
    SerializeTreeKlz(b.Build(8, 16), w);
    dir = fs::temp_directory_path() / ("kavra_bench_vehicle_" + std::to_string(::getpid()));
    fs::create_directories(dir / "missions" / "bench");
    std::ofstream(dir / "missions" / "bench" / "tree.klz", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.Data().data()),
               static_cast<std::streamsize>(w.Size()));
    dtaSetDataRoot(dir.string());
    C_collision_world& world = g_game->GetMission()->collision_world;
    world.LoadTree("missions\\bench\\tree.klz", true);
    dtaResetAll();
    dtaSetDataRoot(".");
    if (!world.Tree()) std::abort();

    InstallTyreTable({});  // the built-in tyre only
    Y3D_scene* scene = g_game->GetScene();
    for (int i = 0; i < kYardCars; ++i) {
      Y3D_model* m = MakeBenchCar("car" + std::to_string(i));
      models.push_back(m);
      m->LinkTo(scene->GetPrimarySector());
      SetFramePos(m, Start(i));
      m->Update();
      cars.push_back(std::make_unique<C_vehicle>());
      C_vehicle& v = *cars.back();
      if (!v.BindModel(m)) std::abort();
      v.SetSoundsOn(false);
      v.GameInit();
      for (int f = 0; f < 100; ++f) {  // onto its springs
        v.Step(20);
        v.StepLate(20);
      }
      v.SetFuel(50.0f);
      v.SetEngineOn(true, true);
      v.controls.driver_present = 1;
    }
  }
  ~Yard() {
    for (auto& v : cars) v->GameDone();
    cars.clear();
    for (Y3D_model* m : models) {
      m->LinkTo(nullptr);
      m->Release();
    }
    FreeTyreTable();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static S_vector Start(int i) {
    return S_vector(static_cast<float>(i % 10) * 8.0f - 40.0f, 0.3f,
                    static_cast<float>(i / 10) * 8.0f - 400.0f);
  }
  // A car that drove far goes back to its start, standing.
  void KeepOnTheYard(int i) {
    C_vehicle& v = *cars[static_cast<size_t>(i)];
    if (v.motion.position.z < kYardHalf - 50.0f) return;
    v.SyncToFrame(0);
    SetFramePos(v.model, Start(i));
    v.model->Update();
    v.Restart(0.0f, false);
    v.SetEngineOn(true, true);
  }
};

Yard& TheYard() {
  static Yard yard;
  return yard;
}

// One car driving on the ground: a sub-step of 28 ms with both drive
// torque halves (tyres, forces, integration, wheel contact, engine).
void BM_CarSubStep(benchmark::State& state) {
  Yard& yard = TheYard();
  C_vehicle& v = *yard.cars[0];
  int step = 0;
  for (auto _ : state) {
    v.SubStep(0.028f, 600.0f, 600.0f);
    if (++step % 500 == 0) yard.KeepOnTheYard(0);
  }

  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarSubStep);

// A 33 ms frame of 50 cars under changing throttle and brake: each car's
// step (drive train and two sub-steps) and late step.
void BM_FiftyCarsFrame(benchmark::State& state) {
  Yard& yard = TheYard();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < kYardCars; ++i) {
      C_vehicle& v = *yard.cars[static_cast<size_t>(i)];
      v.SetThrottle(((frame + i) / 60) % 3 ? 0.8f : 0.0f);
      v.SetBrake(((frame + i) / 60) % 3 ? 0.0f : 0.5f);
      v.Step(33);
      v.StepLate(33);
      yard.KeepOnTheYard(i);
    }
  }
  state.SetItemsProcessed(state.iterations() * kYardCars);
}
BENCHMARK(BM_FiftyCarsFrame);

// ---- presentation ----

constexpr int kShownCars = 50;

// Cars with every emitter loaded, running engines, hurt engines that smoke,
// exhausts and wheels over a ground that squeals and throws dust; no world.
struct Showroom {
  fs::path dir;
  std::vector<std::unique_ptr<C_vehicle>> cars;
  std::vector<Y3D_model*> models;

  Showroom() {
    dir = fs::temp_directory_path() / ("kavra_bench_showroom_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sounds");
    const std::vector<uint8_t> wav = WriteWavBytes(8000, 1, std::vector<int16_t>(8000, 0));
    std::ofstream(dir / "sounds" / "loop.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    dtaSetDataRoot(dir.string());
    g_sound_cache.AddDir("sounds");

    std::vector<S_car_particle> entries(4);
    for (size_t i = 1; i < entries.size(); ++i) {
      auto* x = static_cast<Y3D_particle*>(Y3DNewFrame(Y3DFRAME_PARTICLE));
      x->SetParam(0, 50u);
      entries[i].emitter = x;
      entries[i].vectors = std::make_shared<S_car_particle_vectors>();
    }
    SetCarParticles(entries);
    S_vehicle_surface ground;
    ground.slide_particle = 1;
    ground.dust_particle = 2;
    ground.tyre_sound = 1;
    SetSurfaceTable({ground});

    for (int i = 0; i < kShownCars; ++i) {
      Y3D_model* m = MakeBenchCar("shown" + std::to_string(i));
      models.push_back(m);
      cars.push_back(std::make_unique<C_vehicle>());
      C_vehicle& v = *cars.back();
      if (!v.BindModel(m)) std::abort();
      S_car_setup s;
      v.GetSetup(s);
      for (auto& name : s.outside_names) std::snprintf(name, sizeof name, "loop.wav");
      v.LoadSounds(s);
      if (!v.sounds.sounds[4]) std::abort();
      S_vehicle_sound_params& p = v.sounds.outside_params;
      const float idle = v.drive.idle_revs, top = v.drive.max_revs;
      for (S_vehicle_band_params& b : p.band_group)
        for (int k = 0; k < kVehicleSoundBands; ++k) {
          b.pitch_low[k] = 0.8f;
          b.pitch_high[k] = 1.6f;
          b.revs_low[k] = idle + (top - idle) * 0.2f * static_cast<float>(k);
          b.revs_high[k] = b.revs_low[k] + (top - idle) * 0.3f;
          b.fade_in_end[k] = b.revs_low[k] + (top - idle) * 0.05f;
          b.fade_out_start[k] = b.revs_high[k] - (top - idle) * 0.05f;
          b.volume_full_load[k] = 1.0f;
          b.volume_zero_load[k] = 0.4f;
        }
      p.idle_revs_low = idle;
      p.idle_revs_high = idle + (top - idle) * 0.2f;
      p.idle_volume = 0.7f;
      p.speed_low = 1.0f;
      p.speed_high = p.flat_speed_high = 50.0f;
      p.speed_fade_in_end = 10.0f;
      p.speed_pitch_low = 0.8f;
      p.speed_pitch_high = 1.5f;
      p.flat_speed_low = 0.5f;
      p.flat_fade_in_end = 15.0f;
      v.params.skid_rise_rate = 3.0f;
      v.params.exhaust_particle = 3;
      v.params.exhaust_max_speed = 100.0f;
      v.params.exhaust_low = 0.5f;
      v.params.exhaust_high = 2.0f;
      v.params.smoke_particle_1 = 3;
      v.params.smoke_health_1 = 50.0f;
      v.params.smoke_max_speed = 100.0f;
      v.damage.engine_health = 20.0f;
      v.sounds.engine_running = v.sounds.ignition_on = 1;
      v.sounds.sound_fade_time = 0.3f;
      v.drive.gear = 2;
      v.motion.velocity = S_vector(0.0f, 0.0f, 8.0f + static_cast<float>(i % 10));
      v.motion.speed = v.motion.velocity.Length();
      v.wheels[static_cast<size_t>(i % 4)]->flags |= kWheelPunctured;
    }
    dtaResetAll();
    dtaSetDataRoot(".");
  }
  ~Showroom() {
    cars.clear();
    for (Y3D_model* m : models) m->Release();
    FreeCarParticles();
    ClearSurfaceTable();
    g_sound_cache.Clear();
    g_sound_cache.RemoveDir("sounds");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A 33 ms frame of 50 cars' sounds and visuals: the engine loops under
// sweeping revs and load, then the late step (horn, skid, speed and flat-tyre
// loops, steering, lamps, wheel spin, wheel particles, exhausts, strips and
// engine smoke); half the wheels lock and slide.
void BM_FiftyCarsPresentation(benchmark::State& state) {
  static Showroom room;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < kShownCars; ++i) {
      C_vehicle& v = *room.cars[static_cast<size_t>(i)];
      const float phase = static_cast<float>((frame + i * 7) % 120) / 120.0f;
      v.drive.engine_revs = v.drive.idle_revs + (v.drive.max_revs - v.drive.idle_revs) * phase;
      v.drive.engine_load = 1.0f - phase;
      v.sounds.horn_on = (frame + i) % 90 < 10 ? 1 : 0;
      for (size_t k = 0; k < v.wheels.size(); ++k) {
        S_vehicle_wheel& w = *v.wheels[k];
        w.flags |= kWheelTouching;
        if ((frame / 30 + i + static_cast<int>(k)) % 2)
          w.flags |= kWheelLocked;
        else
          w.flags &= ~kWheelLocked;
        w.ground_velocity = v.motion.velocity;
        w.travel = v.motion.velocity * 0.033f;
      }
      v.UpdateEngineSound(0.033f);
      v.StepLate(33);
    }
  }
  state.SetItemsProcessed(state.iterations() * kShownCars);
}
BENCHMARK(BM_FiftyCarsPresentation);

// A truck's late step with the engine running: the car's late step, then 16
// shaking parts and 4 flaps moved (one sine and one quaternion product each).
void BM_TruckLateStep(benchmark::State& state) {
  TheYard();
  Y3D_model* m = MakeBenchCar("truck");
  for (int i = 0; i < 20; ++i) {
    Y3D_frame* f = Y3DNewFrame(Y3DFRAME_DUMMY);
    const std::string tag = i < 16 ? (i % 2 ? "~CZ20" : "~CRY3") : "~E";
    f->SetName(("truck.part" + std::to_string(i) + tag).c_str());
    SetFramePos(f, S_vector(0.1f * static_cast<float>(i), 1.0f, 0.0f));
    f->LinkTo(m);
    m->AddPart(f);
    f->Release();
  }
  m->LinkTo(g_game->GetScene()->GetPrimarySector());
  SetFramePos(m, S_vector(200.0f, 0.3f, 0.0f));
  m->Update();
  auto* truck = new C_truck;
  if (!truck->SetFrame(m)) std::abort();
  truck->GameInit();
  truck->vehicle.SetSoundsOn(false);
  truck->vehicle.SetFuel(50.0f);
  truck->vehicle.SetEngineOn(true, true);
  truck->in_current_sector = 1;
  for (auto _ : state) {
    truck->UpdateLate(33);
    benchmark::DoNotOptimize(truck->shake_parts[0].phase);
  }
  state.SetItemsProcessed(state.iterations());
  truck->GameDone();
  truck->Release();
  m->LinkTo(nullptr);
  m->Release();
}
BENCHMARK(BM_TruckLateStep);

// ---- the player's car: force feedback and replay ----

// A car of the yard, standing in the mission, sounds off.
C_car* YardCar(const char* name, const S_vector& at) {
  TheYard();
  Y3D_model* m = MakeBenchCar(name);
  m->LinkTo(g_game->GetScene()->GetPrimarySector());
  SetFramePos(m, at);
  m->Update();
  auto* car = new C_car;
  if (!car->SetFrame(m)) std::abort();
  m->Release();  // the scene's link and the car hold it
  car->GameInit();
  car->vehicle.SetSoundsOn(false);
  car->vehicle.SetFuel(50.0f);
  car->vehicle.SetEngineOn(true, true);
  return car;
}

void EndYardCar(C_car* car) {
  Y3D_frame* m = car->GetFrame();
  car->GameDone();
  car->Release();
  m->LinkTo(nullptr);
}

// A 33 ms frame of the five driving effects (no device: the service keeps
// what it is sent): the speed swings from a standstill to 20 m/s and back
// over 10 s, the revs follow, and a knock every second is a jolt.
void BM_CarForceFeedback(benchmark::State& state) {
  C_car* car = YardCar("ffcar", S_vector(-200.0f, 0.3f, 0.0f));
  auto* driver = new C_human;
  car->seating.seats[0].occupant = driver;
  car->drive.player_driving = 1;
  C_vehicle& v = car->vehicle;
  v.controls.steer_direct = 1;
  CreateCarForceFeedback();
  SetCarForceFeedbackGains(1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  ResetCarForceFeedbackMemory();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    const float phase = static_cast<float>(frame % 300) / 300.0f;
    float speed = 20.0f * std::sin(phase * 3.14159265f);
    if (frame % 30 == 0) speed += 3.0f;
    v.motion.velocity = v.motion.axis_forward * speed;
    v.motion.speed = std::fabs(speed);
    v.drive.engine_revs = v.drive.idle_revs + (v.drive.max_revs - v.drive.idle_revs) * phase;
    car->UpdateForceFeedback(33);
  }
  state.SetItemsProcessed(state.iterations());
  ReleaseCarForceFeedback();
  car->seating.seats[0].occupant = nullptr;
  driver->Release();
  EndYardCar(car);
}
BENCHMARK(BM_CarForceFeedback);

constexpr int32_t kReplayLengthMs = 60000;

// A 33 ms frame of a car in a cut-scene: the recorder moves it along its
// track (a sample every 100 ms for a minute, shifting through the gears with
// the wheels turning), then the car's late step shows the replayed revs,
// steering, gear and wheels; the clock starts over at the end.
void BM_CarReplayFrame(benchmark::State& state) {
  C_car* car = YardCar("replaycar", S_vector(-220.0f, 0.3f, 0.0f));
  g_game->AddActor(car, 0);
  S_recording rec;
  S_rep_track t;
  t.actor_frame = "replaycar";
  t.track_name = "car0";
  t.actor_type = kActorCar;
  for (int32_t ms = 0; ms <= kReplayLengthMs; ms += 100) {
    S_car_rep_sample s;
    s.time = ms;
    const float f = static_cast<float>(ms) / static_cast<float>(kReplayLengthMs);
    s.pos = S_vector(-220.0f, 0.3f, f * 600.0f - 300.0f);
    s.revs = 0.3f + 0.6f * static_cast<float>((ms / 100) % 50) / 50.0f;
    s.steering = std::sin(f * 20.0f) * 0.5f;
    s.gear = 1 + (ms / 15000);
    s.skidding_wheels = (ms / 100) % 7 == 0 ? 0x3u : 0u;
    AppendRepCarSample(t, s);
    t.end_time = ms;
  }
  rec.tracks.push_back(std::move(t));
  g_recorder.ApplyFull(std::move(rec));
  for (auto _ : state) {
    if (g_recorder.GetTime() >= static_cast<uint32_t>(kReplayLengthMs)) {
      g_recorder.SetTime(0);
      g_recorder.SetMode(kRecorderOff);
      g_recorder.SetMode(kRecorderPlay);
    }
    int32_t dt = 33;
    g_recorder.AdvanceTime(dt);
    g_recorder.Tick(dt);
    car->UpdateLate(33);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["replayed"] = static_cast<double>(car->replay.replayed_frames);
  g_recorder.Unload();
  g_game->RemoveActor(car);
  EndYardCar(car);
}
BENCHMARK(BM_CarReplayFrame);

// ---- cars driven by the computer ----

constexpr int kMaxDrivenCars = 500;

// Cars on the yard 40 m apart, each with somebody at the wheel and a
// computer driver on a 15 x 30 m loop of right turns from its start.
struct DrivenYard {
  std::vector<C_car*> cars;
  std::vector<std::unique_ptr<C_car_driver>> drivers;

  DrivenYard() {
    for (int i = 0; i < kMaxDrivenCars; ++i) {
      const S_vector at(static_cast<float>(i % 25) * 40.0f - 480.0f, 0.3f,
                        static_cast<float>(i / 25) * 40.0f - 400.0f);
      C_car* car = YardCar(("driven" + std::to_string(i)).c_str(), at);
      car->vehicle.SetSeatWeight(0, 80.0f);
      car->vehicle.controls.driver_present = 1;
      for (int f = 0; f < 50; ++f) {  // onto its springs
        car->Update(20);
        car->UpdateLate(20);
      }
      auto d = std::make_unique<C_car_driver>();
      d->AttachCar(car);
      const S_vector corners[4] = {{at.x, 0.5f, at.z + 15.0f},
                                   {at.x + 15.0f, 0.5f, at.z + 15.0f},
                                   {at.x + 15.0f, 0.5f, at.z - 15.0f},
                                   {at.x, 0.5f, at.z - 15.0f}};
      for (int k = 0; k < 4; ++k) {
        S_driver_waypoint w;
        for (S_vector& p : w.lane_points) p = corners[k];
        for (float& l : w.lane_lengths) l = (corners[k] - corners[(k + 3) % 4]).Length();
        w.speed = 10.0f;
        w.radius = 4.0f;
        w.point_word = kWaypointOnSegment;
        d->waypoints.push_back(w);
      }
      d->Restart();
      d->final_speed = kDriverNoSpeedLimit;
      cars.push_back(car);
      drivers.push_back(std::move(d));
    }
  }
};

// A 33 ms frame of n driven cars, all of them in the mission's actor list (so
// in each other's look-ahead sweeps): each driver's step (waypoints, corner
// speed, the obstacle sweep, the wall line, steering, signals) and its car's
// update and late step. Items are cars: the cost per car should stay flat.
void BM_DrivenCarsFrame(benchmark::State& state) {
  static DrivenYard yard;
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<C_actor*>& listed = g_game->GetMission()->active_actors;
  listed.insert(listed.end(), yard.cars.begin(), yard.cars.begin() + static_cast<long>(n));
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      yard.drivers[i]->Update(33);
      yard.cars[i]->Update(33);
      yard.cars[i]->UpdateLate(33);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  listed.resize(listed.size() - n);
}
BENCHMARK(BM_DrivenCarsFrame)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
