/*
 * Moves an airplane along the walk graph, taxiing or flying, turns and banks it from leg to leg,
 * pushes or hits people close to it and tracks the damage of two wings. GameInit builds the
 * collision volumes, propeller lists and sounds and resets speed and flight state, so Start has to
 * come after it. Update then picks the leg through AdvanceNode and moves pos and leg_fraction
 * through FlightStep; UpdateLate carries the result to the frame and the volumes. The flight
 * state, the two node indices and leg_fraction are the state these steps share. Hit lowers one
 * wing's strength, from which the effects and the HUD value follow.
 */
#include "game/objects/airplane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/framework/chunk_file.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/effects.h"
#include "game/presentation/sound_table.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

constexpr float kPlaneTwoPi = 6.2831855f;

C_mission* PlaneMission() { return g_game ? g_game->GetMission() : nullptr; }

S_vector PlaneUnit(S_vector v) {
  v.Normalize();
  return v;
}

// Null for a missing frame or one of another type, so callers can pass an empty sound slot without
// testing it first.
Y3D_sound* PlaneSound(Y3D_frame* f) {
  return f && f->GetType() == Y3DFRAME_SOUND ? static_cast<Y3D_sound*>(f) : nullptr;
}

// The dummy's world matrix without its scale, and the scale.
S_matrix PlaneUnscaledWorld(Y3D_frame* dummy, S_vector& scale) {
  const S_matrix& w = dummy->GetWorldMatrix();
  // A dummy without a parent takes its own scale field; otherwise the scale is measured from the
  // world matrix.
  scale = dummy->GetParent() ? w.GetScale() : dummy->scale;
  S_matrix m = w;
  const float s[3] = {scale.x, scale.y, scale.z};
  // Each of the first three rows is divided by its own scale. A zero scale leaves its row as it
  // is, which avoids the division by zero; the translation row is not touched.
  for (int r = 0; r < 3; ++r)
    if (s[r] != 0.0f)
      for (int c = 0; c < 3; ++c) m.m[r][c] /= s[r];
  return m;
}

}  // namespace

C_airplane::C_airplane() {
  type = kActorAirplane;
  // The box volumes keep pointers into these arrays, so the matrices start out as valid
  // transforms.
  for (S_matrix& m : box_matrices) m.Identity();
  for (S_matrix& m : box_inverses) m.Identity();
}

C_airplane::~C_airplane() {
  // The collision world is given pointers to volumes that are members of this object, so they must
  // be taken out before the memory goes.
  RemoveVolumes();
  ReleaseSounds();
}

bool C_airplane::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  return C_actor::SetFrame(new_frame);
}

// ---- parameters ----

std::vector<uint8_t> C_airplane::ChunkBytes() const {
  // Writes 69 bytes: the version, then 17 four-byte fields. ReadChunkBytes reads by position, so a
  // field added or moved here must change there in the same way.
  ByteWriter w;
  w.U8(kAirplaneChunkVersion);
  for (float f : {params.acceleration, params.flight_speed, params.initial_speed,
                  params.bank_factor, params.sound_factor_rest, params.sound_factor_flight})
    w.F32(f);
  for (uint32_t id : params.sound_ids) w.U32(id);
  for (float f : {params.initial_spin, params.max_spin, params.spin_rate, params.wing_strength})
    w.F32(f);
  w.U32(params.damaged_effect);
  w.U32(params.destroyed_effect);
  w.F32(params.propeller_switch_speed);
  w.F32(params.taxi_speed);
  return w.Data();
}

void C_airplane::ReadChunkBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  if (r.Has(1)) r.U8();  // the version is not read
  r.ReadIfWhole(params.acceleration);
  r.ReadIfWhole(params.flight_speed);
  r.ReadIfWhole(params.initial_speed);
  r.ReadIfWhole(params.bank_factor);
  r.ReadIfWhole(params.sound_factor_rest);
  r.ReadIfWhole(params.sound_factor_flight);
  for (uint32_t& id : params.sound_ids) r.ReadIfWhole(id);
  r.ReadIfWhole(params.initial_spin);
  r.ReadIfWhole(params.max_spin);
  r.ReadIfWhole(params.spin_rate);
  r.ReadIfWhole(params.wing_strength);
  r.ReadIfWhole(params.damaged_effect);
  r.ReadIfWhole(params.destroyed_effect);
  r.ReadIfWhole(params.propeller_switch_speed);
  r.ReadIfWhole(params.taxi_speed);
}

bool C_airplane::SaveToChunk(C_chunk_file* file) {
  if (!file) return false;
  return file->Write(ChunkBytes());
}

bool C_airplane::LoadFromChunk(C_chunk_file* file) {
  // Without a file there is nothing to read and the parameters stay as they are; this counts as
  // success, unlike in SaveToChunk.
  if (!file) return true;
  const std::vector<uint8_t> block = file->ReadUpTo(kAirplaneChunkSize);
  ReadChunkBytes(block.data(), block.size());
  return true;
}

