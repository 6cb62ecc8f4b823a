// The attendant's set-up: parameters, mission start and end, his animations,
// props, effects and sounds, the animation notes and the save block. The
// service and his states: pumper_service.cpp.
#include "game/objects/pumper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/framework/chunk_file.h"
#include "game/framework/resource_cache.h"
#include "game/human/anim_table.h"
#include "game/human/motion_cache.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/effects.h"
#include "game/presentation/sound_table.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"

// Indexed by an animation value minus kPumperOwnAnim, so the order is part of the numbering. Saves
// store those values, and reordering the names would change what a loaded attendant plays.
const char* const kPumperOwnAnimFiles[kPumperOwnAnimEnd - kPumperOwnAnim] = {
    "Nuda01.Y3D",        "Nuda02.Y3D",        "Nuda03.Y3D",         "NudaStativ.Y3D", "KurakZapaleni.Y3D",
    "KurakZahozeni.Y3D", "KurakPotahnuti.Y3D", "KurakLoop.Y3D", "turn1.Y3D"};

namespace {

constexpr uint32_t kPumperSnapMask = 0xFFDFFFFE;
constexpr uint32_t kPumperSphereKind = 0x100002;
constexpr uint32_t kPumperBoxKind = 0x100001;
// The effects of the cigarette's glow, the smoke breathed out and the
// cigarette in the mouth.
constexpr uint32_t kPumperGlowEffect = 24;
constexpr uint32_t kPumperBreathEffect = 25;
constexpr uint32_t kPumperMouthEffect = 39;
constexpr uint32_t kPumperGlowMs = 1000;
constexpr uint32_t kPumperBreathMs = 6500;

// The props: file, the joint they hang from, their place and turn there.
struct S_pumper_prop {
  const char* file;
  const char* joint;
  S_vector pos;
  S_quat rot;
};
// A row's position is its slot in props, so the order has to agree with the slot constants that
// SetProp is called with.
const S_pumper_prop kPumperPropTable[kPumperProps] = {
    {"FMVcigareta2.Y3D", "r_hand", {0.128f, -0.027f, 0.017f},
     {0.744222f, -0.533039f, 0.267653f, 0.300608f}},
    {"FMVcigara.y3d", "r_hand", {0.096f, -0.039f, 0.02f}, {0.909755f, 0.108999f, -0.034956f, 0.399054f}},
    {"FMVcigareta2.Y3D", "neck", {-0.003801f, 0.017928f, 0.11207f},
     {0.0028f, 0.420878f, 0.907085f, -0.007117f}},
    {"FMVcigara.y3d", "l_hand", {-0.091995f, -0.046311f, 0.032345f},
     {0.841397f, 0.167613f, 0.05472f, -0.510845f}},
};
// The frames of his own model that the props stand in for during a mission.
const char* const kPumperSceneProps[4] = {"_pumpa_cigaro%u", "_pumpa_cigaro_box%u",
                                          "_pumpa_xcigaro%u", "_pumpa_xcigaro_box%u"};

// These three give null while there is no game, so callers test the result before using it.
C_mission* PumperMission() { return g_game ? g_game->GetMission() : nullptr; }
Y3D_scene* PumperScene() { return g_game ? g_game->GetScene() : nullptr; }
C_effects* PumperEffects() { return g_game ? g_game->GetEffects() : nullptr; }

// The buffer holds 63 characters and a longer name is cut off. The pattern "_pumpa%u" with number
// 3 gives "_pumpa3".
std::string PumperFrameName(const char* pattern, uint32_t number) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, number);
  return name;
}

// The type is tested before the cast, so null and frames of other types both come back as null.
Y3D_sound* PumperSound(Y3D_frame* f) {
  return f && f->GetType() == Y3DFRAME_SOUND ? static_cast<Y3D_sound*>(f) : nullptr;
}

// The model's notes reach the attendant through the "notify" part's parent.
int32_t PumperNoteCallback(Y3D_frame* f, uint32_t, uintptr_t value) {
  if (!f) return 0;
  if (C_pumper* p = AsPumper(GetFrameActor(f->GetParent())))
    p->OnAnimNote(static_cast<uint32_t>(value));
  return 0;
}

}  // namespace

// ---- set-up ----

C_pumper::C_pumper() { type = kActorPumper; }

// The volumes were filed by the address of members of this object, so they have to be withdrawn
// before it goes. GameDone normally empties the sounds and props already; this covers an attendant
// destroyed without it.
C_pumper::~C_pumper() {
  RemoveVolumes();
  for (Y3D_frame*& s : sounds) DiscardFrame(s);
  ReleaseProps();
}

