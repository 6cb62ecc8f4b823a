// The train object: parameters, save block, set-up at mission start, release
// at mission end, the global lists. Driving is railway_drive.cpp.
#include "game/rail/railway.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/framework/chunk_file.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/sound_table.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

// Builds a train at mission start, writes and reads its parameters and state, and takes it apart
// at the end. GameInit sizes the per-car arrays, builds wagon frames, sounds and volumes in that
// order, then puts the train on the track and adds its crew. A save block carries one track node,
// from which the trail and plan are laid again. The volumes point into cars.matrices and
// cars.inverses, so those arrays must keep their storage while a volume is in the world. Pooled
// trains skip the track, the world, the HUD and g_all_trains during GameInit.
std::vector<C_railway*> g_all_trains;
std::vector<S_rail_block_node> g_rail_block_nodes;
std::vector<S_rail_departure> g_rail_departures;
uint8_t g_trains_halted = 0;

void ClearRailGlobals() {
  // The list holds plain pointers, so clearing it deletes no train.
  g_all_trains.clear();
  g_rail_block_nodes.clear();
  g_rail_departures.clear();
  g_trains_halted = 0;
}

void RailNormalise(S_vector& v) {
  const float s = v.LengthSquared();
  // In float arithmetic this holds just for a squared length of exactly 1, so a unit vector passes
  // through unchanged.
  if (std::fabs(s - 1.0f) < 1e-8f) return;
  // Too short to divide by: the vector snaps to an axis, x first, then z, then y. (0, 0, -0.00001)
  // becomes (0, 0, -1) and a zero vector becomes (0, 1, 0), so callers get a usable direction.
  if (s < 1e-8f) {
    auto sign = [](float f) { return f < 0.0f ? -1.0f : 1.0f; };
    if (v.x != 0.0f)
      v.x = sign(v.x);
    else if (v.z != 0.0f)
      v.z = sign(v.z);
    else
      v.y = v.y != 0.0f ? sign(v.y) : 1.0f;
    return;
  }
  v = v / std::sqrt(s);
}

namespace {

// The part of a path after the last backslash (or slash).
std::string FileTail(const char* path) {
  const std::string s = path ? path : "";
  // Either separator counts, whichever comes last: "a\b/c.y3d" gives "c.y3d". A null path gives an
  // empty string.
  const size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

const char* ModelFile(Y3D_frame* frame) {
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return "";
  return static_cast<Y3D_model*>(frame)->GetFileName();
}

Y3D_driver* Driver() { return g_y3d_driver; }

}  // namespace

C_railway::C_railway() {
  type = kActorRailway;
  // The halt flag is shared, so creating a train lifts a halt for the trains that already exist.
  g_trains_halted = 0;
}

C_railway::~C_railway() {
  FreePeople(false);
  // This train leaves the list first, then the others drop their pointer to it, so no train_ahead
  // in the list names freed memory.
  std::erase(g_all_trains, this);
  for (C_railway* t : g_all_trains) t->ForgetTrain(this);
  // A train that goes without its mission end leaves nothing that names it.
  C_collision_world* world = CollWorld();
  // The volumes are stored inside the train, so the world and the HUD must let go of their
  // addresses before the arrays are destroyed. After GameDone this loop and the two below find
  // nothing left to do.
  for (S_coll_volume& v : cars.volumes) {
    if (world && v.cell) world->RemoveObject(&v);
    g_hud.RemoveTrainMark(&v);
  }
  for (Y3D_frame* wagon : cars.wagon_frames) {
    if (!wagon) continue;
    UnlinkFrameActor(wagon);
    wagon->LinkTo(nullptr, 0);
    wagon->Release();
  }
  for (Y3D_frame*& sound : sounds) {
    if (!sound) continue;
    sound->LinkTo(nullptr, 0);
    sound->Release();
    sound = nullptr;
  }
}

void C_railway::ForgetTrain(const C_railway* train) {
  // Just the address is compared, because the train named may already be in its destructor.
  if (train_ahead == train) train_ahead = nullptr;
}

bool C_railway::SetFrame(Y3D_frame* new_frame) {
  // A null frame is passed on; a frame that is not a model is refused and the current one stays.
  if (new_frame && new_frame->GetType() != Y3DFRAME_MODEL) return false;
  return C_actor::SetFrame(new_frame);
}

void C_railway::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  if (C_railway* t = AsRailway(other)) {
    // Of the train's own parameters just these two are taken over; car length, bogie distance,
    // acceleration and mass stay as they are.
    params.wagon_count = t->params.wagon_count;
    params.max_speed = t->params.max_speed;
  }
}