// Copies parameters only, not flight state or damage. The type test comes first because the cast
// below relies on it, and the airplane's own propeller switch speed survives the copy.
void C_airplane::CopyFrom(C_actor* other) {
  if (!other || other->type != kActorAirplane) return;
  const float own_switch = params.propeller_switch_speed;
  params = static_cast<const C_airplane*>(other)->params;
  params.propeller_switch_speed = own_switch;
}

// ---- the walk graph ----

C_walk_graph* C_airplane::Graph() const { return g_game ? g_game->GetWalkGraph() : nullptr; }

// The first link that is not blocked decides the way, so the order of a node's links matters where
// it has several open ones. -1 means a bad index or the end of the path.
int32_t C_airplane::NextNode(int32_t node) const {
  const C_walk_graph* g = Graph();
  if (!g || node < 0 || static_cast<uint32_t>(node) >= g->GetNodeCount()) return -1;
  for (const S_walk_link& l : g->GetNodes()[node].links)
    if ((l.flags & kWalkLinkBlocked) == 0 && l.target < g->GetNodeCount()) return l.target;
  return -1;
}

S_vector C_airplane::NodePos(int32_t node) const {
  const C_walk_graph* g = Graph();
  // An index outside the graph gives the airplane's own position. Update then sees a distance of
  // zero to the target and calls AdvanceNode, which ends the path.
  if (!g || node < 0 || static_cast<uint32_t>(node) >= g->GetNodeCount()) return pos;
  return g->GetNodes()[node].Position();
}

// ---- mission start and end ----

void C_airplane::GameInit() {
  C_actor::GameInit();
  S_quat q = S_quat::MakeIdentity();
  if (frame) {
    SyncFrameMatrix(frame);
    q = frame->rot;
  }
  // With both ends of the leg at the same orientation, the Slerp in Update yields the start
  // orientation until AdvanceNode sets a new leg.
  init_orientation = rot = leg_start = leg_target = q;
  statics_shown = 1;
  discs_shown = 0;
  previous_node = -1;
  propeller_angle = 0.0f;
  speed = params.initial_speed;
  spin = params.initial_spin;

  // A repeated GameInit must take the old volumes out of the collision world before they are
  // overwritten below.
  RemoveVolumes();
  S_vector w0, w1, nose;
  GetHitPoints(w0, w1, nose);
  for (int i = 0; i < 2; ++i) {
    S_coll_volume& v = wing_volumes[i];
    v = S_coll_volume();
    v.shape = kVolumeCharacterSphere;
    v.frame = frame;
    v.owner = this;
    v.radius = kAirplaneWingRadius;
    v.kind_bits = 2;
    v.centre = i == 0 ? w0 : w1;
  }
  for (int i = 0; i < 4; ++i) {
    box_present[i] = 0;
    box_dummies[i] = nullptr;
    if (!frame) continue;
    char name[16];
    std::snprintf(name, sizeof name, "Dummy0%i", i + 1);
    Y3D_frame* d = frame->FindChildFrame(name, Y3DMASK_ANY);
    if (!d || d->GetType() != Y3DFRAME_DUMMY) continue;
    box_dummies[i] = d;
    S_vector scale;
    // The box matrix carries no scale, so the scale goes into the box corners instead: at a scale
    // of 2, a corner at x = 3 is stored as 6. Both halves must change together.
    box_matrices[i] = PlaneUnscaledWorld(d, scale);
    box_inverses[i] = box_matrices[i].Inverse();
    S_vector lo = d->box.min, hi = d->box.max;
    VecMulComponents(lo, scale);
    VecMulComponents(hi, scale);
    S_coll_volume& v = box_volumes[i];
    v = S_coll_volume();
    v.shape = kVolumeOrientedBox;
    v.frame = frame;
    v.owner = this;
    v.radius = 0.5f * (hi - lo).Length();
    v.box_min = lo;
    v.box_max = hi;
    v.centre = d->GetWorldPos();
    v.kind_bits = 1;
    // The volume refers to the matrices held in this object, so PlaceBoxVolume can refresh them in
    // place without setting the pointers again.
    v.local_to_world = &box_matrices[i];
    v.world_to_local = &box_inverses[i];
    box_present[i] = 1;
  }
  if (C_collision_world* w = CollWorld()) {
    for (S_coll_volume& v : wing_volumes) w->InsertObject(&v);
    for (int i = 0; i < 4; ++i)
      if (box_present[i]) w->InsertObject(&box_volumes[i]);
    volumes_in = 1;
  }

  wing_strength[0] = wing_strength[1] = params.wing_strength;
  effect_ids[0] = effect_ids[1] = -1;
  effect_kinds[0] = effect_kinds[1] = 0;

  static_propellers.clear();
  propeller_discs.clear();
  // Propellers are found by name, vrt1 to vrt3 standing still and on_vrt1 to on_vrt3 as discs;
  // missing ones are skipped. All share one axis, taken from the last frame found.
  for (int i = 1; frame && i <= 3; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "vrt%i", i);
    if (Y3D_frame* f = frame->FindChildFrame(name, Y3DMASK_ANY)) {
      static_propellers.push_back(f);
      propeller_axis = PlaneUnit(f->local_matrix.GetRow(2));
    }
    std::snprintf(name, sizeof name, "on_vrt%i", i);
    if (Y3D_frame* f = frame->FindChildFrame(name, Y3DMASK_ANY)) {
      propeller_discs.push_back(f);
      propeller_axis = PlaneUnit(f->local_matrix.GetRow(2));
    }
  }
  ApplyPropellerVisibility();
  // CreateSounds sets current_sound to -1, so it has to run before SetEngineSound(0) below, which
  // ignores a sound that is already current.
  CreateSounds();
  flight_state = kAirplaneStanding;
  if (frame) ResetVisualsA(frame);
  SetEngineSound(0);
  ShowDamage(false);
  dbgPrintf("C_airplane::GameInit(%s): %zu propellers, %zu discs, %d box volumes",
            frame ? frame->GetName() : "", static_propellers.size(), propeller_discs.size(),
            box_present[0] + box_present[1] + box_present[2] + box_present[3]);
}

