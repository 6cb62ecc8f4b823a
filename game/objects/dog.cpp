// The dog's life: parameters, mission start and end, damage, sounds, the
// animation events and the save block. Behaviour: dog_behaviour.cpp; moving
// and paths: dog_paths.cpp.
#include "game/objects/dog.h"

#include <algorithm>
#include <cmath>

#include "game/framework/chunk_file.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/human/motion_cache.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/dropped_item.h"
#include "game/presentation/sound_table.h"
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

// Indexed by the kDogAnim values, so the order is fixed: kDogAnimScratch, 12, is the last entry.
// Entries 9 and 10, the two turns, have no name in the enum but must keep their places.
const char* const kDogAnimFiles[kDogAnimCount] = {
    "Dbreath.y3d", "Dwalk.y3d", "Drun.y3d", "Dsit.y3d",   "Dstand.y3d", "Dhit.Y3D",   "Ddeath.Y3D",
    "Dsitting.y3d", "Dbark1.y3d", "DturnL.Y3D", "DturnR.Y3D", "Datack.Y3D", "Ddrb.Y3D"};

namespace {

C_mission* DogMission() { return g_game ? g_game->GetMission() : nullptr; }
int32_t DogDetail() { return g_game ? g_game->GetOptions().detail_level1 : 0; }

// Tests the frame's type before the cast, so an empty slot or a frame of another type gives null
// and callers need a single check.
Y3D_sound* DogSound(Y3D_frame* f) {
  return f && f->GetType() == Y3DFRAME_SOUND ? static_cast<Y3D_sound*>(f) : nullptr;
}

// The model's animation note: the dog is the actor of the "notify" part's parent.
int32_t DogNoteCallback(Y3D_frame* f, uint32_t, uintptr_t value) {
  if (!f) return 0;
  if (C_dog* dog = AsDog(GetFrameActor(f->GetParent()))) dog->OnAnimNote(static_cast<uint32_t>(value));
  return 0;
}

}  // namespace

// ---- the follower ----

C_actor* C_dog_follower::FollowerActor() { return dog_; }
S_vector C_dog_follower::FollowerPosition() { return dog_->GetPos(); }
S_vector C_dog_follower::FollowerFacing() { return dog_->facing; }
void C_dog_follower::FollowerVolumes(std::vector<S_coll_volume*>& out) {
  // The dog hands out its volumes just while they are filed. The pointers lead into the dog itself
  // and must not be kept beyond its life.
  if (!dog_->volumes_in) return;
  out.push_back(&dog_->sphere_volume);
  out.push_back(&dog_->box_volume);
}

// ---- set-up ----

C_dog::C_dog() { type = kActorDog; }

C_dog::~C_dog() {
  // The volumes are members of the dog, so they have to leave the collision world before its
  // memory goes.
  RemoveVolumes();
  ReleaseSounds();
  StopOverlay();
}

void C_dog::LoadAnims() {
  LoadMotionFile("DturnL.tck");
  LoadMotionFile("DturnR.tck");
  LoadMotionFile("Ddeath.tck");
}

bool C_dog::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  return C_actor::SetFrame(new_frame);
}

std::vector<uint8_t> C_dog::ChunkBytes() const {
  // The sizes add up to kDogChunkSize: 1 for the version, 16 for four floats, 20 for five sound
  // ids, 8 for two floats and 1 for the flag make 46. A new field changes that constant and must
  // go in the same place in ReadChunkBytes.
  ByteWriter w;
  w.U8(kDogChunkVersion);
  for (float f : {params.walk_speed, params.run_speed, params.acceleration, params.max_health})
    w.F32(f);
  for (uint32_t id : params.sound_ids) w.U32(id);
  w.F32(params.bite_damage);
  w.F32(params.sight_range);
  w.U8(params.aggressive);
  return w.Data();
}