// ---- the scene block ----

bool C_railway::SaveToChunk(C_chunk_file* file) {
  ByteWriter out;
  // One version byte and six four-byte fields make 25 bytes, in the order LoadFromChunk reads
  // them. The reader does not compare the version.
  out.U8(0);
  out.S32(params.wagon_count);
  out.F32(params.car_length);  // before the bogie distance
  out.F32(params.bogie_distance);
  out.F32(params.max_speed);
  out.F32(params.acceleration);
  out.F32(params.mass);
  // Without a file open for writing nothing is stored, and the result is still true.
  if (file && file->IsWriting()) file->Write(out.Data().data(), static_cast<uint32_t>(out.Size()));
  return true;
}

bool C_railway::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  // A field is read only when the chunk holds it whole; a short chunk leaves
  // the rest at their defaults.
  auto field = [&](auto& into) {
    uint8_t b[4] = {};
    // A 13-byte chunk therefore fills the wagon count, car length and bogie distance and leaves
    // the speed, acceleration and mass alone.
    if (file->BytesLeft() < 4 || !file->Read(b, 4)) return;
    ByteReader r(b, 4);
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(into)>, float>)
      into = r.F32();
    else
      into = r.S32();
  };
  uint8_t version = 0;
  if (file->BytesLeft() >= 1) file->Read(&version, 1);
  field(params.wagon_count);
  field(params.car_length);
  field(params.bogie_distance);
  field(params.max_speed);
  field(params.acceleration);
  field(params.mass);
  // A count beyond what a track can hold would make the train's arrays huge.
  params.wagon_count = std::clamp(params.wagon_count, 0, 64);
  return true;
}

// ---- the save block ----

int32_t C_railway::GetSaveSize() { return C_actor::GetSaveSize() + kRailwaySaveSize; }

bool C_railway::SaveToBuffer(ByteWriter& out) {
  // The base actor's block comes first; LoadFromBuffer reads the two in the same order.
  if (!C_actor::SaveToBuffer(out)) return false;
  WriteTrainBlock(out);
  return true;
}

void C_railway::WriteTrainBlock(ByteWriter& out) const {
  auto vec = [&](const S_vector& v) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
  };
  // The fields from here on add up to 80 bytes. kRailwaySaveSize has to agree with them, since
  // ReadTrainBlock checks for and skips that many.
  out.U32(kRailwaySaveVersion);
  vec(pos);
  vec(dir);
  vec(cars.push_velocity);
  out.F32(drive.target_speed);
  out.F32(drive.speed);
  out.F32(params.max_speed);
  out.F32(params.acceleration);
  out.F32(drive.braking_distance);
  out.U32(drive.state_timer);
  out.S32(drive.state);
  out.S32(drive.events);
  out.S32(drive.presence);
  // The front node is enough to lay the route again; -1 stands for a train with no trail.
  out.S32(track.trail.empty() ? -1 : track.trail.front());
}

bool C_railway::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  return ReadTrainBlock(in);
}