void C_airplane::RemoveVolumes() {
  // volumes_in makes a second call harmless: GameDone, a mode change and the destructor may each
  // get here.
  if (!volumes_in) return;
  if (C_collision_world* w = CollWorld()) {
    for (S_coll_volume& v : wing_volumes) w->RemoveObject(&v);
    for (int i = 0; i < 4; ++i)
      if (box_present[i]) w->RemoveObject(&box_volumes[i]);
  }
  volumes_in = 0;
}

void C_airplane::OnModeChange() {
  // Only the held mode has work to do here. The effect ids go back to -1 so that a later GameDone
  // does not stop the same effects twice.
  if (mode != kModeHeld) return;
  ShowDamage(false);
  RemoveVolumes();
  ReleaseSounds();
  C_effects* fx = g_game ? g_game->GetEffects() : nullptr;
  for (int32_t& id : effect_ids) {
    if (id != -1 && fx) fx->Stop(id);
    id = -1;
  }
}

void C_airplane::GameDone() {
  C_actor::GameDone();
  ShowDamage(false);
  RemoveVolumes();
  ReleaseSounds();
  C_effects* fx = g_game ? g_game->GetEffects() : nullptr;
  for (int32_t& id : effect_ids) {
    if (id != -1 && fx) fx->Stop(id);
    id = -1;
  }
  rec_flags = 0;
}

// ---- motion ----

void C_airplane::GetHitPoints(S_vector& wing0, S_vector& wing1, S_vector& nose) const {
  // The rotation comes from the frame when there is one, the position from pos. UpdateLate
  // therefore writes the frame first and asks for the points afterwards. Unrotated at the origin,
  // the wings lie at (-2.9, 0, 4) and (2.9, 0, 4) and the nose at (0, 0.7, 7.5).
  S_quat q = frame ? frame->rot : rot;
  q.Normalize();
  const S_matrix m = q.RotationMatrix();
  const S_vector x = PlaneUnit(S_vector(1, 0, 0).RotateByMatrix(m));
  const S_vector y = PlaneUnit(S_vector(0, 1, 0).RotateByMatrix(m));
  const S_vector z = PlaneUnit(S_vector(0, 0, 1).RotateByMatrix(m));
  wing0 = pos + z * 4.0f - x * 2.9f;
  wing1 = pos + z * 4.0f + x * 2.9f;
  nose = pos + y * 0.7f + z * 7.5f;
}

void C_airplane::Start(int32_t node_id, float start_speed) {
  SetMode(kModeActive);
  // Kept even when the node is not found: Update ends a taxi at the node whose id is one higher,
  // so a start at id 12 taxies as far as id 13.
  start_node_id = node_id;
  const C_walk_graph* g = Graph();
  const int32_t node = g ? g->GetNodeById(static_cast<uint16_t>(node_id & 0xffff)) : -1;
  // An unknown id leaves speed, target and flight state as they were, though the mode is already
  // active.
  if (node < 0) return;
  speed = start_speed;
  previous_node = -1;
  target_node = node;
  if (frame) frame->SetOn(true);
  // A positive speed puts the airplane in the air at the node itself, facing the next one. The
  // first Update finds it at its target and makes that node the start of a real leg. Otherwise it
  // taxies to the node from where it stands.
  if (start_speed > 0.0f) {
    pos = NodePos(node);
    const int32_t next = NextNode(node);
    if (next >= 0) {
      rot.SetDir(NodePos(next) - pos, 0.0f);
      leg_start = rot;
    }
    discs_shown = 1;
    statics_shown = 0;
    SetEngineSound(1);
    flight_state = kAirplaneFlying;
  } else {
    discs_shown = 0;
    statics_shown = 1;
    SetEngineSound(0);
    flight_state = kAirplaneTaxiing;
  }
  dbgPrintf("C_airplane::Start(%s): node %d, %s at %.1f m/s", frame ? frame->GetName() : "",
            node_id, start_speed > 0.0f ? "in flight" : "taxiing", start_speed);
}

