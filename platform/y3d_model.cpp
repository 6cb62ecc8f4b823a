/*
 * Plays keyed animation sets on a model's parts and keeps the part list they act on. Tick is the
 * main path: AdvanceStage moves the stages on and collects crossed notes, ApplyPose blends the
 * tracks into the parts' rotation and position, and the notes go out last. Parts and rest poses
 * lie in two parallel lists that must change together, and a change to them raises a generation
 * number that makes the stages' cached track indices stale. Stages, part list and joint bindings
 * hold counted references, so replacing or clearing an entry must release it.
 */
#include "platform/y3d_model.h"

#include <algorithm>
#include <cmath>

#include "platform/y3d_driver.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_visual.h"

namespace {

// Folds ASCII letters only, so "Gun" equals "GUN"; other bytes must match exactly.
bool SameNameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

S_vector Lerp(const S_vector& a, const S_vector& b, float t) { return a + (b - a) * t; }

// Keys are sorted by time: the last key at or before t.
template <class K>
size_t KeyBefore(const std::vector<K>& keys, uint32_t t) {
  // Bisects with keys[lo] as the answer so far: for times 0, 100, 200 and t = 150, lo moves to 1,
  // hi to 2, and 1 is returned. An empty list or a t before the first key also gives 0, so callers
  // test for both.
  size_t lo = 0, hi = keys.size();
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (keys[mid].time <= t)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// Bounds the note search when one tick spans very many loops of a short set. The stage time still
// wraps correctly past it; only notes of later loops are left out.
constexpr int kMaxWrapsPerTick = 64;

}  // namespace

// ---- animation set ----

Y3DRESULT Y3D_anim_set::Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                             void* context) {
  return Y3DLoadAnimSetFile(this, file_name, open_flags, callback, context);
}

void Y3D_anim_set::Clear() {
  file_name_.clear();
  length_ = 0;
  tracks_.clear();
}

int32_t Y3D_anim_set::AddTrack(const char* name) {
  S_track t;
  t.name = name ? name : "";
  tracks_.push_back(std::move(t));
  return static_cast<int32_t>(tracks_.size() - 1);
}