bool C_railway::ReadTrainBlock(ByteReader& in) {
  // Size and version are both tested before any field is assigned, so a refused block leaves the
  // train's own fields as they were.
  if (!in.Has(kRailwaySaveSize)) {
    dbgPrintf("C_railway::LoadFromBuffer: the train block is cut short");
    in.Fail();
    return false;
  }
  // Fields are read through a copy; the caller's reader moves on once, by the whole block, after
  // the last of them.
  ByteReader b = in;
  if (b.U32() != kRailwaySaveVersion) {
    dbgPrintf("C_railway::LoadFromBuffer: the train block is of another version");
    in.Fail();
    return false;
  }
  auto vec = [&]() {
    S_vector v;
    v.x = b.F32();
    v.y = b.F32();
    v.z = b.F32();
    return v;
  };
  pos = vec();
  dir = vec();
  cars.push_velocity = vec();
  drive.target_speed = b.F32();
  // A negative speed becomes 0, and so does a NaN, because std::max returns its first argument
  // when the comparison fails.
  drive.speed = std::max(0.0f, b.F32());
  params.max_speed = b.F32();
  params.acceleration = b.F32();
  drive.braking_distance = b.F32();
  drive.state_timer = b.U32();
  const int32_t state = b.S32();
  drive.events = b.S32();
  b.S32();  // presence: found again by the next tick
  int32_t node = b.S32();
  in.Skip(kRailwaySaveSize);
  // A state no code runs would leave the train standing for good.
  drive.state = state >= kRailDriving && state <= kRailFollowing ? state : kRailDriving;

  RailNormalise(dir);
  track.last_node_dir = S_vector(0, 0, 0);
  // The two track points lie half the bogie distance ahead of and behind the centre: 4 m each way
  // for a distance of 8 m.
  track.front = pos + dir * (params.bogie_distance * 0.5f);
  track.rear = pos - dir * (params.bogie_distance * 0.5f);
  track.trail.clear();
  track.plan.clear();
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  // The saved index may not fit this mission's graph. The range tests stand before the flags
  // lookup so that a bad index never reaches the node array.
  const bool rail_node = graph && node >= 0 &&
                         static_cast<uint32_t>(node) < graph->GetNodeCount() &&
                         (graph->GetNodes()[node].flags & (kRailNodeBit | kRailStopBit)) != 0;
  // A node that is missing or no longer on rails is replaced by the rail node nearest to the saved
  // position.
  if (!rail_node) node = graph ? graph->FindNearestNode(pos, -1.0f, kWalkRailBits) : -1;
  if (node >= 0) {
    // Trail and plan were emptied above, so both are laid again from this one node.
    track.trail.push_back(node);
    ExtendTrail(track.front);
    PlanAhead(node, drive.braking_distance + 5.0f);
    Advance(1);
  }
  // The frame is placed after the route work, so it takes pos and dir as they stand at the end of
  // it.
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    frame->Update();
  }
  // The phase is a pointer into the mission, so it cannot be saved. It is looked up after the
  // frame has been turned, because LightPhaseCell goes by the frame's direction.
  if (drive.state == kRailRedLight) drive.light_phase = LightPhaseCell();
  dbgPrintf("C_railway::LoadFromBuffer(%s): drive state %d at %.2f m/s, next node %d", FrameName(),
            drive.state, drive.speed, track.trail.empty() ? -1 : track.trail.front());
  return in.Ok();
}

// ---- mission start ----

void C_railway::GameInit() {
  drive.stop_request = 0;
  g_trains_halted = 0;
  C_actor::GameInit();
  // The name must match exactly, case included. The flag has to be set before BuildSounds and
  // BuildVolumes, which both choose by it.
  metro = FileTail(ModelFile(frame)) == "metro.y3d" ? 1 : 0;
  track.last_node_dir = S_vector(0, 0, 0);
  // A negative count is treated as no wagons. The arrays below have one slot more: index 0 is the
  // locomotive and wagon i sits at i + 1.
  const size_t n = static_cast<size_t>(std::max(0, params.wagon_count));
  cars.sway.assign(n + 1, 0.0f);
  // BuildWagons fills the remaining sway slots, so the array must have its size before that call.
  cars.sway[0] = SwayPhase();
  cars.pos_delta.assign(n + 1, S_vector(0, 0, 0));
  cars.dir_delta.assign(n + 1, S_vector(0, 0, 0));
  BuildWagons();
  drive.speed = 0.0f;
  drive.target_speed = params.max_speed;
  drive.state_timer = 10000;
  // Length of all cars plus 30 m: three wagons with a car length of 12 m give 4 * 12 + 30 = 78 m.
  track.trail_length = static_cast<float>(n + 1) * params.car_length + 30.0f;
  RailNormalise(dir);
  track.front = pos + dir * (params.bogie_distance * 0.5f);
  track.rear = pos - dir * (params.bogie_distance * 0.5f);
  track.trail.clear();
  track.plan.clear();
  BuildSounds();
  SetDriveState(kRailDriving);
  BuildVolumes();
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  // A pool train waits off the track until it is given a line.
  const int32_t start =
      graph && !pooled ? graph->FindNearestNode(pos, -1.0f, kWalkRailBits) : -1;
  if (start >= 0) StartRoute(start);
  if (frame) {
    frame->UpdateHRBoundVol();
    const S_y3d_box& b = frame->hr_box;
    // Middle of the box along z: from -2 to 10 it is 4.
    cars.middle_of_length = b.min.z + (b.max.z - b.min.z) * 0.5f;
    // The box is reduced to its mean edge. Sides of 3, 3 and 12 m give e of about 6, so a mass of
    // 2000 makes the result 1 / (36 * 2000 * 0.25) = 1 / 18000. An empty box gives 0 instead of a
    // division by zero.
    const float e = ((b.max.x - b.min.x) + (b.max.y - b.min.y) + (b.max.z - b.min.z)) * 0.33333334f;
    cars.inverse_inertia = e > 0.0f ? 1.0f / (e * e * params.mass * 0.25f) : 0.0f;
  }
  walk_on = metro;
  floors.assign(n + 1, {});
  ScanWagonFrames();
  places.Build(params.wagon_count);
  dbgPrintf("C_railway::ScanWagonFrames(%s): %d entries, %u places, %d door leaves, %d windows",
            FrameName(), static_cast<int>(entries.size()), places.CountFree(-1),
            static_cast<int>(doors.first_leaves.size() + doors.second_leaves.size()),
            static_cast<int>(windows.panes.size()));
  BuildUseAreas();
  windows.InitCrackMaterial();
  rider_uses = 0;
  drive.presence = 0;
  attached.clear();
  SetupCrew();
  if (frame) loco_box = frame->hr_box;
  // This frame is shared: the first train to find it missing creates it and later ones reuse it.
  if (!g_wagon_inside_frame && Driver()) g_wagon_inside_frame = Driver()->CreateFrame(Y3DFRAME_DUMMY);
  // The search keeps a train from being listed twice if GameInit runs again.
  if (!pooled && std::find(g_all_trains.begin(), g_all_trains.end(), this) == g_all_trains.end())
    g_all_trains.push_back(this);
  dbgPrintf("C_railway::GameInit(%s): %d wagons, %d of them with a model, next node %d",
            FrameName(), params.wagon_count,
            static_cast<int>(std::count_if(cars.wagon_frames.begin(), cars.wagon_frames.end(),
                                           [](Y3D_frame* f) { return f != nullptr; })),
            track.trail.empty() ? -1 : track.trail.front());
}

