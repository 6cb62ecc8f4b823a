/*
 * Runs a drawbridge as a timed state machine and sails two steamboats whose requests drive it.
 * Update steps the states, sets the leaf angle and publishes whether the bridge stands raised;
 * UpdateLate moves the collision elements with the leaves, blinks the lights and, on bridge 1,
 * advances the boats. Boats and bridges talk through g_bridges: SailBoats rewrites the request
 * bits on its tick, the bridges read them in their next Update, and the boats read the raised
 * flags back. GameInit must run before the first Update: it collects the leaf elements, makes the
 * sounds and loads the routes.
 */
#include "game/objects/bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/city/traffic_car.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/presentation/sound_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

S_bridge_shared g_bridges;

namespace {

constexpr int32_t kBridgeBlinkMs = 600;
constexpr int32_t kBridgeRetestMs = 1000;
constexpr float kBridgeSoundNear = 20.0f, kBridgeSoundFar = 50.0f;
constexpr int32_t kSteamboatHorn = 326;
constexpr float kSteamboatBehind = 30.0f;
constexpr int32_t kBridgeWarmUpSteps = 60;
constexpr uint32_t kBridgeBarrierFlag = 0x200000;

const char* const kBridgeLights[2][6] = {
    {"watercity.RED11", "watercity.RED10", "watercity.RED8", "watercity.RED9", "watercity.RED7",
     "watercity.RED12"},
    {"watercity.RED5", "watercity.RED4", "watercity.RED2", "watercity.RED3", "watercity.RED1",
     "watercity.RED6"}};
const char* const kBridgeBarriers[2] = {"watercity.nadparnik1", "watercity.nadparnik2"};

// Null while no game runs, so callers test the result.
Y3D_scene* BridgeScene() { return g_game ? g_game->GetScene() : nullptr; }

const char* BridgeName(const C_actor* a) { return a->GetFrame() ? a->GetFrame()->GetName() : ""; }

Y3D_frame* FindSceneFrame(const char* name) {
  Y3D_scene* scene = BridgeScene();
  return scene ? scene->FindFrame(name) : nullptr;
}

// Makes a sound frame that starts switched off; Play turns it on. The position is in the parent's
// space, and the caller owns the returned reference. Null when there is no driver or the frame
// cannot be made.
Y3D_frame* NewEmitter(Y3D_frame* parent, const S_vector& at) {
  Y3D_frame* f = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_SOUND) : nullptr;
  if (!f) return nullptr;
  auto* s = static_cast<Y3D_sound*>(f);
  s->SetRange(kBridgeSoundNear, kBridgeSoundFar, 0.0f, 0.0f);
  s->SetVolume(1.0f);
  f->SetOn(false);
  if (parent) f->LinkTo(parent, 0);
  SetFramePos(f, at);
  f->Update();
  return f;
}

// One passage rule of a route: a window where the boat asks a bridge, the
// part of it where it must stop while the bridge is down.
struct S_ask_rule {
  int bridge;
  // Route positions are segment + t, so they run from 0 to 6; the ends of a window do not belong
  // to it.
  float from, to, stop_from, stop_to;
};
// A zone the boat holds over a stretch, and where it stops while the other holds it.
struct S_zone_rule {
  int zone;  // 1..3
  float from, to, stop_from, stop_to;
};
struct S_route_rules {
  S_ask_rule ask;
  S_zone_rule zones[2];
  int zone_count;
};
const S_route_rules kRouteRules[kSteamboatRoutes] = {
    {{0, 0.72f, 1.3f, 0.92f, 1.0f}, {{1, 0.6f, 2.0f, 0.6f, 1.2f}, {2, 4.0f, 5.0f, 4.0f, 4.5f}}, 2},
    {{0, 4.0f, 5.2f, 4.79f, 5.0f}, {{1, 4.0f, 5.3f, 4.0f, 5.0f}, {}}, 1},
    {{1, 4.4f, 5.2f, 4.85f, 5.0f}, {{3, 4.2f, 5.4f, 4.2f, 5.2f}, {2, 0.5f, 1.5f, 0.5f, 1.0f}}, 2},
    {{1, 0.3f, 1.3f, 0.75f, 1.0f}, {{3, 0.3f, 2.0f, 0.3f, 1.2f}, {2, 4.0f, 5.5f, 4.0f, 5.0f}}, 2},
};

}  // namespace