// The remainder stays below n, and n less than 1 gives 0, which avoids a division by zero. The
// seed is his own and GameInit sets it to 1, so his sequence starts from the same point each time.
int32_t C_pumper::Random(int32_t n) { return n < 1 ? 0 : RandFrom(rand_seed) % n; }

bool C_pumper::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  return C_actor::SetFrame(new_frame);
}

std::vector<uint8_t> C_pumper::ChunkBytes() const {
  ByteWriter w;
  w.U8(kPumperChunkVersion);
  w.U32(home_id);
  w.U32(pump_id);
  w.U32(voice);
  w.U32(number);
  for (uint32_t id : sound_ids) w.U32(id);
  return w.Take();
}

// Fields are read in the order ChunkBytes writes them. A block that ends early leaves the
// remaining fields at the values they had.
void C_pumper::ReadChunkBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  if (r.Has(1)) r.U8();  // the version is not read
  r.ReadIfWhole(home_id);
  r.ReadIfWhole(pump_id);
  r.ReadIfWhole(voice);
  r.ReadIfWhole(number);
  for (uint32_t& id : sound_ids) r.ReadIfWhole(id);
}

bool C_pumper::SaveToChunk(C_chunk_file* file) { return file && file->Write(ChunkBytes()); }

// No file counts as success here and the fields keep their values, whereas SaveToChunk fails
// without one.
bool C_pumper::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  const std::vector<uint8_t> block = file->ReadUpTo(kPumperChunkSize);
  ReadChunkBytes(block.data(), block.size());
  return true;
}

// number is left alone: the pump, hose, camera and scene cigarettes are found by names built from
// it, so the copy does not take over the source's set.
void C_pumper::CopyFrom(C_actor* other) {
  const C_pumper* p = AsPumper(other);
  if (!p) return;
  home_id = p->home_id;
  pump_id = p->pump_id;
  voice = p->voice;
  std::copy(std::begin(p->sound_ids), std::end(p->sound_ids), std::begin(sound_ids));
}

C_walk_graph* C_pumper::Graph() const { return g_game ? g_game->GetWalkGraph() : nullptr; }

// An invalid node or a missing graph gives his own position, so callers need no check of their own
// and the distance to such a node comes out as zero.
S_vector C_pumper::NodePos(int32_t node) const {
  const C_walk_graph* g = Graph();
  if (!g || node < 0 || static_cast<uint32_t>(node) >= g->GetNodeCount()) return pos;
  return g->GetNodes()[node].Position();
}

// ---- animations ----

uint32_t C_pumper::AnimRow(uint32_t id) {
  // A negative row means not found. It becomes kPumperNoAnim, so callers compare with one value
  // instead of indexing the table with a converted negative number.
  const int32_t row = FindAnimRow(id);
  return row >= 0 ? static_cast<uint32_t>(row) : kPumperNoAnim;
}

// Only records the wish. Nothing plays until ApplyAnim finds it different from applied_anim, and a
// later request before that replaces this one.
void C_pumper::Request(uint32_t anim_value, uint8_t once, uint8_t with_motion) {
  requested_anim = anim_value;
  play_once = once;
  motion = with_motion;
}

// One number covers two ranges: below 0xFFFF it is a row of the animation table, from
// kPumperOwnAnim on it is one of his own files. A value in neither range plays nothing but still
// counts as applied, so it is not tried again. Asking for the value already applied does not
// restart it; GameInit and LoadFromBuffer clear applied_anim first for that reason.
void C_pumper::ApplyAnim(float progress) {
  if (requested_anim == applied_anim) return;
  const char* file = nullptr;
  if (requested_anim < 0xFFFF) {
    if (g_anim_table && requested_anim < static_cast<uint32_t>(GetAnimIndexCount()))
      file = g_anim_table[requested_anim].file;
  } else if (requested_anim >= kPumperOwnAnim && requested_anim < kPumperOwnAnimEnd) {
    file = kPumperOwnAnimFiles[requested_anim - kPumperOwnAnim];
  }
  if (file) {
    S_play_params p;
    p.file = file;
    p.once = play_once;
    p.fade_rate = 4.0f;
    // A positive progress is the share of the animation to start from, so 0.4 resumes four tenths
    // of the way in. Zero or less passes -1 instead.
    p.start_fraction = progress > 0.0f ? progress : -1.0f;
    p.use_motion = motion;
    anim.Play(p);
  }
  applied_anim = requested_anim;
}

