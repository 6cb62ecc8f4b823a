// C_actor: the base class of every game object.
//
// An actor binds one engine frame to a game object, carries its type number,
// id, reference count, activity mode and life flags, and keeps the frame's
// initial placement so that a mission can be left and entered again. Every
// constructed actor is listed in g_actor_list until its destructor runs.
//
// The link from an engine frame back to its actor is the frame's user word:
// it points to a heap cell of one C_actor* (see GetFrameActor and the helpers
// below). An actor never takes a frame whose cell names another actor.
//
// The 38 virtual operations keep one fixed order (the "slot" order that the
// recorder, the mission, scripts, physics and AI rely on); derived classes
// override them in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_chunk_file;
class Y3D_frame;
struct S_coll_volume;
struct S_command;
struct S_rec_track;

// Record flags of an actor (the recording state of the recorder).
enum : uint32_t {
  kRecReplaying = 0x1,
  kRecRecording = 0x2,
  kRecReplayRequested = 0x4,
  kRecRecordRequested = 0x8,
  kRecRegistered = 0x10,
};

// Activity modes: which tick list of the mission holds the actor.
enum : int32_t {
  kModeActive = 0,  // ticked every frame
  kModeIdle = 1,    // second list, not ticked
  kModeHeld = 2,    // in neither list until UnlockMode
};

// Actor type numbers (the type word; the factory's numbering).
enum : int32_t {
  kActorPlain = 1,
  kActorPlayer = 2,
  kActorHuman = 3,
  kActorCar = 4,
  kActorDetector = 5,
  kActorDoor = 6,
  kActorRailway = 8,
  kActorBox = 9,
  kActorBottle = 10,
  kActorTrafficCar = 12,
  kActorGrenade = 14,
  kActorStone = 15,
  kActorShellCase = 16,
  kActorCarPart = 17,
  kActorTrafficPerson = 18,
  kActorCrowd = 19,
  kActorBridge = 20,
  kActorDog = 21,
  kActorAirplane = 22,
  kActorGulls = 23,
  kActorTurnout = 24,
  kActorPumper = 25,
  kActorGlass = 26,
  kActorEnemy = 27,
  kActorRaceCamera = 28,
  kActorHangingChain = 29,
  kActorElevatedTrain = 30,
  kActorBarrier = 31,
  kActorPhysObject = 32,
  kActorWeaponTrigger = 33,
  kActorClock = 34,
  kActorMassObject = 35,
  kActorTruck = 36,  // factory number only: a truck's type word stays kActorCar
  kActorDroppedItem = 37,
  kActorRailLineManager = 38,
};

// Hit kinds passed to C_actor::Hit across subsystems.
enum : int32_t {
  kHitBullet = 0,
  kHitBlow = 1,
  kHitExplosion = 2,
  kHitFire = 3,
};

// Size of the base part of an actor's save blob (without model records).
inline constexpr int32_t kActorBaseBlobSize = 13;
inline constexpr uint8_t kActorBlobVersion = 3;

// What C_actor::ObstacleReach answers.
enum : uint8_t { kReachNone = 0, kReachBox = 1, kReachAnywhere = 2 };

class C_actor {
public:
  C_actor();
  virtual ~C_actor();
  C_actor(const C_actor&) = delete;
  C_actor& operator=(const C_actor&) = delete;