void C_railway::StartRoute(int32_t node) {
  // The game, its graph and the node index are not checked here; the caller must have made sure of
  // them.
  C_walk_graph* graph = g_game->GetWalkGraph();
  const S_vector at = graph->GetNodes()[node].Position();
  track.trail.assign(1, node);
  // Both track points move by the same vector, which puts the front one on the node and keeps
  // their spacing and direction. With the front at x = 10 and the node at x = 12, both move by 2.
  const S_vector shift = at - track.front;
  track.front += shift;
  track.rear += shift;
  ExtendTrail(track.front);
  Advance(1);
}

void C_railway::BuildWagons() {
  const int32_t n = std::max(0, params.wagon_count);
  cars.wagon_frames.assign(static_cast<size_t>(n), nullptr);
  cars.wagon_pos.assign(static_cast<size_t>(n), pos);
  cars.wagon_dir.assign(static_cast<size_t>(n), dir);
  const std::string model = FileTail(ModelFile(frame));
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    cars.sway[static_cast<size_t>(i) + 1] = SwayPhase();
    // The starting places are stacked above the train in steps of 5 m, wagon 0 at +5 and wagon 2
    // at +15, while the frames themselves start at pos.
    cars.wagon_pos[static_cast<size_t>(i)] = pos + S_vector(0, 5.0f * static_cast<float>(i + 1), 0);
    if (!frame || model.empty()) continue;
    // GameDone hands wagon frames to this store, so a frame kept there is used before a new model
    // is loaded.
    Y3D_frame* wagon = g_game ? g_game->TakeStoredFrame(model.c_str()) : nullptr;
    if (!wagon && Driver()) {
      wagon = Driver()->CreateFrame(Y3DFRAME_MODEL);
      // A negative result means the model did not load. The empty frame is released and the slot
      // stays null, which the rest of the set-up allows for.
      if (wagon && g_model_cache.Load(wagon, model.c_str(), 0, nullptr, nullptr) < 0) {
        wagon->Release();
        wagon = nullptr;
      }
    }
    if (!wagon) continue;
    cars.wagon_frames[static_cast<size_t>(i)] = wagon;
    SetFramePos(wagon, pos);
    wagon->SetDir(dir, 0.0f);
    // A frame that already has a parent keeps it; an unattached one goes into the scene's primary
    // sector first.
    if (scene && !wagon->GetParent()) wagon->LinkTo(scene->GetPrimarySector());
    wagon->Update();
    char name[160];
    std::snprintf(name, sizeof name, "%s_vagon%i", frame->GetName(), static_cast<int>(i));
    wagon->SetName(name);
    if (scene) scene->SetFrameSector(wagon, wagon->GetWorldPos());
    // This link names the train from the frame, so it has to be undone before the frame is given
    // up, as GameDone and the destructor do.
    LinkFrameToActor(wagon, this);
  }
}