// True during the last 250 ms: with a length of 2000 it holds from 1751 on. If GetTime leaves both
// values at 0 it is true as well.
bool C_pumper::AnimAtEnd() const {
  int32_t t = 0, length = 0;
  anim.GetTime(&t, &length);
  return t + 250 > length;
}

// ---- mission start and end ----

// His own model's cigarettes are off for the mission; at its end they are
// looked up in the scene again and switched back on.
void C_pumper::SwitchSceneProps(bool on) {
  Y3D_frame* root = frame;
  if (on) {
    Y3D_scene* scene = PumperScene();
    root = scene ? scene->GetPrimarySector() : nullptr;
  }
  if (!root) return;
  for (const char* pattern : kPumperSceneProps)
    if (Y3D_frame* f = root->FindChildFrame(PumperFrameName(pattern, number).c_str(), Y3DMASK_ANY))
      f->SetOn(on);
}

// Releases earlier props first, so a second call does not lose their references. A slot stays null
// when its joint, frame or file is not to be had, and the users of props test for that. All start
// hidden; the animation notes switch them on.
void C_pumper::MakeProps() {
  ReleaseProps();
  if (!frame || !g_y3d_driver) return;
  for (int i = 0; i < kPumperProps; ++i) {
    const S_pumper_prop& p = kPumperPropTable[i];
    // A prop whose joint the model lacks is left out.
    Y3D_frame* joint = frame->FindChildFrame(p.joint, Y3DMASK_ANY);
    if (!joint) continue;
    Y3D_frame* model = g_y3d_driver->CreateFrame(Y3DFRAME_MODEL);
    if (!model) continue;
    if (g_model_cache.Load(model, p.file, 0, nullptr, nullptr) < 0) {
      model->Release();
      continue;
    }
    model->LinkTo(joint, 0);
    SetFramePos(model, p.pos);
    S_quat q = p.rot;
    q.Normalize();
    SetFrameRot(model, q);
    model->Update();
    model->SetOn(false);
    props[i] = model;
  }
}

void C_pumper::ReleaseProps() {
  for (Y3D_frame*& p : props) DiscardFrame(p);
}

void C_pumper::SetProp(int prop, bool on) {
  if (props[prop]) props[prop]->SetOn(on);
}

// A slot holds one effect, so the old one is stopped before its id is overwritten; afterwards
// nothing could stop it. The timer is shared by all slots: a limit above 0 restarts it for
// whichever effect came last, and 0 leaves it as it was.
void C_pumper::StartEffect(int slot, uint32_t effect_type, Y3D_frame* parent, const S_vector& at,
                           const S_vector& direction, uint32_t limit) {
  C_effects* fx = PumperEffects();
  if (!fx || !parent) return;
  StopEffect(slot);
  effect_ids[slot] = fx->Emit(effect_type, &at, &direction, 0, parent);
  if (limit) {
    effect_ms = 0;
    effect_limit = limit;
  }
}

// -1 marks a free slot. It is set even when there is no effects manager to ask, so a second call
// does nothing.
void C_pumper::StopEffect(int slot) {
  if (effect_ids[slot] != -1)
    if (C_effects* fx = PumperEffects()) fx->Stop(effect_ids[slot]);
  effect_ids[slot] = -1;
}

void C_pumper::StopEffects() {
  for (int i = 0; i < kPumperEffects; ++i) StopEffect(i);
}

// Moves the hose from its place in the scene to the primary sector and remembers the old parent,
// which GameDone needs to hang it back. A hose without a parent is not moved, and hose_parent
// stays null.
void C_pumper::SetupHose() {
  Y3D_scene* scene = PumperScene();
  Y3D_frame* h = scene ? scene->FindFrame(PumperFrameName("_pumpa_hadice%u", number).c_str(), Y3DMASK_MODEL)
                       : nullptr;
  hose = h;
  hose_parent = nullptr;
  if (!h) return;
  if (Y3D_frame* parent = h->GetParent()) {
    hose_parent = parent;
    h->LinkTo(scene->GetPrimarySector(), 1);
    scene->SetFrameSector(h, h->GetWorldPos());
  }
  ResetVisualsA(h);
  ResetVisualsB(h);
  auto* model = static_cast<Y3D_model*>(h);
  Y3D_anim_set* set = nullptr;
  const uint32_t row = AnimRow(kPumperAnimHose);
  if (row != kPumperNoAnim && g_anim_table &&
      g_anim_cache.Get(g_anim_table[row].file, &set, nullptr, nullptr) >= 0 && set) {
    model->SetAnimation(set, 0, 1.0f, 0);
    model->Tick(0);
    set->Release();
  }
  h->SetOn(true);
}

