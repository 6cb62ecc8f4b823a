/*
 * Implements what all actors share: a global list of them, their tie to a scene frame, the
 * per-frame tick, replay of recorded poses, and saving. The constructor enters an actor in
 * g_actor_list, with a side map of positions for quick lookup, and the destructor takes it out.
 * SetFrame binds a frame, GameInit then links the frame back to the actor and notes its starting
 * pose, and GameDone restores that pose. Recording and replay are first requested and take effect
 * in CommitRecState. The world and its scene are reached through ActorWorld(), which may be null,
 * so steps that need them are skipped without one.
 */
#include "game/framework/actor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/framework/actor_world.h"
#include "game/framework/ease.h"
#include "game/framework/rec_track.h"
#include "game/framework/resource_cache.h"
#include "platform/bytes.h"
#include "platform/prefetch.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"

namespace {
C_actor_world* g_actor_world = nullptr;

Y3D_scene* Scene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

bool IsSector(const Y3D_frame* frame) { return frame && frame->GetType() == Y3DFRAME_SECTOR; }
}  // namespace

C_actor_world* ActorWorld() { return g_actor_world; }
void SetActorWorld(C_actor_world* world) { g_actor_world = world; }

// The order is not kept: a destroyed actor's place goes to the last one. An index held across a
// destruction can therefore name a different actor.
std::vector<C_actor*> g_actor_list;
int32_t g_actor_count = 0;
std::vector<S_frame_tag> g_frame_tags;
uint8_t g_full_recording = 0;
uint8_t g_npc_talk = 0;
uint8_t g_car_damage_visible = 0;

void SetFullRecording(uint8_t on) { g_full_recording = on; }
void SetNpcTalk(uint8_t on) { g_npc_talk = on; }
void SetCarDamageVisible(uint8_t on) { g_car_damage_visible = on; }

// ---- the global actor list ----

namespace {

// Where each listed actor stands in g_actor_list. Never freed: actors that
// static containers own go at exit, after this file's globals may be gone.
std::unordered_map<const void*, size_t>& ActorSlots() {
  static auto* slots = new std::unordered_map<const void*, size_t>;
  return *slots;
}

// The actor's place in the list, or -1; the list is searched when the slot
// record disagrees with it.
ptrdiff_t FindListed(const void* actor) {
  auto& slots = ActorSlots();
  auto it = slots.find(actor);
  // A record counts only if the list really holds this pointer at that index, since code outside
  // can change the list through GetAllActors without touching the records.
  if (it != slots.end() && it->second < g_actor_list.size() && g_actor_list[it->second] == actor)
    return static_cast<ptrdiff_t>(it->second);
  auto at = std::find(g_actor_list.begin(), g_actor_list.end(), actor);
  if (at == g_actor_list.end()) {
    if (it != slots.end()) slots.erase(it);
    return -1;
  }
  const size_t i = static_cast<size_t>(at - g_actor_list.begin());
  // Repairs the record, so the next lookup needs no search.
  slots[actor] = i;
  return static_cast<ptrdiff_t>(i);
}

}  // namespace

void AddToActorList(C_actor* actor) {
  auto& slots = ActorSlots();
  auto it = slots.find(actor);
  if (it != slots.end() && it->second < g_actor_list.size() && g_actor_list[it->second] == actor)
    return;
  // With equal sizes the records are taken to cover the whole list, and an actor without a record
  // is new. If the sizes differ, say 5 listed and 4 recorded, the list is searched so that no
  // actor is entered twice.
  if (slots.size() != g_actor_list.size() && FindListed(actor) >= 0) return;
  slots[actor] = g_actor_list.size();
  g_actor_list.push_back(actor);
}

// Compares addresses and never reads through the pointer, so it may be asked about an actor that
// is already gone. If a new actor has been made at the same address, the answer is true.
bool IsLiveActor(const void* pointer) {
  if (!pointer) return false;
  auto& slots = ActorSlots();
  auto it = slots.find(pointer);
  if (it != slots.end() && it->second < g_actor_list.size() && g_actor_list[it->second] == pointer)
    return true;
  if (slots.size() == g_actor_list.size() && it == slots.end()) return false;
  return FindListed(pointer) >= 0;
}

