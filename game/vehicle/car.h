// C_car: the game object of every drivable car (actor type 4, trucks too);
// it embeds its simulation object C_vehicle and makes it a member of the
// world: seats, set-up levels, shadow, reference points, damage and the
// driving modes. The model name is the model file's base name in upper case
// without its variant digits and extension ("models\sedan01.y3d" -> "SEDAN").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/objects/rigid_body.h"
#include "game/vehicle/car_particles.h"
#include "game/vehicle/car_setup_record.h"
#include "game/vehicle/surface_table.h"
#include "game/vehicle/tyre_table.h"
#include "game/vehicle/vehicle.h"
#include "game/world/use_area.h"
#include "platform/frame_prefetch.h"

class C_human;

// Tests of C_car::IsUsable.
enum : int32_t {
  // Engine, gearbox and fuel above 0, alive, no forced steering, no wheel lost.
  kUsableIntact = 1,
  // Below 1 m/s at least three wheels on the ground.
  kUsableStanding = 2,
  // A wheel on the ground on either side (an even and an odd index).
  kUsableBothSides = 4,
};

// Use codes of the seats' use areas.
enum : uint32_t {
  kUseFrontSeatFree = 2003,
  kUseRearSeatFree = 2004,
  kUseSeatTaken = 2009,
  kUseSlideOver = 2015,
};

// A seat where the model marks one ("SM<n>*" or "LG<n>*"); one that does not
// exist takes no occupant and offers no use area. The areas point at
// themselves, so a seat stays where the seat vector put it.
struct S_car_seat {
  uint8_t exists = 0;
  uint8_t variant = 0;      // 1 for an "SM" mark, 0 for "LG"
  S_vector point{0, 0, 0};  // model coordinates
  C_human* occupant = nullptr;
  S_use_area get_in_area;
  S_use_area slide_area;         // only seat 1's is ever listed
  S_vector door_point{0, 0, 0};  // where the get-in motion starts, model coordinates
  S_vector motion{0, 0, 0};      // the get-in motion's displacement, model axes
  float pending_damage = 0.0f;
};

// The body's damage values in the car's order, the six words a set-up level
// carries (health ratio = body_health / body_max_health).
struct S_car_body_damage {
  float body_divisor = 27.7f;  // impact strength that costs the whole health
  float body_threshold = 3.0f;
  float body_max_health = 100.0f;
  float body_armour = 10.0f;  // percent
  float body_health = 0.0f;
  uint8_t hit_this_frame = 0;  // the word after them
  bool operator==(const S_car_body_damage&) const = default;
};

// A set-up level of the car's model with the car's damage values.
struct S_car_level {
  S_car_setup setup;
  S_car_body_damage damage;
};

// What a torn-off part is made from: the wheel model for a wheel (class
// code 1), the box model and the class code for any other part.
struct S_car_part_params {
  S_rb_wheel_params wheel;
  S_rb_box_params box;
  uint32_t class_code = 0;
};

// The car's own block of its save blob.
inline constexpr uint32_t kCarBlockSize = 123;
inline constexpr uint16_t kCarBlockVersion = 3;

// A torn-off part waiting to be written into the recorded track.
struct S_car_record_event {
  C_actor* actor = nullptr;
  uint32_t code = 0;
};

// The fields of a car, grouped by area; each area's operations live in their
// own file (car_<area>.cpp).

// Seats and their use areas (car_seats.cpp).
struct S_car_seat_state {
  std::vector<S_car_seat> seats;  // one per door entry of the vehicle
  uint32_t registered_areas = 0;  // bit n: seat n's first use area is listed
  uint32_t enabled_areas = 0;     // bit n: seat n may offer use areas
  uint8_t use_disabled = 0;
  uint8_t must_steal = 0;
  uint8_t driver_dead = 0;  // the driver died in the seat
  int32_t hold_timer = 0;   // ms the vehicle's use count is held up
  uint8_t hold_active = 0;
};