// Looks through the "notify" track of the refuelling animation for the start and end notes; if one
// occurs twice, the later key counts. Notes at 3000 and 11000 give 8000 ms. Without the animation
// both times stay 0 and the minimum is returned.
uint32_t C_pumper::ReadPumpingTime() const {
  uint32_t start = 0, end = 0;
  Y3D_anim_set* set = nullptr;
  const uint32_t row = AnimRow(kPumperAnimRefuel);
  if (row != kPumperNoAnim && g_anim_table &&
      g_anim_cache.Get(g_anim_table[row].file, &set, nullptr, nullptr) >= 0 && set) {
    const int32_t track = set->FindTrack("notify");
    for (uint32_t i = 0, n = set->GetKeyCount(track); i < n; ++i) {
      uint32_t time = 0, value = 0;
      if (!set->GetKey(track, i, &time, &value)) continue;
      if (value == kPumperNoteStart) start = time;
      if (value == kPumperNoteEnd) end = time;
    }
    set->Release();
  }
  // Unsigned: a 43 before the 42 pumps for a very long time (the tank is
  // full at 43 all the same).
  const uint32_t ms = end - start;
  return ms < kPumperMinPumpingMs ? kPumperMinPumpingMs : ms;
}

// Node ids have 16 bits, so a larger home_id counts as not found; cut down, 65537 would wrongly
// match node 1. He stands at home and faces the node of its first link, which also becomes his
// target. Without a home or a link target_node is -1 and his position is unchanged.
void C_pumper::PlaceAtHome() {
  const C_walk_graph* g = Graph();
  const int32_t home = g && home_id <= 0xFFFF ? g->GetNodeById(static_cast<uint16_t>(home_id)) : -1;
  previous_node = home;
  target_node = -1;
  if (home < 0) return;
  const S_walk_node& n = g->GetNodes()[home];
  if (n.links.empty()) return;
  target_node = n.links[0].target;
  pos = n.Position();
  S_vector d = NodePos(target_node) - pos;
  d.Normalize();
  dir = d;
}

// Both volumes hold pointers to world_copy and world_inverse, so those members have to stay
// current and outlive the filing. RemoveVolumes comes first because the structures are reset in
// place, which must not happen while they are still filed.
void C_pumper::MakeVolumes() {
  RemoveVolumes();
  if (!frame) return;
  frame->UpdateHRBoundVol();
  world_copy = frame->GetWorldMatrix();
  world_inverse = world_copy.Inverse();
  const S_vector lo = frame->hr_box.min, hi = frame->hr_box.max;
  sphere_volume = S_coll_volume();
  sphere_volume.shape = kVolumeCharacterSphere;
  sphere_volume.kind_bits = kPumperSphereKind;
  sphere_volume.owner = this;
  sphere_volume.frame = frame;
  sphere_volume.local_to_world = &world_copy;
  sphere_volume.world_to_local = &world_inverse;
  // A model without a usable sphere gets a radius of 0.5, so the volume never has a size of zero
  // or less.
  sphere_volume.radius = frame->hr_sphere.radius > 0.0f ? frame->hr_sphere.radius : 0.5f;
  sphere_volume.centre = (lo + (hi - lo) * 0.5f) * world_copy;
  box_volume = S_coll_volume();
  box_volume.shape = kVolumeOrientedBox;
  box_volume.kind_bits = kPumperBoxKind;
  box_volume.owner = this;
  box_volume.frame = frame;
  box_volume.box_min = lo;
  box_volume.box_max = hi;
  // Half the box's diagonal: sides of 2, 3 and 6 have a diagonal of 7 and give 3.5.
  box_volume.radius = (hi - lo).Length() * 0.5f;
  box_volume.local_to_world = &world_copy;
  box_volume.world_to_local = &world_inverse;
  box_volume.centre = pos;
  FileOwnVolumes({&sphere_volume, &box_volume}, true, volumes_in);
}

void C_pumper::RemoveVolumes() { FileOwnVolumes({&sphere_volume, &box_volume}, false, volumes_in); }