void C_dog::ReadChunkBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  // The test lets an empty block through without reading past its end.
  if (r.Has(1)) r.U8();  // the version is not read
  r.ReadIfWhole(params.walk_speed);
  r.ReadIfWhole(params.run_speed);
  r.ReadIfWhole(params.acceleration);
  r.ReadIfWhole(params.max_health);
  for (uint32_t& id : params.sound_ids) r.ReadIfWhole(id);
  r.ReadIfWhole(params.bite_damage);
  r.ReadIfWhole(params.sight_range);
  r.ReadIfWhole(params.aggressive);
}

bool C_dog::SaveToChunk(C_chunk_file* file) {
  if (!file) return false;
  return file->Write(ChunkBytes());
}

bool C_dog::LoadFromChunk(C_chunk_file* file) {
  // No file counts as success and leaves the parameters as they were, whereas SaveToChunk reports
  // failure for it.
  if (!file) return true;
  const std::vector<uint8_t> block = file->ReadUpTo(kDogChunkSize);
  ReadChunkBytes(block.data(), block.size());
  return true;
}

void C_dog::CopyFrom(C_actor* other) {
  // Takes the parameters alone. Health, state, volumes and sounds belong to each dog and are set
  // up by GameInit. An actor that is not a dog changes nothing.
  if (C_dog* d = AsDog(other)) params = d->params;
}

C_walk_graph* C_dog::Graph() const { return g_game ? g_game->GetWalkGraph() : nullptr; }

S_vector C_dog::NodePos(int32_t node) const {
  const C_walk_graph* g = Graph();
  // Without a graph, or with an index outside it, the dog's own position is the answer. The test
  // for a negative node must come before the cast, which would turn -1 into a huge count.
  if (!g || node < 0 || static_cast<uint32_t>(node) >= g->GetNodeCount()) return pos;
  return g->GetNodes()[node].Position();
}

// ---- mission start and end ----

void C_dog::GameInit() {
  C_actor::GameInit();
  state = kDogInitial;
  rand_seed = 1;
  anim.BindActor(this);
  started = 1;
  updated_once = 0;
  // Goal and path start from this node. When none is found it is -1, the goal becomes the dog's
  // own position and no path is asked for further down.
  current_node = NearestNode();
  goal = current_node >= 0 ? NodePos(current_node) : pos;
  // The request (4) has to differ from the applied index (0), or ApplyAnim below would return
  // without playing anything.
  requested_anim = kDogAnimStand;
  applied_anim = 0;
  play_once = motion = 0;
  previous_node = -1;
  health = params.max_health;
  target = nullptr;
  path.reset();
  head_lost = 0;
  bites = 0;

  // Must run before the volumes are reset below, while they still hold what they were filed with.
  RemoveVolumes();
  if (frame) {
    frame->UpdateHRBoundVol();
    // The box volume points at these two matrices, so they are filled before it is filed.
    world_copy = frame->GetWorldMatrix();
    world_inverse = world_copy.Inverse();
    for (Y3D_frame* child : frame->Children())
      if (child) child->flags &= ~0x2000u;
  }
  sphere_volume = S_coll_volume();
  sphere_volume.shape = kVolumeCharacterSphere;
  sphere_volume.kind_bits = 0x100002;
  sphere_volume.owner = this;
  sphere_volume.frame = frame;
  // A missing frame, or one whose sphere has no size, gets half a metre, so the radius is never
  // zero or negative.
  sphere_volume.radius = frame && frame->hr_sphere.radius > 0.0f ? frame->hr_sphere.radius : 0.5f;
  sphere_volume.centre = pos;
  box_volume = S_coll_volume();
  box_volume.shape = kVolumeOrientedBox;
  box_volume.kind_bits = 0x100001;
  box_volume.owner = this;
  box_volume.frame = frame;
  box_volume.box_min = frame ? frame->hr_box.min : S_vector(-0.3f, 0.0f, -0.5f);
  box_volume.box_max = frame ? frame->hr_box.max : S_vector(0.3f, 0.8f, 0.5f);
  // Half the box's diagonal. The fallback box measures 0.6 by 0.8 by 1.0, so its diagonal is about
  // 1.41 and the radius about 0.71.
  box_volume.radius = (box_volume.box_max - box_volume.box_min).Length() * 0.5f;
  // These are pointers, not copies: UpdateLate rewrites the matrices in place and the box turns
  // with the dog. The dog must therefore stay at one address while its volumes are filed.
  box_volume.local_to_world = &world_copy;
  box_volume.world_to_local = &world_inverse;
  box_volume.centre = pos;
  FileOwnVolumes({&sphere_volume, &box_volume}, true, volumes_in);

  ApplyAnim(0.0f);
  snap_timer = 0;
  if (state != kDogDying) GroundSnap();
  // Two directions are kept: facing is level and of unit length, while dir may tilt with the
  // ground. UpdateLate derives each from the other, so facing needs a start here.
  facing = dir;
  facing.y = 0.0f;
  facing.Normalize();
  PlaceModel();

  // GameDone clears this callback with the same 0x200; the two calls must stay matched.
  if (frame)
    if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
      notify->SetCallback(DogNoteCallback, 0x200);
  target = nullptr;
  CreateSounds();
  avoid.clear();
  if (current_node >= 0) SetGoal(NodePos(current_node));

  bleed_timer = 0;
  bleed_limit = kDogBleedMs;
  if (frame) ResetVisualsA(frame);
  if (C_mission* m = DogMission())
    if (frame)
      if (Y3D_frame* base = frame->FindChildFrame("base", Y3DMASK_ANY))
        m->AddDetailVisual(this, base, 0, S_vector(0.0f, 0.5f, 0.5f));
  blood_drops = 0;
  paw_prints_on = 0;
  paw_total = paw_count = 10;
  // An aggressive dog starts out provoked, so UpdateLate calls DecideAttack for it from the first
  // interval on. A calm one is left alone until Hit provokes it.
  provoked = params.aggressive;
  attack_timer = 0;
  attack_limit = kDogAttackMs;
  const C_walk_graph* g = Graph();
  dbgPrintf("C_dog::GameInit(%s): at node %d, %s", frame ? frame->GetName() : "",
            g && current_node >= 0 ? g->GetNodes()[current_node].id : -1,
            provoked ? "provoked" : "calm");
}