// Set-up levels from the vehicle table (car_setup.cpp).
struct S_car_setup_state {
  int32_t level = -1;  // current level, -1 until one is applied
  std::vector<S_car_level> levels;
  float power_ratio = 0.0f;  // first-gear drive force per kg, m/s2 (the climb help)
  // The car's own fuel setting, handed to the vehicle when it comes back into use.
  float fuel_setting = 0.0f;
};

// Driving: the controls and special driving modes of the per-frame update.
struct S_car_drive_state {
  float speed_limit = 1000.0f;
  int32_t lock_count = 0;  // above 0: no throttle forwards, no brake backwards
  float climb_factor = 1.0f;
  float climb_factor_floor = 1.0f;
  float step_cap = 1000.0f;
  uint8_t forced_steering = 0;
  float forced_steering_value = 0.0f;
  uint32_t forced_detail_on = 0;
  uint32_t forced_detail_off = 0;
  uint8_t detail_1000_suppressed = 0;
  float time_scale = 1.0f;
  uint32_t age = 0;  // ms since GameInit, from 1000
  uint8_t freshly_initialised = 0;
  uint8_t sleep_request = 0;
  uint8_t in_tunnel = 0;
  uint8_t headlights_scripted = 0;
  uint32_t horn_timer = 0;
  uint8_t no_scare[2] = {};
  uint8_t swerve_request = 0;
  uint8_t swerve_side = 0;
  uint8_t player_driving = 0;
  uint8_t motor_destroyed = 0;
  uint8_t destroyed_motor_brake = 0;
  uint8_t broken_motor = 0;
  uint32_t broken_motor_phase_length = 0;
  uint32_t broken_motor_phase_time = 0;
  uint8_t broken_motor_phase = 0;
  uint8_t forced_visible = 0;
  S_vector previous_position{0, 0, 0};
  int32_t axis_word = 0;  // set by scripts
};

// Damage, burning and explosion (car_explosion.cpp).
struct S_car_damage_state {
  S_car_body_damage body;
  float passenger_damage = 0.0f;
  C_actor* last_attacker = nullptr;
  int32_t burn_timer = 0;
  int32_t burn_limit = 0;
  uint8_t burning = 0;
  uint8_t show_damage = 0;
  int32_t energy_display = 3;
  S_vector fuel_point{0, 0, 0};
  S_vector tank_point{0, 0, 0};
  float tank_half_height = 0.0f;
  int32_t tank_hits_left = 0;
  int32_t tank_hit_count = 0;  // 5..9 at construction
  uint32_t damage_mask = 0;    // 0x4000: scripts made the car unbreakable
};

// Hits, contacts and obstacles (car_contacts.cpp).
struct S_car_contact_state {
  uint8_t no_material = 0;
  uint8_t contact_seen = 0;
  uint8_t contact_this_frame = 0;
  // Front and rear hit by a static object, front and rear hit.
  uint8_t contact_bytes[4] = {};
  uint8_t in_water = 0;
  uint8_t invisible = 0;
  S_vector front_point{0, 0, 0};  // model-local "AI00"
  S_vector rear_point{0, 0, 0};   // model-local "AI01"
  S_vector front_point_world{0, 0, 0};
  S_vector rear_point_world{0, 0, 0};
  S_vector obstacle_point{0, 0, 0};
  uint8_t obstacle_flag = 0;
  S_vector obstacle_flag_point{0, 0, 0};
  uint32_t ahead_test_time = 0;
  uint8_t ahead_test_state = 0;
};

// Traffic, police and AI bookkeeping.
struct S_car_traffic_state {
  uint8_t counted_by_traffic = 0;
  uint8_t traffic_car = 0;
  uint8_t police_suspect = 0;
  uint8_t offence_reported = 0;
  uint8_t gang_crew = 0;  // a gang's car: shots at its crew provoke a chase
  // Set while a hunt hands the car to the chase; set when hunters leave it standing.
  uint8_t hunt_chase = 0;
  uint8_t left_standing = 0;
  // While a chase drives the car: its collision bits (0xC00), and the far
  // byte set while it is out of the camera's sector and far from its target.
  uint32_t chase_collision_bits = 0;
  uint8_t chase_far = 0;
  uint32_t crew_reference = 0;
  uint32_t marked_time = 0;
  // A police car from the traffic crewed by the police: it counts among the
  // traffic's police cars until the police let it go.
  uint8_t police_crew = 0;
  uint8_t police_pool = 0;  // one of the police's road-block cars
};