  // ---- virtual operations, in slot order ----
  // Recording group (0..12): the recorder drives these.
  virtual int32_t RecordSample(int32_t time_ms);                // 0
  virtual void ReplayAnim(int32_t time_ms);                     // 1
  virtual void ReplayStep(int32_t dt_ms);                       // 2
  virtual bool ReplaySeek(int32_t time_ms);                     // 3
  virtual void GetRecordedPos(int32_t time_ms, S_vector* out);  // 4
  virtual void GetRecordedRot(int32_t time_ms, S_quat* out);    // 5
  virtual void RequestRecord(bool on);                          // 6
  virtual void RequestReplay(bool on);                          // 7
  virtual void CommitRecState();                                // 8
  virtual bool RecRegister();                                   // 9
  virtual int32_t GetRecordedBytes();                           // 10
  virtual int32_t GetEntryOffset(const uint8_t* block);         // 11
  virtual void DumpTrack();                                     // 12
  // Per-frame updates (13..15).
  virtual void Update(int32_t dt_ms);      // 13
  virtual void UpdateLate(int32_t dt_ms);  // 14
  virtual void UpdateAlt(int32_t dt_ms);   // 15
  // Life (16, 17): Destroy runs the destructor and frees the object when
  // bit 0 of the flags is set; Release drops one reference and destroys at 0.
  virtual void Destroy(uint32_t flags);     // 16
  virtual int16_t Release();                // 17
  virtual bool SetFrame(Y3D_frame* frame);  // 18
  // Scene parameters and the mission difference file (19, 20).
  virtual bool SaveToChunk(C_chunk_file* file);    // 19
  virtual bool LoadFromChunk(C_chunk_file* file);  // 20
  virtual void CopyFrom(C_actor* other);           // 21
  // Save-game blob (22..24).
  virtual int32_t GetSaveSize();                // 22
  virtual bool SaveToBuffer(ByteWriter& out);   // 23
  virtual bool LoadFromBuffer(ByteReader& in);  // 24
  virtual void GameInit();                      // 25
  virtual void GameDone();                      // 26
  virtual void OnModeChange();                  // 27
  virtual void GetVelocity(S_vector* out);      // 28
  virtual void OnDeath();                       // 29
  // Another actor touches this one: (other, point, vector, normal, mass, word).
  virtual bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                         const S_vector& normal, float mass, int32_t word);  // 30
  // (kind, direction, point, third vector, amount, attacker, part, hit frame).
  virtual bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                   float amount, C_actor* attacker, int32_t part,
                   Y3D_frame* hit_frame);        // 31
  virtual int32_t GetMaterial(Y3D_frame* part);  // 32
  // Sweep of a sphere of radius r from start s along motion m by 'mover':
  // true when this actor blocks it, with the fraction of m and the object hit.
  virtual bool TestObstacle(C_actor* mover, float sx, float sy, float sz, float mx, float my,
                            float mz, float r, float* out_f, C_actor** out_hit);  // 33
  // Appends the (x, z) ground outline for path planning; the frame is unused.
  virtual bool GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame* unused);  // 34
  // Where TestObstacle can meet a sweep, for the index that picks the actors
  // a sweep asks: kReachBox with a box that a sweep, grown by its radius,
  // must touch to be blocked; kReachNone when it blocks nothing now;
  // kReachAnywhere (every sweep asks) for an actor that cannot say.
  virtual uint8_t ObstacleReach(S_vector& lo, S_vector& hi);
  // Asks the memory for what the actor's next tick reads (the mission's tick
  // asks it of the next actor while one ticks): the actor and its frames. A
  // hint only; it changes nothing.
  virtual void PrefetchTick() const;
  // Asks for the lines of the list PrefetchTick reads its hints from, so that
  // reading it does not wait (asked two actors ahead, when the actor's head
  // is in); nothing for an actor without one.
  virtual void PrefetchTickList() const;
  // The command array of an embedded script program (Detector, Enemy), else null.
  virtual std::vector<S_command>* GetProgram();         // 35
  virtual void OnSpecialVolume(S_coll_volume* volume);  // 36
  virtual void Signal(int32_t code);                    // 37

  // ---- non-virtual operations ----
  // The mission's per-frame driver of the actor.
  void Tick(int32_t dt_ms);
  // Mode changes raise the mission's modes_changed flag; mode 2 holds until
  // UnlockMode.
  void SetMode(int32_t mode);
  void UnlockMode();
  int32_t GetMode() const { return mode; }

  void GetWorldPos(S_vector* out) const;
  void GetWorldDir(S_vector* out) const;
  void StoreInitialPose();
  void RestoreInitialPose();

  // Replays the animation of a recorded entry at time t (the model's stage 0).
  void ReplayEntryAnim(const uint8_t* entry, int32_t t);
  // Puts the frame at a replayed pose and into its sector.
  void ApplyReplayPose(const S_vector& pos, const S_quat& rot);

  // Sweep test against the mission's actors and obstacles.
  bool TestActors(const S_vector& start, const S_vector& motion, float r, S_vector* out_point,
                  C_actor** out_actor);

  const S_vector& GetPos() const { return pos; }
  void SetPos(const S_vector& p) { pos = p; }
  const S_vector& GetDir() const { return dir; }
  void SetDir(const S_vector& d) { dir = d; }
  Y3D_frame* GetFrame() const { return frame; }
  bool IsAlive() const { return alive != 0; }
  bool IsDead() const { return dead != 0; }
  int32_t GetType() const { return type; }
  int32_t GetSubtype() const { return subtype; }
  int32_t GetId() const { return id; }
  void SetId(int32_t new_id) { id = new_id; }
  void SetOwnsFrame(uint8_t on) { owns_frame = on; }
  void SetTransient(uint8_t on) { transient = on; }
  bool IsTransient() const { return transient != 0; }
  void SetFromScene() { from_scene = 1; }
  bool IsFromScene() const { return from_scene != 0; }
  // A save blob whose first byte is 3 carries the actor's id at bytes 2..5.
  void TakeSavedId(std::span<const uint8_t> blob);

  // ---- fields, in declaration order; other subsystems read them directly ----
  uint32_t rec_flags = 0;        // kRec* bits
  S_rec_track* track = nullptr;  // recording track; none until registered
  int16_t ref_count = 1;
  int32_t type = kActorPlain;
  int32_t subtype = 1;  // the truck sets 3
  int32_t id = 0;
  int32_t mode = kModeActive;
  uint8_t alt_update = 0;          // Tick calls UpdateAlt instead of Update
  S_vector pos{0.0f, 0.0f, 0.0f};  // stored position
  S_vector dir{0.0f, 0.0f, 1.0f};  // stored direction
  S_vector init_pos{0.0f, 0.0f, 0.0f};
  S_quat init_rot{1.0f, 0.0f, 0.0f, 0.0f};
  Y3D_frame* init_parent = nullptr;
  uint8_t init_visible = 0;
  uint8_t alive = 0;
  uint8_t dead = 0;
  uint8_t in_current_sector = 0;
  uint8_t owns_user_data = 0;  // GameInit made the frame's cell
  uint8_t transient = 0;       // left out of save games
  Y3D_frame* frame = nullptr;
  uint8_t owns_frame = 0;  // released with the actor
  uint8_t from_scene = 0;  // made from the scene object file
};