void C_dog::GameDone() {
  RemoveVolumes();
  ReleaseSounds();
  if (frame)
    if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
      notify->SetCallback(nullptr, 0x200);
  avoid.clear();
  path.reset();
  StopOverlay();
  target = nullptr;
  // LoseHead shrinks this part to a hundredth, so its full size is put back for the next use of
  // the model.
  if (frame)
    if (Y3D_frame* head = frame->FindChildFrame("f", Y3DMASK_ANY))
      head->SetScale(S_vector(1.0f, 1.0f, 1.0f));
  C_actor::GameDone();
}

void C_dog::RemoveVolumes() { FileOwnVolumes({&sphere_volume, &box_volume}, false, volumes_in); }

void C_dog::OnDeath() {
  // LoadFromBuffer calls this too, for a dog saved while dying, so it must hold nothing that
  // should happen just at the moment of death.
  RemoveVolumes();
  if (C_mission* m = DogMission())
    if (frame)
      if (Y3D_frame* base = frame->FindChildFrame("base", Y3DMASK_ANY)) m->RemoveDetailVisual(base);
}

void C_dog::PlaceModel() {
  if (!frame) return;
  SetFramePos(frame, pos);
  // A zero facing gives no direction, so the frame keeps the one it has.
  if (facing.LengthSquared() > 0.0f) frame->SetDir(facing, 0.0f);
  // The sector is chosen from the world position, which has to be brought up to date first.
  frame->Update();
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
    scene->SetFrameSector(frame, frame->GetWorldPos());
}

// ---- the late step ----