void C_railway::BuildSounds() {
  sound_ids[0] = metro ? 157 : 158;
  sound_ids[1] = metro ? 291 : 160;
  sound_ids[2] = 161;
  for (int32_t i = 0; i < 3; ++i) {
    // GameDone stores the sounds under the same key and slot number, so slot order must match
    // between the two.
    Y3D_frame* s = g_game ? g_game->TakeKeyedFrame(SoundKey(), static_cast<uint32_t>(i)) : nullptr;
    if (!s && Driver()) {
      s = Driver()->CreateFrame(Y3DFRAME_SOUND);
      if (s && !ConstructSound(&g_sound_table, s, sound_ids[i])) {
        s->Release();
        s = nullptr;
      }
    }
    // A sound that could not be built leaves a null in its slot, so the other slots keep their
    // numbers.
    sounds[i] = s;
    if (!s) continue;
    if (frame) s->LinkTo(frame);
    s->SetOn(true);
    s->Update();
  }
}

void C_railway::BuildVolumes() {
  const size_t n = cars.wagon_frames.size() + 1;
  // All three arrays get their full size before addresses are taken from them; growing one later
  // would leave the volumes and the world with dangling pointers.
  cars.volumes.assign(n, S_coll_volume());
  cars.matrices.assign(n, S_matrix::MakeIdentity());
  cars.inverses.assign(n, S_matrix::MakeIdentity());
  cars.dummy_col = frame ? frame->FindChildFrame("DUMMY_COL", Y3DMASK_DUMMY) : nullptr;
  for (size_t c = 0; c < n; ++c) {
    S_coll_volume& v = cars.volumes[c];
    v.shape = kVolumeOrientedBox;
    v.owner = this;
    v.kind_bits = 0x2000;
    // Volume 0 belongs to the locomotive and volume c to wagon c - 1, whose frame may be null.
    v.frame = c == 0 ? frame : cars.wagon_frames[c - 1];
    v.local_to_world = &cars.matrices[c];
    v.world_to_local = &cars.inverses[c];
  }
  // Boxes and centres must be filled in before the world receives the volumes.
  PlaceVolumes();
  // A pool train comes into the world and the HUD when it is put on a line.
  if (pooled) return;
  C_collision_world* world = CollWorld();
  for (S_coll_volume& v : cars.volumes) {
    if (!metro) g_hud.AddTrainMark(&v, -256);
    if (world) world->InsertObject(&v);
  }
}

// The volumes follow their frames (and the locomotive's "DUMMY_COL").
void C_railway::PlaceVolumes() {
  for (size_t c = 0; c < cars.volumes.size(); ++c) {
    S_coll_volume& v = cars.volumes[c];
    Y3D_frame* f = v.frame;
    if (c == 0 && cars.dummy_col) {
      Y3D_frame* d = cars.dummy_col;
      S_matrix m = d->GetWorldMatrix();
      for (int axis = 0; axis < 3; ++axis) {
        const float s = axis == 0 ? d->scale.x : axis == 1 ? d->scale.y : d->scale.z;
        // The scale is taken out of the matrix because it goes into the box below: a scale of 2
        // with a box from -1 to 1 gives a box from -2 to 2 on unscaled axes. A zero scale leaves
        // its row alone instead of dividing by it.
        if (s != 0.0f) m.SetRow(axis, m.GetRow(axis) / s);
      }
      cars.matrices[c] = m;
      S_vector lo(d->box.min.x * d->scale.x, d->box.min.y * d->scale.y, d->box.min.z * d->scale.z);
      S_vector hi(d->box.max.x * d->scale.x, d->box.max.y * d->scale.y, d->box.max.z * d->scale.z);
      v.box_min = lo;
      v.box_max = hi;
      // Half the diagonal reaches the corners: a box of 4 by 4 by 2 m has a diagonal of 6 and a
      // radius of 3.
      v.radius = (hi - lo).Length() * 0.5f;
      v.centre = d->GetWorldPos();
    } else if (f) {
      f->UpdateHRBoundVol();
      cars.matrices[c] = f->GetWorldMatrix();
      v.box_min = f->hr_box.min;
      v.box_max = f->hr_box.max;
      // Here the matrix keeps its scale and the box stays local, so just the radius needs scaling.
      // The largest axis is used so that the sphere is not too small.
      const float s = std::max({f->scale.x, f->scale.y, f->scale.z});
      v.radius = f->hr_sphere.radius * s;
      v.centre = f->hr_sphere.centre * cars.matrices[c];
    } else {
      // A wagon without its model keeps a volume at its place.
      const S_vector& at = c == 0 ? pos : cars.wagon_pos[c - 1];
      cars.matrices[c] = S_matrix::MakeIdentity();
      cars.matrices[c].SetPos(at);
      v.centre = at;
    }
    // Matrix and inverse are overwritten in place, so the pointers set in BuildVolumes stay good.
    cars.inverses[c] = cars.matrices[c].Inverse();
  }
}

