#include "game/framework/actor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/presentation/recorder.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"

std::vector<C_actor*> g_actor_list;
int32_t g_actor_count = 0;
std::vector<S_frame_tag> g_frame_tags;
uint8_t g_full_recording = 0;
uint8_t g_npc_talk = 0;
uint8_t g_car_damage_visible = 0;

namespace {
// Engine calls of the actor; least forms until the engine lands.
void ReleaseFrame(Y3D_frame*) {}
bool FrameInCurrentSector(const Y3D_frame*) { return true; }
}  // namespace

void SetFullRecording(uint8_t on) { g_full_recording = on; }
void SetNpcTalk(uint8_t on) { g_npc_talk = on; }
void SetCarDamageVisible(uint8_t on) { g_car_damage_visible = on; }

// ---- the global actor list ----

void AddToActorList(C_actor* actor) {
  if (std::find(g_actor_list.begin(), g_actor_list.end(), actor) == g_actor_list.end())
    g_actor_list.push_back(actor);
}

bool IsLiveActor(const void* pointer) {
  return pointer && std::find(g_actor_list.begin(), g_actor_list.end(), pointer) != g_actor_list.end();
}

std::vector<C_actor*>& GetAllActors() { return g_actor_list; }

// ---- construction ----

C_actor::C_actor() {
  ++g_actor_count;
  AddToActorList(this);
}

C_actor::~C_actor() {
  --g_actor_count;
  g_recorder.UnregisterActor(this, false);
  if (owns_frame && frame) ReleaseFrame(frame);
  frame = nullptr;
  auto it = std::find(g_actor_list.begin(), g_actor_list.end(), this);
  if (it != g_actor_list.end()) {
    *it = g_actor_list.back();
    g_actor_list.pop_back();
  }
}

// ---- recording group: the base records nothing ----

int32_t C_actor::RecordSample(int32_t) { return -1; }
void C_actor::ReplayAnim(int32_t) {}
void C_actor::ReplayStep(int32_t) {}
bool C_actor::ReplaySeek(int32_t) { return true; }
void C_actor::GetRecordedPos(int32_t, S_vector* out) {
  if (out) *out = S_vector(0.0f, 0.0f, 0.0f);
}
void C_actor::GetRecordedRot(int32_t, S_quat* out) {
  if (out) *out = S_quat(0.0f, 0.0f, 0.0f, 0.0f);
}

void C_actor::RequestRecord(bool on) {
  if (on) {
    if (!(rec_flags & kRecRecording)) rec_flags |= kRecRecordRequested;
  } else {
    rec_flags &= ~(kRecRecordRequested | kRecRecording);
  }
}

void C_actor::RequestReplay(bool on) {
  if (on) {
    if (!(rec_flags & kRecReplaying)) rec_flags |= kRecReplayRequested;
  } else {
    rec_flags &= ~(kRecReplayRequested | kRecReplaying);
  }
}

void C_actor::CommitRecState() {
  if (rec_flags & kRecRecordRequested) rec_flags = (rec_flags & ~kRecRecordRequested) | kRecRecording;
  if (rec_flags & kRecReplayRequested) rec_flags = (rec_flags & ~kRecReplayRequested) | kRecReplaying;
}

bool C_actor::RecRegister() {
  g_recorder.RegisterActor(this, 92, 0, 0);
  return true;
}

int32_t C_actor::GetRecordedBytes() { return 0; }
int32_t C_actor::GetEntryOffset(const uint8_t*) { return 0; }
void C_actor::DumpTrack() {}

// ---- updates, life ----

void C_actor::Update(int32_t) {}
void C_actor::UpdateLate(int32_t) {}
void C_actor::UpdateAlt(int32_t) {}

void C_actor::Destroy(uint32_t flags) {
  if (flags & 1) {
    delete this;
  } else {
    this->~C_actor();
  }
}

int16_t C_actor::Release() {
  if (--ref_count > 0) return ref_count;
  Destroy(1);
  return 0;
}

bool C_actor::SaveToChunk(C_chunk_file*) { return true; }
bool C_actor::LoadFromChunk(C_chunk_file*) { return true; }
void C_actor::CopyFrom(C_actor*) {}
void C_actor::OnModeChange() {}
void C_actor::GetVelocity(S_vector* out) {
  if (out) *out = S_vector(0.0f, 0.0f, 0.0f);
}
void C_actor::OnDeath() {}
bool C_actor::OnContact(C_actor*, const S_vector&, const S_vector&, const S_vector&, float, int32_t) {
  return false;
}
bool C_actor::Hit(int32_t, const S_vector*, const S_vector*, const S_vector*, float, C_actor*, int32_t,
                  Y3D_frame*) {
  return false;
}
int32_t C_actor::GetMaterial(int32_t) { return 0; }
bool C_actor::TestObstacle(C_actor*, float, float, float, float, float, float, float, float*, C_actor**) {
  return false;
}
std::vector<S_command>* C_actor::GetProgram() { return nullptr; }
void C_actor::OnSpecialVolume(S_coll_volume*) {}
void C_actor::Signal(int32_t) {}