std::vector<C_actor*>& GetAllActors() { return g_actor_list; }

// ---- construction ----

C_actor::C_actor() {
  ++g_actor_count;
  // Runs while the derived part is not built yet, so the list can hold an actor whose own
  // constructor is still to come.
  AddToActorList(this);
}

C_actor::~C_actor() {
  --g_actor_count;
  if (C_actor_world* world = ActorWorld()) world->UnregisterRecordedActor(this);
  // A frame bound by SetFrame is not owned and stays alive; only an owned one loses its reference
  // here.
  if (owns_frame && frame) frame->Release();
  frame = nullptr;
  // The last actor takes this one's place.
  const ptrdiff_t at = FindListed(this);
  if (at >= 0) {
    // Removing B from A B C D gives A D C, and D's record becomes 1. If the actor is itself the
    // last, its record is only erased and not written again.
    C_actor* last = g_actor_list.back();
    g_actor_list[static_cast<size_t>(at)] = last;
    g_actor_list.pop_back();
    auto& slots = ActorSlots();
    slots.erase(this);
    if (last != this) slots[last] = static_cast<size_t>(at);
  }
}

// ---- recording group ----

namespace {

// Position parameter p of the Hermite curve between two poses.
S_vector HermitePos(const S_rec_pose& a, const S_rec_pose& b, float p) {
  // At p = 0 the weights leave just a.pos, at p = 1 just b.pos. Halfway each position counts 0.5,
  // the outgoing tangent 0.125 and the incoming one -0.125.
  const float p2 = p * p;
  const float p3 = p2 * p;
  return a.pos * (2.0f * p3 - 3.0f * p2 + 1.0f) + b.pos * (3.0f * p2 - 2.0f * p3) +
         a.tangent_out * (p3 - 2.0f * p2 + p) + b.tangent_in * (p3 - p2);
}

// The fraction of the way from a to b at time t.
float Fraction(const S_rec_pose& a, const S_rec_pose& b, int32_t t) {
  // The two times must differ. The callers see to that: they come here only with t after a and not
  // after b. For entries at 1000 and 1400, time 1100 gives 0.25.
  return static_cast<float>(t - a.time) / static_cast<float>(b.time - a.time);
}

// The pose at time t between two entries; with_hold lets a's hold flag keep a.
void Interpolate(const uint8_t* entry_a, const uint8_t* entry_b, int32_t t, bool with_hold,
                 S_vector* pos, S_quat* rot) {
  const S_rec_pose a = S_rec_pose::Read(entry_a);
  // Before the first entry's time, or while that entry holds, its pose is used unchanged.
  if (t <= a.time || (with_hold && (a.flags & kRecHold))) {
    *pos = a.pos;
    *rot = a.rot;
    return;
  }
  const S_rec_pose b = entry_b == entry_a ? a : S_rec_pose::Read(entry_b);
  // The same entry twice means there is nothing to move towards; past the second entry its pose
  // stays.
  if (entry_b == entry_a || t > b.time) {
    *pos = b.pos;
    *rot = b.rot;
    return;
  }
  // One time fraction serves both, but position and rotation are eased separately, each with its
  // own out and in values.
  const float u = Fraction(a, b, t);
  *pos = HermitePos(a, b, EaseInOut(u, a.pos_ease_out, b.pos_ease_in));
  *rot = S_quat::Slerp(a.rot, b.rot, EaseInOut(u, a.rot_ease_out, b.rot_ease_in), true);
  rot->Normalize();
}

bool HasBlocks(const C_actor* actor) { return actor->track && actor->track->first_block; }

}  // namespace

int32_t C_actor::RecordSample(int32_t) { return -1; }

void C_actor::ReplayAnim(int32_t t) {
  if (!track || !track->current || !frame || frame->GetType() != Y3DFRAME_MODEL) return;
  ReplayEntryAnim(track->current, t);
}

