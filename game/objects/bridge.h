// C_bridge: the drawbridge set piece (actor type 20, "Bridge"). Two leaves
// swing up (to 50 degrees) when a steamboat asks to pass: a warning with the
// bell and red lights, a wait while a traffic car stands on the bridge's road
// node, rising, open while a boat still waits, lowering. While the road is
// closed its traffic word is 1 (7 open) and a barrier volume stands across
// it. The bridge whose frame name begins with "L" is bridge 0, any other
// bridge 1; bridge 1 also sails the two steamboats along the routes of
// "tables\parnik.def" (docs/steamboat-routes.md).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

inline constexpr int32_t kBridgeRoadOpen = 7;
inline constexpr int32_t kBridgeRoadClosed = 1;
inline constexpr int kSteamboatRoutes = 4;
inline constexpr int kSteamboatPoints = 7;
inline constexpr int kSteamboatSegments = kSteamboatPoints - 1;
inline constexpr int kSteamboatCount = 2;
inline constexpr int kBridgePassageZones = 3;
inline constexpr float kSteamboatTopSpeed = 5.0f;
// parnik.def: two unused words, then position and tangent of every point.
inline constexpr size_t kSteamboatRoutesFileSize = 8 + kSteamboatRoutes * kSteamboatPoints * 24;
inline constexpr char kSteamboatRoutesFile[] = "tables\\parnik.def";
// Nobody leaves a car riding a bridge while a bridge this near (squared: 100
// m) rises, stands open or comes down.
inline constexpr float kBridgeNearDistance2 = 10000.0f;
// Save block after the actor's: the state and its timer.
inline constexpr int32_t kBridgeSaveSize = 8;

enum : int32_t {
  kBridgeDown = 0,
  kBridgeWarning = 1,
  kBridgeStarting = 2,
  kBridgeRising = 3,
  kBridgeOpen = 4,
  kBridgeLowering = 5,
};

// The four routes: seven control points each with their tangents, and the
// length value of each segment (|P[s+1] - P[s]| + 1).
struct S_steamboat_routes {
  uint32_t header[2] = {};  // read and written back, not used
  S_vector position[kSteamboatRoutes][kSteamboatPoints];
  S_vector tangent[kSteamboatRoutes][kSteamboatPoints];
  float length[kSteamboatRoutes][kSteamboatSegments];

  S_steamboat_routes() { MakeFlat(); }
  // Every point at the origin with tangent (1, 0, 0).
  void MakeFlat();
  // False (and flat routes) unless the bytes are a whole file.
  bool Parse(std::span<const uint8_t> bytes);
  std::vector<uint8_t> Serialize() const;
  void ComputeLengths();
  // The Hermite point of a route's segment at t (0..1).
  S_vector PointAt(int route, int segment, float t) const;
};

struct S_steamboat {
  int32_t route = 0xFFFF;
  int32_t segment = 0;
  int32_t prev_segment = 0;
  float t = 0.0f;
  Y3D_frame* model = nullptr;  // one reference
  float speed = 0.0f;
  Y3D_frame* figures[2] = {};  // the deck figures, one reference each
  Y3D_frame* horn = nullptr;   // one reference
};

// What the two bridges share: raised flags, boat requests, passage zones
// (0 free, else boat + 1) and the boats.
struct S_bridge_shared {
  int32_t raised[2] = {};
  int32_t waiting[2] = {};
  int32_t prev_waiting[2] = {};
  int32_t zones[kBridgePassageZones] = {};
  S_steamboat boats[kSteamboatCount];
  S_steamboat_routes routes;
  uint8_t boats_cleared = 1;
  // The leaves of every bridge of the mission (GameInit to GameDone): a car
  // whose wheels stand on one rides the bridge.
  std::vector<Y3D_frame*> leaf_frames;
  // The boats' own draws (1 again when bridge 1 starts): they move nobody
  // else's choices.
  uint32_t rand_seed = 1;
  int32_t Random(int32_t n);
  void ClearState();
};
extern S_bridge_shared g_bridges;

// Whether the frame is a leaf of a bridge of the mission.
bool IsBridgeLeaf(const Y3D_frame* frame);

// A collision element that rides on a leaf, with its matrix relative to it.
struct S_leaf_element {
  S_coll_element* element = nullptr;
  S_matrix relative = S_matrix::MakeIdentity();
};

class C_bridge : public C_actor {
public:
  C_bridge();
  ~C_bridge() override;

  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  // Finds the second leaf: the sibling named as this frame with its last
  // character raised by one. False without it.
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file*) override { return true; }
  // Reads the steamboat routes (flat ones without the file).
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor*) override {}
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  // The player who touches a leaf is pushed off.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;

  // BRIDGE_SHUTDOWN: keep the bridge down (or let it work again); the
  // barrier leaves the collision grid.
  void Shutdown(int32_t keep_down, int32_t unused);
  // The two story figures on the steamboats' decks, shown or taken away.
  void ShowDeckFigures(bool on);

  int32_t GetState() const { return state; }
  const int32_t* GetTrafficWord() const { return &traffic_word; }
  int32_t GetIndex() const { return index; }

  std::vector<S_leaf_element> leaf_elements[2];
  Y3D_frame* second_leaf = nullptr;
  Y3D_frame* machinery = nullptr;  // one reference each
  Y3D_frame* bell = nullptr;
  Y3D_frame* lights[6] = {};
  S_coll_volume barrier;
  S_matrix barrier_world = S_matrix::MakeIdentity();
  S_matrix barrier_inverse = S_matrix::MakeIdentity();
  uint8_t has_barrier = 0;
  uint8_t barrier_in_grid = 0;
  int32_t traffic_word = kBridgeRoadOpen;
  uint8_t keep_down = 0;
  int32_t index = 1;
  int32_t state = kBridgeDown;
  float target_angle = 0.0f;
  float applied_angle = 0.0f;
  int32_t state_ms = 0;
  int32_t blink_ms = 0;
  uint8_t blink_phase = 0;
  int32_t closed_ms = 120000, warning_ms = 4000, rising_ms = 30000, open_ms = 10000,
          lowering_ms = 20000;
  uint8_t leaf_direction = 0;
  float max_angle = 0.8726646f;
  int32_t sound_rising = 113, sound_open = 114, sound_lowering = 115, sound_closed = 116,
          sound_start = 182, sound_bell = 181;
  uint8_t deck_figures = 0;  // 1 while the figures are asked for

private:
  void Play(Y3D_frame* emitter, int32_t sound, bool loop);
  void SetBarrier(bool in_grid);
  void PoseLeaves();
  void CollectLeafElements();
  void MoveLeafElements();
  void BlinkLights(int32_t dt_ms);
  void SailBoats(int32_t dt_ms);
  bool BoatWaiting() const;
};

// The actor as a bridge, or null.
inline C_bridge* AsBridge(C_actor* actor) {
  return actor && actor->type == kActorBridge ? static_cast<C_bridge*>(actor) : nullptr;
}
inline const C_bridge* AsBridge(const C_actor* actor) {
  return actor && actor->type == kActorBridge ? static_cast<const C_bridge*>(actor) : nullptr;
}