void C_dog::UpdateLate(int32_t dt_ms) {
  // A negative step counts as 0. Cast directly, -1 would become over four billion ms and set off
  // each timer below.
  const uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));
  if (provoked) {
    attack_timer += dt;
    if (attack_timer > attack_limit) {
      // The remainder is carried over to keep the average interval: 1990 ms plus a step of 33
      // gives 2023, and 23 remain. However long the step, there is at most one decision per call.
      attack_timer -= attack_limit;
      if (state != kDogDying) DecideAttack();
    }
  }
  snap_timer += dt;
  if (snap_timer > kDogGroundSnapMs && state != kDogDying) {
    snap_timer = 0;
    GroundSnap();
  }
  // The facing laid into the ground plane.
  S_vector laid = ground_normal.Cross(facing).Cross(ground_normal);
  // The double cross product is facing less its part along the normal. With facing (0, 0, 1) and
  // normal (0, 0.8, -0.6) it gives (0, 0.48, 0.64), which points uphill. It comes to nothing when
  // facing runs along the normal, and dir then keeps its old value.
  if (laid.LengthSquared() > 1e-8f) dir = laid;
  if (frame) {
    SetFramePos(frame, pos);
    frame->SetDir(dir, 0.0f);
    // The way back: the frame's forward row without its height becomes facing, so (0, 0.48, 0.64)
    // ends as (0, 0, 1) again. A forward row that is almost vertical leaves facing alone.
    S_vector z = frame->local_matrix.GetRow(2);
    z.y = 0.0f;
    if (z.LengthSquared() > 1e-8f) {
      z.Normalize();
      facing = z;
    }
    frame->Update();
    if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
      scene->SetFrameSector(frame, frame->GetWorldPos());
    // Taken after the frame's update and before UpdateObject, so that the box is filed with this
    // step's placement.
    world_copy = frame->GetWorldMatrix();
    world_inverse = world_copy.Inverse();
  }
  if (volumes_in) {
    sphere_volume.centre = pos;
    box_volume.centre = pos;
    // A held dog's centres still follow it, but the collision world is not told.
    if (mode != kModeHeld)
      if (C_collision_world* w = CollWorld()) {
        w->UpdateObject(&sphere_volume);
        w->UpdateObject(&box_volume);
      }
  }
  // Steering comes after the volumes have moved, because the follower hands out those same
  // volumes.
  if ((state == kDogRun || state == kDogWalk) && path) path->Steer(&follower);
  // Bleeding starts below a third of full health, under about 33 for a dog of 100. At low detail
  // the timer still runs but no drop falls.
  if (health < params.max_health * 0.33333334f && state != kDogDying) {
    bleed_timer += dt;
    if (bleed_timer > bleed_limit) {
      bleed_timer -= bleed_limit;
      if (DogDetail() > 1) {
        bleed_timer = 0;
        bleed_limit = kDogBleedMs;
        const S_vector at = frame ? frame->GetWorldPos() : pos;
        Bleed(at + S_vector(0.0f, 0.5f, 0.0f), S_vector(0.0f, -1.0f, 0.01f), 1.0f);
      }
    }
  }
}

// ---- damage ----

void C_dog::Bleed(const S_vector& at, const S_vector& velocity, float size) {
  // Counts first, then tests: calls one to nine each ask for a drop and the tenth does not.
  // Holding the count at 10 also keeps the one-byte counter from wrapping round to 0 and starting
  // again.
  ++blood_drops;
  if (blood_drops >= kDogMaxBloodDrops) {
    blood_drops = kDogMaxBloodDrops;
    return;
  }
  if (C_mission* m = DogMission()) m->drops.Spawn(at, velocity, size, 0, 0);
}

