/*
 * Gives a loose car part its own copy of the model and lets it move as a rigid body, with its pose
 * recorded and replayed. Parts that come to rest enter a shared list of limited size, ordered by
 * how long they have rested; when it is full, the oldest part is retired from the mission. The
 * list lives from the first part's construction to the last one's destruction. Recording writes
 * poses through WritePoseSample, and replay blends neighbouring entries in ReplayPoseStep.
 */
#include "game/objects/car_part.h"

#include <algorithm>

#include "game/framework/actor_world.h"
#include "game/framework/engine_handles.h"
#include "game/framework/rec_track.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_types.h"
#include "platform/y3d_visual.h"

// Borrowed pointers, longest resting first; null while no part exists.
C_car_part** g_car_parts_resting = nullptr;
int32_t g_car_parts_resting_count = 0;
int32_t g_car_parts_alive = 0;

namespace {

// 4 + 4 + 12 + 16 bytes.
constexpr uint32_t kCarPoseEntrySize = 36;  // time, kind, position, rotation
constexpr int32_t kCarPoseQuietMs = 200;

C_mission* CarPartMission() { return g_game ? g_game->GetMission() : nullptr; }

// Closes the gap by shifting later parts down, which keeps the order by age: taking A from A, B, C
// leaves B, C and a null. A part that is not listed changes nothing.
void CarPartLeaveResting(C_car_part* part) {
  if (!g_car_parts_resting) return;
  for (int32_t i = 0; i < g_car_parts_resting_count; ++i) {
    if (g_car_parts_resting[i] != part) continue;
    std::copy(g_car_parts_resting + i + 1, g_car_parts_resting + g_car_parts_resting_count,
              g_car_parts_resting + i);
    g_car_parts_resting_count = std::max(g_car_parts_resting_count - 1, 0);
    g_car_parts_resting[g_car_parts_resting_count] = nullptr;
    return;
  }
}

struct S_car_pose_entry {
  int32_t time = 0;
  S_vector pos{0.0f, 0.0f, 0.0f};
  S_quat rot{1.0f, 0.0f, 0.0f, 0.0f};
};

S_car_pose_entry CarPartReadPose(const uint8_t* entry) {
  ByteReader r(entry, kCarPoseEntrySize);
  S_car_pose_entry e;
  e.time = r.S32();
  // Skips the kind word. The rotation is stored with w first, in the order WritePoseSample writes
  // it.
  r.Skip(4);
  e.pos.x = r.F32(), e.pos.y = r.F32(), e.pos.z = r.F32();
  e.rot.w = r.F32(), e.rot.x = r.F32(), e.rot.y = r.F32(), e.rot.z = r.F32();
  return e;
}

}  // namespace

// Returns 1 when an entry was written and -1 when there is no track, no frame, too small an entry
// or no room. With repeat_last the previous entry's pose is stored again under the new time;
// without a previous entry the frame's pose is used.
int32_t WritePoseSample(C_actor* actor, int32_t time_ms, bool repeat_last) {
  S_rec_track* track = actor->track;
  Y3D_frame* frame = actor->GetFrame();
  if (!track || !frame || track->entry_size[1] < kCarPoseEntrySize) return -1;
  S_car_pose_entry e;
  e.time = time_ms;
  if (repeat_last && track->last_data_entry) {
    const S_car_pose_entry last = CarPartReadPose(track->last_data_entry);
    e.pos = last.pos;
    e.rot = last.rot;
  } else {
    SyncFrameMatrix(frame);
    e.pos = frame->pos;
    e.rot = frame->rot;
  }
  uint8_t* entry = track->NewEntry(1);
  if (!entry) return -1;
  ByteWriter w;
  w.S32(e.time);
  w.S32(1);
  w.F32(e.pos.x), w.F32(e.pos.y), w.F32(e.pos.z);
  w.F32(e.rot.w), w.F32(e.rot.x), w.F32(e.rot.y), w.F32(e.rot.z);
  std::copy(w.Data().begin(), w.Data().end(), entry);
  // Kept so that the next repeat_last call can read this pose back from the track.
  track->last_data_entry = entry;
  return 1;
}

// Places the frame between the track's current and next entries. Before the first it holds that
// pose, and from the second on it holds the second, so nothing is extrapolated.
void ReplayPoseStep(C_actor* actor) {
  S_rec_track* track = actor->track;
  Y3D_frame* frame = actor->GetFrame();
  if (!track || !track->current || !frame || track->entry_size[1] < kCarPoseEntrySize) return;
  const int32_t t = ActorWorld() ? ActorWorld()->RecorderPlayTime() : 0;
  const S_car_pose_entry a = CarPartReadPose(track->current);
  S_car_pose_entry at = a;
  if (track->next && track->next != track->current) {
    const S_car_pose_entry b = CarPartReadPose(track->next);
    if (t >= b.time) {
      at = b;
    } else if (t > a.time && b.time > a.time) {
      // With entries at 1000 and 1200 ms, a play time of 1050 gives f = 0.25. The condition above
      // guarantees a divisor greater than zero.
      const float f = static_cast<float>(t - a.time) / static_cast<float>(b.time - a.time);
      at.pos = a.pos + (b.pos - a.pos) * f;
      at.rot = S_quat::Slerp(a.rot, b.rot, f);
    }
  }
  at.rot.Normalize();
  SetFramePos(frame, at.pos);
  SetFrameRot(frame, at.rot);
  frame->Update();
  if (Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr)
    scene->SetFrameSector(frame, frame->GetWorldPos());
}