// ---- mission end ----

void C_railway::GameDone() {
  track.trail.clear();
  track.plan.clear();
  FreePeople(true);
  for (int32_t i = 0; i < 3; ++i) {
    Y3D_frame* s = sounds[i];
    // The slot is emptied at once, so the destructor does not release the same sound again.
    sounds[i] = nullptr;
    if (!s) continue;
    s->LinkTo(nullptr, 0);
    s->SetOn(false);
    // The registry takes over the train's reference unless it holds one
    // already under the key.
    S_keyed_frame* kept =
        g_game ? g_game->StoreKeyedFrame(SoundKey(), static_cast<uint32_t>(i), s) : nullptr;
    if (!kept || kept->frame != s) s->Release();
  }
  cars.pos_delta.clear();
  cars.dir_delta.clear();
  cars.sway.clear();
  for (Y3D_frame*& wagon : cars.wagon_frames) {
    if (!wagon) continue;
    UnlinkFrameActor(wagon);
    wagon->LinkTo(nullptr, 0);
    // The registry takes over the train's reference.
    if (g_game)
      g_game->StoreFrame(wagon);
    else
      wagon->Release();
    // Nulling the slot marks the reference as given away.
    wagon = nullptr;
  }
  cars.wagon_frames.clear();
  cars.wagon_pos.clear();
  cars.wagon_dir.clear();
  C_actor::GameDone();
  C_collision_world* world = CollWorld();
  for (S_coll_volume& v : cars.volumes) {
    if (world && v.cell) world->RemoveObject(&v);
    if (!metro) g_hud.RemoveTrainMark(&v);
  }
  // The arrays go after the loop above, because the world and the HUD hold the volumes by address.
  cars.volumes.clear();
  cars.matrices.clear();
  cars.inverses.clear();
  cars.dummy_col = nullptr;
  // All trains end together: the first clears the shared lists.
  g_rail_departures.clear();
  g_all_trains.clear();
  train_ahead = nullptr;
  g_rail_block_nodes.clear();
}

// ---- queries ----

void C_railway::GetVelocity(S_vector* out) {
  if (!out) return;
  // The frame's direction is preferred; the stored one serves a train without a frame.
  S_vector d = frame ? frame->GetDir() : dir;
  RailNormalise(d);
  *out = d * drive.speed;
}

const char* C_railway::FrameName() const { return frame ? frame->GetName() : ""; }

float C_railway::SwayPhase() const {
  // A pool train's rocking is only seen: drawing it from the second sequence
  // keeps the city's own sequence where it was without the line manager.
  const float r = pooled ? static_cast<float>(EffectRand()) / static_cast<float>(kGameRandMax)
                         : RandomFloat();
  // The phase spans half a turn: a draw of 0.5 gives about 1.57 rad.
  return r * 3.1415927f;
}

// An empty route answers 0, not -1.
int32_t C_railway::GetLastNode() const { return route.empty() ? 0 : route.back(); }

void C_railway::SetWagonEvent(C_program* program, int32_t event) {
  wagon_event_program = program;
  wagon_event = event;
}

const int32_t* C_railway::LightPhaseCell() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission) return nullptr;
  S_vector z = frame ? frame->GetDir() : dir;
  RailNormalise(z);
  // The longer horizontal axis of travel picks the phase: (0.8, 0, 0.6) takes light_phase_a, and
  // an exact tie takes light_phase_b. The result points at the mission's own value, so the train
  // sees it change, and it must not be used after the mission is gone.
  return std::fabs(z.x) > std::fabs(z.z) ? &mission->light_phase_a : &mission->light_phase_b;
}