bool C_dog::Hit(int32_t kind, const S_vector* hit_dir, const S_vector*, const S_vector*,
                float amount, C_actor* attacker, int32_t, Y3D_frame*) {
  StopOverlay();
  health -= amount;
  provoked = 1;
  if (attacker && attacker->type == kActorEnemy)
    if (C_human* h = AsHuman(attacker)) h->OnHitTarget(kind, amount, nullptr);
  C_mission* m = DogMission();
  // Any hit provokes the dog, but only the player becomes its target. A hit from someone else
  // leaves the target as it was.
  if (attacker && m && attacker == m->GetPlayer()) target = attacker;
  // Health of exactly 0 is death. ApplyAnim is called further down, after this, so that an
  // animation requested by the new state starts within the same call.
  SetState(health > 0.0f ? kDogHurt : kDogDying);
  if (kind == kHitBullet && DogDetail() > 0) {
    S_vector n = hit_dir ? *hit_dir : facing;
    // The spray only shows: it draws from the effects' numbers.
    const auto spray = [] { return static_cast<float>(EffectRand()) / 32767.0f; };
    n += S_vector(spray(), spray(), spray()) * 0.3f;
    n.Normalize();
    Bleed(pos + n * 0.3f, n * 3.0f, 0.7f);
  }
  if (kind == kHitExplosion) LoseHead(hit_dir);
  // A fatal hit adds this larger drop at higher detail, on top of a bullet's own. Both go through
  // Bleed and count towards its limit.
  if (DogDetail() > 1 && health <= 0.0f) {
    const S_vector at = frame ? frame->GetWorldPos() : pos;
    Bleed(at + S_vector(0.0f, 0.5f, 0.0f), S_vector(0.0f, -1.0f, 0.01f), 1.5f);
  }
  ApplyAnim(0.0f);
  // A sound still playing is left to finish, so rapid hits do not cut it off.
  if (!SoundPlays(3)) {
    RebuildSound(3);
    StartSound(3);
  }
  dbgPrintf("C_dog::Hit(%s): kind %d, %.0f damage, health %.0f", frame ? frame->GetName() : "",
            kind, amount, health);
  return true;
}

void C_dog::LoseHead(const S_vector* hit_dir) {
  // The exits up to the model's loading come before head_lost is set, so after a failure there the
  // dog keeps its head and a later blast may try again.
  if (head_lost || !frame) return;
  Y3D_frame* f = frame->FindChildFrame("f", Y3DMASK_ANY);
  if (!f) return;
  Y3D_frame* head = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!head) return;
  if (g_model_cache.Load(head, "hlavapsa.Y3D", 0, nullptr, nullptr) < 0) {
    head->Release();
    return;
  }
  head_lost = 1;
  // Place and direction are read before the part is shrunk, since the shrinking changes its
  // matrix.
  const S_vector at = f->GetWorldPos();
  S_vector z = f->GetWorldMatrix().GetRow(2);
  z.Normalize();
  // The part is made tiny rather than taken away, so GameDone can restore it.
  f->SetScale(S_vector(0.01f, 0.01f, 0.01f));
  f->Update();
  SetFramePos(head, at);
  head->SetDir(z, 0.0f);
  head->LinkTo(nullptr);
  head->Update();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene) {
    head->LinkTo(scene->GetPrimarySector());
    head->Update();
    scene->SetFrameSector(head, head->GetWorldPos());
  }
  C_mission* m = DogMission();
  auto* item = new C_dropped_item;
  // The mission is tested first, so without one the item never gets the frame. On this way out
  // both new objects are given back, though the dog's head stays shrunk and head_lost stays set.
  if (!m || !item->SetFrame(head)) {
    item->Release();
    head->LinkTo(nullptr);
    head->Release();
    return;
  }
  // The item holds the head's reference, the mission the item's.
  item->SetOwnsFrame(1);
  S_rb_box_params body;
  body.mass = 5.0f;
  body.velocity = (hit_dir ? *hit_dir : facing) * 5.0f;
  body.friction = 0.45f;
  item->UpdateBoundVolume(body);
  item->item = S_inventory_item{};
  item->item.item = 0x20;
  m->AddActor(item);
}

bool C_dog::OnContact(C_actor* other, const S_vector&, const S_vector&, const S_vector&, float,
                      int32_t) {
  // Returns true for a car or train even when the dog is already dying, but then takes no more
  // health. Any other actor gets false and has no effect.
  if (!other || (other->type != kActorCar && other->type != kActorRailway)) return false;
  if (state == kDogDying) return true;
  // With the default 100 health a fresh dog drops to 0 and dies, while one with 150 is left at 50
  // and hurt. Unlike Hit, this neither provokes the dog nor sets a target.
  health -= kDogContactDamage;
  SetState(health > 0.0f ? kDogHurt : kDogDying);
  ApplyAnim(0.0f);
  if (!SoundPlays(3)) StartSound(3);
  return true;
}

// ---- animations ----