// ---- modes ----

namespace {
void RaiseModesChanged() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (mission) mission->modes_changed = 1;
}
}  // namespace

void C_actor::SetMode(int32_t new_mode) {
  if (mode == kModeHeld || mode == new_mode) return;
  mode = new_mode;
  RaiseModesChanged();
}

void C_actor::UnlockMode() {
  if (mode != kModeHeld) return;
  mode = kModeActive;
  RaiseModesChanged();
}

// ---- per-frame driver ----

void C_actor::Tick(int32_t dt_ms) {
  in_current_sector = FrameInCurrentSector(frame) ? 1 : 0;
  if (!(rec_flags & (kRecReplaying | kRecReplayRequested))) {
    if (alt_update)
      UpdateAlt(dt_ms);
    else
      Update(dt_ms);
  }
  UpdateLate(dt_ms);
  if (!alive && !dead) {
    dead = 1;
    alive = 0;
    OnDeath();
  }
}

void C_actor::TakeSavedId(std::span<const uint8_t> blob) {
  if (blob.size() < 6 || blob[0] != kActorBlobVersion) return;
  ByteReader r(blob.data(), blob.size());
  r.Skip(2);
  id = r.S32();
}

// ---- frame tags ----

void SetFrameTag(Y3D_frame* tagged, float value) {
  for (auto& t : g_frame_tags) {
    if (t.frame == tagged) {
      t.value = value;
      return;
    }
  }
  g_frame_tags.push_back({tagged, value});
}

void RemoveFrameTag(Y3D_frame* tagged) {
  for (size_t i = g_frame_tags.size(); i-- > 0;) {
    if (g_frame_tags[i].frame == tagged) {
      g_frame_tags[i] = g_frame_tags.back();
      g_frame_tags.pop_back();
      return;
    }
  }
}

// ---- engine side: least forms until the engine lands ----

C_actor* GetFrameActor(const Y3D_frame*) { return nullptr; }
void LinkFrameToActor(Y3D_frame*, C_actor*) {}
void UnlinkFrameActor(Y3D_frame*) {}
void ResetVisualsA(Y3D_frame*) {}
void ResetVisualsB(Y3D_frame*) {}

bool C_actor::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  C_actor* owner = GetFrameActor(new_frame);
  if (owner && owner != this) return false;
  frame = new_frame;
  id = g_game ? g_game->NextActorId() : id;
  owns_frame = 0;
  mode = kModeActive;
  return true;
}

int32_t C_actor::GetSaveSize() { return kActorBaseBlobSize; }

bool C_actor::SaveToBuffer(ByteWriter& out) {
  out.U8(kActorBlobVersion);
  out.U8(static_cast<uint8_t>(mode));
  out.S32(id);
  out.U8(alive);
  out.U8(dead);
  out.U8(0);
  out.U32(0);
  return true;
}

bool C_actor::LoadFromBuffer(ByteReader& in) {
  if (!in.Has(kActorBaseBlobSize)) return false;
  ByteReader head = in;
  if (head.U8() != kActorBlobVersion) return false;
  in.U8();
  uint8_t saved_mode = in.U8();
  id = in.S32();
  alive = in.U8();
  dead = in.U8();
  in.U8();
  uint32_t records = in.U32();
  SetMode(saved_mode);
  return records == 0 && in.Ok();
}

void C_actor::GameInit() {
  mode = kModeActive;
  transient = type == kActorPlain ? 1 : 0;
  if (!frame) {
    pos = S_vector(0.0f, 0.0f, 0.0f);
    dir = S_vector(0.0f, 0.0f, 1.0f);
  }
  dead = 0;
  alive = 1;
  in_current_sector = 0;
}

void C_actor::GameDone() {}

void C_actor::GetWorldPos(S_vector* out) const {
  if (out) *out = pos;
}
void C_actor::GetWorldDir(S_vector* out) const {
  if (out) *out = dir;
}
void C_actor::StoreInitialPose() {}
void C_actor::RestoreInitialPose() {}
bool C_actor::GetObstacleOutline(std::vector<S_vector2>&, Y3D_frame*) { return frame != nullptr; }
bool C_actor::TestActors(const S_vector&, const S_vector&, float, S_vector*, C_actor** out_actor) {
  if (out_actor) *out_actor = nullptr;
  return false;
}

int32_t ActorRefSize(const C_actor*) { return 8; }
bool WriteActorRef(ByteWriter& out, const C_actor*) {
  out.Zeros(8);
  return true;
}
C_actor* ReadActorRef(ByteReader& in) {
  uint32_t len = in.U32();
  in.U32();
  if (len) in.Skip(len);
  return nullptr;
}