// ---- the routes ----

void S_steamboat_routes::MakeFlat() {
  for (int r = 0; r < kSteamboatRoutes; ++r)
    for (int i = 0; i < kSteamboatPoints; ++i) {
      position[r][i] = S_vector(0.0f, 0.0f, 0.0f);
      tangent[r][i] = S_vector(1.0f, 0.0f, 0.0f);
    }
  ComputeLengths();
}

// The routes are made flat first, so each failure return leaves usable flat routes behind.
bool S_steamboat_routes::Parse(std::span<const uint8_t> bytes) {
  MakeFlat();
  // The size must match exactly: 8 + 4 * 7 * 24 = 680 bytes.
  if (bytes.size() != kSteamboatRoutesFileSize) return false;
  ByteReader in(bytes.data(), bytes.size());
  // Values go into a local copy, so a bad number halfway through cannot leave a mixture of file
  // points and flat ones.
  S_steamboat_routes read;
  read.header[0] = in.U32();
  read.header[1] = in.U32();
  for (int r = 0; r < kSteamboatRoutes; ++r)
    for (int i = 0; i < kSteamboatPoints; ++i) {
      S_vector p, t;
      p.x = in.F32(), p.y = in.F32(), p.z = in.F32();
      t.x = in.F32(), t.y = in.F32(), t.z = in.F32();
      for (float v : {p.x, p.y, p.z, t.x, t.y, t.z})
        if (!std::isfinite(v) || std::fabs(v) > 1e6f) return false;
      read.position[r][i] = p;
      read.tangent[r][i] = t;
    }
  *this = read;
  // The lengths copied from the local belong to the flat points it was constructed with, so they
  // are computed again for the points just read.
  ComputeLengths();
  return true;
}

std::vector<uint8_t> S_steamboat_routes::Serialize() const {
  ByteWriter out;
  out.U32(header[0]);
  out.U32(header[1]);
  for (int r = 0; r < kSteamboatRoutes; ++r)
    for (int i = 0; i < kSteamboatPoints; ++i) {
      const S_vector& p = position[r][i];
      const S_vector& t = tangent[r][i];
      out.F32(p.x), out.F32(p.y), out.F32(p.z);
      out.F32(t.x), out.F32(t.y), out.F32(t.z);
    }
  return out.Take();
}

// The added 1 keeps a length above zero even where two points coincide, as on flat routes.
// SailBoats divides by it.
void S_steamboat_routes::ComputeLengths() {
  for (int r = 0; r < kSteamboatRoutes; ++r)
    for (int s = 0; s < kSteamboatSegments; ++s)
      length[r][s] = (position[r][s + 1] - position[r][s]).Length() + 1.0f;
}

// Route and segment are clamped to the tables, but t is not: SailBoats asks for t + 0.01 and may
// reach a little past the segment's end.
S_vector S_steamboat_routes::PointAt(int route, int segment, float t) const {
  route = std::clamp(route, 0, kSteamboatRoutes - 1);
  segment = std::clamp(segment, 0, kSteamboatSegments - 1);
  const float L = length[route][segment];
  const float t2 = t * t, t3 = t2 * t;
  // The Hermite weights: h00 and h01 blend the end points, h10 and h11 the tangents, which are
  // scaled by the segment's length value. At t = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
  const float h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3, h10 = t3 - 2 * t2 + t,
              h11 = t3 - t2;
  return position[route][segment] * h00 + position[route][segment + 1] * h01 +
         tangent[route][segment] * (h10 * L) + tangent[route][segment + 1] * (h11 * L);
}

bool IsBridgeLeaf(const Y3D_frame* frame) {
  return frame && std::find(g_bridges.leaf_frames.begin(), g_bridges.leaf_frames.end(), frame) !=
                      g_bridges.leaf_frames.end();
}

// A count below 1 gives 0 without a draw, which also keeps the modulo from dividing by zero.
int32_t S_bridge_shared::Random(int32_t n) { return n < 1 ? 0 : RandFrom(rand_seed) % n; }