void C_dog::ApplyAnim(float progress) {
  // Asking for the animation already applied does not restart it, and an index outside the table
  // is ignored. Since play_once and motion are read here, they have to be set before the call.
  if (requested_anim == applied_anim || requested_anim < 0 || requested_anim >= kDogAnimCount)
    return;
  S_play_params p;
  p.file = kDogAnimFiles[requested_anim];
  p.once = play_once;
  p.fade_rate = 4.0f;
  // A progress of 0 is passed on as -1 rather than as a start fraction. LoadFromBuffer gives the
  // saved fraction, to resume partway.
  p.start_fraction = progress > 0.0f ? progress : -1.0f;
  p.use_motion = motion;
  anim.Play(p);
  applied_anim = requested_anim;
}

bool C_dog::AnimAtEnd(bool exact) const {
  int32_t t = 0, length = 0;
  anim.GetTime(&t, &length);
  // With a length of 1000, the loose test holds from 751 ms on and the exact one from 1000. If
  // both numbers are 0, either test holds.
  return exact ? t >= length : t + 250 > length;
}

void C_dog::StopOverlay() {
  // The flag and the reference are handled separately and both are cleared, so a second call does
  // nothing.
  if (overlay_on) anim.StopOverlay(4.0f);
  overlay_on = 0;
  if (overlay) {
    overlay->Release();
    overlay = nullptr;
  }
}

// ---- sounds ----

void C_dog::CreateSounds() {
  ReleaseSounds();
  for (int32_t i = 0; i < 5; ++i) RebuildSound(i);
}

void C_dog::RebuildSound(int32_t n) {
  // A reference to the slot, so a new frame is stored in it and a failure empties it. An existing
  // frame is reused with the sound set up afresh.
  Y3D_frame*& s = sounds[n];
  if (!s) s = Y3DNewFrame(Y3DFRAME_SOUND);
  if (!s) return;
  // On failure the slot goes back to null. SoundPlays and StartSound accept that, so a dog lacking
  // a sound is merely silent.
  if (!ConstructSound(&g_sound_table, s, static_cast<int32_t>(params.sound_ids[n]))) {
    s->LinkTo(nullptr);
    s->Release();
    s = nullptr;
    return;
  }
  s->SetOn(false);
  if (Y3D_sound* snd = DogSound(s)) snd->SetLooping(0);
  // Linked under the model, the sound moves along with the dog. The test avoids linking again when
  // a sound is rebuilt.
  if (frame && s->GetParent() != frame) s->LinkTo(frame);
}

bool C_dog::SoundPlays(int32_t n) const {
  const Y3D_sound* s = DogSound(sounds[n]);
  return s && s->IsPlaying();
}

void C_dog::StartSound(int32_t n) {
  if (Y3D_sound* s = DogSound(sounds[n]); s && !s->IsPlaying()) s->Play(1, 1);
}

void C_dog::StopSound(int32_t n) {
  if (sounds[n]) sounds[n]->SetOn(false);
}

void C_dog::ReleaseSounds() {
  for (Y3D_frame*& s : sounds) {
    if (!s) continue;
    s->SetOn(false);
    s->LinkTo(nullptr);
    s->Release();
    s = nullptr;
  }
}

