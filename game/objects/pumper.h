// C_pumper: the attendant of a gas station (actor type 25, "Pumper"). He idles
// at his home node of the walk graph (breathing, fidgeting, smoking); a player
// who stands his car at the pump marker "_pumpa<n>" and uses it is greeted, the
// attendant walks nodes of type 0x0002 to the pump node, fills the tank between
// the notes 42 and 43 of "pumpar.y3d" (500 off the score at 43), talks and
// walks back, while the car is held, the controls locked and the camera looks
// from "_pumpa_camera<n>". A knock outside a service leaves a fleeing
// pedestrian in his place until the camera is 200 m away. Times ms, distances
// metres. Parameters and save block: docs/pumper-format.md.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/human/anim_player.h"
#include "game/navigation/collision_world.h"
#include "platform/y3d_frame_handle.h"

class C_car;
class C_walk_graph;

inline constexpr uint8_t kPumperChunkVersion = 1;
inline constexpr uint32_t kPumperChunkSize = 41;
inline constexpr uint8_t kPumperSaveVersion = 5;
inline constexpr int32_t kPumperSaveSize = 96;
inline constexpr int kPumperSounds = 6;
inline constexpr int kPumperProps = 4;
inline constexpr int kPumperEffects = 3;
// The second key of his parked sound frames (the first is his actor id).
inline constexpr uint32_t kPumperSoundKey = 0x190000;
// Service answers of CheckService.
inline constexpr int32_t kPumperNotHere = 0;
inline constexpr int32_t kPumperServes = 1;
inline constexpr int32_t kPumperRefuses = 2;
// What the service asks of the car: the filler within 6 m of the marker, the
// car within 4 m, standing, turned along the marker within 45 degrees.
inline constexpr float kPumperFillerReach = 6.0f;
inline constexpr float kPumperCarReach = 4.0f;
inline constexpr float kPumperStandingSpeed = 0.1001f;
inline constexpr float kPumperMaxAngle = 0.7853982f;
inline constexpr int32_t kPumperServiceCost = 500;
inline constexpr uint32_t kPumperMinPumpingMs = 1000;
// A gone attendant is back once the camera is farther than this (squared: 200 m).
inline constexpr float kPumperReturnDistance2 = 40000.0f;
// Texts of the refusals: wanted or chased, and not standing right at the pump.
inline constexpr uint32_t kPumperTextWanted = 805;
inline constexpr uint32_t kPumperTextPlace = 804;
inline constexpr float kPumperMessageSeconds = 4.0f;
// Voices of the scene: his greeting, the player's answer, the player's thanks.
inline constexpr int32_t kPumperGreetingLine = 28940023;
inline constexpr int32_t kPumperAnswerLine = 14940003;
inline constexpr int32_t kPumperThanksLine = 9990501;
// Notes of the pumping animation.
inline constexpr uint32_t kPumperNoteStart = 42;
inline constexpr uint32_t kPumperNoteEnd = 43;
// Animation ids of the table: breathing, walking, turning left and right,
// the refuelling and the hose's.
inline constexpr uint32_t kPumperAnimBreath = 1;
inline constexpr uint32_t kPumperAnimWalk = 6;
inline constexpr uint32_t kPumperAnimLeft = 8;
inline constexpr uint32_t kPumperAnimRight = 9;
inline constexpr uint32_t kPumperAnimRefuel = 339;
inline constexpr uint32_t kPumperAnimHose = 340;
// Requested values from 0x10000 name the attendant's own animations.
inline constexpr uint32_t kPumperOwnAnim = 0x10000;
inline constexpr uint32_t kPumperNoAnim = 0xFFFFFFFFu;
enum : uint32_t {
  kPumperAnimBored1 = kPumperOwnAnim,
  kPumperAnimBored2,
  kPumperAnimBored3,
  kPumperAnimStanding,
  kPumperAnimLightUp,
  kPumperAnimThrowAway,
  kPumperAnimPuff,
  kPumperAnimSmoking,
  kPumperAnimTurn,
  kPumperOwnAnimEnd,
};
extern const char* const kPumperOwnAnimFiles[kPumperOwnAnimEnd - kPumperOwnAnim];

enum : int32_t {
  kPumperWalking = 0,
  kPumperIdle = 1,
  kPumperTurnBack = 2,
  kPumperUnused = 3,  // never entered
  kPumperTurned = 4,
  kPumperRefuelling = 5,
  kPumperTalks = 6,
  kPumperGreets = 7,
  kPumperPlayerAnswers = 8,
  kPumperPlayerThanks = 9,
  kPumperAtPump = 10,
  kPumperFidget = 11,
  kPumperBored = 12,
  kPumperSmoking = 13,
  kPumperPuff = 14,
  kPumperLightUp = 15,
  kPumperThrowAway = 16,
  kPumperGone = 17,
};

// The attached props, in the save block's order.
enum : int {
  kPumperCigaretteHand = 0,
  kPumperCigarHand = 1,
  kPumperCigaretteMouth = 2,
  kPumperCigarLeftHand = 3,
};

class C_pumper : public C_actor {
public:
  C_pumper();
  ~C_pumper() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  // Home and pump nodes, voice and sounds; not the number.
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  // False for another version or a short block (nothing changed then).
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  // Outside a service a knock or a hit leaves a pedestrian in his place.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  std::vector<uint8_t> ChunkBytes() const;
  void ReadChunkBytes(const uint8_t* data, size_t size);