// Resets the signals between boats and bridges; the boats themselves, the routes and the seed stay
// as they are.
void S_bridge_shared::ClearState() {
  std::fill(std::begin(raised), std::end(raised), 0);
  std::fill(std::begin(waiting), std::end(waiting), 0);
  std::fill(std::begin(prev_waiting), std::end(prev_waiting), 0);
  std::fill(std::begin(zones), std::end(zones), 0);
}

// ---- the bridge ----

C_bridge::C_bridge() { type = kActorBridge; }

// The grid was given the address of the barrier member, so it must be taken out before this
// object's memory goes.
C_bridge::~C_bridge() {
  if (barrier_in_grid)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&barrier);
}

bool C_bridge::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame || !C_actor::SetFrame(new_frame)) return false;
  state_ms = blink_ms = 0;
  const std::string name = new_frame->GetName();
  // An empty name counts as bridge 1.
  index = !name.empty() && name[0] == 'L' ? 0 : 1;
  second_leaf = nullptr;
  if (Y3D_frame* parent = new_frame->GetParent(); parent && !name.empty()) {
    std::string other = name;
    // A leaf whose name ends in 1 looks for the sibling that ends in 2. Should several siblings
    // match, the last one found is kept.
    other.back() = static_cast<char>(other.back() + 1);
    for (Y3D_frame* child : parent->Children())
      if (other == child->GetName()) second_leaf = child;
  }
  // Bridge 1 runs the boats, so taking its frame starts the shared boat state afresh.
  if (index == 1) {
    for (S_steamboat& b : g_bridges.boats) b = S_steamboat();
    g_bridges.ClearState();
  }
  return second_leaf != nullptr;
}

bool C_bridge::LoadFromChunk(C_chunk_file*) {
  std::vector<uint8_t> bytes;
  // The chunk argument is not used, which is why GameInit can pass null. A file that cannot be
  // read gives flat routes silently, a damaged one also logs, and the result is true either way.
  if (!dtaReadWhole(kSteamboatRoutesFile, bytes) || !g_bridges.routes.Parse(bytes)) {
    if (!bytes.empty()) dbgPrintf("C_bridge: %s is damaged: flat routes", kSteamboatRoutesFile);
    g_bridges.routes.MakeFlat();
  }
  return true;
}

int32_t C_bridge::GetSaveSize() { return C_actor::GetSaveSize() + kBridgeSaveSize; }

// These two words must add up to kBridgeSaveSize and keep the order LoadFromBuffer reads. The
// angle is not saved because it follows from them.
bool C_bridge::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  out.S32(state);
  out.S32(state_ms);
  return true;
}

bool C_bridge::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  const int32_t s = in.S32(), ms = in.S32();
  // The state and timer are taken over only after both words were read and the state is a known
  // one.
  if (!in.Ok() || s < kBridgeDown || s > kBridgeLowering) return false;
  state = s;
  state_ms = ms;
  // The leaves, the road's word and the barrier as the state has them (the
  // mission's start may have left the bridge in another).
  const float rise = static_cast<float>(rising_ms > 0 ? rising_ms : 1);
  const float lower = static_cast<float>(lowering_ms > 0 ? lowering_ms : 1);
  // The same angle formulas as in Update, clamped because the saved timer may lie outside its
  // range. With the default times, rising with 7500 of 30000 ms left gives 0.75 of max_angle, and
  // lowering with 5000 of 20000 ms left gives 0.25.
  switch (state) {
    case kBridgeRising:
      target_angle = std::clamp(1.0f - static_cast<float>(ms) / rise, 0.0f, 1.0f) * max_angle;
      break;
    case kBridgeOpen: target_angle = max_angle; break;
    case kBridgeLowering:
      target_angle = std::clamp(static_cast<float>(ms) / lower, 0.0f, 1.0f) * max_angle;
      break;
    default: target_angle = 0.0f; break;
  }
  // Set before PoseLeaves, which reads applied_angle; the leaf elements follow last because they
  // take their place from the posed leaves.
  applied_angle = target_angle;
  PoseLeaves();
  MoveLeafElements();
  g_bridges.raised[index] = state == kBridgeOpen ? 1 : 0;
  traffic_word = state == kBridgeDown ? kBridgeRoadOpen : kBridgeRoadClosed;
  // Rising, open and lowering are the states with the barrier in the grid, just as Update inserts
  // it on entering the first and removes it on leaving the last.
  SetBarrier(state >= kBridgeRising);
  // A zero blink timer means the lights are stopped, so a loaded bridge that is not down has to
  // start it again.
  if (state != kBridgeDown && !blink_ms) blink_ms = kBridgeBlinkMs;
  return true;
}