C_car_part::C_car_part() {
  type = kActorCarPart;
  // The first living part allocates the list, with its slots set to null.
  if (g_car_parts_alive++ == 0) {
    g_car_parts_resting = new C_car_part*[kCarPartsResting]();
    g_car_parts_resting_count = 0;
  }
}

C_car_part::~C_car_part() {
  // The list must not keep a pointer to a destroyed part, and this has to happen before the last
  // part frees the array.
  CarPartLeaveResting(this);
  if (copy) {
    copy->LinkTo(nullptr);
    copy->Release();
    copy = nullptr;
  }
  if (--g_car_parts_alive <= 0) {
    g_car_parts_alive = 0;
    g_car_parts_resting_count = 0;
    delete[] g_car_parts_resting;
    g_car_parts_resting = nullptr;
  }
}

// Works on a duplicate, so the given frame is not taken over. The copy gets the part's world pose
// because it no longer hangs under the part's parent.
bool C_car_part::SetFrame(Y3D_frame* part) {
  if (!part) return false;
  Y3D_visual* visual =
      g_y3d_driver ? g_y3d_driver->CreateVisual(Y3DVISUAL_OBJECT) : Y3DNewVisual(Y3DVISUAL_OBJECT);
  if (!visual) return false;
  visual->Duplicate(part);
  visual->SetOn(true);
  const S_matrix& world = part->GetWorldMatrix();
  S_quat rot = S_quat::Make(world);
  rot.Normalize();
  SetFramePos(visual, part->GetWorldPos());
  SetFrameRot(visual, rot);
  // Without a parent the local scale already is the world scale.
  visual->SetScale(part->GetParent() ? world.GetScale() : part->scale);
  Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr;
  if (scene && scene->GetPrimarySector()) {
    visual->LinkTo(scene->GetPrimarySector());
    scene->SetFrameSector(visual, visual->GetPos());
  }
  visual->Update();
  // If the rigid body refuses the new copy, that copy is released and an earlier one stays in
  // place; the earlier one is let go only after success.
  if (!C_rigid_body::SetFrame(visual)) {
    visual->LinkTo(nullptr);
    visual->Release();
    return false;
  }
  if (copy) {
    copy->LinkTo(nullptr);
    copy->Release();
  }
  copy = visual;
  return true;
}

void C_car_part::UpdateBoundVolume(const S_rb_box_params& params, uint32_t word) {
  // The base class takes the box parameters alone, so the extra word is kept here.
  C_rigid_body::UpdateBoundVolume(params);
  extra_word = word;
}

void C_car_part::GameInit() {
  // The creator's contact sounds: the impact-sound column and the material a push reports.
  if (sim_kind == kRbBoxModel && contact_sounds[1] != 0) {
    sound_column = contact_sounds[0];
    contact_material = contact_sounds[1];
  }
  C_rigid_body::GameInit();
  SetTransient(1);
}

void C_car_part::GameDone() {
  C_rigid_body::GameDone();
  CarPartLeaveResting(this);
  if (rec_flags & (kRecRecording | kRecReplaying))
    if (C_actor_world* world = ActorWorld()) world->UnregisterRecordedActor(this);
  if (copy) {
    copy->LinkTo(nullptr);
    copy->Release();
    copy = nullptr;
    // The frame was the copy just released, so the pointer is cleared with it.
    frame = nullptr;
  }
}

// Keeps the resting list in step with the mode: idle enters it, active leaves it, held leaves it
// and asks the mission to remove the part. A part being recorded is not listed, so it cannot be
// pushed out for lack of room.
void C_car_part::OnModeChange() {
  C_rigid_body::OnModeChange();
  if (mode == kModeIdle) {
    if ((rec_flags & kRecRecording) || !g_car_parts_resting) return;
    // Leaving first prevents a double entry and puts the part at the newest end.
    CarPartLeaveResting(this);
    if (g_car_parts_resting_count >= kCarPartsResting) {
      // The part resting longest makes room.
      C_car_part* oldest = g_car_parts_resting[0];
      // Taken out before its mode changes, so a slot is free for the new part below.
      CarPartLeaveResting(oldest);
      oldest->SetMode(kModeHeld);
    }
    g_car_parts_resting[g_car_parts_resting_count++] = this;
  } else if (mode == kModeActive) {
    CarPartLeaveResting(this);
  } else if (mode == kModeHeld) {
    CarPartLeaveResting(this);
    if (C_mission* mission = CarPartMission()) {
      mission->ForgetActor(this, false);
      mission->RemoveActorLater(this);
    }
  }
}

bool C_car_part::RecRegister() {
  // The entry size must be at least kCarPoseEntrySize, or WritePoseSample and ReplayPoseStep do
  // nothing.
  if (C_actor_world* world = ActorWorld())
    world->RegisterRecordedActor(this, kCarPartEntrySize, kCarPartEntrySize, kCarPartEntrySize);
  return true;
}

int32_t C_car_part::RecordSample(int32_t time_ms) {
  const bool asleep = mode == kModeIdle;
  // A sleeping part is sampled sparsely: after an entry at 1000 ms, a call at 1150 is skipped and
  // one at 1200 writes, repeating the stored pose.
  if (asleep && time_ms - last_entry_ms < kCarPoseQuietMs) return -1;
  const int32_t written = WritePoseSample(this, time_ms, asleep);
  // A failed write leaves the time alone, so the next call tries again.
  if (written > 0) last_entry_ms = time_ms;
  return written;
}

// Empty because the replayed pose comes from ReplayStep.
void C_car_part::ReplayAnim(int32_t) {}

void C_car_part::ReplayStep(int32_t) { ReplayPoseStep(this); }