void C_dog::OnAnimNote(uint32_t code) {
  C_mission* m = DogMission();
  if (!m || !frame) return;
  Y3D_frame* cam = m->GetCamera()->GetFrame();
  if (!cam) return;
  const S_vector camera = cam->GetWorldPos();
  // A squared distance: beyond about 18.7 metres from the camera neither bark, print nor step
  // sound is made.
  if ((camera - frame->GetWorldPos()).LengthSquared() >= 350.0f) return;
  if (code == 90) {
    if (!SoundPlays(2)) RebuildSound(2);
    if (Y3D_sound* s = DogSound(sounds[2])) s->SetLooping(0);
    StartSound(2);
    return;
  }
  static const char* const kPaws[6] = {nullptr, "v", "p", nullptr, "n", "j"};
  // The range is tested before the table is read. Codes 0 and 3 have no paw and end here.
  if (code > 5 || !kPaws[code]) return;
  if (paw_prints_on && DogDetail() > 1) {
    // The count drops before the strength is worked out, and the print that brings it to 0 is
    // still drawn.
    if (--paw_count == 0) paw_prints_on = 0;
    if (Y3D_frame* joint = frame->FindChildFrame(kPaws[code], Y3DMASK_ANY)) {
      S_vector at = joint->GetWorldPos() + S_vector(0.0f, 0.3f, 0.0f);
      S_vector down(0.0f, -1.0f, 0.0f);
      S_vector up = frame->GetWorldMatrix().GetRow(2);
      up.Normalize();
      const S_vector size(0.05f, 0.05f, 0.5f);
      // Fades as the count runs down: of 10 prints the first has (9 + 2) / 10, capped at 1, and
      // the last (0 + 2) / 10 = 0.2.
      const float strength =
          std::min(paw_total ? static_cast<float>(paw_count + 2) / paw_total : 1.0f, 1.0f);
      m->AddOrientedMark(&at, &down, &up, &size, 0.0f, 8, false, strength, false, false, nullptr);
    }
  }
  if ((rec_flags == 0 || rec_flags == 1) && DogDetail() > 0) StartSound(0);
}

void C_dog::OnSpecialVolume(S_coll_volume*) {
  // Only a used-up count is refilled. With 4 prints left, the total becomes 4 as well: the next
  // print has (3 + 2) / 4, capped at full strength, but no prints are added.
  if (paw_count == 0) {
    paw_count = paw_total = 10;
  } else {
    paw_total = paw_count;
  }
  paw_prints_on = 1;
}

// ---- save games ----

int32_t C_dog::GetSaveSize() { return C_actor::GetSaveSize() + kDogSaveSize; }

bool C_dog::SaveToBuffer(ByteWriter& out) {
  // The base class's part comes first, then the dog's own kDogSaveSize bytes: 4 for version and
  // padding, 48 for four vectors, 16 for health, animation, fraction and state, 8 for flags and
  // padding, 16 for timers and 8 for nodes, 100 in all. LoadFromBuffer reads them in the same
  // order.
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U8(kDogSaveVersion);
  out.U8(0), out.U8(0), out.U8(0);
  for (const S_vector& v : {pos, dir, goal, ground_normal}) out.F32(v.x), out.F32(v.y), out.F32(v.z);
  out.F32(health);
  out.S32(applied_anim);
  int32_t t = 0, length = 0;
  anim.GetTime(&t, &length);
  // The position is stored as a fraction: 500 ms of 2000 gives 0.25. The cap keeps a finished
  // animation just short of its end, and a length of 0 avoids the division.
  out.F32(length > 0 ? std::min(static_cast<float>(t) / static_cast<float>(length), 0.999f) : 0.0f);
  out.S32(state);
  out.U8(blood_drops);
  out.U8(play_once);
  out.U8(motion);
  out.U8(overlay_on);
  out.U8(provoked);
  out.U8(0), out.U8(0), out.U8(0);
  out.U32(attack_limit);
  out.U32(attack_timer);
  out.U32(snap_timer);
  out.U32(bleed_timer);
  out.S32(current_node);
  out.S32(previous_node);
  return true;
}