// The emitter must be a sound frame. It is off while its sound and loop flag are replaced and goes
// on last, so it starts with both settings in place. A null emitter is ignored.
void C_bridge::Play(Y3D_frame* emitter, int32_t sound, bool loop) {
  if (!emitter) return;
  auto* s = static_cast<Y3D_sound*>(emitter);
  emitter->SetOn(false);
  ConstructSound(&g_sound_table, emitter, sound);
  s->SetLooping(loop ? 1 : 0);
  emitter->SetOn(true);
}

// barrier_in_grid remembers what the grid holds, so repeated calls neither insert the barrier
// twice nor remove it when it is absent.
void C_bridge::SetBarrier(bool in_grid) {
  C_collision_world* world = CollWorld();
  if (!has_barrier || !world || in_grid == (barrier_in_grid != 0)) return;
  if (in_grid)
    world->InsertObject(&barrier);
  else
    world->RemoveObject(&barrier);
  barrier_in_grid = in_grid ? 1 : 0;
}

// The leaves roll by the same angle in opposite senses, and leaf_direction swaps which one gets
// the positive roll.
void C_bridge::PoseLeaves() {
  const float roll = leaf_direction ? applied_angle : -applied_angle;
  const S_vector forward(0.0f, 0.0f, 1.0f);
  if (frame) {
    frame->SetDir(forward, roll);
    frame->Update();
  }
  if (second_leaf) {
    second_leaf->SetDir(forward, -roll);
    second_leaf->Update();
  }
}

// Records where the collision elements sit relative to their leaf, as world * inverse(leaf).
// MoveLeafElements later multiplies by the leaf's current matrix to get the world matrix back, so
// this must run while leaves and elements still fit together.
void C_bridge::CollectLeafElements() {
  C_collision_world* world = CollWorld();
  Y3D_frame* leaves[2] = {frame, second_leaf};
  for (int i = 0; i < 2; ++i) {
    leaf_elements[i].clear();
    if (!world || !leaves[i]) continue;
    std::vector<S_coll_element*> found;
    world->GetFrameElements(leaves[i], found);
    S_matrix inverse = leaves[i]->GetWorldMatrix();
    inverse.Invert();
    for (S_coll_element* e : found) {
      const uint32_t kind = e->flags & 0xFF;
      S_leaf_element le;
      le.element = e;
      if (kind == 0x80)
        le.relative = static_cast<S_coll_obox*>(e)->local_to_world * inverse;
      else if (kind == 0x83)
        le.relative = static_cast<S_coll_rect*>(e)->local_to_world * inverse;
      else
        continue;  // only turned solids can follow a leaf
      leaf_elements[i].push_back(le);
    }
  }
}

// The list holds just the two kinds CollectLeafElements lets in, so what is not an oriented box
// here is a rectangle. Both matrices of an element are replaced together, as one must remain the
// inverse of the other.
void C_bridge::MoveLeafElements() {
  Y3D_frame* leaves[2] = {frame, second_leaf};
  for (int i = 0; i < 2; ++i) {
    if (!leaves[i]) continue;
    const S_matrix& leaf = leaves[i]->GetWorldMatrix();
    for (S_leaf_element& le : leaf_elements[i]) {
      const S_matrix m = le.relative * leaf;
      if ((le.element->flags & 0xFF) == 0x80) {
        auto* box = static_cast<S_coll_obox*>(le.element);
        box->local_to_world = box->world_to_local = m;
        box->world_to_local.Invert();
      } else {
        auto* rect = static_cast<S_coll_rect*>(le.element);
        rect->local_to_world = rect->world_to_local = m;
        rect->world_to_local.Invert();
      }
    }
  }
}