// The bytes that the people getting in, driving and leaving read and write.
struct S_car_rider_state {
  uint8_t locked = 0;          // entered only by a break-in
  uint8_t exploded_mark = 0;   // set by Explode, cleared when the player gets in
  uint8_t driver_dead = 0;     // a traffic driver pulled out is dead at once
  uint8_t bridge_ride = 0;     // standing on the bridge: nobody leaves while it moves
  uint8_t camera_view = 0;     // the camera's first-person choice, kept for the car
  uint8_t ai_driver = 0;       // the driver's seat is driven by the computer
  uint8_t damage_message = 0;  // the HUD told of the car's damage
};

// What a race keeps on its cars (car_racing.cpp).
struct S_car_race_state {
  int32_t map_marks = 0;         // raised by the race set-up, lowered at the start
  uint8_t ignore_contacts = 0;   // a ghost on its way back: contacts do nothing
  uint8_t hold_car_ahead = 0;    // the car ahead stays as remembered
  C_actor* car_ahead = nullptr;  // the remembered car ahead, none after each look
  uint8_t racing = 0;            // a racer's car while its race runs
};

// Recording and replay (car_replay.cpp).
struct S_car_replay_state {
  uint16_t revolutions = 0;
  uint16_t steering_and_gear = 0;  // low byte steering -127..127, high byte gear + 1
  uint8_t wheel_bits = 0;
  S_vector last_position{0, 0, 0};
  std::vector<S_car_record_event> pending_events;
  uint8_t recording = 0;
  uint32_t replayed_frames = 0;  // told and cleared by GameDone
};

// A car sample written straight into a recording file's track (the data
// tool's cut-scenes): the track takes the car's entry sizes. revs is a share
// of the maximum, steering a share of the standing lock (-1..1).
struct S_car_rep_sample {
  int32_t time = 0;
  S_vector pos{0, 0, 0};
  S_quat rot{1, 0, 0, 0};
  float revs = 0.0f;
  float steering = 0.0f;
  int32_t gear = 0;
  uint32_t skidding_wheels = 0;
};
struct S_rep_track;
void AppendRepCarSample(S_rep_track& track, const S_car_rep_sample& sample);

class C_car : public C_actor {
public:
  // Type 4, no frame; the tank hit count is drawn (5..9).
  C_car();
  ~C_car() override;