  // ---- the service (pumper_service.cpp) ----
  // kPumperNotHere, kPumperServes, or kPumperRefuses (a message may show).
  int32_t CheckService(C_car* car);
  // Starts the scene; false unless CheckService answers kPumperServes.
  bool Serve(C_car* car);
  bool IsServing() const;
  bool IsGone() const { return state == kPumperGone; }
  // The served car goes away: the scene ends where it stands.
  void ForgetActor(const C_actor* actor);
  // The state's follow-up.
  void NextState();
  // 0 to n - 1 from the attendant's own sequence (1 again at GameInit).
  int32_t Random(int32_t n);
  // The animation player's note (the model's "notify" part).
  void OnAnimNote(uint32_t code);

  // ---- parameters (the scene chunk) ----
  float walk_speed = 2.0f;
  uint32_t home_id = 666;
  uint32_t pump_id = 667;
  uint32_t number = 0;
  uint32_t voice = 301004;
  uint32_t sound_ids[kPumperSounds] = {30, 121, 122, 123, 124, 125};

  // ---- state ----
  int32_t effect_ids[kPumperEffects] = {-1, -1, -1};
  uint32_t effect_ms = 0;
  uint32_t effect_limit = 0;
  Y3D_frame* sounds[kPumperSounds] = {};  // one reference each
  int32_t state = kPumperIdle;
  uint32_t applied_anim = kPumperNoAnim;
  uint32_t requested_anim = kPumperNoAnim;
  uint8_t play_once = 0;
  uint8_t motion = 0;
  C_anim_player anim;
  int32_t target_node = -1;  // walk-graph node indices, -1 none
  int32_t previous_node = -1;
  // The facing is the actor's dir (a motion track turns it).
  Y3D_frame_handle marker;        // "_pumpa<n>": where the filler goes, its z the car's heading
  Y3D_frame_handle camera_frame;  // "_pumpa_camera<n>"
  S_coll_volume sphere_volume;
  S_coll_volume box_volume;
  uint8_t volumes_in = 0;
  uint32_t snap_ms = 0;
  uint32_t snap_limit = 100;
  int32_t speech_slot = -1;
  Y3D_frame_handle hose;         // "_pumpa_hadice<n>"
  Y3D_frame_handle hose_parent;  // where the hose hung at the mission's start
  Y3D_frame* props[kPumperProps] = {};  // one reference each
  Y3D_frame_handle pump;                // "_pumpa_pumpa<n>": off, the pump is destroyed
  C_car* served_car = nullptr;
  uint32_t pumping_ms = kPumperMinPumpingMs;
  float pumping_rate = 0.0f;  // fuel per ms
  uint8_t pumping = 0;
  uint32_t state_ms = 0;
  uint32_t state_limit = 0;
  uint8_t counter = 0;  // fidgets or puffs left
  S_matrix world_copy = S_matrix::MakeIdentity();
  S_matrix world_inverse = S_matrix::MakeIdentity();
  uint32_t rand_seed = 1;

private:
  // ---- set-up (pumper.cpp) ----
  void ApplyAnim(float progress);
  void Request(uint32_t anim_value, uint8_t once, uint8_t with_motion);
  void Request(uint32_t anim_value) { Request(anim_value, 0, 0); }
  static uint32_t AnimRow(uint32_t id);
  bool AnimAtEnd() const;
  void PlaceAtHome();
  void MakeVolumes();
  void RemoveVolumes();
  void GroundSnap();
  void MakeProps();
  void ReleaseProps();
  void SetProp(int prop, bool on);
  void StopEffects();
  void StartEffect(int slot, uint32_t type, Y3D_frame* parent, const S_vector& at,
                   const S_vector& direction, uint32_t limit);
  void StopEffect(int slot);
  void MakeSound(int n);
  void MakeSounds();
  void ParkSounds();
  void SoundOn(int n);
  void SetupHose();
  uint32_t ReadPumpingTime() const;
  C_walk_graph* Graph() const;
  S_vector NodePos(int32_t node) const;
  void SwitchSceneProps(bool on);
  // ---- the service (pumper_service.cpp) ----
  void Walk(int32_t dt_ms);
  void NextWalkNode();
  // Holds the car (its hold counter raised when hold), locks the player's
  // controls when he drives it and points the camera at the attendant.
  void LockScene(C_car* car, bool hold);
  // Undoes what LockScene did: the camera back, the car free, the controls.
  void ReleaseScene();
  // The scene cannot go on (no way on, the car gone): everything let go, home.
  void AbortService(const char* why);
  // A fleeing pedestrian takes his place; the pedestrian's model, or null.
  Y3D_frame* BecomePedestrian();
  void ComeBack();
  void Talk(bool player, int32_t line);
  bool PlayerDrives(const C_car* car) const;
  uint8_t scene_held = 0;     // the camera pushed and the car held by LockScene
  uint8_t player_locked = 0;  // LockScene locked the player's controls
};

// The actor as a gas station attendant (type 25), or null.
inline C_pumper* AsPumper(C_actor* actor) {
  return actor && actor->type == kActorPumper ? static_cast<C_pumper*>(actor) : nullptr;
}
inline const C_pumper* AsPumper(const C_actor* actor) {
  return actor && actor->type == kActorPumper ? static_cast<const C_pumper*>(actor) : nullptr;
}

// PUMPER_CANWORK: the first attendant with that number in the game's actor
// list answers 1 while he is not gone, 0 while he is; -1 when there is none.
int32_t PumperCanWork(int32_t number);