void C_bridge::GameInit() {
  C_actor::GameInit();
  // One millisecond makes the first BlinkLights fire at once; finding the bridge down, it switches
  // the lights off and stops the timer.
  blink_ms = 1;
  blink_phase = 0;
  state_ms = closed_ms;
  state = kBridgeDown;
  target_angle = 0.0f;
  // No real target is -1, so the first Update sees a difference and poses the leaves.
  applied_angle = -1.0f;
  SetMode(kModeActive);
  keep_down = 0;
  // The rising and lowering times are divisors in Update, so a zero becomes 1.
  for (int32_t* d : {&closed_ms, &rising_ms, &open_ms, &lowering_ms})
    if (*d == 0) *d = 1;

  // The leaves are laid flat before their elements are measured against them; afterwards the -1
  // goes back so that the first Update still poses them.
  const float applied = applied_angle;
  applied_angle = 0.0f;
  PoseLeaves();
  applied_angle = applied;
  CollectLeafElements();
  for (Y3D_frame* leaf : {frame, second_leaf})
    if (leaf && !IsBridgeLeaf(leaf)) g_bridges.leaf_frames.push_back(leaf);

  Y3D_frame* parent = frame ? frame->GetParent() : nullptr;
  S_vector middle = frame ? frame->pos : S_vector(0.0f, 0.0f, 0.0f);
  // Both leaves are children of the same parent, so the mean of their local positions is the
  // middle of the bridge in that parent's space.
  if (second_leaf) middle = (middle + second_leaf->pos) * 0.5f;
  machinery = NewEmitter(parent, middle);
  bell = NewEmitter(parent, middle);

  for (int i = 0; i < 6; ++i) lights[i] = FindSceneFrame(kBridgeLights[index][i]);
  has_barrier = 0;
  if (Y3D_frame* b = FindSceneFrame(kBridgeBarriers[index])) {
    // The bounding box has to be brought up to date before it is read.
    b->UpdateHRBoundVol();
    const S_vector lo = b->hr_box.min, hi = b->hr_box.max;
    barrier = S_coll_volume();
    barrier.shape = kVolumeOrientedBox;
    barrier.kind_bits = kBridgeBarrierFlag;
    barrier.owner = this;
    barrier.frame = b;
    barrier.centre = b->GetWorldPos();
    barrier.box_min = lo;
    barrier.box_max = hi;
    // Half the box diagonal: extents of 6, 0 and 8 give a diagonal of 10 and a radius of 5.
    barrier.radius = (hi - lo).Length() * 0.5f;
    barrier_world = b->GetWorldMatrix();
    barrier_inverse = barrier_world;
    barrier_inverse.Invert();
    // The volume points at this object's own matrices, so the bridge must stay at its address
    // while the barrier is in the grid.
    barrier.local_to_world = &barrier_world;
    barrier.world_to_local = &barrier_inverse;
    has_barrier = 1;
  }
  traffic_word = kBridgeRoadOpen;

  if (index == 1) {
    LoadFromChunk(nullptr);
    g_bridges.rand_seed = 1;
    for (int b = 0; b < kSteamboatCount; ++b) {
      S_steamboat& boat = g_bridges.boats[b];
      boat = S_steamboat();
      // Boat 0 starts on the first of its two routes and boat 1 on the first of its own, matching
      // the pairs SailBoats draws from.
      boat.route = b == 0 ? 0 : 2;
      boat.segment = g_bridges.Random(kSteamboatSegments);
      boat.prev_segment = boat.segment;
      boat.speed = kSteamboatTopSpeed;
      Y3D_frame* model = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : nullptr;
      // A negative result means the model did not load; the frame is then released and the boat
      // sails its route without a model or horn.
      if (model && g_model_cache.Load(model, "lodriver.y3d", 0, nullptr, nullptr) >= 0) {
        model->SetName("most_parnik");
        if (Y3D_scene* scene = BridgeScene()) scene->AddFrame(model);
        boat.model = model;
        boat.horn = NewEmitter(model, S_vector(0.0f, 0.0f, 0.0f));
      } else if (model) {
        model->Release();
      }
    }
    g_bridges.ClearState();
    g_bridges.boats_cleared = 0;
    // The boats start spread along their routes, the bridge in step with them.
    for (int i = 0; i < kBridgeWarmUpSteps; ++i) {
      Update(1000);
      UpdateLate(1000);
    }
  }
  dbgPrintf("C_bridge::GameInit(%s): bridge %d, %s second leaf, %d lights, %s barrier%s",
            frame ? frame->GetName() : "", index, second_leaf ? "a" : "no",
            static_cast<int>(std::count_if(std::begin(lights), std::end(lights),
                                           [](Y3D_frame* f) { return f != nullptr; })),
            has_barrier ? "a" : "no", index == 1 ? ", two steamboats" : "");
}