void C_airplane::Start2() {
  // Returning early keeps a repeated call from touching the engine sound. Speed is left alone;
  // Update raises it to flight speed from whatever the taxi left.
  if (flight_state == kAirplaneFlying) return;
  flight_state = kAirplaneFlying;
  SetEngineSound(1);
}

// Called when the target is reached: the target becomes the previous node and its successor the
// new target. A target with no way on ends the route, and the airplane is held and hidden.
void C_airplane::AdvanceNode() {
  leg_fraction = 0.0f;
  const int32_t n = NextNode(target_node);
  if (n < 0) {
    flight_state = kAirplaneStanding;
    SetMode(kModeHeld);
    if (frame) frame->SetOn(false);
    dbgPrintf("C_airplane(%s): the path ends at (%.1f, %.1f, %.1f)", frame ? frame->GetName() : "",
              pos.x, pos.y, pos.z);
    return;
  }
  previous_node = target_node;
  target_node = n;
  // The leg's final orientation looks one node further ahead, so that the airplane is lined up
  // with the following leg on arrival. Without such a node, leg_target stays as it was.
  const int32_t f = NextNode(target_node);
  if (f >= 0) {
    S_vector a = NodePos(target_node) - NodePos(previous_node);
    S_vector b = NodePos(f) - NodePos(target_node);
    // Heights are dropped so that only the turn in the horizontal plane banks the airplane, not a
    // climb or descent.
    a.y = 0.0f;
    b.y = 0.0f;
    const float turn = a.AngleTo(b);
    S_quat h;
    h.SetDir(b, 0.0f);
    const S_matrix hm = h.RotationMatrix();
    // The bank turns about the forward axis by the turn angle times the factor: a turn of 0.5 rad
    // with a factor of 2 gives a bank of 1 rad.
    const S_quat bank =
        S_quat::Make(PlaneUnit(hm.GetRow(2)), turn * params.bank_factor);
    if (flight_state == kAirplaneFlying)
      pitch_rot = S_quat::Make(PlaneUnit(hm.GetRow(0)), kAirplanePitch);
    // A taxiing airplane takes the plain heading. In flight, pitch and bank are multiplied on, and
    // the order of the product matters because rotations do not commute.
    leg_target = flight_state == kAirplaneTaxiing ? h : (h * pitch_rot) * bank;
  }
  // The new leg turns from the orientation reached so far, so there is no jump at the node even if
  // the last turn was incomplete.
  leg_start = rot;
}

