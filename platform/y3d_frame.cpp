/*
 * Keeps the tree of frames: their placement, bounding volumes, names, links and lifetime. Setters
 * write one part of the placement and change flags; SyncFrameMatrix later brings local matrix,
 * quaternion, scale and position into agreement, and the world matrix is rebuilt from the parent's
 * when it is needed. World matrices therefore flow down the tree, while bounds are gathered
 * upwards from the children. A parent holds one reference to each child, taken and dropped by
 * LinkTo. Counts of sectors in each subtree and a global serial show when the sector layout may
 * have changed.
 */
#include "platform/y3d_frame.h"

#include <algorithm>
#include <iterator>

#include "platform/prefetch.h"
#include "platform/y3d_sector.h"

namespace {

// With all four bits set, the local matrix, quaternion, scale and position describe the same
// placement.
constexpr uint32_t kLocalValid = Y3DFF_SCALE_OK | Y3DFF_QUAT_OK | Y3DFF_ROT_OK | Y3DFF_POS_OK;
constexpr uint32_t kAllValid = kLocalValid | Y3DFF_WORLD_OK;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An all-zero box stands for no box, so OwnBounds lets it add nothing to the volume.
bool BoxEmpty(const S_y3d_box& b) {
  return b.min.x == 0 && b.min.y == 0 && b.min.z == 0 && b.max.x == 0 && b.max.y == 0 &&
         b.max.z == 0;
}

// The first point sets both corners, so acc needs no starting value and the origin is not drawn in
// by accident.
void Grow(S_y3d_box& acc, bool& valid, const S_vector& p) {
  if (!valid) {
    acc.min = acc.max = p;
    valid = true;
    return;
  }
  acc.min.x = std::min(acc.min.x, p.x);
  acc.min.y = std::min(acc.min.y, p.y);
  acc.min.z = std::min(acc.min.z, p.z);
  acc.max.x = std::max(acc.max.x, p.x);
  acc.max.y = std::max(acc.max.y, p.y);
  acc.max.z = std::max(acc.max.z, p.z);
}

}  // namespace

// An unknown kind gives 0, which matches no mask, not even one with all bits set.
uint32_t Y3DKindMask(uint32_t kind) {
  switch (kind) {
    case Y3DFRAME_NULL: return Y3DMASK_NULL;
    case Y3DFRAME_VISUAL: return Y3DMASK_VISUAL;
    case Y3DFRAME_LIGHT: return Y3DMASK_LIGHT;
    case Y3DFRAME_CAMERA: return Y3DMASK_CAMERA;
    case Y3DFRAME_SOUND: return Y3DMASK_SOUND;
    case Y3DFRAME_SECTOR: return Y3DMASK_SECTOR;
    case Y3DFRAME_DUMMY: return Y3DMASK_DUMMY;
    case Y3DFRAME_JOINT: return Y3DMASK_JOINT;
    case Y3DFRAME_MODEL: return Y3DMASK_MODEL;
    case Y3DFRAME_GEOMETRY: return Y3DMASK_GEOMETRY;
    case Y3DFRAME_SCENE: return Y3DMASK_SCENE;
    case Y3DFRAME_VOLUME: return Y3DMASK_VOLUME;
    case Y3DFRAME_SHADOW: return Y3DMASK_SHADOW;
    case Y3DFRAME_PARTICLE: return Y3DMASK_PARTICLE;
    default: return 0;
  }
}

// Compares without regard to ASCII case. '?' takes exactly one character, and '*' accepts the rest
// at once, so whatever follows it in the pattern is not looked at: "ab*cd" matches "abxyz". An
// empty text matches only an empty pattern, not "*".
bool Y3DNameMatch(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.empty()) return text.empty() && pattern.empty();
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    char p = pattern[i];
    if (p == '*') return true;
    if (i >= text.size()) return false;
    if (p == '?') continue;
    if (Upper(p) != Upper(text[i])) return false;
  }
  return i == text.size();
}

// ---- construction ----

namespace {
// Goes up when a sector may have appeared, gone, moved or changed its box. A result worked out at
// one serial can be kept as long as the number stays the same.
uint64_t g_sector_layout_serial = 1;
}  // namespace

uint64_t Y3D_frame::SectorLayoutSerial() { return g_sector_layout_serial; }
void Y3D_frame::SectorLayoutChanged() { ++g_sector_layout_serial; }