void C_bridge::GameDone() {
  // The leaves are matched through frame and second_leaf, so they leave the shared list while both
  // still name them.
  std::erase_if(g_bridges.leaf_frames,
                [this](const Y3D_frame* f) { return f == frame || f == second_leaf; });
  // Must come before has_barrier is cleared, because SetBarrier does nothing without it and the
  // volume would stay in the grid.
  SetBarrier(false);
  has_barrier = 0;
  C_actor::GameDone();
  DiscardFrame(machinery);
  DiscardFrame(bell);
  if (index == 1) {
    for (S_steamboat& boat : g_bridges.boats) {
      // Figures and horn are linked to the model, so they go before it.
      for (Y3D_frame*& f : boat.figures) DiscardFrame(f);
      DiscardFrame(boat.horn);
      if (boat.model) {
        if (Y3D_scene* scene = BridgeScene()) scene->RemoveFrame(boat.model);
        DiscardFrame(boat.model);
      }
    }
    g_bridges.boats_cleared = 1;
  }
  for (auto& list : leaf_elements) list.clear();
}

bool C_bridge::BoatWaiting() const { return g_bridges.waiting[index] != 0; }

// One state step per call. A timer that runs past zero hands the excess to the next phase, so long
// ticks do not stretch the cycle. keep_down holds a lowered bridge down and cuts the rising, open
// and lowering times short.
void C_bridge::Update(int32_t dt_ms) {
  int32_t& raised = g_bridges.raised[index];
  switch (state) {
    case kBridgeDown:
      raised = 0;
      if (!keep_down && BoatWaiting()) {
        state_ms = warning_ms;
        blink_ms = kBridgeBlinkMs;
        state = kBridgeWarning;
        Play(bell, sound_bell, true);
        // The road closes with the warning, well before the leaves move, so cars already on the
        // bridge have time to leave it.
        traffic_word = kBridgeRoadClosed;
        dbgPrintf("C_bridge(%s): a steamboat asks to pass, the road is closed", BridgeName(this));
      }
      break;
    case kBridgeWarning:
      raised = 0;
      state_ms -= dt_ms;
      if (state_ms < 0 || keep_down) {
        // Rising waits until no traffic car is counted here; otherwise the warning goes on and the
        // count is repeated after a second.
        if (CountTrafficCarsAt(this) < 1 && !keep_down) {
          state = kBridgeStarting;
          Play(machinery, sound_start, false);
        } else {
          state_ms = kBridgeRetestMs;
        }
      }
      break;
    case kBridgeStarting:
      raised = 0;
      state_ms = 0;
      // The start sound times this state: the leaves begin to move when it ends, or at once
      // without an emitter.
      if (!machinery || !static_cast<Y3D_sound*>(machinery)->IsPlaying(0) || keep_down) {
        state = kBridgeRising;
        state_ms = rising_ms;
        target_angle = 0.0f;
        Play(machinery, sound_rising, true);
        SetBarrier(true);
      }
      break;
    case kBridgeRising:
      raised = 0;
      state_ms -= dt_ms;
      if (state_ms > 0 && !keep_down) {
        target_angle = (1.0f - static_cast<float>(state_ms) / static_cast<float>(rising_ms)) *
                       max_angle;
      } else {
        state = kBridgeOpen;
        // An overshoot of 40 ms leaves 9960 of the 10000 ms. If keep_down ended the rise early,
        // the positive remainder counts as 0 and the full time applies.
        state_ms = open_ms + std::min(state_ms, 0);
        target_angle = max_angle;
        dbgPrintf("C_bridge(%s): open", BridgeName(this));
        Play(machinery, sound_open, false);
      }
      break;
    case kBridgeOpen:
      // Boats may pass in this state alone; while the leaves still move the flag stays 0.
      raised = 1;
      state_ms -= dt_ms;
      if (state_ms < 0 || keep_down) {
        if (BoatWaiting()) {
          // A waiting boat holds the bridge open; with the timer at zero the question is asked
          // again on the next tick.
          state_ms = 0;
        } else {
          state = kBridgeLowering;
          state_ms = lowering_ms + std::min(state_ms, 0);
          target_angle = static_cast<float>(state_ms) * max_angle / static_cast<float>(lowering_ms);
          Play(machinery, sound_lowering, true);
        }
      }
      break;
    case kBridgeLowering:
      raised = 0;
      state_ms -= dt_ms;
      if (state_ms >= 1 && !keep_down) {
        target_angle = static_cast<float>(state_ms) * max_angle / static_cast<float>(lowering_ms);
      } else {
        state = kBridgeDown;
        state_ms = closed_ms + std::min(state_ms, 0);
        target_angle = 0.0f;
        Play(machinery, sound_closed, false);
        if (bell) bell->SetOn(false);
        traffic_word = kBridgeRoadOpen;
        SetBarrier(false);
        dbgPrintf("C_bridge(%s): down, the road is open", BridgeName(this));
      }
      break;
    default: state = kBridgeDown; break;
  }
  // An exact comparison is enough, as applied_angle is a copy of the target; a bridge at rest
  // skips the posing.
  if (target_angle != applied_angle) {
    applied_angle = target_angle;
    PoseLeaves();
  }
}