  // ---- the car as a whole (car.cpp) ----
  // Binds a loaded car model: the vehicle's binding, the reference points
  // "AI00" and "AI01" (required unless the vehicle takes any model), the
  // seats, the model name and variant, "FUEL" and "TANK". False leaves the
  // car unusable.
  bool SetFrame(Y3D_frame* frame) override;
  void GameInit() override;
  void GameDone() override;
  // The damage line of GameDone's log.
  void LogDamage() const;
  void GetVelocity(S_vector* out) override;
  // The material of a hit on one of the car's frames: -1 while hits have no
  // material, 24 an attached glass part, 18 an attached roof, 19 a wheel,
  // 20 the body.
  int32_t GetMaterial(Y3D_frame* part) override;
  // Code 123 allows the car's sounds, any other code forbids them.
  void Signal(int32_t code) override;
  // Drops every reference to an actor that goes away: the last attacker,
  // pending record events, seat occupants.
  void ForgetActor(const C_actor* actor);
  // Attaches (or detaches) the ground shadow as the car's frame effect.
  void ShowShadow(bool on);
  // Makes the shadow frame from "cars low shadow.Y3D"; none when that fails.
  void MakeShadow();
  C_vehicle& GetVehicle() { return vehicle; }
  // Inverse of the car frame's world matrix (identity without a frame).
  S_matrix GetInvMatrix() const;
  void SetStateFlag(uint8_t value) { state_flag = value; }
  // ---- the per-frame update (car_update.cpp) ----
  // The special driving modes and the vehicle's step of the frame (at most
  // 83 ms; longer frames set time_scale).
  void Update(int32_t dt_ms) override;
  // Everything after the step: detail bits by camera distance, sounds,
  // shadow, seat areas, burning, climb help, headlights, the late step, the
  // tunnel, fuel leaks, seat damage, resting and sleeping, deadly ground and
  // the horn scare of traffic cars.
  void UpdateLate(int32_t dt_ms) override;
  // Reaction to the actor's mode word: asleep (2) silences the car and
  // withdraws its areas, resting (1) wakes on the vehicle's next change.
  void OnModeChange() override;
  // ---- seats (car_seats.cpp) ----
  // True disables: every listed area is withdrawn; false offers them again
  // at the next refresh.
  void EnableUse(bool disabled);
  int32_t GetSeatCount() const { return static_cast<int32_t>(seating.seats.size()); }
  // Null for an index out of range or a seat that does not exist.
  C_human* GetSeatOccupant(int32_t seat) const;
  // Allows or forbids seat n's areas from the next UpdateLate; wakes the car.
  void SetDoorDisabled(int32_t seat, bool allow);
  // Seats a human (null vacates) with the load in kg; false for a seat out
  // of range, one that does not exist, or seating into a taken seat.
  bool SetSeatOccupant(C_human* human, int32_t seat, float load);
  void SetDriverFlag(uint8_t on) { vehicle.controls.driver_present = on; }
  // The player's view in the car, kept for the car; the sounds follow it.
  void SetCameraView(uint8_t inside) {
    riders.camera_view = inside;
    vehicle.sounds.camera_inside = inside;
  }
  // The door of seat n: its side, whether it can be used, large, open.
  bool QueryDoor(int32_t seat, uint8_t* right_side, uint8_t* usable, uint8_t* large,
                 uint8_t* open) const;
  // The get-in motion of the seat (low 16 bits; bit 31 keeps model
  // coordinates) for the animation: its start point and displacement.
  bool GetSeatMotion(uint32_t seat_and_flags, uint32_t anim_id, S_vector* start,
                     S_vector* motion) const;
  // The door point and get-in motion of seat n in world coordinates; with
  // only_free a taken seat fails.
  bool GetSeatPoints(int32_t seat, S_vector* door_point, S_vector* motion, bool only_free) const;
  // The seat whose area this is, or -1.
  int32_t FindSeatOf(const S_use_area* area) const;
  // False only for a right-side seat of the car.
  bool IsSeatFlagClear(int32_t seat) const;
  // The car has door entries and the first carries no door part.
  bool IsDoorless() const;
  void UpdatePlayerDriven();
  // The refresh of every UpdateLate: areas withdrawn while the car moves or
  // may not be used, offered again as the enabled bits say.
  void UpdateSeatAreas();
  // GameInit's set-up of both areas of every seat; the existing seats' get-in
  // areas (and seat 1's slide-over area) are listed.
  void RegisterSeatAreas();
  // Every existing seat's areas out of the list; nothing registered.
  void RemoveSeatAreas();
  // ---- commands and queries (car_commands.cpp) ----
  void AfterPlacement();
  // The health ratio the energy display kind shows: 0 gearbox, 1 engine,
  // 2 body, 3 the last body part (1.0 without one, and for other kinds);
  // 0.0 for a dead car.
  float GetDamage() const;
  // The wheels' angle as a share of the current lock, -1 (left) .. 1; 0
  // without a lock.
  float SteeringShare() const;
  // Element i of the first min(count, wheels) wheels: whether it touches the
  // ground; SetWheelFlags sets or clears that bit.
  void GetWheelFlags(uint8_t* flags, int32_t wheel_count) const;
  void SetWheelFlags(const uint8_t* flags, int32_t wheel_count);
  // The kUsable* tests given; true when all pass.
  bool IsUsable(int32_t test_flags) const;
  // The body box's footprint in car coordinates, grown by the margin on
  // every side, at the front reference point's height: front left, front
  // right, rear left, rear right.
  void GetCorners(float margin, S_vector* corners) const;
  // The front or rear reference point in the world (kept in the car).
  const S_vector* GetEndPoint(bool front);
  // The vehicle's inverse body matrix; refresh takes the model frame's
  // world matrix into the vehicle first.
  const S_matrix* GetInvMatrix(bool refresh);
  void MarkTime();
  uint32_t TimeSinceMark() const;
  void SetCollisionsOff(bool off);
  void SetTrafficFlag(uint8_t on) { traffic.traffic_car = on; }
  void SetTankHitCount(int32_t n) { damage.tank_hit_count = damage.tank_hits_left = n; }
  void SetMustSteal(uint8_t on) { seating.must_steal = on; }
  void SetMotorDestroyed(uint8_t on) { drive.motor_destroyed = on; }
  void SetBrokenMotor(uint8_t on) { drive.broken_motor = on; }
  const char* GetModelName() const { return name.c_str(); }
  void SetShowDamage(uint8_t on) { damage.show_damage = on; }
  void AddLock(bool lock) { drive.lock_count += lock ? 1 : -1; }
  void SetOwnsModel(uint8_t on) { owns_model = on; }
  void SetHeadlightsScripted(uint8_t on) { drive.headlights_scripted = on; }
  void SetForcedDetailOn(uint32_t mask) { drive.forced_detail_on = mask; }
  void SetForcedDetailOff(uint32_t mask) { drive.forced_detail_off = mask; }
  // Upright on the ground below (where it stands when there is none),
  // restarted standing with the engine running; the flag also repairs.
  void Repair(int32_t flag);
  // Resets the simulation and the seats; the registries pass 2.
  void Reset(int32_t flags);
  int32_t SetShowEnergy(int32_t value);
  // Restarts the vehicle at speed (m/s) along its heading (the flag also
  // repairs) and wakes the car; 0 leaves it freshly initialised.
  void SetSpeed(float speed, int32_t repair);
  // Seat use areas, shadow, activity after a move or restart.
  void ReturnToUse();
  // ---- recording and replay (car_replay.cpp; docs/car-track-entries.md) ----
  // Entries of 44 bytes (kind 1, a sample) and 56 (kind 2, a torn-off
  // part): time, kind, the frame's local position and rotation, the drive
  // word (revs / max x 65535, steering x 127 of the standing lock, gear + 1)
  // and the first eight wheels' skid bits; kind 2 adds the part code and the
  // part's track name (at most 7 characters).
  bool RecRegister() override;
  // Pending torn-off parts first, stamped t + 1, t + 2, ... in the order
  // they were torn off; else a sample unless the last is under 50 ms old.
  // The kind written, or -1.
  int32_t RecordSample(int32_t time_ms) override;
  // A kind-2 entry tears the part off again: a wheel or part index out of
  // range, or a part already off, plays nothing.
  void ReplayAnim(int32_t time_ms) override;
  void ReplayStep(int32_t dt_ms) override;
  bool ReplaySeek(int32_t time_ms) override;
  void GetRecordedPos(int32_t time_ms, S_vector* out) override;
  // The vehicle's look from the replayed revs, steering, gear and skids.
  void ReplayDrive(uint32_t dt_ms);
  // ---- force feedback of the player's car (car_force_feedback.cpp) ----
  // Runs only while the player drives; without steer_direct every effect stops.
  void UpdateForceFeedback(uint32_t dt_ms);
  // ---- save state (car_save.cpp; docs/vehicle-save-state.md) ----
  // The car's save blob: the actor's piece, the vehicle blob and the car
  // block (version 3, kCarBlockSize bytes). Loading empties the seats first
  // (the humans take theirs back) and answers false for a damaged actor
  // piece or vehicle blob, or a car block of another version or cut short.
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  // ---- hits and contacts (car_contacts.cpp): the vehicle's owner hooks ----
  void InstallVehicleHooks();
  // Another actor pushes the car (vec the push, normal its direction): a
  // person only tips it, cars, trains and boxes push it. Wakes the car.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec, const S_vector& normal,
                 float mass, int32_t word) override;
  // Kinds 0 shot (a ray along it finds the frame hit when none is given; an
  // occupant hit takes the shot itself), 1 blow, 2 explosion, 3 fire. True.
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  // Where a shot met a wheel: 1 the tyre (beyond 70% of the radius), 2 rim
  // and hub (inside 40%), 0 between; measured from the axle when the frame
  // hit is not the wheel's own (off_model), else from the wheel centre.
  int32_t ClassifyWheelHit(const S_vehicle_wheel& wheel, const S_vector& point,
                           bool off_model) const;
  // Whether a sphere moving from s along m (radius r) meets the car this
  // step: *out_f the fraction of m at the first contact, 2 when none; false
  // only for a car that cannot brake. *out_hit is the car.
  bool TestObstacle(C_actor* mover, float sx, float sy, float sz, float mx, float my, float mz,
                    float r, float* out_f, C_actor** out_hit) override;
  uint8_t ObstacleReach(S_vector& lo, S_vector& hi) override;
  void PrefetchTick() const override;
  void PrefetchTickList() const override;
  // The frames and wheels PrefetchTick asks for, taken while they are in
  // the cache after the late step.
  void GatherPrefetchList();
  // The car when the point lies ahead within 2 m of its path, at most the
  // distance (or, for 0 and below, 1.8 s of its speed) from its nearer end;
  // with 0 and below a car running on road surfaces only is no danger to
  // people on foot (worked out once per frame).
  C_car* IsPointAhead(const S_vector& point, float distance);
  // Every object visual of the model that is still on it (no broken part,
  // no lost wheel) takes the projection colour (racing).
  void SetExtraFrames(const S_vector& colour);
  // Every visual of the model gets its draw-state word cleared.
  void ResetModelVisuals();
  // ---- racing (car_racing.cpp) ----
  // The body's visuals (not the deformable parts, not the wheels) drawn at
  // the opacity, 0..1: a racer put back on the track is a ghost.
  void SetExtraFrames(float opacity);
  // ---- explosion and torn-off parts (car_explosion.cpp) ----
  // The blast, a burnt-out wreck where the car was (a dead car of the
  // table's wreck model), wheels and loose parts flying, glass broken in
  // place, occupants burnt; the car itself dead, dark, silent, hidden and
  // asleep. True.
  bool Explode(int32_t unused);
  // Tears wheel n (part n) off as a C_car_part flying at base + the
  // impulse / its mass; false (the part stays) when the part cannot be
  // made. Parts that are never torn off (glass, body, roof) answer true.
  bool OnWheelBroken(int32_t wheel, const S_vector& base, const S_vector* impulse);
  bool OnPartBroken(int32_t part, const S_vector& base, const S_vector* impulse);
  // Makes the part actor from a copy of the frame; while this car records,
  // the part is recorded and its event (class code | index << 8) queued on
  // this car.
  bool SpawnCarPart(Y3D_frame* part_frame, const S_car_part_params& params, uint8_t code,
                    int32_t index);
  // ---- set-up levels (car_setup.cpp) ----
  // Reads the levels of the car's model from "tables\vehicles.bin"; false
  // (no levels) when the file is missing, of another version or damaged.
  bool LoadLevels();
  int32_t GetLevelCount() const { return static_cast<int32_t>(setup.levels.size()); }
  int32_t GetLevel() const { return setup.level; }
  // Applies level n (sounds reloaded); false for an index out of range or a
  // level the vehicle refuses, which leaves the previous level in force.
  bool SetLevel(int32_t level);
  // power_ratio from the vehicle's drive train.
  void UpdatePowerRatio();
  float GetFuelSetting() const { return setup.fuel_setting; }
  // The scene chunk: u32 version 1, u32 packed size p, p bytes of the
  // set-up the vehicle runs with as one COMP block.
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  // Another car's current set-up applied to this car.
  void CopyFrom(C_actor* other) override;
  // The chunk's contents, and applying them; false for another version, a
  // size past the end, a block that does not unpack to 4381 bytes or a set-up
  // the vehicle refuses.
  std::vector<uint8_t> SetupChunk();
  bool ApplySetupChunk(std::span<const uint8_t> chunk);

  // ---- what the mission's look-ahead asks the memory for ----
  // The model's frames, the lines of their child lists and the wheels as a
  // recent late step found them, first in the car: they are asked for at
  // once rather than by walking the frame tree, whose every level waits for
  // the one above. No frame count means walking it; an entry gone stale
  // since costs a wasted prefetch only, as a prefetch reads nothing.
  uint8_t prefetch_wheel_count = 0;
  S_frame_prefetch prefetch_tree;
  std::array<const void*, 2 * kMaxVehicleAxles> prefetch_wheels{};
  // ---- fields of the car as a whole ----
  std::string name;             // model name, at most 31 characters
  uint32_t colour_variant = 0;  // model variant: the file name's last digit
  uint8_t police_model = 0;
  uint8_t owns_model = 0;  // made at run time; GameDone releases the model
  Y3D_frame* shadow = nullptr;
  uint8_t shadow_attached = 0;
  uint8_t sounds_allowed = 0;
  uint8_t state_flag = 0;
  uint8_t delete_at_mission_end = 0;
  uint8_t hidden_by_camera = 0;  // the camera's view hides the model
  int32_t last_reset_flags = -1;
  // ---- fields by area ----
  S_car_seat_state seating;
  S_car_setup_state setup;
  S_car_drive_state drive;
  S_car_damage_state damage;
  S_car_contact_state contact;
  S_car_traffic_state traffic;
  S_car_replay_state replay;
  S_car_rider_state riders;
  S_car_race_state race;
  // Last: its set-up lies at its end, so the car's state of a frame is one span.
  C_vehicle vehicle;