void C_actor::ReplayEntryAnim(const uint8_t* entry, int32_t t) {
  const S_rec_pose e = S_rec_pose::Read(entry);
  // Tested again here because ReplaySeek calls this directly with an entry it has looked up, not
  // through ReplayAnim.
  if (!(e.flags & kRecHasAnim) || !frame || frame->GetType() != Y3DFRAME_MODEL) return;
  Y3D_model* model = static_cast<Y3D_model*>(frame);
  Y3D_anim_set* anim =
      ActorWorld() ? ActorWorld()->RecordedAnim(static_cast<int32_t>(e.flags & kRecAnimIndexMask))
                   : nullptr;
  if (anim) {
    // The upper 16 bits of the flags hold the animation's starting point in steps of
    // kRecAnimStartStepMs. With a start of 400 ms and an entry at 1000, time 1250 shows the
    // animation at 650.
    const int32_t start = static_cast<int32_t>(e.flags >> 16) * kRecAnimStartStepMs;
    int32_t time = start - e.time + t;
    if (e.flags & kRecAnimLoops) {
      const int32_t length = static_cast<int32_t>(anim->GetLength());
      // The second remainder brings a negative time into range: -50 with a length of 300 becomes
      // 250. An animation of no length stays at 0 and is not divided by.
      time = length > 0 ? ((time % length) + length) % length : 0;
      anim->play_mode = 2;
    } else {
      anim->play_mode = 1;
    }
    model->SetAnimation(anim, 0, 1.0f, 0);
    model->SetAnimTime(0, time);
  }
  // A step of 0 ms, so the model is brought up to date without time moving on.
  model->Tick(0);
  model->Update();
}

void C_actor::ReplayStep(int32_t) {
  if (!track || !track->current || !frame) return;
  const int32_t t = ActorWorld() ? ActorWorld()->RecorderPlayTime() : 0;
  const uint8_t* a = track->current;
  // Without a next entry both ends are the same one, and the actor keeps that pose.
  const uint8_t* b = track->next ? track->next : a;
  S_vector p;
  S_quat q;
  Interpolate(a, b, t, true, &p, &q);
  ApplyReplayPose(p, q);
  // Has to follow ApplyReplayPose, as the camera copies the frame's world pose and would otherwise
  // get that of the last step.
  if (S_rec_pose::Read(a).flags & kRecCameraFollows) {
    Y3D_scene* scene = Scene();
    Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
    if (camera) {
      SetFramePos(camera, frame->GetWorldPos());
      S_quat world = S_quat::Make(frame->GetWorldMatrix());
      world.Normalize();
      SetFrameRot(camera, world);
      camera->Update();
    }
  }
}

// Jumps to a time by looking up the entries around it, where ReplayStep relies on the track's
// current and next. Only plain actors are handled, and the result is true even when nothing was
// done.
bool C_actor::ReplaySeek(int32_t t) {
  if (type != kActorPlain || !HasBlocks(this) || !frame) return true;
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  if (!track->FindBracket(t, &a, &b)) return true;
  S_vector p;
  S_quat q;
  Interpolate(a, b, t, true, &p, &q);
  ApplyReplayPose(p, q);
  if ((S_rec_pose::Read(a).flags & kRecCameraFollows) && ActorWorld()) {
    S_quat world = S_quat::Make(frame->GetWorldMatrix());
    world.Normalize();
    // Unlike ReplayStep this leaves the scene's camera alone and hands the pose to the world.
    ActorWorld()->SetRecordedCameraPose(frame->GetWorldPos(), world);
  }
  ReplayEntryAnim(a, t);
  return true;
}

void C_actor::GetRecordedPos(int32_t t, S_vector* out) {
  if (!out) return;
  *out = S_vector(0.0f, 0.0f, 0.0f);
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  if (!HasBlocks(this) || !track->FindBracket(t, &a, &b)) return;
  S_quat unused;
  // Asked without the hold flag, so the lookup also moves along a stretch where the replay stands
  // still. With no track or no entries the origin set above is the result.
  Interpolate(a, b, t, false, out, &unused);
}