// The count passed with his own volumes is two while they are filed and none once RemoveVolumes
// has taken them out.
void C_pumper::GroundSnap() {
  S_coll_volume* own[2] = {&sphere_volume, &box_volume};
  SnapToGround(this, own, volumes_in ? 2u : 0u, kPumperSnapMask, pos, nullptr);
}

// The order of steps matters. The seed is set before the first Random call, PlaceAtHome runs
// before MakeVolumes because the box is centred on pos, and GroundSnap comes after both since it
// works with that position and the filed volumes.
void C_pumper::GameInit() {
  // 1, 2: his own cigarettes give way to the props that follow his hands.
  SwitchSceneProps(false);
  MakeProps();
  // 3: the hose, hung in the primary sector, on its animation.
  SetupHose();
  // 4.
  C_actor::GameInit();
  rand_seed = 1;
  state = kPumperIdle;
  anim.BindActor(this);
  // Cleared so that the breathing request differs from it and really starts, even if the same
  // animation was the last one applied before.
  applied_anim = kPumperNoAnim;
  Request(AnimRow(kPumperAnimBreath), 1, 0);
  ApplyAnim(0.0f);
  // 5.
  Y3D_scene* scene = PumperScene();
  Y3D_frame* primary = scene ? scene->GetPrimarySector() : nullptr;
  marker = primary ? primary->FindChildFrame(PumperFrameName("_pumpa%u", number).c_str()) : nullptr;
  camera_frame =
      primary ? primary->FindChildFrame(PumperFrameName("_pumpa_camera%u", number).c_str()) : nullptr;
  // 6 to 9.
  pumping_ms = ReadPumpingTime();
  PlaceAtHome();
  MakeVolumes();
  snap_ms = 0;
  snap_limit = static_cast<uint32_t>(Random(100)) + 100;
  // 10.
  if (frame)
    if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
      notify->SetCallback(PumperNoteCallback, 0x200);
  // 11.
  pumping = 0;
  MakeSounds();
  state_ms = 0;
  // Random(2000) stays below 2000, so the limit of the first idle spell is at most 3999 ms.
  state_limit = static_cast<uint32_t>(Random(2000)) + 2000;
  // 12.
  for (const char* track : {"turn1.tck", "Nuda01.tck", "Nuda02.tck"}) LoadMotionFile(track);
  // 13.
  pump = scene ? scene->FindFrame(PumperFrameName("_pumpa_pumpa%u", number).c_str()) : nullptr;
  if (frame) ResetVisualsA(frame);
  // Any other leftover value would make the first StartEffect in that slot stop an effect that is
  // not his.
  for (int32_t& id : effect_ids) id = -1;
  GroundSnap();
  served_car = nullptr;
  speech_slot = -1;
  const C_walk_graph* g = Graph();
  dbgPrintf("C_pumper::GameInit(%s): attendant %u at node %d, pump node %u, pumping %u ms, %s",
            frame ? frame->GetName() : "", number,
            g && previous_node >= 0 ? g->GetNodes()[previous_node].id : -1, pump_id, pumping_ms,
            marker.Get() ? (camera_frame.Get() ? "a pump and a camera" : "a pump, no camera")
                         : "no pump");
}

// Undoes GameInit. The callback on the "notify" part is removed so that no note reaches him after
// the mission, and the hose goes back to its remembered parent before both references are cleared.
void C_pumper::GameDone() {
  ReleaseScene();
  C_actor::GameDone();
  RemoveVolumes();
  if (Y3D_frame* h = hose.Get()) static_cast<Y3D_model*>(h)->StopAnimation(0);
  ParkSounds();
  if (frame)
    if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
      notify->SetCallback(nullptr, 0x200);
  // Effects go before the props, because the glow and the mouth effect hang from prop frames.
  StopEffects();
  ReleaseProps();
  SwitchSceneProps(true);
  if (Y3D_frame* h = hose.Get(); h && hose_parent.Get()) {
    h->LinkTo(hose_parent.Get(), 1);
    if (Y3D_scene* scene = PumperScene()) scene->SetFrameSector(h, h->GetWorldPos());
  }
  hose = nullptr;
  hose_parent = nullptr;
  served_car = nullptr;
}

// ---- sounds ----