// Advances leg_fraction along the straight leg, then steers pos towards a point that slides from
// the target to the node after it. The path is therefore a curve that cuts the corner, and pos
// need not lie on the leg.
void C_airplane::FlightStep(int32_t dt_ms) {
  const S_vector t = NodePos(target_node);
  S_vector flight = dir;
  if (previous_node >= 0) {
    const S_vector p = NodePos(previous_node);
    const S_vector leg = t - p;
    const float leg_length = leg.Length();
    S_vector aim = t;
    // Two nodes at one place: the leg is done at once.
    if (leg_length < kAirplaneMinLeg) {
      leg_fraction = 1.0f;
    } else {
      const S_vector q = p + leg * leg_fraction;
      const S_vector m = q + PlaneUnit(leg) * (speed * static_cast<float>(dt_ms) * 0.001f);
      // Progress is measured on the leg, not from pos. On a leg of 100 m at fraction 0.5, 50 m/s
      // for 20 ms adds 1 m and gives 0.51.
      leg_fraction = (m - p).Length() / leg_length;
    }
    const int32_t f = NextNode(target_node);
    // At fraction 0.25 the aim lies a quarter of the way along the next leg. On the last leg it
    // stays on the target.
    if (f >= 0) aim = t + (NodePos(f) - t) * leg_fraction;
    flight = PlaneUnit(aim - pos);
  } else {
    // The first approach has no leg, so leg_fraction does not change here and the flight goes
    // straight for the target.
    flight = PlaneUnit(t - pos);
  }
  dir = flight;
  const S_vector step = flight * (speed * static_cast<float>(dt_ms) * 0.001f);

  // What stands in the way is pushed aside; the airplane never stops.
  C_collision_world* w = CollWorld();
  if (w && step.LengthSquared() > 0.0f) {
    // Two wings and at most four boxes. They must be ignored in the probe below, or it could
    // report the airplane's own volumes.
    S_coll_volume* own[6];
    uint32_t n = 0;
    if (volumes_in) {
      own[n++] = &wing_volumes[0];
      own[n++] = &wing_volumes[1];
      for (int i = 0; i < 4; ++i)
        if (box_present[i]) own[n++] = &box_volumes[i];
    }
    S_quat q = rot;
    q.Normalize();
    const S_vector centre = pos + S_vector(0.0f, 0.3f, 4.4f).RotateByMatrix(q.RotationMatrix());
    S_vector hit_normal(0, 1, 0);
    w->SetIgnoredFrames(own, n, nullptr);
    void* hit = CollTestSphere(centre, step, kAirplaneProbeRadius, nullptr, &hit_normal, 0,
                               kCollNoStatic);
    // The ignore list belongs to the collision world, which other tests share, so it is cleared
    // straight after the probe.
    w->SetIgnoredFrame(nullptr, nullptr);
    // The hit is an untyped pointer, so it has to be known as a volume before the cast.
    if (hit && CollHitIsVolume(hit)) {
      C_actor* owner = static_cast<S_coll_volume*>(hit)->owner;
      if (C_human* human = AsHuman(owner)) {
        const S_vector at = human->GetFrame() ? human->GetFrame()->GetWorldPos() : human->GetPos();
        const float d = SignedLineDistance2D(S_vector2(at), S_vector2(centre),
                                             S_vector2(step.x, step.z));
        // The push is level and at right angles to the flight, to the side given by the sign of d.
        // For a step of (0, 0, 1) it is (-1, 0, 0) when d is not negative and (1, 0, 0) otherwise.
        S_vector push = d >= 0.0f ? S_vector(-step.z, step.y, step.x)
                                  : S_vector(step.z, step.y, -step.x);
        push = PlaneUnit(push) * kAirplanePushSpeed;
        human->OnContact(this, centre, push, hit_normal, 4000.0f, 0);
      }
    }
  }
  pos += step;
}

void C_airplane::Update(int32_t dt_ms) {
  if (flight_state != kAirplaneStanding && target_node >= 0) {
    // A node counts as reached when the leg has run its full length or pos is within about 0.71 m
    // of it (0.5 squared metres).
    if (leg_fraction >= 1.0f || (pos - NodePos(target_node)).LengthSquared() < 0.5f) {
      AdvanceNode();
      const C_walk_graph* g = Graph();
      // AdvanceNode has already moved on, so the node just reached is previous_node. The target
      // now lies beyond the stopping place, and Start2 can set off again without choosing a node.
      if (flight_state == kAirplaneTaxiing && previous_node >= 0 && g &&
          g->GetNodes()[previous_node].id == static_cast<uint16_t>(start_node_id + 1)) {
        flight_state = kAirplaneStanding;
        speed = 0.0f;
        dbgPrintf("C_airplane(%s): the taxi ends at node %d", frame ? frame->GetName() : "",
                  start_node_id + 1);
      }
    }
  }
  // Tested again because the block above may have ended the path or the taxi.
  if (flight_state != kAirplaneStanding && target_node >= 0) {
    FlightStep(dt_ms);
    // The last step of a leg can carry leg_fraction past 1, and the clamp keeps the turn from
    // overshooting leg_target.
    rot = S_quat::Slerp(leg_start, leg_target, std::min(leg_fraction, 1.0f), false);
    const float gain = static_cast<float>(dt_ms) * params.acceleration * 0.001f;
    if (flight_state == kAirplaneTaxiing) {
      const C_walk_graph* g = Graph();
      const bool last_leg = g && previous_node >= 0 &&
                            g->GetNodes()[target_node].id ==
                                static_cast<uint16_t>(start_node_id + 1);
      if (last_leg) {
        const S_vector t = NodePos(target_node);
        const float leg_sq = (t - NodePos(previous_node)).LengthSquared();
        // The speed falls with the square of the distance left: with half the leg to go, it is a
        // quarter of taxi_speed. A leg too short to divide by gives 0.
        speed = leg_sq > kAirplaneMinLeg * kAirplaneMinLeg
                    ? params.taxi_speed * (t - pos).LengthSquared() / leg_sq
                    : 0.0f;
      } else if (speed < params.taxi_speed) {
        speed += gain;
      }
      SetEngineSound(0);
    } else if (flight_state == kAirplaneFlying) {
      if (speed < params.flight_speed) speed += gain;
      if (Y3D_sound* s = PlaneSound(sounds[1]); s && s->IsOn() && params.flight_speed > 0.0f)
        s->SetPitchFactor(params.sound_factor_rest +
                          (params.sound_factor_flight - params.sound_factor_rest) * speed /
                              params.flight_speed);
      if (speed >= params.flight_speed) SetEngineSound(2);
    }
  }
  TurnPropellers(dt_ms);
  UpdateEngineSounds(dt_ms);
  // Refreshes the HUD value, or keeps it hidden, without changing which of the two is wanted.
  ShowDamage(damage_shown != 0);
}