void C_actor::GetRecordedRot(int32_t t, S_quat* out) {
  // If nothing is recorded the caller gets four zeros, which is not a valid rotation and must not
  // be applied as one.
  if (!out) return;
  *out = S_quat(0.0f, 0.0f, 0.0f, 0.0f);
  uint8_t* entry_a = nullptr;
  uint8_t* entry_b = nullptr;
  if (!HasBlocks(this) || !track->FindBracket(t, &entry_a, &entry_b)) return;
  const S_rec_pose a = S_rec_pose::Read(entry_a);
  const S_rec_pose b = S_rec_pose::Read(entry_b);
  if (t <= a.time) {
    *out = a.rot;
  } else if (entry_b == entry_a || t > b.time) {
    *out = b.rot;
  } else {
    // Plain fraction: the rotation of a lookup is not eased.
    *out = S_quat::Slerp(a.rot, b.rot, Fraction(a, b, t), true);
    out->Normalize();
  }
}

// Needs a frame, which both callers check first.
void C_actor::ApplyReplayPose(const S_vector& p, const S_quat& q) {
  SetFramePos(frame, p);
  SetFrameRot(frame, q);
  if (frame->GetType() == Y3DFRAME_MODEL) frame->Tick(0);
  frame->Update();
  // The sector is looked up again only for a frame with no parent or one directly under a sector.
  // A frame attached to something else keeps its parent.
  Y3D_frame* parent = frame->GetParent();
  if (Y3D_scene* scene = Scene(); scene && (!parent || IsSector(parent)))
    scene->SetFrameSector(frame, frame->GetWorldPos());
}