private:
  // A shot's push, and its damage to the part, the wheels and the tank.
  void HitByShot(const S_vector& dir, const S_vector& point, float s, Y3D_frame* hit_frame);
};

// The actor as a car (type 4, trucks included), or null.
inline C_car* AsCar(C_actor* actor) {
  return actor && actor->type == kActorCar ? static_cast<C_car*>(actor) : nullptr;
}
inline const C_car* AsCar(const C_actor* actor) {
  return actor && actor->type == kActorCar ? static_cast<const C_car*>(actor) : nullptr;
}

// The model name and variant of a model file name: the base name after the
// last '\' without the last six characters (two digits and ".y3d"), in upper
// case and cut to 31 characters, and the digit before the extension (0 when
// it is no digit). A name too short for either part gives "" or 0.
void ParseCarModelName(const char* file_name, std::string& name, uint32_t& variant);
// True for the police models "POLCAD", "POLI", "POLIMFOR" and "POLIMTUD".
bool IsPoliceModel(const std::string& name);

// Sector frames that vehicle lights and sounds use. The first is the list of
// light sectors: the mission fills it at a fresh start and empties it when it
// ends, never a car.
extern std::vector<Y3D_frame*> g_sector_registry;
extern std::vector<Y3D_frame*> g_sector_registry_2;
void RegisterSector(Y3D_frame* sector);

// The car updated last; a car that ends or goes away clears it. Torn-off
// parts are queued on the car that lost them, not on this one.
extern C_car* g_current_car;
// While set, burning cars do not explode.
extern uint8_t g_car_explosion_block;

void CreateCarForceFeedback();
void ReleaseCarForceFeedback();
// The values last sent are forgotten: the player took seat 0 of a car.
void ResetCarForceFeedbackMemory();
// Every effect stops (weight first): the player left seat 0.
void StopCarForceFeedback();
void SetCarForceFeedbackGains(float overall, float conditions, float jolt, float road,
                              float engine);