void C_pumper::MakeSound(int n) {
  // A filled slot is left alone. Otherwise the game's keyed registry is asked first for a sound
  // ParkSounds left there, and a new one is made only if it has none. The key is his actor id plus
  // kPumperSoundKey and the slot number.
  Y3D_frame*& s = sounds[n];
  if (s) return;
  const uint32_t key = static_cast<uint32_t>(id);
  if (g_game) s = g_game->TakeKeyedFrame(key, kPumperSoundKey + static_cast<uint32_t>(n));
  if (!s) {
    s = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_SOUND) : nullptr;
    // A sound that cannot be built is released and its slot stays null, which SoundOn and
    // PumperSound accept.
    if (s && !ConstructSound(&g_sound_table, s, static_cast<int32_t>(sound_ids[n]))) {
      s->Release();
      s = nullptr;
    }
  }
  if (!s) return;
  s->SetOn(false);
  if (Y3D_sound* snd = PumperSound(s)) snd->SetLooping(0);
  if (frame) s->LinkTo(frame);
}

void C_pumper::MakeSounds() {
  for (int i = 0; i < kPumperSounds; ++i) MakeSound(i);
}

// Counterpart of MakeSound: each sound is switched off, unlinked from his frame and stored under
// the key MakeSound will ask for. The slot is emptied whether or not the registry took the sound,
// so the destructor has nothing left to discard.
void C_pumper::ParkSounds() {
  for (int i = 0; i < kPumperSounds; ++i) {
    Y3D_frame*& s = sounds[i];
    if (!s) continue;
    s->SetOn(false);
    s->LinkTo(nullptr);
    // The registry takes over the reference unless it holds a frame under
    // the key already.
    S_keyed_frame* kept =
        g_game ? g_game->StoreKeyedFrame(static_cast<uint32_t>(id),
                                         kPumperSoundKey + static_cast<uint32_t>(i), s)
               : nullptr;
    if (!kept || kept->frame != s) s->Release();
    s = nullptr;
  }
}

void C_pumper::SoundOn(int n) {
  if (sounds[n]) sounds[n]->SetOn(true);
}

// ---- the animation notes ----

void C_pumper::OnAnimNote(uint32_t code) {
  // Codes arrive from the playing animation through PumperNoteCallback, so props, effects, sounds
  // and the refuelling keep time with his movements. Unknown codes are ignored.
  switch (code) {
    case 1:
    case 2: SoundOn(0); break;
    // pumping stays 1 until the end note, and the sound is set to loop because the pumping may
    // outlast one playing of it.
    case kPumperNoteStart:
      pumping = 1;
      if (Y3D_sound* s = PumperSound(sounds[3])) s->SetLooping(1);
      SoundOn(3);
      break;
    case kPumperNoteEnd:
      pumping = 0;
      // The tank is set to its full size in one step, however much it held before, and the mission
      // gets the score less the price of the service. Without a car neither happens and the
      // pumping just stops.
      if (served_car) {
        C_vehicle& v = served_car->GetVehicle();
        v.SetFuel(v.drive.tank_size);
        if (C_mission* m = PumperMission()) m->SetPlayerHudValue(m->GetFreerideScore() - kPumperServiceCost);
      }
      if (sounds[3]) sounds[3]->SetOn(false);
      break;
    case 46: SoundOn(1); break;
    case 47: SoundOn(5); break;
    case 48: SoundOn(2); break;
    case 49: SoundOn(4); break;
    case 60: SetProp(kPumperCigarHand, true); break;
    case 61: SetProp(kPumperCigaretteHand, true); break;
    // Each effect is left out if its prop was not made. Both start with limit 0, and the shared
    // timer is then set once by hand, so it runs even if neither effect could start.
    case 62: {
      const S_vector at(0.0f, 0.0f, -0.1f), up(0.0f, 1.0f, 0.0f);
      if (props[kPumperCigaretteHand])
        StartEffect(0, kPumperGlowEffect, props[kPumperCigaretteHand], at, up, 0);
      if (props[kPumperCigaretteMouth])
        StartEffect(2, kPumperMouthEffect, props[kPumperCigaretteMouth], at, up, 0);
      effect_ms = 0;
      effect_limit = kPumperGlowMs;
      break;
    }
    case 63: SetProp(kPumperCigarHand, false); break;
    // Slot 0 is the glow that note 62 started; the mouth effect in slot 2 is not touched here.
    case 64:
      SetProp(kPumperCigaretteHand, false);
      StopEffect(0);
      break;
    case 65:
      // Breathed out at the neck (no smoke without one).
      if (Y3D_frame* neck = frame ? frame->FindChildFrame("neck", Y3DMASK_ANY) : nullptr)
        StartEffect(1, kPumperBreathEffect, neck, S_vector(0.0f, 0.0f, 0.0f),
                    S_vector(0.0f, 0.0f, 1.0f), kPumperBreathMs);
      break;
    // Notes 66 and 67 pass the cigar between the hands, 68 and 69 the cigarette between hand and
    // mouth. Each hides one prop and shows its partner, so the two are not seen together.
    case 66:
      SetProp(kPumperCigarHand, false);
      SetProp(kPumperCigarLeftHand, true);
      break;
    case 67:
      SetProp(kPumperCigarLeftHand, false);
      SetProp(kPumperCigarHand, true);
      break;
    case 68:
      SetProp(kPumperCigaretteHand, false);
      SetProp(kPumperCigaretteMouth, true);
      break;
    case 69:
      SetProp(kPumperCigaretteMouth, false);
      SetProp(kPumperCigaretteHand, true);
      break;
    default: break;
  }
}