void C_airplane::UpdateLate(int32_t) {
  // During a replay neither the frame nor the volumes are written from pos, and nobody is hit.
  if (rec_flags & (kRecReplaying | kRecReplayRequested)) return;
  if (frame) {
    SetFramePos(frame, pos);
    S_quat q = rot;
    q.Normalize();
    SetFrameRot(frame, q);
    frame->Update();
  }
  S_vector points[3];
  GetHitPoints(points[0], points[1], points[2]);
  if (flight_state != kAirplaneStanding && volumes_in) {
    if (C_collision_world* w = CollWorld()) {
      wing_volumes[0].centre = points[0];
      wing_volumes[1].centre = points[1];
      w->UpdateObject(&wing_volumes[0]);
      w->UpdateObject(&wing_volumes[1]);
      for (int i = 0; i < 4; ++i) {
        if (!box_present[i]) continue;
        PlaceBoxVolume(i);
        w->UpdateObject(&box_volumes[i]);
      }
    }
  }
  C_mission* m = PlaneMission();
  if (!m) return;
  // A copy: a hit may change the tick list.
  const std::vector<C_actor*> actors = m->active_actors;
  for (C_actor* a : actors) {
    C_human* human = AsHuman(a);
    if (!human || !IsLiveActor(a)) continue;
    // The distance is taken from a point 1.5 m above the human's position, and one of the three
    // points within reach is enough.
    const S_vector head = human->GetPos() + S_vector(0.0f, 1.5f, 0.0f);
    bool near = false;
    for (const S_vector& p : points)
      near = near || (head - p).LengthSquared() < kAirplaneHitReach * kAirplaneHitReach;
    if (!near) continue;
    const S_vector away = human->GetPos() - pos;
    human->Hit(7, &pos, &away, &pos, 100.0f, this, 0, frame);
  }
}

// Reads the dummy's world matrix, so the airplane's frame must be updated first, as UpdateLate
// does. The caller still has to pass the volume to UpdateObject.
void C_airplane::PlaceBoxVolume(int32_t i) {
  Y3D_frame* d = box_dummies[i];
  if (!d) return;
  S_vector scale;
  box_matrices[i] = PlaneUnscaledWorld(d, scale);
  box_inverses[i] = box_matrices[i].Inverse();
  box_volumes[i].centre = d->GetWorldPos();
}

// ---- damage ----

bool C_airplane::Hit(int32_t, const S_vector* hit_dir, const S_vector* point, const S_vector*,
                     float amount, C_actor*, int32_t, Y3D_frame*) {
  SetMode(kModeActive);
  S_vector w[3];
  GetHitPoints(w[0], w[1], w[2]);
  const S_vector at = point ? *point : pos;
  // The nearer wing takes the whole damage. Without a hit point pos stands in, which is equally
  // far from both, and a tie goes to wing 1.
  const int wing = (at - w[0]).LengthSquared() < (at - w[1]).LengthSquared() ? 0 : 1;
  // The clamp yields exactly 0, which UpdateDamageEffects compares against to recognise a
  // destroyed wing.
  wing_strength[wing] = std::max(wing_strength[wing] - amount, 0.0f);
  C_mission* m = PlaneMission();
  if (m && g_game->GetOptions().detail_level1 > 0) {
    S_debris_sparks burst;
    burst.count = 20 + EffectRand() % 20;
    burst.origin = w[wing];
    if (hit_dir) burst.direction = *hit_dir;
    burst.direction_spread = 2.0f;
    burst.origin_spread = 0.0f;
    burst.speed[0] = 8.0f;
    burst.speed[1] = 18.0f;
    burst.life[0] = 0.25f;
    burst.life[1] = 0.5f;
    m->debris.SpawnSparks(burst);
  }
  UpdateDamageEffects();
  return true;
}

// Each wing moves from kind 0 to 1 (below half strength) to 2 (at zero), and an effect is emitted
// only on a change. With a full strength of 100, a hit of 60 leaves 40 and starts the damaged
// effect; another 60 leaves 0 and replaces it with the destroyed one. A single heavy hit goes
// straight to 2.
void C_airplane::UpdateDamageEffects() {
  C_effects* fx = g_game ? g_game->GetEffects() : nullptr;
  // The wing points of GetHitPoints in the frame's own axes; the two places must agree.
  const S_vector points[2] = {S_vector(-2.9f, 0.0f, 4.0f), S_vector(2.9f, 0.0f, 4.0f)};
  const S_vector up(0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 2; ++i) {
    int32_t kind = 0;
    uint32_t effect = 0;
    if (wing_strength[i] == 0.0f && effect_kinds[i] != 2) {
      kind = 2;
      effect = params.destroyed_effect;
    } else if (wing_strength[i] < params.wing_strength * 0.5f && effect_kinds[i] != 1 &&
               effect_kinds[i] != 2) {
      kind = 1;
      effect = params.damaged_effect;
    } else {
      continue;
    }
    if (effect_ids[i] != -1 && fx) fx->Stop(effect_ids[i]);
    effect_ids[i] = fx ? fx->Emit(effect, &points[i], &up, 0, frame) : -1;
    effect_kinds[i] = kind;
  }
}