// Follows Update, so the elements are moved to the pose the leaves have just been given.
void C_bridge::UpdateLate(int32_t dt_ms) {
  MoveLeafElements();
  BlinkLights(dt_ms);
  if (index == 1) SailBoats(dt_ms);
}

void C_bridge::BlinkLights(int32_t dt_ms) {
  if (blink_ms == 0) return;
  blink_ms -= dt_ms;
  if (blink_ms > 0) return;
  if (state == kBridgeDown) {
    for (Y3D_frame* l : lights)
      if (l) l->SetOn(false);
    blink_ms = 0;
    return;
  }
  // The overshoot is carried over: 20 ms left and a 50 ms tick give 570. The floor of 1 matters
  // after long ticks, since 0 would stop the blinking.
  blink_ms = std::max(1, blink_ms + kBridgeBlinkMs);
  blink_phase ^= 1;
  // The first three lights and the last three take turns.
  for (int i = 0; i < 6; ++i)
    if (lights[i]) lights[i]->SetOn((i < 3) == (blink_phase == 0));
}

// Moves both boats, renews their requests and zones, and brakes or speeds them up. Zones and
// requests are rebuilt from the boats' positions, so nothing has to be cancelled when a boat
// leaves a window.
void C_bridge::SailBoats(int32_t dt_ms) {
  const float s = static_cast<float>(dt_ms) * 0.001f;
  for (int i = 0; i < 2; ++i) {
    // Last tick's requests are kept for the horn test, then cleared so that a boat must ask again
    // on this tick.
    g_bridges.prev_waiting[i] = g_bridges.waiting[i];
    g_bridges.waiting[i] = 0;
  }
  const S_steamboat_routes& routes = g_bridges.routes;
  for (int b = 0; b < kSteamboatCount; ++b) {
    S_steamboat& boat = g_bridges.boats[b];
    if (boat.route < 0 || boat.route >= kSteamboatRoutes) continue;
    // 1. Along the segment, to the next, round to a new route.
    boat.t += s * boat.speed / routes.length[boat.route][boat.segment];
    while (boat.t > 1.0f) {
      // The surplus is carried as distance because segments differ in length: t = 1.2 on a length
      // of 50 is 10 too far, which is t = 0.1 on a following length of 100.
      const float rest = (boat.t - 1.0f) * routes.length[boat.route][boat.segment];
      boat.prev_segment = boat.segment;
      if (++boat.segment >= kSteamboatSegments) {
        boat.segment = 0;
        boat.t = 0.0f;
        boat.speed = kSteamboatTopSpeed;
        // Boat 0 gets route 0 or 1, boat 1 route 2 or 3. The surplus distance is dropped at this
        // change.
        boat.route = b == 0 ? g_bridges.Random(2) : 2 + g_bridges.Random(2);
        break;
      }
      boat.t = rest / routes.length[boat.route][boat.segment];
    }
    // 2. The passage rules at route position p.
    const float p = static_cast<float>(boat.segment) + boat.t;
    // The boat gives up its zones and retakes below those it is still inside. The other boat
    // cannot slip in between, as the boats are handled one after the other.
    for (int32_t& z : g_bridges.zones)
      if (z == b + 1) z = 0;
    const S_route_rules& rules = kRouteRules[boat.route];
    bool stop = false;
    const S_ask_rule& ask = rules.ask;
    if (p > ask.from && p < ask.to) {
      // 3. The horn when the bridge had no request at all the tick before.
      if (g_bridges.prev_waiting[ask.bridge] == 0 && boat.horn) Play(boat.horn, kSteamboatHorn, false);
      // A bit per boat, 1 for boat 0 and 2 for boat 1; BoatWaiting tests for nonzero.
      g_bridges.waiting[ask.bridge] |= 1 << b;
    }
    if (p > ask.stop_from && p < ask.stop_to && !g_bridges.raised[ask.bridge]) stop = true;
    for (int z = 0; z < rules.zone_count; ++z) {
      const S_zone_rule& zone = rules.zones[z];
      int32_t& owner = g_bridges.zones[zone.zone - 1];
      if (p <= zone.from || p >= zone.to) continue;
      // The first boat in a free zone gets it. The other may enter the zone's stretch but brakes
      // inside its stop part until the owner has left.
      if (owner == 0) owner = b + 1;
      if (owner != b + 1 && p > zone.stop_from && p < zone.stop_to) stop = true;
    }
    // 4. Speed.
    boat.speed = stop ? std::max(0.0f, boat.speed - s) : std::min(kSteamboatTopSpeed, boat.speed + s);
    // 5. Place the model 30 m behind the curve point, turned along it.
    if (boat.model) {
      const S_vector at = routes.PointAt(boat.route, boat.segment, boat.t);
      // The heading comes from a second point slightly further along the curve.
      S_vector heading = routes.PointAt(boat.route, boat.segment, boat.t + 0.01f) - at;
      heading.Normalize();
      SetFramePos(boat.model, at - heading * kSteamboatBehind);
      boat.model->SetDir(heading, 0.0f);
      boat.model->Update();
    }
  }
}