bool C_dog::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  // The dog's values are read into locals and assigned after the last Ok test, so a short block or
  // another version leaves its own fields untouched. The base class's part has been loaded by
  // then.
  ByteReader b = in.Sub(kDogSaveSize);
  if (!b.Ok() || b.U8() != kDogSaveVersion) return false;
  b.Skip(3);
  S_vector v[4];
  for (S_vector& x : v) x.x = b.F32(), x.y = b.F32(), x.z = b.F32();
  const float saved_health = b.F32();
  const int32_t saved_anim = b.S32();
  const float progress = b.F32();
  const int32_t saved_state = b.S32();
  const uint8_t drops = b.U8();
  const uint8_t once = b.U8();
  const uint8_t saved_motion = b.U8();
  b.U8();  // the overlay is not restarted
  const uint8_t saved_provoked = b.U8();
  b.Skip(3);
  const uint32_t limit = b.U32();
  const uint32_t timer = b.U32();
  b.U32();  // the ground snap runs at the next update
  const uint32_t bleed = b.U32();
  // The braces guarantee evaluation from left to right, so the current node is read before the
  // previous one.
  int32_t nodes[2] = {b.S32(), b.S32()};
  if (!b.Ok()) return false;
  const C_walk_graph* g = Graph();
  // Without a graph the count is 0 and both nodes become -1, as does an index the present graph
  // does not have.
  const int32_t count = g ? static_cast<int32_t>(g->GetNodeCount()) : 0;
  for (int32_t& n : nodes)
    if (n < 0 || n >= count) n = -1;
  pos = v[0];
  dir = v[1];
  goal = v[2];
  ground_normal = v[3];
  health = saved_health;
  // A state the dog never enters comes back as the start of a wander.
  static constexpr int32_t kKnown[] = {0, 1, 2, 3, 5, 6, 7, 8, 10, 12, 13, 14, 15, 16, 17};
  state = std::find(std::begin(kKnown), std::end(kKnown), saved_state) != std::end(kKnown)
              ? saved_state
              : kDogInitial;
  blood_drops = drops;
  play_once = once;
  motion = saved_motion;
  provoked = saved_provoked;
  // A limit of 0 would have the dog decide at almost every step, so it becomes the usual one.
  attack_limit = limit ? limit : kDogAttackMs;
  attack_timer = timer > attack_limit ? timer - attack_limit : timer;
  bleed_limit = kDogBleedMs;
  bleed_timer = bleed > bleed_limit ? bleed - bleed_limit : bleed;
  current_node = nodes[0];
  previous_node = nodes[1];
  // One below the limit: the UpdateLate(2) at the end makes it 201, past 200, and a dog that is
  // not dying is set on the ground at once.
  snap_timer = kDogGroundSnapMs - 1;
  facing = dir;
  facing.y = 0.0f;
  facing.Normalize();
  requested_anim = saved_anim >= 0 && saved_anim < kDogAnimCount ? saved_anim : 0;
  applied_anim = 0;
  if (state == kDogDying) {
    // Posed at the end of the death.
    Y3D_anim_set* death = nullptr;
    Y3D_model* model = anim.GetModel();
    if (model && g_anim_cache.Get(kDogAnimFiles[kDogAnimDeath], &death, nullptr, nullptr) >= 0 &&
        death) {
      for (int32_t stage = 0; stage < 3; ++stage) model->StopAnimation(stage);
      model->SetAnimation(death, 0, 1.0f);
      model->SetAnimWeight(0, 1.0f);
      model->SetAnimWeight(1, 0.0f);
      model->SetAnimWeight(2, 0.0f);
      const uint32_t length = death->GetLength();
      // The last moment of the animation: a length of 1500 gives 1499. The zero tick and the
      // update apply the pose before the animation is stopped.
      model->SetAnimTime(0, length > 0 ? static_cast<int32_t>(length) - 1 : 0);
      model->Tick(0);
      model->Update();
      model->StopAnimation(0);
      death->Release();
    }
    // With both set alike, ApplyAnim finds nothing to do and the death is not played again.
    requested_anim = applied_anim = kDogAnimDeath;
    OnDeath();
    SetMode(kModeHeld);
  } else {
    ApplyAnim(progress);
  }
  C_mission* m = DogMission();
  target = nullptr;
  // The target is not in the save block. A dog that was chasing or biting takes the player again,
  // and in other states it has none.
  if ((state == kDogChase || state == kDogBite) && m) target = m->GetPlayer();
  // The path is not saved either, so it is asked for again from the restored goal.
  if (state != kDogDying) SetGoal(goal);
  // Brings the frame, matrices and volumes into line with the loaded position before the first
  // regular step.
  UpdateLate(2);
  dbgPrintf("C_dog::LoadFromBuffer(%s): state %d, health %.0f, at node %d",
            frame ? frame->GetName() : "", state, health,
            g && current_node >= 0 ? g->GetNodes()[current_node].id : -1);
  return true;
}