bool C_airplane::IsDestroyed() const {
  return wing_strength[0] < 0.01f && wing_strength[1] < 0.01f;
}

void C_airplane::ShowDamage(bool show) {
  damage_shown = show ? 1 : 0;
  if (show) {
    const float full = 2.0f * params.wing_strength;
    // The mean of both wings as a fraction: 40 and 100 out of 100 each give 0.7. A zero full
    // strength shows 0 instead of dividing.
    g_hud.SetAirplaneDamage(full > 0.0f ? (wing_strength[0] + wing_strength[1]) / full : 0.0f);
    g_hud.ShowElements(kHudAirplaneDamage);
  } else {
    g_hud.HideElements(kHudAirplaneDamage);
  }
}

// ---- propellers and sounds ----

void C_airplane::TurnPropellers(int32_t dt_ms) {
  // The change to discs happens once, as the speed passes the limit; this method does not change
  // back when the airplane slows down.
  if (speed > params.propeller_switch_speed && statics_shown) {
    statics_shown = 0;
    discs_shown = 1;
    propeller_angle = 0.0f;
    ApplyPropellerVisibility();
  }
  // All propellers advance one shared angle, so each is a step ahead of the one before: two
  // propellers at a spin of 0.1 move the angle by 0.2 per call. The step is per call and not
  // scaled by dt_ms.
  const auto turn = [this](Y3D_frame* f, float step) {
    propeller_angle += step;
    if (propeller_angle > kPlaneTwoPi) propeller_angle -= kPlaneTwoPi;
    f->SetDir(propeller_axis, propeller_angle);
    f->Update();
  };
  if (statics_shown) {
    for (Y3D_frame* f : static_propellers) turn(f, spin);
    if (spin < params.max_spin) {
      spin += static_cast<float>(dt_ms) * params.spin_rate * 0.001f;
      spin = std::min(spin, params.max_spin);
    }
  }
  if (discs_shown)
    for (Y3D_frame* f : propeller_discs) turn(f, 0.02f);
}

void C_airplane::ApplyPropellerVisibility() {
  for (auto it = static_propellers.rbegin(); it != static_propellers.rend(); ++it)
    (*it)->SetOn(statics_shown != 0);
  for (auto it = propeller_discs.rbegin(); it != propeller_discs.rend(); ++it)
    (*it)->SetOn(discs_shown != 0);
}

void C_airplane::CreateSounds() {
  ReleaseSounds();
  fading_sound = current_sound = -1;
  fading_volume = current_volume = 0.0f;
  for (int i = 0; i < 3; ++i) {
    Y3D_frame* s = Y3DNewFrame(Y3DFRAME_SOUND);
    if (!s) continue;
    // A sound that cannot be built leaves its slot null, and the engine then runs silently in that
    // stage.
    if (!ConstructSound(&g_sound_table, s, static_cast<int32_t>(params.sound_ids[i]))) {
      s->Release();
      continue;
    }
    s->SetOn(false);
    if (Y3D_sound* snd = PlaneSound(s)) snd->SetLooping(1);
    if (frame) s->LinkTo(frame);
    sounds[i] = s;
  }
}

void C_airplane::ReleaseSounds() {
  for (Y3D_frame*& s : sounds) {
    if (!s) continue;
    s->SetOn(false);
    s->LinkTo(nullptr);
    s->Release();
    s = nullptr;
  }
  fading_sound = current_sound = -1;
}

void C_airplane::SetEngineSound(int32_t n) {
  // Asking for the current sound does nothing, so Update can ask every tick without restarting it.
  if (n < 0 || n > 2 || n == current_sound) return;
  fading_sound = current_sound;
  // The outgoing sound fades from the volume it had reached, so a change in the middle of a fade
  // makes no jump.
  fading_volume = current_volume;
  current_sound = n;
  current_volume = 0.0f;
  if (Y3D_sound* s = PlaneSound(sounds[n])) {
    s->SetVolume(0.0f);
    s->Play(1, 1);
  }
}