int32_t Y3D_anim_set::FindTrack(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < tracks_.size(); ++i)
    if (SameNameFolded(tracks_[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

uint32_t Y3D_anim_set::GetKeyCount(int32_t track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return 0;
  const S_track& t = tracks_[static_cast<size_t>(track)];
  if (!t.notes.empty()) return static_cast<uint32_t>(t.notes.size());
  if (!t.rot.empty()) return static_cast<uint32_t>(t.rot.size());
  return static_cast<uint32_t>(t.pos.size());
}

bool Y3D_anim_set::GetKey(int32_t track, uint32_t index, uint32_t* time, uint32_t* value) const {
  // Covers a bad track as well, since that counts 0 keys.
  if (index >= GetKeyCount(track)) return false;
  const S_track& t = tracks_[static_cast<size_t>(track)];
  uint32_t tm, v = 0;
  // Must choose the list in the same order as GetKeyCount, because index was checked against that
  // list's size.
  if (!t.notes.empty()) {
    tm = t.notes[index].time;
    v = t.notes[index].value;
  } else if (!t.rot.empty()) {
    tm = t.rot[index].time;
  } else {
    tm = t.pos[index].time;
  }
  if (time) *time = tm;
  if (value) *value = v;
  return true;
}

bool Y3D_anim_set::HasRotation(int32_t track) const {
  return track >= 0 && static_cast<size_t>(track) < tracks_.size() &&
         !tracks_[static_cast<size_t>(track)].rot.empty();
}

bool Y3D_anim_set::HasPosition(int32_t track) const {
  return track >= 0 && static_cast<size_t>(track) < tracks_.size() &&
         !tracks_[static_cast<size_t>(track)].pos.empty();
}

bool Y3D_anim_set::GetTrackPosition(int32_t track, int32_t time, S_quat* rot, S_vector* pos) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return false;
  const S_track& t = tracks_[static_cast<size_t>(track)];
  const uint32_t tm = time < 0 ? 0u : static_cast<uint32_t>(time);
  if (rot) {
    if (t.rot.empty()) {
      *rot = S_quat::MakeIdentity();
    } else {
      size_t i = KeyBefore(t.rot, tm);
      const auto& a = t.rot[i];
      // Before the first key KeyBefore still returns 0, and tm - a.time would wrap round as
      // unsigned; this test holds the first key instead. At the last key there is no next one, so
      // that key is held.
      if (i + 1 < t.rot.size() && tm > a.time) {
        const auto& b = t.rot[i + 1];
        // Keys at 100 and 300 with tm = 150 give 50 / 200 = 0.25. In sorted keys b lies after tm;
        // the fallback only keeps a misordered pair from dividing by zero.
        float f = b.time > a.time ? float(tm - a.time) / float(b.time - a.time) : 1.0f;
        *rot = S_quat::Slerp(a.rot, b.rot, std::min(f, 1.0f));
      } else {
        *rot = a.rot;
      }
    }
  }
  if (pos) {
    if (t.pos.empty()) {
      *pos = S_vector(0, 0, 0);
    } else {
      size_t i = KeyBefore(t.pos, tm);
      const auto& a = t.pos[i];
      if (i + 1 < t.pos.size() && tm > a.time) {
        const auto& b = t.pos[i + 1];
        float f = b.time > a.time ? float(tm - a.time) / float(b.time - a.time) : 1.0f;
        *pos = Lerp(a.pos, b.pos, std::min(f, 1.0f));
      } else {
        *pos = a.pos;
      }
    }
  }
  return true;
}

// ---- model ----

Y3D_model::~Y3D_model() { Op21(); }

void Y3D_model::ClearStages() {
  for (S_stage& st : stages_) {
    if (st.set) st.set->Release();
    // Also sets gen to 0, which differs from the starting parts_gen_ of 1, so a set put here later
    // gets a new track table.
    st = S_stage();
  }
}

Y3DRESULT Y3D_model::Op21(Y3D_frame*) {
  ClearStages();
  for (S_joint_anim& ja : joint_anims_) ja.anim->Release();
  joint_anims_.clear();
  // The list is swapped out before the references go, so whatever a Release sets off finds a model
  // without parts and not a half-released list.
  std::vector<Y3D_frame*> parts;
  parts.swap(parts_);
  rest_.clear();
  for (Y3D_frame* p : parts) p->Release();
  file_name_.clear();
  ++parts_gen_;
  return Y3D_OK;
}

Y3DRESULT Y3D_model::AddPart(Y3D_frame* frame) {
  if (!frame) return Y3DERR_INVALIDPARAM;
  // A part that holds the model would keep both alive for ever.
  for (const Y3D_frame* f = this; f; f = f->GetParent())
    if (f == frame) return Y3DERR_CYCLICLINK;
  // Adding a part twice takes no second reference and keeps the rest pose from the first time.
  if (std::find(parts_.begin(), parts_.end(), frame) != parts_.end()) return Y3D_OK;
  frame->AddRef();
  parts_.push_back(frame);
  // The frame's present pose becomes the rest pose that ApplyPose blends from, so a part should
  // stand at rest when it is added.
  rest_.push_back(S_rest{frame->rot, frame->pos});
  ++parts_gen_;
  return Y3D_OK;
}

Y3DRESULT Y3D_model::RemovePart(Y3D_frame* frame) {
  auto it = std::find(parts_.begin(), parts_.end(), frame);
  if (it == parts_.end()) return Y3DERR_OBJECTNOTFOUND;
  // The index is taken before the erase, which invalidates the iterator, and removes the matching
  // rest pose.
  size_t i = static_cast<size_t>(it - parts_.begin());
  parts_.erase(it);
  rest_.erase(rest_.begin() + static_cast<std::ptrdiff_t>(i));
  frame->Release();
  ++parts_gen_;
  return Y3D_OK;
}

// In a model "tank", "tank.gun" gives "gun" by the prefix. Without that prefix the text after the
// first dot counts, so "car.gun" also gives "gun", and a name with no dot is taken whole. The
// result points into the part's own name and lasts only until that changes.
const char* Y3D_model::PartName(const Y3D_frame* part) const {
  const std::string& n = part->name_;
  if (n.size() > name_.size() && n.compare(0, name_.size(), name_) == 0 && n[name_.size()] == '.')
    return n.c_str() + name_.size() + 1;
  size_t dot = n.find('.');
  return dot == std::string::npos ? n.c_str() : n.c_str() + dot + 1;
}

Y3D_frame* Y3D_model::FindPart(const char* part_name) const {
  if (!part_name) return nullptr;
  for (Y3D_frame* p : parts_)
    if (SameNameFolded(PartName(p), part_name)) return p;
  return nullptr;
}

void Y3D_model::SetName(const char* name) {
  // Both names are copied first, as the argument may point into a string that is rewritten below.
  // A renamed part keeps the text after its prefix, so its cached track index still fits.
  const std::string old = name_;
  const std::string fresh = name ? name : "";
  for (Y3D_frame* p : parts_) {
    const std::string& n = p->name_;
    if (n.size() > old.size() && n.compare(0, old.size(), old) == 0 && n[old.size()] == '.')
      p->name_ = fresh + n.substr(old.size());
  }
  name_ = fresh;
}

Y3DRESULT Y3D_model::Open(const char* file_name, uint32_t open_flags, Y3D_LOAD_CALLBACK callback,
                          void* context) {
  return Y3DLoadModelFile(this, file_name, open_flags, callback, context);
}

namespace {

// Copies the frames below src under dst, part names following dst's name.
// Nested models copy their own frames through Duplicate.
void CloneChildren(const Y3D_frame* src, Y3D_frame* dst, const std::string& src_prefix,
                   const std::string& dst_prefix,
                   std::vector<std::pair<const Y3D_frame*, Y3D_frame*>>& map) {
  for (Y3D_frame* c : src->Children()) {
    Y3D_frame* copy = nullptr;
    if (c->GetType() == Y3DFRAME_VISUAL)
      copy = Y3DNewVisual(static_cast<const Y3D_visual*>(c)->GetVisualType());
    else
      copy = Y3DNewFrame(c->GetType());
    // A frame that cannot be made or duplicated is skipped together with everything below it.
    if (!copy) continue;
    if (Y3D_FAILED(copy->Duplicate(c))) {
      copy->Release();
      continue;
    }
    std::string n = c->GetName();
    // Both prefixes end in a dot, so from "tank." to "tank2." the frame "tank.gun" becomes
    // "tank2.gun" while "tanker.gun" stays as it is.
    if (n.compare(0, src_prefix.size(), src_prefix) == 0)
      n = dst_prefix + n.substr(src_prefix.size());
    copy->SetName(n.c_str());
    copy->LinkTo(dst);
    copy->Release();  // the link holds it now
    // The map holds bare pointers, kept alive by the links alone, and lists copied frames that are
    // not parts too.
    map.emplace_back(c, copy);
    if (c->GetType() != Y3DFRAME_MODEL) CloneChildren(c, copy, src_prefix, dst_prefix, map);
  }
}

}  // namespace

Y3DRESULT Y3D_model::CopyFrom(const Y3D_model* source) {
  if (!source) return Y3DERR_INVALIDPARAM;
  if (source == this) return Y3D_OK;
  // Drop the parts that hang below this model, then forget them.
  std::vector<Y3D_frame*> old_parts = parts_;
  // Op21 drops the list's references, so these extra ones keep the old parts alive until they are
  // unlinked.
  for (Y3D_frame* p : old_parts) p->AddRef();
  Op21();
  for (Y3D_frame* p : old_parts) {
    // Only direct children are unlinked; deeper parts stay with their parents, and parts linked
    // elsewhere stay where they are.
    if (p->GetParent() == this) p->LinkTo(nullptr);
    p->Release();
  }
  std::vector<std::pair<const Y3D_frame*, Y3D_frame*>> map;
  CloneChildren(source, this, source->name_ + ".", name_ + ".", map);
  // Walks the source's list and not the map, so the copies keep the source's part order. A source
  // part with no copy in the map is left out.
  for (const Y3D_frame* sp : source->parts_)
    for (auto& m : map)
      if (m.first == sp) {
        AddPart(m.second);
        // AddPart has just stored the copy's present pose, which may be in mid-animation; the
        // source's true rest pose replaces it.
        rest_.back() = source->rest_[static_cast<size_t>(
            std::find(source->parts_.begin(), source->parts_.end(), sp) - source->parts_.begin())];
        break;
      }
  file_name_ = source->file_name_;
  for (int32_t s = 0; s < kStages; ++s) {
    const S_stage& from = source->stages_[s];
    if (!from.set) continue;
    from.set->AddRef();
    stages_[s] = from;
    stages_[s].gen = 0;  // the track table belongs to the source's parts
  }
  time_factor = source->time_factor;
  MarkBoundsStale();
  return Y3D_OK;
}

Y3DRESULT Y3D_model::CopyContents(const Y3D_frame* source) {
  if (source->GetType() != Y3DFRAME_MODEL) return Y3DERR_INVALIDPARAM;
  return CopyFrom(static_cast<const Y3D_model*>(source));
}

Y3DRESULT Y3D_model::SetAnimation(Y3D_anim_set* set, int32_t stage, float weight, uint32_t mode) {
  if (!set || stage < 0 || stage >= kStages) return Y3DERR_INVALIDPARAM;
  // Taken before the old set is released, so putting the same set on again cannot destroy it in
  // between.
  set->AddRef();
  S_stage& st = stages_[stage];
  if (st.set) st.set->Release();
  st = S_stage();
  st.set = set;
  st.weight = weight;
  // Any play-mode word other than 1 loops.
  st.mode = (mode == 1 || mode == 2) ? mode : (set->play_mode == 1 ? 1u : 2u);
  st.running = true;
  st.fresh = true;
  return Y3D_OK;
}

void Y3D_model::StopAnimation(int32_t stage) {
  if (stage < 0 || stage >= kStages) return;
  S_stage& st = stages_[stage];
  if (st.set) st.set->Release();
  st = S_stage();
}

void Y3D_model::SetAnimWeight(int32_t stage, float weight) {
  if (stage >= 0 && stage < kStages) stages_[stage].weight = weight;
}

float Y3D_model::GetAnimWeight(int32_t stage) const {
  return (stage >= 0 && stage < kStages) ? stages_[stage].weight : 0.0f;
}

void Y3D_model::SetAnimTime(int32_t stage, int32_t ms) {
  if (stage < 0 || stage >= kStages || !stages_[stage].set) return;
  S_stage& st = stages_[stage];
  // The length is unsigned and the stage time signed, so the length is capped to fit.
  const int32_t len = static_cast<int32_t>(std::min<uint32_t>(st.set->GetLength(), INT32_MAX));
  st.time = std::clamp(ms, 0, len);
  // With fresh off, a note exactly at the new time does not fire on the next tick, only later
  // ones.
  st.fresh = false;
  // Moving an ended play-once stage back before its end starts it again.
  st.running = st.mode == 2 || st.time < len;
}

int32_t Y3D_model::GetAnimTime(int32_t stage) const {
  return (stage >= 0 && stage < kStages && stages_[stage].set) ? stages_[stage].time : 0;
}

Y3D_anim_set* Y3D_model::GetAnimation(int32_t stage) const {
  return (stage >= 0 && stage < kStages) ? stages_[stage].set : nullptr;
}

bool Y3D_model::IsAnimationRunning(int32_t stage) const {
  return stage >= 0 && stage < kStages && stages_[stage].set && stages_[stage].running;
}

uint32_t Y3D_model::HasAnimation(int32_t stage) const {
  return (stage >= 0 && stage < kStages && stages_[stage].set) ? 1u : 0u;
}

Y3DRESULT Y3D_model::SetJointAnim(const char* joint_name, Y3D_animation* animation) {
  if (!joint_name) return Y3DERR_INVALIDPARAM;
  // An old binding of that name goes first, so a name has at most one; with no animation given,
  // the part need not exist.
  for (size_t i = 0; i < joint_anims_.size(); ++i)
    if (SameNameFolded(joint_anims_[i].name, joint_name)) {
      joint_anims_[i].anim->Release();
      joint_anims_.erase(joint_anims_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  if (!animation) return Y3D_OK;
  if (!FindPart(joint_name)) return Y3DERR_OBJECTNOTFOUND;
  animation->AddRef();
  joint_anims_.push_back(S_joint_anim{joint_name, animation});
  return Y3D_OK;
}

void Y3D_model::AdvanceStage(S_stage& st, int32_t adv, std::vector<S_note>& notes) {
  if (!st.set || !st.running) return;
  // A fresh stage passes even with a step of 0, so that its note at time 0 fires.
  if (adv <= 0 && !st.fresh) return;
  const bool fresh = st.fresh;
  st.fresh = false;
  // Worked in 64 bits, because the time plus a large step can exceed 32 bits.
  const int64_t len = st.set->GetLength();
  const int64_t old = st.time;
  const int64_t end = old + std::max(adv, 0);
  const int32_t nt = st.set->FindTrack("notify");
  const std::vector<Y3D_anim_set::S_note_key>* keys =
      nt >= 0 ? &st.set->Tracks()[static_cast<size_t>(nt)].notes : nullptr;
  // The span is open at old and closed at end, so a note on the border between two ticks fires
  // once.
  auto crossed = [&](int64_t t) { return (t > old || (fresh && t == old)) && t <= end; };

  // A length of 0 is handled here for looping stages too, since the code below divides by it.
  if (st.mode == 1 || len == 0) {
    // With length 1000, time 900 and a step of 200, stop is 1000: notes after 900 up to 1000 fire,
    // and the stage ends there, holding its last pose.
    const int64_t stop = std::min(end, len);
    if (keys)
      for (const auto& k : *keys)
        if ((int64_t(k.time) > old || (fresh && int64_t(k.time) == old)) && int64_t(k.time) <= stop)
          notes.push_back(S_note{k.value});
    st.time = static_cast<int32_t>(stop);
    if (st.mode == 1 && stop >= len) st.running = false;
    return;
  }
  // Looping: a key fires each time its time, shifted by whole lengths, is crossed.
  if (keys) {
    // With length 1000, time 900 and a step of 250, end is 1150 and cycles is 1: a note at 950
    // fires in pass 0, one at 100 counts as 1100 and fires in pass 1, one at 200 does not, and the
    // time becomes 150.
    int64_t cycles = std::min<int64_t>(end / len, kMaxWrapsPerTick);
    for (int64_t c = 0; c <= cycles; ++c)
      for (const auto& k : *keys)
        if (crossed(int64_t(k.time) + c * len)) notes.push_back(S_note{k.value});
  }
  st.time = static_cast<int32_t>(end % len);
}

const std::vector<int32_t>& Y3D_model::TracksOf(S_stage& st) {
  // Looking tracks up by name for each part is slow, so it is done only when the part list has
  // changed or the stage was set anew (gen 0). The stage must hold a set.
  if (st.gen != parts_gen_) {
    st.tracks.resize(parts_.size());
    for (size_t i = 0; i < parts_.size(); ++i)
      st.tracks[i] = st.set->FindTrack(PartName(parts_[i]));
    st.gen = parts_gen_;
  }
  return st.tracks;
}

void Y3D_model::ApplyPose() {
  // Brings the tables up to date first, as the loop below indexes st.tracks by part directly.
  for (int s = 0; s < kStages; ++s)
    if (stages_[s].set) TracksOf(stages_[s]);
  for (size_t i = 0; i < parts_.size(); ++i) {
    Y3D_frame* part = parts_[i];
    const char* pname = PartName(part);
    const S_rest& rest = rest_[i];
    // Starts from the rest pose and not from the last tick's result, so blends do not build up
    // from tick to tick.
    S_quat q = rest.rot;
    S_vector p = rest.pos;
    bool touched = false, moved = false;

    // Stages 0 and 1 share the pose by their weights.
    S_quat qs[2];
    S_vector ps[2];
    float w[2] = {0, 0};
    bool has_pos[2] = {false, false};
    for (int s = 0; s < 2; ++s) {
      const S_stage& st = stages_[s];
      if (!st.set || !(st.weight > 0)) continue;
      int32_t tr = st.tracks[i];
      if (tr < 0) continue;
      st.set->GetTrackPosition(tr, st.time, &qs[s], &ps[s]);
      has_pos[s] = st.set->HasPosition(tr);
      // GetTrackPosition gives zero and identity for missing keys; the rest values replace them so
      // that the blend is not pulled towards the origin.
      if (!has_pos[s]) ps[s] = rest.pos;
      if (!st.set->HasRotation(tr)) qs[s] = rest.rot;
      w[s] = st.weight;
    }
    if (w[0] > 0 || w[1] > 0) {
      S_quat qb;
      S_vector pb;
      if (w[0] > 0 && w[1] > 0) {
        // Weights 0.3 and 0.1 give f = 0.25, a quarter of the way to stage 1, and total = 0.4, so
        // the part goes 40% of the way from rest to that blend. Once the sum reaches 1, only the
        // ratio matters.
        float f = w[1] / (w[0] + w[1]);
        qb = S_quat::Slerp(qs[0], qs[1], f);
        pb = Lerp(ps[0], ps[1], f);
      } else {
        int s = w[0] > 0 ? 0 : 1;
        qb = qs[s];
        pb = ps[s];
      }
      float total = std::min(w[0] + w[1], 1.0f);
      q = S_quat::Slerp(rest.rot, qb, total);
      p = Lerp(rest.pos, pb, total);
      touched = true;
      moved = has_pos[0] || has_pos[1];
    }
    // Stages 2 to 7 lay their pose over, each by its weight.
    for (int s = 2; s < kStages; ++s) {
      const S_stage& st = stages_[s];
      if (!st.set || !(st.weight > 0)) continue;
      int32_t tr = st.tracks[i];
      if (tr < 0) continue;
      S_quat qo;
      S_vector po;
      st.set->GetTrackPosition(tr, st.time, &qo, &po);
      float ws = std::min(st.weight, 1.0f);
      // Unlike in stages 0 and 1, a missing rotation or position leaves what the earlier stages
      // gave.
      if (st.set->HasRotation(tr)) q = S_quat::Slerp(q, qo, ws);
      if (st.set->HasPosition(tr)) {
        p = Lerp(p, po, ws);
        moved = true;
      }
      touched = true;
    }
    for (const S_joint_anim& ja : joint_anims_)
      if (SameNameFolded(ja.name, pname)) {
        // Quaternion products depend on their order: the joint's rotation stands on the left of
        // the staged one, or of the rest rotation when no stage drives the part.
        q = ja.anim->rot * q;
        touched = true;
      }
    // An undriven part is not written, so it keeps its last pose after its stages stop, or
    // whatever other code gave it.
    if (!touched) continue;
    q.Normalize();
    part->rot = q;
    part->flags = (part->flags & ~Y3DFF_ROT_WRITTEN_CLEAR) | Y3DFF_ROT_WRITTEN_SET;
    // Position is written only if a track had position keys and the part is not locked; rotation
    // is written either way.
    if (moved && !(part->flags & Y3DFF_LOCKED)) {
      part->pos = p;
      part->flags = (part->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
    }
  }
}

void Y3D_model::GatherTickLines(S_frame_prefetch& list) const {
  list.AddBytes(stages_, sizeof(stages_));
  // sizeof does not evaluate parts_[0], so an empty list is fine and adds 0 bytes.
  list.AddBytes(parts_.data(), parts_.size() * sizeof(parts_[0]));
  list.AddBytes(rest_.data(), rest_.size() * sizeof(rest_[0]));
  for (const S_stage& st : stages_) {
    if (!st.set) continue;
    list.AddBytes(st.set, 64);
    list.AddBytes(st.tracks.data(), st.tracks.size() * sizeof(st.tracks[0]));
  }
}

void Y3D_model::Tick(int32_t dt_ms) {
  int32_t adv = dt_ms;
  if (time_factor != 1.0f) {
    float f = static_cast<float>(dt_ms) * time_factor;
    // 16 ms at factor 0.5 gives 8. A negative, NaN or huge product gives 0, as converting a float
    // beyond the int32 range is undefined.
    adv = (f > 0.0f && f < 2.0e9f) ? static_cast<int32_t>(f) : 0;
  }
  // Notes are fired only after all stages have moved and the pose is written, so a callback sees
  // the new pose and can change stages without upsetting these loops.
  std::vector<S_note> notes;
  for (S_stage& st : stages_) AdvanceStage(st, adv, notes);
  ApplyPose();
  if (notes.empty()) return;
  // Callbacks may change or release the model: keep it and the notify part alive.
  Y3D_frame* notify = FindPart("notify");
  if (!notify || !notify->GetCallback() || !(notify->GetCallbackMask() & Y3DMSG_NOTE)) return;
  AddRef();
  notify->AddRef();
  for (const S_note& n : notes) {
    // Read again for each note, since the callback before may have removed itself or cleared its
    // mask.
    Y3D_FRAME_CALLBACK cb = notify->GetCallback();
    if (!cb || !(notify->GetCallbackMask() & Y3DMSG_NOTE)) break;
    cb(notify, Y3DMSG_NOTE, n.value);
  }
  notify->Release();
  // May destroy the model, so nothing may touch its members after this.
  Release();
}