void C_actor::RequestRecord(bool on) {
  if (on) {
    // A request while recording is already on changes nothing. Switching off needs no commit: it
    // drops both the request and the running state at once, and RequestReplay works the same way.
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

// Turns pending requests into the running states. A request withdrawn before this call leaves no
// trace.
void C_actor::CommitRecState() {
  if (rec_flags & kRecRecordRequested)
    rec_flags = (rec_flags & ~kRecRecordRequested) | kRecRecording;
  if (rec_flags & kRecReplayRequested)
    rec_flags = (rec_flags & ~kRecReplayRequested) | kRecReplaying;
}

bool C_actor::RecRegister() {
  if (C_actor_world* world = ActorWorld()) world->RegisterRecordedActor(this, 92, 0, 0);
  return true;
}

int32_t C_actor::GetRecordedBytes() { return track ? track->GetRecordedBytes() : 0; }
int32_t C_actor::GetEntryOffset(const uint8_t* block) {
  return track ? track->GetEntryOffset(block) : 0;
}
void C_actor::DumpTrack() {}

// ---- updates, life ----

void C_actor::Update(int32_t) {}
void C_actor::UpdateLate(int32_t) {}
void C_actor::UpdateAlt(int32_t) {}

void C_actor::Destroy(uint32_t flags) {
  // Bit 0 also frees the memory; without it only the destructor runs and the storage stays with
  // whoever provided it.
  if (flags & 1) {
    delete this;
  } else {
    this->~C_actor();
  }
}

int16_t C_actor::Release() {
  // The last reference deletes the actor, so a caller that gets 0 must not use it again.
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
bool C_actor::OnContact(C_actor*, const S_vector&, const S_vector&, const S_vector&, float,
                        int32_t) {
  return false;
}
bool C_actor::Hit(int32_t, const S_vector*, const S_vector*, const S_vector*, float, C_actor*,
                  int32_t, Y3D_frame*) {
  return false;
}
int32_t C_actor::GetMaterial(Y3D_frame*) { return 0; }
bool C_actor::TestObstacle(C_actor*, float, float, float, float, float, float, float, float*,
                           C_actor**) {
  return false;
}
// An actor of a kind that answers sweeps its own way is asked by each.
uint8_t C_actor::ObstacleReach(S_vector&, S_vector&) { return kReachAnywhere; }

void C_actor::PrefetchTick() const {
  PrefetchObject(this);
  PrefetchFrameTree(frame);
}
void C_actor::PrefetchTickList() const {}
std::vector<S_command>* C_actor::GetProgram() { return nullptr; }
void C_actor::OnSpecialVolume(S_coll_volume*) {}
void C_actor::Signal(int32_t) {}

// ---- modes ----

namespace {
void RaiseModesChanged() {
  if (C_actor_world* world = ActorWorld()) world->NoteActorModeChange();
}
}  // namespace

void C_actor::SetMode(int32_t new_mode) {
  // A held actor ignores mode changes made through here until UnlockMode makes it active. SetFrame
  // and GameInit write the mode directly, so they end the hold as well, and without telling the
  // world.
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
  // Stays 1 for an actor without a frame or with a frame of another type; only models and visuals
  // are compared with the world's current sector.
  in_current_sector = 1;
  if (frame && (frame->GetType() == Y3DFRAME_MODEL || frame->GetType() == Y3DFRAME_VISUAL))
    in_current_sector =
        ActorWorld() && frame->GetSector() == ActorWorld()->ActorCurrentSector() ? 1 : 0;
  // A replay, even one only requested, replaces the normal update so that it does not work against
  // the recorded pose. UpdateLate still runs.
  if (!(rec_flags & (kRecReplaying | kRecReplayRequested))) {
    if (alt_update)
      UpdateAlt(dt_ms);
    else
      Update(dt_ms);
  }
  UpdateLate(dt_ms);
  if (C_actor_world* world = ActorWorld()) world->NoteActorMoved(this);
  // An actor whose alive is cleared gets OnDeath at the end of its next tick. Setting dead first
  // makes that happen once, until GameInit or a loaded state resets it.
  if (!alive && !dead) {
    dead = 1;
    alive = 0;
    OnDeath();
  }
}

void C_actor::TakeSavedId(std::span<const uint8_t> blob) {
  // Six bytes are the version, the mode and the 4-byte id. The first two are skipped and nothing
  // beyond the id is read.
  if (blob.size() < 6 || blob[0] != kActorBlobVersion) return;
  ByteReader r(blob.data(), blob.size());
  r.Skip(2);
  id = r.S32();
}

// ---- frame tags ----

void SetFrameTag(Y3D_frame* tagged, float value) {
  // One tag for each frame: a second call changes the value and adds no entry.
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
      // The last tag fills the gap, so the order of the tags is not kept.
      g_frame_tags[i] = g_frame_tags.back();
      g_frame_tags.pop_back();
      return;
    }
  }
}

// ---- the frame's user-word cell ----

namespace {
// The user data points to a small heap cell that holds the actor pointer, not to the actor itself.
// LinkFrameToActor makes the cell and UnlinkFrameActor frees it, so other user data must not be
// stored on these frames.
C_actor** FrameCell(const Y3D_frame* frame) {
  return frame ? static_cast<C_actor**>(frame->GetUserData()) : nullptr;
}

// The rotation quaternion, taken from the matrix first when it is stale.
S_quat FrameRotation(Y3D_frame* frame) {
  if (!(frame->flags & Y3DFF_QUAT_OK)) SyncFrameMatrix(frame);
  return frame->rot;
}
}  // namespace

C_actor* GetFrameActor(const Y3D_frame* frame) {
  C_actor** cell = FrameCell(frame);
  return cell ? *cell : nullptr;
}

void LinkFrameToActor(Y3D_frame* frame, C_actor* actor) {
  if (!frame) return;
  C_actor** cell = FrameCell(frame);
  if (!cell) {
    cell = new C_actor*(nullptr);
    frame->SetUserData(cell);
  }
  *cell = actor;
}

void UnlinkFrameActor(Y3D_frame* frame) {
  if (!frame) return;
  delete FrameCell(frame);
  // Cleared after the delete, or the next lookup would read a freed cell.
  frame->SetUserData(nullptr);
}

// ---- visuals ----

namespace {
template <class Op>
void ForEachVisual(Y3D_frame* frame, Op op) {
  if (!frame) return;
  const auto& children = frame->Children();
  // Children come before their parent, the last child first.
  for (size_t i = children.size(); i-- > 0;) ForEachVisual(children[i], op);
  if (frame->GetType() == Y3DFRAME_VISUAL) op(static_cast<Y3D_visual*>(frame));
}
}  // namespace

void ResetVisualsA(Y3D_frame* frame) {
  ForEachVisual(frame, [](Y3D_visual* v) { v->SetReceiveMarks(0); });
}

void ResetVisualsB(Y3D_frame* frame) {
  ForEachVisual(frame, [](Y3D_visual* v) { v->SetDrawWord(0); });
}

// ---- binding and mission start and end ----

bool C_actor::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  C_actor* owner = GetFrameActor(new_frame);
  // Checked before anything is changed, so a refusal leaves both the actor and the frame as they
  // were.
  if (owner && owner != this) return false;
  frame = new_frame;
  // The link to the actor is made again by whoever registers it (the scene
  // reader or GameInit); an empty or own cell is freed here, not dropped.
  UnlinkFrameActor(new_frame);
  // Each binding takes a new id; an id from a save has to be put in afterwards.
  if (ActorWorld()) id = ActorWorld()->NewActorId();
  owns_frame = 0;
  for (const char* name : {"targetE", "targetN"})
    if (Y3D_frame* target = new_frame->FindChildFrame(name, 0x40)) target->SetOn(false);
  mode = kModeActive;
  return true;
}