// ---- save games ----

int32_t C_pumper::GetSaveSize() { return C_actor::GetSaveSize() + kPumperSaveSize; }

// LoadFromBuffer reads these fields in exactly this order, so a change here needs the same change
// there, as well as a new size and version. The zero bytes are filler that the reader skips.
bool C_pumper::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U8(kPumperSaveVersion);
  out.U8(0), out.U8(0), out.U8(0);
  out.U32(0);
  out.S32(state);
  for (const S_vector& v : {pos, dir}) out.F32(v.x), out.F32(v.y), out.F32(v.z);
  out.U32(requested_anim);
  out.U8(play_once);
  out.U8(motion);
  out.U8(0), out.U8(0);
  int32_t t = 0, length = 0;
  anim.GetTime(&t, &length);
  // Saved as a share of the length: 500 of 2000 ms gives 0.25. A length of 0 gives 0 instead of a
  // division by zero.
  out.F32(length > 0 ? static_cast<float>(t) / static_cast<float>(length) : 0.0f);
  const Y3D_frame* h = hose.Get();
  out.U32(h ? static_cast<uint32_t>(static_cast<const Y3D_model*>(h)->GetAnimTime(0)) : 0u);
  out.S32(target_node);
  out.S32(previous_node);
  out.S32(-1);
  // The car is saved by its id, since a pointer would mean nothing after loading; -1 stands for no
  // car.
  out.S32(served_car ? served_car->GetId() : -1);
  out.U32(pumping_ms);
  out.F32(pumping_rate);
  out.U8(pumping);
  out.U8(0), out.U8(0), out.U8(0);
  out.U32(state_limit);
  out.U32(state_ms);
  out.U8(counter);
  for (const Y3D_frame* p : props) out.U8(p && p->IsOn() ? 1 : 0);
  out.U8(0), out.U8(0), out.U8(0);
  return true;
}