void C_bridge::Shutdown(int32_t flag, int32_t) {
  // Takes effect in the following Updates. A bridge that stands open still waits for a boat that
  // asks before it lowers.
  keep_down = flag ? 1 : 0;
  SetBarrier(false);
}

void C_bridge::ShowDeckFigures(bool on) {
  // The wish is stored on either bridge, but the figures stand on the boats and are handled by
  // bridge 1.
  deck_figures = on ? 1 : 0;
  if (index != 1) return;
  for (S_steamboat& boat : g_bridges.boats) {
    if (!on) {
      for (Y3D_frame*& f : boat.figures) DiscardFrame(f);
      continue;
    }
    // A boat whose first figure exists is skipped, so repeated calls do not load the figures
    // again.
    if (!boat.model || boat.figures[0] || !g_y3d_driver) continue;
    const char* const files[2] = {"Tavio.y3d", "czena06.y3d"};
    const char* const names[2] = {"Benvento", "Nola"};
    const float z[2] = {37.0f, 37.4f};
    for (int i = 0; i < 2; ++i) {
      Y3D_frame* f = g_y3d_driver->CreateFrame(Y3DFRAME_MODEL);
      if (!f) continue;
      if (g_model_cache.Load(f, files[i], 0, nullptr, nullptr) < 0) {
        f->Release();
        continue;
      }
      f->SetName(names[i]);
      f->LinkTo(boat.model, 0);
      // Positions are in the boat model's space, so the linked figures travel with it.
      SetFramePos(f, S_vector(0.0f, 4.7f, z[i]));
      f->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
      f->SetOn(true);
      f->Update();
      boat.figures[i] = f;
    }
  }
}

bool C_bridge::OnContact(C_actor* other, const S_vector& point, const S_vector&,
                         const S_vector& normal, float, int32_t) {
  if (other && other->type == kActorPlayer) {
    // The contact normal is reversed to give the direction of the hit. Actors other than the
    // player are not hit, and the result is false in both cases.
    const S_vector away = -normal;
    other->Hit(6, &away, &point, nullptr, 1.0f, nullptr, 5, nullptr);
  }
  return false;
}