void C_actor::GameInit() {
  mode = kModeActive;
  transient = type == kActorPlain ? 1 : 0;
  Y3D_scene* scene = Scene();
  if (!frame) {
    pos = S_vector(0.0f, 0.0f, 0.0f);
    dir = S_vector(0.0f, 0.0f, 1.0f);
  } else {
    Y3D_frame* parent = frame->GetParent();
    // A car hanging under something other than a sector is moved to the primary sector first. The
    // starting parent noted below is therefore the sector, not the old parent.
    if (type == kActorCar && parent && !IsSector(parent) && scene) {
      frame->LinkTo(scene->GetPrimarySector(), 1);
      scene->SetFrameSector(frame, frame->GetWorldPos() + S_vector(0.0f, 1.0f, 0.0f));
    }
    // Notes who made the link. GameDone frees the cell only when it was made here and leaves one
    // set up earlier in place.
    if (GetFrameActor(frame)) {
      owns_user_data = 0;
    } else {
      owns_user_data = 1;
      LinkFrameToActor(frame, this);
    }
    init_visible = frame->IsOn() ? 1 : 0;
    init_pos = frame->pos;
    init_rot = FrameRotation(frame);
    init_parent = frame->GetParent();
    if (type != kActorPlain && type != kActorWeaponTrigger) {
      if (scene && IsSector(init_parent)) scene->SetFrameSector(frame, frame->GetWorldPos());
      if (frame->GetType() == Y3DFRAME_MODEL) {
        Y3D_frame* sector = frame->GetParent();
        while (sector && !IsSector(sector)) sector = sector->GetParent();
        // A model nested under other frames is attached straight to the sector around them.
        // init_parent was noted before this, so GameDone can put it back where it hung.
        if (sector && sector != frame->GetParent()) {
          frame->LinkTo(sector, 1);
          frame->Update();
        }
      }
    }
    pos = frame->pos;
    dir = frame->GetDir();
  }
  dead = 0;
  alive = 1;
  in_current_sector = 0;
  if (type == kActorPlain && frame) {
    ResetVisualsA(frame);
    ResetVisualsB(frame);
  }
}

void C_actor::GameDone() {
  if (!frame) return;
  frame->SetOn(true);
  frame->LinkTo(init_parent, 0);
  SetFramePos(frame, init_pos);
  S_quat q = init_rot;
  // Normalized in a copy; the stored rotation stays as it was noted.
  q.Normalize();
  SetFrameRot(frame, q);
  frame->Update();
  frame->SetOn(init_visible != 0);
  if (owns_user_data && GetFrameActor(frame)) UnlinkFrameActor(frame);
  // Makes a second call leave alone a cell that someone else has linked since.
  owns_user_data = 0;
}

void C_actor::GetWorldPos(S_vector* out) const {
  if (!out) return;
  *out = frame ? frame->GetWorldPos() : pos;
}

void C_actor::GetWorldDir(S_vector* out) const {
  if (!out) return;
  *out = frame ? frame->GetWorldDir() : dir;
}