// His own block is read into locals and checked before any of his members change, so a wrong
// version, a short block or an unknown state is refused without a half-loaded attendant. The base
// class has already loaded its part by then.
bool C_pumper::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  ByteReader b = in.Sub(kPumperSaveSize);
  if (!b.Ok() || b.U8() != kPumperSaveVersion) return false;
  // Three filler bytes and one 32-bit zero.
  b.Skip(7);
  const int32_t saved_state = b.S32();
  S_vector v[2];
  for (S_vector& x : v) x.x = b.F32(), x.y = b.F32(), x.z = b.F32();
  const uint32_t saved_anim = b.U32();
  const uint8_t once = b.U8();
  const uint8_t saved_motion = b.U8();
  b.Skip(2);
  const float progress = b.F32();
  const uint32_t hose_time = b.U32();
  // Values in braces are evaluated from left to right, so the target node is read before the
  // previous one, as they were saved.
  int32_t nodes[2] = {b.S32(), b.S32()};
  b.S32();
  const int32_t car_id = b.S32();
  const uint32_t saved_pumping_ms = b.U32();
  const float rate = b.F32();
  const uint8_t saved_pumping = b.U8();
  b.Skip(3);
  const uint32_t limit = b.U32();
  const uint32_t timer = b.U32();
  const uint8_t saved_counter = b.U8();
  uint8_t prop_on[kPumperProps];
  for (uint8_t& p : prop_on) p = b.U8();
  // This is a range test, so it relies on kPumperWalking being the lowest state and kPumperGone
  // the highest.
  if (!b.Ok() || saved_state < kPumperWalking || saved_state > kPumperGone) return false;
  const C_walk_graph* g = Graph();
  const int32_t count = g ? static_cast<int32_t>(g->GetNodeCount()) : 0;
  // A node the present graph does not have becomes -1, for which NodePos answers with his own
  // position. Without a graph the count is 0 and both are dropped.
  for (int32_t& n : nodes)
    if (n < 0 || n >= count) n = -1;
  // Called while state and served_car still have their old values, before the loaded ones replace
  // them.
  ReleaseScene();
  state = saved_state;
  pos = v[0];
  dir = v[1];
  // A row past the table (a damaged save) would read outside it: he breathes.
  const bool known_anim = saved_anim < static_cast<uint32_t>(GetAnimIndexCount()) ||
                          (saved_anim >= kPumperOwnAnim && saved_anim < kPumperOwnAnimEnd);
  requested_anim = known_anim ? saved_anim : AnimRow(kPumperAnimBreath);
  play_once = once;
  motion = saved_motion;
  // Cleared so that ApplyAnim starts the loaded animation even if the same one is already playing.
  // The share is capped at 0.999 to begin just short of the end.
  applied_anim = kPumperNoAnim;
  ApplyAnim(std::clamp(progress, 0.0f, 0.999f));
  if (Y3D_frame* h = hose.Get()) {
    // Limited to the largest signed value; a saved 0xFFFFFFFF would otherwise turn into a time of
    // -1.
    static_cast<Y3D_model*>(h)->SetAnimTime(0, static_cast<int32_t>(std::min(hose_time, 0x7fffffffu)));
    h->Tick(0);
  }
  target_node = nodes[0];
  previous_node = nodes[1];
  C_mission* m = PumperMission();
  served_car = car_id >= 0 && m ? AsCar(m->FindActorById(car_id)) : nullptr;
  // Saved numbers are brought back into range: the pumping time gets the same minimum that
  // ReadPumpingTime keeps, and a rate that is infinite or not a number becomes 0.
  pumping_ms = std::max(saved_pumping_ms, kPumperMinPumpingMs);
  pumping_rate = std::isfinite(rate) ? rate : 0.0f;
  pumping = saved_pumping ? 1 : 0;
  state_limit = limit;
  // A timer past its limit is reduced by one limit: 2500 with a limit of 2000 becomes 500. It is
  // taken off only once, so 4500 becomes 2500.
  state_ms = timer > limit ? timer - limit : timer;
  counter = saved_counter;
  for (int i = 0; i < kPumperProps; ++i) SetProp(i, prop_on[i] != 0);
  // Rebuilds what the block does not hold: the hold on the scene for the car being served, the
  // glow while he smokes, and his absence once he is gone. It needs served_car and the props to be
  // restored already.
  switch (state) {
    case kPumperWalking:
    case kPumperTurnBack:
    case kPumperRefuelling:
    case kPumperTalks:
    case kPumperAtPump:
      // The car's own blob kept its hold counter.
      if (served_car) LockScene(served_car, false);
      break;
    case kPumperSmoking:
    case kPumperPuff:
    case kPumperLightUp:
    case kPumperThrowAway:
      // Effect ids are not saved, so the glow is started anew. If the cigarette prop was not made,
      // StartEffect gets a null parent and does nothing.
      StartEffect(0, kPumperGlowEffect, props[kPumperCigaretteHand], S_vector(0.0f, 0.0f, 0.0f),
                  S_vector(0.0f, 1.0f, 0.0f), 0);
      break;
    case kPumperGone:
      if (frame) frame->SetOn(false);
      RemoveVolumes();
      break;
    default: break;
  }
  // A service saved without its car, or in a talk whose car is gone, goes on
  // without one; the scene is only held while the car is there.
  if (Y3D_frame* p = pump.Get(); p && !p->IsOn())
    if (Y3D_frame* h = hose.Get()) h->SetOn(false);
  UpdateLate(0);
  dbgPrintf("C_pumper::LoadFromBuffer(%s): state %d%s", frame ? frame->GetName() : "", state,
            served_car ? ", serving a car" : "");
  return true;
}

// ---- PUMPER_CANWORK ----

int32_t PumperCanWork(int32_t number) {
  // Returns 1 if the attendant with this number can work, 0 if he is gone and -1 if there is none.
  // The first match in the actor list decides.
  for (C_actor* a : g_actor_list) {
    const C_pumper* p = AsPumper(a);
    if (p && p->number == static_cast<uint32_t>(number)) return p->IsGone() ? 0 : 1;
  }
  return -1;
}