Y3D_frame::Y3D_frame(uint32_t kind) : kind_(kind) {
  // A new frame starts with its matrices marked current, so nothing is recomputed until something
  // is written or linked.
  flags = Y3DFF_ON | kAllValid;
  // The count includes the frame itself, which is why a sector starts at 1.
  if (kind == Y3DFRAME_SECTOR) sectors_below_ = 1;
}

Y3D_frame::~Y3D_frame() {
  // The handles share this cell, so clearing it tells all of them at once that the frame is gone.
  if (life_) *life_ = nullptr;
  if (bound_) {
    Y3D_frame* b = bound_;
    bound_ = nullptr;
    b->Release();
  }
  if (sectors_below_) SectorLayoutChanged();
  if (parent_) {
    // Only reachable after an over-release: keep the parent's list sane.
    for (Y3D_frame* p = parent_; p; p = p->parent_) p->sectors_below_ -= sectors_below_;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
  }
  // The list is emptied first and each child loses its parent pointer before its release, so a
  // child destroyed here does not reach back into this frame. A child held elsewhere lives on as a
  // root, with its world matrix marked stale.
  std::vector<Y3D_frame*> kids;
  kids.swap(children_);
  for (Y3D_frame* c : kids) {
    c->parent_ = nullptr;
    c->flags &= ~Y3DFF_WORLD_OK;
    c->Release();
  }
}

Y3D_frame_handle::Y3D_frame_handle(Y3D_frame* frame) {
  if (!frame) return;
  // The shared cell is made for the first handle only; later handles to the same frame join it.
  if (!frame->life_) frame->life_ = std::make_shared<Y3D_frame*>(frame);
  life_ = frame->life_;
}

void Y3D_frame::SetName(const char* name) { name_ = name ? name : ""; }