void C_airplane::UpdateEngineSounds(int32_t dt_ms) {
  // The share of a full fade in this tick. A sound that starts fading at 0.6 is therefore silent
  // after 60% of the fade time.
  const float step = static_cast<float>(dt_ms) / kAirplaneSoundFadeMs;
  if (fading_sound != -1) {
    fading_volume -= step;
    Y3D_frame* f = sounds[fading_sound];
    if (fading_volume <= 0.0f) {
      if (f) f->SetOn(false);
      fading_sound = -1;
      fading_volume = 0.0f;
    } else if (Y3D_sound* s = PlaneSound(f)) {
      s->SetVolume(fading_volume);
    }
  }
  if (current_sound != -1 && current_volume != 1.0f) {
    current_volume = std::min(current_volume + step, 1.0f);
    if (Y3D_sound* s = PlaneSound(sounds[current_sound])) s->SetVolume(current_volume);
  }
  S_vector v = frame ? frame->local_matrix.GetRow(2) : dir;
  // The sounds move at the airplane's speed along its forward axis, or along the last flight
  // direction when there is no frame.
  v = PlaneUnit(v) * speed;
  for (int32_t i : {fading_sound, current_sound})
    if (i != -1)
      if (Y3D_sound* s = PlaneSound(sounds[i])) s->SetVelocity(&v);
}

// ---- save games ----

int32_t C_airplane::GetSaveSize() { return C_actor::GetSaveSize() + kAirplaneSaveSize; }

// Adds 124 bytes after the base actor's part, with zero bytes as padding. LoadFromBuffer reads by
// position, so order and sizes must match it and kAirplaneSaveSize.
bool C_airplane::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U8(kAirplaneSaveVersion);
  for (int i = 0; i < 3; ++i) out.U8(0);
  out.S32(flight_state);
  out.F32(pos.x), out.F32(pos.y), out.F32(pos.z);
  out.F32(speed);
  out.F32(leg_fraction);
  for (const S_quat& q : {rot, init_orientation}) out.F32(q.w), out.F32(q.x), out.F32(q.y), out.F32(q.z);
  for (int i = 0; i < 32; ++i) out.U8(0);
  out.S32(target_node);
  out.S32(previous_node);
  out.F32(propeller_angle);
  out.F32(spin);
  out.U8(discs_shown);
  out.U8(statics_shown);
  out.U8(0), out.U8(0);
  out.F32(wing_strength[0]);
  out.F32(wing_strength[1]);
  out.S32(current_sound);
  return true;
}

bool C_airplane::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  ByteReader b = in.Sub(kAirplaneSaveSize);
  if (!b.Ok() || b.U8() != kAirplaneSaveVersion) return false;
  b.Skip(3);
  const int32_t state = b.S32();
  S_vector p;
  p.x = b.F32(), p.y = b.F32(), p.z = b.F32();
  const float v = b.F32();
  const float fraction = b.F32();
  S_quat q[2];
  for (S_quat& r : q) r.w = b.F32(), r.x = b.F32(), r.y = b.F32(), r.z = b.F32();
  b.Skip(32);
  int32_t nodes[2] = {b.S32(), b.S32()};
  const float angle = b.F32();
  const float saved_spin = b.F32();
  const uint8_t discs = b.U8();
  const uint8_t statics = b.U8();
  b.Skip(2);
  const float w0 = b.F32(), w1 = b.F32();
  const int32_t sound = b.S32();
  // The airplane's fields are read into locals and assigned only after this test, so a short
  // record does not leave them half loaded.
  if (!b.Ok()) return false;
  const C_walk_graph* g = Graph();
  const int32_t count = g ? static_cast<int32_t>(g->GetNodeCount()) : 0;
  for (int32_t& n : nodes)
    if (n < 0 || n >= count) n = -1;
  flight_state = state >= kAirplaneStanding && state <= kAirplaneFlying ? state : kAirplaneStanding;
  pos = p;
  speed = v;
  leg_fraction = fraction;
  rot = q[0];
  init_orientation = q[1];
  // The legs' orientations are not saved: the airplane shows its mission
  // start orientation until the next node.
  leg_start = leg_target = init_orientation;
  target_node = nodes[0];
  previous_node = nodes[1];
  propeller_angle = angle;
  spin = saved_spin;
  discs_shown = discs;
  statics_shown = statics;
  wing_strength[0] = w0;
  wing_strength[1] = w1;
  // Makes SetEngineSound start the saved sound even if it was current before the load; a number
  // outside 0 to 2 is ignored and leaves none.
  current_sound = -1;
  SetEngineSound(sound);
  ApplyPropellerVisibility();
  // Carries the loaded position and rotation to the frame at once, before the damage effects are
  // attached to it.
  UpdateLate(0);
  UpdateDamageEffects();
  dbgPrintf("C_airplane::LoadFromBuffer(%s): flight state %d at %.2f m/s, next node %d",
            frame ? frame->GetName() : "", flight_state, speed,
            g && target_node >= 0 ? g->GetNodes()[target_node].id : -1);
  return true;
}