void C_actor::StoreInitialPose() {
  if (!frame) return;
  // Visibility is not noted here: RestoreInitialPose still uses the state that GameInit found.
  init_pos = frame->pos;
  init_rot = FrameRotation(frame);
  init_parent = frame->GetParent();
}

void C_actor::RestoreInitialPose() {
  if (!frame) return;
  frame->LinkTo(init_parent, 0);
  SetFramePos(frame, init_pos);
  SetFrameRot(frame, init_rot);
  frame->Update();
  frame->SetOn(init_visible != 0);
}

// ---- the save blob ----

namespace {
// Names are stored with a 16-bit length.
std::string_view Clip16(std::string_view s) { return s.substr(0, 0xFFFF); }

// The model's file name after its last backslash (or slash); the whole name
// when it has none.
std::string_view ModelFileTail(const Y3D_frame* frame) {
  // The cast holds only for model frames, and CarModelChildren lists no others. A name such as
  // a\b/door gives door.
  std::string_view name = static_cast<const Y3D_model*>(frame)->GetFileName();
  size_t cut = name.find_last_of("\\/");
  return Clip16(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// The model frames the blob of a car carries: its model children, last first.
std::vector<Y3D_frame*> CarModelChildren(const C_actor* actor) {
  // Both the size count and the writer go through this list, so they agree on which models are
  // stored. For an actor that is not a car it is empty.
  std::vector<Y3D_frame*> models;
  if (actor->type != kActorCar || !actor->frame) return models;
  const auto& children = actor->frame->Children();
  for (size_t i = children.size(); i-- > 0;)
    if (children[i]->GetType() == Y3DFRAME_MODEL) models.push_back(children[i]);
  return models;
}

std::string_view ParentName(const Y3D_frame* frame) {
  return frame->GetParent() ? Clip16(frame->GetParent()->GetName()) : std::string_view();
}

void WriteName(ByteWriter& out, std::string_view s) {
  // The length must fit 16 bits, so callers clip the name first; otherwise the stored length and
  // the bytes after it would disagree.
  out.U16(static_cast<uint16_t>(s.size()));
  out.Bytes(s.data(), s.size());
}

// A stored name: its bytes up to the first zero, never past the blob.
std::string ReadName(ByteReader& in) {
  uint16_t len = in.U16();
  auto bytes = in.Bytes(len);
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// Three 2-byte name lengths and ten 4-byte floats: 6 + 40 = 46.
constexpr size_t kModelRecordFixed = 46;
}  // namespace

int32_t C_actor::GetSaveSize() {
  // Must match what SaveToBuffer writes. A model with names of 8, 4 and 3 characters adds 15 + 46
  // = 61 bytes.
  size_t size = kActorBaseBlobSize;
  for (Y3D_frame* model : CarModelChildren(this))
    size += ModelFileTail(model).size() + Clip16(model->GetName()).size() +
            ParentName(model).size() + kModelRecordFixed;
  return static_cast<int32_t>(size);
}

bool C_actor::SaveToBuffer(ByteWriter& out) {
  std::vector<Y3D_frame*> models = CarModelChildren(this);
  // The fixed head takes 13 bytes: version, mode, 4-byte id, alive, dead, visibility and a 4-byte
  // count. LoadFromBuffer reads it in the same order.
  out.U8(kActorBlobVersion);
  out.U8(static_cast<uint8_t>(mode));
  out.S32(id);
  out.U8(alive);
  out.U8(dead);
  out.U8(frame && frame->IsOn() ? 1 : 0);
  out.U32(static_cast<uint32_t>(models.size()));
  for (Y3D_frame* model : models) {
    WriteName(out, ModelFileTail(model));
    WriteName(out, Clip16(model->GetName()));
    WriteName(out, ParentName(model));
    // Scale, position and then the rotation as w, x, y, z. The loader takes them back by place, 0
    // to 2, 3 to 5 and 6 to 9, so the order must not change on one side only.
    for (float f :
         {model->scale.x, model->scale.y, model->scale.z, model->pos.x, model->pos.y, model->pos.z})
      out.F32(f);
    S_quat q = FrameRotation(model);
    for (float f : {q.w, q.x, q.y, q.z}) out.F32(f);
  }
  return true;
}

bool C_actor::LoadFromBuffer(ByteReader& in) {
  if (!in.Has(kActorBaseBlobSize)) {
    in.Fail();
    return false;
  }
  // The version is read from a copy, so a blob of another version is refused with the reader still
  // at its start and not marked as failed. A blob that is too short does mark it.
  ByteReader peek = in;
  if (peek.U8() != kActorBlobVersion) return false;
  in.U8();
  uint8_t saved_mode = in.U8();
  id = in.S32();
  alive = in.U8();
  dead = in.U8();
  uint8_t on = in.U8();
  uint32_t records = in.U32();
  if (frame) frame->SetOn(on != 0);
  // Goes through SetMode, so an actor that is held now keeps that mode whatever was saved.
  SetMode(saved_mode);
  // Every record takes at least its fixed bytes: a count beyond what is left
  // is a damaged blob.
  if (records > in.Remaining() / kModelRecordFixed) {
    in.Fail();
    return false;
  }
  Y3D_scene* scene = Scene();
  for (uint32_t i = 0; i < records; ++i) {
    std::string file = ReadName(in);
    std::string name = ReadName(in);
    std::string parent_name = ReadName(in);
    float v[10];
    for (float& f : v) f = in.F32();
    // Tested once all fields are read and before the model exists, so a cut-off record creates
    // nothing. Models from the records before it stay.
    if (!in.Ok()) return false;
    Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
    if (!model) return false;
    if (frame && frame->GetType() == Y3DFRAME_MODEL) static_cast<Y3D_model*>(frame)->AddPart(model);
    g_model_cache.Load(model, file.c_str(), 0, nullptr, nullptr);
    model->SetName(name.c_str());
    // The parent is found by its stored name; if the scene has no such frame, the model is not
    // linked to one.
    if (Y3D_frame* parent =
            scene && !parent_name.empty() ? scene->FindFrame(parent_name.c_str()) : nullptr)
      model->LinkTo(parent, 0);
    model->SetScale(S_vector(v[0], v[1], v[2]));
    SetFramePos(model, S_vector(v[3], v[4], v[5]));
    SetFrameRot(model, S_quat(v[6], v[7], v[8], v[9]));
    model->Update();
    model->Release();  // the car's part list and the parent keep it
  }
  return in.Ok();
}

// ---- actor references ----

namespace {
const char* RefName(const C_actor* actor) {
  // No actor, no frame and an empty name all give null, and all three are stored as the same empty
  // reference.
  if (!actor || !actor->frame) return nullptr;
  const char* name = actor->frame->GetName();
  return name && *name ? name : nullptr;
}
}  // namespace

int32_t ActorRefSize(const C_actor* actor) {
  const char* name = RefName(actor);
  // A 4-byte length, a 4-byte type, the name and its closing zero: door takes 4 + 9 = 13 bytes.
  // This must stay in step with WriteActorRef.
  return name ? static_cast<int32_t>(std::strlen(name)) + 9 : 8;
}

bool WriteActorRef(ByteWriter& out, const C_actor* actor) {
  const char* name = RefName(actor);
  if (!name) {
    out.Zeros(8);
    return true;
  }
  // The length includes the closing zero, so a real reference has at least 2 here and 0 is free to
  // mean none.
  out.U32(static_cast<uint32_t>(std::strlen(name)) + 1);
  out.S32(actor->type);
  out.CString(name);
  return true;
}

C_actor* ReadActorRef(ByteReader& in) {
  uint32_t len = in.U32();
  // Read before the length is tested, so an empty reference also uses up its full 8 bytes and the
  // next field starts in the right place.
  int32_t stored_type = in.S32();
  if (len == 0 || !in.Ok()) return nullptr;
  auto bytes = in.Bytes(len);
  if (!in.Ok()) return nullptr;
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  std::string name(reinterpret_cast<const char*>(bytes.data()), n);
  // The first listed actor with the same type and frame name wins. The actors must already have
  // their frames, and two of one type that share a name cannot be told apart.
  for (C_actor* actor : g_actor_list)
    if (actor->frame && actor->type == stored_type && name == actor->frame->GetName()) return actor;
  return nullptr;
}