Y3D_frame* Y3D_frame::GetChild(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= children_.size()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// The search starts with the frame itself, so a sector is its own sector.
Y3D_sector* Y3D_frame::GetSector() const {
  for (const Y3D_frame* f = this; f; f = f->parent_)
    if (f->kind_ == Y3DFRAME_SECTOR) return static_cast<Y3D_sector*>(const_cast<Y3D_frame*>(f));
  return nullptr;
}

void Y3D_frame::SetOn(bool on) {
  if (on)
    flags |= Y3DFF_ON;
  else
    flags &= ~Y3DFF_ON;
}

// Tries the whole name, then the part after the first dot: "room.lamp" answers to "lamp", but
// "a.b.c" answers to "b.c" and not to "c".
bool Y3D_frame::NameMatches(const char* pattern) const {
  if (!pattern) return false;
  std::string_view p(pattern);
  if (Y3DNameMatch(name_, p)) return true;
  size_t dot = name_.find('.');
  return dot != std::string::npos && Y3DNameMatch(std::string_view(name_).substr(dot + 1), p);
}

// ---- placement ----

S_vector Y3D_frame::GetDir() {
  SyncFrameMatrix(this);
  S_vector z = local_matrix.GetRow(2);
  // The matrix rows carry the scale, so the forward row must be brought back to unit length.
  z.Normalize();
  return z;
}

void Y3D_frame::SetScale(const S_vector& s) {
  scale = s;
  // Only the value and the flags change here; SyncFrameMatrix applies the scale to the matrix rows
  // when the matrix is next needed.
  flags = (flags & ~Y3DFF_SCALE_WRITTEN_CLEAR) | Y3DFF_SCALE_WRITTEN_SET;
}

void Y3D_frame::SetDir(const S_vector& dir, float roll) {
  rot.SetDir(dir, roll);
  flags = (flags & ~Y3DFF_ROT_WRITTEN_CLEAR) | Y3DFF_ROT_WRITTEN_SET;
}

S_vector Y3D_frame::GetWorldPos() { return GetWorldMatrix().GetRow(3); }

S_vector Y3D_frame::GetWorldDir() {
  S_vector z = GetWorldMatrix().GetRow(2);
  z.Normalize();
  return z;
}

// Needs the parent's world matrix to be current, because it is multiplied in as it stands; callers
// therefore work from the top down. Pass false for mark_children only when the children are
// recomputed straight afterwards, or they would keep an old world marked as valid.
void Y3D_frame::RecomputeWorld(bool mark_children) {
  if ((flags & kLocalValid) != kLocalValid) SyncFrameMatrix(this);
  if (kind_ == Y3DFRAME_SECTOR) {
    const S_matrix before = world_matrix;
    world_matrix = parent_ ? local_matrix * parent_->world_matrix : local_matrix;
    // Comparing with the old matrix keeps the serial still when a sector is recomputed to the same
    // place.
    if (!(before == world_matrix)) SectorLayoutChanged();
  } else if (parent_) {
    world_matrix = local_matrix * parent_->world_matrix;
  } else {
    world_matrix = local_matrix;
  }
  flags |= Y3DFF_WORLD_OK;
  // Every child's world depends on this one.
  if (mark_children)
    for (Y3D_frame* c : children_) c->flags &= ~Y3DFF_WORLD_OK;
}

bool Y3D_frame::BringWorldUpToDate(bool mark_children) {
  // A world matrix is current only when its own bit and every ancestor's are set.
  Y3D_frame* top = nullptr;
  // top is overwritten on the way up, so it ends as the highest stale frame. In a chain A, B, C
  // with B and C stale it is B, and A is left alone.
  for (Y3D_frame* f = this; f; f = f->parent_)
    if (!(f->flags & Y3DFF_WORLD_OK)) top = f;
  if (!top) return false;
  if (top == this)
    RecomputeWorld(mark_children);
  else
    RecomputeChain(top, mark_children);
  return true;
}

void Y3D_frame::RecomputeChain(Y3D_frame* top, bool mark_children) {
  // From the highest stale frame down to this one; a chain of the usual depth
  // is kept without allocating.
  Y3D_frame* near[32];
  size_t n = 0;
  std::vector<Y3D_frame*> deep;
  for (Y3D_frame* f = this;; f = f->parent_) {
    if (n < std::size(near))
      near[n++] = f;
    else
      deep.push_back(f);
    if (f == top) break;
  }
  // deep holds the frames farthest up, so it runs first, from its back. For a chain of 40, near
  // keeps the 32 lowest and deep the upper 8. Frames above this one mark their children stale,
  // because siblings off the chain are not recomputed here and would otherwise look current.
  for (size_t i = deep.size(); i-- > 0;) deep[i]->RecomputeWorld(true);
  while (n-- > 1) near[n]->RecomputeWorld(true);
  RecomputeWorld(mark_children);
}

// Only this frame and its ancestors are recomputed, so the children must be marked stale.
void Y3D_frame::UpdateWMatrixProc() { BringWorldUpToDate(true); }

void Y3D_frame::UpdateSubtree(bool parent_changed) {
  // A child recomputed here has all its children recomputed after it, so it
  // need not mark them stale first.
  for (Y3D_frame* c : children_) {
    // A frame whose own bit is set must still be recomputed when its parent was, as its world was
    // built from the parent's old one.
    const bool changed = parent_changed || !(c->flags & Y3DFF_WORLD_OK);
    if (changed) c->RecomputeWorld(false);
    if (!c->children_.empty()) c->UpdateSubtree(changed);
  }
}

namespace {
bool AnyBoundsStale(const Y3D_frame* f) {
  if (f->flags & Y3DFF_BOUNDS_STALE) return true;
  for (const Y3D_frame* c : f->Children())
    if (AnyBoundsStale(c)) return true;
  return false;
}
}  // namespace

void Y3D_frame::Update() {
  // When this frame is recomputed, so is every frame below it.
  const bool changed = BringWorldUpToDate(false);
  UpdateSubtree(changed);
  // Setters such as SetFramePos change only the frame's own flags. The ancestors' volumes include
  // this subtree, so the news has to be passed up.
  if (parent_ && AnyBoundsStale(this)) parent_->MarkBoundsStale();
}

void Y3D_frame::MarkBoundsStale() {
  for (Y3D_frame* f = this; f; f = f->parent_) f->flags |= Y3DFF_BOUNDS_STALE;
}

bool Y3D_frame::OwnBounds(S_y3d_box& out) const {
  if (BoxEmpty(box)) return false;
  out = box;
  return true;
}

// Works from the leaves up and returns true when this volume was rebuilt, which makes the parent
// rebuild too. The volume is in this frame's own space and covers its own box and those of its
// children.
bool Y3D_frame::RefreshBounds() {
  bool child_changed = false;
  // The |= does not short-circuit, so each child is refreshed even after one has reported a
  // change.
  for (Y3D_frame* c : children_) child_changed |= c->RefreshBounds();
  if (!(flags & Y3DFF_BOUNDS_STALE) && !child_changed) return false;

  S_y3d_box acc;
  bool valid = false;
  S_y3d_box own;
  if (OwnBounds(own)) {
    Grow(acc, valid, own.min);
    Grow(acc, valid, own.max);
  }
  for (Y3D_frame* c : children_) {
    if (!c->hr_valid_) continue;
    // The corners below go through the child's local matrix, which may still wait for a written
    // position or rotation.
    SyncFrameMatrix(c);
    const S_y3d_box& b = c->hr_box;
    // Bits 0, 1 and 2 of k choose the maximum of x, y and z, so k = 5 is max x, min y, max z. All
    // eight corners are needed because after a rotation a different corner may reach farthest.
    for (int k = 0; k < 8; ++k) {
      S_vector p((k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y,
                 (k & 4) ? b.max.z : b.min.z);
      Grow(acc, valid, p * c->local_matrix);
    }
  }
  hr_valid_ = valid;
  if (valid) {
    hr_box = acc;
    // The sphere goes round the box: corners (0, 0, 0) and (2, 4, 4) give centre (1, 2, 2) and,
    // from a diagonal of 6, radius 3.
    hr_sphere.centre = (acc.min + acc.max) * 0.5f;
    hr_sphere.radius = (acc.max - acc.min).Length() * 0.5f;
  } else {
    hr_box = S_y3d_box();
    hr_sphere = S_y3d_sphere();
  }
  flags &= ~Y3DFF_BOUNDS_STALE;
  return true;
}

void Y3D_frame::UpdateHRBoundVol() { RefreshBounds(); }

// ---- hierarchy ----

Y3DRESULT Y3D_frame::LinkTo(Y3D_frame* parent, uint32_t link_flags) {
  // Starting at the new parent itself also catches a link to this frame. The test comes before any
  // change, so a refused link leaves the tree as it was.
  for (Y3D_frame* p = parent; p; p = p->parent_)
    if (p == this) return Y3DERR_CYCLICLINK;
  if (parent == parent_) return Y3D_OK;

  const bool keep_world = (link_flags & 1) != 0;
  S_matrix world;
  // Must be read while the old parent is still linked, since the world matrix depends on it.
  if (keep_world) world = GetWorldMatrix();

  Y3D_frame* old = parent_;
  if (sectors_below_) SectorLayoutChanged();
  if (old) {
    // Each ancestor counts the sectors of its whole subtree. Moving a frame with 2 takes 2 from
    // the old parent's line and later adds 2 to the new one, so an ancestor common to both ends
    // unchanged.
    for (Y3D_frame* p = old; p; p = p->parent_) p->sectors_below_ -= sectors_below_;
    auto& sib = old->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    old->MarkBoundsStale();
    parent_ = nullptr;
  }
  if (parent) {
    AddRef();  // the new link's reference
    parent->children_.push_back(this);
    parent_ = parent;
    for (Y3D_frame* p = parent; p; p = p->parent_) p->sectors_below_ += sectors_below_;
    parent->MarkBoundsStale();
  }

  if (keep_world) {
    S_matrix local = world;
    // World is local times the parent's world, so the local matrix that keeps the frame in place
    // is world times the parent's inverse.
    if (parent_) local = world * parent_->GetWorldMatrix().Inverse();
    local_matrix = local;
    pos = local.GetRow(3);
    scale = local.GetScale();
    rot = S_quat::Make(local);
    rot.Normalize();
    // Position, scale and quaternion were all just taken from this matrix, so none of them is
    // stale.
    flags |= Y3DFF_SCALE_OK | Y3DFF_QUAT_OK | Y3DFF_ROT_OK | Y3DFF_POS_OK;
  }
  flags = (flags & ~Y3DFF_WORLD_OK) | Y3DFF_BOUNDS_STALE;

  // Last: dropping the old link's reference may destroy the frame.
  if (old) Release();
  return Y3D_OK;
}

// Goes depth first, each frame before its own children, and leaves out the frame it is called on.
// A frame that does not match is still searched below. A null or empty pattern accepts all names.
void Y3D_frame::CollectFrames(std::vector<Y3D_frame*>& out, uint32_t mask, const char* pattern) {
  for (Y3D_frame* c : children_) {
    bool kind_ok = (Y3DKindMask(c->kind_) & mask) != 0;
    bool name_ok = !pattern || !*pattern || c->NameMatches(pattern);
    if (kind_ok && name_ok) out.push_back(c);
    c->CollectFrames(out, mask, pattern);
  }
}

// Returns the first non-zero answer of the callback, which also ends the walk, or 0. The list is
// fixed before the first call, so a frame unlinked by an earlier callback is still visited.
int32_t Y3D_frame::EnumFrames(Y3D_ENUM_CALLBACK callback, void* context, uint32_t mask,
                              const char* name_pattern) {
  if (!callback) return 0;
  std::vector<Y3D_frame*> found;
  CollectFrames(found, mask, name_pattern);
  // Callbacks may unlink or release what they are given: keep every frame
  // alive until the walk is over.
  for (Y3D_frame* f : found) f->AddRef();
  int32_t result = 0;
  for (Y3D_frame* f : found) {
    result = callback(f, context);
    if (result != 0) break;
  }
  for (Y3D_frame* f : found) f->Release();
  return result;
}

// The search is depth first, so a match deep below the first child wins over a direct second
// child. An empty pattern finds nothing here, unlike in CollectFrames. No reference is added for
// the caller.
Y3D_frame* Y3D_frame::FindChildFrame(const char* name_pattern, uint32_t mask) {
  if (!name_pattern || !*name_pattern) return nullptr;
  for (Y3D_frame* c : children_) {
    if ((Y3DKindMask(c->kind_) & mask) && c->NameMatches(name_pattern)) return c;
    if (Y3D_frame* f = c->FindChildFrame(name_pattern, mask)) return f;
  }
  return nullptr;
}

// ---- behaviour ----

void Y3D_frame::Tick(int32_t) {}

Y3DRESULT Y3D_frame::CopyContents(const Y3D_frame* source) {
  return source->kind_ == kind_ ? Y3D_OK : Y3DERR_INVALIDPARAM;
}

Y3DRESULT Y3D_frame::Duplicate(const Y3D_frame* source) {
  if (!source) return Y3DERR_INVALIDPARAM;
  if (source == this) return Y3D_OK;
  // The kind is checked and kind-specific contents are copied first; if that fails, the common
  // fields below stay as they were.
  Y3DRESULT r = CopyContents(source);
  if (Y3D_FAILED(r)) return r;
  user_text_ = source->user_text_;
  box = source->box;
  pos = source->pos;
  rot = source->rot;
  scale = source->scale;
  local_matrix = source->local_matrix;
  const uint32_t copied =
      Y3DFF_ON | Y3DFF_LOCKED | Y3DFF_SCALE_OK | Y3DFF_QUAT_OK | Y3DFF_ROT_OK | Y3DFF_POS_OK;
  // The validity bits must travel with the values, since the source may have parts waiting for
  // SyncFrameMatrix. The world bit is cleared instead, because this frame's world depends on its
  // own parent.
  flags = (flags & ~(copied | Y3DFF_WORLD_OK)) | (source->flags & copied);
  MarkBoundsStale();
  if (kind_ == Y3DFRAME_SECTOR) SectorLayoutChanged();  // a new box
  return Y3D_OK;
}

Y3DRESULT Y3D_frame::Open(const char*, uint32_t, Y3D_LOAD_CALLBACK, void*) {
  return Y3DERR_UNSUPPORTED;
}

void Y3D_frame::SetCallback(Y3D_FRAME_CALLBACK callback, uint32_t mask) {
  callback_ = callback;
  // Without a callback the mask is 0, so the mask alone shows that there is nothing to call.
  callback_mask_ = callback ? mask : 0;
}

Y3DRESULT Y3D_frame::Op20(Y3D_frame* target) {
  if (kind_ != Y3DFRAME_JOINT) return Y3DERR_UNSUPPORTED;
  if (!target) return Y3DERR_INVALIDPARAM;
  // Bound to itself or to a frame above it, the joint would keep both alive for ever.
  for (const Y3D_frame* f = this; f; f = f->parent_)
    if (f == target) return Y3DERR_CYCLICLINK;
  // The new reference is taken before the old one is dropped, so binding again to the same target
  // cannot destroy it in between.
  target->AddRef();
  if (bound_) bound_->Release();
  bound_ = target;
  return Y3D_OK;
}

Y3DRESULT Y3D_frame::Op20(const void*, uint32_t, const uint16_t*, uint32_t, uint32_t) {
  return Y3DERR_UNSUPPORTED;
}

// The argument is ignored: whatever the joint is bound to is released, and a joint with no binding
// also returns Y3D_OK.
Y3DRESULT Y3D_frame::Op21(Y3D_frame*) {
  if (kind_ != Y3DFRAME_JOINT) return Y3DERR_UNSUPPORTED;
  if (bound_) {
    Y3D_frame* b = bound_;
    bound_ = nullptr;
    b->Release();
  }
  return Y3D_OK;
}

// ---- helpers ----

void SetFramePos(Y3D_frame* frame, const S_vector& pos) {
  // A locked frame silently keeps its position; the lock is not consulted by SetFrameRot or
  // SetFrameDir.
  if (!frame || (frame->flags & Y3DFF_LOCKED)) return;
  frame->pos = pos;
  frame->flags = (frame->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
}

void SetFrameRot(Y3D_frame* frame, const S_quat& rot) {
  if (!frame) return;
  frame->rot = rot;
  frame->rot.Normalize();
  frame->flags = (frame->flags & ~Y3DFF_ROT_WRITTEN_CLEAR) | Y3DFF_ROT_WRITTEN_SET;
}

void SetFrameDir(Y3D_frame* frame, const S_vector& dir, const S_vector& up) {
  if (!frame) return;
  // Writes the matrix rows and leaves rot untouched, the reverse of SetFrameRot; the flags tell
  // SyncFrameMatrix which side to bring up to date.
  frame->local_matrix.SetDir3(dir, up);
  frame->flags = (frame->flags & ~Y3DFF_MATRIX_WRITTEN_CLEAR) | Y3DFF_MATRIX_WRITTEN_SET;
}

// Rebuilds only what the flags call stale. A stale rotation or scale means new matrix rows; a
// stale quaternion alone is read from the rows; the position row is handled separately.
void SyncFrameMatrix(Y3D_frame* f) {
  if (!f) return;
  const uint32_t fl = f->flags;
  const bool rot_ok = fl & Y3DFF_ROT_OK, quat_ok = fl & Y3DFF_QUAT_OK,
             scale_ok = fl & Y3DFF_SCALE_OK;
  if (!rot_ok || !scale_ok) {
    // The rows must be rebuilt; a stale quaternion is first taken from the
    // rows as they stand.
    if (!quat_ok) {
      // This has to happen before SetRot3 overwrites the rows, the only place the current rotation
      // is held.
      f->rot = S_quat::Make(f->local_matrix);
      f->rot.Normalize();
    }
    // The rows come out of this without scale, so the factors are applied again even when only the
    // rotation had changed.
    f->local_matrix.SetRot3(f->rot);
    const float s[3] = {f->scale.x, f->scale.y, f->scale.z};
    // A factor of one leaves a row as it is, bit for bit.
    for (int r = 0; r < 3; ++r)
      if (s[r] != 1.0f) f->local_matrix.SetRow(r, f->local_matrix.GetRow(r) * s[r]);
    f->flags |= Y3DFF_ROT_OK | Y3DFF_SCALE_OK | Y3DFF_QUAT_OK;
  } else if (!quat_ok) {
    f->rot = S_quat::Make(f->local_matrix);
    f->rot.Normalize();
    f->flags |= Y3DFF_QUAT_OK;
  }
  if (!(fl & Y3DFF_POS_OK)) {
    f->local_matrix.SetRow(3, f->pos);
    f->flags |= Y3DFF_POS_OK;
  }
}

void PrefetchFrameTree(const Y3D_frame* frame) {
  if (!frame) return;
  PrefetchBytes(frame, kFrameHotBytes);
  for (const Y3D_frame* c : frame->Children()) PrefetchFrameTree(c);
}

void DetachChildren(Y3D_frame* frame) {
  // LinkTo takes the child out of the list, so the loop below reads the last child afresh each
  // turn until none is left. A child with no other reference is destroyed on the way.
  if (!frame) return;
  while (frame->NumChildren()) frame->Children().back()->LinkTo(nullptr);
}

void DiscardFrame(Y3D_frame*& frame) {
  if (!frame) return;
  // The frame is switched off first because others may still hold references and keep it alive.
  // LinkTo then drops the parent's reference and Release the caller's, so the caller must own one;
  // the pointer is cleared against later use.
  frame->SetOn(false);
  frame->LinkTo(nullptr);
  frame->Release();
  frame = nullptr;
}