// ---- the global actor list ----
extern std::vector<C_actor*> g_actor_list;
extern int32_t g_actor_count;

void AddToActorList(C_actor* actor);
bool IsLiveActor(const void* pointer);
std::vector<C_actor*>& GetAllActors();

// ---- the frame's user-word cell ----
// The actor named by the frame's cell, or null (no frame, no cell, empty cell).
C_actor* GetFrameActor(const Y3D_frame* frame);
// Makes the frame's cell name the actor, reusing a cell the frame already has.
void LinkFrameToActor(Y3D_frame* frame, C_actor* actor);
// Frees the frame's cell and clears its user word.
void UnlinkFrameActor(Y3D_frame* frame);

// Visual resets over a frame's subtree (children last to first, depth first).
void ResetVisualsA(Y3D_frame* frame);
void ResetVisualsB(Y3D_frame* frame);

// ---- actor references inside save blobs ----
// None, no frame or an unnamed frame: 8 zero bytes. Otherwise u32 name
// length + 1, u32 type, the name and its terminator.
int32_t ActorRefSize(const C_actor* actor);
bool WriteActorRef(ByteWriter& out, const C_actor* actor);
// The first listed actor whose frame name and type match, or null. A
// truncated reference fails the reader and yields null.
C_actor* ReadActorRef(ByteReader& in);

// ---- frame tags (the hunt code marks hunted actors' frames) ----
struct S_frame_tag {
  Y3D_frame* frame;
  float value;
};
extern std::vector<S_frame_tag> g_frame_tags;
void SetFrameTag(Y3D_frame* frame, float value);
void RemoveFrameTag(Y3D_frame* frame);

// ---- switches set by script commands ----
extern uint8_t g_full_recording;
extern uint8_t g_npc_talk;
extern uint8_t g_car_damage_visible;
void SetFullRecording(uint8_t on);
void SetNpcTalk(uint8_t on);
void SetCarDamageVisible(uint8_t on);
